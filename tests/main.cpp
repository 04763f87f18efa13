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
#include <sys/resource.h>

namespace {
// KWE_CPU_CAS=1: each case prints the processor time it took ("CPUCAS <ms> <case>"), the
// processes it started and waited for included: the cases to look at first when a run on few
// processors lasts too long.
double CpuMs()
{
    rusage a{}, b{};
    getrusage(RUSAGE_SELF, &a);
    getrusage(RUSAGE_CHILDREN, &b);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(a.ru_utime) + ms(a.ru_stime) + ms(b.ru_utime) + ms(b.ru_stime);
}
class TCpuCas : public ::testing::EmptyTestEventListener {
    double FDebut = 0;
    void OnTestStart(const ::testing::TestInfo&) override { FDebut = CpuMs(); }
    void OnTestEnd(const ::testing::TestInfo& i) override
    {
        std::printf("CPUCAS %.0f %s.%s\n", CpuMs() - FDebut, i.test_suite_name(), i.name());
    }
};
}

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
    if (qEnvironmentVariableIsSet("KWE_CPU_CAS"))
        ::testing::UnitTest::GetInstance()->listeners().Append(new TCpuCas);
    return RUN_ALL_TESTS();
}
