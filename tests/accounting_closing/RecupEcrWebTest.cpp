// The review window of web-entered data over an online copy on the private MariaDB: journals
// AC (entries 1 and 7 selectable, 2 unbalanced, 3 with a 3-digit account, 4 already taken),
// VT (its only entry has an open task: no tab) and BQ (entry 6 inside the journal's locked
// period). Driven with keys and mouse clicks, message boxes answered in turn.
#include "accounting/web/F_RecupEcrWeb.h"

#include "accounting/fenetres/comptes/U_EditCompte.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"
#include "tests/accounting_closing/BancRecupEcrWeb.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include "tests/fixtures/ScenarioX.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QAction>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <functional>

namespace {

using kwecompta::TRepondeurSuite;
using kwerecup::TBancRecup;

// Acts as the user once the window shows (a scenario of the shared runner: a window left open
// fails the test and is closed).
[[nodiscard]] std::unique_ptr<kwetest::TScenarioX> QuandVisible(TFormRecupEcrWeb& Fenetre, std::function<void()> Action)
{
    return std::make_unique<kwetest::TScenarioX>(
        QStringLiteral("revue-web"), std::vector<kwetest::TEtapeX>{{QStringLiteral("the review window shown"),
                                                                    [&Fenetre] { return Fenetre.isVisible() && QTest::qWaitForWindowExposed(&Fenetre); },
                                                                    std::move(Action)}});
}

TEST(RecupEcrWeb, SelectionDesEcrituresEtIntegrationConfirmee)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur);
    ASSERT_EQ(LongueurCompteDossier(), 8);
    TFormRecupEcrWeb fenetre;
    TRepondeurSuite repondeur({QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("Oui")});
    const auto scenario = QuandVisible(fenetre, [&] {
        EXPECT_EQ(fenetre.Journaux(), (QStringList{QStringLiteral("AC"), QStringLiteral("BQ")}));
        EXPECT_EQ(fenetre.FListeEcr, (QList<int>{1, 7, 6}));
        EXPECT_EQ(fenetre.ListeEcrDesequilibree, QList<int>{2});
        EXPECT_TRUE(fenetre.LabelDesequilibre->isVisible());
        EXPECT_EQ(fenetre.JournalCourant(), QStringLiteral("AC"));
        // AC's rows: entries 1, 2, 3 and 7, two lines each; entry 4 was taken already.
        EXPECT_EQ(fenetre.DBGridLignes->rowCount(), 8);
        QTableWidget* grille = fenetre.DBGridLignes;
        grille->setFocus();
        grille->setCurrentCell(0, 1);
        // Space on entry 1 unselects it and moves to entry 2; space there warns.
        QTest::keyClick(grille, Qt::Key_Space);
        EXPECT_EQ(fenetre.FListeEcr, (QList<int>{7, 6}));
        EXPECT_EQ(fenetre.EcrCodeCourant(), 2);
        // Entry 7, selected and not current (rows 6 and 7): its text reads on its grey background.
        for (int c : {1, 5}) {
            const QTableWidgetItem* item = grille->item(6, c);
            ASSERT_NE(item, nullptr);
            const QColor fond = item->background().color();
            const QColor texte = item->foreground().style() == Qt::NoBrush ? grille->palette().color(QPalette::Text)
                                                                            : item->foreground().color();
            EXPECT_EQ(fond, QColor(212, 208, 200));
            EXPECT_GT(std::abs(qGray(fond.rgb()) - qGray(texte.rgb())), 100) << "text " << texte.name().toStdString();
        }
        QTest::keyClick(grille, Qt::Key_Space);
        EXPECT_EQ(fenetre.EcrCodeCourant(), 3);
        QTest::keyClick(grille, Qt::Key_Space);
        EXPECT_EQ(fenetre.FListeEcr, (QList<int>{7, 6}));
        // Selecting the journal again takes 1, warns for 3.
        QTest::mouseClick(fenetre.BitBtnSelectJournal, Qt::LeftButton);
        EXPECT_EQ(fenetre.FListeEcr, (QList<int>{7, 6, 1}));
        // Entry 6 lies in BQ's locked period: refused, the window stays.
        QTest::mouseClick(fenetre.BitBtnIntegrer, Qt::LeftButton);
        EXPECT_TRUE(fenetre.isVisible());
        fenetre.TabControlJNL->setCurrentIndex(1);
        EXPECT_TRUE(fenetre.LabelJournalBloque->isVisible());
        QTest::mouseClick(fenetre.BitBtnDeselectJournal, Qt::LeftButton);
        EXPECT_EQ(fenetre.FListeEcr, (QList<int>{7, 1}));
        QTest::mouseClick(fenetre.BitBtnIntegrer, Qt::LeftButton);
    });
    EXPECT_TRUE(fenetre.AfficherFeuille());
    EXPECT_EQ(repondeur.Messages,
              (QStringList{QStringLiteral("Cette écriture est déséquilibrée, elle n'est pas intégrable."),
                           QStringLiteral("Cette écriture n'est pas intégrable. La longueur du comptes \"601\" est incorrecte !"),
                           QStringLiteral("Toutes les écritures du journal ne sont pas intégrables. La longueur du comptes \"601\" est incorrecte !"),
                           QStringLiteral("Une ou plusieurs écritures ne peuvent pas etre intégrées sur le journal BQ ."),
                           QStringLiteral("Cette opération va : \r\n- récupérer 2 écriture(s) sélectionnée(s)\r\n"
                                          "- récupérer l'affectation des relevés de banques\r\n"
                                          "- récupérer les modifications de comptes sélectionnées\r\n"
                                          "- récupérer les éventuelles opérations de rapprochement bancaire et de lettrage\r\n"
                                          "- supprimer 1 écriture\r\n- annulation de 3 suppressions d'écritures dans Norvik\r\n"
                                          "Etes-vous sûr de vouloir continuer ?")}));
    EXPECT_EQ(fenetre.MemoAutres->toPlainText(),
              QStringLiteral(" - Des opérations de lettrage ont été effectuées sous Brivola.\n"
                             " - A l'intégration, une synchronisation du lettrage et du rapprochement bancaire sera effectuée."));
    // One task for the unbalanced dossier, whatever the number of unbalanced entries.
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT TA_SUJET, TA_NOTE, TA_TERMINE, ECR_CODE, TA_CATEGORIE FROM TACHE "
                                                 "WHERE TA_SUJET LIKE 'Dossier%'")),
              QStringList{QStringLiteral("Dossier Norvik déséquilibré|Une analyse du dossier doit être effectuée.|Faux|0|Client")});
}

TEST(RecupEcrWeb, ModificationsDeComptesEtSuppressionsDEcritures)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur);
    TFormRecupEcrWeb fenetre;
    TRepondeurSuite repondeur({QStringLiteral("Oui"), QStringLiteral("OK"), QStringLiteral("Non")});
    const auto scenario = QuandVisible(fenetre, [&] {
        EXPECT_TRUE(fenetre.PageControl->isTabVisible(fenetre.PageControl->indexOf(fenetre.TabSheetComptes)));
        EXPECT_TRUE(fenetre.PageControl->isTabVisible(fenetre.PageControl->indexOf(fenetre.TabSheetSupEcr)));
        // Account changes: both taken at first, ordered by their kind letter.
        const QString c401 = QStringLiteral("C\u00A7401DUPONT"), s601 = QStringLiteral("S\u00A760100000");
        EXPECT_EQ(fenetre.FListeRef, (QStringList{c401, s601}));
        ASSERT_EQ(fenetre.TreeViewComptes->topLevelItemCount(), 1);
        QTreeWidgetItem* racine = fenetre.TreeViewComptes->topLevelItem(0);
        ASSERT_EQ(racine->childCount(), 2);
        EXPECT_EQ(racine->child(0)->text(0), QStringLiteral("Compte : \"401DUPONT\""));
        EXPECT_EQ(racine->child(1)->text(0), QStringLiteral("Compte : \"60100000\""));
        fenetre.TreeViewComptes->setCurrentItem(racine);
        EXPECT_TRUE(fenetre.RecupererToutesOperations(false));
        EXPECT_TRUE(fenetre.FListeRef.isEmpty());
        fenetre.ChoisirOperation(racine->child(1), true);
        EXPECT_EQ(fenetre.FListeRef, QStringList{s601});

        // Deletions: only 101 may be deleted, and starts ticked; 999 is no longer in the dossier.
        EXPECT_EQ(fenetre.EcrituresSupprimees(), (QList<int>{101, 102, 103, 104}));
        EXPECT_EQ(fenetre.CodeSuppression(102), eeInfDateEdDef);
        EXPECT_EQ(fenetre.CodeSuppression(103), eeEcritureBloquee);
        EXPECT_EQ(fenetre.CodeSuppression(104), eeEcritureValidee);
        EXPECT_EQ(fenetre.FListeSupEcrCoche, QList<int>{101});
        fenetre.PageControl->setCurrentWidget(fenetre.TabSheetSupEcr);
        QTableWidget* grille = fenetre.DBGridSupEcr;
        ASSERT_EQ(grille->rowCount(), 8);
        grille->setFocus();
        grille->setCurrentCell(0, 1);
        QTest::keyClick(grille, Qt::Key_Space);   // 101 unticked, on to 102
        EXPECT_TRUE(fenetre.FListeSupEcrCoche.isEmpty());
        EXPECT_EQ(fenetre.EcrCodeSupCourant(), 102);
        QTest::keyClick(grille, Qt::Key_Space);   // 102 cannot be ticked
        EXPECT_TRUE(fenetre.FListeSupEcrCoche.isEmpty());
        const QRect cellule = grille->visualRect(grille->model()->index(2, 6));
        QTest::mouseClick(grille->viewport(), Qt::LeftButton, {}, cellule.center());
        QTest::mouseDClick(grille->viewport(), Qt::LeftButton, {}, cellule.center());
        EXPECT_EQ(fenetre.EcrCodeSupCourant(), 102);
        EXPECT_TRUE(fenetre.FListeSupEcrCoche.isEmpty());
        // Nothing selected any more: the confirmation names the four refused deletions; No stays.
        fenetre.DeselectionnerTout();
        QTest::mouseClick(fenetre.BitBtnIntegrer, Qt::LeftButton);
        EXPECT_TRUE(fenetre.isVisible());
        EXPECT_EQ(fenetre.FListeSupEcrNonCoche, (QList<int>{101, 102, 103, 104}));
        QTest::mouseClick(fenetre.BitBtnFermer, Qt::LeftButton);
    });
    EXPECT_FALSE(fenetre.AfficherFeuille());
    ASSERT_EQ(repondeur.Messages.size(), 3) << repondeur.Messages.join(QStringLiteral(" || ")).toStdString();
    EXPECT_EQ(repondeur.Messages[0], QStringLiteral("Etes-vous sûr de vouloir exclure toutes ces opérations ?"));
    EXPECT_EQ(repondeur.Messages[1], QStringLiteral("Vous ne pouvez pas selectionner cette écriture car sa suppression est interdite.\r\n"
                                                    "Ecriture validée par l'édition définitive !"));
    EXPECT_EQ(repondeur.Messages[2], QStringLiteral("Cette opération va : \r\n- récupérer l'affectation des relevés de banques\r\n"
                                                    "- récupérer les modifications de comptes sélectionnées\r\n"
                                                    "- récupérer les éventuelles opérations de rapprochement bancaire et de lettrage\r\n"
                                                    "- annulation de 4 suppressions d'écritures dans Norvik\r\n"
                                                    "Etes-vous sûr de vouloir continuer ?"));
}

TEST(RecupEcrWeb, OngletBanqueCompteModifieEtRetransmission)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur);
    kwecompta::TBancCompta::Executer(banc.Banc().Banc().BaseDossier(),
                                     QStringLiteral("INSERT INTO TACHE (TA_SUJET, TA_TERMINE, TA_CATEGORIE, ECR_CODE, KWE_CODE) "
                                                    "VALUES ('Relevé', True, 'Client', 0, 7)"));
    TFormRecupEcrWeb fenetre;
    TRepondeurSuite repondeur({QStringLiteral("Oui")});
    const auto scenario = QuandVisible(fenetre, [&] {
        EXPECT_EQ(fenetre.Releves(), QList<int>{7});
        EXPECT_TRUE(fenetre.PageControl->isTabVisible(fenetre.PageControl->indexOf(fenetre.TabSheetKweBanque)));
        QTableWidget* grille = fenetre.DBGridKweBanque;
        ASSERT_EQ(grille->rowCount(), 5);
        EXPECT_EQ(grille->item(0, 3)->text(), QStringLiteral("Merci de vérifier"));
        auto temp = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"),
                                         QStringLiteral("SELECT KWE_LI_CODE, KWE_CPT, KWE_VENTILE, KWE_DATE FROM TMP_RECUP_KWE_BANQUE ORDER BY TMP_KWE_CODE"));
        QStringList lignes;
        for (; !temp->Eof(); temp->Next())
            lignes << temp->Fields()[0]->AsString() + QLatin1Char('|') + temp->Fields()[1]->AsString() + QLatin1Char('|')
                          + temp->Fields()[2]->AsString() + QLatin1Char('|') + temp->Fields()[3]->AsString();
        EXPECT_EQ(lignes, (QStringList{QStringLiteral("0||Faux|"), QStringLiteral("1||Faux|01/03/2024"), QStringLiteral("2||Vrai|02/03/2024"),
                                       QStringLiteral("2|602000|Faux|02/03/2024"), QStringLiteral("2|606000|Faux|02/03/2024")}));
        const std::vector<std::pair<int, bool>> modifiables{{0, false}, {1, true}, {2, false}, {3, true}, {4, true}};
        for (const auto& [rang, modifiable] : modifiables)
            EXPECT_EQ(fenetre.RangBanqueModifiable(rang), modifiable) << rang;
        // The account of line 1 typed in its cell.
        fenetre.PageControl->setCurrentWidget(fenetre.TabSheetKweBanque);
        grille->setFocus();
        grille->setCurrentCell(1, 7);
        QTest::keyClick(grille, Qt::Key_5);
        QWidget* editeur = QApplication::focusWidget();
        ASSERT_NE(editeur, grille);
        QTest::keyClicks(editeur, "1200000");
        QTest::keyClick(editeur, Qt::Key_Return);
        QTest::qWait(50);
        EXPECT_EQ(grille->item(1, 7)->text(), QStringLiteral("51200000"));
        EXPECT_FALSE(fenetre.ModifierCompteBanque(2, QStringLiteral("51200000")));
        auto compte = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"),
                                           QStringLiteral("SELECT KWE_CPT FROM TMP_RECUP_KWE_BANQUE WHERE KWE_LI_CODE = 1"));
        EXPECT_EQ(compte->Fields()[0]->AsString(), QStringLiteral("51200000"));
        // Sent back: the tab empties, the statement's task reopens on both sides.
        fenetre.PageControl->setCurrentWidget(fenetre.TabSheetKweBanque);
        QTest::mouseClick(fenetre.BitBtnRetransmettre, Qt::LeftButton);
        EXPECT_TRUE(fenetre.Releves().isEmpty());
        EXPECT_FALSE(fenetre.PageControl->isTabVisible(fenetre.PageControl->indexOf(fenetre.TabSheetKweBanque)));
        QTest::mouseClick(fenetre.BitBtnFermer, Qt::LeftButton);
    });
    EXPECT_FALSE(fenetre.AfficherFeuille());
    EXPECT_EQ(repondeur.Messages,
              QStringList{QStringLiteral("Êtes-vous sur de vouloir annuler la récupération et retransmettre la demande ?")});
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT COUNT(*) FROM SYNCHRO_ENREG WHERE SE_FONC_CODE = 'CIRB'")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT TA_TERMINE FROM TACHE WHERE KWE_CODE = 7")), QStringList{QStringLiteral("Faux")});
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT TA_TERMINE FROM TACHE WHERE KWE_CODE = 7")), QStringList{QStringLiteral("Faux")});
}

// A statement announced on the web while the window is open (after its announcements were read)
// is not sent back with the others: its "CIRB" row stays for the next import.
TEST(RecupEcrWeb, RetransmettreGardeUnReleveAnnonceDepuisLaLecture)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur);
    TFormRecupEcrWeb fenetre;
    TRepondeurSuite repondeur({QStringLiteral("Oui")});
    const auto scenario = QuandVisible(fenetre, [&] {
        EXPECT_EQ(fenetre.Releves(), QList<int>{7});
        banc.Copie().Brut(QStringLiteral("INSERT INTO SYNCHRO_ENREG (SE_CODE, SE_FONC_CODE, SE_COMMENTAIRE, SE_REQUETE) VALUES (60, 'CIRB', "
                                         "'Nouveau', '8')"));
        fenetre.PageControl->setCurrentWidget(fenetre.TabSheetKweBanque);
        QTest::mouseClick(fenetre.BitBtnRetransmettre, Qt::LeftButton);
        EXPECT_TRUE(fenetre.Releves().isEmpty());
        QTest::mouseClick(fenetre.BitBtnFermer, Qt::LeftButton);
    });
    EXPECT_FALSE(fenetre.AfficherFeuille());
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT SE_CODE, SE_REQUETE FROM SYNCHRO_ENREG WHERE SE_FONC_CODE = 'CIRB'")),
              QStringList{QStringLiteral("60|8")});
    // The journal's other rows are not touched.
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT COUNT(*) FROM SYNCHRO_ENREG WHERE SE_FONC_CODE <> 'CIRB'")),
              QStringList{QStringLiteral("10")});
}

TEST(RecupEcrWeb, UnReleveQuiNEstPasUnNombreArreteLeChargement)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur);
    banc.Copie().Brut(QStringLiteral("INSERT INTO SYNCHRO_ENREG (SE_CODE, SE_FONC_CODE, SE_COMMENTAIRE, SE_REQUETE) VALUES (99, 'CIRB', '', '7 OR 1')"));
    TFormRecupEcrWeb fenetre;
    // The waiting window of the loading shows the error, then the loading ends silently.
    kwetest::RepondeurBoites repondeur;
    EXPECT_THROW(fenetre.AfficherFeuille(), EAbort);
    EXPECT_FALSE(fenetre.isVisible());
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("'7 OR 1' n'est pas une valeur entière correcte")});
}

// Journal PI (one document per entry): entry 8 linked to basket document 42 with a note, entry 9
// with a basket reference that is not a number. The dossier's PI has no classification node.
void AjouterPieces(TBancRecup& Banc)
{
    Banc.Copie().Brut(QStringLiteral("INSERT INTO JOURNAL (JNL_CODE, JNL_LIB, JNL_TYPE) VALUES ('PI', 'Pieces', 'P')"));
    Banc.Copie().Brut(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_CODE_MDB, ECR_EXT, ECR_GED, ECR_NOTE) "
                                     "VALUES (8, 2024, 2, 'PI', 0, 0, 'PANIERE;42', '  Facture 12  \\n  a verifier '), "
                                     "(9, 2024, 3, 'PI', 0, 0, 'PANIERE;abc', '')"));
    Banc.Copie().Brut(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, LE_ORDRE, CPT_CODE, LE_LIB, LE_DEB_PIV, LE_CRE_PIV, "
                                     "LE_LETP1) VALUES (81, 8, 3, 1, '60600000', 'Facture', 20, 0, 0), (82, 8, 3, 2, 'FDUPONT', 'Facture', 0, 20, 0), "
                                     "(91, 9, 4, 1, '60600000', 'Avoir', 0, 5, 0), (92, 9, 4, 2, 'FDUPONT', 'Avoir', 5, 0, 0)"));
    kwecompta::TBancCompta::Executer(Banc.Banc().Banc().BaseDossier(),
                                     QStringLiteral("INSERT INTO JOURNAL (JNL_CODE, JNL_LIB, JNL_TYPE, ARBOGED_ID) VALUES (\"PI\", \"Pieces\", \"P\", -1)"));
}

TEST(RecupEcrWeb, LienCarvelRetireEtRetabliDepuisLeMenu)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur);
    AjouterPieces(banc);
    TFormRecupEcrWeb fenetre;
    TRepondeurSuite repondeur({QStringLiteral("Oui"), QStringLiteral("Oui"), QStringLiteral("OK"), QStringLiteral("OK")});
    const auto scenario = QuandVisible(fenetre, [&] {
        ASSERT_EQ(fenetre.Journaux(), (QStringList{QStringLiteral("AC"), QStringLiteral("BQ"), QStringLiteral("PI")}));
        fenetre.TabControlJNL->setCurrentIndex(2);
        QTableWidget* grille = fenetre.DBGridLignes;
        grille->setFocus();
        grille->setCurrentCell(0, 1);
        ASSERT_EQ(fenetre.EcrCodeCourant(), 8);
        EXPECT_EQ(grille->item(0, 10)->text(), QStringLiteral("📄"));
        // The menu opened from the keyboard.
        QContextMenuEvent clavier(QContextMenuEvent::Keyboard, grille->visualRect(grille->currentIndex()).center());
        QApplication::sendEvent(grille->viewport(), &clavier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fenetre.MenuLignes()->isVisible(); }, kwetest::KDelaiGenereuxMs));
        EXPECT_TRUE(fenetre.ActionSupprimerLien->isVisible());
        EXPECT_TRUE(fenetre.ActionSupprimerLien->isEnabled());
        EXPECT_FALSE(fenetre.ActionRetablirLien->isVisible());
        EXPECT_TRUE(fenetre.ActionVisualiserNote->isEnabled());
        EXPECT_FALSE(fenetre.ActionSupprimerTache->isEnabled());
        QTest::keyClick(fenetre.MenuLignes(), Qt::Key_Escape);
        // Ctrl+S removes the link, after the question.
        QTest::keyClick(grille, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(fenetre.FListeSupCarvel, QList<int>{8});
        EXPECT_EQ(grille->item(0, 10)->text(), QStringLiteral("⊘"));
        fenetre.PreparerMenuLignes();
        EXPECT_FALSE(fenetre.ActionSupprimerLien->isVisible());
        EXPECT_TRUE(fenetre.ActionRetablirLien->isVisible());
        fenetre.ActionRetablirLien->trigger();
        EXPECT_TRUE(fenetre.FListeSupCarvel.isEmpty());
        // Entry 9's reference is no basket number.
        grille->setFocus();
        grille->setCurrentCell(2, 1);
        EXPECT_EQ(fenetre.EcrCodeCourant(), 9);
        QTest::keyClick(grille, Qt::Key_D, Qt::ControlModifier);
        // Entry 8 keeps its document and PI has no classification node: refused.
        QTest::mouseClick(fenetre.BitBtnIntegrer, Qt::LeftButton);
        EXPECT_TRUE(fenetre.isVisible());
        QTest::mouseClick(fenetre.BitBtnFermer, Qt::LeftButton);
    });
    EXPECT_FALSE(fenetre.AfficherFeuille());
    ASSERT_EQ(repondeur.Messages.size(), 4) << repondeur.Messages.join(QStringLiteral(" || ")).toStdString();
    EXPECT_EQ(repondeur.Messages[0],
              QStringLiteral("Supprimer le lien avec le document Carvel ? L'écriture sera intégrée sans le lien vers le document."));
    EXPECT_EQ(repondeur.Messages[1], QStringLiteral("Rétablir le lien vers le document Carvel ? "));
    EXPECT_EQ(repondeur.Messages[2], QStringLiteral("La référence Carvel de cette écriture n'est pas valide ! \"PANIERE;abc\""));
    EXPECT_TRUE(repondeur.Messages[3].startsWith(QStringLiteral("L'intégration des écritures de Norvik n'est pas réalisable. \r\n")))
        << repondeur.Messages[3].toStdString();
    EXPECT_TRUE(repondeur.Messages[3].endsWith(QStringLiteral("(Menu Fichier->Paramétrage->Gedorim->Fonctions)")));
}

// A journal created on the web and not yet in the dossier is reviewed like the others, unlocked.
TEST(RecupEcrWeb, JournalCreeSurLeWebPasEncoreDansLeDossier)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancRecup banc(serveur, false);
    TFormRecupEcrWeb fenetre;
    TRepondeurSuite repondeur;
    bool vu = false;
    const auto scenario = QuandVisible(fenetre, [&] {
        vu = true;
        EXPECT_EQ(fenetre.Journaux(), (QStringList{QStringLiteral("AC"), QStringLiteral("BQ")}));
        fenetre.TabControlJNL->setCurrentIndex(1);
        EXPECT_EQ(fenetre.DBGridLignes->rowCount(), 2);
        EXPECT_FALSE(fenetre.LabelJournalBloque->isVisible());
        QTest::mouseClick(fenetre.BitBtnFermer, Qt::LeftButton);
    });
    EXPECT_FALSE(fenetre.AfficherFeuille());
    EXPECT_TRUE(vu);
    EXPECT_TRUE(repondeur.Messages.isEmpty());
}

}   // namespace
