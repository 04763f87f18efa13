/*
 * Asks the user what to do with a document: print, save as PDF, file in the GED, send by e-mail,
 * seal. Each show resets the boxes, reloads the saved choices outside a macro, then adapts the
 * form to the printers and the e-signature client found. The document name and the PDF path are
 * kept in step, each handler rewriting the other field with its signals blocked. Generating checks
 * the selection, publishes it in FChoix and saves it for next time, while cancelling leaves FChoix
 * at cuiAucun. Printer settings go straight to the application's shared printer.
 */
#include "printing/apercu/F_ChoixImpression.h"

#include "core/U_KWEChemin.h"
#include "core/U_KWEFichier.h"
#include "core/U_KWELog.h"
#include "core/U_KWERegistre.h"
#include "forms/U_KWEDialogueFichier.h"
#include "forms/U_KweMessageDlg.h"
#include "printing/apercu/U_Quenset.h"
#include "printing/moteur/U_Impression.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
const char* const kSansImprimante =
    "L'impression n'est pas disponible car aucune imprimante n'a été détectée. Veuillez résoudre "
    "ce problème afin d'avoir accès à l'impression de vos documents.";

// Folder (without final separator) and file name of a path typed with either separator.
void DecouperChemin(const QString& chemin, QString& dossier, QString& nom)
{
    // Converted first because the search below looks for '/' only.
    const QString local = KWEChemin::ConvertirEnCheminLocal(chemin.trimmed());
    const int dernier = local.lastIndexOf(QLatin1Char('/'));
    // Without a separator the folder is empty and the whole text is the name: "a.pdf" gives "" and
    // "a.pdf", "/tmp/a.pdf" gives "/tmp" and "a.pdf".
    dossier = dernier < 0 ? QString() : local.left(dernier);
    if (dernier == 0)
        dossier = QStringLiteral("/");
    // The name comes back cleaned of forbidden characters, so it can differ from what was typed.
    nom = KWEFichier::SupprimerCaracteresInterdit(local.mid(dernier + 1));
}

QString Joindre(const QString& dossier, const QString& nom)
{
    QString d = dossier;
    // Stops at one character so that the root "/" survives; "/tmp//" becomes "/tmp".
    while (d.size() > 1 && (d.endsWith(QLatin1Char('/')) || d.endsWith(QLatin1Char('\\'))))
        d.chop(1);
    // The root already ends with a separator, so "/" and "a.pdf" give "/a.pdf" and not "//a.pdf".
    // An empty folder would also give "/a.pdf", so callers that can have none must test for it
    // first.
    return d == QLatin1String("/") ? d + nom : d + QLatin1Char('/') + nom;
}

void Avertir(const QString& message)
{
    AfficherMessageDlg(message, mtWarning, TMsgDlgButtons{mbOK});
}
}

TFormChoixImpression::TFormChoixImpression(QWidget* parent) : TFicheMacro(parent)
{
    setObjectName(QStringLiteral("FormChoixImpression"));
    SetCaption(QStringLiteral("Génération de document"));
    auto* principal = new QVBoxLayout(this);

    auto* ligneNom = new QHBoxLayout;
    ligneNom->addWidget(new QLabel(QStringLiteral("Nom du document"), this));
    EditNomDoc = new QLineEdit(this);
    EditNomDoc->setObjectName(QStringLiteral("EditNomDoc"));
    ligneNom->addWidget(EditNomDoc, 1);
    principal->addLayout(ligneNom);

    auto* ligneImpression = new QHBoxLayout;
    CheckBoxImprimer = new QCheckBox(QStringLiteral("Imprimer"), this);
    CheckBoxImprimer->setObjectName(QStringLiteral("CheckBoxImprimer"));
    ButtonConfiguration = new QPushButton(QStringLiteral("Configuration"), this);
    ButtonConfiguration->setObjectName(QStringLiteral("ButtonConfiguration"));
    ComboBoxListPrinters = new QComboBox(this);
    ComboBoxListPrinters->setObjectName(QStringLiteral("ComboBoxListPrinters"));
    LabelAucuneImprimante = new QLabel(QStringLiteral("(?)"), this);
    LabelAucuneImprimante->setObjectName(QStringLiteral("LabelAucuneImprimante"));
    LabelAucuneImprimante->setToolTip(QString::fromUtf8(kSansImprimante));
    LabelAucuneImprimante->hide();
    ligneImpression->addWidget(CheckBoxImprimer);
    ligneImpression->addWidget(ButtonConfiguration);
    ligneImpression->addWidget(ComboBoxListPrinters, 1);
    ligneImpression->addWidget(LabelAucuneImprimante);
    principal->addLayout(ligneImpression);

    CheckBoxPDF = new QCheckBox(QStringLiteral("Enregistrer au format PDF"), this);
    CheckBoxPDF->setObjectName(QStringLiteral("CheckBoxPDF"));
    principal->addWidget(CheckBoxPDF);
    GroupBoxPDF = new QGroupBox(QStringLiteral("Sélectionner les nom et chemin d'enregistrement du fichier"), this);
    GroupBoxPDF->setObjectName(QStringLiteral("GroupBoxPDF"));
    auto* grillePDF = new QGridLayout(GroupBoxPDF);
    EditCheminNomPDF = new QLineEdit(GroupBoxPDF);
    EditCheminNomPDF->setObjectName(QStringLiteral("EditCheminNomPDF"));
    DeclarerSaisieChemin(EditCheminNomPDF);
    ButtonParcourir = new QPushButton(QStringLiteral("..."), GroupBoxPDF);
    ButtonParcourir->setObjectName(QStringLiteral("ButtonParcourir"));
    CheckBoxOuvrirPDF = new QCheckBox(QStringLiteral("Ouvrir le fichier après génération"), GroupBoxPDF);
    CheckBoxOuvrirPDF->setObjectName(QStringLiteral("CheckBoxOuvrirPDF"));
    grillePDF->addWidget(EditCheminNomPDF, 0, 0);
    grillePDF->addWidget(ButtonParcourir, 0, 1);
    grillePDF->addWidget(CheckBoxOuvrirPDF, 1, 0, 1, 2);
    principal->addWidget(GroupBoxPDF);

    auto* ligneGED = new QHBoxLayout;
    CheckBoxGED = new QCheckBox(QStringLiteral("Classer le document dans la GED"), this);
    CheckBoxGED->setObjectName(QStringLiteral("CheckBoxGED"));
    RadioButtonGEDAuto = new QRadioButton(QStringLiteral("Automatique"), this);
    RadioButtonGEDAuto->setObjectName(QStringLiteral("RadioButtonGEDAuto"));
    RadioButtonGEDManuel = new QRadioButton(QStringLiteral("Manuel"), this);
    RadioButtonGEDManuel->setObjectName(QStringLiteral("RadioButtonGEDManuel"));
    // Both radio buttons have the form as parent, so Qt makes them exclusive without a button
    // group.
    RadioButtonGEDAuto->setChecked(true);
    ligneGED->addWidget(CheckBoxGED);
    ligneGED->addWidget(RadioButtonGEDAuto);
    ligneGED->addWidget(RadioButtonGEDManuel);
    ligneGED->addStretch(1);
    principal->addLayout(ligneGED);

    auto* ligneMail = new QHBoxLayout;
    CheckBoxMail = new QCheckBox(QStringLiteral("Envoyer par e-mail"), this);
    CheckBoxMail->setObjectName(QStringLiteral("CheckBoxMail"));
    LabelMail = new QLabel(this);
    LabelMail->setObjectName(QStringLiteral("LabelMail"));
    ligneMail->addWidget(CheckBoxMail);
    ligneMail->addWidget(LabelMail, 1);
    principal->addLayout(ligneMail);

    CheckBoxCertifier = new QCheckBox(QStringLiteral("Sceller les documents"), this);
    CheckBoxCertifier->setObjectName(QStringLiteral("CheckBoxCertifier"));
    // Offered at each show when the e-signature client is installed.
    CheckBoxCertifier->setEnabled(false);
    principal->addWidget(CheckBoxCertifier);

    auto* ligneMDP = new QHBoxLayout;
    ligneMDP->addWidget(new QLabel(QStringLiteral("Mot de passe (vide = pas de mot de passe) :"), this));
    EditMDP = new QLineEdit(this);
    EditMDP->setObjectName(QStringLiteral("EditMDP"));
    EditMDP->setEchoMode(QLineEdit::Password);
    ligneMDP->addWidget(EditMDP, 1);
    principal->addLayout(ligneMDP);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    BitBtnAnnuler = new QPushButton(QStringLiteral("&Annuler"), this);
    BitBtnAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    BitBtnGenerer = new QPushButton(QStringLiteral("Générer"), this);
    BitBtnGenerer->setObjectName(QStringLiteral("BitBtnGenerer"));
    BitBtnGenerer->setDefault(true);
    boutons->addWidget(BitBtnAnnuler);
    boutons->addWidget(BitBtnGenerer);
    principal->addLayout(boutons);

    FRegistre = new TRegistre(this);

    connect(CheckBoxPDF, &QCheckBox::toggled, this, [this] { SurCheckPDF(); });
    connect(CheckBoxOuvrirPDF, &QCheckBox::toggled, this, [this] { SurCheckPDF(); });
    connect(EditNomDoc, &QLineEdit::textChanged, this, [this] { SurNomDocumentModifie(); });
    connect(EditCheminNomPDF, &QLineEdit::textChanged, this, [this] { SurCheminModifie(); });
    connect(ButtonParcourir, &QPushButton::clicked, this, [this] { SurParcourir(); });
    connect(ButtonConfiguration, &QPushButton::clicked, this, [this] { SurConfiguration(); });
    // The activated signal comes from a user's choice only, so filling the list or setting its
    // index in code leaves the printer unchanged. The name is looked up again because a printer
    // may have gone since the list was filled, and the placeholder entry names none.
    connect(ComboBoxListPrinters, &QComboBox::activated, this, [this](int index) {
        const QString nom = ComboBoxListPrinters->itemText(index);
        if (!QPrinterInfo::printerInfo(nom).isNull())
            Imprimante().Printer().setPrinterName(nom);
    });
    connect(BitBtnAnnuler, &QPushButton::clicked, this, [this] {
        // Resets the result as well, so a caller that reads FChoix after a cancel finds no action
        // in it.
        FChoix = TChoixUtilImpression{cuiAucun};
        SetModalResult(mrCancel);
    });
    connect(BitBtnGenerer, &QPushButton::clicked, this, [this] { SurGenerer(); });
    // GED filing starts unavailable; the owner of the form turns it on with ActiverGED.
    ActiverGED(false);
    // Called by hand because the PDF box starts unticked: no toggled signal has been sent to
    // disable its fields.
    SurCheckPDF();
}

TFormChoixImpression::~TFormChoixImpression() = default;

QString TFormChoixImpression::NomDocument() const
{
    return EditNomDoc->text();
}

void TFormChoixImpression::SetNomDocument(const QString& Valeur)
{
    // A changed name also renames the file in the PDF path, through textChanged and
    // SurNomDocumentModifie.
    EditNomDoc->setText(Valeur);
}

void TFormChoixImpression::SetEmailDossier(const QString& Valeur)
{
    LabelMail->setText(Valeur);
}

bool TFormChoixImpression::Certifier() const
{
    // Both tests are needed: a disabled box can still be ticked, and sealing counts only when the
    // e-signature client was found.
    return CheckBoxCertifier->isEnabled() && CheckBoxCertifier->isChecked();
}

QString TFormChoixImpression::CheminNomDuPDF() const
{
    return EditCheminNomPDF->text();
}

bool TFormChoixImpression::OuvrirPDF() const
{
    return CheckBoxOuvrirPDF->isChecked();
}

QPrintDialog& TFormChoixImpression::PrintDialog()
{
    // Built on first use and kept, so the copy count is set to 1 once and later openings keep what
    // the user chose. The dialog works on the application's printer, which must outlive it.
    if (!FPrintDialog) {
        FPrintDialog = std::make_unique<QPrintDialog>(&Imprimante().Printer(), this);
        FPrintDialog->setOption(QAbstractPrintDialog::PrintCollateCopies, true);
        Imprimante().Printer().setCopyCount(1);
    }
    return *FPrintDialog;
}

void TFormChoixImpression::ActiverGED(bool Actif)
{
    CheckBoxGED->setEnabled(Actif);
    RadioButtonGEDAuto->setEnabled(Actif);
    RadioButtonGEDManuel->setEnabled(Actif);
    // SurGenerer reads the tick and not the enabled state, so a disabled box left ticked would
    // still file the document. Enabling does not tick it again. Call this before the form is
    // shown, as ChargerChoix restores the saved GED choice only when the box is enabled.
    if (!Actif)
        CheckBoxGED->setChecked(false);
}

void TFormChoixImpression::DoShow()
{
    // Runs on every show, so a form used twice does not keep the ticks or the password of the
    // previous document.
    Initialiser();
    TFicheMacro::DoShow();
}

void TFormChoixImpression::Initialiser()
{
    // Cleared first, so closing the form without generating reports no action.
    FChoix = TChoixUtilImpression{cuiAucun};
    CheckBoxImprimer->setChecked(false);
    CheckBoxGED->setChecked(false);
    CheckBoxMail->setChecked(false);
    CheckBoxPDF->setChecked(false);
    CheckBoxCertifier->setChecked(false);
    RadioButtonGEDAuto->setChecked(true);
    EditMDP->clear();
    // A macro starts from the cleared boxes, so its result does not depend on what the user last
    // saved. Without a registry path there is nothing to load either.
    if (!EstMacroEnCours() && !FCheminEtats.isEmpty())
        ChargerChoix();
    // Called directly because setChecked sends no signal when the state is unchanged.
    SurCheckPDF();
    // Must follow ChargerChoix: with no printer it unticks "Imprimer", which the saved choices may
    // just have ticked.
    RemplirImprimantes();
    CheckBoxCertifier->setEnabled(RepInstallQuensetTrouve());
}

void TFormChoixImpression::ChargerChoix()
{
    FRegistre->SetChemin(FCheminEtats);
    try {
        FRegistre->Charger();
    } catch (const std::exception& e) {
        // Unreadable choices are logged and do not stop the form from opening; the cleared boxes
        // set by Initialiser stay as they are.
        KWELog::Signaler(QStringLiteral("Choix d'impression illisibles : ") + QString::fromUtf8(e.what()));
        return;
    }
    CheckBoxImprimer->setChecked(FRegistre->Champ(QStringLiteral("Imprimer"), false).AsBoolean());
    // Skipped when GED filing is unavailable, so that a saved tick cannot come back on a disabled
    // box.
    if (CheckBoxGED->isEnabled())
        CheckBoxGED->setChecked(FRegistre->Champ(QStringLiteral("Ged"), false).AsBoolean());
    // Qt ignores unticking the checked button of an exclusive pair, so with saved values false and
    // true this line does nothing and the next one moves the selection to manual.
    RadioButtonGEDAuto->setChecked(FRegistre->Champ(QStringLiteral("GedAuto"), true).AsBoolean());
    RadioButtonGEDManuel->setChecked(FRegistre->Champ(QStringLiteral("GedManu"), false).AsBoolean());
    CheckBoxMail->setChecked(FRegistre->Champ(QStringLiteral("Mail"), false).AsBoolean());
    CheckBoxPDF->setChecked(FRegistre->Champ(QStringLiteral("Pdf"), false).AsBoolean());
    CheckBoxOuvrirPDF->setChecked(FRegistre->Champ(QStringLiteral("OuvrirPdf"), false).AsBoolean());
    QString dossier = FRegistre->Champ(QStringLiteral("CheminPDF"), KWEChemin::CheminBureau()).AsString();
    // The default above covers a missing value, this test a blank one, which EnregistrerChoix
    // writes when PDF was not ticked.
    if (dossier.trimmed().isEmpty())
        dossier = KWEChemin::CheminBureau();
    // Without the blocker, SurCheminModifie would replace the document name with its cleaned form
    // while the path is only being initialised.
    const QSignalBlocker bloque(EditCheminNomPDF);
    // Only the folder is remembered; the file name follows the current document, so folder "/tmp"
    // and name "Bilan" give "/tmp/Bilan.pdf".
    EditCheminNomPDF->setText(
        Joindre(KWEChemin::ConvertirEnCheminLocal(dossier),
                KWEFichier::SupprimerCaracteresInterdit(EditNomDoc->text()) + QStringLiteral(".pdf")));
}

void TFormChoixImpression::RemplirImprimantes()
{
    ComboBoxListPrinters->clear();
    const QStringList noms = QPrinterInfo::availablePrinterNames();
    if (noms.isEmpty()) {
        // Unticked as well as disabled, because SurGenerer looks only at the tick.
        CheckBoxImprimer->setChecked(false);
        CheckBoxImprimer->setEnabled(false);
        ComboBoxListPrinters->addItem(QStringLiteral("Aucune imprimante disponible"));
        ComboBoxListPrinters->setEnabled(false);
        ButtonConfiguration->hide();
        LabelAucuneImprimante->show();
        return;
    }
    ComboBoxListPrinters->addItems(noms);
    // Undoes the branch above, since a printer may have been added between two shows.
    ComboBoxListPrinters->setEnabled(true);
    CheckBoxImprimer->setEnabled(true);
    ButtonConfiguration->show();
    LabelAucuneImprimante->hide();
    const int courant = noms.indexOf(Imprimante().Printer().printerName());
    // indexOf gives -1 when the current printer is not in the list; the first entry is then
    // displayed.
    ComboBoxListPrinters->setCurrentIndex(courant < 0 ? 0 : courant);
}

void TFormChoixImpression::SurCheckPDF()
{
    // The fields are disabled and not cleared, so ticking PDF again brings back the path typed
    // earlier.
    const bool actif = CheckBoxPDF->isChecked();
    EditCheminNomPDF->setEnabled(actif);
    ButtonParcourir->setEnabled(actif);
    CheckBoxOuvrirPDF->setEnabled(actif);
}

void TFormChoixImpression::SurNomDocumentModifie()
{
    QString dossier, nom;
    DecouperChemin(EditCheminNomPDF->text(), dossier, nom);
    // Without the blocker the change would come back through SurCheminModifie and rewrite the name
    // under the user's cursor, without its forbidden characters.
    const QSignalBlocker bloque(EditCheminNomPDF);
    const QString fichier = KWEFichier::SupprimerCaracteresInterdit(EditNomDoc->text()) + QStringLiteral(".pdf");
    // Keeps the folder and replaces the file name: "/tmp/Old.pdf" with the name "Bilan" becomes
    // "/tmp/Bilan.pdf". With no folder, the file name stands alone rather than being placed at the
    // root.
    EditCheminNomPDF->setText(dossier.isEmpty() ? fichier : Joindre(dossier, fichier));
}

void TFormChoixImpression::SurCheminModifie()
{
    QString dossier, nom;
    DecouperChemin(EditCheminNomPDF->text(), dossier, nom);
    // Blocked for the same reason in the other direction: rewriting the path while it is typed
    // would move the cursor and force the extension back.
    const QSignalBlocker bloque(EditNomDoc);
    // Drops the last extension only, so "Bilan.2.pdf" names the document "Bilan.2". A path ending
    // with a separator empties the name.
    EditNomDoc->setText(QFileInfo(nom).completeBaseName());
}

void TFormChoixImpression::SurParcourir()
{
    QString dossier, nom;
    DecouperChemin(EditCheminNomPDF->text(), dossier, nom);
    // The dialog needs an existing folder to open in, so the desktop replaces a missing or
    // mistyped one; the typed file name is still proposed.
    if (dossier.isEmpty() || !QDir(dossier).exists())
        dossier = KWEChemin::CheminBureau();
    QFileDialog dialogue(this, QString(), Joindre(dossier, nom), QStringLiteral("Fichiers pdf (*.pdf)"));
    dialogue.setAcceptMode(QFileDialog::AcceptSave);
    FranciserDialogueFichier(dialogue);
    // Cancelling gives an empty string, which leaves the path as it was.
    const QString choisi = dialogue.exec() == QDialog::Accepted && !dialogue.selectedFiles().isEmpty()
        ? dialogue.selectedFiles().first()
        : QString();
    // Signals are left active here, so the chosen file also renames the document. The extension
    // test ignores case: "a.PDF" is kept, "a" becomes "a.pdf".
    if (!choisi.isEmpty())
        EditCheminNomPDF->setText(choisi.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                                      ? choisi : choisi + QStringLiteral(".pdf"));
}

void TFormChoixImpression::SurConfiguration()
{
    ExecuterDialogueImpression(PrintDialog());
    // The dialog may have switched the printer, so the list is brought back in line; a name that
    // is not in it leaves the selection alone.
    const int i = ComboBoxListPrinters->findText(Imprimante().Printer().printerName());
    if (i >= 0)
        ComboBoxListPrinters->setCurrentIndex(i);
}

bool TFormChoixImpression::VerifierCheminPDF(QString& DossierPDF)
{
    QString nom;
    // DossierPDF is filled even when a later check fails, so use it only after a true result.
    DecouperChemin(EditCheminNomPDF->text(), DossierPDF, nom);
    // A bare file name such as "a.pdf" stops here, as it has no folder. The checks go from folder
    // to name to access, and the user sees one message at a time.
    if (DossierPDF.isEmpty()) {
        Avertir(QStringLiteral("Vous devez renseigner le chemin d'enregistrement du fichier PDF !"));
        return false;
    }
    if (!QDir(DossierPDF).exists()) {
        Avertir(QStringLiteral("Le chemin d'enregistrement du fichier PDF n'existe pas !"));
        return false;
    }
    if (nom.trimmed().isEmpty()) {
        Avertir(QStringLiteral("Vous devez renseigner le nom du fichier PDF !"));
        return false;
    }
    const QString chemin = Joindre(DossierPDF, nom);
    // Tested on the rebuilt path, with the name already cleaned, and only once the folder is known
    // to exist.
    if (!KWEChemin::CheminEstAccessible(chemin, true)) {
        AfficherMessageDlg(QStringLiteral("Impossible d'enregistrer le fichier \"%1\" !").arg(chemin),
                           mtWarning, TMsgDlgButtons{mbOK});
        return false;
    }
    return true;
}

void TFormChoixImpression::SurGenerer()
{
    FMotDePasse = EditMDP->text();
    // Built apart and copied to FChoix after the last check, so a refusal leaves the previous
    // result and keeps the form open.
    TChoixUtilImpression choix;
    const bool imprimer = CheckBoxImprimer->isChecked();
    const bool ged = CheckBoxGED->isChecked();
    const bool mail = CheckBoxMail->isChecked();
    const bool pdf = CheckBoxPDF->isChecked();
    if (!imprimer && !ged && !mail && !pdf) {
        Avertir(QStringLiteral("Vous devez au moins sélectionner un choix !"));
        return;
    }
    // Sealing applies to a file, so it is refused when printing is the sole choice; with PDF, GED
    // or e-mail also ticked it goes through.
    if (imprimer && !ged && !mail && !pdf && Certifier()) {
        Avertir(QStringLiteral("L'option \"Certifier/Signer\" est compatible avec les sélections "
                               "\"Classer dans la GED - Envoyer par e-mail - Enregister au format PDF\" !"));
        return;
    }
    // Printing alone needs no confirmation; it is asked for when paper output comes on top of
    // another choice, and any answer but yes returns to the form.
    if (imprimer && (ged || mail || pdf)
        && AfficherMessageDlg(QStringLiteral("Attention ! Votre sélection inclut l'option \"Imprimer\", "
                                             "êtes-vous sûr de vouloir continuer ?"),
                              mtConfirmation, mbYesNo) != mrYes)
        return;
    if (imprimer)
        choix.Inclure(cuiImprimer);
    if (ged) {
        // GED filing puts two values in the set: this one, and the automatic or manual mode.
        choix.Inclure(cuiGEDAutreDossier);
        if (RadioButtonGEDAuto->isChecked())
            choix.Inclure(cuiGEDAuto);
        else if (RadioButtonGEDManuel->isChecked())
            choix.Inclure(cuiGEDManuelle);
    }
    if (mail)
        choix.Inclure(cuiEMail);
    QString dossierPDF;
    if (pdf) {
        // A macro skips the path check, which could open a warning box, and its choices are not
        // saved below either.
        if (!EstMacroEnCours() && !VerifierCheminPDF(dossierPDF))
            return;
        choix.Inclure(cuiPDF);
    }
    FChoix = choix;
    if (!EstMacroEnCours())
        EnregistrerChoix(dossierPDF);
    // Comes after the save, whose errors are caught, so a registry failure does not keep the form
    // open.
    SetModalResult(mrOk);
}

void TFormChoixImpression::EnregistrerChoix(const QString& DossierPDF)
{
    // Falls back to a common path when the caller gave none.
    FRegistre->SetChemin(FCheminEtats.isEmpty() ? QStringLiteral("Software\\MERIL-TASKA") : FCheminEtats);
    try {
        FRegistre->Charger();
        FRegistre->Champ(QStringLiteral("Imprimer"), false).SetAsBoolean(CheckBoxImprimer->isChecked());
        FRegistre->Champ(QStringLiteral("Ged"), false).SetAsBoolean(CheckBoxGED->isChecked());
        // Both radio states are written, as ChargerChoix reads them separately. The password and
        // the sealing choice are not saved.
        FRegistre->Champ(QStringLiteral("GedAuto"), true).SetAsBoolean(RadioButtonGEDAuto->isChecked());
        FRegistre->Champ(QStringLiteral("GedManu"), false).SetAsBoolean(RadioButtonGEDManuel->isChecked());
        FRegistre->Champ(QStringLiteral("Mail"), false).SetAsBoolean(CheckBoxMail->isChecked());
        FRegistre->Champ(QStringLiteral("Pdf"), false).SetAsBoolean(CheckBoxPDF->isChecked());
        FRegistre->Champ(QStringLiteral("OuvrirPdf"), false).SetAsBoolean(CheckBoxOuvrirPDF->isChecked());
        // Stores the folder without the file name; it is empty when PDF is not ticked, and the
        // next load then proposes the desktop.
        FRegistre->Champ(QStringLiteral("CheminPDF"), QString()).SetAsString(DossierPDF);
        FRegistre->Enregistrer();
    } catch (const std::exception& e) {
        // Only logged, because losing the remembered choices must not stop the document from being
        // generated.
        KWELog::Signaler(QStringLiteral("Choix d'impression non enregistrés : ") + QString::fromUtf8(e.what()));
    }
}
