// The process-wide French format settings. Every value is set here in code: the machine's locale
// (LANG, LC_*, QLocale::system()) is never read.
#include "platform/rtl/FormatSettings.h"

// Builds the French settings and keeps the one mutable instance that the whole process shares.
// Formatting code reads that instance through a reference, and a scope object can overwrite it and
// later put the earlier values back.
TFormatSettings TFormatSettings::French()
{
    TFormatSettings s;   // separators and formats: the member initialisers are the French ones
    s.ShortMonthNames = QStringList{
        QStringLiteral("janv."), QStringLiteral("févr."), QStringLiteral("mars"),
        QStringLiteral("avr."),  QStringLiteral("mai"),   QStringLiteral("juin"),
        QStringLiteral("juil."), QStringLiteral("août"),  QStringLiteral("sept."),
        QStringLiteral("oct."),  QStringLiteral("nov."),  QStringLiteral("déc.")};
    s.LongMonthNames = QStringList{
        QStringLiteral("janvier"), QStringLiteral("février"),  QStringLiteral("mars"),
        QStringLiteral("avril"),   QStringLiteral("mai"),      QStringLiteral("juin"),
        QStringLiteral("juillet"), QStringLiteral("août"),     QStringLiteral("septembre"),
        QStringLiteral("octobre"), QStringLiteral("novembre"), QStringLiteral("décembre")};
    // Sunday comes first, so "dim." is at index 0 and "sam." at 6; LongDayNames must keep the same
    // order.
    s.ShortDayNames = QStringList{
        QStringLiteral("dim."), QStringLiteral("lun."), QStringLiteral("mar."),
        QStringLiteral("mer."), QStringLiteral("jeu."), QStringLiteral("ven."),
        QStringLiteral("sam.")};
    s.LongDayNames = QStringList{
        QStringLiteral("dimanche"), QStringLiteral("lundi"),    QStringLiteral("mardi"),
        QStringLiteral("mercredi"), QStringLiteral("jeudi"),    QStringLiteral("vendredi"),
        QStringLiteral("samedi")};
    return s;
}

// Built on the first call, so static initialisers elsewhere can already use it. Callers get the
// object itself: a change shows in later reads.
TFormatSettings& FormatSettings()
{
    static TFormatSettings settings = TFormatSettings::French();
    return settings;
}

// FSaved is copied before the body overwrites the settings; s is copied too and need not outlive
// the scope.
ScopedFormatSettings::ScopedFormatSettings(const TFormatSettings& s) : FSaved(FormatSettings())
{
    FormatSettings() = s;
}

// Also undoes direct changes made during the scope. Nested scopes must end in reverse order, or an
// outer scope's values come back last.
ScopedFormatSettings::~ScopedFormatSettings()
{
    FormatSettings() = FSaved;
}
