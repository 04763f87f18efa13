/*
 * Provides the shared parts of the unit choosers and the chooser for the global unit itself.
 * ConstruireChoixUnite fills a window and the caller's button list; the other two helpers
 * translate between that list and an item index. A caller normally presets the unit, runs Executer
 * and reads Unite when it returns true.
 */
#include "printing/editeur/F_RTFSelectionUniteGlobal.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormRTFSelectionUniteGlobal* FormRTFSelectionUniteGlobal = nullptr;

// Buttons are appended, so the list must arrive empty for positions to match item indexes. The
// widgets are parented to the window or its group, which delete them; the list and ok only refer
// to them. The window must not have a layout yet, as one is installed here.
QGroupBox* ConstruireChoixUnite(TFicheMacro* f, const QStringList& items, QList<QRadioButton*>& boutons,
                                QPushButton*& ok)
{
    auto* groupe = new QGroupBox(QStringLiteral("Unité"), f);
    groupe->setObjectName(QStringLiteral("RadioGroupUnite"));
    auto* lg = new QVBoxLayout(groupe);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), groupe);
        b->setObjectName(QStringLiteral("RadioGroupUnite%1").arg(i));
        lg->addWidget(b);
        boutons.append(b);
    }
    ok = new QPushButton(QStringLiteral("&OK"), f);
    ok->setObjectName(QStringLiteral("BitBtnOK"));
    ok->setDefault(true);
    SetButtonModalResult(ok, mrOk);
    auto* l = new QVBoxLayout(f);
    l->addWidget(groupe);
    auto* bas = new QHBoxLayout;
    bas->addStretch();
    bas->addWidget(ok);
    l->addLayout(bas);
    f->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    return groupe;
}

int IndexChoixUnite(const QList<QRadioButton*>& boutons)
{
    for (int i = 0; i < boutons.size(); ++i)
        if (boutons.at(i)->isChecked())
            return i;
    // Nothing is ticked, as is the case after construction until a unit is set or clicked.
    return -1;
}

void CocherChoixUnite(const QList<QRadioButton*>& boutons, int valeur)
{
    // Keeps the low seven bits: 130 becomes 2, which ticks the third item. An index past the list,
    // such as 127 from -1, leaves the current choice unchanged.
    const int i = valeur & 127;
    if (i >= 0 && i < boutons.size())
        boutons.at(i)->setChecked(true);
}

TFormRTFSelectionUniteGlobal::TFormRTFSelectionUniteGlobal(QWidget* parent) : TFicheMacro(parent)
{
    setObjectName(QStringLiteral("FormRTFSelectionUniteGlobal"));
    SetCaption(QStringLiteral("Unité globale"));
    RadioGroupUnite = ConstruireChoixUnite(this,
                                      {QStringLiteral("Twips"), QStringLiteral("Inch"), QStringLiteral("Centimètre"),
                                       QStringLiteral("Point"), QStringLiteral("Pourcentage"), QStringLiteral("Multiple")},
                                      FBoutons, BitBtnOK);
}

TFormRTFSelectionUniteGlobal::~TFormRTFSelectionUniteGlobal() = default;
int TFormRTFSelectionUniteGlobal::Unite() const { return IndexChoixUnite(FBoutons); }
void TFormRTFSelectionUniteGlobal::SetUnite(int Valeur) { CocherChoixUnite(FBoutons, Valeur); }
bool TFormRTFSelectionUniteGlobal::Executer() { return ShowModal() == mrOk; }

