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
// jet_hour, jet_minute, jet_second, jet_now, jet_date, jet_cstr, jet_clng, jet_cint, jet_cdbl,
// jet_ccur, jet_int, jet_cat ("&": Null is an empty text) and jet_plus ("+": texts joined,
// numbers added), jet_div ("/": always a division of reals), jet_idiv ("\": the whole quotient of
// the operands rounded half to even) and jet_mod (MOD: its remainder, of the dividend's sign),
// jet_pow ("^"), each refusing a division by zero and an overflow; the aggregate jet_sum, exact to 1/10000 for amounts.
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

// A number as the functions take it where Jet wants a whole one: truncated, within a billion.
int EntierJet(double Valeur);
// The date of DATESERIAL(An, Mois, Jour) as the stand-in gives it: a year from 0 to 29 is 20xx,
// from 30 to 99 19xx (the arguments truncated as EntierJet); months and days out of range carry
// over (month 0 is December of the year before, day 0 the last day of the month before). False
// when no date results, and for a year below 0.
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
