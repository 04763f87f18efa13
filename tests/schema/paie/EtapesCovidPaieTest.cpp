// The COVID exemption steps of 2020 and 2021 and the establishments' subject-to-tax flags.
#include "schema/paie/U_MAJEtapesPaie_Covid.h"
#include "tests/fixtures/BasesPaie.h"

#include <gtest/gtest.h>

namespace {

using namespace kwepaie;

TEST(EtapesCovidPaie, MissingExemptionLinesOf2020AreAdded)
{
    TBancPaie banc;
    const std::vector<TLigneBase> lignes{
        LigneBulletinPaie(10, 1, 3, 2020), LigneLignePaie(10, 1, 7098, {{1, 100.0}, {4, 50.0}}),
        LigneLignePaie(10, 2, 7099, {{1, 40.0}, {2, -40.0}}),
        LigneBulletinPaie(11, 2, 4, 2020), LigneLignePaie(11, 1, 7099, {{3, 12.5}}), LigneLignePaie(11, 2, 2999, {{6, -99.0}}),
        LigneLignePaie(11, 3, 7089, {{5, 7.25}})};
    const QString lecture = QStringLiteral("SELECT BUL_CODE, RUB_CODE, LB_MT_6, LB_LIB FROM LIGNE_BULLETIN WHERE RUB_CODE IN (2989, 2998, 2999) "
                                           "ORDER BY BUL_CODE, RUB_CODE");
    const QString autre = banc.BasePaie(2021, lignes);
    TBancPaie::Lancer(QStringLiteral("TMajExoCovidEff2020"), autre);
    EXPECT_EQ(banc.Lire(autre, lecture), QStringList{QStringLiteral("11|2999|-99|NULL")});

    const QString base = banc.BasePaie(2020, lignes);
    // On the second pass the lines added by the first count as existing, so none is doubled.
    for (int passe = 0; passe < 2; ++passe) {
        TBancPaie::Lancer(QStringLiteral("TMajExoCovidEff2020"), base);
        EXPECT_EQ(banc.Lire(base, lecture),
                  (QStringList{QStringLiteral("10|2998|-150|Exonération COVID 2"), QStringLiteral("11|2989|-7.25|Exonération COVID 3"),
                               QStringLiteral("11|2999|-99|NULL")}))
            << "passe " << passe;
    }
}

TEST(EtapesCovidPaie, ExemptionMonthsOf2021BecomeEstablishmentVariables)
{
    TBancPaie banc;
    const auto eta = [](const char* Code, int Deb, int Fin) {
        return LigneEtablissementPaie(QString::fromLatin1(Code), {{QStringLiteral("ETA_EXO_COVID_DEB"), Deb}, {QStringLiteral("ETA_EXO_COVID_FIN"), Fin}});
    };
    // E1 covers months 2 to 4 and has 7088 lines in February and March. E3 has such a line but no
    // months, and E2 has months but no slip. The row of 2988 already there for March starts with 9
    // and 9 to show that it is overwritten.
    const QString base = banc.BasePaie(
        2021, {eta("E1", 2, 4), eta("E2", 1, 1), eta("E3", -1, -1), LigneActivitePaie(1, QStringLiteral("E1")), LigneActivitePaie(2, QStringLiteral("E2")),
               LigneActivitePaie(3, QStringLiteral("E3")),
               LigneBulletinPaie(10, 1, 2, 2021), LigneLignePaie(10, 1, 7088, {{2, 10.0}, {5, 20.0}}),
               LigneBulletinPaie(11, 1, 3, 2021), LigneLignePaie(11, 1, 7088, {{3, 5.0}}),
               LigneBulletinPaie(12, 3, 2, 2021), LigneLignePaie(12, 1, 7088, {{1, 5.0}}),
               LignePaie(QStringLiteral("VARIABLE"), {{QStringLiteral("VAR_CODE"), 2988}, {QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("ACT_CODE"), 0},
                                                      {QStringLiteral("VAR_PERIODE"), 3}, {QStringLiteral("VAR_ELT_9"), 9.0}, {QStringLiteral("VAR_ELT_10"), 9.0}})});
    TBancPaie::Lancer(QStringLiteral("TMajPerExoCovid2021"), base);
    // The rows written are the establishment's own (activity 0).
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ETA_CODE, ACT_CODE, VAR_PERIODE, VAR_ELT_9, VAR_ELT_10 FROM VARIABLE WHERE VAR_CODE = 2988 ORDER BY "
                                             "ETA_CODE, VAR_PERIODE")),
              (QStringList{QStringLiteral("E1|0|2|2|4"), QStringLiteral("E1|0|3|0|0")}));
    // E2 has no 7088 line: its columns stay; E3 was not set.
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ETA_CODE, ETA_EXO_COVID_DEB, ETA_EXO_COVID_FIN FROM ETABLISSEMENT ORDER BY ETA_CODE")),
              (QStringList{QStringLiteral("E1|-1|-1"), QStringLiteral("E2|1|1"), QStringLiteral("E3|-1|-1")}));
}

// Four flags decide whether the step runs at all: one establishment with all of them set blocks
// the whole base, even for E1, which has none. Otherwise the flags are worked out again from the
// rubrics of the slips, so they can be cleared as well as set.
TEST(EtapesCovidPaie, TaxFlagsFollowThePaySlipsUnlessOneEstablishmentHasAllFour)
{
    TBancPaie banc;
    // The fifth flag is true in both variants and is not one of the four, so it alone does not
    // block the step.
    const auto eta = [](const char* Code, bool Tous) {
        return LigneEtablissementPaie(QString::fromLatin1(Code), {{QStringLiteral("ETA_ASS_TAXE_FORMA_PRO"), Tous}, {QStringLiteral("ETA_ASS_TAXE_APPRENTISSAGE"), Tous},
                                                                  {QStringLiteral("ETA_ASS_TAXE_CONSTRUCTION"), Tous}, {QStringLiteral("ETA_ASS_TAXE_CPF_CDD"), Tous},
                                                                  {QStringLiteral("ETA_ASS_TAXE_SUPP_APPRENTISSAGE"), true}});
    };
    const auto lignes = [&](bool Tous) {
        return std::vector<TLigneBase>{eta("E1", false), eta("E2", Tous), LigneActivitePaie(1, QStringLiteral("E1")),
                                       LigneBulletinPaie(10, 1, 2, 2022), LigneLignePaie(10, 1, 4945), LigneLignePaie(10, 2, 4920)};
    };
    const QString lecture = QStringLiteral("SELECT ETA_CODE, ETA_ASS_TAXE_FORMA_PRO, ETA_ASS_TAXE_APPRENTISSAGE, ETA_ASS_TAXE_CONSTRUCTION, "
                                           "ETA_ASS_TAXE_CPF_CDD, ETA_ASS_TAXE_SUPP_APPRENTISSAGE FROM ETABLISSEMENT ORDER BY ETA_CODE");
    const QString bloquee = banc.BasePaie(2021, lignes(true));
    const QStringList avant = banc.Lire(bloquee, lecture);
    TBancPaie::Lancer(QStringLiteral("TMajRadioBoxTaxeAssujettissement"), bloquee);
    EXPECT_EQ(banc.Lire(bloquee, lecture), avant);

    const QString base = banc.BasePaie(2022, lignes(false));
    TBancPaie::Lancer(QStringLiteral("TMajRadioBoxTaxeAssujettissement"), base);
    EXPECT_EQ(banc.Lire(base, lecture), (QStringList{QStringLiteral("E1|Vrai|Faux|Faux|Vrai|Faux"), QStringLiteral("E2|Faux|Faux|Faux|Faux|Faux")}));
}

}   // namespace
