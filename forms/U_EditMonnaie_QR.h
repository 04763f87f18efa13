// TQRLabelMonnaie: the amount label of the band reports, a right-justified report label whose
// text is an amount (Montant) formatted with two, four or no decimals, or nothing for 0 when
// AffZero is off.
#pragma once
#include "platform/report/Rapport.h"
#include "platform/rtl/Currency.h"

class TQRLabelMonnaie : public TEtiquetteRapport {
public:
    TQRLabelMonnaie();

    Currency Montant() const { return FMontant; }
    // Stores the amount and sets the text: empty for 0 without AffZero, else the amount with
    // four decimals (QuatreDecimales), two (AffCentimes) or none.
    void SetMontant(Currency Value);
    bool AffZero() const { return FAffZero; }
    // Shows the amount again.
    void SetAffZero(bool Value);
    bool AffCentimes() const { return FAffCentimes; }
    // Off also turns QuatreDecimales off; shows the amount again.
    void SetAffCentimes(bool Value);
    bool QuatreDecimales() const { return FQuatreDecimales; }
    // On also turns AffCentimes on; takes effect at the next amount.
    void SetQuatreDecimales(bool Value);

private:
    Currency FMontant;
    bool FAffZero = true;
    bool FAffCentimes = true;
    bool FQuatreDecimales = false;
};
