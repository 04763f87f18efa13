// A faulty command on the last line of a script: the playback must end, not play that line again.
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "forms/U_ServicesImpression.h"
#include "forms/U_Test.h"
#include "tests/fixtures/TestSupport.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

class TFormDerniere : public TFicheMacro {
public:
    TFormDerniere()
    {
        setObjectName(QStringLiteral("FormDerniere"));
        auto* l = new QVBoxLayout(this);
        EditNom = new QLineEdit;
        EditNom->setObjectName(QStringLiteral("EditNom"));
        l->addWidget(EditNom);
    }
    QLineEdit* EditNom;
};

// Ends the process when the playback does not come back: a loop without end cannot be
// interrupted from the test's own thread.
class Chien {
public:
    explicit Chien(int secondes)
        : FFil([this, secondes] {
              std::unique_lock<std::mutex> verrou(FMutex);
              if (!FCond.wait_for(verrou, std::chrono::seconds(secondes), [this] { return FFini; })) {
                  std::fprintf(stderr, "the macro playback never ended\n");
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          })
    {
    }
    ~Chien()
    {
        {
            std::lock_guard<std::mutex> verrou(FMutex);
            FFini = true;
        }
        FCond.notify_all();
        FFil.join();
    }

private:
    std::mutex FMutex;
    std::condition_variable FCond;
    bool FFini = false;
    std::thread FFil;
};

class RevueMacroDerniereLigne : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        qputenv("TMPDIR", FTemp.path().toLocal8Bit());
        KWELog::CreerFichierLog(FTemp.path(), QStringLiteral("erreurs_revue_macro.rpt"));
        ServicesImpression::EnregistrerImprimerTexte(
            [this](const QString&, const QString&, const QString&, const QStringList&, bool) { ++FImpressions; });
    }
    void TearDown() override
    {
        ServicesImpression::EnregistrerImprimerTexte({});
        KWEParametre::Initialiser({});
        ChargerMacros();
    }
    void Charger(const QStringList& lignes)
    {
        const QString chemin = FTemp.filePath(QStringLiteral("script.mac"));
        kwetest::WriteFile(chemin, lignes.join(QStringLiteral("\r\n")).toUtf8());
        KWEParametre::Initialiser(QStringList{QStringLiteral("/MACRO=") + chemin});
        ChargerMacros();
    }

    QTemporaryDir FTemp;
    int FImpressions = 0;
};

TEST_F(RevueMacroDerniereLigne, FaultyLastLineEndsThePlaybackWithOneReportLine)
{
    struct Cas {
        const char* ligne;
        const char* message;
    };
    for (const Cas& c : {Cas{"INCONNU SAISIR X", "Macro->Composant \"INCONNU\" non trouvé !"},
                         Cas{"EDITNOM GRATTER X", "Macro->Instruction \"GRATTER\" non connue !"}}) {
        SCOPED_TRACE(c.ligne);
        Charger({QStringLiteral("#FORMDERNIERE"), QStringLiteral("TIMER 0"), QStringLiteral("EDITNOM SAISIR Dupont"),
                 QString::fromUtf8(c.ligne)});
        TFormDerniere f;
        f.SetGererMacros(false);
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        {
            Chien chien(20);
            f.ExecuterMacro();
        }
        EXPECT_EQ(f.EditNom->text(), QStringLiteral("DUPONT"));
        EXPECT_EQ(CompteRenduMacro(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_FALSE(EstMacroEnCours());
        EXPECT_FALSE(f.Activation());
        EXPECT_EQ(FImpressions, 0);
    }
}

}  // namespace
