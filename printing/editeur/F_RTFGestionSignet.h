// The bookmark manager: the document's bookmarks in a list, to go to, add or delete, and the
// check box that shows or hides them in the document.
#pragma once
#include "forms/U_Test.h"

#include <QPointer>

class QCheckBox;
class QListWidget;
class QPushButton;
class TWPRichText;

class TFormRTFGestionSignet : public TFicheMacro {
    Q_OBJECT
public:
    explicit TFormRTFGestionSignet(QWidget* parent = nullptr);
    ~TFormRTFGestionSignet() override;

    bool SignetVisible() const;
    void SetSignetVisible(bool Valeur);
    // Fills the list from the document, applies the check box to it and shows the window
    // modally; true when it closed with "A&ller au signet".
    bool AfficherFeuille(TWPRichText* RichText);

    QListWidget* ListBoxSignet = nullptr;
    QCheckBox* CheckBoxAffSignet = nullptr;
    QPushButton* BitBtnAjouter = nullptr;
    QPushButton* BitBtnSupprimer = nullptr;
    QPushButton* BitBtnAller = nullptr;
    QPushButton* BitBtnFermer = nullptr;

protected:
    void DoShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Remplir();
    void MajBoutons();
    void AllerAuSignet();
    void Ajouter();
    void Supprimer();

    QPointer<TWPRichText> FRichText;
};

extern TFormRTFGestionSignet* FormRTFGestionSignet;
