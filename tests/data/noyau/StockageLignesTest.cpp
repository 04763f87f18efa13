// A row is stored the same way whichever road it takes to the base (a literal statement, a
// table's post, a query's post with or without a trace, a post inside a transaction block, a
// batch copy, a parameterised statement, a statement run many times with its values bound):
// each value with the type its column holds, also when the dataset's field is a
// text field over a column of amounts, Booleans or dates. On every engine.
#include "tests/data/BaseDeclaree.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBatchMove.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <sqlite3.h>

namespace {

enum class TMoteurStockage { Jet, SQLite, MariaDB };
[[maybe_unused]] void PrintTo(TMoteurStockage M, std::ostream* os)
{
    *os << (M == TMoteurStockage::Jet ? "Jet" : M == TMoteurStockage::SQLite ? "SQLite" : "MariaDB");
}

// The columns: T text, N long, F double, C amount, B Boolean, D date, M memo; CT, BT and DT an
// amount, a Boolean and a date that the structure describes as texts.
const char* const KColonnesStockage[] = {"T", "N", "F", "C", "B", "D", "M", "CT", "BT", "DT"};

QByteArray StructureStockage(const char* Table)
{
    const QByteArray t(Table);
    return t + ";ID;INTEGER;4;N;O;\r\n" + t + ";T;VARCHAR;20;O;N;\r\n" + t + ";N;INTEGER;4;O;N;\r\n" + t
           + ";F;FLOAT;8;O;N;\r\n" + t + ";C;DECIMAL;8;O;N;\r\n" + t + ";B;BOOLEAN;1;O;N;\r\n" + t
           + ";D;DATETIME;8;O;N;\r\n" + t + ";M;MEMO;0;O;N;\r\n" + t + ";CT;VARCHAR;20;O;N;\r\n" + t
           + ";BT;VARCHAR;20;O;N;\r\n" + t + ";DT;VARCHAR;20;O;N;\r\n";
}

// A source whose columns a batch copy takes typed: texts (the longest longer than the
// destination's), a long, a double, an amount, a text over an amount, a Boolean, a date, a memo.
QByteArray StructurePlate()
{
    return "PLATE;ID;INTEGER;4;N;O;\r\nPLATE;T;VARCHAR;50;O;N;\r\nPLATE;N;INTEGER;4;O;N;\r\nPLATE;F;FLOAT;8;O;N;\r\n"
           "PLATE;C;DECIMAL;8;O;N;\r\nPLATE;CT;VARCHAR;20;O;N;\r\nPLATE;B;BOOLEAN;1;O;N;\r\nPLATE;D;DATETIME;8;O;N;\r\n"
           "PLATE;M;MEMO;0;O;N;\r\n";
}

class StockageLignes : public ::testing::TestWithParam<TMoteurStockage> {
protected:
    void SetUp() override
    {
        InitialiserKWEBdd();
        const QString structure = QStringLiteral("DB_STOCK.STRUCT");
        kwetest::WriteFile(QDir(Dossier.path()).filePath(structure),
                           "#STRUCTURE VERSION: 1\r\n" + StructureStockage("VALEUR") + StructureStockage("SOURCE")
                               + StructureStockage("COPIE") + StructurePlate()
                               + "#INDEX\r\nVALEUR;PrimaryKey;P;ID;A;\r\nSOURCE;PrimaryKey;P;ID;A;\r\n"
                                 "COPIE;PrimaryKey;P;ID;A;\r\nPLATE;PrimaryKey;P;ID;A;\r\n"
                                 "#TABLES\r\nVALEUR\r\nSOURCE\r\nCOPIE\r\nPLATE\r\n");
        if (GetParam() == TMoteurStockage::MariaDB) {
            KWE_EXIGER_MARIADB(serveur);
            Schema.emplace(serveur, QStringLiteral("kwe_stockage_lignes_%1").arg(QCoreApplication::applicationPid()));
            Schema->Brut(QStringLiteral("CREATE TABLE PLATE (ID INT NOT NULL PRIMARY KEY, T VARCHAR(50), N INT, F DOUBLE, "
                                        "C DECIMAL(19,4), CT DECIMAL(19,4), B TINYINT(1), D DATETIME, M TEXT)"));
            for (const char* t : {"VALEUR", "SOURCE", "COPIE"})
                Schema->Brut(QStringLiteral("CREATE TABLE %1 (ID INT NOT NULL PRIMARY KEY, T VARCHAR(20), N INT, F DOUBLE, "
                                            "C DECIMAL(19,4), B TINYINT(1), D DATETIME, M TEXT, CT DECIMAL(19,4), "
                                            "BT TINYINT(1), DT DATETIME)")
                                 .arg(QLatin1String(t)));
            Base = KWEBdd::CreerConnexionMariaDB(Schema->Nom(), serveur.Hote, QString::number(serveur.Port),
                                                 serveur.Utilisateur, serveur.MotDePasse, Dossier.path(), structure,
                                                 false);
            Base->SetDatabaseName(QStringLiteral("DB_STOCK"));
            Base->Open();
            return;
        }
        Fichier = QDir(Dossier.path())
                      .filePath(GetParam() == TMoteurStockage::Jet ? QStringLiteral("D_STOCK.MDB") : QStringLiteral("STOCK.DB"));
        if (GetParam() == TMoteurStockage::Jet)
            TJetBase::Creer(Fichier);
        Base = KWEBdd::CreerConnexion(Fichier, QStringLiteral("DB_STOCK"), true, QString(), Dossier.path(), structure,
                                      QString());
        reglestest::Executer(*Base, QStringLiteral("CREATE TABLE PLATE (ID LONG, T TEXT(50), N LONG, F DOUBLE, C CURRENCY, "
                                                   "CT CURRENCY, B YESNO, D DATETIME, M MEMO, CONSTRAINT PrimaryKey PRIMARY KEY (ID))"));
        for (const char* t : {"VALEUR", "SOURCE", "COPIE"})
            reglestest::Executer(*Base, QStringLiteral("CREATE TABLE %1 (ID LONG, T TEXT(20), N LONG, F DOUBLE, C CURRENCY, "
                                                       "B YESNO, D DATETIME, M MEMO, CT CURRENCY, BT YESNO, DT DATETIME, "
                                                       "CONSTRAINT PrimaryKey PRIMARY KEY (ID))")
                                            .arg(QLatin1String(t)));
    }
    void TearDown() override
    {
        KWELog::Desactiver();
        Base.reset();
    }

    static void Remplir(TKWEDataSet& D, int Id)
    {
        // What a person types, in the French forms.
        D.FieldByName(QStringLiteral("ID"))->SetAsInteger(Id);
        const QString valeurs[] = {"x", "42", "1,25", "100,3333", "Vrai", "05/03/2024", "note", "100,3333", "Vrai", "05/03/2024"};
        for (int i = 0; i < 10; ++i)
            D.FieldByName(QString::fromLatin1(KColonnesStockage[i]))->SetAsString(valeurs[i]);
    }
    std::unique_ptr<TKWETable> Table(const QString& Nom)
    {
        auto t = std::make_unique<TKWETable>();
        t->SetDataBase(Base.get());
        t->SetTableName(Nom);
        t->Open();
        return t;
    }
    void PosterTable(int Id, bool Nulle = false)
    {
        auto t = Table(QStringLiteral("VALEUR"));
        t->Append();
        if (Nulle) {
            t->FieldByName(QStringLiteral("ID"))->SetAsInteger(Id);
            // Jet's Booleans are never null: they keep their false.
            for (const char* c : KColonnesStockage)
                if (GetParam() != TMoteurStockage::Jet || (qstrcmp(c, "B") != 0 && qstrcmp(c, "BT") != 0))
                    t->FieldByName(QString::fromLatin1(c))->Clear();
        } else
            Remplir(*t, Id);
        t->Post();
    }
    void PosterRequete(int Id, bool Trace)
    {
        auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM VALEUR"), false);
        q->SetRequestLive(true);
        q->Open();
        if (Trace)
            KWELog::Activer();
        q->Append();
        Remplir(*q, Id);
        q->Post();
        KWELog::Desactiver();
    }

    // Each row by its ID: for every column, its storage class and value as the base holds them.
    std::map<int, QString> LignesStockees(const QString& NomTable = QStringLiteral("VALEUR"))
    {
        std::map<int, QString> lignes;
        QStringList colonnes;
        for (const char* c : KColonnesStockage)
            colonnes << (GetParam() == TMoteurStockage::MariaDB
                             ? QStringLiteral("COALESCE(%1, 'NULL')").arg(QLatin1String(c))
                             : QStringLiteral("typeof(%1) || ':' || quote(%1)").arg(QLatin1String(c)));
        if (GetParam() == TMoteurStockage::MariaDB) {
            const QString sql = QStringLiteral("SELECT CONCAT_WS('|', ID, %1) FROM %2 ORDER BY ID")
                                    .arg(colonnes.join(QStringLiteral(", ")), NomTable);
            for (const QString& l : Schema->Lire(sql))
                lignes[l.section(QLatin1Char('|'), 0, 0).toInt()] = l.section(QLatin1Char('|'), 1);
            return lignes;
        }
        const QString sql =
            QStringLiteral("SELECT ID, %1 FROM %2 ORDER BY ID").arg(colonnes.join(QStringLiteral(", ")), NomTable);
        Base.reset();   // everything written, the file closed
        sqlite3* b = nullptr;
        sqlite3_open_v2(Fichier.toUtf8().constData(), &b, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(b, sql.toUtf8().constData(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(b);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            QStringList c;
            for (int i = 1; i < sqlite3_column_count(s); ++i)
                c << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
            lignes[sqlite3_column_int(s, 0)] = c.join(QLatin1Char('|'));
        }
        sqlite3_finalize(s);
        sqlite3_close(b);
        return lignes;
    }

    // A batch copy of rows 10, 20 and 30 of NomSource into NomCible, which already holds row 20
    // (each row filled by RemplirLigne).
    void VerifierArretAUneCleDejaPresente(const QString& NomCible, const QString& NomSource,
                                          const std::function<void(TKWEDataSet&, int)>& RemplirLigne);

    QTemporaryDir Dossier;
    QString Fichier;
    std::optional<reglestest::TSchemaMariaDB> Schema;
    std::unique_ptr<TKWEDataBase> Base;
};

TEST_P(StockageLignes, MemeStockageParToutesLesRoutes)
{
    reglestest::Executer(*Base, QStringLiteral("INSERT INTO VALEUR (ID, T, N, F, C, B, D, M, CT, BT, DT) VALUES (1, 'x', 42, "
                                               "1.25, 100.3333, TRUE, DATESERIAL(2024, 3, 5), 'note', 100.3333, TRUE, "
                                               "DATESERIAL(2024, 3, 5))"));
    reglestest::Executer(*Base, QStringLiteral("INSERT INTO VALEUR (ID) VALUES (11)"));
    PosterTable(2);
    PosterRequete(3, false);
    PosterRequete(4, true);
    Base->DebutBlocTransactionnel(false);
    PosterTable(5);
    Base->FinBlocTransactionnel();
    // The batch copy takes the row that a table's post put into SOURCE.
    {
        auto source = Table(QStringLiteral("SOURCE"));
        source->Append();
        Remplir(*source, 6);
        source->Post();
        auto cible = Table(QStringLiteral("VALEUR"));
        TKWEBatchMove copie;
        copie.SetSource(source.get());
        copie.SetDestination(cible.get());
        copie.Execute();
        EXPECT_EQ(copie.NbProbleme, 0) << copie.Erreurs.Text().toStdString();
    }
    // A parameterised statement given the texts a person typed (the SQLite engine has none).
    const bool parametree = GetParam() != TMoteurStockage::SQLite;
    if (parametree) {
        TKWEQueryInfos infos;
        infos.Chaine = QStringLiteral("INSERT INTO VALEUR (ID, T, N, F, C, B, D, M, CT, BT, DT) VALUES (:ID, :T, :N, :F, "
                                      ":C, :B, :D, :M, :CT, :BT, :DT)");
        infos.Tables << QStringLiteral("VALEUR");
        infos.ChampsValeurs.push_back({QStringLiteral("ID"), Variant(7), QStringLiteral("ID")});
        const QString textes[] = {"x", "42", "1,25", "100,3333", "Vrai", "05/03/2024", "note", "100,3333", "Vrai", "05/03/2024"};
        for (int i = 0; i < 10; ++i) {
            const QString c = QString::fromLatin1(KColonnesStockage[i]);
            infos.ChampsValeurs.push_back({c, Variant(textes[i]), c});
        }
        Base->Moteur()->EnvoyerRequeteParametree(infos);
    }
    PosterTable(12, true);
    const std::map<int, QString> lignes = LignesStockees();
    ASSERT_EQ(lignes.size(), parametree ? 9u : 8u);
    const QString litteral = lignes.at(1);
    const char* const routes[] = {"", "", "post de table", "post de requete", "post de requete trace", "bloc", "copie par lot",
                                  "requete parametree"};
    for (int id = 2; id <= (parametree ? 7 : 6); ++id)
        EXPECT_EQ(lignes.at(id), litteral) << routes[id];
    EXPECT_EQ(lignes.at(12), lignes.at(11)) << "ligne nulle";
}

// A sum over amounts posted through a table is exact, also over the column its field sees as a text.
TEST_P(StockageLignes, SommeDeMontantsPostesExacte)
{
    Currency attendu;
    auto t = Table(QStringLiteral("VALEUR"));
    for (int i = 1; i <= 200; ++i) {
        const Currency montant = Currency::FromRaw(qint64(i) * 10000 + (i % 8) * 1250 + 1);
        attendu = attendu + montant;
        t->Append();
        t->FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
        t->FieldByName(QStringLiteral("C"))->SetAsCurrency(montant);
        t->FieldByName(QStringLiteral("CT"))->SetAsString(CurrToStr(montant));
        t->Post();
    }
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT SUM(C) AS S, SUM(CT) AS ST FROM VALEUR"), true);
    EXPECT_EQ(CurrToStr(q->FieldByName(QStringLiteral("S"))->AsCurrency()), CurrToStr(attendu));
    EXPECT_EQ(CurrToStr(q->FieldByName(QStringLiteral("ST"))->AsCurrency()), CurrToStr(attendu));
}

// A query's post writes a float and an amount as its literal statement writes them (the post of a
// traced query): the float's 15-digit text read back, whether it has a short decimal form, needs
// all 15 digits, or reads back as another float.
TEST_P(StockageLignes, PostDeRequeteReelsCommeSonTexte)
{
    struct TReelPoste {
        const char* Nom;
        double Reel;
        qint64 MontantBrut;
    };
    const TReelPoste reels[] = {
        {"quart", 0.25, 2500},
        {"dixieme", 0.1, 1000},
        {"tiers", 1.0 / 3, 3333},
        {"somme inexacte", 0.1 + 0.2, 1},
        {"quatre decimales", 123456789.1234, 1234567891234},
        {"negatif", -2.75, -27500},
        {"moins zero", -0.0, 0},
        {"pres de 1e14", 99999999999999.9, 999999999999999},
        {"entier de 14 chiffres", 12345678901234.0, 123456789012340000},
        {"cinq decimales", 0.00025, 3},
        {"petit", 1e-7, -1},
        {"grand", 1e20, 90071992547409},
        {"plus grand entier exact", 9007199254740991.0, 9007199254740991},
        {"sous-normal", 5e-324, -9007199254740991},
    };
    auto q = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM VALEUR"), false);
    q->SetRequestLive(true);
    q->Open();
    int id = 0;
    for (const TReelPoste& r : reels) {
        ++id;
        for (const bool trace : {false, true}) {
            if (trace)
                KWELog::Activer();
            q->Append();
            q->FieldByName(QStringLiteral("ID"))->SetAsInteger(trace ? 1000 + id : id);
            q->FieldByName(QStringLiteral("F"))->SetAsFloat(r.Reel);
            q->FieldByName(QStringLiteral("C"))->SetAsCurrency(Currency::FromRaw(r.MontantBrut));
            // Jet's Booleans are never null.
            q->FieldByName(QStringLiteral("B"))->SetAsBoolean(false);
            q->FieldByName(QStringLiteral("BT"))->SetAsBoolean(false);
            q->Post();
            KWELog::Desactiver();
        }
    }
    q.reset();
    const std::map<int, QString> lignes = LignesStockees();
    ASSERT_EQ(lignes.size(), 2 * std::size(reels));
    for (int i = 1; i <= id; ++i)
        EXPECT_EQ(lignes.at(i), lignes.at(1000 + i)) << reels[i - 1].Nom;
}

// A batch copy writes a float as its 15-digit text reads back, also where that is not the float
// itself, and where the text rounds a 16th digit of 5 away from zero.
TEST_P(StockageLignes, CopieParLotDesReelsCommeLeurTexte)
{
    struct {
        const char* Nom;
        double Valeur;
    } const reels[] = {
        {"quart", 1.25},
        {"tiers", 1.0 / 3},
        {"deux tiers en millioniemes", 2.0 / 3e6},
        {"grand quotient", 1e300 / 7},
        {"petit normal", std::numeric_limits<double>::min() * 1.37},
        {"seizieme chiffre 5 apres un pair", 1234567890123445.0},
        {"seizieme chiffre 5 negatif", -1234567890123445.0},
        {"seizieme chiffre 5 apres un impair", 1234567890123455.0},
    };
    auto source = Table(QStringLiteral("SOURCE"));
    int id = 0;
    for (const auto& r : reels) {
        source->Append();
        source->FieldByName(QStringLiteral("ID"))->SetAsInteger(++id);
        source->FieldByName(QStringLiteral("F"))->SetAsFloat(r.Valeur);
        source->Post();
    }
    auto cible = Table(QStringLiteral("VALEUR"));
    TKWEBatchMove copie;
    copie.SetSource(source.get());
    copie.SetDestination(cible.get());
    copie.Execute();
    EXPECT_EQ(copie.NbProbleme, 0) << copie.Erreurs.Text().toStdString();
    cible->SetIndexName(QStringLiteral("PrimaryKey"));
    id = 0;
    for (const auto& r : reels) {
        ASSERT_TRUE(cible->FindKey({Variant(++id)})) << r.Nom;
        const double texte = StrToFloat(FloatToStr(r.Valeur));
        EXPECT_EQ(cible->FieldByName(QStringLiteral("F"))->AsFloat(), texte) << r.Nom;
    }
}

// A statement run many times with other values stores each row as its literal text does, on
// every boundary: null values, the null date, 30/12/1899 with a time, 31/12/9999, the largest
// amount, texts with quotes and accents.
TEST_P(StockageLignes, RequeteRepeteeStockeCommeSonTexte)
{
    struct TLigneRepetee {
        const char* Nom;
        bool Nulle;
        const char* Texte;
        qint64 Entier;
        double Reel;
        Currency Montant;
        bool Booleen;
        double Date;
    };
    const TLigneRepetee lignes[] = {
        {"valeurs ordinaires", false, "x", 42, 1.25, Currency::FromRaw(1003333), true, 45356.0},
        {"valeurs nulles", true, "", 0, 0, Currency(), false, 0},
        {"date nulle", false, "", 0, 0, Currency(), false, 0.0},
        {"30/12/1899 avec une heure", false, "a\"b'c", -7, -0.5, Currency::FromRaw(-1), false, 0.25},
        {"31/12/9999", false, "\u00e9t\u00e9", 2147483647, 1.0 / 3, Currency::FromRaw(0), true, 2958465.0},
        {"31/12/9999 23:59:59", false, "x", -2147483647, 1e15, Currency::FromRaw(1), false, 2958465.0 + 86399.0 / 86400},
        {"plus grand montant", false, "\"", 1, 2.5, Currency::FromRaw(99999999999999), true, 36526.5},
        // The currency's own smallest is refused by the Jet stand-in, which cannot give it back
        // (see CopieParLotDesMontantsExtremesCommeLeurPost): the largest above, negative.
        {"plus petit montant", false, "''", 0, -1e-5, Currency::FromRaw(-99999999999999), false, 1.0},
    };
    TKWERequeteRepetee insertion(*Base, QStringLiteral("INSERT INTO VALEUR (ID, T, N, F, C, B, D, M, CT, BT, DT) VALUES "
                                                       "(:ID, :T, :N, :F, :C, :B, :D, :M, :CT, :BT, :DT)"));
    int id = 0;
    for (const TLigneRepetee& l : lignes) {
        const auto poser = [&](const char* Nom, TFieldType Type, const std::function<void(TParam&)>& Valeur) {
            TParam& p = insertion.ParamByName(QString::fromLatin1(Nom));
            p.Clear();
            p.SetDataType(Type);
            // Jet's Booleans are never null: they keep their false.
            if (!l.Nulle || (GetParam() == TMoteurStockage::Jet && Type == ftBoolean))
                Valeur(p);
            p.SetDataType(Type);
        };
        const QString texte = QString::fromUtf8(l.Texte);
        poser("T", ftString, [&](TParam& p) { p.SetAsString(texte); });
        poser("N", ftInteger, [&](TParam& p) { p.SetAsLargeInt(l.Entier); });
        poser("F", ftFloat, [&](TParam& p) { p.SetAsFloat(l.Reel); });
        poser("C", ftCurrency, [&](TParam& p) { p.SetAsCurrency(l.Montant); });
        poser("B", ftBoolean, [&](TParam& p) { p.SetAsBoolean(l.Booleen); });
        poser("D", ftDateTime, [&](TParam& p) { p.SetAsDateTime(TDateTime(l.Date)); });
        poser("M", ftMemo, [&](TParam& p) { p.SetAsString(texte + QStringLiteral("\r\n") + texte); });
        poser("CT", ftCurrency, [&](TParam& p) { p.SetAsCurrency(l.Montant); });
        poser("BT", ftBoolean, [&](TParam& p) { p.SetAsBoolean(!l.Booleen); });
        poser("DT", ftDate, [&](TParam& p) { p.SetAsDateTime(TDateTime(l.Date)); });
        // The row bound, then the same row as its literal statement.
        insertion.ParamByName(QStringLiteral("ID")).SetAsInteger(++id);
        insertion.Executer();
        insertion.ParamByName(QStringLiteral("ID")).SetAsInteger(1000 + id);
        KWEBdd::CreerRequete(Base.get(), insertion.TexteLitteral(), false)->ExecSQL();
    }
    // Every engine binds every row (MariaDB on a statement it prepared once).
    EXPECT_EQ(insertion.NbLiees(), id);
    // While a trace runs, the last row goes again as its literal statement.
    KWELog::Activer();
    insertion.ParamByName(QStringLiteral("ID")).SetAsInteger(500);
    insertion.Executer();
    KWELog::Desactiver();
    EXPECT_EQ(insertion.NbLiees(), id);
    const std::map<int, QString> stockees = LignesStockees();
    ASSERT_EQ(stockees.size(), 2 * std::size(lignes) + 1);
    for (int i = 1; i <= id; ++i)
        EXPECT_EQ(stockees.at(i), stockees.at(1000 + i)) << lignes[i - 1].Nom;
    EXPECT_EQ(stockees.at(500), stockees.at(1000 + id)) << "trace";
}

// An INSERT of plain literals goes on the statement the engine keeps for its shape (the Jet base,
// MariaDB; SQLite sends the text) and stores what its text stores; any other INSERT goes as its
// text.
TEST_P(StockageLignes, InsertionLitteraleStockeCommeSonTexte)
{
    struct TInsertionLitterale {
        const char* Nom;
        const char* Colonnes;
        const char* Valeurs;
        bool Liee;   // on the Jet base and MariaDB
    };
    const TInsertionLitterale insertions[] = {
        {"valeurs ordinaires", "T, N, F, C, B, D, M", "\"x\", 42, 1.25, 100.3333, TRUE, DATESERIAL(2024, 3, 5), \"note\"", true},
        {"negatifs et guillemets", "T, N, F, C, B, M", "\"a\"\"b'c\", -7, -0.5, -1, FALSE, 'd''e'", true},
        {"nuls", "T, N, D", "NULL, NULL, NULL", true},
        {"date nulle et 31/12/9999", "D, DT", "DATESERIAL(1899, 12, 30), DATESERIAL(9999, 12, 31)", true},
        {"nombres dans des textes", "T, CT, BT, DT", "12, 1.5, TRUE, DATESERIAL(2024,1,2)", true},
        {"plus grand montant", "C, CT", "922337203685477.5807, 922337203685477.5807", false},
        {"expression", "N, T", "1 + 2, \"a\" & \"b\"", false},
        {"date hors calendrier", "D", "DATESERIAL(2024, 13, 1)", false},
        {"annee sur deux chiffres", "D", "DATESERIAL(24, 1, 1)", false},
    };
    const auto texte = [](const TInsertionLitterale& L, int Id) {
        return QStringLiteral("INSERT INTO VALEUR (ID, %1) VALUES (%2, %3)")
            .arg(QLatin1String(L.Colonnes), QString::number(Id), QString::fromUtf8(L.Valeurs));
    };
    if (GetParam() == TMoteurStockage::SQLite) {
        // The text goes to the server as it is (which has no DATESERIAL): never bound, nothing written.
        for (const TInsertionLitterale& l : insertions)
            EXPECT_FALSE(TKWERequeteRepetee::ExecuterInsertionLitterale(*Base, texte(l, 1))) << l.Nom;
        EXPECT_TRUE(LignesStockees().empty());
        return;
    }
    // The Jet stand-in refuses the largest amount (its float would read back beyond the currency's
    // range) on both roads, saying which column; MariaDB keeps it.
    const auto refusee = [this](const TInsertionLitterale& L) {
        return GetParam() == TMoteurStockage::Jet && QByteArray(L.Nom) == "plus grand montant";
    };
    int id = 0;
    for (const TInsertionLitterale& l : insertions) {
        ++id;
        if (refusee(l)) {
            for (const int i : {id, 1000 + id}) {
                QString refus;
                try {
                    if (TKWERequeteRepetee::ExecuterInsertionLitterale(*Base, texte(l, i)))
                        refus = QStringLiteral("lié");
                    else
                        KWEBdd::ExecuterSQL(Base.get(), texte(l, i));
                } catch (const std::exception& e) {
                    refus = QString::fromUtf8(e.what());
                }
                EXPECT_TRUE(refus.startsWith(QStringLiteral("Le champ \"C\" ne peut pas recevoir cette valeur")))
                    << refus.toStdString();
            }
            continue;
        }
        EXPECT_EQ(TKWERequeteRepetee::ExecuterInsertionLitterale(*Base, texte(l, id)), l.Liee) << l.Nom;
        if (!l.Liee)
            KWEBdd::ExecuterSQL(Base.get(), texte(l, id));
        KWEBdd::ExecuterSQL(Base.get(), texte(l, 1000 + id));
    }
    const std::map<int, QString> stockees = LignesStockees();
    const size_t refusees = size_t(std::count_if(std::begin(insertions), std::end(insertions), refusee));
    ASSERT_EQ(stockees.size(), 2 * (std::size(insertions) - refusees));
    for (int i = 1; i <= id; ++i)
        if (!refusee(insertions[i - 1]))
            EXPECT_EQ(stockees.at(i), stockees.at(1000 + i)) << insertions[i - 1].Nom;
}

// Every row of an open table as its fields show it, by ID (the columns whose field has the
// column's own type).
std::map<int, QString> LignesEnMemoireStockage(TKWETable& T)
{
    std::map<int, QString> lignes;
    for (T.First(); !T.Eof(); T.Next()) {
        QStringList c;
        for (const char* nom : {"T", "N", "F", "C", "B", "D", "M"}) {
            TField* f = T.FieldByName(QString::fromLatin1(nom));
            c << (f->IsNull() ? QStringLiteral("<null>") : f->AsString());
        }
        lignes[T.FieldByName(QStringLiteral("ID"))->AsInteger()] = c.join(QLatin1Char('|'));
    }
    return lignes;
}

// A batch copy into a table that stays open: the rows reach the base and the table's memory
// together, in its key order, with the cursor on the last row copied, as when each row is posted;
// the table then shows what a new opening reads from the base.
TEST_P(StockageLignes, CopieParLotDansUneTableOuverte)
{
    auto cible = Table(QStringLiteral("VALEUR"));
    cible->SetIndexName(QStringLiteral("PrimaryKey"));
    for (const int id : {1, 50}) {
        cible->Append();
        Remplir(*cible, id);
        cible->Post();
    }
    auto source = Table(QStringLiteral("SOURCE"));
    for (const int id : {30, 10, 20}) {
        source->Append();
        Remplir(*source, id);
        source->FieldByName(QStringLiteral("T"))->SetAsString(QStringLiteral("ligne %1").arg(id));
        source->FieldByName(QStringLiteral("N"))->SetAsInteger(id * 7);
        source->Post();
    }
    source->SetIndexName(QStringLiteral("PrimaryKey"));
    TKWEBatchMove copie;
    copie.SetSource(source.get());
    copie.SetDestination(cible.get());
    copie.Execute();
    EXPECT_EQ(copie.NbProbleme, 0) << copie.Erreurs.Text().toStdString();
    EXPECT_EQ(cible->FieldByName(QStringLiteral("ID"))->AsInteger(), 30) << "curseur sur la dernière ligne copiée";
    EXPECT_EQ(cible->RecordCount(), 5);
    for (const int id : {10, 20, 30}) {
        ASSERT_TRUE(cible->FindKey({Variant(id)})) << id;
        EXPECT_EQ(cible->FieldByName(QStringLiteral("T"))->AsString(), QStringLiteral("ligne %1").arg(id));
        EXPECT_EQ(cible->FieldByName(QStringLiteral("N"))->AsInteger(), id * 7);
    }
    const std::map<int, QString> enMemoire = LignesEnMemoireStockage(*cible);
    auto relue = Table(QStringLiteral("VALEUR"));
    relue->SetIndexName(QStringLiteral("PrimaryKey"));
    EXPECT_EQ(enMemoire, LignesEnMemoireStockage(*relue));
    QList<int> ordre;
    for (cible->First(); !cible->Eof(); cible->Next())
        ordre << cible->FieldByName(QStringLiteral("ID"))->AsInteger();
    EXPECT_EQ(ordre, (QList<int>{1, 10, 20, 30, 50}));
}

// A batch copy stops at a row whose key the destination already holds, with the error a post of
// that row gives: the rows before it are in the base and in the open table, the row and those
// after it in neither, the cursor on the last row copied.
void StockageLignes::VerifierArretAUneCleDejaPresente(const QString& NomCible, const QString& NomSource,
                                                      const std::function<void(TKWEDataSet&, int)>& RemplirLigne)
{
    auto cible = Table(NomCible);
    cible->SetIndexName(QStringLiteral("PrimaryKey"));
    cible->Append();
    RemplirLigne(*cible, 20);
    cible->FieldByName(QStringLiteral("T"))->SetAsString(QStringLiteral("d'origine"));
    cible->Post();
    // The error of a post of the same key into the same table.
    QString erreurDuPost;
    cible->Append();
    RemplirLigne(*cible, 20);
    try {
        cible->Post();
    } catch (const std::exception& e) {
        erreurDuPost = QString::fromUtf8(e.what());
    }
    cible->Cancel();
    ASSERT_FALSE(erreurDuPost.isEmpty());
    auto source = Table(NomSource);
    for (const int id : {10, 20, 30}) {
        source->Append();
        RemplirLigne(*source, id);
        source->Post();
    }
    source->SetIndexName(QStringLiteral("PrimaryKey"));
    TKWEBatchMove copie;
    copie.SetSource(source.get());
    copie.SetDestination(cible.get());
    QString erreurDeLaCopie;
    try {
        copie.Execute();
    } catch (const std::exception& e) {
        erreurDeLaCopie = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(erreurDeLaCopie, erreurDuPost);
    EXPECT_EQ(cible->State(), dsBrowse);
    EXPECT_EQ(cible->FieldByName(QStringLiteral("ID"))->AsInteger(), 10) << "curseur sur la dernière ligne copiée";
    const std::map<int, QString> enMemoire = LignesEnMemoireStockage(*cible);
    QList<int> ids;
    for (const auto& [id, valeurs] : enMemoire)
        ids << id;
    EXPECT_EQ(ids, (QList<int>{10, 20}));
    ASSERT_TRUE(cible->FindKey({Variant(20)}));
    EXPECT_EQ(cible->FieldByName(QStringLiteral("T"))->AsString(), QStringLiteral("d'origine"));
    auto relue = Table(NomCible);
    relue->SetIndexName(QStringLiteral("PrimaryKey"));
    EXPECT_EQ(enMemoire, LignesEnMemoireStockage(*relue));
}

// Rows posted one by one (the source's date and memo go through their texts).
TEST_P(StockageLignes, CopieParLotArreteeAUneCleDejaPresente)
{
    VerifierArretAUneCleDejaPresente(QStringLiteral("VALEUR"), QStringLiteral("SOURCE"), &StockageLignes::Remplir);
}

// Every row of an open table with each value's stored kind, by ID.
std::map<int, QString> ValeursEtGenresStockage(TKWETable& T)
{
    std::map<int, QString> lignes;
    for (T.First(); !T.Eof(); T.Next()) {
        QStringList c;
        for (int i = 0; i < T.FieldCount(); ++i) {
            const TField* f = T.Fields()[i];
            c << QStringLiteral("%1=%2:%3").arg(f->FieldName()).arg(f->GetData().index()).arg(f->AsString());
        }
        lignes[T.FieldByName(QStringLiteral("ID"))->AsInteger()] = c.join(QLatin1Char('|'));
    }
    return lignes;
}

// A batch copy into a table that nothing watches writes each row straight into its memory and
// its base: it stores there what a post of each row stores (the same values of the same kinds),
// on every boundary of the columns it takes typed.
TEST_P(StockageLignes, CopieParLotDirecteCommeParPosts)
{
    struct TLignePlate {
        const char* Nom;
        const char* Texte;   // null: a null value
        std::optional<qint64> Entier;
        std::optional<double> Reel;
        std::optional<Currency> Montant;
        const char* TexteMontant;
        std::optional<TDateTime> Date;
        const char* Memo;
    };
    const TLignePlate lignes[] = {
        {"valeurs ordinaires", "x", 42, 1.25, Currency::FromRaw(1003333), "100,3333", EncodeDate(2024, 3, 5), "note"},
        {"valeurs nulles", nullptr, std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt, nullptr},
        {"texte null", "null", 0, 0.0, Currency(), "0", TDateTime(0), "null"},
        {"texte NULL suivi d'espaces", "NULL  ", -1, -0.5, Currency::FromRaw(-1), "-0,0001",
         TDateTime(0) + EncodeTime(12, 30, 15, 0), "NULL  "},
        {"un seul espace", " ", 2147483647, 0.1 + 0.2, Currency::FromRaw(99999999999999), "1", EncodeDate(9999, 12, 31),
         " "},
        {"espaces finaux", "abc   ", -2147483647 - 1, -0.0, Currency::FromRaw(-99999999999999), nullptr,
         EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0), "abc   "},
        {"texte plus long que la destination", "abcdefghijklmnopqrstuvwxyz0123456789", 7, 1234567890123445.0,
         Currency::FromRaw(5), "7", EncodeDate(1850, 6, 1), "abcdefghijklmnopqrstuvwxyz0123456789"},
        {"texte vide", "", 8, 1e300 / 7, Currency::FromRaw(-50000), "12,5",
         EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999), ""},
        {"accents et apostrophes", "\u00e9t\u00e9 l'a \"dit\"", 9, std::numeric_limits<double>::min() * 1.37,
         Currency::FromRaw(1), "3", EncodeDate(1899, 12, 31), "\u00e9t\u00e9 l'a \"dit\"\r\nsur deux lignes"},
    };
    auto source = Table(QStringLiteral("PLATE"));
    int id = 0;
    for (const TLignePlate& l : lignes) {
        source->Append();
        source->FieldByName(QStringLiteral("ID"))->SetAsInteger(++id);
        const auto texte = [&](const char* Champ, const char* Valeur) {
            if (Valeur)
                source->FieldByName(QString::fromLatin1(Champ))->SetAsString(QString::fromUtf8(Valeur));
            else
                source->FieldByName(QString::fromLatin1(Champ))->Clear();
        };
        texte("T", l.Texte);
        texte("CT", l.TexteMontant);
        texte("M", l.Memo);
        if (l.Date)
            source->FieldByName(QStringLiteral("D"))->SetAsDateTime(*l.Date);
        if (l.Entier)
            source->FieldByName(QStringLiteral("N"))->SetAsLargeInt(*l.Entier);
        if (l.Reel)
            source->FieldByName(QStringLiteral("F"))->SetAsFloat(*l.Reel);
        if (l.Montant)
            source->FieldByName(QStringLiteral("C"))->SetAsCurrency(*l.Montant);
        source->FieldByName(QStringLiteral("B"))->SetAsBoolean(id % 2 == 0);
        source->Post();
    }
    source->SetIndexName(QStringLiteral("PrimaryKey"));
    // Into VALEUR row by row (a handler watches its posts), into COPIE straight.
    auto parPosts = Table(QStringLiteral("VALEUR"));
    int postsVus = 0;
    parPosts->BeforePost = [&postsVus](TDataSet&) { ++postsVus; };
    auto directe = Table(QStringLiteral("COPIE"));
    QStringList erreurs;
    for (TKWETable* cible : {parPosts.get(), directe.get()}) {
        TKWEBatchMove copie;
        copie.SetSource(source.get());
        copie.SetDestination(cible);
        copie.Execute();
        erreurs << copie.Erreurs.Text();
        EXPECT_EQ(cible->RecordCount(), id);
        EXPECT_EQ(cible->FieldByName(QStringLiteral("ID"))->AsInteger(), id) << "curseur sur la dernière ligne copiée";
    }
    EXPECT_EQ(postsVus, id);
    EXPECT_EQ(erreurs[1], erreurs[0]);
    const std::map<int, QString> enMemoireParPosts = ValeursEtGenresStockage(*parPosts);
    const std::map<int, QString> enMemoireDirecte = ValeursEtGenresStockage(*directe);
    ASSERT_EQ(enMemoireDirecte.size(), std::size(lignes));
    id = 0;
    for (const TLignePlate& l : lignes) {
        ++id;
        EXPECT_EQ(enMemoireDirecte.at(id), enMemoireParPosts.at(id)) << l.Nom << " (en mémoire)";
    }
    parPosts.reset();
    directe.reset();
    source.reset();
    const std::map<int, QString> stockeesParPosts = LignesStockees(QStringLiteral("VALEUR"));
    const std::map<int, QString> stockeesDirecte = LignesStockees(QStringLiteral("COPIE"));
    ASSERT_EQ(stockeesDirecte.size(), std::size(lignes));
    id = 0;
    for (const TLignePlate& l : lignes) {
        ++id;
        EXPECT_EQ(stockeesDirecte.at(id), stockeesParPosts.at(id)) << l.Nom << " (dans la base)";
    }
}

// Rows written straight into the table.
TEST_P(StockageLignes, CopieDirecteArreteeAUneCleDejaPresente)
{
    VerifierArretAUneCleDejaPresente(QStringLiteral("COPIE"), QStringLiteral("PLATE"), [](TKWEDataSet& D, int Id) {
        D.FieldByName(QStringLiteral("ID"))->SetAsInteger(Id);
        D.FieldByName(QStringLiteral("T"))->SetAsString(QStringLiteral("ligne %1").arg(Id));
        D.FieldByName(QStringLiteral("B"))->SetAsBoolean(false);
    });
}

// The rows read back into a query and into a table (whole and in part) hold the same values, of
// the same kinds, whether nothing watches the dataset while it loads or a data source listens to
// every field's change: a full row, a row of nulls, a row posted through a query.
TEST_P(StockageLignes, LectureSansEcouteCommeAvecUneSourceQuiEcoute)
{
    PosterTable(1);
    PosterTable(2, true);
    PosterRequete(3, false);
    const auto lire = [&](int Genre, bool Ecoute) {
        std::unique_ptr<TKWEDataSet> d;
        if (Genre == 0)
            d = KWEBdd::CreerRequete(Base.get(), QStringLiteral("SELECT * FROM VALEUR"), false);
        else {
            auto t = std::make_unique<TKWETable>();
            t->SetDataBase(Base.get());
            t->SetTableName(QStringLiteral("VALEUR"));
            t->SetModeChargement(Genre == 1 ? mcComplet : mcPartiel);
            t->SetSauvEnCache(false);
            d = std::move(t);
        }
        TDataSource source;
        if (Ecoute)
            source.SetDataSet(d.get());
        d->Open();
        source.SetDataSet(nullptr);
        std::vector<std::vector<TFieldValue>> lignes;
        for (d->First(); !d->Eof(); d->Next()) {
            lignes.emplace_back();
            for (int i = 0; i < d->FieldCount(); ++i)
                lignes.back().push_back(d->Fields()[i]->GetData());
        }
        return lignes;
    };
    for (int genre : {0, 1, 2}) {
        const auto seule = lire(genre, false), ecoutee = lire(genre, true);
        ASSERT_EQ(seule.size(), 3u) << genre;
        ASSERT_EQ(seule.size(), ecoutee.size()) << genre;
        for (size_t r = 0; r < seule.size(); ++r) {
            ASSERT_EQ(seule[r].size(), ecoutee[r].size());
            for (size_t c = 0; c < seule[r].size(); ++c) {
                EXPECT_EQ(seule[r][c].index(), ecoutee[r][c].index()) << genre << " " << r << " " << c;
                EXPECT_TRUE(seule[r][c] == ecoutee[r][c]) << genre << " " << r << " " << c;
            }
        }
    }
}

// The amounts on the edges of their range (the largest being also the raw value of the empty
// amount) go over a batch copy, straight or by posts, as a post of each of them goes: stored
// the same way, or refused with the same error.
TEST_P(StockageLignes, CopieParLotDesMontantsExtremesCommeLeurPost)
{
    struct TMontantExtreme {
        const char* Nom;
        Currency Montant;
    };
    const TMontantExtreme montants[] = {
        {"plus grand montant", Currency::FromRaw(std::numeric_limits<int64_t>::max())},
        {"juste sous le plus grand", Currency::FromRaw(std::numeric_limits<int64_t>::max() - 1)},
        {"plus petit montant", Currency::FromRaw(std::numeric_limits<int64_t>::min() + 1)},
        {"montant ordinaire", Currency::FromRaw(1003333)},
    };
    const auto remplirLigne = [](TKWEDataSet& D, int Id, Currency Montant) {
        D.FieldByName(QStringLiteral("ID"))->SetAsInteger(Id);
        D.FieldByName(QStringLiteral("T"))->SetAsString(QStringLiteral("x"));
        D.FieldByName(QStringLiteral("B"))->SetAsBoolean(false);
        D.FieldByName(QStringLiteral("C"))->SetAsCurrency(Montant);
        // An empty memo: its statement reads the field of the row written.
        D.FieldByName(QStringLiteral("M"))->SetAsString(QString());
    };
    // Each amount posted into VALEUR, and put into the source of the copies. The Jet stand-in's
    // source, and a server's, refuse the amounts they cannot give back as VALEUR does (the largest
    // amount is written with 15 digits, 922337203685478, beyond the currency): there is nothing
    // to copy.
    QStringList erreursDesPosts;
    std::vector<bool> horsSource(std::size(montants), false);
    {
        auto postes = Table(QStringLiteral("VALEUR"));
        auto source = Table(QStringLiteral("PLATE"));
        int id = 0;
        for (const TMontantExtreme& m : montants) {
            ++id;
            for (TKWETable* t : {postes.get(), source.get()}) {
                t->Append();
                remplirLigne(*t, id, m.Montant);
                QString erreur;
                try {
                    t->Post();
                } catch (const std::exception& e) {
                    erreur = QString::fromUtf8(e.what());
                    t->Cancel();
                }
                if (t == postes.get())
                    erreursDesPosts << erreur;
                else if (GetParam() != TMoteurStockage::SQLite && !erreur.isEmpty()) {
                    EXPECT_EQ(erreur.section(QStringLiteral(". : "), 0, 0), erreursDesPosts.last().section(QStringLiteral(". : "), 0, 0))
                        << m.Nom;
                    horsSource[size_t(id - 1)] = true;
                } else
                    ASSERT_TRUE(erreur.isEmpty()) << m.Nom << " : " << erreur.toStdString();
            }
        }
        source->SetIndexName(QStringLiteral("PrimaryKey"));
        // Into COPIE straight, into SOURCE by posts (a handler watches them).
        for (const bool directe : {true, false}) {
            auto cible = Table(directe ? QStringLiteral("COPIE") : QStringLiteral("SOURCE"));
            if (!directe)
                cible->BeforePost = [](TDataSet&) {};
            id = 0;
            for (const TMontantExtreme& m : montants) {
                ++id;
                if (horsSource[size_t(id - 1)])
                    continue;
                ASSERT_TRUE(source->FindKey({Variant(id)}));
                // One row at a time, so that a refused row is known by its error.
                TKWEBatchMove copie;
                copie.SetSource(source.get());
                copie.SetDestination(cible.get());
                source->SetRange({Variant(id)}, {Variant(id)});
                QString erreur;
                try {
                    copie.Execute();
                } catch (const std::exception& e) {
                    erreur = QString::fromUtf8(e.what());
                }
                source->CancelRange();
                erreur += copie.Erreurs.Text().trimmed();
                EXPECT_EQ(erreur, erreursDesPosts[id - 1]) << m.Nom << (directe ? " (copie directe)" : " (copie par posts)");
            }
        }
    }
    const std::map<int, QString> postees = LignesStockees(QStringLiteral("VALEUR"));
    const std::map<int, QString> directes = LignesStockees(QStringLiteral("COPIE"));
    const std::map<int, QString> parPosts = LignesStockees(QStringLiteral("SOURCE"));
    int id = 0;
    for (const TMontantExtreme& m : montants) {
        ++id;
        ASSERT_EQ(postees.count(id), erreursDesPosts[id - 1].isEmpty() ? 1u : 0u) << m.Nom;
        if (!postees.count(id))
            continue;
        EXPECT_EQ(directes.at(id), postees.at(id)) << m.Nom << " (copie directe)";
        EXPECT_EQ(parPosts.at(id), postees.at(id)) << m.Nom << " (copie par posts)";
    }
}

INSTANTIATE_TEST_SUITE_P(Moteurs, StockageLignes,
                         ::testing::Values(TMoteurStockage::Jet, TMoteurStockage::SQLite, TMoteurStockage::MariaDB),
                         [](const ::testing::TestParamInfo<TMoteurStockage>& info) {
                             return std::string(info.param == TMoteurStockage::Jet      ? "Jet"
                                                : info.param == TMoteurStockage::SQLite ? "SQLite"
                                                                                        : "MariaDB");
                         });

}   // namespace
