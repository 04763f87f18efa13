// Social security numbers as read from a base or typed: the key is 0 for a blank number, else
// 1 to 97 (97 minus the remainder by 97, computed here nine digits at a time); a number that is not
// digits once its Corsican department is read (or longer than 255 characters) raises
// EConvertError, and nothing else escapes. The display form never raises and adds five blanks
// (fewer for a short number) and the key.
#include "common/U_NumeroSecu.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exception.h"

#include <cstdlib>

namespace {

// -1 when the number is not made of digits only.
int CleAttendueSecu(QString Numero)
{
    if (Numero.trimmed().isEmpty())
        return 0;
    const QString departement = Numero.mid(5, 2);
    if (departement == QLatin1String("2A"))
        Numero.replace(QLatin1String("2A"), QLatin1String("19"));
    else if (departement == QLatin1String("2B"))
        Numero.replace(QLatin1String("2B"), QLatin1String("18"));
    while (Numero.size() < 13)
        Numero += QLatin1Char('0');
    if (Numero.size() > 255)
        return -1;
    uint64_t reste = 0;
    for (qsizetype i = 0; i < Numero.size(); i += 9) {
        const QString morceau = Numero.mid(i, 9);
        uint64_t puissance = 1, valeur = 0;
        for (QChar c : morceau) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
            valeur = valeur * 10 + uint64_t(c.unicode() - '0');
            puissance *= 10;
        }
        reste = (reste * (puissance % 97) + valeur) % 97;
    }
    return 97 - int(reste);
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString numero = kwefuzz::Texte(data, size);
    const int attendue = CleAttendueSecu(numero);
    int cle = -2;
    try {
        cle = TNumeroSecu::CalculCleSecu(numero);
    } catch (const EConvertError&) {
        if (attendue != -1)
            std::abort();
    }
    if (cle != -2 && cle != attendue)
        std::abort();
    const int affichee = size > 0 ? int(data[0]) - 1 : -1;   // -1 to 254
    const QString texte = TNumeroSecu::FormaterNumeroSecu(numero, affichee);
    if (!texte.startsWith(numero.left(1)) || texte.size() < numero.size() + 3)
        std::abort();
    return 0;
}
