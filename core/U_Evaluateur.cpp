// Script level of the evaluator: statements, comments, assignments, labels and jumps,
// conditional blocks compiled into labelled scripts run by a nested evaluator.
#include "core/U_Evaluateur.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Evaluations nested on this thread (conditional blocks, owners' events evaluating again).
thread_local int gProfondeur = 0;

// Holds one nesting level for the life of the object. The decrement sits in the destructor, so the
// count comes back to its former value even when an exception leaves Calculer.
class TGardeProfondeur {
public:
    TGardeProfondeur() { ++gProfondeur; }
    ~TGardeProfondeur() { --gProfondeur; }
    TGardeProfondeur(const TGardeProfondeur&) = delete;
    TGardeProfondeur& operator=(const TGardeProfondeur&) = delete;
};

// Travels as a label too: a stop inside a nested run goes back to the caller through
// FRetourAllerA, and Calculer recognises it there by this prefix.
const QString KStop = QStringLiteral("@@STOP");
const QString KFinLigne = QStringLiteral("\r\n");

bool EstBlanc(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool EstFinLigne(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// Gives the level digit 0 to every keyword followed by a blank, "(" or a line end.
QString AjouterNiveauZero(const QString& s, const QString& motCle)
{
    QString r;
    r.reserve(s.size() + 8);
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype p = s.indexOf(motCle, i, Qt::CaseInsensitive);
        if (p < 0) {
            r += s.mid(i);
            break;
        }
        const qsizetype apres = p + motCle.size();
        r += s.mid(i, apres - i);
        // A keyword that ends the text gets no digit, and the "@SI" inside "@SINON" stays intact
        // because an "N" follows it.
        if (apres < s.size() && (EstBlanc(s[apres]) || s[apres] == QLatin1Char('(') || EstFinLigne(s[apres])))
            r += QLatin1Char('0');
        i = apres;
    }
    return r;
}

// "@FSI" not followed by a level digit becomes "@FSI0".
QString FsiSansNiveauEnZero(const QString& s, Qt::CaseSensitivity cs)
{
    const QString fsi = QStringLiteral("@FSI");
    QString r;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype p = s.indexOf(fsi, i, cs);
        if (p < 0) {
            r += s.mid(i);
            break;
        }
        const qsizetype apres = p + fsi.size();
        r += s.mid(i, apres - i);
        // Unlike AjouterNiveauZero, this also adds the digit at the end of the text, where a
        // closing "@FSI" usually stands.
        if (apres >= s.size() || !s[apres].isDigit())
            r += QLatin1Char('0');
        i = apres;
    }
    return r;
}

} // namespace

TEvaluateur::TEvaluateur(TObject*) {}

TEvaluateur::~TEvaluateur() = default;

// Works on the text still to run: each pass takes a comment, a label line or one statement off its
// front, so a jump amounts to cutting that text further on. The state of the previous run is reset
// first, but FVariables is kept, so earlier assignments remain visible.
double TEvaluateur::Calculer(const QString& VariableAffect)
{
    FTraitementStopper = false;
    FRetourAllerA.clear();
    AllerA.clear();
    FListeMessages.Clear();
    LigneEnCours.clear();

    // A nested run passes here with the script built by CompilerCondition, so the limit applies to
    // that longer text as well.
    if (FFormule.size() > KLongueurMaxFormule)
        throw EInvalidOperation(Format(QStringLiteral("Formule trop longue (%d caractères au plus) !"),
                                       {KLongueurMaxFormule}));
    TGardeProfondeur garde;
    // The guard has already counted this run: 32 nested evaluations are accepted and the 33rd
    // raises.
    if (gProfondeur > KProfondeurMax)
        throw EInvalidOperation(QStringLiteral("Imbrication des calculs trop profonde !"));

    QString reste = TrimLeft(FFormule);
    // Bracketed names may hold ";": protect them from the statement split.
    int crochets = 0;
    for (QChar& c : reste) {
        if (c == QLatin1Char('['))
            ++crochets;
        else if (c == QLatin1Char(']') && crochets > 0)
            --crochets;
        else if (c == QLatin1Char(';') && crochets > 0)
            c = QChar(0x00A3);
    }

    // At the outer level the flag and the break are enough. In a nested run the stop must also
    // reach the calling script, hence the returned pseudo-label.
    auto stopper = [this] {
        FTraitementStopper = true;
        if (FAppelDepuisCondition)
            FRetourAllerA = KStop;
    };

    double resultat = 0;
    while (!reste.isEmpty()) {
        const QString texte = TrimLeft(reste);
        if (texte.isEmpty())
            break;
        // A label line met in sequence does nothing and is skipped to its line end, whereas
        // "@@STOP" must go through as a statement. Comments are removed before the search for ";",
        // so a ";" inside them splits nothing.
        if (texte.startsWith(QLatin1String("//")) || texte.startsWith(QLatin1Char('{'))
            || (texte.startsWith(QLatin1String("@@")) && !texte.startsWith(KStop))) {
            qsizetype fin = -1;
            if (texte.startsWith(QLatin1Char('{'))) {
                fin = texte.indexOf(QLatin1Char('}'));
                fin = fin < 0 ? texte.size() : std::min(fin + 2, texte.size());
            } else {
                const qsizetype cr = texte.indexOf(QLatin1Char('\r'));
                const qsizetype lf = texte.indexOf(QLatin1Char('\n'));
                // Takes the nearer of the two line-end characters, so CR, LF and CRLF texts are
                // handled alike. On the last line the rest of the text goes.
                fin = cr < 0 ? lf : (lf < 0 ? cr : std::min(cr, lf));
                if (fin < 0)
                    fin = texte.size();
            }
            reste = texte.mid(fin);
            continue;
        }

        const qsizetype pv = texte.indexOf(QLatin1Char(';'));
        QString instruction = Trim(pv < 0 ? texte : texte.left(pv));
        reste = pv < 0 ? QString() : texte.mid(pv + 1);
        if (instruction.isEmpty())
            continue;
        // The real ";" must be back before CompilerCondition sees the statement, since that method
        // uses the same substitute character for its own marks. A nested Calculer protects
        // bracketed names again.
        instruction.replace(QChar(0x00A3), QLatin1Char(';'));
        LigneEnCours = instruction;
        if (instruction.startsWith(KStop)) {
            stopper();
            break;
        }

        QString variable;
        QString expression = instruction;
        const qsizetype affectation = instruction.indexOf(QLatin1String(":="));
        if (affectation >= 0) {
            // Upper case matches the expression level, which upper-cases names outside quotes
            // before looking them up.
            variable = UpperCase(Trim(instruction.left(affectation)));
            expression = instruction.mid(affectation + 2);
        }
        const QString expressionNette = Trim(expression);
        // Tells the owner's event which variable the value is meant for. A statement without ":="
        // uses the name given by the caller.
        const QString cible = variable.isEmpty() ? VariableAffect : variable;
        const bool trace = FDebug && !FAppelDepuisCondition;
        if (trace)
            FListeMessages.Add(KFinLigne + QStringLiteral("* ") + instruction);

        bool conditionnel = false;
        if (StartsText(QStringLiteral("@VAS"), expressionNette)) {
            // A jump leaves resultat untouched, so the value of the last evaluated expression
            // survives it.
            AllerA = Trim(expressionNette.mid(4));
        } else if (!FAppelDepuisCondition && StartsText(QStringLiteral("@SI"), expressionNette)) {
            conditionnel = true;
            resultat = CalculerCondition(expressionNette, cible);
        } else {
            resultat = EvaluerExpression(expression, cible);
        }

        if (trace) {
            if (!conditionnel)
                FListeMessages.Add(QStringLiteral("Résultat : ") + variable + QStringLiteral(" := ")
                                   + FloatToStr(resultat));
            else if (!AllerA.isEmpty())
                FListeMessages.Add(Format(QStringLiteral("Résultat : Déplacement vers l'étiquette \"%s\""), {AllerA}));
            else if (resultat != 0)
                FListeMessages.Add(QStringLiteral("Résultat : La condition est vérifiée"));
            else
                FListeMessages.Add(QStringLiteral("Résultat : La condition n'est pas vérifiée"));
        }

        // AllerA may come from "@VAS", from a label operand met in EvaluerGroupe, or from a nested
        // block that handed its jump back.
        if (!AllerA.isEmpty()) {
            if (AllerA.startsWith(KStop)) {
                stopper();
                break;
            }
            // Jumps settled inside a nested block do not reach this test, so X := @SI A=1 @ALORS 5
            // @FSI is accepted.
            if (!variable.isEmpty())
                throw EInvalidOperation(LigneEnCours + KFinLigne
                                        + Format(QStringLiteral("Impossible d'assigner une variable (\"%s\") lorsqu'il y a une utilisation d'étiquette !"),
                                                 {variable}));
            if (!ChercherEtiquette(reste)) {
                if (FAppelDepuisCondition) {
                    // The label lies in the caller's script: hand it back.
                    FRetourAllerA = AllerA;
                    AllerA.clear();
                    break;
                }
                throw EInvalidOperation(LigneEnCours + KFinLigne
                                        + Format(QStringLiteral("Etiquette \"%s\" non trouvée !"), {AllerA}));
            }
            if (trace)
                FListeMessages.Add(Format(QStringLiteral("Reprise sur l'étiquette \"%s\""), {AllerA}));
            // Left set, the label would make the next statement jump again.
            AllerA.clear();
        } else if (!variable.isEmpty()) {
            // The event fires before the value is stored, so a handler reading Variables still
            // sees the previous value. Its boolean result is not used.
            if (SurAffectationVariable)
                SurAffectationVariable(variable, resultat);
            // Stored as text with 15 decimals, finer than the 6 kept for a group; ValeurOperande
            // converts it back.
            FVariables.SetValue(variable, FloatToStrF(resultat, ffFixed, 15, 15));
        }
    }
    return resultat;
}

// Finds, in the text still to run, a line that starts with the pending label; the run goes on
// just after the label. Jumps therefore only go forward.
bool TEvaluateur::ChercherEtiquette(QString& reste)
{
    qsizetype depuis = 0;
    while (true) {
        const qsizetype p = reste.indexOf(AllerA, depuis);
        if (p < 0)
            return false;
        // The line end required before the label rules out the mention of it in "@VAS @@LABEL",
        // where a blank precedes.
        if (p > 0 && EstFinLigne(reste[p - 1])) {
            reste = reste.mid(p + AllerA.size());
            return true;
        }
        depuis = p + 1;
    }
}

// Rewrites a block as a flat script of jumps. "@SI A=1 @ALORS 5 @SINON 7 @FSI" becomes a test that
// jumps to @@_A0 when true, then "@VAS @@_S0", label @@_A0 with 5, "@VAS @@_F0", label @@_S0 with
// 7, and label @@_F0. The level digit in the labels keeps blocks of different levels apart.
QString TEvaluateur::CompilerCondition(const QString& instruction)
{
    QString s = instruction;
    if (s.contains(QLatin1String("@@")) && !s.contains(QLatin1String("@VAS"), Qt::CaseInsensitive))
        s.replace(QLatin1String("@@"), QLatin1String("@VAS @@"));   // a bare label is a jump
    s = AjouterNiveauZero(s, QStringLiteral("@SI"));
    s = AjouterNiveauZero(s, QStringLiteral("@ALORS"));
    s = AjouterNiveauZero(s, QStringLiteral("@SINON"));
    s = FsiSansNiveauEnZero(s, Qt::CaseInsensitive);
    for (int niveau = 0; niveau <= 9; ++niveau) {
        const QString n = QString::number(niveau);
        // Must be read before "@SINON" is replaced below: it decides whether a false condition
        // jumps to @@_S or straight to @@_F.
        const bool avecSinon = s.contains(QStringLiteral("@SINON") + n, Qt::CaseInsensitive);
        // "@FSI" goes first because the replacement of "@ALORS" writes a new "@FSI" of the same
        // level, which has to stay for the expression level.
        s.replace(QStringLiteral("@FSI") + n, QStringLiteral(";\r\n\u00A3\u00A3_F") + n, Qt::CaseInsensitive);
        s.replace(QStringLiteral("@SINON") + n,
                  QStringLiteral(";\r\n@VAS @@_F") + n + QStringLiteral(";\r\n@@_S") + n + KFinLigne,
                  Qt::CaseInsensitive);
        s.replace(QStringLiteral("@ALORS") + n,
                  QStringLiteral("\u00A3ALORS") + n + QStringLiteral(" @@_A") + n + QStringLiteral(" @FSI") + n
                      + QStringLiteral(";\r\n@VAS @@_") + (avecSinon ? QStringLiteral("S") : QStringLiteral("F"))
                      + n + QStringLiteral(";\r\n@@_A") + n + KFinLigne,
                  Qt::CaseInsensitive);
        s.replace(QStringLiteral("\u00A3ALORS"), QStringLiteral("@ALORS"));
    }
    s.replace(QStringLiteral("\u00A3\u00A3"), QStringLiteral("@@"));
    return s;
}

double TEvaluateur::CalculerCondition(const QString& expression, const QString& variable)
{
    TEvaluateur imbrique;
    imbrique.SurErreurConversion = SurErreurConversion;
    imbrique.SurErreurConversionEval = SurErreurConversionEval;
    imbrique.SurErreurConversionEvalAffectation = SurErreurConversionEvalAffectation;
    imbrique.SurAffectationVariable = SurAffectationVariable;
    imbrique.FDebug = FDebug;
    // The owner's choice on division by zero holds inside blocks as well.
    imbrique.FIgnorerDivParZero = FIgnorerDivParZero;
    // The block works on its own list. Nothing is copied back, so the owner learns of an
    // assignment made inside through SurAffectationVariable.
    imbrique.FVariables.Assign(FVariables);
    imbrique.FAppelDepuisCondition = true;
    imbrique.FFormule = CompilerCondition(expression);
    const double valeur = imbrique.Calculer(variable);
    if (FDebug)
        FListeMessages.Add(imbrique.FListeMessages.Text());
    // A label not found in the block, or a stop, becomes the caller's pending jump and is handled
    // by Calculer as if written there.
    if (!imbrique.FRetourAllerA.isEmpty())
        AllerA = imbrique.FRetourAllerA;
    return valeur;
}
