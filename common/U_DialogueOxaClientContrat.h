// What the management layer calls of the client service, as abstract dialogue classes, and the
// one maker through which it gets them. The client-service library registers its maker at
// start-up; until then CreerDialogueOxaClient answers none and the callers take their "no client
// service" branch. Tests register makers of their own the same way.
//
// The document store is reached the same way: the client-service library registers its driver;
// until then the document-management program in use is a plain process-wide value.
#pragma once
#include "common/U_DialogueOxaClientType.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Base of every dialogue object: the texts of the last error, empty after a success.
class TDialogueOxaClient {
public:
    virtual ~TDialogueOxaClient() = default;
    virtual QString GetMessageErreur() const = 0;
    virtual QString GetMessageErreurComplet() const = 0;
};

// The connected collaborator as the client service knows it (Titre: its function label).
struct TKWECollaborateurOxa {
    QString Code;
    QString Prenom;
    QString Nom;
    QString Email;
    QString Titre;
    QString Telephone;
};

class TIConnexionBase : public TDialogueOxaClient {
public:
    virtual bool Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                           const QString& NomBase) = 0;
    // The client service's own login window.
    virtual bool ConnectAvecIHM(const QString& Utilisateur, const QString& Serveur, const QString& Base,
                                const QString& TitreFenetre) = 0;
    virtual bool ConnectMaintenance(const QString& Utilisateur, const QString& MotDePasse,
                                    const QString& Adresse) = 0;
    virtual QString GetServeur() const = 0;
    virtual QString GetDatabase() const = 0;
    // The current collaborator's code and stored password (scrambled form).
    virtual bool GetCollab(QString& Code, QString& MotpasseCrypte) = 0;
    // The connected collaborator's identity; false (and an empty record) when the service has none.
    virtual bool GetCollaborateur(TKWECollaborateurOxa& Collaborateur)
    {
        Collaborateur = {};
        return false;
    }
    // The path of the connected collaborator's photo file; empty when it has none.
    virtual QString RecupererPhotoCollaborateur() { return {}; }
    virtual TKWEConnexionSysteme GetCompteKWESys(const QString& CleAuthentification) = 0;
    // Product 1 accounting, 2 payroll.
    virtual void AjouterVersionProduit(int CodeProduit, const QString& Version) = 0;
    virtual TypeIDossier GetDossier(const QString& AdrCode) = 0;
    virtual TKWEEnvironnement RecupererEnvironnementParDossier(const QString& CodeDossierProd) = 0;
    virtual bool MajNecessaire(const QString& NomBaseDeDonnees, const QString& FichierDescription) = 0;
    virtual bool MettreAJourBaseSQL(const QString& NomBaseDeDonnees, const QString& FichierDescription,
                                    const QString& FichierDumpSQL) = 0;
    virtual bool CreerBaseDeDonneesSQL(const QString& NomBaseDeDonnees, const QString& FichierDescription,
                                       const QString& FichierDumpSQL) = 0;
};

class TIConnexion : public TIConnexionBase {
public:
    using TIConnexionBase::Connecter;
    // Connects with the current collaborator's credentials.
    virtual bool Connecter() = 0;
    virtual bool MySqlAccessible() = 0;
    virtual bool BaseOxaClientNomade() = 0;
    // The companies the connected collaborator may see, in the service's order.
    virtual TArrayOfKWESociete ListeCabinetsAutorises() = 0;
};

// Encrypted connection strings.
class TKWEERP : public TDialogueOxaClient {
public:
    virtual TKWEChaineCnxAES128 DecrypterChaineConnexion(const QString& ChaineCryptee, const QString& CleCryptage) = 0;
    virtual TKWEChaineCnxAES128 DecrypterChaineConnexionSansCle(const QString& ChaineCryptee) = 0;
};

// The link of the client bookkeeping product.
class TLiaisonTul : public TDialogueOxaClient {
public:
    virtual bool Connecter() = 0;
    virtual bool VerifierTulActif() = 0;
};

// The dialogue classes the management layer asks for.
enum class TClasseDialogueOxaClient { IConnexion, KWEERP, LiaisonTul };

using TFabriqueDialogueOxaClient =
    std::function<std::unique_ptr<TDialogueOxaClient>(TClasseDialogueOxaClient Classe, bool Silencieux)>;

// Registers the maker (an empty function removes it).
void DefinirFabriqueDialogueOxaClient(TFabriqueDialogueOxaClient Fabrique);
bool FabriqueDialogueOxaClientDefinie();
// A dialogue object of the class asked for, owned by the caller; none when no maker is
// registered or when the maker could not make it (the maker shows or logs why; Silencieux asks
// that it only logs).
std::unique_ptr<TDialogueOxaClient> CreerDialogueOxaClient(TClasseDialogueOxaClient Classe, bool Silencieux = false);
// The same, cast to the class asked for.
template <class T>
std::unique_ptr<T> CreerDialogueOxaClientDe(TClasseDialogueOxaClient Classe, bool Silencieux = false)
{
    auto d = CreerDialogueOxaClient(Classe, Silencieux);
    if (auto* t = dynamic_cast<T*>(d.get())) {
        d.release();
        return std::unique_ptr<T>(t);
    }
    return nullptr;
}

// The document store, as the management layer calls it.
class TMagasinDocuments {
public:
    virtual ~TMagasinDocuments() = default;
    // The document-management program in use (2 active, 0 none); Relire reads the setting again.
    virtual int ObtenirProgrammeGed(bool Relire) = 0;
    virtual void DefinirProgrammeGed(int Valeur) = 0;
    virtual void LirePlanClassement(const QString& FctCode, QString& Chemin, int& Id, bool& Auto) = 0;
    // The display form of a classification-plan path ("->" separators).
    virtual QString FormaterCheminPlanClassement(const QString& Chemin) = 0;
    // Files the documents under the plan of the function code; the store's identifier or -1.
    virtual int ArchiverDocumentsGed(const QString& FctCode, const QStringList& Documents, int Options,
                                     TDateTime DateGed) = 0;
};

// Registers the document-store driver (none removes it; the caller keeps ownership).
void DefinirMagasinDocuments(TMagasinDocuments* Magasin);
TMagasinDocuments* MagasinDocuments();
// Through the registered driver; without one, a process-wide value (2 at start).
int ObtenirProgrammeGed(bool Relire = false);
void DefinirProgrammeGed(int Valeur);

// The document-store's own exception (message only).
KWE_DECLARE_EXCEPTION(EGestionErreur, Exception)
