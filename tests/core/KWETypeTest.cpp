/*
 * Pins down how core values turn into text and back, and how the code reacts to input it cannot
 * convert. The tests share no state: most call static functions, and only the integer list is an
 * object with contents of its own. None of them installs format settings, so expected texts such
 * as 12,5 or 01/03/2024 depend on the settings already in force. Where the wording of an error
 * matters, the exception is caught and its message compared exactly.
 */
#include "core/U_KWEException.h"
#include "core/U_KWEType.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Variant.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>

// ---- KWEBooleen ----

TEST(KWETypeBooleen, TextForms)
{
    // The words here are True and False, whereas KWEVarRec writes VRAI and FAUX for the same
    // values.
    EXPECT_EQ(KWEBooleen::ConvertirEnChaine(true), "True");
    EXPECT_EQ(KWEBooleen::ConvertirEnChaine(false), "False");
    struct Cas {
        QString Texte;
        bool Attendu;
    } cas[] = {
        {"  vrai  ", true}, {"True", true}, {"TRUE", true}, {"1", true},
        {"faux", false},    {"False", false}, {" 0", false},
    };
    // Surrounding blanks are dropped, and French words, English words and the digits 1 and 0 are
    // all accepted.
    for (const Cas& c : cas)
        EXPECT_EQ(KWEBooleen::ObtenirDepuisChaine(c.Texte), c.Attendu) << c.Texte.toStdString();
}

TEST(KWETypeBooleen, UnknownTextRaisesNamingIt)
{
    try {
        // The blank before Oui must survive into the message, which is why the expected text has
        // two spaces after "valeur".
        KWEBooleen::ObtenirDepuisChaine(" Oui");
        FAIL() << "no exception";
    } catch (const EKWEException& e) {
        EXPECT_EQ(e.Fonction(), "KWEBooleen.ObtenirDepuisChaine()");
        EXPECT_EQ(e.Message(), QStringLiteral("KWEBooleen.ObtenirDepuisChaine() : La valeur  Oui ne "
                                              "peut être interprétée en valeur booléenne"));
    }
    // Empty text raises; it does not count as false.
    EXPECT_THROW(KWEBooleen::ObtenirDepuisChaine(""), EKWEException);
}

// ---- KWEDecimal ----

TEST(KWETypeDecimal, TolerantComparison)
{
    // In binary floating point 0.1 + 0.2 is slightly more than 0.3, so an exact comparison would
    // fail here.
    EXPECT_TRUE(KWEDecimal::EstEgal(0.1 + 0.2, 0.3, -1));
    EXPECT_FALSE(KWEDecimal::EstDifferent(0.1 + 0.2, 0.3, -1));
    // The gap of 1E-10 is under the tolerance, so the two values count as equal: the strict
    // comparison is false, and "or equal" on the next line holds although its left value is
    // smaller.
    EXPECT_FALSE(KWEDecimal::EstSuperieur(0.5000000001, 0.5, -1));
    EXPECT_TRUE(KWEDecimal::EstSuperieurOuEgal(0.4999999999, 0.5, -1));
    EXPECT_TRUE(KWEDecimal::EstSuperieur(0.50001, 0.5, -1));
    EXPECT_TRUE(KWEDecimal::EstInferieur(0.49999, 0.5));
    // With the tolerance left out, the small gap is still ignored, just as with -1.
    EXPECT_FALSE(KWEDecimal::EstInferieur(0.4999999999, 0.5));
    EXPECT_TRUE(KWEDecimal::EstInferieurOuEgal(0.5000000001, 0.5));
    // A negative tolerance means the default 1E-8; 0 means exact.
    EXPECT_TRUE(KWEDecimal::EstEgal(1.0, 1.000000005, -5));
    EXPECT_FALSE(KWEDecimal::EstEgal(1.0, 1.0000001, 0));
    EXPECT_TRUE(KWEDecimal::EstEgal(1.0, 1.0, 0));
    // A positive tolerance is used as given: the gap of 0.05 lies within 0.1.
    EXPECT_TRUE(KWEDecimal::EstEgal(1.0, 1.05, 0.1));
    // A gap of 1E-7 is ten times the default tolerance, so the values differ.
    EXPECT_FALSE(KWEDecimal::EstEgal(1.0, 1.0000001, -1));
}

// ---- KWEVarRec, KWEVariant ----

TEST(KWETypeVarRec, TextOfEachKind)
{
    EXPECT_EQ(KWEVarRec::ConvertirEnChaine(TVarRec(true)), "VRAI");
    EXPECT_EQ(KWEVarRec::ConvertirEnChaine(TVarRec(false)), "FAUX");
    EXPECT_EQ(KWEVarRec::ConvertirEnChaine(TVarRec(-42)), "-42");
    // This value exceeds the 32-bit range, so it must stay a 64-bit integer all the way to the
    // text.
    EXPECT_EQ(KWEVarRec::ConvertirEnChaine(TVarRec(5000000000LL)), "5000000000");
    EXPECT_EQ(KWEVarRec::ConvertirEnChaine(TVarRec(1.5)), "1,5");
    // The raw amount counts 1/10000: 125000 is 12.5, written without trailing zeros.
    EXPECT_EQ(KWEVarRec::ConvertirEnChaine(TVarRec(Currency::FromRaw(125000))), "12,5");
    EXPECT_EQ(KWEVarRec::ConvertirEnChaine(TVarRec(QStringLiteral("Été"))), QStringLiteral("Été"));
    EXPECT_EQ(KWEVarRec::ConvertirEnChaine(TVarRec(QChar(u'x'))), "x");
    EXPECT_EQ(KWEVarRec::ConvertirEnChaine(Variant(7)), "7");
}

TEST(KWETypeVarRec, PointerRaises)
{
    int x = 0;
    try {
        // A pointer has no text form: it must raise, not print an address.
        KWEVarRec::ConvertirEnChaine(TVarRec(static_cast<const void*>(&x)));
        FAIL() << "no exception";
    } catch (const EKWEException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("KWEVarRec.ConvertirEnChaine() : Type de paramêtre "
                                              "pour l'array de constantes non géré !"));
    }
}

TEST(KWETypeVariant, TextWithLocaleSettings)
{
    EXPECT_EQ(KWEVariant::ConvertirEnChaine(Variant(1.5)), "1,5");
    EXPECT_EQ(KWEVariant::ConvertirEnChaine(Variant(Currency::FromRaw(-1234500))), "-123,45");
    // A date without a time part gives the day alone; the next case has one, and the time is
    // appended.
    EXPECT_EQ(KWEVariant::ConvertirEnChaine(Variant::FromDate(EncodeDate(2024, 3, 1))), "01/03/2024");
    EXPECT_EQ(KWEVariant::ConvertirEnChaine(
                  Variant::FromDate(EncodeDateTime(2024, 3, 1, 13, 45, 30, 0))),
              "01/03/2024 13:45:30");
    // An unset variant and a Null one both give empty text and raise nothing.
    EXPECT_EQ(KWEVariant::ConvertirEnChaine(Variant()), "");
    EXPECT_EQ(KWEVariant::ConvertirEnChaine(Variant::Null()), "");
    EXPECT_EQ(KWEVariant::ConvertirEnChaine(Variant(12)), "12");
    EXPECT_EQ(KWEVariant::ConvertirEnChaine(Variant("abc")), "abc");
}

// ---- KWEOEM ----

TEST(KWETypeOEM, ConvertsInPlace)
{
    // CP850 bytes 82 (é) and 85 (à) read as Windows-1252 characters.
    QString t = QStringLiteral("\u201A \u2026");
    // Source and destination are the same string, so the conversion must not overwrite characters
    // it has yet to read.
    EXPECT_TRUE(KWEOEM::ConvertirEnChar(t, t));
    EXPECT_EQ(t, QStringLiteral("é à"));
    // A character with no ANSI byte cannot come from an OEM byte.
    QString dst;
    EXPECT_FALSE(KWEOEM::ConvertirEnChar(QStringLiteral("\u0141"), dst));
}

// ---- KWEMemo, KWERichText ----

TEST(KWETypeMemo, TrailingNullRemovedOnce)
{
    const QChar nul(0);
    EXPECT_EQ(KWEMemo::Formater(QStringLiteral("note") + nul), "note");
    // Only one NUL is removed, so the second stays part of the text.
    EXPECT_EQ(KWEMemo::Formater(QStringLiteral("note") + nul + nul), QStringLiteral("note") + nul);
    EXPECT_EQ(KWEMemo::Formater("note"), "note");
    EXPECT_EQ(KWEMemo::Formater(""), "");
    EXPECT_EQ(KWEMemo::Formater(QString(nul)), "");
    // For rich text the NUL goes as well, and the result ends with a CR LF.
    EXPECT_EQ(KWERichText::Formater(QStringLiteral("{\\rtf1 x}") + nul), "{\\rtf1 x}\r\n");
}

TEST(KWETypeRichText, SizeLimit)
{
    // The limit is inclusive: 1000000 characters pass and one more is refused.
    EXPECT_TRUE(KWERichText::VerifierTailleRichText(QString(1000000, QLatin1Char('x'))));
    EXPECT_FALSE(KWERichText::VerifierTailleRichText(QString(1000001, QLatin1Char('x'))));
    EXPECT_TRUE(KWERichText::VerifierTailleRichText(QString()));
}

// ---- KWEListeEntier ----

TEST(KWETypeListeEntier, ListOperations)
{
    KWEListeEntier l;
    EXPECT_EQ(l.EnChaine(QLatin1Char(';')), "");
    l.Ajouter(3);
    l.Ajouter(-1);
    l.Ajouter(3);
    EXPECT_EQ(l.Count(), 3);
    // The value 3 is stored at 0 and 2; the search returns the first index.
    EXPECT_EQ(l.Trouver(3), 0);
    EXPECT_EQ(l.Trouver(-1), 1);
    EXPECT_EQ(l.Trouver(7), -1);
    EXPECT_EQ(l.EnChaine(QLatin1Char(';')), "3;-1;3");
    l.EElements(1, 8);
    EXPECT_EQ(l.LElements(1), 8);
    EXPECT_THROW(l.LElements(3), EListError);
    EXPECT_THROW(l.LElements(-1), EListError);
    // Writing at Count does not extend the list: valid indexes run from 0 to Count - 1.
    EXPECT_THROW(l.EElements(3, 0), EListError);

    KWEListeEntier dest;
    // This element must be gone after Copier, which replaces the contents of the destination.
    dest.Ajouter(99);
    l.Copier(dest);
    EXPECT_EQ(dest.EnChaine(QLatin1Char(',')), "3,8,3");
    l.ToutSupprimer();
    EXPECT_EQ(l.Count(), 0);
    // The copy has its own elements, so emptying the source leaves it whole.
    EXPECT_EQ(dest.Count(), 3);
}

// ---- KWECobol ----

TEST(KWETypeCobol, SignedZonedDecimal)
{
    // The amount is written in hundredths, padded with zeros to Lg. A negative sign is folded into
    // the last digit, 0 to 9 becoming p to y: -12,34 gives 1234, then 00001234, and the final 4
    // turns into t.
    struct Cas {
        int64_t Raw;   // 1/10000
        int Lg;
        QString Attendu;
    } cas[] = {
        {0, 5, "00000"},
        {-100, 4, "000q"},               // -0,01
        {-123400, 8, "0000123t"},        // -12,34
        {123400, 8, "00001234"},         // 12,34
        {-99900, 3, "99y"},              // -9,99
        {-1000000, 6, "01000p"},         // -100: 10000 hundredths
        {12345678900, 4, "123456789"},   // 1 234 567,89: longer than Lg, not cut
        {10, 6, "0000,1"},               // 0,001: decimals beyond hundredths stay
    };
    for (const Cas& c : cas)
        EXPECT_EQ(KWECobol::Convertir(Currency::FromRaw(c.Raw), c.Lg), c.Attendu) << c.Raw;
}

// ---- TKWEWPChaine ----

TEST(KWETypeWPChaine, SizeErrorHasItsOwnClass)
{
    ShortString s{};
    TKWEWPChaine::ConvertirEnShortString(QString(255, QLatin1Char('a')), s);
    // Byte 0 holds the length and the text starts at byte 1, so 255 characters is the most one
    // length byte can describe.
    EXPECT_EQ(s[0], 255);
    EXPECT_EQ(s[255], 'a');
    try {
        TKWEWPChaine::ConvertirEnShortString(QString(256, QLatin1Char('a')), s);
        FAIL() << "no exception";
    } catch (const EKWEWPTailleChaineException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La chaine ne peut pas être convertie car elle "
                                              "dépasse les 255 caractères."));
        EXPECT_EQ(e.ClassName(), "EKWEWPTailleChaineException");
    }
    // The buffer was filled earlier, so the length byte has to be written even when there is no
    // text to copy.
    TKWEWPChaine::ConvertirEnShortString(QString(), s);
    EXPECT_EQ(s[0], 0);
}
