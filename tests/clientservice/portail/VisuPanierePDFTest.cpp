// The basket viewer against the portal stand-in in client web-access mode, driven with key and
// mouse events: the types each basket lists, reserved and non-PDF documents left out of the list
// and its count, filing with reload, the zoom typed in its box, Ctrl+F7 on the first document,
// printing with an empty list, the three modes, and a screenshot with a document shown.
#include "clientservice/portail/F_AjouterDocCarvel.h"
#include "clientservice/portail/F_VisuPanierePDF.h"
#include "clientservice/portail/U_VisionneusePdf.h"
#include "common/D_BDDCommun.h"
#include "core/U_KWEParametre.h"
#include "tests/clientservice/portail/BancVisuPaniere.h"
#include "tests/fixtures/BouchonPortail.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using kwetest::BouchonPortail;
using carvel::TFormVisuPanierePDF;
using carvel::TModeAffichage;

namespace {

// Waits (events flowing) for Condition, within the generous bound; its last value.
bool AttendreVisuPaniere(const std::function<bool()>& Condition)
{
    return QTest::qWaitFor(Condition, kwetest::KDelaiGenereuxMs);
}

// Runs Action once Fenetre is shown (after its loading's waiting window).
void QuandVisible(QWidget& Fenetre, std::function<void()> Action)
{
    auto* minuterie = new QTimer(&Fenetre);
    QObject::connect(minuterie, &QTimer::timeout, &Fenetre, [&Fenetre, minuterie, Action] {
        if (!Fenetre.isVisible())
            return;
        minuterie->stop();
        minuterie->deleteLater();
        Action();
    });
    minuterie->start(20);
}

class VisuPanierePDFTest : public BancVisuPaniereTest {
protected:
    void SetUp() override
    {
        BancVisuPaniereTest::SetUp();
        Portail->AjouterType({1, "Factures d'achat", "_TYPE_FACTURES_ACHAT", true});
        Portail->AjouterType({2, "Factures de vente", "_TYPE_FACTURES_VENTE", false});
        Portail->AjouterType({3, "Relevés", "_TYPE_RELEVES", false});
        for (int i = 1; i <= 5; ++i)
            Portail->AjouterDocument({100 + i, 1, QStringLiteral("Facture %1.pdf").arg(i), i == 2 ? "A saisir vite" : "",
                                      false, kwetest::PdfVisuPaniere(QStringLiteral("Facture %1").arg(i), 3), {}});
        Portail->AjouterDocument({110, 1, "Reservee.pdf", "", true, kwetest::PdfVisuPaniere("R", 1), {}});
        Portail->AjouterDocument({111, 1, "Note.txt", "", false, "texte", {}});
        Fenetre = std::make_unique<TFormVisuPanierePDF>();
    }

    void Ouvrir(int Paniere)
    {
        Fenetre->AfficherFeuille(Paniere, nullptr, TModeAffichage::maDefaut);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get(), kwetest::KDelaiGenereuxMs));
    }
    QStringList Elements() const
    {
        QStringList l;
        for (int i = 0; i < Fenetre->ListBoxDocuments->count(); ++i)
            l << Fenetre->ListBoxDocuments->item(i)->text();
        return l;
    }

};

TEST_F(VisuPanierePDFTest, TypesSelonLaPaniere)
{
    struct Cas {
        int Paniere;
        QStringList Types;
        const char* Titre;
    };
    for (const Cas& c : {Cas{1, {"Factures d'achat"}, "Panière Achat"},
                         Cas{2, {"Factures de vente"}, "Panière Vente"},
                         Cas{99, {"Factures d'achat", "Factures de vente", "Relevés"}, "Panière"},
                         Cas{4, {}, "Panière Opérations Diverses"}}) {
        SCOPED_TRACE(c.Paniere);
        TFormVisuPanierePDF fenetre;
        fenetre.AfficherFeuille(c.Paniere, nullptr, TModeAffichage::maDefaut);
        QStringList types;
        for (int i = 0; i < fenetre.ComboBoxTypeDoc->count(); ++i)
            types << fenetre.ComboBoxTypeDoc->itemText(i);
        EXPECT_EQ(types, c.Types);
        EXPECT_EQ(fenetre.windowTitle(), QString::fromUtf8(c.Titre));
        EXPECT_TRUE(fenetre.BitBtnAjouter->isVisibleTo(&fenetre));
        EXPECT_FALSE(fenetre.XPBitBtnValider->isVisibleTo(&fenetre));
        fenetre.close();
    }
}

TEST_F(VisuPanierePDFTest, ReservesEtNonPdfNeSontNiListesNiComptes)
{
    Ouvrir(1);
    EXPECT_EQ(Elements(), (QStringList{"Facture 1.pdf (PDF)", "Facture 2.pdf (PDF)", "Facture 3.pdf (PDF)",
                                       "Facture 4.pdf (PDF)", "Facture 5.pdf (PDF)"}));
    EXPECT_EQ(Fenetre->LabelNbDoc->text(), QString::fromUtf8("5 document(s) à saisir"));
    EXPECT_EQ(Fenetre->ListBoxDocuments->currentRow(), 0);
    EXPECT_EQ(Fenetre->LabelNomFichierSelectionne->text(), "Facture 1.pdf");
    EXPECT_EQ(Fenetre->LabelNbrPage->text(), "3");
    EXPECT_EQ(Fenetre->EditPageEnCour->text(), "1");

    // A click shows the clicked document and its comment.
    QListWidget* liste = Fenetre->ListBoxDocuments;
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(1)).center());
    EXPECT_EQ(Fenetre->DocIdSelectionne(), 102);
    EXPECT_EQ(Fenetre->MemoCommentaire->toPlainText(), "A saisir vite");
    EXPECT_EQ(Fenetre->NomDocEnCours(), "Facture 2.pdf");
    EXPECT_EQ(Fenetre->FamilleDocEnCours(1), 1);
    EXPECT_EQ(Fenetre->FamilleDocEnCours(42), 42);

    // Page Down in the viewer goes to the next page.
    QTest::keyClick(Fenetre->WPViewPDFSelectionner, Qt::Key_PageDown);
    EXPECT_EQ(Fenetre->EditPageEnCour->text(), "2");

    const QString ecran = kwetest::OutputDir() + QStringLiteral("/visu_paniere_document.png");
    ASSERT_TRUE(Fenetre->grab().save(ecran));
}

TEST_F(VisuPanierePDFTest, ClasserLeTroisiemeDeCinqAvecRechargement)
{
    Ouvrir(1);
    Fenetre->ListBoxDocuments->setCurrentRow(2);
    const int numero = Fenetre->Archiver(7, EncodeDate(2024, 3, 5), "AC_125_20240305", true);
    ASSERT_EQ(Portail->DocumentsGED().size(), 1U);
    EXPECT_EQ(numero, Portail->DocumentsGED()[0].Id);
    EXPECT_EQ(Portail->DocumentsGED()[0].Nom, "AC_125_20240305");
    EXPECT_EQ(Fenetre->ListBoxDocuments->count(), 4);
    EXPECT_EQ(Fenetre->ListBoxDocuments->currentRow(), 1);
    EXPECT_EQ(Fenetre->NomDocEnCours(), "Facture 2.pdf");
    EXPECT_EQ(Fenetre->LabelNbDoc->text(), QString::fromUtf8("4 document(s) à saisir"));

    // Refused by the portal: the message, then the document is released and listed again.
    Portail->Planifier({"transferer", 400, "{\"Message\":\"Arborescence inconnue\"}", 1});
    kwetest::RepondeurBoites repondeur;
    EXPECT_EQ(Fenetre->Archiver(7, EncodeDate(2024, 3, 5), "x", true), 0);
    ASSERT_EQ(repondeur.Messages.size(), 1);
    EXPECT_TRUE(repondeur.Messages[0].startsWith("Impossible d'envoyer le document dans la GED ! "));
    EXPECT_FALSE(Fenetre->Cache().Document(Fenetre->DocIdSelectionne())->Reserve());
    EXPECT_EQ(Portail->Requetes().back().Chemin, "/cab/api/v1/panieres/documents/102/liberer");
}

TEST_F(VisuPanierePDFTest, ZoomTapeDansSaZone)
{
    Ouvrir(1);
    QLineEdit* saisie = Fenetre->ComboBoxPourcentage->lineEdit();
    saisie->clear();
    saisie->setFocus();
    for (auto t : {Qt::Key_7, Qt::Key_A, Qt::Key_5, Qt::Key_0})
        QTest::keyClick(saisie, t);
    EXPECT_EQ(saisie->text(), "750");
    QTest::keyClick(saisie, Qt::Key_Return);
    EXPECT_EQ(Fenetre->ComboBoxPourcentage->currentText(), "500 %");
    EXPECT_EQ(Fenetre->WPViewPDFSelectionner->Commande(49), 500);

    // Zoom in from 450 % goes beyond 500 % and comes back to 500 %.
    Fenetre->WPViewPDFSelectionner->Commande(43, 450);
    QTest::mouseClick(Fenetre->findChild<QToolButton*>("BoutonZoomAvant"), Qt::LeftButton);
    EXPECT_EQ(Fenetre->WPViewPDFSelectionner->Commande(49), 500);
    EXPECT_EQ(Fenetre->ComboBoxPourcentage->currentText(), "500 %");
}

TEST_F(VisuPanierePDFTest, RaccourcisDeDocuments)
{
    Ouvrir(1);
    QListWidget* liste = Fenetre->ListBoxDocuments;
    liste->setFocus();
    QTest::keyClick(liste, Qt::Key_F7, Qt::ControlModifier);
    EXPECT_EQ(liste->currentRow(), 0);
    QTest::keyClick(liste, Qt::Key_F8, Qt::ControlModifier);
    EXPECT_EQ(liste->currentRow(), 1);
    EXPECT_EQ(Fenetre->LabelNomFichierSelectionne->text(), "Facture 2.pdf");
    QTest::keyClick(liste, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(liste->currentRow(), 4);
    QTest::keyClick(liste, Qt::Key_F8, Qt::ControlModifier);
    EXPECT_EQ(liste->currentRow(), 4);
    QTest::keyClick(liste, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(liste->currentRow(), 0);

    // F5 with the third selected reloads and selects the second.
    liste->setCurrentRow(2);
    QTest::keyClick(liste, Qt::Key_F5);
    EXPECT_EQ(liste->currentRow(), 1);
}

TEST_F(VisuPanierePDFTest, ListeVide)
{
    Ouvrir(4);
    EXPECT_EQ(Fenetre->ListBoxDocuments->count(), 0);
    EXPECT_EQ(Fenetre->LabelNomFichierSelectionne->text(), "Aucun document disponible");
    EXPECT_EQ(Fenetre->LabelNbDoc->text(), QString::fromUtf8("0 document à saisir"));
    EXPECT_FALSE(Fenetre->WPViewPDFSelectionner->isVisible());
    kwetest::RepondeurBoites repondeur;
    QTest::mouseClick(Fenetre->findChild<QToolButton*>("BoutonImprimer"), Qt::LeftButton);
    EXPECT_EQ(repondeur.Messages, QStringList{"Aucun document disponible"});
    int touche = Qt::Key_F8;
    EXPECT_FALSE(Fenetre->GestionTouches(touche, Qt::ControlModifier));
    EXPECT_EQ(touche, int(Qt::Key_F8));
    EXPECT_EQ(Fenetre->DocIdSelectionne(), -1);
}

TEST_F(VisuPanierePDFTest, ModesLienEtDocumentSeul)
{
    // The modal modes are ended from inside their loop, once the window is on screen.
    QuandVisible(*Fenetre, [this] {
        EXPECT_TRUE(Fenetre->XPBitBtnValider->isVisible());
        EXPECT_EQ(Fenetre->XPBitBtnFermer->text(), "&Annuler");
        QTest::mouseClick(Fenetre->XPBitBtnValider, Qt::LeftButton);
    });
    EXPECT_EQ(Fenetre->AfficherFeuille(1, nullptr, TModeAffichage::maAjouterLien), int(mrOk));
    EXPECT_EQ(Fenetre->DocIdSelectionne(), 101);

    TFormVisuPanierePDF seul;
    seul.SetDocIDAVisu(104);
    bool ferme = false;
    QuandVisible(seul, [&] {
        EXPECT_FALSE(seul.PanelGauche->isVisible());
        EXPECT_FALSE(seul.XPBitBtnValider->isVisible());
        EXPECT_EQ(seul.LabelNomFichierSelectionne->text(), "Facture 4.pdf");
        EXPECT_EQ(seul.LabelNbrPage->text(), "3");
        seul.close();
    });
    EXPECT_EQ(seul.AfficherFeuille(1, [&] { ferme = true; }, TModeAffichage::maVisualiserDoc), int(mrCancel));
    EXPECT_TRUE(ferme);
    EXPECT_EQ(seul.DocIDAVisu(), -1);
}

// While the upload window is open, the viewer's close query refuses: its close box leaves both
// windows open (the upload window in front); once the upload window is closed, the viewer closes
// and its close callback runs.
TEST_F(VisuPanierePDFTest, FermetureRefuseeTantQueLAjoutEstOuvert)
{
    bool ferme = false;
    Fenetre->AfficherFeuille(1, [&] { ferme = true; }, TModeAffichage::maDefaut);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get(), kwetest::KDelaiGenereuxMs));
    bool ajoutVu = false, visuResteOuverte = false;
    QTimer guet;
    guet.setInterval(20);
    QObject::connect(&guet, &QTimer::timeout, [&] {
        auto* ajout = qobject_cast<carvel::TFormAjouterDocCarvel*>(QApplication::activeModalWidget());
        if (!ajout || !ajout->isVisible())
            return;
        guet.stop();
        ajoutVu = true;
        Fenetre->close();
        visuResteOuverte = Fenetre->isVisible() && ajout->isVisible();
        EXPECT_FALSE(ferme);
        ajout->close();
    });
    guet.start();
    QTest::mouseClick(Fenetre->BitBtnAjouter, Qt::LeftButton);
    EXPECT_TRUE(ajoutVu);
    EXPECT_TRUE(visuResteOuverte);
    Fenetre->close();
    EXPECT_FALSE(Fenetre->isVisible());
    EXPECT_TRUE(ferme);
}

// The same fixture in a suite of its own: the cases that need a real X server run apart, on the
// run's X display ("...X" suites).
class VisuPanierePDFTestX : public VisuPanierePDFTest {};

// Under a real X server with a window manager (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox), the
// window is driven from outside by xdotool as a user's keyboard would: Ctrl+F8 to the second
// document, the zoom typed in its box, then a screenshot of the screen is taken with import.
TEST_F(VisuPanierePDFTestX, SousGestionnaireDeFenetresAuClavier)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb) and xdotool";
    Ouvrir(1);
    Fenetre->activateWindow();
    Fenetre->raise();
    auto xdotool = [](const QStringList& Arguments) {
        QProcess p;
        p.start(QStringLiteral("xdotool"), Arguments);
        // The window answers while xdotool waits for it.
        if (!QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, kwetest::KDelaiGenereuxMs)) {
            p.kill();
            p.waitForFinished(1000);
            return -1;
        }
        return p.exitCode();
    };
    const QString fenetre = QString::number(Fenetre->winId());
    ASSERT_EQ(xdotool({"windowactivate", "--sync", fenetre}), 0);
    // A click on a widget, at its centre on the screen.
    auto cliquer = [&](QWidget* w, QPoint p) {
        const QPoint g = w->mapToGlobal(p);
        return xdotool({"mousemove", "--sync", QString::number(g.x()), QString::number(g.y()), "click", "1"});
    };
    QListWidget* liste = Fenetre->ListBoxDocuments;
    ASSERT_EQ(cliquer(liste->viewport(), liste->visualItemRect(liste->item(0)).center()), 0);
    ASSERT_TRUE(AttendreVisuPaniere([&] { return liste->hasFocus(); }));
    ASSERT_EQ(xdotool({"key", "--clearmodifiers", "ctrl+F8"}), 0);
    EXPECT_TRUE(AttendreVisuPaniere([&] { return liste->currentRow() == 1; })) << liste->currentRow();
    EXPECT_EQ(Fenetre->LabelNomFichierSelectionne->text(), "Facture 2.pdf");
    QLineEdit* zoom = Fenetre->ComboBoxPourcentage->lineEdit();
    zoom->clear();
    ASSERT_EQ(cliquer(zoom, zoom->rect().center()), 0);
    ASSERT_TRUE(AttendreVisuPaniere([&] { return zoom->hasFocus(); }));
    // A letter is dropped; Enter applies the typed zoom, capped at 500.
    ASSERT_EQ(xdotool({"key", "7", "a", "5", "0", "Return"}), 0);
    EXPECT_TRUE(AttendreVisuPaniere([&] { return Fenetre->ComboBoxPourcentage->currentText() == QLatin1String("500 %"); }))
        << Fenetre->ComboBoxPourcentage->currentText().toStdString();
    EXPECT_EQ(Fenetre->WPViewPDFSelectionner->Commande(49), 500);
    EXPECT_EQ(kwetest::CaptureEcran(QStringLiteral("visu_paniere_xvfb.png")), 0);
}

}   // namespace
