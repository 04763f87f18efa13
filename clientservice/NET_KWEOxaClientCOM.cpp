/*
 * Generates the proxy members and a descriptive catalogue from one member list, by including that
 * list twice under different macro definitions. A generated call writes its arguments, goes
 * through the proxy's bridge and converts the result with the declared type's reader. Remote
 * events take the reverse path: the bridge's receiver finds the proxy by bridge and handle, and
 * CTFireEvent calls the handler. The rest picks the bridge, either at start-up in
 * InitialiserUniteKWEOxaClientCOM or in PontNETActif when a call finds none installed, and checks
 * the service's version.
 */
#include "clientservice/NET_KWEOxaClientCOM.h"

#include "common/U_Programme.h"
#include "common/U_UtilsGestionGeneral.h"
#include "core/U_KWELog.h"
#include "platform/pont/PontNET_Http.h"

#include <map>
#include <utility>

const QString KUniteKWEOxaClientCOM = QStringLiteral("NET.KWEOxaClientCOM");
const QString KVersionGenerateurKWEOxaClientCOM = QStringLiteral("2.0.31");

// Third pass: the members, each one call through the bridge.
#define KWE_CONSTRUCTEUR(C, ...)                                                               \
    std::unique_ptr<C> C::Create(KWE_NET_PARAMS(__VA_ARGS__))                                  \
    {                                                                                          \
        std::unique_ptr<C> objet(new C());                                                     \
        objet->Construire(NomTypeNETClasse(), TArgumentsNET{KWE_NET_ARGS(__VA_ARGS__)},        \
                          CodeSignatureTypesNET<KWE_NET_TYPES(__VA_ARGS__)>());                               \
        return objet;                                                                          \
    }
// The declared result type selects the reader. For NETRien it returns void, which C++ allows in a
// return statement, so methods without result need no macro of their own. PontObjet() is passed so
// that a returned object is linked to the same bridge as this proxy. The last argument names the
// member in error messages, as class, point and remote name.
#define KWE_METHODE(C, Nom, Distant, R, ...)                                                   \
    TTypeNET<R>::Resultat C::Nom(KWE_NET_PARAMS(__VA_ARGS__))                                  \
    {                                                                                          \
        const TValeurNET resultat = AppelerNET(QStringLiteral(Distant),                        \
                                               TArgumentsNET{KWE_NET_ARGS(__VA_ARGS__)},       \
                                               CodeSignatureTypesNET<KWE_NET_TYPES(__VA_ARGS__)>());          \
        return TTypeNET<R>::Lire(PontObjet(), resultat, QStringLiteral(#C "." Distant));       \
    }
// Properties go without arguments or signature code. A null String raises ChaineNulle, so the
// getter of a text can throw.
#define KWE_LECTURE(C, Nom, Distant, T)                                                        \
    TTypeNET<T>::Resultat C::Nom()                                                             \
    {                                                                                          \
        const TValeurNET valeur = LirePropNET(QStringLiteral(Distant));                        \
        return TTypeNET<T>::Lire(PontObjet(), valeur, QStringLiteral(#C "." Distant));         \
    }
#define KWE_LECTURE_ECRITURE(C, Nom, Distant, T)                                               \
    KWE_LECTURE(C, Nom, Distant, T)                                                            \
    void C::Nom(TTypeNET<T>::Parametre Valeur)                                                 \
    {                                                                                          \
        EcrirePropNET(QStringLiteral(Distant), TTypeNET<T>::Ecrire(Valeur));                   \
    }
// This pass defines no KWE_EVENEMENT; the event setter is written by hand below and also registers
// the proxy for delivery.
#define KWE_ECRITURE(C, Nom, Distant, T)                                                       \
    void C::Nom(TTypeNET<T>::Parametre Valeur)                                                 \
    {                                                                                          \
        EcrirePropNET(QStringLiteral(Distant), TTypeNET<T>::Ecrire(Valeur));                   \
    }
#include "clientservice/NET_KWEOxaClientCOM_Parcours.h"

QString NomGenreMembreNET(TGenreMembreNET Genre)
{
    switch (Genre) {
    case TGenreMembreNET::Constructeur: return QStringLiteral("Constructeur");
    case TGenreMembreNET::Methode: return QStringLiteral("Methode");
    case TGenreMembreNET::LecturePropriete: return QStringLiteral("LecturePropriete");
    case TGenreMembreNET::EcriturePropriete: return QStringLiteral("EcriturePropriete");
    case TGenreMembreNET::Evenement: return QStringLiteral("Evenement");
    }
    return QStringLiteral("?");
}

namespace {
template <class... T>
TMembreCatalogueNET LigneCatalogueKWEOxaClientCOM(const char* Classe, TGenreMembreNET Genre, const char* Nom,
                                                  const QString& Distant, TTypeValeurNET Resultat, qint32 Code,
                                                  const QStringList& Noms = {})
{
    TMembreCatalogueNET ligne;
    ligne.Classe = QString::fromLatin1(Classe);
    ligne.Genre = Genre;
    ligne.Nom = QString::fromLatin1(Nom);
    ligne.NomDistant = Distant;
    ligne.Parametres = {TagNET<T>()...};
    // Expanded from the same pack as the tags above, so index i means the same parameter in both
    // lists. The length is passed because a string_view need not end with a zero.
    ligne.TypesParametres = QStringList{QString::fromLatin1(TTypeNET<T>::Nom.data(), TTypeNET<T>::Nom.size())...};
    ligne.NomsParametres = Noms;
    ligne.Resultat = Resultat;
    ligne.Code = Code;
    return ligne;
}
} // namespace

const std::vector<TMembreCatalogueNET>& CatalogueKWEOxaClientCOM()
{
    // The lambda runs once, on the first call; later calls return the same vector, so references
    // into it stay valid until exit.
    static const std::vector<TMembreCatalogueNET> catalogue = [] {
        std::vector<TMembreCatalogueNET> lignes;
#define KWE_CONSTRUCTEUR(C, ...)                                                               \
    lignes.push_back(LigneCatalogueKWEOxaClientCOM<KWE_NET_TYPES(__VA_ARGS__)>(#C, TGenreMembreNET::Constructeur, "Create", \
                                                                C::NomTypeNETClasse(), TagNET<C>(),          \
                                                                CodeSignatureTypesNET<KWE_NET_TYPES(__VA_ARGS__)>(), \
                                                                QStringList{KWE_NET_NOMS(__VA_ARGS__)}));
#define KWE_METHODE(C, Nom, Distant, R, ...)                                                   \
    lignes.push_back(LigneCatalogueKWEOxaClientCOM<KWE_NET_TYPES(__VA_ARGS__)>(#C, TGenreMembreNET::Methode, #Nom, \
                                                                QStringLiteral(Distant), TagNET<R>(),        \
                                                                CodeSignatureTypesNET<KWE_NET_TYPES(__VA_ARGS__)>(), \
                                                                QStringList{KWE_NET_NOMS(__VA_ARGS__)}));
// The code is 0 because LirePropNET sends no signature code.
#define KWE_LECTURE(C, Nom, Distant, T)                                                        \
    lignes.push_back(LigneCatalogueKWEOxaClientCOM<>(#C, TGenreMembreNET::LecturePropriete, #Nom,            \
                                                     QStringLiteral(Distant), TagNET<T>(), 0));
// Gives two rows under one name, the read first, then the write with its single parameter Valeur.
#define KWE_LECTURE_ECRITURE(C, Nom, Distant, T)                                               \
    KWE_LECTURE(C, Nom, Distant, T)                                                            \
    lignes.push_back(LigneCatalogueKWEOxaClientCOM<T>(#C, TGenreMembreNET::EcriturePropriete, #Nom,          \
                                                      QStringLiteral(Distant), TTypeValeurNET::Null, 0, \
                                                      QStringList{QStringLiteral("Valeur")}));
#define KWE_ECRITURE(C, Nom, Distant, T)                                                       \
    lignes.push_back(LigneCatalogueKWEOxaClientCOM<T>(#C, TGenreMembreNET::EcriturePropriete, #Nom,          \
                                                      QStringLiteral(Distant), TTypeValeurNET::Null, 0, \
                                                      QStringList{QStringLiteral("Valeur")}));
#define KWE_EVENEMENT(C, Nom, Distant)                                                         \
    lignes.push_back(LigneCatalogueKWEOxaClientCOM<>(#C, TGenreMembreNET::Evenement, #Nom,                   \
                                                     QStringLiteral(Distant), TTypeValeurNET::Null, 0));
#include "clientservice/NET_KWEOxaClientCOM_Parcours.h"
        return lignes;
    }();
    return catalogue;
}

// The link service's event: the proxy each remote object's events go to, per bridge.
namespace {
// Proxies are held by bare pointer and not owned, so ~TKWETulEvenement has to remove them. One key
// has one receiver: a second proxy registering for the same remote object replaces the first.
std::map<std::pair<const IPontNET*, THandleNET>, TCTBaseObject*>& RecepteursEvenementsKWEOxaClientCOM()
{
    static std::map<std::pair<const IPontNET*, THandleNET>, TCTBaseObject*> recepteurs;
    return recepteurs;
}

void DistribuerEvenementKWEOxaClientCOM(const IPontNET* Pont, const TEvenementNET& Evenement)
{
    auto& recepteurs = RecepteursEvenementsKWEOxaClientCOM();
    auto it = recepteurs.find({Pont, Evenement.Objet});
    // An event for an object without a registered proxy, or whose proxy has been freed, raises
    // instead of being dropped silently.
    if (it == recepteurs.end())
        throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Unassigned event"));
    it->second->CTFireEvent(Evenement.Index, Evenement.Arguments);
}
} // namespace

TKWETulEvenement::~TKWETulEvenement()
{
    auto& recepteurs = RecepteursEvenementsKWEOxaClientCOM();
    // Entries are matched by proxy, not by key, so the entry of another proxy that took over the
    // same remote object is left alone. erase returns the next iterator, which keeps the loop
    // valid.
    for (auto it = recepteurs.begin(); it != recepteurs.end();)
        it = it->second == this ? recepteurs.erase(it) : std::next(it);
}

void TKWETulEvenement::OnEventStatutExport(KWETul_MyEventWithArgsHandler Handler)
{
    // Comes first because it raises when the proxy has no link; the handler and the receiver table
    // are then unchanged. Index 0 is the only one CTFireEvent accepts.
    DefinirEvenementNET(QStringLiteral("EventStatutExport"), 0);
    FOnEventStatutExport = std::move(Handler);
    const std::shared_ptr<IPontNET> pont = PontObjet();
    RecepteursEvenementsKWEOxaClientCOM()[{pont.get(), Handle()}] = this;
    // The lambda is handed to the bridge itself; capturing the shared pointer there could make the
    // bridge keep itself alive. The bare pointer serves as a lookup key and is not dereferenced.
    const IPontNET* cle = pont.get();
    pont->DefinirReceveurEvenements([cle](const TEvenementNET& e) { DistribuerEvenementKWEOxaClientCOM(cle, e); });
}

void TKWETulEvenement::CTFireEvent(int aEventID, const TArgumentsNET& aParams)
{
    if (aEventID != 0)
        throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Invalid Event Index"));
    // An empty handler can be registered; the event then ends here as an error.
    if (!FOnEventStatutExport)
        throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Unassigned event"));
    const QString contexte = QStringLiteral("KWETul.EventStatutExport");
    // The arguments are read by position below, so the count is checked first. The null value only
    // fills the "received" part of the message.
    if (aParams.size() != 2)
        LeverTypeIncompatibleNET(QStringLiteral("2 arguments"), TValeurNET::Nulle(), contexte);
    const std::shared_ptr<IPontNET> pont = PontObjet();
    // The wrappers free their proxies when the handler returns, also when it raises.
    TEventParam expediteur(LireObjetNET<TObjetNET>(pont, aParams[0], contexte));
    // A null reference gives a wrapper whose Objet() is null, so the handler has to test it before
    // use.
    TEventParam statut(LireObjetNET<statutExport>(pont, aParams[1], contexte));
    FOnEventStatutExport(expediteur, statut);
}

namespace {
// The endpoint file whose service answered another version: not installed, not asked again.
QString& FichierRefuseKWEOxaClientCOM()
{
    // Holds one file at a time: after a refusal of A and then of B, A would be asked again.
    static QString fichier;
    return fichier;
}

// Checks that the service behind a new bridge speaks the proxies' version. A refusal goes to the
// error log (also with tracing off) and is raised again; a service that does not answer now is
// logged and let through (each call will then say why it fails).
void VerifierVersionKWEOxaClientCOM(IPontNET& Pont, const QString& Fichier)
{
    const QString service = Fichier.isEmpty() ? QStringLiteral("Service client") : QStringLiteral("Service client \"%1\"").arg(Fichier);
    try {
        Pont.CheckVersion(KUniteKWEOxaClientCOM, KVersionGenerateurKWEOxaClientCOM);
    } catch (const EPontNET& e) {
        if (e.Genre() == EPontNET::TGenre::Version) {
            // Recorded before the exception leaves, so CreerPontVerifieKWEOxaClientCOM can refuse
            // the same file next time without contacting the service.
            FichierRefuseKWEOxaClientCOM() = Fichier;
            KWELog::Signaler(service + QStringLiteral(" refusé : ") + e.Message());
            throw;
        }
        KWELog::Signaler(service + QStringLiteral(" injoignable au démarrage : ") + e.Message());
    } catch (const Exception& e) {
        KWELog::Signaler(service + QStringLiteral(" injoignable au démarrage : ") + e.Message());
    }
}

// The bridge of a declared endpoint file, checked; none when the file gives no address.
std::shared_ptr<IPontNET> CreerPontVerifieKWEOxaClientCOM(const QString& Fichier)
{
    // Read only to learn whether the file gives an address; the bridge is created from the file
    // name.
    TPointAccesOxaClient point;
    if (Fichier.isEmpty() || !LirePointAccesOxaClient(Fichier, point))
        return nullptr;
    if (Fichier == FichierRefuseKWEOxaClientCOM())
        throw EPontNET(EPontNET::TGenre::Version,
                       QStringLiteral("Le service client \"%1\" n'est pas de la version %2").arg(Fichier, KVersionGenerateurKWEOxaClientCOM));
    std::shared_ptr<IPontNET> pont = CreerPontNETPointAcces(Fichier);
    // Raises on a wrong version, so the bridge is not returned. An unreachable service does not
    // raise, and its bridge is returned all the same.
    VerifierVersionKWEOxaClientCOM(*pont, Fichier);
    return pont;
}
} // namespace

std::shared_ptr<IPontNET> PontNETActif()
{
    if (auto pont = PontNET())
        return pont;
    // Nothing was installed at start-up: the service declared since (from the environment's
    // folder) is installed on first use.
    const QString fichier = ModuleOxaClientCOMDeclare();
    // A refused version raises out of this call with nothing installed. An empty result means that
    // no declared file gave an address, and leads to the link failure below.
    if (auto pont = CreerPontVerifieKWEOxaClientCOM(fichier)) {
        DefinirPontNET(pont);
        return pont;
    }
    throw EPontNET(EPontNET::TGenre::Liaison, MessageLiaisonPontNET(QStringLiteral("Aucun pont vers le service client")));
}

bool InitialiserUniteKWEOxaClientCOM()
{
    std::shared_ptr<IPontNET> pont = PontNET();
    // Stays empty when a bridge was already installed; the refusal branch below reads that and
    // withdraws only a bridge this function put in place.
    QString fichier;
    if (!pont) {
        // The loopback bridge of the endpoint file: the one declared, else the one the executable's
        // folder offers. Without one, nothing is registered and the start goes on: calls fail with
        // the "(sandbox)" link failure until a declaration (the environment's folder) gives one.
        fichier = ModuleOxaClientCOMDeclare();
        if (fichier.isEmpty())
            fichier = ChoisirModuleOxaClientCOM(KWEProgramme::RepertoireExecutable());
        TPointAccesOxaClient point;
        if (fichier.isEmpty() || !LirePointAccesOxaClient(fichier, point)) {
            KWELog::Ecrire(QStringLiteral("InitialiserUniteKWEOxaClientCOM"),
                           QStringLiteral("Aucun service client sous ") + KWEProgramme::RepertoireExecutable());
            // True means the start may go on, not that a bridge exists.
            return true;
        }
        pont = CreerPontNETPointAcces(fichier);
        // Installed before the check, unlike in PontNETActif, so a refusal has to take it out
        // again.
        DefinirPontNET(pont);
    }
    try {
        VerifierVersionKWEOxaClientCOM(*pont, fichier);
    } catch (const EPontNET&) {
        // Only a service of another version stops the start-up.
        if (!fichier.isEmpty())
            DefinirPontNET(nullptr);
        KWEProgramme::Arreter(1);
        return false;
    }
    // Reached when the version matches or the service did not answer; the early return without a
    // service skips it.
    DeclarerModuleOxaClientCOM(KWEProgramme::RepertoireExecutable());
    return true;
}
