// Test entry point: one application object (the programs' own, which catches what escapes an event
// handler) on the offscreen platform for every test binary.
#include "platform/ui/Application.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>
#include <optional>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs the binary at build time without the test environment.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Screenshots and PDFs that a person should look at go to the build's test-output folder.
    if (!qEnvironmentVariableIsSet("KWE_TEST_OUTPUT_DIR"))
        qputenv("KWE_TEST_OUTPUT_DIR", KWE_TEST_OUTPUT);
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = QByteArray(KWE_TEST_OUTPUT) + "-runtime";
        QDir().mkpath(QString::fromUtf8(runtime));
        QFile::setPermissions(QString::fromUtf8(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    // Qt's own settings (the file dialog's last folders, its columns' widths) go to a folder of
    // this process and of the processes it starts, never to the user's: a dialog that another
    // run, or an X suite on its larger screen, left wider does not change this run's windows.
    std::optional<QTemporaryDir> reglagesQt;
    if (!qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        reglagesQt.emplace(QDir::tempPath() + QStringLiteral("/kwe-reglages-qt-XXXXXX"));
        if (reglagesQt->isValid())
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(reglagesQt->path()));
    }
    TApplication app(argc, argv);
    // An exception that escapes an event handler during a test fails that test, unless the test
    // registers the program's display of it.
    DefinirSurExceptionApplication([](const std::exception& e) { ADD_FAILURE() << "Exception dans un gestionnaire d'événement : " << e.what(); });
    // A test may start this binary again as a second process running one registered body.
    const QString enfant = qEnvironmentVariable("KWE_TEST_ENFANT");
    if (!enfant.isEmpty())
        return kwetest::ExecuterProcessusEnfant(enfant);
    kwetest::InstallerRestaurationEtatProcessus();
    // On the X server, a key left held down after a case fails that case.
    kwetest::InstallerControleTouchesX();
    return RUN_ALL_TESTS();
}
