// Stands for the expression service of the Jet engine: the functions, the LIKE operator and the
// text order that Jet SQL relies on, registered on each SQLite connection of a Jet base.
// Differences on Linux: the functions carry the "jet_" prefix that the translation (JetSql.h)
// gives them; texts compare in the French order ignoring case (AnsiCompareText), as Jet's
// "General" order does; numbers put into texts are written with "." as decimal separator.
//
// Registered: the collation JET; like(pattern, value) with "*" or "%", "?" or "_", "#" (a digit)
// and [a-z] / [!a-z] classes, case-insensitive; jet_iif, jet_nz, jet_left, jet_right, jet_mid,
// jet_len, jet_instr, jet_ucase, jet_lcase, jet_trim, jet_ltrim, jet_rtrim, jet_format (date
// patterns "dd/mm/yyyy hh:nn:ss", "yyyymmdd"... and "0.00"), jet_dateserial, jet_timeserial,
// jet_datevalue (French day/month/year order), jet_datediff, jet_year, jet_month, jet_day,
// jet_hour, jet_minute, jet_second, jet_now, jet_date, jet_cstr, jet_clng and jet_cint (rounded
// half to even, an overflow beyond a Long or an Integer), jet_cdbl, jet_ccur (1/10000 half to
// even, within the amounts' range), jet_int and jet_fix, jet_abs, jet_round (half to even, as
// Jet's Round), jet_cat ("&": Null is an empty text) and jet_plus ("+": texts joined, numbers
// added), jet_moins (the "-" between two operands), jet_oppose (the "-" before one), jet_fois
// ("*"), jet_div ("/": always a division of reals), jet_idiv ("\": the whole quotient of the
// operands rounded half to even) and jet_mod (MOD: its remainder, of the dividend's sign), jet_pow
// ("^"), each refusing a division by zero and an overflow (never a float beyond a Double's range);
// jet_valeur (what a value assigned to a column stores: a float as Jet writes it into a text, a
// float of more than 15 significant digits excepted, which keeps every digit for a number column
// and goes into a text as SQLite writes it); the aggregate jet_sum, exact to 1/10000 for amounts.
//
// Operands and arguments as Jet converts them: a text is read whole as a number by the French
// settings (LireTexteNombreJet), or the statement fails on a type mismatch, never on a part of
// the text; the whole-number arguments of the functions (Integer: DATESERIAL, TIMESERIAL; Long:
// the lengths and positions of LEFT, RIGHT, MID, INSTR, the decimals of ROUND) are rounded half
// to even (1.5 and 2.5 give 2) and overflow beyond their type.
#pragma once
#include <QDate>
#include <QString>
#include <QtGlobal>

struct sqlite3;

void EnregistrerFonctionsJet(sqlite3* Base);

// A date text as the functions read it (jet_datevalue...): day, month, year (separated by "/",
// "." or "-"; a year of two digits is 19xx from 30, 20xx below) or year-month-day, either with a
// time after it; or a number of days. Jours: days since the null date, the time as a fraction.
bool LireDateTexteJet(const QString& Texte, double& Jours);

// How a text reads as a number.
enum class TLectureNombreJet { Nombre, Incompatible, Depassement };
// A text as Jet converts it to a number by the French settings: the whole text (blanks around it
// aside): an optional sign, digits with one decimal separator "," (or ".", which the system's
// own texts use), an optional exponent ("2,5", "-.5", "1E3"). Anything else ("abc", "2,5 €",
// "1.234,5", "NaN", "Inf", "0x10", an empty text) is no number (a type mismatch: Incompatible);
// a number beyond a Double's range ("1e400") an overflow (Depassement); one below its smallest
// positive number is 0.
TLectureNombreJet LireTexteNombreJet(const QString& Texte, double& Nombre);

// A number passed where Jet wants an Integer or a Long: rounded half to even (1.5 and 2.5 give 2,
// -0.5 gives 0); false when it rounds outside [Min, Max] (Jet's overflow) or is no number.
bool EntierArrondiJet(double Valeur, qint64 Min, qint64 Max, qint64& Entier);

// Valeur rounded to Decimales decimals half to even, as Jet's Round: the half is decided on the
// decimal value the double is written as (its shortest text: 0.125 is a half, so it gives 0.12,
// and an amount, a float of at most four decimals, rounds exactly), not on its binary expansion.
double ArrondiDecimalJet(double Valeur, int Decimales);

// The date of DATESERIAL(An, Mois, Jour) as the stand-in gives it: each argument rounded half to
// even as an Integer (EntierArrondiJet); a year from 0 to 29 is 20xx, from 30 to 99 19xx; months
// and days out of range carry over (month 0 is December of the year before, day 0 the last day
// of the month before). False when no date results, for a year below 0 and for an argument that
// rounds outside an Integer (Jet's overflow).
bool DateSerialJet(double An, double Mois, double Jour, QDate& Date);
// Whether a date may be written into a base: from the year 100 to 9999 (the null date, 30/12/1899,
// included), as every other road of the data layer writes dates.
bool DateEcrivableJet(const QDate& Date);

// The bounds of one statement that a guard runs on this thread (GardeSQLite.h), which no
// progress handler reaches inside a call: the functions that work on a whole text (like,
// jet_instr, jet_ucase, jet_lcase, the trims, jet_left, jet_right, jet_mid, jet_len, jet_cstr)
// stop once the time is past, and the functions that join texts (jet_cat, jet_plus) build none
// longer than LongueurMax bytes; either fails the statement. Under such bounds jet_dateserial and
// jet_datevalue give no date before the year 100 or after 9999 (DateEcrivableJet), which the
// other roads of the data layer never write either. The previous bounds of the thread come back
// when the object ends.
class TBornesFonctionsJet {
public:
    // EcheanceMs: the steady clock's milliseconds at which the time is up (0: no time);
    // LongueurMax: bytes of UTF-8 (0: no bound).
    TBornesFonctionsJet(qint64 EcheanceMs, qint64 LongueurMax);
    ~TBornesFonctionsJet();
    TBornesFonctionsJet(const TBornesFonctionsJet&) = delete;
    TBornesFonctionsJet& operator=(const TBornesFonctionsJet&) = delete;

    // Whether a function stopped because the time was up.
    bool Depassee() const { return FDepassee; }

    // The steady clock's milliseconds, the time base of EcheanceMs.
    static qint64 MaintenantMs();

private:
    friend struct TAccesBornesJet;
    qint64 FEcheanceMs = 0;
    qint64 FLongueurMax = 0;
    bool FDepassee = false;
    TBornesFonctionsJet* FPrecedentes = nullptr;
};
