// The update guard of the common payroll base between processes, once more with the real funds
// refresh and payroll-parameter update: while the first program applies the update (C_PAIE.MAJ
// held), a second one opening the commons is told who updates and asked to end; the first
// program's update then completes (version raised, funds refreshed) and gives both files back.
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/routines/U_Caisses.h"
#include "payroll/maj/U_MajPaie_Application.h"
#include "payroll/donnees/U_RaccordsPaie.h"
#include "platform/win/VerrouFichier.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/RaccordsPaieEnregistreurs.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The value must differ from 1, which the child returns on a failed check or an exception, and
// from -1, which the parent keeps when the child does not finish. An exit of 10 therefore proves
// that the child reached its last check.
constexpr int KEnfantGardeMajArrete = 10;
constexpr int KEnfantGardeMajErreur = 1;

// The second program: opens the commons of the firm folder it is given, with recording hooks.
KWE_PROCESSUS_ENFANT(GardeCommunPaieMajReelleSecondProgramme)
{
    // The child is a fresh process without the bench the parent builds, so it starts the data
    // layer and registers the Jet engine itself before it opens a base.
    TKWEEtatDAL::Instance().Demarrer();
    EnregistrerMoteurJet();
    // The executable is started without arguments, so the firm folder comes through the
    // environment, under the same name as the parent's env.insert below.
    ParametrageCommun().RepCommun = qEnvironmentVariable("KWE_GARDE_COMMUN_MAJ");
    DefinirApplisEnCours(TAppli{aPaie});
    QStringList journal;
    kwetest::TRaccordsPaieEnregistreurs raccords{journal};
    DefinirRaccordsPaie(raccords.Raccords());
    int arret = -1;
    // The handler records the stop code instead of ending the process, so the child can go on to
    // its checks and its release steps. A value of -1 still there after the opening means that no
    // stop was asked.
    KWEProgramme::DefinirArret([&arret](int Code) { arret = Code; });
    kwetest::RepondeurBoites repondeur;
    // Starts as a failure and is changed in one place, after the box, the journal and the stop
    // code 0 have all been found as expected.
    int code = KEnfantGardeMajErreur;
    try {
        TAttente attente;
        DataModuleBDDPaie()->OuvrirCommun(&attente);
        if (repondeur.Messages.size() != 1 || !repondeur.Messages.value(0).contains(QStringLiteral("\"JMARTIN\"")))
            fprintf(stderr, "boîtes : %s\n", qPrintable(repondeur.Messages.join(QLatin1Char('\n'))));
        else if (journal.contains(QStringLiteral("Caisses.MAJDonneesCaisses")) || journal.contains(QStringLiteral("Parametres.MettreAJour")))
            fprintf(stderr, "journal : %s\n", qPrintable(journal.join(QLatin1Char(' '))));
        else if (arret == 0)
            code = KEnfantGardeMajArrete;
    } catch (const std::exception& e) {
        // The text goes to stderr, which the parent merges into the output it prints when the exit
        // code is not the one expected.
        fprintf(stderr, "échec : %s\n", e.what());
    }
    // Order matters: the data module is released while the hooks are still in place, then the
    // hooks that write to the local journal are replaced by empty ones, and the data layer stops
    // last.
    LibererDataModuleBDDPaie();
    DefinirRaccordsPaie(TRaccordsPaie());
    TKWEEtatDAL::Instance().Arreter();
    return code;
}

TEST(GardeCommunPaieMaj, LeSecondProgrammeSArretePendantLaVraieMiseAJour)
{
    kwebases::TDescriptionBase commun = kwepaie::DescriptionPaieCommun(), reference = kwepaie::DescriptionPaieReference();
    // The rows give both jobs something to do: the funds stand at 1 against 2 in the reference,
    // and the parameters at 30 with one command waiting for 31. That command names key 100, the
    // code of the RUBRIQUE row.
    commun.Lignes = {{QStringLiteral("VERSION_SOCIALE"), {{QStringLiteral("VER_NUM"), 30}}},
                     {QStringLiteral("VERSION_CAISSE"), {{QStringLiteral("VER_CAI_NUM"), 1}}},
                     {QStringLiteral("RUBRIQUE"), {{QStringLiteral("RUB_CODE"), 100}}}};
    reference.Lignes = {{QStringLiteral("VERSION_CAISSE"), {{QStringLiteral("VER_CAI_NUM"), 2}}},
                        {QStringLiteral("TYPE_BORDEREAU"), {{QStringLiteral("TB_CODE"), QStringLiteral("#A")},
                                                            {QStringLiteral("TB_LIB"), QStringLiteral("Caisse A")},
                                                            {QStringLiteral("TB_VERSION_CAISSE"), 2}}},
                        {QStringLiteral("MAJ_PAIE"), {{QStringLiteral("MAJ_VERSION"), 31}, {QStringLiteral("MAJ_ORDRE"), 1},
                                                      {QStringLiteral("MAJ_DOMAINE"), QStringLiteral("LIB")},
                                                      {QStringLiteral("MAJ_COMMANDE"), QStringLiteral("AJOU")},
                                                      {QStringLiteral("MAJ_CLE"), QStringLiteral("100")},
                                                      {QStringLiteral("MAJ_VALEUR"), QStringLiteral("Salaire")}}}};
    kwepaie::TBancModulePaie banc(kwepaie::DescriptionCommunModulePaie(), commun, reference);
    const auto fichier = [&banc](const char* Nom) { return banc.RepCommun() + QLatin1Char('/') + QString::fromLatin1(Nom); };
    // Copies the hooks in force once the bench exists and replaces two of them with the real work;
    // the others stay as they were.
    TRaccordsPaie r = RaccordsPaie();
    r.MAJDonneesCaisses = [] { MAJDonneesCaisses(); };
    r.MettreAJourParametres = [] { TMajPaie().MettreAJour(false); };
    DefinirRaccordsPaie(r);
    // The migration of the bases below version 40 runs inside the update, under the guard.
    int code = -1;
    bool majTenue = false;
    QByteArray sortie;
    // The common base is at 30, below 40, so this entry is called in the middle of the update. The
    // lambda works on locals of the test by reference, and the opening below fills them before it
    // returns.
    DefinirMigrationsMajPaie({{40, QStringLiteral("MigrerVersion40"), [&] {
                                  // The attempt must fail while the update holds the file, hence
                                  // the negation. The lock object is a temporary and is gone
                                  // before the child starts.
                                  majTenue = !TVerrouFichier().Prendre(fichier("C_PAIE.MAJ"), false);
                                  QProcess fils;
                                  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                                  // The value must equal the name given to KWE_PROCESSUS_ENFANT
                                  // above, since it selects the body the same executable runs.
                                  env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("GardeCommunPaieMajReelleSecondProgramme"));
                                  env.insert(QStringLiteral("KWE_GARDE_COMMUN_MAJ"), banc.RepCommun());
                                  fils.setProcessEnvironment(env);
                                  fils.setProcessChannelMode(QProcess::MergedChannels);
                                  fils.start(QCoreApplication::applicationFilePath(), {});
                                  // Waiting here keeps the update, and so the guard, in progress
                                  // for the child's whole life. After 120000 ms, two minutes, the
                                  // child is killed and code stays at -1, which fails the check
                                  // below.
                                  if (fils.waitForFinished(120000))
                                      code = fils.exitCode();
                                  else
                                      fils.kill();
                                  sortie = fils.readAll();
                              }}});
    TAttente attente;
    // The refresh, the update, the migration entry and the child all run inside this one call, so
    // code, majTenue and sortie can be read as soon as it returns.
    DataModuleBDDPaie()->OuvrirCommun(&attente);
    // Empties the list at once, because its lambda refers to locals of this test and must not be
    // called after they are gone.
    DefinirMigrationsMajPaie({});
    EXPECT_EQ(code, KEnfantGardeMajArrete) << sortie.toStdString();
    EXPECT_TRUE(majTenue) << "C_PAIE.MAJ held exclusively during the update";
    // Reads one value through the common base, which is still open. A missing row gives an empty
    // string, which differs from the expected texts, so the check fails instead of a field being
    // read without a row.
    const auto lire = [](const char* Requete) {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_PAIE"), QString::fromLatin1(Requete));
        return q->Eof() ? QString() : q->Fields()[0]->AsString();
    };
    // The version reached is 31, that of the MAJ_PAIE row, and not the 40 of the migration entry.
    EXPECT_EQ(lire("SELECT VER_NUM FROM VERSION_SOCIALE"), QStringLiteral("31"));
    EXPECT_EQ(lire("SELECT LIB_LIB FROM LIBELLE WHERE LIB_CODE = 100"), QStringLiteral("Salaire"));
    EXPECT_EQ(lire("SELECT VER_CAI_NUM FROM VERSION_CAISSE"), QStringLiteral("2"));
    EXPECT_EQ(lire("SELECT TB_LIB FROM TYPE_BORDEREAU WHERE TB_CODE = \"#A\""), QStringLiteral("Caisse A"));
    // C_PAIE.SAV remains after the update, unlike the two guard files checked next.
    EXPECT_TRUE(QFileInfo(fichier("C_PAIE.SAV")).isFile());
    EXPECT_FALSE(QFileInfo::exists(fichier("C_PAIE.MAJ")));
    EXPECT_FALSE(QFileInfo::exists(fichier("C_PAIE.UTL")));
    DataModuleBDDPaie()->FermerCommun();
}

}   // namespace
