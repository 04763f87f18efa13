// The proxies on a recording bridge: arguments in wire order with their tags, signature codes,
// ownership of received objects, readers of the declared result types and counted lists.
#include "clientservice/NET_KWEOxaClientCOM.h"
#include "tests/clientservice/PontEnregistreurNET.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Checks what the proxies send and how they read answers, on an in-memory bridge that records
// calls instead of talking to a service. A test queues values in Reponses, calls a proxy, then
// looks at Journal, Objets and DestructionsInconnues. SetUp installs Pont as the current bridge,
// which Create() picks up, while LireObjetNET is handed it directly. Answers are used up in call
// order by method calls and property reads, so a queue must follow the order of the calls. The two
// parameterised fixtures run tables of cases: one for the arguments sent, one for refused answers.
class ProxiesKWEOxaClientCOM : public ::testing::Test {
protected:
    void SetUp() override { DefinirPontNET(Pont); }
    // The first journal entry of that operation on that member.
    TAppelEnregistreNET Appel(const QString& Operation, const QString& Membre) const
    {
        for (const auto& a : Pont->Journal)
            if (a.Operation == Operation && a.Membre == Membre)
                return a;
        // ADD_FAILURE does not stop the test, and the empty entry returned has code 0 and no
        // arguments. For Deconnect that equals the expected values, so without this line a call
        // that was never made would go unnoticed.
        ADD_FAILURE() << "no " << Operation.toStdString() << " " << Membre.toStdString();
        return {};
    }
    int NombreAppels(const QString& Membre) const
    {
        int n = 0;
        for (const auto& a : Pont->Journal)
            n += a.Operation == QLatin1String("MethodCall") && a.Membre == Membre ? 1 : 0;
        return n;
    }
    // Built with the fixture, before SetUp, and a new one for each test, so journal, answers and
    // handle table start empty.
    std::shared_ptr<TPontEnregistreurNET> Pont = std::make_shared<TPontEnregistreurNET>();
};

TValeurNET ChaineProxiesNET(const char* Texte) { return TValeurNET::Chaine(QString::fromUtf8(Texte)); }

// One call and the arguments the service must receive, in this order and with these tags.
struct TCasOrdreArgumentsNET {
    const char* Nom;
    // Receives the bridge so that it can queue the answer its call will read. A case that queues
    // nothing gets null back.
    std::function<void(TPontEnregistreurNET&)> Appeler;
    // The remote name, which can differ from the proxy's: SetMethod is expected as Set.
    const char* Methode;
    TArgumentsNET Attendus;
};
KWE_CAS_NOMME(TCasOrdreArgumentsNET, Nom)

class OrdreArgumentsKWEOxaClientCOM : public ProxiesKWEOxaClientCOM,
                                      public ::testing::WithParamInterface<TCasOrdreArgumentsNET> {};

TEST_P(OrdreArgumentsKWEOxaClientCOM, ArgumentsDansLOrdreDuFilAvecLeursTypes)
{
    // The proxy made by the case is a temporary and is gone when Appeler returns. Its ObjectCreate
    // and ObjectDestroy are in the journal too, hence the search by operation and method.
    GetParam().Appeler(*Pont);
    const TAppelEnregistreNET a = Appel(QStringLiteral("MethodCall"), QString::fromLatin1(GetParam().Methode));
    EXPECT_EQ(a.Arguments, GetParam().Attendus);
}

// A product code goes as CodeProduit for getValeurParametre but as Entier32 for setParametre,
// though both calls are given 5: the tag follows the declared parameter, not the value.
const TCasOrdreArgumentsNET KCasOrdreArgumentsNET[] = {
    {"Connect_utilisateur_motdepasse_serveur_base",
     [](TPontEnregistreurNET& p) {
         p.Reponses = {TValeurNET::Booleen_(true)};
         EXPECT_TRUE(KWEConnexion::Create()->Connect(u"jdupont"_qs, u"s3cret"_qs, u"srv-sql"_qs, u"OXA"_qs));
     },
     "Connect",
     {ChaineProxiesNET("jdupont"), ChaineProxiesNET("s3cret"), ChaineProxiesNET("srv-sql"), ChaineProxiesNET("OXA")}},
    {"getDossierProduction_code_puis_produit",
     [](TPontEnregistreurNET&) { KWEConnexion::Create()->getDossierProduction(u"D0042"_qs, TCodeProduitNET(2)); },
     "getDossierProduction", {ChaineProxiesNET("D0042"), TValeurNET::CodeProduit(2)}},
    {"getValeurParametre_produit_puis_entree",
     [](TPontEnregistreurNET& p) {
         // Needed because a string result refuses null: with an empty queue getValeurParametre
         // would throw before the arguments are compared.
         p.Reponses = {ChaineProxiesNET("v")};
         KWEConnexion::Create()->getValeurParametre(TCodeProduitNET(5), u"ENTREE"_qs);
     },
     "getValeurParametre", {TValeurNET::CodeProduit(5), ChaineProxiesNET("ENTREE")}},
    {"setParametre_produit_en_Integer",
     [](TPontEnregistreurNET&) { KWEConnexion::Create()->setParametre(5, u"ENTREE"_qs, u"VALEUR"_qs); },
     "setParametre", {TValeurNET::Entier32(5), ChaineProxiesNET("ENTREE"), ChaineProxiesNET("VALEUR")}},
    {"getDossierParAdrId_Int64",
     [](TPontEnregistreurNET&) { KWEConnexion::Create()->getDossierParAdrId(9876543210LL); },
     "getDossierParAdrId", {TValeurNET::Entier64(9876543210LL)}},
    {"getUrlNorvik_option_code_connexion",
     [](TPontEnregistreurNET& p) {
         p.Reponses = {ChaineProxiesNET("https://portail")};
         KWEConnexion::Create()->getUrlNorvik(-1, u"D0042"_qs, true);
     },
     "getUrlNorvik", {TValeurNET::Entier32(-1), ChaineProxiesNET("D0042"), TValeurNET::Booleen_(true)}},
    {"CrypterChaineConnexion_login_motdepasse_serveur_base_dossier",
     [](TPontEnregistreurNET& p) {
         p.Reponses = {ChaineProxiesNET("chiffre")};
         KWEERP::Create()->CrypterChaineConnexion(u"sa"_qs, u"pw"_qs, u"srv"_qs, u"bdd"_qs, u"D1"_qs);
     },
     "CrypterChaineConnexion",
     {ChaineProxiesNET("sa"), ChaineProxiesNET("pw"), ChaineProxiesNET("srv"), ChaineProxiesNET("bdd"), ChaineProxiesNET("D1")}},
    {"EcrituresComptablesExport_dossier_debut_fin_pieces",
     [](TPontEnregistreurNET& p) {
         p.Reponses = {TValeurNET::Entier32(0)};
         KWETul::Create()->EcrituresComptablesExport(u"/tmp/exports"_qs, u"01/01/2024 00:00:00"_qs,
                                                     u"31/01/2024 23:59:59"_qs, true);
     },
     "EcrituresComptablesExport",
     {ChaineProxiesNET("/tmp/exports"), ChaineProxiesNET("01/01/2024 00:00:00"), ChaineProxiesNET("31/01/2024 23:59:59"),
      TValeurNET::Booleen_(true)}},
    {"StringArray_SetMethod_appelle_Set",
     [](TPontEnregistreurNET&) { StringArray::Create(3)->SetMethod(2, u"x"_qs); },
     "Set", {TValeurNET::Entier32(2), ChaineProxiesNET("x")}},
    {"Deconnect_sans_argument",
     [](TPontEnregistreurNET&) { KWEProduction::Create()->Deconnect(); },
     "Deconnect", {}},
};
INSTANTIATE_TEST_SUITE_P(Cas, OrdreArgumentsKWEOxaClientCOM, ::testing::ValuesIn(KCasOrdreArgumentsNET), kwetest::NomDuCas());

TEST_F(ProxiesKWEOxaClientCOM, CodesDeSignatureSurLeFil)
{
    auto cnx = KWEConnexion::Create();
    // These four answers go to the first four calls below. setParametre and Deconnect find the
    // queue empty and get null; ObjectCreate takes nothing from it.
    Pont->Reponses = {ChaineProxiesNET("v"), TValeurNET::Entier32(0), TValeurNET::Booleen_(true), TValeurNET::Booleen_(true)};
    cnx->getValeurParametre(TCodeProduitNET(1), u"E"_qs);
    cnx->RecupererListeCollabAvecNiveauCodeProdGI(1, u"GI"_qs);
    cnx->isMySQLAccessible(u"srv"_qs);
    cnx->creerUtilisateur(u"u"_qs, u"p"_qs);
    cnx->setParametre(1, u"E"_qs, u"V"_qs);
    cnx->Deconnect();

    // An empty parameter list gives code 0, for this constructor as for Deconnect below.
    EXPECT_EQ(Appel(u"ObjectCreate"_qs, KWEConnexion::NomTypeNETClasse()).Code, 0);
    // Written out as a number, so that a change in how codes are computed fails here; a comparison
    // with CodeSignatureTypesNET alone would change on both sides and still pass.
    EXPECT_EQ(Appel(u"MethodCall"_qs, u"isMySQLAccessible"_qs).Code, 1948756573);
    EXPECT_EQ(Appel(u"MethodCall"_qs, u"creerUtilisateur"_qs).Code, 421450877);
    EXPECT_EQ(Appel(u"MethodCall"_qs, u"Deconnect"_qs).Code, 0);
    // (product code, String) and (Integer, String) carry different codes.
    EXPECT_NE(Appel(u"MethodCall"_qs, u"getValeurParametre"_qs).Code,
              Appel(u"MethodCall"_qs, u"RecupererListeCollabAvecNiveauCodeProdGI"_qs).Code);
    EXPECT_EQ(Appel(u"MethodCall"_qs, u"setParametre"_qs).Code, (CodeSignatureTypesNET<NETInteger, NETString, NETString>()));
    EXPECT_NE(Appel(u"MethodCall"_qs, u"setParametre"_qs).Code, (CodeSignatureTypesNET<NETProduit, NETString, NETString>()));
}

TEST_F(ProxiesKWEOxaClientCOM, ObjetNulDonneAucunProxy)
{
    auto cnx = KWEConnexion::Create();
    Pont->Reponses = {TValeurNET::Nulle()};
    // A null reference becomes a null pointer, not an error, so callers have to test the result
    // before using it.
    EXPECT_EQ(cnx->getDossier(u"INCONNU"_qs), nullptr);
    cnx.reset();
    // The single release is the connection's own; the null answer made no proxy and so adds none.
    EXPECT_EQ(Pont->Appels(u"ObjectDestroy"_qs).size(), 1u);
    EXPECT_TRUE(Pont->Objets.empty());
}

TEST_F(ProxiesKWEOxaClientCOM, MemeObjetRecuDeuxFoisLibereUneFoisParLeDernier)
{
    auto cnx = KWEConnexion::Create();
    const THandleNET h = Pont->NouvelObjet(u"KWEOxaClientCOM.Connexion.Dossier"_qs);
    // Both answers carry the same handle, as when a service hands out one object twice. Releasing
    // it with the first proxy would leave the second with a dead handle.
    Pont->Reponses = {TValeurNET::Reference(h), TValeurNET::Reference(h)};
    auto premier = cnx->getDossier(u"D1"_qs);
    auto second = cnx->getDossier(u"D1"_qs);
    ASSERT_NE(premier, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(premier->Handle(), h);
    EXPECT_EQ(second->Handle(), h);
    // False for an object received from the service; one made by Create() answers true, as exports
    // does in the next test.
    EXPECT_FALSE(premier->EstConstruit());

    premier.reset();
    EXPECT_EQ(Pont->NombreDestructions(h), 0);
    // The remaining proxy must still reach the object after the first has gone, so a property is
    // read through it before the last release.
    Pont->Reponses = {ChaineProxiesNET("D1")};
    EXPECT_EQ(second->code(), u"D1"_qs);
    second.reset();
    EXPECT_EQ(Pont->NombreDestructions(h), 1);

    cnx.reset();
    EXPECT_TRUE(Pont->Objets.empty());
    // Together with the empty table this shows one release per object: a second one would be
    // counted here.
    EXPECT_EQ(Pont->DestructionsInconnues, 0);
    EXPECT_EQ(TLienNET::NombreLiensVivants(), 0);
}

TEST_F(ProxiesKWEOxaClientCOM, ObjetPasseEnArgumentResteAuAppelant)
{
    auto tul = KWETul::Create();
    auto exports = KWEExports::Create();
    auto compte = TulCompteComptable::Create();
    EXPECT_TRUE(exports->EstConstruit());
    // The raw pointer only lends the object: the caller keeps its owning pointer, and what travels
    // is the handle.
    tul->exportsNET(exports.get());
    Pont->Reponses = {TValeurNET::Entier32(1)};
    tul->AjouteCompteComptable(compte.get());
    EXPECT_EQ(Appel(u"SetPropValue"_qs, u"exports"_qs).Arguments, TArgumentsNET{TValeurNET::Reference(exports->Handle())});
    EXPECT_EQ(Appel(u"MethodCall"_qs, u"AjouteCompteComptable"_qs).Arguments,
              TArgumentsNET{TValeurNET::Reference(compte->Handle())});
    EXPECT_EQ(Pont->NombreDestructions(exports->Handle()), 0);
    EXPECT_EQ(Pont->NombreDestructions(compte->Handle()), 0);
    // A null object argument travels as null.
    Pont->Reponses = {TValeurNET::Booleen_(false)};
    KWEProduction::Create()->setEnvironnement(nullptr);
    EXPECT_EQ(Appel(u"MethodCall"_qs, u"setEnvironnement"_qs).Arguments, TArgumentsNET{TValeurNET::Nulle()});
    tul.reset();
    exports.reset();
    compte.reset();
    EXPECT_TRUE(Pont->Objets.empty());
    EXPECT_EQ(Pont->DestructionsInconnues, 0);
}

TEST_F(ProxiesKWEOxaClientCOM, EcrireUnEnvironnementUnAppelParProprietepuisSetEnvironnement)
{
    auto production = KWEProduction::Create();
    auto env = KWEEnvironnement::Create();
    // Drops the two ObjectCreate entries, so the list compared below starts with the first
    // property written.
    Pont->Journal.clear();
    env->code(u"3"_qs);
    env->libelle(u"Production"_qs);
    env->srvCommun(u"srv-c"_qs);
    env->jsnSup(u"{}"_qs);
    Pont->Reponses = {TValeurNET::Booleen_(true)};
    EXPECT_TRUE(production->setEnvironnement(env.get()));

    std::vector<QString> vu;
    for (const auto& a : Pont->Journal)
        vu.push_back(a.Operation + QLatin1Char(' ') + a.Membre);
    EXPECT_EQ(vu, (std::vector<QString>{u"SetPropValue code"_qs, u"SetPropValue libelle"_qs, u"SetPropValue srvCommun"_qs,
                                        u"SetPropValue jsnSup"_qs, u"MethodCall setEnvironnement"_qs}));
    EXPECT_EQ(Appel(u"SetPropValue"_qs, u"code"_qs).Arguments, TArgumentsNET{ChaineProxiesNET("3")});
}

TEST_F(ProxiesKWEOxaClientCOM, LiberationRefuseeParLePontNeLevePas)
{
    auto dossier = LireObjetNET<Dossier>(Pont, Pont->NouvelleReference(), u"test"_qs);
    Pont->RefuserDestruction = true;
    // The release happens in the proxy's destructor. Destructors are noexcept by default, so an
    // exception let out of it would end the process instead of being caught by this macro.
    EXPECT_NO_THROW(dossier.reset());
    EXPECT_EQ(Pont->Appels(u"ObjectDestroy"_qs).size(), 1u);
    // The local link is gone even though the remote object was not released; the refused release
    // is tried once and not repeated.
    EXPECT_EQ(TLienNET::NombreLiensVivants(), 0);
}

TEST_F(ProxiesKWEOxaClientCOM, SansPontUneErreurDeLiaison)
{
    DefinirPontNET(nullptr);
    try {
        KWEConnexion::Create();
        ADD_FAILURE() << "no failure";
    } catch (const EPontNET& e) {
        EXPECT_EQ(e.Genre(), EPontNET::TGenre::Liaison);
        EXPECT_TRUE(e.Message().contains(u"(sandbox)"_qs)) << e.Message().toStdString();
    }
}

// A result of a declared type answered with another value.
struct TCasLecteurNET {
    const char* Nom;
    TValeurNET Reponse;
    std::function<void(KWEConnexion&, Dossier&)> Lire;
    EPontNET::TGenre Attendu;
};
KWE_CAS_NOMME(TCasLecteurNET, Nom)

class LecteursKWEOxaClientCOM : public ProxiesKWEOxaClientCOM, public ::testing::WithParamInterface<TCasLecteurNET> {};

TEST_P(LecteursKWEOxaClientCOM, ValeurRefuseeLeveLErreurDuPont)
{
    auto cnx = KWEConnexion::Create();
    auto dossier = LireObjetNET<Dossier>(Pont, Pont->NouvelleReference(), u"test"_qs);
    const THandleNET reponse = GetParam().Reponse.Objet;
    if (reponse > 0)
        Pont->NouvelObjet(u"réponse"_qs);
    Pont->Reponses = {GetParam().Reponse};
    try {
        GetParam().Lire(*cnx, *dossier);
        ADD_FAILURE() << "no failure";
    } catch (const EPontNET& e) {
        // Cast to int so that gtest prints numbers when the kinds differ.
        EXPECT_EQ(static_cast<int>(e.Genre()), static_cast<int>(GetParam().Attendu)) << e.Message().toStdString();
    }
    // A refused object reference makes no proxy, so nothing of it is released.
    cnx.reset();
    dossier.reset();
    // The refused references use handle 1000, which the bridge did not give out to this test;
    // releasing it would be counted here.
    EXPECT_EQ(Pont->DestructionsInconnues, 0);
}

constexpr auto KChaineNulleNET = EPontNET::TGenre::ChaineNulle;
constexpr auto KIncompatibleNET = EPontNET::TGenre::TypeIncompatible;
// A right tag is not enough. entier_hors_des_32_bits is tagged Integer but holds 1LL << 40, that
// is 1099511627776, above the 2147483647 a qint32 can hold; reference_negative is tagged Objet
// with handle -5. Both are expected as TypeIncompatible, like a wrong tag. ChaineNulle is kept for
// strings: a null value, or a String tag around a null QString.
const TCasLecteurNET KCasLecteursNET[] = {
    {"chaine_nulle", TValeurNET::Nulle(), [](KWEConnexion&, Dossier& d) { d.nom(); }, KChaineNulleNET},
    {"chaine_nulle_en_resultat", TValeurNET::Nulle(), [](KWEConnexion& c, Dossier&) { c.getServer(); }, KChaineNulleNET},
    {"chaine_sans_texte", TValeurNET::Chaine(QString()), [](KWEConnexion& c, Dossier&) { c.getServer(); }, KChaineNulleNET},
    {"chaine_recue_en_entier", TValeurNET::Entier32(1), [](KWEConnexion&, Dossier& d) { d.code(); }, KIncompatibleNET},
    {"entier_recu_en_chaine", ChaineProxiesNET("3"), [](KWEConnexion& c, Dossier&) { c.getNbDossiersAutorises(); },
     KIncompatibleNET},
    {"entier_hors_des_32_bits", TValeurNET{TTypeValeurNET::Integer, {}, false, 1LL << 40, 0, 0},
     [](KWEConnexion& c, Dossier&) { c.getNbDossiersAutorises(); }, KIncompatibleNET},
    {"booleen_recu_en_entier", TValeurNET::Entier32(1), [](KWEConnexion& c, Dossier&) { c.isMariaDb(); }, KIncompatibleNET},
    {"objet_recu_en_chaine", ChaineProxiesNET("D1"), [](KWEConnexion& c, Dossier&) { c.getDossier(u"D1"_qs); },
     KIncompatibleNET},
    {"objet_recu_en_tableau", TValeurNET::Reference(1000, TTypeValeurNET::StringArray),
     [](KWEConnexion& c, Dossier&) { c.getDossier(u"D1"_qs); }, KIncompatibleNET},
    {"tableau_recu_en_objet", TValeurNET::Reference(1000, TTypeValeurNET::Objet),
     [](KWEConnexion& c, Dossier&) { c.CodesDossiersAutorises(); }, KIncompatibleNET},
    {"reference_negative", TValeurNET{TTypeValeurNET::Objet, {}, false, 0, 0, -5},
     [](KWEConnexion& c, Dossier&) { c.getDossier(u"D1"_qs); }, KIncompatibleNET},
    {"double_recu_en_decimal", TValeurNET::Decimal(u"2.5"_qs), [](KWEConnexion&, Dossier& d) { d.nombrePart(); },
     KIncompatibleNET},
};
INSTANTIATE_TEST_SUITE_P(Cas, LecteursKWEOxaClientCOM, ::testing::ValuesIn(KCasLecteursNET), kwetest::NomDuCas());

TEST_F(ProxiesKWEOxaClientCOM, LecteursDesTypesDeclares)
{
    auto dossier = LireObjetNET<Dossier>(Pont, Pont->NouvelleReference(), u"test"_qs);
    auto correspondant = LireObjetNET<Correpondant>(Pont, Pont->NouvelleReference(), u"test"_qs);
    auto banque = LireObjetNET<Banque>(Pont, Pont->NouvelleReference(), u"test"_qs);
    // Queued in the order of the reads below: nom, nombrePart, chiffre1, relationId, isDefaut,
    // arretActivite. The empty text is not a null QString and is accepted, unlike
    // chaine_sans_texte above.
    Pont->Reponses = {TValeurNET::Chaine(u""_qs), TValeurNET::Double(2.5), TValeurNET::Decimal(u"-12.3400"_qs),
                      TValeurNET::Entier64(1LL << 40), TValeurNET::Booleen_(true), TValeurNET::Entier32(-7)};
    const QString nom = dossier->nom();
    EXPECT_TRUE(nom.isEmpty());
    EXPECT_EQ(dossier->nombrePart(), 2.5);
    EXPECT_NEAR(static_cast<double>(correspondant->chiffre1()), -12.34, 1e-12);
    EXPECT_EQ(banque->relationId(), 1LL << 40);
    EXPECT_TRUE(banque->isDefaut());
    EXPECT_EQ(dossier->arretActivite(), -7);
    // Int64 declared, Integer answered.
    Pont->Reponses = {TValeurNET::Entier32(4)};
    // The reader does not widen: 4 would fit in 64 bits, but the tag has to be the declared one.
    EXPECT_THROW(banque->relationId(), EPontNET);
    // Decimal texts that are no decimal of the service.
    for (const char* texte : {"1e5", "", "12,5", " 1", "1.", "nan"}) {
        // Refused in turn: an exponent, an empty text, a decimal comma, a leading space, a point
        // with no digit after it, and a word.
        Pont->Reponses = {TValeurNET::Decimal(QString::fromLatin1(texte))};
        EXPECT_THROW(correspondant->chiffre2(), EPontNET) << texte;
    }
}

TEST_F(ProxiesKWEOxaClientCOM, ListeCompteeDeZeroNeDemandeAucunePosition)
{
    auto production = KWEProduction::Create();
    // A negative count is treated like 0: an empty list, and no position asked.
    for (qint32 compte : {0, -1}) {
        Pont->Journal.clear();
        Pont->Reponses = {TValeurNET::Entier32(compte)};
        // The first function gives the count and is called once; the second is called for
        // positions 0 to count - 1.
        const auto liste = LireListeCompteeNET([&] { return production->getNbEnvironnements(); },
                                               [&](qint32 i) { return production->getEnvironnementPosition(i); });
        EXPECT_TRUE(liste.empty());
        EXPECT_EQ(NombreAppels(u"getNbEnvironnements"_qs), 1);
        EXPECT_EQ(NombreAppels(u"getEnvironnementPosition"_qs), 0) << compte;
    }
}

TEST_F(ProxiesKWEOxaClientCOM, ListeCompteeDemandeChaquePositionDansLOrdre)
{
    auto cnx = KWEConnexion::Create();
    Pont->Journal.clear();
    Pont->Reponses = {TValeurNET::Entier32(3), Pont->NouvelleReference(), Pont->NouvelleReference(), TValeurNET::Nulle()};
    const auto liste = LireListeCompteeNET([&] { return cnx->getNbDossiersAutorises(); },
                                           [&](qint32 i) { return cnx->getDossierAutorise(i); });
    ASSERT_EQ(liste.size(), 3u);
    EXPECT_NE(liste[0], nullptr);
    // A null at a position keeps its place, so indexes in the list stay equal to the service's
    // positions.
    EXPECT_EQ(liste[2], nullptr);
    std::vector<TValeurNET> positions;
    for (const auto& a : Pont->Journal)
        if (a.Membre == QLatin1String("getDossierAutorise"))
            positions.push_back(a.Arguments.at(0));
    // Positions start at 0 and travel with the Integer tag.
    EXPECT_EQ(positions, (std::vector<TValeurNET>{TValeurNET::Entier32(0), TValeurNET::Entier32(1), TValeurNET::Entier32(2)}));
}
} // namespace
