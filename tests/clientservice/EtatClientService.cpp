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

// The basket viewer's save-as file chooser, which tests replace.
#include "clientservice/portail/F_VisuPanierePDF.h"
namespace {
[[maybe_unused]] const bool KEtatChoixEnregistrementPaniereEnregistre = kwetest::EnregistrerEtatProcessus([] {
    return kwetest::TRestaurateur([] { carvel::TFormVisuPanierePDF::DefinirChoixFichierEnregistrement(nullptr); });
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

// The windows remembered by the registry (the error list of the document operations), the
// listings' preview, the registered folder of the document-management program and the run's settings.
#include "clientservice/ged/U_Gedorim.h"
#include "common/U_UtilsGestion.h"
#include "forms/U_KWECreerFiches.h"
#include "printing/apercu/E_QRTexte.h"
namespace {
[[maybe_unused]] const bool KEtatFenetresGedEnregistre = kwetest::EnregistrerEtatProcessus([] {
    const TParametrageCommun parametrage = ParametrageCommun();
    return kwetest::TRestaurateur([parametrage] {
        KWECreerFiches().DetruireFiches();
        TQRTexte::EnregistrerApercu({});
        ged::DefinirRepertoireProgrammeGed({});
        ParametrageCommun() = parametrage;
    });
});
}

// The portal's time-out, which tests shorten.
#include "clientservice/portail/U_WebServiceNorvik.h"
namespace {
[[maybe_unused]] const bool KEtatDelaiPortailEnregistre = kwetest::EnregistrerEtatProcessus([] {
    const int delai = carvel::TWebServiceNorvik::DelaiReponseMs();
    return kwetest::TRestaurateur([delai] { carvel::TWebServiceNorvik::DefinirDelaiReponse(delai); });
});
}
