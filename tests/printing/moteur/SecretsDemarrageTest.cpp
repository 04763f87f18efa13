// A program started with secret switches, as the family's programs are, then starting other
// programs with secret switches: nothing of the secrets reaches its log, whatever line shows a
// command line (the parameter trace, the macro playback, a program not found, a start that fails).
#include "core/U_KWEDemarrage.h"
#include "core/U_KWEExecuter.h"
#include "forms/U_KweMultiEcrans.h"
#include "forms/U_Test.h"
#include "platform/rtl/CodePage.h"
#include "printing/moteur/U_InitialisationProgramme.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The second process: the whole start-up of a program (its hooks, then the start-up sequence,
// which loads the macro script of "/MACRO="), a window that plays its block, then the starts
// that fail.
KWE_PROCESSUS_ENFANT(DemarrageAvecSecrets)
{
    kwetest::RepondeurBoites repondeur;   // the trace-mode warning and the "introuvable" box
    InitialiserServicesProgramme();
    InitialiserUniteDemarrage();

    TFicheMacro fiche;
    fiche.setObjectName(QStringLiteral("FormSecrets"));
    fiche.Show();
    if (!QTest::qWaitForWindowActive(&fiche))
        return 2;
    QElapsedTimer chrono;
    chrono.start();
    while (EstMacroEnCours() && chrono.elapsed() < 10000)
        QTest::qWait(20);
    fiche.close();

    KWEExecuter::LancePrg(QStringLiteral("/inexistant/outil"),
                          QStringLiteral("/MDPC=Secret1 /PASSCRYPTE=\"Cle Deux\""), true);
    KWEExecuter::ExecWin(QStringLiteral("/inexistant/outil /UUID=0123456789abcdef01 /MDPC=Secret1"), false, 1,
                         true);
    KWEExecuter::ExecWin(QStringLiteral("\"/inexistant/mon outil\" -PASSCRYPTE=\"Cle Deux\" /PASSE=\"mot de passe\""),
                         false, 1, false);
    ViderProtectionPDF();
    return repondeur.Messages.size() >= 2 ? 0 : 3;
}

TEST(SecretsDemarrage, NoSecretOfACommandLineReachesTheLog)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString script = dossier.filePath(QStringLiteral("secrets.mac"));
    kwetest::WriteFile(script, QByteArray("#FORMSECRETS\r\nTIMER 0\r\n"
                                          "LANCEPRG /bin/true;/MDPC=Secret1 /PASSE=\"mot de passe\"\r\n"
                                          "FIN\r\n"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("DemarrageAvecSecrets"));
    env.insert(QStringLiteral("TMPDIR"), dossier.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("KWE_REGISTRE"), dossier.filePath(QStringLiteral("u")));
    env.insert(QStringLiteral("KWE_REGISTRE_MACHINE"), dossier.filePath(QStringLiteral("m")));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("/TRACER"), QStringLiteral("/MDPC=Secret1"), QStringLiteral("/PASSCRYPTE=CleDeux"),
             QStringLiteral("/UUID=0123456789abcdef01"), QStringLiteral("/MACRO=") + script});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    const QString log =
        AnsiToString(kwetest::ReadFile(dossier.filePath(QStringLiteral("tmp/erreurs_test_printing.rpt"))));
    ASSERT_FALSE(log.isEmpty());
    for (const char* secret : {"secret1", "cledeux", "cle deux", "0123456789abcdef01", "mot de passe", "de passe"})
        EXPECT_FALSE(log.contains(QLatin1String(secret), Qt::CaseInsensitive)) << secret << "\n" << log.toStdString();
    // The lines are there, with their secrets masked.
    for (const char* attendu : {"/MDPC=****", "/PASSCRYPTE=****", "/UUID=****", "LANCEPRG /BIN/TRUE;",
                                "/PASSE=****", "/inexistant/outil", " introuvable !", "démarrage de"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(attendu))) << attendu << "\n" << log.toStdString();
}

}  // namespace
