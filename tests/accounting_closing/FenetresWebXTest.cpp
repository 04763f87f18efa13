// The integration progress window and the task note window under a real X server with a window
// manager (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox), driven by xdotool: the error list opened
// by the integration handler closed from the keyboard, and a note typed and saved with Alt+O.
// Screenshots go to the test's output folder.
#include "accounting/web/F_NoteEcr.h"
#include "accounting/web/F_ProgressionRecupEcrWeb.h"
#include "accounting/web/F_RecupEcrWeb.h"

#include "forms/F_Erreurs.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/accounting_closing/BancNoteEcr.h"
#include "tests/accounting_closing/BancRecupEcrWeb.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTableWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

bool ServeurX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty();
}

int Lancer(const QString& Programme, const QStringList& Arguments)
{
    QProcess p;
    p.start(Programme, Arguments);
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(1000);
        return -1;
    }
    return p.exitCode();
}

int Capture(const QString& Nom)
{
    QTest::qWait(300);
    return Lancer(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), kwetest::OutputDir() + QLatin1Char('/') + Nom});
}

// Runs Action once, when Pret says the window it waits for is on the screen and active.
void QuandPret(std::function<bool()> Pret, std::function<void()> Action)
{
    auto* minuterie = new QTimer(qApp);
    minuterie->setInterval(100);
    QObject::connect(minuterie, &QTimer::timeout, minuterie, [minuterie, Pret = std::move(Pret), Action = std::move(Action)] {
        if (!Pret())
            return;
        minuterie->stop();
        minuterie->deleteLater();
        Action();
    });
    minuterie->start();
}

TEST(FenetresWebX, LaListeDErreursDuTraitementFermeeAuClavier)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    TFormProgressionRecupEcrWeb fenetre;
    int lancements = 0;
    int captureListe = -1, captureProgression = -1;
    fenetre.FSurTraitement = [&](QObject*) {
        ++lancements;
        fenetre.SetMaxBarreEcritures(4);
        fenetre.SetPositionBarreEcritures(3);
        fenetre.SetMaxBarreLet(2);
        fenetre.SetPositionBarreLet(1);
        captureProgression = Capture(QStringLiteral("progression-integration-web.png"));
        TFormErreurs liste;
        liste.setWindowTitle(QStringLiteral("Erreurs d'intégration"));
        liste.ListBoxErreurs()->addItem(QStringLiteral("Ecriture 12 : compte 401000 introuvable"));
        QuandPret([&] { return liste.isVisible() && liste.isActiveWindow(); },
                  [&] {
                      captureListe = Capture(QStringLiteral("progression-liste-erreurs.png"));
                      Lancer(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
                  });
        liste.AfficherFeuille();
    };
    QTimer::singleShot(20000, &fenetre, [&] { fenetre.close(); });
    fenetre.Executer();
    EXPECT_EQ(lancements, 1);
    EXPECT_FALSE(fenetre.isVisible());
    EXPECT_EQ(captureProgression, 0);
    EXPECT_EQ(captureListe, 0);
}

TEST(FenetresWebX, UneNoteTapeeEtEnregistreeAvecAltO)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    KWE_EXIGER_MARIADB(serveur);
    kwecompta::TBancNotes banc(serveur);
    TFormNoteEcr fenetre;
    int captures = 0;
    QuandPret([&] { return fenetre.isVisible() && fenetre.isActiveWindow(); },
              [&] {
                  Lancer(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")});
                  Lancer(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                                                     QStringLiteral("Merci de joindre la facture")});
                  (void)QTest::qWaitFor([&] { return fenetre.MemoNote->toPlainText().size() == 27; }, 5000);
                  captures += Capture(QStringLiteral("note-ecriture-tapee.png")) == 0;
                  Lancer(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+o")});
              });
    QTimer::singleShot(30000, &fenetre, [&] { fenetre.close(); });
    EXPECT_TRUE(fenetre.AfficherFeuille(QStringLiteral("Note concernant l'écriture"), 21, 0, nullptr, true));
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT TA_SUJET, TA_NOTE, ECR_CODE FROM TACHE")),
              QStringList{QStringLiteral("Ecriture incorrecte|Merci de joindre la facture|21")});
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT TA_SUJET, TA_NOTE, ECR_CODE FROM TACHE")),
              QStringList{QStringLiteral("Ecriture incorrecte|Merci de joindre la facture|21")});
}

int Touches(const QString& Touches)
{
    return Lancer(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), Touches});
}

int Taper(const QString& Texte)
{
    return Lancer(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), Texte});
}

// The review window as a user drives it: the last entry of journal AC unticked after scrolling
// to its last row, the lines' menu opened with the Menu key, a client note written on entry 3,
// an account typed in the bank tab, BQ's locked entry unselected, "&Intégrer" confirmed.
TEST(FenetresWebX, RevueDesDonneesWebAuClavier)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    KWE_EXIGER_MARIADB(serveur);
    kwerecup::TBancRecup banc(serveur);
    TFormRecupEcrWeb fenetre;
    fenetre.resize(1000, 640);
    kwecomptax::TBoiteVue confirmation;
    int captures = 0;
    bool menuVu = false, noteVue = false;
    QuandPret([&] { return fenetre.isVisible() && fenetre.isActiveWindow(); },
              [&] {
                  QTableWidget* grille = fenetre.DBGridLignes;
                  grille->setFocus();
                  grille->setCurrentCell(0, 1);
                  Touches(QStringLiteral("ctrl+End"));
                  QTest::qWait(200);
                  Touches(QStringLiteral("space"));
                  QTest::qWait(200);
                  EXPECT_FALSE(fenetre.FListeEcr.contains(7));
                  captures += Capture(QStringLiteral("revue-web-derniere-ligne.png")) == 0;
                  Touches(QStringLiteral("Menu"));
                  menuVu = QTest::qWaitFor([&] { return fenetre.MenuLignes()->isVisible(); }, 3000);
                  captures += Capture(QStringLiteral("revue-web-menu.png")) == 0;
                  Touches(QStringLiteral("Escape"));
                  // Entry 3 (account of the wrong length) gets a client note.
                  grille->setFocus();
                  grille->setCurrentCell(4, 1);
                  QTest::qWait(100);
                  QuandPret([&] { return QApplication::activeModalWidget() && QApplication::activeModalWidget()->objectName() == QStringLiteral("FormNoteEcr"); },
                            [&] {
                                Touches(QStringLiteral("Tab"));
                                Taper(QStringLiteral("Le compte 601 est incomplet"));
                                noteVue = Capture(QStringLiteral("revue-web-note.png")) == 0;
                                Touches(QStringLiteral("alt+o"));
                            });
                  const QPoint centre = fenetre.BitBtnTache->mapToGlobal(fenetre.BitBtnTache->rect().center());
                  Lancer(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                                                     QStringLiteral("click"), QStringLiteral("1")});
                  QTest::qWaitFor([&] { return fenetre.FListeEcrTache.contains(3); }, 8000);
                  // An account typed on the first line of statement 7.
                  fenetre.PageControl->setCurrentWidget(fenetre.TabSheetKweBanque);
                  fenetre.DBGridKweBanque->setFocus();
                  fenetre.DBGridKweBanque->setCurrentCell(1, 7);
                  QTest::qWait(200);
                  Taper(QStringLiteral("51200000"));
                  Touches(QStringLiteral("Return"));
                  QTest::qWait(300);
                  captures += Capture(QStringLiteral("revue-web-banque.png")) == 0;
                  // BQ's locked entry unselected, then the integration confirmed.
                  fenetre.PageControl->setCurrentWidget(fenetre.TabSheetJNL);
                  fenetre.TabControlJNL->setCurrentIndex(1);
                  fenetre.DBGridLignes->setFocus();
                  QTest::qWait(200);
                  Touches(QStringLiteral("alt+d"));
                  QTest::qWait(200);
                  kwecomptax::RepondreAuClavier(confirmation, kwetest::OutputDir() + QStringLiteral("/revue-web-confirmation.png"),
                                                QStringLiteral("alt+o"));
                  Touches(QStringLiteral("alt+i"));
              });
    QTimer::singleShot(60000, &fenetre, [&] { fenetre.close(); });
    EXPECT_TRUE(fenetre.AfficherFeuille());
    EXPECT_TRUE(menuVu);
    EXPECT_TRUE(noteVue);
    EXPECT_EQ(captures, 3);
    EXPECT_EQ(fenetre.FListeEcr, QList<int>{1});
    EXPECT_EQ(fenetre.FListeEcrTache, QList<int>{3});
    EXPECT_TRUE(confirmation.Texte.startsWith(QStringLiteral("Cette opération va : \r\n- récupérer 1 écriture(s) sélectionnée(s)")))
        << confirmation.Texte.toStdString();
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT TA_NOTE, ECR_CODE FROM TACHE WHERE ECR_CODE = 3")),
              QStringList{QStringLiteral("Le compte 601 est incomplet|3")});
    auto compte = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"), QStringLiteral("SELECT KWE_CPT FROM TMP_RECUP_KWE_BANQUE WHERE KWE_LI_CODE = 1"));
    EXPECT_EQ(compte->Fields()[0]->AsString(), QStringLiteral("51200000"));
}

// The panels of the review window as a user sees them: the arrow taking the next entry, the
// analytic lines of entry 1's first line, the account the client changed with its value on
// green.
TEST(FenetresWebX, RevuePanneauxAnalytiqueEtCompte)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    KWE_EXIGER_MARIADB(serveur);
    kwerecup::TBancRecup banc(serveur);
    TFormRecupEcrWeb fenetre;
    fenetre.resize(1000, 640);
    int captures = 0, apresFleche = -1;
    bool analytique = false, compte = false;
    QuandPret([&] { return fenetre.isVisible() && fenetre.isActiveWindow(); },
              [&] {
                  fenetre.DBGridLignes->setFocus();
                  fenetre.DBGridLignes->setCurrentCell(0, 1);
                  QTest::qWait(200);
                  analytique = fenetre.PanelAnalytique->isVisible();
                  captures += Capture(QStringLiteral("revue-web-analytique.png")) == 0;
                  Touches(QStringLiteral("Down"));
                  QTest::qWait(200);
                  apresFleche = fenetre.DBGridLignes->currentRow();
                  fenetre.PageControl->setCurrentWidget(fenetre.TabSheetComptes);
                  fenetre.TreeViewComptes->setFocus();
                  fenetre.TreeViewComptes->setCurrentItem(fenetre.TreeViewComptes->topLevelItem(0)->child(0));
                  QTest::qWait(200);
                  compte = fenetre.PanelCompte->isVisible();
                  captures += Capture(QStringLiteral("revue-web-compte.png")) == 0;
                  Touches(QStringLiteral("alt+f"));
              });
    QTimer::singleShot(30000, &fenetre, [&] { fenetre.close(); });
    EXPECT_FALSE(fenetre.AfficherFeuille());
    EXPECT_EQ(captures, 2);
    EXPECT_EQ(apresFleche, 2);
    EXPECT_TRUE(analytique);
    EXPECT_TRUE(compte);
}

// A label the client typed with HTML in it, shown in the account panel as the characters typed.
TEST(FenetresWebX, RevuePanneauCompteEnTexteBrut)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    KWE_EXIGER_MARIADB(serveur);
    kwerecup::TBancRecup banc(serveur);
    banc.Copie().Brut(QStringLiteral("UPDATE COMPTE SET CPT_LIB = '<b>Dupont</b> <i>et</i> <u>fils</u>' WHERE CPT_CODE = '401DUPONT'"));
    TFormRecupEcrWeb fenetre;
    fenetre.resize(1000, 640);
    int captures = 0;
    QString vu;
    QuandPret([&] { return fenetre.isVisible() && fenetre.isActiveWindow(); },
              [&] {
                  fenetre.PageControl->setCurrentWidget(fenetre.TabSheetComptes);
                  fenetre.TreeViewComptes->setFocus();
                  fenetre.TreeViewComptes->setCurrentItem(fenetre.TreeViewComptes->topLevelItem(0)->child(0));
                  QTest::qWait(200);
                  vu = fenetre.ValeurCompte(QStringLiteral("CPT_LIB"))->text();
                  captures += Capture(QStringLiteral("revue-web-compte-texte-brut.png")) == 0;
                  Touches(QStringLiteral("alt+f"));
              });
    QTimer::singleShot(30000, &fenetre, [&] { fenetre.close(); });
    EXPECT_FALSE(fenetre.AfficherFeuille());
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(vu, QStringLiteral("<b>Dupont</b> <i>et</i> <u>fils</u>"));
}

}   // namespace
