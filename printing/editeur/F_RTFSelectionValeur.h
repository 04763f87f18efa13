// The editor's value box: one whole number (a column width, a row height) typed in an edit that
// takes only digits; closing with OK is refused while the text is not a number.
#pragma once
#include "forms/U_Test.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFormRTFSelectionValeur : public TFicheMacro {
    Q_OBJECT
public:
    explicit TFormRTFSelectionValeur(QWidget* parent = nullptr);
    ~TFormRTFSelectionValeur() override;

    void SetTitre(const QString& Valeur) { SetCaption(Valeur); }
    void SetLibelle(const QString& Valeur);
    // The edit's text as a number, 0 when it is none.
    int Valeur() const;
    void SetValeur(int Valeur);
    // Shows the box modally; true when it closed with OK.
    bool Executer();

    QLineEdit* EditValeur = nullptr;
    QLabel* StaticTextLibelle = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnAnnuler = nullptr;

protected:
    bool DoCloseQuery() override;
    void DoShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TFormRTFSelectionValeur* FormRTFSelectionValeur;
