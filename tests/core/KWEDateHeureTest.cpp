// Base date texts, durations, typed-time validation, weeks and 30/360 periods.
#include "core/U_KWEDateHeure.h"
#include "core/U_KWEException.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>

namespace {

// Gives midnight of the date, a whole number of days, so a time from H can simply be added to it.
TDateTime D(int a, int m, int j)
{
    return EncodeDate(a, m, j);
}

// Gives a fraction of a day below 1; for more than 24 hours the tests add whole days.
TDateTime H(int h, int n, int s = 0)
{
    return EncodeTime(h, n, s, 0);
}

// Runs f, expects an EKWEException and returns it.
template <typename F>
EKWEException ExceptionLevee(F f)
{
    // Only EKWEException is caught. An exception of another type leaves the helper and fails the
    // calling test.
    try {
        f();
    } catch (const EKWEException& e) {
        return e;
    }
    // FAIL() would return without a value, which this function cannot do, so the failure is
    // recorded and a blank exception is returned for the caller's checks.
    ADD_FAILURE() << "aucune EKWEException";
    return EKWEException(QString(), QString());
}

void ExpectHms(const TKWEHrsMinSec& hms, int h, int m, int s)
{
    EXPECT_EQ(hms.Heures, h);
    EXPECT_EQ(hms.Minutes, m);
    EXPECT_EQ(hms.Secondes, s);
}

// ---- Base texts ----

TEST(KWEDateHeureTest, ChaineDateEtChaineBase)
{
    EXPECT_EQ(KWEDateHeure::ConvertirChaineDateEnChaineBase(QStringLiteral("15/03/2024")),
              QStringLiteral("20240315"));
    EXPECT_EQ(KWEDateHeure::ConvertirChaineBaseEnChaineDate(QStringLiteral("20240315")),
              QStringLiteral("15/03/2024"));

    // The text is one character short. The error names the function and repeats the rejected text
    // in its details.
    const EKWEException e = ExceptionLevee(
        [] { KWEDateHeure::ConvertirChaineDateEnChaineBase(QStringLiteral("15/03/202")); });
    EXPECT_EQ(e.Fonction(), QStringLiteral("KWEDateHeure.ConvertirChaineDateEnChaineBase(Valeur)"));
    EXPECT_EQ(e.Details(), QStringLiteral("Echec de conversion de la chaine (15/03/202)"));
    EXPECT_EQ(e.Code(), 0);
    EXPECT_EQ(ExceptionLevee([] { KWEDateHeure::ConvertirChaineBaseEnChaineDate(QStringLiteral("2024031")); })
                  .Fonction(),
              QStringLiteral("KWEDateHeure.ConvertirChaineBaseEnChaineDate(Valeur)"));
}

TEST(KWEDateHeureTest, AnMoisJourEnChaineBase)
{
    // Month and day are padded to two digits, which keeps the text at eight characters.
    EXPECT_EQ(KWEDateHeure::ConvertirAnMoJoEnChaineBase(2024, 3, 5), QStringLiteral("20240305"));
    EXPECT_EQ(KWEDateHeure::ConvertirAnMoJoEnChaineBase(QStringLiteral("2024"), QStringLiteral("3"),
                                                        QStringLiteral("5")),
              QStringLiteral("20240305"));
    // 2023 has no 29 February. This raises EConvertError, not the EKWEException of the text
    // conversions above.
    EXPECT_THROW(KWEDateHeure::ConvertirAnMoJoEnChaineBase(2023, 2, 29), EConvertError);
    EXPECT_THROW(KWEDateHeure::ConvertirAnMoJoEnChaineBase(QStringLiteral("an"), QStringLiteral("3"),
                                                           QStringLiteral("5")),
                 EConvertError);
}

TEST(KWEDateHeureTest, ChaineBaseEnDateTime)
{
    // Empty text means no date and gives 0 without an error.
    EXPECT_EQ(KWEDateHeure::ConvertirChaineDateBaseEnDateTime(QString()), 0.0);
    // 45366 is the number of days from 30 December 1899 to 15 March 2024.
    EXPECT_EQ(KWEDateHeure::ConvertirChaineDateBaseEnDateTime(QStringLiteral("20240315")), 45366.0);
    // Month 02 and day 30 each look plausible and only their combination is impossible; this
    // raises EConvertError, whereas month 13 or day 00 in the table below raise EKWEException.
    EXPECT_THROW(KWEDateHeure::ConvertirChaineDateBaseEnDateTime(QStringLiteral("20240230")),
                 EConvertError);

    const QString fonction = QStringLiteral("KWEDateHeure.ConvertirChaineDateBaseEnDateTime(ChaineDate)");
    // Three different messages are expected: wrong length, characters that are not digits, and
    // numbers out of range. "2024+315" has the right length, but its month part would be "+3",
    // which a lenient integer conversion might accept; it must be refused.
    const struct {
        const char* Texte;
        const char* Details;
    } erreurs[] = {
        {"20241301", "La date donnée est incohérente (\"20241301\")"},
        {"20240300", "La date donnée est incohérente (\"20240300\")"},
        {"2024031", "Le format donné est invalide (\"2024031\")"},
        {"2024AB15", "La date donnée est invalide (\"2024AB15\")"},
        {"2024+315", "La date donnée est invalide (\"2024+315\")"},
    };
    for (const auto& c : erreurs) {
        const EKWEException e = ExceptionLevee(
            [&] { KWEDateHeure::ConvertirChaineDateBaseEnDateTime(QString::fromUtf8(c.Texte)); });
        EXPECT_EQ(e.Fonction(), fonction) << c.Texte;
        EXPECT_EQ(e.Details(), QString::fromUtf8(c.Details)) << c.Texte;
    }
}

TEST(KWEDateHeureTest, ChaineHeureEtDateHeureBaseEnDateTime)
{
    EXPECT_EQ(KWEDateHeure::ConvertirChaineHeureBaseEnDateTime(QString()), 0.0);
    EXPECT_DOUBLE_EQ(KWEDateHeure::ConvertirChaineHeureBaseEnDateTime(QStringLiteral("143005")),
                     H(14, 30, 5));
    EXPECT_DOUBLE_EQ(
        KWEDateHeure::ConvertirChaineDateHeureBaseEnDateTime(QStringLiteral("20240315143005")),
        45366.0 + H(14, 30, 5));

    // Hour 24 is out of range, so the end of a day cannot be written this way. The message speaks
    // of a date although a time was given.
    EXPECT_EQ(ExceptionLevee([] { KWEDateHeure::ConvertirChaineHeureBaseEnDateTime(QStringLiteral("240000")); })
                  .Details(),
              QStringLiteral("La date donnée est incohérente (\"240000\")"));
    // Twelve characters instead of fourteen: the seconds cannot be left out. The error names the
    // combined function and shows the whole text.
    const EKWEException e = ExceptionLevee(
        [] { KWEDateHeure::ConvertirChaineDateHeureBaseEnDateTime(QStringLiteral("202403151430")); });
    EXPECT_EQ(e.Fonction(),
              QStringLiteral("KWEDateHeure.ConvertirChaineDateHeureBaseEnDateTime(ChaineDateHeure)"));
    EXPECT_EQ(e.Details(), QStringLiteral("Le format donné est invalide (\"202403151430\")"));
}

// ---- Durations ----

TEST(KWEDateHeureTest, HeuresDecimalesAvecSecondesSur6000)
{
    // On this scale a second is 1/6000 of an hour, not 1/3600: 1:30:30 is 1 + 30/60 + 30/6000 =
    // 1.505, stored as 15050 ten-thousandths. Values from here must not be mixed with true decimal
    // hours.
    EXPECT_EQ(KWEDateHeure::ConvertirHrsMinSecEnHeuresDec({1, 30, 30}), Currency::FromRaw(15050));
    ExpectHms(KWEDateHeure::ConvertirHeuresDecEnHrsMinSec(Currency::FromRaw(15050)), 1, 30, 30);
    // 1 h 20 is stored as 1.3333: it reads back as 1:20:00.
    ExpectHms(KWEDateHeure::ConvertirHeuresDecEnHrsMinSec(Currency::FromRaw(13333)), 1, 20, 0);
    // A typed 1.11 falls between two minutes on this scale: 6 minutes and "60 seconds", which
    // converts back to 1.11.
    ExpectHms(KWEDateHeure::ConvertirHeuresDecEnHrsMinSec(Currency::FromRaw(11100)), 1, 6, 60);
    EXPECT_EQ(KWEDateHeure::ConvertirHrsMinSecEnHeuresDec({1, 6, 60}), Currency::FromRaw(11100));
    // Negative durations are refused and not converted to a negative time.
    EXPECT_THROW(KWEDateHeure::ConvertirHeuresDecEnHrsMinSec(Currency::FromRaw(-5000)), EKWEException);
}

TEST(KWEDateHeureTest, ChaqueDureeRevientDesHeuresDecimales)
{
    // Minutes are rarely exact with four decimals, so every minute and second is tried to show
    // that rounding never shifts the result. One second is about 1.67 ten-thousandths, which is
    // just enough to keep neighbouring seconds apart.
    for (int h : {0, 1, 37}) {
        for (int m = 0; m < 60; ++m) {
            for (int s = 0; s < 60; ++s) {
                // The casts are needed because brace initialisation does not allow an int variable
                // to be narrowed to uint16_t.
                const TKWEHrsMinSec hms{h, uint16_t(m), uint16_t(s)};
                const TKWEHrsMinSec retour = KWEDateHeure::ConvertirHeuresDecEnHrsMinSec(
                    KWEDateHeure::ConvertirHrsMinSecEnHeuresDec(hms));
                // The fatal form stops at the first wrong duration; otherwise one mistake could
                // report thousands of failures.
                ASSERT_TRUE(retour.Heures == h && retour.Minutes == m && retour.Secondes == s)
                    << h << ":" << m << ":" << s << " -> " << retour.Heures << ":" << retour.Minutes
                    << ":" << retour.Secondes;
            }
        }
    }
}

TEST(KWEDateHeureTest, ChaineEnHrsMinSec)
{
    // A colon selects the hours, minutes and seconds form; without one the text is read as decimal
    // hours, so "1,505" gives 1:30:30 on the 6000 scale. A final colon announces seconds, so
    // "1:30:" fails where "1:30" passes. Hours may exceed 23, since these are durations.
    const struct {
        const char* Chaine;
        bool Ok;
        int H, M, S;
        const char* MsgErr;
    } cas[] = {
        {"1:30", true, 1, 30, 0, ""},
        {"37:30", true, 37, 30, 0, ""},
        {"1:30:30", true, 1, 30, 30, ""},
        {"1,5", true, 1, 30, 0, ""},
        {"1,505", true, 1, 30, 30, ""},
        {"1:75", false, 0, 0, 0, "Les minutes ne sont pas dans la plage 0-59"},
        {"1:30:", false, 0, 0, 0, "Les secondes ne sont pas de forme numérique"},
        {"abc", false, 0, 0, 0,
         "Echec de conversion des heures décimales en heures, minutes et secondes"},
        {"-1,5", false, 0, 0, 0,
         "Echec de conversion des heures décimales en heures, minutes et secondes"},
    };
    for (const auto& c : cas) {
        TKWEHrsMinSec hms;
        // Starts with an old message so that the rows that succeed prove that the function clears
        // it.
        QString msgErr = QStringLiteral("ancien");
        EXPECT_EQ(KWEDateHeure::ConvertirChaineEnHrsMinSec(QString::fromUtf8(c.Chaine), hms, msgErr),
                  c.Ok)
            << c.Chaine;
        EXPECT_EQ(msgErr, QString::fromUtf8(c.MsgErr)) << c.Chaine;
        // The duration is compared only after a success; the zeros in the failing rows are fillers
        // and promise nothing about hms.
        if (c.Ok)
            ExpectHms(hms, c.H, c.M, c.S);
    }
}

TEST(KWEDateHeureTest, ChaineEnHeuresDecimales)
{
    Currency heures;
    QString msgErr;
    // This overload reports failure through its result and msgErr; the one-argument overload used
    // below returns the value and raises on bad text.
    EXPECT_TRUE(KWEDateHeure::ConvertirChaineEnHeuresDec(QStringLiteral("1:30:30"), heures, msgErr));
    EXPECT_EQ(heures, Currency::FromRaw(15050));
    // A quarter of an hour is 0.25, so 2:15 becomes 2.25.
    EXPECT_EQ(KWEDateHeure::ConvertirChaineEnHeuresDec(QStringLiteral("2:15")), Currency::FromRaw(22500));
    const EKWEException e =
        ExceptionLevee([] { KWEDateHeure::ConvertirChaineEnHeuresDec(QStringLiteral("2h15")); });
    EXPECT_EQ(e.Fonction(), QStringLiteral("KWEDateHeure.ConvertirChaineEnHeuresDec(Chaine)"));
    EXPECT_EQ(e.Details(), QStringLiteral("Echec de conversion de la chaine (2h15)"));
}

TEST(KWEDateHeureTest, HrsMinSecEnTexteEtEnDateTime)
{
    EXPECT_EQ(KWEDateHeure::ConvertirHrsMinSecEnChaineHeures({5, 7, 9}, false), QStringLiteral("05:07"));
    EXPECT_EQ(KWEDateHeure::ConvertirHrsMinSecEnChaineHeures({5, 7, 9}, true),
              QStringLiteral("05:07:09"));
    // Two digits is a minimum for the hours, so 123 is written in full.
    EXPECT_EQ(KWEDateHeure::ConvertirHrsMinSecEnChaineHeures({123, 0, 0}, false),
              QStringLiteral("123:00"));

    // One day plus 2:03:04. Whole days are turned into hours when it is read as a duration, giving
    // 26 and not 2.
    const TDateTime vingtSixHeures = 1 + H(2, 3, 4);
    ExpectHms(KWEDateHeure::ConvertirDateTimeEnHrsMinSec(vingtSixHeures), 26, 3, 4);
    EXPECT_EQ(KWEDateHeure::ConvertirDateTimeEnChaineHeures(vingtSixHeures, true),
              QStringLiteral("26:03:04"));
    // Times are binary fractions of a day, so the comparison allows a tiny difference, far below
    // one second.
    EXPECT_NEAR(KWEDateHeure::ConvertirHrsMinSecEnDateTime({26, 3, 4}), vingtSixHeures, 1e-9);
    // Sixty minutes are refused here, although 60 seconds are accepted by the decimal-hours
    // conversion tested above.
    EXPECT_THROW(KWEDateHeure::ConvertirHrsMinSecEnDateTime({1, 60, 0}), EConvertError);
    EXPECT_NEAR(KWEDateHeure::ConvertirChaineHeuresEnDateTime(QStringLiteral("26:03:04")),
                vingtSixHeures, 1e-9);
    EXPECT_EQ(KWEDateHeure::ConvertirDateTimeEnHeuresDec(H(1, 30, 30)), Currency::FromRaw(15050));
    EXPECT_NEAR(KWEDateHeure::ConvertirHeuresDecEnDateTime(Currency::FromRaw(15050)), H(1, 30, 30),
                1e-9);
    EXPECT_THROW(KWEDateHeure::ConvertirChaineHeuresEnHrsMinSec(QStringLiteral("1:-5")), EConvertError);

    // Zero stands for no date and gives an empty text, not 30/12/1899.
    EXPECT_EQ(KWEDateHeure::ConvertirDateTimeEnChaine(0), QString());
    EXPECT_EQ(KWEDateHeure::ConvertirDateTimeEnChaine(45366 + H(14, 30)),
              QStringLiteral("15/03/2024 14:30:00"));
}

TEST(KWEDateHeureTest, PlageHoraire)
{
    // 8:00 to 17:30 is 9.5 hours, stored as 95000.
    EXPECT_EQ(KWEDateHeure::ConvertirPlageHoraireEnNbHeuresDec(H(8, 0), H(17, 30)),
              Currency::FromRaw(95000));
    // An end before the start gives 0; the range is not taken as running past midnight.
    EXPECT_EQ(KWEDateHeure::ConvertirPlageHoraireEnNbHeuresDec(H(17, 30), H(8, 0)), Currency(0));
    EXPECT_EQ(KWEDateHeure::ConvertirPlageHoraireEnNbHeuresDec(H(8, 0), H(8, 0)), Currency(0));
    // Seconds of the difference are not counted: 20 minutes = 0.3333.
    EXPECT_EQ(KWEDateHeure::ConvertirPlageHoraireEnNbHeuresDec(H(8, 0), H(8, 20, 45)),
              Currency::FromRaw(3333));
}

// ---- Validation ----

TEST(KWEDateHeureTest, ValiderChaineHeures)
{
    // Each row fails for one reason. "-1:30" has a numeric hour part and is refused for its sign,
    // with its own message. If seconds are required but absent, they are reported as not numeric,
    // and "1:30:00" without the flag is refused even though its seconds are zero.
    const struct {
        const char* Chaine;
        bool AvecSecondes;
        const char* MsgErr;   // "" = valid
    } cas[] = {
        {"37:30", false, ""},
        {"1:30:15", true, ""},
        {"0930", false, "Le format n'est pas valide"},
        {"a:30", false, "Les heures ne sont pas de forme numérique"},
        {"-1:30", false, "Les heures sont négatives"},
        {"1:3a", false, "Les minutes ne sont pas de forme numérique"},
        {"1:60", false, "Les minutes ne sont pas dans la plage 0-59"},
        {"1:30:00", false, "Il ne doit pas y avoir de secondes"},
        {"1:30", true, "Les secondes ne sont pas de forme numérique"},
        {"1:30:60", true, "Les secondes ne sont pas dans la plage 0-59"},
    };
    for (const auto& c : cas) {
        QString msgErr;
        // The first character is the terminator when the expected message is empty, which marks
        // the row as valid.
        const bool attendu = *c.MsgErr == 0;
        EXPECT_EQ(KWEDateHeure::ValiderChaineHeures(QString::fromUtf8(c.Chaine), c.AvecSecondes, msgErr),
                  attendu)
            << c.Chaine;
        EXPECT_EQ(msgErr, QString::fromUtf8(c.MsgErr)) << c.Chaine;
    }
}

TEST(KWEDateHeureTest, ValiderChaineHeureDuJour)
{
    // A time of day is stricter than a duration: the hours need two digits, so "9:30" fails on its
    // length, and 23 is the highest hour.
    const struct {
        const char* Chaine;
        bool AvecSecondes;
        const char* MsgErr;
    } cas[] = {
        {"23:59", false, ""},
        {"23:59:59", true, ""},
        {"24:00", false, "Les heures dépassent 23 heures"},
        {"9:30", false, "La taille est invalide"},
        {"09:75", false, "Les minutes ne sont pas dans la plage 0-59"},
    };
    for (const auto& c : cas) {
        QString msgErr;
        EXPECT_EQ(KWEDateHeure::ValiderChaineHeure(QString::fromUtf8(c.Chaine), c.AvecSecondes, msgErr),
                  *c.MsgErr == 0)
            << c.Chaine;
        EXPECT_EQ(msgErr, QString::fromUtf8(c.MsgErr)) << c.Chaine;
    }
    // The accepted forms match those of ConvertirChaineEnHrsMinSec above, decimal hours included.
    EXPECT_TRUE(KWEDateHeure::EstUneDureeEnHeures(QStringLiteral("37:30")));
    EXPECT_TRUE(KWEDateHeure::EstUneDureeEnHeures(QStringLiteral("1:30:30")));
    EXPECT_TRUE(KWEDateHeure::EstUneDureeEnHeures(QStringLiteral("1,5")));
    EXPECT_FALSE(KWEDateHeure::EstUneDureeEnHeures(QStringLiteral("1:75")));
    EXPECT_FALSE(KWEDateHeure::EstUneDureeEnHeures(QStringLiteral("abc")));
}

TEST(KWEDateHeureTest, NettoyerChaineHeure)
{
    // An odd number of digits gets a leading zero: "930" reads as 0930, then 09:30, and "93015" as
    // 09:30:15. The flag adds missing seconds, but leaving it off does not remove typed ones, as
    // "123456" shows. The result is not necessarily a valid time, since "12" comes back unchanged,
    // so it still has to be validated.
    const struct {
        const char* Chaine;
        bool AvecSecondes;
        const char* Attendu;
    } cas[] = {
        {"930", false, "09:30"},       {"9:30", true, "09:30:00"},    {"", false, "00:00"},
        {"", true, "00:00:00"},        {"9 30", false, "09:30"},      {"1230", true, "12:30:00"},
        {"93015", true, "09:30:15"},   {"9:30:15", true, "09:30:15"}, {"9:30", false, "09:30"},
        {"123456", false, "12:34:56"}, {"12", false, "12"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(KWEDateHeure::NettoyerChaineHeure(QString::fromUtf8(c.Chaine), c.AvecSecondes),
                  QString::fromUtf8(c.Attendu))
            << c.Chaine;
}

TEST(KWEDateHeureTest, VerifDate)
{
    EXPECT_TRUE(KWEDateHeure::VerifDate(QStringLiteral("29/02/2024")));
    EXPECT_FALSE(KWEDateHeure::VerifDate(QStringLiteral("29/02/2023")));
    // Text that is no date gives false and does not raise.
    EXPECT_FALSE(KWEDateHeure::VerifDate(QStringLiteral("demain")));
    EXPECT_TRUE(KWEDateHeure::VerifDate(2024, 2, 29));
    EXPECT_FALSE(KWEDateHeure::VerifDate(2023, 2, 29));
    EXPECT_FALSE(KWEDateHeure::VerifDate(2023, 13, 1));
}

// ---- Weeks ----

TEST(KWEDateHeureTest, JoursDeLaSemaine)
{
    // The input numbers days from Sunday = 1 and the output from Monday = 1, which amounts to (n +
    // 5) mod 7 + 1: 1 gives 7, 2 gives 1 and 7 gives 6.
    EXPECT_EQ(KWEDateHeure::ConvertirDayOfWeekVersNumJourSem(1), 7);
    EXPECT_EQ(KWEDateHeure::ConvertirDayOfWeekVersNumJourSem(2), 1);
    EXPECT_EQ(KWEDateHeure::ConvertirDayOfWeekVersNumJourSem(7), 6);

    // A Friday at 14:00. The week starts 4 days earlier and ends 2 days later, and both results
    // keep the time of day, so they are not midnight bounds.
    const TDateTime vendredi = D(2024, 3, 15) + H(14, 0);
    EXPECT_EQ(KWEDateHeure::ObtenirNumJourSemaine(vendredi), 5);
    EXPECT_DOUBLE_EQ(KWEDateHeure::ObtenirDateDebutSemaine(vendredi), D(2024, 3, 11) + H(14, 0));
    EXPECT_DOUBLE_EQ(KWEDateHeure::ObtenirDateFinSemaine(vendredi), D(2024, 3, 17) + H(14, 0));
    EXPECT_EQ(KWEDateHeure::ObtenirNumJourSemaine(D(2024, 3, 17)), 7);

    EXPECT_EQ(KWEDateHeure::ObtenirNomJourDepuisNum(1), QStringLiteral("lundi"));
    EXPECT_EQ(KWEDateHeure::ObtenirNomJourDepuisNum(6), QStringLiteral("samedi"));
    EXPECT_EQ(KWEDateHeure::ObtenirNomJourDepuisNum(7), QStringLiteral("dimanche"));
    // Numbers outside 1 to 7 give an empty name and no error.
    EXPECT_EQ(KWEDateHeure::ObtenirNomJourDepuisNum(0), QString());
    EXPECT_EQ(KWEDateHeure::ObtenirNomJourDepuisNum(8), QString());
}

TEST(KWEDateHeureTest, JoursOuvres)
{
    EXPECT_TRUE(KWEDateHeure::EstJourOuvre(D(2024, 3, 15)));
    EXPECT_FALSE(KWEDateHeure::EstJourOuvre(D(2024, 3, 16)));
    EXPECT_FALSE(KWEDateHeure::EstJourOuvre(D(2024, 3, 17)));
    // Saturday 2 March 2024 to Monday 4 March: the Monday only, in either order.
    EXPECT_EQ(KWEDateHeure::NombreJoursOuvres(D(2024, 3, 2), D(2024, 3, 4)), 1);
    EXPECT_EQ(KWEDateHeure::NombreJoursOuvres(D(2024, 3, 4), D(2024, 3, 2)), 1);
    // Both ends count: two full weeks from Monday to Friday make 10.
    EXPECT_EQ(KWEDateHeure::NombreJoursOuvres(D(2024, 3, 4), D(2024, 3, 15)), 10);
    EXPECT_EQ(KWEDateHeure::NombreJoursOuvres(D(2024, 3, 16), D(2024, 3, 16)), 0);
}

// ---- Periods ----

TEST(KWEDateHeureTest, TaillePeriodeEn360Jours)
{
    // Months count 30 days and both ends are included: 11 × 30 + 29 + 1 = 360. Day 31 is not
    // brought back to 30, hence 361 on the next line.
    EXPECT_EQ(KWEDateHeure::TaillePeriode(D(2024, 1, 1), D(2024, 12, 30)), 360);
    EXPECT_EQ(KWEDateHeure::TaillePeriode(D(2024, 1, 1), D(2024, 12, 31)), 361);
    // Equal dates give 0, although counting both ends would give 1.
    EXPECT_EQ(KWEDateHeure::TaillePeriode(D(2024, 1, 1), D(2024, 1, 1)), 0);
    EXPECT_EQ(KWEDateHeure::TaillePeriode(D(2023, 7, 1), D(2024, 6, 30)), 360);
    EXPECT_EQ(KWEDateHeure::NbMoisPeriode(D(2024, 1, 1), D(2024, 12, 31)), 12);
    // Half a month is rounded up; rounding halves to the even number would give 0. With 14 days,
    // 14/30 is below a half and gives 0.
    EXPECT_EQ(KWEDateHeure::NbMoisPeriode(D(2024, 1, 1), D(2024, 1, 15)), 1);   // 15/30 = 0.5
    EXPECT_EQ(KWEDateHeure::NbMoisPeriode(D(2024, 1, 1), D(2024, 1, 14)), 0);
}

TEST(KWEDateHeureTest, NbJoursEnMoisDe30Jours)
{
    // The last day of February counts as day 30, so January and February make 60.
    EXPECT_EQ(KWEDateHeure::NbJours(D(2023, 1, 1), D(2023, 2, 28)), 60);
    EXPECT_EQ(KWEDateHeure::NbJours(D(2024, 1, 1), D(2024, 1, 31)), 30);
    EXPECT_EQ(KWEDateHeure::NbJours(D(2024, 1, 15), D(2024, 2, 14)), 30);
    // 29 February as a start is also taken as day 30, and 31 March as day 30: 30 + 0 + 1 = 31.
    EXPECT_EQ(KWEDateHeure::NbJours(D(2024, 2, 29), D(2024, 3, 31)), 31);
    // Only the calendar months are compared, not the days: November to February is 3, although
    // less than three full months have passed. The next line shows that the order of the dates
    // does not matter.
    EXPECT_EQ(KWEDateHeure::DifferenceMois(D(2023, 11, 15), D(2024, 2, 2)), 3);
    EXPECT_EQ(KWEDateHeure::DifferenceMois(D(2024, 2, 2), D(2023, 11, 15)), 3);
    EXPECT_EQ(KWEDateHeure::DifferenceMois(D(2024, 2, 1), D(2024, 2, 29)), 0);
}

TEST(KWEDateHeureTest, PasDeMoisQuiGardentLaFinDeMois)
{
    // A date on the last day of its month lands on the last day of the target month, so 30 April
    // plus one gives 31 May. 30 May is not a last day and simply keeps its number. The time of day
    // is kept, and a step of 0 changes nothing.
    const struct {
        TDateTime De;
        int Mois;
        TDateTime Attendu;
    } cas[] = {
        {D(2024, 4, 30), 1, D(2024, 5, 31)},
        {D(2024, 1, 15), 1, D(2024, 2, 15)},
        {D(2024, 1, 31), 1, D(2024, 2, 29)},
        {D(2023, 1, 31), 1, D(2023, 2, 28)},
        {D(2023, 2, 28), 1, D(2023, 3, 31)},
        {D(2024, 3, 31), -1, D(2024, 2, 29)},
        {D(2024, 5, 30), -1, D(2024, 4, 30)},
        {D(2024, 4, 30) + H(10, 0), 1, D(2024, 5, 31) + H(10, 0)},
        {D(2024, 4, 30) + H(10, 0), 0, D(2024, 4, 30) + H(10, 0)},
    };
    for (const auto& c : cas)
        EXPECT_DOUBLE_EQ(KWEDateHeure::DatePlusNMois(c.De, c.Mois), c.Attendu)
            << FormatDateTime(QStringLiteral("dd/mm/yyyy"), c.De).toStdString() << " + " << c.Mois;

    // Unlike the month step, this one drops the time: 14:00 is gone from the result.
    EXPECT_DOUBLE_EQ(KWEDateHeure::DatePlusNJour(D(2024, 3, 15) + H(14, 0), 3), D(2024, 3, 18));
    EXPECT_DOUBLE_EQ(KWEDateHeure::DatePlusNAnnee(D(2024, 2, 29), 1), D(2025, 2, 28));
    // The end-of-month rule holds for years too: 28 February 2023 is a last day, so it becomes 29
    // February 2024.
    EXPECT_DOUBLE_EQ(KWEDateHeure::DatePlusNAnnee(D(2023, 2, 28), 1), D(2024, 2, 29));
    // With true the result is the last day of a one-year period, the day before the anniversary;
    // with false, on the next line, it is the anniversary itself.
    EXPECT_DOUBLE_EQ(KWEDateHeure::DatePlusUnAn(D(2024, 1, 1), true), D(2024, 12, 31));
    EXPECT_DOUBLE_EQ(KWEDateHeure::DatePlusUnAn(D(2023, 3, 1), false), D(2024, 3, 1));
    // A year ending on 28 February 2025 began on 1 March 2024.
    EXPECT_DOUBLE_EQ(KWEDateHeure::DateMoinsUnAn(D(2025, 2, 28), true), D(2024, 3, 1));
    EXPECT_DOUBLE_EQ(KWEDateHeure::DateMoinsUnAn(D(2024, 6, 30), false), D(2023, 6, 30));
}

TEST(KWEDateHeureTest, JoursDuMois)
{
    EXPECT_EQ(KWEDateHeure::NbJoursMois(2, 2024), 29);
    EXPECT_EQ(KWEDateHeure::NbJoursMois(2, 2023), 28);
    // A century is a leap year only when divisible by 400, so 1900 has 28 days in February and
    // 2000 has 29.
    EXPECT_EQ(KWEDateHeure::NbJoursMois(2, 1900), 28);
    EXPECT_EQ(KWEDateHeure::NbJoursMois(2, 2000), 29);
    EXPECT_EQ(KWEDateHeure::NbJoursMois(4, 2024), 30);
    EXPECT_EQ(KWEDateHeure::NbJoursMois(12, 2024), 31);
    // Months outside 1 to 12 raise an error, so a caller cannot receive a length for a month that
    // does not exist.
    EXPECT_THROW(KWEDateHeure::NbJoursMois(13, 2024), ERangeError);
    EXPECT_THROW(KWEDateHeure::NbJoursMois(0, 2024), ERangeError);
    // A day beyond the end of the month is lowered to its last day, 31 to 29 here; a day that
    // exists is returned as it is.
    EXPECT_EQ(KWEDateHeure::TestJour(31, 2, 2024), 29);
    EXPECT_EQ(KWEDateHeure::TestJour(15, 2, 2024), 15);
}

TEST(KWEDateHeureTest, MillisecondesDepuis1970)
{
    EXPECT_EQ(KWEDateHeure::CompterNbMillisecondesDepuis1Janvier1970(D(1970, 1, 1)), 0);
    // A moment before 1970 gives 0, not a negative count, so it cannot be told from the start of
    // 1970 itself.
    EXPECT_EQ(KWEDateHeure::CompterNbMillisecondesDepuis1Janvier1970(D(1969, 12, 31) + H(23, 59)), 0);
    // One full day is 86,400,000 ms, and 1.5 seconds add 1,500; the milliseconds are not lost.
    EXPECT_EQ(KWEDateHeure::CompterNbMillisecondesDepuis1Janvier1970(
                  D(1970, 1, 2) + EncodeTime(0, 0, 1, 500)),
              86401500);
    // 1 January 2024 is 19723 days after 1 January 1970.
    EXPECT_GT(KWEDateHeure::CompterNbMillisecondesDepuis1Janvier1970(), 19723LL * 86400000);
}

TEST(KWEDateHeureTest, PeriodeGardeDebutEtFin)
{
    const TPeriode p = TPeriode::Create(D(2024, 1, 1), D(2024, 12, 31));
    EXPECT_EQ(p.Deb, D(2024, 1, 1));
    EXPECT_EQ(p.Fin, D(2024, 12, 31));
}

} // namespace

namespace {

// One row per year to check. googletest accepts only letters, digits and underscores in the names
// of parameterised cases, and they must differ within a suite.
struct CasPaquesKWEDateHeure {
    const char* Nom;
    int Annee;
    QDate Paques;
};
KWE_CAS_NOMME(CasPaquesKWEDateHeure, Nom)

// Easter Sundays of the ecclesiastical tables: the earliest (22 March is never reached in this
// range, 23 March 2008 is), a late one (25 April 2038), a century year (2000).
const CasPaquesKWEDateHeure KCasPaquesKWEDateHeure[] = {
    {"Y2008", 2008, QDate(2008, 3, 23)}, {"Y2019", 2019, QDate(2019, 4, 21)}, {"Y2000", 2000, QDate(2000, 4, 23)},
    {"Y2024", 2024, QDate(2024, 3, 31)}, {"Y2025", 2025, QDate(2025, 4, 20)}, {"Y2026", 2026, QDate(2026, 4, 5)},
    {"Y2038", 2038, QDate(2038, 4, 25)}};

// Adds nothing to the base; it only ties the row type to GetParam(), so each year runs as its own
// test and a wrong one does not hide the others.
class PaquesKWEDateHeure : public ::testing::TestWithParam<CasPaquesKWEDateHeure> {};

TEST_P(PaquesKWEDateHeure, EasterSundayOfTheYear)
{
    // Compared as calendar dates, so the expected values can be read directly in the table instead
    // of as day numbers.
    EXPECT_EQ(DateTimeToQDate(KWEDateHeure::ObtenirDatePaques(GetParam().Annee)), GetParam().Paques);
}

// The last argument generates the name of each case, so a failure shows a readable name instead of
// a row index.
INSTANTIATE_TEST_SUITE_P(Cas, PaquesKWEDateHeure, ::testing::ValuesIn(KCasPaquesKWEDateHeure), kwetest::NomDuCas());

}   // namespace
