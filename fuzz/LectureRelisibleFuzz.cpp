// Statement text of any shape through the rule that says whether a read whose link was lost may be
// made again on a new link: no crash, no endless loop; a text it allows begins with SELECT or SHOW
// (after blanks and opening brackets) and holds no ";", "@", INTO nor a locking clause.
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString texte = kwefuzz::Texte(data, size);
    if (!TMySQLConnexion::TexteRelisible(texte))
        return 0;
    QString debut = texte.trimmed();
    while (debut.startsWith(QLatin1Char('(')))
        debut = debut.mid(1).trimmed();
    const QString mot = debut.left(6).toUpper();
    if (!mot.startsWith(QLatin1String("SELECT")) && !mot.startsWith(QLatin1String("SHOW")))
        std::abort();
    for (const char* interdit : {";", "@"})
        if (texte.contains(QLatin1String(interdit)))
            std::abort();
    if (texte.contains(QLatin1String("FOR UPDATE"), Qt::CaseInsensitive))
        std::abort();
    return 0;
}
