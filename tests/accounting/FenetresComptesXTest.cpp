// The account windows under a real X server with a window manager (QT_QPA_PLATFORM=xcb, e.g.
// Xvfb and openbox), driven by xdotool: a grouping code typed in the grid, a unit transfer,
// ticks in the stock grid scrolled to its last row, the stock window's shortcuts and labels, a row
// moved down in the net-account list.
// Screenshots go to the test's output folder. Skipped on other platforms.
#include "accounting/fenetres/comptes/F_AffectationCompteStock.h"
#include "accounting/fenetres/comptes/F_AutreCompteHT.h"
#include "accounting/fenetres/comptes/F_GestionRegroupementPC.h"
#include "accounting/fenetres/comptes/F_Unite.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/KWEMemTable.h"
#include "platform/ui/DBGrid.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/accounting/BancFenetresComptes.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>

namespace {

using kwecompta::LignesDossier;
using kwecompta::TBancCompta;

// Alias of the helper shared through BoitesAuClavierX.h. The tests take a result of 0 as the sign
// that the xdotool command went through.
[[maybe_unused]] constexpr auto& XDoToolFenetres = kwecomptax::XDoTool;

// A left click in the middle of the widget (or at Point inside it).
int Cliquer(QWidget* W, QPoint Point = QPoint(-1, -1))
{
    // A negative x stands for "no point given" and selects the centre, so a Point at x = 0 is
    // still honoured. xdotool moves the pointer in screen coordinates, hence the conversion from
    // widget coordinates.
    const QPoint p = W->mapToGlobal(Point.x() < 0 ? W->rect().center() : Point);
    // The move and the click go in one xdotool command, so the button is pressed where the pointer
    // has just been put.
    return XDoToolFenetres({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// The text goes as key strokes to whatever has the keyboard focus, 30 ms apart, so a caller must
// first click or tab into the right field.
int Taper(const QString& Texte)
{
    return XDoToolFenetres({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), Texte});
}

// Each entry is an xdotool key name, alone or with modifiers ("Tab", "ctrl+End"); several entries
// are pressed one after the other. Like typed text, they reach the focused window only.
int Touches(const QStringList& Touches)
{
    return XDoToolFenetres(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} + Touches);
}

[[maybe_unused]] constexpr auto& CaptureFenetres = kwecomptax::CaptureEcran;

// Gives each test a fresh accounting bench with its file open. xdotool returns before Qt has
// handled the events it sent, so the tests follow an input with a wait on the state it must
// produce before they rely on that state.
class FenetresComptesX : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The check comes before the bench is built: a skip here leaves FBanc null, and GoogleTest
        // then does not run the test body that would use it.
        if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty()
            || QStandardPaths::findExecutable("import").isEmpty())
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
        FBanc = std::make_unique<TBancCompta>(kwecompta::DescriptionComptaCabinetCycles(), kwecompta::DescriptionDossierComptes());
        FBanc->OuvrirDossierCompta();
    }
    // For windows shown without a modal loop. It returns void because ASSERT_TRUE needs that, and
    // it waits for activation because keys sent earlier would go to another window.
    static void Montrer(QWidget& W)
    {
        W.show();
        W.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&W, kwetest::KDelaiGenereuxMs));
    }
    // Owned by the fixture, so it outlives the windows, which are locals of the test bodies and
    // are destroyed while the file is still open.
    std::unique_ptr<TBancCompta> FBanc;
};

TEST_F(FenetresComptesX, RegroupementTapeDansLaGrille)
{
    TFormGestionRegroupementPC fenetre;
    // The window is modal, as the account form shows it: the steps run from its event loop.
    auto etapes = [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre, kwetest::KDelaiGenereuxMs));
        ASSERT_EQ(Cliquer(fenetre.findChild<QPushButton*>(QStringLiteral("BitBtnAjouter"))), 0);
        // The new row must be in insert state before any typing, otherwise the characters could
        // arrive while the grid is still on an existing row.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fenetre.TableREGROUPEMENT().State() == dsInsert; }, kwetest::KDelaiGenereuxMs));
        // Typed in lower case with a space on purpose: the row read back at the end holds "AB_C",
        // so the entry is put in capitals and its space becomes an underscore.
        ASSERT_EQ(Taper(QStringLiteral("ab c")), 0);
        ASSERT_EQ(Touches({QStringLiteral("Tab")}), 0);
        ASSERT_EQ(Taper(QStringLiteral("Achats bis")), 0);
        EXPECT_EQ(CaptureFenetres(QStringLiteral("regroupement-saisie.png")), 0);
        ASSERT_EQ(Touches({QStringLiteral("Return")}), 0);
        // "&Fermer" posts the new row and closes.
        ASSERT_EQ(Cliquer(fenetre.findChild<QPushButton*>(QStringLiteral("BitBtnFermer"))), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !fenetre.isVisible(); }, kwetest::KDelaiGenereuxMs));
    };
    // The scenario is set up before ShowModal, which blocks until the window closes. A failed
    // ASSERT only leaves the etapes lambda, so the step closes a window that is still visible;
    // without that the modal loop would never end.
    kwetest::TScenarioX scenario(QStringLiteral("regroupement"), {kwetest::QuandVisible(QStringLiteral("the grouping window"), fenetre, [&] {
                                     etapes();
                                     if (fenetre.isVisible())
                                         fenetre.close();
                                 })});
    fenetre.ShowModal();
    EXPECT_TRUE(scenario.Reussi());
    // LignesDossier gives each row as its columns joined by "|". The check reads the database,
    // which proves that the row was posted and not just shown in the grid.
    EXPECT_TRUE(LignesDossier(QStringLiteral("SELECT REG_CODE, REG_LIBELLE FROM REGROUPEMENT")).contains(QStringLiteral("AB_C|Achats bis")));
}

TEST_F(FenetresComptesX, TransfertDUnite)
{
    TFormTrfUnite fenetre;
    fenetre.SetCptTrf(QStringLiteral("KG"));
    // Stands ready before the window opens, to answer "Oui" to the question the transfer asks. The
    // count of messages checked at the end proves that it was asked exactly once.
    kwecompta::TRepondeurSuite repondeur({QStringLiteral("Oui")});
    // The window is modal, as "&Transfert..." shows it: the steps run from its event loop.
    auto etapes = [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre, kwetest::KDelaiGenereuxMs));
        ASSERT_EQ(Cliquer(fenetre.EditDestination()), 0);
        ASSERT_EQ(Taper(QStringLiteral("L")), 0);
        // The button becomes enabled as a result of the typed destination; a click sent before
        // that would be ignored and the window would stay open.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fenetre.BitBtnOk()->isEnabled(); }, kwetest::KDelaiGenereuxMs));
        EXPECT_EQ(CaptureFenetres(QStringLiteral("transfert-unite.png")), 0);
        ASSERT_EQ(Cliquer(fenetre.BitBtnOk()), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !fenetre.isVisible(); }, kwetest::KDelaiGenereuxMs));
    };
    kwetest::TScenarioX scenario(QStringLiteral("transfert-unite"), {kwetest::QuandVisible(QStringLiteral("the transfer window"), fenetre, [&] {
                                     etapes();
                                     if (fenetre.isVisible())
                                         fenetre.close();
                                 })});
    EXPECT_EQ(fenetre.ShowModal(), mrOk);
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(repondeur.Messages.size(), 1);
    // All three entry lines must carry the destination unit L, so none is left on KG, the unit
    // transferred.
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT UN_CODE FROM LIGNE_ECRITURE ORDER BY LE_CODE")),
              (QStringList{QStringLiteral("L"), QStringLiteral("L"), QStringLiteral("L")}));
}

TEST_F(FenetresComptesX, CochesEnBasDeLaGrilleDesStocks)
{
    // Adds accounts 607000 to 607059, the number padded to three digits (5 gives 607005). This
    // makes the list long enough to scroll and makes 607059 the row expected at its end.
    for (int i = 0; i < 60; ++i)
        TBancCompta::Executer(FBanc->BaseDossier(), QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB, CPT_COL) VALUES (\"607%1\", "
                                                                   "\"Achat %1\", False)")
                                                        .arg(i, 3, 10, QLatin1Char('0')));
    TFormAffectationCompteStock fenetre;
    ASSERT_TRUE(fenetre.Charger(QStringLiteral("370000")));
    fenetre.CheckBoxCoches()->setChecked(true);
    fenetre.Filtrer();
    Montrer(fenetre);
    TDBGrid* grille = fenetre.DBGridCompte();
    // A click inside the rows gives the grid the keyboard focus that ctrl+End and the space bar
    // need.
    ASSERT_EQ(Cliquer(grille, QPoint(grille->width() / 2, grille->height() / 3)), 0);
    ASSERT_EQ(Touches({QStringLiteral("ctrl+End")}), 0);
    TKWEMemTable& t = fenetre.kbmMemTableAffectCompte();
    // Waits until the table's current record is the last account, because the space bar acts on
    // the current row: sent too early, it would tick another one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.FieldByName(QStringLiteral("CPT_CODE"))->AsString() == QStringLiteral("607059"); }, kwetest::KDelaiGenereuxMs));
    ASSERT_EQ(Touches({QStringLiteral("space")}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.FieldByName(QStringLiteral("CPT_SELECT"))->AsBoolean(); }, kwetest::KDelaiGenereuxMs));
    EXPECT_EQ(CaptureFenetres(QStringLiteral("stock-derniere-ligne-cochee.png")), 0);
    EXPECT_EQ(fenetre.Valider(), 1);
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT STK_CPT_AFF FROM COMPTE_STOCK WHERE CPT_CODE = \"370000\" ORDER BY STK_CPT_AFF")),
              (QStringList{QStringLiteral("601000"), QStringLiteral("607059")}));
}

// The stock window from the keyboard: Tab leaves the grid for the first box, each box and the
// filter answer their Alt shortcut; a long purchase label is shown whole, its column taking the
// room the assignments leave.
struct CasRaccourciStock {
    // Printed with a failed check, to tell which shortcut of the loop went wrong.
    const char* Nom;
    const char* Touche;
    const char* Controle;   // the control the shortcut reaches
};
KWE_CAS_NOMME(CasRaccourciStock, Nom)

TEST_F(FenetresComptesX, StocksAuClavierEtIntitulesEntiers)
{
    const QString libelle = QStringLiteral("Achats de marchandises destinées à la revente");
    TBancCompta::Executer(FBanc->BaseDossier(),
                          QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB, CPT_COL) VALUES (\"607100\", \"%1\", False)").arg(libelle));
    TFormAffectationCompteStock fenetre;
    ASSERT_TRUE(fenetre.Charger(QStringLiteral("370000")));
    Montrer(fenetre);
    TDBGrid* grille = fenetre.DBGridCompte();
    ASSERT_EQ(Cliquer(grille, QPoint(grille->width() / 2, grille->height() / 3)), 0);
    ASSERT_EQ(Touches({QStringLiteral("Tab")}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == fenetre.CheckBoxCoches(); }, kwetest::KDelaiGenereuxMs));
    // The order counts: the filter comes last so that the focus is left in EditRacine for the text
    // typed after the loop. Each box is reached once, since its shortcut toggles it as well as
    // focusing it, and both must end up ticked.
    const std::vector<CasRaccourciStock> cas{{"deja_coches", "alt+d", "CheckBoxCoches"},
                                             {"affectation", "alt+a", "CheckBoxAffectes"},
                                             {"filtre", "alt+f", "EditRacine"}};
    for (const CasRaccourciStock& c : cas) {
        ASSERT_EQ(Touches({QString::fromLatin1(c.Touche)}), 0) << c.Nom;
        // Gives an empty name when no widget has the focus, so the comparison fails with a
        // readable message instead of following a null pointer.
        const auto focus = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
        // The result of the wait is left aside on purpose: the comparison that follows fails in
        // the same case and also prints the name of the control that really has the focus.
        QTest::qWaitFor([&] { return focus() == QString::fromLatin1(c.Controle); }, 5000);
        EXPECT_EQ(focus(), QString::fromLatin1(c.Controle)) << c.Nom;
    }
    EXPECT_TRUE(fenetre.CheckBoxCoches()->isChecked());
    EXPECT_TRUE(fenetre.CheckBoxAffectes()->isChecked());
    // The root 6071 matches the account 607100 added above, which brings its long label onto the
    // current record checked below.
    ASSERT_EQ(Taper(QStringLiteral("6071")), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fenetre.EditRacine()->text() == QStringLiteral("6071"); }, kwetest::KDelaiGenereuxMs));
    EXPECT_EQ(fenetre.kbmMemTableAffectCompte().FieldByName(QStringLiteral("CPT_LIB"))->AsString(), libelle);
    // The label is measured in pixels with the grid's own font, so the check holds whatever font
    // the machine supplies.
    EXPECT_GE(grille->Columns()[2]->Width(), QFontMetrics(grille->font()).horizontalAdvance(libelle));
    // The label and assignment columns share a fixed 464 pixels: if the label needs 300, the
    // assignments keep 164.
    EXPECT_EQ(grille->Columns()[2]->Width() + grille->Columns()[3]->Width(), 190 + 274);
    EXPECT_EQ(CaptureFenetres(QStringLiteral("stock-intitule-entier.png")), 0);
    fenetre.close();
}

TEST_F(FenetresComptesX, LigneDescendueDansLaListeHT)
{
    TFormAutreCompteHT fenetre;
    // The window is modal: the steps run from its event loop, and it closes whatever they find.
    auto etapes = [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre, kwetest::KDelaiGenereuxMs));
        TDBGrid* grille = fenetre.DBGridAutreCompteHT();
        // visualRect answers in viewport coordinates, so the click below is aimed at the viewport
        // and not at the grid, whose origin may differ because of the headers.
        const QRect premiere = grille->visualRect(grille->model()->index(0, 1));
        ASSERT_EQ(Cliquer(grille->viewport(), premiere.center()), 0);
        auto* bas = fenetre.findChild<QPushButton*>(QStringLiteral("BitBtnBas"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return bas->isEnabled(); }, kwetest::KDelaiGenereuxMs));
        ASSERT_EQ(Cliquer(bas), 0);
        // The cursor follows the row that moves: the record clicked as number 1 is still the
        // current one, now as number 2.
        EXPECT_TRUE(QTest::qWaitFor([&] { return fenetre.TableAutreCompteHT().RecNo() == 2; }, kwetest::KDelaiGenereuxMs));
        EXPECT_EQ(CaptureFenetres(QStringLiteral("liste-ht-ligne-descendue.png")), 0);
    };
    kwetest::TScenarioX scenario(QStringLiteral("liste-ht"), {kwetest::QuandVisible(QStringLiteral("the net-account list"), fenetre, [&] {
                                     etapes();
                                     fenetre.close();
                                 })});
    fenetre.AfficherFeuille(QStringLiteral("411000"), QStringLiteral("Clients"), false);
    EXPECT_TRUE(scenario.Reussi());
    // The stored order is checked too: 707000, the row moved down, now has order 2 and 706000 has
    // taken order 1.
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT ACH_CPT_CODE, ACH_ORDRE FROM AUTRE_COMPTE_HT WHERE CPT_CODE = \"411000\" ORDER BY ACH_ORDRE")),
              (QStringList{QStringLiteral("706000|1"), QStringLiteral("707000|2")}));
}

}   // namespace

namespace {

TEST_F(FenetresComptesX, UniteSuivanteAuNavigateur)
{
    TFormUnite fenetre;
    auto etapes = [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre, kwetest::KDelaiGenereuxMs));
        // Fixes the starting point: the window opens on KG, so reaching L takes a single click on
        // the navigator.
        ASSERT_EQ(fenetre.TableUNITE().FieldByName(QStringLiteral("UN_CODE"))->AsString(), QStringLiteral("KG"));
        ASSERT_EQ(Cliquer(fenetre.findChild<QWidget*>(QStringLiteral("DBNavigatorNext"))), 0);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return fenetre.TableUNITE().FieldByName(QStringLiteral("UN_CODE"))->AsString() == QStringLiteral("L"); }, 3000));
        // The edit box must follow the table to the new unit; the quantity shows four decimals and
        // a decimal comma.
        EXPECT_EQ(fenetre.findChild<QLineEdit*>(QStringLiteral("EditQteMin"))->text(), QStringLiteral("0,0100"));
        EXPECT_EQ(CaptureFenetres(QStringLiteral("unite-suivante.png")), 0);
        ASSERT_EQ(Cliquer(fenetre.findChild<QPushButton*>(QStringLiteral("BitBtnFermer"))), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !fenetre.isVisible(); }, kwetest::KDelaiGenereuxMs));
    };
    kwetest::TScenarioX scenario(QStringLiteral("unite-suivante"), {kwetest::QuandVisible(QStringLiteral("the unit window"), fenetre, [&] {
                                     etapes();
                                     if (fenetre.isVisible())
                                         fenetre.close();
                                 })});
    fenetre.ShowModal();
    EXPECT_TRUE(scenario.Reussi());
    // Moving through unchanged units writes nothing.
    EXPECT_FALSE(fenetre.DonneesModifiees);
}

// Escape typed on the keyboard of the X server closes each account window through its cancel
// or close button, with the focus where the window puts it (the grid for the lists).
TEST_F(FenetresComptesX, EchapFermeChaqueFenetre)
{
    // Montrer creates the window as a local, publishes its address through the QPointer and blocks
    // until it closes, then returns the modal result. The QPointer becomes null by itself when
    // that local is destroyed.
    struct TFenetreX {
        const char* Nom;
        std::function<int(QPointer<TForm>&)> Montrer;
    };
    const TFenetreX fenetres[] = {
        {"regroupements", [](QPointer<TForm>& f) { TFormGestionRegroupementPC w; f = &w; return w.ShowModal(); }},
        {"unites", [](QPointer<TForm>& f) { TFormUnite w; f = &w; return w.ShowModal(); }},
        {"stocks", [](QPointer<TForm>& f) { TFormAffectationCompteStock w; f = &w; w.AfficherFeuille(QStringLiteral("310000")); return w.ModalResult(); }},
        {"multi-ht", [](QPointer<TForm>& f) { TFormAutreCompteHT w; f = &w; w.AfficherFeuille(QStringLiteral("401000"), QStringLiteral("Fournisseurs"), true); return w.ModalResult(); }},
    };
    for (const TFenetreX& x : fenetres) {
        QPointer<TForm> fenetre;
        bool fermeeParEchap = false;
        // Uses EXPECT and not ASSERT throughout, so that a failed check still reaches the fallback
        // that ends the modal loop.
        auto etapes = [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(fenetre.data(), kwetest::KDelaiGenereuxMs)) << x.Nom;
            EXPECT_EQ(CaptureFenetres(QStringLiteral("echap-%1-avant.png").arg(QString::fromLatin1(x.Nom))), 0);
            EXPECT_EQ(Touches({QStringLiteral("Escape")}), 0);
            // A null pointer also counts as closed, since the window may already be destroyed when
            // the condition is evaluated.
            fermeeParEchap = QTest::qWaitFor([&] { return !fenetre || !fenetre->isVisible(); }, 3000);
            // If Escape had no effect, the window is ended with mrAbort: the test goes on to the
            // next window, and the result differs from the mrCancel expected below, so the failure
            // is still reported.
            if (fenetre && fenetre->isVisible())
                fenetre->SetModalResult(mrAbort);
        };
        // The step is spelled out with its own condition because the window does not exist yet
        // when the scenario is built; the pointer is tested for null before visibility.
        kwetest::TScenarioX scenario(QStringLiteral("echap-%1").arg(QString::fromLatin1(x.Nom)),
                                     {{QStringLiteral("the window shown"), [&] { return fenetre && fenetre->isVisible(); }, etapes}});
        EXPECT_EQ(x.Montrer(fenetre), int(mrCancel)) << x.Nom;
        EXPECT_TRUE(scenario.Reussi()) << x.Nom;
        EXPECT_TRUE(fermeeParEchap) << x.Nom;
    }
}

}   // namespace
