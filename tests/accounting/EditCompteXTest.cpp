// The account edit under a real X server with a window manager (QT_QPA_PLATFORM=xcb, e.g. Xvfb
// and openbox), typed into by xdotool as a user would: "41" then Tab pads to the dossier length,
// the list opens after the pause and Down then Enter picks a row, a forbidden character shows its
// warning (closed with Enter) and keeps the focus. Screenshots go to the test's output folder.
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/U_UtilsGestionGeneral.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kwecompta;

namespace {

[[maybe_unused]] constexpr auto& XDoTool = kwecomptax::XDoTool;

[[maybe_unused]] constexpr auto& Capture = kwecomptax::CaptureEcran;

TDescriptionBase DossierEditX()
{
    TDescriptionBase d = DescriptionComptaDossierCycles();
    AjouterColonnes(d, QStringLiteral("PARAMETRE"), QStringLiteral("PAR_RECH_CPT:B"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRE"))
            l.Valeurs.push_back({QStringLiteral("PAR_RECH_CPT"), true});
    RemplacerTable(d, {QStringLiteral("COMPTE"), QStringLiteral("the account edit"), QStringLiteral("CPT_CODE"),
                       QStringLiteral("CPT_CODE:T13 CPT_LIB:T50 CPT_COL:B CPT_CATEG:T1 CPT_INTERDIT_SAISIE:B")});
    for (const auto& [code, lib] : std::vector<std::pair<const char*, const char*>>{
             {"40100000", "Fournisseurs"}, {"41100000", "Clients"}, {"41110000", "Clients export"},
             {"41200000", "Clients douteux"}, {"51200000", "Banque"}})
        d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(code)},
                                                            {QStringLiteral("CPT_LIB"), QString::fromUtf8(lib)},
                                                            {QStringLiteral("CPT_COL"), false},
                                                            {QStringLiteral("CPT_CATEG"), QStringLiteral("G")},
                                                            {QStringLiteral("CPT_INTERDIT_SAISIE"), false}}));
    return d;
}

TEST(EditCompteX, SaisieAuClavierSousX)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    TBancCompta banc(DescriptionComptaCabinetCycles(), DossierEditX());
    banc.OuvrirDossierCompta();
    DataModuleBDDCompta()->OuvrirCommun(false);

    QWidget fenetre;
    fenetre.setWindowTitle(QStringLiteral("Saisie d'un compte"));
    fenetre.resize(420, 360);
    auto* disposition = new QVBoxLayout(&fenetre);
    auto* edit = new TEditCompte(&fenetre);
    auto* autre = new QLineEdit(&fenetre);
    disposition->addWidget(edit);
    disposition->addWidget(autre);
    disposition->addStretch();
    fenetre.show();
    fenetre.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre, kwetest::KDelaiGenereuxMs));
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, kwetest::KDelaiGenereuxMs));

    // 1. "41" then Tab at once: padded to the dossier length on leaving.
    // Both commands run before the window reads its events: Tab comes before the pause ends.
    ASSERT_EQ(XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("41")}), 0);
    ASSERT_EQ(XDoTool({QStringLiteral("key"), QStringLiteral("Tab")}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return autre->hasFocus(); }, kwetest::KDelaiGenereuxMs));
    EXPECT_EQ(edit->text(), QStringLiteral("41000000"));
    EXPECT_EQ(Capture(QStringLiteral("edit-compte-zeros.png")), 0);

    // 2. "41", the pause, the list; Down and Enter take the second row.
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, kwetest::KDelaiGenereuxMs));
    edit->clear();
    ASSERT_EQ(XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("41")}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->ColumnListBox() && edit->ColumnListBox()->isVisible(); }, kwetest::KDelaiGenereuxMs));
    QTest::qWait(100);
    EXPECT_EQ(edit->text(), QStringLiteral("41100000"));
    EXPECT_EQ(edit->ColumnListBox()->topLevelItemCount(), 3);
    EXPECT_EQ(Capture(QStringLiteral("edit-compte-liste.png")), 0);
    ASSERT_EQ(XDoTool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("Down"),
                       QStringLiteral("Return")}),
              0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !edit->ColumnListBox()->isVisible(); }, kwetest::KDelaiGenereuxMs));
    EXPECT_EQ(edit->text(), QStringLiteral("41110000"));
    EXPECT_TRUE(edit->ValideParToucheEntree());

    // 3. A forbidden character: the warning is on the screen, Enter closes it, the focus stays.
    edit->setText(QStringLiteral("4#1"));
    QString avertissement;
    int captureBoite = -1;
    kwetest::TScenarioX boite(QStringLiteral("edit-compte-caractere-interdit"),
                              {kwetest::QuandBoiteAuClavier(QStringLiteral("the warning, then Return"), QStringLiteral("Return"),
                                                            &avertissement, QStringLiteral("edit-compte-caractere-interdit.png"),
                                                            &captureBoite)});
    ASSERT_EQ(XDoTool({QStringLiteral("key"), QStringLiteral("Tab")}), 0);
    EXPECT_TRUE(boite.Attendre());
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, kwetest::KDelaiGenereuxMs));
    EXPECT_EQ(avertissement, QStringLiteral("Caractère interdit dans le numéro de compte !"));
    EXPECT_EQ(captureBoite, 0);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("4#1"));
}

}   // namespace
