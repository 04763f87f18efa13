// The process-wide state the payroll's tests change, given back after each test: the management
// layer's settings, the parameter string, the end-of-program hook, the running applications, the
// executable name, the binding's Jet flags, the dossiers unlocked, the registered dossier parts of
// the data modules, the services of the document masks, the payroll services and bindings of the
// schema update and its updater, the hooks of the payroll parts; the payroll data module and the
// common data module are freed.
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_MiseAJourBaseContrat.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "common/U_UtilsGestion_MasqueDocument.h"
#include "core/U_KWEParametre.h"
#include "environments/U_DroitsFonction.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/donnees/U_RaccordsPaie.h"
#include "schema/U_MAJBase.h"
#include "schema/paie/U_MAJPaieServices.h"
#include "tests/fixtures/TestSupport.h"

namespace {
[[maybe_unused]] const bool KEtatPaieEnregistre = kwetest::EnregistrerEtatProcessus([] {
    const TParametrageCommun parametrage = ParametrageCommun();
    const QString parametres = KWEParametre::ObtenirChaineComplete();
    const auto arret = KWEProgramme::Arret();
    const TAppli applis = ApplisEnCours();
    const bool jetInitialisee = ConnexionJetInitialisee();
    const bool avertissementMaj = AvertissementMajAffiche();
    const QStringList deverrouilles = DossiersDeverrouilles();
    const TModulesDonneesDossier modules = ModulesDonneesDossier();
    const TServicesMasqueDocument masques = ServicesMasqueDocument();
    const auto servicesPaie = ServicesPaieMAJDeclares();
    const TLiaisonBaseMAJ liaison = LiaisonBaseMAJ();
    const TLiaisonBaseDossierMAJ liaisonDossier = LiaisonBaseDossierMAJ();
    const auto miseAJour = MiseAJourBaseDeclaree();
    const TRaccordsPaie raccords = RaccordsPaie();
    return kwetest::TRestaurateur([=] {
        LibererDataModuleBDDPaie();
        LibererDataModuleBDDCommun();
        ParametrageCommun() = parametrage;
        if (parametres.isEmpty())
            KWEParametre::ToutSupprimer();
        else
            KWEParametre::ToutSupprimerEtAjouter(parametres.mid(1), true);
        KWEProgramme::DefinirArret(arret);
        KWEProgramme::DeclarerNomExecutable(QString());
        DefinirApplisEnCours(applis);
        DefinirConnexionJetInitialisee(jetInitialisee);
        DefinirAvertissementMajAffiche(avertissementMaj);
        DossiersDeverrouilles() = deverrouilles;
        DefinirModulesDonneesDossier(modules);
        DefinirServicesMasqueDocument(masques);
        DefinirServicesPaieMAJ(servicesPaie);
        DefinirLiaisonsBasesMAJ(liaison, liaisonDossier);
        DeclarerMiseAJourBase(miseAJour);
        DefinirRaccordsPaie(raccords);
    });
});
}   // namespace
