/*
 * Splits a balance code into its two account bounds and widens the upper one to take in longer
 * account numbers.
 */
#include "accounting/web/U_CodeCommentaireNote.h"

bool DecouperCodeBalance(const QString& Code, QString& From, QString& To)
{
    From.clear();
    To.clear();
    const qsizetype p = Code.indexOf(QLatin1Char(';'));
    if (p < 0 || Code.left(p) != QLatin1String("BALANCE"))
        return false;
    const QString reste = Code.mid(p + 1);
    const qsizetype d = reste.indexOf(QLatin1Char(':'));
    // Without a colon the code still counts as a balance one, with To left empty.
    if (d < 0) {
        From = reste;
        return true;
    }
    From = reste.left(d);
    To = reste.mid(d + 1);
    To.remove(QStringLiteral(".."));
    return true;
}

QString BorneFinBalance(const QString& To)
{
    return To.leftJustified(12, QLatin1Char('Z'));
}
