// Stands for the runtime's filter-text parser; our own recursive-descent parser and evaluator.
#include "platform/db/FilterExpression.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/SysUtils.h"
#include <QRegularExpression>
#include <vector>

namespace {

// Field is a name in square brackets; Ident is a bare word, which may be a keyword, a constant or
// a field name, and also carries the comma.
enum class TTok { End, Ident, Field, Text, Number, LParen, RParen, Op };

struct TToken {
    TTok Kind = TTok::End;
    QString Text;
};

enum class TOp { Eq, Ne, Lt, Gt, Le, Ge };

// Field, literal or NULL on either side of a comparison.
struct TOperand {
    // Null means that Literal holds the value. The field is not owned: it belongs to the dataset's
    // side and must stay alive as long as the tree that points to it.
    TField* Field = nullptr;
    Variant Literal;
    bool IsText = false;   // a quoted literal
};

}   // namespace

struct TFilterExpression::Node {
    // K decides which members count: And and Or use A and B, Not uses A alone, Compare uses Op, L
    // and R, Like uses L and R, In uses L and Liste, IsNull and BoolField use L, Const uses Value.
    // Negate serves IsNull, Like and In.
    enum Kind { And, Or, Not, Compare, IsNull, BoolField, Const, Like, In } K = Const;
    std::unique_ptr<Node> A, B;
    TOp Op = TOp::Eq;
    TOperand L, R;
    std::vector<TOperand> Liste;   // IN (...)
    bool Negate = false;
    bool Value = false;
};

namespace {

using Node = TFilterExpression::Node;

class TParser {
public:
    // Reads the first token at once. From then on FTok is the next token not yet consumed, and
    // each parsing method leaves it so on return.
    TParser(const QString& text, TDataSet& ds) : FText(text), FDataSet(ds) { Advance(); }

    std::unique_ptr<Node> ParseAll()
    {
        auto n = ParseOr();
        // A complete condition may be followed by leftovers, as in "A = 1 B = 2"; without this
        // test they would be silently ignored.
        if (FTok.Kind != TTok::End)
            Fail(QStringLiteral("texte inattendu \"%1\"").arg(FTok.Text));
        return n;
    }

private:
    [[noreturn]] void Fail(const QString& reason)
    {
        throw EDatabaseError(QStringLiteral("Expression de filtre incorrecte : %1 (%2)").arg(FText, reason));
    }

    bool IsKeyword(const char* word) const
    {
        // Only bare words qualify, so a field named like a keyword can still be reached in
        // brackets: [OR] is a field, OR is the operator.
        return FTok.Kind == TTok::Ident && FTok.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    void Advance()
    {
        const int n = int(FText.size());
        while (FPos < n && FText[FPos].isSpace())
            ++FPos;
        // Resets to End first, so that running out of text needs no further step.
        FTok = TToken();
        if (FPos >= n)
            return;
        const QChar c = FText[FPos];
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            FTok.Kind = c == QLatin1Char('(') ? TTok::LParen : TTok::RParen;
            FTok.Text = c;
            ++FPos;
            return;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString s;
            ++FPos;
            for (;;) {
                if (FPos >= n)
                    Fail(QStringLiteral("texte non terminé"));
                // A doubled delimiter stands for one such character: 'l''an' reads as l'an. The
                // other kind of quote is an ordinary character inside the text.
                if (FText[FPos] == c) {
                    if (FPos + 1 < n && FText[FPos + 1] == c) {
                        s += c;
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                s += FText[FPos++];
            }
            FTok.Kind = TTok::Text;
            FTok.Text = s;
            return;
        }
        if (c == QLatin1Char('[')) {
            int end = FText.indexOf(QLatin1Char(']'), FPos);
            if (end < 0)
                Fail(QStringLiteral("crochet non fermé"));
            FTok.Kind = TTok::Field;
            // The name is taken as it stands between the brackets, spaces included.
            FTok.Text = FText.mid(FPos + 1, end - FPos - 1);
            FPos = end + 1;
            return;
        }
        if (c == QLatin1Char(',')) {
            // The comma has no kind of its own; the IN list recognises it by its text.
            FTok.Kind = TTok::Ident;
            FTok.Text = c;
            ++FPos;
            return;
        }
        if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
            QString op(c);
            ++FPos;
            // "=" may follow any of the three characters, ">" only "<". This also lets "=="
            // through as one token, which ParseComparison then rejects as an unknown operator.
            if (FPos < n && (FText[FPos] == QLatin1Char('=') || (c == QLatin1Char('<') && FText[FPos] == QLatin1Char('>')))) {
                op += FText[FPos];
                ++FPos;
            }
            FTok.Kind = TTok::Op;
            FTok.Text = op;
            return;
        }
        // The language has no arithmetic, so a minus sign can only begin a number, and only when a
        // digit follows at once: "A=-5" gives A, = and -5.
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && FPos + 1 < n && FText[FPos + 1].isDigit())) {
            int start = FPos++;
            // Accepts any run of digits and dots; "1.2.3" is one token here and is refused when
            // ParseOperand converts it.
            while (FPos < n && (FText[FPos].isDigit() || FText[FPos] == QLatin1Char('.')))
                ++FPos;
            FTok.Kind = TTok::Number;
            FTok.Text = FText.mid(start, FPos - start);
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int start = FPos++;
            while (FPos < n && (FText[FPos].isLetterOrNumber() || FText[FPos] == QLatin1Char('_')))
                ++FPos;
            FTok.Kind = TTok::Ident;
            FTok.Text = FText.mid(start, FPos - start);
            return;
        }
        Fail(QStringLiteral("caractère inattendu \"%1\"").arg(c));
    }

    // OR binds loosest, since each side is a whole ParseAnd: "A OR B AND C" becomes Or(A, And(B,
    // C)).
    std::unique_ptr<Node> ParseOr()
    {
        auto left = ParseAnd();
        while (IsKeyword("OR")) {
            Advance();
            auto n = std::make_unique<Node>();
            n->K = Node::Or;
            // What has been read so far becomes the left branch, so "A OR B OR C" gives Or(Or(A,
            // B), C) and is evaluated from left to right.
            n->A = std::move(left);
            n->B = ParseAnd();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> ParseAnd()
    {
        auto left = ParseNot();
        while (IsKeyword("AND")) {
            Advance();
            auto n = std::make_unique<Node>();
            n->K = Node::And;
            n->A = std::move(left);
            n->B = ParseNot();
            left = std::move(n);
        }
        return left;
    }

    // Deepest nesting of parentheses and NOT: far beyond any filter written by hand, well
    // within the stack that the recursive reading and evaluation need.
    static constexpr int KMaxDepth = 256;

    // Counts one level of nesting while it lives.
    class TDepth {
    public:
        explicit TDepth(TParser& p) : FParser(p)
        {
            // If this throws, the destructor does not run and the count stays raised; that has no
            // effect, as the exception ends the parse.
            if (++FParser.FDepth > KMaxDepth)
                FParser.Fail(QStringLiteral("imbrication trop profonde (%1 niveaux au plus)").arg(KMaxDepth));
        }
        ~TDepth() { --FParser.FDepth; }
        TDepth(const TDepth&) = delete;
        TDepth& operator=(const TDepth&) = delete;

    private:
        TParser& FParser;
    };

    std::unique_ptr<Node> ParseNot()
    {
        // Each call takes a level, the innermost comparison included: "NOT (A = 1)" uses three,
        // one for NOT, one for the parenthesis and one for the comparison.
        const TDepth depth(*this);
        if (IsKeyword("NOT")) {
            Advance();
            auto n = std::make_unique<Node>();
            n->K = Node::Not;
            // Calls itself rather than ParseOr, so NOT covers just the next condition: "NOT A = 1
            // AND B = 2" is And(Not(A = 1), B = 2). Repeated NOTs are accepted too.
            n->A = ParseNot();
            return n;
        }
        // Parentheses group conditions, not operands: in "(A) = 1" the group ends after A, and the
        // "=" is then refused as unexpected text.
        if (FTok.Kind == TTok::LParen) {
            Advance();
            auto n = ParseOr();
            if (FTok.Kind != TTok::RParen)
                Fail(QStringLiteral("parenthèse fermante attendue"));
            Advance();
            return n;
        }
        return ParseComparison();
    }

    TOperand ParseOperand()
    {
        TOperand o;
        switch (FTok.Kind) {
        case TTok::Text:
            o.Literal = Variant(FTok.Text);
            o.IsText = true;
            break;
        case TTok::Number: {
            bool ok = false;
            // Whole numbers are tried first to keep 64-bit precision. "12.5", or an integer too
            // large for 64 bits, fails here and is read as a double.
            qlonglong i = FTok.Text.toLongLong(&ok);
            if (ok) {
                o.Literal = Variant(int64_t(i));
            } else {
                double d = FTok.Text.toDouble(&ok);
                if (!ok)
                    Fail(QStringLiteral("nombre incorrect \"%1\"").arg(FTok.Text));
                o.Literal = Variant(d);
            }
            break;
        }
        case TTok::Field:
            o.Field = FieldNamed(FTok.Text);
            break;
        // The constants win over fields of the same name; a column called TRUE has to be written
        // [TRUE].
        case TTok::Ident: {
            const QString u = FTok.Text.toUpper();
            if (u == QLatin1String("TRUE") || u == QLatin1String("VRAI"))
                o.Literal = Variant(true);
            else if (u == QLatin1String("FALSE") || u == QLatin1String("FAUX"))
                o.Literal = Variant(false);
            else if (u == QLatin1String("NULL"))
                o.Literal = Variant::Null();
            else
                o.Field = FieldNamed(FTok.Text);
            break;
        }
        default: Fail(QStringLiteral("valeur attendue"));
        }
        Advance();
        return o;
    }

    TField* FieldNamed(const QString& name)
    {
        // Names are resolved while parsing, so an unknown column raises when the expression is
        // built, not at each evaluation.
        TField* f = FDataSet.FindField(name);
        if (!f)
            Fail(QStringLiteral("champ inconnu \"%1\"").arg(name));
        return f;
    }

    std::unique_ptr<Node> ParseComparison()
    {
        TOperand left = ParseOperand();
        auto n = std::make_unique<Node>();
        if (IsKeyword("IS")) {
            Advance();
            n->K = Node::IsNull;
            if (IsKeyword("NOT")) {
                n->Negate = true;
                Advance();
            }
            if (!IsKeyword("NULL"))
                Fail(QStringLiteral("NULL attendu après IS"));
            Advance();
            n->L = left;
            return n;
        }
        // [NOT] LIKE pattern, [NOT] IN (values)
        bool negation = false;
        // This NOT comes after the operand, as in "A NOT IN (1, 2)"; the one before a condition
        // has already been taken by ParseNot.
        if (IsKeyword("NOT")) {
            negation = true;
            Advance();
            if (!IsKeyword("LIKE") && !IsKeyword("IN"))
                Fail(QStringLiteral("LIKE ou IN attendu après NOT"));
        }
        if (IsKeyword("LIKE")) {
            Advance();
            n->K = Node::Like;
            n->Negate = negation;
            n->L = left;
            n->R = ParseOperand();
            return n;
        }
        if (IsKeyword("IN")) {
            Advance();
            if (FTok.Kind != TTok::LParen)
                Fail(QStringLiteral("parenthèse ouvrante attendue après IN"));
            Advance();
            n->K = Node::In;
            n->Negate = negation;
            n->L = left;
            for (;;) {
                // At least one value is required: "IN ()" fails in ParseOperand, and so does a
                // comma left before the closing parenthesis. Fields are accepted as values.
                n->Liste.push_back(ParseOperand());
                if (FTok.Kind == TTok::RParen)
                    break;
                if (FTok.Kind != TTok::Ident || FTok.Text != QLatin1String(","))
                    Fail(QStringLiteral("virgule ou parenthèse fermante attendue"));
                Advance();
            }
            Advance();
            return n;
        }
        // With no operator, a lone field or TRUE/FALSE can still be a condition; a lone number,
        // quoted text or NULL cannot.
        if (FTok.Kind != TTok::Op) {
            if (left.Field) {   // a Boolean field alone
                n->K = Node::BoolField;
                n->L = left;
                return n;
            }
            if (!left.IsText && left.Literal.Type() == TVarType::Boolean) {
                n->K = Node::Const;
                n->Value = left.Literal.ToBool();
                return n;
            }
            Fail(QStringLiteral("opérateur de comparaison attendu"));
        }
        const QString op = FTok.Text;
        n->K = Node::Compare;
        // Fail never returns; the TOp::Eq after the comma only gives the last branch the type of
        // the others.
        n->Op = op == QLatin1String("=") ? TOp::Eq
            : op == QLatin1String("<>") ? TOp::Ne
            : op == QLatin1String("<")  ? TOp::Lt
            : op == QLatin1String(">")  ? TOp::Gt
            : op == QLatin1String("<=") ? TOp::Le
            : op == QLatin1String(">=") ? TOp::Ge
                                        : (Fail(QStringLiteral("opérateur inconnu \"%1\"").arg(op)), TOp::Eq);
        Advance();
        n->L = left;
        n->R = ParseOperand();
        return n;
    }

    QString FText;
    TDataSet& FDataSet;
    int FPos = 0;
    int FDepth = 0;
    TToken FTok;
};

Variant OperandValue(const TOperand& o)
{
    // A field is read at each call, so one parsed tree gives a fresh answer whenever the field's
    // value changes.
    return o.Field ? o.Field->GetAsVariant() : o.Literal;
}

// `c` is a three-way result of which only the sign counts, as returned by Cmp or QString::compare.
bool Holds(TOp op, int c)
{
    switch (op) {
    case TOp::Eq: return c == 0;
    case TOp::Ne: return c != 0;
    case TOp::Lt: return c < 0;
    case TOp::Gt: return c > 0;
    case TOp::Le: return c <= 0;
    case TOp::Ge: return c >= 0;
    }
    return false;
}

template <class T>
int Cmp(T a, T b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

bool EvalCompare(const Node& n, TFilterOptions options)
{
    // The field decides how both values are compared; between two fields, the left one does.
    const TOperand* fieldSide = n.L.Field ? &n.L : (n.R.Field ? &n.R : nullptr);
    Variant l = OperandValue(n.L);
    Variant r = OperandValue(n.R);
    // "= NULL" and "<> NULL" mean IS NULL and IS NOT NULL.
    if ((!n.L.Field && n.L.Literal.IsNull()) || (!n.R.Field && n.R.Literal.IsNull())) {
        // One side is the literal NULL, so this comes down to whether the other is empty. Ordering
        // operators against NULL give false.
        bool bothNull = l.IsClear() && r.IsClear();
        return n.Op == TOp::Eq ? bothNull : n.Op == TOp::Ne ? !bothNull : false;
    }
    // An empty value fails every remaining comparison, "<>" included: with A empty, "A <> 5" is
    // false, whereas "NOT (A = 5)" is true because Eval simply inverts the result.
    if (l.IsClear() || r.IsClear())
        return false;
    const Qt::CaseSensitivity cs = (options & foCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const TFieldType type = fieldSide ? fieldSide->Field->DataType() : (n.L.IsText || n.R.IsText ? ftString : ftFloat);
    if (IsTextType(type) || type == ftBlob || type == ftGraphic || (!fieldSide && n.L.IsText)) {
        const QString a = l.ToString();
        const QString b = r.ToString();
        // A trailing "*" in a quoted text is a prefix wildcard.
        if ((n.Op == TOp::Eq || n.Op == TOp::Ne) && !(options & foNoPartialCompare) && n.R.IsText
            && b.endsWith(QLatin1Char('*'))) {
            // NOM = 'DU*' accepts "DUPONT", and "<>" rejects it. Only a quoted text on the right
            // is treated so; a field whose value ends in "*" is compared as it is.
            bool match = a.startsWith(b.left(b.size() - 1), cs);
            return n.Op == TOp::Eq ? match : !match;
        }
        return Holds(n.Op, QString::compare(a, b, cs));
    }
    if (type == ftBoolean)
        return Holds(n.Op, Cmp(int(l.ToBool()), int(r.ToBool())));
    if (type == ftDate || type == ftTime || type == ftDateTime) {
        // A date written in the filter arrives as quoted text and has to be converted before it
        // can be ordered against the field's date.
        auto asDate = [](const Variant& v) {
            return v.Type() == TVarType::String ? StrToDateTime(v.ToString()) : v.ToDate();
        };
        return Holds(n.Op, Cmp(asDate(l), asDate(r)));
    }
    if (IsCurrencyType(type))
        return Holds(n.Op, Cmp(l.ToCurrency(), r.ToCurrency()));
    // Integers are compared as such to stay exact beyond what a double can hold. A Double on
    // either side goes to the last line instead, or "N < 2.5" would lose its fraction.
    if (IsIntegerType(type) && l.Type() != TVarType::Double && r.Type() != TVarType::Double)
        return Holds(n.Op, Cmp(l.ToInt64(), r.ToInt64()));
    return Holds(n.Op, Cmp(l.ToDouble(), r.ToDouble()));
}

// LIKE: "%" stands for any text, "_" for one character; the whole value must match.
bool EvalLike(const Node& n, TFilterOptions options)
{
    const Variant v = OperandValue(n.L), p = OperandValue(n.R);
    // An empty value or pattern gives false before Negate is applied, so NOT LIKE does not accept
    // an empty field either.
    if (v.IsClear() || p.IsClear())
        return false;
    QString motif;
    // Other characters are escaped so that they match themselves: "A.B%" becomes "A\.B.*", where
    // the first dot is a plain dot. The pattern is built at each evaluation, as it may come from a
    // field.
    for (QChar c : p.ToString())
        motif += c == QLatin1Char('%') ? QStringLiteral(".*")
               : c == QLatin1Char('_') ? QStringLiteral(".")
                                       : QRegularExpression::escape(QString(c));
    // Anchoring makes the whole value match, and the dot option lets "%" run across line breaks.
    QRegularExpression re(QRegularExpression::anchoredPattern(motif),
                          QRegularExpression::DotMatchesEverythingOption
                              | ((options & foCaseInsensitive) ? QRegularExpression::CaseInsensitiveOption
                                                               : QRegularExpression::NoPatternOption));
    const bool correspond = re.match(v.ToString()).hasMatch();
    return n.Negate ? !correspond : correspond;
}

bool EvalIn(const Node& n, TFilterOptions options)
{
    // As with LIKE, an empty value satisfies neither IN nor NOT IN.
    if (OperandValue(n.L).IsClear())
        return false;
    // Each value is tested as an ordinary "=", so the list follows the same conversions by field
    // type. A NULL in the list never matches here, L being non-empty: with A = 2, "A NOT IN (1,
    // NULL)" is true.
    Node egal;
    egal.K = Node::Compare;
    egal.Op = TOp::Eq;
    egal.L = n.L;
    bool trouve = false;
    for (const TOperand& o : n.Liste) {
        egal.R = o;
        // Turns the prefix wildcard off: IN ('DU*') looks for the text "DU*" itself, while the
        // case option still applies.
        if (EvalCompare(egal, options | foNoPartialCompare)) {
            trouve = true;
            break;
        }
    }
    return n.Negate ? !trouve : trouve;
}

bool Eval(const Node& n, TFilterOptions options)
{
    switch (n.K) {
    // The right branch is evaluated only when the left one has not settled the result.
    case Node::And: return Eval(*n.A, options) && Eval(*n.B, options);
    case Node::Or: return Eval(*n.A, options) || Eval(*n.B, options);
    case Node::Not: return !Eval(*n.A, options);
    case Node::IsNull: {
        bool isNull = OperandValue(n.L).IsClear();
        return n.Negate ? !isNull : isNull;
    }
    // An empty field counts as false, so NOT on it gives true.
    case Node::BoolField: return !n.L.Field->IsNull() && n.L.Field->GetAsBoolean();
    case Node::Const: return n.Value;
    case Node::Compare: return EvalCompare(n, options);
    case Node::Like: return EvalLike(n, options);
    case Node::In: return EvalIn(n, options);
    }
    return false;
}

}   // namespace

// The parser lives only for this call; the tree it returns keeps pointers to the dataset's fields,
// which must outlive this object. A malformed text raises EDatabaseError here, and no object is
// created.
TFilterExpression::TFilterExpression(const QString& text, TDataSet& dataSet, TFilterOptions options)
    : FRoot(TParser(text, dataSet).ParseAll()), FOptions(options)
{
}

// Defaulted here, after Node's definition, because std::unique_ptr can only delete a complete
// type.
TFilterExpression::~TFilterExpression() = default;

bool TFilterExpression::Evaluate() const
{
    // FRoot is set once construction succeeds, since the parsing methods either return a node or
    // raise.
    return Eval(*FRoot, FOptions);
}
