// The entry messages under a real X server with a window manager (QT_QPA_PLATFORM=xcb, e.g. Xvfb
// and openbox), answered from the keyboard through the X server (xdotool): Return on a question
// takes its default button, Yes; Alt+N answers No; Return closes a journal-lock warning. A
// screenshot of each box is taken into the test's output folder.
#include "accounting/ecritures/U_ControlesEcriture.h"
#include "tests/accounting/BancEcritures.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using kwecomptax::RepondreAuClavier;
using kwecomptax::ServeurX;
using kwecomptax::TBoiteVue;

TEST(MessagesEcritureX, QuestionOuiParDefautNonParAltN)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    const QString dossier = kwetest::OutputDir();
    TBoiteVue oui, non;
    TErreurEcriture e = eeSupN;
    RepondreAuClavier(oui, dossier + QStringLiteral("/question-entree.png"), QStringLiteral("Return"));
    AfficherErreurEcriture(e);
    EXPECT_EQ(e, eeOk);
    EXPECT_EQ(oui.Texte, QStringLiteral("Passage d'écriture en N+1 ! Etes-vous sûr ?"));
    EXPECT_EQ(oui.CodeCapture, 0);
    e = eeTVASupHT;
    RepondreAuClavier(non, dossier + QStringLiteral("/question-non.png"), QStringLiteral("alt+n"));
    AfficherErreurEcriture(e);
    EXPECT_EQ(e, eeTVASupHT);
    EXPECT_EQ(non.Texte, QStringLiteral("TVA supérieure au hors taxe ! Etes-vous sûr ?"));
}

TEST(MessagesEcritureX, AvertissementDeJournalBloque)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    kwecompta::TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), kwecompta::DescriptionComptaDossierEcritures());
    banc.OuvrirDossierCompta();
    kwecompta::TBancCompta::Executer(banc.BaseDossier(), QStringLiteral("UPDATE JOURNAL SET JNL_DATE_BLOQ = "
                                                                        "DATESERIAL(2023, 12, 31) WHERE JNL_CODE = \"AC\""));
    TBoiteVue vue;
    RepondreAuClavier(vue, kwetest::OutputDir() + QStringLiteral("/journal-bloque.png"), QStringLiteral("Return"));
    EXPECT_TRUE(ControlerJournalBloque(QStringLiteral("AC"), 2, true, EncodeDate(2023, 12, 31)));
    EXPECT_TRUE(vue.Texte.startsWith(QStringLiteral("Suppression impossible !")));
    EXPECT_EQ(vue.CodeCapture, 0);
}

}  // namespace
