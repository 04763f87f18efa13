// The payroll's start-up as a family program makes it: the environments, the schema update, then
// the payroll; a firm and a payroll dossier opened from fixture files through the management layer
// reach the real payroll data module, and the schema update's payroll services and the document
// masks answer from it. Each registration keeps what the accounting side set in the same seams.
#include "payroll/U_DemarragePaie.h"

#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_MasqueDocument.h"
#include "environments/U_EnvironnementKWE.h"
#include "environments/U_OuvertureDossier.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/maj/U_MajPaie_Application.h"
#include "platform/rtl/SysUtils.h"
#include "schema/U_MAJBase.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/paie/U_MAJPaieServices.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using kwepaie::LigneEtablissementPaie;
using kwepaie::LignePaie;

// What the accounting side registers in the same seams, kept by the payroll's registration.
class TComptaDemarragePaie : public TModuleDonneesComptaDossier {
public:
    bool OuvrirDossier(const QString&, bool, bool, bool, bool) override { return true; }
    void FermerDossier(bool) override {}
    void OuvrirCommun(bool) override {}
    void FermerCommun() override {}
};

TEST(DemarragePaie, UnProgrammeDeLaFamilleOuvreUnDossierDePaie)
{
    KWE_TEST_ISOLE();
    // The firm's mask of the payroll documents.
    kwebases::TDescriptionBase commun = kwepaie::DescriptionCommunModulePaie();
    commun.Lignes.push_back(kwebases::TLigneBase{QStringLiteral("PLAN_CLASSEMENT"),
                                                 {{QStringLiteral("FONC_CODE"), QStringLiteral("TSVG")},
                                                  {QStringLiteral("PC_MASQUE"), QStringLiteral("[MILLESIME] [DATE_DEB] [DATE_FIN_N]")}}});
    kwepaie::TBancModulePaie banc(commun);
    static TComptaDemarragePaie compta;
    {
        TModulesDonneesDossier modules = ModulesDonneesDossier();
        modules.Compta = &compta;
        DefinirModulesDonneesDossier(modules);
        TServicesMasqueDocument masques = ServicesMasqueDocument();
        masques.MillesimeDossierPaie = nullptr;
        masques.EstFonctionProgrammeRevision = [](const QString& FctCode) { return FctCode == QStringLiteral("REV"); };
        DefinirServicesMasqueDocument(masques);
    }

    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    InitialiserPaie();

    ASSERT_NE(ModulesDonneesDossier().Paie, nullptr);
    EXPECT_EQ(ModulesDonneesDossier().Compta, &compta) << "the accounting module is kept";
    ASSERT_TRUE(ServicesMasqueDocument().MillesimeDossierPaie);
    ASSERT_TRUE(ServicesMasqueDocument().BornesPeriode);
    ASSERT_TRUE(ServicesMasqueDocument().EstFonctionProgrammeRevision) << "the accounting member is kept";
    EXPECT_TRUE(ServicesMasqueDocument().EstFonctionProgrammeRevision(QStringLiteral("REV")));
    // The parameter update's data migrations, both present, in version order.
    ASSERT_EQ(MigrationsMajPaie().size(), 2u);
    EXPECT_EQ(MigrationsMajPaie()[0].Version, 40);
    EXPECT_EQ(MigrationsMajPaie()[1].Version, 87);
    EXPECT_TRUE(MigrationsMajPaie()[0].Migrer && MigrationsMajPaie()[1].Migrer);

    // A dossier with social shifted pay whose establishment closed January to March.
    banc.BaseAnnee(2024, {LignePaie(QStringLiteral("PARAMETRE_PAIE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_PAIE_DECAL"), true}}),
                          LigneEtablissementPaie(QStringLiteral("E1"), {{QStringLiteral("ETA_AVANC"), QStringLiteral("FFF         ")}})});
    banc.BaseAnnee(2023);
    TAttente attente;
    DataModuleBDDPaie()->OuvrirCommun(&attente);
    ModulesDonneesDossier().Paie->DefinirMillesime(2024);
    OuvrirDossierApplis(QStringLiteral("D1"), TAppli{aPaie}, false, false, true, false, false);
    ASSERT_TRUE(EstDossierOuvert());
    EXPECT_EQ(CodeDossierEnCours(), QStringLiteral("D1"));
    EXPECT_TRUE(DataModuleBDDPaie()->DatabaseD_PAIE()->Connected());
    EXPECT_TRUE(DataModuleBDDPaie()->DatabaseD_PAIE_NM1()->Connected());
    EXPECT_EQ(ModulesDonneesDossier().Paie->Millesime(), 2024);

    // The schema update's payroll services.
    IServicesPaieMAJ& services = ServicesPaieMAJ();
    EXPECT_EQ(services.MillesimeDossierPaie(), 2024);
    EXPECT_EQ(services.PeriodeEnCoursEtablissement(QStringLiteral("E1")), 4);
    // The document masks: the pay year and the bounds of a period with the dossier's shift.
    EXPECT_EQ(ServicesMasqueDocument().MillesimeDossierPaie(), 2024);
    const TPeriode p1 = ServicesMasqueDocument().BornesPeriode(1);
    EXPECT_EQ(DateToStr(p1.Deb), QStringLiteral("01/12/2023"));
    EXPECT_EQ(DateToStr(p1.Fin), QStringLiteral("31/12/2023"));
    TMasqueDocument masque;
    EXPECT_EQ(masque.NomDocument(QStringLiteral("TSVG"), QString()), QStringLiteral("2024 01/12/2023 30/11/2024"));

    FermerDossierApplis(TAppli{aPaie}, false);
    EXPECT_FALSE(EstDossierOuvert());
    EXPECT_FALSE(DataModuleBDDPaie()->DatabaseD_PAIE()->Connected());
    EXPECT_EQ(ServicesMasqueDocument().MillesimeDossierPaie(), 0);
    DataModuleBDDPaie()->FermerCommun();
}

}   // namespace
