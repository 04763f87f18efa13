#include "forms/U_EditMonnaie_QR.h"

#include "core/U_KWEFormater.h"

TQRLabelMonnaie::TQRLabelMonnaie()
{
    Alignement = TAlignementTexte::Droite;
    SetMontant(Currency(0));
}

void TQRLabelMonnaie::SetMontant(Currency Value)
{
    FMontant = Value;
    if (FMontant.IsZero() && !FAffZero) {
        Texte.clear();
        return;
    }
    TKWETypeChamp fmt = atcMonnetaireSansCts;
    if (FQuatreDecimales)
        fmt = atc4Decimales;
    else if (FAffCentimes)
        fmt = atcMonnetaire;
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
