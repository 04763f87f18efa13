// The grouping formula language through the formula evaluator: R, D, C references to grouping
// codes, F account ranges over a small balance with their kinds, negation and "...", the @
// functions that need no dossier, precedence with the evaluator's operators, and the errors with
// their messages. Then the text steps: normalisation, range form, validity clause, display form,
// column shift and the model form of a ranked code.
#include "accounting/etats/U_GenPlaq.h"

#include "core/U_EGestion.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {

// The engine of these tests: grouping codes with fixed values per column, account ranges over
// its balance through the library's range sum, the library's @ functions.
class TGenerationEssai : public TGeneration {
public:
    // Fixed figures that the expected values below are worked out from. 401000 is written for both
    // periods, and its lines in period 0 and period 1 go through the same key. "4010#401200", "40"
    // and "602_1" are the odd keys: one with a "#", one shorter than the root 401, one with a "_".
    // Changing an amount here moves several expected results at once.
    TGenerationEssai()
    {
        // Period 0 and period 1 of a small balance (debit, credit).
        Solde("40", 0, 0, 200);
        Solde("4010#401200", 0, 20, 0);
        Solde("401000", 0, 100, 300);
        Solde("401000", 1, 50, 0);
        Solde("401100", 0, 80, 0);
        Solde("411000", 0, 500, 100);
        Solde("411100", 0, 0, 60);
        Solde("512000", 0, 1000, 0);
        Solde("602_1", 0, 5, 0);
        // Columns 0 and 1 have opposite signs so that the D and C references can be told apart.
        // The other three columns of the array are value-initialised.
        Codes[QStringLiteral("CA")] = {Currency(1500), Currency(-30)};
    }
    void Solde(const char* Cle, int Periode, int Debit, int Credit)
    {
        // Ajouter is also called for a key that is already there, as with 401000, and the index it
        // returns is the one written to.
        const int i = Balance.Ajouter(QString::fromLatin1(Cle));
        Balance.Ecrire(i, Periode, Currency(Debit), cdcDebit);
        Balance.Ecrire(i, Periode, Currency(Credit), cdcCredit);
    }
    // Functions depend on Millesime alone in this engine, which is why the @VALIDE and
    // @MILLESIMECERFAS cases set it.
    Currency CalcFonction(const QString& FctCode) override { return CalculerFonctionFormule(FctCode, Millesime); }
    Currency CalcFourchette(int Periode, const QString& De, const QString& A, bool Negatif, int TypeSolde) override
    {
        // MaxPeriodes bounds the periods the sum may read: with 2, periods 0 and 1 have figures
        // and a reference shifted to period 2 gives 0.
        return CalculerFourchetteBalance(Balance, MaxPeriodes, Periode, De, A, Negatif, TypeSolde);
    }
    Currency CalcRegroupement(int Colonne, const QString& RegCode) override
    {
        const auto it = Codes.find(RegCode);
        // An unknown code throws here with the wording that the case "code_inconnu" expects. The
        // message is made by this class, not by the library.
        if (it == Codes.end())
            throw EGestion(QStringLiteral("Regroupement \"%1\" non trouvé !").arg(RegCode));
        return it->second[size_t(Colonne)];
    }
    // The formula as the engine computes it in a column.
    double Calculer(const QString& Formule, int Colonne)
    {
        // Normalisation must come first: it writes the missing column digit that FormuleColonne
        // then shifts. In column 1, "R[CA]" becomes "R0[CA]", then "R1[CA]", which reads -30.
        Evaluateur().SetFormule(FormuleColonne(NormaliserFormule(Formule), Colonne));
        return Evaluateur().Calculer();
    }

    TTableMemBalArc Balance;
    int MaxPeriodes = 2;
    std::map<QString, std::array<Currency, 5>> Codes;
};

// One row of the table: the formula as typed, the column it is computed in, the forms' year and
// the value expected.
struct CasFormule {
    const char* Nom;
    const char* Formule;
    int Colonne;
    int Millesime;
    double Attendu;
};
KWE_CAS_NOMME(CasFormule, Nom)

class Formules : public ::testing::TestWithParam<CasFormule> {};

TEST_P(Formules, ValeurDansLaColonne)
{
    const CasFormule& c = GetParam();
    TGenerationEssai g;
    g.Millesime = c.Millesime;
    EXPECT_NEAR(g.Calculer(QString::fromUtf8(c.Formule), c.Colonne), c.Attendu, 1e-9);
}

// Further sums behind the table: 411000 stands at 500 - 100 = 400 and 411100 at -60, so CD negated
// gives -400 and CC gives -60. Under 40, debit balances are 4010#401200 and 401100, credit ones 40
// and 401000, hence 2 and 2. F1 in column 1 becomes F2, beyond the balance, so 0. The product
// binds first: 1500 - (-100) x 2 = 1700, against (1500 + 100) x 2 = 3200 with brackets.
INSTANTIATE_TEST_SUITE_P(
    Langage, Formules,
    ::testing::Values(
        // 4010#401200 (20) + 401000 (-200) + 401100 (80), 40 and 411000 outside.
        CasFormule{"racine_401_en_N_periode_0", "F[401...]", 0, 2024, -100},
        CasFormule{"racine_401_en_N_moins_1_periode_1", "F[401...]", 1, 2024, 50},
        CasFormule{"chiffre_explicite_periode_1", "F1[401...]", 0, 2024, 50},
        CasFormule{"periode_hors_balance_vaut_0", "F1[401...]", 1, 2024, 0},
        CasFormule{"moins_soldes_debiteurs_411", "F0[-411...,CD]", 0, 2024, -400},
        CasFormule{"soldes_crediteurs_411", "F0[411...,CC]", 0, 2024, -60},
        CasFormule{"nombre_debiteurs_sous_40", "F0[40...,ND]", 0, 2024, 2},
        CasFormule{"nombre_crediteurs_sous_40", "F0[40...,NC]", 0, 2024, 2},
        CasFormule{"mouvements_debit_fourchette", "F0[401:401999,MD]", 0, 2024, 200},
        CasFormule{"mouvements_credit_fourchette", "F0[401:401999,MC]", 0, 2024, 300},
        CasFormule{"compte_seul", "F0[512000]", 0, 2024, 1000},
        CasFormule{"trois_z_majuscules_lus_minuscules", "F0[401ZZZZZZZZZZZZ]", 0, 2024, -100},
        CasFormule{"souligne_lu_comme_blanc", "F0[602:602Z]", 0, 2024, 5},
        CasFormule{"R_colonne_0", "R[CA]", 0, 2024, 1500},
        CasFormule{"R_colonne_1", "R[CA]", 1, 2024, -30},
        CasFormule{"D_positif_garde", "D0[CA]", 0, 2024, 1500},
        CasFormule{"C_positif_vaut_0", "C0[CA]", 0, 2024, 0},
        CasFormule{"D_negatif_vaut_0", "D0[CA]", 1, 2024, 0},
        CasFormule{"C_negatif_garde", "C0[CA]", 1, 2024, -30},
        CasFormule{"priorite_produit_avant_difference", "R0[CA]-F0[401...]*2", 0, 2024, 1700},
        CasFormule{"parentheses", "(R0[CA]-F0[401...])*2", 0, 2024, 3200},
        CasFormule{"formule_vide", "", 0, 2024, 0},
        CasFormule{"formule_de_sauts_de_ligne", "\r\n", 0, 2024, 0},
        CasFormule{"valide_avant_la_periode", "@VALIDE[2019 , 2024]", 0, 2018, 0},
        CasFormule{"valide_premiere_annee", "@VALIDE[2019 , 2024]", 0, 2019, 1},
        CasFormule{"valide_derniere_annee", "@VALIDE[2019 , 2024]", 0, 2024, 1},
        CasFormule{"valide_apres_la_periode", "@VALIDE[2019 , 2024]", 0, 2025, 0},
        CasFormule{"millesime_des_cerfas", "@MILLESIMECERFAS+1", 0, 2023, 2024}),
    kwetest::NomDuCas());

struct CasErreur {
    const char* Nom;
    const char* Formule;
    // The first line of the message alone, without its line ending.
    const char* Message;
};
KWE_CAS_NOMME(CasErreur, Nom)

class ErreursFormules : public ::testing::TestWithParam<CasErreur> {};

// The evaluator adds the formula and its own line under the message of the token's error.
TEST_P(ErreursFormules, MessageDeLErreur)
{
    const CasErreur& c = GetParam();
    TGenerationEssai g;
    g.Millesime = 2024;
    try {
        g.Calculer(QString::fromUtf8(c.Formule), 0);
        // ADD_FAILURE records the failure without throwing, so the catch below does not take it
        // for the expected error.
        ADD_FAILURE() << "aucune erreur";
    } catch (const Exception& e) {
        // The text is cut at the first line feed, then the carriage return left at its end is
        // removed. The whole message is printed if the comparison fails.
        QString premiere = e.Message().section(QLatin1Char('\n'), 0, 0);
        premiere.remove(QLatin1Char('\r'));
        EXPECT_EQ(premiere, QString::fromUtf8(c.Message)) << e.Message().toStdString();
    }
}

// In "F0[401,CD]" there is no range, so the comma is not split off as a kind and stays in the
// first bound. In "type_inconnu" the message quotes the token in capitals, although normalisation
// writes the "..." as small z.
INSTANTIATE_TEST_SUITE_P(
    Langage, ErreursFormules,
    ::testing::Values(
        CasErreur{"type_sans_fourchette_borne_avec_virgule", "F0[401,CD]",
                  "Erreur de syntaxe : les valeurs doivent être alpha-numérique (\"401,CD\"/\"\")"},
        CasErreur{"borne_non_alphanumerique", "F0[401-2:409]",
                  "Erreur de syntaxe : les valeurs doivent être alpha-numérique (\"401-2\"/\"409\")"},
        CasErreur{"type_inconnu", "F0[401...,XX]",
                  "Erreur de syntaxe seul \"CD\", \"CC\", \"MD\", \"MC\", \"ND\", \"NC\" sont autorisés ! "
                  "\"F0[401ZZZZZZZZZZZZ,XX]\" !"},
        CasErreur{"fonction_inconnue", "@INCONNUE", "Fonction \"@INCONNUE\" non reconnue !"},
        CasErreur{"jeton_illisible", "ABC", "Erreur de syntaxe \"ABC\" !"},
        CasErreur{"reference_trop_courte", "R0[]", "Erreur de syntaxe \"R0[]\" !"},
        CasErreur{"code_inconnu", "R0[XYZ]", "Regroupement \"XYZ\" non trouvé !"}),
    kwetest::NomDuCas());

// The parameterised suite is registered as "Langage/Formules", so plain tests may use the name
// Formules without mixing fixtures in one suite.
TEST(Formules, UneBorneDeValideQuiNEstPasUnEntierLeveLErreurDeConversion)
{
    TGenerationEssai g;
    EXPECT_THROW(g.Calculer(QStringLiteral("@VALIDE[2019,deux]"), 0), EConvertError);
}

// The prepared keys find the same accounts as the plain scan, on a balance whose keys stand in
// ascending order and on one where a "_" read as a blank breaks that order.
TEST(Formules, LesClesPrepareesDonnentLesMemesSommesQueLeParcours)
{
    TGenerationEssai g;
    TTableMemBalArc desordre;
    // With "_" read as a blank, "A_B" becomes "A B" and "4_0" becomes "4 0". A blank comes before
    // the digits in character order while "_" comes after them, so the order of the keys as stored
    // no longer matches the order as read.
    for (const char* cle : {"A0", "A_B", "A1", "B", "b_", "40", "4_0"}) {
        const int i = desordre.Ajouter(QString::fromLatin1(cle));
        // The debit is never zero, so an account wrongly taken or left out changes a debit sum.
        desordre.Ecrire(i, 0, Currency(i + 1), cdcDebit);
    }
    for (TTableMemBalArc* b : {&g.Balance, &desordre}) {
        // Prepared once the balance is filled, then reused for all the ranges and kinds tried on
        // that same balance.
        const TClesFourchettes cles = PreparerClesFourchettes(*b);
        // The pairs cover a whole balance, a root with its z tail, a range matching no account
        // (5:5), bounds holding a blank and bounds differing by case. The expected value is the
        // same call without the keys, so no figure is written by hand.
        for (const auto& [de, a] : std::vector<std::pair<const char*, const char*>>{
                 {"0", "zzzz"}, {"401", "401zzzzzzzzzzzz"}, {"40", "41"}, {"602", "602z"}, {"5", "5"}, {"A", "A1"}, {"A ", "A "},
                 {"4 0", "40"}, {"B", "b"}})
            for (int type = tsSoldesCrediteurs; type <= tsSolde; ++type)
                EXPECT_EQ(CalculerFourchetteBalance(*b, 2, 0, QString::fromLatin1(de), QString::fromLatin1(a), false, type, &cles),
                          CalculerFourchetteBalance(*b, 2, 0, QString::fromLatin1(de), QString::fromLatin1(a), false, type))
                    << de << ":" << a << " type " << type << (b == &desordre ? " (desordre)" : "");
    }
}

TEST(Formules, UnTypeDeFourchetteInconnuEstRefuse)
{
    TGenerationEssai g;
    try {
        // Called directly with 9, because a formula with an unknown kind is refused by its syntax
        // check before any sum is made.
        CalculerFourchetteBalance(g.Balance, 2, 0, QStringLiteral("4"), QStringLiteral("5"), false, 9);
        ADD_FAILURE() << "aucune erreur";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Type de fourchette non gérée !"));
    }
}

// Input and expected output, shared by the three suites of text steps below.
struct CasTexte {
    const char* Nom;
    const char* Entree;
    const char* Sortie;
};
KWE_CAS_NOMME(CasTexte, Nom)

class Normalisation : public ::testing::TestWithParam<CasTexte> {};
TEST_P(Normalisation, Texte)
{
    EXPECT_EQ(TGeneration::NormaliserFormule(QString::fromUtf8(GetParam().Entree)), QString::fromUtf8(GetParam().Sortie));
}
// A blank formula becomes the constant 0, so the evaluator has something to compute. A digit
// already typed is kept, and "..." turns into a tail of z that closes the range after the accounts
// of the root.
INSTANTIATE_TEST_SUITE_P(
    Langage, Normalisation,
    ::testing::Values(CasTexte{"vide_vaut_0", "", "0"}, CasTexte{"blancs_valent_0", "  \r\n ", "0"},
                      CasTexte{"colonne_0_ajoutee", "R[A]+D[B]-C[C]*F[6...]",
                               "R0[A]+D0[B]-C0[C]*F0[6zzzzzzzzzzzz]"},
                      CasTexte{"colonne_donnee_gardee", "R1[A]", "R1[A]"},
                      CasTexte{"saut_de_ligne_retire", "R0[A]\r\n+R0[B]", "R0[A]+R0[B]"}),
    kwetest::NomDuCas());

class FormeFourchette : public ::testing::TestWithParam<CasTexte> {};
TEST_P(FormeFourchette, Texte)
{
    EXPECT_EQ(TGeneration::FormeFourchette(QString::fromUtf8(GetParam().Entree)), QString::fromUtf8(GetParam().Sortie));
}
// The lower bound is the root without its z tail. The minus sign stays in front of the first bound
// and is not copied to the second. Where no range is found, the whole content is doubled, comma
// included, as the last case shows.
INSTANTIATE_TEST_SUITE_P(
    Langage, FormeFourchette,
    ::testing::Values(CasTexte{"racine", "F0[401zzzzzzzzzzzz]", "F0[401:401zzzzzzzzzzzz]"},
                      CasTexte{"compte_seul", "F0[401]", "F0[401:401]"},
                      CasTexte{"negation", "F0[-411zzzzzzzzzzzz,CD]", "F0[-411:411zzzzzzzzzzzz,CD]"},
                      CasTexte{"complete_inchangee", "F0[401:409,CD]", "F0[401:409,CD]"},
                      CasTexte{"degre_retire", "F0[°401:409]", "F0[401:409]"},
                      CasTexte{"kind_sans_fourchette", "F0[401,CD]", "F0[401,CD:401,CD]"}),
    kwetest::NomDuCas());

class Affichage : public ::testing::TestWithParam<CasTexte> {};
TEST_P(Affichage, Texte)
{
    EXPECT_EQ(TGeneration::FormuleAffichage(QString::fromUtf8(GetParam().Entree)), QString::fromUtf8(GetParam().Sortie));
}
// Column 0 shows as N and column 1 as N-1. Without a digit, R is read as N but F gives an empty
// text, so the formula should be normalised first. Braces pass through unchanged, inside a
// reference as well as outside.
INSTANTIATE_TEST_SUITE_P(
    Langage, Affichage,
    ::testing::Values(CasTexte{"lettre_retiree", "R0[CA]-F1[401:409,CD]", "[N;CA]-[N-1;401:409,CD]"},
                      CasTexte{"R_sans_chiffre", "R[CA]*2", "[N;CA]*2"},
                      CasTexte{"F_sans_chiffre_vide", "F[401...]", ""}, CasTexte{"sans_reference", "12+3", "12+3"},
                      CasTexte{"accolades_du_texte_gardees", "R0[CA]*{2}", "[N;CA]*{2}"},
                      CasTexte{"accolades_dans_la_reference", "R1[C{A}]-R0[}B{]", "[N-1;C{A}]-[N;}B{]"}),
    kwetest::NomDuCas());

TEST(Affichage, UnCrochetSansFermetureEstRefuse)
{
    try {
        // The first reference is complete, yet the whole formula is refused and quoted in full.
        TGeneration::FormuleAffichage(QStringLiteral("R0[CA]+R0[CB"));
        ADD_FAILURE() << "aucune erreur";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Formule incorrecte \"R0[CA]+R0[CB\""));
    }
}

TEST(ClauseValidite, ToutesLesOccurrencesSontRetireesEtLaClauseRendue)
{
    // The clause is cut out of the variable itself, hence the named string. Operators around it
    // stay: "*R0[A]+" is not a formula that can be computed as it stands.
    QString f = QStringLiteral("@VALIDE[2019 , 2024]*R0[A]+@VALIDE[2019 , 2024]");
    EXPECT_EQ(TGeneration::RetirerClauseValidite(f), QStringLiteral("@VALIDE[2019 , 2024]"));
    EXPECT_EQ(f, QStringLiteral("*R0[A]+"));
    QString sans = QStringLiteral("R0[A]");
    // An empty result means that no clause was found. The comparison does not tell a null string
    // from an empty one.
    EXPECT_EQ(TGeneration::RetirerClauseValidite(sans), QString());
    EXPECT_EQ(sans, QStringLiteral("R0[A]"));
}

TEST(FormuleColonne, LesReferencesSontDecaleesSansDoubleDecalage)
{
    // Each digit is raised once: R0 becomes R2 and F1 becomes F3. Replacing digit after digit over
    // the whole text could shift a reference again, as R0 to R1 and then R1 to R2 for a shift of
    // one.
    EXPECT_EQ(TGeneration::FormuleColonne(QStringLiteral("R0[A]+F1[4...]-C0[B]+D0[E]"), 2),
              QStringLiteral("R2[A]+F3[4...]-C2[B]+D2[E]"));
    EXPECT_EQ(TGeneration::FormuleColonne(QStringLiteral("R0[A]"), 0), QStringLiteral("R0[A]"));
}

TEST(CodeModele, LeRangDevientUnDiese)
{
    // The degree sign and the digits after it collapse into one "#", and the text that follows is
    // kept. A code with no degree sign is left as it is.
    QString c = QStringLiteral("B°012X");
    ConvertirEnCodeModele(c);
    EXPECT_EQ(c, QStringLiteral("B#X"));
    QString fin = QStringLiteral("DET°012");
    ConvertirEnCodeModele(fin);
    EXPECT_EQ(fin, QStringLiteral("DET#"));
    QString sans = QStringLiteral("CA");
    ConvertirEnCodeModele(sans);
    EXPECT_EQ(sans, QStringLiteral("CA"));
}

}   // namespace
