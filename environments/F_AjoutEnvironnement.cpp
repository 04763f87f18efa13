#include "environments/F_AjoutEnvironnement.h"
#include "environments/U_ConfigRep.h"

#include "environments/U_ReglesConfiguration.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/mdBUTTONS.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

TFormAjoutEnvironnement::TFormAjoutEnvironnement(QWidget* parent) : TForm(parent)
{
    setObjectName(QStringLiteral("FormAjoutEnvironnement"));
    SetCaption(QStringLiteral("Ajout d'un environnement"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto champ = [this](const QString& nom) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(nom);
        return edit;
    };
    auto bouton = [this](const QString& nom) {
        auto* b = new TXPBitBtn(this);
        b->setObjectName(nom);
        b->SetCaption(QStringLiteral("..."));
        b->setFixedWidth(28);
        return b;
    };
    EditNom = champ(QStringLiteral("EditNom"));
    EditRepProgrammes = champ(QStringLiteral("EditRepProgrammes"));
    EditRepRacineDonnees = champ(QStringLiteral("EditRepRacineDonnees"));
    XPBitBtnRepProgrammes = bouton(QStringLiteral("XPBitBtnRepProgrammes"));
    XPBitBtnRepRacineDonnees = bouton(QStringLiteral("XPBitBtnRepRacineDonnees"));
    connect(XPBitBtnRepProgrammes, &QAbstractButton::clicked, this, [this] { ChoisirRepertoireProgrammes(XPBitBtnRepProgrammes); });
    connect(XPBitBtnRepRacineDonnees, &QAbstractButton::clicked, this, [this] { ChoisirRacineDonnees(); });

    LabelRepProgrammes = new QLabel(QStringLiteral("Répertoire des programmes"), this);
    LabelRepProgrammes->setObjectName(QStringLiteral("LabelRepProgrammes"));
    ImageAideRacine = new QLabel(QStringLiteral("(?)"), this);
    ImageAideRacine->setObjectName(QStringLiteral("ImageAideRacine"));
    ImageAideRacine->setToolTip(QStringLiteral("Répertoire racine des communs, de comptabilité/immobilisation et paie."));

    BitBtnOk = new TXPBitBtn(this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->SetCaption(QStringLiteral("&Ok"));
    BitBtnOk->setDefault(true);
    connect(BitBtnOk, &QAbstractButton::clicked, this, [this] { BitBtnOkClick(); });
    BitBtnAnnuler = new TXPBitBtn(this);
    BitBtnAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    BitBtnAnnuler->SetCaption(QStringLiteral("&Annuler"));
    SetButtonModalResult(BitBtnAnnuler, mrCancel);
    SetButtonCancel(BitBtnAnnuler);

    auto* grille = new QGridLayout;
    grille->addWidget(new QLabel(QStringLiteral("Nom"), this), 0, 0);
    grille->addWidget(EditNom, 0, 1);
    grille->addWidget(LabelRepProgrammes, 1, 0);
    grille->addWidget(EditRepProgrammes, 1, 1);
    grille->addWidget(XPBitBtnRepProgrammes, 1, 2);
    auto* racine = new QHBoxLayout;
    racine->addWidget(new QLabel(QStringLiteral("Répertoire racine des données"), this));
    racine->addWidget(ImageAideRacine);
    grille->addLayout(racine, 2, 0);
    grille->addWidget(EditRepRacineDonnees, 2, 1);
    grille->addWidget(XPBitBtnRepRacineDonnees, 2, 2);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BitBtnOk);
    boutons->addWidget(BitBtnAnnuler);
    auto* disposition = new QVBoxLayout(this);
    disposition->addLayout(grille);
    disposition->addLayout(boutons);
    resize(520, 150);
}

TFormAjoutEnvironnement::~TFormAjoutEnvironnement() = default;

void TFormAjoutEnvironnement::DoShow()
{
    EditNom->clear();
    EditRepProgrammes->clear();
    EditRepRacineDonnees->clear();
    if (EstRepSpecProgrammesAffiche) {
        LabelRepProgrammes->setText(QStringLiteral("Répertoire spécifique des programmes"));
        EditRepProgrammes->setText(RepSpecProgrammes);
    } else {
        LabelRepProgrammes->setText(QStringLiteral("Répertoire des programmes"));
    }
    EditRepProgrammes->setEnabled(!EstRepSpecProgrammesAffiche);
    XPBitBtnRepProgrammes->setEnabled(!EstRepSpecProgrammesAffiche);
    if (QScreen* ecran = QGuiApplication::primaryScreen())
        move(ecran->availableGeometry().center() - rect().center());
    EditNom->setFocus();
    TForm::DoShow();
}

bool TFormAjoutEnvironnement::VerifierChamp(QLineEdit* Champ, bool VerifierLecteur)
{
    const QString texte = Champ->text();
    if (texte.isEmpty()) {
        KweMessageDlg::Afficher(QStringLiteral("Tous les champs doivent être renseignés !"), mtWarning, TMsgDlgButtons{mbOK});
        Champ->setFocus();
        return false;
    }
    if (!EstTexteLigneConfiguration(texte)) {
        if (Champ == EditNom)
            KweMessageDlg::Afficher(KMessageNomLigneConfiguration, mtWarning, TMsgDlgButtons{mbOK});
        else
            KweMessageDlg::AfficherFMT(KMessageCheminLigneConfiguration, {texte}, mtWarning, TMsgDlgButtons{mbOK});
        Champ->setFocus();
        return false;
    }
    if (VerifierLecteur && !CheminAvecLecteur(texte)) {
        KweMessageDlg::AfficherFMT(QStringLiteral("Le chemin spécifié n'est pas valide (%s) !"), {texte}, mtWarning,
                                   TMsgDlgButtons{mbOK});
        Champ->setFocus();
        return false;
    }
    return true;
}

void TFormAjoutEnvironnement::BitBtnOkClick()
{
    if (!VerifierChamp(EditNom, false) || !VerifierChamp(EditRepRacineDonnees, true))
        return;
    if (!EstRepSpecProgrammesAffiche && !VerifierChamp(EditRepProgrammes, true))
        return;
    SetModalResult(mrOk);
}

void TFormAjoutEnvironnement::ChoisirRepertoireProgrammes(TXPBitBtn* Bouton)
{
    const QString suffixe = Bouton->objectName().mid(QStringLiteral("XPBitBtn").size());
    auto* edit = FindComponentAs<QLineEdit>(this, QStringLiteral("Edit") + suffixe);
    if (!edit)
        return;
    const QString choisi = QFileDialog::getExistingDirectory(this, QString(), edit->text());
    if (!choisi.isEmpty())
        edit->setText(QDir::toNativeSeparators(choisi));
}

void TFormAjoutEnvironnement::ChoisirRacineDonnees()
{
    const QString depart = QDir(EditRepRacineDonnees->text()).exists() ? EditRepRacineDonnees->text() : QString();
    const QString choisi = QFileDialog::getExistingDirectory(this, QStringLiteral("Choix du répertoire racine des données"), depart);
    if (!choisi.isEmpty())
        EditRepRacineDonnees->setText(QDir::toNativeSeparators(choisi));
}
