// The entry cells of the state entry window: a frame drawn round an editable merge field
// (TCCase) and the edit shown over the field while the user types (TCEdit). The edit filters
// keys by the field's type (digits and the decimal comma for numbers, dates typed as digits,
// formula characters in calculator mode), offers the choice list of a field declared
// "@base;table;column", stores the value, gives it to the fields of the same code and corrects
// the formulas and running totals that use it.
#pragma once
#include "printing/miseenpage/U_CreationComposants.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

class TCModification;
class QLabel;

using TCEditEvnt = std::function<void(TCRubrique* Composant, const QString& AncienneValeur)>;
using TCEditHintEvnt = std::function<QString(TCRubrique* Composant)>;

// The edit over a field.
class TCEdit : public QLineEdit {
    Q_OBJECT
public:
    TCEdit(TCModification& Feuille, QWidget* Parent);
    ~TCEdit() override;

    TCRubrique* Fils() const { return FFils; }
    // Bounds (the field's, enlarged by 3), font, maximum length and hint of the field.
    void SetFils(TCRubrique* Valeur);
    TCModification& FeuilleMere() const { return FFeuille; }
    TCEditEvnt SurValider;
    TCEditHintEvnt SurHint;
    QString AncienneValeur;
    bool ModeCalc = false;

    // "@base;table;column" in the mask of a custom field.
    bool EstListeChoix() const;
    // The key-press filter: false when the character is dropped; it may be replaced.
    bool FiltrerCaractere(QChar& Car);
    // Enter pressed: the text stored, the edit hidden.
    void Valider();
    // Places the edit over its field at the window's zoom.
    void Placer();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void DoEnter();
    void DoExit();
    // Tab, Enter, Up or Down: the text into the field.
    void Stocker();
    // Hides the edit, the focus going back to the sheet.
    void Cacher();
    void OuvrirListeChoix(QChar Premier);
    void PropagerValeur();
    void RecalculerApresSaisie();

    TCModification& FFeuille;
    TCRubrique* FFils = nullptr;
    QPointer<QLabel> FFenetreHint;
};

// The plain frame round a component.
class TCCellule : public QWidget {
    Q_OBJECT
public:
    TCCellule(TCModification& Feuille, TCComposant* Contenu);
    TCComposant* Contenu() const { return FContenu; }

protected:
    TCModification& FFeuille;
    TCComposant* FContenu;
    QColor FCouleur = Qt::black;
    int FEpaisseur = 1;
    Qt::PenStyle FStyle = Qt::DotLine;
    void paintEvent(QPaintEvent* e) override;
};

// The entry selector: the frame round the current field and its edit.
class TCCase : public TCCellule {
    Q_OBJECT
public:
    TCCase(TCModification& Feuille, TCRubrique* Contenu);
    ~TCCase() override;

    TCRubrique* Rubrique() const { return static_cast<TCRubrique*>(FContenu); }
    TCEdit& Edit() const { return *FEdit; }
    bool ModeEdition() const { return FEdit->isVisible(); }
    // Only for a modifiable field: shows the edit; a character other than #0 goes through the
    // key filter and, when kept, becomes the whole text.
    void Edition(QChar Car);
    void Calculatrice();
    void Valider() { FEdit->Valider(); }
    // Follows the field's bounds (enlarged by 3) and places the edit over it.
    void MAJPosEdition();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QPointer<TCEdit> FEdit;
};
