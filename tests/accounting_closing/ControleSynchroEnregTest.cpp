// The statements of the web operations journal checked before they run: one UPDATE, INSERT INTO
// or DELETE FROM on a table of the dossier that the accounting code writes, on DB_D_COMPTA only;
// and the comments of the journal rows read into values.
#include "accounting/web/U_ControleSynchroEnreg.h"
#include "data/sql/U_KWEAdaptationSQL.h"
#include "platform/jet/JetSql.h"

#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace controlesynchro {

// One row of the table that two parameterised tests share. A row marked accepted is checked twice:
// first as written, then again in the texts the engines would run, so adding one also asks the
// MySQL translation to keep it acceptable with the same table names.
struct CasInstruction {
    const char* Nom;
    // Compared without regard to case: the row with db_d_compta in small letters is accepted,
    // while DB_C_COMMUN and an empty name are refused even though their UPDATE on COMPTE would
    // pass on the dossier base.
    const char* Base;
    // UTF-8 bytes ended by the first NUL. The rows for a control character and a no-break space
    // depend on this, since they carry the bytes 01 and C2 A0 written as escapes, and both must be
    // refused.
    const char* Requete;
    // Expected verdict, and also the expected state of the reason: true demands an empty reason,
    // false demands some text. The table does not fix which reason is given; the size and measure
    // tests below compare exact wording.
    bool Accepte;
};
KWE_CAS_NOMME(CasInstruction, Nom)

const CasInstruction kCasInstructions[] = {
    {"MiseAJourDUnCompte", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = \"Banque\" WHERE CPT_CODE = \"512000\"", true},
    {"AjoutDUnTiersAvecApostropheDoublee", "DB_D_COMPTA",
     "INSERT INTO TIERS (CPT_CODE, TIER_RS) VALUES ('401000', 'O''Neil')", true},
    {"SuppressionAvecPointVirguleFinal", "DB_D_COMPTA", "DELETE FROM ECRITURE WHERE ECR_CODE = 12;  ", true},
    {"SuppressionFormeEtoile", "DB_D_COMPTA", "DELETE LETTRE.* FROM LETTRE WHERE LET_CODE = 3", true},
    {"NomEntreAccentsGraves", "db_d_compta", "update `ligne_ecriture` set LE_DEB = 12.50 where LIGNE_ECRITURE.ECR_CODE = 4",
     true},
    {"TexteRTFDansUnLitteral", "DB_D_COMPTA", "UPDATE TACHE SET TA_NOTE = '{\\rtf1\\ansi Relance}' WHERE TA_CODE = 2", true},
    {"SousRequeteSurUneTableDuDossier", "DB_D_COMPTA",
     "UPDATE COMPTE SET CPT_LIB = (SELECT TIER_RS FROM TIERS WHERE TIERS.CPT_CODE = \"401000\")", true},
    {"BaseCommune", "DB_C_COMMUN", "UPDATE COMPTE SET CPT_LIB = \"x\"", false},
    {"BaseVide", "", "UPDATE COMPTE SET CPT_LIB = \"x\"", false},
    {"TableHorsListe", "DB_D_COMPTA", "UPDATE DROITS SET DR_ACCES = 1", false},
    {"DeuxInstructions", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = 'a'; DELETE FROM COMPTE", false},
    {"PointVirguleDansUnLitteralNeCoupePas", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = 'a;b'", true},
    // A "-" against TRUE or a date is an operator (the stand-in's text holds no comment), "*" and
    // the "-" before an operand the stand-in's own functions.
    {"MoinsContreVrai", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_CODE = 2 -TRUE WHERE ECR_CODE = 1", true},
    {"MoinsContreUneDate", "DB_D_COMPTA", "DELETE FROM ECRITURE WHERE ECR_CODE > 0 -#12/29/1899# AND ECR_CODE = 8", true},
    {"ProduitEtOppose", "DB_D_COMPTA", "UPDATE LIGNE_ECRITURE SET LE_DEB = -LE_DEB * 2 - 1 WHERE ECR_CODE = 4", true},
    {"TableDUneAutreBase", "DB_D_COMPTA", "UPDATE db_c_commun.UTILISATEUR SET UT_MDP = ''", false},
    {"LectureDUneAutreBase", "DB_D_COMPTA",
     "UPDATE COMPTE SET CPT_LIB = (SELECT UT_MDP FROM c_commun.UTILISATEUR LIMIT 1)", false},
    {"SousRequeteHorsListe", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = (SELECT UT_MDP FROM UTILISATEUR)", false},
    {"ListeDeTablesHorsListe", "DB_D_COMPTA", "INSERT INTO COMPTE SELECT * FROM COMPTE C, UTILISATEUR U", false},
    {"SuppressionMultiTable", "DB_D_COMPTA", "DELETE FROM COMPTE USING COMPTE, UTILISATEUR", false},
    {"BarreInverseDevantGuillemet", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = 'a\\' WHERE 1 -- '", false},
    {"CommentaireEnBloc", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = 'a' /*! , CPT_COL = 1 */", false},
    {"CommentaireDieze", "DB_D_COMPTA", "DELETE FROM COMPTE # WHERE CPT_CODE = '1'", false},
    {"GuillemetNonFerme", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = 'a", false},
    {"Selection", "DB_D_COMPTA", "SELECT * FROM COMPTE", false},
    {"Remplacement", "DB_D_COMPTA", "REPLACE INTO COMPTE (CPT_CODE) VALUES ('1')", false},
    {"DestructionDeTable", "DB_D_COMPTA", "DROP TABLE COMPTE", false},
    {"LectureDeFichierDuServeur", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = LOAD_FILE('/etc/passwd')", false},
    {"EcritureDeFichierDuServeur", "DB_D_COMPTA", "INSERT INTO COMPTE SELECT * FROM COMPTE INTO OUTFILE '/tmp/x'", false},
    {"JournalLuiMeme", "DB_D_COMPTA", "DELETE FROM SYNCHRO_ENREG", false},
    {"CaractereDeControle", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = 'a'\x01", false},
    {"Vide", "DB_D_COMPTA", "   ", false},
    // Jet's own deletion form, and the names the web may bracket.
    {"SuppressionEtoileJet", "DB_D_COMPTA", "DELETE * FROM LETTRE WHERE LET_CODE = 3", true},
    {"NomsEntreCrochets", "DB_D_COMPTA", "UPDATE [COMPTE] SET [CPT_LIB] = 'x' WHERE [COMPTE].[CPT_CODE] = '1'", true},
    {"SousRequeteListeeDansWhere", "DB_D_COMPTA",
     "DELETE FROM ECHEANCE WHERE ECR_CODE IN (SELECT ECR_CODE FROM ECRITURE WHERE JNL_CODE = 'AC')", true},
    {"FonctionScalairePermise", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = UCASE(TRIM(CPT_LIB)) WHERE CPT_CODE = '1'", true},
    {"DateJet", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_DATE = #12/31/2024# WHERE ECR_CODE = 1", true},
    {"JointureEntreTablesListees", "DB_D_COMPTA",
     "UPDATE COMPTE SET CPT_LIB = (SELECT T.TIER_RS FROM TIERS T INNER JOIN COMPTE C ON T.CPT_CODE = C.CPT_CODE WHERE C.CPT_CODE = '1')",
     true},
    {"MiseAJourAvecDoublonDeCle", "DB_D_COMPTA",
     "INSERT INTO TIERS (CPT_CODE, TIER_RS) VALUES ('1', 'a') ON DUPLICATE KEY UPDATE TIER_RS = VALUES(TIER_RS)", true},
    // Brackets that hold statement text: an engine that drops the brackets would run it.
    {"CrochetPorteurDUneSuppression", "DB_D_COMPTA",
     "DELETE FROM ECRITURE [, d_victime.ECRITURE USING d_victime.ECRITURE LEFT JOIN ECRITURE ON 1] = 0", false},
    {"CrochetPorteurDUneSousRequete", "DB_D_COMPTA",
     "UPDATE ECRITURE SET ECR_LIB = [(SELECT MAX(ECR_LIB) FROM d_victime.ECRITURE)] WHERE ECR_CODE = 1", false},
    {"CrochetPorteurDesMotsDePasse", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = [(SELECT UT_MDP FROM prod_commun.UTILISATEUR LIMIT 1)]",
     false},
    {"CrochetPorteurDesSchemas", "DB_D_COMPTA",
     "UPDATE COMPTE SET CPT_LIB = [(SELECT GROUP_CONCAT(SCHEMA_NAME) FROM information_schema.SCHEMATA)]", false},
    {"CrochetPorteurDUnFichier", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = [LOAD_FILE('/etc/hostname')]", false},
    {"AccentsGravesPorteursDeSQL", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = `(SELECT 1)`", false},
    // Tables in parentheses, lists, joins and sub-queries at any depth.
    {"EnregistrementDuMotDePasseEntreParentheses", "DB_D_COMPTA",
     "UPDATE COMPTE SET CPT_LIB = (SELECT MAX(VALEUR) FROM (MSysProprietes) WHERE NOM = \"MotDePasse\") WHERE CPT_CODE = \"401000\"",
     false},
    {"TableEntreDoublesParentheses", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = (SELECT UT_MDP FROM ((UTILISATEUR)))", false},
    {"SchemaSQLiteEntreParentheses", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = (SELECT name FROM (sqlite_master))", false},
    {"SousRequeteDansInEntreParentheses", "DB_D_COMPTA",
     "DELETE FROM COMPTE WHERE CPT_CODE IN (SELECT UT_CODE FROM (UTILISATEUR))", false},
    {"SousRequeteDansValues", "DB_D_COMPTA",
     "INSERT INTO TIERS (CPT_CODE, TIER_RS) VALUES ('1', (SELECT UT_MDP FROM UTILISATEUR))", false},
    {"SousRequeteImbriquee", "DB_D_COMPTA",
     "UPDATE COMPTE SET CPT_LIB = (SELECT TIER_RS FROM TIERS WHERE CPT_CODE IN (SELECT UT_CODE FROM UTILISATEUR))", false},
    {"ListeEntreParentheses", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = (SELECT TIER_RS FROM (TIERS, UTILISATEUR))", false},
    {"TableApresUneJointure", "DB_D_COMPTA",
     "UPDATE COMPTE SET CPT_LIB = (SELECT T.TIER_RS FROM TIERS T JOIN COMPTE C ON T.CPT_CODE = C.CPT_CODE, UTILISATEUR U)", false},
    {"StraightJoin", "DB_D_COMPTA",
     "UPDATE COMPTE SET CPT_LIB = (SELECT T.TIER_RS FROM TIERS T STRAIGHT_JOIN UTILISATEUR U ON 1 = 1)", false},
    {"TableQualifieeEnSuppression", "DB_D_COMPTA", "DELETE FROM d_victime.ECRITURE", false},
    {"TableListeeQualifieeParUneAutreBase", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = (SELECT ECR_LIB FROM d_victime.ECRITURE)", false},
    {"ComptesDuServeur", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = (SELECT User FROM mysql.user)", false},
    {"ColonneDUneAutreBase", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = d_victime.ECRITURE.ECR_LIB", false},
    {"TableEntreGuillemets", "DB_D_COMPTA", "DELETE FROM \"UTILISATEUR\"", false},
    {"SuppressionMultiTableDUneAutreBase", "DB_D_COMPTA", "DELETE ECRITURE FROM ECRITURE, d_victime.ECRITURE", false},
    // What the server knows of itself, and statements made to hold the integration.
    {"VariablesDuServeur", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = CONCAT(USER(), '@', @@hostname, ' ', @@datadir)", false},
    {"VariableDeSession", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = @a", false},
    {"Sommeil", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = SLEEP(30)", false},
    {"Banc", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = BENCHMARK(100000000, MD5('a'))", false},
    {"FonctionEntreAccentsGraves", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = `SLEEP`(30)", false},
    {"UtilisateurCourant", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = CURRENT_USER", false},
    {"RequeteRecursiveNommeeCommeUneTable", "DB_D_COMPTA",
     "WITH RECURSIVE ECRITURE(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM ECRITURE) DELETE FROM COMPTE", false},
    {"RequeteRecursiveEnSousRequete", "DB_D_COMPTA",
     "UPDATE COMPTE SET CPT_LIB = (WITH RECURSIVE ECRITURE(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM ECRITURE) SELECT x FROM ECRITURE)",
     false},
    {"ParametreSansValeur", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = :LIB", false},
    {"BlancInsecable", "DB_D_COMPTA", "UPDATE COMPTE\xC2\xA0SET CPT_LIB = 'a'", false},
    {"IndicationDIndex", "DB_D_COMPTA", "DELETE FROM COMPTE USE INDEX (PRIMARY) WHERE CPT_CODE = '1'", false},
    // Texts joined and matched as the web writes them.
    {"TextesJointsParEtCommercial", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_LIB = ECR_LIB & ' (web)' WHERE ECR_CODE = 1", true},
    {"TextesJointsParPlus", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_LIB = ECR_LIB + ' (web)' WHERE ECR_CODE = 1", true},
    {"FonctionsJointesParEtCommercial", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_LIB = UCASE(MID(ECR_LIB, 1, 3)) & LEN(ECR_LIB) WHERE ECR_CODE = 1",
     true},
    {"MotifLikeLitteral", "DB_D_COMPTA", "DELETE FROM LETTRE WHERE LET_LIB LIKE 'Relance*'", true},
    {"MotifLikeEntreEtoiles", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = 'x' WHERE CPT_LIB NOT LIKE \"*banque*\"", true},
    {"ValeursNegatives", "DB_D_COMPTA", "INSERT INTO LIGNE_ECRITURE (ECR_CODE, LE_DEB, LE_CRE) VALUES (1, -12.5, -0.5)", true},
    // What costs more than a bounded time or memory, on any engine, before it runs.
    {"TableDeriveeQuiDoubleUnTexte", "DB_D_COMPTA",
     "UPDATE ECRITURE SET ECR_LIB = (SELECT LEFT(x, 10) FROM (SELECT x & x AS x FROM (SELECT 'aaaa' AS x) a) b WHERE x LIKE '%ab') "
     "WHERE ECR_CODE = 1",
     false},
    {"TableDeriveeDansUneJointure", "DB_D_COMPTA",
     "UPDATE COMPTE SET CPT_LIB = (SELECT T.TIER_RS FROM TIERS T INNER JOIN (SELECT CPT_CODE FROM COMPTE) C ON T.CPT_CODE = C.CPT_CODE)",
     false},
    {"TableDeriveeEntreDoublesParentheses", "DB_D_COMPTA", "DELETE FROM LETTRE WHERE LET_CODE IN (SELECT LET_CODE FROM ((SELECT LET_CODE FROM LETTRE)))",
     false},
    {"MotifLikeCalcule", "DB_D_COMPTA", "DELETE FROM ECRITURE WHERE ECR_LIB LIKE ECR_LIB", false},
    {"MotifLikeSuiviDUnOperateur", "DB_D_COMPTA", "DELETE FROM ECRITURE WHERE ECR_LIB LIKE 'a' & ECR_LIB", false},
    {"MotifLikeEntreParentheses", "DB_D_COMPTA", "DELETE FROM ECRITURE WHERE ECR_LIB LIKE ('a*')", false},
    {"MotifLikeTropLong", "DB_D_COMPTA",
     "DELETE FROM ECRITURE WHERE ECR_LIB LIKE '*aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab'", false},
    {"MotifLikeEtoileAuMilieu", "DB_D_COMPTA", "DELETE FROM ECRITURE WHERE ECR_LIB LIKE '%a%a%b'", false},
    {"MotifLikeAvecEchappement", "DB_D_COMPTA", "DELETE FROM ECRITURE WHERE ECR_LIB LIKE 'a%' ESCAPE 'x'", false},
    {"ExpressionReguliere", "DB_D_COMPTA", "DELETE FROM ECRITURE WHERE ECR_LIB REGEXP '(a+)+b'", false},
    // Texts side by side, which MySQL joins into one: a pattern of any length, an inner wildcard.
    {"TextesAccolesApresLike", "DB_D_COMPTA", "DELETE FROM ECRITURE WHERE ECR_LIB LIKE '%' 'a%b'", false},
    {"TextesAccolesSurDeuxLignesApresLike", "DB_D_COMPTA", "DELETE FROM ECRITURE WHERE ECR_LIB LIKE '*'\r\n\"aaaa\"\t'b'", false},
    {"TextesAccolesDansUneValeur", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_LIB = 'a' 'b' WHERE ECR_CODE = 1", false},
    {"TablesEntreGuillemetsAccolees", "DB_D_COMPTA", "DELETE FROM 'ECRITURE' 'E'", false},
    {"TextesSeparesParUnOperateur", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_LIB = 'a' & 'b' WHERE ECR_LIB LIKE 'a*'", true},
    {"ParentheseDeTropImbriquee", "DB_D_COMPTA",
     "UPDATE ECRITURE SET ECR_CODE = (((((((((((((((((1))))))))))))))))) WHERE ECR_CODE = 1", false},
    {"SeizeNiveauxDeParentheses", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_CODE = ((((((((((((((((1)))))))))))))))) WHERE ECR_CODE = 1",
     true},
    // Names that reach another schema of the server.
    {"SequenceSuivante", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_LIB = NEXT VALUE FOR d_victime.SEQ WHERE ECR_CODE = 1", false},
    {"SequencePrecedente", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_LIB = PREVIOUS VALUE FOR SEQ WHERE ECR_CODE = 1", false},
    {"FonctionDeSequence", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_LIB = LASTVAL(SEQ) WHERE ECR_CODE = 1", false},
    {"SequenceRemiseAZero", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_LIB = SETVAL(SEQ, 1000) WHERE ECR_CODE = 1", false},
    {"SchemaAuNomQuiCommenceParUnChiffre", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_LIB = (SELECT ECR_LIB FROM ECRITURE.5x) WHERE ECR_CODE = 1",
     false},
    {"SchemaAuNomChiffreApresUnBlanc", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_LIB = (SELECT ECR_LIB FROM ECRITURE. 5x) WHERE ECR_CODE = 1",
     false},
    {"NombreAccoleAUnNom", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_LIB = ECR_LIB.5 WHERE ECR_CODE = 1", false},
    {"FonctionDUnAutreSchema", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = d_victime.CONCAT('a', 'b') WHERE CPT_CODE = '1'", false},
    // The web writes one row's values; a statement that folds rows of a table into one is not its.
    {"AgregatSurLeDossier", "DB_D_COMPTA", "UPDATE COMPTE SET CPT_LIB = (SELECT MAX(TIER_RS) FROM TIERS) WHERE CPT_CODE = '1'", false},
    {"SommeSurLeDossier", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_LIB = (SELECT SUM(ECR_CODE) FROM ECRITURE) WHERE ECR_CODE = 1", false},
    // No Jet operator: SQLite joins texts with it, MySQL reads OR.
    {"DoubleBarreVerticale", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_LIB = 'a' || 'b' WHERE ECR_CODE = 1", false},
    // Literal dates as the stand-in reads them: from the year 100 to 9999 only, as every road
    // writes dates.
    {"DateSerialAnDeDeuxChiffres", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_DATE = DATESERIAL(50, 1, 1) WHERE ECR_CODE = 1", true},
    {"DateSerialJourZero", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_DATE = DATESERIAL(2024, 3, 0) WHERE ECR_CODE = 1", true},
    {"DateSerialAvantCent", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_DATE = DATESERIAL(100, 0, 1) WHERE ECR_CODE = 1", false},
    {"DateSerialDeMoisNegatifsAvantCent", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_DATE = DATESERIAL(2024, -23100, 1) WHERE ECR_CODE = 1",
     false},
    {"DateSerialApresNeufMilleNeufCentQuatreVingtDixNeuf", "DB_D_COMPTA",
     "UPDATE ECRITURE SET ECR_DATE = DATESERIAL(9999, 12, 32) WHERE ECR_CODE = 1", false},
    {"DateValueDeQuatreChiffresAvantCent", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_DATE = DATEVALUE('1/1/0099') WHERE ECR_CODE = 1",
     false},
    {"DateEntreDiesesAvantCent", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_DATE = #1/1/0050# WHERE ECR_CODE = 1", false},
    {"HeureEntreDieses", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_DATE = #10:30# WHERE ECR_CODE = 1", true},
    // What the translation for MySQL writes of a date's arithmetic is no Jet: never taken written.
    {"AjoutDeDateDeMySQLEcrit", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_DATE = DATE_ADD(ECR_DATE, INTERVAL 1 DAY) WHERE ECR_CODE = 1",
     false},
    {"IntervalleDeMySQLEcrit", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_DATE = ECR_DATE + INTERVAL 1 DAY WHERE ECR_CODE = 1", false},
    // A name in a list of VALUES: a parameter for Jet, the new row's value for MySQL.
    {"NomDansValues", "DB_D_COMPTA", "INSERT INTO ECRITURE (ECR_CODE, ECR_LIB) VALUES (10, ECR_LIB)", false},
    {"NomDansUnAppelDeValues", "DB_D_COMPTA", "INSERT INTO ECRITURE (ECR_CODE, ECR_LIB) VALUES (10, UCASE([ECR_REF]))", false},
    // "= NULL" becomes IS NULL, which the operator after it would then take in.
    {"ComparaisonANullCalcule", "DB_D_COMPTA", "DELETE FROM ECRITURE WHERE ECR_DATE = NULL + 1", false},
    {"ComparaisonANull", "DB_D_COMPTA", "DELETE FROM ECRITURE WHERE ECR_DATE = NULL AND ECR_CODE <> NULL", true},
    {"NullCalculeAffecte", "DB_D_COMPTA", "UPDATE ECRITURE SET ECR_LIB = NULL & 'x' WHERE ECR_CODE = 1", true},
    {"ValeursCalculeesSansNom", "DB_D_COMPTA",
     "INSERT INTO ECRITURE (ECR_CODE, ECR_LIB, ECR_DATE) VALUES (10, UCASE('a') & NULL, DATESERIAL(2024, 1, 1) + 1), (11, 'b', NULL)", true},
};

// Empty fixture that only ties the row type to the suite. Both TEST_P bodies written on it are
// instantiated together further down, so a single table feeds them and a new row needs no second
// registration.
class ControleInstructionSynchro : public ::testing::TestWithParam<CasInstruction> {};

// Checks the verdict and the reason as a pair, because a refusal without a reason would leave
// nothing to show, and a reason left on an accepted statement would read as a failure.
TEST_P(ControleInstructionSynchro, AccepteOuRefuseAvecUnMotif)
{
    const CasInstruction& c = GetParam();
    QString motif;
    // Date rows show how fine the verdict is. DATESERIAL(2024, 3, 0) is 29 February 2024 and
    // passes; DATESERIAL(100, 0, 1) falls back to December 99 and is refused; month -23100 takes
    // 1925 years off 2024 and also lands before 100; DATESERIAL(9999, 12, 32) is 1 January 10000,
    // past the upper end. The check must therefore work out the resulting date, not just look at
    // the year argument.
    EXPECT_EQ(ControlerInstructionSynchro(QString::fromUtf8(c.Base), QString::fromUtf8(c.Requete), motif), c.Accepte);
    // Holds in both directions: accepted means empty, refused means not empty. The reason is
    // streamed so that a row wrongly refused tells which rule stopped it.
    EXPECT_EQ(motif.isEmpty(), c.Accepte) << motif.toStdString();
}
// A statement far longer or far deeper than any the web writes is refused at once, with its reason.
TEST(ControleInstructionSynchroTaille, TropLongueOuTropImbriqueeRefusee)
{
    // One variable serves the three calls, so the second refusal must replace the text left by the
    // first; appending to it would break the exact comparison on the depth reason.
    QString motif;
    // The statement comes to 70030 characters: 29 before the text, 70000 in it and the closing
    // quote. It is a single literal with balanced quotes on a listed table, so its length is the
    // one thing that can refuse it.
    const QString longue = QStringLiteral("UPDATE COMPTE SET CPT_LIB = '%1'").arg(QString(70000, QLatin1Char('x')));
    EXPECT_FALSE(ControlerInstructionSynchro(QStringLiteral("DB_D_COMPTA"), longue, motif));
    EXPECT_EQ(motif, QStringLiteral("instruction trop longue"));
    // Only 10018 characters long, far below the statement above, so the length rule stays out of
    // the way and the nesting must give the reason. With 5000 levels, a reader that called itself
    // once per parenthesis would go very deep before noticing, hence a bound that stops it early.
    const QString profonde = QStringLiteral("DELETE FROM %1COMPTE%2").arg(QString(5000, QLatin1Char('(')), QString(5000, QLatin1Char(')')));
    EXPECT_FALSE(ControlerInstructionSynchro(QStringLiteral("DB_D_COMPTA"), profonde, motif));
    // The wording is compared exactly, so changing a reason in the checker means changing it here
    // and in the measure table too. The accented letters need this source to be read as UTF-8.
    EXPECT_EQ(motif, QStringLiteral("parenthèses trop imbriquées"));
    // A few levels, as Jet writes them, are read.
    EXPECT_TRUE(ControlerInstructionSynchro(QStringLiteral("DB_D_COMPTA"), QStringLiteral("DELETE FROM ((COMPTE)) WHERE CPT_CODE = '1'"), motif))
        << motif.toStdString();
}

// Before any engine reads or translates it, a statement is measured: its elements, its operators,
// its function calls and the depth of its parentheses, each far beyond what the web writes.
struct CasMesure {
    const char* Nom;
    // A plain function pointer, to which a lambda converts only if it captures nothing. The long
    // text is built when the case runs, so the table itself holds no large strings and a row must
    // write its numbers inside its own lambda.
    QString (*Requete)();
    // Null stands for acceptance, so this single field gives both the expected verdict and the
    // expected text.
    const char* Motif;   // null: taken
};
KWE_CAS_NOMME(CasMesure, Nom)

QString Repete(const QString& Motif, int Fois, const QString& Separateur)
{
    QStringList l;
    for (int i = 0; i < Fois; ++i)
        l << Motif;
    // The separator goes between pieces only, so the count of separators is one less than Fois: 65
    // literals joined by " & " carry 64 operators. A Fois of zero or less gives an empty string.
    return l.join(Separateur);
}

// Most bounds are tried on both sides. 64 operators pass and 65 do not, and since the passing row
// also holds two equals signs, those are not counted as operators. CONCAT around 64 UCASE makes 65
// calls. A thousand values bring 999 commas, 1999 elements before the rest of the statement is
// added, which takes it past 2000; nine hundred give 1799 and stay under. The first row has 15999
// plus signs as well, yet must report the elements, so that count has to speak before the operator
// count.
const CasMesure kCasMesures[] = {
    {"SoixanteCinqMilleCaracteresDeUnPlusUn",
     [] { return QStringLiteral("UPDATE ECRITURE SET ECR_CODE = %1 WHERE ECR_CODE = 1").arg(Repete(QStringLiteral("1"), 16000, QStringLiteral(" + "))); },
     "instruction trop complexe : plus de 2000 éléments"},
    {"SoixanteQuatreOperateurs",
     [] { return QStringLiteral("UPDATE ECRITURE SET ECR_LIB = %1 WHERE ECR_CODE = 1").arg(Repete(QStringLiteral("'a'"), 65, QStringLiteral(" & "))); },
     nullptr},
    {"SoixanteCinqOperateurs",
     [] { return QStringLiteral("UPDATE ECRITURE SET ECR_LIB = %1 WHERE ECR_CODE = 1").arg(Repete(QStringLiteral("'a'"), 66, QStringLiteral(" & "))); },
     "instruction trop complexe : plus de 64 opérateurs"},
    {"SoixanteCinqAppels",
     [] { return QStringLiteral("UPDATE ECRITURE SET ECR_LIB = CONCAT(%1) WHERE ECR_CODE = 1").arg(Repete(QStringLiteral("UCASE('a')"), 64, QStringLiteral(", "))); },
     "instruction trop complexe : plus de 64 appels de fonctions"},
    {"ListeDeMilleValeurs",
     [] { return QStringLiteral("DELETE FROM ECRITURE WHERE ECR_CODE IN (%1)").arg(Repete(QStringLiteral("1"), 1000, QStringLiteral(", "))); },
     "instruction trop complexe : plus de 2000 éléments"},
    {"ListeDeNeufCentsValeurs",
     [] { return QStringLiteral("DELETE FROM ECRITURE WHERE ECR_CODE IN (%1)").arg(Repete(QStringLiteral("1"), 900, QStringLiteral(", "))); },
     nullptr},
    {"HuitLike",
     [] { return QStringLiteral("DELETE FROM ECRITURE WHERE %1").arg(Repete(QStringLiteral("ECR_LIB LIKE 'a*'"), 8, QStringLiteral(" OR "))); },
     nullptr},
    {"NeufLike",
     [] { return QStringLiteral("DELETE FROM ECRITURE WHERE %1").arg(Repete(QStringLiteral("ECR_LIB LIKE 'a*'"), 9, QStringLiteral(" OR "))); },
     "instruction trop complexe : plus de 8 LIKE"},
};

// Kept apart from the first fixture because its rows build their text and expect an exact reason,
// while the rows of the other table only say accepted or refused.
class MesureInstructionSynchro : public ::testing::TestWithParam<CasMesure> {};

// The base is fixed to the accepted one and the tables are listed ones, so a refusal here can only
// come from the size of the statement.
TEST_P(MesureInstructionSynchro, RefuseeAvantToutMoteurAuDelaDesBornes)
{
    const CasMesure& c = GetParam();
    QString motif;
    // The comparison with null turns the expected reason into the expected verdict; the text is
    // produced here, by calling the row's function.
    EXPECT_EQ(ControlerInstructionSynchro(QStringLiteral("DB_D_COMPTA"), c.Requete(), motif), c.Motif == nullptr);
    // An accepted row is compared with the empty text, so a bound that was reached but not
    // exceeded must leave no message behind. The reasons hold accents and have to be decoded as
    // UTF-8 to match.
    EXPECT_EQ(motif, QString::fromUtf8(c.Motif ? c.Motif : ""));
}
// The last argument is GoogleTest's name generator. The names it returns must be unique in the
// suite and hold only ASCII letters, digits or underscores, or the test program stops at
// registration.
INSTANTIATE_TEST_SUITE_P(Mesures, MesureInstructionSynchro, ::testing::ValuesIn(kCasMesures), kwetest::NomDuCas());

// What the engines run of a statement taken as written is taken too, and names the same tables:
// the Jet stand-in's SQLite text and MySQL's (a Jet date there translated).
TEST_P(ControleInstructionSynchro, LeTexteDesMoteursEstPrisAussi)
{
    const CasInstruction& c = GetParam();
    const QString requete = QString::fromUtf8(c.Requete);
    QString motif;
    QStringList tables;
    // A refused row ends here with nothing asserted: its text never reaches an engine, and the
    // other test on this table already judges its verdict. What follows therefore applies to
    // accepted rows alone.
    if (!ControlerInstructionSynchro(QString::fromUtf8(c.Base), requete, motif))
        return;
    // Gives the reference list of tables read from the Jet text, against which the two
    // translations are compared. It is an ASSERT because with no valid reference the later
    // comparisons would mean nothing.
    ASSERT_TRUE(ControlerTexteMoteurSynchro(requete, TLectureSynchro::Jet, motif, &tables));
    // Worked on as a copy, since the transformation rewrites its argument in place and the
    // untouched Jet text is needed again below for the SQLite translation.
    QString mysql = requete;
    Jet2MySQL::Transformer(mysql);
    QStringList tablesMySQL;
    // MySQL is checked before SQLite on purpose of order: the SQLite part may leave the test
    // early, and the MySQL result must be judged whatever happens there.
    const bool prisMySQL = ControlerTexteMoteurSynchro(mysql, TLectureSynchro::MySQL, motif, &tablesMySQL);
    EXPECT_TRUE(prisMySQL) << mysql.toStdString() << " : " << motif.toStdString();
    // List equality looks at order and repeats as well as names, so a translation may neither add
    // or drop a table nor change the sequence in which tables are met.
    EXPECT_EQ(tablesMySQL, tables) << mysql.toStdString();
    QString sqlite;
    try {
        // Starts from the Jet text and not from the MySQL one, because the two engines are fed by
        // separate translations of the same statement.
        sqlite = TJetSql::VersSQLite(requete);
    } catch (const std::exception&) {
        return;   // a statement the stand-in cannot carry never runs there
    }
    // A fresh list for each engine, so that names gathered for MySQL cannot make the SQLite
    // comparison succeed or fail.
    QStringList tablesSQLite;
    // The reading mode must match the engine. The translated text may hold forms that the Jet
    // reading refuses when someone writes them directly, as the DATE_ADD and INTERVAL rows show.
    EXPECT_TRUE(ControlerTexteMoteurSynchro(sqlite, TLectureSynchro::SQLite, motif, &tablesSQLite))
        << sqlite.toStdString() << " : " << motif.toStdString();
    EXPECT_EQ(tablesSQLite, tables) << sqlite.toStdString();
}
// Registers the table once for both tests on this fixture, which gives two tests for each row.
INSTANTIATE_TEST_SUITE_P(Instructions, ControleInstructionSynchro, ::testing::ValuesIn(kCasInstructions), kwetest::NomDuCas());

TEST(TablesDossierSynchro, UneSeuleListeTrieeSansLesTablesDuCabinet)
{
    const QStringList& l = TablesDossierSynchro();
    QStringList triee = l;
    // The default sort is case-sensitive and goes by character code, so a table added to the list
    // has to be put at its place in that order, not at the end.
    triee.sort();
    EXPECT_EQ(l, triee);
    // Looked up in small letters on purpose: the web may write a table name in any case, and the
    // sorted list must still find it.
    EXPECT_TRUE(EstTableDossierSynchro(QStringLiteral("ligne_ecriture")));
    // Names that must stay out of the list, the journal itself among them: if SYNCHRO_ENREG were
    // listed, a journal row could delete or change the rows of the journal that is being read.
    for (const char* t : {"SYNCHRO_ENREG", "DOSSIER", "UTILISATEUR", "CABINET_PARAMETRE", "CYCLE", "DESTINATAIRE_NOTE"})
        EXPECT_FALSE(EstTableDossierSynchro(QString::fromLatin1(t))) << t;
}

struct CasCommentaireCPLC {
    const char* Nom;
    // The bytes C2 A7 are the section sign that separates the kind from the account. In the table
    // the literal is cut right after them because a hexadecimal escape swallows each hex digit
    // that follows: written in one piece, the 4 of 401000 or the F of FOUR would become part of
    // the escape.
    const char* Commentaire;   // UTF-8
    // False only for the empty comment. A comment without the separator is still read, its first
    // character being the kind and the rest the account: C512000 gives C and 512000.
    bool Lu;
    // One character, or an empty text when nothing was read.
    const char* Genre;
    const char* Compte;
};
KWE_CAS_NOMME(CasCommentaireCPLC, Nom)

const CasCommentaireCPLC kCasCPLC[] = {
    {"CompteAvecSeparateur", "C\xC2\xA7" "401000", true, "C", "401000"},
    {"AutreGenre", "T\xC2\xA7" "FOUR", true, "T", "FOUR"},
    {"SansSeparateur", "C512000", true, "C", "512000"},
    {"GuillemetGardeTelQuel", "C\xC2\xA7" "4\"01", true, "C", "4\"01"},
    {"Vide", "", false, "", ""},
};

class CommentaireCPLC : public ::testing::TestWithParam<CasCommentaireCPLC> {};

// The account must come back exactly as written, a double quote included: 4"01 stays 4"01, so code
// that puts it in a statement has to quote it itself.
TEST_P(CommentaireCPLC, DonneLeGenreEtLeCompte)
{
    const CasCommentaireCPLC& c = GetParam();
    QChar genre;
    QString compte;
    // Must come first, as this call fills the kind and the account that the next two lines
    // compare.
    EXPECT_EQ(LireCommentaireCPLC(QString::fromUtf8(c.Commentaire), genre, compte), c.Lu);
    // A default QChar is the character zero, and a QString made from it would have length one and
    // differ from the empty text expected for an unread comment; hence the null test before the
    // conversion.
    EXPECT_EQ(genre.isNull() ? QString() : QString(genre), QString::fromUtf8(c.Genre));
    EXPECT_EQ(compte, QString::fromUtf8(c.Compte));
}
INSTANTIATE_TEST_SUITE_P(Commentaires, CommentaireCPLC, ::testing::ValuesIn(kCasCPLC), kwetest::NomDuCas());

struct CasCCOR {
    const char* Nom;
    const char* Commentaire;
    // Zero means that no entry number could be read. Blanks around the digits are ignored, but a
    // decimal, a negative number, a text, digits followed by anything else, or 99999999999, which
    // is beyond a 32-bit integer, all give zero rather than a partial value.
    int Numero;
};
KWE_CAS_NOMME(CasCCOR, Nom)

const CasCCOR kCasCCOR[] = {
    {"Entier", "42", 42},         {"EntierEntoureDeBlancs", " 42 ", 42}, {"Texte", "douze", 0},
    {"Decimal", "4.5", 0},        {"Negatif", "-3", 0},                  {"Zero", "0", 0},
    {"Vide", "", 0},              {"TropGrand", "99999999999", 0},       {"InjectionSQL", "1 OR 1=1", 0},
};

class CommentaireCCOR : public ::testing::TestWithParam<CasCCOR> {};

TEST_P(CommentaireCCOR, DonneLeNumeroOuZero)
{
    // Latin-1 is enough because the comments in this table are plain ASCII. The caller cannot tell
    // a comment holding "0" from an unreadable one, so zero must never be used as an entry code.
    EXPECT_EQ(NumeroEcritureCCOR(QString::fromLatin1(GetParam().Commentaire)), GetParam().Numero);
}
INSTANTIATE_TEST_SUITE_P(Commentaires, CommentaireCCOR, ::testing::ValuesIn(kCasCCOR), kwetest::NomDuCas());

// The final deletion names the codes read, so a row a web user adds meanwhile stays.
TEST(SuppressionSynchro, SeulementLesCodesLus)
{
    // Codes keep the order given and are written as bare numbers. This statement targets
    // SYNCHRO_ENREG, which ControlerInstructionSynchro refuses, so it is not one that could pass
    // through the check made on journal rows.
    EXPECT_EQ(RequeteSuppressionSynchro({3, 7, 12}), QStringLiteral("DELETE FROM SYNCHRO_ENREG WHERE SE_CODE IN (3, 7, 12)"));
    // With no code read there is no statement at all: an empty IN list is a syntax error for
    // MySQL, and dropping the WHERE would empty the whole journal. The caller has to test for the
    // empty text before running it.
    EXPECT_TRUE(RequeteSuppressionSynchro({}).isEmpty());
}

} // namespace controlesynchro
