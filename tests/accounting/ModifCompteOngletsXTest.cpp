// The pages of the account form under a real X server with a window manager (QT_QPA_PLATFORM=xcb,
// e.g. Xvfb and openbox), driven by xdotool as a user would: the number left with the payment
// plan shown then hidden, the fixed-asset durations typed in years and months, "Dupliquer vers
// Fiscal", F12 and a formula in the calculator edit, and the analytic box unticked with its
// question answered from the keyboard, Ctrl+Tab over the shown tabs only, and Tab and Shift+Tab
// over the Compte page's fields. Screenshots go to the test's output folder.
#include "accounting/fenetres/comptes/F_FrameParamCompteImmo.h"
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "data/noyau/U_KWETable.h"
#include "forms/U_DBEditMonnaieCalc.h"
#include "platform/db/Field.h"
#include "platform/ui/DBCtrls.h"
#include "tests/accounting/BancModifCompte.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kwemodifcompte;

namespace {

[[maybe_unused]] constexpr auto& OutilX = kwecomptax::XDoTool;

[[maybe_unused]] constexpr auto& CaptureOnglet = kwecomptax::CaptureEcran;

void ToucheX(const QString& Touche)
{
    EXPECT_EQ(OutilX({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), Touche}), 0) << Touche.toStdString();
    QTest::qWait(150);
}

void TexteX(const QString& Texte)
{
    EXPECT_EQ(OutilX({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), Texte}), 0);
    QTest::qWait(200);
}

void ClicX(const QPoint& Global)
{
    EXPECT_EQ(OutilX({QStringLiteral("mousemove"), QString::number(Global.x()), QString::number(Global.y()), QStringLiteral("click"),
                      QStringLiteral("1")}),
              0);
    QTest::qWait(300);
}

void ClicX(QWidget* W) { ClicX(W->mapToGlobal(W->rect().center())); }

// A key that moves the focus, once the focus has moved (a loaded machine may deliver it late).
void ToucheFocusX(const QString& Touche)
{
    QWidget* avant = QApplication::focusWidget();
    EXPECT_EQ(OutilX({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), Touche}), 0) << Touche.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([avant] { return QApplication::focusWidget() != avant; }, kwetest::KDelaiGenereuxMs)) << Touche.toStdString();
}

// Clicks the tab of a page in the form's tab bar.
void ClicOnglet(TFormModifCompte& F, QWidget* Page)
{
    QTabBar* barre = F.PageControlModifCpt->tabBar();
    ClicX(barre->mapToGlobal(barre->tabRect(F.PageControlModifCpt->indexOf(Page)).center()));
}

// Clicks into an edit and replaces its text.
void RemplacerX(QWidget* Edit, const QString& Texte)
{
    ClicX(Edit);
    ToucheX(QStringLiteral("ctrl+a"));
    TexteX(Texte);
}

TEST(ModifCompteOngletsX, NumeroPlanEcheancierEtImmobilisation)
{
    if (!kwecomptax::ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    BancModifCompte b;
    bool planFournisseur = false, planImmo = true;
    Currency total;
    QString annee, mois, fiscal;
    EXPECT_TRUE(b.Executer(QString(), true, [&](TFormModifCompte& f) {
        QTest::qWait(500);
        f.activateWindow();
        // A supplier root: the payment plan group shows.
        ClicX(f.EditCompte);
        TexteX(QStringLiteral("4011"));
        ToucheX(QStringLiteral("Tab"));
        planFournisseur = f.GroupBoxPlanEch->isVisible();
        EXPECT_EQ(CaptureOnglet(QStringLiteral("modifcompte_plan_echeancier_montre.png")), 0);
        // A fixed-asset number instead: hidden.
        RemplacerX(f.EditCompte, QStringLiteral("215400"));
        ToucheX(QStringLiteral("Tab"));
        planImmo = f.GroupBoxPlanEch->isVisible();
        TexteX(QStringLiteral("Materiel de bureau"));
        EXPECT_EQ(CaptureOnglet(QStringLiteral("modifcompte_plan_echeancier_cache.png")), 0);
        // The depreciation plan: declining balance over 5 years and 6 months, the rate by "Tx".
        ClicOnglet(f, f.TabSheetImmobilisation);
        TFrameParamCompteImmo::TCote& eco = f.FrameParamCompteImmo->Cote(TTypeImmo::ECO);
        ClicX(eco.Modes[1]);
        RemplacerX(eco.EditAnnee, QStringLiteral("5"));
        RemplacerX(eco.EditMois, QStringLiteral("6"));
        ClicX(eco.BtnTx);
        EXPECT_EQ(CaptureOnglet(QStringLiteral("modifcompte_immo_duree.png")), 0);
        ClicX(f.FrameParamCompteImmo->BtnDupliquerVersFiscal);
        TFrameParamCompteImmo::TCote& fis = f.FrameParamCompteImmo->Cote(TTypeImmo::FIS);
        annee = fis.EditAnnee->text();
        mois = fis.EditMois->text();
        fiscal = f.FrameParamCompteImmo->TablePCI()->FieldByName(QStringLiteral("PCI_FIS_MODE"))->AsString();
        EXPECT_EQ(CaptureOnglet(QStringLiteral("modifcompte_immo_dupliquer.png")), 0);
        // Units of production: the total typed as a formula in the calculator line.
        ClicX(fis.Modes[2]);
        ClicX(fis.DBEditTotalUO);
        ToucheX(QStringLiteral("F12"));
        TexteX(QStringLiteral("100*3"));
        EXPECT_EQ(CaptureOnglet(QStringLiteral("modifcompte_calculatrice.png")), 0);
        ToucheX(QStringLiteral("Return"));
        total = f.FrameParamCompteImmo->TablePCI()->FieldByName(QStringLiteral("PCI_TOTAL_UO_FIS"))->AsCurrency();
        EXPECT_FALSE(fis.DBEditTotalUO->EditMonnaieIncrust()->isVisible());
        EXPECT_EQ(CaptureOnglet(QStringLiteral("modifcompte_calculatrice_resultat.png")), 0);
        ClicX(f.BitBtnOk);
    }));
    EXPECT_TRUE(planFournisseur);
    EXPECT_FALSE(planImmo);
    EXPECT_EQ(annee, QStringLiteral("05"));
    EXPECT_EQ(mois, QStringLiteral("06"));
    EXPECT_EQ(fiscal, QStringLiteral("D"));
    EXPECT_EQ(total, Currency(300));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM PARAM_COMPTE_IMMO WHERE CPT_CODE = \"21540000\" AND PCI_ECO_MODE = \"D\" "
                                      "AND PCI_ECO_DUREE = 5.5 AND PCI_FIS_DUREE = 5.5 AND PCI_TOTAL_UO_FIS = 300")),
              QStringLiteral("1"));
}

TEST(ModifCompteOngletsX, AnalytiqueDecocheAvecSaQuestion)
{
    if (!kwecomptax::ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    BancModifCompte b(DossierAnalytique());
    b.Sql(QStringLiteral("UPDATE COMPTE SET CPT_ANA = \"O\" WHERE CPT_CODE = \"401300\""));
    b.Comptes.Refresh();
    kwecomptax::TBoiteVue vue;
    bool coche = true;
    EXPECT_TRUE(b.Executer(QStringLiteral("401300"), false, [&](TFormModifCompte& f) {
        QTest::qWait(500);
        f.activateWindow();
        ClicOnglet(f, f.TabSheetBudAna);
        // The mnemonic of "&Oui".
        kwecomptax::RepondreAuClavier(vue, kwetest::OutputDir() + QStringLiteral("/modifcompte_question_analytique.png"),
                                      QStringLiteral("o"));
        ClicX(f.CheckBoxGestionAnalytique);
        EXPECT_TRUE(vue.Attendre());
        coche = f.CheckBoxGestionAnalytique->isChecked();
        EXPECT_EQ(CaptureOnglet(QStringLiteral("modifcompte_onglet_analytique.png")), 0);
        ClicX(f.BitBtnOk);
    }));
    EXPECT_EQ(vue.Texte, QStringLiteral("ATTENTION ! Vous venez de retirer un compte de la gestion analytique\r\nCette opération va "
                                        "supprimer toute la saisie analytique sur ce compte.\r\nVoulez vous continuer ?"));
    EXPECT_EQ(vue.CodeCapture, 0);
    EXPECT_FALSE(coche);
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM ANALYTIQUE WHERE LE_CODE = 2")), QStringLiteral("0"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM ANALYTIQUE")), QStringLiteral("3"));
}

// Ctrl+Tab and Ctrl+Shift+Tab typed on the X server's keyboard walk only the tabs the account's
// bar shows; nothing typed afterwards reaches a hidden page's fields.
TEST(ModifCompteOngletsX, CtrlTabNeMontreQueLesOngletsVisibles)
{
    if (!kwecomptax::ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    BancModifCompte b;
    QStringList atteints;
    int visibles = 0;
    EXPECT_TRUE(b.Executer(QStringLiteral("401100"), false, [&](TFormModifCompte& f) {
        QTest::qWait(500);
        f.activateWindow();
        QTabWidget* p = f.PageControlModifCpt;
        for (int i = 0; i < p->count(); ++i)
            visibles += p->isTabVisible(i) ? 1 : 0;
        for (const char* touche : {"ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+shift+Tab", "ctrl+shift+Tab", "ctrl+shift+Tab"}) {
            const int avant = p->currentIndex();
            ToucheX(QString::fromLatin1(touche));
            EXPECT_TRUE(QTest::qWaitFor([&] { return p->currentIndex() != avant; }, kwetest::KDelaiGenereuxMs)) << touche;
            if (!p->isTabVisible(p->currentIndex()))
                atteints << p->tabText(p->currentIndex());
        }
        EXPECT_EQ(CaptureOnglet(QStringLiteral("modifcompte_ctrl_tab.png")), 0);
        ClicX(f.BitBtnOk);
    }));
    EXPECT_LT(visibles, 8);
    EXPECT_TRUE(atteints.isEmpty()) << atteints.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT TVA_CODE FROM COMPTE WHERE CPT_CODE = \"401100\"")), QString());
}

// Tab typed on the X server's keyboard walks the Compte page of a bank account from the number
// down its left column, then the right column, then "&OK" and "A&nnuler", and round to the
// number; Shift+Tab walks back the same way.
TEST(ModifCompteOngletsX, TabDescendLaPagePuisLesBoutons)
{
    if (!kwecomptax::ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    const QStringList attendue{"DBEditCPT_LIB",          "DBEditCPT_ASSIMILE",     "DBEditCPT_REGROUP_EC", "BtnChoixRegroupement",
                               "BtnGestionRegroupement", "DBEditCPT_CPT_COL",      "BtnChoixCollectif",    "BtnAucunCollectif",
                               "DBEditCPT_LIB1",         "DBEditCPT_LIB2",         "DBCheckBoxInterdirSaisie",
                               "DBRadioGroupJNL_CENTR0", "DBRadioGroupLETTRABLE0", "EditCPT_MON",          "BtnChoixDevise",
                               "BtnAucuneDevise",        "BitBtnOk",               "BitBtnAnnuler",        "EditCompte"};
    BancModifCompte b;
    QStringList avant, arriere;
    const auto nomFocus = [] {
        QWidget* w = QApplication::focusWidget();
        while (w && w->objectName().isEmpty())
            w = w->parentWidget();
        return w ? w->objectName() : QStringLiteral("(aucun)");
    };
    b.Executer(QStringLiteral("512000"), false, [&](TFormModifCompte& f) {
        QTest::qWait(500);
        f.activateWindow();
        ClicX(f.EditCompte);
        for (qsizetype i = 0; i < attendue.size(); ++i) {
            ToucheFocusX(QStringLiteral("Tab"));
            avant << nomFocus();
            if (avant.last() == QLatin1String("EditCPT_MON"))
                EXPECT_EQ(CaptureOnglet(QStringLiteral("modifcompte_tab_colonne_droite.png")), 0);
        }
        for (qsizetype i = 0; i < attendue.size(); ++i) {
            ToucheFocusX(QStringLiteral("shift+Tab"));
            arriere << nomFocus();
        }
        f.BitBtnAnnuler->setFocus();
    });
    QStringList retour;
    for (qsizetype i = attendue.size() - 2; i >= 0; --i)
        retour << attendue[i];
    retour << QStringLiteral("EditCompte");
    EXPECT_EQ(avant, attendue) << avant.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(arriere, retour) << arriere.join(QLatin1Char(' ')).toStdString();
}

}   // namespace
