// Streams of the in-memory table: the first byte chooses the form (binary or CSV) and whether the
// rows go to a closed table (which takes the stream's structure) or an open one (which keeps its
// own); whatever loads is saved again in both forms.
#include "fuzz/FuzzSupport.h"
#include "platform/db/KWEMemTable.h"
#include <QBuffer>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const TKWEMemTableStreamFormat format = (data[0] & 1) ? sfCSV : sfBinary;
    QBuffer entree;
    entree.setData(kwefuzz::Octets(data + 1, size - 1));
    entree.open(QIODevice::ReadOnly);
    TKWEMemTable t;
    try {
        if (data[0] & 2) {
            t.FieldDefs().Add("A", ftInteger);
            t.FieldDefs().Add("B", ftString, 4);
            t.FieldDefs().Add("C", ftCurrency);
            t.FieldDefs().Add("D", ftDate);
            t.Open();
        }
        t.LoadFromStream(entree, format);
    } catch (const EDatabaseError&) {
        // The one exception a malformed stream may raise.
    }
    if (!t.Active())
        return 0;
    for (TKWEMemTableStreamFormat f : {sfBinary, sfCSV}) {
        QBuffer sortie;
        sortie.open(QIODevice::WriteOnly);
        t.SaveToStream(sortie, f);
    }
    return 0;
}
