// The settings of one numbered working environment (TConfigRep), as the configuration window edits
// them: read from and written through the environment manager, carried as one line of 28 fields
// separated by ";" (Texte) in "Configuration_repertoires.cfg", exported as a name=value file.
// Beside it: making an environment the current one, the "/CONFIG:" switch, the source environment
// of local updates, and the document-store program and executables folder of the running
// environment (cached for the run).
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

class TConfigRep {
public:
    TConfigRep() = default;

    int NumConfig = -1;
    QString WinProgramme;
    QString WinAdrSrvDonnees;
    QString WinAdrSrvDossiers;
    QString WinSrvCommunsPaie;
    QString WinSrvDossiersPaie;
    QString WinCommun;
    QString WinCompta;
    QString WinPaie;
    QString WinGestCab;
    QString WinEtats;
    QString WinImages;
    QString WinTransfert;
    QString WinTemporaire;
    QString WinRoveRuda;
    QString DOSProgramme, DOSCommun, DOSCompta, DOSPaie, DOSGestCab, DOSTemporaire, DOSMorIx;
    QString Libelle;
    QString GedorimServeur;
    QString GedorimBase;
    bool GedorimForcerCodeCabinet = false;
    QString ImageFond;
    bool VerifierMajFtp = false;
    bool WinConfigMaj = false;
    bool WinRecupParamPerso = false;
    QString FichierConnexion;
    bool ConfigRecupereeDepuisGI = false;
    // The document-store program: 0 none, 2 the Gedorim document store.
    uint8_t ProgrammeGed = 0;

    // Loads environment NumConfig (defaults first). EGestion for a number outside -1..99 (without
    // "/FICHIERCONFIG=") or one the manager does not hold.
    void Lire();
    // Writes through the manager (nothing for a placeholder, a number outside -1..99 or a run with
    // "/FICHIERCONFIG="); the first flag asks the manager to reload its list.
    void Enregistrer(bool EstAutoriseRafraichissementListeEnv, bool EstNouveauOuEnSuppression);
    // The environment from the client service first, then from the settings store.
    void Supprimer();
    // In the manager's list and not a placeholder (never for -1).
    bool Existe() const;

    // The 28-field line.
    QString Texte() const;
    // Reads a line; one that cannot be read brings the defaults back and shows the error box.
    void SetTexte(const QString& Ligne);
    // The same without the box: false when the line could not be read (defaults then applied).
    bool LireTexte(const QString& Ligne);

    // Writes the 13-line information file (replaced when it exists).
    void Exporter(const QString& Chemin) const;

    // "tpgGedorim" for 2, else "tpgAucun".
    static QString NomProgrammeGed(uint8_t Programme);

    // The "Paramètres de connexion" window filled from this configuration and shown modally;
    // the file caption reads "Fichier de configuration" for a program with an application
    // label, "Fichier de connexion" otherwise.
    void AfficherInfoConfig(const QString& LibelleApplication = QString()) const;
    void RemplirInfoConfig(class TFormParamComptaNomade& Fiche, const QString& LibelleApplication) const;

private:
    void Initialiser();
};

// Makes environment Numero the current one (after the document-store settings transfer).
void DefinirEnvironnementParDefaut(int Numero);
// Appends "/CONFIG:<n>" to the parameter string when it has none (-1: the default environment).
void AjouterParametreConfig(int Numero);
// The first environment of the list that is the source of local updates, -1 when none.
int NumeroEnvironnementSourceMAJ();

// A text that the 28-field line can carry and read back: no ";" (the separator, never escaped)
// and no line break. Names and folders that fail it are refused where they are typed.
bool EstTexteLigneConfiguration(const QString& Texte);
// The warnings of that refusal: for a name, and for a folder or server (%s: the text).
extern const QString KMessageNomLigneConfiguration;
extern const QString KMessageCheminLigneConfiguration;

// "Configuration_repertoires.cfg": the file of that common folder.
QString FichierConfigurationRepertoires(const QString& RepCommun);
// Writes the line of the current section (when its key exists) and of every numbered environment
// that exists, in number order; the file is replaced through the saving routine (a link at its
// name is refused, a failed write keeps the old file). EGestion, and nothing written, when the
// file cannot be written or an environment holds a text its line cannot carry.
void EcrireConfigurationRepertoires(const QString& RepCommun);
// A line of the file that counts: exactly 28 fields, read without error, a number from -1 to 99,
// and no placeholder label for a numbered environment (what Enregistrer would refuse). Config
// receives what was read.
bool LireLigneConfigurationRepertoires(const QString& Ligne, TConfigRep& Config);
// Recreates the environments of the file, all or nothing: every line that is not blank must
// count; then the existing environments are deleted and each line is written, in file order.
// Otherwise nothing is changed and EGestion names the first line that does not count; EGestion
// also when the file cannot be read (a link at its name is not followed) or holds no line.
void LireConfigurationRepertoires(const QString& RepCommun);
// The lines of a settings text file: Windows-1252 unless a byte-order mark (UTF-8, UTF-16) says
// otherwise; CR LF, LF or CR line ends.
QStringList LignesFichierConfiguration(const QByteArray& Octets);

// The document-store program and the folder of its executables for the running environment.
namespace ged {
// 2 in client web-access mode; else the cached value, read from the current environment when
// never read, or when Relire without "/FICHIERCONFIG=".
int ObtenirProgrammeGed(bool Relire);
void DefinirProgrammeGed(uint8_t Valeur);
// The installation folder of the document-management client ("/REPEXEGED=" when given), empty
// when it is not installed; cached.
QString RepertoireExecutablesGed(bool Relire);
// The document-management program (logical name DOZIR.EXE, found in its folder without case) is
// where it should be; otherwise a warning and false.
bool VerifierInstallationGed();
// The cached values forgotten (start of a run).
void ReinitialiserProgrammeGed();
}   // namespace ged
