// Rounding rules of the framework (see the policy in U_KWEFormater.h).
#include "core/U_KWEFormater.h"
#include "core/U_KWEException.h"
#include "core/U_KWEType.h"
#include "platform/rtl/SysUtils.h"
#include <climits>
#include <cmath>

namespace {

// 2^63: the first magnitude whose integer part no longer fits in a signed 64-bit integer.
constexpr double LimiteEntier64 = 9223372036854775808.0;

// Raises when the integer part of X cannot be returned as a 64-bit integer (NaN included).
void VerifierLimite(double X, const char* Operation)
{
    if (!(std::fabs(X) < LimiteEntier64))
        throw EKWEException(QStringLiteral("KWEFormater.%1()").arg(QLatin1String(Operation)),
                            QStringLiteral("Valeur hors limites (%1)").arg(QString::number(X)));
}

} // namespace

int64_t KWEFormater::Arrondi(double C)
{
    // One more than the magnitude, for the unit that a half adds below.
    VerifierLimite(std::fabs(C) + 1.0, "Arrondi");
    const double a = std::fabs(C);
    const double fraction = a - std::floor(a);
    // A half within the tolerance counts as a half and goes away from zero; anything below
    // goes down. Adding 0.01 before rounding says the same, but the 0.01 vanishes beyond 1E14
    // where a double's step exceeds it, hence the direct form.
    int64_t r = int64_t(std::floor(a));
    if (KWEDecimal::EstSuperieurOuEgal(fraction, 0.5))
        ++r;
    return C < 0 ? -r : r;
}

int64_t KWEFormater::ArrondiDefaut(double X)
{
    VerifierLimite(std::fabs(X) + 1.0, "ArrondiDefaut");
    const double a = std::fabs(X);
    const double entier = std::floor(a);
    const double fraction = ArrondiDecimal(a - entier, 4);
    int64_t r = int64_t(entier);
    if (KWEDecimal::EstSuperieur(fraction, 0.5))
        ++r;
    return X < 0 ? -r : r;
}

int64_t KWEFormater::ArrondiSuperieur(double X)
{
    VerifierLimite(std::fabs(X) + 1.0, "ArrondiSuperieur");
    const double entier = std::trunc(X);
    const int64_t r = int64_t(entier);
    // Upward for negative values too: -2.3 gives -2 (its truncation), never -1.
    if (X != entier && X > 0)
        return r + 1;
    return r;
}

double KWEFormater::ArrondiDecimal(double C, int Decimales)
{
    const double entier = std::trunc(C);
    const double fraction = C - entier;
    if (fraction == 0)
        return C;
    const double puissance = std::pow(10.0, Decimales);
    return entier + double(Arrondi(fraction * puissance)) / puissance;
}

Currency KWEFormater::ArrondiMonnetaire(double C)
{
    return Currency::FromDouble(ArrondiDecimal(C, NbDecimalesMonetaires));
}

void KWEFormater::ConvertirDureeEnAnneeMois(double Duree, int& Annee, int& Mois)
{
    const double entier = std::trunc(Duree);
    if (entier >= 100) {
        Annee = 99;
        Mois = 12;
        return;
    }
    if (!(entier > double(INT_MIN)))
        throw EKWEException(QStringLiteral("KWEFormater.ConvertirDureeEnAnneeMois()"),
                            QStringLiteral("Durée hors limites (%1)").arg(QString::number(Duree)));
    Annee = int(entier);
    Mois = int(Arrondi((Duree - entier) * 12));
}
