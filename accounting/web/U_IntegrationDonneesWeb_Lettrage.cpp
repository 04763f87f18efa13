// The lettering and the bank reconciliation done on the web carried back to the dossier.
#include "accounting/web/U_IntegrationDonneesWeb.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/web/F_ProgressionRecupEcrWeb.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"

#include <QPair>
#include <QSet>

namespace {

// Opened as soon as it is created, so callers can read RecordCount and the first row straight
// away.
std::unique_ptr<TKWEQuery> RequeteWebSynchro(const QString& Sql)
{
    return KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), Sql, true);
}

// Pass false for Ouvrir when the statement has parameters to bind first, or when it is an UPDATE
// or INSERT that is executed rather than opened.
std::unique_ptr<TKWEQuery> RequeteLocaleSynchro(const QString& Sql, bool Ouvrir = true)
{
    return KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(), Sql, Ouvrir);
}

// DATESERIAL of the date's three numbers: the date reaches the statement as integers only.
QString DateSerialSynchro(TDateTime Date)
{
    int a = 0, m = 0, j = 0;
    DecodeDate(Date, a, m, j);
    // Only year, month and day go into the text, so any time of day is dropped: 31 March 2024 at
    // 14:30 gives DATESERIAL(2024, 3, 31).
    return QStringLiteral("DATESERIAL(%1, %2, %3)").arg(a).arg(m).arg(j);
}

// The day of a date-time, as the reconciliation pairs compare them.
qint64 JourSynchro(TDateTime Date) { return qint64(Date); }

}   // namespace

// Loads the local letterings into memory, then walks the web ones and writes those the dossier
// lacks. The web's LE_CODE_MDB holds the local LE_CODE, which is how the two sides are paired. A
// letter already present locally is never replaced.
void SynchroniserLettrageWeb(TFormProgressionRecupEcrWeb& Progression)
{
    // Pairs of line code and letter. The set only spares needless updates; the WHERE clause of the
    // UPDATE is what protects local letters.
    QSet<QPair<int, QString>> lettres;
    {
        // The block ends the life of this query before the updates on the same table begin.
        auto locales = RequeteLocaleSynchro(QStringLiteral("SELECT LE_CODE, LE_LET FROM LIGNE_ECRITURE WHERE (LE_LET <> \"\")"));
        Progression.SetIntituleLettrage(QStringLiteral("Synchronisation du lettrage..."));
        Progression.SetPositionBarreLet(0);
        Progression.SetMaxBarreLet(locales->RecordCount());
        for (; !locales->Eof(); locales->Next()) {
            lettres.insert({locales->Fields()[0]->AsInteger(), locales->Fields()[1]->AsString()});
            Progression.SetPositionBarreLet(Progression.PositionBarreLet() + 1);
        }
    }
    // A zero LE_CODE_MDB means there is no local line to update, so such rows are left out.
    auto web = RequeteWebSynchro(
        QStringLiteral("SELECT LE_CODE_MDB, LE_LET, LE_LETP1 FROM LIGNE_ECRITURE WHERE ((LE_CODE_MDB <> 0) AND (LE_LET <> \"\"))"));
    Progression.SetIntituleLettrage(QStringLiteral("Récupération du lettrage..."));
    Progression.SetPositionBarreLet(0);
    Progression.SetMaxBarreLet(web->RecordCount());
    // The web code bound: only a line not lettered here takes it.
    auto maj = RequeteLocaleSynchro(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_LET = :LE_LET, LE_LETP1 = :LE_LETP1 WHERE (LE_CODE = :LE_CODE) "
                                            "AND ((LE_LET = \"\") OR (LE_LET IS NULL))"),
                             false);
    for (; !web->Eof(); web->Next()) {
        const int code = web->FieldByName(QStringLiteral("LE_CODE_MDB"))->AsInteger();
        const QString lettre = web->FieldByName(QStringLiteral("LE_LET"))->AsString();
        if (!lettres.contains({code, lettre})) {
            maj->ParamByName(QStringLiteral("LE_LET")).SetAsString(lettre);
            // The web flag is read as an integer and turned into a boolean for the local column;
            // any non-zero value counts as true.
            maj->ParamByName(QStringLiteral("LE_LETP1")).SetAsBoolean(web->FieldByName(QStringLiteral("LE_LETP1"))->AsInteger() != 0);
            maj->ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(code);
            maj->ExecSQL();
        }
        Progression.SetPositionBarreLet(Progression.PositionBarreLet() + 1);
    }
}

// Same method as the lettering, for reconciliation dates: local pairs first, then the web rows
// missing from them. Histo switches table and column names so that one body serves both current
// and archived lines.
void SynchroniserRapprochement(TFormProgressionRecupEcrWeb& Progression, bool Histo)
{
    const QString table = Histo ? QStringLiteral("HISTO_LIGNE_ECRITURE") : QStringLiteral("LIGNE_ECRITURE");
    const QString champCode = Histo ? QStringLiteral("HLE_CODE") : QStringLiteral("LE_CODE");
    const QString champDate = Histo ? QStringLiteral("HLE_RAPP") : QStringLiteral("LE_RAPP");
    // Archived lines carry the same HLE_CODE on both sides, whereas current lines are matched
    // through LE_CODE_MDB.
    const QString codeWeb = Histo ? QStringLiteral("HLE_CODE") : QStringLiteral("LE_CODE_MDB");
    const QString requeteWeb = Histo ? QStringLiteral("SELECT HLE_CODE, HLE_RAPP FROM HISTO_LIGNE_ECRITURE WHERE (HLE_RAPP <> 0)")
                                     : QStringLiteral("SELECT LE_CODE_MDB, LE_RAPP FROM LIGNE_ECRITURE WHERE ((LE_CODE_MDB <> 0) AND (LE_RAPP <> 0))");
    QSet<QPair<int, qint64>> rapprochees;
    {
        auto locales = RequeteLocaleSynchro(QStringLiteral("SELECT %1, %2 FROM %3 WHERE (%2 <> 0)").arg(champCode, champDate, table));
        Progression.SetIntituleRapp(QStringLiteral("Synchronisation du rapprochement bancaire..."));
        Progression.SetPositionBarreRapp(0);
        Progression.SetMaxBarreRapp(locales->RecordCount());
        for (; !locales->Eof(); locales->Next()) {
            // The day number is stored instead of the full date-time, so two values differing only
            // by their time count as equal.
            rapprochees.insert({locales->Fields()[0]->AsInteger(), JourSynchro(locales->Fields()[1]->AsDateTime())});
            Progression.SetPositionBarreRapp(Progression.PositionBarreRapp() + 1);
        }
    }
    auto web = RequeteWebSynchro(requeteWeb);
    Progression.SetIntituleRapp(QStringLiteral("Récupération du rapprochement bancaire..."));
    Progression.SetPositionBarreRapp(0);
    Progression.SetMaxBarreRapp(web->RecordCount());
    for (; !web->Eof(); web->Next()) {
        const int code = web->FieldByName(codeWeb)->AsInteger();
        const TDateTime date = web->FieldByName(champDate)->AsDateTime();
        if (!rapprochees.contains({code, JourSynchro(date)}))
            KWEBdd::ExecuterSQL(DataModuleBDDCompta()->DatabaseD_COMPTA(),
                                QStringLiteral("UPDATE %1 SET %2 = %3 WHERE ((%4 = %5) AND (%2 = 0))")
                                    .arg(table, champDate, DateSerialSynchro(date), champCode)
                                    .arg(code));
        Progression.SetPositionBarreRapp(Progression.PositionBarreRapp() + 1);
    }
}

// The order matters: statements are linked to lines by their reconciliation date, so the dates
// must be written before the statements are handled.
void SynchroniserRapprochements(TFormProgressionRecupEcrWeb& Progression)
{
    SynchroniserRapprochement(Progression, false);
    // The same test decides for the archived lines and for their links to the statements, so both
    // steps agree on whether the archive is touched.
    const bool avecHisto = DateDebutExercice(1) != NullDate;
    if (avecHisto)
        SynchroniserRapprochement(Progression, true);
    SynchroniserRelevesBancaires(Progression, avecHisto);
}

namespace {

// The statements that link the reconciled lines of one day to a statement, by reconciliation
// mode, for the current lines then the archived ones; :CPT is the statement's account or journal.
QStringList LiaisonsReleve(int Mode, int RbqCode, const QString& Date)
{
    QStringList r;
    // Current lines must come first: the caller runs only the first statement when there is no
    // archive.
    for (bool histo : {false, true}) {
        const QString ecr = histo ? QStringLiteral("HISTO_ECRITURE") : QStringLiteral("ECRITURE");
        const QString lignes = histo ? QStringLiteral("HISTO_LIGNE_ECRITURE") : QStringLiteral("LIGNE_ECRITURE");
        const QString cle = histo ? QStringLiteral("HE_CODE") : QStringLiteral("ECR_CODE");
        const QString rapp = histo ? QStringLiteral("HLE_RAPP") : QStringLiteral("LE_RAPP");
        QString sql;
        // Mode 0 filters on the line's own account, and mode 1 joins the entry to filter on its
        // journal. Any other mode works by account through the journals. Where JNL_CF0 is the
        // account, with nature 3 and type 'B', it links the lines on other accounts; elsewhere it
        // links the lines on the account itself. For account 512, a line on 401 is linked in such
        // a journal, and a line on 512 in another one.
        if (Mode == 0)
            sql = QStringLiteral("UPDATE %1 SET RBQ_CODE = %2 WHERE (%3 = %4 AND (CPT_CODE=:CPT))").arg(lignes).arg(RbqCode).arg(rapp, Date);
        else if (Mode == 1)
            sql = QStringLiteral("UPDATE %1 INNER JOIN %2 ON %1.%3 = %2.%3 SET %2.RBQ_CODE = %4 WHERE (%5 = %6 AND (JNL_CODE = :CPT))")
                      .arg(ecr, lignes, cle)
                      .arg(RbqCode)
                      .arg(rapp, Date);
        else
            sql = QStringLiteral("UPDATE JOURNAL INNER JOIN (%1 INNER JOIN %2 ON %1.%3 = %2.%3) ON JOURNAL.JNL_CODE = %1.JNL_CODE SET %2.RBQ_CODE = %4 "
                                 "WHERE ((%5 = %6) AND (JNL_NATURE <> 0)) AND (((JNL_CF0 = :CPT) AND (JNL_NATURE = 3) AND (JNL_TYPE = 'B') AND "
                                 "(CPT_CODE <> :CPT)) OR (NOT ((JNL_CF0 = :CPT) AND (JNL_NATURE = 3) AND (JNL_TYPE = 'B')) AND (CPT_CODE = :CPT)))")
                      .arg(ecr, lignes, cle)
                      .arg(RbqCode)
                      .arg(rapp, Date);
        r << sql;
    }
    return r;
}

}   // namespace

// Creates locally each web statement not yet known, then stamps its new RBQ_CODE on the lines
// reconciled that day. Expects the line dates to be up to date already.
void SynchroniserRelevesBancaires(TFormProgressionRecupEcrWeb& Progression, bool AvecHisto)
{
    // Only statements whose RBQ_ENCOURS is 0 are brought back.
    auto web = RequeteWebSynchro(QStringLiteral("SELECT * FROM RELEVE_BQ WHERE RBQ_ENCOURS = 0"));
    Progression.SetIntituleRapp(QStringLiteral("Récupération des relevés de rapprochement bancaire..."));
    Progression.SetPositionBarreRapp(0);
    Progression.SetMaxBarreRapp(web->RecordCount());
    const int mode = ModeRapprochementBancaireDossier();
    // The bar advances in the loop header so that the continue below still counts the row.
    for (; !web->Eof(); web->Next(), Progression.SetPositionBarreRapp(Progression.PositionBarreRapp() + 1)) {
        const QString compte = web->FieldByName(QStringLiteral("JNL_CPT_CODE"))->AsString();
        const TDateTime date = web->FieldByName(QStringLiteral("RBQ_DATE"))->AsDateTime();
        // One text serves the search, the insertion and the links, so all three compare the same
        // day, in the form SynchroniserRapprochement writes it.
        const QString jour = DateSerialSynchro(date);
        auto existant = RequeteLocaleSynchro(
            QStringLiteral("SELECT RBQ_CODE FROM RELEVE_BQ WHERE (JNL_CPT_CODE = :CPT) AND (RBQ_DATE = %1)").arg(jour), false);
        existant->ParamByName(QStringLiteral("CPT")).SetAsString(compte);
        existant->Open();
        // Account and date identify a statement. One found locally keeps its balance and its
        // links, so a second run adds no duplicate.
        if (!existant->Eof())
            continue;
        auto ajout = RequeteLocaleSynchro(QStringLiteral("INSERT INTO RELEVE_BQ (JNL_CPT_CODE, RBQ_DATE, RBQ_SOLDE) VALUES (:CPT, %1, :SOLDE)").arg(jour),
                                   false);
        ajout->ParamByName(QStringLiteral("CPT")).SetAsString(compte);
        ajout->ParamByName(QStringLiteral("SOLDE")).SetAsCurrency(web->FieldByName(QStringLiteral("RBQ_SOLDE"))->AsCurrency());
        // The value returned by the insertion is the key written to the lines, so the INSERT has
        // to come before the links.
        const int rbqCode = ajout->ExecSQLInsert(true);
        const QStringList liaisons = LiaisonsReleve(mode, rbqCode, jour);
        // Index 0 is the current lines and index 1 the archived ones, run only with AvecHisto.
        for (int i = 0; i < (AvecHisto ? 2 : 1); ++i) {
            auto lien = RequeteLocaleSynchro(liaisons[i], false);
            lien->ParamByName(QStringLiteral("CPT")).SetAsString(compte);
            lien->ExecSQL();
        }
    }
}
