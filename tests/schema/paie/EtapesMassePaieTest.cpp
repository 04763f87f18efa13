// The gross payroll of the previous month of the 2022 and 2024 payroll bases.
#include "schema/paie/U_MAJEtapesPaie_Masse.h"
#include "tests/fixtures/BasesPaie.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kwepaie;

// Checks the payroll total that two steps write to PAR_MASSE_SALARIALE_M1. The parameterized cases
// test how the last closed period is read from a progress string, on which both steps depend. The
// other tests build one set of slips with PaieMassePaie, launch a step and read the total; by
// changing the progress string, head count or contract between runs they show which of these lets
// a total be written and which slips enter it.
struct CasAvancementMassePaie {
    const char* Nom;
    const char* Avancement;
    int Periode;
};
KWE_CAS_NOMME(CasAvancementMassePaie, Nom)

const CasAvancementMassePaie KCasAvancementMassePaie[] = {
    {"FirstClosed", "F           ", 1}, {"FirstTwoClosed", "FF          ", 2}, {"ValidatedLater", "F    V      ", 6},
    {"NoneClosed", "AAAAAAAAAAAA", 0}, {"Empty", "", 0}, {"ShortString", "F", 1}, {"LastClosed", "           V", 12}};

class AvancementMassePaie : public ::testing::TestWithParam<CasAvancementMassePaie> {};

// The position in the string is the period, and F or V marks it as closed. The last mark counts,
// even after a gap: "F    V" gives 6. Strings shorter than twelve characters, and the empty one,
// are accepted.
TEST_P(AvancementMassePaie, LastClosedOrValidatedPeriod)
{
    EXPECT_EQ(DernierePeriodeCloseMassePaie(QString::fromLatin1(GetParam().Avancement)), GetParam().Periode);
}

INSTANTIATE_TEST_SUITE_P(Cas, AvancementMassePaie, ::testing::ValuesIn(KCasAvancementMassePaie), kwetest::NomDuCas());

TLigneBase ParametreMassePaie(int Effectif)
{
    return LignePaie(QStringLiteral("PARAMETRE_PAIE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_PAIE_DECAL"), false},
                                                        {QStringLiteral("PAR_EFF_3112_URSSAF"), Effectif}});
}
// The default exit date is the 1899-12-30 zero date, meaning still employed.
TLigneBase ActiviteMassePaie(int Act, const char* Contrat, const char* Intitule, const QDate& Sortie = QDate(1899, 12, 30))
{
    return LignePaie(QStringLiteral("ACTIVITE"), {{QStringLiteral("ACT_CODE"), Act}, {QStringLiteral("ETA_CODE"), QStringLiteral("E1")},
                                                  {QStringLiteral("ACT_CONTRAT_TRAVAIL"), QString::fromLatin1(Contrat)},
                                                  {QStringLiteral("ACT_INTITULE_CONTRAT_TVL"), QString::fromLatin1(Intitule)},
                                                  {QStringLiteral("ACT_DATE_SOR"), Sortie}});
}
std::vector<TLigneBase> PaieMassePaie(int Annee, int Periode, const char* Avancement, int Effectif, bool AvecCdi)
{
    return {ParametreMassePaie(Effectif),
            LigneEtablissementPaie(QStringLiteral("E1"), {{QStringLiteral("ETA_AVANC"), QString::fromLatin1(Avancement)}}),
            ActiviteMassePaie(1, AvecCdi ? "04" : "01", "01"), ActiviteMassePaie(2, "01", "64"),
            ActiviteMassePaie(3, "01", "01", QDate(Annee - 1, 6, 30)),
            LigneBulletinPaie(10, 1, Periode, Annee), LigneLignePaie(10, 1, 2100, {{1, 1000.5}}), LigneLignePaie(10, 2, 2360, {{1, 20.0}}),
            LigneLignePaie(10, 3, 3000, {{1, 999.0}}), LigneBulletinPaie(11, 2, Periode, Annee), LigneLignePaie(11, 1, 2100, {{1, 300.0}}),
            LigneBulletinPaie(12, 3, Periode, Annee), LigneLignePaie(12, 1, 2100, {{1, 77.0}})};
}

TEST(EtapesMassePaie, The2022MassComesFromItsFirstPeriodOnlyWhileItIsTheLastClosed)
{
    TBancPaie banc;
    const QString lecture = QStringLiteral("SELECT PAR_MASSE_SALARIALE_M1 FROM PARAMETRE_PAIE");
    const QString base = banc.BasePaie(2022, PaieMassePaie(2022, 1, "F           ", 20, true));
    TBancPaie::Lancer(QStringLiteral("TMajMasseSalariale"), base);
    EXPECT_EQ(banc.Lire(base, lecture), QStringList{QStringLiteral("1320.5")});

    // "F" in positions 1 and 2: nothing written.
    banc.Executer(base, QStringLiteral("UPDATE PARAMETRE_PAIE SET PAR_MASSE_SALARIALE_M1 = NULL"));
    banc.Executer(base, QStringLiteral("UPDATE ETABLISSEMENT SET ETA_AVANC = \"FF\""));
    TBancPaie::Lancer(QStringLiteral("TMajMasseSalariale"), base);
    EXPECT_EQ(banc.Lire(base, lecture), QStringList{QStringLiteral("NULL")});
}

TEST(EtapesMassePaie, The2024MassComesFromDecember2023WithTheHeadCountFilter)
{
    TBancPaie banc;
    const QString lecture = QStringLiteral("SELECT PAR_MASSE_SALARIALE_M1 FROM PARAMETRE_PAIE");
    // No 2023 base: the step fails without writing.
    const QString b2024 = banc.BasePaie(2024, PaieMassePaie(2024, 1, "            ", 10, true));
    DeclarerMiseAJourBaseSchema();
    auto etape = TExecuter::Creer(QStringLiteral("TMajCalculMasseSalariale012024"), b2024);
    // The step is created and run by hand here, so that a missing step stops the test before the
    // pointer is used and the exception is expected from Executer alone.
    ASSERT_TRUE(etape);
    EXPECT_THROW(etape->Executer(), EGestion);
    EXPECT_EQ(banc.Lire(b2024, lecture), QStringList{QStringLiteral("NULL")});

    // This base has a head count of 0, yet the results below follow the 10 and 11 set in the 2024
    // base. The slips come from 2023 and the head count from 2024.
    banc.BasePaie(2023, PaieMassePaie(2023, 12, "FFFFFFFFFFFF", 0, true));
    TBancPaie::Lancer(QStringLiteral("TMajCalculMasseSalariale012024"), b2024);
    // At a head count of 10 the 300 of employment 2, with title 64, is left out. At 11 it is
    // counted, which gives 1320.5; the second run also replaces the total already stored.
    EXPECT_EQ(banc.Lire(b2024, lecture), QStringList{QStringLiteral("1020.5")});
    banc.Executer(b2024, QStringLiteral("UPDATE PARAMETRE_PAIE SET PAR_EFF_3112_URSSAF = 11"));
    TBancPaie::Lancer(QStringLiteral("TMajCalculMasseSalariale012024"), b2024);
    EXPECT_EQ(banc.Lire(b2024, lecture), QStringList{QStringLiteral("1320.5")});
    // A 2024 period closed: nothing more.
    banc.Executer(b2024, QStringLiteral("UPDATE PARAMETRE_PAIE SET PAR_MASSE_SALARIALE_M1 = NULL"));
    // The leading blank puts the V in period 2 while period 1 stays open. One closed period
    // anywhere is enough here to keep the step from writing.
    banc.Executer(b2024, QStringLiteral("UPDATE ETABLISSEMENT SET ETA_AVANC = \" V\""));
    TBancPaie::Lancer(QStringLiteral("TMajCalculMasseSalariale012024"), b2024);
    EXPECT_EQ(banc.Lire(b2024, lecture), QStringList{QStringLiteral("NULL")});
}

// With AvecCdi false, employment 1 has contract 01 instead of 04, and nothing is added although
// the slips are the same as in the 1320.5 case. The expected 0, not NULL, shows that the step did
// run and wrote its result.
TEST(EtapesMassePaie, NoPermanentOrFixedTermEmploymentGivesZero)
{
    TBancPaie banc;
    const QString base = banc.BasePaie(2022, PaieMassePaie(2022, 1, "V", 20, false));
    TBancPaie::Lancer(QStringLiteral("TMajMasseSalariale"), base);
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT PAR_MASSE_SALARIALE_M1 FROM PARAMETRE_PAIE")), QStringList{QStringLiteral("0")});
}

}   // namespace
