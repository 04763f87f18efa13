// The file names of a dossier's payroll folder read for its last pay year: the result is 0 or the
// year that characters 7 to 10 of one matching name ("D_PAIE*.MDB", without case) give; a year
// that is no integer raises EConvertError and nothing else escapes.
#include "common/U_UtilsGestion.h"
#include "fuzz/FuzzSupport.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ParametrageCommun().RepPaie = kwefuzz::Preparer() + QStringLiteral("/Paie");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Up to four names, one a line; a name that no file may carry is left out.
    QDir dossier(QDir(ParametrageCommun().RepPaie).filePath(QStringLiteral("01ABC")));
    dossier.removeRecursively();
    dossier.mkpath(QStringLiteral("."));
    QList<int> annees{0};
    bool echecAttendu = false;
    for (const QString& nom : kwefuzz::Texte(data, size).split(QLatin1Char('\n')).mid(0, 4)) {
        if (nom.isEmpty() || nom.size() > 200 || nom.contains(QLatin1Char('/')) || nom.contains(QChar(0)) ||
            nom == QLatin1String(".") || nom == QLatin1String("..") || nom.startsWith(QLatin1Char('.')))
            continue;
        QFile f(dossier.filePath(nom));
        if (!f.open(QIODevice::WriteOnly))
            continue;
        f.close();
        if (!nom.startsWith(QLatin1String("D_PAIE"), Qt::CaseInsensitive) || !nom.endsWith(QLatin1String(".MDB"), Qt::CaseInsensitive))
            continue;
        int annee = 0;
        if (TryStrToInt(nom.mid(6, 4), annee))
            annees << annee;
        else
            echecAttendu = true;
    }
    try {
        const int resultat = DernierMillesimeDossier(QStringLiteral("01ABC"));
        if (echecAttendu || resultat != *std::max_element(annees.begin(), annees.end()))
            std::abort();
    } catch (const EConvertError&) {
        if (!echecAttendu)
            std::abort();
    }
    return 0;
}
