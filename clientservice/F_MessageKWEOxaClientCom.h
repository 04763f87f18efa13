// The client-service error window: an error picture, the caller's text, "&OK" and "&Détail",
// which shows the service's detailed error text. One window serves every call of the process.
#pragma once
#include "forms/U_FicheBDD.h"

#include <QPointer>

class QLabel;
class QPlainTextEdit;
class TXPBitBtn;

class TFormMessageKWEOxaClientCom : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormMessageKWEOxaClientCom(QWidget* AOwner = nullptr);
    ~TFormMessageKWEOxaClientCom() override;

    // The window, created on first use.
    static TFormMessageKWEOxaClientCom* Instance();
    // Fills the window (the detail: the full text when not blank, else the short one, trimmed;
    // "&Détail" enabled only with a detail) and shows it modally.
    void AfficherFeuille(const QString& MessageBase, const QString& MessageErreur, const QString& MessageErreurComplet);
    // Fills the window without showing it.
    void Remplir(const QString& MessageBase, const QString& MessageErreur, const QString& MessageErreurComplet);

    QLabel* StaticTextMessage() const { return FStaticTextMessage; }
    TXPBitBtn* XPBitBtnOK() const { return FXPBitBtnOK; }
    TXPBitBtn* XPBitBtnDetail() const { return FXPBitBtnDetail; }
    QString MsgErreur() const;

protected:
    void DoShow() override;

private:
    void AfficherDetail();

    QLabel* FVirtualImage = nullptr;
    QLabel* FStaticTextMessage = nullptr;
    TXPBitBtn* FXPBitBtnOK = nullptr;
    TXPBitBtn* FXPBitBtnDetail = nullptr;
    QPlainTextEdit* FMsgErreur = nullptr;
};
