/*
 * Builds one modal error window and refills it for each error. AfficherFeuille goes through
 * Remplir, which sets the visible message and stores the detail in a hidden text field, then
 * blocks in ShowModal until the window is closed. The detail button hands that stored text to a
 * second message box. The widgets are made in the constructor, so Remplir and MsgErreur can be
 * called before the window has been shown.
 */
#include "clientservice/F_MessageKWEOxaClientCom.h"

#include "forms/U_KweMessageDlg.h"
#include "forms/mdBUTTONS.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

TFormMessageKWEOxaClientCom::TFormMessageKWEOxaClientCom(QWidget* AOwner) : TFicheBDD(AOwner)
{
    setObjectName(QStringLiteral("FormMessageKWEOxaClientCom"));
    SetCaption(QStringLiteral("Erreur"));
    QFont police(QStringLiteral("Segoe UI"));
    setFont(police);

    auto* panelCentral = new QWidget(this);
    panelCentral->setObjectName(QStringLiteral("PanelCentral"));
    FVirtualImage = new QLabel(panelCentral);
    FVirtualImage->setObjectName(QStringLiteral("VirtualImage"));
    FVirtualImage->setFixedSize(33, 33);
    FVirtualImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(33, 33));
    FStaticTextMessage = new QLabel(panelCentral);
    FStaticTextMessage->setObjectName(QStringLiteral("StaticTextMessage"));
    FStaticTextMessage->setAlignment(Qt::AlignCenter);
    FStaticTextMessage->setWordWrap(true);
    FStaticTextMessage->setFixedSize(331, 55);
    auto* ligne = new QHBoxLayout(panelCentral);
    ligne->addWidget(FVirtualImage, 0, Qt::AlignLeft | Qt::AlignVCenter);
    ligne->addWidget(FStaticTextMessage);

    auto* panelBas = new QWidget(this);
    panelBas->setObjectName(QStringLiteral("PanelBas"));
    panelBas->setFixedHeight(41);
    FXPBitBtnOK = new TXPBitBtn(panelBas);
    FXPBitBtnOK->setObjectName(QStringLiteral("XPBitBtnOK"));
    FXPBitBtnOK->SetCaption(QStringLiteral("&OK"));
    // OK ends the modal loop with mrCancel; AfficherFeuille drops the result, so its callers
    // cannot tell how the window was closed.
    SetButtonModalResult(FXPBitBtnOK, mrCancel);
    FXPBitBtnDetail = new TXPBitBtn(panelBas);
    FXPBitBtnDetail->setObjectName(QStringLiteral("XPBitBtnDetail"));
    FXPBitBtnDetail->SetCaption(QStringLiteral("&Détail"));
    connect(FXPBitBtnDetail, &QAbstractButton::clicked, this, [this] { AfficherDetail(); });
    // Kept hidden and added to no layout: it only stores the detail text for AfficherDetail and
    // MsgErreur.
    FMsgErreur = new QPlainTextEdit(this);
    FMsgErreur->setObjectName(QStringLiteral("MsgErreur"));
    FMsgErreur->setVisible(false);
    auto* boutons = new QHBoxLayout(panelBas);
    boutons->addStretch();
    boutons->addWidget(FXPBitBtnOK);
    boutons->addWidget(FXPBitBtnDetail);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(panelCentral, 1);
    colonne->addWidget(panelBas);
    resize(385, 116);
}

TFormMessageKWEOxaClientCom::~TFormMessageKWEOxaClientCom() = default;

TFormMessageKWEOxaClientCom* TFormMessageKWEOxaClientCom::Instance()
{
    // QPointer turns null when the window is destroyed elsewhere, so the next call builds a new
    // one instead of returning a dangling pointer.
    static QPointer<TFormMessageKWEOxaClientCom> fenetre;
    if (!fenetre)
        fenetre = new TFormMessageKWEOxaClientCom();
    return fenetre;
}

QString TFormMessageKWEOxaClientCom::MsgErreur() const { return FMsgErreur->toPlainText(); }

void TFormMessageKWEOxaClientCom::Remplir(const QString& MessageBase, const QString& MessageErreur,
                                          const QString& MessageErreurComplet)
{
    const QString complet = MessageErreurComplet.trimmed();
    // With a full text of blanks and a short one of " Timeout ", the detail becomes "Timeout".
    FMsgErreur->setPlainText(complet.isEmpty() ? MessageErreur.trimmed() : complet);
    // The window is reused, so the state left by the previous error must be set again in both
    // directions.
    FXPBitBtnDetail->setEnabled(!FMsgErreur->toPlainText().isEmpty());
    FStaticTextMessage->setText(MessageBase);
}

void TFormMessageKWEOxaClientCom::AfficherFeuille(const QString& MessageBase, const QString& MessageErreur,
                                                  const QString& MessageErreurComplet)
{
    Remplir(MessageBase, MessageErreur, MessageErreurComplet);
    ShowModal();
}

void TFormMessageKWEOxaClientCom::DoShow()
{
    TFicheBDD::DoShow();
    // Done on each showing, as the reused window could otherwise keep the focus on the detail
    // button.
    FXPBitBtnOK->setFocus();
}

void TFormMessageKWEOxaClientCom::AfficherDetail()
{
    KweMessageDlg::Afficher(FMsgErreur->toPlainText(), mtError, {mbOK});
}
