// Every member of the catalogue called through its proxy: the recording bridge sees the remote
// name, the argument tags in the catalogue's order with the values given in that order, and the
// member's signature code; afterwards every remote object is released exactly once.
#include "clientservice/NET_KWEOxaClientCOM.h"
#include "tests/clientservice/PontEnregistreurNET.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <utility>

namespace {
// What a call of a member is given, built from its declared types and the argument's position.
struct TAppelCatalogueNET {
    TPontEnregistreurNET& Pont;
    std::shared_ptr<TPontEnregistreurNET> PontPartage;
    TArgumentsNET Attendus;

    template <class C>
    std::unique_ptr<C> Recu()
    {
        return LireObjetNET<C>(PontPartage, TValeurNET::Reference(Pont.NouvelObjet(C::NomTypeNETClasse()), C::KTagNET),
                               QStringLiteral("test"));
    }

    template <class T>
    auto Exemple(size_t i)
    {
        if constexpr (std::is_same_v<T, NETString>)
            return QStringLiteral("arg%1").arg(i);
        else if constexpr (std::is_same_v<T, NETBoolean>)
            return i % 2 == 0;
        else if constexpr (std::is_same_v<T, NETInteger>)
            return static_cast<qint32>(100 + i);
        else if constexpr (std::is_same_v<T, NETInt64>)
            return static_cast<qint64>(5000000000LL + static_cast<qint64>(i));
        else if constexpr (std::is_same_v<T, NETProduit>)
            return static_cast<TCodeProduitNET>(3 + i);
        else if constexpr (std::is_same_v<T, NETDecimal>)
            return Currency::FromRaw(-125000 - static_cast<int64_t>(i) * 10000);
        else
            return Recu<T>();
    }

    template <class T, class V>
    static TValeurNET Attendu(const V& v)
    {
        if constexpr (std::is_same_v<T, NETString>)
            return TValeurNET::Chaine(v);
        else if constexpr (std::is_same_v<T, NETBoolean>)
            return TValeurNET::Booleen_(v);
        else if constexpr (std::is_same_v<T, NETInteger>)
            return TValeurNET::Entier32(v);
        else if constexpr (std::is_same_v<T, NETInt64>)
            return TValeurNET::Entier64(v);
        else if constexpr (std::is_same_v<T, NETProduit>)
            return TValeurNET::CodeProduit(static_cast<qint32>(v));
        else if constexpr (std::is_same_v<T, NETDecimal>)
            return TValeurNET::Decimal(QStringLiteral("-%1.5000").arg(-v.Raw() / 10000));
        else
            return TValeurNET::Reference(v->Handle(), T::KTagNET);
    }

    template <class V>
    static auto Passer(V& v)
    {
        if constexpr (requires { v.get(); })
            return v.get();
        else
            return v;
    }

    // Builds the arguments, keeps the values the bridge must see, then calls F with them.
    template <class... T, class F, size_t... I>
    void AvecArguments(F&& Appel, std::index_sequence<I...>)
    {
        [[maybe_unused]] auto valeurs = std::make_tuple(Exemple<T>(I)...);
        Attendus = {Attendu<T>(std::get<I>(valeurs))...};
        Pont.Journal.clear();
        Appel(Passer(std::get<I>(valeurs))...);
    }
    template <class... T, class F>
    void Avec(F&& Appel)
    {
        AvecArguments<T...>(std::forward<F>(Appel), std::index_sequence_for<T...>{});
    }
};

struct TInvocationCatalogueNET {
    const char* Classe;
    TGenreMembreNET Genre;
    const char* Nom;
    void (*Appeler)(TAppelCatalogueNET&);
};

// One row per member of the catalogue, in its order: a constant table of plain functions (one
// small function per member, no wrapper object each), which keeps this file quick to compile.
const TInvocationCatalogueNET TableInvocationsCatalogueKWEOxaClientCOM[] = {
#define KWE_CONSTRUCTEUR(C, ...)                                                               \
    {#C, TGenreMembreNET::Constructeur, "Create", [](TAppelCatalogueNET& a) {  \
                         a.Avec<KWE_NET_TYPES(__VA_ARGS__)>([](auto... v) { C::Create(v...); });              \
                     }},
#define KWE_METHODE(C, Nom, Distant, R, ...)                                                   \
    {#C, TGenreMembreNET::Methode, #Nom, [](TAppelCatalogueNET& a) {           \
                         auto proxy = a.Recu<C>();                                             \
                         a.Avec<KWE_NET_TYPES(__VA_ARGS__)>([&](auto... v) { (void)proxy->Nom(v...); });      \
                     }},
#define KWE_LECTURE(C, Nom, Distant, T)                                                        \
    {#C, TGenreMembreNET::LecturePropriete, #Nom, [](TAppelCatalogueNET& a) {  \
                         auto proxy = a.Recu<C>();                                             \
                         a.Avec<>([&]() { (void)proxy->Nom(); });                              \
                     }},
#define KWE_LECTURE_ECRITURE(C, Nom, Distant, T)                                               \
    KWE_LECTURE(C, Nom, Distant, T)                                                            \
    {#C, TGenreMembreNET::EcriturePropriete, #Nom, [](TAppelCatalogueNET& a) { \
                         auto proxy = a.Recu<C>();                                             \
                         a.Avec<T>([&](auto v) { proxy->Nom(v); });                            \
                     }},
#define KWE_ECRITURE(C, Nom, Distant, T)                                                       \
    {#C, TGenreMembreNET::EcriturePropriete, #Nom, [](TAppelCatalogueNET& a) { \
                         auto proxy = a.Recu<C>();                                             \
                         a.Avec<T>([&](auto v) { proxy->Nom(v); });                            \
                     }},
#define KWE_EVENEMENT(C, Nom, Distant)                                                         \
    {#C, TGenreMembreNET::Evenement, #Nom, [](TAppelCatalogueNET& a) {         \
                         auto proxy = a.Recu<C>();                                             \
                         a.Avec<>([&]() { proxy->Nom([](TEventParam&, TEventParam&) {}); });   \
                     }},
#include "clientservice/NET_KWEOxaClientCOM_Parcours.h"
};

std::vector<TInvocationCatalogueNET> InvocationsCatalogueKWEOxaClientCOM()
{
    return {std::begin(TableInvocationsCatalogueKWEOxaClientCOM), std::end(TableInvocationsCatalogueKWEOxaClientCOM)};
}

QString OperationDuGenreNET(TGenreMembreNET Genre)
{
    switch (Genre) {
    case TGenreMembreNET::Constructeur: return QStringLiteral("ObjectCreate");
    case TGenreMembreNET::Methode: return QStringLiteral("MethodCall");
    case TGenreMembreNET::LecturePropriete: return QStringLiteral("GetPropValue");
    case TGenreMembreNET::EcriturePropriete: return QStringLiteral("SetPropValue");
    case TGenreMembreNET::Evenement: return QStringLiteral("SetEvent");
    }
    return QString();
}

// An answer of the declared result tag (objects: a new remote object).
TValeurNET ReponseDuTypeNET(TPontEnregistreurNET& Pont, TTypeValeurNET Tag)
{
    switch (Tag) {
    case TTypeValeurNET::String: return TValeurNET::Chaine(QStringLiteral("réponse"));
    case TTypeValeurNET::Boolean: return TValeurNET::Booleen_(true);
    case TTypeValeurNET::Integer: return TValeurNET::Entier32(7);
    case TTypeValeurNET::Int64: return TValeurNET::Entier64(7000000000LL);
    case TTypeValeurNET::Double: return TValeurNET::Double(2.5);
    case TTypeValeurNET::Decimal: return TValeurNET::Decimal(QStringLiteral("12.3400"));
    case TTypeValeurNET::CodeProduit: return TValeurNET::CodeProduit(2);
    case TTypeValeurNET::Objet:
    case TTypeValeurNET::StringArray:
    case TTypeValeurNET::Int64Array: return Pont.NouvelleReference(Tag);
    case TTypeValeurNET::Null: return TValeurNET::Nulle();
    }
    return TValeurNET::Nulle();
}

std::vector<QString> NomsTagsNET(const std::vector<TTypeValeurNET>& Tags)
{
    std::vector<QString> noms;
    for (auto t : Tags)
        noms.push_back(NomTypeValeurNET(t));
    return noms;
}

std::vector<QString> NomsTagsNET(const TArgumentsNET& Valeurs)
{
    std::vector<QString> noms;
    for (const auto& v : Valeurs)
        noms.push_back(NomTypeValeurNET(v.Type));
    return noms;
}
} // namespace

TEST(CatalogueKWEOxaClientCOM, ChaqueMembreAppeleParSonProxyPorteNomDistantTypesEtCode)
{
    auto pont = std::make_shared<TPontEnregistreurNET>();
    DefinirPontNET(pont);
    const auto& catalogue = CatalogueKWEOxaClientCOM();
    const auto invocations = InvocationsCatalogueKWEOxaClientCOM();
    ASSERT_EQ(catalogue.size(), invocations.size());
    ASSERT_GT(catalogue.size(), 0u);

    for (size_t i = 0; i < catalogue.size(); ++i) {
        const TMembreCatalogueNET& ligne = catalogue[i];
        const TInvocationCatalogueNET& invocation = invocations[i];
        SCOPED_TRACE((ligne.Classe + QLatin1Char('.') + ligne.Nom + QLatin1Char(' ') + NomGenreMembreNET(ligne.Genre)).toStdString());
        ASSERT_EQ(ligne.Classe, QLatin1String(invocation.Classe));
        ASSERT_EQ(ligne.Nom, QLatin1String(invocation.Nom));
        ASSERT_EQ(ligne.Genre, invocation.Genre);

        const bool repond = ligne.Genre == TGenreMembreNET::Methode || ligne.Genre == TGenreMembreNET::LecturePropriete;
        pont->Reponses.clear();
        if (repond)
            pont->Reponses.push_back(ReponseDuTypeNET(*pont, ligne.Resultat));
        TAppelCatalogueNET appel{*pont, pont, {}};
        invocation.Appeler(appel);

        const auto appels = pont->Appels(OperationDuGenreNET(ligne.Genre));
        ASSERT_EQ(appels.size(), 1u);
        const TAppelEnregistreNET& a = appels.front();
        EXPECT_EQ(a.Membre, ligne.NomDistant);
        EXPECT_EQ(NomsTagsNET(a.Arguments), NomsTagsNET(ligne.Parametres));
        EXPECT_EQ(a.Arguments, appel.Attendus);
        EXPECT_EQ(a.Code, ligne.Code);
        EXPECT_TRUE(pont->Reponses.empty()) << "the answer was not asked for";
        // The proxies of the call (the object, its arguments, its result) are freed by now.
        EXPECT_TRUE(pont->Objets.empty());
        EXPECT_EQ(pont->DestructionsInconnues, 0);
    }
    EXPECT_EQ(TLienNET::NombreLiensVivants(), 0);
}

TEST(CatalogueKWEOxaClientCOM, NomsDistantsDesNomsReserves)
{
    std::map<QString, QString> distants;
    for (const auto& l : CatalogueKWEOxaClientCOM())
        distants[l.Classe + QLatin1Char('.') + l.Nom] = l.NomDistant;
    EXPECT_EQ(distants[QStringLiteral("KWETul.exportsNET")], QStringLiteral("exports"));
    EXPECT_EQ(distants[QStringLiteral("StringArray.SetMethod")], QStringLiteral("Set"));
    EXPECT_EQ(distants[QStringLiteral("Int64Array.SetMethod")], QStringLiteral("Set"));
    EXPECT_EQ(distants[QStringLiteral("KWETul.OnEventStatutExport")], QStringLiteral("EventStatutExport"));
    EXPECT_EQ(distants[QStringLiteral("KWEConnexion.Create")], QStringLiteral("KWEOxaClientCOM.Connexion.KWEConnexion"));
    // Every other member keeps its remote name.
    for (const auto& l : CatalogueKWEOxaClientCOM()) {
        if (l.Genre != TGenreMembreNET::Constructeur && l.Genre != TGenreMembreNET::Evenement && !l.Nom.endsWith(QLatin1String("NET"))
            && l.Nom != QLatin1String("SetMethod")) {
            EXPECT_EQ(l.Nom, l.NomDistant) << l.Classe.toStdString();
        }
    }
}

TEST(CatalogueKWEOxaClientCOM, UnCodeParListeDeTypes)
{
    std::map<QStringList, std::set<qint32>> codesParListe;
    std::map<qint32, std::set<QStringList>> listesParCode;
    for (const auto& l : CatalogueKWEOxaClientCOM()) {
        if (l.Genre != TGenreMembreNET::Methode && l.Genre != TGenreMembreNET::Constructeur)
            continue;
        codesParListe[l.TypesParametres].insert(l.Code);
        listesParCode[l.Code].insert(l.TypesParametres);
    }
    for (const auto& [liste, codes] : codesParListe) {
        EXPECT_EQ(codes.size(), 1u) << liste.join(QLatin1Char(',')).toStdString();
    }
    for (const auto& [code, listes] : listesParCode) {
        EXPECT_EQ(listes.size(), 1u) << code;
    }

    const auto code = [&](const QStringList& l) { return *codesParListe.at(l).begin(); };
    EXPECT_EQ(code({}), 0);
    EXPECT_EQ(code({QStringLiteral("String")}), 1948756573);
    EXPECT_EQ(code({QStringLiteral("String"), QStringLiteral("String")}), 421450877);
    EXPECT_NE(code({QStringLiteral("CodeProduit"), QStringLiteral("String")}),
              code({QStringLiteral("Int32"), QStringLiteral("String")}));
}

TEST(CatalogueKWEOxaClientCOM, ParametresNommesDansLOrdreDuFil)
{
    std::map<QString, QStringList> noms;
    for (const auto& l : CatalogueKWEOxaClientCOM()) {
        EXPECT_EQ(l.NomsParametres.size(), static_cast<qsizetype>(l.Parametres.size())) << l.Nom.toStdString();
        EXPECT_EQ(l.TypesParametres.size(), static_cast<qsizetype>(l.Parametres.size())) << l.Nom.toStdString();
        noms[l.Classe + QLatin1Char('.') + l.Nom] = l.NomsParametres;
    }
    EXPECT_EQ(noms[QStringLiteral("KWEConnexion.Connect")],
              (QStringList{u"aPsUser"_qs, u"aPsPass"_qs, u"aPsServeur"_qs, u"aPsBase"_qs}));
    EXPECT_EQ(noms[QStringLiteral("KWEERP.CrypterChaineConnexion")],
              (QStringList{u"aLogin"_qs, u"aMotDePasse"_qs, u"aServeur"_qs, u"aBDD"_qs, u"aCodeDossier"_qs}));
    EXPECT_EQ(noms[QStringLiteral("KWETul.EcrituresComptablesExport")],
              (QStringList{u"aRepDestination"_qs, u"aDateHeureDebut"_qs, u"aDateHeureFin"_qs, u"aAvecpiecejointe"_qs}));
    EXPECT_EQ(noms[QStringLiteral("KWEConnexion.setParametre")], (QStringList{u"aCodeproduit"_qs, u"aEntree"_qs, u"aValeur"_qs}));
}
