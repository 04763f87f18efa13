// TDBEditMonnaie: the data-aware amount edit. While it has the focus (or has no field) it is the
// platform's data-aware edit with the amount keystroke filter ("." typed as the decimal
// separator, at most two or four decimals); otherwise it paints the field's amount itself,
// formatted with two or four decimals and coloured by sign.
#pragma once
#include "platform/ui/DBCtrls.h"

class TDBEditMonnaie : public TDBEdit {
    Q_OBJECT
public:
    explicit TDBEditMonnaie(QWidget* parent = nullptr);
    ~TDBEditMonnaie() override;

    bool QuatreDecimales() const { return FQuatreDecimales; }
    void SetQuatreDecimales(bool Value);
    bool Focalise() const { return FFocalise; }
    // What the control paints when it does not have the focus: the field's amount formatted
    // with four decimals (QuatreDecimales) or two; empty when the field's text is empty.
    QString TexteMontant() const;
    // The colour of that text: by the field's sign, the inactive-caption colour when disabled.
    QColor CouleurMontant() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool FQuatreDecimales = false;
    bool FFocalise = false;
};
