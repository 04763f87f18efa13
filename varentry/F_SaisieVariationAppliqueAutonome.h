// The variation dialog of the quick-entry window: how to change a whole amount column, by an
// amount added to every cell or by a percentage. The window reads TypeVariation and
// ValeurApplique after an OK result.
#pragma once
#include "forms/U_Test.h"
#include "platform/rtl/Currency.h"

class QGroupBox;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class TEditMonnaie;

class TFormSaisieVariationAppliqueAutonome : public TFicheMacro {
    Q_OBJECT
public:
    explicit TFormSaisieVariationAppliqueAutonome(QWidget* parent = nullptr);
    ~TFormSaisieVariationAppliqueAutonome() override;

    // 0: an amount added to the cell, 1: a percentage of the cell.
    int TypeVariation() const { return FTypeVariation; }
    Currency ValeurApplique() const { return FValeurApplique; }

protected:
    void DoShow() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ChoisirType(int Index);
    void FocaliserChoixCoche();
    void Valider();

    QGroupBox* RadioGroupTypeValeur;
    QButtonGroup* FGroupeType;
    QGroupBox* GroupBoxVariation;
    TEditMonnaie* EditMonnaieVariation;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnAnnuler;
    int FTypeVariation = 1;
    Currency FValeurApplique;
};
