// The field type of a result column that has no declared type (an expression): what the
// statement says of it (an aggregate of a column keeps that column's type, a date function gives
// a date-time), else what all of its values hold, so that no value is cut by the type of an
// earlier row. Engines that read statements of their own dialect use it when they make fields.
#pragma once
#include "platform/db/DB.h"
#include <QString>
#include <vector>

namespace KWETypeResultat {

// One expression of a select list.
struct TExpression {
    QString Texte;      // as written, without its alias
    QString Fonction;   // upper-case name of the function whose call is the whole expression, or empty
    QString Argument;   // that call's argument when it has exactly one
    bool Etoile = false;   // "*" or "T.*": stands for several columns
};

// The select list of a SELECT (texts, quoted names and parentheses respected; DISTINCT, ALL and
// TOP n skipped); empty when the text is not a SELECT.
std::vector<TExpression> ListeSelection(const QString& Requete);
// The expressions of the select list by result column, or an empty list when the columns cannot
// be matched with them (a "*", another count).
std::vector<TExpression> ExpressionsParColonne(const QString& Requete, int NbColonnes);
// The FROM clause of a SELECT, up to its WHERE, GROUP BY, HAVING, ORDER BY or UNION; empty when none.
QString ClauseFrom(const QString& Requete);
// Whether the expression's type is that of its argument's column (SUM, MIN, MAX, FIRST, LAST).
bool TypeParArgument(const TExpression& Expression);

// What the values of a column hold, all rows seen.
struct TValeursVues {
    bool Entier = false;
    bool Reel = false;
    bool Texte = false;
    bool Binaire = false;
};

// The type of the column: Expression its expression (null when unknown), TypeArgument the
// declared type of the aggregate's argument (ftUnknown when none is known). ftUnknown when
// neither the expression nor any value tells (every value null).
TFieldType TypeColonne(const TExpression* Expression, TFieldType TypeArgument, const TValeursVues& Valeurs);

}   // namespace KWETypeResultat
