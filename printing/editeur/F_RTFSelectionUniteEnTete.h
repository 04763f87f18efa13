// The editor's chooser of the document header's unit: centimetre, inch, point, pixel, in the
// word processor's order.
#pragma once
#include "printing/editeur/F_RTFSelectionUniteGlobal.h"

class TFormRTFSelectionUniteEnTete : public TFicheMacro {
    Q_OBJECT
public:
    explicit TFormRTFSelectionUniteEnTete(QWidget* parent = nullptr);
    ~TFormRTFSelectionUniteEnTete() override;
    int Unite() const;
    void SetUnite(int Valeur);
    bool Executer();

    QGroupBox* RadioGroupUnite = nullptr;
    QPushButton* BitBtnOK = nullptr;

private:
    QList<QRadioButton*> FBoutons;
};

extern TFormRTFSelectionUniteEnTete* FormRTFSelectionUniteEnTete;
