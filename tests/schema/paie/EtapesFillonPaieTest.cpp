// The 2019 steps: merged general pension fund lines and rate-difference variable, and the split
// of the Fillon reduction and apprentice exemption lines of the pay slips.
#include "platform/rtl/Exception.h"
#include "schema/paie/U_MAJEtapesPaie_Fillon.h"
#include "tests/fixtures/BasesPaie.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kwepaie;

// Checks the 2019 pension steps, from the rounding of one amount up to whole bases. The
// parameterized cases and the limits test call MontantApprentiRetraitePaie and LitMontantPaie
// directly, with Currency values given as raw integers. The other tests fill payroll bases through
// TBancPaie, launch TMajSeparationLBFillon2019 or TMajFussionAA and compare the rows read back.
// TMajFussionAA also needs model lines in C_PAIEZX and a 2018 base beside the 2019 one, so its
// tests set these up and control when the 2018 base appears.
struct CasApprentiFillonPaie {
    const char* Nom;
    int64_t Taux, Base;   // in 1/10000
    int64_t Montant;
};
KWE_CAS_NOMME(CasApprentiFillonPaie, Nom)

const CasApprentiFillonPaie KCasApprentiFillonPaie[] = {
    {"Exact", 113100, 12000000, -1357200},
    // 0.0001 x 0.5 / 100 = 0.0000005: below half of 1/10000.
    {"TinyRoundsToZero", 1, 5000, 0},
    // 1.0001 x 0.5000 / 100 = 0.005000500: rounded once, to 0.0050.
    {"RoundedOnce", 10001, 5000, -50},
    // 0.5 x 0.0100 / 100 = 0.00005: half, to the even 0.0000; 1.5 x 0.01 / 100 = 0.00015: to 0.0002.
    {"HalfToEvenDown", 5000, 100, 0},
    {"HalfToEvenUp", 15000, 100, -2},
    {"NegativeBase", 113100, -12000000, 1357200},
};

class ApprentiFillonPaie : public ::testing::TestWithParam<CasApprentiFillonPaie> {};

// The amount is minus rate x base / 100. In raw units that is Taux x Base / 1000000 with the sign
// turned: 113100 x 12000000 / 1000000 = 1357200, so -135.72. A negative base therefore gives a
// positive amount.
TEST_P(ApprentiFillonPaie, PensionPartRoundedHalfToEvenOnce)
{
    const CasApprentiFillonPaie& c = GetParam();
    // Raw integers are compared, so a difference of one ten-thousandth fails the test and no
    // floating-point tolerance is involved.
    EXPECT_EQ(MontantApprentiRetraitePaie(Currency::FromRaw(c.Taux), Currency::FromRaw(c.Base)).Raw(), c.Montant);
}

INSTANTIATE_TEST_SUITE_P(Cas, ApprentiFillonPaie, ::testing::ValuesIn(KCasApprentiFillonPaie), kwetest::NomDuCas());

TEST(ApprentiFillonPaieLimites, OverflowIsRaisedAndLiteralsAreExact)
{
    // The raw product, about 4.6e19, exceeds the 64-bit limit of about 9.2e18. The exception is
    // expected although the quotient after division by 1000000 would fit again.
    EXPECT_THROW(MontantApprentiRetraitePaie(Currency::FromRaw(INT64_MAX / 2), Currency::FromRaw(10)), EOverflow);
    // Literals use a point, drop trailing zeros and have no decimal part for a whole number: raw
    // -339300 is -33.9300 and is written -33.93.
    EXPECT_EQ(LitMontantPaie(Currency::FromRaw(-339300)), QStringLiteral("-33.93"));
    EXPECT_EQ(LitMontantPaie(Currency(1200)), QStringLiteral("1200"));
    EXPECT_EQ(LitMontantPaie(Currency::FromRaw(1)), QStringLiteral("0.0001"));
    // INT64_MIN + 1 is the lowest raw value whose opposite still fits in 64 bits. Its 19 digits
    // are more than a double can hold, so the text must be made from the integer.
    EXPECT_EQ(LitMontantPaie(Currency::FromRaw(INT64_MIN + 1)), QStringLiteral("-922337203685477.5807"));
}

// Slip 10 covers the Fillon reduction, slip 11 the apprentice exemption, and slips 12 to 14 the
// cases that must stay as they are. In each pair of numbers on a line, the first is the LB_MT
// column and the second its amount.
TEST(EtapesFillonPaie, FillonAndApprenticeLinesAreSplitOnce)
{
    TBancPaie banc;
    const std::vector<TLigneBase> lignes{
        LigneBulletinPaie(10, 1, 3, 2019), LigneLignePaie(10, 1, 2561, {{6, 100.0}}), LigneLignePaie(10, 2, 7460, {{7, 35.5}}),
        LigneBulletinPaie(11, 2, 3, 2019), LigneLignePaie(11, 1, 4995, {{1, 11.31}, {2, 1500.0}, {3, -169.65}}),
        LigneLignePaie(11, 2, 7461, {{1, 1000.0}, {3, 200.0}}),
        // Period 0: untouched.
        LigneBulletinPaie(12, 3, 0, 2019), LigneLignePaie(12, 1, 2561, {{6, 80.0}}), LigneLignePaie(12, 2, 7460, {{7, 10.0}}),
        // Already split: a 4997 line with an amount.
        LigneBulletinPaie(13, 4, 4, 2019), LigneLignePaie(13, 1, 4995, {{1, 11.31}, {2, 300.0}, {3, -33.93}}),
        LigneLignePaie(13, 2, 7461, {{1, 1000.0}, {3, 200.0}}), LigneLignePaie(13, 3, 4997, {{1, 11.31}, {2, 1200.0}, {3, -135.72}}),
        // No pension part: unchanged.
        LigneBulletinPaie(14, 5, 5, 2019), LigneLignePaie(14, 1, 2561, {{6, 50.0}})};
    const QString lecture = QStringLiteral("SELECT BUL_CODE, RUB_CODE, LB_LIB, LB_MT_1, LB_MT_2, LB_MT_3, LB_MT_6 FROM LIGNE_BULLETIN WHERE RUB_CODE "
                                           "IN (2561, 2563, 4995, 4997) ORDER BY BUL_CODE, RUB_CODE");
    // The same rows in a 2018 base must come back unchanged, which ties the split to the year of
    // the base and not only to the content of the slips.
    const QString autre = banc.BasePaie(2018, lignes);
    const QStringList avant = banc.Lire(autre, lecture);
    TBancPaie::Lancer(QStringLiteral("TMajSeparationLBFillon2019"), autre);
    EXPECT_EQ(banc.Lire(autre, lecture), avant);

    const QString base = banc.BasePaie(2019, lignes);
    // Slip 10: 100 - 35.5 leaves 64.5 on 2561, and 35.5 goes to the new 2563. Slip 11: the pension
    // base is 1000 + 200 = 1200, so 4997 gets 11.31 x 1200 / 100 = 135.72, negative; 4995 keeps
    // base 1500 - 1200 = 300 and amount -169.65 + 135.72 = -33.93. The two parts add up to the old
    // line. Labels are written on split lines only, so slips 12 to 14 still show NULL there.
    const QStringList attendu{
        QStringLiteral("10|2561|Réduction Fillon URSSAF|0|0|0|64.5"), QStringLiteral("10|2563|Réduction Fillon retraite|NULL|NULL|NULL|35.5"),
        QStringLiteral("11|4995|Exonération apprenti URSSAF|11.31|300|-33.93|0"),
        QStringLiteral("11|4997|Exonération apprenti retraite|11.31|1200|-135.72|NULL"), QStringLiteral("12|2561|NULL|0|0|0|80"),
        QStringLiteral("13|4995|NULL|11.31|300|-33.93|0"), QStringLiteral("13|4997|NULL|11.31|1200|-135.72|0"), QStringLiteral("14|2561|NULL|0|0|0|50")};
    // A second split would take the pension part off again, for example 64.5 - 35.5 = 29 on slip
    // 10. The second pass guards against that.
    for (int passe = 0; passe < 2; ++passe) {
        TBancPaie::Lancer(QStringLiteral("TMajSeparationLBFillon2019"), base);
        EXPECT_EQ(banc.Lire(base, lecture), attendu) << "passe " << passe;
    }
}

// Two results of the same step are checked: the fund lines added to LIGNE_CAISSE, and the variable
// created for an employment whose new and old rates differ.
TEST(EtapesFillonPaie, MergedPensionLinesAndTheRateDifferenceVariable)
{
    TBancPaie banc;
    // These model lines are the source of the added rubrics. 4400 and 4401, with LD_CODE CEG and
    // CET, are copied to the establishment; 4402, with another code, must not be.
    for (const auto& [rub, ld] : {std::pair{4400, "CEG"}, std::pair{4401, "CET"}, std::pair{4402, "AUTRE"}})
        banc.Executer(QStringLiteral("C_PAIEZX"), QStringLiteral("INSERT INTO LIGNE_CAISSE (TB_CODE, RUB_CODE, LD_CODE) VALUES (\"#RET_GEN\", %1, \"%2\")")
                                                      .arg(rub).arg(QString::fromLatin1(ld)));
    const auto caisse = [](const char* Eta, int Rub, const char* Bdx, const char* Tb) {
        return LignePaie(QStringLiteral("LIGNE_CAISSE"), {{QStringLiteral("ETA_CODE"), QString::fromLatin1(Eta)}, {QStringLiteral("RUB_CODE"), Rub},
                                                          {QStringLiteral("BDX_CODE"), QString::fromLatin1(Bdx)}, {QStringLiteral("TB_CODE"), QString::fromLatin1(Tb)}});
    };
    const auto bordereau = [](const char* Eta, const char* Bdx, const char* Tb) {
        return LignePaie(QStringLiteral("BORDEREAUX"), {{QStringLiteral("ETA_CODE"), QString::fromLatin1(Eta)}, {QStringLiteral("BDX_CODE"), QString::fromLatin1(Bdx)},
                                                        {QStringLiteral("TB_CODE"), QString::fromLatin1(Tb)}, {QStringLiteral("BDX_TYPE"), QStringLiteral("R")}});
    };
    // The rates are compared on VAR_TX_SAL in period 1. An empty Eta leaves the row without an
    // establishment, so it has to be found through the employment.
    const auto taux = [](const char* Eta, int Act, int Code, double Sal) {
        return LignePaie(QStringLiteral("VARIABLE"), {{QStringLiteral("ETA_CODE"), QString::fromLatin1(Eta)}, {QStringLiteral("ACT_CODE"), Act},
                                                      {QStringLiteral("VAR_CODE"), Code}, {QStringLiteral("VAR_PERIODE"), 1}, {QStringLiteral("VAR_TX_SAL"), Sal}});
    };
    const std::vector<TLigneBase> lignes{
        // E1: one pension return: completed. E2: two pension returns: left alone.
        caisse("E1", 10, "B1", "#RET_GEN"), bordereau("E1", "B1", "#RET_GEN"), caisse("E2", 10, "B2", "#RET_GEN"),
        bordereau("E2", "B2", "#RET_GEN"), bordereau("E2", "B3", "#RET_GEN"),
        LignePaie(QStringLiteral("ACTIVITE"), {{QStringLiteral("ACT_CODE"), 2}, {QStringLiteral("ETA_CODE"), QStringLiteral("E2")}}),
        // Employment 1: same rates. Employment 2 (second new row): different rates, no establishment on the row.
        taux("E1", 1, 4400, 3.15), taux("E1", 1, 4300, 3.15), taux("", 2, 4401, 4.0), taux("", 2, 4302, 3.0)};
    const QString lecture = QStringLiteral("SELECT ETA_CODE, RUB_CODE, BDX_CODE, TB_CODE FROM LIGNE_CAISSE ORDER BY ETA_CODE, RUB_CODE");
    // Without the 2018 base: nothing.
    const QString base = banc.BasePaie(2019, lignes);
    const QStringList avant = banc.Lire(base, lecture);
    TBancPaie::Lancer(QStringLiteral("TMajFussionAA"), base);
    EXPECT_EQ(banc.Lire(base, lecture), avant);
    // The recorded calls are checked too, because a variable update goes through Services and
    // would not show in the LIGNE_CAISSE query.
    EXPECT_TRUE(banc.Services->Appels.isEmpty());

    // An empty 2018 base is enough to let the step work: the rows it uses are in the 2019 base and
    // the model.
    banc.BasePaie(2018);
    TBancPaie::Lancer(QStringLiteral("TMajFussionAA"), base);
    // E1 has one return, B1, and the new lines take its code. E2 has B2 and B3, which leaves no
    // single return to attach new lines to, so it keeps its one line.
    EXPECT_EQ(banc.Lire(base, lecture),
              (QStringList{QStringLiteral("E1|10|B1|#RET_GEN"), QStringLiteral("E1|4400|B1|#RET_GEN"), QStringLiteral("E1|4401|B1|#RET_GEN"),
                           QStringLiteral("E2|10|B2|#RET_GEN")}));
    // The whole list is compared, so employment 1, with 3.15 on both sides, must cause no call.
    // For employment 2 the rates are 4.0 and 3.0, a difference of 1, and E2 comes from its
    // ACTIVITE row because the rate rows have no establishment.
    EXPECT_EQ(banc.Services->Appels, QStringList{QStringLiteral("MAJVariable 2 7951 1 1 E2 F 1 A")});
}

// The 2018 base is looked for beside the 2019 one whatever the case of either file name, as the
// update engine finds bases.
TEST(EtapesFillonPaie, TheBaseOfThePreviousYearIsFoundWhateverTheCaseOfTheFileNames)
{
    TBancPaie banc;
    banc.Executer(QStringLiteral("C_PAIEZX"), QStringLiteral("INSERT INTO LIGNE_CAISSE (TB_CODE, RUB_CODE, LD_CODE) VALUES (\"#RET_GEN\", 4400, \"CEG\")"));
    const std::vector<TLigneBase> lignes{
        LignePaie(QStringLiteral("LIGNE_CAISSE"), {{QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("RUB_CODE"), 10},
                                                   {QStringLiteral("BDX_CODE"), QStringLiteral("B1")}, {QStringLiteral("TB_CODE"), QStringLiteral("#RET_GEN")}}),
        LignePaie(QStringLiteral("BORDEREAUX"), {{QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("BDX_CODE"), QStringLiteral("B1")},
                                                 {QStringLiteral("TB_CODE"), QStringLiteral("#RET_GEN")}, {QStringLiteral("BDX_TYPE"), QStringLiteral("R")}})};
    const QString base = banc.BasePaieDans(QStringLiteral("A12345"), QStringLiteral("D_Paie2019.mdb"), lignes);
    // Stops the test if the mixed-case name was not kept. With a normalized name, the search below
    // would no longer prove that case is ignored.
    ASSERT_EQ(QFileInfo(base).fileName(), QStringLiteral("D_Paie2019.MDB"));
    const QString lecture = QStringLiteral("SELECT ETA_CODE, RUB_CODE FROM LIGNE_CAISSE ORDER BY ETA_CODE, RUB_CODE");
    banc.BasePaieDans(QStringLiteral("A12345"), QStringLiteral("d_paie2018.mdb"));
    TBancPaie::Lancer(QStringLiteral("TMajFussionAA"), base);
    // The added 4400 line is the proof that d_paie2018.mdb was found, since the step writes
    // nothing without a 2018 base.
    EXPECT_EQ(banc.Lire(base, lecture), (QStringList{QStringLiteral("E1|10"), QStringLiteral("E1|4400")}));
}

}   // namespace
