// The SQLite engine: its rewriting of Jet statements, and its work on real files (tables,
// indexes, the primary-key rebuild, the structure refresh, blocks, counters).
#include "tests/data/BaseSQLite.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/data/MoteurEnregistreur.h"
#include <functional>
#include "data/noyau/U_KWEDataSet.h"
#include "data/noyau/U_KWETable.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

using namespace sqlitetest;

namespace {

// ---- Rewriting ----

struct CasReecriture {
    std::string Nom;
    QString Avant;
    QString Apres;          // expected text, or the expected error message when Erreur
    // When true, the rewriting must throw and Apres is compared with the whole message.
    bool Erreur = false;
    bool Action = true;     // AdapterRequeteAction, else AppliquerReecritures only
};
KWE_CAS_NOMME(CasReecriture, Nom)

class Reecriture : public ::testing::TestWithParam<CasReecriture> {};

// The rewriting changes its argument in place, so one string serves as input and result. Refused
// cases take the first branch and leave before the comparison of texts.
TEST_P(Reecriture, TexteReecrit)
{
    QString r = GetParam().Avant;
    if (GetParam().Erreur) {
        try {
            TKWEMoteurSQLite::AppliquerReecritures(r);
            // Reached only if nothing was thrown; the failure then shows the text the rewriting
            // produced.
            FAIL() << r.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), GetParam().Apres);
        }
        // After a refusal the text may be half rewritten, so it is not compared.
        return;
    }
    TKWEMoteurSQLite::AppliquerReecritures(r);
    EXPECT_EQ(r, GetParam().Apres);
}

// Constant dates become finished literals: '05/03/2024' is read day first and gives 2024-03-05.
// Dates made of columns are known only at run time, hence PRINTF with zero padding. A date plus a
// time must merge into one DATETIME, in either order, because SQLite adds texts by their leading
// digits: 2015-03-01 plus 10:30:00, which DATETIME places on 2000-01-01, would give 4015. Words
// inside quoted values stay as they are, as in 'MID(1) & DATESERIAL(a,b,c)'.
INSTANTIATE_TEST_SUITE_P(
    Jet, Reecriture,
    ::testing::Values(
        CasReecriture{"DateValueDevientDateTime", "SELECT * FROM T WHERE D = DATEVALUE('05/03/2024')",
                      "SELECT * FROM T WHERE D = DATETIME('2024-03-05 00:00:00')"},
        CasReecriture{"DateSerialAvecExpressionRefuse", "SELECT DATESERIAL(2024, 3, A + 1) FROM T",
                      "Utilisation d'opérateurs dans la fonction DateSerial non géré !", true},
        CasReecriture{"DateSerialDeColonnes", "SELECT MAX(DATESERIAL(E.ANNEE, MOIS, 1)) FROM T E",
                      "SELECT MAX(DATETIME(PRINTF('%04d-%02d-%02d 00:00:00', E.ANNEE, MOIS, 1))) FROM T E"},
        CasReecriture{"TimeSerial", "SELECT TIMESERIAL(9,5,0) FROM T", "SELECT DATETIME('09:05:00') FROM T"},
        CasReecriture{"DateSerialPlusTimeSerialEnUneDateHeure",
                      "UPDATE T SET D = DATESERIAL(2015, 3, 1) + TIMESERIAL(10, 30, 0)",
                      "UPDATE T SET D = DATETIME('2015-03-01 10:30:00')"},
        CasReecriture{"TimeSerialPlusDateSerialEnUneDateHeure",
                      "SELECT * FROM T WHERE D < TIMESERIAL(8,0,5)+DATESERIAL(2024,12,31)",
                      "SELECT * FROM T WHERE D < DATETIME('2024-12-31 08:00:05')"},
        CasReecriture{"EtCommercialHorsLitteral", "SELECT A & 'x&y' & B FROM T", "SELECT A || 'x&y' || B FROM T"},
        // A backslash is an ordinary character of a Jet text: the doubled quote after it stays inside.
        CasReecriture{"EtCommercialApresBarreEtGuillemetDouble", "INSERT INTO T (A) VALUES (\"x\\\"\"&y\" & 'z\\''&w')",
                      "INSERT INTO T (A) VALUES (\"x\\\"\"&y\" || 'z\\''&w')"},
        CasReecriture{"Booleens", "UPDATE T SET F = TRUE, G=FALSE", "UPDATE T SET F = 1, G= 0"},
        CasReecriture{"BooleensEnListe", "INSERT INTO T VALUES (true, FALSE,'TRUE,')", "INSERT INTO T VALUES (1 , 0,'TRUE,')"},
        CasReecriture{"TypesDeColonnes", "CREATE TABLE T (A LONG, B TEXT(20), C MEMO, D DATE)",
                      "CREATE TABLE T (A INTEGER, B VARCHAR(20), C TEXT, D DATETIME)"},
        CasReecriture{"TypeEnDebutDeLigne", "CREATE TABLE T (A\r\nLONG, B\r\nLONGTEXT)",
                      "CREATE TABLE T (A\r\n INTEGER, B\r\n TEXT)"},
        CasReecriture{"DropIndexSansTable", "DROP INDEX IX ON T", "DROP INDEX IX"},
        CasReecriture{"Mid", "SELECT MID(A, 2, 3) FROM T", "SELECT SUBSTR(A,2,3) FROM T"},
        CasReecriture{"MidCoupeALaPremiereParenthese", "SELECT MID(TRIM(A), 1, 2) FROM T",
                      "Utilisation de la fonction MID sans paramètre non géré !", true},
        CasReecriture{"TexteDeValeurIntact", "INSERT INTO T (A) VALUES ('MID(1) & DATESERIAL(a,b,c)')",
                      "INSERT INTO T (A) VALUES ('MID(1) & DATESERIAL(a,b,c)')"},
        CasReecriture{"DeleteEtoile", "DELETE * FROM T WHERE A = 1", "DELETE FROM T WHERE A = 1"}),
    NomDuCas());

// Parts of a date and of a time with the literal they give; three zeros stand for an absent date,
// and three more for an absent time.
struct CasDateMoteurSQLite {
    std::string Nom;
    int Annee, Mois, Jour, H, M, S;
    QString Litteral;
};
KWE_CAS_NOMME(CasDateMoteurSQLite, Nom)

class LitteralDate : public ::testing::TestWithParam<CasDateMoteurSQLite> {};

// The engine is built without a database: formatting a literal needs no connection.
TEST_P(LitteralDate, Forme)
{
    TKWEMoteurSQLite m;
    const CasDateMoteurSQLite& c = GetParam();
    // The time is a fraction of a day, so midnight is 0 and cannot be told from a missing time.
    const TDateTime heure = EncodeTime(c.H, c.M, c.S, 0);
    EXPECT_EQ(m.FormaterDateHeureSQL(c.Annee, c.Mois, c.Jour, heure), c.Litteral);
}

// The four cases cross a present or absent date with a present or absent time. With neither, the
// literal is a bare 0 and not a DATETIME call; a time alone carries no day; a date alone is
// completed with 00:00:00. Small parts are padded to two digits, as 9, 5, 7 giving 09:05:07.
INSTANTIATE_TEST_SUITE_P(
    Formes, LitteralDate,
    ::testing::Values(CasDateMoteurSQLite{"DateEtHeureNulles", 0, 0, 0, 0, 0, 0, "0"},
                      CasDateMoteurSQLite{"HeureSeule", 0, 0, 0, 9, 5, 7, "DATETIME('09:05:07')"},
                      CasDateMoteurSQLite{"DateSeule", 2024, 3, 5, 0, 0, 0, "DATETIME('2024-03-05 00:00:00')"},
                      CasDateMoteurSQLite{"DateEtHeure", 2024, 3, 5, 13, 4, 59, "DATETIME('2024-03-05 13:04:59')"}),
    NomDuCas());

// ---- On a file ----

class MoteurSQLite : public BaseSQLite {};

// Follows two rows from Jet text to the file, then back through a query, so that a failure shows
// which of the two directions is at fault.
TEST_F(MoteurSQLite, TableJetEcriteEtRelue)
{
    Executer(QStringLiteral("CREATE TABLE CLIENT (CODE TEXT(10), NOM TEXT(40), NB LONG, NE DATE, ACTIF BIT, NOTE MEMO)"));
    // One row gathers the forms that need rewriting: a date read day first, a Boolean word and a
    // joined text. The two blanks after Dupont matter to the checks below.
    Executer(QStringLiteral("INSERT INTO CLIENT (CODE, NOM, NB, NE, ACTIF, NOTE) VALUES ('C1', 'Dupont  ', 3, "
                            "DATEVALUE('05/03/2024'), TRUE, 'a' & 'b')"));
    // The second row covers the doubled quote, a date built from numbers, FALSE and NULL.
    Executer(QStringLiteral("INSERT INTO CLIENT (CODE, NOM, NB, NE, ACTIF, NOTE) VALUES ('C2', 'O''Brien', 4, "
                            "DATESERIAL(1990,12,31), FALSE, NULL)"));
    // The raw values show what the file holds: Booleans as 1 and 0, dates as ISO text, and the
    // trailing blanks still present.
    EXPECT_EQ(Lire(QStringLiteral("SELECT CODE, NOM, NB, NE, ACTIF, NOTE FROM CLIENT ORDER BY CODE")),
              (QStringList{"C1|Dupont  |3|2024-03-05 00:00:00|1|ab", "C2|O'Brien|4|1990-12-31 00:00:00|0|<null>"}));

    // The same rows through the data layer, where the declared column type decides the type of the
    // field.
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM CLIENT ORDER BY CODE"));
    ASSERT_EQ(q->RecordCount(), 2);
    q->First();
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOM"))->DataType(), ftString);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("Dupont"));   // trailing blanks dropped
    EXPECT_EQ(q->FieldByName(QStringLiteral("NB"))->AsInteger(), 3);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NE"))->AsDateTime(), EncodeDate(2024, 3, 5));
    EXPECT_TRUE(q->FieldByName(QStringLiteral("ACTIF"))->AsBoolean());
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOTE"))->AsString(), QStringLiteral("ab"));
    q->Next();
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("O'Brien"));
    EXPECT_FALSE(q->FieldByName(QStringLiteral("ACTIF"))->AsBoolean());
    // A NULL memo stays null, where reading it as text alone would not tell it from an empty one.
    EXPECT_TRUE(q->FieldByName(QStringLiteral("NOTE"))->IsNull());
}

// A Jet date-time written as the sum of a date and a time is stored as that date-time.
TEST_F(MoteurSQLite, SommeDateEtHeureEcriteEtRelue)
{
    Executer(QStringLiteral("CREATE TABLE PASSAGE (CODE TEXT(10), LE DATE)"));
    Executer(QStringLiteral("INSERT INTO PASSAGE (CODE, LE) VALUES ('P1', DATESERIAL(2015, 3, 1) + TIMESERIAL(10, 30, 5))"));
    // The condition writes the same sum without blanks around the plus sign. The row is found only
    // if both sums become the same text, '2015-03-01 10:30:05'; otherwise the old date stays and
    // the last check fails.
    Executer(QStringLiteral("UPDATE PASSAGE SET LE = TIMESERIAL(23,59,0) + DATESERIAL(2024,12,31) WHERE CODE = 'P1' "
                            "AND LE = DATESERIAL(2015,3,1)+TIMESERIAL(10,30,5)"));
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM PASSAGE"));
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName(QStringLiteral("LE"))->AsDateTime(),
              EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 0, 0));
}

struct CasTexteDeDate {
    const char* Nom;
    const char* Texte;   // as another program stored it
    // Days since 30 December 1899, with the time as the fraction of a day.
    TDateTime Attendue;
};
KWE_CAS_NOMME(CasTexteDeDate, Nom)

class TexteDeDateSQLite : public BaseSQLite, public ::testing::WithParamInterface<CasTexteDeDate> {};

// A date stored as ISO text reads as its date and time of day; before the day zero the time is
// taken off the (negative) day, as the runtime's dates count.
TEST_P(TexteDeDateSQLite, LuCommeSaDateEtSonHeure)
{
    const CasTexteDeDate& c = GetParam();
    Executer(QStringLiteral("CREATE TABLE JOUR (ID LONG, D DATE)"));
    // A plain SQLite connection writes the row, so the text reaches the file exactly as given,
    // with no rewriting by the engine on the way.
    sqlite3* b = nullptr;
    ASSERT_EQ(sqlite3_open(Chemin.toUtf8().constData(), &b), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(b, "INSERT INTO JOUR (ID, D) VALUES (1, ?)", -1, &s, nullptr), SQLITE_OK);
    // SQLITE_STATIC makes SQLite keep the pointer without copying; the text is a string literal
    // and outlives the statement.
    sqlite3_bind_text(s, 1, c.Texte, -1, SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    // The statement goes before its connection: sqlite3_close refuses to close while a statement
    // is still open.
    sqlite3_finalize(s);
    sqlite3_close(b);
    // The column is declared as a date, yet an ISO text is no number and keeps its text class.
    // Without this check the test could be reading a converted value.
    EXPECT_EQ(Lire(QStringLiteral("SELECT typeof(D) FROM JOUR")), QStringList{QStringLiteral("text")});
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT D FROM JOUR"));
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("D"))->AsDateTime(), c.Attendue);
}

// The day zero at noon is 0.5. The day before at 06:00 is day -1 with a quarter day taken off, so
// -1.25 and not -0.75. The year 100 case follows the same rule, which is why its second is
// subtracted. The last case checks that blanks around the text do not disturb the reading.
INSTANTIATE_TEST_SUITE_P(
    MoteurSQLite, TexteDeDateSQLite,
    ::testing::Values(
        CasTexteDeDate{"DateEtHeure", "2024-03-05 10:13:07", EncodeDate(2024, 3, 5) + EncodeTime(10, 13, 7, 0)},
        CasTexteDeDate{"DateSeule", "2024-03-05", EncodeDate(2024, 3, 5)},
        CasTexteDeDate{"FinDeJournee", "2023-12-31 23:59:59", EncodeDate(2023, 12, 31) + EncodeTime(23, 59, 59, 0)},
        CasTexteDeDate{"JourZeroAMidi", "1899-12-30 12:00:00", 0.5},
        CasTexteDeDate{"VeilleDuJourZero", "1899-12-29 06:00:00", -1.25},
        CasTexteDeDate{"AnCent", "0100-01-01 00:00:01", EncodeDate(100, 1, 1) - EncodeTime(0, 0, 1, 0)},
        CasTexteDeDate{"BlancsAutour", " 2024-03-05 10:13:07 ", EncodeDate(2024, 3, 5) + EncodeTime(10, 13, 7, 0)}),
    NomDuCas());

TEST_F(MoteurSQLite, OrdreInconnuRefuse)
{
    TKWEQuery q;
    q.SetDataBase(Base.get());
    try {
        Moteur->ExecuterSQL(q, QStringLiteral("PRAGMA user_version = 3"), false, true, false, false);
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ordre SQL non reconnu !"));
    }
    // A new file has user_version 0; a 3 here would mean that the statement ran before it was
    // refused.
    EXPECT_EQ(Lire(QStringLiteral("PRAGMA user_version")), QStringList{"0"});
}

// Index names are unique in a whole SQLite file, whereas Jet keeps them per table. The engine
// therefore stores IX of table T as T_IX, which lets two tables have an index of the same name.
TEST_F(MoteurSQLite, IndexPrefixeParSaTableEtSupprime)
{
    Executer(QStringLiteral("CREATE TABLE T (A LONG, B TEXT(5))"));
    Executer(QStringLiteral("CREATE INDEX IX ON T (A)"));
    EXPECT_EQ(Lire(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'")), QStringList{"T_IX"});
    Executer(QStringLiteral("CREATE UNIQUE INDEX UB ON T (B DESC)"));
    EXPECT_EQ(Lire(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name")),
              (QStringList{"T_IX", "T_UB"}));
    // The statement gives the Jet name, and the engine must add the prefix to find T_IX. The table
    // named after ON is what supplies it.
    Executer(QStringLiteral("DROP INDEX IX ON T"));
    EXPECT_EQ(Lire(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'")), QStringList{"T_UB"});
    // Index changes put the table on the list of modified tables, which the structure refresh
    // empties.
    EXPECT_TRUE(Moteur->ListeTablesModifie().IndexOf(QStringLiteral("T")) >= 0);
}

// SQLite cannot add a primary key to an existing table, so the engine rebuilds the table with the
// key in its definition. The table must be empty, and its other indexes must survive the rebuild.
TEST_F(MoteurSQLite, ClePrimaireReconstruitUneTableVide)
{
    Executer(QStringLiteral("CREATE TABLE T (A LONG, B LONG, C TEXT(5))"));
    // This index exists before the rebuild; dropping a table in SQLite drops its indexes too, so
    // it has to be made again.
    Executer(QStringLiteral("CREATE INDEX IC ON T (C)"));
    Executer(QStringLiteral("CREATE INDEX PK ON T (A, B) WITH PRIMARY"));
    const QStringList def = Lire(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'T'"));
    ASSERT_EQ(def.size(), 1);
    // The key is appended after the last column as a named constraint, with its columns in the
    // order of the statement.
    EXPECT_TRUE(def[0].endsWith(QLatin1String(", CONSTRAINT \"PK\" PRIMARY KEY(A, B))"))) << def[0].toStdString();
    // SQLite makes an index of its own for the key and stores no text for it, so the filter on sql
    // leaves only indexes created by a statement.
    EXPECT_EQ(Lire(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")),
              QStringList{"T_IC"});
    // The key holds: a second row with the same key is refused.
    Executer(QStringLiteral("INSERT INTO T (A, B, C) VALUES (1, 2, 'x')"));
    EXPECT_THROW(Executer(QStringLiteral("INSERT INTO T (A, B, C) VALUES (1, 2, 'y')")), ESQLite);
}

// A single row is enough to refuse the key; the check comes before any change to the table.
TEST_F(MoteurSQLite, ClePrimaireRefuseeSurTableNonVideEtTableIntacte)
{
    Executer(QStringLiteral("CREATE TABLE T (A LONG, B LONG)"));
    Executer(QStringLiteral("INSERT INTO T (A, B) VALUES (1, 2)"));
    // The definitions are kept as text, so a partial rebuild, a renamed table or a leftover one
    // would show in the comparison.
    const QStringList avant = Lire(QStringLiteral("SELECT sql FROM sqlite_master"));
    try {
        Executer(QStringLiteral("CREATE INDEX PK ON T (A, B) WITH PRIMARY"));
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Impossible de créer la clé primaire sur une table non vide ou avec d'autres indexes"));
    }
    EXPECT_EQ(Lire(QStringLiteral("SELECT sql FROM sqlite_master")), avant);
    EXPECT_EQ(Lire(QStringLiteral("SELECT A, B FROM T")), QStringList{"1|2"});
}

// The table is empty here, so the refusal comes from the key it already has, and carries a
// different message from that of a table with rows.
TEST_F(MoteurSQLite, ClePrimaireEnDoubleRefusee)
{
    Executer(QStringLiteral("CREATE TABLE T (A LONG, B LONG)"));
    Executer(QStringLiteral("CREATE INDEX PK ON T (A) WITH PRIMARY"));
    try {
        Executer(QStringLiteral("CREATE INDEX PK2 ON T (B) WITH PRIMARY"));
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Impossible de créer l'index primaire"));
    }
}

// The table is empty and has no key, so the rebuild is allowed to start and fails on the unknown
// column.
TEST_F(MoteurSQLite, ReconstructionEchoueeLaisseLaTable)
{
    Executer(QStringLiteral("CREATE TABLE T (A LONG)"));
    EXPECT_ANY_THROW(Executer(QStringLiteral("CREATE INDEX PK ON T (INCONNUE) WITH PRIMARY")));
    // The table must still bear its name and its first definition; LONG reads as INTEGER because
    // the engine translated it at creation.
    EXPECT_EQ(Lire(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'T'")), QStringList{"CREATE TABLE T (A INTEGER)"});
}

// Runs one block to its end and cancels another. Lire does not see the pending rows of a block,
// which is what makes it a witness of what the file really holds.
TEST_F(MoteurSQLite, BlocValideOuAnnule)
{
    Executer(QStringLiteral("CREATE TABLE T (A LONG)"));
    Base->DebutBlocTransactionnel(false);
    Executer(QStringLiteral("INSERT INTO T (A) VALUES (1)"));
    // Nothing reaches the file before the end of the block.
    EXPECT_TRUE(Lire(QStringLiteral("SELECT A FROM T")).isEmpty());
    // Ending the block commits it, and the row becomes visible outside.
    Base->FinBlocTransactionnel();
    EXPECT_EQ(Lire(QStringLiteral("SELECT A FROM T")), QStringList{"1"});

    Base->DebutBlocTransactionnel(false);
    Executer(QStringLiteral("INSERT INTO T (A) VALUES (2)"));
    // Cancelling must both undo the insertion and clear the active state; the two checks below
    // cover one each.
    Base->AnnulerBlocTransactionnel();
    EXPECT_FALSE(Moteur->BlocTransactionnelActif());
    EXPECT_EQ(Lire(QStringLiteral("SELECT A FROM T")), QStringList{"1"});
    // The cancelled block is over: another one starts.
    Base->DebutBlocTransactionnel(false);
    Base->FinBlocTransactionnel();
}

// Blocks do not nest: a second start is an error and not a deeper level.
TEST_F(MoteurSQLite, BlocDejaActifRefuse)
{
    Base->DebutBlocTransactionnel(false);
    try {
        Base->DebutBlocTransactionnel(false);
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Bloc transactionnel est déjà actif !"));
    }
    // The refusal leaves the first block open, and it still ends normally.
    Base->FinBlocTransactionnel();
}

// ExecSQLInsert returns the new counter only on request. Without it the result is -1, though the
// row is written and uses up the number 1, so the second insertion gets 2.
TEST_F(MoteurSQLite, CompteurLuParLaConnexion)
{
    Executer(QStringLiteral("CREATE TABLE P (ID INTEGER PRIMARY KEY AUTOINCREMENT, V LONG)"));
    // The table was created after the base's description was loaded; the refresh teaches it which
    // column is the counter.
    Moteur->Rafraichir();   // the description now names the counter
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("INSERT INTO P (V) VALUES (7)"), false);
    EXPECT_EQ(q->ExecSQLInsert(false), -1);
    auto q2 = KWEBdd::CreerRequete(Base.get(), QStringLiteral("INSERT INTO P (V) VALUES (8)"), false);
    EXPECT_EQ(q2->ExecSQLInsert(true), 2);
    EXPECT_EQ(Lire(QStringLiteral("SELECT ID, V FROM P ORDER BY ID")), (QStringList{"1|7", "2|8"}));
}

// Inside a block the new counters are read back on the block's transaction (a live query's
// insertion, an insert asking for its counter); the file sees them only at the end of the block,
// and an abandoned block leaves nothing.
TEST_F(MoteurSQLite, CompteurLuDansUnBloc)
{
    Executer(QStringLiteral("CREATE TABLE P (ID INTEGER PRIMARY KEY AUTOINCREMENT, V TEXT(10))"));
    Moteur->Rafraichir();
    // The cancelled pass comes first on purpose. Both passes expect the numbers 1 and 2, which
    // holds only if the cancellation also restored the counter of the table; otherwise the second
    // pass would start at 3.
    for (const bool valider : {false, true}) {
        SCOPED_TRACE(valider ? "bloc validé" : "bloc annulé");
        Base->DebutBlocTransactionnel(false);
        auto live = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM P"), false);
        // Names the field that receives the number made by the insertion.
        live->SetChampAutoInc(QStringLiteral("ID"));
        live->SetRequestLive(true);
        live->Open();
        live->Append();
        live->FieldByName(QStringLiteral("V"))->SetAsString(QStringLiteral("a"));
        live->Post();
        // The number is in the record as soon as Post returns, while the block is still open.
        EXPECT_EQ(live->FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
        auto ins = KWEBdd::CreerRequete(Base.get(), QStringLiteral("INSERT INTO P (V) VALUES ('b')"), false);
        // The second number follows the live query's 1, which shows that both insertions share one
        // transaction.
        EXPECT_EQ(ins->ExecSQLInsert(true), 2);
        live->Close();
        // Two rows are pending, yet a reader outside the block finds an empty table.
        EXPECT_TRUE(Lire(QStringLiteral("SELECT ID FROM P")).isEmpty());
        if (valider)
            Base->FinBlocTransactionnel();
        else
            Base->AnnulerBlocTransactionnel();
        EXPECT_FALSE(Moteur->BlocTransactionnelActif());
    }
    // Only the rows of the committed pass remain.
    EXPECT_EQ(Lire(QStringLiteral("SELECT ID, V FROM P ORDER BY ID")), (QStringList{"1|a", "2|b"}));
}

// A live query's new record gets the counter the insert made.
TEST_F(MoteurSQLite, RequeteLiveEcritEtRecoitSonCompteur)
{
    Executer(QStringLiteral("CREATE TABLE P (ID INTEGER PRIMARY KEY AUTOINCREMENT, V TEXT(10))"));
    // The row already there takes the number 1, so a 2 below can only come from the insertion
    // itself.
    Executer(QStringLiteral("INSERT INTO P (V) VALUES ('a')"));
    Moteur->Rafraichir();
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM P"), false);
    q->SetChampAutoInc(QStringLiteral("ID"));
    q->SetRequestLive(true);
    q->Open();
    q->Append();
    q->FieldByName(QStringLiteral("V"))->SetAsString(QStringLiteral("b"));
    q->Post();
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    // Moves back to the first record; without it, Edit would change the row just added.
    q->First();
    q->Edit();
    q->FieldByName(QStringLiteral("V"))->SetAsString(QStringLiteral("c"));
    q->Post();
    // The edit changed row 1 alone, which shows that the update is aimed at its own record.
    EXPECT_EQ(Lire(QStringLiteral("SELECT ID, V FROM P ORDER BY ID")), (QStringList{"1|c", "2|b"}));
}

// Creates a table from the field and index definitions of a query that is never opened.
TEST_F(MoteurSQLite, TableCreeeDApresUnDataSet)
{
    TKWEQuery source;
    source.SetDataBase(Base.get());
    // The statement serves only to name the table, taken from its FROM; NOUVELLE does not exist
    // yet.
    source.SetSQL(QStringLiteral("SELECT * FROM NOUVELLE"));
    // Field types are turned into column types: a string of 12 gives VARCHAR(12), a date-time
    // DATETIME and a wide memo TEXT.
    source.FieldDefs().Add(QStringLiteral("CODE"), ftString, 12);
    source.FieldDefs().Add(QStringLiteral("NB"), ftInteger);
    source.FieldDefs().Add(QStringLiteral("NE"), ftDateTime);
    source.FieldDefs().Add(QStringLiteral("NOTE"), ftWideMemo);
    // A primary index becomes a constraint inside CREATE TABLE, because it cannot be added
    // afterwards without a rebuild.
    source.IndexDefs().Add(QStringLiteral("PrimaryKey"), QStringLiteral("CODE"), ixPrimary);
    // Columns are separated by semicolons in the definition and by commas in the SQL. The index
    // becomes a statement of its own, under the prefixed name NOUVELLE_IDX_NB.
    source.IndexDefs().Add(QStringLiteral("IDX_NB"), QStringLiteral("NB;NE"), ixUnique);
    Moteur->CreerTable(true, &source, nullptr);
    // Sorting by type in descending order puts the table before its index; the key's automatic
    // index has no sql and is left out.
    EXPECT_EQ(Lire(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY type DESC")),
              (QStringList{"table|NOUVELLE|CREATE TABLE [NOUVELLE] (CODE VARCHAR(12),NB INTEGER,NE DATETIME,NOTE TEXT, "
                           "CONSTRAINT \"PrimaryKey\" PRIMARY KEY (CODE))",
                           "index|NOUVELLE_IDX_NB|CREATE UNIQUE INDEX NOUVELLE_IDX_NB ON NOUVELLE (NB,NE)"}));
    // The second call finds the table and stops with its name in the message.
    try {
        Moteur->CreerTable(true, &source, nullptr);
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Table: \"NOUVELLE\" existe déjà !"));
    }
    // A source with no field definitions gives no column to create, and is refused.
    TKWEQuery vide;
    vide.SetDataBase(Base.get());
    vide.SetSQL(QStringLiteral("SELECT * FROM AUTRE"));
    EXPECT_THROW(Moteur->CreerTable(false, &vide, nullptr), TKWEDALException);
}

// ---- Rows written by Append / Post ----

// A row goes through the prepared INSERT of its columns, or, while a trace runs, as a literal
// statement: both store the same values with the same storage classes.
struct CasLigne {
    std::string Nom;
    // Sets the fields of the current record. It is called for the literal row and again for the
    // prepared one, so it must give the same values each time.
    std::function<void(TKWEQuery&)> Remplir;
};
KWE_CAS_NOMME(CasLigne, Nom)

class LigneAjoutee : public BaseSQLite, public ::testing::WithParamInterface<CasLigne> {
protected:
    // The row written to Table through a live query, as "type:value" of every column.
    QStringList Ajouter(const QString& Table, bool Trace)
    {
        auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM ") + Table, false);
        // A live query can be written to; its Post is what produces the INSERT under test.
        q->SetRequestLive(true);
        q->Open();
        // Trace selects the path: true for the literal statement, false for the prepared one.
        daltest::PosterUneLigne(*q, Trace, GetParam().Remplir);
        return LireLigneEcrite(Table);
    }
    // Every column of the row(s) of Table as "type:value".
    QStringList LireLigneEcrite(const QString& Table) const
    {
        QStringList colonnes;
        // typeof gives the storage class and quote the exact value, so an integer 7 reads
        // integer:7 and the text 7 reads text:'7'. A comparison of the values alone would miss
        // such a difference.
        for (const char* c : {"T", "N", "G", "F", "D", "B", "M", "C", "S"})
            colonnes << QStringLiteral("typeof(%1) || ':' || quote(%1)").arg(QLatin1String(c));
        return Lire(QStringLiteral("SELECT %1 FROM %2").arg(colonnes.join(QStringLiteral(", ")), Table));
    }
};

// The nine columns that LireLigneEcrite reads and ToutEfface clears by name; a column added here
// has to be added there too, or its values go unchecked.
const char* const KColonnesLigneSQLite = "T TEXT(20), N LONG, G TEXT(30), F DOUBLE, D DATETIME, B BIT, M MEMO, C CURRENCY, "
                                         "S SHORT";

// Writes one row by each path into twin tables and compares them. The literal statement is the
// reference, so the test holds no expected values and a new case needs only its fields.
TEST_P(LigneAjoutee, MemesValeursQueLOrdreLitteral)
{
    for (const char* t : {"LITTERAL", "PREPARE"})
        Executer(QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(t), QLatin1String(KColonnesLigneSQLite)));
    // The tables are new; the refresh lets the base know their columns before rows are written.
    Moteur->Rafraichir();
    const QStringList litteral = Ajouter(QStringLiteral("LITTERAL"), true);
    const QStringList prepare = Ajouter(QStringLiteral("PREPARE"), false);
    // Two empty results would be equal, so the row must first be proved to exist.
    ASSERT_EQ(prepare.size(), 1);
    EXPECT_EQ(prepare, litteral);
}

// The same rows written over an existing one by Edit / Post: the prepared UPDATE of the changed
// columns stores what the literal statement stores.
class LigneModifieeSQLite : public LigneAjoutee {
protected:
    // Puts the same starting row in the table, then edits it by the chosen path and returns what
    // the file holds.
    QStringList Modifier(const QString& Table, bool Trace)
    {
        // The nine compared columns all start with a value, so a cleared field must really be set
        // to NULL, and a column left alone must keep what it had.
        Executer(QStringLiteral("INSERT INTO %1 (K, T, N, G, F, D, B, M, C, S) VALUES "
                                "(1, 'avant', 7, 'g', 1.5, DATEVALUE('02/03/2004'), TRUE, 'memo', 12.5, 3)")
                     .arg(Table));
        auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM ") + Table, false);
        q->SetRequestLive(true);
        q->Open();
        daltest::ModifierUneLigne(*q, Trace, GetParam().Remplir);
        return LireLigneEcrite(Table);
    }
};

// The tables carry a key K, which the append test does without; it identifies the row to update.
// LireLigneEcrite does not read it, so the comparison bears on the nine value columns.
TEST_P(LigneModifieeSQLite, MemesValeursQueLOrdreLitteral)
{
    for (const char* t : {"LITTERAL", "PREPARE"})
        Executer(QStringLiteral("CREATE TABLE %1 (K LONG, %2, CONSTRAINT PrimaryKey PRIMARY KEY (K))")
                     .arg(QLatin1String(t), QLatin1String(KColonnesLigneSQLite)));
    Moteur->Rafraichir();
    const QStringList litteral = Modifier(QStringLiteral("LITTERAL"), true);
    const QStringList prepare = Modifier(QStringLiteral("PREPARE"), false);
    ASSERT_EQ(prepare.size(), 1);
    EXPECT_EQ(prepare, litteral);
}

// Shortens the setting of a text field in the cases below.
void Champ(TKWEQuery& q, const char* nom, const QString& v)
{
    q.FieldByName(QString::fromLatin1(nom))->SetAsString(v);
}

// The rows shared by the append and edit tests. Fields that a case does not set are left alone: on
// an edited row they keep their starting values.
std::vector<CasLigne> LignesEcritesSQLite()
{
    return {
        CasLigne{"TextesEtEntiers",
                 [](TKWEQuery& q) {
                     // Three quotes, two of them in a row: the literal statement has to double
                     // each one, while the prepared one binds them as they are.
                     Champ(q, "T", QStringLiteral("O'Neil ''x"));
                     q.FieldByName(QStringLiteral("N"))->SetAsInteger(-42);
                     // Digits in a text column must remain text and not become a number.
                     Champ(q, "G", QStringLiteral("12"));
                     // A line break inside the value must reach the file unchanged by either path.
                     Champ(q, "M", QStringLiteral("ligne 1\r\nligne 2"));
                 }},
        CasLigne{"TextesAccentuesEtHorsDuPlanDeBase",
                 [](TKWEQuery& q) {
                     Champ(q, "T", QStringLiteral("Éléonore ça"));
                     Champ(q, "G", QStringLiteral("x"));
                     // The literal is cut after \xa9 because the b of the next word is a
                     // hexadecimal digit and would be taken into the escape. The four bytes that
                     // follow the blank are one character outside the basic plane, two units in a
                     // QString.
                     Champ(q, "M", QString::fromUtf8("d\xc3\xa9" "but \xf0\x9f\x98\x80 fin"));
                 }},
        CasLigne{"TexteNullEtTexteVide",
                 [](TKWEQuery& q) {
                     // The word null as a text must not turn into a NULL.
                     Champ(q, "T", QStringLiteral("null"));
                     // A null QString is the edge between an empty text and no value; both paths
                     // must settle it the same way.
                     Champ(q, "G", QString());
                 }},
        CasLigne{"ReelsArrondisCommeLeurTexte",
                 [](TKWEQuery& q) {
                     // One third has no finite decimal form. The literal statement stores the
                     // number its digits read back as, so the prepared one must bind that same
                     // rounded number and not the full double.
                     q.FieldByName(QStringLiteral("F"))->SetAsFloat(1.0 / 3.0);
                     // The largest value of a 32-bit integer.
                     q.FieldByName(QStringLiteral("N"))->SetAsInteger(2147483647);
                 }},
        CasLigne{"PetitReel", [](TKWEQuery& q) { q.FieldByName(QStringLiteral("F"))->SetAsFloat(-1.25e-20); }},
        CasLigne{"DateHeure",
                 [](TKWEQuery& q) {
                     q.FieldByName(QStringLiteral("D"))->SetAsDateTime(EncodeDate(2024, 3, 5) + EncodeTime(10, 30, 0, 0));
                 }},
        // The first year a base keeps (no date before the year 100 is written).
        CasLigne{"DateSeuleEtAnCent",
                 [](TKWEQuery& q) {
                     // A date far before the day zero is a large negative number.
                     q.FieldByName(QStringLiteral("D"))->SetAsDateTime(EncodeDate(100, 1, 1));
                     Champ(q, "T", QStringLiteral("x"));
                 }},
        // A time alone: the date function gives it a day, and the prepared row binds that day.
        CasLigne{"HeureSeule",
                 [](TKWEQuery& q) { q.FieldByName(QStringLiteral("D"))->SetAsDateTime(EncodeTime(8, 5, 0, 0)); }},
        CasLigne{"Vrai", [](TKWEQuery& q) { q.FieldByName(QStringLiteral("B"))->SetAsBoolean(true); }},
        CasLigne{"Faux", [](TKWEQuery& q) { q.FieldByName(QStringLiteral("B"))->SetAsBoolean(false); }},
        CasLigne{"ToutNul", [](TKWEQuery& q) { q.FieldByName(QStringLiteral("N"))->Clear(); }},
        CasLigne{"MontantEtPetitEntier",
                 [](TKWEQuery& q) {
                     q.FieldByName(QStringLiteral("C"))->SetAsCurrency(Currency::FromRaw(-1234567));
                     // The smallest value of a 16-bit integer, in a column declared SHORT.
                     q.FieldByName(QStringLiteral("S"))->SetAsInteger(-32768);
                 }},
        CasLigne{"MontantEntierEtDixiemes",
                 [](TKWEQuery& q) {
                     q.FieldByName(QStringLiteral("C"))->SetAsCurrency(Currency(1000000));
                     // 0.1 has no exact binary form, though its short decimal text reads back as
                     // the same double.
                     q.FieldByName(QStringLiteral("F"))->SetAsFloat(0.1);
                 }},
        CasLigne{"DateNulleEtMontantNul",
                 [](TKWEQuery& q) {
                     // A date of zero is a value and not an absence. FormaterDateHeureSQL writes
                     // it as a bare 0, so the prepared row must store that number too and not an
                     // ISO text.
                     q.FieldByName(QStringLiteral("D"))->SetAsDateTime(TDateTime(0));
                     q.FieldByName(QStringLiteral("C"))->SetAsCurrency(Currency());
                 }},
        CasLigne{"ToutEfface",
                 [](TKWEQuery& q) {
                     // On an appended row this gives nothing but NULLs; on an edited one it
                     // overwrites nine existing values.
                     for (const char* c : {"T", "N", "G", "F", "D", "B", "M", "C", "S"})
                         q.FieldByName(QString::fromLatin1(c))->Clear();
                 }},
    };
}

INSTANTIATE_TEST_SUITE_P(MoteurSQLite, LigneAjoutee, ::testing::ValuesIn(LignesEcritesSQLite()), NomDuCas());
// The class inherits its parameter type from LigneAjoutee, so the same list feeds it; only its own
// test runs here, not the one of its parent.
INSTANTIATE_TEST_SUITE_P(MoteurSQLite, LigneModifieeSQLite, ::testing::ValuesIn(LignesEcritesSQLite()), NomDuCas());

// Dates, times and amounts on the edges of their ranges: the prepared row stores what the
// literal statement stores, value and storage class.
struct CasBorneSQLite {
    std::string Nom;
    // Used three times in the append test and its twin: for the literal row, for the prepared row,
    // and for a record that is filled but not posted.
    std::function<void(TKWEQuery&)> Remplir;
};
KWE_CAS_NOMME(CasBorneSQLite, Nom)

class LigneAuxBornesSQLite : public BaseSQLite, public ::testing::WithParamInterface<CasBorneSQLite> {
protected:
    // Same course as LigneAjoutee::Ajouter, on a table of four columns holding two dates, an
    // amount and a real.
    QStringList AjouterAuxBornes(const QString& Table, bool Trace)
    {
        auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM ") + Table, false);
        q->SetRequestLive(true);
        q->Open();
        daltest::PosterUneLigne(*q, Trace, GetParam().Remplir);
        return Lire(QStringLiteral("SELECT typeof(D) || ':' || quote(D), typeof(H) || ':' || quote(H), "
                                   "typeof(C) || ':' || quote(C), typeof(F) || ':' || quote(F) FROM ")
                    + Table);
    }
};

// Equal rows alone would not prove much if the prepared path had quietly used the literal form.
// The second half therefore builds the prepared insertion itself and checks that it accepts the
// record.
TEST_P(LigneAuxBornesSQLite, MemesValeursQueLOrdreLitteral)
{
    for (const char* t : {"BORNE_LITTERAL", "BORNE_PREPARE"})
        Executer(QStringLiteral("CREATE TABLE %1 (D DATETIME, H DATE, C CURRENCY, F DOUBLE)").arg(QLatin1String(t)));
    Moteur->Rafraichir();
    const QStringList litteral = AjouterAuxBornes(QStringLiteral("BORNE_LITTERAL"), true);
    const QStringList prepare = AjouterAuxBornes(QStringLiteral("BORNE_PREPARE"), false);
    ASSERT_EQ(prepare.size(), 1);
    EXPECT_EQ(prepare, litteral);
    // The row is one the prepared statement takes whole (no value sent back to the literal form).
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM BORNE_PREPARE"), false);
    q->SetRequestLive(true);
    q->Open();
    q->Append();
    GetParam().Remplir(*q);
    // One slot more than there are fields; the loop fills the others and leaves this last one
    // null.
    std::vector<Variant> valeurs(size_t(q->FieldCount() + 1), Variant::Null());
    // Null fields are passed as a null Variant, so that an empty field does not arrive as a zero
    // or an empty text.
    for (int i = 0; i < q->FieldCount(); ++i)
        valeurs[size_t(i)] = q->Fields()[i]->IsNull() ? Variant::Null() : q->Fields()[i]->AsVariant();
    TInsertionPreparee insertion;
    EXPECT_TRUE(Moteur->ConstruireInsertionPreparee(*q, Variant(valeurs), insertion));
    // Four values for four columns, even in the cases that set a single field: the nulls are bound
    // as well.
    EXPECT_EQ(insertion.Valeurs.size(), size_t(4));
    // The record served only to build the statement and is dropped without being written.
    q->Cancel();
}

// The same values written over an existing row: the prepared UPDATE takes the row whole and
// stores what the literal statement stores.
TEST_P(LigneAuxBornesSQLite, ModificationMemesValeursQueLOrdreLitteral)
{
    // Both tables go through this one function, so the starting row and the reading cannot differ
    // between the paths.
    const auto modifier = [this](const QString& Table, bool Trace) {
        // H starts as NULL and the other columns with values, so the cases replace a NULL as well
        // as a value.
        Executer(QStringLiteral("INSERT INTO %1 (K, D, H, C, F) VALUES (1, DATEVALUE('02/03/2004'), NULL, 1, 2.5)").arg(Table));
        auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM ") + Table, false);
        q->SetRequestLive(true);
        q->Open();
        daltest::ModifierUneLigne(*q, Trace, GetParam().Remplir);
        return Lire(QStringLiteral("SELECT typeof(D) || ':' || quote(D), typeof(H) || ':' || quote(H), "
                                   "typeof(C) || ':' || quote(C), typeof(F) || ':' || quote(F) FROM ")
                    + Table);
    };
    for (const char* t : {"BORNE_LITTERAL", "BORNE_PREPARE"})
        Executer(QStringLiteral("CREATE TABLE %1 (K LONG, D DATETIME, H DATE, C CURRENCY, F DOUBLE, "
                                "CONSTRAINT PrimaryKey PRIMARY KEY (K))")
                     .arg(QLatin1String(t)));
    Moteur->Rafraichir();
    const QStringList litteral = modifier(QStringLiteral("BORNE_LITTERAL"), true);
    const QStringList prepare = modifier(QStringLiteral("BORNE_PREPARE"), false);
    ASSERT_EQ(prepare.size(), 1);
    EXPECT_EQ(prepare, litteral);
    // The row is one the plan of the update binds whole.
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM BORNE_PREPARE"), false);
    q->SetRequestLive(true);
    q->Open();
    // The row is put in edit mode a second time, to examine the plan without writing anything.
    q->Edit();
    GetParam().Remplir(*q);
    std::vector<Variant> valeurs(size_t(q->FieldCount() + 1), Variant::Null());
    for (int i = 0; i < q->FieldCount(); ++i)
        valeurs[size_t(i)] = q->Fields()[i]->IsNull() ? Variant::Null() : q->Fields()[i]->AsVariant();
    // The plan is asked for the four columns by name, whichever of them the case has changed.
    TPlanEcriture* plan = Moteur->PlanModification(*q, QStringLiteral("D,H,C,F"), TStringList());
    // The plan is dereferenced just below, so a null one must end the test here.
    ASSERT_NE(plan, nullptr);
    std::vector<TValeurInseree> lies;
    EXPECT_TRUE(Moteur->ValeursDuPlan(*plan, *q, Variant(valeurs), lies));
    // Four assigned columns and the key K that finds the row make five values.
    EXPECT_EQ(lies.size(), size_t(5));
    q->Cancel();
}

// Shortens the setting of a date field in the cases below.
void ChampBorneSQLite(TKWEQuery& q, const char* nom, TDateTime v)
{
    q.FieldByName(QString::fromLatin1(nom))->SetAsDateTime(v);
}

// The cases reach both ends of the dates, amounts and reals. For the reals they cover whole
// numbers on both sides of the exponent form, a negative zero, and digits beyond fifteen: 0.1 +
// 0.2 is 0.30000000000000004 in binary arithmetic, which a text of fifteen digits shortens to 0.3.
INSTANTIATE_TEST_SUITE_P(
    MoteurSQLite, LigneAuxBornesSQLite,
    ::testing::Values(
        CasBorneSQLite{"DateNulle", [](TKWEQuery& q) { ChampBorneSQLite(q, "D", TDateTime(0)); }},
        CasBorneSQLite{"JourZeroAvecHeure",
                       [](TKWEQuery& q) {
                           // The day zero adds nothing, so the value is the time alone: 49510
                           // seconds out of 86400, about 0.57303.
                           ChampBorneSQLite(q, "D", EncodeDate(1899, 12, 30) + EncodeTime(13, 45, 10, 0));
                           // One second, about 0.0000116 of a day, must not be lost as if the date
                           // were null.
                           ChampBorneSQLite(q, "H", EncodeDate(1899, 12, 30) + EncodeTime(0, 0, 1, 0));
                       }},
        CasBorneSQLite{"DernierJour",
                       [](TKWEQuery& q) {
                           ChampBorneSQLite(q, "D", EncodeDate(9999, 12, 31));
                           // The last second of the year 9999, where rounding up would give a year
                           // of five digits.
                           ChampBorneSQLite(q, "H", EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0));
                       }},
        // The first day a base keeps (no date before the year 100 is written).
        CasBorneSQLite{"PremierJourEtFinDeFevrier",
                       [](TKWEQuery& q) {
                           ChampBorneSQLite(q, "D", EncodeDate(100, 1, 1) + EncodeTime(0, 0, 1, 0));
                           // A leap day at its last second, where a rounding error would move to
                           // March.
                           ChampBorneSQLite(q, "H", EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 0));
                       }},
        CasBorneSQLite{"PlusGrandMontant",
                       [](TKWEQuery& q) {
                           // The amount goes into a currency column and into a real one. A double
                           // keeps 53 bits, fewer than the amount has, so both paths must round it
                           // alike.
                           q.FieldByName(QStringLiteral("C"))->SetAsCurrency(Currency::MaxValue());
                           q.FieldByName(QStringLiteral("F"))->SetAsCurrency(Currency::MaxValue());
                       }},
        CasBorneSQLite{"PlusGrandMontantJusteSousLeVide",
                       [](TKWEQuery& q) {
                           // One raw unit below the largest 64-bit value, to check that only exact
                           // limits could be treated apart.
                           q.FieldByName(QStringLiteral("C"))->SetAsCurrency(Currency::FromRaw(INT64_MAX - 1));
                           q.FieldByName(QStringLiteral("F"))->SetAsCurrency(Currency::FromRaw(INT64_MAX - 1));
                       }},
        CasBorneSQLite{"ReelEntier", [](TKWEQuery& q) { q.FieldByName(QStringLiteral("F"))->SetAsFloat(-123456789.0); }},
        CasBorneSQLite{"ReelEntierSousLaFormeExposant",
                       [](TKWEQuery& q) { q.FieldByName(QStringLiteral("F"))->SetAsFloat(99999999999999.0); }},
        CasBorneSQLite{"ReelEntierEnFormeExposant",
                       [](TKWEQuery& q) { q.FieldByName(QStringLiteral("F"))->SetAsFloat(1e15); }},
        CasBorneSQLite{"ZeroNegatif", [](TKWEQuery& q) { q.FieldByName(QStringLiteral("F"))->SetAsFloat(-0.0); }},
        CasBorneSQLite{"ReelAQuinzeChiffres",
                       [](TKWEQuery& q) { q.FieldByName(QStringLiteral("F"))->SetAsFloat(0.123456789012345); }},
        CasBorneSQLite{"ReelAuDelaDeQuinzeChiffres",
                       [](TKWEQuery& q) { q.FieldByName(QStringLiteral("F"))->SetAsFloat(0.1 + 0.2); }},
        CasBorneSQLite{"PlusPetitMontant",
                       [](TKWEQuery& q) {
                           // INT64_MIN + 1 is the opposite of INT64_MAX, so its sign can still be
                           // changed without overflow.
                           q.FieldByName(QStringLiteral("C"))->SetAsCurrency(Currency::FromRaw(INT64_MIN + 1));
                           // The smallest positive amount, in a real column.
                           q.FieldByName(QStringLiteral("F"))->SetAsCurrency(Currency::FromRaw(1));
                       }}),
    NomDuCas());

// A row the base refuses raises its error as the literal statement would, and the next row of
// the same columns is written.
TEST_F(MoteurSQLite, LigneRefuseePuisLigneSuivante)
{
    // The text key C is what causes the refusal later on.
    Executer(QStringLiteral("CREATE TABLE U (C TEXT(5), V LONG, CONSTRAINT PrimaryKey PRIMARY KEY (C))"));
    Moteur->Rafraichir();
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM U"), false);
    q->SetRequestLive(true);
    q->Open();
    // Writes the keys a0, a and a2. Their lengths differ, so a value left over from the previous
    // row would show in the final list.
    for (int i = 0; i < 3; ++i) {
        q->Append();
        q->FieldByName(QStringLiteral("C"))->SetAsString(i == 1 ? QStringLiteral("a") : QStringLiteral("a%1").arg(i));
        q->FieldByName(QStringLiteral("V"))->SetAsInteger(i);
        q->Post();
    }
    // The key a is already taken by the second row.
    q->Append();
    q->FieldByName(QStringLiteral("C"))->SetAsString(QStringLiteral("a"));
    q->FieldByName(QStringLiteral("V"))->SetAsInteger(9);
    try {
        q->Post();
        FAIL();
    } catch (const Exception& e) {
        // The words are SQLite's own, which shows that its error comes through the prepared path
        // with its text.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("UNIQUE constraint failed"))) << e.Message().toStdString();
    }
    // The refused record is still being inserted; it has to be dropped before another is begun.
    q->Cancel();
    q->Append();
    q->FieldByName(QStringLiteral("C"))->SetAsString(QStringLiteral("b"));
    q->FieldByName(QStringLiteral("V"))->SetAsInteger(10);
    q->Post();
    // The row with 9 is missing and a keeps its 1, while b was written after the failure: the
    // error did not spoil the statement for the next row.
    EXPECT_EQ(Lire(QStringLiteral("SELECT C, V FROM U ORDER BY V")), (QStringList{"a0|0", "a|1", "a2|2", "b|10"}));
}

// ---- Structure refresh ----

class RafraichissementStructure : public BaseSQLite {
protected:
    // The description the base starts from. Column lines give the table, the column, its type and
    // its size. After #INDEX come the index name, its kind (P for a primary key, U for a unique
    // index, D for the others), then pairs of a column and its direction, C for ascending or D for
    // descending. The tables created in ReproduitLesLignesDuFichier must match these lines.
    QByteArray Structure() const override
    {
        return "#STRUCTURE VERSION: 1\r\n"
               "CLIENT;CODE;VARCHAR;10;O;N;\r\n"
               "CLIENT;NOM;VARCHAR;40;O;N;\r\n"
               "CLIENT;NB;INTEGER;4;O;N;\r\n"
               "CLIENT;PETIT;SMALLINT;2;O;N;\r\n"
               "CLIENT;TAUX;FLOAT;8;O;N;\r\n"
               "CLIENT;NOTE;MEMO;0;O;N;\r\n"
               "PARAM;ID;AUTOINC;4;O;N;\r\n"
               "PARAM;V;INTEGER;4;O;N;\r\n"
               "#INDEX\r\n"
               "CLIENT;PK;P;CODE;C;\r\n"
               "CLIENT;IDX_NOM;D;NOM;C;NB;D;\r\n"
               "CLIENT;UNQ;U;TAUX;C;\r\n"
               "PARAM;;P;ID;C;\r\n"
               "#TABLES\r\nCLIENT\r\nPARAM\r\n";
    }

    // The rows of the description of both tables, one text per row, in their order.
    QStringList Description()
    {
        QStringList l;
        TKWEMemTable* s = Base->TableStruct();
        // Drops the current index of the description table before the walk through its rows.
        s->SetIndexName(QString());
        for (s->First(); !s->Eof(); s->Next())
            l << QStringLiteral("%1;%2;%3;%4;%5;%6")
                     .arg(s->FieldByName("TABLE")->AsString(), s->FieldByName("CHAMP")->AsString(),
                          s->FieldByName("TYPE")->AsString(), s->FieldByName("TAILLE")->AsString(),
                          s->FieldByName("VIDE_AUTORISE")->AsString(), s->FieldByName("NULL_INTERDIT")->AsString());
        TKWEMemTable* x = Base->TableIndex();
        for (x->First(); !x->Eof(); x->Next()) {
            QStringList v;
            // Index rows are read by position, so the text holds every field of the row, including
            // the empty ones.
            for (int i = 0; i < x->FieldCount(); ++i)
                v << x->Fields()[i]->AsString();
            l << v.join(QLatin1Char(';'));
        }
        // A refresh may add the rows in another order than the file; sorting makes the comparison
        // depend on their content alone.
        l.sort();
        return l;
    }
};

// Amount, decimal and Yes/No columns are described as numbers and Booleans: a text field over
// them would write the French text of their values.
TEST_F(RafraichissementStructure, MontantsEtOuiNonDecritsParLeurType)
{
    // One column for each declared type whose description could fall back to text.
    Executer(QStringLiteral("CREATE TABLE REGLE (R_ID LONG, R_MT CURRENCY, R_DEC DECIMAL, R_NUM NUMERIC, R_OK YESNO)"));
    Moteur->Rafraichir();
    const std::pair<const char*, TFieldType> attendus[] = {
        {"R_ID", ftInteger}, {"R_MT", ftFloat}, {"R_DEC", ftFloat}, {"R_NUM", ftFloat}, {"R_OK", ftBoolean}};
    // lu and taille are filled by the call. Starting from ftUnknown, a type that was not set
    // cannot pass for an expected one.
    for (const auto& [champ, type] : attendus) {
        TFieldType lu = ftUnknown;
        int taille = 0;
        ASSERT_TRUE(Base->RenseignerInfosChamp(QStringLiteral("REGLE"), QString::fromLatin1(champ), lu, taille)) << champ;
        // Names are compared in place of the enumeration, so that a failure can be read.
        EXPECT_EQ(FieldTypeName(lu), FieldTypeName(type)) << champ;
    }
}

// Takes the description loaded from the file's text, erases it, then has the engine rebuild it
// from real tables. Both must agree line by line.
TEST_F(RafraichissementStructure, ReproduitLesLignesDuFichier)
{
    // Taken before the tables exist, so it can come only from Structure.
    const QStringList attendu = Description();
    // Six columns of CLIENT and two of PARAM, then three indexes and one: twelve lines.
    ASSERT_EQ(attendu.size(), 12);
    Executer(QStringLiteral("CREATE TABLE CLIENT (CODE TEXT(10), NOM TEXT(40), NB LONG, PETIT SMALLINT, TAUX DOUBLE, "
                            "NOTE MEMO)"));
    Executer(QStringLiteral("CREATE INDEX PK ON CLIENT (CODE) WITH PRIMARY"));
    Executer(QStringLiteral("CREATE INDEX IDX_NOM ON CLIENT (NOM, NB DESC)"));
    Executer(QStringLiteral("CREATE UNIQUE INDEX UNQ ON CLIENT (TAUX)"));
    Executer(QStringLiteral("CREATE TABLE PARAM (ID INTEGER PRIMARY KEY AUTOINCREMENT, V LONG)"));
    // Without these removals the old lines would still be there, and the comparison would succeed
    // even if the refresh did nothing.
    Base->SupprimerStructureTable(QStringLiteral("CLIENT"));
    Base->SupprimerStructureIndex(QStringLiteral("CLIENT"));
    Base->SupprimerStructureTable(QStringLiteral("PARAM"));
    Base->SupprimerStructureIndex(QStringLiteral("PARAM"));
    // The creations raised this flag; the refresh lowers it and empties the list of modified
    // tables, which the checks below confirm.
    EXPECT_TRUE(Base->RafraichirBaseDeDonnees);
    Moteur->Rafraichir();
    EXPECT_FALSE(Base->RafraichirBaseDeDonnees);
    EXPECT_EQ(Moteur->ListeTablesModifie().Count(), 0);
    EXPECT_EQ(Description(), attendu);
}

// A counter key named with its column (the web review's temporary table) is a counter found by
// its name, as on Jet: rows appended through a table opened on it get 1, 2...; a key left unnamed
// keeps an empty name.
TEST_F(RafraichissementStructure, CompteurCleNommeAvecSaColonneTrouveParSonNom)
{
    // The key is named in the column's own definition, whereas the next table leaves it unnamed.
    Executer(QStringLiteral("CREATE TABLE TMPK (TMP_CODE COUNTER CONSTRAINT PrimaryKey PRIMARY KEY, V LONG)"));
    Executer(QStringLiteral("CREATE TABLE TMPS (ID INTEGER PRIMARY KEY AUTOINCREMENT, V LONG)"));
    Moteur->Rafraichir();
    const QStringList description = Description();
    // Only the primary keys are kept. CLIENT and PARAM come from Structure, as this test does not
    // create them; TMPS has an empty second part where TMPK has its name.
    EXPECT_EQ(description.filter(QStringLiteral(";P;")), (QStringList{QStringLiteral("CLIENT;PK;P;C;;CODE"), QStringLiteral("PARAM;;P;C;;ID"),
                                                                       QStringLiteral("TMPK;PrimaryKey;P;C;;TMP_CODE"), QStringLiteral("TMPS;;P;C;;ID")}));
    // The column is described as a counter of size 4, like PARAM.ID in the loaded text.
    EXPECT_TRUE(description.contains(QStringLiteral("TMPK;TMP_CODE;AUTOINC;4;O;N"))) << description.join(QLatin1Char('\n')).toStdString();
    // The table is opened on the key's name, which works only if the refresh recorded it.
    auto table = KWEBdd::CreerTable(Base.get(), QStringLiteral("TMPK"), QStringLiteral("PrimaryKey"), true, mcPartiel, true);
    for (int v : {7, 8}) {
        table->Append();
        table->FieldByName(QStringLiteral("V"))->SetAsInteger(v);
        table->Post();
    }
    // The values 7 and 8 were given and the numbers 1 and 2 were not: they come from the counter.
    EXPECT_EQ(Lire(QStringLiteral("SELECT TMP_CODE, V FROM TMPK ORDER BY TMP_CODE")), (QStringList{QStringLiteral("1|7"), QStringLiteral("2|8")}));
}

}   // namespace

namespace {

// Four rows for searches by key: one plain, one with a quote in it, and the key y twice.
class EnregistrementsParCle : public sqlitetest::BaseSQLite {
protected:
    void SetUp() override
    {
        BaseSQLite::SetUp();
        Executer(QStringLiteral("CREATE TABLE T (A TEXT(20), B LONG)"));
        for (const char* r : {"('x', 1)", "('O''Brien', 2)", "('y', 3)", "('y', 4)"})
            Executer(QStringLiteral("INSERT INTO T (A, B) VALUES ") + QString::fromLatin1(r));
        // No row has B = 0, so the query starts empty and gives only the columns; the engine fills
        // it during the tests.
        Table = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM T WHERE B = 0"));
    }
    std::unique_ptr<TKWEQuery> Table;
};

// Fetches several keys in one call into a reference data set made from the query and its key
// column.
TEST_F(EnregistrementsParCle, LotDeClesLiees)
{
    auto ref = Moteur->ObtenirDataSetReference(*Table, QStringLiteral("A"));
    TStringList cles;
    cles.Add(QStringLiteral("O'Brien"));
    cles.Add(QStringLiteral("x"));
    // Bound as a value, this text equals no key. Placed inside the statement, it would close the
    // quote and make the condition true for all four rows.
    cles.Add(QStringLiteral("z') OR ('1'='1"));
    Moteur->RecupererEnregistrements(*Table, ref.get(), QStringLiteral("A"), cles);
    // Two of the three keys exist; the missing one adds nothing and raises no error.
    EXPECT_EQ(ref->RecordCount(), 2);
}

// The three outcomes of a load by key: no row gives false, one row fills the query, and more than
// one is an error.
TEST_F(EnregistrementsParCle, ChargementDUnEnregistrement)
{
    EXPECT_FALSE(Moteur->ChargerEnregistrement(*Table, QStringLiteral("A"), {Variant(QStringLiteral("absent"))}));
    // The quote in the key must not need doubling by the caller.
    EXPECT_TRUE(Moteur->ChargerEnregistrement(*Table, QStringLiteral("A"), {Variant(QStringLiteral("O'Brien"))}));
    EXPECT_EQ(Table->RecordCount(), 1);
    EXPECT_EQ(Table->FieldByName(QStringLiteral("B"))->AsInteger(), 2);
    try {
        // Two rows have this key, and the engine refuses to choose between them.
        Moteur->ChargerEnregistrement(*Table, QStringLiteral("A"), {Variant(QStringLiteral("y"))});
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La requête a renvoyé plus qu'un enregistrement !"));
    }
}

// A date stored as ISO text (date, time or both, blanks around it) reaches its field as that
// date-time; on the day before the null date the time counts backwards.
struct CasDateTexteSQLite {
    std::string Nom;
    // The text placed between quotes in the INSERT, blanks included.
    QString Stocke;
    TDateTime Attendu;
};
KWE_CAS_NOMME(CasDateTexteSQLite, Nom)

class DateTexteRelueSQLite : public BaseSQLite, public ::testing::WithParamInterface<CasDateTexteSQLite> {};

// Unlike TexteDeDateSQLite, the row is written by the engine, so this also checks that a date
// given as a plain text passes through the rewriting unchanged.
TEST_P(DateTexteRelueSQLite, ValeurDuChamp)
{
    Executer(QStringLiteral("CREATE TABLE PASSAGE (CODE TEXT(10), LE DATE)"));
    Executer(QStringLiteral("INSERT INTO PASSAGE (CODE, LE) VALUES ('P1', '%1')").arg(GetParam().Stocke));
    // A value stored as a number would make the rest of the test pointless, so it stops here.
    ASSERT_EQ(Lire(QStringLiteral("SELECT typeof(LE) FROM PASSAGE")), QStringList{QStringLiteral("text")});
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM PASSAGE"));
    ASSERT_EQ(q->RecordCount(), 1);
    // The type comes from the declared column, not from the text stored in it.
    EXPECT_EQ(q->FieldByName(QStringLiteral("LE"))->DataType(), ftDateTime);
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("LE"))->AsDateTime(), GetParam().Attendu);
}

// A time without a date falls on the day zero, so 09:05:07 is 32707 seconds out of 86400, about
// 0.37855. Noon on the day before is day -1 with half a day taken off, so -1.5. The last case is
// the latest second with a year of four digits.
INSTANTIATE_TEST_SUITE_P(
    MoteurSQLite, DateTexteRelueSQLite,
    ::testing::Values(
        CasDateTexteSQLite{"DateSeule", QStringLiteral("2024-03-05"), EncodeDate(2024, 3, 5)},
        CasDateTexteSQLite{"DateEtHeure", QStringLiteral("2024-03-05 13:04:59"), EncodeDate(2024, 3, 5) + EncodeTime(13, 4, 59, 0)},
        CasDateTexteSQLite{"EntoureeDeBlancs", QStringLiteral("  2024-03-05 13:04:59 "),
                           EncodeDate(2024, 3, 5) + EncodeTime(13, 4, 59, 0)},
        CasDateTexteSQLite{"HeureSeule", QStringLiteral("09:05:07"), EncodeTime(9, 5, 7, 0)},
        CasDateTexteSQLite{"VeilleDeLaDateNulleAMidi", QStringLiteral("1899-12-29 12:00:00"), TDateTime(-1.5)},
        CasDateTexteSQLite{"DernierJour", QStringLiteral("9999-12-31 23:59:59"),
                           EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0)}),
    NomDuCas());

}   // namespace
