// What the rewriting units of U_KWEAdaptationSQL share: the reading of calls in the tokens of a
// statement, and the steps of the rewriting of a statement from outside the firm
// (U_KWEAdaptationSQL_Journal.cpp) that Jet2MySQL::TransformerJournal runs in turn.
#pragma once
#include "data/sql/U_KWEAdaptationSQL.h"
#include "platform/db/SqlTokenizer.h"

#include <QSet>
#include <QStringList>
#include <functional>
#include <vector>

namespace adaptationsql {

// The "(" that opens the call of the function word at token i, or -1.
qsizetype CallParenthesis(const TSqlTokens& t, qsizetype i);
// The arguments of the call whose parentheses are the tokens open and close, as the texts that
// the rewriter holds for them, split at the commas of the call itself, trimmed.
QStringList CallArguments(const TSqlTokens& t, TSqlRewriter& r, qsizetype open, qsizetype close);
void Clear(TSqlRewriter& r, qsizetype from, qsizetype to);
// A whole number written with digits only, a sign allowed.
bool IsInteger(const QString& s);

// Each whole call of the function Nom, the innermost first so that an outer call takes their
// rewritten text: Traiter(k, close, arguments) gets the function word's token, the closing
// parenthesis and the arguments as rewritten so far.
template <class F>
void ParcourirAppelsInterieursDAbord(const TSqlTokens& t, TSqlRewriter& r, QStringView Nom, F Traiter)
{
    for (qsizetype k = t.Count() - 1; k >= 0; --k) {
        if (!t.IsWord(k, Nom))
            continue;
        const qsizetype open = CallParenthesis(t, k);
        const qsizetype close = open < 0 ? -1 : t.ClosingParenthesis(open);
        if (close >= 0)
            Traiter(k, close, CallArguments(t, r, open, close));
    }
}

// ---- A statement from outside the firm ----

// One value a statement stores into a column: the table written (an alias resolved; empty when
// not known), the column (unquoted), the value's first and last tokens.
struct TAffectation {
    QString Table;
    QString Colonne;
    qsizetype Debut = -1, Fin = -1;
};
// What a statement writes: its values, the tokens that name the columns written (never read as
// values), and the "=" of its assignments (no comparisons).
struct TEcritures {
    std::vector<TAffectation> Affectations;
    QSet<qsizetype> Cibles;
    QSet<qsizetype> Egaux;
};
// The writes of an UPDATE (its SET list) or an INSERT (the columns listed, or all the table's
// columns in their order, which Colonnes gives; its VALUES lists or the lists of its SELECT). An
// INSERT ... SELECT * raises Exception: its values cannot be told apart.
TEcritures LireEcritures(const TSqlTokens& t, const std::function<QStringList(const QString& Table)>& Colonnes);

// A whole number written as a number with a fraction or an exponent ("2.5", "-1.5", "1e1") as
// Jet takes it where it wants a whole number: rounded half to even. False for anything else.
bool ArrondiPairDeLitteral(const QString& Litteral, qint64& Entier);

// A character of the statement outside Unicode's first plane refused (Exception).
void RefuserHorsPremierPlan(const QString& Requete);
// TRUE as (-1), FALSE as 0, but after IS and IS NOT.
void RemplacerBooleensJet(QString& Requete);
// Each "/" a division of reals whose divisor, unless a number other than 0 is written, fails the
// statement when it is 0 (EXP(KDivisionParZero)); a divisor 0 written as such refused. Raises
// Exception beyond LongueurMax characters.
void GarderDivisions(QString& Requete, qsizetype LongueurMax);
// The whole number arguments of ROUND, LEFT, RIGHT, MID, SUBSTRING, SUBSTR rounded half to even
// (a literal at once, another by the server); ROUND of a float; a MID from before the first
// character or of a Null start or length fails (refused at once when written as a literal).
// Raises Exception beyond LongueurMax characters.
void ArrondirArgumentsEntiers(QString& Requete, qsizetype LongueurMax);
// The numbers with a fraction written as arguments of DATESERIAL and TIMESERIAL rounded half to
// even.
void ArrondirLitterauxSerial(QString& Requete);
// A call of IF written in the statement refused (Exception): Jet and the stand-in know none, the
// server would run it. Run on the statement as written, before any rewriting writes its own.
void RefuserIf(const QString& Requete);
// Each IIF (the "if" RemplacerIif writes, in lower case) computes both its values, as Jet's
// does, whichever it gives: a value that fails (a quotient by zero, a date out of range) fails
// the statement even when the condition chooses the other one. The values are written twice;
// raises Exception beyond LongueurMax characters.
void EvaluerLesDeuxBranches(QString& Requete, qsizetype LongueurMax);

}   // namespace adaptationsql
