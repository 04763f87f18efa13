// Stands for the runtime's process-wide format settings. The values are the French ones, set in
// code: the machine's locale (LANG, LC_*) is never read. Tests may swap the object with
// ScopedFormatSettings.
#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QChar(0x00A0);   // no-break space
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QChar ListSeparator = QLatin1Char(';');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd d mmmm yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QString CurrencyString = QStringLiteral("€");
    int CurrencyFormat = 3;      // "1 € " after the amount, with a blank
    int NegCurrFormat = 8;       // "-1 €"
    int CurrencyDecimals = 2;
    int TwoDigitYearCenturyWindow = 50;
    QStringList ShortMonthNames;  // "janv.", "févr.", ... (index 0 = January)
    QStringList LongMonthNames;   // "janvier", ...
    QStringList ShortDayNames;    // "dim.", "lun.", ... (index 0 = Sunday)
    QStringList LongDayNames;     // "dimanche", ...

    // The French settings this system runs with.
    static TFormatSettings French();
};

// The process-wide settings (initialised with TFormatSettings::French()).
TFormatSettings& FormatSettings();

// Replaces the process-wide settings for a scope (tests).
class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(const TFormatSettings& s);
    ~ScopedFormatSettings();
    ScopedFormatSettings(const ScopedFormatSettings&) = delete;
    ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
    TFormatSettings FSaved;
};
