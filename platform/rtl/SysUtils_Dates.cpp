// Date and time text conversions of SysUtils.h: the runtime's FormatDateTime pattern language
// and its StrToDate / StrToTime scanners, with the process format settings.
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

namespace {

// Formats a TDateTime through a pattern and reads dates and times back from text, both driven by
// the process format settings. Formatting decodes the value once into parts, then walks the
// pattern token by token; a token that stands for a settings format calls the walker again one
// level deeper. Reading moves one scanner with a single position over the text, and its caller
// checks that nothing is left. The Try functions write their result only on success; the StrTo
// functions wrap them and raise EConvertError or, in StrToDateDef, return the default.
void AppendNumber(QString& out, int value, int minDigits)
{
    QString s = QString::number(value);
    if (s.size() < minDigits)
        out.append(QString(minDigits - s.size(), QLatin1Char('0')));
    out.append(s);
}

inline char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool StartsWithCI(const QString& s, qsizetype i, QLatin1String what)
{
    return QStringView(s).mid(i).startsWith(what, Qt::CaseInsensitive);
}

// The runtime's 12-hour test for an hour at position i: it looks forward to the next "a"
// outside quotes (an am/pm specifier or not) and stops at the next hour.
bool UsesTwelveHourClock(const QString& f, qsizetype i)
{
    // In "hh:nn am/pm" the scan meets the "a" and answers true; in "hh:nn, hh am/pm" the second
    // hour ends it first with false. An unclosed quote runs to the end and also gives false.
    const qsizetype n = f.size();
    for (; i < n; ++i) {
        const QChar c = f.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            ++i;
            while (i < n && f.at(i) != c)
                ++i;
        } else if (c == QLatin1Char('a') || c == QLatin1Char('A')) {
            return StartsWithCI(f, i, QLatin1String("am/pm")) || StartsWithCI(f, i, QLatin1String("a/p"))
                   || StartsWithCI(f, i, QLatin1String("ampm"));
        } else if (c == QLatin1Char('h') || c == QLatin1Char('H')) {
            return false;
        }
    }
    return false;
}

struct TDateParts {
    int Year, Month, Day, Hour, Min, Sec, MSec, DayOfWeek;
    bool HasTime() const { return Hour != 0 || Min != 0 || Sec != 0 || MSec != 0; }
};

// level counts nested formats. Tokens that expand to a settings format recurse only below level 2,
// so a ShortDateFormat that itself holds "ddddd" stops after two expansions instead of recursing
// without end. lastToken and twelveHour are local, so each nested format starts afresh.
void AppendFormat(QString& out, const QString& f, const TDateParts& p, int level)
{
    const TFormatSettings& fs = FormatSettings();
    const qsizetype n = f.size();
    char16_t lastToken = 0;
    bool twelveHour = false;
    qsizetype i = 0;
    while (i < n) {
        const QChar starter = f.at(i);
        char16_t token = UpperAscii(starter.unicode());
        if (token >= u'A' && token <= u'Z') {
            // In "hh:mm" the "m" run follows the hour and is read as minutes. Separators and
            // quoted text leave lastToken alone, but another letter in between turns "m" back into
            // the month.
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        // Measures a run of one letter, in either case, and moves i past it. The cases that call
        // it rely on this step to advance the outer loop.
        auto countRun = [&](char16_t upper) {
            qsizetype j = i;
            while (j < n && UpperAscii(f.at(j).unicode()) == upper)
                ++j;
            const int count = int(j - i);
            i = j;
            return count;
        };
        switch (token) {
        case u'Y': {
            const int count = countRun(u'Y');
            if (count <= 2)
                AppendNumber(out, p.Year % 100, 2);
            else
                AppendNumber(out, p.Year, 4);
            break;
        }
        case u'M': {
            const int count = countRun(u'M');
            // Keeps the index into the month names within 0 to 11; the numeric forms print p.Month
            // as it is.
            const int m = std::clamp(p.Month, 1, 12) - 1;
            if (count == 1)
                AppendNumber(out, p.Month, 1);
            else if (count == 2)
                AppendNumber(out, p.Month, 2);
            else if (count == 3)
                out.append(fs.ShortMonthNames.value(m));
            else
                out.append(fs.LongMonthNames.value(m));
            break;
        }
        case u'N': {
            // "n" or an "m" that follows an hour
            const char16_t run = UpperAscii(starter.unicode());
            // The run is counted on the letter really in the pattern. Counting "N" when the token
            // came from an "m" would give a zero run, and i would not advance.
            const int count = countRun(run);
            AppendNumber(out, p.Min, count == 1 ? 1 : 2);
            break;
        }
        case u'D': {
            const int count = countRun(u'D');
            switch (count) {
            case 1: AppendNumber(out, p.Day, 1); break;
            case 2: AppendNumber(out, p.Day, 2); break;
            case 3: out.append(fs.ShortDayNames.value(p.DayOfWeek - 1)); break;
            case 4: out.append(fs.LongDayNames.value(p.DayOfWeek - 1)); break;
            case 5:
                if (level < 2)
                    AppendFormat(out, fs.ShortDateFormat, p, level + 1);
                break;
            default:
                if (level < 2)
                    AppendFormat(out, fs.LongDateFormat, p, level + 1);
                break;
            }
            break;
        }
        case u'H': {
            const int count = countRun(u'H');
            // i already stands after the hour run, so the look-ahead does not stop at the very
            // hour it is asked about.
            if (!twelveHour)
                twelveHour = UsesTwelveHourClock(f, i);   // sticky once set, as the runtime
            int h = p.Hour;
            if (twelveHour) {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            AppendNumber(out, h, count == 1 ? 1 : 2);
            break;
        }
        case u'S': {
            const int count = countRun(u'S');
            AppendNumber(out, p.Sec, count == 1 ? 1 : 2);
            break;
        }
        case u'Z': {
            const int count = countRun(u'Z');
            AppendNumber(out, p.MSec, count == 1 ? 1 : 3);
            break;
        }
        case u'T': {
            const int count = countRun(u'T');
            if (level < 2)
                AppendFormat(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p,
                             level + 1);
            break;
        }
        case u'C': {
            countRun(u'C');
            if (level < 2) {
                AppendFormat(out, fs.ShortDateFormat, p, level + 1);
                if (p.HasTime()) {
                    out.append(QLatin1Char(' '));
                    AppendFormat(out, fs.LongTimeFormat, p, level + 1);
                }
            }
            break;
        }
        case u'A': {
            const bool pm = p.Hour >= 12;
            if (StartsWithCI(f, i, QLatin1String("am/pm"))) {
                // The letters come from the pattern, so their case is kept: at 15 h "AM/PM" writes
                // "PM" and "am/pm" writes "pm". "a/p" does the same with one letter, while "ampm"
                // takes the texts of the settings.
                out.append(f.mid(pm ? i + 3 : i, 2));
                i += 5;
            } else if (StartsWithCI(f, i, QLatin1String("a/p"))) {
                out.append(f.at(pm ? i + 2 : i));
                i += 3;
            } else if (StartsWithCI(f, i, QLatin1String("ampm"))) {
                out.append(pm ? fs.TimePMString : fs.TimeAMString);
                i += 4;
            } else {
                out.append(starter);
                ++i;
            }
            break;
        }
        case u'/':
            if (!fs.DateSeparator.isNull())
                out.append(fs.DateSeparator);
            ++i;
            break;
        case u':':
            if (!fs.TimeSeparator.isNull())
                out.append(fs.TimeSeparator);
            ++i;
            break;
        case u'"':
        case u'\'': {
            ++i;
            // Quoted text is copied as it stands up to the same quote character. An unclosed quote
            // takes the rest of the pattern.
            while (i < n && f.at(i) != starter)
                out.append(f.at(i++));
            if (i < n)
                ++i;
            break;
        }
        default:
            out.append(starter);
            ++i;
            break;
        }
    }
}

// ---------------------------------------------------------------- scanning
struct TScanner {
    const QString& S;
    qsizetype Pos = 0;

    void Blanks()
    {
        while (Pos < S.size() && S.at(Pos) == QLatin1Char(' '))
            ++Pos;
    }
    bool AtEnd() const { return Pos >= S.size(); }
    // Up to 4 digits (the runtime stops once the number reaches 1000).
    bool Number(int& value, int& length)
    {
        Blanks();
        qsizetype i = Pos;
        int v = 0;
        while (i < S.size() && S.at(i) >= QLatin1Char('0') && S.at(i) <= QLatin1Char('9')
               && v < 1000) {
            v = v * 10 + (S.at(i).unicode() - u'0');
            ++i;
        }
        if (i == Pos)
            return false;
        // The length counts leading zeros, which lets ScanDate tell the year "0005", taken as
        // written, from "05", which goes through the century window.
        length = int(i - Pos);
        value = v;
        Pos = i;
        return true;
    }
    bool Char(QChar c)
    {
        Blanks();
        if (Pos < S.size() && S.at(Pos) == c) {
            ++Pos;
            return true;
        }
        return false;
    }
    bool String(const QString& what)
    {
        Blanks();
        // An empty text would match at every position, so an empty AM text in the settings would
        // mark each time as morning.
        if (what.isEmpty())
            return false;
        if (QStringView(S).mid(Pos).startsWith(what, Qt::CaseInsensitive)) {
            Pos += what.size();
            return true;
        }
        return false;
    }
};

enum TDateOrder { doMDY, doDMY, doYMD };

// The first e, y, m or d in the short date format settles the order: "dd/mm/yyyy" gives doDMY,
// "yyyy-mm-dd" gives doYMD. A format with none of them counts as day first.
TDateOrder DateOrder(const QString& format)
{
    for (QChar c : format) {
        switch (UpperAscii(c.unicode())) {
        case u'E': case u'Y': return doYMD;
        case u'M': return doMDY;
        case u'D': return doDMY;
        default: break;
        }
    }
    return doDMY;
}

bool ScanDate(TScanner& sc, TDateTime& date)
{
    const TFormatSettings& fs = FormatSettings();
    const TDateOrder order = DateOrder(fs.ShortDateFormat);
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    if (!(sc.Number(n1, l1) && sc.Char(fs.DateSeparator) && sc.Number(n2, l2)))
        return false;
    int y, m, d;
    if (sc.Char(fs.DateSeparator)) {
        if (!sc.Number(n3, l3))
            return false;
        switch (order) {
        case doMDY: y = n3; m = n1; d = n2; break;
        case doDMY: y = n3; m = n2; d = n1; break;
        default:    y = n1; m = n2; d = n3; l3 = l1; break;
        }
        if (l3 <= 2) {
            // With a window of 50 in 2020, window is 1970: "75" becomes 1975, while "30" becomes
            // 1930, falls before 1970 and moves on to 2030. A window of 0 puts the year in the
            // current century.
            int window = QDate::currentDate().year() - fs.TwoDigitYearCenturyWindow;
            y += window / 100 * 100;
            if (fs.TwoDigitYearCenturyWindow > 0 && y < window)
                y += 100;
        }
    } else {
        y = QDate::currentDate().year();
        // With only two numbers, the year-first order reads them as month then day, like doMDY.
        if (order == doDMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    sc.Blanks();
    return TryEncodeDate(y, m, d, date);
}

bool ScanTime(TScanner& sc, TDateTime& time)
{
    const TFormatSettings& fs = FormatSettings();
    // -1 means that no AM or PM mark was seen. The mark may stand before the time or, if none was
    // found there, after it; the settings texts are tried before the plain ones.
    int baseHour = -1;
    if (sc.String(fs.TimeAMString) || sc.String(QStringLiteral("AM")))
        baseHour = 0;
    else if (sc.String(fs.TimePMString) || sc.String(QStringLiteral("PM")))
        baseHour = 12;
    int hour, min = 0, sec = 0, msec = 0, len;
    if (!sc.Number(hour, len))
        return false;
    if (sc.Char(fs.TimeSeparator)) {
        if (!sc.Number(min, len))
            return false;
        if (sc.Char(fs.TimeSeparator)) {
            if (!sc.Number(sec, len))
                return false;
            // The digits after the decimal separator are a whole number of milliseconds: ",5" is 5
            // ms and ",500" is 500 ms.
            if (sc.Char(fs.DecimalSeparator))
                if (!sc.Number(msec, len))
                    return false;
        }
    }
    if (baseHour < 0) {
        if (sc.String(fs.TimeAMString) || sc.String(QStringLiteral("AM")))
            baseHour = 0;
        else if (sc.String(fs.TimePMString) || sc.String(QStringLiteral("PM")))
            baseHour = 12;
    }
    if (baseHour >= 0) {
        // With a mark the hour must be 1 to 12. 12 becomes 0 before baseHour is added, so "12:30
        // AM" is 0:30 and "12:30 PM" stays 12:30.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    sc.Blanks();
    return TryEncodeTime(hour, min, sec, msec, time);
}

TDateParts Parts(TDateTime dt)
{
    TDateParts p{};
    DecodeDateTime(dt, p.Year, p.Month, p.Day, p.Hour, p.Min, p.Sec, p.MSec);
    p.DayOfWeek = DayOfWeek(dt);
    return p;
}

} // namespace

QString FormatDateTime(const QString& pattern, TDateTime dt)
{
    QString out;
    AppendFormat(out, pattern.isEmpty() ? QStringLiteral("c") : pattern, Parts(dt), 0);
    return out;
}

QString DateToStr(TDateTime dt)
{
    return FormatDateTime(FormatSettings().ShortDateFormat, dt);
}

QString TimeToStr(TDateTime dt)
{
    return FormatDateTime(FormatSettings().LongTimeFormat, dt);
}

QString DateTimeToStr(TDateTime dt)
{
    return FormatDateTime(QStringLiteral("c"), dt);
}

bool TryStrToDate(const QString& s, TDateTime& value)
{
    TScanner sc{s};
    TDateTime d;
    // Text left after the date is refused here, while TryStrToDateTime goes on to read it as a
    // time.
    if (!ScanDate(sc, d) || !sc.AtEnd())
        return false;
    value = d;
    return true;
}

TDateTime StrToDate(const QString& s)
{
    TDateTime d;
    if (!TryStrToDate(s, d))
        throw EConvertError(QStringLiteral("'%1' n'est pas une date correcte").arg(s));
    return d;
}

TDateTime StrToDateDef(const QString& s, TDateTime def)
{
    TDateTime d;
    return TryStrToDate(s, d) ? d : def;
}

bool TryStrToTime(const QString& s, TDateTime& value)
{
    TScanner sc{s};
    TDateTime t;
    if (!ScanTime(sc, t) || !sc.AtEnd())
        return false;
    value = t;
    return true;
}

TDateTime StrToTime(const QString& s)
{
    TDateTime t;
    if (!TryStrToTime(s, t))
        throw EConvertError(QStringLiteral("'%1' n'est pas une heure correcte").arg(s));
    return t;
}

bool TryStrToDateTime(const QString& s, TDateTime& value)
{
    TScanner sc{s};
    TDateTime d = 0, t = 0;
    // If the date or what follows it fails, the whole text is tried again from its start as a time
    // alone, so "12:30" is accepted.
    if (ScanDate(sc, d) && (sc.AtEnd() || (ScanTime(sc, t) && sc.AtEnd()))) {
        // In a negative TDateTime the whole part is the day and the size of the fraction is the
        // time, so the time moves away from zero: day -1 at 06:00 is -1 - 0.25 = -1.25.
        value = d >= 0 ? d + t : d - t;
        return true;
    }
    return TryStrToTime(s, value);
}

TDateTime StrToDateTime(const QString& s)
{
    TDateTime v;
    if (!TryStrToDateTime(s, v))
        throw EConvertError(QStringLiteral("'%1' n'est pas une date et heure correcte").arg(s));
    return v;
}
