/*
 * Offers four header units as radio buttons and exchanges the choice as an item index, leaving
 * construction, reading and ticking to the helpers shared with the global unit chooser.
 */
#include "printing/editeur/F_RTFSelectionUniteEnTete.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

TFormRTFSelectionUniteEnTete* FormRTFSelectionUniteEnTete = nullptr;

TFormRTFSelectionUniteEnTete::TFormRTFSelectionUniteEnTete(QWidget* parent) : TFicheMacro(parent)
{
    setObjectName(QStringLiteral("FormRTFSelectionUniteEnTete"));
    SetCaption(QStringLiteral("Unité en-tête"));
    // Item order defines the value exchanged: Centimètre is 0 here but 2 in the global chooser, so
    // an index from one must not be passed to the other.
    RadioGroupUnite = ConstruireChoixUnite(this,
                                      {QStringLiteral("Centimètre"), QStringLiteral("Inch"), QStringLiteral("Point"),
                                       QStringLiteral("Pixel")},
                                      FBoutons, BitBtnOK);
}

TFormRTFSelectionUniteEnTete::~TFormRTFSelectionUniteEnTete() = default;
int TFormRTFSelectionUniteEnTete::Unite() const { return IndexChoixUnite(FBoutons); }
void TFormRTFSelectionUniteEnTete::SetUnite(int Valeur) { CocherChoixUnite(FBoutons, Valeur); }
bool TFormRTFSelectionUniteEnTete::Executer() { return ShowModal() == mrOk; }
