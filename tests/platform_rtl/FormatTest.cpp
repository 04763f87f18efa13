/*
 * Runs Format, which builds a text from a format string and a list of typed arguments, through two
 * tables: one of expected texts and one of calls that must raise EConvertError. Pointers and
 * changed separators have tests of their own. The comma, the no-break space and the euro sign in
 * the expected texts depend on the format settings in force, so the first table holds only under
 * French ones.
 */
#include "platform/rtl/Format.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The no-break space expected between groups of thousands; named because it looks like an ordinary
// blank in a literal.
const QString Nbsp(QChar(0x00A0));

struct FormatCase {
    const char* name;
    QString fmt;
    std::vector<TVarRec> args;
    // Left empty in the table of errors, where the loop does not read it.
    QString expected;
};

// Precision changes meaning with the type: least number of digits for d and x (%.2d of 5 gives
// 05), greatest length for s (%.4s of abcdef gives abcd), decimals for f. An index also moves the
// position for what follows: in "%1:s %0:s %s" the last %s comes after argument 0, so it takes
// argument 1 and gives "b a b".
TEST(Format, FormatsEachTypeAsTheRuntime)
{
    // FromRaw counts in ten-thousandths: 123456 is 12.3456, shown as 12,35 with two decimals. The
    // large amount has more digits than a double can hold, so it comes out exact only if it is
    // never converted to one.
    const FormatCase cases[] = {
        {"plain text passes through", "abc", {}, "abc"},
        {"double percent is a percent", "100%%", {}, "100%"},
        {"d plain", "%d", {42}, "42"},
        {"d precision pads with zeros", "%.2d", {5}, "05"},
        {"d precision shorter than the number", "%.2d", {12345}, "12345"},
        {"d precision keeps the sign first", "%.3d", {-5}, "-005"},
        {"d precision from the arguments", "%.*d", {3, 7}, "007"},
        {"d width pads with blanks on the left", "%5d", {42}, "   42"},
        {"d leading zero is only a width digit", "%05d", {42}, "   42"},
        {"d width from the arguments", "%*d", {4, 7}, "   7"},
        {"d minus justifies on the left", "[%-5d]", {42}, "[42   ]"},
        {"d minus with width from the arguments", "[%-*d]", {3, 7}, "[7  ]"},
        {"d smallest 64-bit integer", "%d", {INT64_MIN}, "-9223372036854775808"},
        {"u plain", "%u", {7u}, "7"},
        {"u of a negative int is its 32-bit view", "%u", {-1}, "4294967295"},
        {"x upper-case hex", "%x", {255}, "FF"},
        {"x precision pads with zeros", "%.4x", {255}, "00FF"},
        {"x of a negative int is its 32-bit view", "%x", {-1}, "FFFFFFFF"},
        {"s plain", "<%s>", {"abc"}, "<abc>"},
        {"s precision truncates", "[%-4.4s]", {"abcdef"}, "[abcd]"},
        {"s precision and width pad a short text", "[%-4.4s]", {"ab"}, "[ab  ]"},
        {"s width right-justifies", "[%4s]", {"ab"}, "[  ab]"},
        {"s of a character", "%s%s", {QChar(u'é'), "x"}, "éx"},
        {"s precision zero gives nothing", "[%.0s]", {"abc"}, "[]"},
        {"index then the next arguments", "%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"index repeats an argument", "%0:s-%1:s-%0:s-%s", {"a", "b"}, "a-b-a-b"},
        {"index with width", "[%0:3d]", {7}, "[  7]"},
        {"upper-case types", "%D %S %X", {10, "t", 10}, "10 t A"},
        {"f default two decimals", "%f", {1.5}, "1,50"},
        {"f precision", "%.3f", {2.0}, "2,000"},
        {"f no decimals", "%.0f", {1234.0}, "1234"},
        {"f negative rounds", "%.1f", {-1.26}, "-1,3"},
        {"f width", "[%8.2f]", {3.25}, "[    3,25]"},
        {"f width and precision from the arguments", "[%*.*f]", {6, 1, 2.26}, "[   2,3]"},
        {"f of an amount", "%.2f", {Currency::FromRaw(123456)}, "12,35"},
        {"f of an amount, four decimals", "%.4f", {Currency::FromRaw(-123456)}, "-12,3456"},
        {"n thousands separator", "%n", {1234567.891}, "1" + Nbsp + "234" + Nbsp + "567,89"},
        {"n of an amount", "%.0n", {Currency(1234)}, "1" + Nbsp + "234"},
        {"n of a large amount stays exact", "%.4n", {Currency::FromRaw(INT64_C(123456789012345678))},
         "12" + Nbsp + "345" + Nbsp + "678" + Nbsp + "901" + Nbsp + "234,5678"},
        {"m money after the amount", "%m", {Currency::FromRaw(12345000)}, "1" + Nbsp + "234,50 €"},
        {"m negative money", "%m", {Currency::FromRaw(-12345000)}, "-1" + Nbsp + "234,50 €"},
        {"m of a double", "%.1m", {2.5}, "2,5 €"},
        {"e fifteen digits, three exponent digits", "%e", {1234.5}, "1,23450000000000E+003"},
        {"e precision", "%.3e", {-0.00125}, "-1,25E-003"},
        {"g shortest", "%g", {1234.5}, "1234,5"},
        {"g of an amount", "%g", {Currency::FromRaw(5000)}, "0,5"},
        {"widest field", "%4096s", {"a"}, QString(4095, QLatin1Char(' ')) + "a"},
        {"widest zero padding", "%.4096d", {7}, QString(4095, QLatin1Char('0')) + "7"},
        {"text precision only cuts", "%.2147483647s", {"abc"}, "abc"},
    };
    // Arguments go as a pointer and a count, so an empty list is passed with 0. The case's name is
    // printed because the loop goes on after a failure.
    for (const FormatCase& c : cases)
        EXPECT_EQ(Format(c.fmt, c.args.data(), int(c.args.size())), c.expected) << c.name;
}

TEST(Format, PointerIsFullWidthUpperHex)
{
    const void* p = reinterpret_cast<const void*>(quintptr(0xABC));
    // ABC fills three digits and zeros fill the rest: 13 of them where a pointer has 8 bytes,
    // since each byte takes two digits. The address is only printed, never read.
    const QString expected = QString(int(sizeof(void*) * 2) - 3, QLatin1Char('0')) + "ABC";
    EXPECT_EQ(Format("%p", {p}), expected);
}

TEST(Format, DecimalSeparatorComesFromTheSettings)
{
    TFormatSettings s = TFormatSettings::French();
    s.DecimalSeparator = QLatin1Char('.');
    s.ThousandSeparator = QLatin1Char(',');
    // The changed settings are meant to apply while this object lives, so it needs a name and must
    // precede the call to Format.
    ScopedFormatSettings scope(s);
    EXPECT_EQ(Format("%.2f|%n", {1.5, 1234.5}), "1.50|1,234.50");
}

TEST(Format, BadFormatOrArgumentRaisesConvertError)
{
    // Types are not converted for the caller: even an integer given to %f is refused. Width stops
    // at 4096, the widest case accepted above, so 4097 fails, whether written in the format or
    // taken from an argument. A huge precision on a text is accepted above because it only cuts.
    const FormatCase cases[] = {
        {"d of a text", "%d", {"x"}, ""},
        {"d of a floating value", "%d", {1.5}, ""},
        {"d of a Boolean", "%d", {true}, ""},
        {"f of an integer", "%f", {1}, ""},
        {"s of an integer", "%s", {5}, ""},
        {"x of an amount", "%x", {Currency(1)}, ""},
        {"p of an integer", "%p", {1}, ""},
        {"missing argument", "%s %s", {"a"}, ""},
        {"no argument at all", "%d", {}, ""},
        {"index past the arguments", "%1:s", {"a"}, ""},
        {"star width of a text", "%*d", {"a", 1}, ""},
        {"unknown type", "%q", {1}, ""},
        {"percent at the end", "abc%", {1}, ""},
        {"width without type", "%5", {1}, ""},
        {"width beyond a line", "%2147483647d", {1}, ""},
        {"width just beyond a line", "%4097s", {"a"}, ""},
        {"star width beyond a line", "%*s", {2147483647, "a"}, ""},
        {"star width beyond a line, on the left", "%-*s", {100000, "a"}, ""},
        {"zero padding beyond a line", "%.100000d", {1}, ""},
    };
    for (const FormatCase& c : cases) {
        try {
            Format(c.fmt, c.args.data(), int(c.args.size()));
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const EConvertError& e) {
            // The message quotes the whole format, not just the part at fault. An exception of
            // another type is not caught here and fails the test.
            EXPECT_EQ(e.Message(), "Format '" + c.fmt + "' invalide ou incompatible avec l'argument")
                << c.name;
        }
    }
}

}  // namespace
