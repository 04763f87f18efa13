/*
 * Builds and fills a window of read-only text fields plus a disabled pair of radio buttons that
 * shows the settings of one environment. The constructor creates the widgets and their layouts,
 * the Set methods put the texts in, and DoShow measures those texts to size and centre the window.
 * The texts must therefore be set before the window is shown. The two TConfigRep methods that fill
 * and open it are defined here too, so the path runs from a configuration's fields through the
 * setters to a modal display.
 */
#include "environments/F_ParamComptaNomade.h"

#include "environments/U_ConfigRep.h"
#include "forms/mdBUTTONS.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

TFormParamComptaNomade::TFormParamComptaNomade(QWidget* parent) : TForm(parent)
{
    setObjectName(QStringLiteral("FormParamComptaNomade"));
    SetCaption(QStringLiteral("Paramètres de connexion"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* forme = new QFormLayout;
    // Creates one field with its caption and stores its pointer in the member passed by reference.
    // Label is given when the caption must change later, as SetTitreFichier does with
    // LabelFichier.
    auto champ = [this, forme](QLineEdit*& Edit, const QString& Nom, const QString& Legende, QLabel** Label = nullptr) {
        Edit = new QLineEdit(this);
        Edit->setObjectName(Nom);
        Edit->setReadOnly(true);
        Edit->setFrame(false);
        auto* label = new QLabel(Legende, this);
        if (Label)
            *Label = label;
        // Rows appear in the order of the calls below, so moving a call moves the row on screen.
        forme->addRow(label, Edit);
    };
    champ(EditFichier, QStringLiteral("EditFichier"), QStringLiteral("Fichier de connexion"), &LabelFichier);
    champ(EditProgramme, QStringLiteral("EditProgramme"), QStringLiteral("Programmes"));
    champ(EditCommun, QStringLiteral("EditCommun"), QStringLiteral("Communs"));
    champ(EditComptaImmo, QStringLiteral("EditComptaImmo"), QStringLiteral("Comptabilité/Immobilisation"));
    champ(EditPaie, QStringLiteral("EditPaie"), QStringLiteral("Paie"));
    champ(EditTemporaire, QStringLiteral("EditTemporaire"), QStringLiteral("Temporaire"));
    champ(EditEtat, QStringLiteral("EditEtat"), QStringLiteral("Etats"));
    champ(EditImages, QStringLiteral("EditImages"), QStringLiteral("Images"));
    champ(EditServeurOxa, QStringLiteral("EditServeurOxa"), QStringLiteral("Nom du serveur OxaClient"));
    champ(EditBaseOxa, QStringLiteral("EditBaseOxa"), QStringLiteral("Nom de la base OxaClient"));
    champ(EditCheminTransfert, QStringLiteral("EditCheminTransfert"), QStringLiteral("Chemin de transfert sur le serveur"));
    champ(EditImageFond, QStringLiteral("EditImageFond"), QStringLiteral("Image de fond"));
    RadioGroupGed = new QGroupBox(QStringLiteral("G.E.D."), this);
    RadioGroupGed->setObjectName(QStringLiteral("RadioGroupGed"));
    RadioAucun = new QRadioButton(QStringLiteral("Aucun"), RadioGroupGed);
    RadioAucun->setObjectName(QStringLiteral("RadioAucun"));
    RadioGedorim = new QRadioButton(QStringLiteral("Gedorim"), RadioGroupGed);
    RadioGedorim->setObjectName(QStringLiteral("RadioGedorim"));
    auto* colonnes = new QHBoxLayout(RadioGroupGed);
    colonnes->addWidget(RadioAucun);
    colonnes->addWidget(RadioGedorim);
    // The disabled group stops the user from changing the choice, while setChecked from code still
    // works.
    RadioGroupGed->setEnabled(false);
    RadioAucun->setChecked(true);
    BitBtnFermer = new TXPBitBtn(this);
    BitBtnFermer->setObjectName(QStringLiteral("BitBtnFermer"));
    BitBtnFermer->SetCaption(QStringLiteral("&Fermer"));
    SetButtonModalResult(BitBtnFermer, mrOk);
    SetButtonCancel(BitBtnFermer);
    auto* bas = new QHBoxLayout;
    bas->addStretch();
    bas->addWidget(BitBtnFermer);
    // The form and button layouts have no parent until they are added here; addLayout hands their
    // ownership to the window's layout.
    auto* disposition = new QVBoxLayout(this);
    disposition->addLayout(forme);
    disposition->addWidget(RadioGroupGed);
    disposition->addLayout(bas);
    resize(520, 420);
}

TFormParamComptaNomade::~TFormParamComptaNomade() = default;

void TFormParamComptaNomade::AfficherTexte(QLineEdit* Edit, const QString& Valeur)
{
    // A long path shows from its start (the server's name), whole in the tooltip.
    Edit->setText(Valeur);
    // setText leaves the cursor at the end of the text, so this must come after it for a long path
    // to show its beginning.
    Edit->setCursorPosition(0);
    Edit->setToolTip(Valeur);
}

void TFormParamComptaNomade::DoShow()
{
    // The window grows to show the longest text whole, within the screen.
    int texte = 0;
    // Finds the widest text in pixels, with 12 more for the field's inner margins.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        texte = std::max(texte, e->fontMetrics().horizontalAdvance(e->text()) + 12);
    // Width outside the fields plus the widest text. With a window of 520, fields of 300 and a
    // text of 400, this gives 520 - 300 + 412 = 632. EditProgramme stands for the whole column.
    const int besoin = width() - EditProgramme->width() + texte;
    QScreen* ecran = QGuiApplication::primaryScreen();
    // Without a screen the limit equals the need, so nothing is cut; with one, 40 pixels are kept
    // free.
    const int maximum = ecran ? ecran->availableGeometry().width() - 40 : besoin;
    if (besoin > width())
        resize(std::min(besoin, maximum), height());
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->setCursorPosition(0);
    // Must follow the resize, because it uses the final size. On an available area of 1920 by
    // 1040, a window of 520 by 420 moves to 959 - 259 = 700 and 519 - 209 = 310.
    if (ecran)
        move(ecran->availableGeometry().center() - rect().center());
    // Gives the focus to the button rather than to a text field, which would otherwise be first in
    // the tab order.
    BitBtnFermer->setFocus();
    TForm::DoShow();
}

// These setters share AfficherTexte, so the tooltip and the cursor position follow each new text.
void TFormParamComptaNomade::SetProgramme(const QString& Valeur) { AfficherTexte(EditProgramme, Valeur); }
void TFormParamComptaNomade::SetCommun(const QString& Valeur) { AfficherTexte(EditCommun, Valeur); }
void TFormParamComptaNomade::SetComptaImmo(const QString& Valeur) { AfficherTexte(EditComptaImmo, Valeur); }
void TFormParamComptaNomade::SetPaie(const QString& Valeur) { AfficherTexte(EditPaie, Valeur); }
void TFormParamComptaNomade::SetTemporaire(const QString& Valeur) { AfficherTexte(EditTemporaire, Valeur); }
void TFormParamComptaNomade::SetEtat(const QString& Valeur) { AfficherTexte(EditEtat, Valeur); }
void TFormParamComptaNomade::SetImages(const QString& Valeur) { AfficherTexte(EditImages, Valeur); }
void TFormParamComptaNomade::SetCheminTransfert(const QString& Valeur) { AfficherTexte(EditCheminTransfert, Valeur); }
void TFormParamComptaNomade::SetServeurOxa(const QString& Valeur) { AfficherTexte(EditServeurOxa, Valeur); }
void TFormParamComptaNomade::SetBaseOxa(const QString& Valeur) { AfficherTexte(EditBaseOxa, Valeur); }
void TFormParamComptaNomade::SetImageFond(const QString& Valeur) { AfficherTexte(EditImageFond, Valeur); }
void TFormParamComptaNomade::SetFichierConnexion(const QString& Valeur) { AfficherTexte(EditFichier, Valeur); }
void TFormParamComptaNomade::SetTitreFichier(const QString& Valeur) { LabelFichier->setText(Valeur); }

// Radio buttons with the same parent exclude each other, so checking one unchecks the other.
void TFormParamComptaNomade::SetProgrammeGed(const QString& Valeur)
{
    (Valeur == QLatin1String("tpgGedorim") ? RadioGedorim : RadioAucun)->setChecked(true);
}

void TConfigRep::AfficherInfoConfig(const QString& LibelleApplication) const
{
    // Lives on the stack for the length of the modal call. It is filled before ShowModal because
    // DoShow measures the texts.
    TFormParamComptaNomade fiche;
    RemplirInfoConfig(fiche, LibelleApplication);
    fiche.ShowModal();
}

// Shows what the object holds now, without reading the manager again; a caller who wants the
// stored settings calls Lire first.
void TConfigRep::RemplirInfoConfig(TFormParamComptaNomade& Fiche, const QString& LibelleApplication) const
{
    Fiche.SetAdresseSrvDonnees(WinAdrSrvDonnees);
    Fiche.SetProgramme(WinProgramme);
    Fiche.SetCommun(WinCommun);
    Fiche.SetComptaImmo(WinCompta);
    Fiche.SetEtat(WinEtats);
    Fiche.SetImages(WinImages);
    Fiche.SetPaie(WinPaie);
    Fiche.SetTemporaire(WinTemporaire);
    Fiche.SetCheminTransfert(WinTransfert);
    Fiche.SetServeurOxa(GedorimServeur);
    Fiche.SetBaseOxa(GedorimBase);
    // The number passes through its name: 2 becomes "tpgGedorim" and checks RadioGedorim, while 0
    // becomes "tpgAucun" and checks RadioAucun.
    Fiche.SetProgrammeGed(NomProgrammeGed(ProgrammeGed));
    Fiche.SetImageFond(ImageFond);
    Fiche.SetTitreFichier(LibelleApplication.isEmpty() ? QStringLiteral("Fichier de connexion")
                                                       : QStringLiteral("Fichier de configuration"));
}
