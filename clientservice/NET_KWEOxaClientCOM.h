// The proxies of the client service's remote classes (unit NET.KWEOxaClientCOM): one class per
// remote class of NET_KWEOxaClientCOM_Catalogue.h, generated from its rows. A proxy offers the
// remote constructors as static Create(...) returning the proxy the caller owns, each remote
// method under its name, each property as a reader Nom() and, when writable, a writer Nom(value).
// Every call is one synchronous call through the bridge (NET_BaseObjet.h); the proxies add no
// logic. Object results are proxies the caller owns (none: nullptr); object arguments stay the
// caller's.
//
// The start-up registration checks the bridge's version and declares the service's endpoint.
#pragma once
#include "clientservice/NET_BaseObjet.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// Any remote object (the argument of Equals, the sender of an event, a remote type).
template <>
struct TNomClasseNET<TObjetNET> {
    static constexpr std::string_view Nom = "Object";
};
template <>
struct TNomClasseNET<TCTBaseObject> {
    static constexpr std::string_view Nom = "Object";
};

// Bases of the array proxies: their references carry the array tags.
class TCTBaseStringArray : public TCTBaseObject {
public:
    static constexpr TTypeValeurNET KTagNET = TTypeValeurNET::StringArray;

protected:
    TCTBaseStringArray() = default;
};
class TCTBaseInt64Array : public TCTBaseObject {
public:
    static constexpr TTypeValeurNET KTagNET = TTypeValeurNET::Int64Array;

protected:
    TCTBaseInt64Array() = default;
};

// The handler of the link service's export-progress event: the sender and the statutExport, each
// in a wrapper freed (with its proxy) when the handler returns; a handler keeps neither.
using KWETul_MyEventWithArgsHandler = std::function<void(TEventParam& aSender, TEventParam& aE)>;

// Base of KWETul: its event handler and the delivery of its one remote event.
class TKWETulEvenement : public TCTBaseObject {
public:
    ~TKWETulEvenement() override;
    // Registers "EventStatutExport" with index 0 with the bridge, then keeps the handler.
    void OnEventStatutExport(KWETul_MyEventWithArgsHandler Handler);
    // Index other than 0: "Invalid Event Index"; no handler: "Unassigned event"; otherwise the
    // handler is called with the sender and the statutExport read from aParams.
    void CTFireEvent(int aEventID, const TArgumentsNET& aParams) override;

private:
    KWETul_MyEventWithArgsHandler FOnEventStatutExport;
};

// Argument lists of the generated members, from (declared type, name) pairs (up to five).
#define KWE_NET_DECL(T, N) TTypeNET<T>::Parametre N
#define KWE_NET_ECRIRE(T, N) TTypeNET<T>::Ecrire(N)
#define KWE_NET_TYPE(T, N) T
#define KWE_NET_NOM(T, N) #N
#define KWE_NET_CHOIX(_1, _2, _3, _4, _5, N, ...) N
#define KWE_NET_1(F, P1) F P1
#define KWE_NET_2(F, P1, P2) F P1, F P2
#define KWE_NET_3(F, P1, P2, P3) F P1, F P2, F P3
#define KWE_NET_4(F, P1, P2, P3, P4) F P1, F P2, F P3, F P4
#define KWE_NET_5(F, P1, P2, P3, P4, P5) F P1, F P2, F P3, F P4, F P5
// F applied to each pair, separated by commas (nothing for no pair).
#define KWE_NET_CHAQUE(F, ...)                                                                 \
    __VA_OPT__(KWE_NET_CHOIX(__VA_ARGS__, KWE_NET_5, KWE_NET_4, KWE_NET_3, KWE_NET_2,          \
                             KWE_NET_1)(F, __VA_ARGS__))
#define KWE_NET_PARAMS(...) KWE_NET_CHAQUE(KWE_NET_DECL, __VA_ARGS__)
#define KWE_NET_ARGS(...) KWE_NET_CHAQUE(KWE_NET_ECRIRE, __VA_ARGS__)
#define KWE_NET_TYPES(...) KWE_NET_CHAQUE(KWE_NET_TYPE, __VA_ARGS__)
#define KWE_NET_NOMS(...) KWE_NET_CHAQUE(KWE_NET_NOM, __VA_ARGS__)

// First pass: the class names.
#define KWE_CLASSE(C, NomType, Base)                                                           \
    class C;                                                                                   \
    template <>                                                                                \
    struct TNomClasseNET<C> {                                                                  \
        static constexpr std::string_view Nom = #C;                                            \
    };
#include "clientservice/NET_KWEOxaClientCOM_Parcours.h"

// Second pass: the classes and their members.
#define KWE_CLASSE(C, NomType, Base)                                                           \
    class C : public Base {                                                                    \
        template <class T>                                                                     \
        friend std::unique_ptr<T> LireObjetNET(const std::shared_ptr<IPontNET>&, const TValeurNET&, \
                                               const QString&);                                \
        C() = default;                                                                         \
                                                                                               \
    public:                                                                                    \
        static QString NomTypeNETClasse() { return QStringLiteral(NomType); }                  \
        QString NomTypeNET() const override { return NomTypeNETClasse(); }
#define KWE_FIN(C)                                                                             \
    }                                                                                          \
    ;
#define KWE_CONSTRUCTEUR(C, ...) static std::unique_ptr<C> Create(KWE_NET_PARAMS(__VA_ARGS__));
#define KWE_METHODE(C, Nom, Distant, R, ...) TTypeNET<R>::Resultat Nom(KWE_NET_PARAMS(__VA_ARGS__));
#define KWE_LECTURE(C, Nom, Distant, T) TTypeNET<T>::Resultat Nom();
#define KWE_LECTURE_ECRITURE(C, Nom, Distant, T)                                               \
    TTypeNET<T>::Resultat Nom();                                                               \
    void Nom(TTypeNET<T>::Parametre Valeur);
#define KWE_ECRITURE(C, Nom, Distant, T) void Nom(TTypeNET<T>::Parametre Valeur);
#include "clientservice/NET_KWEOxaClientCOM_Parcours.h"

// The catalogue as data: one row per member, parameter tags in wire order, result tag and the
// signature code the call carries (0 for property accesses, which carry none).
enum class TGenreMembreNET { Constructeur, Methode, LecturePropriete, EcriturePropriete, Evenement };
QString NomGenreMembreNET(TGenreMembreNET Genre);

struct TMembreCatalogueNET {
    QString Classe;
    TGenreMembreNET Genre = TGenreMembreNET::Methode;
    QString Nom;        // the program's name (typeNET, SetMethod, Create)
    QString NomDistant; // the remote name ("type", "Set"; the remote type name for a constructor)
    std::vector<TTypeValeurNET> Parametres;
    QStringList TypesParametres; // declared types ("String", "CodeProduit", "KWEConnexion"...)
    QStringList NomsParametres;  // their names (aPsUser, aPsPass...)
    TTypeValeurNET Resultat = TTypeValeurNET::Null;
    qint32 Code = 0;
};
const std::vector<TMembreCatalogueNET>& CatalogueKWEOxaClientCOM();

// The start-up registration: checks that the bridge is of the generator version the proxies were
// made for, then declares the client service found under the executable's folder. A bridge of
// another version (or none) stops the start-up through the exit hook; returns whether start-up
// may go on.
extern const QString KUniteKWEOxaClientCOM;           // "NET.KWEOxaClientCOM"
extern const QString KVersionGenerateurKWEOxaClientCOM; // "2.0.31"
bool InitialiserUniteKWEOxaClientCOM();
