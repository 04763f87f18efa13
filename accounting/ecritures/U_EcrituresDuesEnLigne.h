// The entries the dossier owes its online copy: an entry whose online side failed once the
// dossier had committed it is noted in the dossier's table SYNCHRONISATION_WEB (made on first
// use in a dossier older than the table, with its index on the entry code), and sent later, rebuilt on the copy from what the dossier holds (its header, lines, due
// dates, analytic rows and its accounts' last lettering codes), each row found by the local code
// it carries, so that a repeated send changes the copy's rows and never doubles them. The
// accounts whose balance the copy did not receive are noted the same way (SYNCHRONISATION_WEB_BALANCE),
// and sent as the dossier's rows: absolute totals, which a second send leaves as they are.
#pragma once
#include <QString>
#include <functional>
#include <set>

class TKWEDataBase;

// Makes the tables when the dossier lacks them (outside any transaction of the dossier), the
// entries' with its index SW_ECR_CODE (an entry is cleared by its code).
void PreparerEcrituresDuesEnLigne(TKWEDataBase& Dossier);
// The entry noted as owed (the table made when missing); noted twice, it is sent once.
void NoterEcritureDueEnLigne(TKWEDataBase& Dossier, int EcrCode);
// The same in the open dossier, for an online write that failed (Cause, logged); a failure to
// note it is logged too.
void NoterEcritureDueEnLigne(int EcrCode, const QString& Cause);
// The entry no longer owed.
void SolderEcritureDueEnLigne(TKWEDataBase& Dossier, int EcrCode);
// The same for a run's entries: noted with one statement prepared for all, cleared a list of
// codes at a time.
void NoterEcrituresDuesEnLigne(TKWEDataBase& Dossier, const std::set<int>& EcrCodes);
void SolderEcrituresDuesEnLigne(TKWEDataBase& Dossier, const std::set<int>& EcrCodes);
// The accounts' balances noted as owed, and no longer owed (one statement prepared for all).
void NoterBalancesDuesEnLigne(TKWEDataBase& Dossier, const std::set<QString>& CptCodes);
void SolderBalancesDuesEnLigne(TKWEDataBase& Dossier, const std::set<QString>& CptCodes);
// Sends each owed entry in one transaction of the copy, then clears it (one indexed statement),
// both inside one transaction of the dossier that holds the entry's rows as read (on a server
// the reads lock them; on a file the transaction holds the file), so that another writer of the
// entry (a lettering, a reversal, a line changed on another workstation) waits and writes both
// sides after the send; then the owed balances in one transaction. Raises at the first failure,
// what is left staying owed. An entry the copy committed whose clearing is lost (a process
// stopped between the two) is sent again by the next call, and changes the copy's rows without
// doubling them. Nothing to do when the dossier has no such table.
void EnvoyerEcrituresDuesEnLigne(TKWEDataBase& Dossier, TKWEDataBase& EnLigne);
// Called with each owed entry's code once its dossier rows are read ("Lue"), once the copy has
// committed it ("Envoyee") and once it is cleared ("Soldee"); empty unless a test watches (or
// stops a process at) those points.
extern std::function<void(const QString& Etape, int EcrCode)> SurEtapeEcrituresDues;
// The same, for the open dossier and its copy; false (and the error logged) when one stays owed.
bool EnvoyerEcrituresDuesEnLigne();
