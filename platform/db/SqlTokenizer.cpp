/*
 * Cuts SQL text into contiguous tokens in a single left-to-right pass, then answers questions
 * about them by index. TokenizeSql picks the kind from the first character, with a little
 * lookahead, and records offsets rather than text. TSqlTokens keeps its own copy of the text and
 * reads the tokens back through those offsets. TSqlRewriter takes one string per token, at the
 * same index, so a rule can locate tokens in the first and replace them in the second before
 * calling Result.
 */
#include "platform/db/SqlTokenizer.h"

namespace {

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Characters a Jet date literal may hold between its two "#".
bool IsDateChar(QChar c)
{
    return c.isLetterOrNumber() || c == u' ' || c == u'/' || c == u'-' || c == u':' || c == u'.' || c == u',';
}

} // namespace

// Checks the characters only, not that they form a date: "#abc#" passes, while "##" and a line
// break before the second "#" do not. For "#2024-01-05#" at 0, k stops at 11 and the result is 12.
qsizetype DateLiteralEnd(QStringView text, qsizetype i)
{
    if (i < 0 || i >= text.size() || text[i] != u'#')
        return -1;
    qsizetype k = i + 1;
    while (k < text.size() && IsDateChar(text[k]))
        ++k;
    return k > i + 1 && k < text.size() && text[k] == u'#' ? k + 1 : -1;
}

std::vector<TSqlToken> TokenizeSql(QStringView text)
{
    std::vector<TSqlToken> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Past the end this gives a null QChar, which equals none of the characters tested below, so
    // lookahead needs no bounds check.
    auto at = [&](qsizetype k) { return k < n ? text[k] : QChar(); };
    while (i < n) {
        TSqlToken t;
        t.Start = i;
        const QChar c = text[i];
        // Each token takes at least this one character, which is what makes the loop end.
        qsizetype j = i + 1;
        if (c.isSpace()) {
            t.Kind = TSqlTokenKind::Blank;
            while (j < n && text[j].isSpace())
                ++j;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            t.Kind = c == u'`' ? TSqlTokenKind::QuotedName : TSqlTokenKind::String;
            t.Closed = false;
            while (j < n) {
                if (text[j] == c) {
                    // Looked at before closing, so 'O''Neil' is one token of 9 characters rather
                    // than two texts.
                    if (at(j + 1) == c) {   // doubled quote: one quote inside
                        j += 2;
                        continue;
                    }
                    ++j;
                    t.Closed = true;
                    break;
                }
                ++j;
            }
        } else if (c == u'[') {
            t.Kind = TSqlTokenKind::QuotedName;
            t.Closed = false;
            while (j < n && text[j] != u']')
                ++j;
            if (j < n) {
                ++j;
                t.Closed = true;
            }
        } else if (c == u'-' && at(j) == u'-') {
            // The line break is left to the next blank token. Closed stays true even when the text
            // ends first, as such a comment needs no terminator.
            t.Kind = TSqlTokenKind::Comment;
            while (j < n && text[j] != u'\n' && text[j] != u'\r')
                ++j;
        } else if (c == u'/' && at(j) == u'*') {
            t.Kind = TSqlTokenKind::Comment;
            t.Closed = false;
            j = i + 2;
            while (j < n) {
                if (text[j] == u'*' && at(j + 1) == u'/') {
                    j += 2;
                    t.Closed = true;
                    break;
                }
                ++j;
            }
        } else if (c == u'#') {
            if (const qsizetype fin = DateLiteralEnd(text, i); fin > 0) {
                t.Kind = TSqlTokenKind::DateLiteral;
                j = fin;
            } else {
                t.Kind = TSqlTokenKind::Symbol;
            }
        } else if (c == u':' && IsWordChar(at(j))) {
            t.Kind = TSqlTokenKind::Parameter;
            while (j < n && IsWordChar(text[j]))
                ++j;
        } else if (c.isDigit() || (c == u'.' && at(j).isDigit())) {
            t.Kind = TSqlTokenKind::Number;
            while (j < n && text[j].isDigit())
                ++j;
            // The dot belongs to the number only when a digit follows: "1." is a number, then a
            // symbol. A number that began with a dot takes no second one.
            if (c != u'.' && at(j) == u'.' && at(j + 1).isDigit()) {
                j += 1;
                while (j < n && text[j].isDigit())
                    ++j;
            }
            // Without a digit after the "E" and its optional sign this is no exponent, and "2E"
            // becomes a word below. Adding 2 passes the "E" and the sign or first digit.
            if ((at(j) == u'e' || at(j) == u'E')
                && (at(j + 1).isDigit() || ((at(j + 1) == u'+' || at(j + 1) == u'-') && at(j + 2).isDigit()))) {
                j += 2;
                while (j < n && text[j].isDigit())
                    ++j;
            }
            // A name that starts with digits ("2A", "1ER") is a word.
            if (IsWordChar(at(j))) {
                t.Kind = TSqlTokenKind::Word;
                while (j < n && IsWordChar(text[j]))
                    ++j;
            }
        } else if (IsWordChar(c)) {
            t.Kind = TSqlTokenKind::Word;
            while (j < n && IsWordChar(text[j]))
                ++j;
        } else {
            t.Kind = TSqlTokenKind::Symbol;
            const QChar d = at(j);
            if ((c == u'<' && (d == u'>' || d == u'=')) || (c == u'>' && d == u'=') || (c == u'!' && d == u'=')
                || (c == u'|' && d == u'|'))
                ++j;
        }
        t.Length = j - i;
        tokens.push_back(t);
        i = j;
    }
    return tokens;
}

// FText is declared before FTokens and so is ready when it is tokenized; keep that order.
TSqlTokens::TSqlTokens(const QString& text) : FText(text), FTokens(TokenizeSql(FText)) {}

// The view points into FText and must not outlive this object.
QStringView TSqlTokens::TokenText(qsizetype i) const
{
    const TSqlToken& t = (*this)[i];
    return QStringView(FText).mid(t.Start, t.Length);
}

// A name in brackets or back-quotes is a QuotedName, so [Select] does not match the keyword.
bool TSqlTokens::IsWord(qsizetype i, QStringView word) const
{
    return i >= 0 && i < Count() && (*this)[i].Kind == TSqlTokenKind::Word
        && TokenText(i).compare(word, Qt::CaseInsensitive) == 0;
}

bool TSqlTokens::IsSymbol(qsizetype i, QStringView symbol) const
{
    return i >= 0 && i < Count() && (*this)[i].Kind == TSqlTokenKind::Symbol && TokenText(i) == symbol;
}

bool TSqlTokens::IsSpace(qsizetype i) const
{
    if (i < 0 || i >= Count())
        return false;
    const TSqlTokenKind k = (*this)[i].Kind;
    return k == TSqlTokenKind::Blank || k == TSqlTokenKind::Comment;
}

// Starts after i, so Next(-1) finds the first significant token, just as Previous(Count()) finds
// the last.
qsizetype TSqlTokens::Next(qsizetype i) const
{
    ++i;
    while (i < Count() && IsSpace(i))
        ++i;
    return i < Count() ? i : Count();
}

qsizetype TSqlTokens::Previous(qsizetype i) const
{
    --i;
    while (i >= 0 && IsSpace(i))
        --i;
    return i;
}

// Token i must itself be the "(": it brings depth to 1, and the match is where depth returns to 0.
// In "(A (B))" the depth goes 1, 2, 1, 0 and the result is token 6. Parentheses inside texts or
// comments are not symbols and do not count.
qsizetype TSqlTokens::ClosingParenthesis(qsizetype i) const
{
    int depth = 0;
    for (qsizetype k = i; k < Count(); ++k) {
        if (IsSymbol(k, u"("))
            ++depth;
        else if (IsSymbol(k, u")") && --depth == 0)
            return k;
    }
    return -1;
}

qsizetype TSqlTokens::OpeningParenthesis(qsizetype i) const
{
    int depth = 0;
    for (qsizetype k = i; k >= 0; --k) {
        if (IsSymbol(k, u")"))
            ++depth;
        else if (IsSymbol(k, u"(") && --depth == 0)
            return k;
    }
    return -1;
}

QString TSqlTokens::Slice(qsizetype from, qsizetype to) const
{
    if (from >= to)
        return QString();
    // Works on offsets, so blanks and comments between the tokens are kept. The end is excluded,
    // and may be Count() at most.
    const qsizetype start = (*this)[from].Start;
    const TSqlToken& last = (*this)[to - 1];
    return FText.mid(start, last.Start + last.Length - start);
}

QString TSqlTokens::StringValue(QStringView tokenText)
{
    if (tokenText.isEmpty())
        return QString();
    const QChar q = tokenText[0];
    QStringView inner = tokenText.mid(1);
    if (inner.size() >= 1 && inner.back() == q) {
        // Closed when the final quote is not the second half of a doubled quote.
        qsizetype run = 0;
        while (run < inner.size() && inner[inner.size() - 1 - run] == q)
            ++run;
        // An odd run means its last quote closes the text. 'a''' leaves a run of 3 and gives a';
        // the open 'O'' leaves 2, so nothing is cut and the pair gives O'.
        if (run % 2 == 1)
            inner.chop(1);
    }
    QString value;
    value.reserve(inner.size());
    for (qsizetype k = 0; k < inner.size(); ++k) {
        value += inner[k];
        if (inner[k] == q && k + 1 < inner.size() && inner[k + 1] == q)
            ++k;
    }
    return value;
}

// StringValue undoes this: O'Neil becomes 'O''Neil' and comes back unchanged.
QString TSqlTokens::Quote(const QString& value, QChar quote)
{
    QString doubled = value;
    doubled.replace(quote, QString(2, quote));
    return quote + doubled + quote;
}

// The parts are copies, so tokens need not outlive the rewriter. Replacing one shifts no index,
// and setting one to an empty string removes that token from the result.
TSqlRewriter::TSqlRewriter(const TSqlTokens& tokens)
{
    FParts.reserve(static_cast<size_t>(tokens.Count()));
    for (qsizetype i = 0; i < tokens.Count(); ++i)
        FParts.push_back(tokens.TokenText(i).toString());
}

QString TSqlRewriter::Result() const
{
    QString result;
    for (const QString& p : FParts)
        result += p;
    return result;
}
