// The payroll steps as the update engine runs them from a script of a yearly base: a queueing step
// of an EXE= line queues its slips; a step that needs the payroll services nobody declared stops
// the run at its section until they are; a base the URSSAF step cannot bind raises without ending
// the program.
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "platform/rtl/CodePage.h"
#include "tests/fixtures/BasesPaie.h"
#include "tests/fixtures/RepondeurBoites.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace kwepaie;

// Runs payroll steps from a script or by name and checks what is left behind when one cannot
// finish. The first case writes its script with the helper below, in ANSI with CRLF line ends, and
// runs the engine twice on one base, without the payroll services and then with them; each run
// starts from the version stored in VERSION. The second case creates a single step and makes its
// binding throw. In both, the stop handler only sets a flag, so a request to end the program shows
// up as a failed check.
void EcrireMoteurEtapesPaie(const QString& Chemin, const QString& Texte)
{
    QFile f(Chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(StringToAnsi(QString(Texte).replace(QLatin1Char('\n'), QStringLiteral("\r\n"))));
}

TEST(MoteurEtapesPaie, AScriptQueuesItsSlipsAndStopsAtAStepWhosePayrollServicesAreNotDeclared)
{
    TBancPaie banc;
    ParametrageCommun().RepProgramme = banc.Racine();
    KWELog::CreerFichierLog(banc.Racine(), QStringLiteral("erreurs_paie.rpt"));
    // VAR_TCPP starts true and VAR_FORF_SOC false; the step of section 3 reverses both, so these
    // columns tell whether that section ran.
    const QString base = banc.BasePaie(2015, {LigneActivitePaie(1, QStringLiteral("E1")), LigneBulletinPaie(10, 1, 4, 2015),
                                              LignePaie(QStringLiteral("VARIABLE"), {{QStringLiteral("ETA_CODE"), QStringLiteral("E1")}, {QStringLiteral("ACT_CODE"), 0},
                                                                                     {QStringLiteral("VAR_CODE"), 1}, {QStringLiteral("VAR_PERIODE"), 1}, {QStringLiteral("VAR_TCPP"), true},
                                                                                     {QStringLiteral("VAR_FORF_SOC"), false}}),
                                              LignePaie(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), 1}})});
    QDir(banc.Racine()).mkpath(QStringLiteral("Base"));
    // From version 1 to the target 3, sections 2 and 3 are both due. TMajFillon2011 comes second
    // in section 2, so the first run does part of that section before it stops.
    EcrireMoteurEtapesPaie(banc.Racine() + QStringLiteral("/Base/DB_D_PAIE.ver"), QStringLiteral("D_PAIE=3\n"
                                                                                             "#2\n"
                                                                                             "EXE=TMaj7561\n"
                                                                                             "EXE=TMajFillon2011\n"
                                                                                             "#3\n"
                                                                                             "EXE=TMAJSupprTCPP_D_PAIE\n"));
    EcrireMoteurEtapesPaie(banc.Racine() + QStringLiteral("/Base/donnees.ver"), QString());
    DefinirServicesPaieMAJ(nullptr);
    bool arrete = false;
    KWEProgramme::DefinirArret([&arrete](int) { arrete = true; });
    DeclarerMiseAJourBaseSchema();
    const auto lancer = [&](QStringList& Echecs, QStringList& Boites) {
        // Declared before the engine, so it outlives it and can collect its message boxes to the
        // end.
        kwetest::RepondeurBoites boites;
        TMiseAJourBase moteur;
        moteur.SetBase(QStringLiteral("D_PAIE2015"));
        moteur.SetRepBase(banc.Dossier());
        moteur.SetDonnees(banc.Racine() + QStringLiteral("/Base/donnees.ver"));
        // Read from the base at each call: the first run leaves 1 there, so the second begins
        // again at section 2.
        moteur.SetCurrVer(banc.Lire(base, QStringLiteral("SELECT MAX(VER_NUM) FROM VERSION")).value(0).toInt());
        // An EAbort is absorbed here so that the failed lines and the messages can still be read
        // after a stopped run.
        try {
            moteur.Executer();
        } catch (const EAbort&) {
        }
        Echecs = moteur.LignesEnEchec();
        Boites = boites.Messages;
    };
    // Without the payroll services the section that needs them stops the run: it is neither
    // logged as failed nor passed over, and the version stays at the last completed section.
    QStringList echecs, boites;
    lancer(echecs, boites);
    EXPECT_TRUE(echecs.isEmpty()) << echecs.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(boites, QStringList{QStringLiteral("Services de la paie non déclarés pour la mise à jour !")});
    EXPECT_FALSE(arrete);
    // TMaj7561 had already run when the section stopped, and its request stays in the queue
    // although the version is still 1.
    EXPECT_EQ(banc.Lire(QStringLiteral("DB_TEMP"), QStringLiteral("SELECT BUL_CODE, MILLESIME FROM TMP_RECALCUL")),
              QStringList{QStringLiteral("10|2015")});
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT VAR_TCPP, VAR_FORF_SOC FROM VARIABLE")), QStringList{QStringLiteral("Vrai|Faux")});
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT MAX(VER_NUM) FROM VERSION")), QStringList{QStringLiteral("1")});

    // Once the program declares them, the next open runs the section again and the rest.
    auto services = std::make_shared<TServicesPaieFactices>();
    DefinirServicesPaieMAJ(services);
    lancer(echecs, boites);
    // The services are not tied to one engine and would otherwise stay declared for later tests;
    // the local pointer still gives access to the recorded calls.
    DefinirServicesPaieMAJ(nullptr);
    EXPECT_TRUE(echecs.isEmpty()) << echecs.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(boites.isEmpty()) << boites.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(arrete);
    EXPECT_TRUE(services->Appels.contains(QStringLiteral("Fillon2011 ") + base)) << services->Appels.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT VAR_TCPP, VAR_FORF_SOC FROM VARIABLE")), QStringList{QStringLiteral("Faux|Vrai")});
    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT MAX(VER_NUM) FROM VERSION")), QStringList{QStringLiteral("3")});
}

TEST(MoteurEtapesPaie, TheUrssafStepRaisesWhenItsBaseCannotBeBoundAndNeverEndsTheProgram)
{
    TBancPaie banc;
    bool arrete = false;
    KWEProgramme::DefinirArret([&arrete](int) { arrete = true; });
    DeclarerMiseAJourBaseSchema();
    // Replaces the binding of bases with one that throws and names the file, so the message check
    // also proves that the step passes its path on unchanged.
    DefinirLiaisonsBasesMAJ([](TKWEDataBase*, const QString& Fichier, const QString&, const QString&) {
        throw EGestion(QStringLiteral("Base introuvable : ") + Fichier);
    }, {});
    auto etape = TExecuter::Creer(QStringLiteral("TMajURSSAFDossier"), QStringLiteral("/absent/A1/D_PAIE2015.MDB"));
    ASSERT_TRUE(etape);
    // Caught by hand to compare the message as well as the type; ADD_FAILURE is reached only if
    // the step returns without raising.
    try {
        etape->Executer();
        ADD_FAILURE() << "no error";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Base introuvable : /absent/A1/D_PAIE2015.MDB"));
    }
    EXPECT_FALSE(arrete);
}

}   // namespace
