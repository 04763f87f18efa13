// Splits SQL text written in the Jet (Access) dialect into tokens, so that a rewriting rule sees
// names, keywords and symbols and never the inside of a literal. Every character of the text
// belongs to exactly one token, so joining the token texts gives the text back.
//
// Recognised: blanks (any white space, line ends included); words (letters, digits, "_");
// numbers; texts between single or double quotes, a doubled quote standing for one quote
// ('O''Neil'); names between brackets ([Nom du champ]) or back-quotes; date literals
// (#12/31/2024#, #2024-01-05 10:30:00#); parameters (:CODE); comments ("--" to the line end,
// "/* ... */"); symbols, "<>", "<=", ">=", "!=" and "||" being one token each. A backslash is an
// ordinary character, as in Jet. A text, name or comment that the statement leaves open runs to
// the end of the text and is marked as not closed. A "#" that opens no date literal is a symbol.
#pragma once
#include <QString>
#include <QStringView>
#include <vector>

// The end (the offset after its closing "#") of the date literal that opens with the "#" at
// offset i of text; -1 when that "#" opens none.
qsizetype DateLiteralEnd(QStringView text, qsizetype i);

enum class TSqlTokenKind { Blank, Word, Number, String, QuotedName, DateLiteral, Parameter, Comment, Symbol };

struct TSqlToken {
    TSqlTokenKind Kind = TSqlTokenKind::Symbol;
    qsizetype Start = 0;    // offset of the first character in the text (from 0)
    qsizetype Length = 0;
    bool Closed = true;     // false for a text, name, date literal or comment left open
};

// The tokens of one text, with the queries the rewriting rules ask of them. The text is copied.
class TSqlTokens {
public:
    explicit TSqlTokens(const QString& text);

    const QString& Text() const { return FText; }
    qsizetype Count() const { return static_cast<qsizetype>(FTokens.size()); }
    const TSqlToken& operator[](qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < Count());
        return FTokens[static_cast<size_t>(i)];
    }
    QStringView TokenText(qsizetype i) const;

    // True when token i is the word (keyword or name), in any case.
    bool IsWord(qsizetype i, QStringView word) const;
    // True when token i is this symbol.
    bool IsSymbol(qsizetype i, QStringView symbol) const;
    // True for blanks and comments, which the grammar skips.
    bool IsSpace(qsizetype i) const;
    // The next / previous token from i that is not a blank or a comment; Count() / -1 when none.
    qsizetype Next(qsizetype i) const;
    qsizetype Previous(qsizetype i) const;
    // The ")" that closes the "(" at token i (texts and names skipped); -1 when the text ends first.
    qsizetype ClosingParenthesis(qsizetype i) const;
    // The "(" that the ")" at token i closes; -1 when the text starts first.
    qsizetype OpeningParenthesis(qsizetype i) const;
    // The text of tokens [from, to), as written.
    QString Slice(qsizetype from, qsizetype to) const;

    // The value of a text token: without its quotes, doubled quotes undone. For an open text,
    // everything after the opening quote.
    static QString StringValue(QStringView tokenText);
    // A quoted text of value with the given quote character, inner quotes doubled.
    static QString Quote(const QString& value, QChar quote);

private:
    QString FText;
    std::vector<TSqlToken> FTokens;
};

// Rebuilds a text from its tokens with some of them replaced: every token starts as its own text.
class TSqlRewriter {
public:
    explicit TSqlRewriter(const TSqlTokens& tokens);
    QString& operator[](qsizetype i)
    {
        Q_ASSERT(i >= 0 && i < static_cast<qsizetype>(FParts.size()));
        return FParts[static_cast<size_t>(i)];
    }
    QString Result() const;

private:
    std::vector<QString> FParts;
};

std::vector<TSqlToken> TokenizeSql(QStringView text);
