// The document-management program's answer to a multiple selection (an XML document read for its
// documents), and the check that lets a document fetched from outside be shown by its name and first
// bytes.
#include "clientservice/ged/U_Gedorim.h"
#include "fuzz/FuzzSupport.h"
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
    const QByteArray octets = kwefuzz::Octets(data + 1, size - 1);
    if (data[0] & 1) {
        static const char* const extensions[] = {"pdf", "png", "jpg", "gif", "tif", "txt", "docx", "doc", "sh", ""};
        const QString nom = QStringLiteral("doc.") + QLatin1String(extensions[(data[0] >> 1) % 10]);
        // A shell script or a name without extension is never shown, whatever it holds.
        if ((data[0] >> 1) % 10 >= 8 && ged::EstTypeDocumentAutorise(nom, octets))
            std::abort();
        return 0;
    }
    bool lisible = false;
    const QStringList liste = ged::LireListeMultiDocuments(QString::fromUtf8(octets), (data[0] >> 1) & 1, lisible);
    if (!lisible && !liste.isEmpty())
        std::abort();
    for (const QString& ligne : liste)
    {
        bool nombre = false;
        ligne.section(QLatin1Char(';'), 0, 0).toInt(&nombre);
        if (!nombre)
            std::abort();
    }
    return 0;
}
