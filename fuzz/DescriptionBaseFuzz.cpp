// The description files of the installation's bases (installation/bases/*.base): any bytes are
// read as a description; what is read is written back and read again, and the second reading must
// give the same text (nothing is lost or changed between the reader and the writer).
#include "installation/U_DescriptionBase.h"
#include "platform/rtl/Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    TDescriptionBase d;
    try {
        d = LireDescriptionBase(octets, QStringLiteral("fuzz.base"));
    } catch (const Exception&) {
        return 0;
    }
    const QByteArray texte = EcrireDescriptionBase(d);
    TDescriptionBase relue;
    try {
        relue = LireDescriptionBase(texte, QStringLiteral("relue.base"));
    } catch (const Exception&) {
        abort();   // what was written from a description is always readable
    }
    if (EcrireDescriptionBase(relue) != texte)
        abort();
    return 0;
}
