// A recipient note under a real X server with a window manager (QT_QPA_PLATFORM=xcb, e.g. Xvfb and
// openbox), driven by xdotool: opened twice (one window), typed into, a dynamic field picked from
// the "Outils" menu, closed with Alt+F4 and saved. Screenshots go to the test's output folder.
#include "accounting/web/F_SelectionChampDyna.h"
#include "accounting/web/U_AppelEditeurDestNote.h"

#include "core/U_KWERTF.h"
#include "core/U_KWEType.h"
#include "platform/ui/WPRichText.h"
#include "tests/accounting/BancCompta.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace appelnotex {

using kwecompta::Ligne;
using kwebases::TDescriptionBase;

// Runs a program and waits for it to end, returning its exit code. The result is -1 when it is
// still running at the deadline, and also when it cannot be started, since waitForFinished returns
// false in both cases.
int LancerX(const QStringList& Arguments, const QString& Programme = QStringLiteral("xdotool"))
{
    QProcess p;
    p.start(Programme, Arguments);
    if (!p.waitForFinished(kwetest::KDelaiGenereuxMs)) {
        p.kill();
        // kill() only requests the end; this short wait lets the process go before the QProcess is
        // destroyed.
        p.waitForFinished(1000);
        return -1;
    }
    return p.exitCode();
}

int CaptureX(const QString& Nom)
{
    return kwetest::CaptureEcran(Nom, 400);
}

// Takes screen coordinates, because xdotool moves the pointer over the whole screen. Move and
// click are chained in one command. The exit code is dropped, so a caller has to wait for the
// visible effect of the click.
void CliquerX(const QPoint& Global)
{
    LancerX({QStringLiteral("mousemove"), QString::number(Global.x()), QString::number(Global.y()), QStringLiteral("click"),
             QStringLiteral("1")});
}

TEST(AppelEditeurDestNoteX, NoteOuverteDeuxFoisSaisieChampPrisEtEnregistree)
{
    if (!kwecomptax::ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    TDescriptionBase cabinet = kwecompta::DescriptionComptaCabinetCycles();
    // Both bases have a table of this name with different columns: here the recipient's label,
    // flags and model, in the dossier base the note texts (DN_N) that the test reads back.
    cabinet.Tables.push_back({QStringLiteral("DESTINATAIRE_NOTE"), QStringLiteral("the note recipients"), QStringLiteral("DN_CODE"),
                              QStringLiteral("DN_CODE:T10 DN_LIB:T50 DN_ALIM_AUTO:B DN_ALIM_CALC:B DN_MODEL:T255")});
    cabinet.Lignes.push_back(Ligne(QStringLiteral("DESTINATAIRE_NOTE"),
                                   {{QStringLiteral("DN_CODE"), QStringLiteral("CLI")}, {QStringLiteral("DN_LIB"), QStringLiteral("Le client")},
                                    {QStringLiteral("DN_ALIM_AUTO"), false}, {QStringLiteral("DN_ALIM_CALC"), false},
                                    {QStringLiteral("DN_MODEL"), QString()}}));
    TDescriptionBase dossier = kwecompta::DescriptionComptaDossierCycles();
    dossier.Tables.push_back({QStringLiteral("DESTINATAIRE_NOTE"), QStringLiteral("the recipient notes"), QStringLiteral("DN_CODE"),
                              QStringLiteral("DN_CODE:T10 DN_N:M DN_NP1:M DN_NM1:M")});
    kwecompta::TBancCompta banc(cabinet, dossier);
    banc.OuvrirDossierCompta();
    banc.BaseCabinet().Lier(*DataModuleBDDCompta()->DatabaseC_COMPTA());

    AppelEditeurDestNote().AppelerEditeurRTF(QStringLiteral("CLI"), QString(), 0, false);
    // Same arguments as the first call: the window already open must be reused, so the list still
    // holds one form.
    AppelEditeurDestNote().AppelerEditeurRTF(QStringLiteral("CLI"), QString(), 0, false);
    ASSERT_EQ(AppelEditeurDestNote().ListeFiches().size(), 1u);
    // Borrowed pointer: the list keeps the ownership of the form.
    TFormEditeurRTFEtendu* e = AppelEditeurDestNote().ListeFiches().front().get();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e, kwetest::KDelaiGenereuxMs));
    // xdotool sends its keys to whichever window has the focus, so the note must be active before
    // anything is typed.
    e->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e, kwetest::KDelaiGenereuxMs));
    EXPECT_EQ(CaptureX(QStringLiteral("note_destinataire_ouverte.png")), 0);

    // Typed through the X server into the focused note.
    e->WPRichText->setFocus();
    LancerX({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("Bilan du dossier ")});
    // xdotool ends before Qt has handled the keys; qWaitFor runs the event loop until the text has
    // arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->WPRichText->toPlainText().contains(QStringLiteral("dossier")); }, kwetest::KDelaiGenereuxMs));

    // "Outils", then its one entry: the picker; Down to CODE_DOSSIER and Return.
    bool pickerVu = false;
    // Starts at -1 so that a scenario step that never ran fails the check against 0.
    int capturePicker = -1;
    // Set up before the menu is opened, so that it is already watching when the picker appears.
    // Its steps write to the two locals above, which must outlive it.
    kwetest::TScenarioX picker(QStringLiteral("selection-champ-dynamique"), {
        {QStringLiteral("the field picker active, then Down and Return"),
         [] { return FormSelectionChampDyna && FormSelectionChampDyna->isVisible() && FormSelectionChampDyna->isActiveWindow(); },
         [&] {
             pickerVu = true;
             FormSelectionChampDyna->StringGridChampDyna->setFocus();
             capturePicker = CaptureX(QStringLiteral("selection_champ_dynamique.png"));
             LancerX({QStringLiteral("key"), QStringLiteral("Down")});
             // Runs the event loop between the two keys, so that the grid has moved its selection
             // before Return accepts it.
             QTest::qWait(200);
             LancerX({QStringLiteral("key"), QStringLiteral("Return")});
         }},
    });
    QMenuBar* barre = e->MainMenuRTFEtendue;
    // actionGeometry is relative to the menu bar, hence the mapToGlobal before the click.
    const QRect zone = barre->actionGeometry(e->MenuItemOutil->menuAction());
    ASSERT_TRUE(zone.isValid());
    CliquerX(barre->mapToGlobal(zone.center()));
    // Without this wait, Down and Return could reach the note instead of the menu.
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->MenuItemOutil->isVisible(); }, kwetest::KDelaiGenereuxMs));
    LancerX({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_TRUE(picker.Attendre());
    // The closing bracket is the last character of the inserted field, so the exact comparison
    // below sees it whole.
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->WPRichText->toPlainText().contains(QLatin1Char(']')); }, kwetest::KDelaiGenereuxMs));
    EXPECT_TRUE(pickerVu);
    EXPECT_EQ(capturePicker, 0);
    EXPECT_EQ(e->WPRichText->toPlainText(), QStringLiteral("Bilan du dossier [CODE_DOSSIER]"));
    // The picker had taken the activation; Alt+F4 must go to the note again.
    e->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e, kwetest::KDelaiGenereuxMs));
    EXPECT_EQ(CaptureX(QStringLiteral("note_destinataire_champ.png")), 0);

    // Closed by the window manager: saved in DN_N.
    LancerX({QStringLiteral("key"), QStringLiteral("alt+F4")});
    // The form is still read after closing: it must be hidden, not deleted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !e->isVisible(); }, kwetest::KDelaiGenereuxMs));
    // Read from the base and not from the editor, which proves that closing saved the note.
    const QString rtf = kwecompta::TBancCompta::Valeur(banc.BaseDossier(),
                                                       QStringLiteral("SELECT DN_N FROM DESTINATAIRE_NOTE WHERE DN_CODE = \"CLI\""));
    // DN_N holds rich text, so it is loaded into a document and compared as plain text, ignoring
    // white space at both ends.
    QTextDocument d;
    KWERichText::ChargerRichEdit(rtf, &d);
    EXPECT_EQ(d.toPlainText().trimmed(), QStringLiteral("Bilan du dossier [CODE_DOSSIER]"));
    LibererAppelEditeurDestNote();
}

} // namespace appelnotex
