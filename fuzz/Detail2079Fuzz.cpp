// libFuzzer target of the 2079 detail file reader: the bytes decoded as a detail file, then its
// records totalled; a total is either returned or refused with the conversion error (or the
// overflow of an amount out of range), never anything else.
#include "accounting/etats/U_GenPlaq_Details.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exception.h"
#include "schema/compta/U_FichiersDetail.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray octets(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TFichierDetail f;
    try {
        f = DecoderFichierDetail(octets);
    } catch (const EInOutError&) {
        return 0;
    }
    try {
        (void)TotaliserDetail2079(f.Lignes, QStringLiteral("2079CICE1_DET1-1_2023.det"));
    } catch (const EConvertError&) {
    } catch (const EMathError&) {
    }
    return 0;
}
