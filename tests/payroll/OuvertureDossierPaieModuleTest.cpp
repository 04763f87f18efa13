// The payroll cases of the dossier opening (OuvertureDossierTest) run again with the real payroll
// module registered by InitialiserPaie: a dossier without the base of its pay year gets it from
// the reference base and the module opens it; without a pay year the opening is refused.
#include "payroll/U_DemarragePaie.h"

#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "core/U_EGestion.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "environments/U_EnvironnementKWE.h"
#include "environments/U_OuvertureDossier.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "schema/U_MAJBase.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The start-up of a family program, then the payroll commons.
void DemarrerPaie(TAttente& Attente)
{
    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    InitialiserPaie();
    DataModuleBDDPaie()->OuvrirCommun(&Attente);
}

TEST(OuvertureDossierPaieModule, LaBaseDuMillesimeVientDeLaBaseDeReference)
{
    KWE_TEST_ISOLE();
    kwepaie::TBancModulePaie banc;
    QDir().mkpath(banc.Dossier());
    TAttente attente;
    DemarrerPaie(attente);
    const QString fichier = banc.Dossier() + QStringLiteral("/D_PAIE2024.MDB");
    ASSERT_FALSE(QFileInfo::exists(fichier));
    ModulesDonneesDossier().Paie->DefinirMillesime(2024);

    OuvrirDossierApplis(QStringLiteral("D1"), TAppli{aPaie}, false, false, true, false, false);

    ASSERT_TRUE(EstDossierOuvert());
    EXPECT_TRUE(QFileInfo(fichier).isFile());
    TKWEDataBase* base = DataModuleBDDPaie()->DatabaseD_PAIE();
    EXPECT_TRUE(base->Connected());
    auto* jet = dynamic_cast<TKWEMoteurJet*>(base->Moteur());
    ASSERT_NE(jet, nullptr);
    EXPECT_EQ(QFileInfo(jet->Source()).absoluteFilePath(), QFileInfo(fichier).absoluteFilePath());
    EXPECT_EQ(ModulesDonneesDossier().Paie->Millesime(), 2024);
    FermerDossierApplis(TAppli{aPaie}, false);
    EXPECT_FALSE(EstDossierOuvert());
    DataModuleBDDPaie()->FermerCommun();
}

TEST(OuvertureDossierPaieModule, SansMillesimeLOuvertureEstRefusee)
{
    KWE_TEST_ISOLE();
    kwepaie::TBancModulePaie banc;
    banc.BaseAnnee(2024);
    TAttente attente;
    DemarrerPaie(attente);
    ModulesDonneesDossier().Paie->DefinirMillesime(0);
    QString erreur = QStringLiteral("<pas d'EGestion>");
    try {
        OuvrirDossierApplis(QStringLiteral("D1"), TAppli{aPaie}, false, false, true, false, false);
    } catch (const EGestion& e) {
        erreur = e.Message();
    }
    EXPECT_EQ(erreur, QStringLiteral("Millesime de \"Paie\" non indiqué ! Ouverture du dossier impossible !"));
    EXPECT_FALSE(EstDossierOuvert());
    EXPECT_FALSE(DataModuleBDDPaie()->DatabaseD_PAIE()->Connected());
    DataModuleBDDPaie()->FermerCommun();
}

}   // namespace
