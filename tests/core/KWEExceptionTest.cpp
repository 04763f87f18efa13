// EKWEException: message forms, wrapping, formatted details, and the call stack it carries,
// named back from our own executable.
#include "core/U_KWEException.h"
#include "core/U_KWEPileAppel.h"
#include "tests/fixtures/TestSupport.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Code 0 stands for no code. Attendu is the whole text Message() must give, written as UTF-8.
struct CasMessage {
    const char* Nom;
    uint16_t Code;
    const char* Attendu;
};
KWE_CAS_NOMME(CasMessage, Nom)

class MessageEKWEException : public ::testing::TestWithParam<CasMessage> {};

TEST_P(MessageEKWEException, NommeLaFonctionLeCodeEtLesDetails)
{
    const CasMessage& c = GetParam();
    const EKWEException e(QStringLiteral("KWEChaine.Extraire()"), QStringLiteral("Texte vide"), c.Code);
    // Message() joins function, code and details: code 12 gives "KWEChaine.Extraire() (12) : Texte
    // vide", and code 0 drops the parentheses with the number.
    EXPECT_EQ(e.Message(), QString::fromUtf8(c.Attendu));
    EXPECT_EQ(e.Fonction(), QStringLiteral("KWEChaine.Extraire()"));
    EXPECT_EQ(e.Details(), QStringLiteral("Texte vide"));
    EXPECT_EQ(e.Code(), c.Code);
    EXPECT_EQ(e.ClassName(), QStringLiteral("EKWEException"));
}

// Nom goes unchanged into the test name, so it must be unique and hold just letters, digits or
// underscores, which is what GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Formes, MessageEKWEException,
    ::testing::Values(CasMessage{"SansCode", 0, "KWEChaine.Extraire() : Texte vide"},
                      CasMessage{"AvecCode", 12, "KWEChaine.Extraire() (12) : Texte vide"}),
    [](const ::testing::TestParamInfo<CasMessage>& i) { return std::string(i.param.Nom); });

TEST(EKWEException, EnveloppeUneAutreExceptionAvecOuSansSaClasse)
{
    const EConvertError origine(QStringLiteral("'x' n'est pas une valeur entière correcte"));
    // The last flag decides whether the wrapped exception's class is hidden: false puts
    // "[EConvertError]" before its text, true leaves the text alone. Either way the wrapped text
    // starts on a new line, indented by two blanks.
    const EKWEException avecClasse(QStringLiteral("F()"), QStringLiteral("Lecture"), origine, false);
    EXPECT_EQ(avecClasse.Details(),
              QStringLiteral("Lecture\n  [EConvertError]'x' n'est pas une valeur entière correcte"));
    EXPECT_EQ(avecClasse.Message(),
              QStringLiteral("F() : Lecture\n  [EConvertError]'x' n'est pas une valeur entière correcte"));

    const EKWEException sansClasse(QStringLiteral("F()"), QStringLiteral("Lecture"), origine, true, 7);
    EXPECT_EQ(sansClasse.Details(), QStringLiteral("Lecture\n  'x' n'est pas une valeur entière correcte"));
    EXPECT_EQ(sansClasse.Code(), 7);

    // With no text of its own, the exception's details begin directly with the line break that
    // introduces the wrapped message.
    const EKWEException sansDetails(QStringLiteral("F()"), origine, false);
    EXPECT_EQ(sansDetails.Details(),
              QStringLiteral("\n  [EConvertError]'x' n'est pas une valeur entière correcte"));

    // A foreign exception has the runtime's base class name.
    const std::runtime_error etrangere("panne");
    const EKWEException enveloppe(QStringLiteral("F()"), QStringLiteral("D"), etrangere, false);
    EXPECT_EQ(enveloppe.Details(), QStringLiteral("D\n  [Exception]panne"));
}

TEST(EKWEException, CreateFmtRemplitLesDetails)
{
    const EKWEException e =
        EKWEException::CreateFmt(QStringLiteral("KWEDate.Periode()"), QStringLiteral("Mois %d invalide"), {3});
    EXPECT_EQ(e.Details(), QStringLiteral("Mois 3 invalide"));
    EXPECT_EQ(e.Code(), 0);
    EXPECT_EQ(e.Message(), QStringLiteral("KWEDate.Periode() : Mois 3 invalide"));

    // The optional argument after the value list is the code. It shows in Message() but takes no
    // part in filling the format.
    const EKWEException c =
        EKWEException::CreateFmt(QStringLiteral("F()"), QStringLiteral("%s"), {QStringLiteral("x")}, 4);
    EXPECT_EQ(c.Message(), QStringLiteral("F() (4) : x"));
}

}  // namespace

// Outside the anonymous namespace so that the names read back are plain.
constexpr int LigneLeveePile = __LINE__ + 4;
[[gnu::noinline]] void LeverErreurPourPile(int profondeur)
{
    if (profondeur == 0)
        throw EKWEException(QStringLiteral("Test.Pile()"), QStringLiteral("levée"));
    // Each level must keep its own stack frame, because the test reads them back one by one. A
    // build that turned this final call into a jump would lose them.
    LeverErreurPourPile(profondeur - 1);
}

// Inlining would merge this function into the test body, and its name would be missing from the
// fourth line of the stack.
[[gnu::noinline]] void AppelerLeveurPourPile()
{
    LeverErreurPourPile(2);
}

[[gnu::noinline]] TKWEPileAppel CapturerEnRecursion(int profondeur)
{
    if (profondeur == 0)
        return TKWEPileAppel::Capturer();
    return CapturerEnRecursion(profondeur - 1);
}

namespace {

TEST(PileAppel, LaPileDUneEKWEExceptionNommeNosFonctions)
{
    QString pile;
    try {
        AppelerLeveurPourPile();
        // FAIL() leaves the test at once, so the checks below don't run on an empty stack text.
        FAIL() << "no exception";
    } catch (const EKWEException& e) {
        pile = e.StackTrace();
    }
    // The raw form: "$" + at least eight hexadecimal digits + CR LF per address.
    const QStringList adresses = pile.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(adresses.size(), 4);
    EXPECT_TRUE(pile.endsWith(QStringLiteral("\r\n")));
    static const QRegularExpression forme(QStringLiteral("^\\$[0-9A-F]{8,}$"));
    for (const QString& a : adresses)
        EXPECT_TRUE(forme.match(a).hasMatch()) << a.toStdString();

    TKWEExceptionAnalyzer analyseur;
    const QStringList lignes =
        analyseur.ObtenirPileAppel(pile).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lignes.size(), 4) << pile.toStdString();
    // The constructor is left out: the first frame is the function that raised, then its
    // recursive calls, then its caller.
    static const QRegularExpression premiere(
        QStringLiteral("^LeverErreurPourPile\\(int\\) : \\$[0-9A-F]+ \\(ligne (\\d+), debut fonction ligne (\\d+)\\)$"));
    const QRegularExpressionMatch m = premiere.match(lignes[0]);
    ASSERT_TRUE(m.hasMatch()) << lignes[0].toStdString();
    // LigneLeveePile is counted from its own line down to the throw. Adding or removing a line
    // between the two breaks this check unless the offset is changed as well.
    EXPECT_EQ(m.captured(1).toInt(), LigneLeveePile);
    // The function's first line may be reported as its signature, its brace or its first
    // statement, all within the three lines before the throw.
    EXPECT_GE(m.captured(2).toInt(), LigneLeveePile - 3);
    EXPECT_LT(m.captured(2).toInt(), LigneLeveePile);
    EXPECT_TRUE(lignes[1].startsWith(QStringLiteral("LeverErreurPourPile(int) : $")));
    EXPECT_TRUE(lignes[2].startsWith(QStringLiteral("LeverErreurPourPile(int) : $")));
    EXPECT_TRUE(lignes[3].startsWith(QStringLiteral("AppelerLeveurPourPile() : $")));
}

TEST(PileAppel, CreateFmtCommenceChezSonAppelant)
{
    const EKWEException e = EKWEException::CreateFmt(QStringLiteral("F()"), QStringLiteral("x"), {});
    TKWEExceptionAnalyzer analyseur;
    const QString lignes = analyseur.ObtenirPileAppel(e.StackTrace());
    // The expected name is the class GoogleTest builds from suite and test names, so renaming
    // either means changing this text. CreateFmt itself must not appear as a frame.
    EXPECT_TRUE(lignes.startsWith(QStringLiteral("(anonymous namespace)::PileAppel_CreateFmtCommenceChezSonAppelant_Test::TestBody()")))
        << lignes.toStdString();
}

TEST(PileAppel, AuPlusSoixanteQuatreAdresses)
{
    // The depth must stay above TailleMax, or the capture would not fill up and the limit would go
    // untested.
    const TKWEPileAppel pile = CapturerEnRecursion(100);
    EXPECT_EQ(pile.Nombre(), TKWEPileAppel::TailleMax);
    // Indexes run from 0 to TailleMax - 1. The one just past the end gives 0.
    EXPECT_EQ(pile.Adresse(TKWEPileAppel::TailleMax), 0u);
    TKWEExceptionAnalyzer analyseur;
    // When the stack is too deep the innermost calls are the ones kept, starting with the caller
    // of Capturer.
    EXPECT_TRUE(analyseur.ObtenirPileAppel(pile.Texte()).startsWith(QStringLiteral("CapturerEnRecursion(int) : $")));
}

TEST(PileAppel, AdressesHorsDeNotreExecutableEtTexteInvalide)
{
    TKWEExceptionAnalyzer analyseur;
    // An address in the C library, and one mapped nowhere, give no line; blanks are skipped.
    const auto dansLaLibC = reinterpret_cast<uintptr_t>(&::getpid) + 1;
    // arg() writes base 16 in lower case, so the analyser has to read that as well as the upper
    // case found in StackTrace().
    const QString pile = QStringLiteral("  $%1   $10 ").arg(qulonglong(dansLaLibC), 0, 16);
    EXPECT_EQ(analyseur.ObtenirPileAppel(pile), QString());
    // A malformed word makes the whole call throw, even after a well-formed address.
    EXPECT_THROW(analyseur.ObtenirPileAppel(QStringLiteral("$12 zz")), EConvertError);
}

}  // namespace
