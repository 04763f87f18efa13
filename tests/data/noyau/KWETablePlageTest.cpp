// A table read in part whose key is one integer field: a reader walking on through dense keys
// has each batch read as one range of the key (the statement log shows it), and gets the same
// rows as by lists of keys, whatever the gaps, the rows completed before and the rows another
// connection deletes or adds between two batches; text keys are still read by lists.
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/jet/U_KWEBddJet.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "platform/jet/JetBase.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/data/noyau/TableSurMoteur.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>

// Named: the tests of a folder are compiled together.
namespace kwetableplage {

// NUM: an integer key that is not SQLite's rowid; LIG: a counter (the rowid on SQLite); TXT: a
// text key.
QByteArray Structure()
{
    return "#STRUCTURE VERSION: 1\r\n"
           "NUM;NUM_ID;INTEGER;4;N;O;\r\n"
           "NUM;NUM_LIB;VARCHAR;20;O;N;\r\n"
           "LIG;LIG_ID;AUTOINC;4;N;O;\r\n"
           "LIG;LIG_LIB;VARCHAR;20;O;N;\r\n"
           "TXT;TXT_CODE;VARCHAR;10;N;O;\r\n"
           "TXT;TXT_LIB;VARCHAR;20;O;N;\r\n"
           "#INDEX\r\n"
           "NUM;PrimaryKey;P;NUM_ID;A;\r\n"
           "LIG;PrimaryKey;P;LIG_ID;A;\r\n"
           "TXT;PrimaryKey;P;TXT_CODE;A;\r\n"
           "#TABLES\r\nNUM\r\nLIG\r\nTXT\r\n";
}

const char* const KTables[] = {
    "CREATE TABLE NUM (NUM_ID LONG NOT NULL, NUM_LIB TEXT(20), CONSTRAINT PrimaryKey PRIMARY KEY (NUM_ID))",
    "CREATE TABLE LIG (LIG_ID COUNTER, LIG_LIB TEXT(20), CONSTRAINT PrimaryKey PRIMARY KEY (LIG_ID))",
    "CREATE TABLE TXT (TXT_CODE TEXT(10) NOT NULL, TXT_LIB TEXT(20), CONSTRAINT PrimaryKey PRIMARY KEY (TXT_CODE))",
};

// Every SELECT run on a SQLite connection (the Jet file's or the SQLite engine's).
class JournalSelects {
public:
    explicit JournalSelects(sqlite3* Connexion) : FConnexion(Connexion)
    {
        sqlite3_trace_v2(FConnexion, SQLITE_TRACE_STMT, &JournalSelects::Trace, this);
    }
    ~JournalSelects() { sqlite3_trace_v2(FConnexion, 0, nullptr, nullptr); }
    const QStringList& Textes() const { return FSelects; }
    void Vider() { FSelects.clear(); }

private:
    static int Trace(unsigned, void* ctx, void*, void* x)
    {
        const QString sql = QString::fromUtf8(static_cast<const char*>(x)).trimmed();
        if (sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) && !sql.contains(QLatin1String("sqlite_master"))
            && !sql.contains(QLatin1String("MSys")))
            static_cast<JournalSelects*>(ctx)->FSelects << sql;
        return 0;
    }
    sqlite3* FConnexion;
    QStringList FSelects;
};

enum class Moteur { Jet, SQLite };

// A base of the engine with the tables above, empty.
class Base {
public:
    explicit Base(Moteur M) : FMoteur(M)
    {
        TKWEEtatDAL::Instance().Demarrer();
        kwetest::WriteFile(QDir(Dossier.path()).filePath(QStringLiteral("DB_PLAGE.STRUCT")), Structure());
        if (M == Moteur::Jet) {
            Fichier = QDir(Dossier.path()).filePath(QStringLiteral("D_PLAGE.MDB"));
            KWEBddJet::CreerFichierBase(Fichier);
            Jet = TJetBase::Ouvrir(Fichier);
        } else
            Fichier = QDir(Dossier.path()).filePath(QStringLiteral("PLAGE.DB"));
        Principale = Ouvrir(QStringLiteral("DB_PLAGE"));
        for (const char* t : KTables)
            Executer(QString::fromLatin1(t));
    }
    ~Base()
    {
        Principale.reset();
        TKWEEtatDAL::Instance().Arreter();
    }
    // A logical database on the base: another one is another program's connection.
    std::unique_ptr<TKWEDataBase> Ouvrir(const QString& Nom)
    {
        auto b = std::make_unique<TKWEDataBase>();
        b->SetName(Nom);
        kwebases::TBaseConstruite::LierBase(*b, Nom, Dossier.path(), QStringLiteral("DB_PLAGE.STRUCT"),
                                            FMoteur == Moteur::Jet ? kwebases::TMoteurBase::Jet : kwebases::TMoteurBase::SQLite,
                                            Fichier, QString(), std::nullopt);
        return b;
    }
    void Executer(const QString& Sql, TKWEDataBase* Sur = nullptr)
    {
        KWEBdd::CreerRequete(Sur ? Sur : Principale.get(), Sql, false)->ExecSQL();
    }
    // Rows of keys Premier, Premier + Pas, ... (Nombre of them), labelled "L<key>".
    void Remplir(const QString& Table, int Premier, int Pas, int Nombre)
    {
        Principale->DebutBlocTransactionnel(false);
        for (int i = 0; i < Nombre; ++i)
            Executer(QStringLiteral("INSERT INTO %1 VALUES (%2, 'L%2')").arg(Table).arg(Premier + i * Pas));
        Principale->FinBlocTransactionnel();
    }
    sqlite3* Connexion() const
    {
        return Jet ? Jet->Connexion() : dynamic_cast<TKWEMoteurSQLite*>(Principale->Moteur())->Connexion();
    }
    std::unique_ptr<TKWETable> Partielle(const QString& Table)
    {
        return kwetest::OuvrirTableHorsCache(*Principale, Table, mcPartiel);
    }

    QTemporaryDir Dossier;
    QString Fichier;
    std::shared_ptr<TJetBase> Jet;
    std::unique_ptr<TKWEDataBase> Principale;

private:
    Moteur FMoteur;
};

// ---- Which batches are a range ----

struct CasPlage {
    std::string Nom;
    QString Champs;            // the key's fields
    QStringList Cles;          // the key texts, as the table gives them
    bool Plage;
    qint64 Debut = 0, Fin = 0;
};
KWE_CAS_NOMME(CasPlage, Nom)

QStringList Textes(std::initializer_list<const char*> Valeurs)
{
    QStringList l;
    for (const char* v : Valeurs)
        l << QString::fromUtf8(v) + KSepCle;
    return l;
}

class PlageDeCles : public ::testing::TestWithParam<CasPlage> {};

TEST_P(PlageDeCles, LotLuCommeUnePlageSeulementQuandLesClesSontDensesEtOrdonnees)
{
    Base b(Moteur::SQLite);
    auto t = b.Partielle(QStringLiteral("NUM"));
    auto u = b.Partielle(QStringLiteral("TXT"));
    const CasPlage& c = GetParam();
    TKWETable& table = c.Champs.startsWith(QLatin1String("TXT")) ? *u : *t;
    TStringList cles;
    for (const QString& k : c.Cles)
        cles.Add(k);
    qint64 debut = -7, fin = -7;
    EXPECT_EQ(TKWEReferenceParLigne::PlageDeCles(table, c.Champs, cles, debut, fin), c.Plage);
    if (c.Plage) {
        EXPECT_EQ(debut, c.Debut);
        EXPECT_EQ(fin, c.Fin);
    }
}

const qint64 KMin = std::numeric_limits<qint64>::min();
const qint64 KMax = std::numeric_limits<qint64>::max();

INSTANTIATE_TEST_SUITE_P(
    Cas, PlageDeCles,
    ::testing::Values(
        CasPlage{"Contigues", QStringLiteral("NUM_ID"), Textes({"5", "6", "7", "8"}), true, 5, 8},
        CasPlage{"Decroissantes", QStringLiteral("NUM_ID"), Textes({"8", "7", "6", "5"}), true, 5, 8},
        CasPlage{"TrousAuPlusLeDouble", QStringLiteral("NUM_ID"), Textes({"1", "3", "5", "8"}), true, 1, 8},
        CasPlage{"TropEspacees", QStringLiteral("NUM_ID"), Textes({"1", "3", "5", "9"}), false},
        CasPlage{"Negatives", QStringLiteral("NUM_ID"), Textes({"-3", "-2", "0"}), true, -3, 0},
        CasPlage{"NonOrdonnees", QStringLiteral("NUM_ID"), Textes({"1", "3", "2", "4"}), false},
        CasPlage{"Doublon", QStringLiteral("NUM_ID"), Textes({"1", "2", "2", "3"}), false},
        CasPlage{"UneSeuleCle", QStringLiteral("NUM_ID"), Textes({"4"}), false},
        CasPlage{"CleNulle", QStringLiteral("NUM_ID"), Textes({"1", "", "3"}), false},
        CasPlage{"PasUnNombre", QStringLiteral("NUM_ID"), Textes({"1", "2x", "3"}), false},
        CasPlage{"SansSeparateur", QStringLiteral("NUM_ID"), QStringList{QStringLiteral("1"), QStringLiteral("2")}, false},
        CasPlage{"ExtremesSansDebordement", QStringLiteral("NUM_ID"),
                 QStringList{QString::number(KMin) + KSepCle, QString::number(KMax) + KSepCle}, false},
        CasPlage{"CleTexte", QStringLiteral("TXT_CODE"), Textes({"1", "2", "3"}), false},
        CasPlage{"CleDeDeuxChamps", QStringLiteral("NUM_ID;NUM_LIB"), Textes({"1", "2", "3"}), false}),
    [](const ::testing::TestParamInfo<CasPlage>& i) { return i.param.Nom; });

// ---- Walks through a table read in part ----

struct CasParcours {
    std::string Nom;
    Moteur M;
    QString Table;   // NUM or LIG
    int Pas;         // between two keys: 1 and 2 are read as ranges, 3 by lists
    bool Plage;
};
KWE_CAS_NOMME(CasParcours, Nom)

class ParcoursPartiel : public ::testing::TestWithParam<CasParcours> {
protected:
    ParcoursPartiel() : B(GetParam().M) {}
    QString Id() const { return GetParam().Table + QStringLiteral("_ID"); }
    QString Lib() const { return GetParam().Table + QStringLiteral("_LIB"); }
    Base B;
};

// Forward to the end, then backward to the start: each row gets its own label, the batches of
// the forward walk (after the first) are ranges when the keys are dense enough, lists otherwise.
TEST_P(ParcoursPartiel, ChaqueLigneRecoitSesValeursDansLesDeuxSens)
{
    const CasParcours& c = GetParam();
    B.Remplir(c.Table, 10, c.Pas, 500);
    for (const bool versLArriere : {false, true}) {
        SCOPED_TRACE(versLArriere ? "vers l'arrière" : "vers l'avant");
        auto t = B.Partielle(c.Table);
        JournalSelects j(B.Connexion());
        TField* id = t->FieldByName(Id());
        TField* lib = t->FieldByName(Lib());
        int lues = 0;
        if (versLArriere)
            for (t->Last(); !t->Bof(); t->Prior(), ++lues)
                ASSERT_EQ(lib->AsString(), QStringLiteral("L%1").arg(id->AsInteger())) << t->RecNo();
        else
            for (t->First(); !t->Eof(); t->Next(), ++lues)
                ASSERT_EQ(lib->AsString(), QStringLiteral("L%1").arg(id->AsInteger())) << t->RecNo();
        EXPECT_EQ(lues, 500);
        ASSERT_GE(j.Textes().size(), 2);
        const auto plage = [](const QString& s) { return s.contains(QLatin1String(">=")); };
        EXPECT_FALSE(plage(j.Textes().front())) << "le premier lot est une liste de clés";
        EXPECT_EQ(plage(j.Textes().back()), c.Plage) << j.Textes().back().left(300).toStdString();
    }
}

// Between two batches another connection deletes rows not read yet, adds rows in the range of
// the next batch, and changes a row already read: the rows added are not in the table, the rows
// deleted stay without their other columns, a row already read keeps what it was read with, and
// every other row gets its own values, as when the keys are read by lists.
TEST_P(ParcoursPartiel, AutreConnexionEntreDeuxLots)
{
    const CasParcours& c = GetParam();
    B.Remplir(c.Table, 10, c.Pas, 300);
    auto t = B.Partielle(c.Table);
    TField* id = t->FieldByName(Id());
    TField* lib = t->FieldByName(Lib());
    const auto cle = [&](int Rang) { return 10 + (Rang - 1) * c.Pas; };   // key of row Rang (from 1)
    t->First();
    ASSERT_EQ(lib->AsString(), QStringLiteral("L%1").arg(cle(1)));
    // A jump completes rows 120 to 169 before the walk reaches them.
    t->SetRecNo(120);
    ASSERT_EQ(lib->AsString(), QStringLiteral("L%1").arg(cle(120)));
    auto autre = B.Ouvrir(QStringLiteral("DB_AUTRE"));
    const QString table = c.Table;
    for (const int rang : {60, 61, 140, 200})
        B.Executer(QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(table, Id()).arg(cle(rang)), autre.get());
    B.Executer(QStringLiteral("UPDATE %1 SET %2 = 'changée' WHERE %3 = %4").arg(table, Lib(), Id()).arg(cle(130)),
               autre.get());
    // In the gaps between keys when there are some, else past the last key (then inside the
    // range of no batch).
    const int ajout = c.Pas > 1 ? cle(70) + 1 : cle(300) + 5;
    B.Executer(QStringLiteral("INSERT INTO %1 VALUES (%2, 'ajout')").arg(table).arg(ajout), autre.get());
    if (c.Pas > 1)
        B.Executer(QStringLiteral("INSERT INTO %1 VALUES (%2, 'ajout')").arg(table).arg(cle(180) + 1), autre.get());
    int rang = 0;
    for (t->First(); !t->Eof(); t->Next()) {
        ++rang;
        ASSERT_EQ(id->AsInteger(), cle(rang)) << "aucune ligne ajoutée dans la table";
        QString attendu = QStringLiteral("L%1").arg(cle(rang));
        if (rang == 60 || rang == 61 || rang == 200)
            attendu.clear();   // deleted before being read
        EXPECT_EQ(lib->AsString(), attendu) << rang;
    }
    EXPECT_EQ(rang, 300);
    EXPECT_EQ(t->RecordCount(), 300);
}

INSTANTIATE_TEST_SUITE_P(
    Moteurs, ParcoursPartiel,
    ::testing::Values(CasParcours{"Jet_CleLong", Moteur::Jet, QStringLiteral("NUM"), 1, true},
                      CasParcours{"Jet_CleLongAvecTrous", Moteur::Jet, QStringLiteral("NUM"), 2, true},
                      CasParcours{"Jet_CleLongEspacee", Moteur::Jet, QStringLiteral("NUM"), 3, false},
                      CasParcours{"Jet_Compteur", Moteur::Jet, QStringLiteral("LIG"), 1, true},
                      CasParcours{"SQLite_CleHorsRowid", Moteur::SQLite, QStringLiteral("NUM"), 1, true},
                      CasParcours{"SQLite_CleHorsRowidAvecTrous", Moteur::SQLite, QStringLiteral("NUM"), 2, true},
                      CasParcours{"SQLite_CleHorsRowidEspacee", Moteur::SQLite, QStringLiteral("NUM"), 3, false},
                      CasParcours{"SQLite_CleRowid", Moteur::SQLite, QStringLiteral("LIG"), 1, true},
                      CasParcours{"SQLite_CleRowidAvecTrous", Moteur::SQLite, QStringLiteral("LIG"), 2, true}),
    [](const ::testing::TestParamInfo<CasParcours>& i) { return i.param.Nom; });

// Text keys whose order depends on case and accents are read by lists of keys, each row with its
// own values, in both directions.
struct CasMoteur {
    std::string Nom;
    Moteur M;
};
KWE_CAS_NOMME(CasMoteur, Nom)

class ParcoursCleTexte : public ::testing::TestWithParam<CasMoteur> {};

TEST_P(ParcoursCleTexte, ChaqueLigneRecoitSesValeurs)
{
    Base b(GetParam().M);
    QStringList codes;
    for (int i = 0; i < 120; ++i)
        codes << QStringLiteral("%1%2").arg(QStringList{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("b"),
                                                        QStringLiteral("É"), QStringLiteral("e"), QStringLiteral("Z")}[i % 6])
                     .arg(i, 3, 10, QLatin1Char('0'));
    b.Principale->DebutBlocTransactionnel(false);
    for (const QString& code : codes)
        b.Executer(QStringLiteral("INSERT INTO TXT VALUES ('%1', 'L%1')").arg(code));
    b.Principale->FinBlocTransactionnel();
    for (const bool versLArriere : {false, true}) {
        auto t = b.Partielle(QStringLiteral("TXT"));
        JournalSelects j(b.Connexion());
        TField* code = t->FieldByName(QStringLiteral("TXT_CODE"));
        TField* lib = t->FieldByName(QStringLiteral("TXT_LIB"));
        QStringList vus;
        for (versLArriere ? t->Last() : t->First(); versLArriere ? !t->Bof() : !t->Eof();
             versLArriere ? t->Prior() : t->Next()) {
            EXPECT_EQ(lib->AsString(), QStringLiteral("L") + code->AsString());
            vus << code->AsString();
        }
        vus.sort();
        QStringList attendus = codes;
        attendus.sort();
        EXPECT_EQ(vus, attendus);
        for (const QString& s : j.Textes())
            EXPECT_FALSE(s.contains(QLatin1String(">="))) << s.left(300).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Moteurs, ParcoursCleTexte,
                         ::testing::Values(CasMoteur{"Jet", Moteur::Jet}, CasMoteur{"SQLite", Moteur::SQLite}),
                         [](const ::testing::TestParamInfo<CasMoteur>& i) { return i.param.Nom; });

}   // namespace kwetableplage
