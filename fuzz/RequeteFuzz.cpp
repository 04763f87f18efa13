// SQL text of the query dataset: the statement is put on one line, its tables extracted, its
// placeholders parsed and replaced by the literals of text, number, Boolean and byte values.
#include "data/noyau/U_KWEQuery.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString texte = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TKWEQuery q;
    try {
        q.SetSQL(texte);
    } catch (const Exception&) {
        return 0;   // no table named: refused
    }
    const QStringList types{QStringLiteral("T"), QStringLiteral("N"), QStringLiteral("B"), QStringLiteral("O")};
    for (int i = 0; i < q.Params().Count(); ++i) {
        TParam& p = q.Params()[i];
        switch (i % 4) {
        case 0: p.SetAsString(texte.left(8)); break;
        case 1: p.SetAsFloat(12.5); break;
        case 2: p.SetAsBoolean(true); break;
        default: p.SetAsBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size % 16))); break;
        }
    }
    try {
        (void)q.RequeteAvecParametres();
        (void)q.NomTable(true);
    } catch (const Exception&) {
    }
    return 0;
}
