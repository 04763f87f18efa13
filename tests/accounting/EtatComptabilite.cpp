// The process-wide state that every test of this binary gives back: the parameter string, the
// running applications, the loaded settings, the seams the accounting module registers, both data
// modules (freed after each test) and the result cache of the year.
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_KWEParametre.h"
#include "tests/fixtures/TestSupport.h"

namespace {
[[maybe_unused]] const bool KEtatComptabiliteEnregistre = kwetest::EnregistrerEtatProcessus([] {
    const QString parametres = KWEParametre::ObtenirChaineComplete();
    const TAppli applis = ApplisEnCours();
    const TParametrageCommun parametrage = ParametrageCommun();
    const bool jetInitialisee = ConnexionJetInitialisee();
    return kwetest::TRestaurateur([=] {
        TerminerComptabilite();
        LibererDataModuleBDDCompta();
        LibererDataModuleBDDCommun();
        CacheResultatExercice() = TCacheResultatExercice();
        if (parametres.isEmpty())
            KWEParametre::ToutSupprimer();
        else
            KWEParametre::ToutSupprimerEtAjouter(parametres.mid(1), true);
        DefinirApplisEnCours(applis);
        ParametrageCommun() = parametrage;
        DefinirConnexionJetInitialisee(jetInitialisee);
    });
});
}   // namespace
