// The rules of the environment configuration window that depend on no widget: which controls are
// usable for a kind of application and a deployment state, the folder checks of its fields, and
// the data root that the commons folder gives and that rewrites the other folders when changed.
#pragma once
#include "environments/U_EnvironnementKWE.h"

#include <QString>

// A path that names where it lives: a drive letter and a colon ("D:\Data", "D:"), a UNC server
// and share ("\\SRV\Partage"), or an absolute path of this system ("/srv/donnees").
bool CheminAvecLecteur(const QString& Chemin);

// What the window shows or lets the user change for the environment shown.
struct TEtatControlesConfiguration {
    bool RacineModifierSupprimer = false;   // data root and its "...", "&Modifier", "&Supprimer"
    bool ListeEtAjout = false;              // top buttons, "&Ajouter", the list, document-store box, update source
    bool PanneauParamDefaut = false;        // default-parameters panel
    bool CadenasServeurs = false;           // lock images of the SQL servers
    bool VerifierMaj = false;               // update check box
    bool Actualites = false;                // the two news boxes
    bool AideOxaClient = false;             // client-service hint
    bool ServeurBaseOxaModifiables = false; // client-service server and base fields (window colour)
    bool PanneauDeploiement = false;
    bool LibelleDeploye = false;
    bool BoutonDeployer = false;
    bool BoutonDesactiverDeploiement = false;
    bool MarqueDeploiement = false;
    bool operator==(const TEtatControlesConfiguration&) const = default;
};

// Deploye: the environment is deployed in the client service; OxaIncomplet: the client-service
// server or base field is empty once trimmed.
TEtatControlesConfiguration CalculerEtatControlesConfiguration(TAppliEnv Appli, bool Deploye, bool OxaIncomplet);

// The commons folder cut at its last "\" or ":" (that "\" dropped unless it follows ":" or "\"),
// followed by "\"; "/" counts as "\" for a folder of this system. Empty for an empty folder.
QString CalculerRacineDonnees(const QString& RepCommun);

// One field of the data-root replacement: a filled text gets every occurrence of the old root
// (case ignored) replaced by the new one; an empty text becomes the new root followed by
// SousRepertoire. NouvelleRacine ends with its separator.
QString RemplacerRacineDonnees(const QString& Texte, const QString& AncienneRacine, const QString& NouvelleRacine,
                               const QString& SousRepertoire);
// The root given a final separator when it has none ("\" for a Windows form, "/" for a path of
// this system).
QString RacineAvecSeparateur(const QString& Racine);
