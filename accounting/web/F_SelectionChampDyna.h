// The dynamic-field picker of the note editor: the 138 dossier fields a note can quote as "[CODE]",
// code and label in a two-column grid; OK (or a double click) takes the selected row.
#pragma once
#include "common/U_UtilsGestion_Exercices.h"
#include "forms/U_Test.h"

#include <QStringList>
#include <array>

class QPushButton;
class QTableWidget;
class TAttente;

// The dynamic fields offered, in the order the picker shows them.
const std::array<TEnregCodeLibelle, 138>& ChampsDynamiques();

class TFormSelectionChampDyna : public TFicheMacro {
    Q_OBJECT
public:
    explicit TFormSelectionChampDyna(QWidget* parent = nullptr);
    ~TFormSelectionChampDyna() override;

    // Fills the grid from FLstChamp under the waiting window and shows the picker modally; true
    // when it closed with OK.
    bool AfficherFeuille();
    // Code and label of the selected row; both empty when no row is current.
    TEnregCodeLibelle GetEnregCodeLibelle() const;

    // Each entry: code, the list separator ";", label.
    QStringList FLstChamp;

    QTableWidget* StringGridChampDyna = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnAnnuler = nullptr;
    TAttente* AttenteCharger = nullptr;

protected:
    void DoShow() override;

private:
    void AttenteChargerSurTraitement();
    // Column 1 fills the space left by column 0 (less 22), or takes the widest label plus 22.
    void AjusterColonneLibelle();
    int FLargeurLibelleMax = 0;
};

extern TFormSelectionChampDyna* FormSelectionChampDyna;
