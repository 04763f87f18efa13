// The management layer's process-wide state that every test of this binary gives back: the
// parameter string, the declared executable name and exit hook, the running applications, the
// registered client-service maker, document store, environment operations and base updaters, the declared
// client-service endpoint, the loaded settings, the common data module (freed after each test),
// the cached result of the year and the review test, the declared main window, the application
// display name, what the layer's start-up keeps (library folders, advanced-settings key), the
// binding's client-company login, its two flags, the Jet connection pattern, the
// maintenance-connection maker and the chatbot's folder; the PDF protection and the usage watcher
// of a firm's opening; the registered dossier parts of the data modules; the services of the
// document-name masks, the mail-client installation and the listing form's rights check.
#include "common/D_BDDCommun.h"
#include "common/F_FicheBDDEdition.h"
#include "common/U_ClientMessagerie.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_EnvironnementContrat.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_MiseAJourBaseContrat.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Demarrage.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "common/U_UtilsGestion_MasqueDocument.h"
#include "core/U_KWEParametre.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "forms/U_KWEChatbot.h"
#include "forms/U_FicheBDD.h"
#include "forms/U_KweMultiEcrans.h"
#include "core/U_UtilsDivers.h"
#include "tests/fixtures/TestSupport.h"

#include <QGuiApplication>

namespace {
[[maybe_unused]] const bool KEtatCommunEnregistre = kwetest::EnregistrerEtatProcessus([] {
    const QString parametres = KWEParametre::ObtenirChaineComplete();
    const auto arret = KWEProgramme::Arret();
    const TAppli applis = ApplisEnCours();
    const QString module = ModuleOxaClientCOMDeclare();
    const int programmeGed = ObtenirProgrammeGed();
    const TParametrageCommun parametrage = ParametrageCommun();
    const TEtatDemarrageGestion demarrage = EtatDemarrageGestion();
    QWidget* const fenetrePrincipale = TFicheBDD::FenetrePrincipale();
    const QString nomAffiche = QGuiApplication::applicationDisplayName();
    const bool jetInitialisee = ConnexionJetInitialisee();
    const bool avertissementMaj = AvertissementMajAffiche();
    const QString formatJet = FormatConnexionJet;
    const QString repChatbot = ChatbotRepertoire;
    // The PDF protection a firm's opening applies, and its usage watcher.
    const TOptionsCryptagePDF optionsPDF = OptionsCryptagePDF;
    const TModePDFA modePDFA = ModePDFA;
    const TSecuritePDF securitePDF = SecuritePDF;
    return kwetest::TRestaurateur([=] {
        LibererDataModuleBDDCommun();
        CacheResultatExercice() = TCacheResultatExercice();
        DefinirTestRevisionEnCours(nullptr);
        TFicheBDD::DefinirFenetrePrincipale(fenetrePrincipale);
        QGuiApplication::setApplicationDisplayName(nomAffiche);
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
        DeclarerMiseAJourBase(nullptr);
        DeclarerMettreANiveauBaseMySQLDossier(nullptr);
        ParametrageCommun() = parametrage;
        EtatDemarrageGestion() = demarrage;
        DefinirConnexionAccesEntreprise(nullptr);
        DefinirConnexionJetInitialisee(jetInitialisee);
        DefinirAvertissementMajAffiche(avertissementMaj);
        FormatConnexionJet = formatJet;
        ChatbotRepertoire = repChatbot;
        // The report-layout engine's default base hook.
        DefinirSurBaseParDefautEtats(nullptr);
        DefinirFabriqueConnexionMaintenance(nullptr);
        OptionsCryptagePDF = optionsPDF;
        ModePDFA = modePDFA;
        SecuritePDF = securitePDF;
        OublierMotDePassePDF();
        RetirerSurveillanceFicheActive();
        DefinirModulesDonneesDossier(TModulesDonneesDossier());
        // The payroll and accounting services of the document-name masks.
        DefinirServicesMasqueDocument(TServicesMasqueDocument());
        // The mail-client installation declared by the bridge's tests.
        TClientMessagerieVireo::DefinirInstallation(std::nullopt);
        // The rights check the listing form was given.
        TFicheBDDEdition::DefinirAccesFonction(nullptr);
    });
});
}
