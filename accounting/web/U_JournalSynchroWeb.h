// The web operations journal (SYNCHRO_ENREG of the web copy) as the integration reads it: the
// integration mode, whether operations wait, and the replay of the "CSAI" statements. Every
// statement is checked before it runs (U_ControleSynchroEnreg): a refused row is reported and
// kept on the web copy, never run; only the rows run are deleted.
#pragma once
#include "accounting/web/U_RecupEcrWeb_Regles.h"

#include <QString>
#include <QStringList>

class TKWEDataBase;

// One row of the journal.
struct TOperationSynchro {
    int Code = 0;
    QString Fonction, Requete, Base, Commentaire;
};

// The integration mode: everything in client-access mode; for an enterprise-accounting dossier
// with the "_OPTION_TESSAN" option, the bank lines only unless it also has "_OPTION_TESSAN_CE";
// everything otherwise.
TRecupNorvik ChoisirRecupNorvik(bool ModeAccesClient, bool ComptaEntreprise, const QStringList& OptionsNorvik);

// The condition on SE_FONC_CODE of the operations that wait in that mode.
QString ConditionOperationsJournal(TRecupNorvik Mode);
// Whether the web copy holds operations to integrate in that mode (false without SYNCHRO_ENREG).
bool OperationsJournalAIntegrer(TKWEDataBase* BaseWeb, TRecupNorvik Mode);

// Runs the row's statement on the dossier base when the check lets it, as written and as the
// dossier's engine translates it, under the engine's guard (only the dossier tables of the
// journal, DelaiInstructionSynchroMs at most). Otherwise, or when the engine refuses it, stops it
// or fails, adds the reason to Refus and returns false.
bool ExecuterOperationSynchro(const TOperationSynchro& Operation, QStringList& Refus);
// The same on a given base (the dossier's own in the integration).
bool ExecuterOperationSynchroSur(TKWEDataBase* Base, const TOperationSynchro& Operation, QStringList& Refus);
// The time a journal statement may run (10 s); tests shorten it.
int DelaiInstructionSynchroMs();
void FixerDelaiInstructionSynchroMs(int Ms);
// The text of a refused row in the integration's error list.
QString TexteOperationRefusee(const TOperationSynchro& Operation, const QString& Motif);

// Replays the "CSAI" rows of the web copy in their order, then deletes those that ran; the rows
// refused stay, their reasons are returned.
QStringList RejouerOperationsCSAI(TKWEDataBase* BaseWeb);
