// The process-wide state the schema update's tests change, given back after each test: the
// management layer's settings, the end-of-program hook, the declared bindings of the update, its
// connection-details window, the declared updater and the registered step classes it uses.
#include "common/U_MiseAJourBaseContrat.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "schema/U_MAJBase.h"
#include "common/D_BDDCommun.h"
#include "schema/dossierweb/U_MAJBaseMySQLDossier.h"
#include "schema/dossierweb/U_MAJEtapesReferenceCommune.h"
#include "tests/fixtures/TestSupport.h"

namespace {
[[maybe_unused]] const bool KEtatSchemaEnregistre = kwetest::EnregistrerEtatProcessus([] {
    const TParametrageCommun parametrage = ParametrageCommun();
    const auto arret = KWEProgramme::Arret();
    const TLiaisonBaseMAJ liaison = LiaisonBaseMAJ();
    const TLiaisonBaseDossierMAJ liaisonDossier = LiaisonBaseDossierMAJ();
    const auto miseAJour = MiseAJourBaseDeclaree();
    // The catch-up of the web dossier copies: its declaration, its statement log, the client access.
    const auto miseANiveauDossierWeb = MettreANiveauBaseMySQLDossierDeclaree();
    const auto journalDossierWeb = JournalBaseMySQLDossier();
    const bool accesClient = DataModuleBDDCommun()->ModeAccesClient();
    const QString dossierAccesClient = DataModuleBDDCommun()->CodeDossierAccesClient();
    const QChar cabinetOxaClient = DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT;
    const auto baseWebComptaCommune = BaseWebComptaCommuneDeclaree();
    return kwetest::TRestaurateur([=] {
        ParametrageCommun() = parametrage;
        KWEProgramme::DefinirArret(arret);
        DefinirLiaisonsBasesMAJ(liaison, liaisonDossier);
        DefinirAfficherConnexionsMAJ({});
        DeclarerMiseAJourBase(miseAJour);
        DeclarerMettreANiveauBaseMySQLDossier(miseANiveauDossierWeb);
        DefinirJournalBaseMySQLDossier(journalDossierWeb);
        DataModuleBDDCommun()->DefinirModeAccesClient(accesClient, dossierAccesClient);
        DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = cabinetOxaClient;
        DeclarerBaseWebComptaCommune(baseWebComptaCommune);
    });
});
}
