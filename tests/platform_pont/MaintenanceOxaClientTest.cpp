// The stand-in client service's maintenance operations on the private MariaDB server, in process
// and over loopback: the administrator's connection, the server kind, database accounts, and the
// creation and update of a base from its description file and dump.
#include "platform/oxaclient/MaintenanceOxaClient.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <mysql.h>

using kwetest::TTransportOxaClient;

// A direct client connection for what the tests check and clean up on the server.
class LienDirectMaintenanceOxaTest {
public:
    // With no Utilisateur, both the name and the password come from the server description and
    // MotDePasse is ignored. A refused connection raises nothing and is only kept for Connecte(),
    // so a test can use this class to check whether an account may log in.
    explicit LienDirectMaintenanceOxaTest(const kwetest::TServeurMariaDB& s, const QString& Utilisateur = {},
                                          const QString& MotDePasse = {})
    {
        FLien = mysql_init(nullptr);
        const QByteArray u = (Utilisateur.isEmpty() ? s.Utilisateur : Utilisateur).toUtf8();
        const QByteArray m = (Utilisateur.isEmpty() ? s.MotDePasse : MotDePasse).toUtf8();
        FConnecte = mysql_real_connect(FLien, s.Hote.toUtf8().constData(), u.constData(), m.constData(), nullptr,
                                       unsigned(s.Port), nullptr, 0) != nullptr;
    }
    // The handle comes from mysql_init and has to be freed even when the connection was refused.
    ~LienDirectMaintenanceOxaTest() { mysql_close(FLien); }
    bool Connecte() const { return FConnecte; }
    // Meant for statements that return no rows: nothing is fetched here, and the client library
    // refuses the next query while a result set is still waiting.
    void Executer(const QByteArray& Sql) { mysql_real_query(FLien, Sql.constData(), (unsigned long)Sql.size()); }
    // Returns the first column of the first row as text. A failed query gives "<erreur>", which
    // cannot be confused with a count; no row and SQL NULL both give an empty text.
    QString Valeur(const QByteArray& Sql)
    {
        QString v;
        if (mysql_real_query(FLien, Sql.constData(), (unsigned long)Sql.size()) != 0)
            return QStringLiteral("<erreur>");
        // The whole result is brought to the client and then freed, which leaves the connection
        // ready for the next query. The text has to be copied into v before the free, because l
        // points into the result.
        if (MYSQL_RES* r = mysql_store_result(FLien)) {
            if (MYSQL_ROW l = mysql_fetch_row(r))
                v = l[0] ? QString::fromUtf8(l[0]) : QString();
            mysql_free_result(r);
        }
        return v;
    }

private:
    MYSQL* FLien = nullptr;
    bool FConnecte = false;
};

// The parameter is the transport, so each test runs once per transport against the same server.
// The tests act through the service object C and check the outcome through a separate direct
// connection, so the service is not judged on its own answers alone.
class MaintenanceOxaClientTest : public testing::TestWithParam<TTransportOxaClient> {
protected:
    void SetUp() override
    {
        KWE_EXIGER_MARIADB(serveur);
        Serveur = serveur;
        Adresse = QStringLiteral("%1:%2").arg(serveur.Hote).arg(serveur.Port);
        // The process number separates programs running at the same time on the server, and the
        // ending separates the two transports. Process 4242 in process uses the base
        // kwe_maint_4242_p and the account kwe_maint_u4242_p.
        const QString suffixe = QString::number(QCoreApplication::applicationPid()) +
                                (GetParam() == TTransportOxaClient::Boucle ? QStringLiteral("_b") : QStringLiteral("_p"));
        Base = QStringLiteral("kwe_maint_") + suffixe;
        Compte = QStringLiteral("kwe_maint_u") + suffixe;
        Banc = std::make_unique<kwetest::BancOxaClient>(GetParam());
        P = Banc->Pont();
        C = P->ObjectCreate(QStringLiteral("KWEOxaClientCOM.Connexion.KWEConnexion"), {}, 0);
        // Process numbers are reused, so an interrupted run may have left the same names behind;
        // creation would then be refused.
        Nettoyer();
    }
    void TearDown() override
    {
        // gtest calls TearDown even when SetUp ended early. Serveur is then still empty, and
        // Nettoyer, which dereferences it, must not run.
        if (Serveur)
            Nettoyer();
        // The bridge was obtained from the bench, so this reference to it is given up before the
        // bench goes.
        P.reset();
        Banc.reset();
    }
    // Goes through a direct connection, so it works whatever state the service's own connection is
    // in. IF EXISTS lets it run before and after a test, whether or not anything was created. The
    // names hold only letters, digits and underscores, so quoting them is enough.
    void Nettoyer()
    {
        LienDirectMaintenanceOxaTest d(*Serveur);
        d.Executer("DROP DATABASE IF EXISTS `" + Base.toUtf8() + "`");
        d.Executer("DROP USER IF EXISTS '" + Compte.toUtf8() + "'@'%'");
    }
    // Every argument goes as a text, in the order given, to the one service object made in SetUp;
    // the connection opened by one call therefore serves the following ones.
    TValeurNET Appel(const QString& Nom, const QStringList& Textes)
    {
        TArgumentsNET a;
        for (const QString& t : Textes)
            a.push_back(TValeurNET::Chaine(t));
        return P->MethodCall(C, Nom, a, 0);
    }
    // Only a reply equal to the boolean true counts, so a test expecting false also accepts a
    // reply of another kind. That is why the refusals are often paired with a check of the error
    // text.
    bool Vrai(const QString& Nom, const QStringList& Textes) { return Appel(Nom, Textes) == TValeurNET::Booleen_(true); }
    QString ErreurComplete() { return P->GetPropValue(C, QStringLiteral("errmsgcomplet")).Texte; }
    bool ConnecterAdmin() { return Vrai(QStringLiteral("ConnectMaintenance"), {Serveur->Utilisateur, Serveur->MotDePasse, Adresse}); }
    // The file is closed when f goes out of scope, so its contents are written out before the
    // caller hands the path to the service. Reusing a name within a test replaces the file.
    QString Fichier(const QString& Nom, const QByteArray& Contenu)
    {
        const QString chemin = Banc->Dossier() + QLatin1Char('/') + Nom;
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Contenu);
        return chemin;
    }

    std::optional<kwetest::TServeurMariaDB> Serveur;
    QString Adresse, Base, Compte;
    // Declared before P, so that P is destroyed first here too, in the same order as in TearDown.
    std::unique_ptr<kwetest::BancOxaClient> Banc;
    std::shared_ptr<IPontNET> P;
    THandleNET C = 0;
};

TEST_P(MaintenanceOxaClientTest, ConnexionEtNatureDuServeur)
{
    const QString faux = QStringLiteral("Faux-Mdp-8812");
    EXPECT_FALSE(Vrai(QStringLiteral("ConnectMaintenance"), {Serveur->Utilisateur, faux, Adresse}));
    EXPECT_FALSE(ErreurComplete().isEmpty());
    // The message must not repeat the password that was tried, as error texts may end up on screen
    // or in a trace.
    EXPECT_FALSE(ErreurComplete().contains(faux));
    // Right credentials with port 0: the address itself has to be refused, rather than replaced by
    // a default port.
    EXPECT_FALSE(Vrai(QStringLiteral("ConnectMaintenance"), {Serveur->Utilisateur, Serveur->MotDePasse, Serveur->Hote + QStringLiteral(":0")}));

    // The same object connects after two failures, so a refused attempt must not leave it
    // unusable.
    ASSERT_TRUE(ConnecterAdmin()) << ErreurComplete().toStdString();
    EXPECT_EQ(P->MethodCall(C, QStringLiteral("getServer"), {}, 0).Texte, Adresse);
    EXPECT_TRUE(Vrai(QStringLiteral("isMariaDb"), {}));
    // Disconnected, the service no longer answers for that server.
    P->MethodCall(C, QStringLiteral("DeconnectMaintenance"), {}, 0);
    EXPECT_FALSE(Vrai(QStringLiteral("isMariaDb"), {}));
}

TEST_P(MaintenanceOxaClientTest, CreationDeCompte)
{
    ASSERT_TRUE(ConnecterAdmin()) << ErreurComplete().toStdString();
    // Quotes and backslashes of the password are values, not SQL.
    const QString mdp = QStringLiteral("m'd\"p\\ ') --");
    // The password holds both kinds of quote, a backslash and an SQL comment mark, so text pasted
    // unescaped into the statement would break it or change its meaning.
    ASSERT_TRUE(Vrai(QStringLiteral("creerUtilisateur"), {Compte, mdp})) << ErreurComplete().toStdString();
    // Logging in with the same password shows that it was stored character for character, which
    // the service's own answer would not prove.
    EXPECT_TRUE(LienDirectMaintenanceOxaTest(*Serveur, Compte, mdp).Connecte());
    // The account exists now, so a second creation has to fail instead of quietly changing it.
    EXPECT_FALSE(Vrai(QStringLiteral("creerUtilisateur"), {Compte, mdp}));
    EXPECT_FALSE(ErreurComplete().isEmpty());

    // A name outside the allowed characters never reaches the server.
    // Only the accounts these names could make are counted: other test programs of the run make
    // accounts of their own on the same server meanwhile.
    LienDirectMaintenanceOxaTest d(*Serveur);
    // These are the names a faulty creation could leave: 'x' if the quote ended the name early, ''
    // for the empty one, and 'avec' if the name were cut at its blank. The count is compared
    // before and after, not with zero, since the server may already hold such an account.
    const char* const comptes = "SELECT COUNT(*) FROM mysql.user WHERE User IN ('x', '', 'avec', 'avec espace')";
    const QString avant = d.Valeur(comptes);
    for (const QString& nom : {QStringLiteral("x'@'%' IDENTIFIED BY 'a'; --"), QString(), QStringLiteral("avec espace")}) {
        EXPECT_FALSE(Vrai(QStringLiteral("creerUtilisateur"), {nom, mdp})) << nom.toStdString();
        // The start of the message tells a refusal by the name check from an error of the server,
        // which would also have answered false.
        EXPECT_TRUE(ErreurComplete().startsWith(QStringLiteral("Nom d'utilisateur incorrect"))) << ErreurComplete().toStdString();
    }
    EXPECT_EQ(d.Valeur(comptes), avant);
}

TEST_P(MaintenanceOxaClientTest, CreationEtMiseAJourDeBase)
{
    ASSERT_TRUE(ConnecterAdmin()) << ErreurComplete().toStdString();
    // The two descriptions differ in form as well as in version: v1 opens with a comment and uses
    // bare line feeds, v2 has CRLF endings and blanks around the equals sign.
    const QString v1 = Fichier(QStringLiteral("v1.ini"), "; communs\n[Base]\nVersion=1\n");
    const QString v2 = Fichier(QStringLiteral("v2.ini"), "[Base]\r\nVersion = 2\r\n");
    const QString dump1 = Fichier(QStringLiteral("d1.sql"), "CREATE TABLE t (a INT);\nINSERT INTO t VALUES (1), (2);\n");
    const QString dump2 = Fichier(QStringLiteral("d2.sql"), "ALTER TABLE t ADD b VARCHAR(10);\nUPDATE t SET b = 'x';\n");
    LienDirectMaintenanceOxaTest d(*Serveur);
    const QByteArray b = Base.toUtf8();

    EXPECT_TRUE(Vrai(QStringLiteral("isMajNecessaire"), {Base, v1}));   // no base yet
    // An update does not create a missing base; that is left to creeBDD.
    EXPECT_FALSE(Vrai(QStringLiteral("majBDD"), {Base, v1, dump1}));
    ASSERT_TRUE(Vrai(QStringLiteral("creeBDD"), {Base, v1, dump1})) << ErreurComplete().toStdString();
    // 1 + 2 = 3 shows that both statements of the dump ran, the table and its rows.
    EXPECT_EQ(d.Valeur("SELECT SUM(a) FROM `" + b + "`.t"), QStringLiteral("3"));
    EXPECT_FALSE(Vrai(QStringLiteral("isMajNecessaire"), {Base, v1}));
    // A second creation must leave the existing base alone. Had the dump run again, the later
    // count of two rows would be wrong.
    EXPECT_FALSE(Vrai(QStringLiteral("creeBDD"), {Base, v1, dump1}));
    EXPECT_EQ(ErreurComplete(), QStringLiteral("La base \"%1\" existe déjà.").arg(Base));
    // The empty dump path is accepted only because the versions already agree; the same call with
    // v2 fails below.
    EXPECT_TRUE(Vrai(QStringLiteral("majBDD"), {Base, v1, QString()}));   // up to date: nothing to do

    EXPECT_TRUE(Vrai(QStringLiteral("isMajNecessaire"), {Base, v2}));
    EXPECT_FALSE(Vrai(QStringLiteral("majBDD"), {Base, v2, QString()}));   // behind, and nothing to run
    // The refused update must not have recorded version 2, or the base would pass for current
    // without its new column.
    EXPECT_TRUE(Vrai(QStringLiteral("isMajNecessaire"), {Base, v2}));
    ASSERT_TRUE(Vrai(QStringLiteral("majBDD"), {Base, v2, dump2})) << ErreurComplete().toStdString();
    // Both rows carry the value, so the column was added before the UPDATE that fills it: the
    // statements ran in file order.
    EXPECT_EQ(d.Valeur("SELECT COUNT(*) FROM `" + b + "`.t WHERE b = 'x'"), QStringLiteral("2"));
    EXPECT_FALSE(Vrai(QStringLiteral("isMajNecessaire"), {Base, v2}));
}

TEST_P(MaintenanceOxaClientTest, CreationRefuseeNeLaissePasDeBase)
{
    ASSERT_TRUE(ConnecterAdmin()) << ErreurComplete().toStdString();
    const QString v1 = Fichier(QStringLiteral("v1.ini"), "[Base]\nVersion=1\n");
    // The first statement is valid and the second is not, so the failure comes once the base has
    // begun to be filled, and the service has to remove what it made.
    const QString mauvais = Fichier(QStringLiteral("mauvais.sql"), "CREATE TABLE t (a INT);\nCETTE LIGNE N'EST PAS DU SQL;\n");
    const QString sansVersion = Fichier(QStringLiteral("sans.ini"), "[Autre]\nVersion=1\n");
    LienDirectMaintenanceOxaTest d(*Serveur);
    const QByteArray existe = "SELECT COUNT(*) FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME = '" + Base.toUtf8() + "'";

    EXPECT_FALSE(Vrai(QStringLiteral("creeBDD"), {Base, v1, mauvais}));
    // The message quotes the rejected statement, which lets the user find it in the dump.
    EXPECT_TRUE(ErreurComplete().contains(QStringLiteral("CETTE"))) << ErreurComplete().toStdString();
    EXPECT_EQ(d.Valeur(existe), QStringLiteral("0"));
    // The description has a version, but under another section. The dump is bad as well, and the
    // error named is the one of the description, so that is reported first.
    EXPECT_FALSE(Vrai(QStringLiteral("creeBDD"), {Base, sansVersion, mauvais}));
    EXPECT_EQ(ErreurComplete(), QStringLiteral("Fichier de description \"%1\" incorrect.").arg(sansVersion));
    // A dump that cannot be read must likewise leave no empty base behind.
    EXPECT_FALSE(Vrai(QStringLiteral("creeBDD"), {Base, v1, Banc->Dossier() + QStringLiteral("/absent.sql")}));
    EXPECT_EQ(d.Valeur(existe), QStringLiteral("0"));
    // The back quote would close the quoted base name and let the rest run as SQL, so the name has
    // to be refused by its own check, as the message confirms.
    EXPECT_FALSE(Vrai(QStringLiteral("creeBDD"), {Base + QStringLiteral("`; DROP DATABASE mysql; --"), v1, mauvais}));
    EXPECT_TRUE(ErreurComplete().startsWith(QStringLiteral("Nom de base incorrect"))) << ErreurComplete().toStdString();
}

// Without this the two instances would be called 0 and 1. gtest accepts only letters, digits and
// underscores in these names, and they must be unique.
struct NomTransportMaintenanceOxaTest {
    std::string operator()(const testing::TestParamInfo<TTransportOxaClient>& i) const
    {
        return i.param == TTransportOxaClient::EnProcessus ? "EnProcessus" : "Boucle";
    }
};

INSTANTIATE_TEST_SUITE_P(Transports, MaintenanceOxaClientTest,
                         testing::Values(TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle), NomTransportMaintenanceOxaTest());

// ---- the description file on its own

struct CasDescriptionMaintenanceOxa {
    const char* Nom;
    QByteArray Texte;
    // Empty when the text gives no usable version, which keeps that case apart from any number.
    std::optional<int> Version;
};
KWE_CAS_NOMME(CasDescriptionMaintenanceOxa, Nom)

class DescriptionMaintenanceOxaTest : public testing::TestWithParam<CasDescriptionMaintenanceOxa> {};

TEST_P(DescriptionMaintenanceOxaTest, Version)
{
    EXPECT_EQ(VersionDescriptionOxaClient(GetParam().Texte), GetParam().Version);
}

// The version counts only under [Base]: in "apres_autre_section" the 3 under [Tables] is passed
// over and 5 is returned. A commented line is skipped, so "commentaire" gives 1 and not 9. Case
// and blanks do not matter, even inside the brackets, while a negative number is treated like a
// word, as no version.
INSTANTIATE_TEST_SUITE_P(
    Cas, DescriptionMaintenanceOxaTest,
    testing::Values(CasDescriptionMaintenanceOxa{"simple", "[Base]\nVersion=4\n", 4},
                    CasDescriptionMaintenanceOxa{"casse_et_espaces", " [ BASE ] \r\n version = 12 \r\n", 12},
                    CasDescriptionMaintenanceOxa{"autre_section", "[Tables]\nVersion=3\n", std::nullopt},
                    CasDescriptionMaintenanceOxa{"apres_autre_section", "[Tables]\nVersion=3\n[Base]\nNom=x\nVersion=5\n", 5},
                    CasDescriptionMaintenanceOxa{"commentaire", "[Base]\n;Version=9\nVersion=1\n", 1},
                    CasDescriptionMaintenanceOxa{"negative", "[Base]\nVersion=-1\n", std::nullopt},
                    CasDescriptionMaintenanceOxa{"pas_un_nombre", "[Base]\nVersion=deux\n", std::nullopt},
                    CasDescriptionMaintenanceOxa{"vide", "", std::nullopt}),
    kwetest::NomDuCas());

// ---- names let into SQL text

struct CasNomMaintenanceOxa {
    const char* Nom;
    QString Texte;
    bool Utilisateur;   // accepted as an account name
    bool Base;          // accepted as a base name
};
KWE_CAS_NOMME(CasNomMaintenanceOxa, Nom)

class NomMaintenanceOxaTest : public testing::TestWithParam<CasNomMaintenanceOxa> {};

// The two checks are tested on the same text because their rules differ: a name good for an
// account may be refused for a base.
TEST_P(NomMaintenanceOxaTest, Acceptation)
{
    EXPECT_EQ(NomUtilisateurMaintenanceValide(GetParam().Texte), GetParam().Utilisateur);
    EXPECT_EQ(NomBaseMaintenanceValide(GetParam().Texte), GetParam().Base);
}

// A point or a hyphen passes for an account but not for a base. The lengths differ too: 65
// characters exceed the server's limit of 64 for a base name yet suit an account, and 81 are
// refused for both. "Z\n" catches a pattern ending in "$", which would also match just before a
// final line feed.
INSTANTIATE_TEST_SUITE_P(
    Cas, NomMaintenanceOxaTest,
    testing::Values(CasNomMaintenanceOxa{"simple", QStringLiteral("prod_commun"), true, true},
                    CasNomMaintenanceOxa{"point_et_tiret", QStringLiteral("kwe.sys-1"), true, false},
                    CasNomMaintenanceOxa{"vide", QString(), false, false},
                    CasNomMaintenanceOxa{"fin_de_ligne_finale", QStringLiteral("Z\n"), false, false},
                    CasNomMaintenanceOxa{"apostrophe", QStringLiteral("a'b"), false, false},
                    CasNomMaintenanceOxa{"accent_grave", QStringLiteral("a`b"), false, false},
                    CasNomMaintenanceOxa{"trop_long_pour_une_base", QString(65, QLatin1Char('a')), true, false},
                    CasNomMaintenanceOxa{"trop_long", QString(81, QLatin1Char('a')), false, false}),
    kwetest::NomDuCas());
