// The integration progress window, the task note window and the review window under a real X
// server with a window manager (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox), driven by xdotool:
// the error list opened by the integration handler closed from the keyboard, the progress window
// kept open while its run goes on, a note typed and saved with Alt+O, each journal's tab clicked,
// the loading under its waiting window, an error of a handler shown in a box. Screenshots go to
// the test's output folder.
#include "accounting/web/F_NoteEcr.h"
#include "accounting/web/F_ProgressionRecupEcrWeb.h"
#include "accounting/web/F_RecupEcrWeb.h"

#include "data/noyau/U_KWEBdd.h"
#include "forms/F_Attente.h"
#include "forms/F_Erreurs.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/ui/Application.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/accounting_closing/BancNoteEcr.h"
#include "tests/accounting_closing/BancRecupEcrWeb.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QHeaderView>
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
    if (!p.waitForFinished(kwetest::KDelaiGenereuxMs)) {
        p.kill();
        p.waitForFinished(1000);
        return -1;
    }
    return p.exitCode();
}

int Capture(const QString& Nom)
{
    return kwetest::CaptureEcran(Nom);
}

// A scenario of one step (the shared runner): Action once Pret says the window it waits for is on
// the screen and active; its guard fails the test and closes the windows left open.
std::unique_ptr<kwetest::TScenarioX> QuandPret(const QString& Nom, std::function<bool()> Pret, std::function<void()> Action)
{
    return std::make_unique<kwetest::TScenarioX>(Nom, std::vector<kwetest::TEtapeX>{{Nom, std::move(Pret), std::move(Action)}});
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
        const auto scenario = QuandPret(QStringLiteral("the error list active, then Escape"),
                                        [&] { return liste.isVisible() && liste.isActiveWindow(); },
                                        [&] {
                                            captureListe = Capture(QStringLiteral("progression-liste-erreurs.png"));
                                            Lancer(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
                                        });
        liste.AfficherFeuille();
        EXPECT_TRUE(scenario->Reussi());
    };
    kwetest::TScenarioX garde(QStringLiteral("progression-liste-erreurs"), {});
    fenetre.Executer();
    EXPECT_TRUE(garde.Reussi());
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
    const auto scenario = QuandPret(QStringLiteral("the note window active, then the note typed"),
                                    [&] { return fenetre.isVisible() && fenetre.isActiveWindow(); },
              [&] {
                  Lancer(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")});
                  Lancer(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                                                     QStringLiteral("Merci de joindre la facture")});
                  (void)QTest::qWaitFor([&] { return fenetre.MemoNote->toPlainText().size() == 27; }, 5000);
                  captures += Capture(QStringLiteral("note-ecriture-tapee.png")) == 0;
                  Lancer(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+o")});
              });
    EXPECT_TRUE(fenetre.AfficherFeuille(QStringLiteral("Note concernant l'écriture"), 21, 0, nullptr, true));
    EXPECT_TRUE(scenario->Reussi());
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
    const auto scenario = QuandPret(QStringLiteral("the review window active"), [&] { return fenetre.isVisible() && fenetre.isActiveWindow(); },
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
                  const auto note = QuandPret(QStringLiteral("the note window, then the note typed"),
                            [&] { return QApplication::activeModalWidget() && QApplication::activeModalWidget()->objectName() == QStringLiteral("FormNoteEcr"); },
                            [&] {
                                Touches(QStringLiteral("Tab"));
                                Taper(QStringLiteral("Le compte 601 est incomplet"));
                                noteVue = Capture(QStringLiteral("revue-web-note.png")) == 0;
                                Touches(QStringLiteral("alt+o"));
                            });
                  const QPoint centre = fenetre.BitBtnTache->mapToGlobal(fenetre.BitBtnTache->rect().center());
                  Lancer(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                                                     QStringLiteral("click"), QStringLiteral("1")});
                  EXPECT_TRUE(note->Attendre());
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
    EXPECT_TRUE(fenetre.AfficherFeuille());
    EXPECT_TRUE(scenario->Reussi());
    EXPECT_TRUE(confirmation.Attendre());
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
    const auto scenario = QuandPret(QStringLiteral("the review window active"), [&] { return fenetre.isVisible() && fenetre.isActiveWindow(); },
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
    EXPECT_FALSE(fenetre.AfficherFeuille());
    EXPECT_TRUE(scenario->Reussi());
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
    const auto scenario = QuandPret(QStringLiteral("the review window active"), [&] { return fenetre.isVisible() && fenetre.isActiveWindow(); },
              [&] {
                  fenetre.PageControl->setCurrentWidget(fenetre.TabSheetComptes);
                  fenetre.TreeViewComptes->setFocus();
                  fenetre.TreeViewComptes->setCurrentItem(fenetre.TreeViewComptes->topLevelItem(0)->child(0));
                  QTest::qWait(200);
                  vu = fenetre.ValeurCompte(QStringLiteral("CPT_LIB"))->text();
                  captures += Capture(QStringLiteral("revue-web-compte-texte-brut.png")) == 0;
                  Touches(QStringLiteral("alt+f"));
              });
    EXPECT_FALSE(fenetre.AfficherFeuille());
    EXPECT_TRUE(scenario->Reussi());
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(vu, QStringLiteral("<b>Dupont</b> <i>et</i> <u>fils</u>"));
}

// A left click at Point inside W.
int Cliquer(const QWidget* W, QPoint Point)
{
    const QPoint p = W->mapToGlobal(Point);
    return Lancer(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// The review window over the fixture's web copy, at the size a user gives it.
class RevueWebX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ServeurX())
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
        KWE_EXIGER_MARIADB(serveur);
        FBanc = std::make_unique<kwerecup::TBancRecup>(serveur);
    }
    // Shows the window (made now, after what the test changed in the copy) and runs Etapes once it
    // is on the screen and active; the scenario's guard closes the window left open and fails the
    // test. AfficherFeuille's result.
    bool Revoir(std::function<void(TFormRecupEcrWeb&)> Etapes)
    {
        FFenetre = std::make_unique<TFormRecupEcrWeb>();
        TFormRecupEcrWeb& f = *FFenetre;
        f.resize(1000, 640);
        const auto scenario = QuandPret(QStringLiteral("the review window active"), [&f] { return f.isVisible() && f.isActiveWindow(); },
                                        [&f, Etapes = std::move(Etapes)] { Etapes(f); });
        const bool r = f.AfficherFeuille();
        EXPECT_TRUE(scenario->Reussi());
        return r;
    }
    std::unique_ptr<kwerecup::TBancRecup> FBanc;
    std::unique_ptr<TFormRecupEcrWeb> FFenetre;
};

// The lines the grid shows: the piece of each row.
QStringList PiecesAffichees(const QTableWidget* Grille)
{
    QStringList p;
    for (int r = 0; r < Grille->rowCount(); ++r)
        p << (Grille->item(r, 2) ? Grille->item(r, 2)->text() : QString());
    return p;
}

// The journal bar clicked where each tab is drawn: AC, BQ and VT (its task done) each show their own
// lines; Shift+Tab from the lines reaches the bar, whose right arrow then takes BQ.
struct CasJournalClique {
    const char* Nom;
    QStringList Pieces;
};
KWE_CAS_NOMME(CasJournalClique, Nom)

TEST_F(RevueWebX, ChaqueJournalCliqueMontreSesLignes)
{
    FBanc->Copie().Brut(QStringLiteral("UPDATE TACHE SET TA_TERMINE = 1 WHERE ECR_CODE = 5"));
    const std::vector<CasJournalClique> cas{
        {"AC", {QStringLiteral("P1"), QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P2"), QStringLiteral("P3"),
                QStringLiteral("P3"), QStringLiteral("P7"), QStringLiteral("P7")}},
        {"BQ", {QStringLiteral("P6"), QStringLiteral("P6")}},
        {"VT", {QStringLiteral("P5"), QStringLiteral("P5")}},
    };
    std::vector<std::pair<QString, QStringList>> vus;
    int captures = 0, hauteurBarre = -1, hauteurVoulue = -1;
    QString apresFleche;
    QStringList lignesApresFleche;
    EXPECT_FALSE(Revoir([&](TFormRecupEcrWeb& fenetre) {
        QTabBar* barre = fenetre.TabControlJNL;
        hauteurBarre = barre->height();
        hauteurVoulue = barre->sizeHint().height();
        // From the last tab to the first, so that each click changes the journal.
        for (int i = barre->count() - 1; i >= 0; --i) {
            Cliquer(barre, barre->tabRect(i).center());
            QTest::qWaitFor([&] { return barre->currentIndex() == i; }, 10000);
            QTest::qWait(100);
            vus.insert(vus.begin(), {fenetre.JournalCourant(), PiecesAffichees(fenetre.DBGridLignes)});
            captures += Capture(QStringLiteral("revue-web-journal-%1.png").arg(i)) == 0;
        }
        fenetre.DBGridLignes->setFocus();
        QTest::qWait(100);
        Touches(QStringLiteral("shift+Tab"));
        Touches(QStringLiteral("Right"));
        QTest::qWaitFor([&] { return fenetre.JournalCourant() == QStringLiteral("BQ"); }, 10000);
        QTest::qWait(100);
        apresFleche = fenetre.JournalCourant();
        lignesApresFleche = PiecesAffichees(fenetre.DBGridLignes);
        Touches(QStringLiteral("alt+f"));
    }));
    EXPECT_EQ(hauteurBarre, hauteurVoulue);
    EXPECT_EQ(captures, int(cas.size()));
    ASSERT_EQ(vus.size(), cas.size());
    for (size_t i = 0; i < cas.size(); ++i) {
        EXPECT_EQ(vus[i].first, QString::fromLatin1(cas[i].Nom)) << cas[i].Nom;
        EXPECT_EQ(vus[i].second, cas[i].Pieces) << cas[i].Nom;
    }
    EXPECT_EQ(apresFleche, QStringLiteral("BQ"));
    EXPECT_EQ(lignesApresFleche, cas[1].Pieces);
}

// The review window loads 2,000 more web entries of journal OD under its waiting window: "Patientez"
// shows each step ("Chargement en cours...", the client tasks, the entries) before the window opens
// with every journal's tab.
TEST_F(RevueWebX, LeChargementSeFaitSousLaFenetreDAttente)
{
    const int nombre = 2000;
    FBanc->Copie().Brut(QStringLiteral("INSERT INTO JOURNAL (JNL_CODE, JNL_LIB, JNL_TYPE) VALUES ('OD', 'Operations', 'O')"));
    QStringList ecritures, lignes;
    for (int e = 1000; e < 1000 + nombre; ++e) {
        ecritures << QStringLiteral("(%1, 2024, 6, 'OD', 0, 0, '', '')").arg(e);
        lignes << QStringLiteral("(%1, %2, 1, 1, 'O%2', '60600000', 'Achat', 10, 0, 0)").arg(2 * e).arg(e)
               << QStringLiteral("(%1, %2, 1, 2, 'O%2', '40100000', 'Achat', 0, 10, 0)").arg(2 * e + 1).arg(e);
    }
    FBanc->Copie().Brut(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_CODE_MDB, ECR_EXT, ECR_GED, ECR_NOTE) VALUES ")
                      + ecritures.join(QStringLiteral(", ")));
    FBanc->Copie().Brut(QStringLiteral("INSERT INTO LIGNE_ECRITURE (LE_CODE, ECR_CODE, LE_JOUR, LE_ORDRE, LE_PIECE, CPT_CODE, LE_LIB, LE_DEB_PIV, "
                                     "LE_CRE_PIV, LE_LETP1) VALUES ")
                      + lignes.join(QStringLiteral(", ")));
    // What the waiting window shows, as drawn on the screen.
    struct TAffiche : QObject {
        QStringList Textes;
        QString Titre;
        int Capture = -1;
        bool ACapturer = false;
        bool eventFilter(QObject* Objet, QEvent* Evenement) override
        {
            if (Evenement->type() == QEvent::Paint && Objet->objectName() == QStringLiteral("LabelAttente")) {
                auto* label = static_cast<QLabel*>(Objet);
                if (Textes.isEmpty() || Textes.back() != label->text())
                    Textes << label->text();
                Titre = label->window()->windowTitle();
                ACapturer = Capture < 0 && label->text() == QStringLiteral("Chargement des écritures...");
            } else if (ACapturer && Evenement->type() != QEvent::Paint && Evenement->type() != QEvent::UpdateRequest) {
                // The next event after the drawing: what was drawn has reached the screen.
                ACapturer = false;
                Capture = ::Capture(QStringLiteral("revue-web-chargement.png"));
            }
            return false;
        }
    } affiche;
    qApp->installEventFilter(&affiche);
    QStringList journaux;
    int captureRevue = -1;
    EXPECT_FALSE(Revoir([&](TFormRecupEcrWeb& fenetre) {
        qApp->removeEventFilter(&affiche);
        journaux = fenetre.Journaux();
        captureRevue = Capture(QStringLiteral("revue-web-apres-chargement.png"));
        Touches(QStringLiteral("alt+f"));
    }));
    qApp->removeEventFilter(&affiche);
    EXPECT_EQ(affiche.Titre, QStringLiteral("Patientez"));
    EXPECT_EQ(affiche.Textes, (QStringList{QStringLiteral("Chargement en cours..."), QStringLiteral("Chargement des taches clientes..."),
                                           QStringLiteral("Chargement des écritures...")}));
    EXPECT_EQ(affiche.Capture, 0);
    EXPECT_EQ(captureRevue, 0);
    EXPECT_EQ(journaux, (QStringList{QStringLiteral("AC"), QStringLiteral("BQ"), QStringLiteral("OD")}));
    EXPECT_EQ(FFenetre->FListeEcr.size(), nombre + 3);
}

// The window manager's two ways of closing the progress window, tried while the integration runs:
// the window stays on the screen, the run ends, then the window closes by itself.
struct CasFermetureProgression {
    const char* Nom;
    std::function<void(TFormProgressionRecupEcrWeb&)> Fermer;
};
KWE_CAS_NOMME(CasFermetureProgression, Nom)

TEST(FenetresWebX, LaProgressionResteOuvertePendantLIntegration)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    const std::vector<CasFermetureProgression> cas{
        {"alt_f4", [](TFormProgressionRecupEcrWeb&) { Touches(QStringLiteral("alt+F4")); }},
        {"bouton_de_la_barre_de_titre",
         [](TFormProgressionRecupEcrWeb& Fenetre) {
             // The close button is the last one of openbox's title bar, at its right end.
             const QRect cadre = Fenetre.frameGeometry();
             const int hauteurTitre = Fenetre.geometry().top() - cadre.top();
             Lancer(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(cadre.right() - hauteurTitre / 2),
                                                QString::number(cadre.top() + hauteurTitre / 2), QStringLiteral("click"), QStringLiteral("1")});
         }},
    };
    for (const CasFermetureProgression& c : cas) {
        TFormProgressionRecupEcrWeb fenetre;
        int lancements = 0, fin = -1;
        bool visiblePendant = false;
        fenetre.FSurTraitement = [&](QObject*) {
            ++lancements;
            fenetre.SetMaxBarreEcritures(10);
            (void)QTest::qWaitFor([&] { return fenetre.isActiveWindow(); }, 5000);
            c.Fermer(fenetre);
            // The run goes on, letting the window system's events in at each step.
            for (int i = 1; i <= 10; ++i) {
                QTest::qWait(100);
                fenetre.SetPositionBarreEcritures(i);
            }
            visiblePendant = fenetre.isVisible();
            Capture(QStringLiteral("progression-fermeture-%1.png").arg(QString::fromLatin1(c.Nom)));
            fin = fenetre.PositionBarreEcritures();
        };
        kwetest::TScenarioX garde(QStringLiteral("progression-fermeture"), {});
        fenetre.Executer();
        EXPECT_TRUE(garde.Reussi()) << c.Nom;
        EXPECT_EQ(lancements, 1) << c.Nom;
        EXPECT_TRUE(visiblePendant) << c.Nom;
        EXPECT_EQ(fin, 10) << c.Nom;
        EXPECT_FALSE(fenetre.isVisible()) << c.Nom;
    }
}

// A database error raised while the bank tab takes a typed account (its table of bank lines gone
// under it) reaches the user in the error box, and the window goes on: the journal tabs still
// answer and "&Fermer" closes it.
TEST_F(RevueWebX, UneErreurDeLaBaseDansUnGestionnaireEstAfficheeEtLaFenetreContinue)
{
    // The program's display of what escapes a handler, given back at the end.
    struct TAffichage {
        TSurExceptionApplication Ancien = DefinirSurExceptionApplication(&AfficherErreurNonTraitee);
        ~TAffichage() { DefinirSurExceptionApplication(std::move(Ancien)); }
    } affichage;
    // Every error box is noted and answered with Return. Qt commits the editor again when a box
    // takes the focus from it, so the same error may come twice.
    QStringList erreurs;
    int captureErreur = -1;
    QPointer<QMessageBox> repondue;
    QTimer repondeur;
    repondeur.setInterval(100);
    QObject::connect(&repondeur, &QTimer::timeout, [&] {
        auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!boite || boite == repondue || !boite->isVisible() || !boite->isActiveWindow() || !kwetest::TScenarioX::FocusClavierSur(*boite))
            return;
        repondue = boite;
        erreurs << boite->text();
        if (captureErreur < 0)
            captureErreur = Capture(QStringLiteral("revue-web-erreur-base.png"));
        Touches(QStringLiteral("Return"));
    });
    QString journal;
    EXPECT_FALSE(Revoir([&](TFormRecupEcrWeb& fenetre) {
        fenetre.PageControl->setCurrentWidget(fenetre.TabSheetKweBanque);
        fenetre.DBGridKweBanque->setFocus();
        fenetre.DBGridKweBanque->setCurrentCell(1, 7);
        QTest::qWait(200);
        KWEBdd::DetruireTableTemp(QStringLiteral("DB_TEMP"), TFormRecupEcrWeb::KTableTemp);
        repondeur.start();
        Taper(QStringLiteral("51200000"));
        Touches(QStringLiteral("Return"));
        (void)QTest::qWaitFor(
            [&] {
                const QWidget* modale = QApplication::activeModalWidget();
                return !erreurs.isEmpty() && !(modale && modale->inherits("QMessageBox"));
            },
            8000);
        QTest::qWait(500);
        fenetre.PageControl->setCurrentWidget(fenetre.TabSheetJNL);
        QTest::qWait(200);
        Cliquer(fenetre.TabControlJNL, fenetre.TabControlJNL->tabRect(1).center());
        QTest::qWait(300);
        journal = fenetre.JournalCourant();
        Capture(QStringLiteral("revue-web-apres-erreur.png"));
        repondeur.stop();
        Touches(QStringLiteral("alt+f"));
    }));
    ASSERT_FALSE(erreurs.isEmpty());
    for (const QString& e : erreurs)
        EXPECT_TRUE(e.contains(QStringLiteral("TMP_RECUP_KWE_BANQUE"), Qt::CaseInsensitive)) << e.toStdString();
    EXPECT_EQ(captureErreur, 0);
    EXPECT_EQ(journal, QStringLiteral("BQ"));
}

// The bank tab's titles whole on the screen ("Libellé complémentaire" was cut on both sides), and
// Tab leaving each grid of the review window for the control after it instead of walking its cells.
TEST_F(RevueWebX, TitresEntiersEtTabQuitteLesGrilles)
{
    QStringList titresCoupes;
    struct TSortie {
        const char* Grille;
        QString Focus;   // the widget Tab led to
    };
    std::vector<TSortie> sorties{{"DBGridLignes", {}}, {"DBGridSupEcr", {}}, {"DBGridKweBanque", {}}};
    EXPECT_FALSE(Revoir([&](TFormRecupEcrWeb& fenetre) {
        for (TSortie& s : sorties) {
            auto* grille = fenetre.findChild<QTableWidget*>(QString::fromLatin1(s.Grille));
            fenetre.PageControl->setCurrentWidget(grille->parentWidget());
            grille->setFocus();
            grille->setCurrentCell(0, 1);
            QTest::qWait(200);
            Touches(QStringLiteral("Tab"));
            QTest::qWait(200);
            s.Focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            if (grille == fenetre.DBGridKweBanque) {
                const QHeaderView* titres = grille->horizontalHeader();
                for (int c = 0; c < grille->columnCount(); ++c)
                    if (titres->sectionSize(c) < titres->sectionSizeHint(c))
                        titresCoupes << grille->horizontalHeaderItem(c)->text();
                Capture(QStringLiteral("revue-web-titres-banque.png"));
            }
        }
        Touches(QStringLiteral("alt+f"));
    }));
    EXPECT_EQ(titresCoupes, QStringList{});
    EXPECT_EQ(sorties[0].Focus, QStringLiteral("BitBtnSelectJournal"));
    EXPECT_EQ(sorties[1].Focus, QStringLiteral("BitBtnIntegrer"));
    EXPECT_EQ(sorties[2].Focus, QStringLiteral("BitBtnRetransmettre"));
}

}   // namespace
