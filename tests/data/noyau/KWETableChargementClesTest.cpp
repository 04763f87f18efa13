// A table read in part loads its keys first: on both file engines the records come in the order
// of the key index (integers, texts in the French collation, a key of two fields), an empty table
// and a table of one row open as such, two empty keys give the in-memory index's error, and
// records edited, inserted and deleted after such an opening read back as written, from the
// table and from the base.
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/jet/U_KWEBddJet.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "platform/jet/JetBase.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/data/noyau/TableSurMoteur.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <sqlite3.h>

// Named: the tests of a folder are compiled together.
namespace kwetablecles {

// ENT: an integer key; TXT: a text key; CMP: a key of two fields; DBL: an integer key declared
// without NOT NULL; CPT: a counter key.
QByteArray Structure()
{
    return "#STRUCTURE VERSION: 1\r\n"
           "ENT;ENT_ID;INTEGER;4;N;O;\r\n"
           "ENT;ENT_LIB;VARCHAR;20;O;N;\r\n"
           "TXT;TXT_CODE;VARCHAR;10;N;O;\r\n"
           "TXT;TXT_LIB;VARCHAR;20;O;N;\r\n"
           "CMP;CMP_A;INTEGER;4;N;O;\r\n"
           "CMP;CMP_B;VARCHAR;10;N;O;\r\n"
           "CMP;CMP_LIB;VARCHAR;20;O;N;\r\n"
           "DBL;DBL_ID;INTEGER;4;O;O;\r\n"
           "DBL;DBL_LIB;VARCHAR;20;O;N;\r\n"
           "CPT;CPT_ID;AUTOINC;4;N;O;\r\n"
           "CPT;CPT_LIB;VARCHAR;20;O;N;\r\n"
           "MIX;MIX_CODE;VARCHAR;10;N;O;\r\n"
           "MIX;MIX_NOTE;MEMO;0;O;N;\r\n"
           "MIX;MIX_LIB;MEMO;0;O;N;\r\n"
           "#INDEX\r\n"
           "ENT;PrimaryKey;P;ENT_ID;A;\r\n"
           "TXT;PrimaryKey;P;TXT_CODE;A;\r\n"
           "CMP;PrimaryKey;P;CMP_A;A;CMP_B;A;\r\n"
           "DBL;PrimaryKey;P;DBL_ID;A;\r\n"
           "CPT;PrimaryKey;P;CPT_ID;A;\r\n"
           "MIX;PrimaryKey;P;MIX_CODE;A;\r\n"
           "#TABLES\r\nENT\r\nTXT\r\nCMP\r\nDBL\r\nCPT\r\nMIX\r\n";
}

const char* const KTables[] = {
    "CREATE TABLE ENT (ENT_ID LONG NOT NULL, ENT_LIB TEXT(20), CONSTRAINT PrimaryKey PRIMARY KEY (ENT_ID))",
    "CREATE TABLE TXT (TXT_CODE TEXT(10) NOT NULL, TXT_LIB TEXT(20), CONSTRAINT PrimaryKey PRIMARY KEY (TXT_CODE))",
    "CREATE TABLE CMP (CMP_A LONG NOT NULL, CMP_B TEXT(10) NOT NULL, CMP_LIB TEXT(20), "
    "CONSTRAINT PrimaryKey PRIMARY KEY (CMP_A, CMP_B))",
    "CREATE TABLE DBL (DBL_ID LONG, DBL_LIB TEXT(20), CONSTRAINT PrimaryKey PRIMARY KEY (DBL_ID))",
    "CREATE TABLE CPT (CPT_ID COUNTER, CPT_LIB TEXT(20), CONSTRAINT PrimaryKey PRIMARY KEY (CPT_ID))",
};

enum class Moteur { Jet, SQLite };

const char* NomMoteur(Moteur M) { return M == Moteur::Jet ? "Jet" : "SQLite"; }
void PrintTo(Moteur M, std::ostream* Os) { *Os << NomMoteur(M); }

// A base of the engine with the tables above, empty.
class Base {
public:
    explicit Base(Moteur M) : FMoteur(M)
    {
        TKWEEtatDAL::Instance().Demarrer();
        kwetest::WriteFile(QDir(Dossier.path()).filePath(QStringLiteral("DB_CLES.STRUCT")), Structure());
        if (M == Moteur::Jet) {
            Fichier = QDir(Dossier.path()).filePath(QStringLiteral("D_CLES.MDB"));
            KWEBddJet::CreerFichierBase(Fichier);
        } else
            Fichier = QDir(Dossier.path()).filePath(QStringLiteral("CLES.DB"));
        Principale = std::make_unique<TKWEDataBase>();
        Principale->SetName(QStringLiteral("DB_CLES"));
        Principale->SetDatabaseName(QStringLiteral("DB_CLES"));
        Principale->SetRepertoireStructure(Dossier.path());
        Principale->SetNomFichierStruct(QStringLiteral("DB_CLES.STRUCT"));
        Principale->CreerMoteur(M == Moteur::Jet ? tmkJet : tmkSQLite, Fichier);
        Principale->Open();
        for (const char* t : KTables)
            Executer(QString::fromLatin1(t));
    }
    ~Base()
    {
        Principale.reset();
        TKWEEtatDAL::Instance().Arreter();
    }
    void Executer(const QString& Sql) { KWEBdd::CreerRequete(Principale.get(), Sql, false)->ExecSQL(); }
    std::unique_ptr<TKWETable> Ouvrir(const QString& Table, TKWEModeChargement Mode = mcPartiel)
    {
        return kwetest::OuvrirTableHorsCache(*Principale, Table, Mode);
    }
    // One text per row of the query, its columns joined by "|" (a null as "-").
    QStringList Lignes(const QString& Sql)
    {
        auto q = KWEBdd::CreerRequete(Principale.get(), Sql);
        QStringList l;
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList c;
            for (int i = 0; i < q->FieldCount(); ++i)
                c << (q->Fields()[i]->IsNull() ? QStringLiteral("-") : q->Fields()[i]->AsString());
            l << c.join(QLatin1Char('|'));
        }
        return l;
    }

    QTemporaryDir Dossier;
    QString Fichier;
    std::unique_ptr<TKWEDataBase> Principale;

private:
    Moteur FMoteur;
};

// The table's records from the first to the last, each as its fields joined by "|" (a null as
// "-"): reading the fields not loaded completes the records.
QStringList Enregistrements(TKWETable& T)
{
    QStringList l;
    for (T.First(); !T.Eof(); T.Next()) {
        QStringList c;
        for (int i = 0; i < T.FieldCount(); ++i)
            c << (T.Fields()[i]->IsNull() ? QStringLiteral("-") : T.Fields()[i]->AsString());
        l << c.join(QLatin1Char('|'));
    }
    return l;
}

// ---- Order of the keys loaded ----

struct CasOrdre {
    std::string Nom;
    Moteur M;
    QString Table;
    QStringList Insertions;   // the VALUES of each row, in the order the base receives them
    QStringList Attendus;     // the records, in the order of the key
};
KWE_CAS_NOMME(CasOrdre, Nom)

class OrdreDesCles : public ::testing::TestWithParam<CasOrdre> {};

// The table read in part holds the rows in the key's order, each completed with its own values,
// as the same table read in full does; going to the last row and back finds the same ends.
TEST_P(OrdreDesCles, EnregistrementsDansLOrdreDeLaCle)
{
    const CasOrdre& c = GetParam();
    Base b(c.M);
    for (const QString& v : c.Insertions)
        b.Executer(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(c.Table, v));
    auto t = b.Ouvrir(c.Table);
    EXPECT_EQ(t->RecordCount(), c.Attendus.size());
    EXPECT_EQ(Enregistrements(*t), c.Attendus);
    if (c.Attendus.isEmpty()) {
        EXPECT_TRUE(t->Bof() && t->Eof());
    } else {
        t->Last();
        EXPECT_EQ(t->Fields()[t->FieldCount() - 1]->AsString(), c.Attendus.last().section(QLatin1Char('|'), -1));
    }
    auto complete = b.Ouvrir(c.Table, mcComplet);
    EXPECT_EQ(Enregistrements(*complete), c.Attendus);
}

std::vector<CasOrdre> CasOrdres()
{
    std::vector<CasOrdre> cas;
    for (Moteur m : {Moteur::Jet, Moteur::SQLite}) {
        const QString suffixe = QString::fromLatin1(NomMoteur(m));
        const auto ajouter = [&](const char* nom, const char* table, QStringList ins, QStringList att) {
            cas.push_back({std::string(nom) + suffixe.toStdString(), m, QString::fromLatin1(table), std::move(ins), std::move(att)});
        };
        ajouter("TableVide", "ENT", {}, {});
        ajouter("UneLigne", "ENT", {QStringLiteral("42, 'quarante-deux'")}, {QStringLiteral("42|quarante-deux")});
        ajouter("EntiersEnDesordre", "ENT",
                {QStringLiteral("5, 'cinq'"), QStringLiteral("-3, 'moins trois'"), QStringLiteral("12, 'douze'"),
                 QStringLiteral("0, 'zéro'")},
                {QStringLiteral("-3|moins trois"), QStringLiteral("0|zéro"), QStringLiteral("5|cinq"), QStringLiteral("12|douze")});
        // French collation: accents after the letter's plain form, lower case before upper case
        // (Jet's text keys ignore case: "dupont" would repeat "Dupont" there).
        QStringList textes{QStringLiteral("'Martin', 'm'"), QStringLiteral("'Dupont', 'D'"), QStringLiteral("'Émile', 'e'"),
                           QStringLiteral("'Zoé', 'z'"), QStringLiteral("'abc', 'a'")};
        QStringList ordre{QStringLiteral("abc|a"), QStringLiteral("Dupont|D"), QStringLiteral("Émile|e"),
                          QStringLiteral("Martin|m"), QStringLiteral("Zoé|z")};
        if (m == Moteur::SQLite) {
            textes.insert(3, QStringLiteral("'dupont', 'd'"));
            ordre.insert(1, QStringLiteral("dupont|d"));
        }
        ajouter("TextesEnCollationFrancaise", "TXT", textes, ordre);
        ajouter("CleDeDeuxChamps", "CMP",
                {QStringLiteral("2, 'b', 'deux b'"), QStringLiteral("1, 'z', 'un z'"), QStringLiteral("2, 'a', 'deux a'"),
                 QStringLiteral("1, 'a', 'un a'")},
                {QStringLiteral("1|a|un a"), QStringLiteral("1|z|un z"), QStringLiteral("2|a|deux a"), QStringLiteral("2|b|deux b")});
    }
    return cas;
}

INSTANTIATE_TEST_SUITE_P(Cas, OrdreDesCles, ::testing::ValuesIn(CasOrdres()), kwetest::NomDuCas());

// ---- Text keys with trailing blanks ----

class ClesAvecBlancsFinaux : public ::testing::TestWithParam<Moteur> {};

// Keys that differ by their trailing blanks or tabs are distinct rows of the base: the table read
// in part gives each record its own row's values, as the table read in full does, walked
// forwards and backwards; a record found by its exact key is edited in its own row.
TEST_P(ClesAvecBlancsFinaux, ChaqueCleAvecSaLigneCommeEnComplet)
{
    Base b(GetParam());
    for (const char* v : {"'401', 'a'", "'401 ', 'b'", "'512 ', 'c'", "'600\t', 'd'", "'600 \t ', 'e'", "'700', 'f'"})
        b.Executer(QStringLiteral("INSERT INTO TXT VALUES (%1)").arg(QString::fromUtf8(v)));
    const QStringList attendus{QStringLiteral("401|a"), QStringLiteral("401 |b"), QStringLiteral("512 |c"),
                               QStringLiteral("600\t|d"), QStringLiteral("600 \t |e"), QStringLiteral("700|f")};
    EXPECT_EQ(Enregistrements(*b.Ouvrir(QStringLiteral("TXT"), mcComplet)), attendus);
    EXPECT_EQ(Enregistrements(*b.Ouvrir(QStringLiteral("TXT"))), attendus);
    auto arriere = b.Ouvrir(QStringLiteral("TXT"));
    QStringList lus;
    for (arriere->Last(); !arriere->Bof(); arriere->Prior())
        lus.prepend(arriere->Fields()[0]->AsString() + QLatin1Char('|') + arriere->Fields()[1]->AsString());
    EXPECT_EQ(lus, attendus);
    auto t = b.Ouvrir(QStringLiteral("TXT"));
    ASSERT_TRUE(t->FindKey({Variant(QStringLiteral("401 "))}));
    t->Edit();
    t->FieldByName(QStringLiteral("TXT_LIB"))->SetAsString(QStringLiteral("b2"));
    t->Post();
    EXPECT_EQ(b.Lignes(QStringLiteral("SELECT TXT_LIB FROM TXT WHERE TXT_CODE IN ('401', '401 ') ORDER BY TXT_LIB")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b2")}));
}

INSTANTIATE_TEST_SUITE_P(Moteurs, ClesAvecBlancsFinaux, ::testing::Values(Moteur::Jet, Moteur::SQLite),
                         [](const ::testing::TestParamInfo<Moteur>& i) { return std::string(NomMoteur(i.param)); });

// Keys "a   " and "a" in one table: each is edited then deleted through a table read in full and
// one read in part, found by its key, by Locate, under a filter or by walking the table; the
// table keeps the key as stored and the base and the table agree.
struct CasCleBlancs {
    std::string Nom;
    Moteur M;
    TKWEModeChargement Mode;
    QString Cle;
    int Acces;   // 0 FindKey, 1 Locate, 2 filter, 3 walking the table
};
KWE_CAS_NOMME(CasCleBlancs, Nom)

class CleBlancsModifieeSupprimee : public ::testing::TestWithParam<CasCleBlancs> {};

// The rows of TXT as the file holds them, "code|libellé", in the order of the labels.
QStringList LignesDuFichier(const QString& Fichier)
{
    sqlite3* c = nullptr;
    QStringList l;
    if (sqlite3_open_v2(QFile::encodeName(Fichier).constData(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(c, "SELECT TXT_CODE || '|' || TXT_LIB FROM TXT ORDER BY TXT_LIB COLLATE BINARY", -1, &st, nullptr)
            == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                l << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(c);
    return l;
}

TEST_P(CleBlancsModifieeSupprimee, CommeStockee)
{
    const CasCleBlancs& c = GetParam();
    Base b(c.M);
    b.Executer(QStringLiteral("INSERT INTO TXT VALUES ('a   ', 'blancs')"));
    b.Executer(QStringLiteral("INSERT INTO TXT VALUES ('a', 'nue')"));
    b.Executer(QStringLiteral("INSERT INTO TXT VALUES ('b', 'autre')"));
    const QString autre = c.Cle == u"a" ? QStringLiteral("a   ") : QStringLiteral("a");
    const QString libAutre = c.Cle == u"a" ? QStringLiteral("blancs") : QStringLiteral("nue");
    auto t = b.Ouvrir(QStringLiteral("TXT"), c.Mode);
    const auto trouver = [&] {
        switch (c.Acces) {
        case 0: return t->FindKey({Variant(c.Cle)});
        case 1: return t->Locate(QStringLiteral("TXT_CODE"), Variant(c.Cle), {});
        case 2:
            t->SetFilter(QStringLiteral("TXT_CODE = '%1'").arg(c.Cle));
            t->SetFiltered(true);
            t->First();
            return !t->Eof();
        default:
            for (t->First(); !t->Eof(); t->Next())
                if (t->FieldByName(QStringLiteral("TXT_CODE"))->AsString() == c.Cle)
                    return true;
            return false;
        }
    };
    ASSERT_TRUE(trouver());
    ASSERT_EQ(t->FieldByName(QStringLiteral("TXT_CODE"))->AsString(), c.Cle);
    t->Edit();
    t->FieldByName(QStringLiteral("TXT_LIB"))->SetAsString(QStringLiteral("modifiee"));
    ASSERT_NO_THROW(t->Post());
    EXPECT_EQ(t->FieldByName(QStringLiteral("TXT_CODE"))->AsString(), c.Cle);
    QStringList apresModif{QStringLiteral("b|autre"), autre + u'|' + libAutre, c.Cle + QStringLiteral("|modifiee")};
    std::sort(apresModif.begin(), apresModif.end(),
              [](const QString& x, const QString& y) { return x.section(u'|', 1) < y.section(u'|', 1); });
    EXPECT_EQ(LignesDuFichier(b.Fichier), apresModif);
    if (c.Acces == 2)
        t->SetFiltered(false);
    ASSERT_TRUE(trouver());
    ASSERT_NO_THROW(t->Delete());
    if (c.Acces == 2)
        t->SetFiltered(false);
    QStringList apresSuppression{QStringLiteral("b|autre"), autre + u'|' + libAutre};
    std::sort(apresSuppression.begin(), apresSuppression.end(),
              [](const QString& x, const QString& y) { return x.section(u'|', 1) < y.section(u'|', 1); });
    EXPECT_EQ(LignesDuFichier(b.Fichier), apresSuppression);
    QStringList restants;
    for (t->First(); !t->Eof(); t->Next())
        restants << t->FieldByName(QStringLiteral("TXT_CODE"))->AsString();
    restants.sort();
    EXPECT_EQ(restants, (QStringList{c.Cle == u"a" ? QStringLiteral("a   ") : QStringLiteral("a"), QStringLiteral("b")}));
}

std::vector<CasCleBlancs> CasClesBlancs()
{
    std::vector<CasCleBlancs> cas;
    const char* acces[] = {"FindKey", "Locate", "Filtre", "Parcours"};
    for (Moteur m : {Moteur::Jet, Moteur::SQLite})
        for (TKWEModeChargement mode : {mcComplet, mcPartiel})
            for (const QString& cle : {QStringLiteral("a   "), QStringLiteral("a")})
                for (int a = 0; a < 4; ++a)
                    cas.push_back({std::string(NomMoteur(m)) + (mode == mcComplet ? "Complet" : "Partiel")
                                       + (cle == u"a" ? "CleNue" : "CleABlancs") + acces[a],
                                   m, mode, cle, a});
    return cas;
}

INSTANTIATE_TEST_SUITE_P(Cas, CleBlancsModifieeSupprimee, ::testing::ValuesIn(CasClesBlancs()), kwetest::NomDuCas());

// ---- Fields of another type than their columns ----

class ChampsDAutreType : public ::testing::TestWithParam<Moteur> {};

// The structure file gives a column another type than the base declares (a memo over a float
// column, a memo over a date column holding texts another program wrote): the table read in
// part, forwards and backwards, gives each record the values the table read in full gives, in
// the first batch and in the later ones.
TEST_P(ChampsDAutreType, CommeEnComplet)
{
    Base b(GetParam());
    sqlite3* c = GetParam() == Moteur::Jet ? TJetBase::Ouvrir(b.Fichier)->Connexion()
                                           : dynamic_cast<TKWEMoteurSQLite*>(b.Principale->Moteur())->Connexion();
    // Made by another program, past the engine (which would read the structure back from it):
    // memos in the structure file over a float and a date column.
    if (GetParam() == Moteur::Jet)
        TJetBase::Ouvrir(b.Fichier)->Executer(QStringLiteral("CREATE TABLE MIX (MIX_CODE TEXT(10) NOT NULL, MIX_NOTE DOUBLE, "
                                                             "MIX_LIB DATETIME, CONSTRAINT PrimaryKey PRIMARY KEY (MIX_CODE))"));
    else
        ASSERT_EQ(sqlite3_exec(c, "CREATE TABLE MIX (MIX_CODE TEXT NOT NULL PRIMARY KEY, MIX_NOTE DOUBLE, MIX_LIB DATETIME)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    sqlite3_exec(c, "PRAGMA ignore_check_constraints = ON", nullptr, nullptr, nullptr);
    sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 1; i <= 120; ++i) {
        const QByteArray sql = QStringLiteral("INSERT INTO MIX VALUES ('C%1', %2, 'libellé %1')")
                                   .arg(i, 3, 10, QLatin1Char('0'))
                                   .arg(i % 2 ? QStringLiteral("-9.22337203685478e+18") : QStringLiteral("0.1"))
                                   .toUtf8();
        ASSERT_EQ(sqlite3_exec(c, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(c, "PRAGMA ignore_check_constraints = OFF", nullptr, nullptr, nullptr);
    const QStringList complete = Enregistrements(*b.Ouvrir(QStringLiteral("MIX"), mcComplet));
    ASSERT_EQ(complete.size(), 120);
    // Each engine's text of the float (its own digits), and the text as written.
    EXPECT_TRUE(complete[2].startsWith(QStringLiteral("C003|-9")) && complete[2].endsWith(QStringLiteral("|libellé 003")))
        << complete[2].toStdString();
    EXPECT_EQ(Enregistrements(*b.Ouvrir(QStringLiteral("MIX"))), complete);
    auto arriere = b.Ouvrir(QStringLiteral("MIX"));
    QStringList lus;
    for (arriere->Last(); !arriere->Bof(); arriere->Prior()) {
        QStringList l;
        for (int i = 0; i < arriere->FieldCount(); ++i)
            l << arriere->Fields()[i]->AsString();
        lus.prepend(l.join(QLatin1Char('|')));
    }
    EXPECT_EQ(lus, complete);
}

INSTANTIATE_TEST_SUITE_P(Moteurs, ChampsDAutreType, ::testing::Values(Moteur::Jet, Moteur::SQLite),
                         [](const ::testing::TestParamInfo<Moteur>& i) { return std::string(NomMoteur(i.param)); });

// ---- Keys the base holds twice ----

// Two empty keys, which a Jet file written before its key columns refused Null may hold, cannot
// both enter the unique key index: the opening fails with the index's error; a plain query still
// reads every row. (SQLite gives an empty integer key the next counter value.)
TEST(ClesEnDouble, DeuxClesVidesRefuseesAvecLErreurDeLIndex)
{
    Base b(Moteur::Jet);
    for (const char* declencheur : {"KWECle_DBL_Ajout", "KWECle_DBL_Modif"})
        TJetBase::Ouvrir(b.Fichier)->ExecuterSQLite(QStringLiteral("DROP TRIGGER \"%1\"").arg(QLatin1String(declencheur)));
    for (const char* v : {"NULL, 'a'", "3, 'b'", "NULL, 'c'"})
        b.Executer(QStringLiteral("INSERT INTO DBL VALUES (%1)").arg(QString::fromUtf8(v)));
    auto t = std::make_unique<TKWETable>();
    t->SetDataBase(b.Principale.get());
    t->SetTableName(QStringLiteral("DBL"));
    t->SetIndexName(QStringLiteral("PrimaryKey"));
    t->SetModeChargement(mcPartiel);
    t->SetSauvEnCache(false);
    QString message;
    try {
        t->Open();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(message.contains(QStringLiteral("Valeur de clé en double dans l'index 'PrimaryKey'"))) << message.toStdString();
    EXPECT_EQ(b.Lignes(QStringLiteral("SELECT DBL_LIB FROM DBL ORDER BY DBL_LIB")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

// ---- Keys loaded by lots ----

class ChargementParLots : public ::testing::TestWithParam<Moteur> {};

// 700 rows, their counter keys given out of order with gaps: the keys go into the records by lots
// of the statement's rows, the first one through the fields. The table read in part holds the
// same records as the table read in full, in the key's order, and its counter is the full
// opening's (on Jet, the highest key loaded).
TEST_P(ChargementParLots, CommeUneOuvertureComplete)
{
    Base b(GetParam());
    QStringList attendus(700);
    b.Principale->DebutBlocTransactionnel(false);
    for (int i = 0; i < 700; ++i) {
        const int id = (i * 389) % 700 * 2 + 1;   // every odd number up to 1399, out of order
        b.Executer(QStringLiteral("INSERT INTO CPT VALUES (%1, 'L%2')").arg(id).arg(i));
        attendus[id / 2] = QStringLiteral("%1|L%2").arg(id).arg(i);
    }
    b.Principale->FinBlocTransactionnel();
    auto complete = b.Ouvrir(QStringLiteral("CPT"), mcComplet);
    auto partielle = b.Ouvrir(QStringLiteral("CPT"));
    EXPECT_EQ(partielle->AutoIncMax(), complete->AutoIncMax());
    if (GetParam() == Moteur::Jet)
        EXPECT_EQ(partielle->AutoIncMax(), 1399);
    EXPECT_EQ(Enregistrements(*partielle), attendus);
    EXPECT_EQ(Enregistrements(*complete), attendus);
}

INSTANTIATE_TEST_SUITE_P(Moteurs, ChargementParLots, ::testing::Values(Moteur::Jet, Moteur::SQLite),
                         [](const ::testing::TestParamInfo<Moteur>& i) { return std::string(NomMoteur(i.param)); });

// ---- Writing after the keys are loaded ----

class EcritureApresChargement : public ::testing::TestWithParam<Moteur> {};

// On 200 rows read in part: a row not yet completed edited, a row inserted, another deleted.
// The table then reads every record as written, in the key's order, and so do the base and a new
// opening.
TEST_P(EcritureApresChargement, ModifieInsereSupprimePuisRelit)
{
    Base b(GetParam());
    b.Principale->DebutBlocTransactionnel(false);
    for (int i = 1; i <= 200; ++i)
        b.Executer(QStringLiteral("INSERT INTO ENT VALUES (%1, 'L%1')").arg(i));
    b.Principale->FinBlocTransactionnel();
    QStringList attendus;
    for (int i = 1; i <= 200; ++i)
        attendus << QStringLiteral("%1|L%1").arg(i);

    auto t = b.Ouvrir(QStringLiteral("ENT"));
    ASSERT_TRUE(t->Locate(QStringLiteral("ENT_ID"), Variant(150), 0));
    t->Edit();
    t->FieldByName(QStringLiteral("ENT_LIB"))->SetAsString(QStringLiteral("modifiée"));
    t->Post();
    attendus[149] = QStringLiteral("150|modifiée");

    t->Append();
    t->FieldByName(QStringLiteral("ENT_ID"))->SetAsInteger(100);
    EXPECT_THROW(t->Post(), std::exception);   // the key is held
    t->Cancel();

    t->Append();
    t->FieldByName(QStringLiteral("ENT_ID"))->SetAsInteger(1000);
    t->FieldByName(QStringLiteral("ENT_LIB"))->SetAsString(QStringLiteral("nouvelle"));
    t->Post();
    attendus << QStringLiteral("1000|nouvelle");

    ASSERT_TRUE(t->Locate(QStringLiteral("ENT_ID"), Variant(3), 0));
    t->Delete();
    attendus.removeAt(2);

    EXPECT_EQ(Enregistrements(*t), attendus);
    QStringList base = b.Lignes(QStringLiteral("SELECT ENT_ID, ENT_LIB FROM ENT ORDER BY ENT_ID"));
    EXPECT_EQ(base, attendus);
    auto relue = b.Ouvrir(QStringLiteral("ENT"));
    EXPECT_EQ(Enregistrements(*relue), attendus);
}

INSTANTIATE_TEST_SUITE_P(Moteurs, EcritureApresChargement, ::testing::Values(Moteur::Jet, Moteur::SQLite),
                         [](const ::testing::TestParamInfo<Moteur>& i) { return std::string(NomMoteur(i.param)); });

}   // namespace kwetablecles
