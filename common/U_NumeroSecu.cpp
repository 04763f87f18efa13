/*
 * Computes and lays out social security numbers without holding the 13 digits in an integer: the
 * key comes from a remainder taken digit by digit on the text. Formatting takes the key as given
 * and does not check it against the number.
 */
#include "common/U_NumeroSecu.h"

#include "platform/rtl/Exception.h"

#include <algorithm>

namespace {

// Inserts Texte before the character at 1-based Position, as the runtime's Insert does: a position
// past the end appends, one before the start prepends.
void InsererNumeroSecu(QString& Chaine, const QString& Texte, int Position)
{
    const qsizetype index = std::clamp<qsizetype>(Position - 1, 0, Chaine.size());
    Chaine.insert(index, Texte);
}

}   // namespace

int TNumeroSecu::CalculCleSecu(const QString& NumSecu)
{
    // The trim serves this test only; a blank left around the digits reaches _Mod and raises.
    if (NumSecu.trimmed().isEmpty())
        return 0;
    QString numero = NumSecu;
    // Characters 6 and 7 hold the department of birth.
    const QString departement = numero.mid(5, 2);
    if (departement == QLatin1String("2A"))
        numero.replace(QLatin1String("2A"), QLatin1String("19"));
    else if (departement == QLatin1String("2B"))
        numero.replace(QLatin1String("2B"), QLatin1String("18"));
    if (numero.size() < 13)
        numero = numero.leftJustified(13, QLatin1Char('0'));
    // A remainder of 0 gives 97, so a computed key is never 0, the answer kept for a blank number.
    return 97 - _Mod(numero, 97);
}

QString TNumeroSecu::FormaterNumeroSecu(const QString& NumSecu, int Cle)
{
    QString texte = NumSecu;
    // Each position counts the blanks already inserted, so the order matters: "1234567890123"
    // becomes "1 23 45 67 890 123", 18 characters, and position 19 below then appends.
    for (const int position : {2, 5, 8, 11, 15})
        InsererNumeroSecu(texte, QStringLiteral(" "), position);
    if (Cle == -1)
        InsererNumeroSecu(texte, QStringLiteral(" "), 19);
    else
        texte += QLatin1Char(' ') + (Cle < 0 ? QLatin1Char('-') + QString::number(-qint64(Cle)).rightJustified(2, QLatin1Char('0'))
                                             : QString::number(Cle).rightJustified(2, QLatin1Char('0')));
    return texte;
}

uint8_t TNumeroSecu::_Mod(const QString& N, uint8_t Diviseur)
{
    if (Diviseur == 0)
        throw EConvertError(QStringLiteral("Division par zéro"));
    if (N.size() > 255)
        throw EConvertError(QStringLiteral("'%1...' n'est pas une valeur entière correcte").arg(N.left(20)));
    unsigned reste = 0;
    for (QChar c : N) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw EConvertError(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(c));
        // Reducing at each digit keeps the value small whatever the length: "123" modulo 97 goes
        // 1, 12, then 123 gives 26.
        reste = (reste * 10 + unsigned(c.unicode() - '0')) % Diviseur;
    }
    return uint8_t(reste);
}
