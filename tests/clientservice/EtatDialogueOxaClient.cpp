// The process-wide state of the dialogue objects that every test of this binary gives back: the
// trace-file and link-error flags, the run's credentials, the registered makers (dialogues, maintenance connection), the parameter
// string, the payroll and filing-portal singletons and the kept deposits, the declared executable name, the common data module, the running programs and a loaded macro script.
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "clientservice/U_DialogueOxaClientPaie.h"
#include "clientservice/U_WSTelvix.h"
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "core/U_KWEParametre.h"
#include "forms/U_Test.h"
#include "tests/fixtures/TestSupport.h"

namespace {
[[maybe_unused]] const bool KEtatDialogueOxaClientEnregistre = kwetest::EnregistrerEtatProcessus([] {
    const QString parametres = KWEParametre::ObtenirChaineComplete();
    const TAppli applis = ApplisEnCours();
    return kwetest::TRestaurateur([parametres, applis] {
        // The payroll singletons (their objects hold proxies of the bridge the test used).
        oxa::TOxaClientKWEPaie::LibererInstance();
        oxa::TOxaClientAncienHalvo::LibererInstance();
        TWSTelvix::Reinitialiser();
        DefinirApplisEnCours(applis);
        oxa::ReinitialiserEtatDialogues();
        DefinirFabriqueDialogueOxaClient(nullptr);
        DefinirFabriqueConnexionMaintenance(nullptr);
        LibererDataModuleBDDCommun();
        KWEProgramme::DeclarerNomExecutable(QString());
        if (parametres.isEmpty())
            KWEParametre::ToutSupprimer();
        else
            KWEParametre::ToutSupprimerEtAjouter(parametres.mid(1), true);
        if (EstMacroEnCours())
            ChargerMacros(QStringLiteral("/nonexistent/kwe-no-macro.txt"));
    });
});
}
