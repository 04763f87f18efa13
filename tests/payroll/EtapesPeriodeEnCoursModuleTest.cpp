// The payroll update step that reads the period in progress of each establishment
// (TMajRegulePlafondOC, EtapesRecalculPaieTest) run again with the real payroll module registered
// by InitialiserPaie: dossier D1 opened at 2020 through the management layer, the period in
// progress read from the establishments' progress strings of the open base, the complementary-cover
// families read from the reference base the module opened, and the recalculation queued in the
// per-user temporary base the common data module binds as a payroll program does.
#include "payroll/U_DemarragePaie.h"

#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "core/U_Executer.h"
#include "data/noyau/U_KWEQuery.h"
#include "environments/U_EnvironnementKWE.h"
#include "environments/U_OuvertureDossier.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "schema/U_MAJBase.h"
#include "schema/paie/U_MAJPaieServices.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using kwepaie::LigneActivitePaie;
using kwepaie::LigneBulletinPaie;
using kwepaie::LigneEtablissementPaie;
using kwepaie::LigneLignePaie;
using kwepaie::LignePaie;

kwebases::TLigneBase FicheRubrique(int Id, int Rub, int Excedent)
{
    return LignePaie(QStringLiteral("FICHE_PARAM_RUBRIQUE"),
                     {{QStringLiteral("FPR_ID"), Id}, {QStringLiteral("FPR_RUB_CODE"), Rub}, {QStringLiteral("FPR_BASE_COTIS"), 2},
                      {QStringLiteral("FPR_CRDS"), true}, {QStringLiteral("FPR_FORF_SOC"), false},
                      {QStringLiteral("FPR_TYPE_BASE"), 1}, {QStringLiteral("FPR_EXCEDENT_RETPREV"), Excedent},
                      {QStringLiteral("FPR_LIB_RUB"), QStringLiteral("Prévoyance \"cadres\"")}});
}
kwebases::TLigneBase EvolutionFiche(int Id, int Fpr, double Taux)
{
    return LignePaie(QStringLiteral("FICHE_PARAM_EVO"), {{QStringLiteral("FPE_ID"), Id}, {QStringLiteral("FPR_ID"), Fpr},
                                                         {QStringLiteral("FPE_DATE_DEBUT"), QDate(2019, 1, 1)},
                                                         {QStringLiteral("FPE_TAUX_FORF_SOC"), Taux}});
}
kwebases::TLigneBase FamilleCouverture(int Id, const char* Valeur, int Rub)
{
    return {QStringLiteral("FAMILLE_RUBRIQUE"), {{QStringLiteral("FR_ID"), Id}, {QStringLiteral("FAM_CODE"), QStringLiteral("TYPCAISSE")},
                                                 {QStringLiteral("FR_VALEUR"), QString::fromLatin1(Valeur)},
                                                 {QStringLiteral("RUB_CODE"), Rub}}};
}

// E1 has closed January and February (period 3 in progress), E2 nothing (period 1): the
// variables of E1's months 1 and 2 are written, none of month 3 nor of E2; the slip of month 3
// carrying rubric 5030 is queued with the cover rubrics of the reference base.
TEST(EtapesPeriodeEnCoursModule, LePlafondDesCouverturesLitLaPeriodeEnCoursDuDossierOuvert)
{
    KWE_TEST_ISOLE();
    kwebases::TDescriptionBase reference = kwepaie::DescriptionPaieReference();
    reference.Lignes = {FamilleCouverture(1, "PREVOYANCE", 7010), FamilleCouverture(2, "RETRAITE_SUP", 7012),
                        FamilleCouverture(3, "URSSAF", 7020)};
    kwepaie::TBancModulePaie banc(kwepaie::DescriptionCommunModulePaie(), kwepaie::DescriptionPaieCommun(), reference);
    // The model of the per-user temporary base in the firm's "Base" folder.
    kwebases::TBaseConstruite modeleTemp(kwebases::DescriptionTemp(), kwebases::TMoteurBase::Jet, banc.RepBase());
    kwetest::WriteFile(QDir(banc.RepBase()).filePath(kwebases::DescriptionTemp().FichierStructure()),
                       kwebases::StructureBase(kwebases::DescriptionTemp()));
    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    InitialiserPaie();
    DataModuleBDDCommun()->DatabaseTEMP()->CreerMoteur(tmkJet);
    DataModuleBDDCommun()->ConnexionDBTemp();
    ASSERT_TRUE(DataModuleBDDCommun()->DatabaseTEMP()->Connected());

    const QString base = banc.BaseAnnee(
        2020,
        {LigneEtablissementPaie(QStringLiteral("E1"), {{QStringLiteral("ETA_AVANC"), QStringLiteral("FF          ")}}),
         LigneEtablissementPaie(QStringLiteral("E2"), {{QStringLiteral("ETA_AVANC"), QString()}}),
         LigneActivitePaie(1, QStringLiteral("E1")), LigneActivitePaie(2, QStringLiteral("E2")), FicheRubrique(1, 7010, 1),
         FicheRubrique(2, 7012, 0), EvolutionFiche(1, 1, 8.0), EvolutionFiche(2, 2, 20.0),
         // E1, months 1 and 2: 7010 (rate kept) and 7012 (rate NULL)
         LigneBulletinPaie(10, 1, 1, 2020), LigneLignePaie(10, 1, 7010, {{2, 12.5}, {5, 1.25}}),
         LigneLignePaie(10, 2, 7012, {{2, 3.0}}), LigneBulletinPaie(11, 1, 2, 2020), LigneLignePaie(11, 1, 7010, {{2, 12.5}}),
         // month 3, the period in progress: no variable; its rubric 5030 is queued
         LigneBulletinPaie(12, 1, 3, 2020), LigneLignePaie(12, 1, 7010, {{2, 12.5}}), LigneLignePaie(12, 2, 5030, {{2, 1.0}}),
         // E2 is in period 1: nothing before it
         LigneBulletinPaie(20, 2, 1, 2020), LigneLignePaie(20, 1, 7010, {{2, 12.5}})});
    TAttente attente;
    DataModuleBDDPaie()->OuvrirCommun(&attente);
    ModulesDonneesDossier().Paie->DefinirMillesime(2020);
    OuvrirDossierApplis(QStringLiteral("D1"), TAppli{aPaie}, false, false, true, false, false);
    ASSERT_TRUE(EstDossierOuvert());
    ASSERT_EQ(ServicesPaieMAJ().PeriodeEnCoursEtablissement(QStringLiteral("E1")), 3);
    ASSERT_EQ(ServicesPaieMAJ().PeriodeEnCoursEtablissement(QStringLiteral("E2")), 1);

    // The step's base bound to its file with the yearly bases' structure, as the base binding does.
    const auto lier = [&banc](TKWEDataBase* Base, const QString& Fichier) {
        Base->CreerMoteur(tmkJet, Fichier);
        Base->SetRepertoireStructure(banc.RepBase());
        Base->SetNomFichierStruct(QStringLiteral("DB_D_PAIE"));
    };
    DefinirLiaisonsBasesMAJ([&](TKWEDataBase* Base, const QString& Fichier, const QString&, const QString&) { lier(Base, Fichier); },
                            [&](const QString&, const QString&, TKWEDataBase* Base, const QString& Fichier) {
                                lier(Base, Fichier);
                                return true;
                            });
    const std::unique_ptr<TExecuter> etape = TExecuter::Creer(QStringLiteral("TMajRegulePlafondOC"), base);
    ASSERT_TRUE(etape);
    etape->Executer();
    DefinirLiaisonsBasesMAJ({}, {});

    EXPECT_EQ(banc.Lire(base, QStringLiteral("SELECT ETA_CODE, ACT_CODE, VAR_CODE, VAR_PERIODE, VAR_NAT, VAR_TX_SAL, VAR_TX_PAT, VAR_ELT_9, "
                                             "VAR_LIB FROM VARIABLE ORDER BY VAR_PERIODE, VAR_CODE")),
              (QStringList{QStringLiteral("|1|7010|1|F|12,5|1,25|8|Prévoyance \"cadres\""),
                           QStringLiteral("|1|7012|1|F|3|0|NULL|Prévoyance \"cadres\""),
                           QStringLiteral("|1|7010|2|F|12,5|0|8|Prévoyance \"cadres\"")}));
    QStringList file;
    for (auto q = KWEBdd::CreerRequete(QStringLiteral("DB_TEMP"),
                                       QStringLiteral("SELECT BUL_CODE, RUB_RECALCULER, MILLESIME FROM TMP_RECALCUL ORDER BY REC_IDX"));
         !q->Eof(); q->Next())
        file << QStringLiteral("%1|%2|%3")
                    .arg(q->Fields()[0]->AsString(), q->Fields()[1]->AsString(), q->Fields()[2]->AsString());
    EXPECT_EQ(file, QStringList{QStringLiteral("12|B8[7010]:= B8[7010]\r\nB8[7012]:= B8[7012]\r\n|2020")});

    FermerDossierApplis(TAppli{aPaie}, false);
    DataModuleBDDPaie()->FermerCommun();
    DataModuleBDDCommun()->DatabaseTEMP()->Close();
}

}   // namespace
