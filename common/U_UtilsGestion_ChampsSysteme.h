// The system fields of report layouts and statement formulas: named placeholders ("NOM_DOSSIER",
// "DATE_FEX_N", "SIRET", "CAB_L3", ...) whose value the open firm and dossier supply at print
// time. Codes are compared exactly, case included; an unknown code shows "#REF".
//
// The report engine's dynamic fields (TCDyna of the printing layer, which this layer does not link)
// are filled through the template EvaluerChampSysteme, which works on any field offering Code(),
// SetEnChaine() and SetEnDecimal().
#pragma once
#include "common/U_UtilsGestion_Exercices.h"

#include <QChar>
#include <QString>

// A field as this layer evaluates it: its code, then its value as text or as a number (the text
// of a number is the number written with the process's format settings).
class TChampSysteme {
public:
    explicit TChampSysteme(const QString& Code) : FCode(Code) {}
    const QString& Code() const { return FCode; }
    const QString& EnChaine() const { return FValeur; }
    void SetEnChaine(const QString& Valeur);
    void SetEnDecimal(double Valeur);
    bool EstNombre() const { return FEstNombre; }
    double EnDecimal() const { return FNombre; }

private:
    QString FCode, FValeur;
    bool FEstNombre = false;
    double FNombre = 0;
};

// Writes the value of the field whose code Champ holds (text, or a number for the conversion
// rate and the counts). Periodes: N to N-4 of the report; Monnaie: "E" or "F". Each dossier
// identity field reads the dossier row (one query per field); database errors pass to the caller.
void EvaluerChampSysteme(TChampSysteme& Champ, const TPeriodes& Periodes, QChar Monnaie);

// The same for a report dynamic field.
template <class TChampDynamique>
void EvaluerChampSysteme(TChampDynamique& Champ, const TPeriodes& Periodes, QChar Monnaie)
{
    TChampSysteme valeur(Champ.Code());
    EvaluerChampSysteme(valeur, Periodes, Monnaie);
    if (valeur.EstNombre())
        Champ.SetEnDecimal(valeur.EnDecimal());
    else
        Champ.SetEnChaine(valeur.EnChaine());
}

// The value as text of the system field Code with the five fiscal years N to N-4 and the
// currency of the current year.
QString ValeurChampSysteme(const QString& Code);
