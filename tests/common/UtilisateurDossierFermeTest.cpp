// The users connected to a closed dossier, asked through a temporary base on its accounting file
// (Jet stand-in): recent rows count, old ones and the caller's do not, a protected dossier opens
// without prompt, a missing file is reported.
#include "common/U_Utilisateur.h"

#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_KWEParametre.h"
#include "data/noyau/U_KWEBdd.h"
#include "platform/jet/DAO.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// The common base with rights (D5 has a password), the accounting files of 01/D1 and 01/D5 in
// <RepCompta>, each with a connection of alice now, of a client company now, of bob a quarter of an hour
// ago and of this workstation now; accounting running, no dossier open.
class UtilisateurDossierFerme : public ::testing::Test {
protected:
    void SetUp() override
    {
        kwebases::TDescriptionBase commun = kwebases::DescriptionCommun();
        kwebases::AjouterDroitsCommun(commun);
        FBases = std::make_unique<kwebases::TBasesCommunesOuvertes>(kwebases::TMoteurBase::Jet, std::nullopt, commun);
        TParametrageCommun& p = ParametrageCommun();
        p.RepCompta = FBases->Dossier() + QStringLiteral("/Compta");
        KWEParametre::AjouterOuRemplacer(QStringLiteral("/REPBASE="), FBases->Dossier());
        DefinirApplisEnCours(TAppli{aCompta});
        for (const char* dos : {"D1", "D5"}) {
            const QString rep = p.RepCompta + QLatin1Char('/') + ConcatenerCodeCabDos(QStringLiteral("01"), QString::fromLatin1(dos));
            QDir().mkpath(rep);
            FFichiers.push_back(std::make_unique<kwebases::TBaseConstruite>(kwebases::DescriptionComptaDossier(),
                                                                            kwebases::TMoteurBase::Jet, rep));
            auto base = FFichiers.back()->Ouvrir(QStringLiteral("DB_PREPARATION_UTILISATEURS"));
            for (const QString& ligne :
                 {QStringLiteral("INSERT INTO UTILISATEUR (UTI_CODE, UTI_DATE_HEURE) VALUES ('PC1@alice', NOW())"),
                  QStringLiteral("INSERT INTO UTILISATEUR (UTI_CODE, UTI_DATE_HEURE) VALUES ('#AC@web', NOW())"),
                  QStringLiteral("INSERT INTO UTILISATEUR (UTI_CODE, UTI_DATE_HEURE) VALUES ('PC2@bob', NOW() - 0.01)"),
                  QStringLiteral("INSERT INTO UTILISATEUR (UTI_CODE, UTI_DATE_HEURE) VALUES ('%1', NOW())")
                      .arg(TConnexionUtilisateur::NomConnexion())})
                KWEBdd::ExecuterSQL(base.get(), ligne);
            base->Close();
        }
        // The dossier with a password has its file protected by the dossier-file password.
        TDAODBEngine::OpenDatabase(FFichiers.back()->Fichier(), true, false, QStringLiteral("MS ACCESS;PWD="))
            ->NewPassword(QString(), MotDePasseBaseDossier());
    }
    void TearDown() override
    {
        FFichiers.clear();
        FBases.reset();
    }
    std::unique_ptr<kwebases::TBasesCommunesOuvertes> FBases;
    std::vector<std::unique_ptr<kwebases::TBaseConstruite>> FFichiers;
};

TEST_F(UtilisateurDossierFerme, LesConnexionsRecentesDesAutresSontTrouveesSansOuvrirLeDossier)
{
    for (const char* dos : {"D1", "D5"}) {
        SCOPED_TRACE(dos);
        kwetest::RepondeurBoites boites;
        EXPECT_TRUE(TConnexionDossier::VerifierUtilisateursConnectes(true, false, QStringLiteral("01"),
                                                                     QString::fromLatin1(dos), false, false));
        EXPECT_EQ(TConnexionDossier::UtilisateursConnectes(), QStringLiteral("\r\nPC1@alice"));
        ASSERT_EQ(boites.Messages.size(), 1);
        EXPECT_EQ(boites.Messages.front(),
                  QStringLiteral("Un ou plusieurs collaborateurs sont actuellement connectés sur ce dossier :\r\nPC1@alice"));
        EXPECT_FALSE(EstDossierOuvert());
        EXPECT_EQ(TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_COMPTA_DOSSIER")), nullptr)
            << "the temporary base is freed";
    }
}

TEST_F(UtilisateurDossierFerme, SansFichierOuSansComptabiliteLaReponseEstNon)
{
    {
        kwetest::RepondeurBoites boites;
        EXPECT_FALSE(TConnexionDossier::VerifierUtilisateursConnectes(true, false, QStringLiteral("01"), QStringLiteral("D9"),
                                                                      false, false));
        ASSERT_EQ(boites.Messages.size(), 1);
        EXPECT_EQ(boites.Messages.front(), QStringLiteral("Le fichier D_COMPTA du dossier D9 est introuvable !"));
    }
    DefinirApplisEnCours(TAppli{aPaie});
    EXPECT_FALSE(TConnexionDossier::VerifierUtilisateursConnectes(false, false, QStringLiteral("01"), QStringLiteral("D1"),
                                                                  false, false));
}

}   // namespace
