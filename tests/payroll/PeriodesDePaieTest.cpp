// Pay periods on a dossier's yearly bases built from the fixtures: the shifted-pay situation of a
// year read from its own base or its neighbours', the fiscal and social years of the transition
// years (the 2017 cases included), the months of the periods, and the period in progress of an
// establishment.
#include "payroll/routines/U_PeriodesDePaie.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/routines/U_Paie.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <QDate>
#include <utility>
#include <gtest/gtest.h>

namespace {

using kwebases::TLigneBase;
using kwepaie::LigneEtablissementPaie;
using kwepaie::LignePaie;

// One year's base: its shifted pay, social and fiscal, and its PAR_DECALAGE_PAIE.
struct TAnneePeriodes {
    int Annee;
    bool Sociale;
    bool Fiscale;
    const char* Decalage;
};

QString TexteDate(TDateTime D) { return DateTimeToQDateTime(D).date().toString(QStringLiteral("dd/MM/yyyy")); }
QString TextePeriode(const TPeriode& P) { return TexteDate(P.Deb) + QStringLiteral("-") + TexteDate(P.Fin); }

const char* NomTypePaieDecalee(TTypePaieDecalee T)
{
    switch (T) {
    case tpdAucun: return "tpdAucun";
    case tpdTout: return "tpdTout";
    case tpdAbandonTous: return "tpdAbandonTous";
    case tpdAbandonSocial: return "tpdAbandonSocial";
    case tpdFiscal: return "tpdFiscal";
    case tpdAbandonFiscal: return "tpdAbandonFiscal";
    }
    return "?";
}

class PeriodesPaie : public ::testing::Test {
protected:
    void SetUp() override
    {
        FBanc = std::make_unique<kwepaie::TBancModulePaie>();
        kwepaie::TBancModulePaie::DeclarerModulePaie();
    }
    void TearDown() override { FBanc.reset(); }
    // Builds the bases of the years and opens year Ouvert of dossier D1.
    void Ouvrir(int Ouvert, const std::vector<TAnneePeriodes>& Annees, std::vector<TLigneBase> Etablissements = {})
    {
        for (const TAnneePeriodes& a : Annees) {
            std::vector<TLigneBase> lignes{LignePaie(QStringLiteral("PARAMETRE_PAIE"),
                                                     {{QStringLiteral("PAR_CODE"), 1},
                                                      {QStringLiteral("PAR_PAIE_DECAL"), a.Sociale},
                                                      {QStringLiteral("PAR_PAIE_DECAL_FISCAL"), a.Fiscale},
                                                      {QStringLiteral("PAR_DECALAGE_PAIE"), QString::fromLatin1(a.Decalage)}})};
            if (a.Annee == Ouvert)
                lignes.insert(lignes.end(), Etablissements.begin(), Etablissements.end());
            FBanc->BaseAnnee(a.Annee, lignes);
        }
        DataModuleBDDPaie()->OuvrirCommun(&FAttente);
        DataModuleBDDPaie()->SetMillesime(Ouvert);
        ASSERT_TRUE(DataModuleBDDPaie()->OuvrirDossier(QStringLiteral("D1"), false, false, false));
        if (!EstDossierOuvert())
            DataModuleBDDCommun()->InitialiserDossier(QStringLiteral("D1"), false);
        ASSERT_EQ(TPeriodesDePaie::MillesimeEnCours(), Ouvert);
    }

    std::unique_ptr<kwepaie::TBancModulePaie> FBanc;
    TAttente FAttente;
};

struct TCasPeriodesPaie {
    const char* Nom;
    int Ouvert;
    std::vector<TAnneePeriodes> Annees;
    int Millesime;   // the year asked
    TTypePaieDecalee Type;
    const char* FiscaleP5;    // fiscal year of period 5
    const char* FiscaleP12;   // fiscal year of period 12
    const char* Sociale;
};
KWE_CAS_NOMME(TCasPeriodesPaie, Nom)

class PeriodesPaieCas : public PeriodesPaie, public ::testing::WithParamInterface<TCasPeriodesPaie> {};

TEST_P(PeriodesPaieCas, TypeEtAnnees)
{
    const TCasPeriodesPaie& c = GetParam();
    Ouvrir(c.Ouvert, c.Annees);
    EXPECT_STREQ(NomTypePaieDecalee(TPeriodesDePaie::TypePaieDecalee(c.Millesime)), NomTypePaieDecalee(c.Type));
    EXPECT_EQ(TextePeriode(TPeriodesDePaie::AnneeFiscale(5, c.Millesime)), QString::fromLatin1(c.FiscaleP5));
    EXPECT_EQ(TextePeriode(TPeriodesDePaie::AnneeFiscale(12, c.Millesime)), QString::fromLatin1(c.FiscaleP12));
    EXPECT_EQ(TextePeriode(TPeriodesDePaie::AnneeSociale(1, c.Millesime)), QString::fromLatin1(c.Sociale));
    if (c.Millesime == c.Ouvert) {
        // 0 stands for the open year.
        EXPECT_STREQ(NomTypePaieDecalee(TPeriodesDePaie::TypePaieDecalee()), NomTypePaieDecalee(c.Type));
        EXPECT_EQ(TextePeriode(TPeriodesDePaie::AnneeFiscale(5, 0)), QString::fromLatin1(c.FiscaleP5));
        EXPECT_EQ(TextePeriode(TPeriodesDePaie::AnneeSociale(1, 0)), QString::fromLatin1(c.Sociale));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cas, PeriodesPaieCas,
    ::testing::Values(
        TCasPeriodesPaie{"aucun_decalage", 2023, {{2023, false, false, ""}}, 2023, tpdAucun, "01/01/2023-31/12/2023",
                         "01/01/2023-31/12/2023", "01/01/2023-31/12/2023"},
        TCasPeriodesPaie{"sociale_2020", 2020, {{2020, true, false, ""}}, 2020, tpdTout, "01/12/2019-30/11/2020",
                         "01/12/2019-30/11/2020", "01/12/2019-30/11/2020"},
        // 2020 shifted, 2021 not: the transition year runs thirteen months.
        TCasPeriodesPaie{"abandon_social_2021", 2021, {{2020, true, false, ""}, {2021, false, false, ""}}, 2021, tpdAbandonTous,
                         "01/12/2020-31/12/2021", "01/12/2020-31/12/2021", "01/12/2020-31/12/2021"},
        // Fiscal shift only in 2022, none in 2021; 2023 has no base and reads as 2022.
        TCasPeriodesPaie{"fiscale_2022", 2022, {{2021, false, false, ""}, {2022, false, true, ""}}, 2022, tpdFiscal,
                         "01/12/2021-30/11/2022", "01/12/2022-30/11/2023", "01/01/2022-31/12/2022"},
        // The same with a 2023 base that leaves the fiscal shift: period 12 opens a longer year.
        TCasPeriodesPaie{"fiscale_puis_abandon", 2022, {{2022, false, true, ""}, {2023, false, false, ""}}, 2022, tpdFiscal,
                         "01/12/2021-30/11/2022", "01/12/2022-31/12/2023", "01/01/2022-31/12/2022"},
        TCasPeriodesPaie{"abandon_fiscal_2022", 2022, {{2021, false, true, ""}, {2022, false, false, ""}}, 2022, tpdAbandonFiscal,
                         "01/12/2021-31/12/2022", "01/12/2021-31/12/2022", "01/01/2022-31/12/2022"},
        // Social shift left, fiscal shift kept.
        TCasPeriodesPaie{"abandon_social_fiscal_garde", 2022, {{2021, true, false, ""}, {2022, false, true, ""}}, 2022,
                         tpdAbandonSocial, "01/12/2021-30/11/2022", "01/12/2022-30/11/2023", "01/12/2021-31/12/2022"},
        // 2017 without a 2016 base.
        TCasPeriodesPaie{"2017_fiscale_sans_2016", 2017, {{2017, false, true, ""}}, 2017, tpdAbandonSocial,
                         "01/12/2016-30/11/2017", "01/12/2017-30/11/2018", "01/12/2016-31/12/2017"},
        TCasPeriodesPaie{"2017_code_04_sans_2016", 2017, {{2017, false, false, "04"}}, 2017, tpdAbandonTous,
                         "01/12/2016-31/12/2017", "01/12/2016-31/12/2017", "01/12/2016-31/12/2017"},
        TCasPeriodesPaie{"2017_autre_code_sans_2016", 2017, {{2017, false, false, "03"}}, 2017, tpdAucun,
                         "01/01/2017-31/12/2017", "01/01/2017-31/12/2017", "01/01/2017-31/12/2017"},
        // With the 2016 base (not shifted), the code no longer counts.
        TCasPeriodesPaie{"2017_code_04_avec_2016", 2017, {{2016, false, false, ""}, {2017, false, false, "04"}}, 2017, tpdAucun,
                         "01/01/2017-31/12/2017", "01/01/2017-31/12/2017", "01/01/2017-31/12/2017"},
        // Three years after the open one: every parameter reads false.
        TCasPeriodesPaie{"trois_ans_apres", 2022, {{2022, true, false, ""}}, 2025, tpdAucun, "01/01/2025-31/12/2025",
                         "01/01/2025-31/12/2025", "01/01/2025-31/12/2025"}),
    kwetest::NomDuCas());

// Social shift in 2020: the months of the periods, dates and years.
TEST_F(PeriodesPaie, SocialeEn2020)
{
    Ouvrir(2020, {{2020, true, false, ""}});
    EXPECT_TRUE(TPeriodesDePaie::PaieDecalee());
    EXPECT_FALSE(TPeriodesDePaie::PaieDecaleeFiscale());
    EXPECT_EQ(TextePeriode(TPeriodesDePaie::PeriodeToBornes(1, 2020)), QStringLiteral("01/12/2019-31/12/2019"));
    EXPECT_EQ(TextePeriode(TPeriodesDePaie::PeriodeToBornes(12, 2020)), QStringLiteral("01/11/2020-30/11/2020"));
    EXPECT_EQ(TextePeriode(TPeriodesDePaie::PeriodeToBornes(3, 0)), QStringLiteral("01/02/2020-29/02/2020")) << "leap year";
    int mois = 0, annee = 0;
    TPeriodesDePaie::PeriodeMillesimeToMoisAnnee(1, mois, annee);
    EXPECT_EQ(std::pair(mois, annee), std::pair(12, 2019));
    TPeriodesDePaie::PeriodeMillesimeToMoisAnnee(7, 2020, mois, annee);
    EXPECT_EQ(std::pair(mois, annee), std::pair(6, 2020));
    EXPECT_EQ(TPeriodesDePaie::DateToPeriode(EncodeDate(2019, 12, 15)), 1);
    EXPECT_EQ(TPeriodesDePaie::DateToMillesime(EncodeDate(2019, 12, 15)), 2020);
    EXPECT_EQ(TPeriodesDePaie::DateToPeriode(EncodeDate(2020, 6, 15)), 7);
    EXPECT_EQ(TPeriodesDePaie::DateToMillesime(EncodeDate(2020, 6, 15)), 2020);
    // The routines of the open dossier follow its own shift.
    EXPECT_EQ(TextePeriode(BornesPeriode(1)), QStringLiteral("01/12/2019-31/12/2019"));
    EXPECT_EQ(TextePeriode(BornesPeriodeMillesime(2, 2021)), QStringLiteral("01/01/2021-31/01/2021"));
}

TEST_F(PeriodesPaie, SansDecalageLaPeriodeEstLeMois)
{
    Ouvrir(2023, {{2023, false, false, ""}});
    EXPECT_EQ(TextePeriode(TPeriodesDePaie::PeriodeToBornes(2, 2023)), QStringLiteral("01/02/2023-28/02/2023"));
    EXPECT_EQ(TPeriodesDePaie::DateToPeriode(EncodeDate(2023, 12, 15)), 12);
    EXPECT_EQ(TPeriodesDePaie::DateToMillesime(EncodeDate(2023, 12, 15)), 2023);
    EXPECT_EQ(TextePeriode(BornesPeriode(12)), QStringLiteral("01/12/2023-31/12/2023"));
}

// With no payroll dossier open, the year is 0 and nothing reads as shifted.
TEST_F(PeriodesPaie, SansDossierDePaieOuvert)
{
    Ouvrir(2020, {{2020, true, false, ""}});
    DefinirApplisEnCours(TAppli{aCompta});
    EXPECT_EQ(TPeriodesDePaie::MillesimeEnCours(), 0);
    EXPECT_FALSE(TPeriodesDePaie::PaieDecalee(2019));
    EXPECT_STREQ(NomTypePaieDecalee(TPeriodesDePaie::TypePaieDecalee(2021)), "tpdAucun");
}

TEST(PeriodesPaieClasse, PasDInstance)
{
    try {
        TPeriodesDePaie p;
        ADD_FAILURE() << "made";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("impossible de créer une instance de classe de service."));
    }
}

// ---- The month of a period by the open dossier's shift ----

// PeriodeEnMoisAnnee gives the year first, then the month; the open dossier's social shift
// counts whatever the year asked (2025's own base does not exist).
struct TCasPeriodeEnMoisAnnee {
    const char* Nom;
    bool Sociale;   // PAR_PAIE_DECAL of the open year 2024
    int Periode, Millesime;
    int Annee, Mois;
};
KWE_CAS_NOMME(TCasPeriodeEnMoisAnnee, Nom)

class PeriodeEnMoisAnneeCas : public PeriodesPaie, public ::testing::WithParamInterface<TCasPeriodeEnMoisAnnee> {};

TEST_P(PeriodeEnMoisAnneeCas, AnneePuisMois)
{
    const TCasPeriodeEnMoisAnnee& c = GetParam();
    Ouvrir(2024, {{2024, c.Sociale, false, ""}});
    int annee = -1, mois = -1;
    PeriodeEnMoisAnnee(c.Periode, c.Millesime, annee, mois);
    EXPECT_EQ(annee, c.Annee);
    EXPECT_EQ(mois, c.Mois);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, PeriodeEnMoisAnneeCas,
    ::testing::Values(TCasPeriodeEnMoisAnnee{"sans_decalage_mars", false, 3, 2024, 2024, 3},
                      TCasPeriodeEnMoisAnnee{"sans_decalage_decembre", false, 12, 2024, 2024, 12},
                      // Period 1 of a shifted year is December of the year before.
                      TCasPeriodeEnMoisAnnee{"decalee_periode_1", true, 1, 2024, 2023, 12},
                      TCasPeriodeEnMoisAnnee{"decalee_periode_7", true, 7, 2024, 2024, 6},
                      TCasPeriodeEnMoisAnnee{"decalee_annee_sans_base", true, 1, 2025, 2024, 12}),
    kwetest::NomDuCas());

// ---- Last month closed and period in progress of an establishment ----

struct TCasAvancementPaie {
    const char* Nom;
    const char* Avancement;
    int DernierMois;
    int EnCours;
};
KWE_CAS_NOMME(TCasAvancementPaie, Nom)

class AvancementPaie : public PeriodesPaie, public ::testing::WithParamInterface<TCasAvancementPaie> {};

TEST_P(AvancementPaie, DernierMoisEtPeriodeEnCours)
{
    const TCasAvancementPaie& c = GetParam();
    Ouvrir(2024, {{2024, false, false, ""}},
           {LigneEtablissementPaie(QStringLiteral("E1"), {{QStringLiteral("ETA_AVANC"), QString::fromLatin1(c.Avancement)}}),
            LigneEtablissementPaie(QStringLiteral("E2"), {{QStringLiteral("ETA_AVANC"), QStringLiteral("FFFFFFFFFFFF")}})});
    EXPECT_EQ(DernierMoisClotureEtablissement(QStringLiteral("E1")), c.DernierMois);
    EXPECT_EQ(PeriodeEnCoursEtablissement(QStringLiteral("E1")), c.EnCours);
}

INSTANTIATE_TEST_SUITE_P(Cas, AvancementPaie,
                         ::testing::Values(TCasAvancementPaie{"F_F_F_V_et_huit_blancs", "FFFV        ", 4, 5},
                                           TCasAvancementPaie{"tout_cloture", "FFFFFFFFFFVV", 12, 0},
                                           // The last closed month counts, even after an open one.
                                           TCasAvancementPaie{"un_mois_ouvert_avant", "FF F        ", 4, 5},
                                           TCasAvancementPaie{"rien_de_cloture", "            ", 0, 1},
                                           // Shorter than twelve: blanks after its end.
                                           TCasAvancementPaie{"courte", "FF", 2, 3},
                                           TCasAvancementPaie{"vide", "", 0, 1}),
                         kwetest::NomDuCas());

// An absent establishment; a code with a quote is bound, never pasted into the statement.
TEST_F(PeriodesPaie, EtablissementAbsent)
{
    Ouvrir(2024, {{2024, false, false, ""}}, {LigneEtablissementPaie(QStringLiteral("E1"), {{QStringLiteral("ETA_AVANC"), QStringLiteral("F")}})});
    for (const QString& code : {QStringLiteral("X"), QStringLiteral("E1\" OR \"1\"=\"1")}) {
        try {
            PeriodeEnCoursEtablissement(code);
            ADD_FAILURE() << code.toStdString();
        } catch (const EGestion& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Etablissement \"%1\" non trouvé !").arg(code));
        }
    }
}

}   // namespace
