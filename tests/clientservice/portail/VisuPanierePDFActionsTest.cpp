// The basket viewer's document actions against the portal stand-in in client web-access mode,
// driven through its buttons: printing through the print dialog to a PDF file read back, and the
// hand-off to the mail program with the document attached.
#include "clientservice/portail/F_VisuPanierePDF.h"
#include "clientservice/portail/U_VisionneusePdf.h"
#include "common/D_BDDCommun.h"
#include "core/U_KWEParametre.h"
#include "tests/clientservice/portail/BancVisuPaniere.h"
#include "tests/fixtures/BouchonPortail.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <poppler-qt6.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using carvel::TFormVisuPanierePDF;
using carvel::TModeAffichage;
using kwetest::BouchonPortail;

namespace {

// Clicks the print and mail buttons of a basket viewer opened on three portal documents and checks
// what leaves the application. A print dialog blocks the click that opens it, so a polling timer
// is armed first and answers the dialog from inside its event loop. For mail, a small shell script
// named xdg-email is put at the head of PATH; it records its arguments or fails with a chosen
// code. Since that program is a separate process, its effects are awaited with a time limit, and
// PATH is restored after each test.
bool AttendreActionsVisuPaniere(const std::function<bool()>& Condition)
{
    return QTest::qWaitFor(Condition, kwetest::KDelaiGenereuxMs);
}

// Runs Action on the first visible top-level widget of type T that opens (once).
template <class T>
void QuandDialogueActionsVisuPaniere(QTimer& Minuterie, std::function<void(T*)> Action)
{
    // The timer is also the context object, so the connection ends with it. It is captured by
    // reference and must therefore outlive the dialog; both the timer and the values used by
    // Action are locals of the calling test.
    QObject::connect(&Minuterie, &QTimer::timeout, &Minuterie, [&Minuterie, Action] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
                // Stopped before Action runs, so that an event loop started by Action cannot
                // trigger it a second time.
                Minuterie.stop();
                Action(d);
                return;
            }
    });
    Minuterie.start(30);
}

class VisuPanierePDFActionsTest : public BancVisuPaniereTest {
protected:
    void SetUp() override
    {
        BancVisuPaniereTest::SetUp();
        // Taken before any test changes PATH; TearDown puts this value back so that later tests do
        // not find the script.
        FAncienPath = qgetenv("PATH");
        Portail->AjouterType({1, "Factures d'achat", "_TYPE_FACTURES_ACHAT", true});
        // Gives documents 201 to 203, all of type 1, so list row n holds document 201 + n.
        for (int i = 1; i <= 3; ++i)
            Portail->AjouterDocument({200 + i, 1, QStringLiteral("Piece %1.pdf").arg(i), "", false,
                                      kwetest::PdfVisuPaniere(QStringLiteral("Piece %1").arg(i)), {}});
        Fenetre = std::make_unique<TFormVisuPanierePDF>();
        Fenetre->AfficherFeuille(1, nullptr, TModeAffichage::maDefaut);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
        ASSERT_EQ(Fenetre->ListBoxDocuments->count(), 3);
    }
    void TearDown() override
    {
        BancVisuPaniereTest::TearDown();
        qputenv("PATH", FAncienPath);
    }

    QTemporaryDir Sortie;
    QByteArray FAncienPath;
};

TEST_F(VisuPanierePDFActionsTest, ImprimerVersUnFichierPdf)
{
    const QString cible = Sortie.filePath(QStringLiteral("impression.pdf"));
    QTimer minuterie;
    bool dialogueVu = false;
    QuandDialogueActionsVisuPaniere<QPrintDialog>(minuterie, [&](QPrintDialog* d) {
        dialogueVu = true;
        // The file name is set in the dialog's own field as well as on the printer below, so that
        // both agree when the dialog is accepted.
        if (auto* fichier = d->findChild<QLineEdit*>(QStringLiteral("filename")))
            fichier->setText(cible);
        d->printer()->setOutputFormat(QPrinter::PdfFormat);
        d->printer()->setOutputFileName(cible);
        d->accept();
    });
    // The click returns once the dialog is closed, hence the timer armed above and the direct
    // checks below.
    QTest::mouseClick(Fenetre->findChild<QToolButton*>(QStringLiteral("BoutonImprimer")), Qt::LeftButton);
    EXPECT_TRUE(dialogueVu);
    ASSERT_TRUE(QFile::exists(cible));
    std::unique_ptr<Poppler::Document> lu = Poppler::Document::loadFromData(kwetest::ReadFile(cible));
    ASSERT_TRUE(lu);
    EXPECT_GT(lu->numPages(), 0);
}

TEST_F(VisuPanierePDFActionsTest, MailJointLeDocumentAffiche)
{
    QTemporaryDir bin;
    const QString journal = bin.filePath(QStringLiteral("args"));
    // The script appends each argument on its own line to the journal, whose path replaces %1.
    kwetest::WriteFile(bin.filePath(QStringLiteral("xdg-email")),
                       QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\nexit 0\n")
                           .arg(journal)
                           .toUtf8());
    // Without the execute permission the script could not be started as a program.
    QFile::setPermissions(bin.filePath(QStringLiteral("xdg-email")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Put in front of the old PATH so that this xdg-email is found before an installed one, while
    // the shell tools stay reachable.
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + FAncienPath);

    QListWidget* liste = Fenetre->ListBoxDocuments;
    // Row 2 is the third document, 200 + 3 = 203, and not the one a viewer opened on its first row
    // would show.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(2)).center());
    ASSERT_EQ(Fenetre->DocIdSelectionne(), 203);
    const QString fichier = Fenetre->WPViewPDFSelectionner->NomFichier();
    ASSERT_FALSE(fichier.isEmpty());
    QTest::mouseClick(Fenetre->findChild<QToolButton*>(QStringLiteral("BoutonMail")), Qt::LeftButton);
    ASSERT_TRUE(AttendreActionsVisuPaniere([&] { return QFile::exists(journal); }));
    QStringList arguments = QString::fromUtf8(kwetest::ReadFile(journal)).split(QLatin1Char('\n'));
    // The last line also ends with a newline, so split leaves one empty item at the end.
    arguments.removeLast();   // after the last line
    EXPECT_EQ(arguments, (QStringList{"--subject", "", "--attach", fichier}));
    // The attachment is compared with the portal's bytes, which shows that the path handed over
    // holds the selected document.
    EXPECT_EQ(kwetest::ReadFile(fichier), ContenuPortail(203));
}

// The mail program refuses the hand-off (xdg-email without any mail program answers 3): the user
// is told.
TEST_F(VisuPanierePDFActionsTest, MailRefuseLeDit)
{
    QTemporaryDir bin;
    kwetest::WriteFile(bin.filePath(QStringLiteral("xdg-email")), "#!/bin/sh\nexit 3\n");
    QFile::setPermissions(bin.filePath(QStringLiteral("xdg-email")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + FAncienPath);
    kwetest::RepondeurBoites repondeur;
    QTest::mouseClick(Fenetre->findChild<QToolButton*>(QStringLiteral("BoutonMail")), Qt::LeftButton);
    // The exit code is known only once the process has ended, so the error box is awaited.
    ASSERT_TRUE(AttendreActionsVisuPaniere([&] { return !repondeur.Messages.isEmpty(); }));
    EXPECT_EQ(repondeur.Messages, QStringList{QString::fromUtf8("Impossible de transmettre le document au logiciel de messagerie !")});
    EXPECT_EQ(repondeur.Icones, QList<QMessageBox::Icon>{QMessageBox::Critical});
}

}   // namespace
