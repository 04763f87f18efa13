// The update guard of the common payroll base between processes: while one program refreshes the
// funds and updates the payroll parameters (C_PAIE.MAJ held, C_PAIE.UTL naming its user), a second
// one opening the commons is told who updates and asked to end; a C_PAIE.MAJ left by a crash is
// removed, and that opening skips the refresh and the update, the next one runs them.
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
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

// Exit codes of the second program.
constexpr int KEnfantGardeArrete = 10;   // told who updates, asked to end, nothing run
constexpr int KEnfantGardeErreur = 1;

QString MessageGardeCommunPaie(const QString& Utilisateur)
{
    return QStringLiteral("Une procédure de mise à jour des bases de données est effectuée par l'utilisateur \"") + Utilisateur
           + QStringLiteral("\". Veuillez patienter quelques minutes avant de retourner dans le programme.");
}

// The second program: opens the commons of the firm folder it is given, as collaborator OPAUL.
KWE_PROCESSUS_ENFANT(GardeCommunPaieSecondProgramme)
{
    TKWEEtatDAL::Instance().Demarrer();
    EnregistrerMoteurJet();
    ParametrageCommun().RepCommun = qEnvironmentVariable("KWE_GARDE_COMMUN");
    DefinirApplisEnCours(TAppli{aPaie});
    QStringList journal;
    kwetest::TRaccordsPaieEnregistreurs raccords{journal};
    DefinirRaccordsPaie(raccords.Raccords());
    int arret = -1;
    KWEProgramme::DefinirArret([&arret](int Code) { arret = Code; });
    kwetest::RepondeurBoites repondeur;
    int code = KEnfantGardeErreur;
    try {
        TAttente attente;
        DataModuleBDDPaie()->OuvrirCommun(&attente);
        const QStringList attendus{MessageGardeCommunPaie(QStringLiteral("JMARTIN"))};
        if (repondeur.Messages != attendus)
            fprintf(stderr, "boîtes : %s\n", qPrintable(repondeur.Messages.join(QLatin1Char('\n'))));
        else if (journal.contains(QStringLiteral("Caisses.MAJDonneesCaisses")) || journal.contains(QStringLiteral("Parametres.MettreAJour")))
            fprintf(stderr, "journal : %s\n", qPrintable(journal.join(QLatin1Char(' '))));
        else if (arret == 0)
            code = KEnfantGardeArrete;
    } catch (const std::exception& e) {
        fprintf(stderr, "échec : %s\n", e.what());
    }
    LibererDataModuleBDDPaie();
    DefinirRaccordsPaie(TRaccordsPaie());
    TKWEEtatDAL::Instance().Arreter();
    return code;
}

class GardeCommunPaie : public ::testing::Test {
protected:
    void SetUp() override { FBanc = std::make_unique<kwepaie::TBancModulePaie>(); }
    void TearDown() override { FBanc.reset(); }
    QString Fichier(const QString& Nom) const { return FBanc->RepCommun() + QLatin1Char('/') + Nom; }
    std::unique_ptr<kwepaie::TBancModulePaie> FBanc;
    TAttente FAttente;
};

TEST_F(GardeCommunPaie, UnSecondProgrammeApprendQuiMetAJourEtSArrete)
{
    int code = -1;
    QByteArray sortie;
    bool majTenue = false;
    QString utilisateur;
    FBanc->Raccords.Pendant = [&] {
        // The guard is held: the user file names the collaborator.
        majTenue = !TVerrouFichier().Prendre(Fichier(QStringLiteral("C_PAIE.MAJ")), false);
        QFile utl(Fichier(QStringLiteral("C_PAIE.UTL")));
        if (utl.open(QIODevice::ReadOnly))
            utilisateur = QString::fromLatin1(utl.readAll());
        QProcess fils;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("GardeCommunPaieSecondProgramme"));
        env.insert(QStringLiteral("KWE_GARDE_COMMUN"), FBanc->RepCommun());
        fils.setProcessEnvironment(env);
        fils.setProcessChannelMode(QProcess::MergedChannels);
        fils.start(QCoreApplication::applicationFilePath(), {});
        if (fils.waitForFinished(120000))
            code = fils.exitCode();
        else
            fils.kill();
        sortie = fils.readAll();
    };
    FBanc->DefinirRaccords();
    DataModuleBDDPaie()->OuvrirCommun(&FAttente);
    EXPECT_EQ(code, KEnfantGardeArrete) << sortie.toStdString();
    EXPECT_TRUE(majTenue) << "C_PAIE.MAJ held exclusively during the work";
    EXPECT_EQ(utilisateur, QStringLiteral("JMARTIN\r\n"));
    EXPECT_EQ(FBanc->Journal, (QStringList{"Caisses.MAJDonneesCaisses", "Parametres.MettreAJour", "JoursFeries.Creer"}));
    // Both files go at the end.
    EXPECT_FALSE(QFileInfo::exists(Fichier(QStringLiteral("C_PAIE.MAJ"))));
    EXPECT_FALSE(QFileInfo::exists(Fichier(QStringLiteral("C_PAIE.UTL"))));
}

TEST_F(GardeCommunPaie, UnFichierLaisseParUnArretEstSupprimeEtLaMiseAJourAttendLaSuivante)
{
    kwetest::WriteFile(Fichier(QStringLiteral("C_PAIE.MAJ")), QByteArray());
    kwetest::WriteFile(Fichier(QStringLiteral("C_PAIE.UTL")), "PARTI\r\n");
    int arret = -1;
    KWEProgramme::DefinirArret([&arret](int Code) { arret = Code; });
    kwetest::RepondeurBoites repondeur;
    DataModuleBDDPaie()->OuvrirCommun(&FAttente);
    EXPECT_EQ(arret, -1);
    EXPECT_TRUE(repondeur.Messages.isEmpty()) << repondeur.Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(FBanc->Journal, QStringList{"JoursFeries.Creer"}) << "neither the refresh nor the update";
    EXPECT_FALSE(QFileInfo::exists(Fichier(QStringLiteral("C_PAIE.MAJ"))));
    // The next opening runs them.
    FBanc->Journal.clear();
    DataModuleBDDPaie()->FermerCommun();
    FBanc->Journal.clear();
    DataModuleBDDPaie()->OuvrirCommun(&FAttente);
    EXPECT_EQ(FBanc->Journal, (QStringList{"Caisses.MAJDonneesCaisses", "Parametres.MettreAJour", "JoursFeries.Creer"}));
    EXPECT_FALSE(QFileInfo::exists(Fichier(QStringLiteral("C_PAIE.MAJ"))));
    EXPECT_FALSE(QFileInfo::exists(Fichier(QStringLiteral("C_PAIE.UTL"))));
}

// A failing refresh still gives both files back; the update that follows it does not run.
TEST_F(GardeCommunPaie, UnEchecRendLesFichiers)
{
    FBanc->Raccords.Pendant = [] { throw EGestion(QStringLiteral("caisses illisibles")); };
    FBanc->DefinirRaccords();
    EXPECT_THROW(DataModuleBDDPaie()->OuvrirCommun(&FAttente), EGestion);
    EXPECT_FALSE(FBanc->Journal.contains(QStringLiteral("Parametres.MettreAJour")));
    EXPECT_FALSE(QFileInfo::exists(Fichier(QStringLiteral("C_PAIE.MAJ"))));
    EXPECT_FALSE(QFileInfo::exists(Fichier(QStringLiteral("C_PAIE.UTL"))));
}

// Without ExecuterMaj the funds are refreshed but the parameters are not updated.
TEST_F(GardeCommunPaie, SansExecuterMajLesCaissesSeules)
{
    DataModuleBDDPaie()->SetExecuterMaj(false);
    DataModuleBDDPaie()->OuvrirCommun(&FAttente);
    EXPECT_EQ(FBanc->Journal, (QStringList{"Caisses.MAJDonneesCaisses", "JoursFeries.Creer"}));
}

}   // namespace
