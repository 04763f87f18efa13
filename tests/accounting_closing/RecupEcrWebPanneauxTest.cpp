// The review window of web-entered data, the parts around its grids: the arrows moving entry by
// entry, the line drawn above each entry, the analytic panel, the account panel of the account
// changes, the bank rows' hints and lines, the reminder-texts box, the default button while an
// account is typed, and the deposit-service connection. Over the online copy of BancRecupEcrWeb.h
// (journal AC: entries 1, 2, 3 and 7, two lines each).
#include "accounting/web/F_RecupEcrWeb.h"

#include "clientservice/portail/F_VisuPanierePDF.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEDataBase.h"
#include "tests/accounting_closing/BancRecupEcrWeb.h"
#include "tests/fixtures/TestSupport.h"

#include "tests/fixtures/ScenarioX.h"
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace kwerecuppanneaux {

using kwecompta::TRepondeurSuite;
using kwerecup::TBancRecup;

// Acts as the user once the window shows; the window closes after that (a scenario of the shared
// runner: a window left open fails the test and is closed).
[[nodiscard]] std::unique_ptr<kwetest::TScenarioX> AuPremierAffichage(TFormRecupEcrWeb& Fenetre, std::function<void()> Action)
{
    return std::make_unique<kwetest::TScenarioX>(
        QStringLiteral("revue-web"), std::vector<kwetest::TEtapeX>{{QStringLiteral("the review window shown"),
                                                                    [&Fenetre] { return Fenetre.isVisible() && QTest::qWaitForWindowExposed(&Fenetre); },
                                                                    [&Fenetre, Action = std::move(Action)] {
                                                                        Action();
                                                                        if (Fenetre.isVisible())
                                                                            QTest::mouseClick(Fenetre.BitBtnFermer, Qt::LeftButton);
                                                                    }}});
}

// The colour at the top edge of a cell, in the middle of its width.
QColor HautDeCellule(QTableWidget* Grille, int Rang, int Colonne)
{
    const QImage image = Grille->viewport()->grab().toImage();
    const QRect r = Grille->visualRect(Grille->model()->index(Rang, Colonne));
    return image.pixelColor(r.center().x() * image.width() / Grille->viewport()->width(), r.top() * image.height() / Grille->viewport()->height());
}

struct CasFleches {
    const char* Nom;
    int NiveauxAna;          // the dossier's analytic levels
    int Depart;              // row of the lines grid
    std::vector<Qt::Key> Touches;
    int Arrivee;
};
KWE_CAS_NOMME(CasFleches, Nom)

class FlechesLignes : public testing::TestWithParam<CasFleches> {};

TEST_P(FlechesLignes, LesFlechesVontDEcritureEnEcriture)
{
    KWE_EXIGER_MARIADB(serveur);
    const CasFleches& cas = GetParam();
    TBancRecup banc(serveur, true, cas.NiveauxAna);
    TFormRecupEcrWeb fenetre;
    int arrivee = -1;
    const auto scenario = AuPremierAffichage(fenetre, [&] {
        QTableWidget* grille = fenetre.DBGridLignes;
        grille->setFocus();
        grille->setCurrentCell(cas.Depart, 1);
        for (Qt::Key t : cas.Touches)
            QTest::keyClick(grille, t);
        arrivee = grille->currentRow();
    });
    fenetre.AfficherFeuille();
    EXPECT_EQ(fenetre.DeplacerParEcriture, cas.NiveauxAna == 0);
    EXPECT_EQ(arrivee, cas.Arrivee);
}

INSTANTIATE_TEST_SUITE_P(
    RecupEcrWeb, FlechesLignes,
    testing::Values(CasFleches{"bas_vers_l_ecriture_suivante", 0, 0, {Qt::Key_Down}, 2},
                    CasFleches{"bas_depuis_la_seconde_ligne", 0, 1, {Qt::Key_Down}, 2},
                    CasFleches{"deux_fois_bas_puis_haut", 0, 0, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, 2},
                    CasFleches{"haut_depuis_la_seconde_ligne_va_a_l_ecriture_precedente", 0, 3, {Qt::Key_Up}, 0},
                    CasFleches{"bas_sur_la_derniere_ecriture_reste", 0, 6, {Qt::Key_Down}, 6},
                    CasFleches{"haut_sur_la_premiere_ecriture_reste", 0, 1, {Qt::Key_Up}, 0},
                    CasFleches{"avec_analytique_ligne_par_ligne", 1, 0, {Qt::Key_Down}, 1}),
    kwetest::NomDuCas());

TEST(RecupEcrWeb, TraitAuDessusDeChaqueEcritureEtFlechesDesSuppressions)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur);
    TFormRecupEcrWeb fenetre;
    fenetre.resize(1000, 700);
    const auto scenario = AuPremierAffichage(fenetre, [&] {
        // Lines grid: a black line above the first line of entry 2 (row 2), none inside entry 2.
        QTableWidget* lignes = fenetre.DBGridLignes;
        lignes->setCurrentCell(6, 1);
        EXPECT_EQ(HautDeCellule(lignes, 2, 5), QColor(Qt::black));
        EXPECT_NE(HautDeCellule(lignes, 3, 5), QColor(Qt::black));
        // Deletions: entries 101 to 104, two rows each; the arrows go entry by entry.
        fenetre.PageControl->setCurrentWidget(fenetre.TabSheetSupEcr);
        QTableWidget* sup = fenetre.DBGridSupEcr;
        sup->setFocus();
        sup->setCurrentCell(0, 1);
        QTest::keyClick(sup, Qt::Key_Down);
        EXPECT_EQ(fenetre.EcrCodeSupCourant(), 102);
        EXPECT_EQ(sup->currentRow(), 2);
        QTest::keyClick(sup, Qt::Key_Down);
        QTest::keyClick(sup, Qt::Key_Down);
        QTest::keyClick(sup, Qt::Key_Down);
        EXPECT_EQ(sup->currentRow(), 6);
        QTest::keyClick(sup, Qt::Key_Up);
        EXPECT_EQ(fenetre.EcrCodeSupCourant(), 103);
        EXPECT_EQ(HautDeCellule(sup, 2, 6), QColor(Qt::black));
        EXPECT_NE(HautDeCellule(sup, 3, 6), QColor(Qt::black));
        // Bank rows: a silver line above the first row of each line code, none between the
        // source row of the split line 2 (row 2) and its split lines.
        fenetre.PageControl->setCurrentWidget(fenetre.TabSheetKweBanque);
        QTableWidget* banque = fenetre.DBGridKweBanque;
        banque->setCurrentCell(0, 1);
        EXPECT_EQ(HautDeCellule(banque, 2, 3), QColor(192, 192, 192));
        EXPECT_NE(HautDeCellule(banque, 3, 3), QColor(192, 192, 192));
    });
    fenetre.AfficherFeuille();
}

TEST(RecupEcrWeb, PanneauAnalytiqueDeLaLigneCourante)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur, true, 1);
    TFormRecupEcrWeb fenetre;
    bool vu = false;
    const auto scenario = AuPremierAffichage(fenetre, [&] {
        vu = true;
        QTableWidget* grille = fenetre.DBGridLignes;
        QTableWidget* ana = fenetre.DBGridAnalytique;
        grille->setFocus();
        grille->setCurrentCell(0, 1);
        // Line 1 is split on VENTE (named in the dossier) and ACHAT (not named).
        EXPECT_TRUE(fenetre.PanelAnalytique->isVisible());
        ASSERT_EQ(ana->rowCount(), 2);
        EXPECT_EQ(ana->item(0, 0)->text(), QStringLiteral("VENTE"));
        EXPECT_EQ(ana->item(0, 3)->text(), QStringLiteral("Ventes"));
        EXPECT_EQ(ana->item(0, 4)->text(), QStringLiteral("60,00"));
        EXPECT_EQ(ana->item(1, 3)->text(), QStringLiteral("Aucun libellé"));
        EXPECT_EQ(ana->item(1, 4)->text(), QStringLiteral("40,00"));
        // The arrow (line by line in an analytic dossier) reaches line 2, which has none.
        QTest::keyClick(grille, Qt::Key_Down);
        EXPECT_EQ(grille->currentRow(), 1);
        EXPECT_FALSE(fenetre.PanelAnalytique->isVisible());
        EXPECT_EQ(ana->rowCount(), 0);
        QTest::keyClick(grille, Qt::Key_Up);
        EXPECT_TRUE(fenetre.PanelAnalytique->isVisible());
    });
    fenetre.AfficherFeuille();
    EXPECT_TRUE(vu);
}

TEST(RecupEcrWeb, PanneauDuCompteModifieParLeClient)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur);
    TFormRecupEcrWeb fenetre;
    bool vu = false;
    const auto scenario = AuPremierAffichage(fenetre, [&] {
        vu = true;
        fenetre.PageControl->setCurrentWidget(fenetre.TabSheetComptes);
        QTreeWidget* arbre = fenetre.TreeViewComptes;
        QTreeWidgetItem* racine = arbre->topLevelItem(0);
        ASSERT_NE(racine, nullptr);
        EXPECT_FALSE(fenetre.PanelCompte->isVisible());
        // The change of account "C§401DUPONT", chosen with the mouse.
        arbre->expandAll();
        const QRect r = arbre->visualItemRect(racine->child(0));
        QTest::mouseClick(arbre->viewport(), Qt::LeftButton, {}, r.center());
        ASSERT_TRUE(fenetre.PanelCompte->isVisible());
        EXPECT_EQ(fenetre.ValeurCompte(QStringLiteral("CPT_CODE"))->text(), QStringLiteral("401DUPONT"));
        EXPECT_EQ(fenetre.ValeurCompte(QStringLiteral("CPT_LIB"))->text(), QStringLiteral("Dupont et fils"));
        EXPECT_EQ(fenetre.ValeurCompte(QStringLiteral("CPT_JNL_CENTR"))->text(), QStringLiteral("Achat"));
        EXPECT_EQ(fenetre.ValeurCompte(QStringLiteral("CPT_LETTRABLE"))->text(), QStringLiteral("Oui"));
        // The label the client changed is on green, the code is not.
        EXPECT_TRUE(fenetre.ValeurCompteModifiee(QStringLiteral("CPT_LIB")));
        EXPECT_FALSE(fenetre.ValeurCompteModifiee(QStringLiteral("CPT_CODE")));
        EXPECT_NE(fenetre.ValeurCompte(QStringLiteral("CPT_LIB"))->palette().color(QPalette::Window), QColor(Qt::white));
        EXPECT_EQ(fenetre.ValeurCompte(QStringLiteral("CPT_CODE"))->palette().color(QPalette::Window), QColor(Qt::white));
        // Not a client or supplier account: no reminder level.
        EXPECT_FALSE(fenetre.ValeurCompte(QStringLiteral("CPT_NIV_REL"))->isVisible());
        // "S§60100000" is no account panel.
        QTest::keyClick(arbre, Qt::Key_Down);
        EXPECT_EQ(arbre->currentItem(), racine->child(1));
        EXPECT_FALSE(fenetre.PanelCompte->isVisible());
    });
    fenetre.AfficherFeuille();
    EXPECT_TRUE(vu);
}

// A label the client typed with HTML in it is shown as the characters typed, never rendered
// (no image fetched, no formatting of the firm's window decided by the client).
TEST(RecupEcrWeb, PanneauDuCompteEnTexteBrut)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur);
    const QString html = QStringLiteral("<b>Dupont</b> <img src=\"file:///etc/x.png\">");
    banc.Copie().Brut(QStringLiteral("UPDATE COMPTE SET CPT_LIB = '%1' WHERE CPT_CODE = '401DUPONT'").arg(html));
    TFormRecupEcrWeb fenetre;
    bool vu = false;
    const auto scenario = AuPremierAffichage(fenetre, [&] {
        vu = true;
        fenetre.PageControl->setCurrentWidget(fenetre.TabSheetComptes);
        QTreeWidget* arbre = fenetre.TreeViewComptes;
        QTreeWidgetItem* racine = arbre->topLevelItem(0);
        ASSERT_NE(racine, nullptr);
        arbre->expandAll();
        // The change of account "C§401DUPONT", reached with the arrows.
        arbre->setFocus();
        for (int i = 0; i < 3 && arbre->currentItem() != racine->child(0); ++i)
            QTest::keyClick(arbre, Qt::Key_Down);
        ASSERT_EQ(arbre->currentItem(), racine->child(0));
        ASSERT_TRUE(fenetre.PanelCompte->isVisible());
        QLabel* lib = fenetre.ValeurCompte(QStringLiteral("CPT_LIB"));
        EXPECT_EQ(lib->text(), html);
        EXPECT_EQ(lib->textFormat(), Qt::PlainText);
        // Shown as plain text, the tags take room of their own: wider than the bold word alone.
        EXPECT_GT(lib->sizeHint().width(), lib->fontMetrics().horizontalAdvance(QStringLiteral("Dupont")) * 3);
    });
    fenetre.AfficherFeuille();
    EXPECT_TRUE(vu);
}

TEST(RecupEcrWeb, BanqueAideEtCompteTapeSansIntegrer)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur);
    banc.Copie().Brut(QStringLiteral("UPDATE KWE_BANQUE_INFO SET KWE_LIBCPLT = 'Carte 1234', KWE_NOTE = 'Voir la facture', "
                                     "KWE_LI_GED = 'PANIERE;42' WHERE KWE_LI_CODE = 1"));
    TFormRecupEcrWeb fenetre;
    TRepondeurSuite repondeur;
    bool defautPendantSaisie = true, defautApres = false;
    const auto scenario = AuPremierAffichage(fenetre, [&] {
        fenetre.PageControl->setCurrentWidget(fenetre.TabSheetKweBanque);
        QTableWidget* grille = fenetre.DBGridKweBanque;
        EXPECT_EQ(grille->item(1, 3)->toolTip(), QStringLiteral("Carte 1234\nVoir la facture"));
        EXPECT_EQ(grille->item(1, 8)->text(), QStringLiteral("🧺"));
        EXPECT_TRUE(grille->item(2, 8)->text().isEmpty());
        // While the account edit has the focus, Return is the edit's, not "&Intégrer"'s.
        EXPECT_TRUE(fenetre.BitBtnIntegrer->isDefault());
        grille->setFocus();
        grille->setCurrentCell(1, 7);
        QTest::keyClick(grille, Qt::Key_5);
        QWidget* editeur = QApplication::focusWidget();
        ASSERT_NE(editeur, grille);
        defautPendantSaisie = fenetre.BitBtnIntegrer->isDefault();
        QTest::keyClicks(editeur, "1200000");
        QTest::keyClick(editeur, Qt::Key_Return);
        QTest::qWait(50);
        defautApres = fenetre.BitBtnIntegrer->isDefault();
        EXPECT_EQ(grille->item(1, 7)->text(), QStringLiteral("51200000"));
        EXPECT_TRUE(fenetre.isVisible());
    });
    EXPECT_FALSE(fenetre.AfficherFeuille());
    EXPECT_FALSE(defautPendantSaisie);
    EXPECT_TRUE(defautApres);
    EXPECT_TRUE(repondeur.Messages.isEmpty()) << repondeur.Messages.join(QStringLiteral(" || ")).toStdString();
}

// A double click on "P" of a bank line linked to a basket document shows that document in the
// basket viewer; on a line without document nothing opens.
TEST(RecupEcrWeb, DocumentDeLaLigneBancaireOuvertParDoubleClic)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur);
    banc.Copie().Brut(QStringLiteral("UPDATE KWE_BANQUE_INFO SET KWE_LI_GED = 'PANIERE;42' WHERE KWE_LI_CODE = 1"));
    TFormRecupEcrWeb fenetre;
    TRepondeurSuite repondeur({QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("OK")});
    QList<qint64> vus;
    QTimer guetteur;
    guetteur.setInterval(50);
    QObject::connect(&guetteur, &QTimer::timeout, [&vus] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* visu = qobject_cast<carvel::TFormVisuPanierePDF*>(w); visu && visu->isVisible()) {
                vus << visu->DocIDAVisu();
                visu->close();
            }
    });
    guetteur.start();
    const auto scenario = AuPremierAffichage(fenetre, [&] {
        fenetre.PageControl->setCurrentWidget(fenetre.TabSheetKweBanque);
        QTableWidget* grille = fenetre.DBGridKweBanque;
        grille->scrollToItem(grille->item(1, 8));
        for (int rang : {2, 1}) {
            const QPoint p = grille->visualRect(grille->model()->index(rang, 8)).center();
            QTest::mouseClick(grille->viewport(), Qt::LeftButton, {}, p);
            QTest::mouseDClick(grille->viewport(), Qt::LeftButton, {}, p);
            QTest::qWait(100);
        }
    });
    fenetre.AfficherFeuille();
    EXPECT_EQ(vus, QList<qint64>{42});
}

TEST(RecupEcrWeb, TextesDeRelancesDansLaConfirmation)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur);
    TFormRecupEcrWeb fenetre;
    EXPECT_FALSE(fenetre.RecupTextRelance());
    fenetre.SetRecupTextRelance(true);
    TRepondeurSuite repondeur({QStringLiteral("Non"), QStringLiteral("Non")});
    bool caseVisible = false;
    const auto scenario = AuPremierAffichage(fenetre, [&] {
        caseVisible = fenetre.CheckBoxRelance->isVisible() && fenetre.CheckBoxRelance->isChecked();
        fenetre.DeselectionnerTout();
        QTest::mouseClick(fenetre.BitBtnIntegrer, Qt::LeftButton);
        // Unticked by the user: the line goes.
        QTest::mouseClick(fenetre.CheckBoxRelance, Qt::LeftButton);
        EXPECT_FALSE(fenetre.RecupTextRelance());
        QTest::mouseClick(fenetre.BitBtnIntegrer, Qt::LeftButton);
    });
    EXPECT_FALSE(fenetre.AfficherFeuille());
    EXPECT_TRUE(caseVisible);
    ASSERT_EQ(repondeur.Messages.size(), 2);
    EXPECT_TRUE(repondeur.Messages[0].contains(QStringLiteral("\r\n- récupérer les textes de relances\r\n"))) << repondeur.Messages[0].toStdString();
    EXPECT_FALSE(repondeur.Messages[1].contains(QStringLiteral("relances")));
    fenetre.SetRecupTextRelance(false);
    EXPECT_TRUE(fenetre.PanelRelance->isHidden());
}

TEST(RecupEcrWeb, PasDeConnexionCarvelEnModeAccesClient)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur);
    const bool avant = DataModuleBDDCommun()->ModeAccesClient();
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("DOS1"));
    TFormRecupEcrWeb fenetre;
    TRepondeurSuite repondeur;
    EXPECT_EQ(fenetre.GetCarvel(), nullptr);
    DataModuleBDDCommun()->DefinirModeAccesClient(avant, QString());
    EXPECT_TRUE(repondeur.Messages.isEmpty());
}

// A window destroyed once the temporary base has lost its engine (the program closing) goes
// without raising out of its destructor, which ended the program.
TEST(RecupEcrWeb, FermetureSansBaseTemporaireNeLevePas)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur);
    auto fenetre = std::make_unique<TFormRecupEcrWeb>();
    TKWEDataBase* temp = DataModuleBDDCommun()->DatabaseTEMP();
    temp->Close();
    temp->SetMoteur(nullptr);
    EXPECT_NO_FATAL_FAILURE(fenetre.reset());
    EXPECT_EQ(fenetre, nullptr);
}

}   // namespace kwerecuppanneaux
