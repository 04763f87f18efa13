// The detail files of the tax forms: encodings kept, columns brought to a template, rate columns
// added, rows removed.
#include "core/U_EGestion.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "schema/compta/U_FichiersDetail.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// ---- Encodings ----

struct CasEncodageDetail {
    // GoogleTest wants parameterised test names unique within a suite and made of ASCII letters,
    // digits and underscores, so keep new labels to that.
    std::string Nom;
    // The file as it lies on disk, mark included. Content holding zero bytes needs the explicit
    // length: without it QByteArray stops at the first zero, and the UTF-16LE case would shrink
    // from 10 bytes to 3.
    QByteArray Octets;
    TEncodageDetail Encodage;
    // Expected lines without mark or line ends. An empty file gives no line at all, not one empty
    // line.
    QStringList Lignes;
    // Kept apart from Octets because line ends are normalised and a missing last one is added: the
    // 5 bytes of "a\nb\rc" come back as 9.
    QByteArray Reecrit;   // the bytes written back
};
KWE_CAS_NOMME(CasEncodageDetail, Nom)

class FichiersDetailEncodage : public ::testing::TestWithParam<CasEncodageDetail> {};

// Decodes once and encodes that same object, so the encoding has to travel with the lines in
// TFichierDetail for the write to match the read.
TEST_P(FichiersDetailEncodage, ReadsByTheMarkAndWritesTheSameEncodingBack)
{
    const CasEncodageDetail& c = GetParam();
    const TFichierDetail f = DecoderFichierDetail(c.Octets);
    EXPECT_EQ(f.Encodage, c.Encodage);
    EXPECT_EQ(f.Lignes, c.Lignes);
    EXPECT_EQ(EncoderFichierDetail(f), c.Reecrit);
}

// The marks are separate literals where the text goes on with a hex digit: in "\xBF" "D" the D
// would otherwise be taken into the escape. The half-pair case has 6 bytes, the mark, D800 and
// "a", and gains the 4 bytes of a UTF-16 CR LF.
INSTANTIATE_TEST_SUITE_P(
    Encodages, FichiersDetailEncodage,
    ::testing::Values(
        CasEncodageDetail{"ansi_crlf", QByteArray("N\xB0 A;1\r\nB;2\r\n"), TEncodageDetail::Ansi, {QStringLiteral("N° A;1"), QStringLiteral("B;2")},
                          QByteArray("N\xB0 A;1\r\nB;2\r\n")},
        // LF, lone CR and a last line without end are read; written back with CR LF.
        CasEncodageDetail{"ansi_fins_melangees", QByteArray("a\nb\rc"), TEncodageDetail::Ansi,
                          {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, QByteArray("a\r\nb\r\nc\r\n")},
        CasEncodageDetail{"ansi_vide", QByteArray(), TEncodageDetail::Ansi, {}, QByteArray()},
        // Bytes that look like UTF-8 without a mark are Windows-1252.
        CasEncodageDetail{"utf8_sans_marque_lu_ansi", QByteArray("\xC3\xA9\r\n"), TEncodageDetail::Ansi, {QStringLiteral("Ã©")},
                          QByteArray("\xC3\xA9\r\n")},
        CasEncodageDetail{"utf8_marque", QByteArray("\xEF\xBB\xBF" "D\xC3\xA9tail\r\n"), TEncodageDetail::Utf8, {QStringLiteral("Détail")},
                          QByteArray("\xEF\xBB\xBF" "D\xC3\xA9tail\r\n")},
        CasEncodageDetail{"utf16le_marque", QByteArray("\xFF\xFE" "a\0\xB0\0\r\0\n\0", 10), TEncodageDetail::Utf16LE, {QStringLiteral("a°")},
                          QByteArray("\xFF\xFE" "a\0\xB0\0\r\0\n\0", 10)},
        // A lone surrogate goes back as it came.
        CasEncodageDetail{"utf16le_demi_paire", QByteArray("\xFF\xFE" "\0\xD8" "a\0", 6), TEncodageDetail::Utf16LE,
                          {QString(QChar(0xD800)) + QLatin1Char('a')}, QByteArray("\xFF\xFE" "\0\xD8" "a\0\r\0\n\0", 10)},
        // A zero-width no-break space opening the text after the mark is text, kept.
        CasEncodageDetail{"utf16be_espace_insecable_nul_en_tete", QByteArray("\xFE\xFF\xFE\xFF", 4), TEncodageDetail::Utf16BE,
                          {QString(QChar(0xFEFF))}, QByteArray("\xFE\xFF\xFE\xFF\0\r\0\n", 8)},
        CasEncodageDetail{"utf8_espace_insecable_nul_en_tete", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a"), TEncodageDetail::Utf8,
                          {QString(QChar(0xFEFF)) + QLatin1Char('a')}, QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a\r\n")},
        CasEncodageDetail{"utf16be_marque", QByteArray("\xFE\xFF\0a\0\xB0\0\r\0\n", 10), TEncodageDetail::Utf16BE, {QStringLiteral("a°")},
                          QByteArray("\xFE\xFF\0a\0\xB0\0\r\0\n", 10)}),
    kwetest::NomDuCas());

// The decoder raises instead of putting in replacement characters, which a later write would make
// permanent. 0xFF cannot occur in UTF-8, and the second sample has 5 bytes: the mark, one whole
// unit and a stray "b".
TEST(FichiersDetail, RefusesTextThatWouldNotBeWrittenBackAsRead)
{
    // Not UTF-8 after the UTF-8 mark; a byte left over after the UTF-16 units.
    for (const QByteArray& octets : {QByteArray("\xEF\xBB\xBF" "a\xFF\r\n"), QByteArray("\xFF\xFE" "a\0b", 5)})
        EXPECT_THROW(DecoderFichierDetail(octets), EInOutError) << octets.toHex().toStdString();
}

// ---- Columns of a header ----

TEST(FichiersDetail, ColumnNamesOfAHeader)
{
    // The name is the word after the label's closing parenthesis, less a leading minus. Text
    // before "#" and after "|" gives no column, even with parentheses in it. A column without a
    // name or a label still gives an empty entry, so positions keep matching the values of the
    // records.
    EXPECT_EQ(ColonnesEnteteDetail(QStringLiteral("Texte (avec) #(N° Associé) NUM TEXT(3);(Régime) REG TEXT(3)!BIC!IS;(Parts) -NB DOUBLE;"
                                                  "(Sans) ;pas de parenthèse|(Récup.) TRecup")),
              (QStringList{QStringLiteral("NUM"), QStringLiteral("REG"), QStringLiteral("NB"), QString(), QString()}));
    // One final ";" closes the last value and does not open another; a second one does, so "a;b;;"
    // counts an empty third value.
    EXPECT_EQ(NombreValeursDetail(QStringLiteral("a;b;")), 2);
    EXPECT_EQ(NombreValeursDetail(QStringLiteral("a;b;;")), 3);
    EXPECT_EQ(NombreValeursDetail(QStringLiteral("a")), 1);
}

// ---- Columns brought to a template ----

const QString KModeleAlignement = QStringLiteral("Merci#(Numéro) NUM TEXT(3);(Adresse) ADR TEXT(80);(Pays) PAY TEXT(80);(Locaux) -NBL DOUBLE;|(Récup.) TRecup");
// Five columns against the template's four. VIL and OBS are not in the template, PAY is missing
// here, and ADR moves from third to second place.
const QString KAncienAlignement =
    QStringLiteral("Ancien#(Numéro) NUM TEXT(3);(Ville) VIL TEXT(50);(Adresse) ADR TEXT(80);(Locaux) -NBL DOUBLE;(Note) OBS TEXT(20);");

// The lines of a file before, whether the operation changes them, and after.
struct CasLignesDetail {
    std::string Nom;
    // The header comes first, then the records; the list may be empty. The rate-column suite below
    // uses the same structure.
    QStringList Avant;
    // The expected return value. Where it is false, Apres repeats Avant, so an unreported change
    // would fail the test.
    bool Change;
    QStringList Apres;
};
KWE_CAS_NOMME(CasLignesDetail, Nom)

class FichiersDetailAlignement : public ::testing::TestWithParam<CasLignesDetail> {};

TEST_P(FichiersDetailAlignement, BringsTheRecordsToTheTemplateColumns)
{
    const CasLignesDetail& c = GetParam();
    // The parameter is const and the function edits the list in place, so it works on a copy.
    QStringList lignes = c.Avant;
    EXPECT_EQ(AlignerColonnesDetail(lignes, KModeleAlignement, QStringLiteral("f.det")), c.Change);
    EXPECT_EQ(lignes, c.Apres);
    // Brought once, the file matches its template.
    EXPECT_FALSE(AlignerColonnesDetail(lignes, KModeleAlignement, QStringLiteral("f.det")));
}

// Records are remapped by column name: in "001;Paris;1 rue A;2;note" NUM, ADR and NBL are found,
// PAY is empty, giving "001;1 rue A;;2;". The header is compared first, which is why the short
// "001;x" survives under a matching one. In entete_seul the records already have four values and
// stay as they are; remapping by name would lose the 3, as PAYS is not PAY.
INSTANTIATE_TEST_SUITE_P(
    Alignement, FichiersDetailAlignement,
    ::testing::Values(
        // Reordered, VIL dropped, PAY new and empty; a blank line stays blank.
        CasLignesDetail{"ancien_entete_enregistrements_conformes",
                            {KAncienAlignement, QStringLiteral("001;Paris;1 rue A;2;note"), QString(), QStringLiteral("002;Lyon;;3;x;")},
                            true,
                            {KModeleAlignement, QStringLiteral("001;1 rue A;;2;"), QString(), QStringLiteral("002;;;3;")}},
        // A matching header: nothing changes, whatever the records.
        CasLignesDetail{"entete_conforme_rien_ne_change",
                            {KModeleAlignement, QStringLiteral("001;x")},
                            false,
                            {KModeleAlignement, QStringLiteral("001;x")}},
        // Same columns under other names' case and another text: nothing changes.
        CasLignesDetail{"noms_sans_casse",
                            {QStringLiteral("Autre#(a) num TEXT;(b) Adr TEXT;(c) pay TEXT;(d) -nbl DOUBLE"), QStringLiteral("1;2;3;4")},
                            false,
                            {QStringLiteral("Autre#(a) num TEXT;(b) Adr TEXT;(c) pay TEXT;(d) -nbl DOUBLE"), QStringLiteral("1;2;3;4")}},
        // A renamed column with records already of the template's count: only the header.
        CasLignesDetail{"entete_seul",
                            {QStringLiteral("V#(a) NUM TEXT;(b) ADR TEXT;(c) PAYS TEXT;(d) NBL DOUBLE"), QStringLiteral("1;2;3;4;")},
                            true,
                            {KModeleAlignement, QStringLiteral("1;2;3;4;")}},
        CasLignesDetail{"sans_enregistrement", {KAncienAlignement}, true, {KModeleAlignement}},
        CasLignesDetail{"fichier_vide", {}, false, {}}),
    kwetest::NomDuCas());

TEST(FichiersDetail, RecordsMatchingNeitherHeaderAreRefused)
{
    // Six values fit neither the five old columns nor the template's four, so there is no telling
    // which value belongs where.
    QStringList lignes{KAncienAlignement, QStringLiteral("1;2;3;4;5;6")};
    const QStringList avant = lignes;
    try {
        AlignerColonnesDetail(lignes, KModeleAlignement, QStringLiteral("/d/2072C4_DET2-1_2011.det"));
        // FAIL leaves the test at once, so the comparison after the catch runs only when the error
        // was raised.
        FAIL() << "no error";
    } catch (const EGestion& e) {
        // The whole text is compared, with the path exactly as passed in the third argument.
        EXPECT_EQ(e.Message(), QStringLiteral("Le fichier \"/d/2072C4_DET2-1_2011.det\" comporte trop de différence pour être mis à jour !"));
    }
    // A refusal must leave the header alone too, or the old records would sit under the new
    // columns.
    EXPECT_EQ(lignes, avant);
}

// ---- Rate columns of the management-centre files ----

class FichiersDetailTauxOG : public ::testing::TestWithParam<CasLignesDetail> {};

// The return value and the lines are checked together, so a file left alone must also be reported
// as unchanged.
TEST_P(FichiersDetailTauxOG, AddsTwoZeroRatesAfterAUT2)
{
    const CasLignesDetail& c = GetParam();
    QStringList lignes = c.Avant;
    EXPECT_EQ(AjouterTauxDetailOG(lignes), c.Change);
    EXPECT_EQ(lignes, c.Apres);
}

// LIB follows AUT2 so that the new columns have to go in the middle; appending them at the end
// would fail.
const QString KEnteteOG = QStringLiteral("Texte#(Taux 1) AUT1 DOUBLE;(Taux n°5) AUT2 DOUBLE;(Libellé) LIB TEXT(50)");
const QString KEnteteOGApres =
    QStringLiteral("Texte#(Taux 1) AUT1 DOUBLE;(Taux n°5) AUT2 DOUBLE;(Taux n°6) AUT3 DOUBLE;(Taux n°7) AUT4 DOUBLE;(Libellé) LIB TEXT(50)");

// The zeros go in after the second value whatever follows: "1;2;x;y" becomes "1;2;0;0;x;y". The
// record "1" is first padded with an empty second value, giving "1;;0;0". A header that already
// has AUT3 is left alone, so a second run adds nothing, and without AUT2 there is no place to
// insert.
INSTANTIATE_TEST_SUITE_P(
    TauxOG, FichiersDetailTauxOG,
    ::testing::Values(
        CasLignesDetail{"trois_champs_deux_champs",
                        {KEnteteOG, QStringLiteral("1;2;x"), QStringLiteral("1;2"), QStringLiteral("1;2;x;y")},
                        true,
                        {KEnteteOGApres, QStringLiteral("1;2;0;0;x"), QStringLiteral("1;2;0;0"), QStringLiteral("1;2;0;0;x;y")}},
        // An empty first value keeps its place; a short record is completed; a blank line stays.
        CasLignesDetail{"premiere_valeur_vide_ligne_courte",
                        {KEnteteOG, QStringLiteral(";2;x"), QStringLiteral("1"), QString()},
                        true,
                        {KEnteteOGApres, QStringLiteral(";2;0;0;x"), QStringLiteral("1;;0;0"), QString()}},
        CasLignesDetail{"deja_aut3", {KEnteteOGApres, QStringLiteral("1;2;0;0;x")}, false, {KEnteteOGApres, QStringLiteral("1;2;0;0;x")}},
        CasLignesDetail{"sans_aut2", {QStringLiteral("T#(a) AUT1 DOUBLE;"), QStringLiteral("1")}, false,
                        {QStringLiteral("T#(a) AUT1 DOUBLE;"), QStringLiteral("1")}},
        CasLignesDetail{"vide", {}, false, {}}),
    kwetest::NomDuCas());

// ---- Rows removed, header replaced, template of a file ----

TEST(FichiersDetail, RemovesTheRowsByTheirFirstValue)
{
    // The first value is compared whole. The line without ";" matches and goes, even as the first
    // of the list, while the one ending in " x" stays although it starts with the same text.
    QStringList lignes{QStringLiteral("AUT-Réintégrations diverses"), QStringLiteral("AUT-Réintégrations diverses;12"),
                       QStringLiteral("AUT-Autres;3"), QStringLiteral("AUT-Réintégrations diverses x;4")};
    EXPECT_TRUE(SupprimerLignesDetail(lignes, QStringLiteral("AUT-Réintégrations diverses")));
    EXPECT_EQ(lignes, (QStringList{QStringLiteral("AUT-Autres;3"), QStringLiteral("AUT-Réintégrations diverses x;4")}));
    EXPECT_FALSE(SupprimerLignesDetail(lignes, QStringLiteral("AUT-Réintégrations diverses")));
}

TEST(FichiersDetail, TemplateOfADossierFile)
{
    QString annee, modele;
    // ASSERT stops the test here on failure, as the two outputs are read next.
    ASSERT_TRUE(ModeleFichierDetail(QStringLiteral("2072C4_DET2-1_2011.det"), annee, modele));
    EXPECT_EQ(annee, QStringLiteral("2011"));
    // The template name is the file name with "_2011" taken out and the extension kept.
    EXPECT_EQ(modele, QStringLiteral("2072C4_DET2-1.det"));
    EXPECT_FALSE(ModeleFichierDetail(QStringLiteral("sans_tiret.det"), annee, modele));
    // The year's place holds "../a" here, and such a piece of path must not be handed back as a
    // year.
    EXPECT_FALSE(ModeleFichierDetail(QStringLiteral("X_DET1-1_../a.det"), annee, modele));
}

}   // namespace
