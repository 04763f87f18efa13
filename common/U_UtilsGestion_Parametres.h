// The dossier's settings read from its PARAMETRE row (some deferring to the firm's
// CABINET_PARAMETRE row), the account tests that read the dossier's tables, the review helpers
// and the grouping codes missing from REGROUPEMENT. Tables are read by logical name
// ("DB_D_COMPTA", "DB_C_COMPTA", "DB_D_REVISION", "DB_C_REVISION"); every code reaches the
// statements bound as a parameter or as a literal of the data layer. Main thread.
#pragma once
#include "platform/rtl/DateTime.h"

#include <QString>
#include <functional>

class TDataSet;

// ---- Account tests ----
// The account exists in COMPTE and its CPT_QTE is "O".
bool EstCompteQuantite(const QString& CodeCompte);
// Whether an account belongs to the dossier's reference chart: clients and suppliers always, and
// every account when the chart has no roots; with AvecAssimile and a dossier open, the account's
// assimilated account (CPT_ASSIMILE, trimmed) when it has one; else the nearest root at or before
// the code begins it. The roots are those of the new chart when it applies (see below).
bool EstComptePlanReference(const QString& CodeCompte, bool AvecAssimile);
// JNL_TYPE of the journal; empty when the code is unknown.
void TypeJournal(const QString& CodeJournal, QString& TypeJnl);
// BUDGET of the dossier holds a row.
bool ExisteBudget();

// Whether the new chart of accounts applies to the open dossier: the accounting data module
// registers its test at start-up (an empty function removes it; the previous one is returned);
// without one the former chart applies.
using TTestNouveauPlanComptable = std::function<bool()>;
TTestNouveauPlanComptable DefinirTestNouveauPlanComptable(TTestNouveauPlanComptable Test);

// ---- Dossier and firm settings ----
// PAR_ECH: "C" the firm's CAB_ECH, else whether it is "O".
bool GestionEcheances();
bool GestionQuantites();
bool GestionMultiHT();
// The reconciliation mode of the dossier's PAR_RAPP_BQ (ModeRapprochementBancaire of the value).
int ModeRapprochementBancaireDossier();
int ModePublicationSelvo();
TDateTime DateValeurSelvo();
// With a dossier open: PAR_SAISIE_SUPERV ("C" the firm's CAB_SAISIE_SUPERV) is "O"; without one:
// CAB_SAISIE_SUPERV begins with "O". NotesSyntheseAuto: the same with the *_NOTES_SYNTHESE_AUTO
// columns. An empty setting counts as "N".
bool SaisieSupervisee();
bool NotesSyntheseAuto();
// A dossier is open and PAR_WS_TELVIX_UTIL is not empty.
bool UtiliseServiceTelvix();
// The web operations waiting to be taken back for a function code: "synchro_enreg" of the web
// copy of the dossier base (the one the accounting data module registers for the bulk operations
// of the data layer); 0 without a connected copy.
int NbSynchroEnreg(const QString& CodeFonction);

// ---- Review helpers ----
// The review date is on or after the start of N and differs from its end.
bool EstRevisionEnCours();
// The review date is after the end of N.
bool EstRevisionApresExercice();
// A review setting, the dossier's value winning over the firm's: the dossier's from
// DataSetDossier's field, else from NomTable of "DB_D_REVISION"; when empty, the firm's from
// DataSetCabinet (filtered on ChampFiltre = ValeurFiltre as a French Boolean word when Filtrer,
// the filter removed afterwards, also on an error), else from NomTable of "DB_C_REVISION" (where
// ChampFiltre = ValeurFiltre when Filtrer). Memo texts are formatted and trimmed. NomTable,
// NomChamp and ChampFiltre must be plain names (letters, digits, "_"): EGestion otherwise.
void LireValeurRevision(const QString& NomTable, const QString& NomChamp, TDataSet* DataSetDossier,
                        TDataSet* DataSetCabinet, bool Filtrer, const QString& ValeurFiltre, const QString& ChampFiltre,
                        QString& Valeur);

// Deletes the review marks of an analytic section (SECTION_ANA_REV rows whose SECR_N1, SECR_N2,
// SECR_N3 equal the codes): through the accounting data module's table when it is open (each row
// found by its key deleted until none is left), else with a DELETE on "DB_D_COMPTA".
void SupprimerSectionAnaRev(const QString& N1, const QString& N2, const QString& N3);
// The accounting data module's SECTION_ANA_REV table object, registered at start-up (an empty
// function removes it; the previous one is returned).
class TKWETable;
using TTableSectionAnaRev = std::function<TKWETable*()>;
TTableSectionAnaRev DefinirTableSectionAnaRev(TTableSectionAnaRev Table);

// ---- Groupings ----
// Adds to REGROUPEMENT of the base named Alias ("Regroupement <code>") every grouping code of the
// accounts (CPT_REGROUP_EC, trimmed, not empty) that it does not hold yet.
void CreerRegroupementsManquants(const QString& Alias);
