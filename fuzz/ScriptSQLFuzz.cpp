// libFuzzer target of the SQL script reader and of the SQLite engine's statement rewriting: any
// text is cut into statements, each one ending with ";" and holding no line end, and each is
// rewritten for SQLite, which either succeeds or raises the rewriting's own error.
#include "data/noyau/U_KWEBdd.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString texte = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    for (const QString& r : KWEBdd::DecouperScript(texte)) {
        if (!r.endsWith(QLatin1Char(';')) || r.contains(QLatin1Char('\n')))
            std::abort();
        QString adaptee = r;
        try {
            TKWEMoteurSQLite::AppliquerReecritures(adaptee);
        } catch (const Exception&) {
        }
    }
    return 0;
}
