// Benchmark of the direct entry builder's closing and removal work on a dossier base (the Jet
// stand-in over an SQLite file made by the test fixtures; with KWE_MARIADB_HOST/PORT set, the same
// on a dossier base on that MariaDB server too):
//   - one entry of 1,000 lines validated (line order written) and then loaded again;
//   - 1,000 entries of 10 lines deleted one by one with their archive rows, balance movements
//     taken back and settlement links cleared, each deletion one transaction.
// Beside each, the lower bound measured in the same run on the same base: the same statements
// sent raw (prepared and bound through sqlite3, or through the MariaDB client library).
// Prints the figures; never fails on a time.
// Usage: SuppressionEcritureBench [lines of the large entry] [entries deleted]
#include "SqliteBrut.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "common/D_BDDCommun.h"
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "tests/accounting/BancGenererEcriture.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mysql.h>
#include <stdexcept>

namespace {

using THorloge = std::chrono::steady_clock;
// Seconds elapsed since Debut. The clock is steady, so a change of the system time during a run
// can't distort a figure.
double Secondes(THorloge::time_point Debut) { return std::chrono::duration<double>(THorloge::now() - Debut).count(); }

// Defaults that main may replace before the first measurement. The line count must stay even:
// lines go in debit and credit pairs, and an odd count would leave the last debit without its
// credit.
int NbLignesGrande = 1000, NbEcrituresSupprimees = 1000;
// Even for the same reason as the large entry's count: ten lines make five balanced pairs.
constexpr int KLignesParEcriture = 10;
// Picked by j % 5 while the side alternates with j % 2, so over ten lines an account comes up
// twice, once on each side: 607000 is debited at j = 0 and credited at j = 5.
const char* const KComptes[] = {"607000", "622000", "445660", "706000", "401100"};

// J / 2 is an integer division, so an even line and the odd one after it get the same amount and
// the entry balances: Montant(1, 4) and Montant(1, 5) are both 3.25. The added 0.25 keeps the
// amount above zero when the modulo gives 0, as it does for I = 500 and J = 0.
Currency Montant(int I, int J) { return Currency::FromDouble(double((I + J / 2) % 500) + 0.25); }

// One stored entry of June 2022 on OD; its code.
int Creer(int NbLignes, int Graine)
{
    // The error handler leaves the error it receives unchanged. Refusals are caught by testing the
    // return codes, and the exception thrown then ends the whole run in main.
    TGenererEcriture g;
    g.SetMethodeErreurEcriture([](TErreurEcriture&) {});
    if (g.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("R%1").arg(Graine),
                       QString(), TEcrStatut::tesDefaut, 0, 0)
        != eeOk)
        throw std::runtime_error("InitEcriture refused");
    // The day goes down from 28 to 2 and starts again (j = 0 gives 28, j = 26 gives 2, j = 27
    // gives 28), so it exists in any month and the lines are not added in date order.
    for (int j = 0; j < NbLignes; ++j) {
        const bool debit = j % 2 == 0;
        if (g._AjouterLigne(uint8_t(28 - j % 27), QStringLiteral("P%1").arg(Graine), QString(),
                            QStringLiteral("Ligne %1").arg(j), debit ? Montant(Graine, j) : Currency(),
                            debit ? Currency() : Montant(Graine, j), QString::fromLatin1(KComptes[j % 5]), QString(), 1,
                            0, QLatin1Char('R'), Currency(), QString(), QString(), QString(), false, Currency(),
                            QString(), QString())
            != eeOk)
            throw std::runtime_error("line refused");
    }
    // Nothing is returned for an entry that was not validated, so the callers can count on having
    // as many entries as they asked for.
    if (g.Valider(false) != eeOk)
        throw std::runtime_error("entry refused");
    // Read after validation and before g goes out of scope; the deletions need only this code.
    return g.Ecriture().ECR_CODE;
}

// Times in seconds. The builder and the raw runs fill the same three fields, which lets Ratios
// divide them one by one.
struct TMesures {
    double Validation = 0, Chargement = 0, Suppression = 0;
};

// Times the builder on the open dossier. It leaves the large entry in the base under the reference
// GRANDE, which the raw runs need, and removes the small entries it made, so the caller must
// create new ones before a raw run.
TMesures Generateur()
{
    TMesures m;
    {
        TGenererEcriture g;
        g.SetMethodeErreurEcriture([](TErreurEcriture&) {});
        // The raw statements find the large entry by this reference and keep it out of their
        // deletions by the same one. Changing it here means changing it in their SQL texts too.
        if (g.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("GRANDE"), QString(),
                           TEcrStatut::tesDefaut, 0, 0)
            != eeOk)
            throw std::runtime_error("InitEcriture refused");
        for (int j = 0; j < NbLignesGrande; ++j) {
            const bool debit = j % 2 == 0;
            g._AjouterLigne(uint8_t(28 - j % 27), QStringLiteral("P"), QString(), QStringLiteral("Ligne %1").arg(j),
                            debit ? Montant(0, j) : Currency(), debit ? Currency() : Montant(0, j),
                            QString::fromLatin1(KComptes[j % 5]), QString(), 1, 0, QLatin1Char('R'), Currency(),
                            QString(), QString(), QString(), false, Currency(), QString(), QString());
        }
        // Started once the lines have been added, so the figure covers Valider alone and not the
        // building of the entry in memory.
        auto debut = THorloge::now();
        if (g.Valider(false) != eeOk)
            throw std::runtime_error("large entry refused");
        m.Validation = Secondes(debut);
        const int code = g.Ecriture().ECR_CODE;
        // A second builder, made before the clock restarts: the loading starts from an object that
        // holds none of the lines just validated.
        TGenererEcriture c;
        debut = THorloge::now();
        c.ChargerEcriture(code, false);
        m.Chargement = Secondes(debut);
        // A partial load would give a flattering time, so the line count is checked before the
        // figure is used.
        if (c.NbLignes() != NbLignesGrande)
            throw std::runtime_error("large entry not loaded whole");
    }
    std::vector<int> codes;
    // Created before the clock starts. The seeds begin at 1, which gives the references R1, R2 and
    // so on, none of them equal to GRANDE.
    for (int i = 0; i < NbEcrituresSupprimees; ++i)
        codes.push_back(Creer(KLignesParEcriture, i + 1));
    const auto debut = THorloge::now();
    // The deletion takes the entry's code and needs no loaded builder. A refusal stops the run,
    // since a skipped entry would make the total time too short.
    for (int code : codes)
        if (TGenererEcriture::SupprimerOuExtournerEcriture(code, true, false, nullptr, true, false, false, false) != eeOk)
            throw std::runtime_error("deletion refused");
    m.Suppression = Secondes(debut);
    std::printf("  builder: validation of %d lines %.3f s, loading %.3f s; %d deletions of %d lines %.3f s\n",
                NbLignesGrande, m.Validation, m.Chargement, NbEcrituresSupprimees, KLignesParEcriture, m.Suppression);
    return m;
}

// ---- The same statements raw through sqlite3 ----

TMesures BrutSQLite(const QString& Fichier)
{
    TMesures m;
    // A connection of its own, closed when the function returns. The statements prepared on it
    // must be finalized before that.
    kwebench::TSqlite s(Fichier);
    // Validation's writes: the line order of each line, in one transaction.
    {
        // Prepared before the clock starts, so the validation figure covers binding, running and
        // committing, but not the parsing of this statement.
        sqlite3_stmt* ordre = s.Preparer("UPDATE LIGNE_ECRITURE SET LE_ORDRE = ? WHERE LE_CODE = ?");
        // MIN reduces the subquery to a single code even if several entries had the reference.
        // With no such entry it gives NULL, which equals nothing, and the list of lines stays
        // empty.
        sqlite3_stmt* lignes = s.Preparer("SELECT LE_CODE FROM LIGNE_ECRITURE WHERE ECR_CODE = (SELECT MIN(ECR_CODE) "
                                          "FROM ECRITURE WHERE ECR_REF = 'GRANDE')");
        // The codes are all collected and the select finalized before the first UPDATE, so no read
        // is open on the table while its rows change.
        std::vector<sqlite3_int64> codes;
        while (sqlite3_step(lignes) == SQLITE_ROW)
            codes.push_back(sqlite3_column_int64(lignes, 0));
        sqlite3_finalize(lignes);
        auto debut = THorloge::now();
        // Without an explicit transaction sqlite3 would commit after each UPDATE, and the time
        // would mostly be that of the commits.
        s.Executer("BEGIN");
        for (size_t k = 0; k < codes.size(); ++k) {
            // Numbers run downwards: with 1,000 lines the first code read gets 1000 and the last
            // gets 1.
            sqlite3_bind_int(ordre, 1, int(codes.size() - k));
            sqlite3_bind_int64(ordre, 2, codes[k]);
            sqlite3_step(ordre);
            // A statement that has been stepped must be reset before new values can be bound to
            // it; otherwise the next binds are refused.
            sqlite3_reset(ordre);
        }
        s.Executer("COMMIT");
        sqlite3_finalize(ordre);
        m.Validation = Secondes(debut);
        // Loading: the header and every column of its lines.
        debut = THorloge::now();
        // Prepared inside the clock, unlike the UPDATE above, so parsing is part of the loading
        // figure. LE_CODE settles the order of lines that share a LE_ORDRE.
        sqlite3_stmt* charge = s.Preparer("SELECT * FROM LIGNE_ECRITURE WHERE ECR_CODE = (SELECT MIN(ECR_CODE) FROM "
                                          "ECRITURE WHERE ECR_REF = 'GRANDE') ORDER BY LE_ORDRE, LE_CODE");
        // Summing the lengths forces sqlite3 to produce each value of the row. For a number,
        // asking for its length also converts it to text, and that cost is in the figure.
        int n = 0;
        while (sqlite3_step(charge) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(charge); ++c)
                n += sqlite3_column_bytes(charge, c);
        sqlite3_finalize(charge);
        m.Chargement = Secondes(debut);
        if (n < 0)
            std::printf("  (no bytes read)\n");
    }
    // Deletions: for each entry its lines read, archived, balance taken back, links cleared,
    // lines and header deleted, in one transaction.
    std::vector<sqlite3_int64> entrees;
    {
        // The whole list is read before the deletions start, because they remove rows from this
        // same table.
        sqlite3_stmt* q = s.Preparer("SELECT ECR_CODE FROM ECRITURE WHERE ECR_REF <> 'GRANDE'");
        while (sqlite3_step(q) == SQLITE_ROW)
            entrees.push_back(sqlite3_column_int64(q, 0));
        sqlite3_finalize(q);
    }
    // The balance update below takes columns of this select by position, counted from 0: 4 is the
    // account, 7 the debit and 8 the credit. Moving a column means changing those indexes.
    sqlite3_stmt* lire = s.Preparer("SELECT LE_CODE, ECR_ANNEE, ECR_MOIS, LE_JOUR, CPT_CODE, ECR_REF, JNL_CODE, "
                                    "LE_DEB_PIV, LE_CRE_PIV, LE_ORDRE, LE_PIECE, LE_LIB FROM LIGNE_ECRITURE INNER JOIN "
                                    "ECRITURE ON LIGNE_ECRITURE.ECR_CODE = ECRITURE.ECR_CODE WHERE "
                                    "LIGNE_ECRITURE.ECR_CODE = ?");
    sqlite3_stmt* archive = s.Preparer("INSERT INTO ECRITURE_SUPPRIMEE (ES_DATE_SUPPR, ECR_CODE, ECR_ANNEE, ECR_MOIS, "
                                       "LE_CODE, LE_JOUR, CPT_CODE, ECR_REF, JNL_CODE, LE_DEB_PIV, LE_CRE_PIV, LE_ORDRE, "
                                       "LE_PIECE, LE_LIB) VALUES (46000, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* bal = s.Preparer("UPDATE BALANCE SET BAL_DEB_N = BAL_DEB_N - ?, BAL_CRE_N = BAL_CRE_N - ? WHERE "
                                   "CPT_CODE = ?");
    // Each of these takes the entry's code as its only parameter, so one loop can bind and run
    // them all. The order matters: links to the entry are cleared first, then its lines go, and
    // its header last.
    sqlite3_stmt* liens[] = {s.Preparer("UPDATE ECHEANCE SET ECH_VAL_ECR = 0 WHERE ECH_VAL_ECR = ?"),
                             s.Preparer("UPDATE LIGNE_ECRITURE SET LE_VAL_ECR = 0 WHERE LE_VAL_ECR = ?"),
                             s.Preparer("UPDATE CLT_MT_FORCE_ECHEANCE SET MFE_VAL_ECR = 0 WHERE MFE_VAL_ECR = ?"),
                             s.Preparer("UPDATE FOURN_MT_FORCE_ECHEANCE SET FMFE_VAL_ECR = 0 WHERE FMFE_VAL_ECR = ?"),
                             s.Preparer("DELETE FROM LIGNE_ECRITURE WHERE ECR_CODE = ?"),
                             s.Preparer("DELETE FROM ECRITURE WHERE ECR_CODE = ?")};
    const auto debut = THorloge::now();
    for (sqlite3_int64 code : entrees) {
        // One transaction per entry, as in the builder's deletions, so both sides pay for the same
        // number of commits.
        s.Executer("BEGIN");
        sqlite3_bind_int64(lire, 1, code);
        // The select stays open while the loop writes; those writes go to ECRITURE_SUPPRIMEE and
        // BALANCE, not to the two tables being read.
        while (sqlite3_step(lire) == SQLITE_ROW) {
            sqlite3_bind_int64(archive, 1, code);
            for (int c = 0; c < 12; ++c)
                sqlite3_bind_value(archive, c + 2, sqlite3_column_value(lire, c));
            sqlite3_step(archive);
            sqlite3_reset(archive);
            // The value passes from one statement to the other with its own type, without
            // conversion. It has to be bound before the next step of the select, which ends its
            // validity. For a line debited 1.25, the account's debit drops by 1.25 and its credit
            // by zero.
            sqlite3_bind_value(bal, 1, sqlite3_column_value(lire, 7));
            sqlite3_bind_value(bal, 2, sqlite3_column_value(lire, 8));
            sqlite3_bind_value(bal, 3, sqlite3_column_value(lire, 4));
            sqlite3_step(bal);
            sqlite3_reset(bal);
        }
        // Ends the read before the lines are deleted, and makes the statement ready for the next
        // entry's code.
        sqlite3_reset(lire);
        for (sqlite3_stmt* st : liens) {
            sqlite3_bind_int64(st, 1, code);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        s.Executer("COMMIT");
    }
    m.Suppression = Secondes(debut);
    // Finalizing is outside the clock but must come before s is destroyed: sqlite3_close refuses
    // to close a connection that still has statements.
    for (sqlite3_stmt* st : liens)
        sqlite3_finalize(st);
    for (sqlite3_stmt* st : {lire, archive, bal})
        sqlite3_finalize(st);
    std::printf("  lower bound, the same statements raw through sqlite3: validation %.3f s, loading %.3f s, "
                "deletions %.3f s\n",
                m.Validation, m.Chargement, m.Suppression);
    return m;
}

// ---- The same statements raw through the MariaDB client library ----

struct TMySQLBrut {
    // Owned by the struct, which closes it in its destructor; use it as a single local object and
    // do not copy it.
    MYSQL* Db = nullptr;
    TMySQLBrut(const kwetest::TServeurMariaDB& Serveur, const QString& Schema)
    {
        Db = mysql_init(nullptr);
        if (!mysql_real_connect(Db, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                                Serveur.MotDePasse.toUtf8().constData(), Schema.toUtf8().constData(),
                                unsigned(Serveur.Port), nullptr, 0))
            throw std::runtime_error(mysql_error(Db));
    }
    ~TMySQLBrut() { mysql_close(Db); }
    // Runs one statement and throws on an error, which ends the benchmark; TSqlite, by contrast,
    // prints the error and goes on.
    void Executer(const QString& Sql)
    {
        if (mysql_query(Db, Sql.toUtf8().constData()) != 0)
            throw std::runtime_error(mysql_error(Db));
        // If a statement returns rows they must be fetched and freed, or the next query on the
        // connection fails as out of sequence. For an UPDATE or a COMMIT there is no result and
        // the pointer is null.
        if (MYSQL_RES* r = mysql_store_result(Db))
            mysql_free_result(r);
    }
    // Copies the whole result into memory before returning, so the caller can loop over the rows
    // while sending other statements on the same connection.
    std::vector<std::vector<QString>> Lire(const QString& Sql)
    {
        if (mysql_query(Db, Sql.toUtf8().constData()) != 0)
            throw std::runtime_error(mysql_error(Db));
        std::vector<std::vector<QString>> lignes;
        MYSQL_RES* r = mysql_store_result(Db);
        if (!r)
            return lignes;
        const unsigned n = mysql_num_fields(r);
        while (MYSQL_ROW row = mysql_fetch_row(r)) {
            std::vector<QString> l;
            // Values are kept as the server's text of them, and an SQL NULL becomes a null
            // QString. Put into a statement with arg, that gives an empty text, not NULL.
            for (unsigned c = 0; c < n; ++c)
                l.push_back(row[c] ? QString::fromUtf8(row[c]) : QString());
            lignes.push_back(std::move(l));
        }
        mysql_free_result(r);
        return lignes;
    }
};

// Follows the same steps as BrutSQLite, but sends each statement as a complete text with its
// values in it, so the server parses it again each time and each one costs a round trip.
TMesures BrutMySQL(const kwetest::TServeurMariaDB& Serveur, const QString& Schema)
{
    TMesures m;
    TMySQLBrut s(Serveur, Schema);
    // Read before the clock starts; only the transaction of updates counts as validation.
    const auto grande = s.Lire(QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE WHERE ECR_CODE = (SELECT MIN(ECR_CODE) "
                                              "FROM ECRITURE WHERE ECR_REF = 'GRANDE')"));
    auto debut = THorloge::now();
    s.Executer(QStringLiteral("START TRANSACTION"));
    for (size_t k = 0; k < grande.size(); ++k)
        s.Executer(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_ORDRE = %1 WHERE LE_CODE = %2")
                       .arg(int(grande.size() - k))
                       .arg(grande[k][0]));
    s.Executer(QStringLiteral("COMMIT"));
    m.Validation = Secondes(debut);
    debut = THorloge::now();
    // The rows are dropped, but the time includes their transfer and their conversion to QString
    // by Lire.
    s.Lire(QStringLiteral("SELECT * FROM LIGNE_ECRITURE WHERE ECR_CODE = (SELECT MIN(ECR_CODE) FROM ECRITURE WHERE "
                          "ECR_REF = 'GRANDE') ORDER BY LE_ORDRE, LE_CODE"));
    m.Chargement = Secondes(debut);
    const auto entrees = s.Lire(QStringLiteral("SELECT ECR_CODE FROM ECRITURE WHERE ECR_REF <> 'GRANDE'"));
    debut = THorloge::now();
    for (const auto& e : entrees) {
        const QString code = e[0];
        s.Executer(QStringLiteral("START TRANSACTION"));
        const auto lignes = s.Lire(QStringLiteral("SELECT LE_CODE, ECR_ANNEE, ECR_MOIS, LE_JOUR, CPT_CODE, ECR_REF, "
                                                  "JNL_CODE, LE_DEB_PIV, LE_CRE_PIV, LE_ORDRE, LE_PIECE, LE_LIB FROM "
                                                  "LIGNE_ECRITURE INNER JOIN ECRITURE ON LIGNE_ECRITURE.ECR_CODE = "
                                                  "ECRITURE.ECR_CODE WHERE LIGNE_ECRITURE.ECR_CODE = %1")
                                       .arg(code));
        for (const auto& l : lignes) {
            // The select starts with LE_CODE while the insert wants the entry's code, year and
            // month first, hence l[1], l[2], then l[0]. The first arg call fills %1 to %9 and the
            // second %10 to %13. Texts are inserted as they are, so they must contain no quote;
            // Creer passes only R, P or Ligne followed by a number.
            s.Executer(QStringLiteral("INSERT INTO ECRITURE_SUPPRIMEE (ES_DATE_SUPPR, ECR_CODE, ECR_ANNEE, ECR_MOIS, "
                                      "LE_CODE, LE_JOUR, CPT_CODE, ECR_REF, JNL_CODE, LE_DEB_PIV, LE_CRE_PIV, LE_ORDRE, "
                                      "LE_PIECE, LE_LIB) VALUES ('2026-01-01', %1, %2, %3, %4, %5, '%6', '%7', '%8', "
                                      "%9, %10, %11, '%12', '%13')")
                           .arg(code, l[1], l[2], l[0], l[3], l[4], l[5], l[6], l[7])
                           .arg(l[8], l[9], l[10], l[11]));
            s.Executer(QStringLiteral("UPDATE BALANCE SET BAL_DEB_N = BAL_DEB_N - %1, BAL_CRE_N = BAL_CRE_N - %2 WHERE "
                                      "CPT_CODE = '%3'")
                           .arg(l[7], l[8], l[4]));
        }
        // The same order as in the sqlite3 run, links first and header last, with the entry's code
        // put in place of %1.
        for (const char* sql : {"UPDATE ECHEANCE SET ECH_VAL_ECR = 0 WHERE ECH_VAL_ECR = %1",
                                "UPDATE LIGNE_ECRITURE SET LE_VAL_ECR = 0 WHERE LE_VAL_ECR = %1",
                                "UPDATE CLT_MT_FORCE_ECHEANCE SET MFE_VAL_ECR = 0 WHERE MFE_VAL_ECR = %1",
                                "UPDATE FOURN_MT_FORCE_ECHEANCE SET FMFE_VAL_ECR = 0 WHERE FMFE_VAL_ECR = %1",
                                "DELETE FROM LIGNE_ECRITURE WHERE ECR_CODE = %1", "DELETE FROM ECRITURE WHERE ECR_CODE = %1"})
            s.Executer(QString::fromLatin1(sql).arg(code));
        s.Executer(QStringLiteral("COMMIT"));
    }
    m.Suppression = Secondes(debut);
    std::printf("  lower bound, the same statements raw through the MariaDB client: validation %.3f s, loading %.3f s, "
                "deletions %.3f s\n",
                m.Validation, m.Chargement, m.Suppression);
    return m;
}

void Ratios(const TMesures& G, const TMesures& B)
{
    // A raw time of zero gives a ratio of 0.0 instead of a division by zero. For example, 0.6 s
    // against 0.2 s prints 3.0.
    auto r = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("  ratios: validation %.1f, loading %.1f, deletions %.1f (aim: 3 or less)\n", r(G.Validation, B.Validation),
                r(G.Chargement, B.Chargement), r(G.Suppression, B.Suppression));
}

// Sets up what the builder reads. Call it after the dossier is opened and its PARAMETRE row
// updated, and before the first entry is created.
void Preparer()
{
    // The fiscal year runs from March 2022 to February 2023, so the entries of June 2022 fall
    // inside it.
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
    DataModuleBDDCompta()->OuvrirCommun(false);
    for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                          DataModuleBDDCompta()->TableJOURNAL(), DataModuleBDDCompta()->TablePARAMETRE()}) {
        // Closing first makes the tables read the base again, so PARAMETRE shows the values the
        // caller has just written.
        t->Close();
        t->Open();
    }
}

void MesurerSQLite()
{
    using namespace kwecompta;
    std::printf("Dossier on SQLite\n");
    // Holds the bases for the whole measurement; it must outlive both the builder's run and the
    // raw one.
    TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcrSuppression());
    banc.OuvrirDossierCompta();
    // Runs before Preparer, which reopens PARAMETRE. The date is the day before the fiscal year
    // set there begins.
    TBancCompta::Executer(banc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28), "
                                                             "PAR_RECALCULER_BALANCE = \"N\""));
    Preparer();
    const TMesures g = Generateur();
    // The raw work on the same base, with as many entries and the large one ordered again.
    for (int i = 0; i < NbEcrituresSupprimees; ++i)
        Creer(KLignesParEcriture, i + 1);
    // The application's connection is closed before the raw one opens the file, so the two do not
    // compete for its locks. The builder cannot be used on this dossier from here on, which is why
    // the new entries are created first.
    DataModuleBDDCompta()->DatabaseD_COMPTA()->Close();
    Ratios(g, BrutSQLite(banc.BaseDossier().Fichier()));
}

void MesurerMariaDB(const kwetest::TServeurMariaDB& Serveur)
{
    using namespace kwecompta;
    std::printf("Dossier on MariaDB\n");
    TBancCompta banc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcrSuppression(),
                     kwebases::TMoteurBase::MariaDB, Serveur);
    banc.OuvrirDossierCompta();
    TBancCompta::Executer(banc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28), "
                                                             "PAR_RECALCULER_BALANCE = \"N\""));
    Preparer();
    // Has to run before the loop below: it would otherwise find the entries meant for the raw run
    // already in the base.
    const TMesures g = Generateur();
    // The same seeds as in Generateur, so the raw deletions meet the same references and amounts
    // as the builder's did.
    for (int i = 0; i < NbEcrituresSupprimees; ++i)
        Creer(KLignesParEcriture, i + 1);
    // The raw run opens a session of its own on the dossier's schema, while the application's
    // connection stays open.
    Ratios(g, BrutMySQL(Serveur, banc.BaseDossier().Schema()));
}

}  // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    // Must be set before QApplication is constructed, since Qt picks its platform then. With
    // offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Line buffering shows each figure as soon as it is printed, even when the output goes to a
    // pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    // Read after QApplication has taken its own options out of argv. The count is rounded down to
    // an even number of at least 2: 7 gives 6, while 1 or a text that is not a number gives 2.
    if (argc > 1)
        NbLignesGrande = std::max(2, std::atoi(argv[1]) / 2 * 2);
    if (argc > 2)
        NbEcrituresSupprimees = std::max(1, std::atoi(argv[2]));
    try {
        MesurerSQLite();
        // Runs only if the SQLite part threw nothing. A missing server is reported as skipped, and
        // the program still returns 0.
        if (const auto serveur = kwetest::ServeurMariaDB())
            MesurerMariaDB(*serveur);
        else
            std::printf("Dossier on MariaDB: skipped (KWE_MARIADB_HOST/PORT not set)\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failure: %s\n", e.what());
        return 1;
    }
    return 0;
}
