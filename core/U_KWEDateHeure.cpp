// Base date texts, weeks, working days, 30/360 periods and the epoch count.
#include "core/U_KWEDateHeure.h"
#include "core/U_KWEException.h"
#include "core/U_KWEFormater.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Operation brings its own leading dot, so the result reads "KWEDateHeure.Method(...)".
QString Fonction(const char* Operation)
{
    return QStringLiteral("KWEDateHeure") + QLatin1String(Operation);
}

QString DetailsEchecConversion(const QString& Valeur)
{
    return QStringLiteral("Echec de conversion de la chaine (") + Valeur + QLatin1Char(')');
}

// A base-text part: ASCII digits only (no sign, no blank).
bool LireChiffres(const QString& Texte, int& Valeur)
{
    if (Texte.isEmpty())
        return false;
    int v = 0;
    for (const QChar c : Texte) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        // The callers pass at most four characters, so v stays at or below 9999 and cannot
        // overflow. Valeur is written only once the whole text has been accepted.
        v = v * 10 + (c.unicode() - '0');
    }
    Valeur = v;
    return true;
}

// Reads the three two- or four-digit parts of a base text, raising the base-text errors.
void LireParties(const QString& Texte, const char* Operation, const QString& P1, const QString& P2,
                 const QString& P3, int& V1, int& V2, int& V3)
{
    if (!LireChiffres(P1, V1) || !LireChiffres(P2, V2)
        || !LireChiffres(P3, V3))
        throw EKWEException::CreateFmt(Fonction(Operation),
                                       QStringLiteral("La date donnée est invalide (\"%s\")"),
                                       {Texte});
}

// For texts of the right length and made of digits whose values are out of range; a wrong length
// goes to LeverFormatInvalide.
[[noreturn]] void LeverIncoherent(const QString& Texte, const char* Operation)
{
    throw EKWEException::CreateFmt(Fonction(Operation),
                                   QStringLiteral("La date donnée est incohérente (\"%s\")"),
                                   {Texte});
}

[[noreturn]] void LeverFormatInvalide(const QString& Texte, const char* Operation)
{
    throw EKWEException::CreateFmt(Fonction(Operation),
                                   QStringLiteral("Le format donné est invalide (\"%s\")"), {Texte});
}

// Year and month as a single month count.
int IndiceMois(TDateTime D)
{
    int a = 0, m = 0, j = 0;
    DecodeDate(D, a, m, j);
    // Consecutive months differ by 1 even across a year end: 12/2023 gives 24288 and 01/2024 gives
    // 24289.
    return a * 12 + m;
}

bool EstDernierJourDuMois(TDateTime D)
{
    int a = 0, m = 0, j = 0;
    DecodeDate(D, a, m, j);
    return j == DaysInAMonth(a, m);
}

// 01/01/1970 as a date-time.
constexpr double Epoque1970 = 25569.0;
// 31/12/9999 + 1: no date-time reaches it.
constexpr double FinCalendrier = 2958466.0;

} // namespace

// ---- Base texts ----

QString KWEDateHeure::ConvertirChaineDateEnChaineBase(const QString& Valeur)
{
    // Only the length is tested; the parts are moved around without being read as numbers.
    if (Valeur.size() != 10)
        throw EKWEException(Fonction(".ConvertirChaineDateEnChaineBase(Valeur)"),
                            DetailsEchecConversion(Valeur));
    QString s = Valeur;
    s.remove(QLatin1Char('/'));
    // Without slashes the text is day, month, year: "05/03/2024" becomes "05032024", then
    // "20240305".
    return s.mid(4, 4) + s.mid(2, 2) + s.mid(0, 2);
}

QString KWEDateHeure::ConvertirChaineBaseEnChaineDate(const QString& Valeur)
{
    if (Valeur.size() != 8)
        throw EKWEException(Fonction(".ConvertirChaineBaseEnChaineDate(Valeur)"),
                            DetailsEchecConversion(Valeur));
    return Valeur.mid(6, 2) + QLatin1Char('/') + Valeur.mid(4, 2) + QLatin1Char('/')
           + Valeur.mid(0, 4);
}

QString KWEDateHeure::ConvertirAnMoJoEnChaineBase(int Annee, int Mois, int Jour)
{
    // The format pads with zeros, so 2024, 3, 5 gives "20240305" and the result keeps the eight
    // characters that the reading side requires.
    return FormatDateTime(QStringLiteral("yyyymmdd"), EncodeDate(Annee, Mois, Jour));
}

QString KWEDateHeure::ConvertirAnMoJoEnChaineBase(const QString& Annee, const QString& Mois,
                                                  const QString& Jour)
{
    return ConvertirAnMoJoEnChaineBase(StrToInt(Annee), StrToInt(Mois), StrToInt(Jour));
}

TDateTime KWEDateHeure::ConvertirChaineDateBaseEnDateTime(const QString& ChaineDate)
{
    const char* operation = ".ConvertirChaineDateBaseEnDateTime(ChaineDate)";
    // An empty text means no date and gives 0; any other length than 8 is an error.
    if (ChaineDate.isEmpty())
        return 0;
    if (ChaineDate.size() != 8)
        LeverFormatInvalide(ChaineDate, operation);
    int annee = 0, mois = 0, jour = 0;
    LireParties(ChaineDate, operation, ChaineDate.mid(0, 4), ChaineDate.mid(4, 2),
                ChaineDate.mid(6, 2), annee, mois, jour);
    // Tested before EncodeDate so that a month 13 or a day 0 raises the base-text error with the
    // text quoted in it.
    if (mois < 1 || mois > 12 || jour < 1 || jour > 31)
        LeverIncoherent(ChaineDate, operation);
    // A day beyond the month's length (30 February) raises the runtime's EConvertError.
    return EncodeDate(annee, mois, jour);
}

TDateTime KWEDateHeure::ConvertirChaineHeureBaseEnDateTime(const QString& ChaineHeure)
{
    const char* operation = ".ConvertirChaineHeureBaseEnDateTime(ChaineHeure)";
    // As for dates, an empty text is accepted; here 0 is midnight.
    if (ChaineHeure.isEmpty())
        return 0;
    if (ChaineHeure.size() != 6)
        LeverFormatInvalide(ChaineHeure, operation);
    int heures = 0, minutes = 0, secondes = 0;
    LireParties(ChaineHeure, operation, ChaineHeure.mid(0, 2), ChaineHeure.mid(2, 2),
                ChaineHeure.mid(4, 2), heures, minutes, secondes);
    // No lower bound is needed, since LireChiffres refuses a minus sign.
    if (heures > 23 || minutes > 59 || secondes > 59)
        LeverIncoherent(ChaineHeure, operation);
    return EncodeTime(heures, minutes, secondes, 0);
}

TDateTime KWEDateHeure::ConvertirChaineDateHeureBaseEnDateTime(const QString& ChaineDateHeure)
{
    // With 14 characters the halves are exactly 8 and 6 long, so the empty-text shortcuts of the
    // two readers cannot apply here.
    if (ChaineDateHeure.size() != 14)
        LeverFormatInvalide(ChaineDateHeure,
                            ".ConvertirChaineDateHeureBaseEnDateTime(ChaineDateHeure)");
    // The date is a whole number of days and the time a fraction of a day, so their sum is the
    // full date-time.
    return ConvertirChaineDateBaseEnDateTime(ChaineDateHeure.left(8))
           + ConvertirChaineHeureBaseEnDateTime(ChaineDateHeure.mid(8));
}

// ---- Weeks and working days ----

int KWEDateHeure::ConvertirDayOfWeekVersNumJourSem(int pDayOfWeek)
{
    // From a week starting on Sunday (1) to one starting on Monday (1): Sunday 1 becomes 7, Monday
    // 2 becomes 1, Saturday 7 becomes 6.
    return pDayOfWeek == 1 ? 7 : pDayOfWeek - 1;
}

int KWEDateHeure::ObtenirNumJourSemaine(TDateTime LaDate)
{
    return ConvertirDayOfWeekVersNumJourSem(DayOfWeek(LaDate));
}

TDateTime KWEDateHeure::ObtenirDateDebutSemaine(TDateTime LaDate)
{
    // Monday goes back 0 days and Sunday 6. Wednesday 15/05/2024 is day 3, so 2 days are taken
    // off, giving Monday 13/05. The time of day is kept.
    return LaDate - (ObtenirNumJourSemaine(LaDate) - 1);
}

TDateTime KWEDateHeure::ObtenirDateFinSemaine(TDateTime LaDate)
{
    return ObtenirDateDebutSemaine(LaDate) + 6;
}

QString KWEDateHeure::ObtenirNomJourDepuisNum(int NumJour)
{
    if (NumJour < 1 || NumJour > 7)
        return QString();
    // The settings list the days from Sunday: Monday (1) is index 1, Sunday (7) index 0.
    const QStringList& noms = FormatSettings().LongDayNames;
    const int indice = NumJour % 7;
    return indice < noms.size() ? noms.at(indice) : QString();
}

bool KWEDateHeure::EstJourOuvre(TDateTime DateTraitement)
{
    // Monday to Friday; public holidays are not taken into account.
    return ObtenirNumJourSemaine(DateTraitement) <= 5;
}

// Both ends count and the order of the arguments does not matter: a Friday and the following
// Monday give 2. The loop takes one step per day, so its cost grows with the span.
int KWEDateHeure::NombreJoursOuvres(TDateTime DateDeb, TDateTime DateFin)
{
    // Whole days are visited, so the times of day of the two dates do not matter.
    TDateTime debut = DateOf(std::min(DateDeb, DateFin));
    const TDateTime fin = DateOf(std::max(DateDeb, DateFin));
    int nombre = 0;
    for (; debut <= fin; debut += 1)
        if (EstJourOuvre(debut))
            ++nombre;
    return nombre;
}

// ---- Periods ----

int KWEDateHeure::DifferenceMois(TDateTime D1, TDateTime D2)
{
    // Days are ignored: 31/01 to 01/02 is one month apart, 01/01 to 31/01 is zero.
    return std::abs(IndiceMois(D2) - IndiceMois(D1));
}

int KWEDateHeure::TaillePeriode(TDateTime D1, TDateTime D2)
{
    // The formula below counts both ends and would give 1 for equal dates, hence the separate
    // case.
    if (D1 == D2)
        return 0;
    int a1 = 0, m1 = 0, j1 = 0, a2 = 0, m2 = 0, j2 = 0;
    DecodeDate(D1, a1, m1, j1);
    DecodeDate(D2, a2, m2, j2);
    // Days are used as they are, without the month-end adjustment of NbJours: 01/01/2024 to
    // 31/03/2024 gives 31 + 60 = 91 here but 90 there.
    return (j2 - j1 + 1) + (m2 - m1) * 30 + (a2 - a1) * 360;
}

int KWEDateHeure::NbMoisPeriode(TDateTime D1, TDateTime D2)
{
    // Dividing by 30.0 rather than 30 keeps the fraction for the rounding: 91 days pass 3.03 to
    // Arrondi.
    return int(KWEFormater::Arrondi(TaillePeriode(D1, D2) / 30.0));
}

int KWEDateHeure::NbJours(TDateTime Deb, TDateTime Fin)
{
    // A Deb in a later month than Fin gives the same formula's negative count.
    int aD = 0, mD = 0, jD = 0, aF = 0, mF = 0, jF = 0;
    DecodeDate(Deb, aD, mD, jD);
    DecodeDate(Fin, aF, mF, jF);
    // The last day of a month counts as day 30 whatever its length, so every full month is worth
    // 30: 01/02/2023 to 28/02/2023 gives 30 - 1 + 1 = 30.
    if (EstDernierJourDuMois(Deb))
        jD = 30;
    if (EstDernierJourDuMois(Fin))
        jF = 30;
    const int n = (aF * 12 + mF) - (aD * 12 + mD);
    return 30 * n + jF - jD + 1;
}

TDateTime KWEDateHeure::DatePlusNJour(TDateTime LaDate, int NbJourEnPlus)
{
    // The time of day is dropped here, whereas DatePlusNMois with 0 months returns its argument
    // untouched.
    return DateOf(LaDate) + NbJourEnPlus;
}

TDateTime KWEDateHeure::DatePlusNMois(TDateTime LaDate, int NbMoisEnPlus)
{
    if (NbMoisEnPlus == 0)
        return LaDate;
    TDateTime resultat = IncMonth(LaDate, NbMoisEnPlus);
    // A month end must stay a month end. 30/04 plus one month gives 30/05, then one more day makes
    // 31/05; 28/02/2023 plus twelve months is moved on to 29/02/2024.
    if (EstDernierJourDuMois(LaDate)) {
        int a = 0, m = 0, j = 0;
        DecodeDate(resultat, a, m, j);
        resultat = IncDay(resultat, DaysInAMonth(a, m) - j);
    }
    return resultat;
}

TDateTime KWEDateHeure::DatePlusNAnnee(TDateTime LaDate, int NbAnneeEnPlus)
{
    return DatePlusNMois(LaDate, 12 * NbAnneeEnPlus);
}

TDateTime KWEDateHeure::DatePlusUnAn(TDateTime D, bool JourInclu)
{
    // The year step keeps the end of month, so a closing date stays a closing date.
    const TDateTime resultat = DatePlusNAnnee(D, 1);
    // With JourInclu the result is the last day of the year that starts on D: 01/01/2024 gives
    // 01/01/2025, less one day, 31/12/2024.
    return JourInclu ? resultat - 1 : resultat;
}

TDateTime KWEDateHeure::DateMoinsUnAn(TDateTime D, bool JourInclu)
{
    const TDateTime resultat = DatePlusNAnnee(D, -1);
    // Mirror of DatePlusUnAn: from the closing date 31/12/2024, back to 31/12/2023, plus one day,
    // gives the opening date 01/01/2024.
    return JourInclu ? resultat + 1 : resultat;
}

int KWEDateHeure::TestJour(int JourTest, int MoisTest, int AnneeTest)
{
    // Only the upper end is limited: day 31 in February 2023 gives 28, while a day below 1 comes
    // back as it is. A month outside 1 to 12 raises ERangeError through NbJoursMois.
    return std::min(JourTest, NbJoursMois(MoisTest, AnneeTest));
}

int KWEDateHeure::NbJoursMois(int Mois, int Annee)
{
    if (Mois < 1 || Mois > 12)
        throw ERangeError(QStringLiteral("Mois hors limites (%1)").arg(Mois));
    // February holds its ordinary length here; leap years are answered before the table is read.
    static constexpr int Jours[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Mois == 2 && IsLeapYear(Annee))
        return 29;
    return Jours[Mois - 1];
}

// ---- Epoch ----

int64_t KWEDateHeure::CompterNbMillisecondesDepuis1Janvier1970(TDateTime DateFin)
{
    // Written as a negation so that a NaN, for which every comparison is false, also gives 0, like
    // dates before 1970.
    if (!(DateFin >= Epoque1970))
        return 0;
    // Also stops an infinite value, and keeps the product below well within the range of the
    // 64-bit result.
    if (!(DateFin < FinCalendrier))
        throw EKWEException(Fonction(".CompterNbMillisecondesDepuis1Janvier1970(DateFin)"),
                            QStringLiteral("Date hors limites (%1)").arg(QString::number(DateFin)));
    // Each date counts to the nearest millisecond, as the runtime's time stamps do.
    return std::llround(DateFin * MSecsPerDay) - std::llround(Epoque1970 * MSecsPerDay);
}

int64_t KWEDateHeure::CompterNbMillisecondesDepuis1Janvier1970()
{
    return CompterNbMillisecondesDepuis1Janvier1970(Now());
}

TDateTime KWEDateHeure::ObtenirDatePaques(int Annee)
{
    // Gregorian Easter by whole-number arithmetic: the truncating divisions are part of the method
    // and must not become floating point. For 2024, a = 10, b = 20, c = 24, d = 5, e = 0, f = 1, g
    // = 6 and h = 4.
    const int a = Annee % 19, b = Annee / 100, c = Annee % 100, d = b / 4, e = b % 4, f = (b + 8) / 25;
    const int g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30, i = c / 4, k = c % 4;
    // The 32 keeps the dividend from going negative, since h is at most 29 and k at most 3. For
    // 2024, l = 40 % 7 = 5 and m = 0.
    const int l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
    // 114 is 3 * 31 + 21, so a sum of zero before it means 22 March. For 2024, 4 + 5 + 114 = 123
    // gives month 3 and day 30 + 1 = 31.
    const int mois = (h + l - 7 * m + 114) / 31, jour = (h + l - 7 * m + 114) % 31 + 1;
    return EncodeDate(Annee, mois, jour);
}
