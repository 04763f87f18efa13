// Which applications a dossier uses (the one-letter codes of DOSSIER.DOS_APPLI), keeping that list
// in line with the dossier folders and the installed applications, detaching copied dossier bases
// from their former dossier, and deleting a dossier or one application's data after checking that
// nobody works in it.
//
// Safety rules of the deletion: a dossier code that reaches a server schema name is checked
// against the characters a code may hold (ASCII letters, digits, "_" and "-"); schema names are
// quoted as identifiers; the payroll schemas are listed with the LIKE wildcards of their prefix
// escaped and each name is checked to be exactly the prefix followed by a year; the drop statements
// are sent one at a time and a failure raises. A Jet lock file that another process holds is never
// deleted and counts as held. A joined firm and dossier code that would name a folder outside the
// dossier roots (a separator, "." or "..") raises EGestion before anything is deleted.
#pragma once
#include "common/U_ListeAppli.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <memory>

class TKWEDataBase;

// The answer of the deletion checks and operations.
enum TKWEEtatSupprDossier : uint8_t {
    aesdOk = 0,
    aesdErrDosCabinet = 1,
    aesdErrDosPubCompta = 2,
    aesdAbandonVerouilleCompta = 3,
    aesdErrDosPubPaie = 4,
    aesdAbandonVerouillePaie = 5
};

class KWEDossier {
public:
    KWEDossier() = delete;

    // ---- Codes and sets ----
    // The first application whose code is CodeAppli ("C" is always aCompta); EKWEException
    // "Le code application "X" est invalide ou non reconnu" otherwise.
    static TListeAppli ObtenirAppliDepuisCodeAppli(QChar CodeAppli);
    // The applications of every character (the empty string: the empty set).
    static TAppli ObtenirApplisDepuisChaineApplis(const QString& ChaineApplis);
    // The codes of the members in TListeAppli order (aCompta and aPlaq give "CC"); members
    // without code are left out.
    static QString ObtenirChaineApplisDepuisApplis(TAppli Applis);
    // DOS_APPLI of the dossier; EGestion "Dossier "X" non trouvé !" without its row.
    static QString ObtenirChaineApplisDepuisCodeDos(const QString& CodeCab, const QString& CodeDos);
    static TAppli ObtenirApplisDepuisCodeDos(const QString& CodeCab, const QString& CodeDos);
    // The first of aCompta .. aORI among the running applications; EKWEException "Aucune
    // application en cours référencée !" when none.
    static TListeAppli ObtenirAppliEnCours();
    static bool PossedeCompta(const QString& CodeCab, const QString& CodeDos);
    static bool PossedePaie(const QString& CodeCab, const QString& CodeDos);
    // The same for the open firm and dossier.
    static bool PossedeCompta();
    static bool PossedePaie();
    // The dossier has accounting and is the firm's own bookkeeping dossier (CAB_DOS_CODE of the
    // firm's CABINET_PARAMETRE row in DB_C_COMPTA). While payroll runs, the registered accounting
    // data module opens its common base for the reading and closes it after; EKWEException when
    // payroll runs and no accounting module is registered.
    static bool EstCodeDossierCabinetComptable(const QString& CodeCab, const QString& CodeDos);

    // ---- Keeping DOS_APPLI in line with the folders ----
    // The installed applications among aCompta, aImmo and aORI when the accounting folder exists,
    // and aPaie when the payroll folder exists and payroll is installed; written to DOS_APPLI when
    // it differs from ApplisOri or is empty.
    static void SynchroniserApplisDossier(const QString& CodeCab, const QString& CodeDos, TAppli ApplisOri);
    // SynchroniserApplisDossier for every DOSSIER row, with the set read from its DOS_APPLI.
    static void SynchroniserApplisDossiers();
    // Empties PAR_CABDOS in dossier D's bases copied from dossier E (payroll files of D's payroll
    // folder; D_COMPTA.MDB, and E's accounting schema on the dossiers server when it has one).
    // The accounting answer when aCompta is in AppliEnCours, else the payroll answer: true when
    // one base was updated.
    static bool ReinitialiserDuParCabDos(TAppli AppliEnCours, const QString& CabE, const QString& DosE,
                                         const QString& CabD, const QString& DosD);

    // ---- Deletion ----
    static TKWEEtatSupprDossier ControlerPossibiliteSuppressionDonnees(const QString& CodeCab, const QString& CodeDos,
                                                                       TListeAppli Appli);
    static TKWEEtatSupprDossier ControlerPossibiliteSuppressionDossier(const QString& CodeCab, const QString& CodeDos);
    // True when no lock file of the application's Jet bases remains: each one is deleted when no
    // other process holds it. Always true unless the commons are local files.
    static bool VerifierVerrousJet(const QString& CodeCab, const QString& CodeDos, TListeAppli Appli);
    // Deletes the dossier (checks first: any answer but aesdOk deletes nothing). EKWEException
    // "Dossier "X" non trouvé !" without its row. The firm's accounting rows of the dossier are
    // deleted one statement at a time, each within its own opening of the common accounting base
    // while payroll runs (as EstCodeDossierCabinetComptable).
    static TKWEEtatSupprDossier Supprimer(const QString& CodeCab, const QString& CodeDos);
    // Deletes one application's files and server schemas; the dossier itself when it is its only
    // application.
    static TKWEEtatSupprDossier SupprimerDonneesAppli(const QString& CodeCab, const QString& CodeDos, TListeAppli Appli);

    // ---- Server schemas ----
    // A dossier code that may reach a schema name: not empty, ASCII letters, digits, "_" and "-".
    static bool EstCodeDossierValidePourSchema(const QString& CodeDos);
    // Among Schemas, the payroll schemas of a dossier whose prefix is Prefixe: the prefix (case
    // ignored) followed by the four digits of a year, and nothing else.
    static QStringList FiltrerSchemasPaie(const QStringList& Schemas, const QString& Prefixe);
    // The pattern of "LIKE" that finds the names starting with Prefixe: "\", "%" and "_" escaped
    // with "\", then "%".
    static QString MotifLikePrefixe(const QString& Prefixe);
    // "DROP DATABASE IF EXISTS `name`;" with the name quoted as an identifier (inner "`" doubled).
    static QString RequeteSuppressionSchema(const QString& Schema);
    // The drop statements of the application's server schemas (one statement per item).
    // EGestion when a server schema is concerned and the dossier code is not valid for it.
    static QStringList RequetesSuppressionSchemas(const QString& CodeCab, const QString& CodeDos, TListeAppli Appli);
    // Sends each statement, one by one, to the dossiers server with the system account; the
    // first failure raises.
    static void ExecuterRequetesServeurDossiers(const QStringList& Requetes);
    static void ExecuterRequetesServeurDossiers(TKWEDataBase& Serveur, const QStringList& Requetes);
    // The connection to the dossiers server (AdrSrvDossiers: the data web service with the run's
    // key, or a MySQL server with the system account), made before anything of dossier CodeDos is
    // deleted. EGestion naming the server and the dossier when it cannot be made (a web service
    // without "/UUID=", a server that does not answer).
    static std::unique_ptr<TKWEDataBase> ConnecterServeurDossiers(const QString& CodeDos);
};

// The applications the firm's function list offers (FONCTION rows CSAI, ISAI, PCBU, RGUI, RTVA).
TAppli ApplisInstallees();
// The applications a dossier uses (KWEDossier::ObtenirApplisDepuisCodeDos).
TAppli ApplisDossier(const QString& CodeCabinet, const QString& CodeDossier);
