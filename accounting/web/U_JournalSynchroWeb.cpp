/*
 * Decides which rows of the web journal an integration covers and runs the statements that such
 * rows carry. ChoisirRecupNorvik gives a mode, ConditionOperationsJournal turns it into an SQL
 * condition, and OperationsJournalAIntegrer counts the rows that match. The replay of the "CSAI"
 * rows is separate from that mode: RejouerOperationsCSAI reads them, hands each to
 * ExecuterOperationSynchro and deletes from the web copy those for which it returned true. Reasons
 * for refusal are added along the way to one list that the caller receives.
 */
#include "accounting/web/U_JournalSynchroWeb.h"

#include "accounting/web/U_ControleSynchroEnreg.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"

#include <QList>

// Client access is tested first, so the options have no effect there. risSansTessan is never
// returned here.
TRecupNorvik ChoisirRecupNorvik(bool ModeAccesClient, bool ComptaEntreprise, const QStringList& OptionsNorvik)
{
    if (ModeAccesClient)
        return risToutesLesEcritures;
    if (ComptaEntreprise && OptionsNorvik.contains(QStringLiteral("_OPTION_TESSAN")))
        return OptionsNorvik.contains(QStringLiteral("_OPTION_TESSAN_CE")) ? risToutesLesEcritures : risTessanUniquement;
    return risToutesLesEcritures;
}

QString ConditionOperationsJournal(TRecupNorvik Mode)
{
    // A bare chain of ORs without outer parentheses: a caller that adds an AND must wrap the whole
    // condition.
    const QString operations = QStringLiteral("(SE_FONC_CODE = \"CPLC\") OR (SE_FONC_CODE = \"CRBQ\") OR (SE_FONC_CODE = \"CLET\") "
                                              "OR (SE_FONC_CODE = \"CCOR\")");
    switch (Mode) {
    case risToutesLesEcritures:
        return operations + QStringLiteral(" OR (SE_FONC_CODE = \"CIRB\")");
    case risTessanUniquement:
        return QStringLiteral("(SE_FONC_CODE = \"CIRB\")");
    // Keeps the four common codes without "CIRB", so the condition is never empty, which the WHERE
    // of the caller needs.
    case risSansTessan:
        break;
    }
    return operations;
}

bool OperationsJournalAIntegrer(TKWEDataBase* BaseWeb, TRecupNorvik Mode)
{
    // Tested before the SELECT, which cannot run on a missing table.
    if (!KWEBdd::ExisteTable(BaseWeb, QStringLiteral("SYNCHRO_ENREG")))
        return false;
    auto q = KWEBdd::CreerRequete(BaseWeb, QStringLiteral("SELECT COUNT(*) AS NB FROM SYNCHRO_ENREG WHERE ") + ConditionOperationsJournal(Mode));
    return !q->Eof() && q->FieldByName(QStringLiteral("NB"))->AsInteger() > 0;
}

QString TexteOperationRefusee(const TOperationSynchro& Operation, const QString& Motif)
{
    // Fonction and Motif are replaced in one call, so a "%3" inside Fonction stays as text.
    return QStringLiteral("Opération %1 (%2) non exécutée : %3").arg(Operation.Code).arg(Operation.Fonction, Motif);
}

namespace {

int GDelaiInstructionSynchroMs = 10000;

TLectureSynchro LectureDe(TKWEDAL::TDialecteGarde Dialecte)
{
    // Every dialect but dgMySQL is read as SQLite, so dgSansGarde must be ruled out before the
    // call.
    return Dialecte == TKWEDAL::dgMySQL ? TLectureSynchro::MySQL : TLectureSynchro::SQLite;
}

} // namespace

int DelaiInstructionSynchroMs()
{
    return GDelaiInstructionSynchroMs;
}

void FixerDelaiInstructionSynchroMs(int Ms)
{
    // Zero or less restores the default: 250 gives 250, -1 gives 10000.
    GDelaiInstructionSynchroMs = Ms > 0 ? Ms : 10000;
}

bool ExecuterOperationSynchro(const TOperationSynchro& Operation, QStringList& Refus)
{
    return ExecuterOperationSynchroSur(TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_D_COMPTA")), Operation, Refus);
}

bool ExecuterOperationSynchroSur(TKWEDataBase* Base, const TOperationSynchro& Operation, QStringList& Refus)
{
    QString motif;
    // The row's own text is checked before the base is opened or the engine asked for a
    // translation.
    if (!ControlerInstructionSynchro(Operation.Base, Operation.Requete, motif)) {
        Refus << TexteOperationRefusee(Operation, motif);
        return false;
    }
    // The text the dossier's engine runs is checked in turn, and run under the engine's guard:
    // a failure, a refusal of the engine or a statement stopped at its time is reported, and the
    // row stays.
    try {
        TKWEDAL* moteur = Base ? Base->Moteur() : nullptr;
        // A null Base ends here too, as a refusal and not as a crash.
        if (!moteur || moteur->DialecteGarde() == TKWEDAL::dgSansGarde) {
            Refus << TexteOperationRefusee(Operation, QStringLiteral("moteur de la base sans contrôle des instructions"));
            return false;
        }
        if (!Base->Connected())
            Base->Open();
        const QString texte = moteur->TexteActionGarde(Operation.Requete);
        QStringList tables;
        // The check also fills the list of tables, which serves below to drop their cached copies.
        if (!ControlerTexteMoteurSynchro(texte, LectureDe(moteur->DialecteGarde()), motif, &tables)) {
            Refus << TexteOperationRefusee(Operation, motif + QStringLiteral(" (instruction traduite pour le moteur)"));
            return false;
        }
        // Written before the run, so a statement that fails or is stopped still leaves its text in
        // the log.
        KWELog::Ecrire(QStringLiteral("ExecuterOperationSynchro"), QString::number(Operation.Code) + QLatin1Char('|') + texte);
        // The cached copies of what the statement touches are dropped, as for any statement.
        Base->SupprimerTableIndexEnCache(tables.join(QLatin1Char(',')));
        moteur->ExecuterSousGarde(texte, TablesDossierSynchro(), DelaiInstructionSynchroMs());
    } catch (const std::exception& e) {
        Refus << TexteOperationRefusee(Operation, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

QStringList RejouerOperationsCSAI(TKWEDataBase* BaseWeb)
{
    QStringList refus;
    if (!KWEBdd::ExisteTable(BaseWeb, QStringLiteral("SYNCHRO_ENREG")))
        return refus;
    // The rows are copied first, so the journal is not being read while the statements run and the
    // delete follows.
    QList<TOperationSynchro> operations;
    {
        auto q = KWEBdd::CreerRequete(BaseWeb, QStringLiteral("select * from synchro_enreg where (se_fonc_code = \"CSAI\") "
                                                              "order by se_code"));
        for (; !q->Eof(); q->Next())
            operations.append({q->FieldByName(QStringLiteral("SE_CODE"))->AsInteger(),
                               q->FieldByName(QStringLiteral("SE_FONC_CODE"))->AsString(),
                               q->FieldByName(QStringLiteral("SE_REQUETE"))->AsString(),
                               q->FieldByName(QStringLiteral("SE_BASE"))->AsString(),
                               q->FieldByName(QStringLiteral("SE_COMMENTAIRE"))->AsString()});
    }
    QList<int> executees;
    // A refusal does not stop the replay: for codes 4, 5 and 6 with 5 refused, executees holds 4
    // and 6.
    for (const TOperationSynchro& o : operations)
        if (ExecuterOperationSynchro(o, refus))
            executees << o.Code;
    const QString suppression = RequeteSuppressionSynchro(executees);
    if (!suppression.isEmpty())
        KWEBdd::ExecuterSQL(BaseWeb, suppression);
    return refus;
}
