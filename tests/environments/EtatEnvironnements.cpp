// The process-wide state that every test of this binary gives back: the parameter string, the
// running applications, the declared executable name, the loaded settings, the registered client-service maker, the declared
// main window, the Jet connection flag, the common data module (freed after each test) and the
// dossiers unlocked during the run, the company chosen last and the environment manager.
#include "clientservice/ged/U_Gedorim.h"
#include "common/D_BDDCommun.h"
#include "common/F_FicheBDDEdition.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_KWEParametre.h"
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "environments/F_ListeSocieteOxa.h"
#include "environments/U_ConfigRep.h"
#include "environments/U_EnvironnementKWE.h"
#include "environments/U_DroitsFonction.h"
#include "forms/U_FicheBDD.h"
#include "tests/fixtures/TestSupport.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "data/noyau/U_KWEGestionBdd.h"

namespace {
[[maybe_unused]] const bool KEtatEnvironnementsEnregistre = kwetest::EnregistrerEtatProcessus([] {
    const QString parametres = KWEParametre::ObtenirChaineComplete();
    const TAppli applis = ApplisEnCours();
    const TParametrageCommun parametrage = ParametrageCommun();
    QWidget* const fenetrePrincipale = TFicheBDD::FenetrePrincipale();
    const bool jetInitialisee = ConnexionJetInitialisee();
    const QStringList deverrouilles = DossiersDeverrouilles();
    const QString societeOxa = CodeSocieteOxa();
    const auto arret = KWEProgramme::Arret();
    return kwetest::TRestaurateur([=] {
        LibererDataModuleBDDCommun();
        // The registered dossier parts of the data modules, the program's exit hook and the
        // maintenance-connection maker.
        DefinirModulesDonneesDossier(TModulesDonneesDossier());
        KWEProgramme::DefinirArret(arret);
        DefinirFabriqueConnexionMaintenance(nullptr);
        if (parametres.isEmpty())
            KWEParametre::ToutSupprimer();
        else
            KWEParametre::ToutSupprimerEtAjouter(parametres.mid(1), true);
        KWEProgramme::DeclarerNomExecutable(QString());
        DefinirApplisEnCours(applis);
        ParametrageCommun() = parametrage;
        TFicheBDD::DefinirFenetrePrincipale(fenetrePrincipale);
        DefinirConnexionJetInitialisee(jetInitialisee);
        DefinirFabriqueDialogueOxaClient(nullptr);
        DossiersDeverrouilles() = deverrouilles;
        CodeSocieteOxa() = societeOxa;
        // The environment manager, its registration, the cached document-store program and the
        // client-service dialogues' flags.
        ReinitialiserEnvironnements();
        ged::ReinitialiserProgrammeGed();
        oxa::ReinitialiserEtatDialogues();
        // The document-management driver's and the listings' connection points to the environment.
        ged::DefinirRepertoireProgrammeGed({});
        ged::DefinirChoixSocieteOxaGed({});
        ged::DefinirOuvertureDossierGed({});
        TFicheBDDEdition::DefinirAccesFonction(nullptr);
    });
});
}
