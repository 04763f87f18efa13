// Benchmark of the analytic split and the due dates of the entry lists: 10,000 stored lines split
// along a three-row repartition key (RepartirLigneSelonCle) and each given a due date
// (TListeEcheances::Ajouter in quick mode), on a Jet stand-in D_COMPTA, in one transaction block
// as the entry builder stores an entry. Beside it, the lower bound: the same 30,000 analytic rows
// and 10,000 due dates inserted raw through sqlite3 with prepared statements on a copy of the same
// file, in one transaction. Prints the figures; never fails on a time.
// Usage: RepartitionAnalytiqueBench [lines] [runs]
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_AnalytiqueEcriture.h"
#include "accounting/ecritures/U_ListesEcriture.h"
#include "common/D_BDDCommun.h"
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWETable.h"
#include "platform/rtl/DateTime.h"
#include "tests/fixtures/BasesCommunes.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>

namespace {

using Horloge = std::chrono::steady_clock;
double Secondes(Horloge::time_point Debut) { return std::chrono::duration<double>(Horloge::now() - Debut).count(); }

// Line i: a debit of 100.00 + i cents on 622600.
double MontantLigne(int i) { return 100.0 + (i % 1000) / 100.0; }

// Only describes the base; TBaseConstruite builds the file from it in main. The columns must cover
// those named in Brut's two INSERT statements, which run on a copy of that file.
kwebases::TDescriptionBase DossierBench(int Lignes)
{
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA");
    d.Tables = {
        {QStringLiteral("PARAMETRE"), QString(), QStringLiteral("PAR_NIV_ANA"),
         QStringLiteral("PAR_NIV_ANA:L PAR_MODE_PUBLICATION_SELVO:L")},
        {QStringLiteral("ECRITURE"), QString(), QStringLiteral("ECR_CODE"),
         QStringLiteral("ECR_CODE:L ECR_ANNEE:L ECR_MOIS:L ECR_MON:T1 JNL_CODE:T4")},
        {QStringLiteral("LIGNE_ECRITURE"), QString(), QStringLiteral("LE_CODE"),
         QStringLiteral("LE_CODE:A ECR_CODE:L LE_JOUR:L CPT_CODE:T13 LE_DEB_ORG:F LE_CRE_ORG:F LE_TAUX:F")},
        {QStringLiteral("ECHEANCE"), QString(), QStringLiteral("ECH_CODE"),
         QStringLiteral("ECH_CODE:A LE_CODE:L ECH_DATE:D ECH_MONTANT:F ECH_VAL_ECR:L ECH_BQE_DOSSIER:L ECH_BQE_TIERS:L "
                        "ECH_REGL:T1")},
        {QStringLiteral("ANALYTIQUE"), QString(), QStringLiteral("ANA_CODE"),
         QStringLiteral("ANA_CODE:A LE_CODE:L ANA_N1:T20 ANA_N2:T20 ANA_N3:T20 ANA_DEB_ORG:F ANA_CRE_ORG:F ANA_DEB_PIV:F "
                        "ANA_CRE_PIV:F ANA_QTE:F ANA_QTE2:F"),
         // The dossier schema's index of the analytic rows by line.
         {QStringLiteral("LE_CODE=LE_CODE")}},
        {QStringLiteral("CLE_REPARTITION"), QString(), QStringLiteral("CR_CODE"), QStringLiteral("CR_CODE:T10 CR_AUTO:B")},
        {QStringLiteral("LIGNE_REPARTITION"), QString(), QStringLiteral("LR_CODE"),
         QStringLiteral("LR_CODE:A CR_CODE:T10 LR_N1:T20 LR_N2:T20 LR_N3:T20 LR_REPARTITION:F")},
        {QStringLiteral("SECTION_ANA_REV"), QString(), QStringLiteral("SECR_N1;SECR_N2;SECR_N3"),
         QStringLiteral("SECR_N1:T20 SECR_N2:T20 SECR_N3:T20")}};
    d.Lignes.push_back({QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_NIV_ANA"), 3}, {QStringLiteral("PAR_MODE_PUBLICATION_SELVO"), 0}}});
    // A single entry, code 1 of May 2024, owns all the lines generated below.
    d.Lignes.push_back({QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 1}, {QStringLiteral("ECR_ANNEE"), 2024},
                                                     {QStringLiteral("ECR_MOIS"), 5}, {QStringLiteral("ECR_MON"), QStringLiteral("E")},
                                                     {QStringLiteral("JNL_CODE"), QStringLiteral("AC")}}});
    d.Lignes.push_back({QStringLiteral("CLE_REPARTITION"), {{QStringLiteral("CR_CODE"), QStringLiteral("TIERS")}, {QStringLiteral("CR_AUTO"), true}}});
    // Three shares of 33.33 make 99.99, not 100, so the split has a remainder to place: on 100.01
    // two parts of 33.33 leave 33.35.
    for (const char* n1 : {"ATELIER", "BUREAU", "CHANTIER"})
        d.Lignes.push_back({QStringLiteral("LIGNE_REPARTITION"), {{QStringLiteral("CR_CODE"), QStringLiteral("TIERS")},
                                                                  {QStringLiteral("LR_N1"), QString::fromLatin1(n1)},
                                                                  {QStringLiteral("LR_N2"), QStringLiteral("N2")},
                                                                  {QStringLiteral("LR_N3"), QString()},
                                                                  {QStringLiteral("LR_REPARTITION"), 33.33}}});
    for (int i = 1; i <= Lignes; ++i)
        d.Lignes.push_back({QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), i}, {QStringLiteral("ECR_CODE"), 1},
                                                               {QStringLiteral("LE_JOUR"), 1 + i % 28},
                                                               {QStringLiteral("CPT_CODE"), QStringLiteral("622600")},
                                                               {QStringLiteral("LE_DEB_ORG"), MontantLigne(i)},
                                                               {QStringLiteral("LE_CRE_ORG"), 0.0}, {QStringLiteral("LE_TAUX"), 1.0}}});
    return d;
}

// Binds the shared accounting module to the base just built, times the work and releases the
// module, so the next run starts from a new one on a new file. Linking, opening PARAMETRE and
// releasing are not timed.
double Module(const kwebases::TBaseConstruite& Compta, int Lignes)
{
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    Compta.Lier(*m->DatabaseD_COMPTA());
    m->TablePARAMETRE()->SetTableName(QStringLiteral("PARAMETRE"));
    m->TablePARAMETRE()->Open();
    const TDateTime echeance = EncodeDate(2024, 6, 30);
    const auto debut = Horloge::now();
    // One block spans all the lines, opened and ended within the timed part, so the cost of
    // storing the block is counted, as COMMIT is in Brut.
    m->DatabaseD_COMPTA()->DebutBlocTransactionnel(false);
    for (int le = 1; le <= Lignes; ++le) {
        // Receives only the codes of the line and the key, not the amount: the line must already
        // be stored in LIGNE_ECRITURE, and the key in CLE_REPARTITION with its three rows.
        RepartirLigneSelonCle(le, QStringLiteral("TIERS"));
        // A new list per line, given its line code before the due date is added, so that no due
        // date carries over from one line to the next.
        TListeEcheances l;
        l.SetLeCode(le);
        l.Ajouter(echeance, Currency::FromDouble(MontantLigne(le)), 0, 0, 0, QLatin1Char('C'), true, 0);
    }
    m->DatabaseD_COMPTA()->FinBlocTransactionnel();
    const double s = Secondes(debut);
    LibererDataModuleBDDCompta();
    return s;
}

// The same rows through prepared sqlite3 statements, in one transaction (dates as the engine's
// day numbers, amounts as reals).
double Brut(const QString& Fichier, int Lignes)
{
    // Fichier must be a copy taken before Module wrote to its base: the tables then exist but hold
    // no analytic rows or due dates. Nothing is created here.
    sqlite3* db = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &db);
    sqlite3_stmt* ana = nullptr;
    sqlite3_stmt* ech = nullptr;
    // LE_CODE is the sixth parameter, after the two amounts. ANA_CODE is left to the table, and
    // the credit columns are not set because the lines are pure debits.
    sqlite3_prepare_v2(db, "INSERT INTO ANALYTIQUE (ANA_N1, ANA_N2, ANA_N3, ANA_DEB_ORG, ANA_DEB_PIV, LE_CODE, ANA_QTE) "
                           "VALUES (?, ?, ?, ?, ?, ?, 0)", -1, &ana, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO ECHEANCE (LE_CODE, ECH_DATE, ECH_MONTANT, ECH_VAL_ECR, ECH_BQE_DOSSIER, "
                           "ECH_BQE_TIERS, ECH_REGL) VALUES (?, ?, ?, 0, 0, 0, 'C')", -1, &ech, nullptr);
    const char* sections[] = {"ATELIER", "BUREAU", "CHANTIER"};
    const auto debut = Horloge::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int le = 1; le <= Lignes; ++le) {
        const double montant = MontantLigne(le);
        const double part = std::round(montant * 33.33) / 100.0;
        // The last section takes what is left instead of its own rounded share, so the three parts
        // add up to the line's amount: 33.33 + 33.33 + 33.35 = 100.01.
        const double parts[] = {part, part, montant - 2 * part};
        for (int i = 0; i < 3; ++i) {
            sqlite3_bind_text(ana, 1, sections[i], -1, SQLITE_STATIC);
            sqlite3_bind_text(ana, 2, "N2", -1, SQLITE_STATIC);
            sqlite3_bind_text(ana, 3, "", -1, SQLITE_STATIC);
            sqlite3_bind_double(ana, 4, parts[i]);
            // The same value goes to both debit columns, as the lines are stored with a rate of
            // 1.0.
            sqlite3_bind_double(ana, 5, parts[i]);
            sqlite3_bind_int(ana, 6, le);
            sqlite3_step(ana);
            // Reset frees the statement for the next section's bindings; without it the following
            // binds would be refused.
            sqlite3_reset(ana);
        }
        sqlite3_bind_int(ech, 1, le);
        // 30 June 2024 as a day number, the same date that Module passes through EncodeDate;
        // change both together.
        sqlite3_bind_double(ech, 2, 45473.0);
        sqlite3_bind_double(ech, 3, montant);
        sqlite3_step(ech);
        sqlite3_reset(ech);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Read after COMMIT so that writing the transaction counts. Unlike the commit, the preparation
    // of both statements falls outside the clock.
    const double s = Secondes(debut);
    sqlite3_finalize(ana);
    sqlite3_finalize(ech);
    sqlite3_close(db);
    return s;
}

// Counts through a connection of its own, after the timings. A table name cannot be bound as a
// parameter, so it is joined to the SQL and must come from a literal. If the query cannot be
// prepared, the step on a null statement does not return a row and the result is -1.
int Compter(const QString& Fichier, const char* Table)
{
    sqlite3* db = nullptr;
    sqlite3_open(Fichier.toUtf8().constData(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, (QByteArray("SELECT COUNT(*) FROM ") + Table).constData(), -1, &s, nullptr);
    const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lignes = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int passes = argc > 2 ? std::atoi(argv[2]) : 3;
    TKWEEtatDAL::Instance().Demarrer();
    // The same currency letter as ECR_MON in the entry of DossierBench. Set once, since Module
    // releases only the accounting module between runs.
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
    std::printf("Analytic split along a three-row key and a due date, %d lines\n", lignes);
    for (int p = 0; p < passes; ++p) {
        // A new folder per run, so rows never pile up from one run to the next. It is declared
        // before compta and therefore removed after compta is destroyed.
        QTemporaryDir dossier;
        kwebases::TBaseConstruite compta(DossierBench(lignes), kwebases::TMoteurBase::Jet, dossier.path());
        const QString copie = dossier.filePath(QStringLiteral("D_COMPTA_BRUT.MDB"));
        // Must come before Module, which fills the base: a later copy would already contain its
        // rows, and Brut would add to them.
        QFile::copy(compta.Fichier(), copie);
        const double module = Module(compta, lignes);
        const double brut = Brut(copie, lignes);
        // The counts show whether both sides did the same work: with 10,000 lines Brut stores
        // 30,000 analytic rows and 10,000 due dates. A ratio of 0.00 means that the raw time was
        // zero.
        std::printf("  run %d: module %.3f s (%d analytic rows, %d due dates), raw sqlite3 %.3f s (%d, %d), ratio %.2f\n",
                    p + 1, module, Compter(compta.Fichier(), "ANALYTIQUE"), Compter(compta.Fichier(), "ECHEANCE"), brut,
                    Compter(copie, "ANALYTIQUE"), Compter(copie, "ECHEANCE"), brut > 0 ? module / brut : 0.0);
    }
    TKWEEtatDAL::Instance().Arreter();
    return 0;
}
