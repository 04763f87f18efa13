// The stand-in client service through the bridge, each case in process and over loopback with the
// same expectations: the store, the connection strings, the journal, faults, events, the service's
// windows and the version check.
#include "platform/oxaclient/ChiffrementOxaClient.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <sys/stat.h>

using kwetest::TTransportOxaClient;

namespace {

// Full type name given to ObjectCreate. The journal and the object table give back this same text,
// whereas a planned fault names the class by its short form, KWEConnexion.
const QString KTypeConnexionOxaTest = QStringLiteral("KWEOxaClientCOM.Connexion.KWEConnexion");
// Must stay equal to the motDePasse of JDUPONT in DonneesOxaTest, where it is written out again
// inside the raw string. If the two differ, the connections fail, and the searches for it in the
// trace and in the store file would no longer prove anything.
const QString KMotDePasseOxaTest = QStringLiteral("Motdepasse-Clair-7431");
// Code passed as the last argument of MethodCall for several members taking a single string, such
// as getDossier or SetCodeDossier. The journal keeps it, and JournalDesAppelsDansLOrdre expects to
// read it back unchanged.
constexpr qint32 KCodeUneChaineOxaTest = 1948756573;

// Seed shared by the fixtures, and many expected numbers come from it. JDUPONT may open D001
// (products 1 and 2) and D002 (product 1), both of firm CAB1, which gives 2 dossiers, 1 firm and 1
// dossier for product 2. D003 exists but has no authorisation, and D002 has D001 as its head.
// Changing a line here means recounting those expectations.
QJsonObject DonneesOxaTest()
{
    const QJsonDocument d = QJsonDocument::fromJson(R"({
      "societes": [{"code": "CAB1", "valeurs": {"nom": "Cabinet Un", "codeProductionGi": "GI1"}},
                   {"code": "CAB2", "valeurs": {"nom": "Cabinet Deux"}}],
      "collaborateurs": [{"code": "JDUPONT", "motDePasse": "Motdepasse-Clair-7431", "motpasseCrypte": "BROUILLE-01",
                          "societe": "CAB1", "valeurs": {"Nom": "Dupont", "Prenom": "Jeanne", "Email": "j@cab.fr"}},
                         {"code": "SANSDROIT", "motDePasse": "autre", "societe": "CAB2"}],
      "dossiers": [{"code": "D001", "adrid": 101, "societe": "CAB1", "siret": "11111111100011",
                    "production": {"1": "C001", "2": "P001"},
                    "valeurs": {"nom": "Boulangerie", "morale": true, "delaiReglement": 30, "nombrePart": 2.5}},
                   {"code": "D002", "adrid": 102, "societe": "CAB1", "tete": "D001", "production": {"1": "C002"}},
                   {"code": "D003", "adrid": 103, "societe": "CAB2"}],
      "autorisations": [{"collaborateur": "JDUPONT", "dossier": "D001", "produits": [1, 2]},
                        {"collaborateur": "JDUPONT", "dossier": "D002", "produits": [1]}],
      "versions": {"1": "5.12"},
      "compteSysteme": {"cle": "cle-des-tests", "login": "kwesys", "motDePasse": "mdp-systeme"},
      "tul": {"configure": true, "dossiers": ["D001"]}
    })");
    // Text that does not parse gives a null document and so an empty object, with no error at this
    // point. A typing mistake in the seed shows up later as failed connections.
    return d.object();
}

// Tags the text as a String. The tag matters as much as the content, because the bridge refuses an
// argument of the wrong type instead of converting it.
TValeurNET SOxa(const QString& s) { return TValeurNET::Chaine(s); }

// A fresh service, seeded, with a connected KWEConnexion.
class ServiceOxaClientTest : public testing::TestWithParam<TTransportOxaClient> {
protected:
    // The store is seeded before a test can reach the bridge, so the first call already finds the
    // accounts and dossiers. GetParam picks the transport, and nothing after this point depends on
    // which one it is.
    void SetUp() override
    {
        Banc = std::make_unique<kwetest::BancOxaClient>(GetParam());
        Banc->Controle().Semer(DonneesOxaTest());
        P = Banc->Pont();
    }
    // The bridge is dropped before the bench it came from, so this fixture no longer holds a way
    // to the service when the bench is taken down.
    void TearDown() override
    {
        P.reset();
        Banc.reset();
    }
    // Opens a session as JDUPONT and gives the handle to the caller, who has to release it. The
    // check is an EXPECT, so a refused connection is reported but the handle still comes back.
    // Tests read "srv" and "base" again through the connection, so these two values are part of
    // the contract.
    THandleNET Connecter()
    {
        const THandleNET c = P->ObjectCreate(KTypeConnexionOxaTest, {}, 0);
        const TValeurNET ok = P->MethodCall(c, QStringLiteral("Connect"),
                                            {SOxa(QStringLiteral("JDUPONT")), SOxa(KMotDePasseOxaTest),
                                             SOxa(QStringLiteral("srv")), SOxa(QStringLiteral("base"))},
                                            0);
        EXPECT_EQ(ok, TValeurNET::Booleen_(true));
        return c;
    }
    // Reads a property that has to be tagged String. With another tag the failure names the
    // property and the test goes on with whatever text the value carries.
    QString Texte(THandleNET Objet, const QString& Propriete)
    {
        const TValeurNET v = P->GetPropValue(Objet, Propriete);
        EXPECT_EQ(v.Type, TTypeValeurNET::String) << Propriete.toStdString();
        return v.Texte;
    }
    // Returns a copy of the service's table taken at the moment of the call, not a live view.
    std::map<THandleNET, QString> Objets() { return Banc->Controle().Objets(); }
    void ToutLiberer()
    {
        // The loop walks the copy returned by Objets, so destroying an object does not disturb the
        // iteration. A handle that a test has already released is absent from the copy and is not
        // released twice.
        for (const auto& [h, type] : Objets())
            P->ObjectDestroy(h);
    }

    // Declared before P on purpose of order: members are destroyed in reverse, so the bridge goes
    // first even where TearDown did not run.
    std::unique_ptr<kwetest::BancOxaClient> Banc;
    std::shared_ptr<IPontNET> P;
};

// Gives the suffix of the test names. GoogleTest accepts only letters, digits and underscores
// there, and the names must differ within the suite.
struct NomTransportOxaTest {
    std::string operator()(const testing::TestParamInfo<TTransportOxaClient>& i) const
    {
        return i.param == TTransportOxaClient::EnProcessus ? "EnProcessus" : "Boucle";
    }
};

TEST_P(ServiceOxaClientTest, ConnexionDossiersEtTableDesObjets)
{
    const THandleNET c = P->ObjectCreate(KTypeConnexionOxaTest, {}, 0);
    // A wrong password is an answer, not an exception: the call returns false and the object stays
    // usable, so its error texts can be read.
    EXPECT_EQ(P->MethodCall(c, QStringLiteral("Connect"),
                            {SOxa(QStringLiteral("JDUPONT")), SOxa(QStringLiteral("faux")), SOxa(QStringLiteral("srv")),
                             SOxa(QStringLiteral("base"))},
                            0),
              TValeurNET::Booleen_(false));
    EXPECT_EQ(Texte(c, QStringLiteral("errmsg")), QStringLiteral("Identifiant ou mot de passe incorrect."));
    // The detailed text must not repeat the password that was tried.
    EXPECT_FALSE(Texte(c, QStringLiteral("errmsgcomplet")).contains(QStringLiteral("faux")));
    // Released here so that this first connection does not count among the 7 objects expected
    // further down.
    P->ObjectDestroy(c);

    const THandleNET cnx = Connecter();
    EXPECT_EQ(P->MethodCall(cnx, QStringLiteral("getServer"), {}, 0), SOxa(QStringLiteral("srv")));
    // Counted list: count, then each position.
    ASSERT_EQ(P->MethodCall(cnx, QStringLiteral("getNbDossiersAutorises"), {}, 0), TValeurNET::Entier32(2));
    // Positions start at 0, so position 1 of the two authorised dossiers is D002.
    const TValeurNET d = P->MethodCall(cnx, QStringLiteral("getDossierAutorise"), {TValeurNET::Entier32(1)}, 0);
    ASSERT_EQ(d.Type, TTypeValeurNET::Objet);
    EXPECT_EQ(Texte(d.Objet, QStringLiteral("code")), QStringLiteral("D002"));
    EXPECT_EQ(Texte(d.Objet, QStringLiteral("adrid")), QStringLiteral("102"));
    EXPECT_EQ(Texte(d.Objet, QStringLiteral("codeCompta")), QStringLiteral("C002"));
    // D002 is seeded without any values. A text the store does not have still comes back tagged
    // String, which Texte checks, and not as an absent value.
    EXPECT_EQ(Texte(d.Objet, QStringLiteral("nom")), QStringLiteral(""));
    // The head dossier and the firm: the same remote object while it lives.
    const TValeurNET tete = P->GetPropValue(d.Objet, QStringLiteral("societeMere"));
    ASSERT_EQ(tete.Type, TTypeValeurNET::Objet);
    EXPECT_EQ(Texte(tete.Objet, QStringLiteral("code")), QStringLiteral("D001"));
    const TValeurNET s1 = P->GetPropValue(d.Objet, QStringLiteral("societe"));
    const TValeurNET s2 = P->GetPropValue(d.Objet, QStringLiteral("societe"));
    ASSERT_EQ(s1.Type, TTypeValeurNET::Objet);
    // Reading the same property twice gives the same handle, so the firm takes one place in the
    // table and needs one release.
    EXPECT_EQ(s1.Objet, s2.Objet);
    EXPECT_EQ(Texte(s1.Objet, QStringLiteral("nom")), QStringLiteral("Cabinet Un"));
    // An object property with nothing behind it equals a default-built TValeurNET, which is also
    // what the finders return when they find nothing.
    EXPECT_EQ(P->GetPropValue(d.Objet, QStringLiteral("OGA")), TValeurNET());
    // With two dossiers the valid positions are 0 and 1. Position 2 raises an error, unlike a
    // search by code, which answers with an empty value.
    EXPECT_THROW(P->MethodCall(cnx, QStringLiteral("getDossierAutorise"), {TValeurNET::Entier32(2)}, 0), EPontNET);

    // Typed values kept by the store; the finders by production code, identifier and SIRET.
    const TValeurNET d1 = P->MethodCall(cnx, QStringLiteral("getDossierProduction"),
                                        {SOxa(QStringLiteral("P001")), TValeurNET::CodeProduit(2)}, 0);
    ASSERT_EQ(d1.Type, TTypeValeurNET::Objet);
    EXPECT_EQ(P->GetPropValue(d1.Objet, QStringLiteral("morale")), TValeurNET::Booleen_(true));
    EXPECT_EQ(P->GetPropValue(d1.Objet, QStringLiteral("delaiReglement")), TValeurNET::Entier32(30));
    EXPECT_EQ(P->GetPropValue(d1.Objet, QStringLiteral("nombrePart")), TValeurNET::Double(2.5));
    // The identifier is searched with a 64-bit integer although the adrid property reads as text.
    // The same number sent as Entier32 is refused, as EtiquettesEtMembresRefuses checks.
    const TValeurNET parId = P->MethodCall(cnx, QStringLiteral("getDossierParAdrId"), {TValeurNET::Entier64(101)}, 0);
    ASSERT_EQ(parId.Type, TTypeValeurNET::Objet);
    EXPECT_EQ(Texte(parId.Objet, QStringLiteral("code")), QStringLiteral("D001"));
    // An unknown code is not an error: the answer is the empty value.
    EXPECT_EQ(P->MethodCall(cnx, QStringLiteral("getDossier"), {SOxa(QStringLiteral("D404"))}, KCodeUneChaineOxaTest), TValeurNET());
    // D003 is in the store but belongs to no authorisation of JDUPONT, so this checks the right
    // and not the existence.
    EXPECT_EQ(P->MethodCall(cnx, QStringLiteral("isDossierAutorise"), {SOxa(QStringLiteral("D003"))}, KCodeUneChaineOxaTest),
              TValeurNET::Booleen_(false));
    // Both authorised dossiers belong to CAB1, but D001 alone carries product 2, hence 1.
    EXPECT_EQ(P->MethodCall(cnx, QStringLiteral("getNbDossierAutorisesProduction"),
                            {TValeurNET::CodeProduit(2), SOxa(QStringLiteral("CAB1"))}, 0),
              TValeurNET::Entier32(1));
    // Firms are counted once: D001 and D002 both lead to CAB1.
    EXPECT_EQ(P->MethodCall(cnx, QStringLiteral("getNbCabinetsAutorises"), {}, 0), TValeurNET::Entier32(1));

    // The collaborator: the scrambled form as stored, never the password.
    const TValeurNET col = P->MethodCall(cnx, QStringLiteral("getCollab"), {}, 0);
    ASSERT_EQ(col.Type, TTypeValeurNET::Objet);
    EXPECT_EQ(Texte(col.Objet, QStringLiteral("MotpasseCrypte")), QStringLiteral("BROUILLE-01"));
    EXPECT_EQ(Texte(col.Objet, QStringLiteral("Prenom")), QStringLiteral("Jeanne"));

    // Every object handed out is in the table until released, and released once.
    EXPECT_EQ(Objets().size(), 7u);
    EXPECT_EQ(Objets().at(cnx), KTypeConnexionOxaTest);
    P->ObjectDestroy(s1.Objet);
    // A second release of the same handle raises an error instead of passing silently, so a caller
    // has to know who owns each handle.
    EXPECT_THROW(P->ObjectDestroy(s1.Objet), EPontNET);
    ToutLiberer();
    EXPECT_TRUE(Objets().empty());
}

TEST_P(ServiceOxaClientTest, EnvironnementsVersionsParametresEtCompteSysteme)
{
    const THandleNET prod = P->ObjectCreate(QStringLiteral("KWEOxaClientCOM.Production.KWEProduction"), {}, 0);
    ASSERT_EQ(P->MethodCall(prod, QStringLiteral("Connect"),
                            {SOxa(QStringLiteral("JDUPONT")), SOxa(KMotDePasseOxaTest), SOxa(QString()), SOxa(QString())}, 0),
              TValeurNET::Booleen_(true));
    // The seed defines no environment. Asking by position then raises an error, while asking by
    // code gives the empty value.
    EXPECT_EQ(P->MethodCall(prod, QStringLiteral("getNbEnvironnements"), {}, 0), TValeurNET::Entier32(0));
    EXPECT_THROW(P->MethodCall(prod, QStringLiteral("getEnvironnementPosition"), {TValeurNET::Entier32(0)}, 0), EPontNET);
    EXPECT_EQ(P->MethodCall(prod, QStringLiteral("getEnvironnement"), {SOxa(QStringLiteral("3"))}, 0), TValeurNET());

    // The settings text is kept as it is, whatever it holds.
    const QString jsn = QStringLiteral("{\"x\": [1, \"é\\u00e9\"], \"y\":null}  \n");
    const THandleNET env = P->ObjectCreate(QStringLiteral("KWEOxaClientCOM.Production.KWEEnvironnement"), {}, 0);
    P->SetPropValue(env, QStringLiteral("code"), SOxa(QStringLiteral("3")));
    P->SetPropValue(env, QStringLiteral("jsnSup"), SOxa(jsn));
    P->SetPropValue(env, QStringLiteral("codeCabinetCompta"), SOxa(QStringLiteral("CAB1")));
    P->SetPropValue(env, QStringLiteral("codeProductionCompta"), TValeurNET::Entier32(7));
    // The environment is passed by reference to its handle. The service takes over its content, so
    // the object can be released just after and the next reads come from the store.
    EXPECT_EQ(P->MethodCall(prod, QStringLiteral("setEnvironnement"), {TValeurNET::Reference(env)}, 0), TValeurNET::Booleen_(true));
    P->ObjectDestroy(env);
    ASSERT_EQ(P->MethodCall(prod, QStringLiteral("getNbEnvironnements"), {}, 0), TValeurNET::Entier32(1));
    const TValeurNET lu = P->MethodCall(prod, QStringLiteral("getEnvironnementPosition"), {TValeurNET::Entier32(0)}, 0);
    ASSERT_EQ(lu.Type, TTypeValeurNET::Objet);
    EXPECT_EQ(Texte(lu.Objet, QStringLiteral("jsnSup")), jsn);
    EXPECT_EQ(P->GetPropValue(lu.Objet, QStringLiteral("codeProductionCompta")), TValeurNET::Entier32(7));
    // The constructor over an environment the service handed out copies it.
    const THandleNET copie = P->ObjectCreate(QStringLiteral("KWEOxaClientCOM.Production.KWEEnvironnement"), {lu}, 11);
    EXPECT_EQ(Texte(copie, QStringLiteral("jsnSup")), jsn);
    EXPECT_THROW(P->ObjectCreate(QStringLiteral("KWEOxaClientCOM.Production.KWEEnvironnement"), {TValeurNET::Reference(prod)}, 11), EPontNET);

    // The environment of a dossier is its firm's.
    const THandleNET cnx = Connecter();
    // D002 belongs to CAB1, and the environment 3 was saved with codeCabinetCompta CAB1, so the
    // search goes from dossier to firm to environment.
    const TValeurNET parDossier = P->MethodCall(cnx, QStringLiteral("RecupererEnvironnementParDossier"), {SOxa(QStringLiteral("D002"))}, 0);
    ASSERT_EQ(parDossier.Type, TTypeValeurNET::Objet);
    EXPECT_EQ(Texte(parDossier.Objet, QStringLiteral("code")), QStringLiteral("3"));
    EXPECT_EQ(P->MethodCall(prod, QStringLiteral("supprimerEnvironnement"), {SOxa(QStringLiteral("3"))}, 0), TValeurNET::Booleen_(true));
    // Removing what is already gone answers false and raises nothing.
    EXPECT_EQ(P->MethodCall(prod, QStringLiteral("supprimerEnvironnement"), {SOxa(QStringLiteral("3"))}, 0), TValeurNET::Booleen_(false));

    // Versions by product code; parameters written with an Integer, read with a product code.
    EXPECT_EQ(P->MethodCall(cnx, QStringLiteral("getVersionProduit"), {TValeurNET::CodeProduit(1)}, 0), SOxa(QStringLiteral("5.12")));
    P->MethodCall(cnx, QStringLiteral("setVersionProduit"), {TValeurNET::CodeProduit(2), SOxa(QStringLiteral("3.0"))}, 0);
    EXPECT_EQ(P->MethodCall(cnx, QStringLiteral("getVersionProduit"), {TValeurNET::CodeProduit(2)}, 0), SOxa(QStringLiteral("3.0")));
    // The two members want different tags for the same product 2: an Entier32 to write, a
    // CodeProduit to read. Both must reach the same entry. Swapping the tag on the write is
    // refused, as the case entier_en_produit shows.
    P->MethodCall(cnx, QStringLiteral("setParametre"), {TValeurNET::Entier32(2), SOxa(QStringLiteral("Entree")), SOxa(QStringLiteral("V"))}, 0);
    EXPECT_EQ(P->MethodCall(cnx, QStringLiteral("getValeurParametre"), {TValeurNET::CodeProduit(2), SOxa(QStringLiteral("Entree"))}, 0),
              SOxa(QStringLiteral("V")));

    // The system account only for the configured key.
    EXPECT_EQ(P->MethodCall(cnx, QStringLiteral("getCompteKWESys"), {SOxa(QStringLiteral("autre-cle"))}, KCodeUneChaineOxaTest), TValeurNET());
    const TValeurNET sys = P->MethodCall(cnx, QStringLiteral("getCompteKWESys"), {SOxa(QStringLiteral("cle-des-tests"))}, KCodeUneChaineOxaTest);
    ASSERT_EQ(sys.Type, TTypeValeurNET::Objet);
    EXPECT_EQ(Texte(sys.Objet, QStringLiteral("login")), QStringLiteral("kwesys"));
    EXPECT_EQ(Texte(sys.Objet, QStringLiteral("password")), QStringLiteral("mdp-systeme"));
    const THandleNET tul = P->ObjectCreate(QStringLiteral("KWEOxaClientCOM.Tul.KWETul"), {}, 0);
    // The account just read through the key opens a service session with the same login and
    // password.
    EXPECT_EQ(P->MethodCall(tul, QStringLiteral("ConnectService"),
                            {SOxa(QStringLiteral("kwesys")), SOxa(QStringLiteral("mdp-systeme")), SOxa(QString()), SOxa(QString())}, 0),
              TValeurNET::Booleen_(true));
    ToutLiberer();
    EXPECT_TRUE(Objets().empty());
}

TEST_P(ServiceOxaClientTest, ChainesDeConnexion)
{
    const THandleNET erp = P->ObjectCreate(QStringLiteral("KWEOxaClientCOM.ERP.KWEERP"), {}, 0);
    // The password holds a semicolon, an equals sign, a quote and an accented letter. These would
    // break a format that joined the parts with such separators and did not escape them, so the
    // round trip below covers that.
    const TArgumentsNET parties = {SOxa(QStringLiteral("util")), SOxa(QStringLiteral("mdp;=\"é")), SOxa(QStringLiteral("srv:3306")),
                                   SOxa(QStringLiteral("base")), SOxa(QStringLiteral("D001"))};
    const TValeurNET c1 = P->MethodCall(erp, QStringLiteral("CrypterChaineConnexion"), parties, 0);
    const TValeurNET c2 = P->MethodCall(erp, QStringLiteral("CrypterChaineConnexion"), parties, 0);
    ASSERT_EQ(c1.Type, TTypeValeurNET::String);
    // The same five parts give a different text at each call. Two enciphered strings can therefore
    // not be compared to learn whether they hold the same connection; they have to be deciphered.
    EXPECT_NE(c1.Texte, c2.Texte);
    EXPECT_FALSE(c1.Texte.contains(QStringLiteral("mdp")));
    const TValeurNET d = P->MethodCall(erp, QStringLiteral("DecrypterChaineConnexionSansCle"), {c2}, KCodeUneChaineOxaTest);
    ASSERT_EQ(d.Type, TTypeValeurNET::Objet);
    const char* noms[] = {"login", "motDePasse", "serveur", "bDD", "codeDossier"};
    // The property names stand in the same order as the arguments of CrypterChaineConnexion, and
    // the loop relies on that. The code dossier is last in both.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(P->GetPropValue(d.Objet, QLatin1String(noms[i])), parties[size_t(i)]) << noms[i];
    // A refused text deciphers to none: another key, a changed text, no cipher text at all.
    QString change = c1.Texte;
    // Replaces one character by another that is surely different: an A becomes B, and anything
    // else becomes A. Both are base64 letters, so the text still decodes and has to be refused for
    // its content.
    change[10] = change[10] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_EQ(P->MethodCall(erp, QStringLiteral("DecrypterChaineConnexion"), {c1, SOxa(QStringLiteral("autre cle"))}, 0), TValeurNET());
    for (const QString& refuse : {change, QStringLiteral("pas du base64 !"), QString()})
        EXPECT_EQ(P->MethodCall(erp, QStringLiteral("DecrypterChaineConnexionSansCle"), {SOxa(refuse)}, KCodeUneChaineOxaTest), TValeurNET())
            << refuse.toStdString();
    // The key is the service's setting.
    Banc->Controle().Configurer({{QStringLiteral("cleChaines"), QStringLiteral("nouvelle")}});
    // The text c1 was made under the former key. Changing the setting makes it unreadable at the
    // next call, without restarting the service, and the failure is the usual empty value.
    EXPECT_EQ(P->MethodCall(erp, QStringLiteral("DecrypterChaineConnexionSansCle"), {c1}, KCodeUneChaineOxaTest), TValeurNET());
    ToutLiberer();
}

TEST_P(ServiceOxaClientTest, LaTraceDuServiceNeGardeAucunSecret)
{
    const QString trace = QDir(Banc->Dossier()).filePath(QStringLiteral("trace.log"));
    const THandleNET erp = P->ObjectCreate(QStringLiteral("KWEOxaClientCOM.ERP.KWEERP"), {}, 0);
    // Tracing starts before the connection so that the calls carrying passwords pass through it.
    EXPECT_EQ(P->MethodCall(erp, QStringLiteral("setLog"), {SOxa(trace), TValeurNET::Booleen_(true)}, 0), TValeurNET::Booleen_(true));
    P->MethodCall(erp, QStringLiteral("Connect"), {SOxa(QStringLiteral("JDUPONT")), SOxa(KMotDePasseOxaTest), SOxa(QString()), SOxa(QString())}, 0);
    const TValeurNET chaine = P->MethodCall(erp, QStringLiteral("CrypterChaineConnexion"),
                                            {SOxa(QStringLiteral("u")), SOxa(QStringLiteral("Mdp-Chaine-55")), SOxa(QStringLiteral("s")),
                                             SOxa(QStringLiteral("b")), SOxa(QStringLiteral("d"))},
                                            0);
    // Sends the enciphered text back as an argument, so that it travels both as a result and as an
    // argument while the trace is on.
    P->MethodCall(erp, QStringLiteral("DecrypterChaineConnexionSansCle"), {chaine}, KCodeUneChaineOxaTest);
    ToutLiberer();
    const QByteArray texte = kwetest::ReadFile(trace);
    // These two checks show that the calls were really traced. Without them an empty file would
    // satisfy the search for secrets below.
    EXPECT_TRUE(texte.contains("MethodCall KWEERP.Connect ok")) << texte.toStdString();
    EXPECT_TRUE(texte.contains("KWEERP.CrypterChaineConnexion")) << texte.toStdString();
    // The enciphered connection string counts as a secret too, besides the two passwords in clear.
    for (const QByteArray& secret : {KMotDePasseOxaTest.toUtf8(), QByteArray("Mdp-Chaine-55"), chaine.Texte.toUtf8()})
        EXPECT_FALSE(texte.contains(secret)) << secret.toStdString();
}

// The trace file is opened without following a link: a link planted at its name (to a file, or
// dangling) is refused and its target stays as it was; a new trace file is private to the user.
TEST_P(ServiceOxaClientTest, LaTraceNeSuitAucunLien)
{
    const QDir dossier(Banc->Dossier());
    const QString victime = dossier.filePath(QStringLiteral("victime.txt"));
    kwetest::WriteFile(victime, "intact");
    const QString lien = dossier.filePath(QStringLiteral("trace-lien.log"));
    ASSERT_TRUE(QFile::link(victime, lien));
    const QString pendant = dossier.filePath(QStringLiteral("trace-pendant.log"));
    // The target of this link does not exist. Opening it for writing in the ordinary way would
    // create the target, which the check on cree-par-le-lien.txt would reveal.
    ASSERT_TRUE(QFile::link(dossier.filePath(QStringLiteral("cree-par-le-lien.txt")), pendant));
    const THandleNET erp = P->ObjectCreate(QStringLiteral("KWEOxaClientCOM.ERP.KWEERP"), {}, 0);
    // Both values of the flag are tried, since each could open the file in another way. The
    // refusal is a false result and not an exception.
    for (const bool vider : {true, false}) {
        EXPECT_EQ(P->MethodCall(erp, QStringLiteral("setLog"), {SOxa(lien), TValeurNET::Booleen_(vider)}, 0), TValeurNET::Booleen_(false));
        EXPECT_EQ(P->MethodCall(erp, QStringLiteral("setLog"), {SOxa(pendant), TValeurNET::Booleen_(vider)}, 0), TValeurNET::Booleen_(false));
    }
    // Makes a call after the refusals, so that a service still holding one of the links would have
    // something to write through it.
    P->MethodCall(erp, QStringLiteral("Connect"), {SOxa(QStringLiteral("JDUPONT")), SOxa(KMotDePasseOxaTest), SOxa(QString()), SOxa(QString())}, 0);
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("intact"));
    EXPECT_FALSE(QFile::exists(dossier.filePath(QStringLiteral("cree-par-le-lien.txt"))));

    const QString trace = dossier.filePath(QStringLiteral("trace-neuve.log"));
    EXPECT_EQ(P->MethodCall(erp, QStringLiteral("setLog"), {SOxa(trace), TValeurNET::Booleen_(true)}, 0), TValeurNET::Booleen_(true));
    // Keeps the read and write bits of group and others and expects none of them, so the owner's
    // bits do not influence the result.
    EXPECT_EQ(QFileInfo(trace).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    ToutLiberer();
}

TEST_P(ServiceOxaClientTest, JournalDesAppelsDansLOrdre)
{
    // Starts the journal from zero, so that entry 0 is the creation made by Connecter and the
    // indexes below hold.
    Banc->Controle().ViderJournal();
    const THandleNET cnx = Connecter();
    P->MethodCall(cnx, QStringLiteral("getDossier"), {SOxa(QStringLiteral("D001"))}, KCodeUneChaineOxaTest);
    // The code 5 comes with an integer where getDossier wants a string. The call fails but is
    // journalled like the others.
    EXPECT_THROW(P->MethodCall(cnx, QStringLiteral("getDossier"), {TValeurNET::Entier32(1)}, 5), EPontNET);
    P->ObjectDestroy(cnx);
    const std::vector<TAppelOxaClient> j = Banc->Controle().Journal();
    // Five entries: the creation, Connect, the good getDossier, the refused one and the release.
    // The order is that of the calls.
    ASSERT_EQ(j.size(), 5u);
    EXPECT_EQ(j[0].Operation, QStringLiteral("ObjectCreate"));
    EXPECT_EQ(j[0].Classe, KTypeConnexionOxaTest);
    EXPECT_EQ(j[0].Resultat, TValeurNET::Reference(cnx));
    EXPECT_EQ(j[1].Membre, QStringLiteral("Connect"));
    EXPECT_EQ(j[1].Objet, cnx);
    ASSERT_EQ(j[1].Arguments.size(), 4u);
    EXPECT_EQ(j[1].Arguments[0], SOxa(QStringLiteral("JDUPONT")));
    // The journal keeps arguments as they were received, passwords included, so that tests can
    // check them. The trace file, by contrast, must not hold them.
    EXPECT_EQ(j[1].Arguments[1], SOxa(KMotDePasseOxaTest));
    EXPECT_EQ(j[1].Arguments[3], SOxa(QStringLiteral("base")));
    EXPECT_EQ(j[1].Resultat, TValeurNET::Booleen_(true));
    EXPECT_EQ(j[2].Code, KCodeUneChaineOxaTest);
    EXPECT_EQ(j[2].Resultat.Type, TTypeValeurNET::Objet);
    EXPECT_EQ(j[3].Code, 5);
    EXPECT_EQ(j[3].Arguments, TArgumentsNET{TValeurNET::Entier32(1)});
    // A failed call leaves its text in Erreur, together with the code and arguments it was made
    // with.
    EXPECT_TRUE(j[3].Erreur.contains(QStringLiteral("Type incompatible"))) << j[3].Erreur.toStdString();
    EXPECT_EQ(j[4].Operation, QStringLiteral("ObjectDestroy"));
    EXPECT_EQ(j[4].Classe, KTypeConnexionOxaTest);
}

TEST_P(ServiceOxaClientTest, ConstructeurEnEchecNeLaissePasDObjet)
{
    for (const char* type : {"KWEOxaClientCOM.Connexion.Securite", "KWEOxaClientCOM.Production.KWEEnvironnement",
                             "KWEOxaClientCOM.Tul.KWEExports"}) {
        // The null argument makes each of these constructors fail. The caller gets no handle to
        // release, so an object left in the table could not be freed by anyone.
        EXPECT_THROW(P->ObjectCreate(QLatin1String(type), {TValeurNET::Nulle()}, 0), EPontNET) << type;
        EXPECT_TRUE(Objets().empty()) << type;
    }
}

TEST_P(ServiceOxaClientTest, EtiquettesEtMembresRefuses)
{
    const THandleNET cnx = Connecter();
    struct TRefusOxaTest {
        const char* Nom;
        std::function<void()> Appel;
        EPontNET::TGenre Genre;
    };
    // The genres separate two families. A value with the wrong tag, or too few arguments, gives
    // TypeIncompatible, while an unknown member, object or type, a write to a read-only property
    // and a type without constructor give Distante. The lambdas run later, in the loop, and use
    // the connection made above.
    const TRefusOxaTest refus[] = {
        {"produit_en_entier", [&] { P->MethodCall(cnx, QStringLiteral("getDossierProduction"), {SOxa(QStringLiteral("C001")), TValeurNET::Entier32(1)}, 0); },
         EPontNET::TGenre::TypeIncompatible},
        {"entier_en_produit", [&] { P->MethodCall(cnx, QStringLiteral("setParametre"), {TValeurNET::CodeProduit(1), SOxa(QString()), SOxa(QString())}, 0); },
         EPontNET::TGenre::TypeIncompatible},
        {"int64_en_entier", [&] { P->MethodCall(cnx, QStringLiteral("getDossierParAdrId"), {TValeurNET::Entier32(101)}, 0); },
         EPontNET::TGenre::TypeIncompatible},
        {"argument_manquant", [&] { P->MethodCall(cnx, QStringLiteral("Connect"), {SOxa(QStringLiteral("x"))}, 0); },
         EPontNET::TGenre::TypeIncompatible},
        {"propriete_mal_typee", [&] { P->SetPropValue(P->ObjectCreate(QStringLiteral("KWEOxaClientCOM.Production.KWEEnvironnement"), {}, 0), QStringLiteral("code"), TValeurNET::Entier32(3)); },
         EPontNET::TGenre::TypeIncompatible},
        {"membre_inconnu", [&] { P->MethodCall(cnx, QStringLiteral("getDossiers"), {}, 0); }, EPontNET::TGenre::Distante},
        {"objet_inconnu", [&] { P->GetPropValue(9999, QStringLiteral("errmsg")); }, EPontNET::TGenre::Distante},
        {"lecture_seule", [&] { P->SetPropValue(cnx, QStringLiteral("errmsg"), SOxa(QString())); }, EPontNET::TGenre::Distante},
        {"type_inconnu", [&] { P->ObjectCreate(QStringLiteral("KWEOxaClientCOM.Connexion.Inconnue"), {}, 0); }, EPontNET::TGenre::Distante},
        {"sans_constructeur", [&] { P->ObjectCreate(QStringLiteral("KWEOxaClientCOM.Connexion.Dossier"), {}, 0); }, EPontNET::TGenre::Distante},
        {"version_ancienne", [&] { P->CheckVersion(QStringLiteral("NET.KWEOxaClientCOM"), QStringLiteral("2.0.30")); }, EPontNET::TGenre::Version},
    };
    for (const TRefusOxaTest& r : refus) {
        // The line after the call is reached when nothing was raised, which is itself the failure.
        // The genre is compared and not just the fact that an exception came, because callers can
        // choose their reaction from it.
        try {
            r.Appel();
            ADD_FAILURE() << r.Nom << ": accepté";
        } catch (const EPontNET& e) {
            EXPECT_EQ(e.Genre(), r.Genre) << r.Nom << ": " << e.what();
        }
    }
    EXPECT_NO_THROW(P->CheckVersion(QStringLiteral("NET.KWEOxaClientCOM"), QStringLiteral("2.0.31")));
    // The table has shown that asking for 2.0.30 is refused, and the line above that 2.0.31
    // passes. Here the service's own version becomes 2.0.30, and the request accepted a moment ago
    // is refused.
    Banc->Controle().Configurer({{QStringLiteral("version"), QStringLiteral("2.0.30")}});
    EXPECT_THROW(P->CheckVersion(QStringLiteral("NET.KWEOxaClientCOM"), QStringLiteral("2.0.31")), EPontNET);
    // Arrays of the bridge.
    const THandleNET t = P->ObjectCreate(QStringLiteral("System.String[]"), {TValeurNET::Entier32(2)}, 0);
    P->MethodCall(t, QStringLiteral("Set"), {TValeurNET::Entier32(1), SOxa(QStringLiteral("b"))}, 0);
    EXPECT_EQ(P->GetPropValue(t, QStringLiteral("Length")), TValeurNET::Entier32(2));
    EXPECT_EQ(P->MethodCall(t, QStringLiteral("Get"), {TValeurNET::Entier32(1)}, 0), SOxa(QStringLiteral("b")));
    EXPECT_THROW(P->MethodCall(t, QStringLiteral("Get"), {TValeurNET::Entier32(2)}, 0), EPontNET);
    // A returned string array has its own tag, StringArray, but its content stays with the
    // service: the value carries a handle, read with Get and released like an object.
    const TValeurNET codes = P->MethodCall(cnx, QStringLiteral("CodesDossiersAutorises"), {}, 0);
    ASSERT_EQ(codes.Type, TTypeValeurNET::StringArray);
    EXPECT_EQ(P->MethodCall(codes.Objet, QStringLiteral("Get"), {TValeurNET::Entier32(0)}, 0), SOxa(QStringLiteral("D001")));
    ToutLiberer();
}

TEST_P(ServiceOxaClientTest, FenetresDuServiceRepondentDepuisLaFile)
{
    const THandleNET cnx = P->ObjectCreate(KTypeConnexionOxaTest, {}, 0);
    // These arguments give no password. It has to come from the answer planned for the window.
    const TArgumentsNET args = {SOxa(QStringLiteral("JDUPONT")), SOxa(QStringLiteral("srv")), SOxa(QStringLiteral("base")),
                                SOxa(QStringLiteral("Connexion"))};
    // With no answer in the queue the window counts as cancelled: the result is false and errmsg
    // says so.
    EXPECT_EQ(P->MethodCall(cnx, QStringLiteral("ConnectavecIHM"), args, 0), TValeurNET::Booleen_(false));
    EXPECT_EQ(Texte(cnx, QStringLiteral("errmsg")), QStringLiteral("Connexion annulée."));
    // Two answers are queued, one accepting with the password and one declining. The next two
    // calls use them in that order, each taking one away.
    Banc->Controle().AjouterReponseFenetre({true, QString(), KMotDePasseOxaTest});
    Banc->Controle().AjouterReponseFenetre({false, QString(), QString()});
    EXPECT_EQ(P->MethodCall(cnx, QStringLiteral("ConnectavecIHM"), args, 0), TValeurNET::Booleen_(true));
    EXPECT_EQ(P->MethodCall(cnx, QStringLiteral("getDatabase"), {}, 0), SOxa(QStringLiteral("base")));
    EXPECT_EQ(P->MethodCall(cnx, QStringLiteral("ConnectavecIHM"), args, 0), TValeurNET::Booleen_(false));
    P->ObjectDestroy(cnx);
}

TEST_P(ServiceOxaClientTest, ExportDuLienComptableEtEvenements)
{
    std::vector<TEvenementNET> recus;
    std::vector<bool> disponibles;
    // The receiver keeps references to the two vectors above and calls the bridge again from
    // inside an event. No event may arrive once this test body has ended.
    P->DefinirReceveurEvenements([&](const TEvenementNET& e) {
        recus.push_back(e);
        // The status event has index 0 and two arguments, the sender and a status object. The
        // injected event below has index 1 and a single text, so it is recorded and nothing is
        // read from it.
        if (e.Index == 0 && e.Arguments.size() == 2) {
            // What the handler does: reads the status, then releases it (before the call returns).
            disponibles.push_back(P->GetPropValue(e.Arguments[1].Objet, QStringLiteral("disponible")).Booleen);
            // The status handle belongs to the receiver. The empty table at the end of the test
            // holds because it is released here.
            P->ObjectDestroy(e.Arguments[1].Objet);
        }
    });
    const THandleNET tul = P->ObjectCreate(QStringLiteral("KWEOxaClientCOM.Tul.KWETul"), {}, 0);
    P->MethodCall(tul, QStringLiteral("Connect"), {SOxa(QStringLiteral("JDUPONT")), SOxa(KMotDePasseOxaTest), SOxa(QString()), SOxa(QString())}, 0);
    EXPECT_EQ(P->MethodCall(tul, QStringLiteral("isTulConfigure"), {}, 0), TValeurNET::Booleen_(true));
    EXPECT_EQ(P->MethodCall(tul, QStringLiteral("SetCodeDossier"), {SOxa(QStringLiteral("D001"))}, KCodeUneChaineOxaTest), TValeurNET::Booleen_(true));
    const THandleNET compte = P->ObjectCreate(QStringLiteral("KWEOxaClientCOM.Tul.TulCompteComptable"), {}, 0);
    P->SetPropValue(compte, QStringLiteral("compteComptable"), SOxa(QStringLiteral("411000")));
    P->SetPropValue(compte, QStringLiteral("libelle"), SOxa(QStringLiteral("Clients")));
    EXPECT_EQ(P->MethodCall(tul, QStringLiteral("AjouteCompteComptable"), {TValeurNET::Reference(compte)}, 0), TValeurNET::Entier32(1));
    // The account was handed over by AjouteCompteComptable, so its handle can go before Applique.
    // Its number 411000 still reaches the exported file.
    P->ObjectDestroy(compte);
    EXPECT_EQ(P->MethodCall(tul, QStringLiteral("Applique"), {}, 0), TValeurNET::Booleen_(true));

    const TArgumentsNET exporter = {SOxa(Banc->Dossier()), SOxa(QStringLiteral("2026-01-01 00:00")), SOxa(QStringLiteral("2026-12-31 23:59")),
                                    TValeurNET::Booleen_(false)};
    // Without a registered handler: no event.
    EXPECT_EQ(P->MethodCall(tul, QStringLiteral("EcrituresComptablesExport"), exporter, 0), TValeurNET::Entier32(1));
    EXPECT_TRUE(recus.empty());
    // The last argument becomes the Index of the events received, which is what the receiver
    // tests.
    P->SetEvent(tul, QStringLiteral("EventStatutExport"), 0);
    EXPECT_THROW(P->SetEvent(tul, QStringLiteral("EventInconnu"), 0), EPontNET);
    EXPECT_EQ(P->MethodCall(tul, QStringLiteral("EcrituresComptablesExport"), exporter, 0), TValeurNET::Entier32(1));
    // One export raises two events, the first with disponible false and the second with true. Both
    // were handled by the time the call returned.
    ASSERT_EQ(recus.size(), 2u);
    EXPECT_EQ(recus[0].Objet, tul);
    EXPECT_EQ(recus[0].Arguments[0], TValeurNET::Reference(tul));
    EXPECT_EQ(disponibles, (std::vector<bool>{false, true}));
    const QByteArray fichier = kwetest::ReadFile(QDir(Banc->Dossier()).filePath(QStringLiteral("export_D001.json")));
    EXPECT_TRUE(fichier.contains("411000")) << fichier.toStdString();
    // The date kept for the last export is the end of the requested period, not the time of the
    // export.
    EXPECT_EQ(Texte(tul, QStringLiteral("dateHeureLastExport")), QStringLiteral("2026-12-31 23:59"));

    // An injected event comes with the next call's reply, before the events that call raises.
    recus.clear();
    Banc->Controle().InjecterEvenement({tul, 1, {TValeurNET::Chaine(QStringLiteral("x"))}});
    EXPECT_TRUE(recus.empty());
    EXPECT_EQ(P->MethodCall(tul, QStringLiteral("EcrituresComptablesExport"), exporter, 0), TValeurNET::Entier32(1));
    // Three events: the injected one, then the two of the export. Injecting alone delivered
    // nothing, as an event has to travel with a reply.
    ASSERT_EQ(recus.size(), 3u);
    EXPECT_EQ(recus[0].Index, 1);
    EXPECT_EQ(recus[0].Arguments, TArgumentsNET{TValeurNET::Chaine(QStringLiteral("x"))});

    // A folder that does not exist: -1 and the texts.
    EXPECT_EQ(P->MethodCall(tul, QStringLiteral("EcrituresComptablesExport"),
                            {SOxa(Banc->Dossier() + QStringLiteral("/absent")), exporter[1], exporter[2], exporter[3]}, 0),
              TValeurNET::Entier32(-1));
    EXPECT_EQ(Texte(tul, QStringLiteral("errmsg")), QStringLiteral("Export impossible."));
    P->ObjectDestroy(tul);
    EXPECT_TRUE(Objets().empty());
}

INSTANTIATE_TEST_SUITE_P(Transports, ServiceOxaClientTest,
                         testing::Values(TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle), NomTransportOxaTest());

// ---- faults planned per member, both transports

struct CasPanneOxa {
    // One planned fault on one transport, with what the caller must see. Leve decides which fields
    // count: Erreur when the call raises, Resultat when it answers. The other one keeps its
    // default and is not compared.
    std::string Nom;
    TTransportOxaClient Transport;
    TPanneOxaClient::TGenre Genre;
    const char* Membre;                  // called on a connected KWEConnexion
    EPontNET::TGenre Erreur;             // when the call raises
    bool Leve;
    TValeurNET Resultat;                 // when it answers
    // Tells whether the service had journalled the call when the caller got its result. A cut link
    // has true here although the caller sees an error, so an error of genre Liaison does not prove
    // that the call had no effect. A refusal has false with that same genre.
    bool Traite;                         // the service ran it (journal)
};
KWE_CAS_NOMME(CasPanneOxa, Nom)

std::vector<CasPanneOxa> CasPannesOxa()
{
    using G = TPanneOxaClient::TGenre;
    // A value tagged String whose text is null. It differs both from an empty text and from the
    // default TValeurNET, which carries no String tag set here.
    TValeurNET chaineNulle;
    chaineNulle.Type = TTypeValeurNET::String;
    // The seven faults, without their transport, which the loop below fills in. Members returning
    // a boolean serve for the fault giving false, and getServer serves where a text is expected
    // back.
    const CasPanneOxa base[] = {
        {"exception", {}, G::Exception, "isMariaDb", EPontNET::TGenre::Distante, true, {}, true},
        {"faux", {}, G::Faux, "isMariaDb", {}, false, TValeurNET::Booleen_(false), true},
        {"chaine_nulle", {}, G::Nul, "getServer", {}, false, chaineNulle, true},
        {"textes_erreur", {}, G::TextesErreur, "getServer", {}, false, TValeurNET::Chaine(QStringLiteral("srv")), true},
        {"delai", {}, G::Delai, "getServer", EPontNET::TGenre::DelaiDepasse, true, {}, false},
        {"coupure", {}, G::Coupure, "getServer", EPontNET::TGenre::Liaison, true, {}, true},
        {"refus", {}, G::Refus, "getServer", EPontNET::TGenre::Liaison, true, {}, false},
    };
    std::vector<CasPanneOxa> cas;
    for (const TTransportOxaClient t : {TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle})
        for (CasPanneOxa c : base) {
            // Works on a copy of the row, so the table stays intact for the second transport.
            // Seven faults on two transports make 14 cases, named for example delai_Boucle.
            c.Transport = t;
            c.Nom += t == TTransportOxaClient::EnProcessus ? "_EnProcessus" : "_Boucle";
            cas.push_back(c);
        }
    return cas;
}

class PanneOxaClientTest : public testing::TestWithParam<CasPanneOxa> {};

TEST_P(PanneOxaClientTest, LeMembreEchoueUneFoisPuisLAppelSuivantReussit)
{
    const CasPanneOxa& c = GetParam();
    kwetest::BancOxaClient banc(c.Transport);
    banc.Controle().Semer(DonneesOxaTest());
    auto p = banc.Pont();
    const THandleNET cnx = p->ObjectCreate(KTypeConnexionOxaTest, {}, 0);
    p->MethodCall(cnx, QStringLiteral("Connect"), {SOxa(QStringLiteral("JDUPONT")), SOxa(KMotDePasseOxaTest), SOxa(QStringLiteral("srv")), SOxa(QStringLiteral("b"))}, 0);
    // A short time-out for the failing call only: the calls around it keep a generous one, so
    // that a loaded machine does not make them fail.
    banc.DefinirDelai(400);
    TPanneOxaClient panne;
    panne.Membre = QLatin1String(c.Membre);
    // The short class name, without the prefix that ObjectCreate needs.
    panne.Classe = QStringLiteral("KWEConnexion");
    panne.Genre = c.Genre;
    panne.Message = QStringLiteral("Échec voulu");
    panne.MessageComplet = QStringLiteral("Détail de l'échec voulu");
    // The fault is used up by one call, which is what lets the getServer at the end succeed.
    panne.Fois = 1;
    // Well beyond the 400 ms time-out set above, so a slow answer and an expired wait can be told
    // apart by the clock.
    panne.DelaiMs = 3000;
    banc.Controle().Planifier(panne);
    // Emptied after the connection and the planning, so that the first entry can be the failing
    // call.
    banc.Controle().ViderJournal();

    QElapsedTimer chrono;
    chrono.start();
    try {
        const TValeurNET v = p->MethodCall(cnx, QLatin1String(c.Membre), {}, 0);
        // Reached when the call answered: an error was expected if Leve is true.
        EXPECT_FALSE(c.Leve) << "aucune erreur";
        EXPECT_EQ(v, c.Resultat);
        // QString holds a null and an empty text to be equal, so the null state needs its own
        // comparison for the case chaine_nulle.
        EXPECT_EQ(v.Texte.isNull(), c.Resultat.Texte.isNull());
    } catch (const EPontNET& e) {
        EXPECT_TRUE(c.Leve) << e.what();
        EXPECT_EQ(e.Genre(), c.Erreur) << e.what();
        if (c.Genre == TPanneOxaClient::TGenre::Exception) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Échec voulu")));
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Détail de l'échec voulu")));
        }
        // Errors of the link itself carry the mark "(sandbox)" in their message, on both
        // transports.
        if (c.Erreur == EPontNET::TGenre::Liaison) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("(sandbox)"))) << e.what();
        }
    }
    // Back to a long time-out before the further calls, which must not fail because the machine is
    // slow.
    banc.DefinirDelai(30000);
    // A slow answer fails at the time-out, long before the service would have answered.
    if (c.Genre == TPanneOxaClient::TGenre::Delai && c.Transport == TTransportOxaClient::Boucle) {
        // The lower bound leaves 50 ms of tolerance under the 400 ms time-out. The upper one stays
        // below the 3000 ms of the fault, so waiting for the real answer would fail the test.
        EXPECT_GE(chrono.elapsed(), 350);
        EXPECT_LT(chrono.elapsed(), 2500);
    }
    // These two faults do not raise, so their texts are read on the object. An exception carries
    // them in its own message instead.
    if (c.Genre == TPanneOxaClient::TGenre::Faux || c.Genre == TPanneOxaClient::TGenre::TextesErreur) {
        EXPECT_EQ(p->GetPropValue(cnx, QStringLiteral("errmsg")), SOxa(QStringLiteral("Échec voulu")));
        EXPECT_EQ(p->GetPropValue(cnx, QStringLiteral("errmsgcomplet")), SOxa(QStringLiteral("Détail de l'échec voulu")));
    }
    const auto journal = banc.Controle().Journal();
    // Looks at the first entry, because the reads of the error texts just above come after the
    // failing call. The journal is read before the final getServer, which would otherwise be
    // mistaken for it.
    const bool traite = !journal.empty() && journal.front().Membre == QLatin1String(c.Membre);
    EXPECT_EQ(traite, c.Traite);
    // The next call works.
    EXPECT_EQ(p->MethodCall(cnx, QStringLiteral("getServer"), {}, 0), SOxa(QStringLiteral("srv")));
    p->ObjectDestroy(cnx);
    EXPECT_TRUE(banc.Controle().Objets().empty());
}

INSTANTIATE_TEST_SUITE_P(Pannes, PanneOxaClientTest, testing::ValuesIn(CasPannesOxa()), kwetest::NomDuCas());

// ---- what only the loopback has

struct CasInjoignableOxa {
    // Pont receives a running service and builds a bridge that cannot reach it. It may stop the
    // service or alter the access point on the way.
    const char* Nom;
    std::function<std::shared_ptr<IPontNET>(kwetest::ProcessusOxaClientSuppleant&)> Pont;
};
KWE_CAS_NOMME(CasInjoignableOxa, Nom)

class InjoignableOxaClientTest : public testing::TestWithParam<CasInjoignableOxa> {};

TEST_P(InjoignableOxaClientTest, LiaisonEnEchecMarqueeSandbox)
{
    QTemporaryDir dossier;
    kwetest::ProcessusOxaClientSuppleant serveur(dossier.path());
    // Built outside the try: creating the bridge must succeed even when the service cannot be
    // reached. The error belongs to the first call.
    auto p = GetParam().Pont(serveur);
    try {
        p->ObjectCreate(KTypeConnexionOxaTest, {}, 0);
        ADD_FAILURE() << "le pont a joint le service";
    } catch (const EPontNET& e) {
        EXPECT_EQ(e.Genre(), EPontNET::TGenre::Liaison);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("(sandbox)"))) << e.what();
    }
}

// Five ways of not reaching the service, all expected to give the same genre. A wrong or absent
// token counts as a link failure and not as an error from the remote side.
INSTANTIATE_TEST_SUITE_P(
    Boucle, InjoignableOxaClientTest,
    testing::Values(
        CasInjoignableOxa{"aucun_point_d_acces", [](kwetest::ProcessusOxaClientSuppleant&) { return CreerPontNETPointAcces(QString()); }},
        CasInjoignableOxa{"fichier_sans_adresse",
                          [](kwetest::ProcessusOxaClientSuppleant& s) {
                              // A separate file beside the real one, holding a token but no
                              // address, so the running service keeps its own access file.
                              const QString f = s.FichierPointAcces() + QStringLiteral(".vide");
                              kwetest::WriteFile(f, "Jeton=x\r\n");
                              return CreerPontNETPointAcces(f);
                          }},
        CasInjoignableOxa{"connexion_refusee",
                          [](kwetest::ProcessusOxaClientSuppleant& s) {
                              auto p = CreerPontNETPointAcces(s.FichierPointAcces());
                              // The service stops after the bridge has been built from its access
                              // file. The failure thus comes from the connection and not from
                              // reading the file.
                              s.Arreter();
                              return p;
                          }},
        CasInjoignableOxa{"jeton_faux",
                          [](kwetest::ProcessusOxaClientSuppleant& s) {
                              // A copy of the true access point: the address is right and the
                              // token alone is changed.
                              TPointAccesOxaClient point = s.PointAcces();
                              point.Jeton = QStringLiteral("faux");
                              return std::make_shared<TPontNETHttp>(point);
                          }},
        CasInjoignableOxa{"sans_jeton",
                          [](kwetest::ProcessusOxaClientSuppleant& s) {
                              TPointAccesOxaClient point = s.PointAcces();
                              point.Jeton.clear();
                              return std::make_shared<TPontNETHttp>(point);
                          }}),
    kwetest::NomDuCas());

TEST(ServeurOxaClientTest, PointAccesLisibleParSonSeulProprietaire)
{
    QTemporaryDir dossier;
    // The second argument is the time-out written in the access point, read back below as DelaiMs.
    kwetest::ProcessusOxaClientSuppleant serveur(dossier.path(), 1234);
    EXPECT_EQ(QFile(serveur.FichierPointAcces()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(serveur.PointAcces().DelaiMs, 1234);
    EXPECT_EQ(serveur.PointAcces().Jeton.size(), 64);
    // The service listens on the local loopback address. The port after the colon is left out of
    // the comparison.
    EXPECT_TRUE(serveur.PointAcces().Adresse.startsWith(QStringLiteral("http://127.0.0.1:")));
    // Its store too: it holds the accounts' secrets.
    struct stat etat {};
    ASSERT_EQ(::stat(QFile::encodeName(dossier.filePath(QStringLiteral("oxaclient.sqlite"))).constData(), &etat), 0);
    // The mask removes the file type bits that stat returns with the permissions. The comparison
    // is exact: reading and writing for the owner, and nothing else.
    EXPECT_EQ(etat.st_mode & 0777, 0600u);
    // Taken before the service is stopped, as it is needed afterwards to look for the process.
    const pid_t pid = serveur.Pid();
    serveur.Arreter();
    // Signal 0 sends nothing and just tests whether the process exists. A child that has ended but
    // has not been waited for still answers 0, so Arreter has to collect it as well.
    EXPECT_NE(kill(pid, 0), 0);   // stopped by its process id
}

// ---- the store keeps no password in clear

TEST(StockOxaClientTest, AucunMotDePasseEnClairDansLaBase)
{
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("s.sqlite"));
    {
        // The service and its bridge live inside this block. Both are gone before the file is
        // read, so the bytes examined are those left on disk after closing.
        auto service = std::make_shared<TServiceOxaClient>(fichier);
        TControleOxaClient::Local(service).Semer(DonneesOxaTest());
        TPontNETLocal pont(service);
        const THandleNET c = pont.ObjectCreate(KTypeConnexionOxaTest, {}, 0);
        pont.MethodCall(c, QStringLiteral("Connect"), {SOxa(QStringLiteral("JDUPONT")), SOxa(KMotDePasseOxaTest), SOxa(QString()), SOxa(QString())}, 0);
        // Creates an account through a call, so that this path is checked as well as the seeding.
        EXPECT_EQ(pont.MethodCall(c, QStringLiteral("creerUtilisateur"), {SOxa(QStringLiteral("NOUVEAU")), SOxa(QStringLiteral("Mdp-Nouveau-99"))}, 0),
                  TValeurNET::Booleen_(true));
        // The new account can log in, so the store does keep something with which to verify its
        // password.
        EXPECT_EQ(pont.MethodCall(c, QStringLiteral("Connect"), {SOxa(QStringLiteral("NOUVEAU")), SOxa(QStringLiteral("Mdp-Nouveau-99")), SOxa(QString()), SOxa(QString())}, 0),
                  TValeurNET::Booleen_(true));
    }
    const QByteArray octets = kwetest::ReadFile(fichier);
    // An empty file would contain no secret either, so the search needs this check first.
    ASSERT_FALSE(octets.isEmpty());
    // The system account's password among them (seeded with DonneesOxaTest).
    for (const QByteArray& secret : {KMotDePasseOxaTest.toUtf8(), QByteArray("Mdp-Nouveau-99"), QByteArray("cle-des-tests"),
                                     QByteArray("mdp-systeme")})
        EXPECT_FALSE(octets.contains(secret)) << secret.toStdString();
    // Its owner's alone.
    EXPECT_EQ(QFile(fichier).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions());
}

TEST(StockOxaClientTest, LeCompteSystemeSeVerifieEtSeRendSansEtreGardeEnClair)
{
    QTemporaryDir dossier;
    auto service = std::make_shared<TServiceOxaClient>(dossier.filePath(QStringLiteral("s.sqlite")));
    TControleOxaClient::Local(service).Semer(DonneesOxaTest());
    TPontNETLocal pont(service);
    const THandleNET tul = pont.ObjectCreate(QStringLiteral("KWEOxaClientCOM.Tul.KWETul"), {}, 0);
    // Tries the system account again and again on one KWETul object: a success or a failure does
    // not prevent the next attempt.
    const auto connecter = [&](const QString& Login, const QString& MotDePasse) {
        return pont.MethodCall(tul, QStringLiteral("ConnectService"), {SOxa(Login), SOxa(MotDePasse), SOxa(QString()), SOxa(QString())}, 0);
    };
    EXPECT_EQ(connecter(QStringLiteral("kwesys"), QStringLiteral("mdp-systeme")), TValeurNET::Booleen_(true));
    // One letter differs, and just in its case. The three refusals cover the password, the login
    // and a password left out.
    EXPECT_EQ(connecter(QStringLiteral("kwesys"), QStringLiteral("mdp-systemE")), TValeurNET::Booleen_(false));
    EXPECT_EQ(connecter(QStringLiteral("autre"), QStringLiteral("mdp-systeme")), TValeurNET::Booleen_(false));
    EXPECT_EQ(connecter(QStringLiteral("kwesys"), QString()), TValeurNET::Booleen_(false));
    // What the store keeps: a hash and a text enciphered under the key, nothing of the password.
    const auto lignes = service->Lire(QStringLiteral("SELECT login, sel, empreinte, motdepasse_chiffre FROM compte_systeme_chiffre"));
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0][0].toString(), QStringLiteral("kwesys"));
    // Verification needs the salt and the hash alone. The enciphered text exists so that
    // getCompteKWESys can give the password back to a caller who has the key.
    EXPECT_TRUE(MotDePasseOxaClientValide(QStringLiteral("mdp-systeme"), lignes[0][1].toByteArray(), lignes[0][2].toByteArray()));
    EXPECT_FALSE(lignes[0][3].toString().contains(QStringLiteral("mdp-systeme")));
    EXPECT_EQ(DecrypterChaineOxaClient(lignes[0][3].toString(), QStringLiteral("autre-cle")), std::nullopt);
}

TEST(StockOxaClientTest, UnStockLisibleParTousDevientPrive)
{
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("s.sqlite"));
    // An existing empty file is a valid start for SQLite, so the service has to take it over and
    // restrict it, where a new file would simply be created private.
    kwetest::WriteFile(fichier, QByteArray());
    ASSERT_TRUE(QFile::setPermissions(fichier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                   | QFileDevice::ReadOther));
    TControleOxaClient::Local(std::make_shared<TServiceOxaClient>(fichier)).Semer(DonneesOxaTest());
    EXPECT_EQ(QFile(fichier).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // A link at the store's name is not followed.
    const QString lien = dossier.filePath(QStringLiteral("lien.sqlite"));
    const QString ailleurs = dossier.filePath(QStringLiteral("ailleurs.txt"));
    kwetest::WriteFile(ailleurs, "à garder");
    ASSERT_TRUE(QFile::link(ailleurs, lien));
    // The braces matter: with parentheses the statement would declare a variable called lien and
    // the constructor would not receive the path.
    EXPECT_THROW(TServiceOxaClient{lien}, std::runtime_error);
    // The refusal has to come before anything is written, so the target keeps its content.
    EXPECT_EQ(kwetest::ReadFile(ailleurs), QByteArray("à garder"));
}

// ---- connection strings on their own

struct CasChaineRefuseeOxa {
    const char* Nom;
    // Receives a valid enciphered text and returns the one to try. A case may ignore its input and
    // build another text.
    std::function<QString(const QString&)> Alterer;   // from a good text
    QString Cle;
};
KWE_CAS_NOMME(CasChaineRefuseeOxa, Nom)

class ChaineRefuseeOxaTest : public testing::TestWithParam<CasChaineRefuseeOxa> {};

TEST_P(ChaineRefuseeOxaTest, DechiffreEnRien)
{
    const QStringList parties = {QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("s"), QStringLiteral("b"), QStringLiteral("d")};
    const QString bon = CrypterChaineOxaClient(parties, QStringLiteral("cle"));
    // Shows first that the untouched text deciphers with the key. A refusal afterwards is then due
    // to the alteration or to the other key.
    ASSERT_EQ(DecrypterChaineOxaClient(bon, QStringLiteral("cle")), parties);
    // The result is the absence of a list, not an empty or partial one.
    EXPECT_EQ(DecrypterChaineOxaClient(GetParam().Alterer(bon), GetParam().Cle), std::nullopt);
}

// The key is case-sensitive: CLE does not open what cle closed. Cutting 8 characters removes two
// whole base64 groups, so the rest still decodes and is refused for its content. The case
// quatre_parties is correctly enciphered under the right key and fails because five parts are
// needed.
INSTANTIATE_TEST_SUITE_P(
    Chiffrement, ChaineRefuseeOxaTest,
    testing::Values(
        CasChaineRefuseeOxa{"autre_cle", [](const QString& t) { return t; }, QStringLiteral("CLE")},
        CasChaineRefuseeOxa{"tronquee", [](const QString& t) { return t.left(t.size() - 8); }, QStringLiteral("cle")},
        CasChaineRefuseeOxa{"octet_change",
                            [](const QString& t) {
                                QByteArray b = QByteArray::fromBase64(t.toLatin1());
                                // Flips the lowest bit, which surely changes the byte: 0x41
                                // becomes 0x40. Working on the decoded bytes and encoding them
                                // again keeps the base64 valid.
                                b[20] = char(b[20] ^ 1);
                                return QString::fromLatin1(b.toBase64());
                            },
                            QStringLiteral("cle")},
        CasChaineRefuseeOxa{"vide", [](const QString&) { return QString(); }, QStringLiteral("cle")},
        CasChaineRefuseeOxa{"quatre_parties",
                            [](const QString&) { return CrypterChaineOxaClient({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}, QStringLiteral("cle")); },
                            QStringLiteral("cle")}),
    kwetest::NomDuCas());

}   // namespace
