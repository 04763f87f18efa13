// Text routines of SysUtils.h: 1-based positions clamped like the runtime, ASCII-only and
// Unicode case conversions, quoting, replacing.
#include "platform/rtl/SysUtils.h"
#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace {

// Free functions over QString that take 1-based positions and convert them to Qt's 0-based ones at
// the point of each call. Out-of-range arguments are clamped or answered with an empty or
// unchanged result rather than an error. Comparison comes in two families: plain UTF-16 unit
// order, with ASCII-only folding where case is ignored, and French collation through one pair of
// collators per thread. Those collators are the sole state kept between calls. Delete and Insert
// edit their argument in place, while the other text-producing functions return a new string or
// the input itself.
inline char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
inline char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Collators with the French rules (ICU), independent of the process locale.
QCollator& Collator(bool caseSensitive)
{
    // Built on a thread's first call and kept for that thread, so no collator is shared and no
    // lock is needed. The returned reference should stay on the calling thread.
    thread_local QCollator sensitive = [] {
        QCollator c{QLocale(QLocale::French, QLocale::France)};
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    thread_local QCollator insensitive = [] {
        QCollator c{QLocale(QLocale::French, QLocale::France)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return caseSensitive ? sensitive : insensitive;
}

inline int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace

QString Copy(const QString& s, int index, int count)
{
    // A low index moves to 1 without shortening count: Copy("abc", -1, 2) yields "ab".
    if (index < 1)
        index = 1;
    const int len = int(s.size());
    if (count <= 0 || index > len)
        return QString();
    // Compared against the remaining length instead of computing index + count, which could
    // overflow when a caller passes a huge count to mean "to the end". With "abcdef", index 5 and
    // count 10, count becomes 6 - 5 + 1 = 2, giving "ef".
    if (count > len - index + 1)
        count = len - index + 1;
    return s.mid(index - 1, count);
}

int Pos(const QString& sub, const QString& s, int offset)
{
    if (sub.isEmpty() || offset < 1 || offset > s.size())
        return 0;
    // A miss is -1 in Qt, so adding 1 turns it into 0, the "not found" result. The answer counts
    // from the start of s, not from offset: Pos("b", "abcb", 3) is 4.
    return int(s.indexOf(sub, offset - 1)) + 1;
}

void Delete(QString& s, int index, int count)
{
    const int len = int(s.size());
    // Unlike Copy, an index below 1 is not clamped here; the string is left untouched.
    if (index < 1 || index > len || count <= 0)
        return;
    if (count > len - index + 1)
        count = len - index + 1;
    s.remove(index - 1, count);
}

void Insert(const QString& sub, QString& s, int index)
{
    if (sub.isEmpty())
        return;
    if (index < 1)
        index = 1;
    // Position size + 1 means append, and larger values are pulled back to it. Without the clamp,
    // QString::insert would pad the gap with spaces.
    if (index > s.size() + 1)
        index = int(s.size()) + 1;
    s.insert(index - 1, sub);
}

QString Trim(const QString& s)
{
    qsizetype b = 0, e = s.size();
    // Everything up to U+0020 counts as blank, including tabs, line breaks and other control
    // characters; U+00A0 does not. Testing b < e stops an all-blank string at its end, which then
    // yields an empty result.
    while (b < e && s.at(b).unicode() <= ' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= ' ')
        --e;
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

QString TrimLeft(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && s.at(b).unicode() <= ' ')
        ++b;
    return b == 0 ? s : s.mid(b);
}

QString TrimRight(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && s.at(e - 1).unicode() <= ' ')
        --e;
    return e == s.size() ? s : s.left(e);
}

QString UpperCase(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        c = QChar(AsciiUpper(c.unicode()));
    return r;
}

QString LowerCase(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        c = QChar(AsciiLower(c.unicode()));
    return r;
}

namespace {
// Unicode simple case mapping, code point by code point: the length never changes ("ß" stays
// "ß"), as with the system's CharUpperBuff / CharLowerBuff the runtime calls.
template <typename Map>
QString MapCase(const QString& s, Map map)
{
    QString r = s;
    const qsizetype n = r.size();
    QChar* d = r.data();
    for (qsizetype i = 0; i < n; ++i) {
        // A valid pair is mapped as one code point; an unpaired surrogate falls to the other
        // branch and is handled as a single unit.
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(d[i], d[i + 1]);
            const char32_t m = map(cp);
            // A mapping is stored only if it fills the same number of units as its source, here
            // two and in the other branch one. Otherwise the original stays, which keeps the
            // length fixed.
            if (m != cp && QChar::requiresSurrogates(m)) {
                d[i] = QChar(QChar::highSurrogate(m));
                d[i + 1] = QChar(QChar::lowSurrogate(m));
            }
            ++i;
        } else {
            const char32_t m = map(char32_t(d[i].unicode()));
            if (!QChar::requiresSurrogates(m))
                d[i] = QChar(char16_t(m));
        }
    }
    return r;
}
} // namespace

QString AnsiUpperCase(const QString& s)
{
    return MapCase(s, [](char32_t c) { return QChar::toUpper(c); });
}

QString AnsiLowerCase(const QString& s)
{
    return MapCase(s, [](char32_t c) { return QChar::toLower(c); });
}

int CompareText(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Folding to upper case decides how letters sort against the characters between 'Z' and
        // 'a': "_" against "a" gives 95 - 65 = 30, so "_" comes after. Callers should rely on the
        // sign, not the size, of the result.
        const int ca = AsciiUpper(a.at(i).unicode());
        const int cb = AsciiUpper(b.at(i).unicode());
        if (ca != cb)
            return ca - cb;
    }
    // With a common prefix equal, the shorter string sorts first.
    return int(a.size() - b.size());
}

int CompareStr(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int ca = a.at(i).unicode();
        const int cb = b.at(i).unicode();
        if (ca != cb)
            return ca - cb;
    }
    return int(a.size() - b.size());
}

int AnsiCompareText(const QString& a, const QString& b)
{
    // Sign reduces the collator's result to -1, 0 or 1.
    return Sign(Collator(false).compare(a, b));
}

int AnsiCompareStr(const QString& a, const QString& b)
{
    return Sign(Collator(true).compare(a, b));
}

bool SameText(const QString& a, const QString& b)
{
    // The length test avoids scanning strings that cannot be equal.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

bool AnsiSameText(const QString& a, const QString& b)
{
    // Either test suffices: Qt's locale-independent case folding runs first, and the collator is
    // consulted only when that finds a difference.
    return a.compare(b, Qt::CaseInsensitive) == 0 || AnsiCompareText(a, b) == 0;
}

QString QuotedStr(const QString& s)
{
    return AnsiQuotedStr(s, QLatin1Char('\''));
}

QString AnsiQuotedStr(const QString& s, QChar quote)
{
    QString r;
    r.reserve(s.size() + 2);
    r.append(quote);
    for (QChar c : s) {
        r.append(c);
        // Inner quotes are doubled so that AnsiDequotedStr can tell them from the closing one:
        // it's becomes 'it''s'.
        if (c == quote)
            r.append(quote);
    }
    r.append(quote);
    return r;
}

QString AnsiDequotedStr(const QString& s, QChar quote)
{
    // The runtime's AnsiExtractQuotedStr followed by its "not quoted" check.
    if (s.isEmpty())
        return s;
    if (s.at(0) != quote)
        return s;
    QString r;
    qsizetype i = 1;
    while (i < s.size()) {
        if (s.at(i) == quote) {
            // Two quotes in a row stand for one literal quote; a single one closes the text and
            // ends the scan.
            if (i + 1 < s.size() && s.at(i + 1) == quote) {
                r.append(quote);
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        r.append(s.at(i));
        ++i;
    }
    const bool atEnd = i >= s.size();
    // The first character is known to be a quote by now, so the last one decides. 'ab without a
    // closing quote comes back unchanged, '' gives an empty string, and 'ab'c gives ab because the
    // scan stopped before the end with text collected.
    if ((r.isEmpty() || atEnd) && (s.at(0) != quote || s.at(s.size() - 1) != quote))
        return s;
    return r;
}

QString StringOfChar(QChar c, int count)
{
    return count > 0 ? QString(count, c) : QString();
}

QString DupeString(const QString& s, int count)
{
    return count > 0 ? s.repeated(count) : QString();
}

bool StartsText(const QString& sub, const QString& s)
{
    return s.startsWith(sub, Qt::CaseInsensitive);
}

bool EndsText(const QString& sub, const QString& s)
{
    return s.endsWith(sub, Qt::CaseInsensitive);
}

bool ContainsText(const QString& s, const QString& sub)
{
    // An empty sub is refused explicitly, since QString::contains would report it as found.
    return !sub.isEmpty() && s.contains(sub, Qt::CaseInsensitive);
}

QString LeftStr(const QString& s, int count)
{
    // The guard matters for negative counts, for which QString::left returns the whole string.
    return count > 0 ? s.left(count) : QString();
}

QString RightStr(const QString& s, int count)
{
    return count > 0 ? s.right(count) : QString();
}

QString MidStr(const QString& s, int start, int count)
{
    return Copy(s, start, count);
}

QString ReverseString(const QString& s)
{
    QString r = s;
    std::reverse(r.begin(), r.end());
    return r;
}

QString AdjustLineBreaks(const QString& s)
{
    QString r;
    r.reserve(s.size() + s.size() / 16);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\r')) {
            r.append(QLatin1String("\r\n"));
            // An existing CR LF pair is consumed as one break, so text already in that form passes
            // through unchanged.
            if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            r.append(QLatin1String("\r\n"));
        } else {
            r.append(c);
        }
    }
    return r;
}

QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      TReplaceFlags flags)
{
    // An empty pattern would match without advancing from, and the loop would never end under
    // rfReplaceAll.
    if (oldPattern.isEmpty() || s.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString r;
    qsizetype from = 0;
    while (true) {
        // The search runs over s, never over r, so inserted text is not searched again: replacing
        // "aa" with "a" in "aaa" gives "aa".
        const qsizetype at = s.indexOf(oldPattern, from, cs);
        if (at < 0)
            break;
        r.append(QStringView(s).mid(from, at - from));
        r.append(newPattern);
        from = at + oldPattern.size();
        if (!(flags & rfReplaceAll))
            break;
    }
    // Any match moves from past a non-empty pattern, so 0 here means nothing was found.
    if (from == 0)
        return s;
    r.append(QStringView(s).mid(from));
    return r;
}
