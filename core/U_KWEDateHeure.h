// Date and time toolbox: the compact date texts stored in files and tables ("yyyymmdd",
// "hhnnss"), durations as hours-minutes-seconds or decimal hours, typed-time validation and
// clean-up, week days, working days and the 30/360 period arithmetic of payroll and accounting.
//
// Failures of the conversions raise EKWEException (Fonction "KWEDateHeure.<operation text>",
// code 0) or the runtime's EConvertError / ERangeError where said; validations never raise.
#pragma once
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include <QString>
#include <cstdint>

// A date range passed between subsystems.
struct TPeriode {
    TDateTime Deb = 0;
    TDateTime Fin = 0;

    TPeriode() = default;
    TPeriode(TDateTime DateDeb, TDateTime DateFin) : Deb(DateDeb), Fin(DateFin) {}
    static TPeriode Create(TDateTime DateDeb, TDateTime DateFin) { return {DateDeb, DateFin}; }
};

// A duration; the hours may exceed 24.
struct TKWEHrsMinSec {
    int32_t Heures = 0;
    uint16_t Minutes = 0;
    uint16_t Secondes = 0;
};

class KWEDateHeure {
public:
    KWEDateHeure() = delete;

    // ---- Base texts ----
    // "dd/mm/yyyy" -> "yyyymmdd" (10 characters required, not otherwise validated).
    static QString ConvertirChaineDateEnChaineBase(const QString& Valeur);
    // "yyyymmdd" -> "dd/mm/yyyy" (8 characters required, not otherwise validated).
    static QString ConvertirChaineBaseEnChaineDate(const QString& Valeur);
    // "yyyymmdd" of a date; an impossible date raises EConvertError.
    static QString ConvertirAnMoJoEnChaineBase(int Annee, int Mois, int Jour);
    static QString ConvertirAnMoJoEnChaineBase(const QString& Annee, const QString& Mois,
                                               const QString& Jour);
    // "" gives 0; "yyyymmdd", "hhnnss", "yyyymmddhhnnss" give the date-time.
    static TDateTime ConvertirChaineDateBaseEnDateTime(const QString& ChaineDate);
    static TDateTime ConvertirChaineHeureBaseEnDateTime(const QString& ChaineHeure);
    static TDateTime ConvertirChaineDateHeureBaseEnDateTime(const QString& ChaineDateHeure);

    // ---- Durations ----
    // "h:mm[:ss]" or decimal hours ("1,5"); false with MsgErr filled when it does not convert.
    static bool ConvertirChaineEnHrsMinSec(const QString& Chaine, TKWEHrsMinSec& HrsMinSec,
                                           QString& MsgErr);
    static bool ConvertirChaineEnHeuresDec(const QString& Chaine, Currency& HeuresDecimales,
                                           QString& MsgErr);
    // The same, raising EKWEException on failure.
    static Currency ConvertirChaineEnHeuresDec(const QString& Chaine);
    static TKWEHrsMinSec ConvertirChaineHeuresEnHrsMinSec(const QString& ChaineHeures);
    static TDateTime ConvertirChaineHeuresEnDateTime(const QString& ChaineHeures);
    static TKWEHrsMinSec ConvertirDateTimeEnHrsMinSec(TDateTime DateTime);
    static QString ConvertirDateTimeEnChaineHeures(TDateTime DateTime, bool AvecSecondes);
    static Currency ConvertirDateTimeEnHeuresDec(TDateTime DateTime);
    // "" for 0, the locale date-time text otherwise.
    static QString ConvertirDateTimeEnChaine(TDateTime DateTime);
    static TKWEHrsMinSec ConvertirHeuresDecEnHrsMinSec(Currency HeuresDecimales);
    static TDateTime ConvertirHeuresDecEnDateTime(Currency HeuresDecimales);
    static QString ConvertirHrsMinSecEnChaineHeures(const TKWEHrsMinSec& HrsMinSec,
                                                    bool AvecSecondes);
    static TDateTime ConvertirHrsMinSecEnDateTime(const TKWEHrsMinSec& HrsMinSec);
    static Currency ConvertirHrsMinSecEnHeuresDec(const TKWEHrsMinSec& HrsMinSec);
    // Hours and minutes from HeureDeb to HeureFin as decimal hours; 0 when not in order.
    static Currency ConvertirPlageHoraireEnNbHeuresDec(TDateTime HeureDeb, TDateTime HeureFin);

    // ---- Validation ----
    static bool EstUneDureeEnHeures(const QString& Valeur);
    // A duration "h:mm" (or "h:mm:ss" with AvecSecondes); hours have no upper bound.
    static bool ValiderChaineHeures(const QString& ChaineHeures, bool AvecSecondes,
                                    QString& MsgErr);
    // A time of day "hh:mm" or "hh:mm:ss".
    static bool ValiderChaineHeure(const QString& ChaineHeure, bool AvecSecondes, QString& MsgErr);
    // "930" -> "09:30", "9:30" -> "09:30:00" with seconds, "" -> "00:00".
    static QString NettoyerChaineHeure(const QString& ChaineHeure, bool AvecSecondes);
    static bool VerifDate(const QString& D);
    static bool VerifDate(int A, int M, int J);

    // ---- Weeks (1 = Monday ... 7 = Sunday) ----
    // From the runtime's 1 = Sunday ... 7 = Saturday.
    static int ConvertirDayOfWeekVersNumJourSem(int pDayOfWeek);
    static int ObtenirNumJourSemaine(TDateTime LaDate);
    static TDateTime ObtenirDateDebutSemaine(TDateTime LaDate);
    static TDateTime ObtenirDateFinSemaine(TDateTime LaDate);
    // The long name of the day ("lundi" ... "dimanche"); "" outside 1-7.
    static QString ObtenirNomJourDepuisNum(int NumJour);
    // Monday to Friday (public holidays are not known here).
    static bool EstJourOuvre(TDateTime DateTraitement);
    // Working days between the two days, both included, in either order.
    static int NombreJoursOuvres(TDateTime DateDeb, TDateTime DateFin);

    // ---- Periods (30-day months, 360-day years) ----
    static int DifferenceMois(TDateTime D1, TDateTime D2);
    static int TaillePeriode(TDateTime D1, TDateTime D2);
    static int NbMoisPeriode(TDateTime D1, TDateTime D2);
    static int NbJours(TDateTime Deb, TDateTime Fin);
    static TDateTime DatePlusNJour(TDateTime LaDate, int NbJourEnPlus);
    // Month steps that keep the end of month: 31/01 + 1 gives the end of February, 28/02 of a
    // common year + 1 gives 31/03.
    static TDateTime DatePlusNMois(TDateTime LaDate, int NbMoisEnPlus);
    static TDateTime DatePlusNAnnee(TDateTime LaDate, int NbAnneeEnPlus);
    static TDateTime DatePlusUnAn(TDateTime D, bool JourInclu);
    static TDateTime DateMoinsUnAn(TDateTime D, bool JourInclu);
    // JourTest lowered to the month's length.
    static int TestJour(int JourTest, int MoisTest, int AnneeTest);
    // Raises ERangeError for a month outside 1-12.
    static int NbJoursMois(int Mois, int Annee);

    // ---- Movable feasts ----
    // Easter Sunday of a year of the Gregorian calendar (the anonymous Gregorian computus, in
    // integer arithmetic); the payroll's movable holidays and the update steps count from it.
    static TDateTime ObtenirDatePaques(int Annee);

    // ---- Epoch ----
    // Whole milliseconds since 01/01/1970 00:00 (local wall time); 0 before it.
    static int64_t CompterNbMillisecondesDepuis1Janvier1970(TDateTime DateFin);
    static int64_t CompterNbMillisecondesDepuis1Janvier1970();
};
