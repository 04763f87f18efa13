#include "core/U_KWERTF.h"
#include "core/U_KWEType.h"
#include "tests/fixtures/TestSupport.h"
#include <QColor>
#include <QFont>
#include <QObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Fragment {
    QString Texte;
    QTextCharFormat Format;
};

std::vector<Fragment> Fragments(const QTextBlock& b)
{
    std::vector<Fragment> r;
    for (auto it = b.begin(); !it.atEnd(); ++it)
        r.push_back({it.fragment().text(), it.fragment().charFormat()});
    return r;
}

QString Famille(const QTextCharFormat& f)
{
    const QStringList l = f.fontFamilies().toStringList();
    return l.isEmpty() ? QString() : l.first();
}

QTextCharFormat Format(bool gras, bool italique, bool souligne, double taille,
                       const QString& famille, const QColor& couleur = QColor())
{
    QTextCharFormat f;
    f.setFontWeight(gras ? QFont::Bold : QFont::Normal);
    f.setFontItalic(italique);
    f.setFontUnderline(souligne);
    f.setFontPointSize(taille);
    f.setFontFamilies({famille});
    if (couleur.isValid())
        f.setForeground(couleur);
    return f;
}

// A rich-edit document written by hand the way word processors write it.
const char* const RtfExemple =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
    "{\\f1\\fswiss\\fcharset0 Courier New;}{\\f2\\fnil Cond\\'e9;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\r\n"
    "{\\*\\generator Riched20 10.0;}{\\info{\\title Titre cach\\'e9}}"
    "{\\stylesheet{\\s0 Normal;}}\\viewkind4\\uc1\r\n"
    "\\pard\\qc\\f0\\fs20 Titre \\b gras\\b0  \\i italique\\i0\\par\r\n"
    "\\pard\\ul soulign\\'e9\\ulnone  {\\f1\\fs32\\cf1 rouge}\\par\r\n"
    "\\pard\\qr\\f2\\u8364? \\'80 \\{x\\}\\~\\line fin\\tab t\\par\r\n"
    "}\r\n";

} // namespace

TEST(KWERTFLecture, ReadsParagraphsAlignmentAndCharacterFormats)
{
    QTextDocument doc;
    KWERTF::Charger(QString::fromLatin1(RtfExemple), doc);

    // The final \par closes the last paragraph without opening an empty one; skipped
    // destinations (generator, info, style sheet) leave no text.
    ASSERT_EQ(doc.blockCount(), 3);
    const QTextBlock b1 = doc.begin();
    const QTextBlock b2 = b1.next();
    const QTextBlock b3 = b2.next();
    EXPECT_EQ(b1.text(), "Titre gras italique");
    EXPECT_EQ(b2.text(), QStringLiteral("souligné rouge"));
    EXPECT_EQ(b3.text(), QStringLiteral("€ € {x}\u00A0\u2028fin\tt"));
    EXPECT_EQ(b1.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(b2.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(b3.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    const auto f1 = Fragments(b1);
    ASSERT_EQ(f1.size(), 4u);
    EXPECT_EQ(f1[0].Texte, "Titre ");
    EXPECT_EQ(f1[0].Format.fontWeight(), QFont::Normal);
    EXPECT_EQ(f1[0].Format.fontPointSize(), 10.0);
    EXPECT_EQ(Famille(f1[0].Format), "Arial");
    EXPECT_EQ(f1[1].Texte, "gras");
    EXPECT_EQ(f1[1].Format.fontWeight(), QFont::Bold);
    EXPECT_EQ(f1[2].Texte, " ");
    EXPECT_EQ(f1[3].Texte, "italique");
    EXPECT_TRUE(f1[3].Format.fontItalic());
    EXPECT_EQ(f1[3].Format.fontWeight(), QFont::Normal);

    const auto f2 = Fragments(b2);
    ASSERT_EQ(f2.size(), 3u);
    EXPECT_EQ(f2[0].Texte, QStringLiteral("souligné"));
    EXPECT_TRUE(f2[0].Format.fontUnderline());
    EXPECT_FALSE(f2[1].Format.fontUnderline());
    EXPECT_EQ(f2[2].Texte, "rouge");
    EXPECT_EQ(Famille(f2[2].Format), "Courier New");
    EXPECT_EQ(f2[2].Format.fontPointSize(), 16.0);
    EXPECT_EQ(f2[2].Format.foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(f2[0].Format.hasProperty(QTextFormat::ForegroundBrush));
    // Font names may hold \'hh escapes too.
    EXPECT_EQ(Famille(Fragments(b3).front().Format), QStringLiteral("Condé"));
}

TEST(KWERTFLecture, ToleratesUnbalancedBracesAndEmptyParagraphs)
{
    QTextDocument doc;
    KWERTF::Charger("{\\rtf1\\ansi abc", doc);
    EXPECT_EQ(doc.toPlainText(), "abc");
    KWERTF::Charger("{\\rtf1 a}}} b", doc);
    EXPECT_EQ(doc.toPlainText(), "a b");
    KWERTF::Charger("{\\rtf1 a\\par\\par b\\par\\par}", doc);
    EXPECT_EQ(doc.toPlainText(), "a\n\nb\n");
    // A malformed \' escape is no byte; \binN data is skipped whole, braces included.
    KWERTF::Charger("{\\rtf1 a\\'4 b\\bin3 {}}c}", doc);
    EXPECT_EQ(doc.toPlainText(), "a4 bc");
    // Unicode fallback skipping: \uc2 skips two characters, a group end stops the skipping.
    KWERTF::Charger("{\\rtf1\\uc2 \\u233\\'65\\'27x{\\u-10179?}\\u-8704?}", doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("éx\U0001F600"));
}

TEST(KWERTFLecture, EstRTF)
{
    EXPECT_TRUE(KWERTF::EstRTF("{\\rtf1\\ansi x}"));
    EXPECT_TRUE(KWERTF::EstRTF("\r\n {\\rtf1 x}"));
    EXPECT_FALSE(KWERTF::EstRTF("texte {\\rtf1}"));
    EXPECT_FALSE(KWERTF::EstRTF(""));
}

TEST(KWERTFEcriture, RoundTripKeepsTextParagraphsAndFormats)
{
    QTextDocument source;
    QTextCursor c(&source);
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centre);
    c.insertText("Bonjour ", Format(false, false, false, 11, "DejaVu Sans"));
    c.insertText("monde", Format(true, true, false, 14, "DejaVu Serif", QColor(200, 10, 30)));
    QTextBlockFormat droite;
    droite.setAlignment(Qt::AlignRight);
    c.insertBlock(droite);
    QTextCharFormat barre = Format(false, false, true, 9, "Noto Mono", QColor(0, 0, 255));
    barre.setFontStrikeOut(true);
    c.insertText(QStringLiteral("€ œ ŀ \U0001D11E \\ {} é"), barre);
    c.insertBlock(QTextBlockFormat());   // an empty paragraph
    QTextBlockFormat justifie;
    justifie.setAlignment(Qt::AlignJustify);
    c.insertBlock(justifie);
    c.insertText(QStringLiteral("tab\there") + QChar(QChar::LineSeparator) + "suite\u00A0!",
                 Format(false, false, false, 11, "DejaVu Sans"));

    const QString rtf = KWERTF::Generer(source);
    kwetest::WriteFile(kwetest::OutputDir() + "/KWERTF_allerRetour.rtf", rtf.toLatin1());
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl"));
    EXPECT_TRUE(rtf.endsWith("\\par\r\n}"));
    // Windows-1252 characters as \'hh, the others as UTF-16 units with a fallback.
    EXPECT_TRUE(rtf.contains("\\'80")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\'9c"));
    EXPECT_TRUE(rtf.contains("\\u320?"));
    EXPECT_TRUE(rtf.contains("\\u-10188?\\u-8930?"));
    for (QChar ch : rtf)
        EXPECT_LT(ch.unicode(), 0x80) << "RTF is 7-bit text";

    QTextDocument lu;
    KWERTF::Charger(rtf, lu);
    EXPECT_EQ(lu.toPlainText(), source.toPlainText());
    ASSERT_EQ(lu.blockCount(), source.blockCount());
    for (QTextBlock a = source.begin(), b = lu.begin(); a.isValid(); a = a.next(), b = b.next()) {
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                  a.blockFormat().alignment() & Qt::AlignHorizontal_Mask)
            << a.text().toStdString();
        const auto fa = Fragments(a);
        const auto fb = Fragments(b);
        ASSERT_EQ(fb.size(), fa.size()) << a.text().toStdString();
        for (size_t i = 0; i < fa.size(); ++i) {
            const QTextCharFormat& x = fa[i].Format;
            const QTextCharFormat& y = fb[i].Format;
            EXPECT_EQ(fb[i].Texte, fa[i].Texte);
            EXPECT_EQ(y.fontWeight(), x.fontWeight()) << fa[i].Texte.toStdString();
            EXPECT_EQ(y.fontItalic(), x.fontItalic());
            EXPECT_EQ(y.fontUnderline(), x.fontUnderline());
            EXPECT_EQ(y.fontStrikeOut(), x.fontStrikeOut());
            EXPECT_EQ(y.fontPointSize(), x.fontPointSize());
            EXPECT_EQ(Famille(y), Famille(x));
            EXPECT_EQ(y.foreground().color(), x.foreground().color());
        }
    }
}

TEST(KWERTFRichEdit, LoadsRtfOrPlainTextAndUnloadsRtf)
{
    QTextEdit edit;
    KWERichText::ChargerRichEdit(QStringLiteral("ligne 1\r\nligne 2") + QChar(0), &edit);
    EXPECT_EQ(edit.toPlainText(), "ligne 1\nligne 2");

    KWERichText::ChargerRichEdit(QString::fromLatin1(RtfExemple), &edit);
    EXPECT_EQ(edit.document()->blockCount(), 3);
    EXPECT_TRUE(edit.document()->begin().text().startsWith("Titre"));

    const QString rtf = KWERichText::DechargerRichEdit(&edit);
    EXPECT_TRUE(KWERTF::EstRTF(rtf));
    QTextEdit copie;
    KWERichText::ChargerRichEdit(rtf, &copie);
    EXPECT_EQ(copie.toPlainText(), edit.toPlainText());
}

TEST(KWERTFRichEdit, OtherObjectsAreAnInvalidCast)
{
    QObject autre;
    EXPECT_THROW(KWERichText::ChargerRichEdit("x", &autre), EInvalidCast);
    EXPECT_THROW(KWERichText::DechargerRichEdit(nullptr), EInvalidCast);
    QTextDocument doc;
    KWERichText::ChargerRichEdit("x", &doc);
    EXPECT_EQ(doc.toPlainText(), "x");
}
