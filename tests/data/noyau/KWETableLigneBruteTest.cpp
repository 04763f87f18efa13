// A table read in part to its end takes the values of the batches after the first one straight
// from the engine's row (on the Jet stand-in) and those of the first batch through the reference's
// fields: each kind of value (integer, short, counter, text with trailing blanks or control
// characters or a single blank, text longer than its column, float, amount, date, Boolean, memo,
// null) reads the same both ways and as written, on a table whose fields are in another order
// than the base's columns, with the dataset's trimming rule on or off; a row another connection
// changes between two batches reads as changed; a value of another kind than its column's reads
// or fails the same way in the first batch and in a later one.
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/jet/U_KWEBddJet.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/DateTime.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>

// Named: the tests of a folder are compiled together.
namespace kwetablelignebrute {

// The fields in another order than the columns of the base's table.
QByteArray Structure()
{
    return "#STRUCTURE VERSION: 1\r\n"
           "VAL;VAL_ID;AUTOINC;4;N;O;\r\n"
           "VAL;VAL_MEMO;MEMO;0;O;N;\r\n"
           "VAL;VAL_OK;BOOLEAN;1;O;N;\r\n"
           "VAL;VAL_LIB;VARCHAR;10;O;N;\r\n"
           "VAL;VAL_MONT;FLOAT;8;O;N;\r\n"
           "VAL;VAL_QTE;INTEGER;4;O;N;\r\n"
           "VAL;VAL_PETIT;SMALLINT;2;O;N;\r\n"
           "VAL;VAL_TAUX;FLOAT;8;O;N;\r\n"
           "VAL;VAL_DATE;DATETIME;8;O;N;\r\n"
           "#INDEX\r\nVAL;PrimaryKey;P;VAL_ID;A;\r\n#TABLES\r\nVAL\r\n";
}

const char* const KTable = "CREATE TABLE VAL (VAL_ID COUNTER, VAL_LIB TEXT(10), VAL_QTE LONG, VAL_PETIT SHORT, "
                           "VAL_TAUX DOUBLE, VAL_MONT CURRENCY, VAL_DATE DATETIME, VAL_OK BIT, VAL_MEMO MEMO, "
                           "CONSTRAINT PrimaryKey PRIMARY KEY (VAL_ID))";

constexpr int KLignes = 400;   // the first batch of 50, then batches of 100 to 800

enum class Moteur { Jet, SQLite };

// One row's values as written (a null QVariant: a null; a Jet BIT is never null) and the text read
// back, trimmed by the dataset's rule (LibRogne) or not (LibBrut).
struct CasValeurs {
    std::string Nom;
    QVariant Lib, Qte, Petit, Taux, Mont, Date, Ok, Memo;
    QVariant LibRogne, LibBrut;
};

QVariant N()
{
    return QVariant();
}

QVariant Jour(int A, int M, int J, int H = 0, int Mi = 0, int S = 0)
{
    return QVariant(double(EncodeDate(A, M, J)) + (H * 3600 + Mi * 60 + S) / 86400.0);
}

const std::vector<CasValeurs>& Cas()
{
    static const std::vector<CasValeurs> cas = {
        {"Nuls", N(), N(), N(), N(), N(), N(), false, N(), N(), N()},
        {"Ordinaires", QStringLiteral("Code"), -5, 7, 0.1, 12.3456, Jour(2024, 2, 29, 13, 45, 30), true,
         QStringLiteral("a\r\nb"), QStringLiteral("Code"), QStringLiteral("Code")},
        {"BlancsFinaux", QStringLiteral("texte  "), 0, 0, -1234.5, -0.0001, Jour(1899, 12, 30), false,
         QStringLiteral("note  "), QStringLiteral("texte"), QStringLiteral("texte  ")},
        {"UnSeulBlanc", QStringLiteral(" "), 1, -1, 1e300, 899999999999999.0, Jour(9999, 12, 31, 23, 59, 59), true,
         QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" ")},
        {"BlancsSeuls", QStringLiteral("   "), 2147483647, 32767, -1e-300, 922337203685477.0, Jour(1900, 1, 1), false,
         QStringLiteral("   "), QStringLiteral(""), QStringLiteral("   ")},
        {"AccentsEtTabulation", QStringLiteral("Été é\t"), -2147483647 - 1, -32768, 2.5, 100.0, Jour(2000, 1, 1, 0, 0, 1),
         true, QStringLiteral("Libellé é\t"), QStringLiteral("Été é"), QStringLiteral("Été é\t")},
        {"TailleExacte", QStringLiteral("0123456 89"), 42, 12, 0.0, 0.0, Jour(2024, 12, 31), true, N(),
         QStringLiteral("0123456 89"), QStringLiteral("0123456 89")},
        {"TexteVide", QStringLiteral(""), N(), N(), N(), -922337203685477.0, N(), false, QStringLiteral(""),
         QStringLiteral(""), QStringLiteral("")},
    };
    return cas;
}

// The case of row Id (counted from 1): the rows cycle through the cases.
const CasValeurs& CasDe(int Id)
{
    return Cas()[size_t(Id - 1) % Cas().size()];
}

void Ecrire(TDataSet& T, const CasValeurs& C)
{
    const auto mettre = [&T](const char* Nom, const QVariant& V) {
        TField* f = T.FieldByName(QString::fromLatin1(Nom));
        if (!V.isValid()) {
            f->Clear();
            return;
        }
        switch (f->DataType()) {
        case ftString:
        case ftWideString:
        case ftMemo:
        case ftWideMemo: f->SetAsString(V.toString()); break;
        case ftBoolean: f->SetAsBoolean(V.toBool()); break;
        case ftFloat: f->SetAsFloat(V.toDouble()); break;
        case ftDateTime: f->SetAsDateTime(V.toDouble()); break;
        default: f->SetAsInteger(V.toInt()); break;
        }
    };
    mettre("VAL_LIB", C.Lib);
    mettre("VAL_QTE", C.Qte);
    mettre("VAL_PETIT", C.Petit);
    mettre("VAL_TAUX", C.Taux);
    mettre("VAL_MONT", C.Mont);
    mettre("VAL_DATE", C.Date);
    mettre("VAL_OK", C.Ok);
    mettre("VAL_MEMO", C.Memo);
}

// The current row of T reads as case C wrote it.
void Verifier(TDataSet& T, const CasValeurs& C, bool Rogner, const QString& Ou)
{
    SCOPED_TRACE(Ou.toStdString() + " (" + C.Nom + ")");
    const auto nul = [&T](const char* Nom) { return T.FieldByName(QString::fromLatin1(Nom))->IsNull(); };
    const auto champ = [&T](const char* Nom) { return T.FieldByName(QString::fromLatin1(Nom)); };
    const QVariant lib = Rogner ? C.LibRogne : C.LibBrut;
    EXPECT_EQ(nul("VAL_LIB"), !lib.isValid());
    if (lib.isValid())
        EXPECT_EQ(champ("VAL_LIB")->AsString(), lib.toString());
    EXPECT_EQ(nul("VAL_MEMO"), !C.Memo.isValid());
    if (C.Memo.isValid())
        EXPECT_EQ(champ("VAL_MEMO")->AsString(), C.Memo.toString());   // a memo is never trimmed
    for (const char* nom : {"VAL_QTE", "VAL_PETIT"}) {
        const QVariant& v = QByteArray(nom) == "VAL_QTE" ? C.Qte : C.Petit;
        EXPECT_EQ(nul(nom), !v.isValid()) << nom;
        if (v.isValid())
            EXPECT_EQ(champ(nom)->AsInteger(), v.toInt()) << nom;
    }
    for (const char* nom : {"VAL_TAUX", "VAL_MONT", "VAL_DATE"}) {
        const QVariant& v = QByteArray(nom) == "VAL_TAUX" ? C.Taux : QByteArray(nom) == "VAL_MONT" ? C.Mont : C.Date;
        EXPECT_EQ(nul(nom), !v.isValid()) << nom;
        if (v.isValid())
            EXPECT_DOUBLE_EQ(champ(nom)->AsFloat(), v.toDouble()) << nom;
    }
    EXPECT_EQ(nul("VAL_OK"), !C.Ok.isValid());
    if (C.Ok.isValid())
        EXPECT_EQ(champ("VAL_OK")->AsBoolean(), C.Ok.toBool());
}

// A base of the engine with the table above, filled with KLignes rows through a table opened in
// full (the engine's own writing), its texts untrimmed.
class Base {
public:
    explicit Base(Moteur M) : FMoteur(M)
    {
        TKWEEtatDAL::Instance().Demarrer();
        kwetest::WriteFile(QDir(Dossier.path()).filePath(QStringLiteral("DB_BRUT.STRUCT")), Structure());
        if (M == Moteur::Jet) {
            Fichier = QDir(Dossier.path()).filePath(QStringLiteral("D_BRUT.MDB"));
            KWEBddJet::CreerFichierBase(Fichier);
            Jet = TJetBase::Ouvrir(Fichier);
        } else
            Fichier = QDir(Dossier.path()).filePath(QStringLiteral("BRUT.DB"));
        Principale = Ouvrir(QStringLiteral("DB_BRUT"));
        KWEBdd::CreerRequete(Principale.get(), QString::fromLatin1(KTable), false)->ExecSQL();
        // Texts written as they are, trailing blanks included.
        auto t = Table(*Principale, mcComplet, false);
        Principale->DebutBlocTransactionnel(false);
        for (int id = 1; id <= KLignes; ++id) {
            t->Append();
            t->FieldByName(QStringLiteral("VAL_ID"))->SetAsInteger(id);
            Ecrire(*t, CasDe(id));
            t->Post();
        }
        Principale->FinBlocTransactionnel();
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
        kwebases::TBaseConstruite::LierBase(*b, Nom, Dossier.path(), QStringLiteral("DB_BRUT.STRUCT"),
                                            FMoteur == Moteur::Jet ? kwebases::TMoteurBase::Jet : kwebases::TMoteurBase::SQLite,
                                            Fichier, QString(), std::nullopt);
        return b;
    }
    static std::unique_ptr<TKWETable> Table(TKWEDataBase& Sur, TKWEModeChargement Mode, bool Rogner = true)
    {
        auto t = std::make_unique<TKWETable>();
        t->SetDataBase(&Sur);
        t->SetTableName(QStringLiteral("VAL"));
        t->SetIndexName(QStringLiteral("PrimaryKey"));
        t->SetModeChargement(Mode);
        t->SetSauvEnCache(false);
        t->IgnorerTrimRight = !Rogner;
        t->Open();
        return t;
    }
    // The SQLite connection to the file (the Jet stand-in's or the SQLite engine's).
    sqlite3* Connexion() const
    {
        return Jet ? Jet->Connexion() : dynamic_cast<TKWEMoteurSQLite*>(Principale->Moteur())->Connexion();
    }
    // Writes one column of one row as SQLite stores it, past the engines' own checks (a file
    // another program wrote).
    void EcrireBrut(const char* Colonne, int Id, const std::function<void(sqlite3_stmt*)>& Lier)
    {
        sqlite3_exec(Connexion(), "PRAGMA ignore_check_constraints = ON", nullptr, nullptr, nullptr);
        struct TRetablir {
            sqlite3* C;
            ~TRetablir() { sqlite3_exec(C, "PRAGMA ignore_check_constraints = OFF", nullptr, nullptr, nullptr); }
        } retablir{Connexion()};
        sqlite3_stmt* s = nullptr;
        const QByteArray sql = QByteArray("UPDATE VAL SET ") + Colonne + " = ?1 WHERE VAL_ID = ?2";
        ASSERT_EQ(sqlite3_prepare_v2(Connexion(), sql.constData(), -1, &s, nullptr), SQLITE_OK);
        Lier(s);
        sqlite3_bind_int(s, 2, Id);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
    }

    QTemporaryDir Dossier;
    QString Fichier;
    std::shared_ptr<TJetBase> Jet;
    std::unique_ptr<TKWEDataBase> Principale;

private:
    Moteur FMoteur;
};

struct CasMoteur {
    std::string Nom;
    Moteur M;
    bool Rogner;
};
KWE_CAS_NOMME(CasMoteur, Nom)

class LigneBrute : public ::testing::TestWithParam<CasMoteur> {};

// Every stored value of the current row's fields but its key.
std::vector<TFieldValue> Valeurs(TDataSet& T)
{
    std::vector<TFieldValue> v;
    for (int i = 0; i < T.FieldCount(); ++i)
        if (T.Fields()[i]->FieldName() != QLatin1String("VAL_ID"))
            v.push_back(T.Fields()[i]->GetData());
    return v;
}

TEST_P(LigneBrute, ChaqueValeurLueCommeEcriteEtCommeDansLePremierLot)
{
    const CasMoteur& p = GetParam();
    Base b(p.M);
    // A text longer than its column, in the first batch and in a later one; one whose cut ends
    // on a blank, which stays (trimmed first, then cut, as a read in full does).
    const int longs[] = {11, 11 + 8 * 40};
    for (const int id : longs)
        b.EcrireBrut("VAL_LIB", id, [](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, "ABCDEFGHIJKLMN  ", -1, SQLITE_STATIC); });
    const int coupes[] = {12, 12 + 8 * 40};
    for (const int id : coupes)
        b.EcrireBrut("VAL_LIB", id, [](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, "ABCDEFGHI\tKLMN", -1, SQLITE_STATIC); });
    auto t = Base::Table(*b.Principale, mcPartiel, p.Rogner);
    std::vector<std::vector<TFieldValue>> premierLot(Cas().size());
    std::vector<TFieldValue> premierLong;
    int id = 0;
    for (t->First(); !t->Eof(); t->Next()) {
        ++id;
        ASSERT_EQ(t->FieldByName(QStringLiteral("VAL_ID"))->AsInteger(), id);
        const CasValeurs& c = CasDe(id);
        if (id == coupes[0] || id == coupes[1]) {
            EXPECT_EQ(t->FieldByName(QStringLiteral("VAL_LIB"))->AsString(), QStringLiteral("ABCDEFGHI\t")) << id;
            continue;
        }
        if (id == longs[0] || id == longs[1]) {
            SCOPED_TRACE("texte trop long, ligne " + std::to_string(id));
            EXPECT_EQ(t->FieldByName(QStringLiteral("VAL_LIB"))->AsString(), QStringLiteral("ABCDEFGHIJ"));
            if (id == longs[0])
                premierLong = Valeurs(*t);
            else
                EXPECT_EQ(Valeurs(*t), premierLong);
            continue;
        }
        Verifier(*t, c, p.Rogner, QStringLiteral("ligne %1").arg(id));
        std::vector<TFieldValue>& attendues = premierLot[size_t(id - 1) % Cas().size()];
        if (id <= int(Cas().size()))
            attendues = Valeurs(*t);
        else
            EXPECT_EQ(Valeurs(*t), attendues) << "ligne " << id << " (" << c.Nom << ")";
    }
    EXPECT_EQ(id, KLignes);
}

TEST_P(LigneBrute, LigneChangeeParUneAutreConnexionEntreDeuxLots)
{
    const CasMoteur& p = GetParam();
    Base b(p.M);
    auto t = Base::Table(*b.Principale, mcPartiel, p.Rogner);
    t->First();
    for (int i = 1; i < 60; ++i)   // the first batch, then the next one (rows 51 to 150) read
        t->Next();
    // Another connection gives row 300 the values of another case, then row 301 nulls.
    const int modifiee = 300;
    const CasValeurs& nouveau = CasDe(modifiee + 1);
    {
        auto autre = b.Ouvrir(QStringLiteral("DB_AUTRE"));
        auto u = Base::Table(*autre, mcComplet, false);
        ASSERT_TRUE(u->FindKey({Variant(modifiee)}));
        u->Edit();
        Ecrire(*u, nouveau);
        u->Post();
        ASSERT_TRUE(u->FindKey({Variant(modifiee + 1)}));
        u->Edit();
        Ecrire(*u, Cas()[0]);
        u->Post();
    }
    for (int id = 61; id < modifiee; ++id) {
        t->Next();
        Verifier(*t, CasDe(id), p.Rogner, QStringLiteral("ligne %1").arg(id));
    }
    t->Next();
    EXPECT_EQ(t->FieldByName(QStringLiteral("VAL_ID"))->AsInteger(), modifiee);
    Verifier(*t, nouveau, p.Rogner, QStringLiteral("ligne changée"));
    t->Next();
    Verifier(*t, Cas()[0], p.Rogner, QStringLiteral("ligne vidée"));
}

INSTANTIATE_TEST_SUITE_P(Moteurs, LigneBrute,
                         ::testing::Values(CasMoteur{"Jet", Moteur::Jet, true},
                                           CasMoteur{"JetSansRognage", Moteur::Jet, false},
                                           CasMoteur{"SQLite", Moteur::SQLite, true},
                                           CasMoteur{"SQLiteSansRognage", Moteur::SQLite, false}),
                         [](const ::testing::TestParamInfo<CasMoteur>& i) { return i.param.Nom; });

// A value of another kind than its column's (a whole number out of the field's range, a text in
// a number's column), written by another program: reading it in the first batch and in a later
// one gives the same failure, or the same value.
struct CasEtranger {
    std::string Nom;
    Moteur M;
    const char* Colonne;
    bool Texte;
    bool Refus;   // the read fails
};
KWE_CAS_NOMME(CasEtranger, Nom)

class ValeurEtrangere : public ::testing::TestWithParam<CasEtranger> {};

TEST_P(ValeurEtrangere, MemeIssueDansLePremierLotEtDansUnAutre)
{
    const CasEtranger& p = GetParam();
    Base b(p.M);
    std::vector<QString> issues;
    for (const int id : {2, 250}) {
        b.EcrireBrut(p.Colonne, id, [&p](sqlite3_stmt* s) {
            if (p.Texte)
                sqlite3_bind_text(s, 1, "abc", -1, SQLITE_STATIC);
            else
                sqlite3_bind_int64(s, 1, qint64(1) << 40);
        });
        auto t = Base::Table(*b.Principale, mcPartiel);
        QString issue;
        bool echec = false;
        try {
            for (t->First(); !t->Eof(); t->Next()) {
                const QString v = t->FieldByName(QString::fromLatin1(p.Colonne))->AsString();
                if (t->FieldByName(QStringLiteral("VAL_ID"))->AsInteger() == id)
                    issue = v;
            }
        } catch (const std::exception& e) {
            issue = QString::fromUtf8(e.what());
            echec = true;
        }
        EXPECT_EQ(echec, p.Refus) << "ligne " << id << " : " << issue.toStdString();
        issues.push_back(issue);
        b.EcrireBrut(p.Colonne, id, [](sqlite3_stmt* s) { sqlite3_bind_int(s, 1, 1); });
    }
    EXPECT_EQ(issues[0], issues[1]);
}

INSTANTIATE_TEST_SUITE_P(Moteurs, ValeurEtrangere,
                         ::testing::Values(CasEtranger{"JetEntierHorsPlage", Moteur::Jet, "VAL_QTE", false, true},
                                           CasEtranger{"JetCourtHorsPlage", Moteur::Jet, "VAL_PETIT", false, true},
                                           CasEtranger{"JetTexteDansUnEntier", Moteur::Jet, "VAL_QTE", true, true},
                                           CasEtranger{"JetTexteDansUnMontant", Moteur::Jet, "VAL_MONT", true, true},
                                           CasEtranger{"SQLiteEntierHorsPlage", Moteur::SQLite, "VAL_QTE", false, true},
                                           CasEtranger{"SQLiteTexteDansUnEntier", Moteur::SQLite, "VAL_QTE", true, true},
                                           CasEtranger{"SQLiteTexteDansUnMontant", Moteur::SQLite, "VAL_MONT", true, true}),
                         [](const ::testing::TestParamInfo<CasEtranger>& i) { return i.param.Nom; });

// A number written as a text into a whole number's column, which the raw row does not take over
// but the field's conversion accepts: in the first batch and in a later one the row reads whole,
// its other columns as written (those the completion took over before it included).
class TexteNumerique : public ::testing::TestWithParam<CasMoteur> {};

TEST_P(TexteNumerique, LigneEntiereDansLePremierLotEtDansUnAutre)
{
    Base b(GetParam().M);
    const int ids[] = {2, 250};
    for (const int id : ids)
        b.EcrireBrut("VAL_QTE", id, [](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, "12", -1, SQLITE_STATIC); });
    auto t = Base::Table(*b.Principale, mcPartiel);
    int lues = 0;
    for (t->First(); !t->Eof(); t->Next()) {
        const int id = t->FieldByName(QStringLiteral("VAL_ID"))->AsInteger();
        CasValeurs c = CasDe(id);
        if (id == ids[0] || id == ids[1]) {
            c.Qte = 12;
            ++lues;
        }
        Verifier(*t, c, true, QStringLiteral("ligne %1").arg(id));
    }
    EXPECT_EQ(lues, 2);
}

INSTANTIATE_TEST_SUITE_P(Moteurs, TexteNumerique,
                         ::testing::Values(CasMoteur{"Jet", Moteur::Jet, true}, CasMoteur{"SQLite", Moteur::SQLite, true}),
                         [](const ::testing::TestParamInfo<CasMoteur>& i) { return i.param.Nom; });

}   // namespace kwetablelignebrute
