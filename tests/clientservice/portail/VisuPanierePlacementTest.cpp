// The basket viewer keeps its placement as the other data windows do: in each of its three modes,
// the position, size, state and list-panel width the user left at closing (Escape, "&Fermer" or
// the close box) are saved under the windows' registry root and restored at the next opening. The
// window (1008 x 661) is larger than the offscreen platform's default screen, where any position
// would be refused as off-screen: each case runs again in a process of its own on a 1366 x 768
// screen.
#include "clientservice/portail/F_VisuPanierePDF.h"
#include "core/U_KWERegistre.h"
#include "tests/clientservice/portail/BancVisuPaniere.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using carvel::TFormVisuPanierePDF;
using carvel::TModeAffichage;

namespace {

const QString KClePlacementVisu = QStringLiteral("Software\\MERIL-TASKA\\Global\\Fenetres\\FormVisuPanierePDF");

// How the user leaves the window.
enum class TSortieVisu { Echap, EchapDansLeZoom, BoutonFermer, CaseFermeture };

struct CasPlacementVisu {
    const char* Nom;
    TModeAffichage Mode;
    bool Maximisee;
    TSortieVisu Sortie;
};
KWE_CAS_NOMME(CasPlacementVisu, Nom)

QString LirePlacementVisu(const QString& Nom, const QString& Sous = QString())
{
    return KWERegistre::Lire(HKEY_CURRENT_USER, Sous.isEmpty() ? KClePlacementVisu : KClePlacementVisu + QLatin1Char('\\') + Sous, Nom);
}

// What a session leaves on screen, read once the window shows.
struct TPlacementVu {
    QRect Geometrie;
    bool Maximisee = false;
    int LargeurListe = 0;
};

class VisuPanierePlacement : public BancVisuPaniereTest, public ::testing::WithParamInterface<CasPlacementVisu> {
protected:
    void SetUp() override
    {
        BancVisuPaniereTest::SetUp();
        Portail->AjouterType({1, "Factures d'achat", "_TYPE_FACTURES_ACHAT", true});
        for (int i = 1; i <= 3; ++i)
            Portail->AjouterDocument({100 + i, 1, QStringLiteral("Facture %1.pdf").arg(i), "", false,
                                      kwetest::PdfVisuPaniere(QStringLiteral("Facture %1").arg(i)), {}});
    }

    // Opens a new window in the row's mode, runs Action once it shows, and answers AfficherFeuille.
    int Session(const std::function<void(TFormVisuPanierePDF&)>& Action)
    {
        TFormVisuPanierePDF fenetre;
        fenetre.SetDocIDAVisu(102);
        bool fait = false;
        QTimer guet;
        guet.setInterval(20);
        QObject::connect(&guet, &QTimer::timeout, &fenetre, [&] {
            if (fait || !fenetre.isVisible() || !QTest::qWaitForWindowExposed(&fenetre))
                return;
            fait = true;
            guet.stop();
            Action(fenetre);
        });
        guet.start();
        const int resultat = fenetre.AfficherFeuille(1, nullptr, GetParam().Mode);
        if (GetParam().Mode == TModeAffichage::maDefaut)
            for (int i = 0; i < 250 && fenetre.isVisible(); ++i)
                QTest::qWait(20);
        EXPECT_TRUE(fait);
        EXPECT_FALSE(fenetre.isVisible()) << "the window did not close";
        // Every road out went through the window's close handling, which forgets the document.
        EXPECT_EQ(fenetre.DocIDAVisu(), -1);
        return resultat;
    }
};

TEST_P(VisuPanierePlacement, SauveeALaFermetureRestaureeALOuverture)
{
    const CasPlacementVisu& c = GetParam();
    const QString ecran = Temp.filePath(QStringLiteral("ecran.json"));
    kwetest::WriteFile(ecran, "{\"screens\":[{\"name\":\"Ecran\",\"x\":0,\"y\":0,\"width\":1366,\"height\":768,"
                              "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + ecran.toLocal8Bit());
    KWE_TEST_ISOLE();
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768));

    // A width of the list that an earlier session left: kept while the list is not shown.
    KWERegistre::Ecrire(HKEY_CURRENT_USER, KClePlacementVisu + QStringLiteral("\\PanelGauche"), QStringLiteral("Width"),
                        QStringLiteral("231"));
    const QRect voulue(60, 40, 900, 600);
    int largeurListe = 0;
    const int resultat = Session([&](TFormVisuPanierePDF& f) {
        f.setGeometry(voulue);
        QTest::qWait(50);
        if (f.PanelGauche->isVisible()) {
            // The splitter's handle dragged 90 pixels to the left (the line follows the mouse
            // and the panels take their sizes at the release).
            auto* separateur = qobject_cast<QSplitter*>(f.PanelGauche->parentWidget());
            QWidget* poignee = separateur->handle(1);
            const QPoint milieu = poignee->rect().center();
            QTest::mousePress(poignee, Qt::LeftButton, {}, milieu);
            QTest::mouseMove(poignee, milieu - QPoint(45, 0));
            QTest::mouseMove(poignee, milieu - QPoint(90, 0));
            QTest::mouseRelease(poignee, Qt::LeftButton, {}, milieu - QPoint(90, 0));
            largeurListe = f.PanelGauche->width();
        }
        if (c.Maximisee) {
            f.setWindowState(Qt::WindowMaximized);
            QTest::qWait(50);
        }
        switch (c.Sortie) {
        case TSortieVisu::Echap: {
            // From the list when it shows, else from what holds the focus.
            if (f.ListBoxDocuments->isVisible())
                f.ListBoxDocuments->setFocus();
            QWidget* cible = f.focusWidget() ? f.focusWidget() : &f;
            QTest::keyClick(cible, Qt::Key_Escape);
            break;
        }
        case TSortieVisu::EchapDansLeZoom:
            f.ComboBoxPourcentage->lineEdit()->setFocus();
            QTest::keyClick(f.ComboBoxPourcentage->lineEdit(), Qt::Key_Escape);
            break;
        case TSortieVisu::BoutonFermer: QTest::mouseClick(f.XPBitBtnFermer, Qt::LeftButton); break;
        case TSortieVisu::CaseFermeture: f.close(); break;
        }
    });
    if (c.Mode != TModeAffichage::maDefaut)
        EXPECT_EQ(resultat, int(mrCancel));

    // What the registry holds: the normal placement unless maximised, the state, the list width.
    if (c.Maximisee) {
        EXPECT_EQ(LirePlacementVisu(QStringLiteral("WindowState")), QStringLiteral("2"));
    } else {
        EXPECT_EQ(LirePlacementVisu(QStringLiteral("WindowState")), QStringLiteral("0"));
        EXPECT_EQ(LirePlacementVisu(QStringLiteral("Left")), QString::number(voulue.x()));
        EXPECT_EQ(LirePlacementVisu(QStringLiteral("Top")), QString::number(voulue.y()));
        EXPECT_EQ(LirePlacementVisu(QStringLiteral("Width")), QString::number(voulue.width()));
        EXPECT_EQ(LirePlacementVisu(QStringLiteral("Height")), QString::number(voulue.height()));
    }
    if (c.Mode == TModeAffichage::maVisualiserDoc) {
        EXPECT_EQ(LirePlacementVisu(QStringLiteral("Width"), QStringLiteral("PanelGauche")), QStringLiteral("231"));
    } else {
        EXPECT_NE(largeurListe, 0);
        EXPECT_LT(largeurListe, 272 - 45) << "the drag did not move the splitter";
        EXPECT_EQ(LirePlacementVisu(QStringLiteral("Width"), QStringLiteral("PanelGauche")), QString::number(largeurListe));
    }

    // The next opening shows the window where it was left.
    TPlacementVu vu;
    Session([&](TFormVisuPanierePDF& f) {
        QTest::qWait(50);
        vu = {f.geometry(), bool(f.windowState() & Qt::WindowMaximized), f.PanelGauche->width()};
        f.close();
    });
    EXPECT_EQ(vu.Maximisee, c.Maximisee);
    if (!c.Maximisee)
        EXPECT_EQ(vu.Geometrie, voulue);
    if (c.Mode != TModeAffichage::maVisualiserDoc)
        EXPECT_EQ(vu.LargeurListe, largeurListe);
}

const CasPlacementVisu KCasPlacementVisu[] = {
    {"ListeFermeeParEchap", TModeAffichage::maDefaut, false, TSortieVisu::Echap},
    {"ListeMaximiseeFermeeParSonBouton", TModeAffichage::maDefaut, true, TSortieVisu::BoutonFermer},
    {"ListeFermeeParEchapDansLeZoom", TModeAffichage::maDefaut, false, TSortieVisu::EchapDansLeZoom},
    {"LienAnnuleParEchap", TModeAffichage::maAjouterLien, false, TSortieVisu::Echap},
    {"LienMaximiseFermeParLaCase", TModeAffichage::maAjouterLien, true, TSortieVisu::CaseFermeture},
    {"DocumentSeulFermeParLaCase", TModeAffichage::maVisualiserDoc, false, TSortieVisu::CaseFermeture},
    {"DocumentSeulFermeParEchap", TModeAffichage::maVisualiserDoc, false, TSortieVisu::Echap},
};
INSTANTIATE_TEST_SUITE_P(Modes, VisuPanierePlacement, ::testing::ValuesIn(KCasPlacementVisu), kwetest::NomDuCas());

// Under a real X server with a window manager (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox): the
// window moved and resized by the window manager, closed by Escape typed on the keyboard, opens
// again where it was left, with the list as wide as it was left.
class VisuPanierePlacementX : public BancVisuPaniereTest {};

TEST_F(VisuPanierePlacementX, DeplaceeParLeGestionnaireEtRouverteAuMemeEndroit)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty() ||
        QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    Portail->AjouterType({1, "Factures d'achat", "_TYPE_FACTURES_ACHAT", true});
    Portail->AjouterDocument({101, 1, "Facture 1.pdf", "A saisir", false, kwetest::PdfVisuPaniere("Facture 1"), {}});
    auto outil = [](const QString& Programme, const QStringList& Arguments) {
        QProcess p;
        p.start(Programme, Arguments);
        // The window answers while the tool waits for it.
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, kwetest::KDelaiGenereuxMs)) {
            p.kill();
            p.waitForFinished(1000);
            return -1;
        }
        return p.exitCode();
    };
    QRect laissee;
    int largeurListe = 0;
    {
        TFormVisuPanierePDF fenetre;
        fenetre.AfficherFeuille(1, nullptr, TModeAffichage::maDefaut);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre, kwetest::KDelaiGenereuxMs));
        const QString id = QString::number(fenetre.winId());
        ASSERT_EQ(outil(QStringLiteral("xdotool"), {"windowactivate", "--sync", id}), 0);
        ASSERT_EQ(outil(QStringLiteral("xdotool"), {"windowsize", "--sync", id, "880", "560"}), 0);
        ASSERT_EQ(outil(QStringLiteral("xdotool"), {"windowmove", "--sync", id, "120", "90"}), 0);
        QTest::qWait(300);
        auto* separateur = qobject_cast<QSplitter*>(fenetre.PanelGauche->parentWidget());
        separateur->setSizes({200, separateur->width() - 200 - separateur->handleWidth()});
        QTest::qWait(100);
        laissee = fenetre.geometry();
        largeurListe = fenetre.PanelGauche->width();
        EXPECT_NE(laissee.size(), QSize(1008, 661));
        EXPECT_EQ(kwetest::CaptureEcran(QStringLiteral("visu_paniere_placement_avant.png")), 0);
        fenetre.ListBoxDocuments->setFocus();
        ASSERT_EQ(outil(QStringLiteral("xdotool"), {"key", "--clearmodifiers", "Escape"}), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !fenetre.isVisible(); }, kwetest::KDelaiGenereuxMs)) << "Escape did not close the window";
    }
    TFormVisuPanierePDF fenetre;
    fenetre.AfficherFeuille(1, nullptr, TModeAffichage::maDefaut);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre, kwetest::KDelaiGenereuxMs));
    QTest::qWait(300);
    EXPECT_EQ(fenetre.geometry(), laissee);
    EXPECT_EQ(fenetre.PanelGauche->width(), largeurListe);
    EXPECT_EQ(kwetest::CaptureEcran(QStringLiteral("visu_paniere_placement_apres.png")), 0);
    fenetre.close();
}

}   // namespace
