// The process-wide state the schema update's tests change, given back after each test: the
// management layer's settings, the end-of-program hook, the declared bindings of the update, its
// connection-details window, the declared updater and the registered step classes it uses.
#include "common/U_MiseAJourBaseContrat.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "core/U_Executer.h"
#include "schema/U_MAJBase.h"
#include "schema/paie/U_MAJEtapesPaie.h"
#include "schema/paie/U_MAJPaieServices.h"
#include "tests/fixtures/TestSupport.h"

namespace {
[[maybe_unused]] const bool KEtatSchemaEnregistre = kwetest::EnregistrerEtatProcessus([] {
    const TParametrageCommun parametrage = ParametrageCommun();
    const auto arret = KWEProgramme::Arret();
    const TLiaisonBaseMAJ liaison = LiaisonBaseMAJ();
    const TLiaisonBaseDossierMAJ liaisonDossier = LiaisonBaseDossierMAJ();
    const auto miseAJour = MiseAJourBaseDeclaree();
    return kwetest::TRestaurateur([=] {
        ParametrageCommun() = parametrage;
        KWEProgramme::DefinirArret(arret);
        DefinirLiaisonsBasesMAJ(liaison, liaisonDossier);
        DefinirAfficherConnexionsMAJ({});
        DeclarerMiseAJourBase(miseAJour);
    });
});
// The payroll update steps: the declared payroll services and the payroll step classes a test
// registered.
[[maybe_unused]] const bool KEtatSchemaPaieEnregistre = kwetest::EnregistrerEtatProcessus([] {
    const auto services = ServicesPaieMAJDeclares();
    QStringList absentes;
    for (const QString& nom : ClassesEtapesMAJPaie())
        if (!TExecuter::EstEnregistree(nom))
            absentes << nom;
    return kwetest::TRestaurateur([=] {
        DefinirServicesPaieMAJ(services);
        for (const QString& nom : absentes)
            TExecuter::UnRegisterClass(nom);
    });
});
}
