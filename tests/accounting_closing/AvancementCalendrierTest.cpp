// The declaration calendar of the progress board: VAT returns and instalments with the "JOUR"
// deadline of the form, tax returns and OG tables, corporation tax instalments and balance,
// payroll tax rhythms; each schedule checked date by date against worked examples.
#include "accounting/avancement/U_AvancementCompta_Calendrier.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

// A namespace of its own: the folder is compiled as a unity build.
namespace testavancementcalendrier {

// Day, month, year, the order in which the expected dates are written; QDate takes them the other
// way round.
QDate J(int j, int m, int a) { return QDate(a, m, j); }

TExerciceAvancement ExerciceAvc(QDate S, QDate E) { return TExerciceAvancement{S, E}; }

// Two reference years: one matching the calendar year, one running from July to June, where the
// years of S and E differ.
const TExerciceAvancement KCivil2024 = ExerciceAvc(J(1, 1, 2024), J(31, 12, 2024));
const TExerciceAvancement KDecale2024 = ExerciceAvc(J(1, 7, 2023), J(30, 6, 2024));

// Turns a schedule into "code dd/MM/yyyy" texts, so that one comparison checks codes, dates and
// order together. Periode, TypeDecl and Millesime are left out and checked apart where they
// matter.
QStringList Echeances(const QList<TEcheanceDeclaration>& l)
{
    QStringList r;
    for (const auto& e : l)
        r << e.Code + QLatin1String(" ") + e.Echeance.toString(QStringLiteral("dd/MM/yyyy"));
    return r;
}

// Stands for forms without a due day: whatever the year and month asked, the answer is empty and
// the default deadlines apply.
QString AucunJour(int, int) { return QString(); }

TEST(CalendrierAvancementTest, LimiteUnAnApresLaFinRaccourcieAuMois)
{
    // One year after 29/02/2024 would be 29/02/2025, which does not exist: the limit falls back to
    // 28/02/2025.
    EXPECT_EQ(ExerciceAvc(J(1, 3, 2023), J(29, 2, 2024)).Limite(), J(28, 2, 2025));
    // From the year of S (2023) to the year of the limit, 30/06/2025, both included.
    EXPECT_EQ(KDecale2024.AnneesBoucle(), (QList<int>{2023, 2024, 2025}));
    // The window runs from S to the limit with both ends included: 01/01/2024 and 31/12/2025 are
    // accepted, the day before and the day after are not.
    EXPECT_TRUE(KCivil2024.EstAEnvoyer(J(1, 1, 2024)));
    EXPECT_TRUE(KCivil2024.EstAEnvoyer(J(31, 12, 2025)));
    EXPECT_FALSE(KCivil2024.EstAEnvoyer(J(1, 1, 2026)));
    EXPECT_FALSE(KCivil2024.EstAEnvoyer(J(31, 12, 2023)));
}

struct TCasEcheanceLiasse {
    // Used to name the test: googletest accepts only letters, digits and underscores there, and
    // each name must be unique in its suite.
    const char* Nom;
    QDate Cloture;
    QDate Echeance;
};
KWE_CAS_NOMME(TCasEcheanceLiasse, Nom)

class EcheanceLiasseTest : public testing::TestWithParam<TCasEcheanceLiasse> {};

TEST_P(EcheanceLiasseTest, QuinzeJoursEtTroisMoisOuCinqMai)
{
    EXPECT_EQ(CalculerEcheanceLiasse(GetParam().Cloture), GetParam().Echeance);
}

// Three months are added first, an impossible day running over into the next month, then 15 days.
// 31/03/2024 gives 31/06, that is 01/07, then 16/07; 30/11/2023 gives 30/02, that is 01/03 in a
// leap year, then 16/03. Adding the days first would give 15/07 and 15/03. The close of 31/12/2024
// is the exception: 05/05/2025 instead of 15/04/2025.
INSTANTIATE_TEST_SUITE_P(Cas, EcheanceLiasseTest,
                         testing::Values(TCasEcheanceLiasse{"fin_decembre_cinq_mai_suivant", J(31, 12, 2024), J(5, 5, 2025)},
                                         TCasEcheanceLiasse{"fin_juin_quinze_octobre", J(30, 6, 2024), J(15, 10, 2024)},
                                         TCasEcheanceLiasse{"fin_mars_seize_juillet", J(31, 3, 2024), J(16, 7, 2024)},
                                         TCasEcheanceLiasse{"fevrier_report_sur_juin", J(28, 2, 2023), J(12, 6, 2023)},
                                         TCasEcheanceLiasse{"fin_octobre_annee_suivante", J(31, 10, 2024), J(15, 2, 2025)},
                                         TCasEcheanceLiasse{"fin_novembre_report_sur_fevrier_bissextile", J(30, 11, 2023), J(16, 3, 2024)}),
                         kwetest::NomDuCas());

TEST(CalendrierAvancementTest, TVAMensuelleVingtTroisDeclarations)
{
    const auto l = EcheancesTVA(KCivil2024, QStringLiteral("EM"), QStringLiteral("BIC"), AucunJour);
    // The periods run from 01/2024 to 11/2025. December 2025 would be due on 15/01/2026, after the
    // limit of 31/12/2025, hence 23 and not 24.
    ASSERT_EQ(l.size(), 23);
    for (int i = 0; i < l.size(); ++i) {
        const QDate periode = J(1, 1, 2024).addMonths(i);
        EXPECT_EQ(l[i].Code, QStringLiteral("TVA (3310-CA3)"));
        EXPECT_EQ(l[i].Periode, periode) << i;
        // The 15th of the month after the period: 01/01/2024 becomes 01/02/2024, then 15/02/2024.
        EXPECT_EQ(l[i].Echeance, periode.addMonths(1).addDays(14)) << i;
        EXPECT_EQ(l[i].TypeDecl, QStringLiteral("T"));
    }
    EXPECT_EQ(l.first().Echeance, J(15, 2, 2024));
    EXPECT_EQ(l.last().Echeance, J(15, 12, 2025));
}

TEST(CalendrierAvancementTest, TVASimplifieeAcomptesEtDeclarationAnnuelle)
{
    // The order is part of the check and is not by date: the annual return of 30/04/2025 comes
    // after the instalments of both years.
    EXPECT_EQ(Echeances(EcheancesTVA(KCivil2024, QStringLiteral("ST"), QStringLiteral("BIC"), AucunJour)),
              (QStringList{u"TVA (3514 Acompte) 15/07/2024"_qs, u"TVA (3514 Acompte) 15/12/2024"_qs, u"TVA (3514 Acompte) 15/07/2025"_qs,
                           u"TVA (3514 Acompte) 15/12/2025"_qs, u"TVA (3517-S) 30/04/2025"_qs}));
}

TEST(CalendrierAvancementTest, TVAAgricoleCinqDuMoisEtRegimeInconnuRien)
{
    const auto l = EcheancesTVA(KCivil2024, QStringLiteral("ET"), QStringLiteral("AGR"), AucunJour);
    // Only the first two deadlines are compared: three months apart, and on the 5th instead of the
    // 15th.
    EXPECT_EQ(Echeances(l).mid(0, 2), (QStringList{u"TVA (3310-CA3) 05/04/2024"_qs, u"TVA (3310-CA3) 05/07/2024"_qs}));
    // An unknown regime gives an empty schedule, not a default one.
    EXPECT_TRUE(EcheancesTVA(KCivil2024, QStringLiteral("XX"), QStringLiteral("BIC"), AucunJour).isEmpty());
}

TEST(CalendrierAvancementTest, JourDuFormulaireDeMarsDecaleLesMoisSuivants)
{
    // "24" on March 2024's form; an unreadable text ("2 4") on June's changes nothing.
    const auto jour = [](int a, int m) -> QString {
        // The form is asked for by the month of the period, not by the month of the deadline:
        // March's day moves the deadline in April, at index 2.
        if (a == 2024 && m == 3)
            return QStringLiteral("24");
        if (a == 2024 && m == 6)
            return QStringLiteral("2 4");
        return QString();
    };
    const auto l = EcheancesTVA(KCivil2024, QStringLiteral("EM"), QStringLiteral("BIC"), jour);
    ASSERT_EQ(l.size(), 23);
    // The periods before March keep the 15th: the day found does not act backwards.
    EXPECT_EQ(l[0].Echeance, J(15, 2, 2024));
    EXPECT_EQ(l[1].Echeance, J(15, 3, 2024));
    EXPECT_EQ(l[2].Echeance, J(24, 4, 2024));
    // Index 5 is June, whose text cannot be read: the 24 found in March still holds, with no
    // return to the 15th.
    EXPECT_EQ(l[5].Echeance, J(24, 7, 2024));
    // Index 22 is November 2025: the day is also carried over the change of year.
    EXPECT_EQ(l[22].Echeance, J(24, 12, 2025));

    // A day beyond the due month's length falls on its last day.
    const auto trenteEtUn = [](int a, int m) { return (a == 2024 && m == 3) ? QStringLiteral("31") : QString(); };
    const auto c = EcheancesTVA(KCivil2024, QStringLiteral("EM"), QStringLiteral("BIC"), trenteEtUn);
    EXPECT_EQ(c[2].Echeance, J(30, 4, 2024));
    // The shortening to 30 April is not remembered: the day kept is still 31, so the next deadline
    // is 31/05/2024.
    EXPECT_EQ(c[3].Echeance, J(31, 5, 2024));

    // A number that is no day keeps the deadline.
    const auto negatif = [](int a, int m) { return (a == 2024 && m == 3) ? QStringLiteral("-3") : QString(); };
    const auto n = EcheancesTVA(KCivil2024, QStringLiteral("EM"), QStringLiteral("BIC"), negatif);
    ASSERT_EQ(n.size(), 23);
    // "-3" reads as a number but is refused, so the March period keeps 15/04/2024; "0" below is
    // treated the same way.
    EXPECT_EQ(n[2].Echeance, J(15, 4, 2024));
    const auto zero = [](int a, int m) { return (a == 2024 && m == 3) ? QStringLiteral("0") : QString(); };
    EXPECT_EQ(EcheancesTVA(KCivil2024, QStringLiteral("EM"), QStringLiteral("BIC"), zero)[2].Echeance, J(15, 4, 2024));
}

// One combination of plan, tax letter and regime, with the return code expected; an empty Code
// means that no return applies.
struct TCasCodeLiasse {
    const char* Nom;
    const char* Plan;
    char Impot;
    const char* Regime;
    const char* Code;
};
KWE_CAS_NOMME(TCasCodeLiasse, Nom)

class CodeLiasseTest : public testing::TestWithParam<TCasCodeLiasse> {};

TEST_P(CodeLiasseTest, ParPlanImpotEtRegime)
{
    const auto& c = GetParam();
    EXPECT_EQ(CodeLiasse(QString::fromLatin1(c.Plan), QLatin1Char(c.Impot), QString::fromLatin1(c.Regime)), QString::fromLatin1(c.Code));
}

// Several rows differ in a single argument, to show what counts for each plan. With AGR and 'R'
// the regime chooses between 2143 and 2139, while 'S' gives no return; with SCM and "RN" the tax
// letter chooses between 2036 and 2036/2031. An unknown plan gives an empty code.
INSTANTIATE_TEST_SUITE_P(Cas, CodeLiasseTest,
                         testing::Values(TCasCodeLiasse{"bic_societe", "BIC", 'S', "RN", "Liasse fiscale(2065)"},
                                         TCasCodeLiasse{"bic_revenu", "BIC", 'R', "RS", "Liasse fiscale(2031)"},
                                         TCasCodeLiasse{"agr_reel_normal", "AGR", 'R', "RN", "Liasse fiscale(2143)"},
                                         TCasCodeLiasse{"agr_autre_regime", "AGR", 'R', "RS", "Liasse fiscale(2139)"},
                                         TCasCodeLiasse{"agr_societe_aucune", "AGR", 'S', "RN", ""},
                                         TCasCodeLiasse{"scm_societe", "SCM", 'S', "RN", "Liasse fiscale(2036)"},
                                         TCasCodeLiasse{"scm_revenu_reel_normal", "SCM", 'R', "RN", "Liasse fiscale(2036/2031)"},
                                         TCasCodeLiasse{"notaire", "NOT", 'R', "", "Liasse fiscale(2035)"},
                                         TCasCodeLiasse{"sci_reel_normal", "SCI", 'R', "RN", "Liasse fiscale(2072-C)"},
                                         TCasCodeLiasse{"sci_autre", "SCI", 'R', "MI", "Liasse fiscale(2072-S)"},
                                         TCasCodeLiasse{"plan_inconnu", "ASS", 'S', "RN", ""}),
                         kwetest::NomDuCas());

TEST(CalendrierAvancementTest, LiasseEtTableauxOG)
{
    // The close of 31/12/2025 would be due on 05/05/2026, past the limit, so a single return
    // remains.
    EXPECT_EQ(Echeances(EcheancesLiasse(KCivil2024, QStringLiteral("Liasse fiscale(2065)"))),
              (QStringList{u"Liasse fiscale(2065) 05/05/2025"_qs}));
    // The close 30/06/2023 is due 15/10/2023, not after E: no return, but the OG tables are sent.
    const auto l = EcheancesLiasse(KDecale2024, QStringLiteral("Liasse fiscale(2031)"));
    EXPECT_EQ(Echeances(l), (QStringList{u"Liasse fiscale(2031) 15/10/2024"_qs}));
    // The period of a return is the closing date itself, not the first day of a month as for VAT.
    EXPECT_EQ(l.first().Periode, J(30, 6, 2024));
    EXPECT_EQ(Echeances(EcheancesTableauxOG(KDecale2024)), (QStringList{u"Tableaux OG 15/10/2023"_qs, u"Tableaux OG 15/10/2024"_qs}));
    // The empty code that CodeLiasse gives when no return applies leads to an empty schedule.
    EXPECT_TRUE(EcheancesLiasse(KCivil2024, QString()).isEmpty());
}

struct TCasRangIS {
    const char* Nom;
    QDate Fin;
    // Rank, from 1 to 4, of the instalment due in each of these months.
    int Mars, Juin, Septembre, Decembre;
};
KWE_CAS_NOMME(TCasRangIS, Nom)

class RangAcompteISTest : public testing::TestWithParam<TCasRangIS> {};

TEST_P(RangAcompteISTest, SelonLaFinDExercice)
{
    const auto& c = GetParam();
    EXPECT_EQ(RangAcompteIS(c.Fin, 3), c.Mars);
    EXPECT_EQ(RangAcompteIS(c.Fin, 6), c.Juin);
    EXPECT_EQ(RangAcompteIS(c.Fin, 9), c.Septembre);
    EXPECT_EQ(RangAcompteIS(c.Fin, 12), c.Decembre);
}

// Each row is 1, 2, 3, 4 rotated according to the end of the year. For 30/06/2024 the first
// instalment after the close is September's, so September is 1, December 2, March 3 and June 4.
// The rows on the 19th and 20th pin the turning points: an end on 19/02 still makes March the
// first, an end on 20/02 makes it the fourth.
INSTANTIATE_TEST_SUITE_P(Cas, RangAcompteISTest,
                         testing::Values(TCasRangIS{"fin_decembre", J(31, 12, 2024), 1, 2, 3, 4},
                                         TCasRangIS{"vingt_novembre", J(20, 11, 2024), 1, 2, 3, 4},
                                         TCasRangIS{"dix_neuf_fevrier", J(19, 2, 2024), 1, 2, 3, 4},
                                         TCasRangIS{"vingt_fevrier", J(20, 2, 2024), 4, 1, 2, 3},
                                         TCasRangIS{"fin_mars", J(31, 3, 2024), 4, 1, 2, 3},
                                         TCasRangIS{"fin_juin", J(30, 6, 2024), 3, 4, 1, 2},
                                         TCasRangIS{"dix_neuf_aout", J(19, 8, 2024), 3, 4, 1, 2},
                                         TCasRangIS{"fin_septembre", J(30, 9, 2024), 2, 3, 4, 1},
                                         TCasRangIS{"dix_neuf_novembre", J(19, 11, 2024), 2, 3, 4, 1}),
                         kwetest::NomDuCas());

TEST(CalendrierAvancementTest, ImpotSocieteExerciceDecale)
{
    const auto l = EcheancesIS(KDecale2024);
    // March and June 2023 come before S, and September and December 2025 after the limit of
    // 30/06/2025, so eight instalments remain around the one balance.
    EXPECT_EQ(Echeances(l), (QStringList{u"2571 - 1er acompte 15/09/2023"_qs, u"2571 - 2ème acompte 15/12/2023"_qs,
                                         u"2571 - 3ème acompte 15/03/2024"_qs, u"2571 - 4ème acompte 15/06/2024"_qs,
                                         u"2571 - 1er acompte 15/09/2024"_qs, u"2571 - 2ème acompte 15/12/2024"_qs, u"2572 15/10/2024"_qs,
                                         u"2571 - 3ème acompte 15/03/2025"_qs, u"2571 - 4ème acompte 15/06/2025"_qs}));
    // The balance return follows the instalments of its loop year.
    EXPECT_EQ(l[6].TypeDecl, QStringLiteral("S"));
    EXPECT_EQ(l[6].Millesime, 2024);
    EXPECT_EQ(l[0].TypeDecl, QStringLiteral("1"));
    // The period is the first day of the month of payment, here September for 15/09/2023, whereas
    // a monthly VAT period is the month before its deadline.
    EXPECT_EQ(l[0].Periode, J(1, 9, 2023));
}

TEST(CalendrierAvancementTest, ImpotSocieteAnneeCivileSoldeAuQuinzeMai)
{
    const QStringList l = Echeances(EcheancesIS(KCivil2024));
    // Ten days after the tax return of the same close, which is due on 05/05/2025.
    EXPECT_EQ(l.filter(u"2572"_qs), (QStringList{u"2572 15/05/2025"_qs}));
    EXPECT_EQ(l.first(), u"2571 - 1er acompte 15/03/2024"_qs);
    // Four instalments in each of 2024 and 2025, plus the balance.
    EXPECT_EQ(l.size(), 9);
}

TEST(CalendrierAvancementTest, TaxeSurLesSalairesSelonLeRythme)
{
    EXPECT_EQ(Echeances(EcheancesTS(KCivil2024, 2)), (QStringList{u"2502 - Annuel 15/01/2025"_qs}));
    // Three quarterly deadlines a year: none is set in January, where the annual return of
    // 15/01/2025 stands. That return closes the list although it is not the latest date.
    EXPECT_EQ(Echeances(EcheancesTS(KCivil2024, 1)),
              (QStringList{u"2501 - Trimestriel 15/04/2024"_qs, u"2501 - Trimestriel 15/07/2024"_qs, u"2501 - Trimestriel 15/10/2024"_qs,
                           u"2501 - Trimestriel 15/04/2025"_qs, u"2501 - Trimestriel 15/07/2025"_qs, u"2501 - Trimestriel 15/10/2025"_qs,
                           u"2502 - Annuel 15/01/2025"_qs}));
    const auto mensuel = EcheancesTS(KCivil2024, 0);
    // January to November of both years, December never.
    EXPECT_EQ(mensuel.size(), 22 + 1);
    // The type is a single character, so the tenth month is written A and the eleventh B.
    EXPECT_EQ(mensuel[9].TypeDecl, QStringLiteral("A"));
    EXPECT_EQ(mensuel[10].TypeDecl, QStringLiteral("B"));
    EXPECT_EQ(mensuel[10].Echeance, J(15, 12, 2024));
    // December being skipped, index 11 is already January 2025.
    EXPECT_EQ(mensuel[11].Periode, J(1, 1, 2025));
}

TEST(CalendrierAvancementTest, TGAPEtTVVI)
{
    // The instalment comes back each October, while the 31 May declaration appears only in the
    // year after E.
    EXPECT_EQ(Echeances(EcheancesTGAP(KCivil2024)),
              (QStringList{u"TGAP(2020) - acompte 31/10/2024"_qs, u"TGAPD(2020) 31/05/2025"_qs, u"TGAP(2020) - acompte 31/10/2025"_qs}));
    const auto t = EcheancesTVVI(KDecale2024);
    // 15/05/2023 comes before S (01/07/2023), so the first loop year gives nothing; the other two
    // dates lie within the limit of 30/06/2025.
    EXPECT_EQ(Echeances(t), (QStringList{u"TVVI(2746) 15/05/2024"_qs, u"TVVI(2746) 15/05/2025"_qs}));
    EXPECT_EQ(t.first().Millesime, 2024);
}

}   // namespace testavancementcalendrier
