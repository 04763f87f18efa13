/*
 * Turns an amount into the text of a report label. SetMontant formats it from the current flags,
 * and the setters of AffZero and AffCentimes call it again with the stored amount when their flag
 * changes.
 */
#include "forms/U_EditMonnaie_QR.h"

#include "core/U_KWEFormater.h"
#include "forms/U_EditMonnaie.h"

TQRLabelMonnaie::TQRLabelMonnaie()
{
    Alignement = TAlignementTexte::Droite;
    // AffZero starts on, so a new label shows a formatted zero.
    SetMontant(Currency(0));
}

void TQRLabelMonnaie::SetMontant(Currency Value)
{
    FMontant = Value;
    if (FMontant.IsZero() && !FAffZero) {
        Texte.clear();
        return;
    }
    const TKWETypeChamp fmt = FormatMontantAffiche(FQuatreDecimales, FAffCentimes);
    Texte = KWEFormater::Nombre(FMontant.ToDouble(), fmt);
}

void TQRLabelMonnaie::SetAffZero(bool Value)
{
    if (Value == FAffZero)
        return;
    FAffZero = Value;
    SetMontant(FMontant);
}

void TQRLabelMonnaie::SetAffCentimes(bool Value)
{
    if (Value == FAffCentimes)
        return;
    FAffCentimes = Value;
    if (!Value)
        FQuatreDecimales = false;
    SetMontant(FMontant);
}

void TQRLabelMonnaie::SetQuatreDecimales(bool Value)
{
    FQuatreDecimales = Value;
    if (Value)
        FAffCentimes = true;
}
