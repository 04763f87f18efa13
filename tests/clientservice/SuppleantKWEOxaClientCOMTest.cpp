// The proxies against the stand-in client service, in process and over loopback with the same
// expectations: what the service's journal shows of the calls (remote names, tags in the
// catalogue's order, signature codes), ownership of received objects, the link service's event,
// the readers' refusals, counted lists, faults of the link, and the start-up registration.
#include "clientservice/NET_KWEOxaClientCOM.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestionGeneral.h"
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "core/U_EGestion.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

using kwetest::TTransportOxaClient;

namespace {

const QString KMotDePasseSuppleantProxies = QStringLiteral("Mdp-Proxies-5521");

// The passwords in the literal must equal KMotDePasseSuppleantProxies, since Connexion() logs in
// with that constant. JDUPONT may open D001 and D002 while SANSDROIT has no authorisation, which
// gives the counted lists of two and of zero. Several tests rely on these codes, so a change here
// reaches them.
QJsonObject DonneesSuppleantProxies()
{
    // fromJson returns a null document on a syntax error and object() then gives an empty object,
    // so a slip in the literal seeds nothing and shows up only later, as failed logins.
    return QJsonDocument::fromJson(R"({
      "societes": [{"code": "CAB1", "valeurs": {"nom": "Cabinet Un"}}],
      "collaborateurs": [{"code": "JDUPONT", "motDePasse": "Mdp-Proxies-5521", "societe": "CAB1"},
                         {"code": "SANSDROIT", "motDePasse": "Mdp-Proxies-5521", "societe": "CAB1"}],
      "dossiers": [{"code": "D001", "adrid": 101, "societe": "CAB1", "production": {"1": "C001", "2": "P001"},
                    "valeurs": {"nom": "Boulangerie"}},
                   {"code": "D002", "adrid": 102, "societe": "CAB1", "tete": "D001"}],
      "autorisations": [{"collaborateur": "JDUPONT", "dossier": "D001", "produits": [1, 2]},
                        {"collaborateur": "JDUPONT", "dossier": "D002", "produits": [1]}],
      "tul": {"configure": true, "dossiers": ["D001"]}
    })")
        .object();
}

// Program class -> remote type name, from the catalogue's classes.
std::map<QString, QString> TypesDistantsSuppleantProxies()
{
    std::map<QString, QString> types;
// The included header is a list of macro calls; here only KWE_CLASSE is given a meaning, which
// turns each class into one map entry. It is included again further down with the member macros,
// so it has to stay usable more than once per file.
#define KWE_CLASSE(C, NomType, Base) types[QStringLiteral(#C)] = QStringLiteral(NomType);
#include "clientservice/NET_KWEOxaClientCOM_Parcours.h"
    return types;
}

// The catalogue row a journal entry of the service stands for (null when none).
const TMembreCatalogueNET* LigneDuJournalSuppleantProxies(const TAppelOxaClient& Appel)
{
    static const std::map<QString, QString> types = TypesDistantsSuppleantProxies();
    QString classe;
    // The journal names the remote type and the catalogue the program class, so the map is
    // searched backwards, by value. An unknown type leaves classe empty, and no row is found.
    for (const auto& [programme, distant] : types)
        if (distant == Appel.Classe)
            classe = programme;
    TGenreMembreNET genre;
    // Property reads, releases and CheckVersion reach the last branch and give null; genre is set
    // in each branch that goes on.
    if (Appel.Operation == QLatin1String("ObjectCreate"))
        genre = TGenreMembreNET::Constructeur;
    else if (Appel.Operation == QLatin1String("MethodCall"))
        genre = TGenreMembreNET::Methode;
    else if (Appel.Operation == QLatin1String("SetPropValue"))
        genre = TGenreMembreNET::EcriturePropriete;
    else if (Appel.Operation == QLatin1String("SetEvent"))
        genre = TGenreMembreNET::Evenement;
    else
        return nullptr;
    // Constructors are matched by their number of arguments, because the journal calls them Create
    // whatever the class. Other kinds go by remote name alone: with two rows of one name, the
    // first is returned.
    for (const TMembreCatalogueNET& l : CatalogueKWEOxaClientCOM())
        if (l.Classe == classe && l.Genre == genre &&
            (genre == TGenreMembreNET::Constructeur ? l.Parametres.size() == Appel.Arguments.size()
                                                    : l.NomDistant == Appel.Membre))
            return &l;
    return nullptr;
}

std::vector<TTypeValeurNET> TagsSuppleantProxies(const TArgumentsNET& Valeurs)
{
    std::vector<TTypeValeurNET> tags;
    for (const auto& v : Valeurs)
        tags.push_back(v.Type);
    return tags;
}

// A stand-in service, seeded, installed as the proxies' bridge.
class ProxiesSuppleantKWEOxa : public testing::TestWithParam<TTransportOxaClient> {
protected:
    void SetUp() override
    {
        Banc = std::make_unique<kwetest::BancOxaClient>(GetParam());
        // Seeded before the bridge is installed, so that no proxy call can meet an empty service.
        Banc->Controle().Semer(DonneesSuppleantProxies());
        DefinirPontNET(Banc->Pont());
    }
    void TearDown() override
    {
        // The installed bridge comes from Banc, so it is withdrawn before Banc is destroyed;
        // otherwise a later proxy call could go to a service that is gone.
        DefinirPontNET(nullptr);
        Banc.reset();
    }
    std::unique_ptr<KWEConnexion> Connexion()
    {
        auto cnx = KWEConnexion::Create();
        EXPECT_TRUE(cnx->Connect(u"JDUPONT"_qs, KMotDePasseSuppleantProxies, u"srv"_qs, u"base"_qs));
        return cnx;
    }
    // Selects by member name alone, so entries of different classes or operations with the same
    // name come back together. The journal is read afresh on each call.
    std::vector<TAppelOxaClient> Appels(const QString& Membre)
    {
        std::vector<TAppelOxaClient> appels;
        for (const auto& a : Banc->Controle().Journal())
            if (a.Membre == Membre)
                appels.push_back(a);
        return appels;
    }
    // Every call the journal holds is a member of the catalogue, with its tags and its code.
    void VerifierJournalSelonCatalogue()
    {
        for (const TAppelOxaClient& a : Banc->Controle().Journal()) {
            // LigneDuJournalSuppleantProxies returns null for these two operations, and the ASSERT
            // below would then fail.
            if (a.Operation == QLatin1String("GetPropValue") || a.Operation == QLatin1String("ObjectDestroy"))
                continue;
            SCOPED_TRACE((a.Operation + QLatin1Char(' ') + a.Classe + QLatin1Char('.') + a.Membre).toStdString());
            const TMembreCatalogueNET* l = LigneDuJournalSuppleantProxies(a);
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(a.Erreur, QString());
            if (l->Genre == TGenreMembreNET::Evenement) {
                EXPECT_EQ(a.Arguments, TArgumentsNET{TValeurNET::Entier32(0)});
                continue;
            }
            std::vector<TTypeValeurNET> attendus = l->Parametres;
            // Null travels for a null object argument.
            std::vector<TTypeValeurNET> vus = TagsSuppleantProxies(a.Arguments);
            // Only a null in the place of an object is accepted. For parameters (String, Objet),
            // Null in the second place becomes Objet and matches, while Null in the first stays
            // and fails the comparison below.
            for (size_t i = 0; i < vus.size() && i < attendus.size(); ++i)
                if (vus[i] == TTypeValeurNET::Null && attendus[i] == TTypeValeurNET::Objet)
                    vus[i] = TTypeValeurNET::Objet;
            EXPECT_EQ(vus, attendus);
            // The bridge's SetPropValue takes no signature code, so a property write has none to
            // compare.
            if (l->Genre != TGenreMembreNET::EcriturePropriete) {
                EXPECT_EQ(a.Code, l->Code);
            }
        }
    }

    std::unique_ptr<kwetest::BancOxaClient> Banc;
};

struct NomTransportSuppleantProxies {
    std::string operator()(const testing::TestParamInfo<TTransportOxaClient>& i) const
    {
        return i.param == TTransportOxaClient::EnProcessus ? "EnProcessus" : "Boucle";
    }
};

TEST_P(ProxiesSuppleantKWEOxa, LeJournalDuServiceMontreNomsDistantsTypesEtCodes)
{
    auto cnx = Connexion();
    Banc->Controle().ViderJournal();
    // C001 is the code D001 has for product 1 in the seeded data; the dossier's own code comes
    // back.
    auto d1 = cnx->getDossierProduction(u"C001"_qs, TCodeProduitNET(1));
    ASSERT_NE(d1, nullptr);
    EXPECT_EQ(d1->code(), u"D001"_qs);
    auto d2 = cnx->getDossierParAdrId(102);
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->code(), u"D002"_qs);
    // Nothing stored: the empty text, not the null string.
    EXPECT_EQ(d2->nom(), u""_qs);
    auto type = cnx->GetType();
    ASSERT_NE(type, nullptr);
    EXPECT_GT(type->Handle(), 0);
    type.reset();
    cnx->setParametre(1, u"ENTREE"_qs, u"VALEUR"_qs);
    EXPECT_EQ(cnx->getValeurParametre(TCodeProduitNET(1), u"ENTREE"_qs), u"VALEUR"_qs);
    cnx->isMySQLAccessible(u"srv"_qs);
    auto tableau = StringArray::Create(2);
    // Position 1 is the last of an array of 2. The proxy's SetMethod is recorded as Set, the name
    // looked up below.
    tableau->SetMethod(1, u"x"_qs);
    EXPECT_EQ(tableau->Get(1), u"x"_qs);
    auto erp = KWEERP::Create();
    ASSERT_TRUE(erp->Connect(u"JDUPONT"_qs, KMotDePasseSuppleantProxies, u"srv"_qs, u"base"_qs));
    EXPECT_FALSE(erp->CrypterChaineConnexion(u"sa"_qs, u"pw"_qs, u"srv"_qs, u"bdd"_qs, u"D1"_qs).isEmpty());
    auto tul = KWETul::Create();
    auto exports = KWEExports::Create();
    tul->exportsNET(exports.get());
    tul->OnEventStatutExport([](TEventParam&, TEventParam&) {});
    auto production = KWEProduction::Create();
    ASSERT_TRUE(production->Connect(u"JDUPONT"_qs, KMotDePasseSuppleantProxies, u"srv"_qs, u"base"_qs));
    auto env = KWEEnvironnement::Create();
    env->code(u"3"_qs);
    env->libelle(u"Production"_qs);
    production->setEnvironnement(env.get());

    // Taken while the proxies are still alive, so the environment's entries do not yet include its
    // ObjectDestroy; the exact sequence at the end depends on that.
    const auto journal = Banc->Controle().Journal();
    // Returns the first entry of that name whatever its class, so it suits names called once here;
    // Connect, called on two classes, would give only the earlier one.
    auto arguments = [&](const char* Membre) {
        for (const auto& a : journal)
            if (a.Membre == QLatin1String(Membre))
                return a.Arguments;
        ADD_FAILURE() << "absent du journal : " << Membre;
        return TArgumentsNET{};
    };
    const auto S = [](const char* t) { return TValeurNET::Chaine(QString::fromUtf8(t)); };
    EXPECT_EQ(arguments("getDossierProduction"), (TArgumentsNET{S("C001"), TValeurNET::CodeProduit(1)}));
    EXPECT_EQ(arguments("getDossierParAdrId"), TArgumentsNET{TValeurNET::Entier64(102)});
    EXPECT_EQ(arguments("setParametre"), (TArgumentsNET{TValeurNET::Entier32(1), S("ENTREE"), S("VALEUR")}));
    EXPECT_EQ(arguments("Set"), (TArgumentsNET{TValeurNET::Entier32(1), S("x")}));
    EXPECT_EQ(arguments("CrypterChaineConnexion"), (TArgumentsNET{S("sa"), S("pw"), S("srv"), S("bdd"), S("D1")}));
    EXPECT_EQ(arguments("exports"), TArgumentsNET{TValeurNET::Reference(exports->Handle())});
    EXPECT_EQ(Appels(u"isMySQLAccessible"_qs).at(0).Code, 1948756573);
    VerifierJournalSelonCatalogue();

    // Writing an environment: one call per property, then setEnvironnement once.
    std::vector<QString> ecriture;
    for (const auto& a : journal)
        if (a.Classe.endsWith(QLatin1String(".KWEEnvironnement")) || a.Membre == QLatin1String("setEnvironnement"))
            ecriture.push_back(a.Operation + QLatin1Char(' ') + a.Membre);
    // This service records a constructor as Create, whereas the recording bridge of the other
    // tests puts the type name there.
    EXPECT_EQ(ecriture, (std::vector<QString>{u"ObjectCreate Create"_qs, u"SetPropValue code"_qs, u"SetPropValue libelle"_qs,
                                              u"MethodCall setEnvironnement"_qs}));
}

TEST_P(ProxiesSuppleantKWEOxa, ConnectEnvoieUtilisateurMotDePasseServeurBase)
{
    auto cnx = KWEConnexion::Create();
    Banc->Controle().ViderJournal();
    EXPECT_TRUE(cnx->Connect(u"JDUPONT"_qs, KMotDePasseSuppleantProxies, u"srv-sql"_qs, u"OXA"_qs));
    const auto appels = Appels(u"Connect"_qs);
    ASSERT_EQ(appels.size(), 1u);
    EXPECT_EQ(appels[0].Arguments, (TArgumentsNET{TValeurNET::Chaine(u"JDUPONT"_qs), TValeurNET::Chaine(KMotDePasseSuppleantProxies),
                                                  TValeurNET::Chaine(u"srv-sql"_qs), TValeurNET::Chaine(u"OXA"_qs)}));
    EXPECT_EQ(appels[0].Code, (CodeSignatureTypesNET<NETString, NETString, NETString, NETString>()));
    // All four arguments are strings, so tags and code would not notice a swap; the server read
    // back shows what the service made of the third.
    EXPECT_EQ(cnx->getServer(), u"srv-sql"_qs);
    VerifierJournalSelonCatalogue();
}

TEST_P(ProxiesSuppleantKWEOxa, MemeObjetRecuDeuxFoisDetruitUneFoisEtTableVideApres)
{
    auto cnx = Connexion();
    auto dossier = cnx->getDossier(u"D001"_qs);
    ASSERT_NE(dossier, nullptr);
    // The service is expected to answer both reads with the same handle, so the two proxies share
    // one remote object.
    auto premier = dossier->societe();
    auto second = dossier->societe();
    ASSERT_NE(premier, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(premier->Handle(), second->Handle());
    const THandleNET h = premier->Handle();
    EXPECT_EQ(cnx->getDossier(u"INCONNU"_qs), nullptr);

    premier.reset();
    EXPECT_EQ(second->nom(), u"Cabinet Un"_qs);
    second.reset();
    dossier.reset();
    cnx.reset();
    int destructions = 0;
    // Counted by handle, since the dossier and the connection leave ObjectDestroy entries of their
    // own.
    for (const auto& a : Banc->Controle().Journal())
        destructions += a.Operation == QLatin1String("ObjectDestroy") && a.Objet == h ? 1 : 0;
    EXPECT_EQ(destructions, 1);
    for (const auto& a : Banc->Controle().Journal())
        EXPECT_EQ(a.Erreur, QString()) << a.Operation.toStdString() << ' ' << a.Membre.toStdString();
    // cnx has to be released before this check, as its own object is in the table too.
    EXPECT_TRUE(Banc->Controle().Objets().empty());
    EXPECT_EQ(TLienNET::NombreLiensVivants(), 0);
}

TEST_P(ProxiesSuppleantKWEOxa, ListeCompteeDeZeroNeDemandeAucunePosition)
{
    auto cnx = KWEConnexion::Create();
    ASSERT_TRUE(cnx->Connect(u"SANSDROIT"_qs, KMotDePasseSuppleantProxies, u"srv"_qs, u"base"_qs));
    Banc->Controle().ViderJournal();
    const auto liste = LireListeCompteeNET([&] { return cnx->getNbDossiersAutorises(); },
                                           [&](qint32 i) { return cnx->getDossierAutorise(i); });
    EXPECT_TRUE(liste.empty());
    EXPECT_EQ(Appels(u"getNbDossiersAutorises"_qs).size(), 1u);
    EXPECT_TRUE(Appels(u"getDossierAutorise"_qs).empty());

    // The same list with two dossiers: each position in order.
    auto autre = Connexion();
    Banc->Controle().ViderJournal();
    // Reads the code inside the function, so each dossier proxy is released at once and the list
    // holds texts only.
    const auto deux = LireListeCompteeNET([&] { return autre->getNbDossiersAutorises(); },
                                          [&](qint32 i) { return autre->getDossierAutorise(i)->code(); });
    EXPECT_EQ(deux, (std::vector<QString>{u"D001"_qs, u"D002"_qs}));
    std::vector<TArgumentsNET> positions;
    for (const auto& a : Appels(u"getDossierAutorise"_qs))
        positions.push_back(a.Arguments);
    // JDUPONT has two authorisations in the seeded data, hence positions 0 and 1 and no third
    // call.
    EXPECT_EQ(positions, (std::vector<TArgumentsNET>{{TValeurNET::Entier32(0)}, {TValeurNET::Entier32(1)}}));
}

// The service's answer refused by the reader of the declared type.
struct TCasLecteurSuppleantProxies {
    const char* Nom;
    // The fault the service plays in place of its answer: Nul for a null, Faux for a Boolean where
    // another type is declared.
    TPanneOxaClient::TGenre Panne;
    const char* Membre;
    std::function<void(KWEConnexion&)> Lire;
    EPontNET::TGenre Attendu;
};
KWE_CAS_NOMME(TCasLecteurSuppleantProxies, Nom)

TEST_P(ProxiesSuppleantKWEOxa, ReponsesRefuseesParLesLecteurs)
{
    const TCasLecteurSuppleantProxies cas[] = {
        {"chaine_nulle", TPanneOxaClient::TGenre::Nul, "getServer", [](KWEConnexion& c) { c.getServer(); },
         EPontNET::TGenre::ChaineNulle},
        {"booleen_pour_chaine", TPanneOxaClient::TGenre::Faux, "getDatabase", [](KWEConnexion& c) { c.getDatabase(); },
         EPontNET::TGenre::TypeIncompatible},
        {"booleen_pour_entier", TPanneOxaClient::TGenre::Faux, "getNbDossiersAutorises",
         [](KWEConnexion& c) { c.getNbDossiersAutorises(); }, EPontNET::TGenre::TypeIncompatible},
    };
    auto cnx = Connexion();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        TPanneOxaClient panne;
        panne.Membre = QString::fromLatin1(c.Membre);
        panne.Genre = c.Panne;
        // One call only: the fault is used up by c.Lire, so neither the next case nor the reads
        // after the loop meet it.
        panne.Fois = 1;
        Banc->Controle().Planifier(panne);
        try {
            c.Lire(*cnx);
            ADD_FAILURE() << "aucune erreur";
        } catch (const EPontNET& e) {
            EXPECT_EQ(static_cast<int>(e.Genre()), static_cast<int>(c.Attendu)) << e.Message().toStdString();
        }
    }
    // The next calls read their values.
    EXPECT_EQ(cnx->getServer(), u"srv"_qs);
    EXPECT_EQ(cnx->getNbDossiersAutorises(), 2);
}

TEST_P(ProxiesSuppleantKWEOxa, EvenementDuLienComptable)
{
    auto tul = KWETul::Create();
    ASSERT_TRUE(tul->Connect(u"JDUPONT"_qs, KMotDePasseSuppleantProxies, QString(), QString()));
    ASSERT_TRUE(tul->SetCodeDossier(u"D001"_qs));
    {
        // The block releases the account's proxy before Applique, so the accounting link must
        // already hold what it needs once AjouteCompteComptable has returned.
        auto compte = TulCompteComptable::Create();
        compte->compteComptable(u"411000"_qs);
        compte->libelle(u"Clients"_qs);
        EXPECT_EQ(tul->AjouteCompteComptable(compte.get()), 1);
    }
    ASSERT_TRUE(tul->Applique());
    Banc->Controle().ViderJournal();
    std::vector<qint32> encours;
    // Runs during the export call below, on its progress events. Sender and argument arrive as
    // proxies: the first must refer to tul's own handle, the second is read as a statutExport.
    tul->OnEventStatutExport([&](TEventParam& aSender, TEventParam& aE) {
        EXPECT_EQ(aSender.Objet()->Handle(), tul->Handle());
        // A failed ASSERT leaves this handler only, which keeps the next line from using a null
        // pointer.
        ASSERT_NE(aE.ObjetComme<statutExport>(), nullptr);
        encours.push_back(aE.ObjetComme<statutExport>()->encours());
    });
    const auto enregistrement = Appels(u"EventStatutExport"_qs);
    ASSERT_EQ(enregistrement.size(), 1u);
    EXPECT_EQ(enregistrement[0].Operation, u"SetEvent"_qs);
    EXPECT_EQ(enregistrement[0].Arguments, TArgumentsNET{TValeurNET::Entier32(0)});

    // An export raises its progress; every statutExport is released when the handler returns.
    EXPECT_EQ(tul->EcrituresComptablesExport(Banc->Dossier(), u"2026-01-01 00:00"_qs, u"2026-12-31 23:59"_qs, false), 1);
    EXPECT_FALSE(encours.empty());
    for (const auto& [h, type] : Banc->Controle().Objets())
        EXPECT_NE(type, u"KWEOxaClientCOM.Tul.statutExport"_qs) << h;

    // isTulConfigure serves as a carrier: an injected event is delivered during a method call, so
    // an error raised by its delivery comes out of that call.
    auto message = [&] {
        try {
            tul->isTulConfigure();
        } catch (const EPontNET& e) {
            return e.Message();
        }
        return u"(aucune erreur)"_qs;
    };
    // tul registered its event under index 0, so index 1 matches nothing.
    Banc->Controle().InjecterEvenement({tul->Handle(), 1, {TValeurNET::Reference(tul->Handle())}});
    EXPECT_EQ(message(), u"Invalid Event Index"_qs);
    // Removes the handler but not the event itself: index 0 is still known, which is why the
    // message differs from the one above.
    tul->OnEventStatutExport(nullptr);
    Banc->Controle().InjecterEvenement({tul->Handle(), 0, {TValeurNET::Reference(tul->Handle())}});
    EXPECT_EQ(message(), u"Unassigned event"_qs);
    // Both errors arise on the proxies' side, so the service's journal must hold no error for
    // these calls.
    VerifierJournalSelonCatalogue();
    tul.reset();
    EXPECT_TRUE(Banc->Controle().Objets().empty());
}

// A fault of the link on one call; the next call works.
struct TCasLiaisonSuppleantProxies {
    const char* Nom;
    TPanneOxaClient::TGenre Panne;
    EPontNET::TGenre Attendu;
    // Whether the message must contain the (sandbox) marker; when false, the marker must be
    // absent.
    bool Sandbox;
};
KWE_CAS_NOMME(TCasLiaisonSuppleantProxies, Nom)

TEST_P(ProxiesSuppleantKWEOxa, PannesDeLaLiaisonPuisAppelSuivant)
{
    const TCasLiaisonSuppleantProxies cas[] = {
        {"connexion_refusee", TPanneOxaClient::TGenre::Refus, EPontNET::TGenre::Liaison, true},
        {"reponse_lente", TPanneOxaClient::TGenre::Delai, EPontNET::TGenre::DelaiDepasse, false},
        {"reponse_perdue", TPanneOxaClient::TGenre::Coupure, EPontNET::TGenre::Liaison, true},
    };
    auto cnx = Connexion();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        TPanneOxaClient panne;
        panne.Membre = u"getServer"_qs;
        panne.Genre = c.Panne;
        panne.Fois = 1;
        // Longer than the 400 ms allowed below, so the slow case runs into the time-out. The value
        // is set for the other kinds too.
        panne.DelaiMs = 3000;
        Banc->Controle().Planifier(panne);
        // A short time-out for the failing call only, so that a loaded machine does not make the
        // calls around it fail.
        Banc->DefinirDelai(400);
        QElapsedTimer chrono;
        chrono.start();
        try {
            cnx->getServer();
            ADD_FAILURE() << "aucune erreur";
        } catch (const EPontNET& e) {
            EXPECT_EQ(static_cast<int>(e.Genre()), static_cast<int>(c.Attendu)) << e.Message().toStdString();
            EXPECT_EQ(e.Message().contains(u"(sandbox)"_qs), c.Sandbox) << e.Message().toStdString();
        }
        Banc->DefinirDelai(30000);
        // Over loopback a slow answer fails at the time-out, long before the service would answer.
        if (c.Panne == TPanneOxaClient::TGenre::Delai && GetParam() == TTransportOxaClient::Boucle) {
            // 350 leaves some room under the 400 ms time-out for timer precision, and 2500 stays
            // under the 3000 ms the service waits, so a client that waited for the answer would
            // fail.
            EXPECT_GE(chrono.elapsed(), 350);
            EXPECT_LT(chrono.elapsed(), 2500);
        }
        EXPECT_EQ(cnx->getServer(), u"srv"_qs);
    }
}

// The catalogue walked on the stand-in service: each member of each class the walk can reach is
// called through its proxy with values of its declared types; the service's journal shows the
// remote name, the tags in the catalogue's order and the code, and the service knew the member.
struct TParcoursSuppleantProxies {
    KWEConnexion& Cnx;
    QString DossierTextes; // texts are paths in it (traces and exports are written where they say)
    bool Atteint = true;   // false: no object of the class could be had

    template <class C>
    std::unique_ptr<C> Obtenir()
    {
        // A service refusal here means the same as having no way to make the class: null, which
        // the member rows turn into Atteint = false.
        try {
            // The first test catches the classes with a Create() without arguments; the branches
            // after it serve classes that need arguments or are handed out through the connection.
            // A class that fits no branch ends at the null below, so a new class of that sort
            // needs its own branch to be walked.
            if constexpr (requires { C::Create(); })
                return C::Create();
            else if constexpr (std::is_same_v<C, StringArray> || std::is_same_v<C, Int64Array>)
                return C::Create(2);
            else if constexpr (std::is_same_v<C, Dossier>)
                return Cnx.getDossier(u"D001"_qs);
            else if constexpr (std::is_same_v<C, Societe>)
                return Cnx.getDossier(u"D001"_qs)->societe();
            else if constexpr (std::is_same_v<C, Collaborateur>)
                return Cnx.getCollab();
            else if constexpr (std::is_same_v<C, KWEChaineCnxAES128>)
                return C::Create(u"sa"_qs, u"pw"_qs, u"srv"_qs, u"bdd"_qs, u"D001"_qs);
        } catch (const EPontNET&) {
        }
        return nullptr;
    }

    template <class T>
    auto Exemple(size_t i)
    {
        // i is the argument's position. For (String, Integer, Boolean) the values are
        // DossierTextes/arg0, 2 and true, since 1 + 1 is 2 and position 2 is even. The Int64
        // sample exceeds 32 bits. The two general object types give a null pointer of their type,
        // which travels as null.
        if constexpr (std::is_same_v<T, NETString>)
            return DossierTextes + QStringLiteral("/arg%1").arg(i);
        else if constexpr (std::is_same_v<T, NETBoolean>)
            return i % 2 == 0;
        else if constexpr (std::is_same_v<T, NETInteger>)
            return static_cast<qint32>(1 + i);
        else if constexpr (std::is_same_v<T, NETInt64>)
            return static_cast<qint64>(5000000000LL + static_cast<qint64>(i));
        else if constexpr (std::is_same_v<T, NETProduit>)
            return static_cast<TCodeProduitNET>(1 + i);
        else if constexpr (std::is_same_v<T, NETDecimal>)
            return Currency::FromRaw(125000 + static_cast<int64_t>(i));
        else if constexpr (std::is_same_v<T, TObjetNET> || std::is_same_v<T, TCTBaseObject>)
            return std::unique_ptr<T>();
        else
            return Obtenir<T>();
    }
    template <class V>
    static auto Passer(V& v)
    {
        // A value with get(), such as a unique_ptr, gives its raw pointer, and the tuple in
        // AvecArguments keeps the object alive during the call; other values are returned as a
        // copy.
        if constexpr (requires { v.get(); })
            return v.get();
        else
            return v;
    }
    // Builds the arguments, empties the journal, then calls F; a failure of the service is fine.
    template <class... T, class F, size_t... I>
    void AvecArguments(TControleOxaClient& Controle, F&& Appel, std::index_sequence<I...>)
    {
        // Order matters: making object arguments calls the service itself, so the values are built
        // before the journal is emptied. What the journal then holds first is the call under test.
        // For a member without parameters the tuple is empty.
        [[maybe_unused]] auto valeurs = std::make_tuple(Exemple<T>(I)...);
        Controle.ViderJournal();
        try {
            // A service error is dropped here because the call is already in the journal, where
            // the walk reads its Erreur.
            Appel(Passer(std::get<I>(valeurs))...);
        } catch (const EPontNET&) {
        }
    }
    template <class... T, class F>
    void Avec(TControleOxaClient& Controle, F&& Appel)
    {
        AvecArguments<T...>(Controle, std::forward<F>(Appel), std::index_sequence_for<T...>{});
    }
};

struct TInvocationSuppleantProxies {
    const char* Classe;
    TGenreMembreNET Genre;
    const char* Nom;
    // A plain function pointer, so the lambdas of the table cannot capture; what they need comes
    // through the two references.
    void (*Appeler)(TParcoursSuppleantProxies&, TControleOxaClient&);
};

// One row per member of the catalogue, in its order: a constant table of plain functions (one
// small function per member, no wrapper object each), which keeps this file quick to compile.
const TInvocationSuppleantProxies TableInvocationsSuppleantProxies[] = {
#define KWE_CONSTRUCTEUR(C, ...)                                                               \
    {#C, TGenreMembreNET::Constructeur, "Create", [](TParcoursSuppleantProxies& a, TControleOxaClient& c) {           \
                         a.Avec<KWE_NET_TYPES(__VA_ARGS__)>(c, [](auto... v) { C::Create(v...); }); \
                     }},
#define KWE_METHODE(C, Nom, Distant, R, ...)                                                   \
    {#C, TGenreMembreNET::Methode, #Nom, [](TParcoursSuppleantProxies& a, TControleOxaClient& c) {                    \
                         auto proxy = a.Obtenir<C>();                                          \
                         a.Atteint = proxy != nullptr;                                         \
                         if (proxy)                                                            \
                             a.Avec<KWE_NET_TYPES(__VA_ARGS__)>(c, [&](auto... v) { (void)proxy->Nom(v...); }); \
                     }},
#define KWE_LECTURE(C, Nom, Distant, T)                                                        \
    {#C, TGenreMembreNET::LecturePropriete, #Nom, [](TParcoursSuppleantProxies& a, TControleOxaClient& c) {           \
                         auto proxy = a.Obtenir<C>();                                          \
                         a.Atteint = proxy != nullptr;                                         \
                         if (proxy)                                                            \
                             a.Avec<>(c, [&]() { (void)proxy->Nom(); });                       \
                     }},
#define KWE_LECTURE_ECRITURE(C, Nom, Distant, T)                                               \
    KWE_LECTURE(C, Nom, Distant, T)                                                            \
    {#C, TGenreMembreNET::EcriturePropriete, #Nom, [](TParcoursSuppleantProxies& a, TControleOxaClient& c) {          \
                         auto proxy = a.Obtenir<C>();                                          \
                         a.Atteint = proxy != nullptr;                                         \
                         if (proxy)                                                            \
                             a.Avec<T>(c, [&](auto v) { proxy->Nom(v); });                     \
                     }},
#define KWE_ECRITURE(C, Nom, Distant, T)                                                       \
    {#C, TGenreMembreNET::EcriturePropriete, #Nom, [](TParcoursSuppleantProxies& a, TControleOxaClient& c) {          \
                         auto proxy = a.Obtenir<C>();                                          \
                         a.Atteint = proxy != nullptr;                                         \
                         if (proxy)                                                            \
                             a.Avec<T>(c, [&](auto v) { proxy->Nom(v); });                     \
                     }},
#define KWE_EVENEMENT(C, Nom, Distant)                                                         \
    {#C, TGenreMembreNET::Evenement, #Nom, [](TParcoursSuppleantProxies& a, TControleOxaClient& c) {                  \
                         auto proxy = a.Obtenir<C>();                                          \
                         a.Atteint = proxy != nullptr;                                         \
                         if (proxy)                                                            \
                             a.Avec<>(c, [&]() { proxy->Nom([](TEventParam&, TEventParam&) {}); }); \
                     }},
#include "clientservice/NET_KWEOxaClientCOM_Parcours.h"
};

std::vector<TInvocationSuppleantProxies> InvocationsSuppleantProxies()
{
    return {std::begin(TableInvocationsSuppleantProxies), std::end(TableInvocationsSuppleantProxies)};
}

TEST_P(ProxiesSuppleantKWEOxa, ChaqueMembreDuCatalogueAppeleSurLeService)
{
    auto cnx = Connexion();
    const auto& catalogue = CatalogueKWEOxaClientCOM();
    const auto invocations = InvocationsSuppleantProxies();
    ASSERT_EQ(catalogue.size(), invocations.size());
    const std::map<TGenreMembreNET, QString> operations = {
        {TGenreMembreNET::Constructeur, u"ObjectCreate"_qs},       {TGenreMembreNET::Methode, u"MethodCall"_qs},
        {TGenreMembreNET::LecturePropriete, u"GetPropValue"_qs},   {TGenreMembreNET::EcriturePropriete, u"SetPropValue"_qs},
        {TGenreMembreNET::Evenement, u"SetEvent"_qs}};
    // Beginnings of the errors that mean the service did not know the member or its types. Other
    // errors pass, since the sample values need not make sense to the service: a made-up code may
    // well be refused.
    const QStringList refus = {u"Membre inconnu"_qs, u"Type incompatible"_qs, u"Type inconnu"_qs, u"Pas de constructeur"_qs,
                               u"Propriété en lecture seule"_qs, u"Événement inconnu"_qs};
    std::set<QString> nonAtteintes;
    size_t appeles = 0;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const TMembreCatalogueNET& l = catalogue[i];
        SCOPED_TRACE((l.Classe + QLatin1Char('.') + l.Nom + QLatin1Char(' ') + NomGenreMembreNET(l.Genre)).toStdString());
        ASSERT_EQ(l.Classe, QLatin1String(invocations[i].Classe));
        ASSERT_EQ(l.Nom, QLatin1String(invocations[i].Nom));
        // New for each row, so Atteint is true again. Rows for constructors do not touch it and so
        // count as reached; the other rows set it from the proxy they obtained.
        TParcoursSuppleantProxies parcours{*cnx, Banc->Dossier()};
        invocations[i].Appeler(parcours, Banc->Controle());
        // Without a proxy nothing was called and the journal was not emptied for this row, so it
        // must not be examined.
        if (!parcours.Atteint) {
            nonAtteintes.insert(l.Classe);
            continue;
        }
        ++appeles;
        const QString operation = operations.at(l.Genre);
        const auto journal = Banc->Controle().Journal();
        // The journal can also hold the releases made when the row ended, so the entry is searched
        // by operation.
        const auto a = std::find_if(journal.begin(), journal.end(), [&](const TAppelOxaClient& x) { return x.Operation == operation; });
        ASSERT_NE(a, journal.end());
        if (l.Genre == TGenreMembreNET::Constructeur) {
            // A constructor's catalogue row holds the remote type name, found in Classe; its
            // Membre is just Create.
            EXPECT_EQ(a->Classe, l.NomDistant);
        } else {
            EXPECT_EQ(a->Membre, l.NomDistant);
        }
        if (l.Genre == TGenreMembreNET::Evenement) {
            EXPECT_EQ(a->Arguments, TArgumentsNET{TValeurNET::Entier32(0)});
        } else {
            // More lenient than VerifierJournalSelonCatalogue: a null is taken for any declared
            // tag, since only objects can be null among the samples.
            std::vector<TTypeValeurNET> vus = TagsSuppleantProxies(a->Arguments);
            // An object argument the walk could not have travels as null.
            for (size_t k = 0; k < vus.size() && k < l.Parametres.size(); ++k)
                if (vus[k] == TTypeValeurNET::Null)
                    vus[k] = l.Parametres[k];
            EXPECT_EQ(vus, l.Parametres);
        }
        // The bridge passes a signature code only with ObjectCreate and MethodCall.
        if (l.Genre == TGenreMembreNET::Constructeur || l.Genre == TGenreMembreNET::Methode) {
            EXPECT_EQ(a->Code, l.Code);
        }
        for (const QString& r : refus)
            EXPECT_FALSE(a->Erreur.startsWith(r)) << a->Erreur.toStdString();
    }
    // Every class is reached but those the service only hands out from data the walk has not.
    // (The deposit service hands out its documents and types only from a seeded basket.)
    EXPECT_EQ(nonAtteintes, (std::set<QString>{u"Banque"_qs, u"ConnexionSysteme"_qs, u"Correpondant"_qs, u"Exercice"_qs,
                                               u"KWEDocument"_qs, u"KWEInfoDocCarvel"_qs, u"KWERelationCorrespondant"_qs,
                                               u"KWERelationDossier"_qs, u"KWETypeCarvel"_qs, u"Securite"_qs}));
    EXPECT_GT(appeles, catalogue.size() / 2);
    // Released first, or its own remote object would be reported as left over below.
    cnx.reset();
    for (const auto& [h, type] : Banc->Controle().Objets())
        ADD_FAILURE() << "objet restant " << h << ' ' << type.toStdString();
    EXPECT_EQ(TLienNET::NombreLiensVivants(), 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, ProxiesSuppleantKWEOxa,
                         testing::Values(TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle),
                         NomTransportSuppleantProxies());

// The service declares every member of the catalogue with the catalogue's remote name, tags and
// kind (one service core serves both transports).
TEST(CatalogueSuppleantKWEOxa, LeServiceDeclareChaqueMembreDuCatalogue)
{
    // No bridge or proxy takes part: the service object is asked for its declarations directly.
    TServiceOxaClient service(u":memory:"_qs);
    const auto types = TypesDistantsSuppleantProxies();
    using G = TMembreOxaClient::TGenre;
    for (const TMembreCatalogueNET& l : CatalogueKWEOxaClientCOM()) {
        SCOPED_TRACE((l.Classe + QLatin1Char('.') + l.Nom + QLatin1Char(' ') + NomGenreMembreNET(l.Genre)).toStdString());
        const QString type = types.at(l.Classe);
        // The service keys its declarations by short class name: KWEOxaClientCOM.Connexion.Dossier
        // becomes Dossier. For System types only the 7 characters of the prefix are cut, so any
        // further dots stay.
        const QString classe = type.startsWith(QLatin1String("System.")) ? type.mid(7) : type.section(QLatin1Char('.'), -1);
        const TMembreOxaClient* m = nullptr;
        switch (l.Genre) {
        case TGenreMembreNET::Constructeur:
            // Constructors are keyed by their number of parameters: one with five is sought as
            // Create/5.
            m = service.MembreDeclare(classe, QStringLiteral("Create/%1").arg(l.Parametres.size()), G::Constructeur);
            if (!m) {
                // Reported without ending the test, so the remaining rows are still checked; break
                // keeps the null m from being used.
                ADD_FAILURE() << "absent du service";
                break;
            }
            EXPECT_EQ(m->Parametres, l.Parametres);
            break;
        case TGenreMembreNET::Methode:
            m = service.MembreDeclare(classe, l.NomDistant + QLatin1Char('/') + QString::number(l.Parametres.size()), G::Methode);
            if (!m) {
                ADD_FAILURE() << "absent du service";
                break;
            }
            EXPECT_EQ(m->Parametres, l.Parametres);
            EXPECT_EQ(m->Resultat, l.Resultat);
            break;
        case TGenreMembreNET::LecturePropriete:
            // A property is keyed by name alone, and its type is kept in Resultat.
            m = service.MembreDeclare(classe, l.NomDistant, G::Propriete);
            if (!m) {
                ADD_FAILURE() << "absent du service";
                break;
            }
            EXPECT_EQ(m->Resultat, l.Resultat);
            break;
        case TGenreMembreNET::EcriturePropriete:
            m = service.MembreDeclare(classe, l.NomDistant, G::Propriete);
            if (!m) {
                ADD_FAILURE() << "absent du service";
                break;
            }
            // Checked before Parametres[0] is read; ASSERT ends the whole test here, unlike the
            // failures reported for an absent member.
            ASSERT_EQ(l.Parametres.size(), 1u);
            EXPECT_TRUE(m->Ecriture);
            // Reading and writing share one declaration, so the type written must be the type
            // read.
            EXPECT_EQ(m->Resultat, l.Parametres[0]);
            break;
        case TGenreMembreNET::Evenement:
            m = service.MembreDeclare(classe, l.NomDistant, G::Propriete);
            EXPECT_NE(m, nullptr);
            break;
        }
    }
}

// The start-up registration over the real loopback server: the bridge comes from the endpoint
// file under the executable's folder when none is installed.
struct TCasDemarrageSuppleantProxies {
    const char* Nom;
    const char* Version;   // the version the service answers
    // True when the registration must accept this version; false means one stop with code 1 and no
    // module declared.
    bool Demarre;
};
KWE_CAS_NOMME(TCasDemarrageSuppleantProxies, Nom)

class DemarrageSuppleantKWEOxa : public testing::TestWithParam<TCasDemarrageSuppleantProxies> {};

TEST_P(DemarrageSuppleantKWEOxa, VersionDuServiceDecideDuDemarrage)
{
    // Declared before the server, so it is destroyed after it and the server's folder lasts as
    // long as the server.
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    kwetest::ProcessusOxaClientSuppleant serveur(dossier.path());
    TControleOxaClient::Http(serveur.PointAcces())
        .Configurer(QJsonObject{{QStringLiteral("version"), QString::fromLatin1(GetParam().Version)}});
    QDir(dossier.path()).mkpath(QStringLiteral("programme/OxaClientCOM"));
    const QString fichier = dossier.path() + QStringLiteral("/programme/OxaClientCOM/") + KFichierModuleOxaClientCOM;
    ASSERT_TRUE(QFile::copy(serveur.FichierPointAcces(), fichier));
    KWEProgramme::DeclarerRepertoireExecutable(dossier.path() + QStringLiteral("/programme"));
    std::vector<int> arrets;
    // Replaces the program's stop by a recorder; a refused version would otherwise ask the program
    // to end in the middle of the tests.
    KWEProgramme::DefinirArret([&](int Code) { arrets.push_back(Code); });
    DefinirModuleOxaClientCOM(QString());
    // With neither a module nor a bridge left from another test, the registration has to find the
    // service through the file.
    DefinirPontNET(nullptr);

    EXPECT_EQ(InitialiserUniteKWEOxaClientCOM(), GetParam().Demarre);
    EXPECT_EQ(arrets, GetParam().Demarre ? std::vector<int>{} : std::vector<int>{1});
    EXPECT_EQ(ModuleOxaClientCOMDeclare(), GetParam().Demarre ? fichier : QString());
    // Read before any proxy is made, so the version check is the only entry expected.
    const auto journal = TControleOxaClient::Http(serveur.PointAcces()).Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].Operation, u"CheckVersion"_qs);
    EXPECT_EQ(journal[0].Membre, u"NET.KWEOxaClientCOM"_qs);
    // The version sent is the one the unit expects; it is the same for both cases, and only the
    // service's configured version differs.
    EXPECT_EQ(journal[0].Arguments, TArgumentsNET{TValeurNET::Chaine(u"2.0.31"_qs)});
    // Once started, the proxies reach the service through that bridge.
    if (GetParam().Demarre) {
        auto cnx = KWEConnexion::Create();
        EXPECT_NE(cnx->Handle(), 0);
    }
    // Withdrawn before the server goes out of scope, so no bridge to a stopped server stays
    // installed.
    DefinirPontNET(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Versions, DemarrageSuppleantKWEOxa,
                         testing::Values(TCasDemarrageSuppleantProxies{"version_attendue", "2.0.31", true},
                                         TCasDemarrageSuppleantProxies{"version_anterieure", "2.0.30", false}),
                         kwetest::NomDuCas());

// No endpoint file under the executable's folder: the start goes on with nothing registered and
// the first dialogue fails with the link failure; the declaration made later from the
// environment's folder installs the bridge (checked once), and the proxies then reach the service.
TEST(DemarrageSuppleantKWEOxaSansFichier, LaDeclarationDeLEnvironnementInstalleLePont)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    qputenv("KWE_REGISTRE", dossier.filePath(QStringLiteral("hkcu")).toLocal8Bit());
    KWEParametre::Initialiser({});
    // Called again at the end, so dialogue state passes neither in from another test nor out of
    // this one.
    oxa::ReinitialiserEtatDialogues();
    const QString cle = QStringLiteral("Software\\MERIL-TASKA\\Global\\Repertoires");
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, QStringLiteral("GedorimServeur"), QStringLiteral("srv-ged"));
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, QStringLiteral("GedorimBase"), QStringLiteral("GED"));
    // Only the programme folder, without an OxaClientCOM folder in it, so there is no endpoint
    // file to find.
    QDir(dossier.path()).mkpath(QStringLiteral("programme"));
    KWEProgramme::DeclarerRepertoireExecutable(dossier.path() + QStringLiteral("/programme"));
    std::vector<int> arrets;
    KWEProgramme::DefinirArret([&](int Code) { arrets.push_back(Code); });
    DefinirModuleOxaClientCOM(QString());
    DefinirPontNET(nullptr);

    // An absent file is not a wrong version: registration answers true, nothing is stopped and no
    // bridge is installed.
    EXPECT_TRUE(InitialiserUniteKWEOxaClientCOM());
    EXPECT_TRUE(arrets.empty());
    EXPECT_EQ(PontNET(), nullptr);
    try {
        // At the dialogue layer the failure is caught as EGestion; the (sandbox) marker, the same
        // as in the bridge's own errors, tells that the link is what failed.
        oxa::CreerDialogue<oxa::TIConnexion>();
        ADD_FAILURE() << "no link error";
    } catch (const EGestion& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("(sandbox)"))) << e.Message().toStdString();
    }

    kwetest::ProcessusOxaClientSuppleant serveur(dossier.path());
    QDir(dossier.path()).mkpath(QStringLiteral("environnement/OxaClientCOM"));
    const QString fichier = dossier.path() + QStringLiteral("/environnement/OxaClientCOM/") + KFichierModuleOxaClientCOM;
    ASSERT_TRUE(QFile::copy(serveur.FichierPointAcces(), fichier));
    // Takes the environment's folder, not the file: the OxaClientCOM part and the file name are
    // added by the function.
    DeclarerModuleOxaClientCOM(dossier.path() + QStringLiteral("/environnement"));
    auto cnx = KWEConnexion::Create();
    EXPECT_NE(cnx->Handle(), 0);
    EXPECT_NE(PontNET(), nullptr);
    const auto journal = TControleOxaClient::Http(serveur.PointAcces()).Journal();
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[0].Operation, u"CheckVersion"_qs);
    // ObjectCreate comes directly after the check, so one version check served both the
    // declaration and the first proxy.
    EXPECT_EQ(journal[1].Operation, u"ObjectCreate"_qs);
    cnx.reset();
    DefinirPontNET(nullptr);
    oxa::ReinitialiserEtatDialogues();
}

} // namespace
