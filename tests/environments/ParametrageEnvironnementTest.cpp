// The management layer's loading of the common settings with the real environment manager
// registered: the environment of "/CONFIG:" or the default one applied, and "/CONFIG:" making an
// environment the current one.
#include "environments/F_Configuration.h"
#include "environments/U_EnvironnementKWE.h"

#include "common/D_BDDCommun.h"
#include "common/U_EnvironnementContrat.h"
#include "common/U_UtilsGestion.h"
#include "core/U_KWEParametre.h"
#include "forms/mdBUTTONS.h"
#include "tests/environments/BancEnvironnements.h"
#include "tests/fixtures/RepondeurBoites.h"

#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Runs the management layer's loading of the settings against the real environment manager. Each
// test writes "Repertoires" sections in the bench's folder, gives or omits a "/CONFIG:" parameter,
// loads through ChargerParametrageCommun or Parametrer, then compares ParametrageCommun(), the
// boxes shown and the stop codes. The settings are shared by the whole program, so they are
// emptied before the manager is registered: a value seen afterwards comes from the test's own
// loading.
class ParametrageEnvironnementTest : public BancEnvironnementsTest {
protected:
    void SetUp() override
    {
        BancEnvironnementsTest::SetUp();
        ViderParametrageCommun();
        InitialiserEnvironnements();
    }
    // Mirrors SetUp: the manager and the common data module go before the bench they were used
    // with.
    void TearDown() override
    {
        ReinitialiserEnvironnements();
        LibererDataModuleBDDCommun();
        BancEnvironnementsTest::TearDown();
    }
};

TEST_F(ParametrageEnvironnementTest, LEnvironnementDeConfigOuParDefautEstApplique)
{
    // Nothing in the test creates this folder, so the isDir check after the first loading shows
    // that applying the environment made it.
    const QString compta = Dossier() + QStringLiteral("/quatre/compta");
    // The label of the current section is the one of "Repertoires2", which makes 2 the default
    // environment. The first loading must still take 4, because "/CONFIG:4" comes before the
    // default.
    EcrireSection(QStringLiteral("Repertoires"), {{"Libelle", QStringLiteral("Deux")}});
    EcrireSection(QStringLiteral("Repertoires2"), {{"Libelle", QStringLiteral("Deux")},
                                                   {"WinCommun", Dossier() + QStringLiteral("/deux/commun")},
                                                   {"WinAdrSrvDonnees", QStringLiteral("sql2:3306")}});
    EcrireSection(QStringLiteral("Repertoires4"), {{"Libelle", QStringLiteral("Quatre")},
                                                   {"WinCommun", Dossier() + QStringLiteral("/quatre/commun")},
                                                   {"WinCompta", compta},
                                                   {"GedorimServeur", QStringLiteral("ged:3306")}});
    kwetest::RepondeurBoites boites;
    KWEParametre::Ajouter(QStringLiteral("/CONFIG:4"));
    ChargerParametrageCommun();
    EXPECT_EQ(ParametrageCommun().LibelleEnvironnement, QStringLiteral("Quatre"));
    EXPECT_EQ(ParametrageCommun().RepCompta, compta);
    EXPECT_EQ(ParametrageCommun().OxaClientSQLServeur, QStringLiteral("ged:3306"));
    EXPECT_TRUE(QFileInfo(compta).isDir());

    // Without "/CONFIG:", the default one (found by the label of the current section).
    ViderParametrageCommun();
    // With "/CONFIG:4" still present the second loading would apply environment 4 again.
    KWEParametre::ToutSupprimer();
    ChargerParametrageCommun();
    EXPECT_EQ(ParametrageCommun().LibelleEnvironnement, QStringLiteral("Deux"));
    EXPECT_EQ(ParametrageCommun().RepCommun, Dossier() + QStringLiteral("/deux/commun"));
    EXPECT_EQ(ParametrageCommun().AdrSrvDonnees, QStringLiteral("sql2:3306"));
    // The same responder serves both loadings, so an empty list covers the two of them.
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
}

// An existing number is copied into the current section and loaded; an unknown one gives a message
// and stop code 1.
TEST_F(ParametrageEnvironnementTest, ConfigRendLEnvironnementCourantOuArreteLeProgramme)
{
    // The current section starts as "Un" and holds no WinCompta, so the "/deux/compta" read back
    // from it later can come from section 2 alone.
    EcrireSection(QStringLiteral("Repertoires"), {{"Libelle", QStringLiteral("Un")}, {"Image de fond", QString()}});
    EcrireSection(QStringLiteral("Repertoires1"), {{"Libelle", QStringLiteral("Un")}});
    EcrireSection(QStringLiteral("Repertoires2"), {{"Libelle", QStringLiteral("Deux")}, {"WinCompta", QStringLiteral("/deux/compta")}});
    kwetest::RepondeurBoites boites;
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/CONFIG:2"));
    DataModuleBDDCommun()->Parametrer();
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(CodesArret.isEmpty());
    // LireValeur reads the stored section, so these two lines check that the choice was written
    // down, not just held in the loaded settings.
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires"), QStringLiteral("Libelle")), QStringLiteral("Deux"));
    EXPECT_EQ(LireValeur(QStringLiteral("Repertoires"), QStringLiteral("WinCompta")), QStringLiteral("/deux/compta"));
    EXPECT_EQ(ParametrageCommun().RepCompta, QStringLiteral("/deux/compta"));

    ViderParametrageCommun();
    // Sections 1 and 2 exist but no "Repertoires7" was written.
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/CONFIG:7"));
    DataModuleBDDCommun()->Parametrer();
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_EQ(boites.Messages[0], QStringLiteral("L'environnement n°7 n'existe pas !"));
    // The codes are recorded in a list, so comparing it whole also checks that the stop was asked
    // for once.
    EXPECT_EQ(CodesArret, QList<int>{1});
}

// Closes the configuration window when it shows, noting what the settings held then.
class TFermetureConfiguration {
public:
    // Must be built before the call that opens the window: that call blocks in the modal window,
    // whose event loop still delivers the timer's ticks.
    TFermetureConfiguration()
    {
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] {
            auto* fiche = qobject_cast<TFormConfiguration*>(QApplication::activeModalWidget());
            // Ticks also come with no modal window, or with one of another type, where the cast
            // gives null; the next tick tries again.
            if (!fiche || !fiche->isVisible())
                return;
            // Noted before the click, since closing the window lets the loading go on and fill the
            // settings.
            ++Ouvertures;
            LibelleALOuverture = ParametrageCommun().LibelleEnvironnement;
            QTest::mouseClick(fiche->BitBtnFermer, Qt::LeftButton);
        });
        FMinuterie.start(20);
    }
    int Ouvertures = 0;
    // A label that is empty at opening could not be told from a window that never opened without
    // this starting text.
    QString LibelleALOuverture = QStringLiteral("<jamais ouverte>");

private:
    QTimer FMinuterie;
};

// With no environment at all the configuration window comes first (it creates environment 0),
// then the settings are loaded from it.
TEST_F(ParametrageEnvironnementTest, SansEnvironnementLaConfigurationSOuvreAvantLeChargement)
{
    kwetest::RepondeurBoites boites;
    TFermetureConfiguration fermeture;
    EXPECT_TRUE(DataModuleBDDCommun()->Parametrer());
    EXPECT_EQ(fermeture.Ouvertures, 1);
    // An empty label proves that the window came before the loading; the starting text here would
    // mean that no window was seen.
    EXPECT_EQ(fermeture.LibelleALOuverture, QString());
    EXPECT_EQ(ParametrageCommun().LibelleEnvironnement, QStringLiteral("Défaut"));
    EXPECT_EQ(ParametrageCommun().RepCommun, RepertoireSuite() + QStringLiteral("/Commun"));
    EXPECT_TRUE(CodesArret.isEmpty());
}

// "/CONFIG:" naming an environment that does not exist never runs on with empty folders: the
// message is shown and the program ends with code 1.
TEST_F(ParametrageEnvironnementTest, UnEnvironnementInexistantArreteLeProgrammeAvecLeCode1)
{
    kwetest::RepondeurBoites boites;
    TFermetureConfiguration fermeture;
    // No section was written either, so the window opens first as in the test above, and the
    // environment it creates still does not answer to number 7.
    KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/CONFIG:7"));
    EXPECT_FALSE(DataModuleBDDCommun()->Parametrer());
    EXPECT_EQ(fermeture.Ouvertures, 1);
    // (The window's own messages first: the new environment's folders could not be filled.)
    ASSERT_FALSE(boites.Messages.isEmpty());
    EXPECT_EQ(boites.Messages.last(), QStringLiteral("L'environnement \"7\" demandé n'existe pas !"));
    EXPECT_EQ(boites.Messages.count(QStringLiteral("L'environnement \"7\" demandé n'existe pas !")), 1);
    EXPECT_EQ(CodesArret, QList<int>{1});
    EXPECT_TRUE(ParametrageCommun().RepCommun.isEmpty());

    // The same through the settings loading alone.
    ViderParametrageCommun();
    // Emptied so that the exact comparisons below count this second pass alone; "/CONFIG:7" is
    // still in place from the first.
    CodesArret.clear();
    boites.Messages.clear();
    EXPECT_FALSE(ChargerParametrageCommun());
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("L'environnement \"7\" demandé n'existe pas !")});
    EXPECT_EQ(CodesArret, QList<int>{1});
}
