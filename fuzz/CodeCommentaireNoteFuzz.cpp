// libFuzzer target of the bracketed codes of a review note: a "BALANCE" code gives a first bound
// without ":" and a last bound without "..", padded with "Z" to 12 characters at least; any other
// code is left to the system fields.
#include "accounting/web/U_CodeCommentaireNote.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString code = kwefuzz::Texte(Data, Size);
    QString de, a;
    const bool balance = DecouperCodeBalance(code, de, a);
    if (balance != code.startsWith(QLatin1String("BALANCE;")))
        std::abort();
    if (!balance) {
        if (!de.isEmpty() || !a.isEmpty())
            std::abort();
        return 0;
    }
    if (de.contains(QLatin1Char(':')) || a.contains(QLatin1String("..")) || de.size() + a.size() > code.size())
        std::abort();
    const QString fin = BorneFinBalance(a);
    if (!fin.startsWith(a) || fin.size() < 12 || fin.size() < a.size())
        std::abort();
    return 0;
}
