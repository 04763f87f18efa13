// What a Jet base stores from an expression, as Jet computes it: "/" a division of reals, "\"
// and MOD on operands rounded half to even, Jet's order of the operators, a fraction rounded half
// to even into a whole-number column (and taken when it rounds into range), an amount to 1/10000,
// an overflow refused; a Yes/No column taking numbers and Jet's Yes/No texts only, naming itself
// when it refuses another.
#include "platform/db/DB.h"
#include "platform/jet/JetBase.h"
#include "platform/jet/JetSql.h"
#include "tests/platform_jet/LignesJet.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

class BaseCalculJet : public ::testing::Test {
protected:
    void SetUp() override
    {
        FChemin = QDir(FDossier.path()).filePath(QStringLiteral("D_CALCUL.MDB"));
        TJetBase::Creer(FChemin);
        FBase = TJetBase::Ouvrir(FChemin);
        FBase->Executer(QStringLiteral("CREATE TABLE N (K LONG, L LONG, S SHORT, B BYTE, C CURRENCY, D DOUBLE, X TEXT(30), "
                                       "Y YESNO, CONSTRAINT PK PRIMARY KEY (K))"));
        FBase->Executer(QStringLiteral("INSERT INTO N (K, X, Y) VALUES (1, 'abcd', TRUE)"));
    }

    QString Lignes(const QString& requete) { return kwetestjet::Lignes(*FBase, requete); }

    QTemporaryDir FDossier;
    QString FChemin;
    std::shared_ptr<TJetBase> FBase;
};

struct CasCalcul {
    const char* Nom;
    const char* Instruction;
    const char* Refus;      // a part of the refusal's message; nullptr: taken
    const char* Controle;   // a SELECT run afterwards
    const char* Attendu;    // its rows
};
KWE_CAS_NOMME(CasCalcul, Nom)

class CalculJet : public BaseCalculJet, public ::testing::WithParamInterface<CasCalcul> {};

TEST_P(CalculJet, StockeCeQueJetStocke)
{
    const CasCalcul& c = GetParam();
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
}

const CasCalcul casCalcul[] = {
    // "/" divides as reals wherever it stands.
    {"DivisionDEntiersEnMontant", "UPDATE N SET C = 5 / 2 WHERE K = 1", nullptr, "SELECT C FROM N", "2.5"},
    {"ProduitDiviseArrondiAuDixMillieme", "UPDATE N SET C = K * 100 / 3 WHERE K = 1", nullptr, "SELECT C FROM N", "33.3333"},
    {"LongueurDiviseeEnReel", "UPDATE N SET D = LEN(X) / 3 WHERE K = 1", nullptr, "SELECT D * 3, D > 1.33 FROM N", "4,1"},
    {"ConditionDiviseeNeSupprimeRien", "DELETE FROM N WHERE K / 2 = 0", nullptr, "SELECT COUNT(*) FROM N", "1"},
    {"UnTiersEnMontantReelEtTexte", "INSERT INTO N (K, C, D, X) VALUES (2, 1 / 3, 1 / 3, 1 / 3)", nullptr,
     "SELECT C, D * 3, X FROM N WHERE K = 2", "0.3333,1,0.333333333333333"},
    {"DivisionExacteEcriteSansDecimale", "UPDATE N SET X = 6 / 3 WHERE K = 1", nullptr, "SELECT X FROM N", "2"},
    {"AnneeDiviseeDansDateSerial", "UPDATE N SET D = DATESERIAL(K / 4 + 2023.9, 2, 29) WHERE K = 1", nullptr,
     "SELECT D FROM N", "45351"},
    {"DivisionParNullDonneNull", "UPDATE N SET D = 5 / Null WHERE K = 1", nullptr, "SELECT D FROM N", "<null>"},
    {"DivisionParZeroRefusee", "UPDATE N SET D = 5 / (K - 1) WHERE K = 1", "Division par zéro dans l'opération \"/\"",
     "SELECT D FROM N", "<null>"},
    // "\" and MOD round their operands half to even; the quotient is truncated, the remainder
    // has the dividend's sign.
    {"DivisionEntiere", "UPDATE N SET L = 7 \\ 2, S = -7 \\ 2, B = 2.5 \\ 1 WHERE K = 1", nullptr, "SELECT L, S, B FROM N",
     "3,-3,2"},
    {"Modulo", "UPDATE N SET L = 7 MOD 3, S = -7 MOD 2, B = 5.5 MOD 4 WHERE K = 1", nullptr, "SELECT L, S, B FROM N",
     "1,-1,2"},
    // a \ b / c is a \ (b / c); a MOD b * c is a MOD (b * c); "\" before MOD, MOD before "+".
    {"OrdreDesOperateurs", "UPDATE N SET L = 10 \\ 4 / 2, S = 10 MOD 4 * 2, B = 1 + 7 MOD 4 \\ 2 WHERE K = 1", nullptr,
     "SELECT L, S, B FROM N", "5,2,2"},
    {"Puissance", "UPDATE N SET L = 2 ^ 3 ^ 2, S = -2 ^ 2 WHERE K = 1", nullptr, "SELECT L, S FROM N", "64,-4"},
    {"ModuloParZeroRefuse", "UPDATE N SET L = 5 MOD 0 WHERE K = 1", "Division par zéro dans l'opération \"MOD\"",
     "SELECT L FROM N", "<null>"},
    {"DivisionEntiereHorsDUnLongRefusee", "UPDATE N SET L = 3000000000 \\ 2 WHERE K = 1",
     "Dépassement de capacité dans l'opération \"\\\"", "SELECT L FROM N", "<null>"},
    {"PourcentInconnuDeJet", "UPDATE N SET L = 5 % 2 WHERE K = 1", "opérateur \"%\"", "SELECT L FROM N", "<null>"},
    // Whole-number columns round half to even and take what rounds into their range.
    {"ArrondiAuPairEnAjout", "INSERT INTO N (K, L, S, B) VALUES (3, 2.5, 1.5, 0.5)", nullptr,
     "SELECT L, S, B FROM N WHERE K = 3", "2,2,0"},
    {"ArrondiAuPairEnModification", "UPDATE N SET L = -0.5, S = -2.5, B = 254.5 WHERE K = 1", nullptr,
     "SELECT L, S, B, typeof(L) FROM N", "0,-2,254,integer"},
    {"ArrondiDansLesLimites", "UPDATE N SET B = 255.4, S = -32768.5, L = 2147483647.4 WHERE K = 1", nullptr,
     "SELECT B, S, L FROM N", "255,-32768,2147483647"},
    {"OctetArrondiHorsLimitesRefuse", "UPDATE N SET B = 255.5 WHERE K = 1",
     "Le champ \"B\" ne peut pas recevoir cette valeur : elle sort des limites de son type (de 0 à 255)", "SELECT B FROM N",
     "<null>"},
    {"OctetNegatifRefuse", "UPDATE N SET B = -0.6 WHERE K = 1", "Le champ \"B\"", "SELECT B FROM N", "<null>"},
    {"EntierCourtArrondiHorsLimitesRefuse", "UPDATE N SET S = 32767.5 WHERE K = 1", "(de -32768 à 32767)", "SELECT S FROM N",
     "<null>"},
    {"MontantArrondiAuPair", "UPDATE N SET C = 0.00005, D = 0.00005 WHERE K = 1", nullptr, "SELECT C, D * 100000 FROM N",
     "0,5"},
    {"ReelEnDepassementRefuse", "UPDATE N SET D = 1E308 * 10 WHERE K = 1", "Dépassement de capacité dans l'opération \"*\"",
     "SELECT D FROM N", "<null>"},
    // Yes/No: a number other than 0 and Jet's texts as Yes, 0, Null and blanks as No; any other text refused naming the column.
    {"OuiNonTexteOui", "UPDATE N SET Y = ' yes ' WHERE K = 1", nullptr, "SELECT Y FROM N", "-1"},
    {"OuiNonTexteFalse", "UPDATE N SET Y = 'False' WHERE K = 1", nullptr, "SELECT Y FROM N", "0"},
    {"OuiNonVideEnNon", "UPDATE N SET Y = '' WHERE K = 1", nullptr, "SELECT Y, typeof(Y) FROM N", "0,integer"},
    {"OuiNonBlancsEnNon", "INSERT INTO N (K, Y) VALUES (4, '   ')", nullptr, "SELECT Y FROM N WHERE K = 4", "0"},
    {"OuiNonNullEnNon", "UPDATE N SET Y = Null WHERE K = 1", nullptr, "SELECT Y FROM N", "0"},
    {"OuiNonNombre", "UPDATE N SET Y = 0 WHERE K = 1", nullptr, "SELECT Y FROM N", "0"},
    {"OuiNonNombreEnTexte", "UPDATE N SET Y = '0' WHERE K = 1", nullptr, "SELECT Y FROM N", "0"},
    {"OuiNonNombreEnOui", "UPDATE N SET Y = 5 WHERE K = 1", nullptr, "SELECT Y, typeof(Y) FROM N", "-1,integer"},
    {"OuiNonFractionEnOui", "INSERT INTO N (K, Y) VALUES (4, 0.25)", nullptr, "SELECT Y FROM N WHERE K = 4", "-1"},
    {"OuiNonTexteNombreEnOui", "UPDATE N SET Y = ' 7 ' WHERE K = 1", nullptr, "SELECT Y FROM N", "-1"},
    {"OuiNonMoinsUnGarde", "UPDATE N SET Y = -1 WHERE K = 1", nullptr, "SELECT Y FROM N", "-1"},
};
INSTANTIATE_TEST_SUITE_P(Cas, CalculJet, ::testing::ValuesIn(casCalcul), kwetest::NomDuCas());

// The texts Jet does not read as Yes or No are refused with the column's name, on an insert as
// on an update; the row keeps its value.
TEST_F(BaseCalculJet, OuiNonRefuseLesAutresTextesEnNommantLaColonne)
{
    for (const char* texte : {"abc", "2024-01-03", "03/01/2024", "0x10", "12abc", "#1/1/2024#", "Inf", "NaN", "Vrai  x"}) {
        SCOPED_TRACE(texte);
        for (const QString& instruction : {QStringLiteral("UPDATE N SET Y = '%1' WHERE K = 1"),
                                           QStringLiteral("INSERT INTO N (K, Y) VALUES (9, '%1')")}) {
            try {
                FBase->Executer(instruction.arg(QString::fromUtf8(texte)));
                ADD_FAILURE() << "pris : " << instruction.toStdString();
            } catch (const EDatabaseError& e) {
                EXPECT_TRUE(e.Message().contains(
                    QStringLiteral("Le champ \"Y\" ne peut pas recevoir cette valeur : ce n'est pas une valeur Oui/Non.")))
                    << e.Message().toStdString();
            }
        }
        EXPECT_EQ(Lignes(QStringLiteral("SELECT K, Y FROM N")), QStringLiteral("1,-1"));
    }
}

// The rounding follows the table's changes: a rounded column dropped, another added.
TEST_F(BaseCalculJet, ArrondiApresChangementDeLaTable)
{
    FBase->Executer(QStringLiteral("ALTER TABLE N DROP COLUMN L"));
    FBase->Executer(QStringLiteral("ALTER TABLE N ADD COLUMN Z BYTE"));
    FBase->Executer(QStringLiteral("UPDATE N SET S = 2.5, Z = 1.5, C = 1 / 3 WHERE K = 1"));
    EXPECT_EQ(Lignes(QStringLiteral("SELECT S, Z, C FROM N")), QStringLiteral("2,2,0.3333"));
}

// A statement whose operator the translation cannot place is refused, never run with SQLite's
// own "/".
TEST(TraductionCalculJet, OperateursEnAppelsDeJet)
{
    EXPECT_EQ(TJetSql::VersSQLite(QStringLiteral("UPDATE T SET A = B * 100 / 3 - C \\ 2 WHERE D / 2 = 0")),
              QStringLiteral("UPDATE T SET A = jet_valeur(jet_moins(jet_div(jet_fois(B, 100), 3), jet_idiv(C, 2))) WHERE "
                             "jet_div(D, 2) COLLATE JET = 0"));
    EXPECT_EQ(TJetSql::VersSQLite(QStringLiteral("SELECT A MOD 2 FROM T")), QStringLiteral("SELECT jet_mod(A, 2) FROM T"));
    EXPECT_THROW(TJetSql::VersSQLite(QStringLiteral("SELECT / 2 FROM T")), EDatabaseError);
    EXPECT_THROW(TJetSql::VersSQLite(QStringLiteral("SELECT A % 2 FROM T")), EDatabaseError);
}

} // namespace
