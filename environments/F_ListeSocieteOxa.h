// The chooser of the company whose documents the document store files: the companies the central
// client service lets the connected collaborator see, those with a production accounting code.
#pragma once
#include "forms/U_FicheBDD.h"

#include <QString>

class QLabel;
class QTreeWidget;
class TXPBitBtn;

// The company chosen last (empty until one is chosen), read by the document-management driver.
QString& CodeSocieteOxa();

class TFormListeSocieteOXA : public TFicheBDD {
    Q_OBJECT
public:
    explicit TFormListeSocieteOXA(QWidget* parent = nullptr);
    ~TFormListeSocieteOXA() override;

    // Fills the list from the client service (empty when it cannot be reached), selects the first
    // row, shows the window modally; true when it was closed with OK.
    bool AfficherFeuille();
    // Stores the selected row's code in CodeSocieteOxa; nothing without a selection.
    void BitBtnOKClick();

    QTreeWidget* ListViewSociete = nullptr;
    TXPBitBtn* BitBtnOK = nullptr;
    // Says why the list is empty.
    QLabel* LabelAucuneSociete = nullptr;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
};
