// The management layer's process-wide state that every test of this binary gives back: the
// parameter string, the declared executable name and exit hook, the running applications, the
// registered client-service maker, document store and environment operations, the declared
// client-service endpoint and the loaded settings.
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_EnvironnementContrat.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestionGeneral.h"
#include "core/U_KWEParametre.h"
#include "tests/fixtures/TestSupport.h"

namespace {
[[maybe_unused]] const bool KEtatCommunEnregistre = kwetest::EnregistrerEtatProcessus([] {
    const QString parametres = KWEParametre::ObtenirChaineComplete();
    const auto arret = KWEProgramme::Arret();
    const TAppli applis = ApplisEnCours();
    const QString module = ModuleOxaClientCOMDeclare();
    const int programmeGed = ObtenirProgrammeGed();
    const TParametrageCommun parametrage = ParametrageCommun();
    return kwetest::TRestaurateur([=] {
        if (parametres.isEmpty())
            KWEParametre::ToutSupprimer();
        else
            KWEParametre::ToutSupprimerEtAjouter(parametres.mid(1), true);
        KWEProgramme::DeclarerNomExecutable(QString());
        KWEProgramme::DeclarerRepertoireExecutable(QString());
        KWEProgramme::DefinirLibrairie(false);
        KWEProgramme::DefinirArret(arret);
        DefinirApplisEnCours(applis);
        DefinirModuleOxaClientCOM(module);
        DefinirFabriqueDialogueOxaClient(nullptr);
        DefinirMagasinDocuments(nullptr);
        DefinirProgrammeGed(programmeGed);
        DefinirOperationsEnvironnement(nullptr);
        ParametrageCommun() = parametrage;
    });
});
}
