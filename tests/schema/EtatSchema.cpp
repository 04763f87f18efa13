// The process-wide state the schema update's tests change, given back after each test: the
// management layer's settings, the end-of-program hook, the declared bindings of the update, its
// connection-details window, the declared updater and the registered step classes it uses, and
// the common data module a step creates.
#include "common/D_BDDCommun.h"
#include "common/U_MiseAJourBaseContrat.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "core/U_Executer.h"
#include "schema/U_MAJBase.h"
#include "schema/dossierweb/U_MAJBaseMySQLDossier.h"
#include "schema/dossierweb/U_MAJEtapesReferenceCommune.h"
#include "schema/commun/U_MAJEtapesCommun.h"
#include "schema/paie/U_MAJEtapesPaie.h"
#include "schema/paie/U_MAJPaieServices.h"
#include "schema/compta/U_ComptaServicesMAJ.h"
#include "schema/compta/U_MAJEtapesCompta.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/compta/ClassesEtapesMAJ.h"

namespace {
[[maybe_unused]] const bool KEtatSchemaEnregistre = kwetest::EnregistrerEtatProcessus([] {
    const TParametrageCommun parametrage = ParametrageCommun();
    const auto arret = KWEProgramme::Arret();
    const TLiaisonBaseMAJ liaison = LiaisonBaseMAJ();
    const TLiaisonBaseDossierMAJ liaisonDossier = LiaisonBaseDossierMAJ();
    const auto miseAJour = MiseAJourBaseDeclaree();
    // The common-base step classes registered before the test, and the common data module.
    QStringList etapesCommun;
    for (const QString& nom : NomsEtapesMAJCommun())
        if (TExecuter::EstEnregistree(nom))
            etapesCommun << nom;
    const bool moduleCommun = DataModuleBDDCommunExiste();
    // The accounting dossier step classes registered before the test.
    QStringList etapesCompta;
    for (const QString& nom : NomsEtapesMAJCompta())
        if (TExecuter::EstEnregistree(nom))
            etapesCompta << nom;
    const TAttenteSondeMAJCompta attenteSondeCompta = AttenteSondeMAJCompta();
    // The catch-up of the web dossier copies: its declaration, its statement log, the client access.
    const auto miseANiveauDossierWeb = MettreANiveauBaseMySQLDossierDeclaree();
    const auto journalDossierWeb = JournalBaseMySQLDossier();
    const bool accesClient = moduleCommun && DataModuleBDDCommun()->ModeAccesClient();
    const QString dossierAccesClient = moduleCommun ? DataModuleBDDCommun()->CodeDossierAccesClient() : QString();
    const QChar cabinetOxaClient = moduleCommun ? DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT : QChar();
    const auto baseWebComptaCommune = BaseWebComptaCommuneDeclaree();
    return kwetest::TRestaurateur([=] {
        if (!etapesCommun.isEmpty())
            DeclarerEtapesMAJCommun();
        for (const QString& nom : NomsEtapesMAJCommun())
            if (!etapesCommun.contains(nom))
                TExecuter::UnRegisterClass(nom);
        if (!etapesCompta.isEmpty())
            DeclarerEtapesMAJCompta();
        for (const QString& nom : NomsEtapesMAJCompta())
            if (!etapesCompta.contains(nom))
                TExecuter::UnRegisterClass(nom);
        DefinirAttenteSondeMAJCompta(attenteSondeCompta);
        ParametrageCommun() = parametrage;
        KWEProgramme::DefinirArret(arret);
        DefinirLiaisonsBasesMAJ(liaison, liaisonDossier);
        DefinirAfficherConnexionsMAJ({});
        DeclarerMiseAJourBase(miseAJour);
        DeclarerMettreANiveauBaseMySQLDossier(miseANiveauDossierWeb);
        DefinirJournalBaseMySQLDossier(journalDossierWeb);
        if (moduleCommun) {
            DataModuleBDDCommun()->DefinirModeAccesClient(accesClient, dossierAccesClient);
            DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = cabinetOxaClient;
        } else if (DataModuleBDDCommunExiste()) {
            LibererDataModuleBDDCommun();
        }
        DeclarerBaseWebComptaCommune(baseWebComptaCommune);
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
// The step classes of every family that a test registered (the web-copy family has no list of
// its own).
[[maybe_unused]] const bool KEtatSchemaClassesEnregistre = kwetest::EnregistrerEtatProcessus([] {
    QStringList absentes;
    for (const QString& nom : kwemajcompta::ClassesEtapesMAJAttendues())
        if (!TExecuter::EstEnregistree(nom))
            absentes << nom;
    return kwetest::TRestaurateur([=] {
        for (const QString& nom : absentes)
            TExecuter::UnRegisterClass(nom);
    });
});
}
