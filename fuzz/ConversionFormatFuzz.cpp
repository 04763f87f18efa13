// Conversions of texts (integers, floating values, amounts, dates, times, Booleans) and Format:
// the first byte chooses the conversion, the rest is the text (or the format string, given a
// fixed list of arguments of every kind).
#include "core/U_KWEType.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include <iterator>

// Feeds one input to one conversion path and checks no result: a run fails only by crashing,
// hanging or letting something other than Exception escape. libFuzzer calls the initializer once,
// before the first input, so the shared preparation is not repeated per run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Must come first: an empty input has no selector byte, and size - 1 would wrap around to a
    // huge length.
    if (size == 0)
        return 0;
    const QString s = kwefuzz::Texte(data + 1, size - 1);
    try {
        // Cases 0 to 9 are listed; remainders 10 and 11 both reach Format, so a first byte of 23
        // (23 % 12 = 11) tests Format.
        switch (data[0] % 12) {
        case 0: {
            int i = 0;
            int64_t l = 0;
            TryStrToInt(s, i);
            TryStrToInt64(s, l);
            StrToIntDef(s, 0);
            break;
        }
        case 1: {
            double d = 0;
            // Only a value that parsed is turned back into text.
            if (TryStrToFloat(s, d))
                FloatToStr(d);
            break;
        }
        case 2: {
            Currency c;
            if (TryStrToCurr(s, c))
                CurrToStr(c);
            break;
        }
        case 3: {
            TDateTime d = 0;
            if (TryStrToDate(s, d))
                DateToStr(d);
            TryStrToTime(s, d);
            TryStrToDateTime(s, d);
            break;
        }
        case 4: {
            bool b = false;
            TryStrToBool(s, b);
            break;
        }
        case 5:
            KWEChaine::ConvertirEnEntier(s, false);
            KWEChaine::ConvertirEnEntier64IgnorerEspace(s, false);
            break;
        case 6:
            KWEChaine::ConvertirEnDouble(s, false);
            KWEChaine::ConvertirEnDoubleIgnorerEspace(s, false);
            break;
        case 7:
            KWEChaine::ConvertirChaineEnCurr(s);
            break;
        case 8:
            KWEChaine::EstUnEntier(s);
            KWEChaine::EstUnEntierFlottant(s);
            KWEChaine::ConvertirUTF8EnString(s);
            break;
        case 9: {
            QString reste = s;
            // Ends only if each call shortens reste; a call that consumed nothing would show up as
            // a hang.
            while (!reste.isEmpty())
                KWEChaine::ExtraireEltSyntaxical(reste, QLatin1Char(';'));
            break;
        }
        default: {
            const Currency montant = Currency::FromRaw(-123456789);
            // The format string comes from the input, so its specifiers may not match the kind or
            // number of these ten arguments.
            const TVarRec args[] = {42, -7, 3.25, 1e300, montant, QStringLiteral("texte"), true,
                                    static_cast<const void*>(data), INT64_MIN, 2147483647};
            Format(s, args, int(std::size(args)));
            break;
        }
        }
    } catch (const Exception&) {
    }
    return 0;
}
