// The SQL builder's statements run on logical databases by name: the finished texts and the
// route each engine takes (recording engine), then the same statements on a Jet base and a SQLite
// file, which must hold the expected rows afterwards, quotes and backslashes included.
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "data/sql/U_KWEQueryBuilder.h"
#include "data/jet/U_KWEBddJet.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/DateTime.h"
#include "tests/data/MoteurEnregistreur.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <mysql.h>
#include <sqlite3.h>

namespace {

using KQB = KWEQueryBuilder;

// Records what reaches the engine: the route, the statement with its parameters, and whether
// the statement was marked as already adapted at that moment.
class TMoteurCapteur : public daltest::TMoteurEnregistreur {
public:
    using TMoteurEnregistreur::TMoteurEnregistreur;
    // Routes and Marques grow with every send, Infos only with parameterised ones. An index into
    // Infos therefore matches the same index in Routes only as long as no plain statement came
    // before it.
    QStringList Routes;
    std::vector<TKWEQueryInfos> Infos;
    std::vector<bool> Marques;

    // The records are made before the base class is called, so a send that throws still leaves its
    // route and its mark behind; LaMarqueRetombeQuandLeMoteurEchoue counts on that.
    void EnvoyerRequeteParametree(TKWEQueryInfos& q) override
    {
        Routes << QStringLiteral("Parametree");
        Marques.push_back(RequeteDejaAdaptee);
        // A copy is kept, taken before the base class receives the same object by non-const
        // reference.
        Infos.push_back(q);
        TMoteurEnregistreur::EnvoyerRequeteParametree(q);
    }
    void EnvoyerRequete(const QString& r) override
    {
        Routes << QStringLiteral("Requete");
        Marques.push_back(RequeteDejaAdaptee);
        TMoteurEnregistreur::EnvoyerRequete(r);
    }
};

// Keeps the "WS" engine name while the constructor argument decides what NomsEntreBackquotes
// answers; the argument of that method plays no part.
class TMoteurWSCapteur : public TMoteurCapteur {
public:
    explicit TMoteurWSCapteur(bool mysql) : TMoteurCapteur(QStringLiteral("WS")), FMySQL(mysql) {}
    bool NomsEntreBackquotes(bool) const override { return FMySQL; }

private:
    bool FMySQL;
};

// A logical database "DB_BUILDER" bound to a recording engine of the given kind.
class Execution : public ::testing::Test {
protected:
    // The order matters: the database holds a bare pointer to the engine, so the old database goes
    // first, then the old engine is replaced, and only then is a new database bound. Each call
    // starts with empty records, which is why tests can compare whole lists after it.
    void Lier(std::unique_ptr<TMoteurCapteur> moteur)
    {
        Base.reset();
        Moteur = std::move(moteur);
        Base = std::make_unique<TKWEDataBase>();
        Base->SetDatabaseName(QStringLiteral("DB_BUILDER"));
        Base->SetMoteur(Moteur.get());
    }
    void Lier(const QString& nom) { Lier(std::make_unique<TMoteurCapteur>(nom)); }
    // The database is released while the engine it points to is still alive.
    void TearDown() override { Base.reset(); }
    // Flattens the parameters of the i-th parameterised statement to "parameter|field|value", for
    // example "ID_0|ID|5". An index past the last record throws, since at() checks its range.
    QStringList Parametres(size_t i) const
    {
        QStringList r;
        for (const TChampValeur& c : Moteur->Infos.at(i).ChampsValeurs)
            r << c.Parametre + QLatin1Char('|') + c.Champ + QLatin1Char('|') + VarToStr(c.Valeur);
        return r;
    }

    // Declared before Base on purpose: members are destroyed in reverse order, so the engine
    // outlives the database that points to it.
    std::unique_ptr<TMoteurCapteur> Moteur;
    std::unique_ptr<TKWEDataBase> Base;
};

TEST_F(Execution, BaseInconnueAvantToutRendu)
{
    Lier(QStringLiteral("MySQL"));
    // This chain would fail to render: the database is looked up first.
    auto x = KQB::Insert()->Into("T")->Columns({"A", "B"})->Values(std::vector<Variant>{1});
    try {
        x->Executer(QStringLiteral("DB_INCONNUE"));
        FAIL();
    } catch (const ESQLBuilderException&) {
        FAIL() << "rendered before the database was looked up";
    } catch (const Exception& e) {
        // The exact class name is compared, so an exception of a derived class does not pass for
        // the expected one.
        EXPECT_EQ(e.ClassName(), QStringLiteral("Exception"));
        EXPECT_EQ(e.Message(), QStringLiteral("La database DB_INCONNUE n'existe pas !"));
    }
    // An empty journal means the failed lookup caused neither a connection nor a statement on the
    // engine that is bound.
    EXPECT_TRUE(Moteur->Journal.isEmpty());
}

TEST_F(Execution, NomSansCasseEtTextesFinis)
{
    // Chaine is a factory rather than a built chain, so each engine gets a fresh chain and nothing
    // left by the first rendering can influence the second.
    struct TCasExec {
        std::function<std::shared_ptr<ISQL>()> Chaine;
        QString MySQL;
        QString Jet;
        QStringList ParametresJet;
        QStringList Tables;
    };
    // Expected texts are compared character by character, double spaces included. On Jet a
    // parameter takes the name of its field, and a name already used gets a suffix: setting ID to
    // 1 where ID is 5 gives :ID and :ID_0, while the field recorded for both stays ID.
    const std::vector<TCasExec> cas = {
        {[] { return KQB::Insert()->Into("T")->ColumnValue("A", 1)->ColumnValue("B", "x"); },
         "Insert Into T (A,  B) Values (1,  'x')", "Insert Into T (A,  B) Values (:A,  :B)", {"A|A|1", "B|B|x"}, {"T"}},
        {[] { return KQB::Update()->Table("T")->ColumnSetValue("A", 1)->Where("ID")->Equal(5); },
         "Update T Set A = 1 Where (ID = 5)", "Update T Set A = :A Where (ID = :ID)", {"A|A|1", "ID|ID|5"}, {"T"}},
        {[] { return KQB::Update()->Table("T")->ColumnSetValue("ID", 1)->Where("ID")->Equal(5); },
         "Update T Set ID = 1 Where (ID = 5)", "Update T Set ID = :ID Where (ID = :ID_0)", {"ID|ID|1", "ID_0|ID|5"}, {"T"}},
        {[] { return KQB::Delete()->From("T")->Where("ID")->InList(std::vector<Variant>{1, 2}); },
         "Delete From T Where (ID In (1, 2))", "Delete From T Where (ID In (:ID, :ID_0))", {"ID|ID|1", "ID_0|ID|2"},
         {"T"}},
        {[] { return KQB::Select()->Column("A")->Column("B")->From("T")->Where("A")->Greater(1); },
         "Select  A , B  From T Where (A > 1)", "Select  A , B  From T Where (A > :A)", {"A|A|1"}, {"T"}},
    };
    for (const QString& moteur : {QStringLiteral("MySQL"), QStringLiteral("Jet")}) {
        // A new engine per round restarts Infos at zero, so index i of the cases is also index i
        // of the records.
        Lier(moteur);
        for (size_t i = 0; i < cas.size(); ++i) {
            // The base was named "DB_BUILDER"; the lower-case name must find it too.
            cas[i].Chaine()->Executer(QStringLiteral("db_builder"));
            // Fatal on purpose, since back() on an empty vector is undefined.
            ASSERT_EQ(Moteur->Infos.size(), i + 1) << moteur.toStdString();
            const TKWEQueryInfos& q = Moteur->Infos.back();
            if (moteur == QLatin1String("Jet")) {
                EXPECT_EQ(q.Chaine, cas[i].Jet);
                EXPECT_EQ(Parametres(i), cas[i].ParametresJet);
            } else {
                // MySQL takes the parameterised route as well, but its values are already written
                // into the text, so the parameter list must be empty.
                EXPECT_EQ(q.Chaine, cas[i].MySQL);
                EXPECT_TRUE(q.ChampsValeurs.empty());
            }
            EXPECT_EQ(q.Tables, cas[i].Tables);
        }
        EXPECT_EQ(Moteur->Routes, QStringList(qsizetype(cas.size()), QStringLiteral("Parametree")));
        // The mark must be up at the moment of each send and down again once Executer has
        // returned, which the next line checks.
        EXPECT_EQ(Moteur->Marques, std::vector<bool>(cas.size(), true));
        EXPECT_FALSE(Moteur->RequeteDejaAdaptee);
    }
}

TEST_F(Execution, RoutesDesAutresMoteurs)
{
    // One chain is executed on two engines in turn, so its rendering must follow the engine bound
    // at each call and not a text kept from the first.
    const auto chaine = KQB::Update()->Table("T")->ColumnSetValue("D", Variant::FromDate(EncodeDateTime(2024, 1, 31, 14, 5, 9, 0)));
    Lier(std::make_unique<TMoteurWSCapteur>(false));
    chaine->Executer(QStringLiteral("DB_BUILDER"));
    // Binding this engine drops the previous one with its records; the expectations that follow
    // read the backquote variant alone.
    Lier(std::make_unique<TMoteurWSCapteur>(true));
    chaine->Executer(QStringLiteral("DB_BUILDER"));
    EXPECT_EQ(Moteur->Routes, QStringList{"Requete"});
    EXPECT_EQ(Moteur->Requetes(), QStringList{"Update T Set D = '2024-01-31 14:05:09'"});
    // Connected before the rendering, which depends on the server behind the service.
    EXPECT_EQ(Moteur->Journal.value(0), QStringLiteral("CONNEXION"));
    // SQLite takes the plain text route, with the boolean written as the word True, and the
    // statement still arrives marked as adapted.
    Lier(QStringLiteral("SQLite"));
    KQB::Delete()->From("T")->Where("A")->Equal(true)->Executer(QStringLiteral("DB_BUILDER"));
    EXPECT_EQ(Moteur->Routes, QStringList{"Requete"});
    EXPECT_EQ(Moteur->Requetes(), QStringList{"Delete From T Where (A = True)"});
    EXPECT_EQ(Moteur->Marques, std::vector<bool>{true});
}

TEST_F(Execution, LaMarqueRetombeQuandLeMoteurEchoue)
{
    Lier(QStringLiteral("MySQL"));
    // The hook stands for a server lost during the send. The recorded true shows the mark was up
    // when the engine was reached, and the false read afterwards shows that an exception lowers it
    // as a normal return does.
    Moteur->AvantEnvoi = [](const QString&) { throw TKWEDALException(QStringLiteral("Serveur perdu")); };
    EXPECT_THROW(KQB::Delete()->From("T")->Executer(QStringLiteral("DB_BUILDER")), TKWEDALException);
    EXPECT_EQ(Moteur->Marques, std::vector<bool>{true});
    EXPECT_FALSE(Moteur->RequeteDejaAdaptee);
    // A failure while rendering reaches the caller before the engine is touched.
    Moteur->AvantEnvoi = nullptr;
    // A column is named but given no value, so rendering fails. The route count stays at 1, the
    // entry left by the Delete above.
    EXPECT_THROW(KQB::Update()->Table("T")->Columns({"A"})->Executer(QStringLiteral("DB_BUILDER")), ESQLBuilderException);
    EXPECT_EQ(Moteur->Routes.size(), 1);
    EXPECT_FALSE(Moteur->RequeteDejaAdaptee);
}

// Inline texts reach the engine exactly as their values: a backslash is escaped for MySQL, a
// backslash before a quote and a line break inside a value are kept.
TEST_F(Execution, TextesEnLigneIntacts)
{
    // Each value aims at one risk: a backslash inside, a backslash at the end that would swallow
    // the closing quote on MySQL, a backslash before a quote, a line break, and a word that looks
    // like a clause.
    const QString valeurs[] = {QStringLiteral("a\\b"), QStringLiteral("fin\\"), QStringLiteral("a\\'b"),
                               QStringLiteral("l1\r\nl2"), QStringLiteral("x Where y")};
    struct TAttendu {
        QString Moteur;
        QStringList Textes;
    };
    // Read these through the C++ escapes: the value a\'b must reach MySQL as 'a\\''b', backslash
    // and quote both doubled, and SQLite as 'a\''b', where only the quote is doubled because a
    // backslash is an ordinary character there.
    const std::vector<TAttendu> attendus = {
        {"MySQL",
         {"Update T Set N = 'a\\\\b'", "Update T Set N = 'fin\\\\'", "Update T Set N = 'a\\\\''b'",
          "Update T Set N = 'l1\r\nl2'", "Update T Set N = 'x Where y'"}},
        {"SQLite",
         {"Update T Set N = 'a\\b'", "Update T Set N = 'fin\\'", "Update T Set N = 'a\\''b'",
          "Update T Set N = 'l1\r\nl2'", "Update T Set N = 'x Where y'"}},
    };
    for (const TAttendu& a : attendus) {
        // One engine receives all five statements, so the list of requests is compared in one go
        // and also fixes their order.
        Lier(a.Moteur);
        for (const QString& v : valeurs)
            KQB::Update()->Table("T")->ColumnSetValue("N", KQB::Value(v))->Executer(QStringLiteral("DB_BUILDER"));
        EXPECT_EQ(Moteur->Requetes(), a.Textes) << a.Moteur.toStdString();
    }
    // Values holding the marks that set literals aside during execution are literals like others;
    // a statement's own text holding one is refused rather than sent wrong.
    Lier(QStringLiteral("SQLite"));
    // A value spelled with the private-use characters U+E000 and U+E001 around a 0, in the
    // likeness of the marks mentioned above.
    const QString marques = QString(QChar(0xE000)) + QStringLiteral("0") + QChar(0xE001);
    // Two literals in one statement, so one put back in the place of the other would show. The
    // second value is a single quote, which is doubled and then enclosed, giving four quotes in a
    // row.
    KQB::Update()->Table("T")->ColumnSetValue("N", KQB::Value(marques))->ColumnSetValue("M", KQB::Value("'"))->Executer(
        QStringLiteral("DB_BUILDER"));
    EXPECT_EQ(Moteur->Requetes(), QStringList{"Update T Set N = '" + marques + "', M = ''''"});
    // Expression() makes the value part of the statement's own text instead of a literal, which is
    // the case that has to be refused.
    EXPECT_THROW(KQB::Update()->Table("T")->ColumnSetValue("N", KQB::Value(marques)->Expression())->Executer(
                     QStringLiteral("DB_BUILDER")),
                 ESQLBuilderException);
    // Inside a group, a value holding " Where " keeps it.
    Lier(QStringLiteral("MySQL"));
    // The nested Where adds its own pair of parentheses, hence the two pairs in the expected text.
    KQB::Delete()->From("T")->Where(KQB::Where("N")->Equal("x Where y"))->Executer(QStringLiteral("DB_BUILDER"));
    EXPECT_EQ(Moteur->Requetes(), QStringList{"Delete From T Where ((N = 'x Where y'))"});
    // On Jet the values are parameters, untouched.
    Lier(QStringLiteral("Jet"));
    // The value holds a backslash, a quote and a line break; the text must show only :N and the
    // parameter must hold the value unchanged.
    KQB::Update()->Table("T")->ColumnSetValue("N", "a\\'b\r\n")->Executer(QStringLiteral("DB_BUILDER"));
    EXPECT_EQ(Moteur->Infos.at(0).Chaine, QStringLiteral("Update T Set N = :N"));
    EXPECT_EQ(Moteur->Infos.at(0).ChampsValeurs.at(0).Valeur, Variant(QStringLiteral("a\\'b\r\n")));
}

// Any text read back from the literal the engine receives is the value given (the MySQL reading
// of backslashes, the doubled quotes of every engine).
TEST_F(Execution, ToutTexteRevientTelQuel)
{
    // Twelve characters that are troublesome in literals or patterns, including the two
    // private-use marks and the digit that can stand between them.
    const QString alphabet = QStringLiteral("'\\\r\n%_a\u00e9;") + QChar(0xE000) + QChar(0xE001) + QStringLiteral("0");
    uint32_t graine = 12345;
    // A fixed seed makes every run draw the same texts, so a failure can be reproduced. Unsigned
    // arithmetic wraps by definition, and the result lies between 0 and 32767. The first draw is
    // 21468, and 21468 % 12 is 0, so the first text tried is the empty one. The seed is not reset
    // between engines, so SQLite gets other texts than MySQL.
    auto suivant = [&graine] {
        graine = graine * 1103515245u + 12345u;
        return (graine >> 16) & 0x7fff;
    };
    // Drops the enclosing quotes, then skips the first character of each escape pair and keeps the
    // second as it is. With the MySQL reading, a\\''b gives a\'b. Without it a backslash is kept
    // as an ordinary character. Since the second character is taken literally, a line break
    // rendered as backslash and n would come back as n and fail the comparison.
    auto relire = [](QString litteral, bool mysql) {
        litteral = litteral.mid(1, litteral.size() - 2);
        QString r;
        for (qsizetype i = 0; i < litteral.size(); ++i) {
            const QChar c = litteral.at(i);
            if ((c == u'\\' && mysql) || (c == u'\'' && i + 1 < litteral.size() && litteral.at(i + 1) == u'\''))
                ++i;
            r += litteral.at(i);
        }
        return r;
    };
    for (const QString& moteur : {QStringLiteral("MySQL"), QStringLiteral("SQLite")}) {
        Lier(moteur);
        for (int n = 0; n < 300; ++n) {
            QString v;
            // Lengths run from 0 to 11.
            const int longueur = int(suivant() % 12);
            for (int i = 0; i < longueur; ++i)
                v += alphabet.at(qsizetype(suivant() % uint32_t(alphabet.size())));
            // Cleared on each round so that the first request found is the one just sent.
            Moteur->Journal.clear();
            KQB::Delete()->From("T")->Where("N")->Equal(v)->Executer(QStringLiteral("DB_BUILDER"));
            const QString texte = Moteur->Requetes().value(0);
            const QString debut = QStringLiteral("Delete From T Where (N = ");
            // The cut below relies on this exact prefix and on the final parenthesis, so a
            // different shape stops the test here.
            ASSERT_TRUE(texte.startsWith(debut) && texte.endsWith(u')')) << texte.toStdString();
            // The extra 1 removes the closing parenthesis, leaving just the literal with its
            // quotes.
            EXPECT_EQ(relire(texte.mid(debut.size(), texte.size() - debut.size() - 1), moteur == QLatin1String("MySQL")), v)
                << moteur.toStdString() << ": " << texte.toStdString();
        }
    }
}

TEST_F(Execution, SeuleLaDerniereClauseGardee)
{
    for (const QString& moteur : {QStringLiteral("MySQL"), QStringLiteral("Jet")}) {
        Lier(moteur);
        // The block below releases the update, table, column and first where objects; only the
        // last clause survives. It must keep alive whatever it needs to render the whole
        // statement.
        std::shared_ptr<ISQLWhere> fin;
        {
            auto u = KQB::Update();
            auto t = u->Table("ECRITURE");
            auto c = t->ColumnSetValue("ECR_LIBELLE", "Réglé");
            auto w = c->Where("ECR_CODE");
            fin = w->Equal("E1");
        }
        fin->Executer(QStringLiteral("DB_BUILDER"));
        // A second run must give the same text, so rendering may not leave traces in the chain,
        // such as a parameter name counted as already used.
        fin->Executer(QStringLiteral("DB_BUILDER"));   // unchanged, runs again
        ASSERT_EQ(Moteur->Infos.size(), 2u);
        EXPECT_EQ(Moteur->Infos[0].Chaine, Moteur->Infos[1].Chaine);
        EXPECT_EQ(Moteur->Infos[0].Chaine, moteur == QLatin1String("Jet")
                                               ? QStringLiteral("Update ECRITURE Set ECR_LIBELLE = :ECR_LIBELLE Where (ECR_CODE = :ECR_CODE)")
                                               : QStringLiteral("Update ECRITURE Set ECR_LIBELLE = 'Réglé' Where (ECR_CODE = 'E1')"));
    }
}

// ---- The same statements on real engines ----

QByteArray StructureT()
{
    // Describes the table T that each fixture creates with its own SQL: four fields and a primary
    // key on ID. A change to one has to be carried to the other.
    return "#STRUCTURE VERSION: 1\r\n"
           "T;ID;INTEGER;4;N;O;\r\n"
           "T;NOM;VARCHAR;50;O;N;\r\n"
           "T;MONTANT;FLOAT;8;O;N;\r\n"
           "T;D;DATE;8;O;N;\r\n"
           "#INDEX\r\n"
           "T;PrimaryKey;P;ID;A;\r\n"
           "#TABLES\r\n"
           "T\r\n";
}

TDateTime DateEcriture()
{
    // One fixed moment with zero milliseconds, used both to insert and to search, so that the
    // equality on D in ScenarioEcritures can match.
    return EncodeDateTime(2024, 1, 31, 14, 5, 9, 0);
}

// Inserts five rows, updates three and deletes one through the builder.
void ScenarioEcritures(const QString& base)
{
    auto inserer = [&](int id, const QString& nom, double montant) {
        KQB::Insert()
            ->Into("T")
            ->ColumnValue("ID", id)
            ->ColumnValue("NOM", nom)
            ->ColumnValue("MONTANT", montant)
            ->ColumnValue("D", Variant::FromDate(DateEcriture()))
            ->Executer(base);
    };
    // The names hold a quote, a final backslash, a backslash followed by a quote, and a line
    // break; row 5 is there to be deleted.
    inserer(1, QStringLiteral("O'Brien"), 1.5);
    inserer(2, QStringLiteral("C:\\dossier\\"), 2.25);
    inserer(3, QStringLiteral("a\\'b"), 0);
    inserer(4, QStringLiteral("ligne1\r\nligne2"), 4);
    inserer(5, QStringLiteral("Zorro"), 5);
    // Rows 1 and 2 go from 1.5 and 2.25 to 10.5.
    KQB::Update()->Table("T")->ColumnSetValue("MONTANT", 10.5)->Where("ID")->InList(std::vector<Variant>{1, 2})->Executer(base);
    // Finds row 3 by text and by date together, so both must be rendered in a form the engine
    // compares equal to what it stored.
    KQB::Update()
        ->Table("T")
        ->ColumnSetValue("MONTANT", 7)
        ->Where("NOM")
        ->Equal("a\\'b")
        ->And("D")
        ->Equal(Variant::FromDate(DateEcriture()))
        ->Executer(base);
    // Must change nothing: the name belongs to row 2, whose ID is not above 5. Row 2 therefore
    // keeps 10.50; an 8.00 would mean the second condition was lost or the text was cut after the
    // backslash.
    KQB::Update()->Table("T")->ColumnSetValue("MONTANT", 8)->Where("NOM")->Equal("C:\\dossier\\")->And("ID")->Greater(5)->Executer(base);
    // Removes row 5, "Zorro", and leaves the four rows of kLignesAttendues.
    KQB::Delete()->From("T")->Where("NOM")->Like("Zor", loStarting)->Executer(base);
}

// Values searched with "begins with", "contains" and "ends with" must find the rows holding
// them as typed, whatever wildcard or escape character of the engine they hold. Each search
// marks the rows it finds (MONTANT = 1); the result is "search:ids found", one per search.
QStringList ScenarioRechercheLike(const QString& base, const std::function<QStringList()>& lignes)
{
    // IDs are positions plus one. Many names come with a decoy that a wildcard reading would also
    // find: "50%_x" is row 1 and "50abc" row 2, "#1" is row 5 and "11" row 6, "y_z" is row 11 and
    // "yaz" row 12.
    const QStringList noms = {"50%_x", "50abc", "a\\b", "ab", "#1", "11", "*x", "?x", "[x]", "x]", "y_z", "yaz"};
    for (int i = 0; i < noms.size(); ++i)
        KQB::Insert()->Into("T")->ColumnValue("ID", i + 1)->ColumnValue("NOM", noms[i])->ColumnValue("MONTANT", 0)->Executer(base);
    const struct {
        const char* Valeur;
        TSQLLikeOperator Op;
    } recherches[] = {{"50%", loStarting}, {"a\\", loStarting}, {"#", loStarting}, {"*", loStarting}, {"?", loStarting},
                      {"[", loStarting},   {"x]", loStarting},  {"_", loContaining}, {"\\b", loEnding}, {"y_z", loEqual}};
    QStringList r;
    for (const auto& c : recherches) {
        // Clears the marks of the previous search. IDs start at 1, so the condition reaches every
        // row.
        KQB::Update()->Table("T")->ColumnSetValue("MONTANT", 0)->Where("ID")->Greater(0)->Executer(base);
        KQB::Update()->Table("T")->ColumnSetValue("MONTANT", 1)->Where("NOM")->Like(QString::fromUtf8(c.Valeur), c.Op)->Executer(base);
        QStringList ids;
        // A marked row ends with "|1.00", as MONTANT is the last field of a line. None of the
        // names holds a vertical bar, so the first section is the ID.
        for (const QString& l : lignes())
            if (l.endsWith(QStringLiteral("|1.00")))
                ids << l.section(QLatin1Char('|'), 0, 0);
        r << QString::fromUtf8(c.Valeur) + QLatin1Char(':') + ids.join(QLatin1Char(','));
    }
    return r;
}

// An underscore is contained in rows 1 and 11 only; taken as a wildcard it would find every
// non-empty name. Likewise "\b" at the end finds row 3 but not "ab", row 4.
const QStringList kRecherchesLikeAttendues = {"50%:1", "a\\:3", "#:5", "*:7", "?:8", "[:9", "x]:10", "_:1,11", "\\b:3", "y_z:11"};

// What ScenarioEcritures leaves behind, in ID order with amounts at two decimals. The readers for
// SQLite and MariaDB both produce this form, so one list serves the three engines.
const QStringList kLignesAttendues = {"1|O'Brien|10.50", "2|C:\\dossier\\|10.50", "3|a\\'b|7.00",
                                      "4|ligne1\r\nligne2|4.00"};

// Rows read on a connection of its own (the Jet text order registered for Jet files).
QStringList LireSQLite(const QString& fichier)
{
    sqlite3* b = nullptr;
    sqlite3_open_v2(fichier.toUtf8().constData(), &b, SQLITE_OPEN_READONLY, nullptr);
    // SQLite passes byte lengths and does not promise terminated strings, so both texts are built
    // from pointer and length. A collation named by the schema must be registered on each
    // connection that uses it.
    sqlite3_create_collation(b, "JET", SQLITE_UTF8, nullptr, [](void*, int la, const void* a, int lb, const void* c) {
        return QString::fromUtf8(static_cast<const char*>(a), la)
            .compare(QString::fromUtf8(static_cast<const char*>(c), lb), Qt::CaseInsensitive);
    });
    sqlite3_stmt* s = nullptr;
    QStringList lignes;
    // printf gives every amount two decimals, so 10.5 reads "10.50". If preparing fails, the error
    // message becomes the only line and shows up in the failed comparison.
    if (sqlite3_prepare_v2(b, "SELECT ID, NOM, printf('%.2f', MONTANT) FROM T ORDER BY ID", -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList c;
            for (int i = 0; i < 3; ++i)
                c << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
            lignes << c.join(QLatin1Char('|'));
        }
    } else
        lignes << QStringLiteral("ERREUR: ") + QString::fromUtf8(sqlite3_errmsg(b));
    // The statement is finalised before the close, because sqlite3_close refuses a connection that
    // still has statements open. Finalising a null statement does nothing.
    sqlite3_finalize(s);
    sqlite3_close(b);
    return lignes;
}

class ExecutionJet : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnregistrerMoteurJet();
        Fichier = QDir(Dossier.path()).filePath(QStringLiteral("D_BUILDER.MDB"));
        KWEBddJet::CreerFichierBase(Fichier);
        // The physical table is created directly on the file before the logical database is opened
        // on it.
        TJetBase::Ouvrir(Fichier)->Executer(
            QStringLiteral("CREATE TABLE T (ID LONG NOT NULL, NOM TEXT(50), MONTANT DOUBLE, D DATETIME, "
                           "CONSTRAINT PrimaryKey PRIMARY KEY (ID))"));
        // The structure file bears the name given to SetDatabaseName and lies in the directory
        // given to SetRepertoireStructure; it is written before the base is opened.
        kwetest::WriteFile(QDir(Dossier.path()).filePath(QStringLiteral("DB_BUILDER_JET.STRUCT")), StructureT());
        Base = std::make_unique<TKWEDataBase>();
        Base->SetDatabaseName(QStringLiteral("DB_BUILDER_JET"));
        Base->SetRepertoireStructure(Dossier.path());
        Base->CreerMoteur(tmkJet, Fichier);
        Base->Open();
    }
    // The base is released before the temporary directory, a member, is destroyed and its files
    // removed with it.
    void TearDown() override { Base.reset(); }
    // A cast to a reference throws std::bad_cast if the base runs on another kind of engine, so no
    // null has to be checked by callers.
    TKWEMoteurJet& Moteur() { return dynamic_cast<TKWEMoteurJet&>(*Base->Moteur()); }

    QTemporaryDir Dossier;
    QString Fichier;
    std::unique_ptr<TKWEDataBase> Base;
};

TEST_F(ExecutionJet, EcrituresParLeConstructeur)
{
    ScenarioEcritures(QStringLiteral("DB_BUILDER_JET"));
    // The rows are read through a second connection, so they must already be in the file and not
    // merely visible to the connection that wrote them.
    EXPECT_EQ(LireSQLite(Fichier), kLignesAttendues);
    EXPECT_FALSE(Moteur().RequeteDejaAdaptee);
}

TEST_F(ExecutionJet, RechercheLikeDUneValeurSaisie)
{
    EXPECT_EQ(ScenarioRechercheLike(QStringLiteral("DB_BUILDER_JET"), [&] { return LireSQLite(Fichier); }),
              kRecherchesLikeAttendues);
}

TEST_F(ExecutionJet, DeuxInsertsDeMemeFormeUneCommande)
{
    // Only ID and NOM vary, and on Jet they are parameters, so both calls render the same text and
    // can share one prepared command.
    auto inserer = [](int id, const QString& nom) {
        KQB::Insert()->Into("T")->ColumnValue("ID", id)->ColumnValue("NOM", nom)->ColumnValue("MONTANT", 1)->Executer(
            QStringLiteral("DB_BUILDER_JET"));
    };
    inserer(1, QStringLiteral("Un"));
    const TJetCommande* commande = Moteur().CommandeParametree();
    ASSERT_NE(commande, nullptr);
    EXPECT_EQ(commande->Texte(), QStringLiteral("Insert Into T (ID,  NOM,  MONTANT) Values (:ID,  :NOM,  :MONTANT)"));
    inserer(2, QStringLiteral("Deux"));
    // Same address as before the second insert: the command was kept. Its counter at 2 confirms
    // that it ran for both rows.
    EXPECT_EQ(Moteur().CommandeParametree(), commande);
    EXPECT_EQ(commande->NbExecutions(), 2) << "the prepared statement ran twice";
    // Another shape prepares a new command.
    KQB::Delete()->From("T")->Where("ID")->Equal(1)->Executer(QStringLiteral("DB_BUILDER_JET"));
    // The command is asked for again rather than read through the earlier pointer, which need not
    // outlive the change of statement. A count of 1 shows this is not the insert's command.
    ASSERT_NE(Moteur().CommandeParametree(), nullptr);
    EXPECT_EQ(Moteur().CommandeParametree()->NbExecutions(), 1);
    EXPECT_EQ(LireSQLite(Fichier), QStringList{"2|Deux|1.00"});
}

TEST_F(ExecutionJet, SeuleLaDerniereClauseGardee)
{
    KQB::Insert()->Into("T")->ColumnValue("ID", 1)->ColumnValue("NOM", "Avant")->Executer(QStringLiteral("DB_BUILDER_JET"));
    std::shared_ptr<ISQLWhere> fin;
    {
        auto u = KQB::Update()->Table("T");
        // Only the final clause leaves the block, as in the recording test of the same name, but
        // here the resulting row is checked.
        fin = u->ColumnSetValue("NOM", "O'Brien")->ColumnSetValue("MONTANT", 2.5)->Where("ID")->Equal(1);
    }
    fin->Executer(QStringLiteral("DB_BUILDER_JET"));
    EXPECT_EQ(LireSQLite(Fichier), QStringList{"1|O'Brien|2.50"});
}

class ExecutionSQLite : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitialiserKWEBdd();
        Fichier = QDir(Dossier.path()).filePath(QStringLiteral("BUILDER.DB"));
        kwetest::WriteFile(QDir(Dossier.path()).filePath(QStringLiteral("DB_BUILDER_SQLITE.STRUCT")), StructureT());
        // The structure file is already written at this point, while table T is added to the
        // database file afterwards.
        Base = KWEBdd::CreerConnexion(Fichier, QStringLiteral("DB_BUILDER_SQLITE"), true, QString(), Dossier.path(),
                                      QStringLiteral("DB_BUILDER_SQLITE.STRUCT"), QString());
        // Makes sure the connection really chose the SQLite engine; a fatal failure in SetUp keeps
        // the test body from running.
        ASSERT_NE(dynamic_cast<TKWEMoteurSQLite*>(Base->Moteur()), nullptr);
        // The table is created through a raw connection that is closed before any test uses the
        // base.
        sqlite3* b = nullptr;
        sqlite3_open(Fichier.toUtf8().constData(), &b);
        sqlite3_exec(b, "CREATE TABLE T (ID INTEGER PRIMARY KEY, NOM VARCHAR(50), MONTANT FLOAT, D DATETIME)", nullptr,
                     nullptr, nullptr);
        sqlite3_close(b);
    }
    void TearDown() override { Base.reset(); }

    QTemporaryDir Dossier;
    QString Fichier;
    std::unique_ptr<TKWEDataBase> Base;
};

TEST_F(ExecutionSQLite, EcrituresParLeConstructeur)
{
    ScenarioEcritures(QStringLiteral("DB_BUILDER_SQLITE"));
    EXPECT_EQ(LireSQLite(Fichier), kLignesAttendues);
    EXPECT_FALSE(Base->Moteur()->RequeteDejaAdaptee);
}

TEST_F(ExecutionSQLite, RechercheLikeDUneValeurSaisie)
{
    EXPECT_EQ(ScenarioRechercheLike(QStringLiteral("DB_BUILDER_SQLITE"), [&] { return LireSQLite(Fichier); }),
              kRecherchesLikeAttendues);
}

// A logical database "DB_BUILDER_MARIADB" on a latin1 schema of the run's MariaDB server,
// read back through the MariaDB C API.
class ExecutionMariaDB : public ::testing::Test {
protected:
    void SetUp() override
    {
        KWE_EXIGER_MARIADB(serveur);
        InitialiserKWEBdd();
        FConnexion = mysql_init(nullptr);
        // The character set has to be chosen before connecting. The schema is latin1, but results
        // then arrive as UTF-8, which is how Lignes decodes them.
        mysql_options(FConnexion, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        ASSERT_TRUE(mysql_real_connect(FConnexion, serveur.Hote.toUtf8().constData(), serveur.Utilisateur.toUtf8().constData(),
                                       serveur.MotDePasse.toUtf8().constData(), nullptr, unsigned(serveur.Port), nullptr,
                                       0))
            << mysql_error(FConnexion);
        // The process number keeps apart runs that share one server; the drop that follows clears
        // a schema left under the same name.
        FSchema = "kwe_builder_" + std::to_string(QCoreApplication::applicationPid());
        Brut("DROP DATABASE IF EXISTS " + FSchema);
        Brut("CREATE DATABASE " + FSchema + " CHARACTER SET latin1");
        // MyISAM has no transactions, so rows written through the base can be read at once from
        // FConnexion.
        Brut("CREATE TABLE " + FSchema + ".T (ID INT NOT NULL PRIMARY KEY, NOM VARCHAR(50), MONTANT DOUBLE, D DATETIME) "
                                         "ENGINE=MyISAM");
        kwetest::WriteFile(QDir(Dossier.path()).filePath(QStringLiteral("DB_BUILDER_MARIADB.STRUCT")), StructureT());
        Base = KWEBdd::CreerConnexionMariaDB(QString::fromStdString(FSchema), serveur.Hote, QString::number(serveur.Port),
                                             serveur.Utilisateur, serveur.MotDePasse, Dossier.path(),
                                             QStringLiteral("DB_BUILDER_MARIADB.STRUCT"), false);
        // The builder finds its base by this name, which the tests pass to Executer.
        Base->SetDatabaseName(QStringLiteral("DB_BUILDER_MARIADB"));
        Base->SetConnected(true);
    }
    // The base is disconnected from the schema before the schema is dropped. SetUp may have
    // stopped early, so both the connection and the schema name are tested; an empty name means
    // nothing was created.
    void TearDown() override
    {
        Base.reset();
        if (FConnexion) {
            if (!FSchema.empty())
                mysql_query(FConnexion, ("DROP DATABASE IF EXISTS " + FSchema).c_str());
            mysql_close(FConnexion);
        }
    }
    // A failed assertion returns from this helper only; the calling method carries on with its
    // next line.
    void Brut(const std::string& sql)
    {
        ASSERT_EQ(mysql_query(FConnexion, sql.c_str()), 0) << sql << ": " << mysql_error(FConnexion);
    }
    // Produces the same "ID|NOM|amount" lines as LireSQLite. The cast to DECIMAL(10,2) supplies
    // the two decimals, and an error message takes the place of the rows when the query fails.
    QStringList Lignes()
    {
        QStringList r;
        const std::string sql = "SELECT ID, NOM, CAST(MONTANT AS DECIMAL(10,2)) FROM " + FSchema + ".T ORDER BY ID";
        if (mysql_query(FConnexion, sql.c_str()) != 0)
            return {QString::fromUtf8(mysql_error(FConnexion))};
        MYSQL_RES* res = mysql_store_result(FConnexion);
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            // The lengths belong to the row just fetched, so they are asked for again on each
            // turn.
            const unsigned long* l = mysql_fetch_lengths(res);
            QStringList c;
            for (unsigned i = 0; i < 3; ++i)
                c << (row[i] ? QString::fromUtf8(row[i], qsizetype(l[i])) : QStringLiteral("NULL"));
            r << c.join(QLatin1Char('|'));
        }
        mysql_free_result(res);
        return r;
    }

    MYSQL* FConnexion = nullptr;
    std::string FSchema;
    QTemporaryDir Dossier;
    std::unique_ptr<TKWEDataBase> Base;
};

TEST_F(ExecutionMariaDB, EcrituresParLeConstructeur)
{
    ScenarioEcritures(QStringLiteral("DB_BUILDER_MARIADB"));
    EXPECT_EQ(Lignes(), kLignesAttendues);
    EXPECT_FALSE(Base->Moteur()->RequeteDejaAdaptee);
}

TEST_F(ExecutionMariaDB, RechercheLikeDUneValeurSaisie)
{
    EXPECT_EQ(ScenarioRechercheLike(QStringLiteral("DB_BUILDER_MARIADB"), [&] { return Lignes(); }), kRecherchesLikeAttendues);
}

// Two statements whose texts differ only by the letter case of a literal are two statements.
TEST_F(ExecutionMariaDB, LaCasseDUnLitteralCompte)
{
    const QString base = QStringLiteral("DB_BUILDER_MARIADB");
    KQB::Insert()->Into("T")->ColumnValue("ID", 1)->ColumnValue("NOM", "x")->ColumnValue("MONTANT", 1)->Executer(base);
    // Sets the name in lower case first; the next update differs from this one by the case of its
    // literal alone.
    KQB::Update()->Table("T")->ColumnSetValue("NOM", "abc")->Where("ID")->Equal(1)->Executer(base);
    EXPECT_EQ(Lignes(), QStringList{"1|abc|1.00"});
    KQB::Update()->Table("T")->ColumnSetValue("NOM", "ABC")->Where("ID")->Equal(1)->Executer(base);
    // "ABC" proves the second update was executed; had it been taken for a repeat of the first,
    // the row would still read "abc".
    EXPECT_EQ(Lignes(), QStringList{"1|ABC|1.00"});
}

}   // namespace
