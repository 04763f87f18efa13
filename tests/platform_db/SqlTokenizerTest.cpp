// The Jet SQL tokenizer: each kind of token, texts that hide keywords, open texts and names, and
// the text given back whole by its tokens.
#include "platform/db/SqlTokenizer.h"
#include "tests/fixtures/TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A token written as kind letter + text: W word, N number, S string, Q quoted name, D date,
// P parameter, C comment, Y symbol; blanks are left out of the expectation. An open token ends
// with "~".
QString Describe(const TSqlTokens& t)
{
    QStringList out;
    for (qsizetype i = 0; i < t.Count(); ++i) {
        QString k;
        switch (t[i].Kind) {
        case TSqlTokenKind::Blank: continue;
        case TSqlTokenKind::Word: k = QStringLiteral("W"); break;
        case TSqlTokenKind::Number: k = QStringLiteral("N"); break;
        case TSqlTokenKind::String: k = QStringLiteral("S"); break;
        case TSqlTokenKind::QuotedName: k = QStringLiteral("Q"); break;
        case TSqlTokenKind::DateLiteral: k = QStringLiteral("D"); break;
        case TSqlTokenKind::Parameter: k = QStringLiteral("P"); break;
        case TSqlTokenKind::Comment: k = QStringLiteral("C"); break;
        case TSqlTokenKind::Symbol: k = QStringLiteral("Y"); break;
        }
        out << k + t.TokenText(i).toString() + (t[i].Closed ? QString() : QStringLiteral("~"));
    }
    return out.join(u'|');
}

struct CasJeton {
    const char* Nom;
    const char* Texte;
    const char* Attendu;
};
KWE_CAS_NOMME(CasJeton, Nom)

class SqlTokenizerCas : public ::testing::TestWithParam<CasJeton> {};

TEST_P(SqlTokenizerCas, Jetons)
{
    const QString texte = QString::fromUtf8(GetParam().Texte);
    const TSqlTokens t(texte);
    EXPECT_EQ(Describe(t), QString::fromUtf8(GetParam().Attendu));
    // Every character belongs to one token: the tokens give the text back.
    EXPECT_EQ(t.Slice(0, t.Count()), texte);
}

const CasJeton casJetons[] = {
    {"MotsEtSymboles", "SELECT A,B FROM T WHERE A<>1 AND B<=2.5",
     "WSELECT|WA|Y,|WB|WFROM|WT|WWHERE|WA|Y<>|N1|WAND|WB|Y<=|N2.5"},
    {"TexteCacheUnMotCle", "WHERE A = ' WHERE B=NULL'", "WWHERE|WA|Y=|S' WHERE B=NULL'"},
    {"GuillemetsDoubles", "X=\"a \"\"b\"\" c\" AND Y='O''Neil'",
     "WX|Y=|S\"a \"\"b\"\" c\"|WAND|WY|Y=|S'O''Neil'"},
    {"AutreGuillemetDansUnTexte", "'il dit \"oui\"' \"l'an\"", "S'il dit \"oui\"'|S\"l'an\""},
    {"BarreInverseOrdinaire", "P='C:\\DATA\\' WHERE", "WP|Y=|S'C:\\DATA\\'|WWHERE"},
    {"TexteOuvert", "A LIKE 'AB*", "WA|WLIKE|S'AB*~"},
    {"TexteOuvertFiniParUnGuillemetDouble", "'ab''", "S'ab''~"},
    {"Crochets", "SELECT [Nom du champ], [T].[A'B] FROM [T]",
     "WSELECT|Q[Nom du champ]|Y,|Q[T]|Y.|Q[A'B]|WFROM|Q[T]"},
    {"CrochetOuvert", "SELECT [A", "WSELECT|Q[A~"},
    {"AccentsGraves", "SELECT `CODE-TVA` FROM T", "WSELECT|Q`CODE-TVA`|WFROM|WT"},
    {"DatesJet", "D=#12/31/2024# OR D>=#2024-01-05 10:30:00#",
     "WD|Y=|D#12/31/2024#|WOR|WD|Y>=|D#2024-01-05 10:30:00#"},
    {"DieseSeul", "A # B", "WA|Y#|WB"},
    {"DieseSansFin", "A=#12/31", "WA|Y=|Y#|N12|Y/|N31"},
    {"Commentaires", "SELECT 1 -- fin 'x\nFROM /* 'y */ T /* ouvert",
     "WSELECT|N1|C-- fin 'x|WFROM|C/* 'y */|WT|C/* ouvert~"},
    {"Parametres", "WHERE A=:CODE AND B=:CODE2 AND C=?", "WWHERE|WA|Y=|P:CODE|WAND|WB|Y=|P:CODE2|WAND|WC|Y=|Y?"},
    {"Nombres", "1 1.5 .5 1E5 2e-3 1ER 3.x", "N1|N1.5|N.5|N1E5|N2e-3|W1ER|N3|Y.|Wx"},
    {"LettresAccentuees", "SELECT Libellé FROM Sociétés", "WSELECT|WLibellé|WFROM|WSociétés"},
    {"SymbolesDoubles", "A!=B||C>=D&E", "WA|Y!=|WB|Y|||WC|Y>=|WD|Y&|WE"},
    {"FinsDeLigne", "SELECT *\r\nFROM T", "WSELECT|Y*|WFROM|WT"},
    {"Vide", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cas, SqlTokenizerCas, ::testing::ValuesIn(casJetons),
                         [](const auto& info) { return std::string(info.param.Nom); });

TEST(SqlTokenizer, ValeurDUnTexte)
{
    EXPECT_EQ(TSqlTokens::StringValue(u"'O''Neil'"), QStringLiteral("O'Neil"));
    EXPECT_EQ(TSqlTokens::StringValue(u"\"a \"\"b\"\"\""), QStringLiteral("a \"b\""));
    EXPECT_EQ(TSqlTokens::StringValue(u"''"), QString());
    EXPECT_EQ(TSqlTokens::StringValue(u"'ouvert"), QStringLiteral("ouvert"));
    EXPECT_EQ(TSqlTokens::StringValue(u"'ab''"), QStringLiteral("ab'"));
    EXPECT_EQ(TSqlTokens::Quote(QStringLiteral("l'an \"2\""), u'\''), QStringLiteral("'l''an \"2\"'"));
    EXPECT_EQ(TSqlTokens::StringValue(TSqlTokens::Quote(QStringLiteral("a''\"b"), u'"')), QStringLiteral("a''\"b"));
}

TEST(SqlTokenizer, ParenthesesEtVoisins)
{
    const TSqlTokens t(QStringLiteral("F(A, ')', G(B)) + 1"));
    ASSERT_TRUE(t.IsSymbol(1, u"("));
    const qsizetype fin = t.ClosingParenthesis(1);
    EXPECT_EQ(t.Slice(1, fin + 1), QStringLiteral("(A, ')', G(B))"));
    EXPECT_EQ(t.Next(fin), fin + 2);   // the blank is skipped
    EXPECT_EQ(t.Previous(fin + 2), fin);
    EXPECT_EQ(TSqlTokens(QStringLiteral("F(A")).ClosingParenthesis(1), -1);
    EXPECT_TRUE(t.IsWord(0, u"f"));
    EXPECT_FALSE(t.IsWord(3, u"A,"));
}

} // namespace
