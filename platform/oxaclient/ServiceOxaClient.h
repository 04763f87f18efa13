// The stand-in client service: the remote classes of the client service over a SQLite store, as
// the bridge reaches them (in process through TPontNETLocal, over loopback through the
// OxaClientSuppleant program). It answers the bridge's requests (PontNET_Http.h), keeps the table
// of the remote objects it handed out, and offers the controls tests drive it with: a journal of
// every call, faults planned per member, scripted answers for its own windows, events to raise and
// a way to seed the store. The controls are JSON commands too (Controler), so that a test drives
// the service the same way in process and over loopback (TControleOxaClient).
//
// Services are modules: each brings the tables of its store and the members of its classes
// (TModuleOxaClient); later services register theirs beside the first ones.
#pragma once
#include "platform/pont/PontNET_Http.h"

#include <QJsonObject>
#include <QVariant>
#include <QStringList>
#include <map>
#include <memory>
#include <mutex>

class TServiceOxaClient;
struct TObjetOxaClient;
class TMaintenanceOxaClient;

// One member of a remote class as the service declares it.
struct TMembreOxaClient {
    enum class TGenre { Methode, Propriete, Constructeur };
    QString Classe;                      // short class name ("KWEConnexion", "System.String[]")
    QString Nom;                         // remote name ("type", "Set", ".ctor" for a constructor)
    TGenre Genre = TGenre::Methode;
    bool Ecriture = false;               // a property that can be written
    std::vector<TTypeValeurNET> Parametres;
    TTypeValeurNET Resultat = TTypeValeurNET::Null;   // Null: none
    QString ClasseResultat;              // for an object result
    // Computes the result; null: the property's stored value (or the neutral value of its tag).
    std::function<TValeurNET(TServiceOxaClient&, TObjetOxaClient&, const TArgumentsNET&)> Action;
};

struct TModuleOxaClient {
    QString Nom;
    QStringList Schema;                  // statements creating the module's tables
    std::function<void(TServiceOxaClient&)> Enregistrer;   // its classes and members
    // Seeds its tables from the test's document (Controler "semer"); raises std::runtime_error
    // when the document is wrong.
    std::function<void(TServiceOxaClient&, const QJsonObject&)> Semer;
};
// The modules a service core is made of, in order; a later service adds its module here.
std::vector<TModuleOxaClient> ModulesOxaClient();

// One remote object.
struct TObjetOxaClient {
    THandleNET Handle = 0;
    QString Espace;                      // "Connexion", "Tul", ... ("System" for arrays)
    QString Classe;
    std::map<QString, TValeurNET> Valeurs;   // properties
    QString Cle;                         // the store key it stands for (dossier code, ...)
    QStringList Liste;                   // the counted list prepared on it (keys)
    QString ClasseListe;                 // what the prepared list holds
    QStringList Chaines;                 // System.String[]
    std::vector<qint64> Entiers;         // System.Int64[]
    std::map<QString, int> Evenements;   // registered events (name -> index)
    QString ErrMsg, ErrMsgComplet;
    QString Collaborateur;               // a connected service: the collaborator's code
    QString Serveur, Base;
    bool Systeme = false;                // connected with the system account
    QStringList Comptes;                 // KWETul: accounts added, not yet applied
    std::shared_ptr<TMaintenanceOxaClient> Maintenance;   // ConnectMaintenance's server connection
    QString TypeComplet() const;
};

struct TAppelOxaClient {
    QString Operation;                   // ObjectCreate, MethodCall, ...
    QString Classe;                      // remote type name in full
    THandleNET Objet = 0;
    QString Membre;                      // ".ctor" for a constructor, the event name for SetEvent
    qint32 Code = 0;
    TArgumentsNET Arguments;             // SetPropValue: the value; SetEvent: its index (Integer)
    TValeurNET Resultat;
    QString Erreur;                      // the failure's message
};

struct TPanneOxaClient {
    enum class TGenre { Exception, Faux, Nul, TextesErreur, Delai, Coupure, Refus };
    QString Membre;                      // remote member name ("" for any)
    QString Classe;                      // short class name ("" for any)
    TGenre Genre = TGenre::Exception;
    QString Message;                     // Exception: its text; other kinds: errmsg
    QString MessageComplet;              // errmsgcomplet
    int Fois = -1;                       // calls that fail; -1: every one
    int DelaiMs = 0;                     // Delai: how long the service sits before dropping
};

// A scripted answer for one of the service's own windows (the "avecIHM" logins).
struct TReponseFenetreOxaClient {
    bool Valider = false;                // false: cancel
    QString Utilisateur, MotDePasse;
};

// What the service did with a request, for the transport.
struct TTraitementOxaClient {
    enum class TIncident { Aucun, Delai, Coupure, Refus };
    TReponsePontNET Reponse;
    TIncident Incident = TIncident::Aucun;
    int DelaiMs = 0;
};

class TServiceOxaClient {
public:
    // Opens (creates) the store in that SQLite file (":memory:" for none on disk).
    explicit TServiceOxaClient(const QString& FichierBase);
    ~TServiceOxaClient();
    TServiceOxaClient(const TServiceOxaClient&) = delete;
    TServiceOxaClient& operator=(const TServiceOxaClient&) = delete;

    TTraitementOxaClient Traiter(const TRequetePontNET& Requete);
    // The member a class declares (a constructor as "Create/<count of arguments>", a method also as
    // "Name/<count of arguments>", which tells overloads apart), as a call finds it; null when the
    // class has none of that name and kind.
    const TMembreOxaClient* MembreDeclare(const QString& Classe, const QString& Nom, TMembreOxaClient::TGenre Genre);
    // A control command and its answer ({"ok":false,"message":...} when refused).
    QJsonObject Controler(const QJsonObject& Commande);

    // For the modules.
    void AjouterMembre(TMembreOxaClient Membre);
    void AjouterClasse(const QString& Espace, const QString& Classe);
    TObjetOxaClient& NouvelObjet(const QString& Classe);
    TObjetOxaClient* Objet(THandleNET Handle);
    TValeurNET Reference(const TObjetOxaClient& Objet) const;
    void LeverEvenement(TEvenementNET Evenement);
    bool ReponseFenetre(TReponseFenetreOxaClient& Reponse);
    QString Version() const;
    // The store; statements with ? parameters, values bound as text, integers or null.
    using TLigneOxa = std::vector<QVariant>;
    std::vector<TLigneOxa> Lire(const QString& Sql, const QVariantList& Parametres = {});
    void Executer(const QString& Sql, const QVariantList& Parametres = {});
    // The enciphering key of the connection strings (a setting; Controler "configurer").
    QString CleChaines() const;

private:
    struct TEtat;
    std::unique_ptr<TEtat> F;
    std::recursive_mutex FVerrou;
};

// Writes a line to a service's trace file (setLog): the file is opened without following a link,
// created 0600, and must be a regular file of the user's; Vider starts it afresh. False when it
// cannot be written.
bool EcrireTraceOxaClient(const QString& Fichier, const QByteArray& Ligne, bool Vider);

// The in-process bridge over a service core.
class TPontNETLocal : public TPontNETMessages {
public:
    explicit TPontNETLocal(std::shared_ptr<TServiceOxaClient> Service);
    TServiceOxaClient& Service() { return *FService; }

protected:
    TReponsePontNET Transmettre(const TRequetePontNET& Requete) override;

private:
    std::shared_ptr<TServiceOxaClient> FService;
};

// The controls as a test uses them, over any carrier of the control commands.
class TControleOxaClient {
public:
    explicit TControleOxaClient(std::function<QJsonObject(const QJsonObject&)> Envoyer);
    // In process, over a service core.
    static TControleOxaClient Local(std::shared_ptr<TServiceOxaClient> Service);
    // Over loopback, to the program's control address (its endpoint's URL) with its token.
    static TControleOxaClient Http(const TPointAccesOxaClient& Point);

    std::vector<TAppelOxaClient> Journal();
    void ViderJournal();
    // The live objects: handle -> remote type name.
    std::map<THandleNET, QString> Objets();
    void Planifier(const TPanneOxaClient& Panne);
    void SupprimerPannes();
    void AjouterReponseFenetre(const TReponseFenetreOxaClient& Reponse);
    // Raised during the next call, delivered with its reply.
    void InjecterEvenement(const TEvenementNET& Evenement);
    // Seeds the store (see the README for the document).
    void Semer(const QJsonObject& Donnees);
    // The generator version the service answers CheckVersion with, the key that gives the system
    // account, the key of the connection strings.
    void Configurer(const QJsonObject& Reglages);
    QJsonObject Envoyer(const QJsonObject& Commande);

private:
    std::function<QJsonObject(const QJsonObject&)> FEnvoyer;
};
