/*
 * Asks for a typed OUI before a deployment action goes ahead. The three public methods differ only
 * in message and height; they share one path that sizes and centres the window, shows it modally
 * and hands the modal result back to the caller, who acts on it. Each showing starts from NON, and
 * the text-change handler alone then decides whether the confirm button can be pressed. Nothing is
 * deployed or saved here.
 */
#include "environments/F_ConfigurationConfirmation.h"

#include "forms/mdBUTTONS.h"

#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

TFormConfigurationConfirmation::TFormConfigurationConfirmation(QWidget* parent) : TForm(parent)
{
    setObjectName(QStringLiteral("FormConfigurationConfirmation"));
    SetCaption(QStringLiteral("Confirmer"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    LabelTitre = new QLabel(QStringLiteral("ATTENTION"), this);
    LabelTitre->setObjectName(QStringLiteral("LabelTitre"));
    LabelTitre->setAlignment(Qt::AlignCenter);
    QFont gras = LabelTitre->font();
    gras.setBold(true);
    LabelTitre->setFont(gras);

    LabelMessage = new QLabel(this);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setAlignment(Qt::AlignCenter);
    LabelMessage->setWordWrap(true);

    EditConfirmation = new QLineEdit(this);
    EditConfirmation->setObjectName(QStringLiteral("EditConfirmation"));
    EditConfirmation->setAlignment(Qt::AlignCenter);
    // Three characters hold either OUI or NON; a longer paste is cut, so "OUIX" becomes "OUI" and
    // is accepted.
    EditConfirmation->setMaxLength(3);
    EditConfirmation->setFixedWidth(60);
    connect(EditConfirmation, &QLineEdit::textChanged, this, [this] { EditConfirmationChange(); });

    BitBtnConfirmer = new TXPBitBtn(this);
    BitBtnConfirmer->setObjectName(QStringLiteral("BitBtnConfirmer"));
    BitBtnConfirmer->SetCaption(QStringLiteral("Confirmer"));
    BitBtnConfirmer->setEnabled(false);
    SetButtonModalResult(BitBtnConfirmer, mrOk);
    BitBtnAnnuler = new TXPBitBtn(this);
    BitBtnAnnuler->setObjectName(QStringLiteral("BitBtnAnnuler"));
    BitBtnAnnuler->SetCaption(QStringLiteral("Annuler"));
    SetButtonModalResult(BitBtnAnnuler, mrCancel);
    SetButtonCancel(BitBtnAnnuler);

    auto* champ = new QHBoxLayout;
    champ->addStretch();
    champ->addWidget(EditConfirmation);
    champ->addStretch();
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(BitBtnConfirmer);
    boutons->addWidget(BitBtnAnnuler);
    auto* disposition = new QVBoxLayout(this);
    disposition->addWidget(LabelTitre);
    disposition->addWidget(LabelMessage);
    disposition->addLayout(champ);
    disposition->addLayout(boutons);
}

TFormConfigurationConfirmation::~TFormConfigurationConfirmation() = default;

void TFormConfigurationConfirmation::EditConfirmationChange()
{
    // The field is in upper case: what is typed is shown in capitals.
    const QString texte = EditConfirmation->text();
    // Setting the text emits textChanged at once, so this handler runs again, nested, with the
    // capitals, and that inner run sets the button. Pasting "oui" gives "OUI" inside, which
    // enables it; the outer run must then return, as its own copy still holds "oui" and would
    // disable it again.
    if (texte != texte.toUpper()) {
        const int curseur = EditConfirmation->cursorPosition();
        EditConfirmation->setText(texte.toUpper());
        // Replacing the text sends the caret to the end, which would disturb typing in the middle
        // of the word.
        EditConfirmation->setCursorPosition(curseur);
        return;
    }
    BitBtnConfirmer->setEnabled(texte == QStringLiteral("OUI"));
}

void TFormConfigurationConfirmation::DoShow()
{
    // If a former showing left OUI in the field, this change also disables the confirm button
    // again. The selection lets the first key typed replace NON.
    EditConfirmation->setText(QStringLiteral("NON"));
    EditConfirmation->selectAll();
    EditConfirmation->setFocus();
    TForm::DoShow();
}

int TFormConfigurationConfirmation::Afficher(int Hauteur, int HauteurMessage, const QString& Message)
{
    LabelMessage->setText(Message);
    LabelMessage->setFixedHeight(HauteurMessage);
    setFixedSize(420, Hauteur);
    // The size must be fixed before this, since the window's own centre is subtracted from the
    // screen's: 420 by 210 gives an offset of (209, 104). Without a primary screen the position is
    // left alone.
    if (QScreen* ecran = QGuiApplication::primaryScreen())
        move(ecran->availableGeometry().center() - rect().center());
    return ShowModal();
}

int TFormConfigurationConfirmation::AfficherFenetreDeployer()
{
    return Afficher(210, 80, QStringLiteral("Vous vous apprêtez à déployer cet environnement sur tous les postes et/ou sessions TSE. "
                                            "Pour confirmer cette action, saisissez OUI dans la zone ci-dessous :"));
}

int TFormConfigurationConfirmation::AfficherFenetreEnregistrer()
{
    return Afficher(210, 80, QStringLiteral("Vous avez modifié un environnement qui est déployé sur les postes et/ou sessions TSE. "
                                            "Pour confirmer cette action, saisissez OUI dans la zone ci-dessous :"));
}

int TFormConfigurationConfirmation::AfficherFenetreDesactiverDeploiement()
{
    // The longer text wraps onto more lines, hence the taller label and window.
    return Afficher(240, 100,
                    QStringLiteral("Vous vous apprêtez à désactiver le déploiement de cet environnement sur tous les postes et/ou "
                                   "sessions TSE. La désactivation du déploiement n'entraine pas la suppression de l'environnement "
                                   "sur les postes et/ou sessions TSE déjà déployés. Pour confirmer cette action, saisissez OUI "
                                   "dans la zone ci-dessous :"));
}
