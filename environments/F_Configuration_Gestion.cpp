// The configuration window's checks before saving, saving, renaming, adding and deleting
// environments, the preparation of their folders and the close query.
#include "environments/F_Configuration.h"

#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_KWELog.h"
#include "core/U_KWESysteme.h"
#include "core/U_KWEType.h"
#include "environments/F_AjoutEnvironnement.h"
#include "environments/F_ConfirmationCopieRepConfig.h"
#include "environments/U_PreparationEnvironnement.h"
#include "environments/U_ReglesConfiguration.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/mdBUTTONS.h"

#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <sys/vfs.h>

namespace {
// The file systems of a network share or of a user-space mount: a temporary folder there is
// not a local disk.
bool EstSystemeFichiersDistant(const QString& Chemin)
{
    // Both slash forms are brought to one, so a share written \\srv\tmp becomes //srv/tmp and is
    // recognised by its prefix without asking the system.
    QString c = Chemin;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (c.startsWith(QStringLiteral("//")))
        return true;
    if (!c.startsWith(QLatin1Char('/')))
        return false;   // a drive letter of a stored Windows text: nothing to ask this system
    // statfs fails on a path that does not exist, and the folder may not have been made yet. The
    // loop climbs to the nearest existing parent: for /mnt/a/b with only /mnt present, /mnt is
    // examined. The root ends the climb.
    QFileInfo info(c);
    while (!info.exists() && info.absoluteFilePath() != QLatin1String("/"))
        info = QFileInfo(info.absolutePath());
    struct statfs sf {};
    // When the system cannot answer, the folder counts as local and the user is not questioned.
    if (statfs(QFile::encodeName(info.absoluteFilePath()).constData(), &sf) != 0)
        return false;
    // f_type can be a signed type; the cast lets a value with its top bit set, such as 0xFF534D42,
    // match its case where the type has 32 bits.
    switch (static_cast<unsigned long>(sf.f_type)) {
    case 0x6969UL:       // nfs
    case 0xFF534D42UL:   // cifs
    case 0xFE534D42UL:   // smb2
    case 0x517BUL:       // smb
    case 0x65735546UL:   // fuse
        return true;
    default:
        return false;
    }
}
}   // namespace

// Brings a refused field into view before a message or a focus change. The tab pages are searched
// for the one that contains the field, and the first match ends the search; a field outside the
// pages changes nothing.
void TFormConfiguration::MontrerOngletDe(QWidget* Champ)
{
    for (int i = 0; i < PageControl->count(); ++i)
        if (PageControl->widget(i)->isAncestorOf(Champ)) {
            // The page may be hidden at this point, so it is shown before it becomes the current
            // one.
            PageControl->setTabVisible(i, true);
            PageControl->setCurrentIndex(i);
            // A field of the advanced panel would stay out of sight on the right page, so the
            // panel is opened too and EstAvanceVisible follows its state.
            if (Champ == EditRepRoveRuda || PanelAvance->isAncestorOf(Champ)) {
                PanelAvance->show();
                EstAvanceVisible = true;
            }
            return;
        }
}

// Returns true for an empty field, since mandatory fields are checked elsewhere. A refusal leaves
// the window in edit mode with the focus on the field. TemporaireAccepte is read and written: the
// caller passes the same variable for all fields of one check.
bool TFormConfiguration::VerifierChemin(QLineEdit* Champ, bool Temporaire, bool& TemporaireAccepte)
{
    if (Champ->text().isEmpty())
        return true;
    // These three fields go through RemplacerCheminLocal before the text is read, so the tests
    // below see what the field holds after that call.
    if (Champ == EditRepCommuns || Champ == EditRepCompta || Champ == EditRepPaie)
        RemplacerCheminLocal(Champ);
    const QString texte = Champ->text();
    bool valide = CheminAvecLecteur(texte);
    // The transfer field may also hold a numeric address instead of a path. Dots and colons are
    // dropped and the rest must be an integer: 1.2:3 is tested as 123.
    if (!valide && Champ == EditRepTransfert) {
        QString adresse = texte;
        adresse.remove(QLatin1Char('.')).remove(QLatin1Char(':'));
        valide = KWEChaine::EstUnEntier(adresse);
    }
    if (!valide) {
        MontrerOngletDe(Champ);
        KweMessageDlg::AfficherFMT(QStringLiteral("Le chemin spécifié n'est pas valide (%s) !"), {texte}, mtWarning,
                                   TMsgDlgButtons{mbOK});
        // Edit mode comes before the focus, because Qt does not give the focus to a disabled
        // field.
        PasserEnModification(true);
        Champ->setFocus();
        return false;
    }
    // Two fields hold temporary folders. The flag carries the outcome from one to the other, so
    // the question about a remote disk comes at most once per check.
    if (Temporaire && !TemporaireAccepte) {
        if (EstSystemeFichiersDistant(texte)) {
            const int reponse = KweMessageDlg::AfficherFMT(
                QStringLiteral("Le disque spécifié pour le répertoire temporaire n'est pas un lecteur local. Nous vous conseillons "
                               "d'utiliser un disque local (par exemple le disque \"C\").\nVoulez-vous continuer et utiliser le "
                               "répertoire \"%s\" ?"),
                {texte}, mtConfirmation, mbYesNo);
            if (reponse != mrYes) {
                MontrerOngletDe(Champ);
                PasserEnModification(true);
                Champ->setFocus();
                return false;
            }
        }
        TemporaireAccepte = true;
    }
    return true;
}

// The answer is true when something is missing, the reverse of the Verifier methods, and the
// message has then been shown already.
bool TFormConfiguration::ChampsObligatoiresManquants()
{
    QList<QLineEdit*> obligatoires;
    // The programs folder is mandatory just when no specific programs folder is set and the
    // program does not run as an MSIX package.
    if (RepExeSpec.isEmpty() && !KWESysteme::EstExecutionMSIX())
        obligatoires << EditRepProgrammes;
    obligatoires << EditRepCommuns << EditRepCompta;
    for (QLineEdit* champ : obligatoires)
        if (champ->text().isEmpty()) {
            KweMessageDlg::Afficher(QStringLiteral("Les champs obligatoires indiqués avec un astérisque ne sont pas tous remplis !"),
                                    mtWarning, TMsgDlgButtons{mbOK});
            // The first empty field ends the search, so several empty ones give a single message.
            return true;
        }
    return false;
}

// Gate before saving: the groups of checks run in order, and the first failure shows its message
// and returns false. It writes nothing to the settings store, but it is not a pure test: it can
// rewrite path fields, put the SQL servers back and switch the window to edit mode. Callers should
// therefore read the fields after it, not before.
bool TFormConfiguration::VerifierSaisie()
{
    // 1. Mandatory fields.
    if (ChampsObligatoiresManquants())
        return false;
    // 2. Folders, servers and the document store's settings: each must read back from the
    // settings file's line.
    for (QLineEdit* champ : ChampsLigneConfiguration())
        if (!EstTexteLigneConfiguration(champ->text())) {
            MontrerOngletDe(champ);
            KweMessageDlg::AfficherFMT(KMessageCheminLigneConfiguration, {champ->text()}, mtWarning, TMsgDlgButtons{mbOK});
            PasserEnModification(true);
            champ->setFocus();
            return false;
        }
    bool temporaireAccepte = false;
    // The second member marks the temporary folders, the ones whose disk is checked. The table's
    // order is the order in which the user meets the messages.
    const std::pair<QLineEdit*, bool> chemins[] = {
        {EditRepProgrammes, false}, {EditRepCommuns, false},  {EditRepCompta, false},    {EditRepPaie, false},
        {EditRepTemporaire, true},  {EditRepEtats, false},    {EditRepImages, false},    {EditRepTransfert, false},
        {EditRepRoveRuda, false},   {EditDOSProgramme, false}, {EditDOSCommun, false},   {EditDOSCompta, false},
        {EditDOSPaie, false},       {EditDOSGestCab, false},  {EditDOSTemporaire, true}, {EditDOSMorIx, false}};
    for (const auto& [champ, temporaire] : chemins) {
        // An empty temporary field settles the question about the disk for the temporary fields
        // after it in the table.
        if (temporaire && champ->text().isEmpty())
            temporaireAccepte = true;
        if (!VerifierChemin(champ, temporaire, temporaireAccepte))
            return false;
    }
    // 3. Accounting servers.
    const QString communs = EditSrvSQLCommuns->text().trimmed();
    const QString dossiers = EditSrvSQLDossiers->text().trimmed();
    // Server and base are needed together: one of them alone does not count as filled in.
    const bool oxaRenseigne = !EditServeurOxa->text().trimmed().isEmpty() && !EditBaseOxa->text().trimmed().isEmpty();
    // The two servers go together: both filled or both blank. With "srv1" for the commons and a
    // blank for the files, the comparison gives false != true, and the message names the missing
    // one.
    if (communs.isEmpty() != dossiers.isEmpty()) {
        KweMessageDlg::Afficher(!communs.isEmpty() ? QStringLiteral("Le Serveur SQL des dossiers n'est pas renseigné !")
                                                   : QStringLiteral("Le Serveur SQL des communs n'est pas renseigné !"),
                                mtWarning, TMsgDlgButtons{mbOK});
        return false;
    }
    if (communs.isEmpty()) {
        // Confirmation is asked when a stored environment that uses SQL commons is about to lose
        // its servers, the client-service settings are filled in, and neither aCompta nor aPaie is
        // among the running applications. Otherwise blank servers pass without a question.
        if (ConfigRep.NumConfig >= 0 && GestionnaireEnvironnements().Existe(QString::number(ConfigRep.NumConfig)) &&
            GestionnaireEnvironnements().EnvironnementCommunsSQL(ConfigRep.NumConfig) && !ApplisEnCours().Contient(aCompta) &&
            !ApplisEnCours().Contient(aPaie) && oxaRenseigne) {
            if (KweMessageDlg::Afficher(QStringLiteral("Vous allez supprimer les serveurs SQL de comptabilité.\nÊtes-vous sûr ?"),
                                        mtConfirmation, mbYesNo) != mrYes) {
                // A refusal does not stop the check: the stored addresses go back into the fields
                // and the remaining checks run. Setting the text also fires SrvSQLChange.
                EditSrvSQLCommuns->setText(ConfigRep.WinAdrSrvDonnees);
                EditSrvSQLDossiers->setText(ConfigRep.WinAdrSrvDossiers);
            }
        }
    } else {
        if (!oxaRenseigne) {
            KweMessageDlg::Afficher(QStringLiteral("Si les serveurs SQL de comptabilité sont renseignés, vous devez indiquer le serveur "
                                                   "et la base de OxaClient/G.E.D."),
                                    mtWarning, TMsgDlgButtons{mbOK});
            return false;
        }
        // A server changed and not accepted by a test.
        const bool communsATester = EditSrvSQLCommuns->text() != SrvSQLCommunsEnCours;
        // The EnCours texts hold the last accepted servers, set by a successful test or by
        // SrvSQLChange. The comparison is exact, and a successful test writes the same host:port
        // text to the field and to the variable, so the two agree afterwards.
        const bool dossiersATester = EditSrvSQLDossiers->text() != SrvSQLDossiersEnCours;
        if (communsATester || dossiersATester) {
            // When both servers wait for a test, the commons are named first; the files server
            // gets its own message at the next attempt.
            KweMessageDlg::Afficher(communsATester ? QStringLiteral("Vous devez vous connecter au Serveur SQL des communs !")
                                                   : QStringLiteral("Vous devez vous connecter au Serveur SQL des dossiers !"),
                                    mtWarning, TMsgDlgButtons{mbOK});
            return false;
        }
    }
    // 4. Document store.
    const QString serveurGed = EditServeurOxa->text().trimmed();
    const QString baseGed = EditBaseOxa->text().trimmed();
    // Same rule of both or none as for the accounting servers, this time with the tab brought into
    // view.
    if (serveurGed.isEmpty() != baseGed.isEmpty()) {
        MontrerOngletDe(EditServeurOxa);
        KweMessageDlg::Afficher(!serveurGed.isEmpty() ? QStringLiteral("Le nom de la base OxaClient/G.E.D n'est pas renseigné !")
                                                      : QStringLiteral("Le nom du serveur OxaClient/G.E.D n'est pas renseigné !"),
                                mtWarning, TMsgDlgButtons{mbOK});
        return false;
    }
    // The check above has already refused a half-filled pair, so this one catches the case where
    // both are blank while the box is ticked.
    if (CheckBoxActiverGedorim->isChecked() && (serveurGed.isEmpty() || baseGed.isEmpty())) {
        MontrerOngletDe(EditServeurOxa);
        KweMessageDlg::Afficher(QStringLiteral("Si Gedorim est activée, le nom du serveur ainsi que la base de OxaClient/G.E.D "
                                               "doivent être renseignés."),
                                mtWarning, TMsgDlgButtons{mbOK});
        return false;
    }
    return true;
}

bool TFormConfiguration::VerifierServeursPaie()
{
    for (QLineEdit* champ : {EditSrvCommunsPaie, EditSrvDossiersPaie}) {
        const QString s = champ->text().trimmed();
        // The test is on the start of the trimmed text, so a port or a different letter case does
        // not get around it: LocalHost:3306 is refused. A blank field passes.
        if (s.startsWith(QStringLiteral("localhost"), Qt::CaseInsensitive) || s.startsWith(QStringLiteral("127."))) {
            KweMessageDlg::Afficher(QStringLiteral("L'adresse du/des serveur(s) Paie ne doit pas correspondre à une adresse de boucle "
                                                   "locale."),
                                    mtWarning, TMsgDlgButtons{mbOK});
            return false;
        }
    }
    return true;
}

// Saves without checking: callers run VerifierSaisie first. The result is true on its single path,
// so a caller that combines both calls gets false from the check alone.
bool TFormConfiguration::EnregistrerConfig()
{
    SauvegarderConfig();
    PreparerRepertoires(false);
    // The number is found again from the label, cut to 40 characters as the list items are. If no
    // item matches, the current index is used instead.
    ConfigRep.NumConfig = ComboBoxEnvironnement->findText(ConfigRep.Libelle.left(40), Qt::MatchExactly);
    if (ConfigRep.NumConfig < 0)
        ConfigRep.NumConfig = ComboBoxEnvironnement->currentIndex();
    SignalerModification(false);
    return true;
}

void TFormConfiguration::BitBtnValiderClick()
{
    bool renomme = false;
    // A changed label is handled first, because a successful rename checks and saves the whole
    // entry itself.
    if (ComboBoxEnvironnement->isEditable() && ConfigRep.NumConfig >= 0 &&
        ComboBoxEnvironnement->currentText() != ComboBoxEnvironnement->itemText(ConfigRep.NumConfig))
        renomme = RenommerEnvironnement(ComboBoxEnvironnement->currentText());
    // The payroll servers are checked when their tab is shown; a hidden tab cannot block the save.
    const bool paieVisible = PageControl->isTabVisible(PageControl->indexOf(TabSheetPaie));
    if (paieVisible && !VerifierServeursPaie())
        return;
    bool enregistre = false;
    // After a refused rename the list shows the former label again, and the entry is checked and
    // saved in the ordinary way.
    if (!renomme && VerifierSaisie())
        enregistre = EnregistrerConfig();
    // Edit mode ends once something has been saved; after a refusal the user stays in the fields.
    if (renomme || enregistre)
        PasserEnModification(false);
}

// Decides whether a name may enter the list, and shows its own message on refusal. The name has to
// fit a line of the settings file, must not be empty or end with an asterisk, and must differ from
// the names in the list. Call it before the name is put there, or it would find itself.
bool TFormConfiguration::VerifierLibelle(const QString& Nom)
{
    if (!EstTexteLigneConfiguration(Nom)) {
        KweMessageDlg::Afficher(KMessageNomLigneConfiguration, mtWarning, TMsgDlgButtons{mbOK});
        return false;
    }
    if (Nom.isEmpty() || Nom.endsWith(QLatin1Char('*'))) {
        KweMessageDlg::AfficherFMT(QStringLiteral("Vous ne pouvez pas utiliser un nom d'environnement vide ou qui se termine par le "
                                                  "caractère \"%s\"."),
                                   {QStringLiteral("*")}, mtWarning, TMsgDlgButtons{mbOK});
        return false;
    }
    // Names are compared in capitals, so "Paris" in the list refuses "PARIS".
    const QString nom = KWEChaine::ConvertirEnMajuscule(Nom);
    for (int i = 0; i < ComboBoxEnvironnement->count(); ++i)
        if (KWEChaine::ConvertirEnMajuscule(ComboBoxEnvironnement->itemText(i)) == nom) {
            KweMessageDlg::Afficher(QStringLiteral("Cet environnement existe déjà !"), mtWarning, TMsgDlgButtons{mbOK});
            return false;
        }
    return true;
}

// Returns true when the new name and the whole entry have been saved. The name is checked first,
// then put in the list, then the entry is checked and saved; a failure at either check puts the
// former label back in the list.
bool TFormConfiguration::RenommerEnvironnement(const QString& Nom)
{
    // Kept in a local because EnregistrerConfig sets ConfigRep.NumConfig again, while the steps
    // here must keep to the same item.
    const int numero = ConfigRep.NumConfig;
    const QString ancien = ComboBoxEnvironnement->itemText(numero);
    if (!VerifierLibelle(Nom)) {
        ComboBoxEnvironnement->setCurrentIndex(numero);
        ComboBoxEnvironnement->setEditText(ancien);
        return false;
    }
    // The item has to carry the new name before the save, since EnregistrerConfig looks the label
    // up in the list to find the number.
    ComboBoxEnvironnement->setItemText(numero, Nom.left(40));
    ConfigRep.Libelle = Nom;
    ComboBoxEnvironnement->setCurrentIndex(numero);
    if (VerifierSaisie() && EnregistrerConfig()) {
        ActiverSaisie(false);
        return true;
    }
    // Nothing was written: the list shows the stored label again and the caller learns it.
    ComboBoxEnvironnement->setItemText(numero, ancien);
    ComboBoxEnvironnement->setCurrentIndex(numero);
    return false;
}

// Settles a pending rename, checks the current entry, asks for the new environment, and saves the
// current one before the new one takes its place in ConfigRep. Up to that save, leaving the method
// creates no environment.
void TFormConfiguration::BitBtnAjouterClick()
{
    if (ComboBoxEnvironnement->isEditable() && ConfigRep.NumConfig >= 0 &&
        ComboBoxEnvironnement->currentText() != ComboBoxEnvironnement->itemText(ConfigRep.NumConfig)) {
        if (KweMessageDlg::Afficher(QStringLiteral("Votre libellé a été modifié, voulez-vous l'enregistrer ?"), mtConfirmation,
                                    mbYesNo) == mrYes) {
            if (!RenommerEnvironnement(ComboBoxEnvironnement->currentText()))
                return;
        } else {
            // The typed label is dropped, so the check and the save that follow work with the
            // stored one.
            ComboBoxEnvironnement->setEditText(ComboBoxEnvironnement->itemText(ConfigRep.NumConfig));
        }
    }
    if (!VerifierSaisie())
        return;
    // The dialog is created at the first use and kept for the next ones; this window is passed as
    // its parent.
    if (!FFormAjout)
        FFormAjout = new TFormAjoutEnvironnement(this);
    const bool msix = KWESysteme::EstExecutionMSIX();
    FFormAjout->EstRepSpecProgrammesAffiche = !RepExeSpec.isEmpty() || msix;
    FFormAjout->RepSpecProgrammes = EditRepSpecProgrammes->text();
    if (FFormAjout->ShowModal() != mrOk)
        return;
    // Numbers start at 0, so the last one that can be given is 99.
    if (ComboBoxEnvironnement->count() >= 100) {
        KweMessageDlg::Afficher(QStringLiteral("Vous avez atteint le nombre maximum d'environnements autorisés !"), mtWarning,
                                TMsgDlgButtons{mbOK});
        return;
    }
    const QString nom = FFormAjout->EditNom->text();
    if (!VerifierLibelle(nom))
        return;
    // Noted before the save, so that the decision rests on the state the user left and not on what
    // the save makes of it.
    const bool preparer = EstModifNonSauvegardees || NouvelleConfig;
    SauvegarderConfig();
    if (preparer)
        PreparerRepertoires(false);
    // Remembered for the closing: DoCloseQuery fills the folders of a new environment when this is
    // set.
    NouvelleConfig = true;
    // The count before the insertion is the index of the added item: with three environments, 0 to
    // 2, the new one gets 3.
    const int numero = ComboBoxEnvironnement->count();
    {
        // The new item has no stored record yet, so the index change must not reach the handlers
        // of the list.
        const QSignalBlocker bloqueur(ComboBoxEnvironnement);
        ComboBoxEnvironnement->addItem(nom.left(40));
        ComboBoxEnvironnement->setCurrentIndex(numero);
    }
    const QString racine = FFormAjout->EditRepRacineDonnees->text();
    EditRepRacineDonnees->setText(racine);
    const QString r = RacineAvecSeparateur(racine);
    TConfigRep nouvelle;
    nouvelle.NumConfig = numero;
    // The new environment starts without accounting servers; they are entered and tested later.
    nouvelle.WinAdrSrvDonnees.clear();
    nouvelle.WinAdrSrvDossiers.clear();
    nouvelle.Libelle = nom;
    if (!FFormAjout->EstRepSpecProgrammesAffiche)
        nouvelle.WinProgramme = FFormAjout->EditRepProgrammes->text();
    nouvelle.WinCommun = r + QStringLiteral("Commun");
    nouvelle.WinCompta = r + QStringLiteral("Donnees");
    nouvelle.WinPaie = r + QStringLiteral("Paie");
    // A negative number means that there is no source environment for updates. When there is one,
    // the new environment shares its transfer folder instead of getting its own under the data
    // root.
    const int source = NumeroEnvironnementSourceMAJ();
    if (source >= 0) {
        TConfigRep sourceMaj;
        sourceMaj.NumConfig = source;
        sourceMaj.Lire();
        nouvelle.WinTransfert = sourceMaj.WinTransfert;
    } else {
        nouvelle.WinTransfert = r + QStringLiteral("Transfert");
    }
    if (!msix) {
        nouvelle.WinEtats = r + QStringLiteral("Etats");
        // The separator of the data root ("/" for a root of this system, "\\" for a Windows one).
        const QChar separateur = r.at(r.size() - 1);
        // Built with the root's own separator to avoid a mixed path: for the root /srv/data/, the
        // images are in /srv/data/Etats/Bmp.
        nouvelle.WinImages = nouvelle.WinEtats + separateur + QStringLiteral("Bmp");
        nouvelle.ImageFond = nouvelle.WinImages + separateur + QStringLiteral("tolvane.jpg");
    }
    // Stored first, then made the current record, so AfficherConfig shows what has just been
    // saved.
    nouvelle.Enregistrer(true, true);
    ConfigRep = nouvelle;
    SignalerModification(false);
    AfficherConfig();
    PageControl->setCurrentWidget(TabSheetProduction);
}

// Removes the selected environment and closes the gap in the numbers, in the client service and in
// the settings store. The refusals come before the first write. The list is then rebuilt from the
// store, because the index of an item has to equal the number of its record.
void TFormConfiguration::BitBtnSupprimerClick()
{
    TEnvironnementKWE& gestionnaire = GestionnaireEnvironnements();
    if (gestionnaire.ExisteEnvNonDisponible()) {
        KweMessageDlg::Afficher(QStringLiteral("La suppression d'environnements n'est pas autorisée s'il existe des environnements non "
                                               "disponibles."),
                                mtError, TMsgDlgButtons{mbOK});
        return;
    }
    // A separate record read with -1 gives the active environment without disturbing the one on
    // screen; the two are compared by label.
    TConfigRep courant;
    courant.NumConfig = -1;
    courant.Lire();
    if (courant.Libelle == ConfigRep.Libelle) {
        KweMessageDlg::Afficher(QStringLiteral("Il n'est pas possible de supprimer l'environnement actif !"), mtWarning,
                                TMsgDlgButtons{mbOK});
        return;
    }
    if (KweMessageDlg::Afficher(QStringLiteral("Etes-vous sûr de vouloir supprimer cet environnement ?"), mtConfirmation, mbYesNo) !=
        mrYes)
        return;
    const int total = int(gestionnaire.ListeEnvironnements().size());
    if (total <= 1) {
        KweMessageDlg::Afficher(QStringLiteral("Impossible de supprimer le dernier environnement !"), mtWarning, TMsgDlgButtons{mbOK});
        return;
    }
    const int numero = ConfigRep.NumConfig;
    // The client service's numbers follow those of the settings store.
    DecalerEnvironnementsOxa(numero, total);
    // Each following environment moves down by one number as a whole record of the settings
    // store (every value, the deployment mark included).
    for (int i = numero; i <= total - 2; ++i) {
        // The loop goes upwards so that each record is read before it is overwritten. With four
        // environments and number 1 deleted, 2 goes to 1 and 3 goes to 2; the record left at 3 is
        // the duplicate removed after the loop.
        TKWEEnvironnement suivant = gestionnaire.LireEnvironnementBDR(i + 1);
        suivant.Numero = QString::number(i);
        gestionnaire.AffecterEnvironnementBDR(suivant, false);
    }
    gestionnaire.SupprimerEnvironnementBDR(total - 1, true);
    {
        const QSignalBlocker bloqueur(ComboBoxEnvironnement);
        ComboBoxEnvironnement->clear();
        for (const TKWEEnvironnement& e : gestionnaire.ListeEnvironnements())
            ComboBoxEnvironnement->addItem(e.Libelle.left(40));
    }
    // The environment that followed takes the freed number and is shown. If the last one was
    // deleted, the new last is taken: deleting 3 out of four gives min(3, 2) = 2.
    ConfigRep.NumConfig = std::min(numero, ComboBoxEnvironnement->count() - 1);
    ConfigRep.Lire();
    SignalerModification(false);
    AfficherConfig();
    NouvelleConfig = false;
}

// Total is the number of environments before the deletion, so this has to run with the old count,
// as the caller does.
void TFormConfiguration::DecalerEnvironnementsOxa(int Numero, int Total)
{
    std::unique_ptr<oxa::TKWEProduction> production;
    if (!GestionnaireEnvironnements().ConnecterEnvironnementOxa(production))
        return;
    oxa::TKWEProductionBase& service = *production;
    // The service's records as they are stored (settings text undecoded): the next one takes the
    // number; a number the service does not have after the move is removed there.
    auto existe = [&service](int i) { return !service.getEnvironnement(QString::number(i)).Numero.isEmpty(); };
    for (int i = Numero; i <= Total - 2; ++i) {
        // An empty Numero in the answer means that the service has no record under that number.
        // Gaps are normal here and move down with the rest: with Numero 1, Total 4 and records 1
        // and 3, number 1 is removed, 3 is copied to 2, and 3 is removed at the end.
        const TKWEEnvironnement suivant = service.getEnvironnement(QString::number(i + 1));
        if (!suivant.Numero.isEmpty())
            service.setEnvironnement(QString::number(i), suivant.Libelle, suivant.SrvSQLCommuns, suivant.SrvSQLDossiers,
                                     suivant.SrvSQLCommunsPaie, suivant.SrvSQLDossiersPaie, suivant.JsonConfig);
        else if (existe(i))
            service.SupprimerEnvironnement(QString::number(i));
    }
    // After the move the highest number is no longer in use, so a record still there would be left
    // over.
    if (existe(Total - 1))
        service.SupprimerEnvironnement(QString::number(Total - 1));
}

// Fills missing or empty folders of the environment on screen from another one. The commons are
// copied from the default environment without a question; programs and print layouts go through a
// dialog. It reads the fields of the window, so these must show the environment concerned.
void TFormConfiguration::PreparerRepertoires(bool DepuisTestSQL)
{
    TEnvironnementKWE& gestionnaire = GestionnaireEnvironnements();
    const int defaut = gestionnaire.ObtenirNumeroEnvParDefaut(true);
    if (!gestionnaire.Existe(QString::number(defaut)))
        return;
    const TKWEEnvironnement reference = gestionnaire.RecupererEnvironnement(QString::number(defaut));
    // An environment without a label or marked unavailable cannot serve as the model for the copy.
    if (reference.Libelle.isEmpty() || reference.Libelle.contains(KLibelleEnvNonDisponible))
        return;
    // The specific programs folder goes before the ordinary one when it is filled in.
    const QString programmes = EditRepSpecProgrammes->text().isEmpty() ? EditRepProgrammes->text() : EditRepSpecProgrammes->text();
    // Only folders of this system are filled; a Windows form or an address names nothing here.
    auto aRemplir = [](const QString& Dossier) {
        QString d = Dossier;
        d.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!d.startsWith(QLatin1Char('/')) || d.startsWith(QStringLiteral("//")))
            return false;
        // A folder that already holds something is left alone, so repeated calls do not copy over
        // existing content.
        return !QFileInfo(d).isDir() || RepertoireVide(d);
    };
    const bool x = !programmes.isEmpty() && aRemplir(programmes);
    const bool e = !EditRepEtats->text().isEmpty() && aRemplir(EditRepEtats->text());
    // Without SQL servers the accounting bases are files, and both the commons copy and the dialog
    // are told so.
    const bool basesFichiers = EditSrvSQLCommuns->text().trimmed().isEmpty() && EditSrvSQLDossiers->text().trimmed().isEmpty();
    if (!EditRepCommuns->text().isEmpty() && aRemplir(EditRepCommuns->text())) {
        TResultatCopie resultat;
        PreparerRepertoireCommuns(reference.WinProgramme, reference.WinCommun, EditRepCommuns->text(), basesFichiers, resultat);
        if (!resultat.Reussie()) {
            const QString message =
                QStringLiteral("La copie n'a pas pu être effectuée entièrement :\n") + resultat.Erreurs.join(QLatin1Char('\n'));
            // The message text is the key: the same failure is shown once and then goes to the
            // log, while a different list of errors is shown again.
            if (FEchecsCopieSignales.contains(message))
                KWELog::Signaler(message);   // shown already: each switch or closing would show it again
            else {
                FEchecsCopieSignales.insert(message);
                KweMessageDlg::Afficher(message, mtError, TMsgDlgButtons{mbOK});
            }
        }
    }
    // A server test needs the commons alone, so it stops here, as does a run from an MSIX package
    // or a case with neither programs nor layouts to fill.
    if (DepuisTestSQL || KWESysteme::EstExecutionMSIX() || (!x && !e))
        return;
    const QString enCours = ComboBoxEnvironnement->itemText(ConfigRep.NumConfig);
    // The dialog makes sense when there is another available environment to copy from; otherwise
    // the method ends quietly.
    bool autre = false;
    for (const TKWEEnvironnement& env : gestionnaire.ListeEnvironnements())
        if (!env.Libelle.contains(KLibelleEnvNonDisponible) && env.Libelle != enCours)
            autre = true;
    if (!autre)
        return;
    if (!FFormCopie)
        FFormCopie = new TFormConfirmationCopieRepConfig(this);
    // The dialog is reused, so its inputs are set again before it is shown.
    FFormCopie->LibelleEnvEnCours = enCours;
    FFormCopie->EstRepExeACopier = x;
    FFormCopie->EstRepEtatsACopier = e;
    FFormCopie->EstConfigAccess = basesFichiers;
    FFormCopie->RepProgrammeDest = EditRepProgrammes->text();
    FFormCopie->RepEtatsDest = EditRepEtats->text();
    FFormCopie->RepCommunsDest = EditRepCommuns->text();
    FFormCopie->ShowModal();
}

void TFormConfiguration::CreerRepertoires()
{
    if (!EstCommunsLocaux())
        return;
    QStringList dossiers;
    for (QLineEdit* champ : {EditRepProgrammes, EditRepCommuns, EditRepCompta, EditRepPaie, EditRepTemporaire, EditRepEtats,
                             EditRepImages, EditRepTransfert, EditRepRoveRuda, EditDOSProgramme, EditDOSCommun, EditDOSCompta,
                             EditDOSPaie, EditDOSGestCab, EditDOSTemporaire, EditDOSMorIx})
        dossiers << champ->text().trimmed();
    // The backslash is turned round in the loop below: /srv/data/Commun\Base is created as
    // /srv/data/Commun/Base.
    if (!EditRepCommuns->text().trimmed().isEmpty())
        dossiers << EditRepCommuns->text().trimmed() + QStringLiteral("\\Base");
    for (QString d : dossiers) {
        // Only folders of this system are made; an address or a Windows form stays as written.
        d.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Empty fields are dropped here too, since they do not start with a slash. mkpath also
        // makes the missing parents and accepts a folder that exists.
        if (d.startsWith(QLatin1Char('/')) && !d.startsWith(QStringLiteral("//")))
            QDir().mkpath(d);
    }
}

// Decides whether the window may close. A valid entry makes the environment on screen the active
// one; an invalid one, after its message, leaves the user the choice to go without saving or to
// stay.
bool TFormConfiguration::DoCloseQuery()
{
    // A forced closing skips the checks, the save and the questions.
    if (EstFermetureForcee)
        return TKWEForm::DoCloseQuery();
    if (VerifierSaisie()) {
        if (NouvelleConfig)
            PreparerRepertoires(false);
        // The copy is written with -1, the number of the active environment, so ConfigRep keeps
        // its own number for as long as the window stays open.
        TConfigRep courant = ConfigRep;
        courant.NumConfig = -1;
        courant.Enregistrer(true, false);
        // The folders are made after the preparation above, which itself accepts missing ones.
        CreerRepertoires();
        return TKWEForm::DoCloseQuery();
    }
    if (KweMessageDlg::Afficher(QStringLiteral("Voulez-vous quitter sans enregistrer les modifications ?"), mtConfirmation, mbYesNo) !=
        mrYes)
        return false;
    return TKWEForm::DoCloseQuery();
}
