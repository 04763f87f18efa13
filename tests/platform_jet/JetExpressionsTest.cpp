// Expressions as Jet computes them on the stand-in: a literal the translation substitutes (TRUE,
// FALSE, a #date#) never joins the "-" before it; every operator and function reads a text
// operand whole by the French settings or refuses it; CINT, CLNG, CCUR overflow beyond their
// type; ROUND and the whole-number arguments round half to even; a float goes into a text as Jet
// writes it. Expected values are worked by hand from Jet's rules.
#include "platform/db/DB.h"
#include "platform/jet/JetBase.h"
#include "platform/jet/JetFonctions.h"
#include "platform/jet/JetSql.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/platform_jet/LignesJet.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A table of three rows, K 1 to 3, each with L = 7.
class BaseTroisLignes : public ::testing::Test {
protected:
    void SetUp() override
    {
        FChemin = QDir(FDossier.path()).filePath(QStringLiteral("D_EXPR.MDB"));
        TJetBase::Creer(FChemin);
        FBase = TJetBase::Ouvrir(FChemin);
        FBase->Executer(QStringLiteral("CREATE TABLE N (K LONG, L LONG, S SHORT, C CURRENCY, D DOUBLE, X TEXT(30), Y YESNO, "
                                       "J DATETIME, CONSTRAINT PK PRIMARY KEY (K))"));
        for (int k = 1; k <= 3; ++k)
            FBase->Executer(QStringLiteral("INSERT INTO N (K, L) VALUES (%1, 7)").arg(k));
    }

    QString Lignes(const QString& requete) { return kwetestjet::Lignes(*FBase, requete); }
    // The value of one expression, or "refus: " and the refusal's message.
    QString Valeur(const QString& expression)
    {
        try {
            return Lignes(QStringLiteral("SELECT %1 FROM N WHERE K = 1").arg(expression));
        } catch (const EDatabaseError& e) {
            return QStringLiteral("refus: ") + e.Message();
        }
    }

    QTemporaryDir FDossier;
    QString FChemin;
    std::shared_ptr<TJetBase> FBase;
};

// ---- A "-" against TRUE, FALSE or a date: the statement runs whole, on the rows it names ----

struct CasLitteral {
    const char* Nom;
    const char* Instruction;
    const char* Lignes;   // K,L of every row after it
};
KWE_CAS_NOMME(CasLitteral, Nom)

class LitteralSubstitue : public BaseTroisLignes, public ::testing::WithParamInterface<CasLitteral> {};

TEST_P(LitteralSubstitue, ChangeLaSeuleLigneNommee)
{
    const CasLitteral& c = GetParam();
    EXPECT_NO_THROW(FBase->Executer(QString::fromUtf8(c.Instruction)));
    EXPECT_EQ(Lignes(QStringLiteral("SELECT K, L FROM N ORDER BY K")), QString::fromUtf8(c.Lignes));
}

const CasLitteral casLitteral[] = {
    // 2 - TRUE is 2 - (-1).
    {"MoinsVraiDansUnSet", "UPDATE N SET L = 2 -TRUE WHERE K = 1", "1,3;2,7;3,7"},
    // L = 8 AND K = 1: no row.
    {"MoinsVraiDansUnWhere", "DELETE FROM N WHERE L = 7 -TRUE AND K = 1", "1,7;2,7;3,7"},
    // K > 1 AND L = 8: no row.
    {"MoinsVraiApresUneComparaison", "DELETE FROM N WHERE K > 0 -TRUE AND L = 8", "1,7;2,7;3,7"},
    // L = 7 AND K = 2: the second row only.
    {"MoinsVraiSupprimeLaLigneNommee", "DELETE FROM N WHERE L = 6 -TRUE AND K = 2", "1,7;3,7"},
    // #12/29/1899# is the day -1: 10 - (-1).
    {"MoinsDateDansUnSet", "UPDATE N SET L = 10 -#12/29/1899# WHERE K = 1", "1,11;2,7;3,7"},
    {"MoinsVraiSeul", "UPDATE N SET L = -TRUE WHERE K = 2", "1,7;2,1;3,7"},
    {"MoinsFauxSansBlanc", "UPDATE N SET L = 5-FALSE WHERE K = 3", "1,7;2,7;3,5"},
    {"DeuxMoinsDevantVrai", "UPDATE N SET L = 4 - -TRUE WHERE K = 1", "1,3;2,7;3,7"},
    // Jet has no comment: "--" is two minus signs, so L = 3 in the first row only.
    {"DeuxMoinsColles", "UPDATE N SET L = 2 --1 WHERE K = 1", "1,3;2,7;3,7"},
    // K = 3 AND L = 8: no row (not every row, as with the rest of the line cut off).
    {"DeuxMoinsCollesDansUnWhere", "DELETE FROM N WHERE K = 2 --1 AND L = 8", "1,7;2,7;3,7"},
};
INSTANTIATE_TEST_SUITE_P(Cas, LitteralSubstitue, ::testing::ValuesIn(casLitteral), kwetest::NomDuCas());

TEST_F(BaseTroisLignes, MoinsVraiEnSelect)
{
    EXPECT_EQ(Lignes(QStringLiteral("SELECT -TRUE")), QStringLiteral("1"));
    EXPECT_EQ(Lignes(QStringLiteral("SELECT 2 -TRUE, 10 -#12/29/1899#, 1 -FALSE FROM N WHERE K = 1")), QStringLiteral("3,11,1"));
}

// The substituted literal is set apart from what precedes it, whatever that is.
TEST(TraductionLitteralJet, EntreParenthesesApresUnBlanc)
{
    EXPECT_EQ(TJetSql::VersSQLite(QStringLiteral("SELECT A FROM T WHERE B = TRUE AND C = FALSE")),
              QStringLiteral("SELECT A FROM T WHERE B = (-1) AND C = (0)"));
    EXPECT_EQ(TJetSql::VersSQLite(QStringLiteral("SELECT 2 -TRUE, 10-#12/29/1899#, 1.#12/31/2024#")),
              QStringLiteral("SELECT jet_moins(2, (-1)), jet_moins(10, (-1)), 1. (45657)"));
    for (const char* jet : {"UPDATE T SET A = 2 -TRUE WHERE K = 1", "DELETE FROM T WHERE L = 7 -TRUE AND K = 1",
                            "UPDATE T SET A = 10 -#12/29/1899# WHERE K = 1"}) {
        const QString sqlite = TJetSql::VersSQLite(QString::fromUtf8(jet));
        EXPECT_FALSE(sqlite.contains(QStringLiteral("--"))) << sqlite.toStdString();
        EXPECT_TRUE(sqlite.contains(QStringLiteral("K = 1"))) << sqlite.toStdString();
    }
}

// ---- Values of expressions ----

struct CasValeur {
    const char* Nom;
    const char* Expression;
    const char* Attendu;   // the value, or "refus: " followed by a part of the refusal
};
KWE_CAS_NOMME(CasValeur, Nom)

class ValeurJet : public BaseTroisLignes, public ::testing::WithParamInterface<CasValeur> {};

TEST_P(ValeurJet, CommeJetLaCalcule)
{
    const CasValeur& c = GetParam();
    const QString attendu = QString::fromUtf8(c.Attendu);
    const QString lu = Valeur(QString::fromUtf8(c.Expression));
    if (attendu.startsWith(QStringLiteral("refus: ")))
        EXPECT_TRUE(lu.startsWith(QStringLiteral("refus: ")) && lu.contains(attendu.mid(7))) << lu.toStdString();
    else
        EXPECT_EQ(lu, attendu);
}

const CasValeur casValeur[] = {
    // A text operand read whole by the French settings ("," or "." as decimal separator), never by
    // its first digits.
    {"TexteVirguleFois", "'2,5' * 2", "5"},
    {"TexteVirguleMoins", "'2,5' - 1", "1.5"},
    {"TexteVirguleOppose", "-'2,5'", "-2.5"},
    {"TexteVirguleAbs", "ABS('-2,5')", "2.5"},
    {"TexteBlancsAutour", "' 7,9 ' * 1", "7.9"},
    {"TextePointFois", "'2.5' * 2", "5"},
    {"TextesSoustraits", "'5' - '2'", "3"},
    {"TexteExposant", "'1E3' * 1", "1000"},
    {"TexteMilliersRefuse", "'1.234,5' * 1", "refus: Type de données incompatible dans l'opération \"*\""},
    {"TexteLettresRefuse", "'abc' * 2", "refus: Type de données incompatible dans l'opération \"*\""},
    {"TexteSuiviDeLettresRefuse", "'7,9x' * 1", "refus: Type de données incompatible dans l'opération \"*\""},
    {"TexteVideRefuse", "'' - 1", "refus: Type de données incompatible dans l'opération \"-\""},
    {"TexteLettresOpposeRefuse", "-'abc'", "refus: Type de données incompatible dans l'opération \"-\""},
    {"TexteLettresAbsRefuse", "ABS('abc')", "refus: Type de données incompatible dans l'expression"},
    {"NaNRefuse", "'NaN' + 0", "refus: Type de données incompatible dans l'opération \"+\""},
    {"InfRefuse", "'Inf' * 1", "refus: Type de données incompatible dans l'opération \"*\""},
    {"TexteHorsDUnReel", "'1e400' + 0", "refus: Dépassement de capacité dans l'opération \"+\""},
    {"NullFois", "Null * 2", "<null>"},
    {"NullOppose", "-Null", "<null>"},
    // Overflows to infinity refused; a literal beyond a Double's range too.
    {"ProduitHorsDUnReel", "1E308 * 10", "refus: Dépassement de capacité dans l'opération \"*\""},
    {"DifferenceHorsDUnReel", "-1E308 - 1E308", "refus: Dépassement de capacité dans l'opération \"-\""},
    {"PuissanceHorsDUnReel", "2 ^ 2000", "refus: Dépassement de capacité dans l'opération \"^\""},
    {"LitteralHorsDUnReel", "1E400", "refus: hors des limites d'un réel"},
    {"ProduitDEntiersExact", "3 * 7", "21"},
    {"ProduitDeReels", "1.5 * 3", "4.5"},
    {"ProduitDUnEntierAuDelaDe64Bits", "(4294967296 * 4294967296) & ''", "1.84467440737096e+19"},
    // CINT, CLNG: half to even, within an Integer or a Long.
    {"CIntAuPair", "CINT(2.5)", "2"},
    {"CIntTexte", "CINT('3,5')", "4"},
    {"CIntBorneBasse", "CINT(-32768.5)", "-32768"},
    {"CIntHorsLimites", "CINT(40000)", "refus: Dépassement de capacité dans la fonction CInt"},
    {"CIntArrondiHorsLimites", "CINT(32767.5)", "refus: Dépassement de capacité dans la fonction CInt"},
    {"CIntTexteHorsDUnReel", "CINT('1e400')", "refus: Dépassement de capacité dans la fonction CInt"},
    {"CLngBorneHaute", "CLNG(2147483647.4)", "2147483647"},
    {"CLngHorsLimites", "CLNG(3000000000)", "refus: Dépassement de capacité dans la fonction CLng"},
    {"CLngAuDelaDe64Bits", "CLNG(1E19)", "refus: Dépassement de capacité dans la fonction CLng"},
    {"CLngInfRefuse", "CLNG('Inf')", "refus: Type de données incompatible dans l'expression"},
    {"CIntNaNRefuse", "CINT('NaN')", "refus: Type de données incompatible dans l'expression"},
    {"CLngNull", "CLNG(Null)", "refus: Utilisation incorrecte de Null"},
    // CCUR: 1/10000 half to even (of the float given, as a currency column rounds it), within the
    // amounts' range.
    {"CCurAuDixMilliemePair", "CCUR(0.00005) & ';' & CCUR(0.00025) & ';' & CCUR(1.23456)", "0;0.0002;1.2346"},
    {"CCurTexte", "CCUR('2,5')", "2.5"},
    {"CCurHorsLimites", "CCUR(1E300)", "refus: Dépassement de capacité dans la fonction CCur"},
    {"CCurJusteHorsLimites", "CCUR(922337203685478)", "refus: Dépassement de capacité dans la fonction CCur"},
    // INT and FIX: of a Double, never beyond it.
    {"IntAuDelaDe64Bits", "INT(1E19)", "1e+19"},
    {"IntNegatif", "INT(-2.5)", "-3"},
    {"FixNegatif", "FIX(-2.5)", "-2"},
    {"IntTexte", "INT('2,7')", "2"},
    {"IntNaNRefuse", "INT('NaN')", "refus: Type de données incompatible dans l'expression"},
    {"CDblTexte", "CDBL('2,5')", "2.5"},
    {"CDblHorsDUnReel", "CDBL('1e400')", "refus: Dépassement de capacité dans la fonction CDbl"},
    // ROUND: half to even, decided on the decimal value.
    {"ArrondiAuPair", "ROUND(2.5, 0)", "2"},
    {"ArrondiNegatifAuPair", "ROUND(-2.5, 0)", "-2"},
    {"ArrondiTroisEtDemi", "ROUND(3.5)", "4"},
    {"ArrondiUnHuitieme", "ROUND(0.125, 2)", "0.12"},
    {"ArrondiUnHuitiemeAuDessus", "ROUND(0.1251, 2)", "0.13"},
    {"ArrondiDecimalExact", "ROUND(1.005, 2)", "1"},
    {"ArrondiRetenue", "ROUND(9.95, 1)", "10"},
    {"ArrondiSousLaDecimale", "ROUND(0.004, 2)", "0"},
    {"ArrondiTexte", "ROUND('2,5')", "2"},
    {"ArrondiDecimalesArrondies", "ROUND(0.125, 2.5)", "0.12"},
    {"ArrondiDecimalesNegatives", "ROUND(2.5, -1)", "refus: Argument incorrect pour Round"},
    {"ArrondiNull", "ROUND(Null, 2)", "<null>"},
    {"ArrondiDUnGrandNombre", "ROUND(1E19, 2)", "1e+19"},
    // Whole-number arguments rounded half to even.
    {"DateSerialAnneeArrondie", "DATESERIAL(2023.9, 2, 29)", "45351"},
    {"DateSerialMoisArrondi", "DATESERIAL(2024, 1.5, 1)", "45323"},
    {"DateSerialJourArrondi", "DATESERIAL(2024, 1, 31.5)", "45323"},
    {"DateSerialMoisAuPair", "DATESERIAL(2024, 2.5, 1)", "45323"},
    {"DateSerialHorsDUnEntier", "DATESERIAL(2024, 1, 40000)", "refus: Dépassement de capacité dans la fonction DateSerial"},
    {"DateSerialTexteRefuse", "DATESERIAL('abc', 1, 1)", "refus: Type de données incompatible dans l'expression"},
    {"TimeSerialMinuteArrondie", "MINUTE(TIMESERIAL(0, 1.5, 0))", "2"},
    {"GaucheArrondie", "LEFT('abc', 1.5)", "ab"},
    {"DroiteArrondie", "RIGHT('abc', 1.5)", "bc"},
    {"MilieuArrondi", "MID('abcdef', 3.5, 2)", "de"},
    {"MilieuLongueurAuPair", "MID('abcdef', 2, 2.5)", "bc"},
    {"MilieuApresLaFin", "MID('abc', 5)", ""},
    {"PositionArrondie", "INSTR(1.5, 'abcb', 'b')", "2"},
    {"GaucheLongueurNegative", "LEFT('abc', -1)", "refus: Argument incorrect pour Left"},
    {"GaucheLongueurNulle", "LEFT('abc', Null)", "refus: Utilisation incorrecte de Null"},
    {"GaucheLongueurTexte", "LEFT('abc', '2,4')", "ab"},
    {"GaucheLongueurLettres", "LEFT('abc', 'x')", "refus: Type de données incompatible dans l'expression"},
    {"ConditionTexteRefusee", "IIF('abc', 1, 2)", "refus: Type de données incompatible dans l'expression"},
    {"ConditionTexteNombre", "IIF('0,0', 1, 2) & IIF(' true ', 1, 2)", "21"},
    {"DateValueHorsDesDates", "DATEVALUE(1E300)", "refus: Dépassement de capacité dans la fonction DateValue"},
    {"DateDiffHorsDesDates", "DATEDIFF('d', 0, 1E300)", "refus: Dépassement de capacité dans la fonction DateDiff"},
};
INSTANTIATE_TEST_SUITE_P(Cas, ValeurJet, ::testing::ValuesIn(casValeur), kwetest::NomDuCas());

// ---- What a column stores ----

struct CasStockage {
    const char* Nom;
    const char* Instruction;
    const char* Refus;      // a part of the refusal; nullptr: taken
    const char* Controle;   // a SELECT run afterwards
    const char* Attendu;
};
KWE_CAS_NOMME(CasStockage, Nom)

class StockageJet : public BaseTroisLignes, public ::testing::WithParamInterface<CasStockage> {};

TEST_P(StockageJet, StockeCeQueJetStocke)
{
    const CasStockage& c = GetParam();
    FBase->Executer(QStringLiteral("UPDATE N SET D = 100, C = 2.5, X = 'avant' WHERE K = 1"));
    const QString instruction = QString::fromUtf8(c.Instruction);
    if (c.Refus) {
        try {
            FBase->Executer(instruction);
            ADD_FAILURE() << "pris : " << c.Instruction;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Refus))) << e.Message().toStdString();
        }
    } else {
        EXPECT_NO_THROW(FBase->Executer(instruction));
    }
    EXPECT_EQ(Lignes(QString::fromUtf8(c.Controle)), QString::fromUtf8(c.Attendu));
    // Every row reads back whole after the write.
    EXPECT_EQ(QString::number(FBase->Lire(QStringLiteral("SELECT * FROM N")).Lignes.size()), Lignes(QStringLiteral("SELECT COUNT(*) FROM N")));
}

const CasStockage casStockage[] = {
    // A float into a text: written as "&" writes it.
    {"ProduitEntierEnTexte", "UPDATE N SET X = 1.5 * 2 WHERE K = 1", nullptr, "SELECT X FROM N WHERE K = 1", "3"},
    {"ReelEntierEnTexte", "UPDATE N SET X = 3.0 WHERE K = 1", nullptr, "SELECT X FROM N WHERE K = 1", "3"},
    {"ColonneReelleEnTexte", "UPDATE N SET X = D WHERE K = 1", nullptr, "SELECT X, D FROM N WHERE K = 1", "100,100"},
    {"MontantEnTexte", "UPDATE N SET X = C * 2 WHERE K = 1", nullptr, "SELECT X FROM N WHERE K = 1", "5"},
    {"GrandReelEnTexte", "UPDATE N SET X = 1E20 WHERE K = 1", nullptr, "SELECT X, X = '' & 1E20 FROM N WHERE K = 1",
     "1e+20,1"},
    {"GrandReelEnReel", "UPDATE N SET D = 1E20 * 3 WHERE K = 1", nullptr, "SELECT D = 3E20, typeof(D) FROM N WHERE K = 1",
     "1,real"},
    {"FractionEnTexte", "UPDATE N SET X = 2.5 WHERE K = 1", nullptr, "SELECT X FROM N WHERE K = 1", "2.5"},
    {"ValeursDUnAjout", "INSERT INTO N (K, X, D, L) VALUES (4, 4.0, 4.5 * 2, '2,5' * 3)", nullptr,
     "SELECT X, D, L FROM N WHERE K = 4", "4,9,8"},
    {"AjoutSelectionne", "INSERT INTO N (K, X) SELECT 5, D * 1 FROM N WHERE K = 1", nullptr, "SELECT X FROM N WHERE K = 5",
     "100"},
    // Nothing stores Null or an infinity for a value Jet refuses; the row keeps its value.
    {"NaNEnEntierRefuse", "UPDATE N SET L = 'NaN' + 0 WHERE K = 1", "Type de données incompatible", "SELECT L FROM N WHERE K = 1",
     "7"},
    {"InfiniEnTexteRefuse", "UPDATE N SET X = 1E308 * 10 WHERE K = 1", "Dépassement de capacité", "SELECT X FROM N WHERE K = 1",
     "avant"},
    {"OuiNonHorsDUnReelRefuse", "UPDATE N SET Y = '1e400' WHERE K = 1",
     "Le champ \"Y\" ne peut pas recevoir cette valeur : ce n'est pas une valeur Oui/Non.", "SELECT Y FROM N WHERE K = 1", "0"},
    {"ReelHorsDUnReelRefuse", "UPDATE N SET D = '1e400' WHERE K = 1", "Le champ \"D\"", "SELECT D FROM N WHERE K = 1", "100"},
    {"ArrondiDUnMontant", "UPDATE N SET L = ROUND(C, 0), S = IIF(ROUND(C, 0) = 2, 1, 0) WHERE K = 1", nullptr,
     "SELECT L, S FROM N WHERE K = 1", "2,1"},
    {"EntierArrondiDUnTexte", "UPDATE N SET S = '2,5' * 1 WHERE K = 1", nullptr, "SELECT S FROM N WHERE K = 1", "2"},
};
INSTANTIATE_TEST_SUITE_P(Cas, StockageJet, ::testing::ValuesIn(casStockage), kwetest::NomDuCas());

// A float given as a parameter is stored as the same float written by Jet: a whole one into a
// text as "3"; an infinity or "not a number" (which SQLite would store as a text or as Null) is
// refused, and the row keeps its values.
TEST_F(BaseTroisLignes, ParametreReelCommeJetLeStocke)
{
    FBase->Executer(QStringLiteral("UPDATE N SET X = :V, D = :V WHERE K = 1"), {{QStringLiteral("V"), QVariant(3.0)}});
    EXPECT_EQ(Lignes(QStringLiteral("SELECT X, D, typeof(D) FROM N WHERE K = 1")), QStringLiteral("3,3,real"));
    for (const double x : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(x);
        for (const char* colonne : {"X", "D", "L"}) {
            try {
                FBase->Executer(QStringLiteral("UPDATE N SET %1 = :V WHERE K = 1").arg(QLatin1String(colonne)),
                                {{QStringLiteral("V"), QVariant(x)}});
                ADD_FAILURE() << "pris : " << colonne;
            } catch (const EDatabaseError& e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("ne peut pas être écrit dans une base de données")))
                    << e.Message().toStdString();
            }
        }
    }
    EXPECT_EQ(Lignes(QStringLiteral("SELECT X, D, L FROM N WHERE K = 1")), QStringLiteral("3,3,7"));
}

// ---- The text reader ----

struct CasTexteNombre {
    const char* Nom;
    const char* Texte;
    TLectureNombreJet Lecture;
    double Nombre;
};
KWE_CAS_NOMME(CasTexteNombre, Nom)

class TexteNombreJet : public ::testing::TestWithParam<CasTexteNombre> {};

TEST_P(TexteNombreJet, LuEnEntier)
{
    const CasTexteNombre& c = GetParam();
    double x = -12345;
    EXPECT_EQ(LireTexteNombreJet(QString::fromUtf8(c.Texte), x), c.Lecture);
    if (c.Lecture == TLectureNombreJet::Nombre)
        EXPECT_EQ(x, c.Nombre);
}

const CasTexteNombre casTexteNombre[] = {
    {"Virgule", "2,5", TLectureNombreJet::Nombre, 2.5},
    {"Point", "2.5", TLectureNombreJet::Nombre, 2.5},
    {"BlancsEtSigne", "  -,5 ", TLectureNombreJet::Nombre, -0.5},
    {"PlusEtSeparateurFinal", "+5,", TLectureNombreJet::Nombre, 5},
    {"Exposant", "1,5E-3", TLectureNombreJet::Nombre, 0.0015},
    {"SousLePlusPetitReel", "1e-400", TLectureNombreJet::Nombre, 0},
    {"HorsDUnReel", "1e400", TLectureNombreJet::Depassement, 0},
    {"HorsDUnReelNegatif", "-17976931348623159e292", TLectureNombreJet::Depassement, 0},
    {"ZeroAvecGrandExposant", "0e99999", TLectureNombreJet::Nombre, 0},
    {"Vide", "", TLectureNombreJet::Incompatible, 0},
    {"SigneSeul", "-", TLectureNombreJet::Incompatible, 0},
    {"SeparateurSeul", ",", TLectureNombreJet::Incompatible, 0},
    {"ExposantSansChiffre", "1e+", TLectureNombreJet::Incompatible, 0},
    {"DeuxSeparateurs", "1.234,5", TLectureNombreJet::Incompatible, 0},
    {"BlancDedans", "1 234", TLectureNombreJet::Incompatible, 0},
    {"Devise", "2,5 €", TLectureNombreJet::Incompatible, 0},
    {"NaN", "NaN", TLectureNombreJet::Incompatible, 0},
    {"Inf", "-Inf", TLectureNombreJet::Incompatible, 0},
    {"Hexadecimal", "0x10", TLectureNombreJet::Incompatible, 0},
    {"ChiffresArabesIndiens", "٣", TLectureNombreJet::Incompatible, 0},
};
INSTANTIATE_TEST_SUITE_P(Cas, TexteNombreJet, ::testing::ValuesIn(casTexteNombre), kwetest::NomDuCas());

}   // namespace
