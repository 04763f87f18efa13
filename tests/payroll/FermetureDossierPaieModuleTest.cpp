// The payroll cases of a dossier's closing and application letters (UtilsGestionDossierTest) and
// of a refused payroll opening (OuvertureDossierTest, "PaieRefermeSansErreurDemandee") run again
// with the real payroll module registered by InitialiserPaie, on the dossiers of firm 01 opened
// from their fixture files through the management layer.
#include "payroll/U_DemarragePaie.h"

#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "core/U_EGestion.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEQuery.h"
#include "environments/U_EnvironnementKWE.h"
#include "environments/U_OuvertureDossier.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "platform/rtl/FichierSur.h"
#include "schema/U_MAJBase.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The start-up of a family program, then the payroll commons.
void DemarrerPaieFermeture(TAttente& Attente)
{
    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    InitialiserPaie();
    DataModuleBDDPaie()->OuvrirCommun(&Attente);
}

void OuvrirDossierPaieFermeture(const QString& Dos, int Millesime)
{
    ModulesDonneesDossier().Paie->DefinirMillesime(Millesime);
    OuvrirDossierApplis(Dos, TAppli{aPaie}, false, false, false, false, false);
}

// The bases of the payroll module still connected, by logical name.
QStringList BasesPaieConnectees()
{
    QStringList l;
    TDataModuleBDDPaie* m = DataModuleBDDPaie();
    if (m->DatabaseD_PAIE()->Connected())
        l << QStringLiteral("DB_D_PAIE");
    for (int n = 1; n <= 4; ++n)
        if (m->ObtenirDataBaseNM(n)->Connected())
            l << m->ObtenirDataBaseNM(n)->DatabaseName();
    return l;
}

QString DosAppliFermeture(const QString& Dos)
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                                  QStringLiteral("SELECT DOS_APPLI FROM DOSSIER WHERE CAB_CODE = '01' AND DOS_CODE = '%1'").arg(Dos));
    return q->FieldByName(QStringLiteral("DOS_APPLI"))->AsString();
}

struct TCasFermeturePaieModule {
    const char* Nom;
    TAppli Applis;           // given to the closing; the payroll runs
    bool GererAvancement;
};
KWE_CAS_NOMME(TCasFermeturePaieModule, Nom)

class FermetureDossierPaieModule : public testing::TestWithParam<TCasFermeturePaieModule> {};

// Dossier D1 open at 2024 with its base of 2023: the closing closes both through the payroll
// module, forgets the year and the dossier.
TEST_P(FermetureDossierPaieModule, FermeLesBasesDuModuleEtOublieLeDossier)
{
    KWE_TEST_ISOLE();
    const TCasFermeturePaieModule& c = GetParam();
    kwepaie::TBancModulePaie banc;
    banc.BaseAnnee(2023);
    banc.BaseAnnee(2024);
    TAttente attente;
    DemarrerPaieFermeture(attente);
    OuvrirDossierPaieFermeture(QStringLiteral("D1"), 2024);
    ASSERT_TRUE(EstDossierOuvert());
    ASSERT_EQ(BasesPaieConnectees(), (QStringList{QStringLiteral("DB_D_PAIE"), QStringLiteral("DB_D_PAIE_NM1")}));

    FermerDossierApplis(c.Applis, c.GererAvancement);

    EXPECT_EQ(BasesPaieConnectees(), QStringList());
    EXPECT_EQ(ModulesDonneesDossier().Paie->Millesime(), 0);
    EXPECT_FALSE(EstDossierOuvert());
    DataModuleBDDPaie()->FermerCommun();
}

INSTANTIATE_TEST_SUITE_P(
    Cas, FermetureDossierPaieModule,
    testing::Values(TCasFermeturePaieModule{"PaieNommee", TAppli{aPaie}, false},
                    // The empty set stands for the running applications.
                    TCasFermeturePaieModule{"EnsembleVideFermeLesApplicationsEnCours", TAppli(), true}),
    kwetest::NomDuCas());

// The opening of a payroll dossier adds its letter "P" to the dossier's applications, once.
TEST(DossierPaieModule, LOuvertureAjouteLaLettreDeLaPaieUneFois)
{
    KWE_TEST_ISOLE();
    kwepaie::TBancModulePaie banc;
    banc.BaseAnnee(2024);
    TAttente attente;
    DemarrerPaieFermeture(attente);
    KWEBdd::ExecuterSQL(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                        QStringLiteral("UPDATE DOSSIER SET DOS_APPLI = 'C' WHERE CAB_CODE = '01' AND DOS_CODE = 'D1'"));
    DataModuleBDDCommun()->TableDOSSIER()->Close();
    for (int fois = 0; fois < 2; ++fois) {
        OuvrirDossierPaieFermeture(QStringLiteral("D1"), 2024);
        ASSERT_TRUE(EstDossierOuvert());
        FermerDossierApplis(TAppli{aPaie}, false);
        DataModuleBDDCommun()->TableDOSSIER()->Close();
        EXPECT_EQ(DosAppliFermeture(QStringLiteral("D1")), QStringLiteral("CP")) << "opening " << fois + 1;
    }
    DataModuleBDDPaie()->FermerCommun();
}

// D2's folder holds a copy of D1's base (bound to D1 at its first opening): the payroll module
// refuses it with the dossier-security message, the opening closes the dossier again without an
// error (none asked) nor a stop, and D1 opens afterwards on its own base.
TEST(DossierPaieModule, PaieRefermeSansErreurDemandee)
{
    KWE_TEST_ISOLE();
    kwepaie::TBancModulePaie banc;
    const QString d1 = banc.BaseAnnee(2024);
    TAttente attente;
    DemarrerPaieFermeture(attente);
    OuvrirDossierPaieFermeture(QStringLiteral("D1"), 2024);
    ASSERT_TRUE(EstDossierOuvert());
    FermerDossierApplis(TAppli{aPaie}, false);
    QDir().mkpath(banc.Dossier(QStringLiteral("D2")));
    int cause = 0;
    ASSERT_TRUE(TFichierSur::Copier(d1, QDir(banc.Dossier(QStringLiteral("D2"))).filePath(QStringLiteral("D_PAIE2024.MDB")), cause));
    int arret = -1;
    KWEProgramme::DefinirArret([&arret](int Code) { arret = Code; });

    QString erreur = QStringLiteral("<pas d'EGestion>");
    {
        kwetest::RepondeurBoites boites;
        try {
            OuvrirDossierPaieFermeture(QStringLiteral("D2"), 2024);
        } catch (const EGestion& e) {
            erreur = e.Message();
        }
        EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Erreur \"Sécurité Dossier\" : la base de données ne correspond pas "
                                                              "au dossier d'ouverture en cours ! \r\nLe dossier va être fermé !")});
    }
    EXPECT_EQ(erreur, QStringLiteral("<pas d'EGestion>"));
    EXPECT_EQ(arret, -1);
    EXPECT_FALSE(EstDossierOuvert());
    EXPECT_EQ(BasesPaieConnectees(), QStringList());
    EXPECT_EQ(ModulesDonneesDossier().Paie->Millesime(), 0);

    OuvrirDossierPaieFermeture(QStringLiteral("D1"), 2024);
    ASSERT_TRUE(EstDossierOuvert());
    auto* jet = dynamic_cast<TKWEMoteurJet*>(DataModuleBDDPaie()->DatabaseD_PAIE()->Moteur());
    ASSERT_NE(jet, nullptr);
    EXPECT_EQ(QFileInfo(jet->Source()).absoluteFilePath(), QFileInfo(d1).absoluteFilePath());
    FermerDossierApplis(TAppli{aPaie}, false);
    KWEProgramme::DefinirArret(nullptr);
    DataModuleBDDPaie()->FermerCommun();
}

}   // namespace
