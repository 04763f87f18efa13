// The names the remote data service lists when a dossier's folder is synchronised (files to fetch,
// files it does not have): each accepted name is one file of the folder, with one of the
// configured extensions, that stays inside the folder.
#include "common/U_UtilsGestion_SynchroDocuments.h"
#include "fuzz/FuzzSupport.h"

#include <QDir>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // First byte: odd for the dossier's extensions "det" and "cmt", even for every file.
    const QStringList extensions =
        (data[0] & 1) ? QStringList{QStringLiteral("det"), QStringLiteral("cmt")} : QStringList();
    const QString liste = kwefuzz::Texte(data + 1, size - 1);
    const QString dossier = QStringLiteral("/srv/dossiers/D1");
    for (const QString& element : liste.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString nom = TSynchroDocuments::NomFichierAdmis(element, extensions);
        if (nom.isEmpty())
            continue;
        if (nom.contains(QLatin1Char('/')) || nom.contains(QLatin1Char('\\')) || nom == QLatin1String("..") ||
            nom == QLatin1String(".") || nom.contains(QChar(0)))
            std::abort();
        if (!extensions.isEmpty() && !nom.endsWith(QLatin1String(".det"), Qt::CaseInsensitive) &&
            !nom.endsWith(QLatin1String(".cmt"), Qt::CaseInsensitive))
            std::abort();
        if (QDir::cleanPath(dossier + QLatin1Char('/') + nom).section(QLatin1Char('/'), 0, -2) != dossier)
            std::abort();
    }
    return 0;
}
