// Expression level of the evaluator: keyword translation, grouping by parentheses, innermost
// groups first, each group evaluated left to right into a 6-decimal text.
#include "core/U_Evaluateur.h"
#include "core/U_KWEFormater.h"
#include "core/U_KWELog.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include <cmath>
#include <cstdint>

namespace {

const QString KFinLigneEvaluateurExpression = QStringLiteral("\r\n");

// Keywords and their one-character codes, in replacement order.
struct TEnregConvert {
    const char* Long;
    char16_t Court;
};
// One character per operator lets the scans test a single QChar. The numeric codes are repeated in
// EstOperateur, EstPrefixe and the switch of EvaluerGroupe, which must change together. They must
// also avoid 10 and 13, which become blanks, and 20 and 21, which stand for quoted parentheses.
constexpr TEnregConvert KOperateurs[16] = {
    {"@ET", u'&'}, {"@XOU", 1},  {"@NON", 2},    {"@OU", u'|'}, {">=", 3},   {"<=", 4},
    {"<>", 5},     {"@LN", 6},   {"@MIN", 7},    {"@MAX", 8},   {"@ABS", 14}, {"@ARR", 15},
    {"@TRONQ", 16}, {"@ARM", 17}, {"@ART", 18}, {"@ARE", 24},
};

bool EstOperateur(QChar c)
{
    switch (c.unicode()) {
    case u'+': case u'-': case u'*': case u'/': case u'<': case u'=': case u'>': case u'&': case u'|':
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
    case 14: case 15: case 16: case 17: case 18: case 24:
        return true;
    default:
        return false;
    }
}

// Operators that take a single operand, on their right. @MIN and @MAX (7 and 8) are absent because
// they combine the value on their left with the one on their right.
bool EstPrefixe(QChar c)
{
    switch (c.unicode()) {
    case 2: case 6: case 14: case 15: case 16: case 17: case 18: case 24:
        return true;
    default:
        return false;
    }
}

bool EstPlusMoins(QChar c) { return c == QLatin1Char('+') || c == QLatin1Char('-'); }

// Index of the character closing a bracketed name or a quoted text opened at i, so that scans
// treat them as opaque; i itself when s[i] opens nothing.
qsizetype FinOpaque(const QString& s, qsizetype i)
{
    const QChar c = s[i];
    if (c != QLatin1Char('[') && c != QLatin1Char('"'))
        return i;
    const QChar fermant = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
    const qsizetype f = s.indexOf(fermant, i + 1);
    // Without a closing character the rest of the text counts as opaque: the last index is
    // returned, and the caller's increment then ends its scan.
    return f < 0 ? s.size() - 1 : f;
}

// Index of the character opening the bracketed name or quoted text closed at i (scan leftwards).
qsizetype DebutOpaque(const QString& s, qsizetype i)
{
    const QChar c = s[i];
    if (c != QLatin1Char(']') && c != QLatin1Char('"'))
        return i;
    const QChar ouvrant = c == QLatin1Char(']') ? QLatin1Char('[') : QLatin1Char('"');
    // At the start there is nothing to the left (a search from -1 would start from the end).
    const qsizetype d = i > 0 ? s.lastIndexOf(ouvrant, i - 1) : -1;
    return d < 0 ? 0 : d;
}

// End (exclusive) of the operand that starts at i: the next operator character at depth 0, an
// unmatched ")", or the end. A "-" at the very start belongs to the operand.
qsizetype FinOperande(const QString& s, qsizetype i)
{
    int profondeur = 0;
    qsizetype k = i;
    if (k < s.size() && s[k] == QLatin1Char('-'))
        ++k;
    for (; k < s.size(); ++k) {
        const QChar c = s[k];
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            k = FinOpaque(s, k);
        } else if (c == QLatin1Char('(')) {
            ++profondeur;
        } else if (c == QLatin1Char(')')) {
            // This parenthesis belongs to an enclosing group, so the operand stops before it.
            if (profondeur == 0)
                return k;
            --profondeur;
        } else if (profondeur == 0 && EstOperateur(c)) {
            return k;
        }
    }
    return s.size();
}

// Index just after the ")" that closes the "(" at i; the end when unmatched.
qsizetype FinParenthese(const QString& s, qsizetype i)
{
    int profondeur = 0;
    for (qsizetype k = i; k < s.size(); ++k) {
        const QChar c = s[k];
        if (c == QLatin1Char('[') || c == QLatin1Char('"'))
            k = FinOpaque(s, k);
        else if (c == QLatin1Char('('))
            ++profondeur;
        else if (c == QLatin1Char(')') && --profondeur == 0)
            return k + 1;
    }
    return s.size();
}

// Fixes the precision of intermediate results: (1/3)*3 passes through 0.333333 and gives 0.999999,
// while 1/3*3 stays in one group and gives 1.
QString TexteGroupe(double valeur) { return FloatToStrF(valeur, ffFixed, 15, 6); }

// Whether the integer part of a value fits a signed 64-bit integer.
bool EntierPartie64(double v)
{
    // The upper bound is excluded because 2^63 is exact as a double but one more than the largest
    // int64_t. Converting a value outside this range is undefined in C++.
    return v >= -9223372036854775808.0 && v < 9223372036854775808.0;
}

} // namespace

// Translates the text, adds parentheses that express precedence, then replaces each innermost
// group by its value until no ")" is left. What remains is evaluated as a last group, so the final
// result is rounded to 6 decimals too. AllerA may be set on the way.
double TEvaluateur::EvaluerExpression(const QString& expression, const QString& variable)
{
    QString t = TraduireExpression(expression);
    FormuleTraduite = t;
    if (t.isEmpty() || t == QLatin1String("0"))
        return 0;
    t = Grouper(t);

    // Innermost group first: the first ")" and the nearest "(" before it.
    while (true) {
        qsizetype fermante = -1;
        qsizetype ouvrante = -1;
        for (qsizetype k = 0; k < t.size(); ++k) {
            const QChar c = t[k];
            // Brackets and quotes are jumped over, so a parenthesis inside a name does not open or
            // close a group.
            if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
                k = FinOpaque(t, k);
            } else if (c == QLatin1Char('(')) {
                ouvrante = k;
            } else if (c == QLatin1Char(')')) {
                fermante = k;
                break;
            }
        }
        if (fermante < 0)
            break;
        if (ouvrante < 0) {
            KWELog::Signaler(QStringLiteral("TEvaluateur.RetirerEltStx : ")
                             + Format(QStringLiteral("Erreur de syntaxe \"%s\" = %s (\"%s\")"),
                                      {t.mid(fermante), FormuleTraduite, LigneEnCours}));
            throw EArgumentException(Format(QStringLiteral("%s \r\nErreur de syntaxe \"%s\" !"),
                                            {LigneEnCours, t.mid(fermante)}));
        }
        const QString contenu = t.mid(ouvrante + 1, fermante - ouvrante - 1);
        // A label alone in parentheses has no value. It is passed up unchanged, so that the
        // enclosing group meets it after "*" and can test the condition: (1.000000)*(@@_A0)
        // becomes 1.000000*@@_A0.
        const QString valeur = contenu.startsWith(QLatin1String("@@"))
                                   ? contenu
                                   : EvaluerGroupe(contenu, FormuleTraduite, variable);
        // Each replacement removes one pair of parentheses and adds none, so the loop ends. A
        // negative value lands next to the preceding operator, as in 3--2.000000, a form
        // RetirerEltStx accepts.
        t.replace(ouvrante, fermante - ouvrante + 1, valeur);
    }
    return StrToFloat(EvaluerGroupe(t, FormuleTraduite, variable));
}

QString TEvaluateur::TraduireExpression(const QString& expression) const
{
    // Quoted texts stay as written (their parentheses and brackets coded); the rest is
    // upper-cased and its keywords replaced by their codes.
    const QStringList morceaux = Trim(expression).split(QLatin1Char('"'));
    QString s;
    for (qsizetype i = 0; i < morceaux.size(); ++i) {
        QString m = morceaux[i];
        // Splitting on the quote character puts the quoted parts at the odd indexes.
        if (i % 2 == 0) {
            m = UpperCase(m);
            for (const auto& op : KOperateurs)
                m.replace(QLatin1String(op.Long), QString(QChar(op.Court)));
        } else {
            // Coded so that the later scans and the bracket count below do not take them for
            // structure. ValeurOperande restores them before it calls the owner's events.
            m.replace(QLatin1Char('('), QChar(20));
            m.replace(QLatin1Char(')'), QChar(21));
            m.replace(QLatin1Char('['), QLatin1String("#22"));
            m.replace(QLatin1Char(']'), QLatin1String("#23"));
        }
        if (i > 0)
            s += QLatin1Char('"');
        s += m;
    }
    // A formula may open with "=" as in a spreadsheet. Kept, it would be read as a comparison of
    // the initial 0 with the first operand.
    if (s.startsWith(QLatin1Char('=')))
        s.remove(0, 1);
    // The pair is replaced first, so a CRLF inside a bracketed name leaves one blank and not two.
    s.replace(KFinLigneEvaluateurExpression, QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.remove(QChar(0));
    // Done while blanks still stand between a keyword and what follows, so a digit after the blank
    // is not read as the level.
    s = TraduireConditionsEnLigne(s, LigneEnCours);

    // Blanks outside square brackets go.
    QString r;
    r.reserve(s.size());
    int crochets = 0;
    for (QChar c : s) {
        if (c == QLatin1Char('['))
            ++crochets;
        else if (c == QLatin1Char(']') && crochets > 0)
            --crochets;
        // Blanks inside brackets are part of the name and must survive for the lookup.
        if (c == QLatin1Char(' ') && crochets == 0)
            continue;
        r += c;
    }
    return r;
}

// Turns a condition into a product: "@SI0 A=1 @ALORS0 5 @FSI0" becomes "( A=1 )*( 5 )", which
// gives 5 when A is 1 and 0 otherwise. With a label as second factor the same form drives the
// jumps that CompilerCondition writes.
QString TEvaluateur::TraduireConditionsEnLigne(const QString& expression, const QString& ligne)
{
    QString s = expression;
    if (s.contains(QLatin1String("@SI0"))) {
        // A plain "@FSI" closes level 0.
        QString r;
        qsizetype i = 0;
        while (i < s.size()) {
            const qsizetype p = s.indexOf(QLatin1String("@FSI"), i);
            if (p < 0) {
                r += s.mid(i);
                break;
            }
            r += s.mid(i, p + 4 - i);
            if (p + 4 >= s.size() || !s[p + 4].isDigit())
                r += QLatin1Char('0');
            i = p + 4;
        }
        s = r;
    }
    for (int niveau = 0; niveau <= 9; ++niveau) {
        const QString n = QString::number(niveau);
        const QString si = QStringLiteral("@SI") + n;
        const QString alors = QStringLiteral("@ALORS") + n;
        const QString fsi = QStringLiteral("@FSI") + n;
        if (!s.contains(si))
            continue;
        if (!s.contains(alors) || !s.contains(fsi))
            throw EInvalidOperation(ligne + KFinLigneEvaluateurExpression
                                    + Format(QStringLiteral("Structure @SI%0:d @ALORS%0:d @FSI%0:d incorrecte !"),
                                             {niveau}));
        s.replace(alors, QLatin1String(")*("));
        s.replace(fsi, QLatin1String(")"));
        s.replace(si, QLatin1String("("));
    }
    return s;
}

// Makes precedence explicit, because EvaluerGroupe runs strictly from left to right: 1+2*3 becomes
// 1+(2*3). Operators other than "+" and "-" share one level, so 2*3=6 stays in one group,
// multiplies, then compares. Repeated operators add redundant pairs, as in ((2*3*4)), without
// changing the value.
QString TEvaluateur::Grouper(const QString& expression)
{
    QString s = expression;

    // Unary minus: "(" before a "-" that follows an operator, ")" after its operand.
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('[') || s[i] == QLatin1Char('"')) {
            i = FinOpaque(s, i);
            continue;
        }
        if (s[i] != QLatin1Char('-') || !EstOperateur(s[i - 1]))
            continue;
        const qsizetype fin = FinOperande(s, i + 1);
        // The closing parenthesis goes in first, since inserting at i would shift fin. For 3*-2, i
        // is 2 and fin is 4, which gives 3*(-2).
        s.insert(fin, QLatin1Char(')'));
        s.insert(i, QLatin1Char('('));
        ++i;
    }

    // Every operator but "+" and "-" is enclosed with its operands.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            i = FinOpaque(s, i);
            continue;
        }
        if (!EstOperateur(c) || EstPlusMoins(c))
            continue;
        if (EstPrefixe(c)) {
            const qsizetype debut = i + 1;
            // Signed operands were enclosed by the first pass, so @ABS-5 arrives here as @ABS(-5)
            // and the whole parenthesis is taken as the operand.
            const qsizetype fin = (debut < s.size() && s[debut] == QLatin1Char('('))
                                      ? FinParenthese(s, debut)
                                      : FinOperande(s, debut);
            s.insert(fin, QLatin1Char(')'));
            s.insert(i, QLatin1Char('('));
            // The insertion moved the operator one place right. Without this step the loop would
            // meet it again and add parentheses endlessly; the two-operand case below needs the
            // same.
            ++i;
            continue;
        }
        // Left: after the nearest "+"/"-" at depth 0, after an unmatched "(", or the start.
        qsizetype gauche = 0;
        int profondeur = 0;
        for (qsizetype k = i - 1; k >= 0; --k) {
            const QChar g = s[k];
            if (g == QLatin1Char(']') || g == QLatin1Char('"')) {
                k = DebutOpaque(s, k);
            } else if (g == QLatin1Char(')')) {
                // Scanning leftwards, a ")" enters a group and a "(" leaves it, so the depth runs
                // opposite to the scan on the right.
                ++profondeur;
            } else if (g == QLatin1Char('(')) {
                if (profondeur == 0) {
                    gauche = k + 1;
                    break;
                }
                --profondeur;
            } else if (profondeur == 0 && EstPlusMoins(g)) {
                gauche = k + 1;
                break;
            }
        }
        // Right: before the nearest "+"/"-" at depth 0, before an unmatched ")", or the end.
        qsizetype droite = s.size();
        profondeur = 0;
        for (qsizetype k = i + 1; k < s.size(); ++k) {
            const QChar d = s[k];
            if (d == QLatin1Char('[') || d == QLatin1Char('"')) {
                k = FinOpaque(s, k);
            } else if (d == QLatin1Char('(')) {
                ++profondeur;
            } else if (d == QLatin1Char(')')) {
                if (profondeur == 0) {
                    droite = k;
                    break;
                }
                --profondeur;
            } else if (profondeur == 0 && EstPlusMoins(d) && k != i + 1) {
                droite = k;
                break;
            }
        }
        // Right end first, so that gauche still points to its place.
        s.insert(droite, QLatin1Char(')'));
        s.insert(gauche, QLatin1Char('('));
        ++i;
    }
    return s;
}

// Takes the next element (operator and operand) off the front of `reste`; returns the operand.
QString TEvaluateur::RetirerEltStx(QString& reste, const QString& expressionTraduite, QChar& op)
{
    // Expects a non-empty text. An operand without an operator in front counts as added, which
    // puts the first one of a group into the initial 0.
    qsizetype debut = 0;
    op = QLatin1Char('+');
    if (EstOperateur(reste[0])) {
        op = reste[0];
        debut = 1;
    }
    qsizetype fin = debut;
    if (fin < reste.size() && reste[fin] == QLatin1Char('-'))
        ++fin;   // a "-" right after the operator belongs to the operand
    for (; fin < reste.size(); ++fin) {
        if (reste[fin] == QLatin1Char('[') || reste[fin] == QLatin1Char('"'))
            fin = FinOpaque(reste, fin);
        else if (EstOperateur(reste[fin]))
            break;
    }
    QString operande = reste.mid(debut, fin - debut);
    // Comes up when a negative group value follows a subtraction: 5--2.000000 is read as 5 plus
    // 2.000000. After another operator the "-" stays on the operand and EvaluerGroupe applies it.
    if (op == QLatin1Char('-') && operande.startsWith(QLatin1Char('-'))) {
        op = QLatin1Char('+');   // "--" reads "+"
        operande.remove(0, 1);
    }
    if (operande.isEmpty() || operande == QLatin1String("-")) {
        KWELog::Signaler(QStringLiteral("TEvaluateur.RetirerEltStx : ")
                         + Format(QStringLiteral("Erreur de syntaxe \"%s\" = %s (\"%s\")"),
                                  {reste, expressionTraduite, LigneEnCours}));
        throw EArgumentException(Format(QStringLiteral("%s \r\nErreur de syntaxe \"%s\" !"), {LigneEnCours, reste}));
    }
    // The operand is not empty here, so at least one character goes and the loop of EvaluerGroupe
    // comes to an end.
    reste.remove(0, fin);
    return operande;
}

// Folds the elements from left to right into acc, starting from 0. The text returned takes the
// place of the group in the expression, or is converted by EvaluerExpression when it is the last
// one.
QString TEvaluateur::EvaluerGroupe(const QString& groupe, const QString& expressionTraduite,
                                   const QString& variable)
{
    double acc = 0;
    QString reste = groupe;
    while (!reste.isEmpty()) {
        QChar op;
        const QString operande = RetirerEltStx(reste, expressionTraduite, op);
        if (operande.startsWith(QLatin1String("@@"))) {
            if (op != QLatin1Char('*'))
                throw EConvertError(Format(QStringLiteral("%s\r\nErreur de syntaxe (%s) !"),
                                           {LigneEnCours, QString(op) + operande}));
            // The accumulator holds the condition, so the jump is armed when it is exactly 1. It
            // is left as it is, and the group returns the truth value.
            if (acc == 1)
                AllerA = operande;
            continue;
        }
        // The sign is taken off before the lookup, so -TAUX finds the variable TAUX.
        const bool negatif = operande.startsWith(QLatin1Char('-'));
        double v = ValeurOperande(negatif ? operande.mid(1) : operande, variable);
        if (negatif)
            v = -v;
        switch (op.unicode()) {
        case u'+': acc += v; break;
        case u'-': acc -= v; break;
        case u'*': acc *= v; break;
        case u'/':
            if (v == 0) {
                if (!FIgnorerDivParZero)
                    throw EZeroDivide(LigneEnCours + KFinLigneEvaluateurExpression + QStringLiteral("Division par zéro !"));
                // When the owner chose to ignore division by zero, the quotient counts as 0 and
                // the group goes on.
                acc = 0;
            } else {
                acc /= v;
            }
            break;
        case u'=': acc = acc == v ? 1 : 0; break;
        case 5: acc = acc != v ? 1 : 0; break;
        case u'<': acc = acc < v ? 1 : 0; break;
        case u'>': acc = acc > v ? 1 : 0; break;
        case 4: acc = acc <= v ? 1 : 0; break;
        case 3: acc = acc >= v ? 1 : 0; break;
        case u'&': case u'|': case 1: {
            // Beyond 64 bits a double is an even integer, so neither AND, OR nor XOR of it can
            // be exactly 1.
            if (!EntierPartie64(acc) || !EntierPartie64(v)) {
                acc = 0;
                break;
            }
            // Works bit by bit on the integer parts, and any result but 1 is false: 3 @ET 5 gives
            // 1, while 2 @OU 1 gives 3 and therefore 0. Operands that are 0 or 1 behave as plain
            // truth values.
            const auto a = int64_t(std::trunc(acc));
            const auto b = int64_t(std::trunc(v));
            const int64_t r = op == QLatin1Char('&') ? (a & b) : op == QLatin1Char('|') ? (a | b) : (a ^ b);
            acc = r == 1 ? 1 : 0;
            break;
        }
        // Any value other than 1 counts as false, so @NON 0 and @NON 2 both give 1.
        case 2: acc = v == 1 ? 0 : 1; break;
        // 5 @MIN 8 gives 8 and 5 @MAX 3 gives 3.
        case 7: acc = v > acc ? v : acc; break;   // @MIN: the operand is a floor
        case 8: acc = v < acc ? v : acc; break;   // @MAX: the operand is a ceiling
        case 6: acc = std::log(v); break;
        case 14: acc = std::fabs(v); break;
        case 15: acc = double(KWEFormater::Arrondi(v)); break;
        case 16: acc = std::trunc(v); break;
        case 17: acc = KWEFormater::ArrondiMonnetaire(v).ToDouble(); break;
        case 18: acc = KWEFormater::ArrondiDecimal(v, 4); break;
        case 24: acc = double(KWEFormater::ArrondiSuperieur(v)); break;
        default: break;
        }
    }
    // A negative operand of @LN ends here, since std::log returns NaN for it. For 0 it returns
    // minus infinity, which the next test rejects.
    if (std::isnan(acc))
        throw EInvalidOp(LigneEnCours + KFinLigneEvaluateurExpression + QStringLiteral("Opération en virgule flottante incorrecte !"));
    const QString texte = std::isinf(acc) ? QStringLiteral("INF") : TexteGroupe(acc);
    if (texte.contains(QLatin1String("INF"), Qt::CaseInsensitive))
        throw EOverflow(LigneEnCours + KFinLigneEvaluateurExpression + QStringLiteral("Opération entrainant un calcul d'infini !"));
    return texte;
}

// Tries a number first, then a variable, then the owner's events, and raises when none applies. A
// variable therefore hides the events for its name.
double TEvaluateur::ValeurOperande(const QString& operande, const QString& variable)
{
    double v = 0;
    if (!TryStrToFloat(operande, v)) {
        const int index = FVariables.IndexOfName(operande);
        if (index >= 0) {
            v = StrToFloat(FVariables.ValueFromIndex(index));
        } else if (SurErreurConversion || SurErreurConversionEval || SurErreurConversionEvalAffectation) {
            QString nom = operande;
            nom.replace(QChar(20), QLatin1Char('('));
            nom.replace(QChar(21), QLatin1Char(')'));
            nom.replace(QLatin1String("#22"), QLatin1String("["));
            nom.replace(QLatin1String("#23"), QLatin1String("]"));
            // Built before the handlers run, because one that calls Calculer on this same
            // evaluator resets LigneEnCours.
            const QString echec = Format(QStringLiteral("%s\r\nEvaluation de \"%s\" impossible"), {LigneEnCours, operande});
            try {
                // The events that are set run one after the other, and the value of the last one
                // is kept.
                if (SurErreurConversion)
                    v = SurErreurConversion(nom);
                if (SurErreurConversionEval)
                    v = SurErreurConversionEval(this, nom);
                if (SurErreurConversionEvalAffectation)
                    v = SurErreurConversionEvalAffectation(this, nom, variable);
            } catch (Exception& e) {
                // Adds the statement and the operand to the message, and the bare throw keeps the
                // exception's own class for the caller. Other standard exceptions are converted to
                // EConvertError below.
                e.SetMessage(e.Message() + KFinLigneEvaluateurExpression + echec);
                throw;
            } catch (const std::exception& e) {
                throw EConvertError(QString::fromUtf8(e.what()) + KFinLigneEvaluateurExpression + echec);
            }
        } else {
            throw EConvertError(Format(QStringLiteral("%s\r\nEvaluation de \"%s\" impossible"), {LigneEnCours, operande}));
        }
    }
    // Shows the value before the caller applies a leading "-". Nested runs record it too, and
    // CalculerCondition passes their lines up.
    if (FDebug)
        FListeMessages.Add(operande + QStringLiteral(" = ") + FloatToStr(v));
    return v;
}
