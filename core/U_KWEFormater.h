// Turns numbers and dates into the texts shown in grids, amount edits and labels, according to
// a field kind, and holds the rounding rules of the whole framework.
//
// Texts are French whatever the machine's locale: they go through the process format settings
// (platform/rtl/FormatSettings.h), and thousands are grouped with a plain blank (U+0020) in a
// text of at most 15 characters, its minus sign not counted (an amount and its opposite alike).
//
// Rounding policy:
// - Arrondi: half away from zero, a fraction within 1E-8 below one half counting as one half
//   (2.5 -> 3, -2.5 -> -3, 2.4999999999 -> 3).
// - ArrondiDefaut: exact halves go toward zero (2.5 -> 2, 2.5001 -> 3).
// - ArrondiSuperieur: toward plus infinity (2.1 -> 3, -2.3 -> -2).
// - ArrondiDecimal / ArrondiMonnetaire: Arrondi applied to the decimals kept.
// - A value whose integer result does not fit in 64 bits (or is not a number) raises
//   EKWEException.
#pragma once
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include <QString>
#include <cstdint>

// The field kinds; the ordinal is stored in layouts and settings, so the order is fixed.
enum TKWETypeChamp {
    atcAlphaNum,                    // 0: global decimals, zero "0"
    atcNumerique,                   // 1: as many decimals as needed
    atcMonnetaire,                  // 2: global decimals, zero "0,00"
    atcPourcentage,                 // 3: global decimals, zero empty, "N/S" above 1000
    atcMonnetaireSansZeroEtCts,     // 4: whole units, |v| < 0.5 empty
    atcMonnetaireSansZero,          // 5: global decimals, zero empty
    atc4Decimales,                  // 6: 4 decimals, zero "0,0000"
    atcMonnetaireSansCts,           // 7: whole units, zero "0"
    atcMonnetaireCpt,               // 8: as 2, negatives in parentheses
    atcMonnetaireSansZeroEtCtsCpt,  // 9: as 4, negatives in parentheses
    atcMonnetaireSansZeroCpt,       // 10: as 5, negatives in parentheses
    atcMonnetaireSansCtsCpt,        // 11: as 7, negatives in parentheses
    atcPersonnalise,                // 12: custom mask ("value;mask")
    atcDate1,                       // 13: "dd/mm/yy"
    atcDate2,                       // 14: "dd/mm/yyyy"
    atc4DecimalesSansZeros,         // 15: 4 decimals, zero empty
    atc3DecimalesSansZeros,         // 16: 3 decimals, zero empty
    atc5Decimales                   // 17: 5 decimals, zero "0,00000"
};

class KWEFormater {
public:
    KWEFormater() = delete;

    // Process-wide display options. SansCentimes is set by the accounting data module while a
    // dossier that hides cents is open: every kind then goes through EstFormatMonnetaireSansCts.
    static inline bool SansCentimes = false;
    static inline int NbDecimalesMonetaires = 2;

    // Chn is a number in locale text (or "value;mask" for atcPersonnalise, a date serial number
    // for the date kinds). Raises EConvertError "Paramètre incorrect dans le formatage de
    // chaine !" when it cannot be formatted.
    static QString Chaine(const QString& Chn, TKWETypeChamp Fmt);
    // Chaine of Nb written in fixed notation (15 digits, 15 decimals).
    static QString Nombre(double Nb, TKWETypeChamp Fmt);
    // "" for 0; "dd/mm/yy" for atcDate1, "dd/mm/yyyy" for atcDate2, "00/00/00" otherwise.
    static QString Date(TDateTime Date, TKWETypeChamp Format);
    // The locale short date for a positive value; "" otherwise. Never raises.
    static QString Date(TDateTime Date);
    // "value;mask": "@..." returns the value, a date mask (a, m, j, dddd) writes a date, any
    // other mask places the value's characters on its "x".
    static QString ChainePersonnalisee(const QString& Chn);
    // "yyyymmdd".
    static QString DatePourFichier(TDateTime DateJour);
    // The text of zero for a kind ("0", "0,00", "0,0000", "0,00000" or "").
    static QString Zero(TKWETypeChamp Fmt);
    // True for a custom mask that writes a date: not "@..." and holding "a", "m", "j" or "dddd"
    // (the mask's case is ignored, as ChainePersonnalisee ignores it).
    static bool EstFormatDatePerso(const QString& FmtPerso);
    static bool EstFormatDate(TKWETypeChamp Fmt, const QString& FmtPerso);
    // The without-cents kind of a kind (2 -> 7, 5 -> 4, 15 -> 4, 16 -> 4, 8 -> 11, 10 -> 9).
    static TKWETypeChamp EstFormatMonnetaireSansCts(TKWETypeChamp Fmt);

    // ArrondiDecimal(C, NbDecimalesMonetaires) as an amount.
    static Currency ArrondiMonnetaire(double C);
    static int64_t ArrondiSuperieur(double X);
    static int64_t ArrondiDefaut(double X);
    static int64_t Arrondi(double C);
    static double ArrondiDecimal(double C, int Decimales);
    // Annee = whole years, Mois = the rounded remaining months (may be 12); 100 years or more
    // give 99 years and 12 months.
    static void ConvertirDureeEnAnneeMois(double Duree, int& Annee, int& Mois);
};
