// The payroll-parameter update's windows under a real X server with a window manager
// (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox), seen from outside by xdotool as a user would: the
// waiting window while the update file is applied, then the report "Rapport de mise à jour du
// paramétrage de paie", closed with the keyboard. Skipped offscreen.
#include "clientservice/ged/F_IntErreurs.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/maj/U_MajPaie_Application.h"
#include "common/U_UtilsGestion.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

bool SousXMajPaie()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !QStandardPaths::findExecutable("xdotool").isEmpty()
           && !QStandardPaths::findExecutable("import").isEmpty();
}

int LancerMajPaieX(const QString& Programme, const QStringList& Arguments)
{
    QProcess p;
    // What the program says goes to the test's output: a failure shows its reason.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(Programme, Arguments);
    if (!p.waitForStarted(10000))
        return -1;
    QElapsedTimer montre;
    montre.start();
    while (p.state() != QProcess::NotRunning && montre.elapsed() < kwetest::KDelaiGenereuxMs)
        QTest::qWait(20);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    return p.exitCode();
}

TEST(FenetresMajPaieX, LAttentePuisLeRapportSeFermeAuClavier)
{
    if (!SousXMajPaie())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    kwebases::TDescriptionBase commun = kwepaie::DescriptionPaieCommun(), reference = kwepaie::DescriptionPaieReference();
    commun.Lignes = {{QStringLiteral("VERSION_SOCIALE"), {{QStringLiteral("VER_NUM"), 90}}},
                     {QStringLiteral("RUBRIQUE"), {{QStringLiteral("RUB_CODE"), 100}}}};
    reference.Lignes = {{QStringLiteral("MAJ_PAIE"), {{QStringLiteral("MAJ_VERSION"), 91}, {QStringLiteral("MAJ_ORDRE"), 1},
                                                      {QStringLiteral("MAJ_DOMAINE"), QStringLiteral("LIB")},
                                                      {QStringLiteral("MAJ_COMMANDE"), QStringLiteral("AJOU")},
                                                      {QStringLiteral("MAJ_CLE"), QStringLiteral("100")},
                                                      {QStringLiteral("MAJ_VALEUR"), QStringLiteral("Salaire de base")}}},
                        {QStringLiteral("MAJ_PAIE"), {{QStringLiteral("MAJ_VERSION"), 91}, {QStringLiteral("MAJ_ORDRE"), 2},
                                                      {QStringLiteral("MAJ_DOMAINE"), QStringLiteral("FIC")},
                                                      {QStringLiteral("MAJ_VALEUR"), QStringLiteral("taux.cai")}}}};
    kwepaie::TBancModulePaie banc(kwepaie::DescriptionCommunModulePaie(), commun, reference);
    // A fund file long enough for the waiting window to stay on the screen a while.
    QByteArray taux;
    for (int i = 0; i < 3000; ++i)
        taux += QByteArray("T;#A;") + QByteArray::number(i) + ";2024;1;TRUE;;1,5;2;;;;;;FALSE\r\n";
    kwetest::WriteFile(RepertoireBase() + QStringLiteral("/taux.cai"), taux);
    TAttente attente;
    DataModuleBDDPaie()->OuvrirCommun(&attente);

    // Outside the program: waits for the waiting window of the pass, notes that it saw it, and
    // photographs the screen (a record, which a loaded machine may not leave in time).
    QTemporaryDir marques;
    const QString vue = marques.filePath(QStringLiteral("attente-vue"));
    const QString ecranAttente = kwetest::OutputDir() + QStringLiteral("/paie_maj_attente_xvfb.png");
    QFile::remove(ecranAttente);
    QProcess observateur;
    // A search pass, not xdotool's own wait (--sync): a window that goes while xdotool walks the
    // tree ends it with BadWindow, and the pass is simply made again.
    observateur.start(QStringLiteral("sh"), {"-c", QStringLiteral("for i in $(seq 200); do "
                                                                   "if xdotool search --onlyvisible --name '^Patientez' >/dev/null 2>&1; "
                                                                   "then : > '%2'; exec import -window root '%1'; fi; sleep 0.05; done; exit 1")
                                                        .arg(ecranAttente, vue)});
    ASSERT_TRUE(observateur.waitForStarted(10000));

    QString titre;
    QStringList lignes;
    int code = -1, captureRapport = -1;
    // The report, once shown and holding the keyboard: read, photographed, then closed with Escape
    // from outside.
    kwetest::TScenarioX scenario(QStringLiteral("paie-maj-rapport"), {
        {QStringLiteral("the report active, then Escape"),
         [] {
             auto* f = kwetest::ModaleActive<TFormIntErreurs>();
             if (f && !f->isActiveWindow())
                 f->activateWindow();
             return f && f->isActiveWindow() && kwetest::TScenarioX::FocusClavierSur(*f);
         },
         [&] {
             auto* f = kwetest::ModaleActive<TFormIntErreurs>();
             titre = f->windowTitle();
             for (int i = 0; i < f->ListBoxErreurs()->count(); ++i)
                 lignes << f->ListBoxErreurs()->item(i)->text();
             captureRapport = kwetest::CaptureEcran(QStringLiteral("paie_maj_rapport_xvfb.png"));
             code = LancerMajPaieX(QStringLiteral("xdotool"), {"key", "Escape"});
         }},
    });
    TMajPaie maj;
    maj.MettreAJour(true);
    EXPECT_TRUE(scenario.Reussi());
    if (observateur.state() != QProcess::NotRunning && !observateur.waitForFinished(kwetest::KDelaiCaptureMs)) {
        observateur.kill();
        observateur.waitForFinished(1000);
        QFile::remove(ecranAttente);
    }
    if (QFileInfo::exists(vue) && QFileInfo(ecranAttente).size() == 0)
        kwetest::NoterCaptureNonFaite(ecranAttente, QStringLiteral("the observer's import did not end in time"));

    EXPECT_EQ(code, 0);
    EXPECT_EQ(titre, QStringLiteral("Rapport de mise à jour du paramétrage de paie"));
    EXPECT_EQ(lignes.value(0), QStringLiteral("LIBELLES :"));
    EXPECT_TRUE(lignes.contains(QStringLiteral("Importation du fichier taux.cai effectuée."))) << lignes.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(vue)) << "the waiting window was seen by the window system";
    EXPECT_EQ(captureRapport, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the report is closed";
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_PAIE"), QStringLiteral("SELECT COUNT(*) AS N FROM VAR_CAISSE"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("N"))->AsInteger(), 3000);
}

}   // namespace
