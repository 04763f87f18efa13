/*
 * Reads a progress string by 1-based period; out-of-range periods simply count as open, so short
 * strings need no padding.
 */
#include "payroll/donnees/U_AvancementPaie.h"

bool EstMoisClotureAvancement(const QString& Avancement, int Periode)
{
    if (Periode < 1 || Periode > Avancement.size())
        return false;
    const QChar c = Avancement.at(Periode - 1);
    return c == QLatin1Char('F') || c == QLatin1Char('V');
}

int PeriodeEnCoursAvancement(const QString& Avancement, int Borne)
{
    // With "FFBV" and Borne 12 this stops at 3, while DernierMoisClotureAvancement gives 4.
    int periode = 1;
    while (periode < Borne && EstMoisClotureAvancement(Avancement, periode))
        ++periode;
    return periode;
}

int DernierMoisClotureAvancement(const QString& Avancement)
{
    for (int periode = 12; periode >= 1; --periode)
        if (EstMoisClotureAvancement(Avancement, periode))
            return periode;
    return 0;
}
