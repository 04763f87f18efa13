// The Jet engine on real base files: reading and writing through the logical database, new
// counters, transaction blocks, table creation and the structure refresh.
#include "data/jet/U_KWEMoteurJet.h"
#include "core/U_KWELog.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/jet/U_KWEBddJet.h"
#include "data/noyau/U_KWETable.h"
#include "platform/jet/JetBase.h"
#include "tests/data/MoteurEnregistreur.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using daltest::NomDuCas;

// Describes the two tables that SetUp creates in the file, with their fields, primary keys and
// names. The text and the CREATE TABLE statements have to be changed together, since the tests
// query the base without refreshing it first.
QByteArray StructureJet()
{
    return "#STRUCTURE VERSION: 3\r\n"
           "CLIENT;CLI_CODE;VARCHAR;10;N;O;\r\n"
           "CLIENT;CLI_NOM;VARCHAR;40;O;N;\r\n"
           "PARAM;PAR_ID;AUTOINC;4;N;O;\r\n"
           "PARAM;PAR_ACTIF;INTEGER;4;N;N;\r\n"
           "#INDEX\r\n"
           "CLIENT;PrimaryKey;P;CLI_CODE;A;\r\n"
           "PARAM;PrimaryKey;P;PAR_ID;A;\r\n"
           "#TABLES\r\n"
           "CLIENT\r\nPARAM\r\n";
}

// Rows of the file read by a connection of its own, as another process would see them.
int CompterAilleurs(const QString& fichier, const char* sql)
{
    // Opened read-only, so a count can neither change the base nor create a missing file. A query
    // that cannot be prepared or gives no row returns -1, which differs from a count of 0.
    sqlite3* db = nullptr;
    sqlite3_open_v2(fichier.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The text order of the base's columns, for a reader that does not load the Jet functions.
    sqlite3_create_collation(db, "JET", SQLITE_UTF8, nullptr, [](void*, int la, const void* a, int lb, const void* b) {
        // SQLite passes lengths because the texts need not end with a zero byte. Ignoring case
        // here lets this reader use the indexes and comparisons of the base's text columns.
        return QString::fromUtf8(static_cast<const char*>(a), la)
            .compare(QString::fromUtf8(static_cast<const char*>(b), lb), Qt::CaseInsensitive);
    });
    sqlite3_stmt* st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    // The statement is finalized first, because sqlite3_close refuses to close a connection that
    // still has one. Finalizing a null statement does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// Every test starts from a new file with clients C1 Dupont and C2 Martin and an empty PARAM,
// opened through the logical database. Checks on stored rows mostly go through CompterAilleurs, so
// they see what has been committed.
class MoteurJet : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnregistrerMoteurJet();
        Fichier = QDir(Dossier.path()).filePath(QStringLiteral("D_TEST.MDB"));
        KWEBddJet::CreerFichierBase(Fichier);
        {
            // The inner block lets go of this direct connection before the logical base opens the
            // same file.
            auto b = TJetBase::Ouvrir(Fichier);
            b->Executer(QStringLiteral("CREATE TABLE CLIENT (CLI_CODE TEXT(10) NOT NULL, CLI_NOM TEXT(40), "
                                       "CONSTRAINT PrimaryKey PRIMARY KEY (CLI_CODE))"));
            b->Executer(QStringLiteral("CREATE TABLE PARAM (PAR_ID COUNTER, PAR_ACTIF LONG, "
                                       "CONSTRAINT PrimaryKey PRIMARY KEY (PAR_ID))"));
            b->Executer(QStringLiteral("INSERT INTO CLIENT VALUES ('C1', 'Dupont'), ('C2', 'Martin')"));
        }
        kwetest::WriteFile(QDir(Dossier.path()).filePath(QStringLiteral("DB_TEST.STRUCT")), StructureJet());
        // Name, structure folder and engine are given before Open, which needs them to find
        // DB_TEST.STRUCT and the Jet file.
        Base = std::make_unique<TKWEDataBase>();
        Base->SetName(QStringLiteral("BaseJet"));
        Base->SetDatabaseName(QStringLiteral("DB_TEST"));
        Base->SetRepertoireStructure(Dossier.path());
        Base->CreerMoteur(tmkJet, Fichier);
        Base->Open();
    }
    // Closes the base before the temporary folder is removed with the test object.
    void TearDown() override { Base.reset(); }

    // Returns a query that is not open yet, so the caller may still set its key fields or run it
    // as a statement.
    std::unique_ptr<TKWEQuery> Requete(const QString& sql, bool live = false)
    {
        auto q = std::make_unique<TKWEQuery>();
        q->SetDataBase(Base.get());
        q->SetSQL(sql);
        if (live)
            q->SetRequestLive(true);
        return q;
    }
    // The reference cast throws std::bad_cast if the base runs on another engine.
    TKWEMoteurJet& Moteur() { return dynamic_cast<TKWEMoteurJet&>(*Base->Moteur()); }

    QTemporaryDir Dossier;
    QString Fichier;
    std::unique_ptr<TKWEDataBase> Base;
};

TEST_F(MoteurJet, LectureEtEcrituresDUneRequeteLive)
{
    EXPECT_EQ(Moteur().NomMoteur(), QStringLiteral("Jet"));
    // The double quotes enclose a text, as Jet SQL allows, and the lower case 'dupont' must find
    // the stored 'Dupont'.
    auto q = Requete(QStringLiteral("SELECT * FROM CLIENT WHERE CLI_NOM = \"dupont\""), true);
    q->Open();   // text equality ignores case
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName("CLI_CODE")->AsString(), QStringLiteral("C1"));
    q->Edit();
    q->FieldByName("CLI_NOM")->SetAsString(QStringLiteral("Durand"));
    q->Post();
    q->Append();
    q->FieldByName("CLI_CODE")->SetAsString(QStringLiteral("C3"));
    // The apostrophe has to reach the file as part of the value without ending the text early.
    q->FieldByName("CLI_NOM")->SetAsString(QStringLiteral("O'Neil"));
    q->Post();
    // Counts the edited row and the added one: Durand and O'Neil.
    EXPECT_EQ(CompterAilleurs(Fichier, "SELECT COUNT(*) FROM CLIENT WHERE CLI_NOM IN ('Durand', 'O''Neil')"), 2);
    // The current row is the one just posted, C3. Two clients plus one added minus this one leaves
    // 2.
    q->Delete();
    EXPECT_EQ(CompterAilleurs(Fichier, "SELECT COUNT(*) FROM CLIENT"), 2);
}

TEST_F(MoteurJet, LeCompteurLuEstCeluiDeLaLigneInseree)
{
    auto live = Requete(QStringLiteral("SELECT * FROM PARAM"), true);
    live->Open();
    live->Append();
    live->FieldByName("PAR_ACTIF")->SetAsInteger(1);
    live->Post();
    // The first row of the empty table gets counter 1, readable in the dataset straight after
    // Post.
    EXPECT_EQ(live->FieldByName("PAR_ID")->AsInteger(), 1);
    // Raises the table's maximum to 9, so that a row inserted with 5 can be told from the maximum.
    Base->Executer(QStringLiteral("INSERT INTO PARAM (PAR_ID, PAR_ACTIF) VALUES (9, 2)"));
    // A row whose counter is below the table's maximum: the value given back is its own, not the
    // maximum that a read after the insert would answer.
    auto ins = Requete(QStringLiteral("INSERT INTO PARAM (PAR_ID, PAR_ACTIF) VALUES (5, 3)"));
    EXPECT_EQ(ins->ExecSQLInsert(true), 5);
}

TEST_F(MoteurJet, UnBlocEstUneTransaction)
{
    // The second connection still counts 2 clients while the block is open and 3 once it has
    // ended, so the insert became visible at the commit.
    Base->DebutBlocTransactionnel(true);
    auto q = Requete(QStringLiteral("INSERT INTO CLIENT (CLI_CODE, CLI_NOM) VALUES ('B1', 'Bloc')"));
    q->ExecSQL();
    EXPECT_EQ(CompterAilleurs(Fichier, "SELECT COUNT(*) FROM CLIENT"), 2);   // not yet committed
    Base->FinBlocTransactionnel();
    EXPECT_EQ(CompterAilleurs(Fichier, "SELECT COUNT(*) FROM CLIENT"), 3);

    Base->DebutBlocTransactionnel(true);
    // Empties the table inside the block; the cancellation must bring back all three clients.
    Requete(QStringLiteral("DELETE * FROM CLIENT"))->ExecSQL();
    // Asking for a new block while one is open is refused, and the open one stays usable: it is
    // cancelled normally just below.
    EXPECT_THROW(Base->DebutBlocTransactionnel(true), TKWEDALException);
    Base->AnnulerBlocTransactionnel();
    EXPECT_FALSE(Moteur().BlocTransactionnelActif());
    EXPECT_EQ(CompterAilleurs(Fichier, "SELECT COUNT(*) FROM CLIENT"), 3);   // rolled back
}

// Inside a block the new counters are read back on the block's own transaction, by a live
// query's insertion and by an insert asking for its counter; nothing reaches the file before the
// end of the block, and an abandoned block leaves nothing.
TEST_F(MoteurJet, CompteurLuDansUnBloc)
{
    // The cancelled pass runs first. The second pass expects counter 1 again, so the cancellation
    // must have undone the numbering along with the rows.
    for (const bool valider : {false, true}) {
        SCOPED_TRACE(valider ? "bloc validé" : "bloc annulé");
        Base->DebutBlocTransactionnel(false);
        auto live = Requete(QStringLiteral("SELECT * FROM PARAM"), true);
        live->Open();
        live->Append();
        live->FieldByName("PAR_ACTIF")->SetAsInteger(1);
        live->Post();
        const int premier = live->FieldByName("PAR_ID")->AsInteger();
        EXPECT_EQ(premier, 1);
        auto ins = Requete(QStringLiteral("INSERT INTO PARAM (PAR_ACTIF) VALUES (2)"));
        // The live insertion and the counted insert share one numbering: 1 for the first, 2 for
        // the second.
        EXPECT_EQ(ins->ExecSQLInsert(true), premier + 1);
        // The key read back names the row just written, in the same transaction.
        auto relue = Requete(QStringLiteral("SELECT PAR_ACTIF FROM PARAM WHERE PAR_ID = %1").arg(premier + 1));
        relue->Open();
        ASSERT_EQ(relue->RecordCount(), 1);
        EXPECT_EQ(relue->FieldByName("PAR_ACTIF")->AsInteger(), 2);
        relue->Close();
        live->Close();
        // Seen from outside, the table is still empty although both inserts have been read back
        // inside the block.
        EXPECT_EQ(CompterAilleurs(Fichier, "SELECT COUNT(*) FROM PARAM"), 0);
        if (valider)
            Base->FinBlocTransactionnel();
        else
            Base->AnnulerBlocTransactionnel();
        EXPECT_FALSE(Moteur().BlocTransactionnelActif());
        // The committed pass leaves rows 1 and 2; the cancelled pass leaves none.
        EXPECT_EQ(CompterAilleurs(Fichier, "SELECT COUNT(*) FROM PARAM WHERE PAR_ID IN (1, 2)"), valider ? 2 : 0);
    }
}

// A row goes through the prepared INSERT of its columns, or, while a trace runs, as a literal
// statement: both store the same values with the same storage classes.
struct CasLigneJet {
    std::string Nom;
    // Fills the fields of a row already in insert or edit state. The same function serves both
    // roads, so a difference in the result comes from the road taken.
    std::function<void(TKWEQuery&)> Remplir;
};
KWE_CAS_NOMME(CasLigneJet, Nom)

class LigneAjouteeJet : public MoteurJet, public ::testing::WithParamInterface<CasLigneJet> {
protected:
    // Adds one row through a live query. Trace chooses the road: true for the literal statement,
    // false for the prepared one. The row is then read back from the file.
    QStringList Ajouter(const QString& Table, bool Trace)
    {
        auto q = Requete(QStringLiteral("SELECT * FROM ") + Table, true);
        q->Open();
        daltest::PosterUneLigne(*q, Trace, GetParam().Remplir);
        return LireLigneJet(Table);
    }
    // Every column of the row(s) of Table as "type:value".
    QStringList LireLigneJet(const QString& Table)
    {
        // typeof shows the storage class and quote the exact value, so -42 stored as an integer
        // reads "integer:-42" and a null reads "null:NULL". Comparing these texts catches an
        // integer stored as a real or a text, which a comparison of field values could miss.
        QStringList colonnes;
        for (const char* c : {"T", "N", "F", "D", "B", "M", "C", "S"})
            colonnes << QStringLiteral("typeof(%1) || ':' || quote(%1)").arg(QLatin1String(c));
        // Read on the base file itself, without the logical base and its field conversions.
        auto b = TJetBase::Ouvrir(Fichier);
        const TJetResultat r = b->Lire(QStringLiteral("SELECT %1 FROM %2").arg(colonnes.join(QStringLiteral(" & '|' & ")), Table));
        QStringList lignes;
        for (const QVariantList& l : r.Lignes)
            lignes << l.value(0).toString();
        return lignes;
    }
};

TEST_P(LigneAjouteeJet, MemesValeursQueLOrdreLitteral)
{
    // One table per road, with the same columns, so each receives exactly one row and neither sees
    // the other's.
    for (const char* t : {"LITTERAL", "PREPARE"})
        Base->Executer(QStringLiteral("CREATE TABLE %1 (T TEXT(20), N LONG, F DOUBLE, D DATETIME, B YESNO, M MEMO, C CURRENCY, S SHORT)")
                           .arg(QLatin1String(t)));
    const QStringList litteral = Ajouter(QStringLiteral("LITTERAL"), true);
    const QStringList prepare = Ajouter(QStringLiteral("PREPARE"), false);
    // Guards the comparison: two empty lists would also be equal.
    ASSERT_EQ(prepare.size(), 1);
    EXPECT_EQ(prepare, litteral);
}

// The same rows written over an existing one by Edit / Post: the prepared UPDATE of the changed
// columns stores what the literal statement stores.
class LigneModifieeJet : public LigneAjouteeJet {
protected:
    // Starts from a row whose columns all hold a value, so that a cleared or unchanged column
    // shows clearly in the result. Returns the row as it is stored after the update.
    QStringList Modifier(const QString& Table, bool Trace)
    {
        Base->Executer(QStringLiteral("INSERT INTO %1 (K, T, N, F, D, B, M, C, S) VALUES (1, 'avant', 7, 1.5, #03/02/2004#, TRUE, 'memo', 12.5, 3)")
                           .arg(Table));
        auto q = Requete(QStringLiteral("SELECT * FROM ") + Table, true);
        // The key is named before Open, so the UPDATE can address the row by K.
        q->SetChampsClePrimaire(QStringLiteral("K"));
        q->Open();
        daltest::ModifierUneLigne(*q, Trace, GetParam().Remplir);
        return LireLigneJet(Table);
    }
};

TEST_P(LigneModifieeJet, MemesValeursQueLOrdreLitteral)
{
    // K is added to the columns of the insertion test as the primary key. It stays out of the text
    // compared, since LireLigneJet does not list it.
    for (const char* t : {"LITTERAL", "PREPARE"})
        Base->Executer(QStringLiteral("CREATE TABLE %1 (K LONG, T TEXT(20), N LONG, F DOUBLE, D DATETIME, B YESNO, M MEMO, "
                                      "C CURRENCY, S SHORT, CONSTRAINT PrimaryKey PRIMARY KEY (K))")
                           .arg(QLatin1String(t)));
    const QStringList litteral = Modifier(QStringLiteral("LITTERAL"), true);
    const QStringList prepare = Modifier(QStringLiteral("PREPARE"), false);
    ASSERT_EQ(prepare.size(), 1);
    EXPECT_EQ(prepare, litteral);
}

// The rows are shared by the insertion and the update suites, so a case added here is run on both.
std::vector<CasLigneJet> LignesEcritesJet()
{
    return {
        CasLigneJet{"TextesEtEntiers",
                    [](TKWEQuery& q) {
                        // Holds a single apostrophe and a doubled one: the literal road has to
                        // escape both, and the prepared road must store them unchanged.
                        q.FieldByName(QStringLiteral("T"))->SetAsString(QStringLiteral("O'Neil ''x"));
                        q.FieldByName(QStringLiteral("N"))->SetAsInteger(-42);
                        q.FieldByName(QStringLiteral("B"))->SetAsBoolean(false);
                        q.FieldByName(QStringLiteral("M"))->SetAsString(QStringLiteral("ligne 1\r\nligne 2"));
                    }},
        CasLigneJet{"ReelArrondiCommeSonTexte",
                    [](TKWEQuery& q) {
                        // Two thirds has no finite decimal form. The literal statement stores the
                        // number read back from its text, and the prepared one must store that
                        // same number, not the full double.
                        q.FieldByName(QStringLiteral("F"))->SetAsFloat(2.0 / 3.0);
                        q.FieldByName(QStringLiteral("B"))->SetAsBoolean(true);
                    }},
        CasLigneJet{"DateHeureEtVrai",
                    [](TKWEQuery& q) {
                        // Day and time together: the day is the whole part of the stored number
                        // and the time its fraction.
                        q.FieldByName(QStringLiteral("D"))->SetAsDateTime(EncodeDate(2024, 3, 5) + EncodeTime(10, 30, 15, 0));
                        q.FieldByName(QStringLiteral("B"))->SetAsBoolean(true);
                    }},
        CasLigneJet{"DateSeuleEtFaux",
                    [](TKWEQuery& q) {
                        q.FieldByName(QStringLiteral("D"))->SetAsDateTime(EncodeDate(1999, 12, 31));
                        q.FieldByName(QStringLiteral("B"))->SetAsBoolean(false);
                        // The word "null" as a text must stay a text and not turn into a null
                        // value.
                        q.FieldByName(QStringLiteral("T"))->SetAsString(QStringLiteral("null"));
                    }},
        // A YESNO column holds no null: each row gives B.
        CasLigneJet{"DateNulleEtTexteVide",
                    [](TKWEQuery& q) {
                        // Day zero, 30/12/1899, and an empty text are the two values most easily
                        // confused with a missing one; both roads must treat them alike.
                        q.FieldByName(QStringLiteral("D"))->SetAsDateTime(TDateTime(0));
                        q.FieldByName(QStringLiteral("T"))->SetAsString(QString());
                        q.FieldByName(QStringLiteral("B"))->SetAsBoolean(true);
                    }},
        CasLigneJet{"HeureSeule",
                    [](TKWEQuery& q) {
                        // A time without a day is a fraction below 1: 08:05 is 485 minutes of
                        // 1440, about 0.3368.
                        q.FieldByName(QStringLiteral("D"))->SetAsDateTime(EncodeTime(8, 5, 0, 0));
                        q.FieldByName(QStringLiteral("B"))->SetAsBoolean(false);
                    }},
        CasLigneJet{"MontantEtPetitEntier",
                    [](TKWEQuery& q) {
                        // The raw number counts ten-thousandths, so -1234567 is the amount
                        // -123.4567.
                        q.FieldByName(QStringLiteral("C"))->SetAsCurrency(Currency::FromRaw(-1234567));
                        // The smallest value of a 16-bit integer.
                        q.FieldByName(QStringLiteral("S"))->SetAsInteger(-32768);
                        q.FieldByName(QStringLiteral("B"))->SetAsBoolean(true);
                    }},
        CasLigneJet{"ToutEffaceSaufLeBooleen",
                    [](TKWEQuery& q) {
                        // On an update this replaces stored values with nulls; on an insertion the
                        // columns never had any.
                        for (const char* c : {"T", "N", "F", "D", "M", "C", "S"})
                            q.FieldByName(QString::fromLatin1(c))->Clear();
                        q.FieldByName(QStringLiteral("B"))->SetAsBoolean(false);
                    }},
        // A Yes/No column takes a Null and stores it as No, on either road.
        CasLigneJet{"BooleenEfface",
                    [](TKWEQuery& q) {
                        q.FieldByName(QStringLiteral("T"))->SetAsString(QStringLiteral("oui-non"));
                        q.FieldByName(QStringLiteral("B"))->Clear();
                    }},
    };
}

// The same rows go through both suites, and the case name identifies each one in the results.
INSTANTIATE_TEST_SUITE_P(MoteurJet, LigneAjouteeJet, ::testing::ValuesIn(LignesEcritesJet()), NomDuCas());
INSTANTIATE_TEST_SUITE_P(MoteurJet, LigneModifieeJet, ::testing::ValuesIn(LignesEcritesJet()), NomDuCas());

// Dates and amounts on the edges of their ranges, written by Append / Post and by Edit / Post:
// the prepared statement stores what the literal statement stores.
struct CasBorneJet {
    std::string Nom;
    std::function<void(TKWEQuery&)> Remplir;
};
KWE_CAS_NOMME(CasBorneJet, Nom)

class LigneAuxBornesJet : public MoteurJet, public ::testing::WithParamInterface<CasBorneJet> {
protected:
    // The row of Table after an insert (Modification false) or an update of the row K = 1.
    QStringList Ecrire(const QString& Table, bool Trace, bool Modification)
    {
        // An update needs a row to change, so one is written first with values other than those
        // the cases set.
        if (Modification)
            Base->Executer(QStringLiteral("INSERT INTO %1 (K, D, C, F) VALUES (1, #03/02/2004#, 1, 2.5)").arg(Table));
        auto q = Requete(QStringLiteral("SELECT * FROM ") + Table, true);
        q->SetChampsClePrimaire(QStringLiteral("K"));
        q->Open();
        if (Modification)
            q->Edit();
        else
            q->Append();
        // The insertion takes key 1, and the update gives the key the value it already has, so
        // both address the row K = 1.
        q->FieldByName(QStringLiteral("K"))->SetAsInteger(1);
        GetParam().Remplir(*q);
        // A value the base refuses (an amount it cannot give back), by its message without the
        // statement, which names the table.
        try {
            daltest::PosterAvecTrace(*q, Trace);
        } catch (const std::exception& e) {
            const QString refus = QString::fromUtf8(e.what());
            // Keeps the text before the last " : ", because the statement after it holds a table
            // name that differs between the two roads. The refusal is returned as one line, so the
            // size check still holds and two refusals can be compared like two rows.
            return {refus.left(refus.lastIndexOf(QStringLiteral(" : ")))};
        }
        auto b = TJetBase::Ouvrir(Fichier);
        // Gives class and value of D, C and F in one text, with "|" between the columns.
        const TJetResultat r = b->Lire(QStringLiteral("SELECT typeof(D) & ':' & quote(D) & '|' & typeof(C) & ':' & quote(C) "
                                                      "& '|' & typeof(F) & ':' & quote(F) FROM %1")
                                           .arg(Table));
        QStringList lignes;
        for (const QVariantList& l : r.Lignes)
            lignes << l.value(0).toString();
        return lignes;
    }
};

// The largest and smallest amounts, whose floats read back beyond the currency's range, are
// refused alike, naming the column, when a row is added.
TEST_P(LigneAuxBornesJet, MemesValeursQueLOrdreLitteral)
{
    for (const bool modification : {false, true}) {
        SCOPED_TRACE(modification ? "UPDATE" : "INSERT");
        // Each case makes four tables, one for each pairing of road and operation, so no row of
        // the insertion pass is met by the update pass.
        const QString suffixe = modification ? QStringLiteral("_M") : QStringLiteral("_A");
        for (const char* t : {"BORNE_LITTERAL", "BORNE_PREPARE"})
            Base->Executer(QStringLiteral("CREATE TABLE %1%2 (K LONG, D DATETIME, C CURRENCY, F DOUBLE, "
                                          "CONSTRAINT PrimaryKey PRIMARY KEY (K))")
                               .arg(QLatin1String(t), suffixe));
        const QStringList litteral = Ecrire(QStringLiteral("BORNE_LITTERAL") + suffixe, true, modification);
        const QStringList prepare = Ecrire(QStringLiteral("BORNE_PREPARE") + suffixe, false, modification);
        ASSERT_EQ(prepare.size(), 1);
        EXPECT_EQ(prepare, litteral);
        const QString nom = QString::fromStdString(GetParam().Nom);
        // The refusal text is required for the insertion of the extreme amounts. For the update
        // the test asks just that both roads agree.
        if (!modification && (nom.startsWith(QStringLiteral("PlusGrand")) || nom.startsWith(QStringLiteral("PlusPetit"))))
            EXPECT_TRUE(litteral.value(0).startsWith(QStringLiteral("Le champ \"C\" ne peut pas recevoir cette valeur")))
                << litteral.value(0).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    MoteurJet, LigneAuxBornesJet,
    ::testing::Values(
        CasBorneJet{"DateNulle", [](TKWEQuery& q) { q.FieldByName(QStringLiteral("D"))->SetAsDateTime(TDateTime(0)); }},
        CasBorneJet{"JourZeroAvecHeure",
                    [](TKWEQuery& q) {
                        // Day zero with a time is stored as a bare fraction, here 49510 seconds of
                        // 86400, about 0.573, so it must not be taken for an empty date.
                        q.FieldByName(QStringLiteral("D"))->SetAsDateTime(EncodeDate(1899, 12, 30) + EncodeTime(13, 45, 10, 0));
                    }},
        CasBorneJet{"DernierJour",
                    [](TKWEQuery& q) {
                        // The last second of the year 9999, the upper end of the dates written by
                        // these cases.
                        q.FieldByName(QStringLiteral("D"))->SetAsDateTime(EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0));
                    }},
        // The first day a base keeps (no date before the year 100 is written).
        CasBorneJet{"PremierJourAvecHeure",
                    [](TKWEQuery& q) {
                        q.FieldByName(QStringLiteral("D"))->SetAsDateTime(EncodeDate(100, 1, 1) + EncodeTime(0, 0, 1, 0));
                    }},
        CasBorneJet{"VeilleDuJourZeroAMidi",
                    [](TKWEQuery& q) {
                        q.FieldByName(QStringLiteral("D"))->SetAsDateTime(EncodeDate(1899, 12, 29) + EncodeTime(12, 0, 0, 0));
                    }},
        CasBorneJet{"PlusGrandMontant",
                    [](TKWEQuery& q) {
                        // The same amount also goes into the floating-point column F, which takes
                        // it through the currency setter.
                        q.FieldByName(QStringLiteral("C"))->SetAsCurrency(Currency::MaxValue());
                        q.FieldByName(QStringLiteral("F"))->SetAsCurrency(Currency::MaxValue());
                    }},
        CasBorneJet{"PlusGrandMontantJusteSousLeVide",
                    [](TKWEQuery& q) { q.FieldByName(QStringLiteral("C"))->SetAsCurrency(Currency::FromRaw(INT64_MAX - 1)); }},
        CasBorneJet{"PlusPetitMontant",
                    [](TKWEQuery& q) { q.FieldByName(QStringLiteral("C"))->SetAsCurrency(Currency::FromRaw(INT64_MIN + 1)); }},
        CasBorneJet{"MontantsAuxQuatreDecimales",
                    [](TKWEQuery& q) {
                        // The smallest amount below zero, -0.0001, in the last of the four
                        // decimals.
                        q.FieldByName(QStringLiteral("C"))->SetAsCurrency(Currency::FromRaw(-1));
                        // In binary 0.1 + 0.2 is slightly more than 0.3, so the digits kept by the
                        // literal text decide what the prepared road must store.
                        q.FieldByName(QStringLiteral("F"))->SetAsFloat(0.1 + 0.2);
                    }},
        CasBorneJet{"MontantExactLePlusGrand",
                    [](TKWEQuery& q) {
                        // A double holds every whole number up to 2 to the power 53, so this raw
                        // value, 9007199254740991, is still exact as a floating-point integer; the
                        // amount is 900719925474.0991.
                        q.FieldByName(QStringLiteral("C"))->SetAsCurrency(Currency::FromRaw((int64_t(1) << 53) - 1));
                    }}),
    NomDuCas());

// A table whose key is its counter keeps its key once its structure is read back from the file,
// whichever way the key was declared.
struct CasCleCompteur {
    // The statements run in order. A case may need several, as when the key is added after the
    // table.
    std::string Nom;
    std::vector<const char*> Ordres;
};
KWE_CAS_NOMME(CasCleCompteur, Nom)

class CleCompteur : public MoteurJet, public ::testing::WithParamInterface<CasCleCompteur> {};

TEST_P(CleCompteur, DecriteApresRafraichissement)
{
    for (const char* ordre : GetParam().Ordres)
        Requete(QString::fromUtf8(ordre))->ExecSQL();
    // The key fields and the index name are asked for after the refresh, so they come from what
    // the file says about the table and not from the statement's text.
    Moteur().Rafraichir();
    EXPECT_EQ(Base->ObtenirChampsClePrimaire(QStringLiteral("COMPTEUR")), QStringLiteral("CPT_ID"));
    EXPECT_EQ(Base->ObtenirIndexClePrimaire(QStringLiteral("COMPTEUR")), QStringLiteral("PK_CPT"));
    // The counter still numbers the rows.
    EXPECT_EQ(Base->Executer(QStringLiteral("INSERT INTO COMPTEUR (CPT_LIB) VALUES ('a')")), 1);
    // The first numbered row gets 1 whichever form declared the key.
    EXPECT_EQ(CompterAilleurs(Fichier, "SELECT MAX(CPT_ID) FROM COMPTEUR"), 1);
}

// Four ways to give the same table the same key: on the column, on the table, with bracketed names
// and AUTOINCREMENT, and by a later ALTER TABLE. Each must read back as key CPT_ID under the name
// PK_CPT.
INSTANTIATE_TEST_SUITE_P(
    MoteurJet, CleCompteur,
    ::testing::Values(
        CasCleCompteur{"ContrainteDeColonne",
                       {"CREATE TABLE COMPTEUR (CPT_ID COUNTER CONSTRAINT PK_CPT PRIMARY KEY, CPT_LIB TEXT(20))"}},
        CasCleCompteur{"ContrainteDeTable",
                       {"CREATE TABLE COMPTEUR (CPT_ID COUNTER, CPT_LIB TEXT(20), CONSTRAINT PK_CPT PRIMARY KEY (CPT_ID))"}},
        CasCleCompteur{"AutoIncrementEntreCrochets",
                       {"CREATE TABLE COMPTEUR ([CPT_ID] AUTOINCREMENT, [CPT_LIB] TEXT(20), CONSTRAINT [PK_CPT] PRIMARY KEY ([CPT_ID]))"}},
        CasCleCompteur{"ContrainteAjoutee",
                       {"CREATE TABLE COMPTEUR (CPT_ID COUNTER, CPT_LIB TEXT(20))",
                        "ALTER TABLE COMPTEUR ADD CONSTRAINT PK_CPT PRIMARY KEY (CPT_ID)"}}),
    NomDuCas());

struct CasType {
    std::string Nom;
    TFieldType Type;
    int Taille;
    // A null pointer sends the case to the branch that expects an exception.
    const char* Attendu;   // null: refused
};
KWE_CAS_NOMME(CasType, Nom)

class TypesJet : public ::testing::TestWithParam<CasType> {};

TEST_P(TypesJet, TypeDeColonne)
{
    const CasType& c = GetParam();
    if (!c.Attendu) {
        try {
            TKWEMoteurJet::TypeChampJet(c.Type, c.Taille);
            FAIL();
        } catch (const TKWEDALException& e) {
            // The message repeats the case name, so a refused case has to be named exactly as the
            // engine names its type: "Currency", "Time", "WideString".
            EXPECT_EQ(e.Message(), QStringLiteral("%1 n'est pas un DataType connue !").arg(QString::fromStdString(c.Nom)));
        }
        return;
    }
    EXPECT_EQ(TKWEMoteurJet::TypeChampJet(c.Type, c.Taille), QString::fromLatin1(c.Attendu));
}

// A size of 0 leaves the parentheses out and another size is written: ftInteger gives LONG for 0
// and LONG(4) for 4. The cases with nullptr are the types the engine refuses to turn into a
// column.
INSTANTIATE_TEST_SUITE_P(MoteurJet, TypesJet,
                         ::testing::Values(CasType{"Texte", ftString, 20, "VARCHAR(20)"},
                                           CasType{"EntierSansTaille", ftInteger, 0, "LONG"},
                                           CasType{"EntierAvecTaille", ftInteger, 4, "LONG(4)"},
                                           CasType{"Word", ftWord, 0, "BYTE"},
                                           CasType{"Booleen", ftBoolean, 0, "YESNO"},
                                           CasType{"DateHeure", ftDateTime, 0, "TIMESTAMP"},
                                           CasType{"Compteur", ftAutoInc, 0, "AUTOINCREMENT"},
                                           CasType{"Currency", ftCurrency, 0, nullptr},
                                           CasType{"Time", ftTime, 0, nullptr},
                                           CasType{"WideString", ftWideString, 10, nullptr}),
                         NomDuCas());

TEST_F(MoteurJet, CreationDeTableEtRafraichissementDeLaStructure)
{
    // The query serves as a description and is never opened. STOCK is taken from its SQL, and the
    // columns and indexes from its definitions.
    auto source = Requete(QStringLiteral("SELECT * FROM STOCK"));
    source->FieldDefs().Add(QStringLiteral("STK_CODE"), ftString, 12, true);
    source->FieldDefs().Add(QStringLiteral("STK_QTE"), ftInteger, 0);
    source->FieldDefs().Add(QStringLiteral("STK_ACTIF"), ftBoolean, 0);
    source->IndexDefs().Add(QStringLiteral("PK_STOCK"), QStringLiteral("STK_CODE"), ixPrimary);
    source->IndexDefs().Add(QStringLiteral("IX_QTE"), QStringLiteral("STK_QTE"), 0);
    Moteur().CreerTable(true, source.get(), nullptr);
    // Creating the table leaves the structure waiting for a refresh: the flag is raised and one
    // table is listed. Rafraichir then lowers the flag.
    EXPECT_TRUE(Base->RafraichirBaseDeDonnees);
    EXPECT_EQ(Moteur().ListeTablesModifie().Count(), 1);
    Moteur().Rafraichir();
    EXPECT_FALSE(Base->RafraichirBaseDeDonnees);
    EXPECT_TRUE(Base->StructureChampExiste(QStringLiteral("STK_QTE"), QStringLiteral("STOCK")));
    TFieldType type = ftUnknown;
    int taille = 0;
    // ASSERT, because type and taille would keep their starting values if the field were not
    // found.
    ASSERT_TRUE(Base->RenseignerInfosChamp(QStringLiteral("STOCK"), QStringLiteral("STK_CODE"), type, taille));
    EXPECT_EQ(type, ftString);
    EXPECT_EQ(taille, 12);
    EXPECT_EQ(Base->ObtenirChampsClePrimaire(QStringLiteral("STOCK")), QStringLiteral("STK_CODE"));

    // The file enforces what was created: the declared size and the primary key.
    EXPECT_EQ(Base->Executer(QStringLiteral("INSERT INTO STOCK (STK_CODE, STK_QTE) VALUES ('A', 1)")), 1);
    // 'a' collides with 'A', since text keys ignore case; Executer reports the refusal as -1
    // instead of throwing.
    EXPECT_EQ(Base->Executer(QStringLiteral("INSERT INTO STOCK (STK_CODE, STK_QTE) VALUES ('a', 2)")), -1);
    // Thirteen letters for a column of twelve: the value is refused, not cut.
    EXPECT_EQ(Base->Executer(QStringLiteral("INSERT INTO STOCK (STK_CODE) VALUES ('ABCDEFGHIJKLM')")), -1);

    try {
        // With false as first argument, an existing table is an error and is not replaced.
        Moteur().CreerTable(false, source.get(), nullptr);
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Table: \"STOCK\" existe déjà !"));
    }
    Moteur().DetruireTable(*source);
    // Looks in SQLite's own catalogue, so the table must be gone from the file and not merely from
    // the description.
    EXPECT_EQ(CompterAilleurs(Fichier, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'STOCK'"), 0);
    Moteur().DetruireTable(*source);   // a missing table is no error
}

// A table with an amount column is described (as a decimal) and opens as a table dataset, and
// the tables after it are described too.
TEST_F(MoteurJet, TableAvecMontantDecriteEtOuverte)
{
    // The table with the amount comes first in creation order, and SUIVANTE shows that describing
    // the amount did not stop the refresh before the next table.
    Requete(QStringLiteral("CREATE TABLE MONTANT (MT_ID LONG, MT_VAL CURRENCY, CONSTRAINT PrimaryKey PRIMARY KEY (MT_ID))"))->ExecSQL();
    Requete(QStringLiteral("CREATE TABLE SUIVANTE (SV_ID LONG)"))->ExecSQL();
    Requete(QStringLiteral("INSERT INTO MONTANT (MT_ID, MT_VAL) VALUES (1, 12.3456)"))->ExecSQL();
    Moteur().Rafraichir();
    // An empty list means that no table was left undescribed after the refresh.
    EXPECT_EQ(Moteur().ListeTablesModifie().Count(), 0);
    EXPECT_TRUE(Base->StructureChampExiste(QStringLiteral("SV_ID"), QStringLiteral("SUIVANTE")));
    TFieldType type = ftUnknown;
    int taille = 0;
    ASSERT_TRUE(Base->RenseignerInfosChamp(QStringLiteral("MONTANT"), QStringLiteral("MT_VAL"), type, taille));
    // The amount column is described with the floating-point field type, although it was declared
    // CURRENCY.
    EXPECT_EQ(type, ftFloat);
    // Opened by its name as a table dataset, which relies on the description read by the refresh.
    TKWETable t;
    t.SetDataBase(Base.get());
    t.SetTableName(QStringLiteral("MONTANT"));
    t.Open();
    ASSERT_EQ(t.RecordCount(), 1);
    // All four decimals come back, shown with a decimal comma.
    EXPECT_EQ(t.FieldByName(QStringLiteral("MT_VAL"))->AsString(), QStringLiteral("12,3456"));
}

TEST_F(MoteurJet, RequeteParametreeLieSesValeurs)
{
    TKWEQueryInfos infos;
    infos.Chaine = QStringLiteral("UPDATE CLIENT SET CLI_NOM = :NOM WHERE CLI_CODE = :CODE");
    // Pasted into the statement, this value would close the text and add a condition that is true
    // for every row. Bound as a parameter, it is stored whole as a name.
    infos.ChampsValeurs = {{QStringLiteral("NOM"), Variant(QStringLiteral("x' OR '1'='1"))},
                           {QStringLiteral("CODE"), Variant(QStringLiteral("C2"))}};
    Moteur().EnvoyerRequeteParametree(infos);
    // The doubled apostrophes are the SQL writing of the stored ones. One row has the value, and
    // Dupont is unchanged, so the WHERE on C2 did its work.
    EXPECT_EQ(CompterAilleurs(Fichier, "SELECT COUNT(*) FROM CLIENT WHERE CLI_NOM = 'x'' OR ''1''=''1'"), 1);
    EXPECT_EQ(CompterAilleurs(Fichier, "SELECT COUNT(*) FROM CLIENT WHERE CLI_NOM = 'Dupont'"), 1);
}

TEST_F(MoteurJet, OrdresDeStructure)
{
    try {
        // A TEXT column needs its size; the statement must be refused before a table is made. The
        // message is compared by its beginning only.
        Requete(QStringLiteral("CREATE TABLE SANS (A TEXT, B LONG)"))->ExecSQL();
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Il faut indiquer la taille du champ TEXT.")));
    }
    // The space between TEXT and its size is accepted. The statement also puts CLIENT on the list
    // of tables to describe again, without a call from the test.
    Requete(QStringLiteral("ALTER TABLE CLIENT ADD COLUMN CLI_VILLE TEXT (30)"))->ExecSQL();
    EXPECT_EQ(Moteur().ListeTablesModifie().Count(), 1);
    Moteur().Rafraichir();
    EXPECT_TRUE(Base->StructureChampExiste(QStringLiteral("CLI_VILLE"), QStringLiteral("CLIENT")));
    // A statement of a kind the engine does not handle is refused with an exception.
    EXPECT_THROW(Requete(QStringLiteral("GRANT ALL"))->ExecSQL(), TKWEDALException);
    Requete(QStringLiteral("DROP TABLE CLIENT"))->ExecSQL();
    EXPECT_EQ(CompterAilleurs(Fichier, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'CLIENT'"), 0);
}

// Two processes write to one file at once: no row is lost, the file stays sound, and each
// writer is given back the counter of its own rows, never one of the other writer's.
TEST_F(MoteurJet, DeuxProcessusEcriventEnMemeTemps)
{
    // Closed before the fork because an SQLite connection must not be carried into a child
    // process; each child opens its own base.
    Base->Close();
    constexpr int kLignes = 60;
    pid_t fils[2];
    for (int p = 0; p < 2; ++p) {
        fils[p] = ::fork();
        ASSERT_GE(fils[p], 0);
        if (fils[p] == 0) {
            // Counts the rows whose counter led back to another value. The child reports the
            // number as its exit status, capped at 100, and leaves by _exit so that it does not go
            // on into the test runner.
            int fautes = 0;
            try {
                TKWEDataBase base;
                base.SetDatabaseName(QStringLiteral("DB_TEST"));
                base.SetRepertoireStructure(Dossier.path());
                base.CreerMoteur(tmkJet, Fichier);
                base.Open();
                for (int i = 0; i < kLignes; ++i) {
                    TKWEQuery q;
                    q.SetDataBase(&base);
                    // The two writers use separate ranges, 0 to 59 and 1000 to 1059, so a value
                    // tells which process wrote the row.
                    q.SetSQL(QStringLiteral("INSERT INTO PARAM (PAR_ACTIF) VALUES (%1)").arg(p * 1000 + i));
                    const int id = q.ExecSQLInsert(true);
                    TKWEQuery l;
                    l.SetDataBase(&base);
                    l.SetSQL(QStringLiteral("SELECT PAR_ACTIF FROM PARAM WHERE PAR_ID = %1").arg(id));
                    l.Open();
                    // The row under the returned counter must hold the value just written. A
                    // counter belonging to the other writer would give a value from the other
                    // range.
                    if (l.RecordCount() != 1 || l.FieldByName(QStringLiteral("PAR_ACTIF"))->AsInteger() != p * 1000 + i)
                        ++fautes;
                }
            } catch (...) {
                // An exception counts as a failure of the whole child and must not escape into the
                // copied test.
                fautes = 100;
            }
            ::_exit(fautes > 100 ? 100 : fautes);
        }
    }
    // Both children are waited for before the file is counted. The first check catches an end by
    // signal, the second a fault reported by the child.
    for (pid_t f : fils) {
        int etat = -1;
        ::waitpid(f, &etat, 0);
        EXPECT_TRUE(WIFEXITED(etat));
        EXPECT_EQ(WEXITSTATUS(etat), 0);
    }
    // Twice 60 rows, and as many distinct values: none lost and none written twice.
    EXPECT_EQ(CompterAilleurs(Fichier, "SELECT COUNT(*) FROM PARAM"), 2 * kLignes);
    EXPECT_EQ(CompterAilleurs(Fichier, "SELECT COUNT(DISTINCT PAR_ACTIF) FROM PARAM"), 2 * kLignes);
    // SQLite's own integrity check answers the single row 'ok' when it finds no damage.
    EXPECT_EQ(CompterAilleurs(Fichier, "SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
}

// A query reads its rows one by one into the dataset, each value in its storage class; a query
// with an expression column reads them whole first (the expression's type needs them all). A
// value stored in any class, in a column of any type, reaches its field the same way on both.
struct CasLectureJet {
    std::string Nom;
    // Goes unchanged into the CREATE TABLE, so it may carry more than the type, as "YESNO NULL"
    // does to let the second row hold a null.
    QString TypeJet;    // the column's declared type
    QString Litteral;   // the stored value, as SQLite writes it (no Jet translation)
    // The value is no value of its field (a text that is no number or date): both reads fail
    // alike, naming the column, rather than read it as 0 or 30/12/1899.
    bool Illisible = false;
};
KWE_CAS_NOMME(CasLectureJet, Nom)

class LectureLigneAJet : public MoteurJet, public ::testing::WithParamInterface<CasLectureJet> {};

TEST_P(LectureLigneAJet, MemesChampsQueLaLectureEntiere)
{
    const CasLectureJet& c = GetParam();
    Base->Executer(QStringLiteral("CREATE TABLE LU (K LONG, V %1)").arg(c.TypeJet));
    {
        // Written as it is, past the checks of the columns' types: a value of another class is
        // what a file written before its number columns held to their type may keep.
        auto b = TJetBase::Ouvrir(Fichier);
        // The columns hold their type through CHECK constraints. These are suspended for this
        // insertion, then put back in force on the same connection.
        b->ExecuterSQLite(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
        b->ExecuterSQLite(QStringLiteral("INSERT INTO LU (K, V) VALUES (1, %1), (2, NULL)").arg(c.Litteral));
        b->ExecuterSQLite(QStringLiteral("PRAGMA ignore_check_constraints = OFF"));
    }
    auto parLigne = Requete(QStringLiteral("SELECT K, V FROM LU ORDER BY K"));
    // The added constant column is an expression, which makes the engine read the result whole;
    // the other query has none and reads row by row.
    auto entiere = Requete(QStringLiteral("SELECT K, V, 0 AS EXPRESSION_LUE FROM LU ORDER BY K"));
    QString refus[2];
    for (int i = 0; i < 2; ++i)
        try {
            (i == 0 ? parLigne : entiere)->Open();
        } catch (const std::exception& e) {
            // An open that succeeds leaves its text empty, so comparing the two texts checks both
            // that the queries agree on failing and that they give the same message.
            refus[i] = QString::fromUtf8(e.what());
        }
    EXPECT_EQ(refus[0], refus[1]);
    if (c.Illisible) {
        EXPECT_TRUE(refus[0].startsWith(QStringLiteral("Erreur de conversion pour le champ \"V\""))) << refus[0].toStdString();
        return;
    }
    // Past this point a refusal is an unexpected failure, since the case was not marked
    // unreadable.
    ASSERT_TRUE(refus[0].isEmpty()) << refus[0].toStdString();
    ASSERT_EQ(parLigne->RecordCount(), 2);
    ASSERT_EQ(entiere->RecordCount(), 2);
    TField* a = parLigne->FieldByName(QStringLiteral("V"));
    TField* b = entiere->FieldByName(QStringLiteral("V"));
    EXPECT_EQ(a->DataType(), b->DataType());
    for (int ligne = 1; ligne <= 2; ++ligne) {
        SCOPED_TRACE(ligne);
        EXPECT_EQ(parLigne->FieldByName(QStringLiteral("K"))->AsInteger(), ligne);
        EXPECT_EQ(entiere->FieldByName(QStringLiteral("K"))->AsInteger(), ligne);
        // The index of the variant is compared before its value, so the same number held in two
        // different types is reported as a difference.
        EXPECT_EQ(a->GetData().index(), b->GetData().index());
        EXPECT_TRUE(a->GetData() == b->GetData()) << a->AsString().toStdString() << " / " << b->AsString().toStdString();
        // Row 1 carries the case's value and row 2 the null inserted with it, which must stay a
        // null on both reads.
        EXPECT_EQ(a->IsNull(), ligne == 2);
        parLigne->Next();
        entiere->Next();
    }
}

// The first cases store values of the column's own class, often at the limits: 922337203685477 is
// the largest whole amount, as 2 to the power 63 minus 1, divided by 10000, gives
// 922337203685477.5807. Among the mismatched ones only '12a' in a LONG and a text in a DATETIME
// must fail; the others must open and read the same on both roads.
INSTANTIATE_TEST_SUITE_P(
    MoteurJet, LectureLigneAJet,
    ::testing::Values(CasLectureJet{"TexteAvecBlancs", QStringLiteral("TEXT(20)"), QStringLiteral("'Dupont  '")},
                      CasLectureJet{"TexteAccentue", QStringLiteral("TEXT(20)"), QStringLiteral("'Élève ç€'")},
                      CasLectureJet{"TexteVide", QStringLiteral("TEXT(20)"), QStringLiteral("''")},
                      CasLectureJet{"Memo", QStringLiteral("MEMO"), QStringLiteral("'ligne 1' || char(13, 10) || 'ligne 2'")},
                      CasLectureJet{"EntierLongMax", QStringLiteral("LONG"), QStringLiteral("2147483647")},
                      CasLectureJet{"EntierCourtMin", QStringLiteral("SHORT"), QStringLiteral("-32768")},
                      CasLectureJet{"Octet", QStringLiteral("BYTE"), QStringLiteral("255")},
                      CasLectureJet{"OuiNonVrai", QStringLiteral("YESNO NULL"), QStringLiteral("-1")},
                      CasLectureJet{"OuiNonFaux", QStringLiteral("YESNO NULL"), QStringLiteral("0")},
                      CasLectureJet{"MontantEntierLePlusGrand", QStringLiteral("CURRENCY"), QStringLiteral("922337203685477")},
                      CasLectureJet{"MontantDecimal", QStringLiteral("CURRENCY"), QStringLiteral("-12.3456")},
                      CasLectureJet{"MontantPlusPetitQueLUnite", QStringLiteral("CURRENCY"), QStringLiteral("0.0001")},
                      CasLectureJet{"Reel", QStringLiteral("DOUBLE"), QStringLiteral("0.1")},
                      CasLectureJet{"ReelEntier", QStringLiteral("DOUBLE"), QStringLiteral("3")},
                      CasLectureJet{"DateNulle", QStringLiteral("DATETIME"), QStringLiteral("0")},
                      CasLectureJet{"VeilleDeLaDateNulleAMidi", QStringLiteral("DATETIME"), QStringLiteral("-1.5")},
                      CasLectureJet{"DernierJourAvecHeure", QStringLiteral("DATETIME"), QStringLiteral("2958465.99998843")},
                      CasLectureJet{"DateEntiere", QStringLiteral("DATETIME"), QStringLiteral("45000")},
                      CasLectureJet{"Binaire", QStringLiteral("LONGBINARY"), QStringLiteral("X'00FF10'")},
                      // Values of another class than their column's type.
                      CasLectureJet{"TexteDansUnEntier", QStringLiteral("LONG"), QStringLiteral("'12a'"), true},
                      CasLectureJet{"ReelDansUnEntier", QStringLiteral("LONG"), QStringLiteral("2.5")},
                      CasLectureJet{"ReelDansUnOuiNon", QStringLiteral("YESNO NULL"), QStringLiteral("0.4")},
                      CasLectureJet{"TexteDansUneDate", QStringLiteral("DATETIME"), QStringLiteral("'2024-01-01'"), true},
                      CasLectureJet{"TexteDansUnMontant", QStringLiteral("CURRENCY"), QStringLiteral("'1,5'")},
                      CasLectureJet{"BinaireDansUnTexte", QStringLiteral("TEXT(20)"), QStringLiteral("X'41'")},
                      CasLectureJet{"TexteDansUnBinaire", QStringLiteral("LONGBINARY"), QStringLiteral("'abc'")}),
    NomDuCas());

// A Yes/No column of a file written by hand (or by an older version) holding texts: Jet's Yes/No
// texts read as such, another as No (and logged); the table opens whole, by the row and whole
// reads alike, where such a text made the whole table unreadable.
TEST_F(MoteurJet, OuiNonIllisibleNeFermePasLaTable)
{
    Base->Executer(QStringLiteral("CREATE TABLE LU (K LONG, V YESNO NULL)"));
    {
        auto b = TJetBase::Ouvrir(Fichier);
        // The check constraints are lifted for the insertion, because the file would otherwise
        // refuse texts in a Yes/No column.
        b->ExecuterSQLite(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
        b->ExecuterSQLite(QStringLiteral("INSERT INTO LU (K, V) VALUES (1, 'abc'), (2, -1), (3, ' Yes '), (4, 'false'), "
                                         "(5, '2024-01-03')"));
        b->ExecuterSQLite(QStringLiteral("PRAGMA ignore_check_constraints = OFF"));
    }
    auto parLigne = Requete(QStringLiteral("SELECT K, V FROM LU ORDER BY K"));
    auto entiere = Requete(QStringLiteral("SELECT K, V, 0 AS EXPRESSION_LUE FROM LU ORDER BY K"));
    // Both ways of reading go through the same loop and must give the same list.
    for (TKWEQuery* q : {parLigne.get(), entiere.get()}) {
        ASSERT_NO_THROW(q->Open());
        QStringList lu;
        for (q->First(); !q->Eof(); q->Next()) {
            TField* v = q->FieldByName(QStringLiteral("V"));
            // A null would appear as "illisible", so the expected list also proves that an unknown
            // text becomes No and not a null.
            lu << (v->IsNull() ? QStringLiteral("illisible") : v->AsBoolean() ? QStringLiteral("oui") : QStringLiteral("non"));
        }
        // In key order: 'abc' is No, -1 is Yes, ' Yes ' is Yes in spite of its blanks, 'false' is
        // No, and the date text is No.
        EXPECT_EQ(lu.join(u','), QStringLiteral("non,oui,oui,non,non"));
    }
}

}   // namespace
