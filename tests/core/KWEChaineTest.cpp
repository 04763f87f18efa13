/*
 * Checks the KWEChaine text helpers: splitting, searching, replacing, number conversion,
 * fixed-width codes, accents, code pages and JSON lookup. Most tests run literal inputs, often
 * from a local table whose row label is printed on failure, and compare the result with a literal.
 * ToutExtraire is the one shared helper; it drives the splitting function until its text is used
 * up. Several functions change their argument in place, so those tests also check what is left in
 * the variable. Where the wording of an error matters, the exception is caught and its fields are
 * read.
 */
#include "core/U_KWEException.h"
#include "core/U_KWEType.h"
#include "platform/rtl/StringList.h"
#include "tests/fixtures/TestSupport.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Calls ExtraireEltSyntaxical until the text is empty and returns every element seen.
QStringList ToutExtraire(QString texte, const QString& sep, bool inverse = false)
{
    // texte is a by-value copy that each call shortens, so the caller's string is untouched, and
    // the loop ends only because every call consumes something.
    QStringList r;
    // The body runs before the test so that an empty text still yields its one empty element, as
    // the "" row below expects. A plain while loop would return an empty list.
    do {
        r << KWEChaine::ExtraireEltSyntaxical(texte, sep, inverse);
    } while (!texte.isEmpty());
    return r;
}

} // namespace

// ---- ExtraireEltSyntaxical ----

TEST(KWEChaineExtraire, VisitsEveryElementLeftToRight)
{
    // For "A;B;;C" the calls return "A" leaving "B;;C", "B" leaving ";C", "" leaving "C", then "C"
    // leaving nothing. With "A;" the text is already empty after the first call, so no second
    // element appears.
    struct Cas {
        const char* Nom;
        QString Texte;
        QString Sep;
        QStringList Attendu;
    } cas[] = {
        {"empty element between two separators", "A;B;;C", ";", {"A", "B", "", "C"}},
        {"trailing separator gives no extra element", "A;", ";", {"A"}},
        {"no separator: the whole text", "ABC", ";", {"ABC"}},
        {"empty text: one empty result", "", ";", {""}},
        {"leading separator: empty first element", ";A", ";", {"", "A"}},
        {"two-character separator matched as a whole", "a;b||c;d", "||", {"a;b", "c;d"}},
        {"case-sensitive separator", "aXbxc", "x", {"aXb", "c"}},
        {"empty separator never occurs", "a;b", "", {"a;b"}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(ToutExtraire(c.Texte, c.Sep), c.Attendu) << c.Nom;
}

TEST(KWEChaineExtraire, InverseTakesTheLastElementAndKeepsTheRest)
{
    QString chemin = QStringLiteral("C:\\a\\b.txt");
    // The separator is dropped from both sides: "b.txt" is returned and "C:\a" stays, without a
    // final backslash.
    EXPECT_EQ(KWEChaine::ExtraireEltSyntaxical(chemin, QLatin1Char('\\'), true), "b.txt");
    EXPECT_EQ(chemin, "C:\\a");
    // Going backwards, the rest shrinks to "A;B;", then "A;B", then "A", so the empty element
    // comes out second. It is the exact mirror of the forward order.
    EXPECT_EQ(ToutExtraire("A;B;;C", ";", true), (QStringList{"C", "", "B", "A"}));
}

TEST(KWEChaineExtraire, CharOverloadLeavesEmptyTextAfterLastElement)
{
    // Once "A" is taken, the remaining text is empty whether or not a separator followed it, so a
    // caller cannot tell "A;" from "A" by looking at the rest.
    QString t = QStringLiteral("A;");
    EXPECT_EQ(KWEChaine::ExtraireEltSyntaxical(t, QLatin1Char(';')), "A");
    EXPECT_TRUE(t.isEmpty());
    QString vide;
    EXPECT_EQ(KWEChaine::ExtraireEltSyntaxical(vide, QLatin1Char(';')), "");
    EXPECT_TRUE(vide.isEmpty());
}

// ---- Counting and finding ----

TEST(KWEChaineRecherche, CountsNonOverlappingOccurrences)
{
    // After a match at 0 the search resumes at 2, past the whole match. Overlapping matches would
    // give 3 here.
    EXPECT_EQ(KWEChaine::CompterOccurences("aaaa", "aa"), 2);
    EXPECT_EQ(KWEChaine::CompterOccurences("aaa", "aa"), 1);
    // An empty search text counts as 0 occurrences, which agrees with PossedeOccurence returning
    // false for it below.
    EXPECT_EQ(KWEChaine::CompterOccurences("abc", ""), 0);
    // Case matters: the capital A in the middle is not counted.
    EXPECT_EQ(KWEChaine::CompterOccurences("aAa", "a"), 2);
    EXPECT_TRUE(KWEChaine::PossedeOccurence("x;y", ";"));
    EXPECT_FALSE(KWEChaine::PossedeOccurence("x;y", ""));
}

TEST(KWEChaineRecherche, PosIgnoreCaseIsOneBased)
{
    // The F of FROM is the tenth character, counted from 1. This leaves 0 free to mean not found,
    // which is also the answer for an empty search text.
    EXPECT_EQ(KWEChaine::PosIgnoreCase("from", "SELECT * FROM T"), 10);
    EXPECT_EQ(KWEChaine::PosIgnoreCase("where", "SELECT * FROM T"), 0);
    EXPECT_EQ(KWEChaine::PosIgnoreCase("", "abc"), 0);
}

TEST(KWEChaineRecherche, LastIndexOfAnyIsZeroBased)
{
    // The two-character line break is one separator, and its position is that of its first
    // character: in "a b\r\nc" it starts at 3, after the blank at 1. The rightmost match wins,
    // whatever its place in the list.
    const QStringList seps{" ", "\r\n"};
    EXPECT_EQ(KWEChaine::LastIndexOfAny("a b\r\nc", seps), 3);
    EXPECT_EQ(KWEChaine::LastIndexOfAny("a b c", seps), 3);
    EXPECT_EQ(KWEChaine::LastIndexOfAny("abc", seps), -1);
    // Position 0 is a real match here, so callers must test for -1 and not for zero.
    EXPECT_EQ(KWEChaine::LastIndexOfAny(" abc", seps), 0);
}

// ---- Replacement ----

TEST(KWEChaineRemplacer, LaterValuesSeeEarlierReplacements)
{
    // The values are applied one after the other to the running result: "a" turns "abc" into
    // "Xbc", then "Xb", which exists only since that step, turns it into "Xc". The order of the
    // list therefore matters.
    EXPECT_EQ(KWEChaine::Remplacer("abc", {"a", "Xb"}, "X", rfReplaceAll), "Xc");
    EXPECT_EQ(KWEChaine::Remplacer("aAa", {"a"}, "-", rfReplaceAll | rfIgnoreCase), "---");
    // Without flags only the first exact match is replaced; the later "a" stays.
    EXPECT_EQ(KWEChaine::Remplacer("aAa", {"a"}, "-", rfNone), "-Aa");
}

TEST(KWEChaineRemplacer, HorsChainesLeavesQuotedLiteralsAlone)
{
    // Each row replaces x by y outside quotes. In "'a''x' x" the quote after a closes the literal
    // and the next one opens another at once, so the inner x stays protected and only the last one
    // changes. Either kind of quote can open a literal, and only the same kind closes it.
    struct Cas {
        const char* Nom;
        QString Texte;
        QString Attendu;
    } cas[] = {
        {"only the unquoted x", "SELECT 'x' , x FROM T", "SELECT 'x' , y FROM T"},
        {"case ignored outside", "X = 'X'", "y = 'X'"},
        {"unclosed quote protects the rest", "x 'x x", "y 'x x"},
        {"other quote is ordinary text inside", "\"it's x\" x", "\"it's x\" y"},
        {"doubled quote closes and reopens", "'a''x' x", "'a''x' y"},
        {"last character belongs to the run", "a x", "a y"},
        {"text without old value unchanged", "SELECT a FROM T", "SELECT a FROM T"},
        {"consecutive literals", "'x'\"x\"x", "'x'\"x\"y"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(KWEChaine::RemplacerHorsChaines(c.Texte, "x", "y"), c.Attendu) << c.Nom;
}

TEST(KWEChaineRemplacer, HorsChainesListAppliesEachValueInTurn)
{
    // "a" is replaced first, giving "c 'a' b", then "b", giving "c 'a' c"; the quoted part
    // survives both passes.
    EXPECT_EQ(KWEChaine::RemplacerHorsChaines("a 'a' b", QStringList{"a", "b"}, "c"), "c 'a' c");
    // An empty old value leaves the text as it is.
    EXPECT_EQ(KWEChaine::RemplacerHorsChaines("abc", QString(), "z"), "abc");
}

// ---- Number conversions ----

TEST(KWEChaineConversion, EntierReturnsZeroOrRaises)
{
    // Empty text is zero even when the second argument asks for an exception; that argument only
    // affects text that cannot be converted.
    EXPECT_EQ(KWEChaine::ConvertirEnEntier("", true), 0);
    // The leading digits are not used on their own: the result is 0, not 12.
    EXPECT_EQ(KWEChaine::ConvertirEnEntier("12a", false), 0);
    EXPECT_THROW(KWEChaine::ConvertirEnEntier("12a", true), EConvertError);
    EXPECT_EQ(KWEChaine::ConvertirEnEntier("-42", true), -42);
    // A leading dollar sign marks hexadecimal: 1 × 16 + 15 = 31.
    EXPECT_EQ(KWEChaine::ConvertirEnEntier("$1F", true), 31);
    // This is 2^32, one past the unsigned 32-bit range. Cutting it to 32 bits would also give 0,
    // so it takes the raising call on the next line to show that the value is refused and not
    // wrapped.
    EXPECT_EQ(KWEChaine::ConvertirEnEntier("4294967296", false), 0);
    EXPECT_THROW(KWEChaine::ConvertirEnEntier("4294967296", true), EConvertError);
}

TEST(KWEChaineConversion, Entier64KeepsTheWholeValue)
{
    EXPECT_EQ(KWEChaine::ConvertirEnEntier64("4294967296", true), int64_t(4294967296LL));
    // The lowest 64-bit value has no positive counterpart, so a conversion that reads the digits
    // first and negates afterwards would overflow on it.
    EXPECT_EQ(KWEChaine::ConvertirEnEntier64("-9223372036854775808", true), INT64_MIN);
    EXPECT_EQ(KWEChaine::ConvertirEnEntier64("99999999999999999999", false), 0);
    EXPECT_THROW(KWEChaine::ConvertirEnEntier64("99999999999999999999", true), EConvertError);
    EXPECT_EQ(KWEChaine::ConvertirEnEntier64("", true), 0);
}

TEST(KWEChaineConversion, IgnorerEspaceRemovesBlanksAndHardBlanks)
{
    // U+00A0 is the no-break space, which can separate groups of digits in French number texts. A
    // plain-space filter would leave it in and the conversion would fail.
    const QString nbsp(QChar(0x00A0));
    EXPECT_EQ(KWEChaine::ConvertirEnEntierIgnorerEspace(" 1 234" + nbsp + "567 ", true), 1234567);
    EXPECT_EQ(KWEChaine::ConvertirEnEntier64IgnorerEspace("5 000 000 000", true),
              int64_t(5000000000LL));
    // Nothing is left once the blanks are gone, so the empty-text rule applies: 0 and no
    // exception.
    EXPECT_EQ(KWEChaine::ConvertirEnEntierIgnorerEspace("   ", true), 0);
    // Both the point and the comma are accepted as decimal sign by this variant. The value 1234.5
    // is exact in binary, so plain equality works.
    EXPECT_EQ(KWEChaine::ConvertirEnDoubleIgnorerEspace("1 234.50", true), 1234.5);
    EXPECT_EQ(KWEChaine::ConvertirEnDoubleIgnorerEspace("1 234,50", true), 1234.5);
    EXPECT_EQ(KWEChaine::ConvertirEnDoubleIgnorerEspace("1" + nbsp + "234,5", true), 1234.5);
}

TEST(KWEChaineConversion, DoubleUsesTheLocaleSeparator)
{
    EXPECT_EQ(KWEChaine::ConvertirEnDouble("1,5", true), 1.5);
    EXPECT_EQ(KWEChaine::ConvertirEnDouble("", true), 0.0);
    EXPECT_EQ(KWEChaine::ConvertirEnDouble("abc", false), 0.0);
    EXPECT_THROW(KWEChaine::ConvertirEnDouble("abc", true), EConvertError);
}

TEST(KWEChaineConversion, ChaineEnCurr)
{
    // Blank text gives a zero amount and does not raise, unlike "12abc" below.
    EXPECT_EQ(KWEChaine::ConvertirChaineEnCurr("   "), Currency());
    // The raw value counts ten-thousandths, so 1234.5 is 12345000 and, further down, -0.01 is
    // -100.
    EXPECT_EQ(KWEChaine::ConvertirChaineEnCurr("1 234.5"), Currency::FromRaw(12345000));
    EXPECT_EQ(KWEChaine::ConvertirChaineEnCurr(" 1" + QString(QChar(0x00A0)) + "234,56 "),
              Currency::FromRaw(12345600));
    EXPECT_EQ(KWEChaine::ConvertirChaineEnCurr("-0.01"), Currency::FromRaw(-100));
    EXPECT_THROW(KWEChaine::ConvertirChaineEnCurr("12abc"), EConvertError);
}

TEST(KWEChaineConversion, EstUnEntierEtFlottant)
{
    EXPECT_TRUE(KWEChaine::EstUnEntier("1 234"));
    // Five thousand million does not fit in 32 bits, so the check covers a wider range than
    // ConvertirEnEntier: a true result here does not promise that ConvertirEnEntier will succeed.
    EXPECT_TRUE(KWEChaine::EstUnEntier("5000000000"));
    EXPECT_FALSE(KWEChaine::EstUnEntier("12,5"));
    // Empty text is not an integer here, although ConvertirEnEntier turns it into 0 without
    // raising.
    EXPECT_FALSE(KWEChaine::EstUnEntier(""));
    EXPECT_TRUE(KWEChaine::EstUnEntierFlottant("1 234,5"));
    EXPECT_TRUE(KWEChaine::EstUnEntierFlottant("12"));
    EXPECT_FALSE(KWEChaine::EstUnEntierFlottant("douze"));
}

// ---- Fixed-width codes ----

TEST(KWEChaineCode, PadsAfterTheSignAndNeverCuts)
{
    // Digits is the minimum number of digits, the sign not included: -5 on 3 gives "-005". Longer
    // codes are kept whole, and -1 alone gives an empty text. INT32_MIN is listed because its
    // absolute value does not fit in an int.
    struct Cas {
        int Code;
        int Digits;
        QString Attendu;
    } cas[] = {
        {7, 3, "007"}, {-5, 3, "-005"}, {-1, 3, ""}, {12345, 3, "12345"}, {0, 2, "00"},
        {INT32_MIN, 2, "-2147483648"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(KWEChaine::ConvertirCodeNumSurNDigits(c.Code, c.Digits), c.Attendu) << c.Code;
    EXPECT_EQ(KWEChaine::ConvertirCodeNumSur2Digits(7), "07");
    EXPECT_EQ(KWEChaine::ConvertirCodeNumSur2Digits(-1), "");
    EXPECT_EQ(KWEChaine::ConvertirCodeNumSur2Digits(123), "123");
    // The text overloads follow the numeric ones, including the empty result for -1.
    EXPECT_EQ(KWEChaine::ConvertirCodeNumSur2Digits(QStringLiteral("7")), "07");
    EXPECT_EQ(KWEChaine::ConvertirCodeNumSur2Digits(QStringLiteral("-1")), "");
    EXPECT_EQ(KWEChaine::ConvertirCodeNumSurNDigits(QStringLiteral("42"), 4), "0042");
}

TEST(KWEChaineCode, NonNumericTextRaises)
{
    // A try block is used instead of EXPECT_THROW because the fields of the exception have to be
    // read.
    try {
        KWEChaine::ConvertirCodeNumSur2Digits(QStringLiteral("abc"));
        FAIL() << "no exception";
    } catch (const EKWEException& e) {
        // The error carries the name of the N-digit function even though the two-digit one was
        // called.
        EXPECT_EQ(e.Fonction(), "KWEChaine.ConvertirCodeNumSurNDigits()");
        EXPECT_EQ(e.Code(), 0);
        EXPECT_EQ(e.Message(), QStringLiteral("KWEChaine.ConvertirCodeNumSurNDigits() : Le code "
                                              "donné \"abc\" doit être de type numérique pour être "
                                              "traité"));
    }
}

// ---- Blanks, accents, case ----

TEST(KWEChaineTexte, BlanksAndHardBlanks)
{
    const QString t = QStringLiteral(" 1 2\u00A03 ");
    EXPECT_EQ(KWEChaine::SupprimerEspaces(t), QStringLiteral("12\u00A03"));
    EXPECT_EQ(KWEChaine::RetirerEspaces(t), "123");
}

TEST(KWEChaineTexte, AccentFolding)
{
    EXPECT_EQ(KWEChaine::ConvertirCaracteresEtendus(QStringLiteral("ÀÁÂÃÄÅÈÉÊËÌÍÎÏÒÓÔÕÖØÙÚÛÜÝŸ")),
              "AAAAAAEEEEIIIIOOOOOOUUUUYY");
    EXPECT_EQ(KWEChaine::ConvertirCaracteresEtendus(QStringLiteral("àáâãäåèéêëìíîïòóôõöøùúûüýÿ")),
              "aaaaaaeeeeiiiioooooouuuuyy");
    // Ligatures become two letters, so the result can be longer than the input: 11 characters give
    // 15 here. Code that relies on positions must not assume equal lengths.
    EXPECT_EQ(KWEChaine::ConvertirCaracteresEtendus(QStringLiteral("ÆæŒœŠšÇçÑñÐ")),
              "AEaeOEoeSsCcNnD");
    // Characters outside the table stay as they are.
    EXPECT_EQ(KWEChaine::ConvertirCaracteresEtendus(QStringLiteral("×Þßð÷þ€ abc")),
              QStringLiteral("×Þßð÷þ€ abc"));
}

TEST(KWEChaineTexte, ConvertirEnMajuscule)
{
    // Only some lower-case accented letters lose their accent: é, è, ë, à and ù become plain
    // capitals, while ç stays as it is, still in lower case. A letter that is already an accented
    // capital, as in "Éric" below, keeps its accent.
    EXPECT_EQ(KWEChaine::ConvertirEnMajuscule(QStringLiteral("élève à Noël, où ça ?")),
              QStringLiteral("ELEVE A NOEL, OU çA ?"));
    EXPECT_EQ(KWEChaine::ConvertirEnMajuscule(QStringLiteral("Éric")), QStringLiteral("ÉRIC"));
}

TEST(KWEChaineTexte, EstAlphaNumerique)
{
    // Empty text passes, so a caller that needs at least one character must test for that
    // separately.
    EXPECT_TRUE(KWEChaine::EstAlphaNumerique("", false));
    EXPECT_TRUE(KWEChaine::EstAlphaNumerique("abcXYZ019", false));
    EXPECT_FALSE(KWEChaine::EstAlphaNumerique("ab c", false));
    EXPECT_TRUE(KWEChaine::EstAlphaNumerique("ab c", true));
    EXPECT_FALSE(KWEChaine::EstAlphaNumerique(QStringLiteral("é"), true));
    EXPECT_FALSE(KWEChaine::EstAlphaNumerique("a_b", false));
}

TEST(KWEChaineTexte, CaracteresCodeAutorise)
{
    // Each row gives a key, the two flags and the character expected afterwards, where 0 means
    // refused. Diese admits only '#', Meta admits * - ? [ ], and neither flag opens the other's
    // characters. Letters come out in upper case, and the backspace code must pass so that typing
    // can be corrected.
    struct Cas {
        char16_t Touche;
        bool Diese;
        bool Meta;
        char16_t Attendu;
    } cas[] = {
        {u'a', false, false, u'A'}, {u'Z', false, false, u'Z'}, {u'5', false, false, u'5'},
        {u'_', false, false, u'_'}, {0x0008, false, false, 0x0008}, {u'.', true, true, 0},
        {u'#', false, false, 0},    {u'#', true, false, u'#'},      {u'*', false, false, 0},
        {u'*', false, true, u'*'},  {u'-', false, true, u'-'},      {u'?', false, true, u'?'},
        {u'[', false, true, u'['},  {u']', false, true, u']'},      {u'#', false, true, 0},
        {u'é', true, true, 0},      {u' ', true, true, 0},
    };
    for (const Cas& c : cas) {
        // The function answers by overwriting its argument, so every row needs a fresh QChar.
        QChar k(c.Touche);
        KWEChaine::CaracteresCodeAutorise(k, c.Diese, c.Meta);
        EXPECT_EQ(k.unicode(), c.Attendu) << int(c.Touche) << " " << c.Diese << c.Meta;
    }
}

TEST(KWEChaineTexte, Tronquer)
{
    // The limit includes the three dots: 8 leaves 5 characters of text. A text of exactly 8, as on
    // the next line, is returned whole.
    EXPECT_EQ(KWEChaine::Tronquer("abcdefghij", 8, false), "abcde...");
    EXPECT_EQ(KWEChaine::Tronquer("abcdefgh", 8, true), "abcdefgh");
    // The last separator (position 3) lies inside the kept part "abc d": cut there.
    EXPECT_EQ(KWEChaine::Tronquer("abc defghij", 8, true), "abc...");
    // The last separator lies beyond the kept part: no further cut.
    EXPECT_EQ(KWEChaine::Tronquer("abcdefg hij", 8, true), "abcde...");
    // The line break counts as a separator: the kept part "ab\r\nc" holds it at position 2, so the
    // cut falls there. The vertical tab on the next line behaves the same way.
    EXPECT_EQ(KWEChaine::Tronquer("ab\r\ncdefghij", 8, true), "ab...");
    EXPECT_EQ(KWEChaine::Tronquer("ab\vcdefghij", 8, true), "ab...");
    // A separator at position 0 does not cut.
    EXPECT_EQ(KWEChaine::Tronquer(" abcdefghij", 8, true), " abcd...");
}

// ---- Code pages ----

TEST(KWEChaineCodePage, OemTextReadAsAnsi)
{
    // "é" is byte 82 in CP850; byte 82 read as Windows-1252 is U+201A.
    EXPECT_EQ(KWEChaine::ConvertirEnOEM(QStringLiteral("é")), QStringLiteral("\u201A"));
    EXPECT_EQ(KWEChaine::ConvertirEnOEM(QString()), QString());
    // This text contains a euro sign, which CP850 lacks, so it cannot survive a round trip; only
    // its length is checked at the end, one character for one.
    const QString texte = QStringLiteral("Élève à l'école: 12,50 €? ½ ß");
    QString retour;
    // É is byte 90 in CP850, a value that Windows-1252 leaves unassigned. The round trip works
    // only if such bytes keep a distinct character.
    EXPECT_TRUE(KWEOEM::ConvertirEnChar(KWEChaine::ConvertirEnOEM(QStringLiteral("Élève à l'école ½ ß")), retour));
    EXPECT_EQ(retour, QStringLiteral("Élève à l'école ½ ß"));
    EXPECT_EQ(KWEChaine::ConvertirEnOEM(texte).size(), texte.size());
}

TEST(KWEChaineCodePage, ListeOEMConvertedInPlace)
{
    TStringList liste;
    liste.Add(KWEChaine::ConvertirEnOEM(QStringLiteral("Numéro")));
    liste.Add(KWEChaine::ConvertirEnOEM(QStringLiteral("Défaut")));
    // The list itself is rewritten: the count stays at 2 and the items keep their order.
    KWEChaine::ConvertirListeOEMEnChar(liste);
    ASSERT_EQ(liste.Count(), 2);
    EXPECT_EQ(liste[0], QStringLiteral("Numéro"));
    EXPECT_EQ(liste[1], QStringLiteral("Défaut"));
}

TEST(KWEChaineCodePage, Utf8ReadAsAnsiIsRepaired)
{
    // é is C3 A9 in UTF-8, which Windows-1252 shows as "Ã©"; the function reverses that reading.
    // The euro sign, E2 82 AC, covers the three-byte case.
    EXPECT_EQ(KWEChaine::ConvertirUTF8EnString(QStringLiteral("Ã©tÃ© â‚¬")), QStringLiteral("été €"));
    // The first three characters are a UTF-8 byte order mark read as ANSI; it is removed from the
    // result.
    EXPECT_EQ(KWEChaine::ConvertirUTF8EnString(QStringLiteral("ï»¿Ã©")), QStringLiteral("é"));
    EXPECT_EQ(KWEChaine::ConvertirUTF8EnString("abc"), "abc");
}

TEST(KWEChaineShortString, UpTo255CharactersInAnsi)
{
    // Byte 0 holds the length and the characters start at index 1, so s[1] is é (E9 in
    // Windows-1252) and s[2] is the euro sign (80).
    ShortString s{};
    KWEChaine::ConvertirEnShortString(QStringLiteral("é€"), s);
    EXPECT_EQ(s[0], 2);
    EXPECT_EQ(s[1], 0xE9);
    EXPECT_EQ(s[2], 0x80);
    EXPECT_EQ(ShortStringToString(s), QStringLiteral("é€"));

    // 255 is the largest length that one byte can store, hence the limit; one character more must
    // raise and not be cut silently.
    const QString max(255, QLatin1Char('x'));
    KWEChaine::ConvertirEnShortString(max, s);
    EXPECT_EQ(s[0], 255);
    EXPECT_EQ(ShortStringToString(s), max);

    try {
        KWEChaine::ConvertirEnShortString(QString(256, QLatin1Char('x')), s);
        FAIL() << "no exception";
    } catch (const EKWEException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("KWEChaine.ConvertirEnShortString() : La chaine ne "
                                              "peut pas être convertie car elle dépasse les 255 "
                                              "caractères."));
    }
}

// ---- JSON ----

TEST(KWEChaineJSON, EmptyAndStartTests)
{
    // Both tests compare the text as it stands, without skipping blanks: " {}" is neither empty
    // JSON nor a start of JSON, and a blank after the brace is enough for "{ \"a\":1}" to be
    // refused. An array of plain numbers is not taken as a start either.
    struct Cas {
        QString Texte;
        bool Vide;
        bool Debut;
    } cas[] = {
        {"{}", true, true},          {"[]", true, true},         {"{\"a\":1}", false, true},
        {"[{\"a\":1}]", false, true}, {"[1,2]", false, false},    {"{ \"a\":1}", false, false},
        {"", false, false},          {" {}", false, false},      {"<html>", false, false},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(KWEChaine::EstJSONVide(c.Texte), c.Vide) << c.Texte.toStdString();
        EXPECT_EQ(KWEChaine::EstDebutJSON(c.Texte), c.Debut) << c.Texte.toStdString();
    }
}

TEST(KWEChaineJSON, RecupererValeurByNameOrPath)
{
    const QJsonObject o =
        QJsonDocument::fromJson(R"({"a":{"b":[1,{"c":"x"}]},"n":12,"f":2.5,"t":true,"z":null,"e":"é"})")
            .object();
    // A dot steps into an object and [n] picks an element, from 0: "a.b[1].c" goes through a, the
    // array b and its second element to "x". Objects, arrays and null give an empty text, just
    // like an absent name, an index out of range or a step into a number, so the caller cannot
    // tell these cases apart.
    struct Cas {
        QString Cle;
        QString Attendu;
    } cas[] = {
        {"a.b[1].c", "x"}, {"n", "12"},      {"f", "2.5"},   {"t", "true"},  {"e", "é"},
        {"a.b[0]", "1"},   {"a", ""},        {"a.b", ""},    {"z", ""},      {"absent", ""},
        {"a.b[5]", ""},    {"a.x.c", ""},    {"n.x", ""},    {"", ""},       {"a.b[x]", ""},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(KWEChaine::RecupererValeurJSON(c.Cle, o), c.Attendu) << c.Cle.toStdString();
}
