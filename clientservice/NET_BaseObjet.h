// The proxy mechanism of the client service: the base of every proxy (its link to the remote
// object), the value types a catalogue member is declared with, and how a proxy writes its
// arguments and reads its results through the bridge (PontNET()).
//
// Ownership: a proxy owns one share of the link to its remote object. A remote object the bridge
// hands out twice (or that the program made and then receives back) maps to one shared link, so
// the remote object is released once, when its last proxy is freed.
#pragma once
#include "platform/pont/PontNET.h"
#include "platform/rtl/Currency.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// The component's product enumeration: ordinals 1 to 12, carried with their own tag.
enum class TCodeProduitNET : qint32 {};

class TCTBaseObject;

// The link to one remote object: the bridge that made or handed it out, and its handle. Its
// destruction releases the remote object.
class TLienNET {
public:
    TLienNET(std::shared_ptr<IPontNET> Pont, THandleNET Handle);
    ~TLienNET();
    TLienNET(const TLienNET&) = delete;
    TLienNET& operator=(const TLienNET&) = delete;
    THandleNET Handle() const { return FHandle; }
    IPontNET& Pont() const { return *FPont; }
    const std::shared_ptr<IPontNET>& PontPartage() const { return FPont; }

    // The link of that remote object: the one a living proxy already shares, else a new one.
    static std::shared_ptr<TLienNET> Obtenir(const std::shared_ptr<IPontNET>& Pont, THandleNET Handle);
    // How many remote objects the program holds links to (for checks after use).
    static int NombreLiensVivants();

private:
    std::shared_ptr<IPontNET> FPont;
    THandleNET FHandle;
};

// The bridge the proxies call; a link failure carrying "(sandbox)" when none is installed.
std::shared_ptr<IPontNET> PontNETActif();

// Base of every proxy: its link to the remote object and whether its constructor completed.
// Freeing a constructed or received proxy drops its share of the link.
class TCTBaseObject {
public:
    static constexpr TTypeValeurNET KTagNET = TTypeValeurNET::Objet;

    virtual ~TCTBaseObject();
    TCTBaseObject(const TCTBaseObject&) = delete;
    TCTBaseObject& operator=(const TCTBaseObject&) = delete;

    // The remote type name ("KWEOxaClientCOM.Connexion.KWEConnexion").
    static QString NomTypeNETClasse() { return QStringLiteral("System.Object"); }
    virtual QString NomTypeNET() const { return NomTypeNETClasse(); }
    // Delivery of a remote event; the base has none to deliver.
    virtual void CTFireEvent(int aEventID, const TArgumentsNET& aParams);

    THandleNET Handle() const { return FLien ? FLien->Handle() : 0; }
    bool EstConstruit() const { return FConstruit; }
    // The bridge this proxy's remote object lives on.
    std::shared_ptr<IPontNET> PontObjet() const;

protected:
    // Proxies are made by their Create constructors or by the reader of an object result.
    TCTBaseObject() = default;
    template <class T>
    friend std::unique_ptr<T> LireObjetNET(const std::shared_ptr<IPontNET>&, const TValeurNET&, const QString&);
    // Binds the proxy to its link.
    void Lier(std::shared_ptr<TLienNET> Lien, bool Construit);
    // Construction: the remote object of that type, made with those arguments and code.
    void Construire(const QString& NomType, const TArgumentsNET& Arguments, qint32 Code);
    TValeurNET AppelerNET(const QString& Methode, const TArgumentsNET& Arguments, qint32 Code) const;
    TValeurNET LirePropNET(const QString& Propriete) const;
    void EcrirePropNET(const QString& Propriete, const TValeurNET& Valeur) const;
    void DefinirEvenementNET(const QString& Evenement, int Index) const;
    // The remote object of this proxy; a link failure when the proxy has none.
    THandleNET HandleExige() const;

private:
    std::shared_ptr<TLienNET> FLien;
    bool FConstruit = false;
};

// A remote object of a type the program has no proxy class for (the sender of an event).
class TObjetNET final : public TCTBaseObject {
    template <class T>
    friend std::unique_ptr<T> LireObjetNET(const std::shared_ptr<IPontNET>&, const TValeurNET&, const QString&);
    TObjetNET() = default;
};

// The readers of a result of each declared type. A null String raises EPontNET(ChaineNulle), a
// value of another tag EPontNET(TypeIncompatible); Contexte names the member in the message.
QString LireChaineNET(const TValeurNET& Valeur, const QString& Contexte);
bool LireBooleenNET(const TValeurNET& Valeur, const QString& Contexte);
qint32 LireEntier32NET(const TValeurNET& Valeur, const QString& Contexte);
qint64 LireEntier64NET(const TValeurNET& Valeur, const QString& Contexte);
double LireDoubleNET(const TValeurNET& Valeur, const QString& Contexte);
long double LireDecimalNET(const TValeurNET& Valeur, const QString& Contexte);
// The exact text of an amount as a Decimal travels: sign, units, "." and four decimals.
QString TexteDecimalNET(Currency Valeur);
// The handle of an object reference of the tag expected (0 for null); mismatch otherwise.
THandleNET LireReferenceNET(const TValeurNET& Valeur, TTypeValeurNET Attendu, const QString& Contexte);
[[noreturn]] void LeverTypeIncompatibleNET(const QString& Attendu, const TValeurNET& Valeur, const QString& Contexte);

// An object result: none for a null reference, else a proxy sharing the link of that remote
// object (one link per remote object, however often it is received).
template <class T>
std::unique_ptr<T> LireObjetNET(const std::shared_ptr<IPontNET>& Pont, const TValeurNET& Valeur, const QString& Contexte)
{
    const THandleNET h = LireReferenceNET(Valeur, T::KTagNET, Contexte);
    if (h == 0)
        return nullptr;
    std::unique_ptr<T> objet(new T());
    objet->Lier(TLienNET::Obtenir(Pont, h), false);
    return objet;
}

// Declared value types of the catalogue. Each gives the program-side parameter and result types,
// its writer and its reader, and the name that enters the signature code.
struct NETRien {
    static constexpr std::string_view Nom = "Void";
    static constexpr TTypeValeurNET Tag = TTypeValeurNET::Null;
    using Resultat = void;
    // A method without result reads nothing.
    static void Lire(const std::shared_ptr<IPontNET>&, const TValeurNET&, const QString&) {}
};
struct NETString {
    static constexpr std::string_view Nom = "String";
    static constexpr TTypeValeurNET Tag = TTypeValeurNET::String;
    using Parametre = const QString&;
    using Resultat = QString;
    // An empty text goes as the empty string, never as the null string (which the service could
    // keep, and a later read of it would raise).
    static TValeurNET Ecrire(const QString& v) { return TValeurNET::Chaine(v.isNull() ? QString(QLatin1String("")) : v); }
    static QString Lire(const std::shared_ptr<IPontNET>&, const TValeurNET& v, const QString& c) { return LireChaineNET(v, c); }
};
struct NETBoolean {
    static constexpr std::string_view Nom = "Boolean";
    static constexpr TTypeValeurNET Tag = TTypeValeurNET::Boolean;
    using Parametre = bool;
    using Resultat = bool;
    static TValeurNET Ecrire(bool v) { return TValeurNET::Booleen_(v); }
    static bool Lire(const std::shared_ptr<IPontNET>&, const TValeurNET& v, const QString& c) { return LireBooleenNET(v, c); }
};
struct NETInteger {
    static constexpr std::string_view Nom = "Int32";
    static constexpr TTypeValeurNET Tag = TTypeValeurNET::Integer;
    using Parametre = qint32;
    using Resultat = qint32;
    static TValeurNET Ecrire(qint32 v) { return TValeurNET::Entier32(v); }
    static qint32 Lire(const std::shared_ptr<IPontNET>&, const TValeurNET& v, const QString& c) { return LireEntier32NET(v, c); }
};
struct NETInt64 {
    static constexpr std::string_view Nom = "Int64";
    static constexpr TTypeValeurNET Tag = TTypeValeurNET::Int64;
    using Parametre = qint64;
    using Resultat = qint64;
    static TValeurNET Ecrire(qint64 v) { return TValeurNET::Entier64(v); }
    static qint64 Lire(const std::shared_ptr<IPontNET>&, const TValeurNET& v, const QString& c) { return LireEntier64NET(v, c); }
};
struct NETDouble {
    static constexpr std::string_view Nom = "Double";
    static constexpr TTypeValeurNET Tag = TTypeValeurNET::Double;
    using Parametre = double;
    using Resultat = double;
    static TValeurNET Ecrire(double v) { return TValeurNET::Double(v); }
    static double Lire(const std::shared_ptr<IPontNET>&, const TValeurNET& v, const QString& c) { return LireDoubleNET(v, c); }
};
struct NETDecimal {
    static constexpr std::string_view Nom = "Decimal";
    static constexpr TTypeValeurNET Tag = TTypeValeurNET::Decimal;
    // Written from an amount, exactly: its text with four decimals ("-12.5000").
    using Parametre = Currency;
    static TValeurNET Ecrire(Currency v) { return TValeurNET::Decimal(TexteDecimalNET(v)); }
    using Resultat = long double;
    static long double Lire(const std::shared_ptr<IPontNET>&, const TValeurNET& v, const QString& c) { return LireDecimalNET(v, c); }
};
struct NETProduit {
    static constexpr std::string_view Nom = "CodeProduit";
    static constexpr TTypeValeurNET Tag = TTypeValeurNET::CodeProduit;
    using Parametre = TCodeProduitNET;
    using Resultat = TCodeProduitNET;
    static TValeurNET Ecrire(TCodeProduitNET v) { return TValeurNET::CodeProduit(static_cast<qint32>(v)); }
};

// The class name of a proxy class, known before the class is complete (declared with the class).
template <class T>
struct TNomClasseNET;

// A proxy class as a declared type: passed as a pointer to the caller's proxy (none: null), the
// caller keeps it; received as a proxy the caller owns.
template <class T>
struct TTypeNET {
    static constexpr std::string_view Nom = TNomClasseNET<T>::Nom;
    using Parametre = const T*;
    using Resultat = std::unique_ptr<T>;
    static TValeurNET Ecrire(const T* v)
    {
        return v ? TValeurNET::Reference(v->Handle(), T::KTagNET) : TValeurNET::Nulle();
    }
    static std::unique_ptr<T> Lire(const std::shared_ptr<IPontNET>& p, const TValeurNET& v, const QString& c)
    {
        return LireObjetNET<T>(p, v, c);
    }
};
template <> struct TTypeNET<NETRien> : NETRien {};
template <> struct TTypeNET<NETString> : NETString {};
template <> struct TTypeNET<NETBoolean> : NETBoolean {};
template <> struct TTypeNET<NETInteger> : NETInteger {};
template <> struct TTypeNET<NETInt64> : NETInt64 {};
template <> struct TTypeNET<NETDouble> : NETDouble {};
template <> struct TTypeNET<NETDecimal> : NETDecimal {};
template <> struct TTypeNET<NETProduit> : NETProduit {};

// The tag a declared type crosses the bridge with.
template <class T>
constexpr TTypeValeurNET TagNET()
{
    if constexpr (requires { TTypeNET<T>::Tag; })
        return TTypeNET<T>::Tag;
    else
        return T::KTagNET;
}

// The signature code of a list of declared types: 0 without arguments, the two codes the bridge
// is known to give for one and for two Strings, and for any other list a code of ours derived
// from the type names (so equal lists carry equal codes, and a product code is no Int32).
constexpr qint32 KCodeUneChaineNET = 1948756573;
constexpr qint32 KCodeDeuxChainesNET = 421450877;
constexpr qint32 CodeSignatureNET(std::initializer_list<std::string_view> Types)
{
    if (Types.size() == 0)
        return 0;
    if (Types.size() == 1 && *Types.begin() == std::string_view("String"))
        return KCodeUneChaineNET;
    if (Types.size() == 2 && *Types.begin() == std::string_view("String")
        && *(Types.begin() + 1) == std::string_view("String"))
        return KCodeDeuxChainesNET;
    std::uint32_t h = 2166136261u;
    for (std::string_view t : Types) {
        for (char c : t) {
            h ^= static_cast<unsigned char>(c);
            h *= 16777619u;
        }
        h ^= static_cast<unsigned char>('|');
        h *= 16777619u;
    }
    return static_cast<qint32>((h & 0x7FFFFFFFu) | 1u);
}
template <class... T>
constexpr qint32 CodeSignatureTypesNET()
{
    return CodeSignatureNET({TTypeNET<T>::Nom...});
}

// The event-argument wrapper: holds the proxy of one event argument and frees it with itself.
class TEventParam {
public:
    explicit TEventParam(std::unique_ptr<TCTBaseObject> Objet) : FObjet(std::move(Objet)) {}
    TCTBaseObject* Objet() const { return FObjet.get(); }
    template <class T>
    T* ObjetComme() const { return dynamic_cast<T*>(FObjet.get()); }

private:
    std::unique_ptr<TCTBaseObject> FObjet;
};

// Reads a counted list: asks the count, then each position from 0 to count minus 1 in increasing
// order (no position at all for a count of 0 or less).
template <class TCompte, class TElement>
auto LireListeCompteeNET(TCompte&& Compte, TElement&& Element)
{
    using TResultat = decltype(Element(0));
    std::vector<TResultat> liste;
    const qint32 n = Compte();
    for (qint32 i = 0; i < n; ++i)
        liste.push_back(Element(i));
    return liste;
}
