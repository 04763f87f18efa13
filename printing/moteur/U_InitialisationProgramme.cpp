#include "printing/moteur/U_InitialisationProgramme.h"

#include "core/U_KWEDemarrage.h"
#include "core/U_KWEExecuter.h"
#include "core/U_Zip.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/servicedonnees/U_KWEMoteurWebService_Client.h"
#include "forms/F_Attente.h"
#include "forms/D_Theme.h"
#include "forms/F_ErreurServeur.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_KweMultiEcrans.h"
#include "forms/U_Test.h"
#include "forms/U_UtilsDivers_Bdd.h"
#include "platform/report/Rapport.h"
#include "platform/ui/Application.h"
#include "printing/apercu/E_QRTexte.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "printing/moteur/U_EnregistrementImpression.h"
#include "printing/apercu/U_EnregistrementPrevisuFiche.h"
#include "printing/editeur/d_rtf.h"

void InitialiserServicesProgramme()
{
    EnregistrerServicesImpression();
    // Data windows show their reports in the generic preview.
    EnregistrerPrevisuFicheBDD();
    TQRTexte::EnregistrerApercu([](std::shared_ptr<TRapport> Rapport) { OuvrirPrevisuGen(std::move(Rapport)); });
    TFormErreurServeur::Enregistrer();
    // The data layer's state for the whole run (engines, default engine, locks, anchored tables)
    // and what it asks of the windows.
    TKWEEtatDAL::Instance().Demarrer();
    BrancherTablesSurFenetres();

    // An exception that escapes a window's event handler is shown (and logged) like any error,
    // and the program goes on.
    DefinirSurExceptionApplication(&AfficherErreurNonTraitee);

    TDataModuleRTF::EnregistrerDemarrage();
    TCrochetsDemarrage& crochets = CrochetsDemarrage();
    // The theme module is created; this platform applies no visual style.
    crochets.ChargerTheme = [] { TDataModuleTheme::ObtenirInstance(); };
    crochets.ChargerMacros = [] { ChargerMacros(); };
    crochets.AfficherAvertissement = [](const QString& message) {
        AfficherMessageDlg(message, mtWarning, TMsgDlgButtons{mbOK});
    };
    KWEExecuter::AfficherMessage = [](TKWETypeMessageExecuter type, const QString& message) {
        AfficherMessageDlg(message, type == kwemeAvertissement ? mtWarning : mtInformation, TMsgDlgButtons{mbOK});
    };
    KWEZip::DefinirSurAvertissement([](const QString& message) {
        AfficherMessageDlg(message, mtWarning, TMsgDlgButtons{mbOK});
    });

    // The remote data service's messages and its waiting window.
    TInterfaceServiceDonnees::AfficherErreur = [](const QString& texte) {
        AfficherMessageDlg(texte, mtError, TMsgDlgButtons{mbOK});
    };
    TInterfaceServiceDonnees::AfficherAvertissement = [](const QString& texte) {
        AfficherMessageDlg(texte, mtWarning, TMsgDlgButtons{mbOK});
    };
    TInterfaceServiceDonnees::AfficherErreurFermeture = [](const QString& texte) {
        AfficherMessageDlg(texte, mtError, TMsgDlgButtons{mbOK});
    };
    TInterfaceServiceDonnees::ExecuterSousAttente = [](const std::function<void()>& traitement) {
        TAttente attente;
        attente.SetTitre(QStringLiteral("Envoi au serveur"));
        attente.SetTexte(QStringLiteral("Veuillez patienter..."));
        attente.SurTraitement = [&traitement](QObject*) { traitement(); };
        attente.Executer();
    };

    InitialiserProtectionPDF();
}
