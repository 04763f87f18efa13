// The period balance's windows under a real X server with a window manager (QT_QPA_PLATFORM=xcb,
// e.g. Xvfb and openbox): the waiting window "Calcul de la balance en fonction des périodes..."
// while the periods are computed, then the archive question of year N, answered No with the
// keyboard (xdotool sends Alt+N to the focused window); screenshots of the screen go to the
// test's output folder.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/donnees/D_BDDCompta_CreationTableBalArc.h"
#include "data/noyau/U_KWEBdd.h"
#include "forms/F_Attente.h"
#include "platform/rtl/DateTime.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

namespace testbalarcx {

TEST(FenetreBalancePeriodesX, AttenteEtQuestionDeLArchiveAuClavier)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("import").isEmpty()
        || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    kwecompta::TBancCompta banc(kwecompta::DescriptionComptaCabinetCycles(), kwecompta::DescriptionComptaDossierBalance());
    DataModuleBDDCompta()->OuvrirCommun(false);
    banc.OuvrirDossierCompta();
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                        QStringLiteral("INSERT INTO ARCHIVAGE (ARC_MOIS, ARC_ANNEE, CPT_CODE, ARC_DEB_CUM, ARC_CRE_CUM) VALUES "
                                       "(12, 2023, \"512000\", 700, 0)"));
    const QString sortie = kwetest::OutputDir();

    TCreationTableBalArc c;
    TFourchettes f;
    FourchettesParDefaut(f);
    c.SetFourchettes(f);
    c.ForcerCalculBalance = true;
    c.SetPeriodes({TPeriode(EncodeDate(2023, 7, 1), EncodeDate(2024, 6, 30)),
                   TPeriode(EncodeDate(2023, 7, 1), EncodeDate(2023, 12, 31))});
    // The waiting window as the computation starts.
    QString titre, texte;
    bool attenteVisible = false;
    int captureAttente = -1;
    TSurTraitementAttente calcul = c.Attente()->SurTraitement;
    c.Attente()->SurTraitement = [&](QObject* Sender) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<TFormAttente*>(w); a && a->isVisible()) {
                attenteVisible = true;
                titre = a->windowTitle();
                texte = a->LabelAttente->text();
            }
        captureAttente = kwetest::CaptureEcran(sortie + QStringLiteral("/balance-periodes-attente.png"), 0);
        calcul(Sender);
    };
    // The question, seen on the screen, then answered with the keyboard.
    QString question;
    int captureQuestion = -1;
    kwetest::TScenarioX scenario(QStringLiteral("balance-periodes-archive"),
                                 {kwetest::QuandBoiteAuClavier(QStringLiteral("the archive question, then Alt+N"), QStringLiteral("alt+n"),
                                                               &question, sortie + QStringLiteral("/balance-periodes-question-archive.png"),
                                                               &captureQuestion)});
    c.Executer();
    EXPECT_TRUE(scenario.Attendre());

    EXPECT_TRUE(attenteVisible);
    EXPECT_EQ(texte, QStringLiteral("Calcul de la balance en fonction des périodes..."));
    EXPECT_EQ(captureAttente, 0);
    EXPECT_EQ(question, QStringLiteral("Un archivage a été trouvé pour la période du 01/07/2023 au 31/12/2023. Désirez-vous "
                                       "utiliser cet archivage ?"));
    EXPECT_EQ(captureQuestion, 0);
    // No: the entries of N (none here) instead of the archive.
    TTableMemBalArc& t = c.TableMemBalArc();
    const int i = t.IndexOf(QStringLiteral("512000"));
    EXPECT_TRUE(i < 0 || t.Lire(i, 1, cdcDebit).IsZero()) << titre.toStdString();
}

}   // namespace testbalarcx
