#include "common/U_NumeroSecu.h"

#include "platform/rtl/Exception.h"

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
        reste = (reste * 10 + unsigned(c.unicode() - '0')) % Diviseur;
    }
    return uint8_t(reste);
}
