// Texts stored as typed, whichever road of the data layer writes them: a literal INSERT or UPDATE
// through a query, an INSERT that selects by a text, the live query's Append/Post and Edit/Post
// (bound, and as a literal statement while a trace runs), the repeated statement (bound, and as
// its literal text while a trace runs), a literal INSERT taken on the bound path, parameters, a
// statement sent as it stands and a parameterised statement; on the Jet stand-in, SQLite and
// MySQL with its escaping on and off. Each text is read back byte for byte by a connection of the
// test's own; a text holding a NUL character is refused with a clear error and writes nothing.
#include "core/U_KWELog.h"
#include "data/jet/U_KWEBddJet.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/sql/U_KWEValSQL.h"
#include "platform/jet/JetBase.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <mysql.h>
#include <sqlite3.h>

class TextesTelsQuels;

namespace {

enum class TMoteurTextes { Jet, SQLite, MySQLEchappe, MySQLSansEchappement };

struct TTexteEcrit {
    const char* Nom;
    QString Texte;
};

// The texts each road writes; a text holding NUL is refused on every road.
const std::vector<TTexteEcrit>& TextesEcrits()
{
    static const std::vector<TTexteEcrit> textes{
        {"DieseEntreCrochets", QStringLiteral("a[#]b")},
        {"FormuleRangee", QStringLiteral("F[6##...]+[#]")},
        {"InterrogationEntreCrochets", QStringLiteral("x[?]y")},
        {"EtoileEntreCrochets", QStringLiteral("x[*]y")},
        {"TroisJokersEntreCrochets", QStringLiteral("[#][?][*]")},
        {"Diese", QStringLiteral("a#b")},
        {"Interrogation", QStringLiteral("a?b")},
        {"Etoile", QStringLiteral("a*b")},
        {"CrochetsSeuls", QStringLiteral("[ ] [[x]] [] ][")},
        {"Guillemets", QStringLiteral("dit \"oui\" et l'a \"[#]\"")},
        {"ApostrophesAutourDesCrochets", QStringLiteral("'[*]' ''")},
        {"DeuxPoints", QStringLiteral("de 10:30 à :FIN")},
        {"BarreInverse", QStringLiteral("C:\\Paie\\[#]\\")},
        {"SautDeLigne", QStringLiteral("l1\nl2")},
        {"RetourEtSautDeLigne", QStringLiteral("l1\r\nl2")},
        {"RetourChariot", QStringLiteral("l1\rl2")},
        {"LignesMelees", QStringLiteral("a\n\nb\r\n\rc\n[#]")},
        {"MotWhere", QStringLiteral("nowhere [?] WHERE")},
        {"MarqueDeLigne", QStringLiteral("a£¤b\r\n£¤")},
        {"Accents", QStringLiteral("Hélène Lefèvre")},
        {"BarreGuillemetEtCommercial", QStringLiteral("C:\\\"x\" & y\x01")},
    };
    return textes;
}

const QString KTexteAvecNul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("[#]b");

struct TCasTextes {
    std::string Nom;
    TMoteurTextes Moteur;
    // Writes Texte into the row Code of T (that row holds "avant" beforehand when Modifie).
    std::function<void(TextesTelsQuels&, const QString& Code, const QString& Texte)> Ecrire;
    bool Modifie = false;
    // The row Code + "_S" holds the text beforehand (the road selects it by its value).
    bool Source = false;
};
KWE_CAS_NOMME(TCasTextes, Nom)

struct TFermerMySQLTextes {
    void operator()(MYSQL* m) const { mysql_close(m); }
};

QByteArray StructureTextes()
{
    return "#STRUCTURE VERSION: 3\r\n"
           "T;CODE;VARCHAR;10;N;O;\r\n"
           "T;LIB;VARCHAR;100;O;N;\r\n"
           "#INDEX\r\n"
           "T;PrimaryKey;P;CODE;A;\r\n"
           "#TABLES\r\n"
           "T\r\n";
}

}   // namespace

class TextesTelsQuels : public ::testing::TestWithParam<TCasTextes> {
public:
    std::unique_ptr<TKWEDataBase> Base;

    // A Jet-dialect statement through a query of the base.
    void ParRequete(const QString& Sql) { KWEBdd::CreerRequete(Base.get(), Sql, false)->ExecSQL(); }

protected:
    void SetUp() override
    {
        InitialiserKWEBdd();
        kwetest::WriteFile(QDir(Dossier.path()).filePath(QStringLiteral("DB_TEXTES.STRUCT")), StructureTextes());
        switch (GetParam().Moteur) {
        case TMoteurTextes::Jet: {
            Fichier = QDir(Dossier.path()).filePath(QStringLiteral("D_TEXTES.MDB"));
            KWEBddJet::CreerFichierBase(Fichier);
            TJetBase::Ouvrir(Fichier)->Executer(
                QStringLiteral("CREATE TABLE T (CODE TEXT(10) NOT NULL, LIB TEXT(100), CONSTRAINT PrimaryKey PRIMARY KEY (CODE))"));
            Base = KWEBdd::CreerConnexion(Fichier, QStringLiteral("DB_TEXTES"), true, QString(), Dossier.path(),
                                          QStringLiteral("DB_TEXTES.STRUCT"), QString());
            break;
        }
        case TMoteurTextes::SQLite:
            Fichier = QDir(Dossier.path()).filePath(QStringLiteral("TEXTES.DB"));
            Base = KWEBdd::CreerConnexion(Fichier, QStringLiteral("DB_TEXTES"), true, QString(), Dossier.path(),
                                          QStringLiteral("DB_TEXTES.STRUCT"), QString());
            KWEBdd::ExecuterSQL(Base.get(), QStringLiteral("CREATE TABLE T (CODE TEXT(10) NOT NULL PRIMARY KEY, LIB TEXT(100))"));
            Base->Moteur()->Rafraichir();
            break;
        case TMoteurTextes::MySQLEchappe:
        case TMoteurTextes::MySQLSansEchappement: {
            KWE_EXIGER_MARIADB(serveur);
            Schema = QStringLiteral("kwe_textes_%1").arg(QCoreApplication::applicationPid());
            Brute.reset(mysql_init(nullptr));
            mysql_options(Brute.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
            ASSERT_TRUE(mysql_real_connect(Brute.get(), serveur.Hote.toUtf8().constData(),
                                           serveur.Utilisateur.toUtf8().constData(),
                                           serveur.MotDePasse.toUtf8().constData(), nullptr, unsigned(serveur.Port),
                                           nullptr, 0))
                << mysql_error(Brute.get());
            BrutMySQL("DROP DATABASE IF EXISTS " + Schema);
            BrutMySQL("CREATE DATABASE " + Schema + " CHARACTER SET latin1");
            BrutMySQL("CREATE TABLE " + Schema + ".T (CODE VARCHAR(10) NOT NULL PRIMARY KEY, LIB VARCHAR(100))");
            Base = KWEBdd::CreerConnexionMariaDB(Schema, serveur.Hote, QString::number(serveur.Port),
                                                 serveur.Utilisateur, serveur.MotDePasse, Dossier.path(),
                                                 QStringLiteral("DB_TEXTES.STRUCT"), true);
            Base->Moteur()->GestionCaractereEchappement = GetParam().Moteur == TMoteurTextes::MySQLEchappe;
            break;
        }
        }
        ASSERT_TRUE(Base);
    }
    void TearDown() override
    {
        KWELog::Desactiver();
        Base.reset();
        if (Brute)
            mysql_query(Brute.get(), ("DROP DATABASE IF EXISTS " + Schema).toUtf8().constData());
    }

    // A row written by a connection of the test's own, its text bound.
    void EcrireBrut(const QString& Code, const QString& Texte)
    {
        if (Brute) {
            const QByteArray code = Code.toUtf8(), texte = Texte.toUtf8();
            QByteArray sql = "INSERT INTO " + Schema.toUtf8() + ".T (CODE, LIB) VALUES ('" + code + "', ?)";
            MYSQL_STMT* st = mysql_stmt_init(Brute.get());
            ASSERT_EQ(mysql_stmt_prepare(st, sql.constData(), sql.size()), 0) << mysql_stmt_error(st);
            MYSQL_BIND b{};
            unsigned long longueur = static_cast<unsigned long>(texte.size());
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = const_cast<char*>(texte.constData());
            b.buffer_length = longueur;
            b.length = &longueur;
            mysql_stmt_bind_param(st, &b);
            EXPECT_EQ(mysql_stmt_execute(st), 0) << mysql_stmt_error(st);
            mysql_stmt_close(st);
            return;
        }
        if (GetParam().Moteur == TMoteurTextes::Jet) {
            TJetBase::Ouvrir(Fichier)->Executer(QStringLiteral("INSERT INTO T (CODE, LIB) VALUES (:C, :L)"),
                                                {{QStringLiteral("C"), Code}, {QStringLiteral("L"), Texte}});
            return;
        }
        sqlite3* b = nullptr;
        sqlite3_open_v2(Fichier.toUtf8().constData(), &b, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(b, "INSERT INTO T (CODE, LIB) VALUES (?, ?)", -1, &s, nullptr), SQLITE_OK);
        const QByteArray code = Code.toUtf8(), texte = Texte.toUtf8();
        sqlite3_bind_text(s, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, texte.constData(), int(texte.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << sqlite3_errmsg(b);
        sqlite3_finalize(s);
        sqlite3_close(b);
    }

    // Every row of T read by a connection of the test's own: code, then the text byte for byte
    // ("<null>" for a null).
    std::map<QString, QString> LireBrut()
    {
        std::map<QString, QString> lignes;
        if (Brute) {
            if (mysql_query(Brute.get(), ("SELECT CODE, LIB FROM " + Schema + ".T").toUtf8().constData()) != 0) {
                ADD_FAILURE() << mysql_error(Brute.get());
                return lignes;
            }
            MYSQL_RES* r = mysql_store_result(Brute.get());
            while (MYSQL_ROW row = mysql_fetch_row(r)) {
                const unsigned long* l = mysql_fetch_lengths(r);
                lignes[QString::fromUtf8(row[0], qsizetype(l[0]))] =
                    row[1] ? QString::fromUtf8(row[1], qsizetype(l[1])) : QStringLiteral("<null>");
            }
            mysql_free_result(r);
            return lignes;
        }
        sqlite3* b = nullptr;
        sqlite3_open_v2(Fichier.toUtf8().constData(), &b, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(b, "SELECT CODE, LIB FROM T", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                const auto texte = [&](int i) {
                    if (sqlite3_column_type(s, i) == SQLITE_NULL)
                        return QStringLiteral("<null>");
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
                    return QString::fromUtf8(t, sqlite3_column_bytes(s, i));
                };
                lignes[texte(0)] = texte(1);
            }
        else
            ADD_FAILURE() << sqlite3_errmsg(b);
        sqlite3_finalize(s);
        sqlite3_close(b);
        return lignes;
    }

private:
    void BrutMySQL(const QString& Sql)
    {
        ASSERT_EQ(mysql_query(Brute.get(), Sql.toUtf8().constData()), 0) << Sql.toStdString() << ": " << mysql_error(Brute.get());
    }

    QTemporaryDir Dossier;
    QString Fichier;
    QString Schema;
    std::unique_ptr<MYSQL, TFermerMySQLTextes> Brute;
};

namespace {

QString LitteralTextes(const QString& Texte)
{
    return KWEValSQLJet::Dialecte().Texte(Texte);
}

// Runs Ecrire with the trace running.
void AvecTraceTextes(const std::function<void()>& Ecrire)
{
    KWELog::Activer();
    try {
        Ecrire();
    } catch (...) {
        KWELog::Desactiver();
        throw;
    }
    KWELog::Desactiver();
}

void PosterTextes(TextesTelsQuels& F, const QString& Code, const QString& Texte, bool Modifier, bool Trace)
{
    auto q = KWEBdd::CreerRequete(F.Base.get(), QStringLiteral("SELECT * FROM T WHERE CODE = '%1'").arg(Code), false);
    q->SetRequestLive(true);
    q->Open();
    if (Modifier)
        q->Edit();
    else
        q->Append();
    q->FieldByName(QStringLiteral("CODE"))->SetAsString(Code);
    q->FieldByName(QStringLiteral("LIB"))->SetAsString(Texte);
    if (Trace)
        AvecTraceTextes([&] { q->Post(); });
    else
        q->Post();
}

void RepeterTextes(TextesTelsQuels& F, const QString& Code, const QString& Texte, bool Trace)
{
    TKWERequeteRepetee r(*F.Base, QStringLiteral("INSERT INTO T (CODE, LIB) VALUES (:CODE, :LIB)"));
    r.ParamByName(QStringLiteral("CODE")).SetAsString(Code);
    r.ParamByName(QStringLiteral("LIB")).SetAsString(Texte);
    if (Trace)
        AvecTraceTextes([&] { r.Executer(); });
    else
        r.Executer();
}

QString InsertTextes(const QString& Code, const QString& Texte)
{
    return QStringLiteral("INSERT INTO T (CODE, LIB) VALUES ('%1', %2)").arg(Code, LitteralTextes(Texte));
}

std::vector<TCasTextes> CasTextesTelsQuels()
{
    using F = TextesTelsQuels;
    struct TRoute {
        const char* Nom;
        std::function<void(F&, const QString&, const QString&)> Ecrire;
        bool Modifie = false;
        bool Source = false;
    };
    const std::vector<TRoute> routes{
        {"InsertLitteral", [](F& f, const QString& c, const QString& t) { f.ParRequete(InsertTextes(c, t)); }},
        {"InsertLitteralParNom",
         [](F& f, const QString& c, const QString& t) {
             auto q = KWEBdd::CreerRequete(f.Base->DatabaseName(), InsertTextes(c, t), false, false);
             q->SetDataBase(f.Base.get());
             q->ExecSQL();
         }},
        {"UpdateLitteral",
         [](F& f, const QString& c, const QString& t) {
             f.ParRequete(QStringLiteral("UPDATE T SET LIB = %1 WHERE CODE = '%2'").arg(LitteralTextes(t), c));
         },
         true},
        {"UpdateSansWhere",
         [](F& f, const QString&, const QString& t) {
             f.ParRequete(QStringLiteral("UPDATE T SET LIB = %1").arg(LitteralTextes(t)));
         },
         true},
        {"InsertSelectionParLeTexte",
         [](F& f, const QString& c, const QString& t) {
             f.ParRequete(QStringLiteral("INSERT INTO T (CODE, LIB) SELECT '%1', LIB FROM T WHERE LIB = %2 AND CODE = '%1_S'")
                              .arg(c, LitteralTextes(t)));
         },
         false, true},
        {"AppendPost", [](F& f, const QString& c, const QString& t) { PosterTextes(f, c, t, false, false); }},
        {"AppendPostTrace", [](F& f, const QString& c, const QString& t) { PosterTextes(f, c, t, false, true); }},
        {"EditPost", [](F& f, const QString& c, const QString& t) { PosterTextes(f, c, t, true, false); }, true},
        {"EditPostTrace", [](F& f, const QString& c, const QString& t) { PosterTextes(f, c, t, true, true); }, true},
        {"RequeteRepetee", [](F& f, const QString& c, const QString& t) { RepeterTextes(f, c, t, false); }},
        {"RequeteRepeteeTrace", [](F& f, const QString& c, const QString& t) { RepeterTextes(f, c, t, true); }},
        {"InsertionLitteraleLiee",
         [](F& f, const QString& c, const QString& t) {
             if (!TKWERequeteRepetee::ExecuterInsertionLitterale(*f.Base, InsertTextes(c, t)))
                 KWEBdd::ExecuterSQL(f.Base.get(), InsertTextes(c, t));
         }},
        {"Parametres",
         [](F& f, const QString& c, const QString& t) {
             auto q = KWEBdd::CreerRequete(f.Base.get(), QStringLiteral("INSERT INTO T (CODE, LIB) VALUES (:CODE, :LIB)"), false);
             q->ParamByName(QStringLiteral("CODE")).SetAsString(c);
             q->ParamByName(QStringLiteral("LIB")).SetAsString(t);
             q->ExecSQL();
         }},
        {"EnvoyerRequete", [](F& f, const QString& c, const QString& t) { KWEBdd::ExecuterSQL(f.Base.get(), InsertTextes(c, t)); }},
        {"RequeteParametree",
         [](F& f, const QString& c, const QString& t) {
             TKWEQueryInfos infos;
             infos.Chaine = QStringLiteral("INSERT INTO T (CODE, LIB) VALUES (:CODE, :LIB)");
             infos.ChampsValeurs = {{QStringLiteral("CODE"), Variant(c), QStringLiteral("CODE")},
                                    {QStringLiteral("LIB"), Variant(t), QStringLiteral("LIB")}};
             infos.Tables = QStringList{QStringLiteral("T")};
             f.Base->Moteur()->EnvoyerRequeteParametree(infos);
         }},
    };
    const std::vector<std::pair<const char*, TMoteurTextes>> moteurs{{"Jet", TMoteurTextes::Jet},
                                                                     {"SQLite", TMoteurTextes::SQLite},
                                                                     {"MySQLEchappe", TMoteurTextes::MySQLEchappe},
                                                                     {"MySQLSansEchappement", TMoteurTextes::MySQLSansEchappement}};
    std::vector<TCasTextes> cas;
    for (const auto& [nomMoteur, moteur] : moteurs)
        for (const TRoute& r : routes)
            // SQLite has no parameterised statements of its own.
            if (moteur != TMoteurTextes::SQLite || std::string(r.Nom) != "RequeteParametree")
                cas.push_back({std::string(nomMoteur) + "_" + r.Nom, moteur, r.Ecrire, r.Modifie, r.Source});
    return cas;
}

}   // namespace

TEST_P(TextesTelsQuels, RelusOctetPourOctet)
{
    const TCasTextes& cas = GetParam();
    const auto& textes = TextesEcrits();
    for (size_t i = 0; i < textes.size(); ++i) {
        const QString code = QStringLiteral("R%1").arg(i);
        if (cas.Modifie)
            EcrireBrut(code, QStringLiteral("avant"));
        if (cas.Source)
            EcrireBrut(code + QStringLiteral("_S"), textes[i].Texte);
        try {
            cas.Ecrire(*this, code, textes[i].Texte);
        } catch (const std::exception& e) {
            ADD_FAILURE() << textes[i].Nom << ": " << e.what();
        }
        // Read at once: a road may write other rows too (an UPDATE without WHERE).
        const std::map<QString, QString> lus = LireBrut();
        const auto it = lus.find(code);
        EXPECT_EQ(it == lus.end() ? QStringLiteral("<absent>") : it->second, textes[i].Texte) << textes[i].Nom;
    }
}

TEST_P(TextesTelsQuels, CaractereNulRefuseSansRienEcrire)
{
    const TCasTextes& cas = GetParam();
    const QString code = QStringLiteral("NUL");
    if (cas.Modifie)
        EcrireBrut(code, QStringLiteral("avant"));
    if (cas.Source)
        EcrireBrut(code + QStringLiteral("_S"), QStringLiteral("a"));
    try {
        cas.Ecrire(*this, code, KTexteAvecNul);
        ADD_FAILURE() << "a text holding NUL was taken";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("caractère nul"))) << e.what();
    }
    const std::map<QString, QString> lus = LireBrut();
    const auto it = lus.find(code);
    if (cas.Modifie) {
        ASSERT_NE(it, lus.end());
        EXPECT_EQ(it->second, QStringLiteral("avant"));
    } else
        EXPECT_EQ(it, lus.end());
}

INSTANTIATE_TEST_SUITE_P(Routes, TextesTelsQuels, ::testing::ValuesIn(CasTextesTelsQuels()), kwetest::NomDuCas());
