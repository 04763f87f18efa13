// The total of a 2079 detail file's records, apart so that the file reader can be fuzzed alone.
#include "accounting/etats/U_GenPlaq_Details.h"

#include "platform/rtl/Exception.h"

Currency TotaliserDetail2079(const QStringList& Lignes, const QString& NomFichier)
{
    Currency total;
    for (int n = 1; n < Lignes.size(); ++n) {
        const QStringList champs = Lignes[n].split(QLatin1Char(';'));
        Currency v[3];
        for (int k = 0; k < 3; ++k) {
            const QString texte = 6 + k < champs.size() ? champs[6 + k] : QString();
            try {
                v[k] = StrToCurr(texte);
            } catch (EConvertError& e) {
                // The runtime's message, then where the value was read.
                e.SetMessage(e.Message() + QStringLiteral(" (fichier \"%1\", ligne %2)").arg(NomFichier).arg(n + 1));
                throw;
            }
        }
        if (!v[2].IsZero())
            total = total + (v[0] - v[1]) * v[2] / int64_t(100);
    }
    return total;
}
