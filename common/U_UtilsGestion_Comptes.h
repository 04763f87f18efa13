// Small tests on account codes, the bank reconciliation mode of a dossier, the comparison
// criterion of a filter value, the binding of a base that ends the program when it fails, and the
// helpers around the common bases that need no accounting data module: the firm's own
// bookkeeping dossier, the replica of the commons, and the dossier code of the document store.
#pragma once
#include <QString>

class TKWEDataBase;

// Account tests (the code is a string). EstCompteImmobilisation is in U_UtilsGestionGeneral.h.
bool EstCompteTVA(const QString& CodeCompte);
bool EstCompteProduit(const QString& CodeCompte);
bool EstCompteCharge(const QString& CodeCompte);
bool EstCompteBilan(const QString& CodeCompte);
// One of the ";"-separated roots of Racines begins the code (CompteCorrespondRacine); empty
// elements are skipped; an empty list gives false.
bool CompteDansListeRacines(const QString& CodeCompte, const QString& Racines);

// The bank reconciliation mode of a PAR_RAPP_BQ value, trimmed: "J" 1, "C" 0, "M" 2, anything
// else 1.
int ModeRapprochementBancaire(const QString& ValeurRappBq);

// "LIKE '<value>'" when Valeur holds one of "*", "?", "[" or "]", else "= '<value>'". The value
// is written as one SQL literal: its single quotes are doubled.
void CritereComparaison(const QString& Valeur, QString& Critere);

// When Base is given, binds it with InitBDD (no password, firm or dossier code). On any error:
// the error is logged, two error boxes are shown ("Erreur lors de la connexion à la base de
// données !" with the file, then the error's own message) and the program ends with exit code 1.
void InitBDDOuQuitter(TKWEDataBase* Base, const QString& Fichier, bool MettreAJour);

// CAB_DOS_CODE of the firm's CABINET_PARAMETRE row (DB_C_COMPTA): the firm's own bookkeeping
// dossier, empty when the row is missing. Without a firm code, the open firm's.
void CodeDossierCabinet(QString& Code);
QString CodeDossierCabinet(const QString& CodeCabinet);

// The program works on the replica of the commons: the common bases are local files and the
// commons folder (upper case, either separator) holds "\REPLICAS\".
bool EstModeReplica();
// Runs Requete on the logical base Alias (unless DejaExecutee) and, on a replica of the commons,
// on the base the replica comes from as well ("C_COMMUN.MDB" for DB_C_COMMUN, "C_COMPTA.MDB" for
// DB_C_COMPTA, in the commons folder less its "\Replicas\RCommun"); any other alias: nothing more.
void ExecuterSQLCommunOrigine(const QString& Alias, const QString& Requete, bool DejaExecutee);

// Whether the document store identifies the dossier by the joined firm and dossier code: false
// when a code is empty; otherwise the first character of DOS_FORCER_CAB_CODE of its DOSSIER row
// decides: "O" yes, "C" the current environment's "forcer code cabinet" setting, anything else
// no. EGestionErreur "Code cabinet ou code dossier incorrect(s) !" when the row is missing.
bool ForcerCodeCabinetGed(const QString& CodeCabinet, const QString& CodeDossier);
