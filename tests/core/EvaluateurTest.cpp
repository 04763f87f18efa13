// The evaluator against the worked cases: operators and their grouping, scripts, @SI blocks,
// labels, @@STOP, division by zero and names resolved by the owner.
#include "core/U_Evaluateur.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>

namespace {
KWE_DECLARE_EXCEPTION(EKWETestErreur, Exception)

struct CasValeur {
    const char* Nom;
    const char* Formule;
    double Attendu;
};
KWE_CAS_NOMME(CasValeur, Nom)

double Calculer(const QString& formule, TEvaluateur& e)
{
    e.SetFormule(formule);
    return e.Calculer();
}

class EvaluateurValeurs : public ::testing::TestWithParam<CasValeur> {};

TEST_P(EvaluateurValeurs, DonneLaValeurAttendue)
{
    TEvaluateur e;
    EXPECT_DOUBLE_EQ(Calculer(QString::fromUtf8(GetParam().Formule), e), GetParam().Attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, EvaluateurValeurs,
    ::testing::Values(
        CasValeur{"Zero", "0", 0}, CasValeur{"Vide", "", 0}, CasValeur{"EgalEnTete", "=2+3", 5},
        CasValeur{"ProduitAvantSomme", "2+3*4", 14}, CasValeur{"Parentheses", "(2+3)*4", 20},
        CasValeur{"VirguleDecimale", "10/4", 2.5}, CasValeur{"SixDecimales", "1/3", 0.333333},
        CasValeur{"ComparaisonGroupeeAvantPlus", "1+2>2", 1}, CasValeur{"GaucheADroite", "2*3>5", 1},
        CasValeur{"MinEstUnPlancher", "5 @MIN 7", 7}, CasValeur{"MaxEstUnPlafond", "5 @MAX 3", 3},
        CasValeur{"Abs", "@ABS(2-5)", 3}, CasValeur{"Non", "@NON(0)", 1},
        CasValeur{"EtBitABit", "2 @ET 3", 0}, CasValeur{"Ou", "1 @OU 0", 1},
        CasValeur{"MinusculesTraduites", "@abs(1-4)+1", 4},
        CasValeur{"MoinsUnaire", "2*-3", -6}, CasValeur{"MoinsMoins", "5--3", 8},
        CasValeur{"Different", "2<>3", 1}, CasValeur{"InferieurOuEgal", "3<=3", 1},
        CasValeur{"ArrondiDemiLoinDeZero", "@ARR(2,5)", 3}, CasValeur{"ArrondiSuperieur", "@ARE(2,1)", 3},
        CasValeur{"Tronque", "@TRONQ(0-2,7)", -2}, CasValeur{"ArrondiMonetaire", "@ARM(1,005)", 1.01},
        CasValeur{"ConditionEnLigne", "1+@SI0 3>2 @ALORS0 5 @FSI0", 6},
        CasValeur{"BlocSinon", "@SI 1>2 @ALORS 5 @SINON 6 @FSI", 6},
        CasValeur{"BlocAlors", "@SI 2>1 @ALORS 5 @SINON 6 @FSI", 5},
        CasValeur{"BlocSansSinon", "@SI 1>2 @ALORS 5 @FSI", 0},
        CasValeur{"BlocNiveau1", "@SI1 2>1 @ALORS1 7 @FSI1", 7},
        CasValeur{"Script", "X := 2; Y := X*3; Y+1", 7},
        CasValeur{"SautVersEtiquette", "1; @VAS @@FIN; 2;\r\n@@FIN\r\n3", 3},
        CasValeur{"SautDepuisUnBloc", "@SI 1=1 @ALORS @@FIN @FSI; 9;\r\n@@FIN\r\n4", 4},
        CasValeur{"CommentairesIgnores", "// note\r\n{ bloc }\r\n4", 4},
        CasValeur{"PointVirguleDansCrochets", "[A;B] := 3; [A;B]*2", 6},
        // Beyond 64 bits a value is an even integer: no bitwise result can be exactly 1.
        CasValeur{"EtAuDelaDe64Bits", "1E19 @ET 1", 0}, CasValeur{"OuAuDelaDe64Bits", "1 @OU 1E19", 0},
        CasValeur{"XouNegatifAuDelaDe64Bits", "(0-1E19) @XOU 1", 0},
        CasValeur{"EtJusteSous64Bits", "9E18 @ET 1", 0}),
    [](const auto& info) { return std::string(info.param.Nom); });

TEST(Evaluateur, UnScriptLaisseSesVariables)
{
    TEvaluateur e;
    EXPECT_EQ(Calculer(QStringLiteral("X := 2; Y := X*3; Y+1"), e), 7);
    EXPECT_EQ(e.Variables().Values(QStringLiteral("X")), QStringLiteral("2,000000000000000"));
    EXPECT_EQ(e.Variables().Values(QStringLiteral("Y")), QStringLiteral("6,000000000000000"));
}

TEST(Evaluateur, UnSautSauteLesInstructions)
{
    TEvaluateur e;
    QStringList affectees;
    e.SurAffectationVariable = [&](const QString& v, double) { affectees << v; return true; };
    EXPECT_EQ(Calculer(QStringLiteral("A := 1; @VAS @@FIN; B := 2;\r\n@@FIN\r\nC := 3"), e), 3);
    EXPECT_EQ(affectees, (QStringList{"A", "C"}));
}

TEST(Evaluateur, StopArreteLeScript)
{
    TEvaluateur e;
    EXPECT_EQ(Calculer(QStringLiteral("1; @@STOP; X := 5"), e), 1);
    EXPECT_TRUE(e.TraitementStopper());
    EXPECT_EQ(e.Variables().IndexOfName(QStringLiteral("X")), -1);

    EXPECT_EQ(Calculer(QStringLiteral("2; @SI 1=1 @ALORS @@STOP @FSI; X := 8"), e), 1);
    EXPECT_TRUE(e.TraitementStopper());
    EXPECT_EQ(e.Variables().IndexOfName(QStringLiteral("X")), -1);

    EXPECT_EQ(Calculer(QStringLiteral("3"), e), 3);
    EXPECT_FALSE(e.TraitementStopper());
}

TEST(Evaluateur, DivisionParZero)
{
    TEvaluateur e;
    e.SetFormule(QStringLiteral("1/0"));
    try {
        e.Calculer();
        FAIL() << "division accepted";
    } catch (const EZeroDivide& ex) {
        EXPECT_EQ(ex.Message(), QStringLiteral("1/0\r\nDivision par zéro !"));
    }
    e.SetIgnorerDivParZero(true);
    EXPECT_EQ(e.Calculer(), 0);
    // The choice holds inside conditional blocks too.
    EXPECT_EQ(Calculer(QStringLiteral("@SI 1=1 @ALORS 4/0 @FSI"), e), 0);
}

TEST(Evaluateur, NomsDonnesParLeProprietaire)
{
    TEvaluateur e;
    EXPECT_THROW(Calculer(QStringLiteral("MONTANT*2"), e), EConvertError);
    try {
        Calculer(QStringLiteral("MONTANT*2"), e);
    } catch (const EConvertError& ex) {
        EXPECT_EQ(ex.Message(), QStringLiteral("MONTANT*2\r\nEvaluation de \"MONTANT\" impossible"));
    }

    QStringList demandes;
    e.SurErreurConversion = [&](const QString& v) { demandes << v; return 21.0; };
    EXPECT_EQ(Calculer(QStringLiteral("montant*2"), e), 42);
    EXPECT_EQ(Calculer(QStringLiteral("\"[Compte (411)]\"+1"), e), 22);
    EXPECT_EQ(demandes, (QStringList{"MONTANT", "\"[Compte(411)]\""}));

    // The last assigned event wins; the affectation event learns the target variable.
    QString cible;
    e.SurErreurConversionEvalAffectation = [&](TEvaluateur*, const QString&, const QString& variable) {
        cible = variable;
        return 5.0;
    };
    EXPECT_EQ(Calculer(QStringLiteral("T := INCONNU+1"), e), 6);
    EXPECT_EQ(cible, QStringLiteral("T"));
    e.SetFormule(QStringLiteral("INCONNU"));
    EXPECT_EQ(e.Calculer(QStringLiteral("CIBLE")), 5);
    EXPECT_EQ(cible, QStringLiteral("CIBLE"));

    // An event that raises gets the evaluator's text appended.
    e.SurErreurConversionEvalAffectation = [](TEvaluateur*, const QString&, const QString&) -> double {
        throw EKWETestErreur(QStringLiteral("compte absent"));
    };
    try {
        Calculer(QStringLiteral("INCONNU"), e);
        FAIL() << "no exception";
    } catch (const EKWETestErreur& ex) {
        EXPECT_EQ(ex.Message(), QStringLiteral("compte absent\r\nINCONNU\r\nEvaluation de \"INCONNU\" impossible"));
    }
}

struct CasErreur {
    const char* Nom;
    const char* Formule;
    const char* Message;
};
KWE_CAS_NOMME(CasErreur, Nom)

class EvaluateurErreurs : public ::testing::TestWithParam<CasErreur> {};

TEST_P(EvaluateurErreurs, LeveLErreurAttendue)
{
    TEvaluateur e;
    e.SetFormule(QString::fromUtf8(GetParam().Formule));
    try {
        e.Calculer();
        FAIL() << "no exception";
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.Message(), QString::fromUtf8(GetParam().Message)) << ex.ClassName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cas, EvaluateurErreurs,
    ::testing::Values(
        CasErreur{"EtiquetteAbsente", "1; @VAS @@AILLEURS; 2", "@VAS @@AILLEURS\r\nEtiquette \"@@AILLEURS\" non trouvée !"},
        CasErreur{"SautEnArriere", "@@DEBUT\r\n1; @VAS @@DEBUT", "@VAS @@DEBUT\r\nEtiquette \"@@DEBUT\" non trouvée !"},
        CasErreur{"SyntaxeOperandeManquant", "5+", "5+ \r\nErreur de syntaxe \"+\" !"},
        CasErreur{"StructureIncomplete", "1+@SI0 3>2 @FSI0", "1+@SI0 3>2 @FSI0\r\nStructure @SI0 @ALORS0 @FSI0 incorrecte !"},
        CasErreur{"AffectationEtSaut", "X := @SI 1=1 @ALORS @@FIN @FSI;\r\n@@FIN",
                  "X := @SI 1=1 @ALORS @@FIN @FSI\r\nImpossible d'assigner une variable (\"X\") lorsqu'il y a une utilisation d'étiquette !"},
        CasErreur{"Infini", "@LN(0)", "@LN(0)\r\nOpération entrainant un calcul d'infini !"},
        // A closing bracket at the very start: the name left of "*" has no opening bracket.
        CasErreur{"CrochetsInverses", "]*[", "]*[\r\nEvaluation de \"(]\" impossible"},
        CasErreur{"CrochetsInversesAffectes", "X := ]*[", "X := ]*[\r\nEvaluation de \"(]\" impossible"}),
    [](const auto& info) { return std::string(info.param.Nom); });

TEST(Evaluateur, ClasseDesErreurs)
{
    TEvaluateur e;
    e.SetFormule(QStringLiteral("5+"));
    EXPECT_THROW(e.Calculer(), EArgumentException);
    e.SetFormule(QStringLiteral("1; @VAS @@X"));
    EXPECT_THROW(e.Calculer(), EInvalidOperation);
    e.SetFormule(QStringLiteral("@LN(0)"));
    EXPECT_THROW(e.Calculer(), EOverflow);
}

TEST(Evaluateur, LesAffectationsAnterieuresRestentApresUneErreur)
{
    TEvaluateur e;
    e.SetFormule(QStringLiteral("A := 4; B := 1/0"));
    EXPECT_THROW(e.Calculer(), EZeroDivide);
    EXPECT_EQ(e.Variables().Values(QStringLiteral("A")), QStringLiteral("4,000000000000000"));
}

TEST(Evaluateur, TraceEnModeDebug)
{
    TEvaluateur e;
    e.SetDebug(true);
    EXPECT_EQ(Calculer(QStringLiteral("X := 2"), e), 2);
    EXPECT_EQ(e.ListeMessages().ToQStringList(), (QStringList{"\r\n* X := 2", "2 = 2", "Résultat : X := 2"}));
}

TEST(Evaluateur, FormuleTropLongueRefusee)
{
    TEvaluateur e;
    e.SetFormule(QStringLiteral("1+").repeated(TEvaluateur::KLongueurMaxFormule / 2) + QStringLiteral("1"));
    EXPECT_THROW(e.Calculer(), EInvalidOperation);
}

TEST(Evaluateur, ImbricationBornee)
{
    // An owner whose event evaluates again, without end.
    TEvaluateur e;
    std::function<double(const QString&)> relancer = [&](const QString&) {
        TEvaluateur interieur;
        interieur.SurErreurConversion = relancer;
        interieur.SetFormule(QStringLiteral("ENCORE"));
        return interieur.Calculer();
    };
    e.SurErreurConversion = relancer;
    e.SetFormule(QStringLiteral("ENCORE"));
    EXPECT_THROW(e.Calculer(), EInvalidOperation);
}

} // namespace
