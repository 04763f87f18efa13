// The recalculation queue TMP_RECALCUL of the temporary base (Jet stand-in and SQLite) and the
// queueing step of 2015 (TMaj7561): year gate, selection, requests appended after existing ones.
#include "schema/paie/U_MAJPaieOutils.h"
#include "schema/paie/U_MAJPaieRecalcul.h"
#include "tests/fixtures/BasesPaie.h"

#include <gtest/gtest.h>

namespace {

using namespace kwepaie;

// Runs payroll update steps on a small yearly base built for each case, then reads back the
// requests they leave in TMP_RECALCUL. The queue cases share one fixture parameterized by engine,
// so Jet and SQLite must give the same text. BasePaie fills the base, Lancer runs a step on it by
// name, and Lire returns each row as its fields joined by a bar. A second suite needs no base and
// checks how AnneeBasePaie takes the year out of a path.
const QString KColonnesFileRecalcul = QStringLiteral(
    "SELECT BUL_CODE, BUL_PERIODE, BUL_DEB, BUL_FIN, BUL_DATE_REGL, ACT_CODE, ETA_CODE, RUB_RECALCULER, RUB_BORNE, "
    "MILLESIME FROM TMP_RECALCUL ORDER BY REC_IDX");

// The text is compared whole, so the order of the directives counts, as do the CRLF between them
// and its absence after the last.
QString Directives7561FileRecalcul()
{
    return QStringLiteral("B0[7561]:= B0[7561]\r\nB7[7515]:= B6[2515]\r\nB8[7515]:= B6[2462]\r\nB9[7515]:= B6[2513]\r\n"
                          "B10[7515]:= B6[2517]\r\nB6[7515]:= B6[2480]\r\nB5[7515]:= B6[2473]\r\nB4[7515]:= B6[2474]\r\n"
                          "B3[7515]:= B6[2475]\r\nB2[7515]:= B6[2476]\r\nB1[7515]:= B6[2463]");
}

class FileRecalculPaie : public ::testing::TestWithParam<TMoteurBase> {};

TEST_P(FileRecalculPaie, TMaj7561QueuesTheSlipsItSelectsWithItsElevenDirectives)
{
    TBancPaie banc(GetParam());
    const QString base = banc.BasePaie(
        2015, {LigneActivitePaie(1, QStringLiteral("E1")), LigneActivitePaie(2, QStringLiteral("E2")),
               // period 0, whatever its lines: never queued
               LigneBulletinPaie(10, 1, 0, 2015), LigneLignePaie(10, 1, 2480),
               // 7561 with LB_MT_6 = 250 and none of the listed rubrics: not queued
               LigneBulletinPaie(11, 1, 3, 2015), LigneLignePaie(11, 1, 7561, {{6, 250}}),
               // the same with a line of 2480: queued
               LigneBulletinPaie(12, 2, 3, 2015), LigneLignePaie(12, 1, 7561, {{6, 250}}), LigneLignePaie(12, 2, 2480),
               // no line of 7561 at all: queued
               LigneBulletinPaie(13, 2, 5, 2015), LigneLignePaie(13, 1, 100)});
    TBancPaie::Lancer(QStringLiteral("TMaj7561"), base);

    const QString texte = Directives7561FileRecalcul();
    // Slip 12 is built with activity 2, period 3 and year 2015, which gives
    // 12|3|2015-03-01|2015-03-31, the month end again as payment date, then 2|E2 from the second
    // activity row.
    EXPECT_EQ(banc.Lire(QStringLiteral("DB_TEMP"), KColonnesFileRecalcul),
              (QStringList{QStringLiteral("12|3|2015-03-01|2015-03-31|2015-03-31|2|E2|%1|0|2015").arg(texte),
                           QStringLiteral("13|5|2015-05-01|2015-05-31|2015-05-31|2|E2|%1|0|2015").arg(texte)}));
    // A second binding, even to the same file, would fail this comparison.
    EXPECT_EQ(banc.Liaisons, QStringList{QStringLiteral("DB_MAJ_D_PAIE direct D_PAIE2015.MDB")});
}

TEST_P(FileRecalculPaie, ABaseOfAnotherYearChangesNothingNotEvenTheTemporaryBase)
{
    TBancPaie banc(GetParam());
    for (const int annee : {2014, 2016}) {
        // With no line of 7561 this slip would be queued in a 2015 base, so only the year keeps it
        // out.
        const QString base = banc.BasePaie(annee, {LigneActivitePaie(1, QStringLiteral("E1")),
                                                   LigneBulletinPaie(10, 1, 3, annee)});
        TBancPaie::Lancer(QStringLiteral("TMaj7561"), base);
        // Stricter than an empty queue: the year has to be checked before the table is prepared.
        // Both years share one bench, so a table left by 2014 would fail 2016 too.
        EXPECT_FALSE(banc.TableTempExiste(QStringLiteral("TMP_RECALCUL"))) << annee;
    }
    EXPECT_TRUE(banc.Liaisons.isEmpty()) << banc.Liaisons.join(QLatin1Char(',')).toStdString();
}

TEST_P(FileRecalculPaie, ABaseWithoutSlipsLeavesAnEmptyQueue)
{
    TBancPaie banc(GetParam());
    TBancPaie::Lancer(QStringLiteral("TMaj7561"), banc.BasePaie(2015));
    // Here, unlike in a base of another year, the table must exist although nothing goes into it.
    ASSERT_TRUE(banc.TableTempExiste(QStringLiteral("TMP_RECALCUL")));
    EXPECT_TRUE(banc.Lire(QStringLiteral("DB_TEMP"), KColonnesFileRecalcul).isEmpty());
}

TEST_P(FileRecalculPaie, RequestsAreAppendedAfterTheRowsAlreadyThereEachWithItsOwnDirectives)
{
    TBancPaie banc(GetParam());
    // One slip that the two steps of 2016 both select (rubric 2120 and rubric 550).
    const QString base = banc.BasePaie(2016, {LigneActivitePaie(1, QStringLiteral("E1")), LigneBulletinPaie(20, 1, 4, 2016),
                                              LigneLignePaie(20, 1, 2120), LigneLignePaie(20, 2, 550)});
    // The table has to be there before the row of slip 99 is inserted by hand; the steps that
    // follow must neither recreate nor empty it.
    PreparerFileRecalcul();
    KWEBdd::ExecuterSQL(QStringLiteral("DB_TEMP"),
                        QStringLiteral("INSERT INTO TMP_RECALCUL (BUL_CODE, RUB_RECALCULER, RUB_BORNE, MILLESIME) "
                                       "VALUES (99, \"B0[1]:= B0[1]\", 0, 2014)"));
    TBancPaie::Lancer(QStringLiteral("TMajAF2016"), base);
    // Both steps select slip 20 and it must get two requests: they are not merged, and the second
    // text has one more directive, for 7462.
    TBancPaie::Lancer(QStringLiteral("TMajLODEOM2016"), base);

    const QStringList lignes = banc.Lire(QStringLiteral("DB_TEMP"),
                                         QStringLiteral("SELECT REC_IDX, BUL_CODE, RUB_RECALCULER, MILLESIME FROM "
                                                        "TMP_RECALCUL ORDER BY REC_IDX"));
    ASSERT_EQ(lignes.size(), 3);
    // Taking the fields from 1 on drops REC_IDX, whose value is left to the table; only its
    // increasing order is checked, further down.
    EXPECT_EQ(lignes[0].section(QLatin1Char('|'), 1), QStringLiteral("99|B0[1]:= B0[1]|2014"));
    EXPECT_EQ(lignes[1].section(QLatin1Char('|'), 1), QStringLiteral("20|B0[7561]:= B0[7561]\r\nB4[7562]:= B4[7562]|2016"));
    EXPECT_EQ(lignes[2].section(QLatin1Char('|'), 1),
              QStringLiteral("20|B0[7462]:= B0[7462]\r\nB0[7561]:= B0[7561]\r\nB4[7562]:= B4[7562]|2016"));
    const int idx0 = lignes[0].section(QLatin1Char('|'), 0, 0).toInt();
    const int idx1 = lignes[1].section(QLatin1Char('|'), 0, 0).toInt();
    const int idx2 = lignes[2].section(QLatin1Char('|'), 0, 0).toInt();
    EXPECT_LT(idx0, idx1);
    EXPECT_LT(idx1, idx2);
}

INSTANTIATE_TEST_SUITE_P(Moteurs, FileRecalculPaie, ::testing::Values(TMoteurBase::Jet, TMoteurBase::SQLite),
                         [](const ::testing::TestParamInfo<TMoteurBase>& Info) {
                             return std::string(Info.param == TMoteurBase::Jet ? "Jet" : "SQLite");
                         });

struct CasAnneeBasePaie {
    const char* Nom;
    const char* Chemin;
    int Annee;   // -1: the conversion raises
};
KWE_CAS_NOMME(CasAnneeBasePaie, Nom)

class AnneeBasePaieCas : public ::testing::TestWithParam<CasAnneeBasePaie> {};

TEST_P(AnneeBasePaieCas, ReadsTheFourCharactersBeforeTheFirstDot)
{
    const CasAnneeBasePaie& c = GetParam();
    if (c.Annee < 0)
        EXPECT_THROW(AnneeBasePaie(QString::fromUtf8(c.Chemin)), EConvertError);
    else
        EXPECT_EQ(AnneeBasePaie(QString::fromUtf8(c.Chemin)), c.Annee);
}

// A1.2 puts a dot in a folder, so the search has to be limited to the file name. In
// D_PAIE2020.MDB.bak the first dot counts, giving 2020. C_PAIE.MDB yields PAIE, 0x12 must raise
// rather than be read as 18, and D1.MDB has only two characters before its dot.
INSTANTIATE_TEST_SUITE_P(
    Noms, AnneeBasePaieCas,
    ::testing::Values(CasAnneeBasePaie{"antislash", "C:\\PAIE\\A12345\\D_PAIE2015.MDB", 2015},
                      CasAnneeBasePaie{"barre", "/srv/paie/A1.2/d_paie2019.mdb", 2019},
                      CasAnneeBasePaie{"premier_point", "/srv/D_PAIE2020.MDB.bak", 2020},
                      CasAnneeBasePaie{"pas_un_nombre", "/srv/C_PAIE.MDB", -1},
                      CasAnneeBasePaie{"hexadecimal", "/srv/D_PAIE0x12.MDB", -1},
                      CasAnneeBasePaie{"trop_court", "/srv/D1.MDB", -1}),
    kwetest::NomDuCas());

}   // namespace
