// The process-wide state the proxy tests change and give back: the installed bridge, the exit
// hook, the declared executable folder and the declared client-service endpoint.
#include "common/U_Programme.h"
#include "common/U_UtilsGestionGeneral.h"
#include "platform/pont/PontNET.h"
#include "tests/fixtures/TestSupport.h"

namespace {
[[maybe_unused]] const bool KEtatClientServiceEnregistre = kwetest::EnregistrerEtatProcessus([] {
    auto pont = PontNET();
    const auto arret = KWEProgramme::Arret();
    const QString module = ModuleOxaClientCOMDeclare();
    return kwetest::TRestaurateur([pont, arret, module] {
        DefinirPontNET(pont);
        KWEProgramme::DefinirArret(arret);
        KWEProgramme::DeclarerRepertoireExecutable(QString());
        DefinirModuleOxaClientCOM(module);
    });
});
}

// The running applications, which the document-management requests read ("ORIGINE").
#include "common/U_ListeAppli.h"
namespace {
[[maybe_unused]] const bool KEtatApplisGedEnregistre = kwetest::EnregistrerEtatProcessus([] {
    const TAppli applis = ApplisEnCours();
    return kwetest::TRestaurateur([applis] { DefinirApplisEnCours(applis); });
});
}

// The registered dossier data modules, which the document-management records read (payroll year).
#include "common/U_UtilsGestion_Dossier.h"
namespace {
[[maybe_unused]] const bool KEtatModulesDossierGedEnregistre = kwetest::EnregistrerEtatProcessus([] {
    const TModulesDonneesDossier modules = ModulesDonneesDossier();
    return kwetest::TRestaurateur([modules] { DefinirModulesDonneesDossier(modules); });
});
}
