// libFuzzer target of the reader of a detail file's first two lines that the tax-return steps use
// (byte-order mark, Windows-1252, CR LF / LF / CR line ends): it never counts more separators than
// the decoded text holds, and says "no second line" exactly when nothing follows the first line end.
#include "fuzz/FuzzSupport.h"
#include "schema/compta/U_MAJRevisionComptaLecture.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray octets(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const std::optional<int> n = SeparateursSecondeLigneDetail(octets);
    if (n && (*n < 0 || *n > octets.count(';')))
        std::abort();
    // Plain Windows-1252 text without a mark: a second line exists when a line end is followed by
    // anything.
    if (!octets.startsWith("\xEF\xBB\xBF") && !octets.startsWith("\xFF\xFE") && !octets.startsWith("\xFE\xFF")) {
        qsizetype fin = 0;
        while (fin < octets.size() && octets[fin] != '\r' && octets[fin] != '\n')
            ++fin;
        if (fin < octets.size())
            fin += (octets[fin] == '\r' && fin + 1 < octets.size() && octets[fin + 1] == '\n') ? 2 : 1;
        if (n.has_value() != (fin < octets.size()))
            std::abort();
    }
    return 0;
}
