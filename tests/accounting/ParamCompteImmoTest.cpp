// The default depreciation settings of fixed-asset accounts: the declining-balance coefficient by
// reference date and duration, the yearly rate, and the settings frame over PARAM_COMPTE_IMMO
// driven with real keys and clicks (durations in years and months, the mode, the duplication of
// the economic plan to the fiscal one).
#include "accounting/fenetres/comptes/F_FrameParamCompteImmo.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_DBEditMonnaieCalc.h"
#include "platform/db/Field.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/DBCtrls.h"
#include "tests/accounting/BancModifCompte.h"
#include "tests/fixtures/TestSupport.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kwemodifcompte;

namespace {

// Two groups of tests share these default depreciation rules. The table of cases calls the
// coefficient function, then passes its result to the rate function, so the two are checked as a
// chain. The frame tests build a FrameImmo, which puts a frame on a bench dossier and shows
// account 215400, then click modes and type durations as a user would. Their results are read from
// the frame's table or its controls, and Relire stores the row first when the stored value
// matters. Window activation and focus changes are part of the mechanism, since a typed duration
// is checked after its edits have been left.
struct CasAmortissement {
    const char* Nom;
    const char* Mode;
    int Jour, Mois, Annee;    // reference date
    double Duree;             // years, months as twelfths
    double Coefficient;       // expected
    double Taux;              // expected, percent to four decimals
};
KWE_CAS_NOMME(CasAmortissement, Nom)

class CoefficientEtTaux : public ::testing::TestWithParam<CasAmortissement> {};

TEST_P(CoefficientEtTaux, ParDateEtDuree)
{
    const CasAmortissement& c = GetParam();
    // The doubles of the table become Currency before they are used or compared, so equality is
    // exact to four decimals: 125 / 3 has to come out as 41.6667.
    const Currency duree = Currency::FromDouble(c.Duree);
    const QString mode = QString::fromLatin1(c.Mode);
    const Currency coefficient = CoefficientDegressif(mode, EncodeDate(c.Annee, c.Mois, c.Jour), duree);
    EXPECT_EQ(coefficient, Currency::FromDouble(c.Coefficient));
    // An empty string has no first character to index, so the empty mode is passed as a null
    // QChar. The rate is computed from the coefficient just obtained, not from the expected one,
    // so a wrong coefficient can fail both checks.
    EXPECT_EQ(TauxAmortissementMonnaie(mode.isEmpty() ? QChar() : mode[0], duree, coefficient), Currency::FromDouble(c.Taux));
}

// The declining rate is 100 x coefficient / duration, capped at 100: 175 / 5 = 35, while 125 / 1
// is brought down to 100. Six years still takes 1.75 and 6.0833 takes 2.25, so the bracket
// includes its upper bound. The four dates around 04/12/2008 and 31/12/2009 pin both ends of the
// period as included, with half a point added inside it: 1.75 becomes 2.25.
INSTANTIATE_TEST_SUITE_P(
    Cas, CoefficientEtTaux,
    ::testing::Values(CasAmortissement{"LineaireCinqAns", "L", 15, 6, 2026, 5, 0, 20},
                      CasAmortissement{"DegressifCinqAns2026", "D", 15, 6, 2026, 5, 1.75, 35},
                      CasAmortissement{"DegressifTroisAnsArrondiQuatreDecimales", "D", 15, 6, 2026, 3, 1.25, 41.6667},
                      CasAmortissement{"DegressifUnAnPlafonneA100", "D", 15, 6, 2026, 1, 1.25, 100},
                      CasAmortissement{"DegressifSixAns", "D", 15, 6, 2026, 6, 1.75, 29.1667},
                      CasAmortissement{"DegressifSixAnsUnMois", "D", 15, 6, 2026, 6.0833, 2.25, 36.9865},
                      CasAmortissement{"DegressifCentAnsHorsTable", "D", 15, 6, 2026, 100, 0, 0},
                      CasAmortissement{"Reference1996QuatreAns", "D", 15, 6, 1996, 4, 2.5, 62.5},
                      CasAmortissement{"Reference1999HuitAns", "D", 15, 6, 1999, 8, 2.5, 31.25},
                      CasAmortissement{"Periode2009PlusUnDemi", "D", 15, 6, 2009, 5, 2.25, 45},
                      CasAmortissement{"Debut04122008DansLaPeriode", "D", 4, 12, 2008, 5, 2.25, 45},
                      CasAmortissement{"Fin31122009DansLaPeriode", "D", 31, 12, 2009, 5, 2.25, 45},
                      CasAmortissement{"Veille03122008HorsPeriode", "D", 3, 12, 2008, 5, 1.75, 35},
                      CasAmortissement{"Lendemain01012010HorsPeriode", "D", 1, 1, 2010, 5, 1.75, 35},
                      CasAmortissement{"ModeVideCoefficientDeLaTableTauxNul", "", 15, 6, 2026, 5, 1.75, 0},
                      CasAmortissement{"UniteOeuvreSansCoefficient", "M", 15, 6, 2026, 5, 0, 0},
                      CasAmortissement{"NonAmortissable", "N", 15, 6, 2026, 5, 0, 0}),
    kwetest::NomDuCas());

// A duration of 0 counts as one year.
TEST(TauxAmortissement, DureeNulleCompteUnAn)
{
    // The linear rate ignores the coefficient: 100 / 1 gives 100 although 0 is passed. The
    // declining one multiplies by it: 100 x 0.5 / 1 = 50.
    EXPECT_DOUBLE_EQ(TauxAmortissement(QLatin1Char('L'), 0, Currency(0)), 100);
    EXPECT_DOUBLE_EQ(TauxAmortissement(QLatin1Char('D'), 0, Currency::FromDouble(0.5)), 50);
}

// ---- The frame over the dossier's PARAM_COMPTE_IMMO ----

struct FrameImmo {
    // Members are built in this order and destroyed in reverse, so the bench exists before the
    // frame and outlives it.
    BancModifCompte Banc;
    TFrameParamCompteImmo Frame;
    // A neutral control for the focus to go to, so that the duration edits really lose it. The
    // frame is its Qt parent and deletes it.
    QLineEdit* autre = new QLineEdit(&Frame);

    FrameImmo()
    {
        // A fixed clock keeps the expected coefficients independent of the day of the run: at this
        // date five years gives 1.75.
        Frame.Maintenant = [] { return EncodeDate(2026, 6, 15); };
        autre->setObjectName(QStringLiteral("Autre"));
        autre->setGeometry(400, 262, 100, 24);
        Frame.SetCompteCodeParamImmo(QStringLiteral("215400"));
        Frame.show();
        Frame.activateWindow();
        // Focus changes need an active window, and isVisible is true only once the window is
        // shown. A fatal assertion cannot be used in a constructor, so a failure here is recorded
        // and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Frame));
    }
    TField* Champ(const char* Nom) { return Frame.TablePCI()->FieldByName(QString::fromLatin1(Nom)); }
    TFrameParamCompteImmo::TCote& Eco() { return Frame.Cote(TTypeImmo::ECO); }
    // Years and months typed over the side's edits, then the focus leaves them.
    void TaperDuree(TFrameParamCompteImmo::TCote& Cote, const QString& Annees, const QString& Mois)
    {
        // The years come first. When the months edit takes the focus from them, it still holds its
        // former text.
        for (auto [e, t] : {std::pair{Cote.EditAnnee, Annees}, std::pair{Cote.EditMois, Mois}}) {
            e->setFocus(Qt::TabFocusReason);
            e->selectAll();
            // Typing an empty text sends no key, so the selection has to be erased explicitly for
            // the edit to end up empty.
            QTest::keyClick(e, Qt::Key_Backspace);
            QTest::keyClicks(e, t);
        }
        // Leaving the months edit completes the entry. The events still queued are then run before
        // the caller reads a field.
        autre->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // The row as stored, read again from the base.
    void Relire()
    {
        // The row is stored before the refresh, then found again by its key so that Champ reads
        // account 215400. A failed assertion leaves this helper only: the caller's next checks
        // still run.
        Frame.Valider();
        Frame.TablePCI()->Refresh();
        ASSERT_TRUE(Frame.TablePCI()->FindKey({Variant(QStringLiteral("215400"))}));
    }
};

TEST(FrameParamCompteImmo, DureeEnAnneesEtMoisEnregistreeEtRelue)
{
    FrameImmo f;
    QTest::mouseClick(f.Eco().Modes[0], Qt::LeftButton);
    EXPECT_EQ(f.Champ("PCI_ECO_MODE")->AsString(), QStringLiteral("L"));
    f.TaperDuree(f.Eco(), QStringLiteral("5"), QStringLiteral("6"));
    f.Relire();
    // 5 + 6/12 = 5.5 years, and the linear rate is 100 / 5.5 = 18.1818.
    EXPECT_EQ(f.Champ("PCI_ECO_DUREE")->AsCurrency(), Currency::FromDouble(5.5));
    EXPECT_EQ(f.Champ("PCI_ECO_TAUX")->AsCurrency(), Currency::FromDouble(18.1818));
    // Shown back as two digits each when the account is shown again.
    f.Frame.SetCompteCodeParamImmo(QStringLiteral("215400"));
    EXPECT_EQ(f.Eco().EditAnnee->text(), QStringLiteral("05"));
    EXPECT_EQ(f.Eco().EditMois->text(), QStringLiteral("06"));
    // One month: a twelfth to four decimals.
    f.TaperDuree(f.Eco(), QStringLiteral("0"), QStringLiteral("1"));
    f.Relire();
    EXPECT_EQ(f.Champ("PCI_ECO_DUREE")->AsCurrency(), Currency::FromDouble(0.0833));
    f.Frame.SetCompteCodeParamImmo(QStringLiteral("215400"));
    // The stored twelfth is rounded: 0.0833 x 12 = 0.9996. The months have to be rounded to the
    // nearest whole number, as truncation would show 00.
    EXPECT_EQ(f.Eco().EditAnnee->text(), QStringLiteral("00"));
    EXPECT_EQ(f.Eco().EditMois->text(), QStringLiteral("01"));
}

TEST(FrameParamCompteImmo, ToucheRefuseeEtTexteNonEntierCompteZero)
{
    FrameImmo f;
    QTest::mouseClick(f.Eco().Modes[1], Qt::LeftButton);
    // A letter is dropped; "5." is not an integer: 0 years, so 6 months only.
    f.TaperDuree(f.Eco(), QStringLiteral("5x."), QStringLiteral("06"));
    EXPECT_EQ(f.Eco().EditAnnee->text(), QStringLiteral("5."));
    // The refused years count as 0, which leaves 6/12 = 0.5, although the edit keeps showing its
    // text.
    EXPECT_EQ(f.Champ("PCI_ECO_DUREE")->AsCurrency(), Currency::FromDouble(0.5));
    // 0 years and 0 months change nothing.
    f.TaperDuree(f.Eco(), QString(), QStringLiteral("0"));
    // The emptied years are left while the months still read 06, which also makes 0.5. The 0 typed
    // next must not replace that duration by zero.
    EXPECT_EQ(f.Champ("PCI_ECO_DUREE")->AsCurrency(), Currency::FromDouble(0.5));
}

TEST(FrameParamCompteImmo, ModeVideAvecDureeDonneUnTauxNul)
{
    FrameImmo f;
    // A new row starts without a mode. The rest of the test means nothing otherwise, hence the
    // fatal assertion.
    ASSERT_TRUE(f.Champ("PCI_ECO_MODE")->AsString().isEmpty());
    f.TaperDuree(f.Eco(), QStringLiteral("5"), QStringLiteral("0"));
    EXPECT_EQ(f.Champ("PCI_ECO_DUREE")->AsCurrency(), Currency(5));
    // The coefficient is looked up from the duration even without a mode, and the rate alone stays
    // at zero.
    EXPECT_EQ(f.Champ("PCI_ECO_COEFF")->AsCurrency(), Currency::FromDouble(1.75));
    EXPECT_EQ(f.Champ("PCI_ECO_TAUX")->AsCurrency(), Currency(0));
}

TEST(FrameParamCompteImmo, ModesMontrentLeursControles)
{
    FrameImmo f;
    // The clicks run in sequence on one frame, so each check also shows that the controls of the
    // previous mode were put away.
    QTest::mouseClick(f.Eco().Modes[1], Qt::LeftButton);
    EXPECT_TRUE(f.Eco().DBEditCoeff->isVisible());
    EXPECT_TRUE(f.Eco().BtnTx->isVisible());
    QTest::mouseClick(f.Eco().Modes[0], Qt::LeftButton);
    EXPECT_FALSE(f.Eco().DBEditCoeff->isVisible());
    QTest::mouseClick(f.Eco().Modes[3], Qt::LeftButton);
    EXPECT_FALSE(f.Eco().GroupBoxDuree->isVisible());
    EXPECT_FALSE(f.Eco().BtnTx->isVisible());
    QTest::mouseClick(f.Eco().Modes[2], Qt::LeftButton);
    // This mode switches to another page of the stack instead of hiding controls one by one.
    EXPECT_EQ(f.Eco().Pages->currentIndex(), 1);
    EXPECT_TRUE(f.Eco().DBEditTotalUO->isVisible());
}

TEST(FrameParamCompteImmo, DupliquerVersFiscalCopieLePlanDegressif)
{
    FrameImmo f;
    QTest::mouseClick(f.Eco().Modes[1], Qt::LeftButton);
    f.TaperDuree(f.Eco(), QStringLiteral("5"), QStringLiteral("0"));
    // The economic plan must be complete before it is copied: 175 / 5 = 35. Without it the fiscal
    // checks would compare unfinished values.
    ASSERT_EQ(f.Champ("PCI_ECO_TAUX")->AsCurrency(), Currency(35));
    QTest::mouseClick(f.Frame.BtnDupliquerVersFiscal, Qt::LeftButton);
    f.Relire();
    EXPECT_EQ(f.Champ("PCI_FIS_MODE")->AsString(), QStringLiteral("D"));
    EXPECT_EQ(f.Champ("PCI_FIS_DUREE")->AsCurrency(), Currency(5));
    EXPECT_EQ(f.Champ("PCI_FIS_COEFF")->AsCurrency(), Currency::FromDouble(1.75));
    EXPECT_EQ(f.Champ("PCI_FIS_TAUX")->AsCurrency(), Currency(35));
    TFrameParamCompteImmo::TCote& fis = f.Frame.Cote(TTypeImmo::FIS);
    // The fiscal controls are checked as well as the stored fields: a copy that reached the row
    // without updating the display would fail here.
    EXPECT_TRUE(fis.Modes[1]->isChecked());
    EXPECT_EQ(fis.EditAnnee->text(), QStringLiteral("05"));
    EXPECT_EQ(fis.EditMois->text(), QStringLiteral("00"));
}

// Closing without saving drops the new row.
TEST(FrameParamCompteImmo, AnnulerNEcritRien)
{
    FrameImmo f;
    // This click sets the mode of a row not stored yet, which gives the cancellation something to
    // drop.
    QTest::mouseClick(f.Eco().Modes[1], Qt::LeftButton);
    f.Frame.Annuler();
    // The count comes from the bench's own query, not from the frame's table.
    EXPECT_EQ(f.Banc.Valeur(QStringLiteral("SELECT COUNT(*) FROM PARAM_COMPTE_IMMO")), QStringLiteral("0"));
}

}   // namespace
