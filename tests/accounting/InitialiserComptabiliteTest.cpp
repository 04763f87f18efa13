// The accounting module registered in the lower layers' seams by InitialiserComptabilite, and the
// cases of the lower layers' tests that waited for it run again with the real module: the web
// copy of the common accounting base, the dossier bases of the bulk operations, the filing date
// of a review work's document, the review columns of the result of the year, the review works of
// the rights; then the road of an accounting program through the module.
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"

#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_MasqueDocument.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_KWEParametre.h"
#include "data/integrite/U_RelationsDravel.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "environments/U_DroitsFonction.h"
#include "platform/db/Field.h"
#include "schema/dossierweb/U_MAJEtapesReferenceCommune.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/AttenteServeur.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

using kwecompta::TBancCompta;

TEST(InitialisationCompta, LeModuleEstEnregistreDansLesJointuresPuisRetire)
{
    EXPECT_FALSE(BaseWebComptaCommuneDeclaree());
    EXPECT_FALSE(ServicesRelationsComptaDefinis().BaseCompta);
    EXPECT_FALSE(EstFonctionTravailRevision(QStringLiteral("CXLS")));
    InitialiserComptabilite();
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    EXPECT_EQ(ServicesRelationsComptaDefinis().BaseCompta(), m->DatabaseD_COMPTA());
    EXPECT_EQ(ServicesRelationsComptaDefinis().BaseSelvo(), m->MySQLDataBaseDB_D_COMPTA());
    ASSERT_TRUE(ServicesMasqueDocument().EstFonctionProgrammeRevision);
    // The six delivered function codes of the programme, and one that is none.
    for (const char* f : {"CXLS", "RCRQ", "RABO", "ISAI", "RFAR", "RSUB"}) {
        EXPECT_TRUE(ServicesMasqueDocument().EstFonctionProgrammeRevision(QString::fromLatin1(f))) << f;
        EXPECT_TRUE(EstFonctionTravailRevision(QString::fromLatin1(f))) << f;
    }
    EXPECT_FALSE(EstFonctionTravailRevision(QStringLiteral("CCCC")));
    EXPECT_FALSE(EstFonctionTravailRevision(QString()));
    // The payroll services of the masks are kept.
    TServicesMasqueDocument paie = ServicesMasqueDocument();
    paie.MillesimeDossierPaie = [] { return 2024; };
    DefinirServicesMasqueDocument(paie);
    InitialiserComptabilite();
    ASSERT_TRUE(ServicesMasqueDocument().MillesimeDossierPaie);
    EXPECT_EQ(ServicesMasqueDocument().MillesimeDossierPaie(), 2024);
    TerminerComptabilite();
    EXPECT_FALSE(BaseWebComptaCommuneDeclaree());
    EXPECT_FALSE(ServicesRelationsComptaDefinis().BaseCompta);
    EXPECT_FALSE(ServicesMasqueDocument().EstFonctionProgrammeRevision);
    EXPECT_FALSE(EstFonctionTravailRevision(QStringLiteral("CXLS")));
    DefinirServicesMasqueDocument(TServicesMasqueDocument());
}

// The hooks of the windows and of the data module's work: filled by the start-up, emptied by its
// end; without them a window or a copy's account asked for is a clear error that shows nothing.
TEST(InitialisationCompta, LesRaccordsDesFenetresEtDuDossierSontEnregistresPuisRetires)
{
    const auto enregistres = [] {
        const TFenetreSaisieAna fenetre = DefinirFenetreSaisieAna(nullptr);
        DefinirFenetreSaisieAna(fenetre);
        const TAjoutCompteEnLigne ajout = DefinirAjoutCompteEnLigne(nullptr);
        DefinirAjoutCompteEnLigne(ajout);
        const TRaccordsDossierCompta& r = RaccordsDossierCompta();
        return QList<bool>{bool(FicheCompteCreee()), bool(fenetre), bool(ajout), bool(r.LettragePartielAutorise),
                           bool(r.SupprimerLettragesPartiels), bool(r.EnvoyerRenumerotationsWebDues),
                           bool(r.EnvoyerEcrituresDuesEnLigne)};
    };
    const QList<bool> tous(7, true), aucun(7, false);
    EXPECT_EQ(enregistres(), aucun);
    InitialiserComptabilite();
    EXPECT_EQ(enregistres(), tous);
    TerminerComptabilite();
    EXPECT_EQ(enregistres(), aucun);
    const auto message = [](const std::function<void()>& Appel) {
        try {
            Appel();
        } catch (const EGestion& e) {
            return e.Message();
        }
        return QStringLiteral("<rien>");
    };
    EXPECT_EQ(message([] { OuvrirFenetreSaisieAna(TDemandeSaisieAna()); }),
              QStringLiteral("La fenêtre de saisie analytique n'est pas disponible !"));
    TKWETable comptes;
    EXPECT_EQ(message([&] { AjouterCompteEnLigne(comptes, QStringLiteral("601000")); }),
              QStringLiteral("L'ajout d'un compte dans la copie en ligne n'est pas disponible !"));
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST(InitialisationCompta, LaCopieWebDuCommunEstCelleDuModule)
{
    TBancCompta banc;
    const kwetest::TAttenteServeurBornee attente(1);
    InitialiserComptabilite();
    ParametrageCommun().OxaClientSQLServeur = QStringLiteral("127.0.0.1:1");
    DataModuleBDDCommun()->CompteSysteme = {QStringLiteral("kwe"), QStringLiteral("secret-du-test")};
    const TBaseWebComptaCommune fournisseur = BaseWebComptaCommuneDeclaree();
    ASSERT_TRUE(fournisseur);
    // The module's connection is asked for: the unreachable server is its error.
    EXPECT_ANY_THROW(fournisseur());
    EXPECT_EQ(DataModuleBDDCompta()->MySQLDatabaseDB_C_COMPTA()->DatabaseName(), QStringLiteral("C_COMPTA"));
}

// The filing date of a review work's document (MasqueDocumentTest's DateGed case): the review date.
TEST(InitialisationCompta, LaDateGedDUnTravailDeRevisionEstLaDateDeRevision)
{
    TBancCompta banc;
    banc.OuvrirDossierCompta();
    TMasqueDocument masque;
    EXPECT_EQ(masque.DateGed(QStringLiteral("RABO")), TDateTime(0));
    InitialiserComptabilite();
    EXPECT_EQ(masque.DateGed(QStringLiteral("RABO")), EncodeDate(2023, 12, 31));
    EXPECT_EQ(masque.DateGed(QStringLiteral("CCCC")), TDateTime(0));
    DefinirApplisEnCours(TAppli{aPaie});
    EXPECT_EQ(masque.DateGed(QStringLiteral("RABO")), TDateTime(0));
}

// The review cases of the result of the year (UtilsGestionExercicesTest): the review columns
// while the review is in progress, the plain ones once it is not.
TEST(InitialisationCompta, LeResultatDeRevisionSuitLaRevisionEnCours)
{
    TBancCompta banc;
    banc.OuvrirDossierCompta();
    InitialiserComptabilite();
    CacheResultatExercice() = TCacheResultatExercice();
    // Reviewed up to 31/12/2023 within N: 1600 + 250 - 2000 + 100 = -50.
    EXPECT_EQ(ResultatExercice(true), Currency(-50));
    EXPECT_EQ(ResultatExercice(false), Currency(-150));
    // A review date at the end of N is no review in progress.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"), QStringLiteral("UPDATE PARAMETRE SET PAR_REV_DATE = %1")
                                                         .arg(KWEValSQLJet::Dialecte().LaDate(EncodeDate(2024, 6, 30))));
    CacheResultatExercice() = TCacheResultatExercice();
    EXPECT_FALSE(EstRevisionEnCours());
    EXPECT_EQ(ResultatExercice(true), Currency(-150));
}

// ---- The road of an accounting program ----

TEST(ParcoursCompta, CommunsDossierCyclesEtDerevisionsSurLesVraisFichiers)
{
    TBancCompta banc;
    InitialiserComptabilite();
    TDataModuleBDDCompta* m = DataModuleBDDCompta();
    // The firm's accounting commons, then the dossier.
    m->OuvrirCommun(true);
    ASSERT_TRUE(m->TableCABINET_PARAMETRE()->Active());
    banc.OuvrirDossierCompta();
    // The bulk operations of the data layer find the module's dossier base.
    EXPECT_EQ(ServicesRelationsComptaDefinis().BaseCompta(), m->DatabaseD_COMPTA());
    // A dossier whose cycle version differs from the firm's is re-classified.
    ASSERT_NE(m->TablePARAMETRE()->FieldByName(QStringLiteral("PAR_VER_CYCLE"))->AsInteger(),
              m->TablePARAMETRAGE()->FieldByName(QStringLiteral("PAR_VER_CYCLE"))->AsInteger());
    m->MAJCycleBalance();
    EXPECT_EQ(m->TablePARAMETRE()->FieldByName(QStringLiteral("PAR_VER_CYCLE"))->AsInteger(), 3);
    EXPECT_EQ(m->TrouverCycle(QStringLiteral("401100")), QStringLiteral("C"));
    // A movement on a reviewed account within the review, then the visa of its cycle cleared.
    m->GererDerevision({.CptCode = QStringLiteral("401100"), .Debit = Currency(120), .Credit = Currency(),
                        .DateEcr = EncodeDate(2023, 9, 1), .IgnorerRazVisasNp1 = false});
    m->DevaliderDesurvaliderCycle(m->TrouverCycle(QStringLiteral("411000")), false);
    m->FermerCommun();
    m->DatabaseD_COMPTA()->Close();
    // What stays in the files.
    EXPECT_EQ(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT CPT_CODE FROM COMPTE_DEREVISE WHERE CD_N = TRUE")),
              QStringLiteral("401100"));
    EXPECT_EQ(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT CYC_CODE FROM BALANCE WHERE CPT_CODE = \"411000\"")),
              QStringLiteral("A"));
    EXPECT_EQ(TBancCompta::Valeur(banc.BaseDossier(), QStringLiteral("SELECT CYC_CODE_SURV FROM CYCLE_VAL_SURV WHERE CYC_CODE = \"A\"")),
              QString());
}

}   // namespace
