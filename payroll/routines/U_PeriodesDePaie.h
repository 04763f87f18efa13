// Pay periods: a payroll dossier holds one base per pay year (millesime), each with the periods 1
// to 12. Period n is month n of the year, unless the dossier uses shifted pay (the pay of a month
// made in the following month) for social contributions (PAR_PAIE_DECAL: period 1 of year M is
// December of M - 1, period n month n - 1) or for income tax only (PAR_PAIE_DECAL_FISCAL). A year
// in which a dossier starts or stops shifting is a transition year whose fiscal and social years
// are longer or shorter than twelve months. Everything is read on each call from the payroll data
// module and the open dossier's bases: a year whose base is not open reads as no shift.
#pragma once
#include "core/U_KWEDateHeure.h"
#include "platform/rtl/DateTime.h"

#include <QString>

// The shifted-pay situation of a year, in this order.
enum TTypePaieDecalee : int {
    tpdAucun,           // no shift
    tpdTout,            // social and fiscal shift
    tpdAbandonTous,     // first year after leaving the social shift
    tpdAbandonSocial,   // social shift left, fiscal shift kept
    tpdFiscal,          // fiscal shift only
    tpdAbandonFiscal    // first year after leaving the fiscal shift
};

class TPeriodesDePaie {
public:
    // A class of services: Exception "impossible de créer une instance de classe de service.".
    TPeriodesDePaie();

    // The payroll data module's year when a payroll dossier is open (a dossier is open and payroll
    // runs), else 0.
    static int MillesimeEnCours();
    // PAR_PAIE_DECAL of that year (the current one without argument).
    static bool PaieDecalee();
    static bool PaieDecalee(int Millesime);
    // Not PAR_PAIE_DECAL and PAR_PAIE_DECAL_FISCAL of that year.
    static bool PaieDecaleeFiscale();
    static bool PaieDecaleeFiscale(int Millesime);
    static TTypePaieDecalee TypePaieDecalee();
    static TTypePaieDecalee TypePaieDecalee(int Millesime);
    // The fiscal and social years holding a period (Millesime 0 or less: the current year).
    static TPeriode AnneeFiscale(int Periode, int Millesime);
    static TPeriode AnneeSociale(int Periode, int Millesime);
    // The calendar month and year of a period of that year (the current one without).
    static void PeriodeMillesimeToMoisAnnee(int Periode, int Millesime, int& Mois, int& Annee);
    static void PeriodeMillesimeToMoisAnnee(int Periode, int& Mois, int& Annee);
    // The first and last day of that month (Millesime 0 or less: the current year).
    static TPeriode PeriodeToBornes(int Periode, int Millesime);
    // The period of a date, and its year, in the current year's scheme.
    static int DateToPeriode(TDateTime D);
    static int DateToMillesime(TDateTime D);

private:
    static bool EstPaieOuverte();
    static bool ParametreBooleen(int Millesime, const QString& NomChamp);
    static void ParametreTexte(int Millesime, const QString& NomChamp, QString& Valeur);
    static bool BaseMillesimeConnectee(int Millesime);
};
