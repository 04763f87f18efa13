// The editor's chooser of the global value unit (the unit its dialogs use): twips, inch,
// centimetre, point, percent, multiple, in the word processor's order.
#pragma once
#include "forms/U_Test.h"

class QPushButton;
class QRadioButton;
class QGroupBox;

// Builds the "Unité" radio group with its items and the OK button into a unit chooser; the index
// of the ticked item, and ticking the item (value and 127).
QGroupBox* ConstruireChoixUnite(TFicheMacro* Fiche, const QStringList& Items, QList<QRadioButton*>& Boutons,
                                QPushButton*& BoutonOK);
int IndexChoixUnite(const QList<QRadioButton*>& Boutons);
void CocherChoixUnite(const QList<QRadioButton*>& Boutons, int Valeur);

class TFormRTFSelectionUniteGlobal : public TFicheMacro {
    Q_OBJECT
public:
    explicit TFormRTFSelectionUniteGlobal(QWidget* parent = nullptr);
    ~TFormRTFSelectionUniteGlobal() override;
    int Unite() const;
    // The value with its top bit cleared (value and 127) becomes the item index.
    void SetUnite(int Valeur);
    bool Executer();

    QGroupBox* RadioGroupUnite = nullptr;
    QPushButton* BitBtnOK = nullptr;

private:
    QList<QRadioButton*> FBoutons;
};

extern TFormRTFSelectionUniteGlobal* FormRTFSelectionUniteGlobal;

