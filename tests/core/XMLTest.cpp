// Flat XML helpers: entities in their order and tag reading without a parser.
#include "core/U_XML.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>

namespace {

// Checks helpers that work on plain strings, with no document tree kept between calls. Encoding
// and decoding must undo each other, even on text that already looks encoded. The tag readers
// return an empty string both for an empty tag and for a missing one; the position variant tells
// these apart. Positions count from 1, so 0 is free to mean "not found".
TEST(XML, EncodageEtDecodage)
{
    EXPECT_EQ(EncoderXML(QStringLiteral("A&B<\"x\">")), QStringLiteral("A&amp;B&lt;&quot;x&quot;&gt;"));
    EXPECT_EQ(DecoderXML(QStringLiteral("A&amp;B&lt;&quot;x&quot;&gt;")), QStringLiteral("A&B<\"x\">"));
    // The euro sign becomes 128, its place in the Windows-1252 code page, and not its Unicode
    // number 8364.
    EXPECT_EQ(EncoderXML(QStringLiteral("l'€")), QStringLiteral("l&apos;&#128;"));
    EXPECT_EQ(DecoderXML(QStringLiteral("l&apos;&#128;")), QStringLiteral("l'€"));
    // Decoded once: an encoded entity comes back as the text that was encoded.
    EXPECT_EQ(DecoderXML(QStringLiteral("&amp;lt;")), QStringLiteral("&lt;"));
    // Decoding "&amp;" first and then the rest of the result would wrongly give "O'Neil".
    EXPECT_EQ(DecoderXML(QStringLiteral("O&amp;apos;Neil")), QStringLiteral("O&apos;Neil"));
    EXPECT_EQ(DecoderXML(QStringLiteral("A&amp;lt;B")), QStringLiteral("A&lt;B"));
    EXPECT_EQ(DecoderXML(EncoderXML(QStringLiteral("&quot;&#128;&lt; & &amp"))), QStringLiteral("&quot;&#128;&lt; & &amp"));
    // An unknown entity or a bare "&" is left as it stands.
    EXPECT_EQ(DecoderXML(QStringLiteral("a & b &unknown; &")), QStringLiteral("a & b &unknown; &"));
}

TEST(XML, LectureDeBalise)
{
    const QString xml = QStringLiteral("<DOC><NOM>Dupont</NOM><VIDE /></DOC>");
    EXPECT_EQ(LireBalise(QStringLiteral("NOM"), xml), QStringLiteral("Dupont"));
    // Tags that are themselves encoded are recognised too.
    EXPECT_EQ(LireBalise(QStringLiteral("NOM"), QStringLiteral("&lt;NOM&gt;Dupont&lt;/NOM&gt;")), QStringLiteral("Dupont"));
    EXPECT_EQ(LireBalise(QStringLiteral("VIDE"), xml), QString());
    EXPECT_EQ(LireBalise(QStringLiteral("ABSENT"), xml), QString());

    int position = -1;
    EXPECT_EQ(LireBalisePosition(QStringLiteral("NOM"), xml, position), QStringLiteral("Dupont"));
    EXPECT_EQ(position, 17);   // the "<" of "</NOM>", counted from 1
    EXPECT_EQ(LireBalisePosition(QStringLiteral("VIDE"), xml, position), QString());
    EXPECT_EQ(position, 31);   // just after "<VIDE />" (characters 23 to 30)
    EXPECT_EQ(LireBalisePosition(QStringLiteral("ABSENT"), xml, position), QString());
    // A missing tag gives the length of the text, here 36.
    EXPECT_EQ(position, int(xml.size()));
    EXPECT_EQ(LireBalisePosition(QStringLiteral("FIN"), QStringLiteral("<FIN>reste"), position), QString());
    // An opening tag that is never closed gives 0.
    EXPECT_EQ(position, 0);
}

TEST(XML, PresenceDeBalise)
{
    EXPECT_TRUE(BaliseExiste(QStringLiteral("NOM"), QStringLiteral("<NOM>x</NOM>")));
    EXPECT_TRUE(BaliseExiste(QStringLiteral("NOM"), QStringLiteral("<NOM />")));
    EXPECT_FALSE(BaliseExiste(QStringLiteral("NOM"), QStringLiteral("<NOM>x")));
}

TEST(XML, RechercheDeCaractere)
{
    EXPECT_EQ(ChercherCaractere(QStringLiteral("a;b;c"), 1, QLatin1Char(';')), 2);
    EXPECT_EQ(ChercherCaractere(QStringLiteral("a;b;c"), 3, QLatin1Char(';')), 4);
    // The search starts at the last character, past both separators, and finds nothing.
    EXPECT_EQ(ChercherCaractere(QStringLiteral("a;b;c"), 5, QLatin1Char(';')), 0);
    EXPECT_EQ(ChercherCaractere(QString(), 1, QLatin1Char(';')), 0);
}

} // namespace
