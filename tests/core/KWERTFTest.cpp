/*
 * Drives the RTF reader KWERTF::Charger and the writer KWERTF::Generer through QTextDocument
 * objects, with hand-written RTF, documents built by cursor and malformed input. The direct tests
 * look at blocks and character runs one by one. The table-driven round trips instead flatten a
 * whole document into one string with Decrire, which relies on DecrireBloc and Attributs, and
 * compare that string after a first reading and again after writing and rereading. The rich-edit
 * tests reach the same formats through KWERichText. Two of the tests also leave the RTF they
 * produced in the test output directory.
 */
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
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Fragment {
    QString Texte;
    QTextCharFormat Format;
};

// Qt starts a new fragment wherever the character format changes, so the size of the result shows
// whether runs were split or merged as expected. An empty paragraph gives an empty vector, so
// check the size before indexing.
std::vector<Fragment> Fragments(const QTextBlock& b)
{
    std::vector<Fragment> r;
    for (auto it = b.begin(); !it.atEnd(); ++it)
        r.push_back({it.fragment().text(), it.fragment().charFormat()});
    return r;
}

// Only the first family counts; any fallback families behind it are ignored. A format without the
// property gives an empty list and so an empty string, which Attributs uses to leave the font out.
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
    // An invalid colour must leave the property unset: a run with an explicit black foreground is
    // a different format from one with none, and Attributs tells them apart with hasProperty.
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

// Reads the sample once and checks it from the outside in: number of paragraphs, their text and
// alignment, then the runs of the first two paragraphs.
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
    // The second paragraph sets no alignment of its own, so this holds only if \pard clears the
    // \qc of the first one.
    EXPECT_EQ(b2.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(b3.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    const auto f1 = Fragments(b1);
    // The first space after a control word only ends that word. Of the two spaces after \b0, the
    // second is therefore text and forms a run of its own between "gras" and "italique".
    ASSERT_EQ(f1.size(), 4u);
    EXPECT_EQ(f1[0].Texte, "Titre ");
    EXPECT_EQ(f1[0].Format.fontWeight(), QFont::Normal);
    // \fs counts half-points, so \fs20 is 10 points and the \fs32 of the second paragraph is 16.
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
    // The colour table opens with a lone ";", which fills entry 0, so \cf1 names the next entry,
    // the red one.
    EXPECT_EQ(f2[2].Format.foreground().color(), QColor(255, 0, 0));
    // The colour was set inside a group that comes later, so this run must carry no foreground at
    // all rather than a default one.
    EXPECT_FALSE(f2[0].Format.hasProperty(QTextFormat::ForegroundBrush));
    // Font names may hold \'hh escapes too.
    EXPECT_EQ(Famille(Fragments(b3).front().Format), QStringLiteral("Condé"));
}

// One document is reused for all the inputs, so each comparison also shows that Charger replaces
// the previous content instead of adding to it.
TEST(KWERTFLecture, ToleratesUnbalancedBracesAndEmptyParagraphs)
{
    QTextDocument doc;
    KWERTF::Charger("{\\rtf1\\ansi abc", doc);
    EXPECT_EQ(doc.toPlainText(), "abc");
    KWERTF::Charger("{\\rtf1 a}}} b", doc);
    // Surplus closing braces are ignored and do not end the reading: the " b" behind them is kept.
    EXPECT_EQ(doc.toPlainText(), "a b");
    KWERTF::Charger("{\\rtf1 a\\par\\par b\\par\\par}", doc);
    // Four \par close four paragraphs: "a", an empty one, "b" and another empty one. The last \par
    // adds no fifth, hence a single line break at the end.
    EXPECT_EQ(doc.toPlainText(), "a\n\nb\n");
    // A malformed \' escape is no byte; \binN data is skipped whole, braces included.
    KWERTF::Charger("{\\rtf1 a\\'4 b\\bin3 {}}c}", doc);
    // In \'4 followed by a space there are not two hex digits, so only the \' disappears and "4 b"
    // stays as text. After the space that ends \bin3, the three characters "{}}" are data; "c" is
    // text again.
    EXPECT_EQ(doc.toPlainText(), "a4 bc");
    // Unicode fallback skipping: \uc2 skips two characters, a group end stops the skipping.
    KWERTF::Charger("{\\rtf1\\uc2 \\u233\\'65\\'27x{\\u-10179?}\\u-8704?}", doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("éx\U0001F600"));
}

// White space before the opening brace is accepted, but any other text in front of it makes the
// string plain text. ChargerRichEdit is given both kinds of string in the tests below.
TEST(KWERTFLecture, EstRTF)
{
    EXPECT_TRUE(KWERTF::EstRTF("{\\rtf1\\ansi x}"));
    EXPECT_TRUE(KWERTF::EstRTF("\r\n {\\rtf1 x}"));
    EXPECT_FALSE(KWERTF::EstRTF("texte {\\rtf1}"));
    EXPECT_FALSE(KWERTF::EstRTF(""));
}

// Builds a document that mixes alignments, fonts, colours and awkward characters, checks the RTF
// text itself, then reads it back and compares it run by run with the source.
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
    // Each character takes a different path through the writer: the euro sign and œ exist in
    // Windows-1252, ŀ does not, the clef needs two UTF-16 units, and the backslash and braces are
    // RTF syntax that has to be escaped.
    c.insertText(QStringLiteral("€ œ ŀ \U0001D11E \\ {} é"), barre);
    c.insertBlock(QTextBlockFormat());   // an empty paragraph
    QTextBlockFormat justifie;
    justifie.setAlignment(Qt::AlignJustify);
    c.insertBlock(justifie);
    // The line separator stays inside the paragraph, so it must come back as a line break within
    // the block and not raise the block count.
    c.insertText(QStringLiteral("tab\there") + QChar(QChar::LineSeparator) + "suite\u00A0!",
                 Format(false, false, false, 11, "DejaVu Sans"));

    const QString rtf = KWERTF::Generer(source);
    kwetest::WriteFile(kwetest::OutputDir() + "/KWERTF_allerRetour.rtf", rtf.toLatin1());
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl"));
    // The last paragraph is closed by \par like the others. The reader opens nothing after a final
    // \par, which keeps the block count equal after the round trip.
    EXPECT_TRUE(rtf.endsWith("\\par\r\n}"));
    // Windows-1252 characters as \'hh, the others as UTF-16 units with a fallback.
    EXPECT_TRUE(rtf.contains("\\'80")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\'9c"));
    EXPECT_TRUE(rtf.contains("\\u320?"));
    // RTF writes UTF-16 units as signed 16-bit numbers. U+1D11E is the pair D834 DD1E, that is
    // 55348 and 56606; less 65536, they become -10188 and -8930.
    EXPECT_TRUE(rtf.contains("\\u-10188?\\u-8930?"));
    for (QChar ch : rtf)
        EXPECT_LT(ch.unicode(), 0x80) << "RTF is 7-bit text";

    QTextDocument lu;
    KWERTF::Charger(rtf, lu);
    EXPECT_EQ(lu.toPlainText(), source.toPlainText());
    ASSERT_EQ(lu.blockCount(), source.blockCount());
    // Both documents are walked in step and only the source block ends the loop. The assertion on
    // the block counts just above is what keeps b from running out first.
    for (QTextBlock a = source.begin(), b = lu.begin(); a.isValid(); a = a.next(), b = b.next()) {
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                  a.blockFormat().alignment() & Qt::AlignHorizontal_Mask)
            << a.text().toStdString();
        const auto fa = Fragments(a);
        const auto fb = Fragments(b);
        // This has to be a fatal assertion, because the loop below indexes fb with the size of fa.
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
            // A run without a colour returns a default brush on both sides, so this compares
            // colours but does not tell an unset foreground from an explicit black one.
            EXPECT_EQ(y.foreground().color(), x.foreground().color());
        }
    }
}

TEST(KWERTFRichEdit, LoadsRtfOrPlainTextAndUnloadsRtf)
{
    QTextEdit edit;
    // Text that is not RTF goes in as plain text: the \r\n pair makes one paragraph break and the
    // trailing null character is dropped.
    KWERichText::ChargerRichEdit(QStringLiteral("ligne 1\r\nligne 2") + QChar(0), &edit);
    EXPECT_EQ(edit.toPlainText(), "ligne 1\nligne 2");

    KWERichText::ChargerRichEdit(QString::fromLatin1(RtfExemple), &edit);
    EXPECT_EQ(edit.document()->blockCount(), 3);
    EXPECT_TRUE(edit.document()->begin().text().startsWith("Titre"));

    const QString rtf = KWERichText::DechargerRichEdit(&edit);
    EXPECT_TRUE(KWERTF::EstRTF(rtf));
    QTextEdit copie;
    KWERichText::ChargerRichEdit(rtf, &copie);
    // The comparison is between two widgets and not with the RTF string, since the writer need not
    // reproduce the sample's own control words.
    EXPECT_EQ(copie.toPlainText(), edit.toPlainText());
}

// Loading accepts a QTextEdit or a bare QTextDocument. A plain QObject, or a null pointer when
// unloading, raises EInvalidCast instead of being ignored.
TEST(KWERTFRichEdit, OtherObjectsAreAnInvalidCast)
{
    QObject autre;
    EXPECT_THROW(KWERichText::ChargerRichEdit("x", &autre), EInvalidCast);
    EXPECT_THROW(KWERichText::DechargerRichEdit(nullptr), EInvalidCast);
    QTextDocument doc;
    KWERichText::ChargerRichEdit("x", &doc);
    EXPECT_EQ(doc.toPlainText(), "x");
}

// ---------------------------------------------------------------------------------------------
// Round trips: each RTF is read, its document described, written and read again; both readings
// must give the described document.
// ---------------------------------------------------------------------------------------------

namespace {

// Lists the attributes in a fixed order: b, i, u, s, size, family, colour, then bookmarks. The
// expected strings of the cases depend on that order, as in "18,Times New Roman,#0000ff".
QString Attributs(const QTextCharFormat& f)
{
    QStringList a;
    if (f.fontWeight() >= QFont::DemiBold)
        a << "b";
    if (f.fontItalic())
        a << "i";
    if (f.fontUnderline())
        a << "u";
    if (f.fontStrikeOut())
        a << "s";
    // A format with no size set reports 0 and would be listed as "0". The cases that show no size
    // therefore also prove that the reader stores 12 points explicitly.
    if (f.fontPointSize() != 12.0)
        a << QString::number(f.fontPointSize());
    if (!Famille(f).isEmpty())
        a << Famille(f);
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        a << f.foreground().color().name();
    // Bookmarks are held as anchor names on the characters they cover, so a bookmark splits a run
    // just as a change of font does.
    for (const QString& nom : f.anchorNames())
        a << "#" + nom;
    return a.join(',');
}

// Gives the paragraph properties in brackets, then each run in quotes with its attributes in
// braces. Runs follow each other without a separator, so 'a''b' means two fragments where 'ab'
// would mean one.
QString DecrireBloc(const QTextBlock& b)
{
    QString r = "[";
    const Qt::Alignment al = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    // Left is the fallback, so a paragraph that matches none of the three other alignments is
    // shown as "l".
    r += al & Qt::AlignRight ? "r" : al & Qt::AlignHCenter ? "c" : al & Qt::AlignJustify ? "j" : "l";
    if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        r += ",page";
    // A negative \sl asks for an exact height in twips. Here \sl-300 is shown as "=20", that is
    // 300 / 15, with 15 twips to a pixel at 96 dots per inch.
    if (b.blockFormat().lineHeightType() == QTextBlockFormat::FixedHeight)
        r += ",=" + QString::number(b.blockFormat().lineHeight());
    r += "]";
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QString at = Attributs(it.fragment().charFormat());
        r += "'" + it.fragment().text() + "'" + (at.isEmpty() ? QString() : "{" + at + "}");
    }
    return r;
}

// The document as "block | block | T2x3(cell; cell...) | ...", with the formats that differ from
// plain 12-point text, then the bookmarks with their positions.
QString Decrire(const QTextDocument& doc)
{
    QStringList parties;
    // The root frame yields either a child frame or a block at each step. A table is a child
    // frame, so its cells are not met again as ordinary paragraphs.
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) {
            QStringList cellules;
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c) {
                    QStringList blocs;
                    const QTextTableCell cell = t->cellAt(r, c);
                    // Starts at the block that holds the cell's first position and stops at the
                    // first block beyond its last one. An empty cell still has one block and so
                    // appears as "[l]".
                    for (QTextBlock b = doc.findBlock(cell.firstPosition());
                         b.isValid() && b.position() <= cell.lastPosition(); b = b.next())
                        blocs << DecrireBloc(b);
                    cellules << blocs.join("/");
                }
            // The cell contents go in with the last arg() call, so a "%1" in a document's text
            // cannot be taken for a placeholder.
            parties << QStringLiteral("T%1x%2(%3)").arg(t->rows()).arg(t->columns()).arg(cellules.join("; "));
        } else if (it.currentBlock().isValid()) {
            parties << DecrireBloc(it.currentBlock());
        }
    }
    QString r = parties.join(" | ");
    for (const QString& nom : KWERTF::ListeSignets(doc)) {
        // Positions count characters in the whole document and the end is exclusive: after "Voir "
        // the six letters of "résumé" give 5-11.
        const auto p = KWERTF::PositionSignet(doc, nom);
        r += QStringLiteral(" @%1=%2-%3").arg(nom).arg(p.first).arg(p.second);
    }
    return r;
}

// Attendu is the description expected from the first reading and from the second, so one string
// covers both the reader and the writer. Rtf is decoded as Latin-1 and Attendu as UTF-8, which is
// why accents in Rtf are written as escapes.
struct CasAllerRetour {
    const char* Nom;
    const char* Rtf;
    const char* Attendu;
};
KWE_CAS_NOMME(CasAllerRetour, Nom)

std::ostream& operator<<(std::ostream& os, const CasAllerRetour& c) { return os << c.Nom; }

class KWERTFAllerRetour : public ::testing::TestWithParam<CasAllerRetour> {};

TEST_P(KWERTFAllerRetour, ReadWriteReadKeepsTheDocument)
{
    const CasAllerRetour& cas = GetParam();
    QTextDocument lu;
    KWERTF::Charger(QString::fromLatin1(cas.Rtf), lu);
    // Checked before anything is written, so a fault of the reader shows up here and not as a
    // failed round trip.
    EXPECT_EQ(Decrire(lu), QString::fromUtf8(cas.Attendu));

    const QString ecrit = KWERTF::Generer(lu);
    QTextDocument relu;
    KWERTF::Charger(ecrit, relu);
    EXPECT_EQ(Decrire(relu), QString::fromUtf8(cas.Attendu)) << ecrit.toStdString();
    // Writing again gives the same RTF: nothing grows from one save to the next.
    EXPECT_EQ(KWERTF::Generer(relu), ecrit);
}

// A table at the start or end of the RTF is surrounded by an empty "[l]", since a Qt document
// keeps a block on both sides of a table. In the table of two rows, the empty last cell is "[c]"
// because \qc lasts until the next \pard. For LONG, "a" is position 0, "b" 1, the paragraph break
// 2 and "c" 3, hence 1-4. \page closes the paragraph and marks the following one with a break
// before it.
const CasAllerRetour CasAllerRetourListe[] = {
    {"AccentsEnEchappementsEtUnicode",
     "{\\rtf1\\ansi\\ansicpg1252 \\'c9t\\'e9 \\u339? \\u8364?\\par}",
     "[l]'Été œ €'"},
    {"ParagraphesEtAlignements",
     "{\\rtf1 \\pard\\qc Centr\\'e9\\par\\pard\\qr Droite\\par\\pard\\qj Justifi\\'e9\\par\\pard Gauche\\par}",
     "[c]'Centré' | [r]'Droite' | [j]'Justifié' | [l]'Gauche'"},
    {"PolicesCouleursEtTailles",
     "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}{\\colortbl ;\\red0\\green0\\blue255;}"
     "\\f0\\fs20 petit {\\f1\\fs36\\cf1 grand bleu}\\par}",
     "[l]'petit '{10,Arial}'grand bleu'{18,Times New Roman,#0000ff}"},
    {"GrasItaliqueSouligneBarre",
     "{\\rtf1 {\\b g}{\\i i}{\\ul s}{\\strike b}{\\b\\i\\ul tout}\\par}",
     "[l]'g'{b}'i'{i}'s'{u}'b'{s}'tout'{b,i,u}"},
    {"TableDeuxLignesTroisColonnes",
     "{\\rtf1 Avant\\par\\trowd\\cellx1500\\cellx3000\\cellx4500 \\pard\\intbl A1\\cell A2\\cell A3\\cell\\row"
     "\\trowd\\cellx1500\\cellx3000\\cellx4500 \\pard\\intbl B1\\cell\\qc B2\\cell\\cell\\row\\pard Apr\\'e8s\\par}",
     "[l]'Avant' | T2x3([l]'A1'; [l]'A2'; [l]'A3'; [l]'B1'; [c]'B2'; [c]) | [l]'Après'"},
    {"CelluleDeDeuxParagraphes",
     "{\\rtf1\\trowd\\cellx2000\\cellx4000\\pard\\intbl un\\par deux\\cell trois\\cell\\row\\pard fin\\par}",
     "[l] | T1x2([l]'un'/[l]'deux'; [l]'trois') | [l]'fin'"},
    {"CelluleFinissantParUnParagrapheVide",
     "{\\rtf1\\trowd\\cellx2000\\pard\\intbl un\\par\\cell\\row\\pard\\par}",
     "[l] | T1x1([l]'un'/[l]) | [l]"},
    {"SignetSurUnMot",
     "{\\rtf1 Voir {\\*\\bkmkstart RESUME}r\\'e9sum\\'e9{\\*\\bkmkend RESUME} ici\\par}",
     "[l]'Voir ''résumé'{#RESUME}' ici' @RESUME=5-11"},
    {"SignetSurDeuxParagraphes",
     "{\\rtf1 a{\\*\\bkmkstart LONG}b\\par c{\\*\\bkmkend LONG}d\\par}",
     "[l]'a''b'{#LONG} | [l]'c'{#LONG}'d' @LONG=1-4"},
    {"SignetDansUneTable",
     "{\\rtf1\\trowd\\cellx3000\\pard\\intbl{\\*\\bkmkstart CASE}x{\\*\\bkmkend CASE}\\cell\\row\\pard\\par}",
     "[l] | T1x1([l]'x'{#CASE}) | [l] @CASE=1-2"},
    {"SautDePageEtInterligneExact",
     "{\\rtf1 un\\page deux\\par\\pard\\sl-300\\slmult0 serr\\'e9\\par}",
     "[l]'un' | [l,page]'deux' | [l,=20]'serré'"},
};

// Nom becomes part of the test's name, so it must be unique in the list and hold only ASCII
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cas, KWERTFAllerRetour, ::testing::ValuesIn(CasAllerRetourListe),
                         [](const auto& info) { return std::string(info.param.Nom); });

} // namespace

// A French letter with a table and a bookmark, written the way word processors write them (row
// properties given again before \row, a generator, a style sheet): read, written, read again.
TEST(KWERTFAllerRetourFrancais, TableAndBookmarkSurvive)
{
    const QString rtf = QString::fromLatin1(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
        "{\\f1\\fswiss\\fcharset0 Arial;}}{\\colortbl ;\\red192\\green0\\blue0;}"
        "{\\stylesheet{\\s0 Normal;}}{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\r\n"
        "\\pard\\qc\\b\\f1\\fs28 Note de synth\\'e8se\\b0\\par\r\n"
        "\\pard\\f0\\fs22 Ch\\'e8re cliente, voici l'\\'e9tat des cong\\'e9s :\\par\r\n"
        "\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx4500\\cellx7000\r\n"
        "\\pard\\intbl\\b Salari\\'e9\\cell Cong\\'e9s\\cell Reste d\\'fb\\b0\\cell\\row\r\n"
        "\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx4500\\cellx7000\r\n"
        "\\pard\\intbl Fran\\'e7oise\\cell\\qr 12,5\\cell\\qr{\\cf1 -3}\\cell"
        "{\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx4500\\cellx7000\\row}\r\n"
        "\\pard {\\*\\bkmkstart SIGNATURE}Le g\\'e9rant{\\*\\bkmkend SIGNATURE}\\par\r\n}");
    QTextDocument lu;
    KWERTF::Charger(rtf, lu);
    const QString ecrit = KWERTF::Generer(lu);
    kwetest::WriteFile(kwetest::OutputDir() + "/KWERTF_tableSignet.rtf", ecrit.toLatin1());
    QTextDocument relu;
    KWERTF::Charger(ecrit, relu);

    // The same checks run on the first reading and on the reread document, so a loss in the writer
    // fails on the second pass only.
    for (const QTextDocument* d : {&lu, &relu}) {
        EXPECT_EQ(d->toPlainText(),
                  QStringLiteral("Note de synthèse\nChère cliente, voici l'état des congés :\n"
                                 "Salarié\nCongés\nReste dû\nFrançoise\n12,5\n-3\nLe gérant"));
        QTextTable* table = nullptr;
        for (auto it = d->rootFrame()->begin(); !it.atEnd() && !table; ++it)
            table = qobject_cast<QTextTable*>(it.currentFrame());
        ASSERT_NE(table, nullptr);
        // The second row repeats \trowd and its edges in a group just before \row. That must close
        // the current row and not add a third one.
        EXPECT_EQ(table->rows(), 2);
        EXPECT_EQ(table->columns(), 3);
        EXPECT_EQ(table->cellAt(1, 0).firstCursorPosition().block().text(), QStringLiteral("Françoise"));
        EXPECT_EQ(table->cellAt(1, 2).firstCursorPosition().block().blockFormat().alignment()
                      & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // Column widths from \cellx: 2000, 2500 and 2500 twips.
        const auto largeurs = table->format().columnWidthConstraints();
        ASSERT_EQ(largeurs.size(), 3);
        // Widths are kept in pixels, so multiplying by 15 gives twips back. \cellx is the right
        // edge of a cell: 4500 - 2000 = 2500 for the second column. The first stays at 2000, so
        // the -108 of \trleft is not counted in.
        EXPECT_DOUBLE_EQ(largeurs[0].rawValue() * 15, 2000);
        EXPECT_DOUBLE_EQ(largeurs[1].rawValue() * 15, 2500);
        EXPECT_EQ(KWERTF::ListeSignets(*d), QStringList{"SIGNATURE"});
        const auto p = KWERTF::PositionSignet(*d, "SIGNATURE");
        // QTextCursor only takes a non-const document. The cursor merely selects here, so the
        // document is not changed.
        QTextCursor c(const_cast<QTextDocument*>(d));
        c.setPosition(p.first);
        c.setPosition(p.second, QTextCursor::KeepAnchor);
        EXPECT_EQ(c.selectedText(), QStringLiteral("Le gérant"));
    }
    EXPECT_EQ(Decrire(relu), Decrire(lu));
}

// ---------------------------------------------------------------------------------------------
// Hostile input: every case ends, without a crash, with the text that can still be read.
// ---------------------------------------------------------------------------------------------

namespace {

// Rtf is a function and not a string, so the inputs of up to a million characters are built only
// when their case runs.
struct CasHostile {
    const char* Nom;
    QString (*Rtf)();
    const char* Texte;
};
KWE_CAS_NOMME(CasHostile, Nom)

std::ostream& operator<<(std::ostream& os, const CasHostile& c) { return os << c.Nom; }

class KWERTFEntreeHostile : public ::testing::TestWithParam<CasHostile> {};

TEST_P(KWERTFEntreeHostile, EndsWithoutCrashing)
{
    QTextDocument doc;
    KWERTF::Charger(GetParam().Rtf(), doc);
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(GetParam().Texte));
    // What was read can be written and read again.
    QTextDocument relu;
    // The second reading is compared with the first and not with Texte: whatever the reader kept,
    // the writer must be able to give back.
    KWERTF::Charger(KWERTF::Generer(doc), relu);
    EXPECT_EQ(relu.toPlainText(), doc.toPlainText());
}

const CasHostile CasHostileListe[] = {
    // A hundred thousand nested groups: the deepest are skipped, the text around them stays.
    {"GroupesImbriquesSansFin",
     [] { return "{\\rtf1 a" + QString(100000, '{') + "x" + QString(100000, '}') + "b}"; }, "ab"},
    {"GroupesJamaisFermes", [] { return "{\\rtf1 a" + QString(50000, '{') + "c"; }, "a"},
    {"MotDeControleInterminable",
     [] { return "{\\rtf1 a\\" + QString(1000000, 'x') + " b}"; }, "ab"},
    {"MotDeControleEnFinDeTexte", [] { return QStringLiteral("{\\rtf1 a\\par"); }, "a"},
    {"BarreObliqueFinale", [] { return QStringLiteral("{\\rtf1 a\\"); }, "a"},
    {"EchappementCoupe", [] { return QStringLiteral("{\\rtf1 a\\'e"); }, "ae"},
    {"NombresEnormes",
     [] {
         return "{\\rtf1\\fs" + QString(5000, '9') + " a\\u99999999999999? b\\uc999999999 \\u233 cdef"
                "\\cf-99999999999 \\f99999999999 \\sl-99999999999999 z}";
     },
     "a\uFFFF bé"},
    {"BinaireEnorme", [] { return QStringLiteral("{\\rtf1 a\\bin99999999999999999 xyz}"); }, "a"},
    {"CellulesSansTable", [] { return QStringLiteral("{\\rtf1 a\\cell b\\row\\row\\cell c}"); }, "a\n\nb\n\nc"},
    // Controls and the document's own separators are no text (the writer could not give them back).
    {"CaracteresDeStructure",
     [] { return QStringLiteral("{\\rtf1 a\\'02b\x02\\u8233?c\\u-560?d\\u-4?\\'09e}"); }, "abcd\te"},
    {"SignetsSansFin",
     [] { return QStringLiteral("{\\rtf1{\\*\\bkmkstart A}{\\*\\bkmkstart A}x{\\*\\bkmkend B}{\\*\\bkmkend}y}"); },
     "xy"},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Cas, KWERTFEntreeHostile, ::testing::ValuesIn(CasHostileListe),
                         [](const auto& info) { return std::string(info.param.Nom); });

// A row of five thousand cell edges and a hundred cells: the table keeps 63 columns and the text
// of the extra cells goes on in the last one.
TEST(KWERTFEntreeHostileTable, TooManyColumnsStopAtTheLimit)
{
    QString rtf = "{\\rtf1\\trowd";
    for (int i = 1; i <= 5000; ++i)
        rtf += QStringLiteral("\\cellx%1").arg(i * 10);
    rtf += "\\intbl ";
    for (int i = 0; i < 100; ++i)
        rtf += "x\\cell ";
    QTextDocument doc;
    KWERTF::Charger(rtf + "\\row}", doc);
    QTextTable* table = nullptr;
    for (auto it = doc.rootFrame()->begin(); !it.atEnd() && !table; ++it)
        table = qobject_cast<QTextTable*>(it.currentFrame());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 1);
    EXPECT_EQ(table->columns(), KWERTF::ColonnesMax);
    EXPECT_EQ(table->cellAt(0, 61).firstCursorPosition().block().text(), "x");
    // Cells 0 to 61 take one "x" each, which leaves 100 - 62 = 38 for the last column, all in a
    // single paragraph.
    EXPECT_EQ(table->cellAt(0, 62).firstCursorPosition().block().text(), QString(38, 'x'));
}
