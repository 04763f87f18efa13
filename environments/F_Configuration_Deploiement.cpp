// The configuration window's deployment switch in the client service, the export and import
// of every environment through the commons folder's file, and the zoom buttons.
#include "environments/F_Configuration.h"

#include "core/U_EGestion.h"
#include "environments/F_ConfigurationConfirmation.h"
#include "environments/U_ConfigRep.h"
#include "environments/U_EnvironnementKWE.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/mdBUTTONS.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <cmath>

// Takes the edited entry through check, confirmation, save and redraw, so a refusal at the start
// leaves the stored settings as they were. ConfigRep is the shared record: the fields are read
// into it, Enregistrer stores it and AfficherConfig shows it again. Its ConfigRecupereeDepuisGI
// mark is raised before a save and lowered once the client service has been told of a withdrawal.
// The combo box index and ConfigRep.NumConfig must stay in step, because the item text at that
// number stands for the stored label. The import rebuilds both from the settings store, and the
// zoom touches none of this state.
void TFormConfiguration::BitBtnDeployerClick()
{
    if (!VerifierSaisie() || FormConfirmation->AfficherFenetreDeployer() != mrOk)
        return;
    RecupererSaisie();
    ConfigRep.ConfigRecupereeDepuisGI = true;
    const QString texte = ComboBoxEnvironnement->currentText();
    bool renomme = false;
    // The item still holds the stored label while the edit line holds what was typed, so a
    // difference between them means a rename.
    if (ConfigRep.NumConfig >= 0 && texte != ComboBoxEnvironnement->itemText(ConfigRep.NumConfig))
        renomme = RenommerEnvironnement(texte);
    // A successful rename has already saved the record through EnregistrerConfig; without one, the
    // save happens here.
    if (!renomme)
        ConfigRep.Enregistrer(true, false);
    SignalerModification(false);
    AfficherConfig();
}

void TFormConfiguration::BitBtnDesactiverDeploiementClick()
{
    if (!VerifierSaisie() || FormConfirmation->AfficherFenetreDesactiverDeploiement() != mrOk)
        return;
    RecupererSaisie();
    // Still read as deployed until the client service has been told.
    ConfigRep.ConfigRecupereeDepuisGI = true;
    const QString texte = ComboBoxEnvironnement->currentText();
    if (ConfigRep.NumConfig >= 0 && texte != ComboBoxEnvironnement->itemText(ConfigRep.NumConfig)) {
        if (VerifierLibelle(texte)) {
            // The list shows at most 40 characters while Libelle keeps the full name, so a lookup
            // in the list has to cut the label the same way.
            ComboBoxEnvironnement->setItemText(ConfigRep.NumConfig, texte.left(40));
            ConfigRep.Libelle = texte;
            ConfigRep.Enregistrer(true, false);
        } else {
            ComboBoxEnvironnement->setCurrentIndex(ConfigRep.NumConfig);
            ComboBoxEnvironnement->setEditText(ComboBoxEnvironnement->itemText(ConfigRep.NumConfig));
        }
    } else {
        ConfigRep.Enregistrer(true, false);
    }
    SignalerModification(false);
    AfficherConfig();
    TEnvironnementKWE& gestionnaire = GestionnaireEnvironnements();
    const QString numero = QString::number(ConfigRep.NumConfig);
    gestionnaire.AffecterEnvironnementBDR(gestionnaire.RecupererEnvironnement(numero), true);
    // A deactivation record needs both accounting servers. If one of them is blank after trimming,
    // the environment is removed from the client service instead.
    if (!ConfigRep.WinAdrSrvDonnees.trimmed().isEmpty() && !ConfigRep.WinAdrSrvDossiers.trimmed().isEmpty()) {
        TKWEEnvironnement e;
        e.Numero = numero;
        e.Libelle = ConfigRep.Libelle;
        e.SrvSQLCommuns = ConfigRep.WinAdrSrvDonnees;
        e.SrvSQLDossiers = ConfigRep.WinAdrSrvDossiers;
        gestionnaire.DesactiverDeploiementEnvironnementOXA(e);
    } else {
        gestionnaire.SupprimerEnvironnementOXA(ConfigRep.NumConfig, true);
    }
    // Lowered after the service calls, and the window is drawn a second time to show the new
    // state.
    ConfigRep.ConfigRecupereeDepuisGI = false;
    AfficherConfig();
}

void TFormConfiguration::BitBtnDefinirParamDefautClick()
{
    if (!VerifierSaisie())
        return;
    // The export receives just the folder, so the entry on screen has to be saved first to be part
    // of it.
    SauvegarderConfig();
    try {
        EcrireConfigurationRepertoires(ConfigRep.WinCommun);
    } catch (const EGestion& e) {
        // The file was not written: no "terminé" after a failure.
        KweMessageDlg::Afficher(e.Message(), mtError, TMsgDlgButtons{mbOK});
        return;
    }
    KweMessageDlg::AfficherFMT(QStringLiteral("Enregistrement terminé dans le répertoire \"%s\"."), {ConfigRep.WinCommun},
                               mtInformation, TMsgDlgButtons{mbOK});
}

void TFormConfiguration::BitBtnReprendreParamDefautClick()
{
    const QString repCommun = EditRepCommuns->text();
    // This text serves the messages; the test for the file goes through
    // FichierConfigurationRepertoires instead.
    const QString fichier = repCommun + QStringLiteral("\\Configuration_repertoires.cfg");
    if (KweMessageDlg::AfficherFMT(QStringLiteral("Attention cette manipulation va remplacer les configurations existantes par "
                                                  "celles qui ont été définies par défaut dans le fichier \"%s\"\r\nVoulez-vous "
                                                  "continuer ?"),
                                   {fichier}, mtConfirmation, mbYesNo) != mrYes)
        return;
    if (!QFileInfo(FichierConfigurationRepertoires(repCommun)).isFile()) {
        KweMessageDlg::Afficher(QStringLiteral("Fichier introuvable ! \n") + fichier, mtWarning, TMsgDlgButtons{mbOK});
        return;
    }
    // A file that cannot be read, or with a line that does not count, changes nothing and is not
    // announced as recovered.
    try {
        LireConfigurationRepertoires(repCommun);
    } catch (const EGestion& e) {
        KweMessageDlg::Afficher(e.Message(), mtError, TMsgDlgButtons{mbOK});
        return;
    }
    {
        // Clearing and refilling would emit index changes for a half-built list; the blocker lasts
        // to the end of this block.
        const QSignalBlocker bloqueur(ComboBoxEnvironnement);
        ComboBoxEnvironnement->clear();
        for (const TKWEEnvironnement& e : GestionnaireEnvironnements().ListeEnvironnements())
            ComboBoxEnvironnement->addItem(e.Libelle.left(40));
    }
    ConfigRep = TConfigRep();
    // With -1, Lire reads the active environment. Its real number is then found by its label, and
    // stays -1 if the list does not have it.
    ConfigRep.NumConfig = -1;
    ConfigRep.Lire();
    ConfigRep.NumConfig = ComboBoxEnvironnement->findText(ConfigRep.Libelle.left(40), Qt::MatchExactly);
    {
        const QSignalBlocker bloqueur(ComboBoxEnvironnement);
        ComboBoxEnvironnement->setCurrentIndex(ConfigRep.NumConfig);
    }
    SignalerModification(false);
    AfficherConfig();
    ComboBoxEnvironnement->setFocus();
    PageControl->setCurrentWidget(TabSheetProduction);
    KweMessageDlg::Afficher(QStringLiteral("Récupération terminée."), mtInformation, TMsgDlgButtons{mbOK});
}

void TFormConfiguration::ChangerZoom(int Sens)
{
    if (Sens > 0)
        KWEZoom::Zoomer(this);
    else if (Sens < 0)
        KWEZoom::DeZoomer(this);
    else
        KWEZoom::Reinitialiser(this);
    LabelZoom->setText(QStringLiteral("(") + KWEZoom::ObtenirZoomEnCours().Texte + QStringLiteral(" %)"));
    // The new scale first reaches the layout, so the narrowest allowed width is the new one.
    if (layout())
        layout()->activate();
    // The width restarts from 560 at each call, so repeated zooms do not add up rounding: a factor
    // of 1.25 gives 700. The height is kept.
    resize(int(std::lround(560 * RecupererZoom())), height());
}
