// The rich-text editor window driven offscreen: a French RTF file with a table and a bookmark
// edited with keys, saved and opened again; the read-only menus; the zoom bounds; comment codes
// replaced only on the printed copy; the save prompt and a failed save; the tools menu; the query
// table; a screenshot of the editor with a table.
#include "core/U_KWERTF.h"
#include "platform/db/KWEMemTable.h"
#include "platform/ui/WPRichText.h"
#include "printing/editeur/F_EditeurRTFEtendu.h"
#include "printing/editeur/F_RTFSelectionValeur.h"
#include "printing/moteur/U_Impression.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/printing/EnvironnementRestaure.h"

#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QToolBar>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

namespace {

using kwetest::RepondeurBoites;

// Types text with key events, accented letters included (QTest's own typing takes ASCII only).
inline void Taper(QWidget* w, const QString& texte)
{
    // sendEvent and keyClick deliver synchronously, so each letter is already in the widget when
    // the next one starts.
    for (const QChar c : texte) {
        // ASCII goes through QTest, which works out the key code and the modifiers from the
        // character by itself.
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, char(c.unicode()));
            continue;
        }
        // Latin-1 letters have the key code of their capital.
        const int touche = c.unicode() <= 0xFF ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        // The letter travels in the event's text; the key code only goes with it. For "é" (U+00E9)
        // the key is 0xC9, the code of "É". A character above U+00FF, such as "€", is sent with
        // Key_unknown and its text.
        QKeyEvent appui(QEvent::KeyPress, touche, Qt::NoModifier, QString(c));
        QKeyEvent relache(QEvent::KeyRelease, touche, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &appui);
        QApplication::sendEvent(w, &relache);
    }
}

// A letter as word processors write it: accents, a 2 x 3 table, a bookmark.
const char* const LettreRTF =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 DejaVu Sans;}}"
    "{\\colortbl ;\\red0\\green0\\blue128;}\\viewkind4\\uc1\r\n"
    "\\pard\\qc\\b\\f0\\fs28\\cf1 Note de synth\\'e8se\\b0\\cf0\\par\r\n"
    "\\pard\\fs22 Ch\\'e8re cliente, voici l'\\'e9tat des cong\\'e9s :\\par\r\n"
    "\\trowd\\cellx3000\\cellx6000\\cellx9000\r\n"
    "\\pard\\intbl\\b Salari\\'e9\\cell Cong\\'e9s\\cell Reste d\\'fb\\b0\\cell\\row\r\n"
    "\\trowd\\cellx3000\\cellx6000\\cellx9000\r\n"
    "\\pard\\intbl Fran\\'e7oise\\cell\\qr 12,5\\cell\\qr 3\\cell\\row\r\n"
    "\\pard {\\*\\bkmkstart SIGNATURE}Le g\\'e9rant{\\*\\bkmkend SIGNATURE}\\par\r\n}";

// Returns the first table in document order among the direct children of the root frame, or
// nullptr when there is none. A table nested in another frame is not visited.
QTextTable* PremiereTable(QTextDocument* d)
{
    // currentFrame() is null while the iterator stands on a plain paragraph; qobject_cast passes
    // that null through, so paragraphs are skipped without a test of their own.
    for (auto it = d->rootFrame()->begin(); !it.atEnd(); ++it)
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame()))
            return t;
    return nullptr;
}

// Lists the labels a user would see, in menu order. The "&" of the shortcut letter stays in the
// text, so the expected lists have to contain it.
QStringList TextesVisibles(const QList<QAction*>& actions)
{
    QStringList r;
    for (QAction* a : actions)
        if (a->isVisible() && !a->isSeparator())
            r << a->text();
    return r;
}

// Gives each test a temporary folder of its own. Members are destroyed in reverse order, so the
// folder goes away before the destructor of FEnvironnement runs; keep FEnvironnement declared
// first.
class EditeurRTF : public ::testing::Test {
protected:
    // Runs before the test body builds its editor, so the environment variables are in place by
    // then. A failed ASSERT here makes GoogleTest skip the body.
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("registre")).toLocal8Bit());
        // Qt takes its temporary path from TMPDIR on Unix, so a temporary file made there lands
        // beside the documents, where a test that lists the folder can see it.
        qputenv("TMPDIR", FDossier.path().toLocal8Bit());
    }
    // Called once the body's local editors are gone but while FDossier still exists, so the output
    // files set on a printer are still in a valid folder at this point.
    void TearDown() override { LibererImprimantes(); }
    QString Fichier(const QString& nom) const { return FDossier.filePath(nom); }
    // Writes the sample letter under this name and returns its full path. Tests compare the file
    // with LettreRTF byte for byte afterwards, so nothing may be added on the way.
    QString EcrireLettre(const QString& nom) const
    {
        kwetest::WriteFile(Fichier(nom), LettreRTF);
        return Fichier(nom);
    }
    etatstest::TEnvironnementRestaure FEnvironnement;
    QTemporaryDir FDossier;
};

// Runs Actions once a modal window of type T is up (message boxes before it are answered by a
// RepondeurBoites).
template <class T>
void PendantModal(const std::function<void()>& Actions)
{
    // Call this before the action that opens the window: that action blocks in the window's own
    // event loop, and the timer ticks inside it. The timer belongs to qApp because it has to
    // outlive this function.
    auto* minuterie = new QTimer(qApp);
    minuterie->setInterval(20);
    // Both captures are copies, since the function has returned by the time the first tick comes.
    // What Actions itself captured by reference must still be alive then.
    QObject::connect(minuterie, &QTimer::timeout, qApp, [minuterie, Actions] {
        if (!qobject_cast<T*>(QApplication::activeModalWidget()))
            return;
        // Stopped before Actions runs: if Actions processes events, another tick would otherwise
        // run it a second time. deleteLater is used because the timer is still emitting its own
        // signal here.
        minuterie->stop();
        minuterie->deleteLater();
        Actions();
    });
    minuterie->start();
}

} // namespace

// Two windows share nothing but the file: the first edits and saves it on closing, the second
// loads it, so what is checked at the end has been through both the RTF writer and the reader.
TEST_F(EditeurRTF, FrenchLetterEditedByKeysSavedAndReopenedWithTableAndBookmark)
{
    const QString chemin = EcrireLettre(QStringLiteral("lettre.rtf"));
    {
        TFormEditeurRTFEtendu editeur;
        editeur.SetModeUtilisation(tmuUnFichier);
        editeur.SetDocument(chemin);
        editeur.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editeur));
        EXPECT_EQ(editeur.Caption(), QStringLiteral("Editeur de texte formaté ") + chemin);

        // Typed at the end of the first line, then in the table's last cell.
        TWPRichText* rt = editeur.WPRichText;
        rt->setFocus();
        // Ctrl+Home goes to the start of the document and End to the end of that line, so the text
        // lands right after "Note de synthèse".
        QTest::keyClick(rt, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(rt, Qt::Key_End);
        Taper(rt, QStringLiteral(" révisée"));
        QTextTable* t = PremiereTable(rt->document());
        ASSERT_NE(t, nullptr);
        // Row 1, column 2 holds "3" in the letter; typing ",5 j" at its end makes "3,5 j", which
        // is looked up after the reload.
        rt->setTextCursor(t->cellAt(1, 2).lastCursorPosition());
        QTest::keyClicks(rt, QStringLiteral(",5 j"));
        // Typed right after the bookmark: the text does not join it.
        QTest::keyClick(rt, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(rt, QStringLiteral(", Paris"));

        // Has to exist before close(), because the prompt is modal and close() does not return
        // until it is answered.
        RepondeurBoites repondeur(QStringLiteral("Oui"));
        editeur.close();   // the save prompt answers Yes
        EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Voulez-vous enregistrer les modifications ?")});
        EXPECT_FALSE(editeur.isVisible());
    }

    // Built after the first window's scope has ended, so its content can come only from the disk.
    TFormEditeurRTFEtendu relu;
    relu.SetModeUtilisation(tmuUnFichier);
    relu.SetDocument(chemin);
    QTextDocument* d = relu.WPRichText->document();
    EXPECT_EQ(d->begin().text(), QStringLiteral("Note de synthèse révisée"));
    QTextTable* t = PremiereTable(d);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 2);
    EXPECT_EQ(t->columns(), 3);
    EXPECT_EQ(t->cellAt(1, 0).firstCursorPosition().block().text(), QStringLiteral("Françoise"));
    EXPECT_EQ(t->cellAt(1, 2).firstCursorPosition().block().text(), QStringLiteral("3,5 j"));
    EXPECT_EQ(relu.WPRichText->ListeSignets(), QStringList{QStringLiteral("SIGNATURE")});
    // The pair holds the start and the end of the bookmark as document positions; selecting from
    // one to the other gives the bookmarked text.
    const auto p = relu.WPRichText->PositionSignet(QStringLiteral("SIGNATURE"));
    QTextCursor c(d);
    c.setPosition(p.first);
    c.setPosition(p.second, QTextCursor::KeepAnchor);
    EXPECT_EQ(c.selectedText(), QStringLiteral("Le gérant"));
    // The paragraph has grown to "Le gérant, Paris" while the bookmark still covers "Le gérant":
    // the typed text was saved outside the bookmark's end mark.
    EXPECT_EQ(c.block().text(), QStringLiteral("Le gérant, Paris"));
    // The file is Windows-1252 text in 7 bits.
    const QByteArray octets = kwetest::ReadFile(chemin);
    EXPECT_TRUE(octets.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    // "é" is byte 0xE9 in Windows-1252, so "révisée" is written with two \'e9 escapes and no byte
    // above 127.
    EXPECT_TRUE(octets.contains("r\\'e9vis\\'e9e"));
}

// Refusing to save still closes the window. The document then counts as unmodified, and the file
// on disk keeps its first bytes.
TEST_F(EditeurRTF, ClosingWithChangesAsksAndNoKeepsTheFile)
{
    const QString chemin = EcrireLettre(QStringLiteral("lettre.rtf"));
    TFormEditeurRTFEtendu editeur;
    // No mode is set here, so this also shows that the editor asks before closing in its default
    // mode.
    editeur.SetDocument(chemin);
    editeur.show();
    editeur.WPRichText->setFocus();
    QTest::keyClicks(editeur.WPRichText, QStringLiteral("xyz"));
    RepondeurBoites repondeur(QStringLiteral("Non"));
    editeur.close();
    EXPECT_EQ(repondeur.Messages.size(), 1);
    EXPECT_FALSE(editeur.isVisible());
    EXPECT_FALSE(editeur.DocModifie());
    EXPECT_EQ(kwetest::ReadFile(chemin), QByteArray(LettreRTF));
}

// A save that cannot write (the file size limit of the process stands for a full disk) leaves the
// previous file whole, says so, and keeps the window open with the edit.
TEST_F(EditeurRTF, FailedSaveKeepsThePreviousFileAndTheWindow)
{
    // The letter is written before the limit is lowered; it is itself longer than the 64 bytes
    // allowed later.
    const QString chemin = EcrireLettre(QStringLiteral("lettre.rtf"));
    TFormEditeurRTFEtendu editeur;
    editeur.SetDocument(chemin);
    editeur.show();
    editeur.WPRichText->setFocus();
    QTest::keyClicks(editeur.WPRichText, QString(300, QLatin1Char('x')));

    rlimit avant{};
    getrlimit(RLIMIT_FSIZE, &avant);
    // By default SIGXFSZ ends the process. Once ignored, a write past the limit fails with an
    // error instead, which is what a full disk looks like to the editor.
    const auto ancienSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite = avant;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without privileges.
    limite.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &limite);
    // One responder serves both boxes in turn: the save prompt, then the error message that
    // follows the failed write.
    RepondeurBoites repondeur(QStringLiteral("Oui"));
    editeur.close();
    // Put back before the checks: the ASSERT below may leave the function early, and the lowered
    // limit would then apply to the tests that follow in this process.
    setrlimit(RLIMIT_FSIZE, &avant);
    std::signal(SIGXFSZ, ancienSignal);

    // An ASSERT, because the next lines index into the list and need both messages to be there.
    ASSERT_EQ(repondeur.Messages.size(), 2);
    EXPECT_EQ(repondeur.Messages.at(0), QStringLiteral("Voulez-vous enregistrer les modifications ?"));
    EXPECT_TRUE(repondeur.Messages.at(1).startsWith(QStringLiteral("Impossible d'enregistrer le fichier")));
    EXPECT_TRUE(editeur.isVisible());
    EXPECT_EQ(kwetest::ReadFile(chemin), QByteArray(LettreRTF));
    EXPECT_TRUE(editeur.WPRichText->toPlainText().contains(QString(300, QLatin1Char('x'))));
    // The letter is alone in the folder, so the failed save left no partial or temporary file
    // behind; TMPDIR points to this folder too.
    EXPECT_EQ(QDir(FDossier.path()).entryList(QDir::Files), QStringList{QStringLiteral("lettre.rtf")});
    editeur.SetModeUtilisation(tmuSansFichier);   // lets the test close it
}

// Here the text comes from a string and goes back to the caller, with no file involved. The caller
// learns of the closing through SurFermetureFenetre and then reads DocModifie and TexteRTF.
TEST_F(EditeurRTF, TextModeClosesWithoutAskingAndReportsTheChange)
{
    TFormEditeurRTFEtendu editeur;
    editeur.SetModeUtilisation(tmuSansFichier);
    editeur.SetTexteRTF(QString::fromLatin1(LettreRTF));
    editeur.show();
    editeur.WPRichText->setFocus();
    QTest::keyClick(editeur.WPRichText, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(editeur.WPRichText, QStringLiteral("ajout "));
    RepondeurBoites repondeur;
    int appels = 0;
    // Counts only the calls whose sender is this editor, so the single call expected below also
    // checks the argument.
    editeur.SurFermetureFenetre = [&](QObject* s) { appels += s == &editeur; };
    editeur.close();
    EXPECT_TRUE(repondeur.Messages.isEmpty());
    EXPECT_EQ(appels, 1);
    // Still true after closing, unlike the case where the user answers "Non" to the save prompt:
    // this flag is how the caller knows there is a new text to take.
    EXPECT_TRUE(editeur.DocModifie());
    EXPECT_TRUE(editeur.TexteRTFCorrecte());
    QTextDocument d;
    // The RTF is loaded into a separate document and compared as plain text, so the check does not
    // depend on how the writer lays out its control words.
    KWERTF::Charger(editeur.TexteRTF(), d);
    EXPECT_TRUE(d.toPlainText().startsWith(QStringLiteral("ajout Note de synthèse")));
}

// The mode decides which menu entries are visible. The same window is then shown in a second mode,
// which checks that hiding an entry can be undone.
TEST_F(EditeurRTF, ReadOnlyModeShowsOnlyPrintPreviewQuitAndCopy)
{
    TFormEditeurRTFEtendu editeur;
    editeur.SetModeUtilisation(tmuVisuSeul);
    editeur.SetTexteRTF(QString::fromLatin1(LettreRTF));
    editeur.show();
    EXPECT_EQ(editeur.Caption(), QStringLiteral("Editeur de texte formaté Document non modifiable."));
    EXPECT_EQ(TextesVisibles(editeur.MainMenuRTFEtendue->actions()), QStringList{QStringLiteral("&Fichier")});
    auto* fichier = editeur.MainMenuRTFEtendue->findChild<QMenu*>(QStringLiteral("MenuFichier"));
    ASSERT_NE(fichier, nullptr);
    // The lists are compared whole and in order, so an entry that wrongly stays visible fails the
    // test as much as a missing one.
    EXPECT_EQ(TextesVisibles(fichier->actions()),
              (QStringList{QStringLiteral("&Aperçu avant impression"), QStringLiteral("&Imprimer..."),
                           QStringLiteral("&Quitter")}));
    EXPECT_EQ(TextesVisibles(editeur.PopupMenu->actions()), QStringList{QStringLiteral("&Copier")});
    EXPECT_TRUE(editeur.WPRichText->isReadOnly());
    // Keys change nothing.
    const QString avant = editeur.WPRichText->toPlainText();
    editeur.WPRichText->setFocus();
    QTest::keyClicks(editeur.WPRichText, QStringLiteral("abc"));
    QTest::keyClick(editeur.WPRichText, Qt::Key_Delete);
    EXPECT_EQ(editeur.WPRichText->toPlainText(), avant);
    EXPECT_FALSE(editeur.WPToolbar2->isVisible());

    // Shown again in another mode, every entry comes back.
    editeur.hide();
    // Changed while the window is hidden; the menus are read after the next show().
    editeur.SetModeUtilisation(tmuPlusieurFichier);
    editeur.show();
    EXPECT_EQ(TextesVisibles(editeur.MainMenuRTFEtendue->actions()),
              (QStringList{QStringLiteral("&Fichier"), QStringLiteral("&Insertion"), QStringLiteral("Forma&t"),
                           QStringLiteral("Ta&bleau"), QStringLiteral("Signets"), QStringLiteral("O&ptions"),
                           QStringLiteral("&?")}));
    EXPECT_FALSE(editeur.WPRichText->isReadOnly());
    RepondeurBoites repondeur;
    // In this mode the editor closes without asking, so the window can go away at the end of the
    // test.
    editeur.SetModeUtilisation(tmuSansFichier);
}

// The zoom can be read in three places, the control, the status text and the combo box, and they
// have to agree after SetZoom and after the wheel.
TEST_F(EditeurRTF, ZoomOverTheLimitFallsBackToHundred)
{
    TFormEditeurRTFEtendu editeur;
    editeur.SetModeUtilisation(tmuSansFichier);
    editeur.show();
    EXPECT_EQ(editeur.TexteZoom(), QStringLiteral("Zoom = 100%"));
    editeur.WPRichText->SetZoom(150);
    EXPECT_EQ(editeur.TexteZoom(), QStringLiteral("Zoom = 150%"));
    EXPECT_EQ(editeur.ComboZoom->currentText(), QStringLiteral("150 %"));
    // A value that is too large is not cut down to the maximum: 1200 gives 100, not 1000. The
    // bound itself is allowed, as the 1000 below shows.
    editeur.WPRichText->SetZoom(1200);
    EXPECT_EQ(editeur.WPRichText->Zoom(), 100);
    EXPECT_EQ(editeur.TexteZoom(), QStringLiteral("Zoom = 100%"));
    editeur.WPRichText->SetZoom(1000);
    EXPECT_EQ(editeur.WPRichText->Zoom(), 1000);
    // Ctrl and the wheel zoom by steps of ten.
    editeur.WPRichText->SetZoom(100);
    // An angle delta of 120 is one notch of an ordinary wheel. The pixel delta is left null, so
    // the step can come only from the angle: 100 + 10 = 110.
    QWheelEvent roue(QPointF(20, 20), editeur.WPRichText->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                     QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, since that is the widget that receives wheel events in a Qt scroll
    // area.
    QApplication::sendEvent(editeur.WPRichText->viewport(), &roue);
    EXPECT_EQ(editeur.TexteZoom(), QStringLiteral("Zoom = 110%"));
}

namespace {

// One printing case. The texts are UTF-8 and are decoded with fromUtf8 wherever they are used.
struct CasCodes {
    // Becomes part of the test's name, so it may hold only ASCII letters, digits and underscores.
    const char* Nom;
    const char* Texte;
    // When false, no handler is installed and the codes must be printed as they stand, brackets
    // included.
    bool AvecGestionnaire;
    // The text expected both in the editor while the print dialog is open and at the start of the
    // PDF.
    const char* Imprime;
};
KWE_CAS_NOMME(CasCodes, Nom)

std::ostream& operator<<(std::ostream& os, const CasCodes& c) { return os << c.Nom; }

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class EditeurRTFCodes : public EditeurRTF, public ::testing::WithParamInterface<CasCodes> {};

} // namespace

// Printing replaces each bracketed code by the handler's text without brackets, on the printed
// copy only: the PDF holds the replacement, the editor shows the codes again afterwards.
TEST_P(EditeurRTFCodes, CodesReplacedOnlyForPrint)
{
    const CasCodes& cas = GetParam();
    TFormEditeurRTFEtendu editeur;
    editeur.SetModeUtilisation(tmuSansFichier);
    QStringList codesVus;
    if (cas.AvecGestionnaire)
        editeur.SurCodeCommentaire = [&](TWPRichText*, int Position, const QString& Code) {
            // Notes each code with the position it was reported at, as "MONTANT@10", so the order
            // of the calls and their positions can be checked at the end.
            codesVus << QStringLiteral("%1@%2").arg(Code).arg(Position);
            // The first answer has brackets on purpose, to show that they are removed from the
            // handler's text before printing.
            return Code == QLatin1String("MONTANT") ? QStringLiteral("[1 234,56]") : QStringLiteral("#VALEUR");
        };
    // The RTF is produced by the program's own writer, so characters such as "€" are encoded
    // without writing the escapes by hand.
    QTextDocument source;
    QTextCursor(&source).insertText(QString::fromUtf8(cas.Texte));
    editeur.SetTexteRTF(KWERTF::Generer(source));
    editeur.show();
    const QString pdf = Fichier(QStringLiteral("impression.pdf"));
    editeur.Imprimante()->setOutputFormat(QPrinter::PdfFormat);
    editeur.Imprimante()->setOutputFileName(pdf);

    RepondeurBoites repondeur;   // "Etes-vous sûr de vouloir imprimer ?": OK
    QString pendantImpression;
    // Armed before the trigger below, which returns only after the dialog has closed.
    PendantModal<QPrintDialog>([&] {
        auto* dialogue = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        // Read while the dialog is open: the codes are already replaced at that moment, which is
        // before the user accepts the print.
        pendantImpression = editeur.WPRichText->toPlainText();
        if (dialogue)
            dialogue->accept();
    });
    editeur.Action(QStringLiteral("ActionImprimer"))->trigger();

    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("Etes-vous sûr de vouloir imprimer ?")});
    EXPECT_EQ(pendantImpression, QString::fromUtf8(cas.Imprime));
    // Compared after trigger() has returned, so the codes must have been put back by then.
    EXPECT_EQ(editeur.WPRichText->toPlainText(), QString::fromUtf8(cas.Texte));
    QProcess texte;
    texte.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(texte.waitForFinished(kwetest::KDelaiGenereuxMs));
    // simplified() turns the line breaks and runs of spaces from pdftotext into single spaces, so
    // the text can be compared with a one-line string.
    const QString imprime = QString::fromUtf8(texte.readAllStandardOutput()).simplified();
    EXPECT_TRUE(imprime.startsWith(QString::fromUtf8(cas.Imprime))) << imprime.toStdString();
    // With a handler no bracket may be left in the PDF; without one, the single "[" of the text
    // must still be there.
    EXPECT_EQ(imprime.count(QLatin1Char('[')), QString::fromUtf8(cas.Imprime).count(QLatin1Char('[')));
    if (cas.AvecGestionnaire && QString::fromUtf8(cas.Texte).contains(QLatin1Char('['))) {
        // The second position counts the first replacement. "[MONTANT]" starts at 10 and has 9
        // characters, "1 234,56" has 8, so "[INCONNU]", at 25 in the source, is reported at 24.
        EXPECT_EQ(codesVus, (QStringList{QStringLiteral("MONTANT@10"), QStringLiteral("INCONNU@24")}));
    }
}

// Covers codes with a handler, a code without one, and a handler with nothing to replace.
const CasCodes CasCodesListe[] = {
    {"DeuxCodesRemplaces", "Montant : [MONTANT] € et [INCONNU].", true, "Montant : 1 234,56 € et #VALEUR."},
    {"SansGestionnaireRienNeChange", "Montant : [MONTANT] €", false, "Montant : [MONTANT] €"},
    {"SansCrochetRienNeChange", "Montant : 12 €", true, "Montant : 12 €"},
};

INSTANTIATE_TEST_SUITE_P(Cas, EditeurRTFCodes, ::testing::ValuesIn(CasCodesListe),
                         [](const auto& info) { return std::string(info.param.Nom); });

namespace {
// Runs a command-line tool for at most 20 seconds and returns its standard output. A tool that
// cannot be started gives an empty string, so the caller's comparison fails instead of the test
// hanging.
QString SortieOutilPDFEditeur(const QString& Programme, const QStringList& Arguments)
{
    QProcess p;
    p.start(Programme, Arguments);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the page count from the "Pages:" line of pdfinfo: the 6 characters of the label are cut
// and the padding trimmed. Without such a line it returns -1, which no expected count can equal.
int PagesPDFEditeur(const QString& Fichier)
{
    for (const QString& l : SortieOutilPDFEditeur(QStringLiteral("pdfinfo"), {Fichier}).split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("Pages:")))
            return l.mid(6).trimmed().toInt();
    return -1;
}
} // namespace

// The print goes to the program's printer, chosen in the print dialog with its copies: one job
// of the document's pages, the copies left to the printer.
TEST_F(EditeurRTF, PrintGoesToTheProgramPrinterAsOneJobWithItsCopies)
{
    TFormEditeurRTFEtendu editeur;
    editeur.SetModeUtilisation(tmuSansFichier);
    editeur.SetTexteRTF(QStringLiteral("{\\rtf1\\ansi Lettre au client\\par}"));
    editeur.show();
    const QString pdf = Fichier(QStringLiteral("programme.pdf"));
    ::Imprimante().Printer().setOutputFormat(QPrinter::PdfFormat);
    ::Imprimante().Printer().setOutputFileName(pdf);
    ::Imprimante().Printer().setCopyCount(3);   // the program's copies
    // Pointers are compared: the editor has to use the very same printer object, so the settings
    // made on the program's printer hold for its prints.
    EXPECT_EQ(editeur.Imprimante(), &::Imprimante().Printer());

    RepondeurBoites repondeur;
    QPrinter* imprimanteDuDialogue = nullptr;
    PendantModal<QPrintDialog>([&] {
        auto* dialogue = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialogue)
            return;
        // Kept for after the dialog: choices made in the dialog reach the program's printer only
        // if the dialog was opened on that same object.
        imprimanteDuDialogue = dialogue->printer();
        dialogue->accept();
    });
    editeur.Action(QStringLiteral("ActionImprimer"))->trigger();

    EXPECT_EQ(imprimanteDuDialogue, &::Imprimante().Printer());
    EXPECT_FALSE(::Imprimante().Printing()) << "the job of its own is ended";
    EXPECT_EQ(::Imprimante().Printer().copyCount(), 3);
    // Had the editor repeated the document for each of the 3 copies, the PDF would have 3 pages
    // instead of 1.
    EXPECT_EQ(PagesPDFEditeur(pdf), 1) << "one job: the copies are the printer's";
    EXPECT_TRUE(SortieOutilPDFEditeur(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("Lettre au client")));
}

// A print while the program's printer has a job open (a report being printed) joins that job on
// a page of its own, without a print dialog, and leaves the job open.
TEST_F(EditeurRTF, PrintWhileAJobIsOpenJoinsIt)
{
    TFormEditeurRTFEtendu editeur;
    editeur.SetModeUtilisation(tmuSansFichier);
    editeur.SetTexteRTF(QStringLiteral("{\\rtf1\\ansi Commentaire du dossier\\par}"));
    editeur.show();
    const QString pdf = Fichier(QStringLiteral("rapport.pdf"));
    ::Imprimante().Printer().setOutputFormat(QPrinter::PdfFormat);
    ::Imprimante().Printer().setOutputFileName(pdf);
    ::Imprimante().BeginDoc(poPortrait, QStringLiteral("Plaquette"));
    ::Imprimante().Canvas()->drawText(QPoint(300, 300), QStringLiteral("Page du rapport"));

    RepondeurBoites repondeur;
    bool dialogueVu = false;
    // A modal dialog would block trigger() for good, so the watcher refuses it and notes it. It
    // lives on the stack and captures by reference, as it is needed only within this test.
    QTimer guetteur;   // a print dialog would be refused, and seen
    guetteur.setInterval(20);
    QObject::connect(&guetteur, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            dialogueVu = true;
            d->reject();
        }
    });
    guetteur.start();
    editeur.Action(QStringLiteral("ActionImprimer"))->trigger();
    guetteur.stop();
    EXPECT_FALSE(dialogueVu);
    // An ASSERT, because the NewPage, drawText and EndDoc calls below need the job to be still
    // open.
    ASSERT_TRUE(::Imprimante().Printing()) << "the report's job goes on";
    ::Imprimante().NewPage();
    ::Imprimante().Canvas()->drawText(QPoint(300, 300), QStringLiteral("Suite du rapport"));
    ::Imprimante().EndDoc();

    // The report's first page, the editor's page, and the page opened by NewPage.
    EXPECT_EQ(PagesPDFEditeur(pdf), 3);
    const QString texte = SortieOutilPDFEditeur(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    const qsizetype rapport = texte.indexOf(QStringLiteral("Page du rapport"));
    const qsizetype commentaire = texte.indexOf(QStringLiteral("Commentaire du dossier"));
    const qsizetype suite = texte.indexOf(QStringLiteral("Suite du rapport"));
    // indexOf gives -1 for a missing text. As the first index must be at least 0 and each next one
    // strictly greater, these three checks prove both presence and order.
    EXPECT_GE(rapport, 0);
    EXPECT_LT(rapport, commentaire);
    EXPECT_LT(commentaire, suite);
}

// Bookmarks and fonts without a name are not written (the reader would drop them), names are
// written as the reader keeps them: a file saved, opened and saved again is the same file.
TEST_F(EditeurRTF, SavedFileOpenedAndSavedAgainIsTheSame)
{
    TFormEditeurRTFEtendu editeur;
    editeur.SetModeUtilisation(tmuPlusieurFichier);
    QTextCursor c(editeur.WPRichText->document());
    QTextCharFormat signets;
    signets.setAnchor(true);
    // A null name, a blank one, and one with spaces around it. The first two must not reach the
    // file; the third must be written as "SIGNET".
    signets.setAnchorNames({QString(), QStringLiteral("  "), QStringLiteral(" SIGNET ")});
    signets.setFontFamilies({QStringLiteral("  ")});
    c.insertText(QStringLiteral("Texte marqué"), signets);
    QTextCharFormat sansNom;
    sansNom.setFontFamilies({QString()});
    c.insertText(QStringLiteral(" et la suite"), sansNom);
    const QString premier = Fichier(QStringLiteral("premier.rtf")), second = Fichier(QStringLiteral("second.rtf"));
    ASSERT_TRUE(editeur.EnregistrerSous(premier));
    const QByteArray ecrit = kwetest::ReadFile(premier);
    EXPECT_FALSE(ecrit.contains("\\bkmkstart }")) << ecrit.constData();
    // This would be a font table entry with an empty name, as the blank and null families set
    // above could produce.
    EXPECT_FALSE(ecrit.contains("\\fnil ;}")) << ecrit.constData();
    EXPECT_TRUE(ecrit.contains("{\\*\\bkmkstart SIGNET}")) << ecrit.constData();

    TFormEditeurRTFEtendu relu;
    relu.SetModeUtilisation(tmuPlusieurFichier);
    ASSERT_TRUE(relu.OuvrirFichier(premier));
    EXPECT_EQ(relu.WPRichText->toPlainText(), QStringLiteral("Texte marqué et la suite"));
    ASSERT_TRUE(relu.EnregistrerSous(second));
    // Byte equality means that the first save already holds the settled form: reading and writing
    // again neither adds nor drops anything.
    EXPECT_EQ(kwetest::ReadFile(second), ecrit);
}

// The confirmation comes before the codes are replaced, so a refusal leaves both the handler and
// the text untouched.
TEST_F(EditeurRTF, PrintRefusedUnlessConfirmed)
{
    TFormEditeurRTFEtendu editeur;
    editeur.SetModeUtilisation(tmuSansFichier);
    int appels = 0;
    editeur.SurCodeCommentaire = [&](TWPRichText*, int, const QString&) { ++appels; return QString(); };
    editeur.SetTexteRTF(QStringLiteral("{\\rtf1 [X]}"));
    editeur.show();
    RepondeurBoites repondeur(QStringLiteral("Annuler"));
    editeur.Action(QStringLiteral("ActionImprimer"))->trigger();
    EXPECT_EQ(repondeur.Messages.size(), 1);
    // No call at all: the handler may be costly or have effects of its own, and is not run for a
    // print that was cancelled.
    EXPECT_EQ(appels, 0);
    EXPECT_EQ(editeur.WPRichText->toPlainText(), QStringLiteral("[X]"));
}

namespace {
// A tool that counts its runs and types its label into the editor, so a test can see both that it
// ran and which window it was given.
class OutilCompteur : public TOutilsEditeurRTF {
public:
    OutilCompteur(const QString& libelle, bool persistant, int* appels) : FAppels(appels)
    {
        Libelle = libelle;
        Persistant = persistant;
    }
    void Executer(TFormEditeurRTFEtendu* Sender) override
    {
        ++*FAppels;
        Sender->WPRichText->insertPlainText(Libelle);
    }
    // Points to a counter owned by the test, which must outlive the tool's last run.
    int* FAppels;
};
} // namespace

// Tools are told apart by object, not by label: adding the same one twice gives one entry, while
// two objects both labelled "Champ" give two.
TEST_F(EditeurRTF, ToolsMenuKeepsPersistentToolsAcrossShows)
{
    int appels = 0;
    TFormEditeurRTFEtendu editeur;
    editeur.SetModeUtilisation(tmuSansFichier);
    auto* modele = new OutilCompteur(QStringLiteral("Modèle"), true, &appels);
    editeur.AjouterOutil(modele);
    editeur.AjouterOutil(modele);   // the same object: one entry
    editeur.AjouterOutil(new OutilCompteur(QStringLiteral("Champ"), false, &appels));
    editeur.AjouterOutil(new OutilCompteur(QStringLiteral("Champ"), false, &appels));
    editeur.show();
    EXPECT_TRUE(editeur.MenuItemOutil->menuAction()->isVisible());
    EXPECT_EQ(TextesVisibles(editeur.MenuItemOutil->actions()),
              (QStringList{QStringLiteral("Modèle"), QStringLiteral("Champ"), QStringLiteral("Champ")}));
    editeur.MenuItemOutil->actions().first()->trigger();
    EXPECT_EQ(appels, 1);
    EXPECT_EQ(editeur.WPRichText->toPlainText(), QStringLiteral("Modèle"));

    RepondeurBoites repondeur;
    editeur.close();
    // Closing has dropped the two tools that are not persistent; "Modèle" is offered again without
    // being added a second time.
    editeur.show();
    EXPECT_EQ(TextesVisibles(editeur.MenuItemOutil->actions()), QStringList{QStringLiteral("Modèle")});
    // Called with nullptr it takes away even the persistent tool, and at the next show the empty
    // menu is hidden altogether.
    editeur.SupprimerOutil(nullptr);
    editeur.hide();
    editeur.show();
    EXPECT_FALSE(editeur.MenuItemOutil->menuAction()->isVisible());
    // The base tool has no work of its own.
    TOutilsEditeurRTF base;
    EXPECT_ANY_THROW(base.Executer(&editeur));
}

// The widths are whole numbers whose sum stays below 255: 63 + 63 + 62 + 62 = 250 for four
// columns, 3 x 84 = 252 for three, and 254 for one.
TEST(EditeurRTFTableauRequete, ColumnWidthsShare255Units)
{
    EXPECT_EQ(LargeursColonnesRequete(4), (QList<int>{63, 63, 62, 62}));
    EXPECT_EQ(LargeursColonnesRequete(3), (QList<int>{84, 84, 84}));
    EXPECT_EQ(LargeursColonnesRequete(1), QList<int>{254});
}

TEST(EditeurRTFTableauRequete, QueryRowsBecomeATableWithAHeader)
{
    TKWEMemTable requete;
    requete.AddField(QStringLiteral("SAL_NOM"), ftString, 30)->SetDisplayLabel(QStringLiteral("Salarié"));
    // A hidden field gets no column, which is why three fields give a table of two columns below.
    requete.AddField(QStringLiteral("SAL_CODE"), ftString, 6)->SetVisible(false);
    requete.AddField(QStringLiteral("MONTANT"), ftCurrency)->SetDisplayLabel(QStringLiteral("Montant"));
    requete.Open();
    for (auto [nom, montant] : {std::pair{"Françoise", 1234.5}, std::pair{"Noël", 0.0}}) {
        requete.Append();
        requete.FieldByName(QStringLiteral("SAL_NOM"))->SetAsString(QString::fromUtf8(nom));
        requete.FieldByName(QStringLiteral("MONTANT"))->SetAsFloat(montant);
        requete.Post();
    }
    TWPRichText rt;
    rt.setPlainText(QStringLiteral("Avant"));
    // The table goes in at the cursor, so it is moved to the end first; setPlainText leaves it at
    // the start.
    rt.moveCursor(QTextCursor::End);
    InsererTableauRequete(&rt, requete, true);
    QTextTable* t = PremiereTable(rt.document());
    ASSERT_NE(t, nullptr);
    // One header row with the display labels, then one row for each of the two records.
    EXPECT_EQ(t->rows(), 3);
    EXPECT_EQ(t->columns(), 2);
    auto cellule = [&](int l, int c) { return t->cellAt(l, c).firstCursorPosition().block(); };
    EXPECT_EQ(cellule(0, 0).text(), QStringLiteral("Salarié"));
    EXPECT_EQ(cellule(0, 1).text(), QStringLiteral("Montant"));
    // alignment() can carry vertical flags as well; the mask keeps the horizontal part alone for
    // the comparison.
    EXPECT_EQ(cellule(0, 0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(cellule(0, 0).begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(cellule(1, 0).text(), QStringLiteral("Françoise"));
    EXPECT_EQ(cellule(1, 1).text(), QStringLiteral("1 234,50"));
    // Amounts are aligned to the right and text to the left, whatever the centred header above
    // them.
    EXPECT_EQ(cellule(1, 1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(cellule(2, 1).text(), QString());   // a zero amount is left empty
    EXPECT_EQ(cellule(2, 0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // After an empty paragraph that follows "Avant".
    EXPECT_EQ(rt.document()->begin().text(), QStringLiteral("Avant"));
    EXPECT_EQ(rt.document()->begin().next().text(), QString());
}

// The bookmark takes its name from the selected text, put in capitals, and its text is inserted in
// front of the selection, which itself stays in place.
TEST_F(EditeurRTF, BookmarkCreatedFromTheSelectionInCapitals)
{
    TFormEditeurRTFEtendu editeur;
    editeur.SetModeUtilisation(tmuSansFichier);
    editeur.SetTexteRTF(QStringLiteral("{\\rtf1 Objet : dossier annuel\\par}"));
    editeur.show();
    TWPRichText* rt = editeur.WPRichText;
    rt->setFocus();
    QTest::keyClick(rt, Qt::Key_Home, Qt::ControlModifier);
    // Eight steps go past "Objet : "; the seven steps with Shift further down then select
    // "dossier".
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(rt, Qt::Key_Right);
    EXPECT_FALSE(editeur.Action(QStringLiteral("ActionCreerSignet"))->isEnabled());
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(rt, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(editeur.Action(QStringLiteral("ActionCreerSignet"))->isEnabled());
    editeur.Action(QStringLiteral("ActionCreerSignet"))->trigger();
    EXPECT_EQ(rt->ListeSignets(), QStringList{QStringLiteral("DOSSIER")});
    // " DOSSIER ", with a space on each side, comes before "dossier". Together with the space
    // already after the colon that makes the two spaces seen here.
    EXPECT_EQ(rt->toPlainText(), QStringLiteral("Objet :  DOSSIER dossier annuel"));
    // A second one of that name changes nothing.
    rt->moveCursor(QTextCursor::End);
    const QString avant = rt->toPlainText();
    rt->setTextCursor([&] {
        QTextCursor c(rt->document());
        // The search is case-sensitive, so it finds the original lower-case word and not the
        // bookmark's capitals. The same 7 letters are selected again, which asks for the same
        // name.
        c.setPosition(avant.indexOf(QStringLiteral("dossier annuel")));
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 7);
        return c;
    }());
    editeur.Action(QStringLiteral("ActionCreerSignet"))->trigger();
    EXPECT_EQ(rt->toPlainText(), avant);
    RepondeurBoites repondeur;
}

TEST_F(EditeurRTF, ScreenshotWithATable)
{
    TFormEditeurRTFEtendu editeur;
    editeur.SetModeUtilisation(tmuUnFichier);
    editeur.SetDocument(EcrireLettre(QStringLiteral("lettre.rtf")));
    editeur.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editeur));
    editeur.WPRichText->setFocus();
    // Lets the event loop run for a moment so that pending layout and paint events are handled
    // before the grab.
    QTest::qWait(50);
    const QImage image = editeur.grab().toImage();
    // Saved in the test output folder and not in the temporary one, so the picture is still there
    // after the test.
    const QString png = kwetest::OutputDir() + QStringLiteral("/EditeurRTF_tableau.png");
    ASSERT_TRUE(image.save(png));
    // The table's borders are drawn in the document area: dark pixels on several rows.
    const QImage zone = editeur.WPRichText->viewport()->grab().toImage();
    int lignesSombres = 0;
    for (int y = 0; y < zone.height(); ++y) {
        int sombres = 0;
        for (int x = 0; x < zone.width(); ++x)
            sombres += qGray(zone.pixel(x, y)) < 200;
        // A pixel row counts when more than half of its width is darker than 200 on the 0 to 255
        // grey scale, as a border running across the table is.
        lignesSombres += sombres > zone.width() / 2;
    }
    // A table of two rows has three horizontal borders: top, middle and bottom.
    EXPECT_GE(lignesSombres, 3) << png.toStdString();
}

// The preview runs on the copy with its codes replaced, in its French caption and size; the
// editor shows the codes again afterwards.
TEST_F(EditeurRTF, PreviewShowsReplacedCodesThenTheCodesComeBack)
{
    TFormEditeurRTFEtendu editeur;
    editeur.SetModeUtilisation(tmuSansFichier);
    editeur.SurCodeCommentaire = [](TWPRichText*, int, const QString& Code) { return Code.toLower(); };
    editeur.SetTexteRTF(QStringLiteral("{\\rtf1 Objet : [DOSSIER]\\par}"));
    editeur.show();
    QString titre, pendant;
    QSize taille;
    PendantModal<QPrintPreviewDialog>([&] {
        QWidget* apercu = QApplication::activeModalWidget();
        // ASSERT returns from the lambda alone; the test goes on, and the checks after the trigger
        // then see empty values.
        ASSERT_NE(apercu, nullptr);
        titre = apercu->windowTitle();
        taille = apercu->size();
        pendant = editeur.WPRichText->toPlainText();
        // Ends the preview's modal loop, which lets the trigger() below return.
        apercu->close();
    });
    editeur.Action(QStringLiteral("ActionApercu"))->trigger();
    EXPECT_EQ(titre, QStringLiteral("Aperçu avant impression"));
    EXPECT_EQ(taille, QSize(800, 578));
    EXPECT_EQ(pendant, QStringLiteral("Objet : dossier"));
    EXPECT_EQ(editeur.WPRichText->toPlainText(), QStringLiteral("Objet : [DOSSIER]"));
}

// Column width and row height from the table menu, through the value box.
TEST_F(EditeurRTF, ColumnWidthAndRowHeightThroughTheValueBox)
{
    TFormEditeurRTFEtendu editeur;
    editeur.SetModeUtilisation(tmuSansFichier);
    editeur.SetTexteRTF(QString::fromLatin1(LettreRTF));
    editeur.show();
    TWPRichText* rt = editeur.WPRichText;
    QTextTable* t = PremiereTable(rt->document());
    ASSERT_NE(t, nullptr);
    // The cursor is still outside the table after loading, and the action is enabled only once it
    // stands in a cell.
    EXPECT_FALSE(editeur.Action(QStringLiteral("ActionLargeurColonne"))->isEnabled());
    rt->setTextCursor(t->cellAt(1, 1).firstCursorPosition());
    EXPECT_TRUE(editeur.Action(QStringLiteral("ActionLargeurColonne"))->isEnabled());

    // Arms the answer for the next value box, so it is called before the trigger. The lambda
    // copies its captures because saisir has returned when the box opens; the proposed value comes
    // back through the pointer.
    auto saisir = [&](const QString& valeur, QString* propose) {
        PendantModal<TFormRTFSelectionValeur>([=] {
            auto* edit = QApplication::activeModalWidget()->findChild<QLineEdit*>(QStringLiteral("EditValeur"));
            ASSERT_NE(edit, nullptr);
            *propose = edit->text();
            QTest::keyClicks(edit, valeur);   // replaces the selected proposal
            QTest::keyClick(edit, Qt::Key_Return);
        });
    };
    QString propose;
    saisir(QStringLiteral("1500"), &propose);
    editeur.Action(QStringLiteral("ActionLargeurColonne"))->trigger();
    EXPECT_EQ(propose, QStringLiteral("3000"));   // from \cellx6000 - \cellx3000
    EXPECT_EQ(rt->LargeurColonneTwips(1), 1500);

    // The cursor is put back in row 1 so that the height applies to that row, whatever the
    // previous action did to the cursor.
    rt->setTextCursor(t->cellAt(1, 1).firstCursorPosition());
    saisir(QStringLiteral("600"), &propose);
    editeur.Action(QStringLiteral("ActionHauteurLigne"))->trigger();
    EXPECT_EQ(propose, QStringLiteral("0"));
    // 600 twips at 1440 to the inch and 96 pixels to the inch make 40 pixels. The height is held
    // by the paragraphs, so the cells of all three columns must carry it.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(t->cellAt(1, c).firstCursorPosition().blockFormat().lineHeight(), 40.0);
    // The other row keeps single spacing: the height is set for the cursor's row and not for the
    // whole table.
    EXPECT_EQ(t->cellAt(0, 0).firstCursorPosition().blockFormat().lineHeightType(), int(QTextBlockFormat::SingleHeight));
    // Both survive the RTF text.
    QTextDocument relu;
    KWERTF::Charger(editeur.TexteRTF(), relu);
    QTextTable* r = PremiereTable(&relu);
    ASSERT_NE(r, nullptr);
    // 1500 twips / 15 twips per pixel = 100 pixels, so the width is still the typed one after
    // writing and reading.
    EXPECT_DOUBLE_EQ(r->format().columnWidthConstraints().at(1).rawValue(), 100.0);
    EXPECT_EQ(r->cellAt(1, 2).firstCursorPosition().blockFormat().lineHeight(), 40.0);
}
