// The wire format of the remote data service: where requests go for an address, the exact
// bodies, and the readers of the replies (rows counted, bad replies refused).
#include "data/servicedonnees/U_KWEMoteurWebService_Protocole.h"

#include "core/U_KWERegistre.h"
#include "core/U_WebPostService.h"
#include "tests/fixtures/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using P = KWEProtocoleWebService;

// One address and what it must become. A port of 0 means that an http address names none, and the
// client's Server is then expected to be the bare host.
struct CasUrl {
    const char* nom;
    QString url, service;
    QString server;
    int port;
    bool https;
    QString action, params;
};
KWE_CAS_NOMME(CasUrl, nom)

class PointAcces : public ::testing::TestWithParam<CasUrl> {};

TEST_P(PointAcces, ServeurPortCheminEtParametres)
{
    const CasUrl& c = GetParam();
    QString base, params;
    P::DecouperUrl(c.url, base, params);
    const TPointAccesServiceDonnees point = P::CalculerPointAcces(base, params, P::NormaliserService(c.service));
    EXPECT_EQ(point.Server, c.server);
    EXPECT_EQ(point.Port, c.port);
    EXPECT_EQ(point.ModeHttps, c.https);
    EXPECT_EQ(point.ActionWebPost, c.action);
    EXPECT_EQ(point.ParamsUrl, c.params);

    TWebPostService client;
    P::ParametrerWebPost(client, point, 10000);
    // The port is written into the server name itself, "donnees.example:8443"; with port 0 no ":0"
    // may appear.
    EXPECT_EQ(client.Server(), c.port ? c.server + ":" + QString::number(c.port) : c.server);
    EXPECT_EQ(client.Agent(), "KweDalWS");
    EXPECT_EQ(client.Header(), "Content-Type: application/json\r\nAccept-Encoding: gzip");
    EXPECT_EQ(client.TimeOut(), 10000);
}

// The rows fix the edges: https without a port becomes 443 while http stays at 0, the action
// starts with a slash only when the address has a path, a service name that already ends with a
// slash does not get a second one, and the query keeps its "?" so that it can be appended as it
// is.
INSTANTIATE_TEST_SUITE_P(
    Url, PointAcces,
    ::testing::Values(
        CasUrl{"securise_port_et_chemin", "https://Donnees.Example:8443/app", "ServiceKweProd.svc", "donnees.example",
               8443, true, "/app/ServiceKweProd.svc/", ""},
        CasUrl{"simple_sans_port", "http://donnees.example", "ServiceKweProd.svc", "donnees.example", 0, false,
               "ServiceKweProd.svc/", ""},
        CasUrl{"securise_sans_port_443", " HTTPS://donnees.example/", "Autre.svc/", "donnees.example", 443, true,
               "Autre.svc/", ""},
        CasUrl{"parametres_gardes", "http://donnees.example/app?cle=1&b=2", "ServiceKweProd.svc", "donnees.example", 0,
               false, "/app/ServiceKweProd.svc/", "?cle=1&b=2"}),
    [](const auto& info) { return std::string(info.param.nom); });

// Bodies are compared as text and not as parsed JSON, so member order, the blank before "Cai" and
// flags written as quoted words all count. Reordering members or changing their type fails here
// even where the JSON would mean the same.
TEST(CorpsServiceDonnees, FormeExacteDesCorps)
{
    struct Cas {
        const char* nom;
        QString corps, attendu;
    };
    // In "bloc" each request is carried as a JSON string inside the outer array, hence the escaped
    // quotes around Rq and X. "Ric" is the word "false" in one read body and the number 0 in the
    // other.
    const std::vector<Cas> cas{
        {"ouverture", P::CorpsOuvrirConnexion("DB", "", true, false),
         R"({"Db":"DB","Dbf":"","Erc":"true","Dbr":"false"})"},
        {"lecture", P::CorpsSelect(false, "RQ", "", "DB", true), R"({"Ric":"false","Rq":"RQ","Tb":"","Db":"DB","Dbr":"true"})"},
        {"executer", P::CorpsExecuter("RQ", false), R"({"Rq":"RQ","Dbr":"false","Db":""})"},
        {"lecture_liste", P::CorpsSelectListe(false, "RQ"), R"({"Ric":0,"Dbr":"false","Rq":"RQ","Tb":"","Db":""})"},
        {"requete", P::CorpsRequete("RQ", "DB", false), R"({"Rq":"RQ","Db":"DB","Dbr":"false","Tb":""})"},
        {"insertion_compteur", P::CorpsEcriture("RQ", "DB", "TB", false, "SAL_ID"),
         R"({"Rq":"RQ","Db":"DB","Tb":"TB","Dbr":"false", "Cai":"SAL_ID"})"},
        {"compteur_guillemet_echappe", P::CorpsEcriture("RQ", "DB", "TB", false, "A\"B"),
         R"({"Rq":"RQ","Db":"DB","Tb":"TB","Dbr":"false", "Cai":"A\"B"})"},
        {"bloc", P::CorpsBloc({{"Insert", R"({"Rq":"X"})"}}), R"([{"Od":"Insert","Rq":"{\"Rq\":\"X\"}"}])"},
        {"recuperation_fichier", P::CorpsSynchroRecuperation("DB", "NM"), R"({"Db":"DB", "Nm":"NM", "Ct":""})"},
        {"fermeture_sans_fichier", P::CorpsSynchroFermeture("DB", "DS", {"A", "B"}, QString(), QString()),
         R"({"Db":"DB","Ds":"DS", "Fs":["A","B"], "Cf":{}})"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(c.corps, c.attendu);
    }
    // The content of a stored file: Base64 lines of 76 characters.
    const QString b64 = P::Base64Lignes(QString(100, QChar(u'é')));
    // 100 times é is 200 bytes in UTF-8, so 268 Base64 characters: three lines of 76 and one of
    // 40. The first line break must therefore stand at index 76.
    EXPECT_EQ(b64.indexOf("\r\n"), 76);
    EXPECT_EQ(QByteArray::fromBase64(b64.toLatin1()), QString(100, QChar(u'é')).toUtf8());
}

TEST(ReponseServiceDonnees, LecturesCompteLesLignesPasLesMembres)
{
    struct Cas {
        const char* nom;
        QString json;
        int lignes;
        QStringList colonnes;
    };
    // The number of rows is the length of V: the first reply has three members and still counts
    // one row. When C is empty, the column names come from the Fn of each entry of P.
    const std::vector<Cas> cas{
        {"une_ligne_trois_membres", R"({"C":["A"],"P":[{"Fn":"A","Rq":true,"Dl":"A","Sz":"10","Dt":"ftString"}],"V":[["1"]]})", 1, {"A"}},
        {"deux_lignes", R"({"C":["A","B"],"V":[["1",null],["2","x"]]})", 2, {"A", "B"}},
        {"aucune_ligne", R"({"C":["A"],"V":[]})", 0, {"A"}},
        {"colonnes_par_P", R"({"C":[],"P":[{"Fn":"N","Dl":"Nom"}],"V":[[3]]})", 1, {"N"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const TReponseSelect r = P::LireReponseSelect(c.json);
        EXPECT_EQ(r.NbLignes(), c.lignes);
        EXPECT_EQ(r.Colonnes(), c.colonnes);
    }
    const TReponseSelect r = P::LireReponseSelect(R"({"C":["A","B"],"V":[["1",null],[2.5,true]]})");
    // A JSON null must stay a null QString, which isNull tells apart from an empty text; numbers
    // and booleans are read as their text.
    EXPECT_TRUE(r.V[0][1].isNull());
    EXPECT_EQ(r.V[1], (QStringList{"2.5", "true"}));
}

TEST(ReponseServiceDonnees, ReponsesRefusees)
{
    QString colonnes;
    // The bound is inclusive, so the list holds MaxColonnes + 1 names, one more than the reader
    // accepts.
    for (int i = 0; i <= P::MaxColonnes; ++i)
        colonnes += QStringLiteral("%1\"C%2\"").arg(i ? "," : "").arg(i);
    struct Cas {
        const char* nom;
        QString json;
    };
    const std::vector<Cas> cas{
        {"1025_colonnes", "{\"C\":[" + colonnes + "],\"V\":[]}"},
        {"pas_du_json", "Erreur SQL"},
        {"tableau_au_lieu_d_objet", "[1,2]"},
        {"ligne_trop_courte", R"({"C":["A","B"],"V":[["1"]]})"},
        {"ligne_qui_n_est_pas_un_tableau", R"({"C":["A"],"V":["1"]})"},
        {"V_qui_n_est_pas_un_tableau", R"({"C":["A"],"V":{"a":1}})"},
        {"valeur_objet", R"({"C":["A"],"V":[[{"x":1}]]})"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_THROW(P::LireReponseSelect(c.json), TKWEDALException);
    }
    EXPECT_THROW(P::LireEntier("12a"), TKWEDALException);
    // Blanks and line ends around the number are dropped, but one foreign character after the
    // digits, as in "12a", refuses the reply.
    EXPECT_EQ(P::LireEntier(" 42\r\n"), 42);
}

TEST(ReponseServiceDonnees, AutresReponsesEtNoms)
{
    const TReponseOuvertureConnexion o = P::LireReponseOuverture(R"({"typeMoteurStr":"MySql","Msg":"Une Mise à jour est prévue"})");
    EXPECT_TRUE(o.BaseMySQL());
    EXPECT_TRUE(P::EstMessageMiseAJour(o.Msg));
    EXPECT_FALSE(P::LireReponseOuverture(R"({"typeMoteurStr":"SQLServer"})").BaseMySQL());
    QStringList far, fnt;
    P::LireReponseSynchroOuverture(R"({"Far":["a.pdf"],"Fnt":["b.txt","c.txt"]})", far, fnt);
    EXPECT_EQ(far, QStringList{"a.pdf"});
    EXPECT_EQ(fnt, (QStringList{"b.txt", "c.txt"}));
    EXPECT_TRUE(P::EstErreurCache("... erreur cache ..."));

    const QStringList pris{"NOM", "NOM_1"};
    // The suffix is added to the last name tried, not to the first: NOM is taken, then NOM_1, so
    // the next try is NOM_1_2 and not NOM_2.
    EXPECT_EQ(P::NomChampLibre("NOM", [&](const QString& n) { return pris.contains(n); }), "NOM_1_2");
    EXPECT_EQ(P::NomChampLibre("AGE", [&](const QString& n) { return pris.contains(n); }), "AGE");
    // Only the last folder is kept, with a closing backslash, whichever separator the path uses
    // and whether or not it ends with one.
    EXPECT_EQ(P::RepertoireDossier("C:\\Dossiers\\D0001\\"), "D0001\\");
    EXPECT_EQ(P::RepertoireDossier("/srv/dossiers/D0002"), "D0002\\");
}

TEST(CleServiceDonnees, ReglageAvecLaValeurParDefaut)
{
    QTemporaryDir dossier;
    // Both registry locations are moved into a temporary folder before the first read, so that the
    // settings of the machine running the test neither change the result nor get overwritten.
    qputenv("KWE_REGISTRE", dossier.filePath("utilisateur").toLocal8Bit());
    qputenv("KWE_REGISTRE_MACHINE", dossier.filePath("machine").toLocal8Bit());
    EXPECT_EQ(P::CleIntegree(), "!Qv_Hastre_$8461");
    KWERegistre::Ecrire(HKEY_CURRENT_USER, "Software\\MERIL-TASKA\\Global", "CleServiceDonnees", "0123456789abcdef");
    // The second read must see the value just written: a key kept from the first call would fail
    // here.
    EXPECT_EQ(P::CleIntegree(), "0123456789abcdef");
    // The variables are removed before the temporary folder goes, or later tests of this process
    // would use a path that no longer exists.
    qunsetenv("KWE_REGISTRE");
    qunsetenv("KWE_REGISTRE_MACHINE");
}

}   // namespace
