// The bookmark-name box: a name in capitals, digits and "_" (a typed space becomes "_", a small
// letter its capital), at most 68 characters; OK only with a name.
#pragma once
#include "forms/U_Test.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFormRTFAjoutSignet : public TFicheMacro {
    Q_OBJECT
public:
    explicit TFormRTFAjoutSignet(QWidget* parent = nullptr);
    ~TFormRTFAjoutSignet() override;

    // The trimmed edit text.
    QString Signet() const;
    // The value upper-cased and trimmed into the edit.
    void SetSignet(const QString& Valeur);
    // Shows the box modally; true when it closed with OK.
    bool AfficherFeuille();

    QLineEdit* EditValeur = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnAnnuler = nullptr;

protected:
    void DoShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MajBoutons();
};

extern TFormRTFAjoutSignet* FormRTFAjoutSignet;
