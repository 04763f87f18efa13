/*
 * Plays the remote side of the bridge in memory, so that tests can check what the proxies send and
 * choose what they receive. Each bridge operation is written to Journal first; method calls and
 * property reads then take their result from the single queue Reponses. Objets holds the live
 * handles, filled on creation and emptied on destruction. Events placed in EvenementsAEmettre are
 * delivered to the registered receiver during the next method call.
 */
#include "tests/clientservice/PontEnregistreurNET.h"

#include <ostream>
#include <utility>

// Handles only increase and are never reused, so a released one cannot be mistaken for a newer
// object. Nothing is journalled here; ObjectCreate adds its own entry.
THandleNET TPontEnregistreurNET::NouvelObjet(const QString& Type)
{
    const THandleNET h = FProchainHandle++;
    Objets[h] = Type;
    return h;
}

TValeurNET TPontEnregistreurNET::NouvelleReference(TTypeValeurNET Tag)
{
    return TValeurNET::Reference(NouvelObjet(NomTypeValeurNET(Tag)), Tag);
}

std::vector<TAppelEnregistreNET> TPontEnregistreurNET::Appels(const QString& Operation) const
{
    std::vector<TAppelEnregistreNET> appels;
    for (const auto& a : Journal)
        if (a.Operation == Operation)
            appels.push_back(a);
    return appels;
}

// Counts requests, not successes: a destruction that was refused or aimed at an unknown handle is
// included, since ObjectDestroy records before it acts.
int TPontEnregistreurNET::NombreDestructions(THandleNET Objet) const
{
    int n = 0;
    for (const auto& a : Journal)
        n += a.Operation == QLatin1String("ObjectDestroy") && a.Objet == Objet ? 1 : 0;
    return n;
}

TValeurNET TPontEnregistreurNET::ReponseSuivante()
{
    // An exhausted queue answers with a null value, so tests need to queue only the replies they
    // care about.
    if (Reponses.empty())
        return TValeurNET::Nulle();
    TValeurNET v = Reponses.front();
    Reponses.pop_front();
    return v;
}

THandleNET TPontEnregistreurNET::ObjectCreate(const QString& NomType, const TArgumentsNET& Arguments, qint32 Code)
{
    const THandleNET h = NouvelObjet(NomType);
    Journal.push_back({QStringLiteral("ObjectCreate"), h, NomType, Code, Arguments});
    return h;
}

TValeurNET TPontEnregistreurNET::MethodCall(THandleNET Objet, const QString& Methode, const TArgumentsNET& Arguments,
                                            qint32 Code)
{
    Journal.push_back({QStringLiteral("MethodCall"), Objet, Methode, Code, Arguments});
    // Taken before the events are delivered, so calls made by a handler consume the replies that
    // follow this one.
    const TValeurNET reponse = ReponseSuivante();
    // Empties the queue before delivery; otherwise a call made inside a handler would send the
    // same events again. If a handler throws, the remaining events and the reply are dropped.
    const std::vector<TEvenementNET> evenements = std::exchange(EvenementsAEmettre, {});
    for (const auto& e : evenements) {
        if (!FReceveur)
            throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Unassigned event"));
        FReceveur(e);
    }
    return reponse;
}

// Shares its queue with MethodCall, so replies must be queued in the order in which calls and
// reads happen.
TValeurNET TPontEnregistreurNET::GetPropValue(THandleNET Objet, const QString& Propriete)
{
    Journal.push_back({QStringLiteral("GetPropValue"), Objet, Propriete, 0, {}});
    return ReponseSuivante();
}

void TPontEnregistreurNET::SetPropValue(THandleNET Objet, const QString& Propriete, const TValeurNET& Valeur)
{
    Journal.push_back({QStringLiteral("SetPropValue"), Objet, Propriete, 0, {Valeur}});
}

void TPontEnregistreurNET::SetEvent(THandleNET Objet, const QString& Evenement, int Index)
{
    // The event index is kept in the Code field of the entry.
    Journal.push_back({QStringLiteral("SetEvent"), Objet, Evenement, Index, {}});
}

void TPontEnregistreurNET::ObjectDestroy(THandleNET Objet)
{
    Journal.push_back({QStringLiteral("ObjectDestroy"), Objet, QString(), 0, {}});
    // A simulated loss of the link: the request is already recorded, but the object stays in
    // Objets.
    if (RefuserDestruction)
        throw EPontNET(EPontNET::TGenre::Liaison, QStringLiteral("Liaison perdue (sandbox)"));
    // Nothing erased means a handle never issued or already released, so a double release shows up
    // in this counter.
    if (Objets.erase(Objet) == 0)
        ++DestructionsInconnues;
}

void TPontEnregistreurNET::CheckVersion(const QString& Unite, const QString& VersionDemandee)
{
    // No object is involved, hence handle 0; the requested version is kept as the argument, even
    // when the check then fails.
    Journal.push_back({QStringLiteral("CheckVersion"), 0, Unite, 0, {TValeurNET::Chaine(VersionDemandee)}});
    if (VersionDemandee != Version)
        throw EPontNET(EPontNET::TGenre::Version,
                       QStringLiteral("Version du pont %1, %2 demandée pour %3").arg(Version, VersionDemandee, Unite));
}

void TPontEnregistreurNET::DefinirReceveurEvenements(std::function<void(const TEvenementNET&)> Receveur)
{
    FReceveur = std::move(Receveur);
}

// GoogleTest calls this to show a value in failure messages: the type name, then the field that
// this type uses. An integer 40 ends in "(40)", objects and arrays show their handle after "#",
// and a null value shows its type name alone.
void PrintTo(const TValeurNET& Valeur, std::ostream* os)
{
    *os << NomTypeValeurNET(Valeur.Type).toStdString();
    switch (Valeur.Type) {
    case TTypeValeurNET::String:
    case TTypeValeurNET::Decimal: *os << "(\"" << Valeur.Texte.toStdString() << "\")"; break;
    case TTypeValeurNET::Boolean: *os << (Valeur.Booleen ? "(true)" : "(false)"); break;
    case TTypeValeurNET::Integer:
    case TTypeValeurNET::Int64:
    case TTypeValeurNET::CodeProduit: *os << '(' << Valeur.Entier << ')'; break;
    case TTypeValeurNET::Double: *os << '(' << Valeur.Reel << ')'; break;
    case TTypeValeurNET::Objet:
    case TTypeValeurNET::StringArray:
    case TTypeValeurNET::Int64Array: *os << "(#" << Valeur.Objet << ')'; break;
    case TTypeValeurNET::Null: break;
    }
}
