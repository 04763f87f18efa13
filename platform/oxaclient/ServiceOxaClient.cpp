/*
 * Answers bridge requests from a registry of declared classes and members, a table of live objects
 * and an SQLite store. The constructor opens the store, then runs each module's schema and
 * registration hook, so the registry is filled before the first request. Traiter checks a request
 * against the registry, runs the member's action or uses the object's stored values, and returns a
 * reply with the events raised meanwhile, unless a planned fault changes the outcome. Controler
 * reads and alters the same state through JSON commands; TControleOxaClient builds those commands
 * and decodes the replies. TPontNETLocal calls Traiter directly and turns its incidents into
 * exceptions.
 */
#include "platform/oxaclient/ServiceOxaClient.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Full type names are this prefix, the namespace, a dot and the class. TypeComplet builds them and
// ObjectCreate compares against the same form, so the two must change together.
const QString KPrefixeTypeOxaClient = QStringLiteral("KWEOxaClientCOM.");

// What a method without an action answers, and a property with neither action nor stored value.
// Types outside the list, objects and arrays among them, answer null.
TValeurNET ValeurNeutreOxaClient(TTypeValeurNET Type)
{
    switch (Type) {
    case TTypeValeurNET::String: return TValeurNET::Chaine(QLatin1String(""));
    case TTypeValeurNET::Boolean: return TValeurNET::Booleen_(false);
    case TTypeValeurNET::Integer: return TValeurNET::Entier32(0);
    case TTypeValeurNET::Int64: return TValeurNET::Entier64(0);
    case TTypeValeurNET::Double: return TValeurNET::Double(0);
    case TTypeValeurNET::Decimal: return TValeurNET::Decimal(QStringLiteral("0"));
    case TTypeValeurNET::CodeProduit: return TValeurNET::CodeProduit(0);
    default: return TValeurNET();
    }
}

// A value of the declared tag: the same tag, or null where a null can stand (a string, an object).
bool TagAccepteOxaClient(TTypeValeurNET Declare, const TValeurNET& Valeur)
{
    if (Valeur.Type == Declare)
        return true;
    if (Valeur.Type != TTypeValeurNET::Null)
        return false;
    // A String is not in this list, so a Null tag is refused for a String parameter. A null string
    // normally carries the String tag itself and passes the first test; SetPropValue adds its own
    // exception for strings.
    return Declare == TTypeValeurNET::Objet || Declare == TTypeValeurNET::StringArray ||
           Declare == TTypeValeurNET::Int64Array;
}

// These names are what the "panne" command carries: Planifier writes them and Controler finds the
// kind again by comparing, so a renamed one must stay the same on both sides.
QString NomPanneOxaClient(TPanneOxaClient::TGenre g)
{
    switch (g) {
    case TPanneOxaClient::TGenre::Exception: return QStringLiteral("exception");
    case TPanneOxaClient::TGenre::Faux: return QStringLiteral("faux");
    case TPanneOxaClient::TGenre::Nul: return QStringLiteral("nul");
    case TPanneOxaClient::TGenre::TextesErreur: return QStringLiteral("textesErreur");
    case TPanneOxaClient::TGenre::Delai: return QStringLiteral("delai");
    case TPanneOxaClient::TGenre::Coupure: return QStringLiteral("coupure");
    case TPanneOxaClient::TGenre::Refus: return QStringLiteral("refus");
    }
    return QString();
}

// Controler searches this list to turn a name back into a kind. A kind that is named above but
// absent here would be refused as unknown.
constexpr TPanneOxaClient::TGenre KGenresPanneOxaClient[] = {
    TPanneOxaClient::TGenre::Exception, TPanneOxaClient::TGenre::Faux,    TPanneOxaClient::TGenre::Nul,
    TPanneOxaClient::TGenre::TextesErreur, TPanneOxaClient::TGenre::Delai, TPanneOxaClient::TGenre::Coupure,
    TPanneOxaClient::TGenre::Refus};

QJsonObject AppelEnJsonOxaClient(const TAppelOxaClient& a)
{
    QJsonArray args;
    for (const TValeurNET& v : a.Arguments)
        args.append(ValeurNETEnJson(v));
    // Numbers travel as JSON doubles, exact up to 2^53; handles count up from 1, so they stay
    // exact well within any realistic run.
    QJsonObject o{{QStringLiteral("operation"), a.Operation}, {QStringLiteral("classe"), a.Classe},
                  {QStringLiteral("objet"), double(a.Objet)},  {QStringLiteral("membre"), a.Membre},
                  {QStringLiteral("code"), double(a.Code)},    {QStringLiteral("arguments"), args},
                  {QStringLiteral("resultat"), ValeurNETEnJson(a.Resultat)}};
    // The key is left out when the call has no error text, which lets the reader of the journal
    // give back a null Erreur rather than an empty one.
    if (!a.Erreur.isNull())
        o.insert(QStringLiteral("erreur"), a.Erreur);
    return o;
}

// A stored value read with the property's declared tag (the store keeps numbers and flags as text).
TValeurNET ValeurTypeeOxaClient(const TValeurNET& v, TTypeValeurNET Declare)
{
    // Only a text read for a property declared otherwise is converted; a value set with its own
    // tag passes through unchanged. For example "42" declared Integer becomes 42, and a text that
    // is not a number becomes 0.
    if (v.Type != TTypeValeurNET::String || Declare == TTypeValeurNET::String)
        return v;
    switch (Declare) {
    // Exactly "1" and "true" are true; any other text, "True" and the empty one included, reads as
    // false.
    case TTypeValeurNET::Boolean: return TValeurNET::Booleen_(v.Texte == QLatin1String("1") || v.Texte == QLatin1String("true"));
    case TTypeValeurNET::Integer: return TValeurNET::Entier32(v.Texte.toInt());
    case TTypeValeurNET::Int64: return TValeurNET::Entier64(v.Texte.toLongLong());
    case TTypeValeurNET::Double: return TValeurNET::Double(v.Texte.toDouble());
    case TTypeValeurNET::Decimal: return TValeurNET::Decimal(v.Texte.isEmpty() ? QStringLiteral("0") : v.Texte);
    default: return v;
    }
}

// The error kind for what the service itself refuses, such as an unknown object or member. Traiter
// catches it and copies its kind and message into the reply.
EPontNET ErreurDistanteOxaClient(const QString& Message)
{
    return EPontNET(EPontNET::TGenre::Distante, Message);
}

}   // namespace

// With namespace "Foo" and class "Bar" this gives "KWEOxaClientCOM.Foo.Bar"; a class of "System"
// keeps its plain name, "System.Bar".
QString TObjetOxaClient::TypeComplet() const
{
    if (Espace == QLatin1String("System"))
        return Espace + QLatin1Char('.') + Classe;
    return KPrefixeTypeOxaClient + Espace + QLatin1Char('.') + Classe;
}

// All that changes while the service runs. Traiter, Controler, Lire and MembreDeclare take the
// lock themselves; the small accessors that touch this state (Objet, NouvelObjet, LeverEvenement,
// ReponseFenetre) do not, so they are to be called with the lock held, as an action is.
struct TServiceOxaClient::TEtat {
    // The kind is part of the key, so a property and a method of one class can share a name.
    struct TCleMembreOxaClient {
        QString Classe, Nom;
        TMembreOxaClient::TGenre Genre;
        bool operator<(const TCleMembreOxaClient& b) const
        {
            return std::tie(Classe, Nom, Genre) < std::tie(b.Classe, b.Nom, b.Genre);
        }
    };

    sqlite3* Base = nullptr;
    // Membre and MembreDeclare hand out pointers into this map, which rely on std::map leaving its
    // elements in place when others are added.
    std::map<TCleMembreOxaClient, TMembreOxaClient> Membres;
    std::map<QString, QString> Espaces;   // class -> namespace
    // Traiter and the actions hold references to objects while new ones are created; std::map
    // keeps them valid until that very object is erased.
    std::map<THandleNET, TObjetOxaClient> Objets;
    // Starts at 1 because a handle of 0 means "no object" in requests and values. It only goes up,
    // so a destroyed object's handle does not come back for another one.
    THandleNET Suivant = 1;
    std::vector<TAppelOxaClient> Journal;
    // Searched in the order of planning. Traiter keeps a pointer to one entry during the whole
    // call, so nothing run by a call may add or clear faults.
    std::vector<TPanneOxaClient> Pannes;
    std::deque<TReponseFenetreOxaClient> Fenetres;
    // Events from the control side wait here until the next processed call, which moves them to
    // the list below, where the call's own events join them.
    std::vector<TEvenementNET> EvenementsInjectes;
    std::vector<TEvenementNET> EvenementsLeves;
    std::vector<TModuleOxaClient> Modules;
    QString Version = QStringLiteral("2.0.31");
    QString CleChaines = QStringLiteral("KWEChaineCnxAES128");

    // The class's own declaration wins; failing that, a member declared for the class "*" serves,
    // which is how one declaration covers every class. Null when there is neither.
    const TMembreOxaClient* Membre(const QString& Classe, const QString& Nom, TMembreOxaClient::TGenre Genre) const
    {
        auto it = Membres.find({Classe, Nom, Genre});
        if (it == Membres.end())
            it = Membres.find({QStringLiteral("*"), Nom, Genre});
        return it == Membres.end() ? nullptr : &it->second;
    }
};

TServiceOxaClient::TServiceOxaClient(const QString& FichierBase) : F(std::make_unique<TEtat>())
{
    // The store holds the accounts' secrets: it is its owner's alone from its first byte (SQLite
    // gives its journals the mode of the base), and a store an earlier version left readable by
    // others is made private.
    const QByteArray nom = QFile::encodeName(FichierBase);
    // An in-memory base, or the temporary one SQLite opens for an empty name, has no file of that
    // name to prepare.
    if (!FichierBase.isEmpty() && FichierBase != QLatin1String(":memory:")) {
        // The mode 0600 counts only when this call creates the file, hence the fchmod below for
        // one that exists. O_NOFOLLOW makes the opening fail if the name is a symbolic link. An
        // empty file is a valid new base for SQLite.
        const int fd = ::open(nom.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        int erreur = fd < 0 ? errno : 0;
        struct stat etat {};
        if (erreur == 0 && ::fstat(fd, &etat) != 0)
            erreur = errno;
        else if (erreur == 0 && !S_ISREG(etat.st_mode))
            erreur = EINVAL;
        else if (erreur == 0 && (etat.st_mode & 077) != 0 && ::fchmod(fd, etat.st_mode & 0700) != 0)
            erreur = errno;
        // Closed before SQLite opens the file: on POSIX systems, closing any descriptor of a file
        // drops the locks the process holds on it. The error code was put aside earlier because
        // close may change errno.
        if (fd >= 0)
            ::close(fd);
        if (erreur != 0)
            throw std::runtime_error("Base du service client illisible : " + std::string(std::strerror(erreur)));
    }
    if (sqlite3_open_v2(FichierBase.toUtf8().constData(), &F->Base, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // SQLite usually gives a connection even when opening fails, and it must still be closed.
        // Its message belongs to the connection, so it is copied before the close; the connection
        // is null only when it could not be allocated.
        const std::string m = F->Base ? sqlite3_errmsg(F->Base) : "sqlite";
        sqlite3_close(F->Base);
        F->Base = nullptr;
        throw std::runtime_error("Base du service client illisible : " + m);
    }
    // A statement that finds the base locked by another connection retries for up to 5 seconds
    // before it fails.
    sqlite3_busy_timeout(F->Base, 5000);
    // SQLite keeps this setting per connection and ignores it inside a transaction, so it is set
    // at each opening, before anything else runs.
    Executer(QStringLiteral("PRAGMA foreign_keys = ON"));
    F->Modules = ModulesOxaClient();
    // The schema runs at each start, on an existing store too: a statement that cannot be repeated
    // would throw out of the constructor. Each module's tables are in place before its own
    // registration hook and before the modules that follow.
    for (const TModuleOxaClient& m : F->Modules) {
        for (const QString& sql : m.Schema)
            Executer(sql);
        if (m.Enregistrer)
            m.Enregistrer(*this);
    }
}

// Appends one line to a trace file and gives true only if the whole line was written and the file
// closed without error. Without Creer the file must already exist.
bool AjouterTraceOxaClient(const QString& Fichier, const QByteArray& Ligne, bool Creer)
{
    if (Fichier.isEmpty())
        return false;
    // O_APPEND places each write at the end even if another process writes too. O_NONBLOCK keeps
    // the opening from hanging on a pipe without a reader, and O_NOCTTY keeps a terminal from
    // becoming the process's own; the S_ISREG test then turns away whatever is not a regular file.
    const int fd = ::open(QFile::encodeName(Fichier).constData(),
                          O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (Creer ? O_CREAT : 0), 0600);
    if (fd < 0)
        return false;
    struct stat etat {};
    bool ok = ::fstat(fd, &etat) == 0 && S_ISREG(etat.st_mode);
    qsizetype fait = 0;
    // write may take only part of the line, so the loop goes on from what is done. An interruption
    // by a signal is retried, while a write of 0 bytes counts as a failure, or the loop could spin
    // for ever.
    while (ok && fait < Ligne.size()) {
        const ssize_t n = ::write(fd, Ligne.constData() + fait, size_t(Ligne.size() - fait));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        fait += ok ? n : 0;
    }
    // A line cut short (a full disk) is taken back.
    if (!ok && fait > 0) {
        // Back to the size measured before the first write. That size is known here, since
        // something was written only after fstat succeeded. The result does not matter: the line
        // is already reported as failed.
        const int repris = ::ftruncate(fd, etat.st_size);
        Q_UNUSED(repris);
    }
    // The close comes first in the expression so that the descriptor is released even when ok is
    // false.
    return ::close(fd) == 0 && ok;
}

TServiceOxaClient::~TServiceOxaClient()
{
    if (F->Base)
        sqlite3_close(F->Base);
}

// Compiles, binds and runs one statement and gives all its rows; any SQLite error becomes a
// std::runtime_error. Only the first statement of the text is compiled, so a text holding several
// would run just that one. The lock is recursive because actions run by Traiter, which already
// holds it, come here.
std::vector<TServiceOxaClient::TLigneOxa> TServiceOxaClient::Lire(const QString& Sql, const QVariantList& Parametres)
{
    std::lock_guard<std::recursive_mutex> verrou(FVerrou);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = Sql.toUtf8();
    if (sqlite3_prepare_v2(F->Base, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("SQL refusé par la base du service : ") + sqlite3_errmsg(F->Base));
    // Releases the statement on every way out, including the exceptions below.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> garde(st, sqlite3_finalize);
    // SQLite numbers its parameters from 1, so Parametres[0] goes to the first placeholder. A
    // placeholder left without a value is NULL.
    for (int i = 0; i < Parametres.size(); ++i) {
        const QVariant& p = Parametres[i];
        if (p.isNull())
            sqlite3_bind_null(st, i + 1);
        else if (p.typeId() == QMetaType::LongLong || p.typeId() == QMetaType::Int || p.typeId() == QMetaType::Bool)
            sqlite3_bind_int64(st, i + 1, p.toLongLong());
        else if (p.typeId() == QMetaType::QByteArray) {
            const QByteArray b = p.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed as the local
            // array is gone before the statement runs. The same holds for the text below.
            sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else {
            // Every other type, a double included, is bound as text.
            const QByteArray t = p.toString().toUtf8();
            sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
    std::vector<TLigneOxa> lignes;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        TLigneOxa l;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL: l.push_back(QVariant()); break;
            case SQLITE_INTEGER: l.push_back(QVariant(qint64(sqlite3_column_int64(st, c)))); break;
            case SQLITE_BLOB:
                l.push_back(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
                break;
            // Both texts and floating-point numbers come back as a QString; ValeurTypeeOxaClient
            // can turn such a text into the property's declared type.
            default:
                l.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                              sqlite3_column_bytes(st, c)));
            }
        }
        lignes.push_back(std::move(l));
    }
    // The loop ends on SQLITE_DONE when all went well. Errors met while running, such as a broken
    // constraint, show only here, since sqlite3_step is what does the work, for writes too.
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string("Erreur de la base du service : ") + sqlite3_errmsg(F->Base));
    return lignes;
}

void TServiceOxaClient::Executer(const QString& Sql, const QVariantList& Parametres)
{
    Lire(Sql, Parametres);
}

QString TServiceOxaClient::CleChaines() const { return F->CleChaines; }
QString TServiceOxaClient::Version() const { return F->Version; }

// A class must be known here before ObjectCreate accepts it. Adding it again replaces its
// namespace for objects created from then on.
void TServiceOxaClient::AjouterClasse(const QString& Espace, const QString& Classe)
{
    F->Espaces[Classe] = Espace;
}

const TMembreOxaClient* TServiceOxaClient::MembreDeclare(const QString& Classe, const QString& Nom, TMembreOxaClient::TGenre Genre)
{
    std::lock_guard<std::recursive_mutex> verrou(FVerrou);
    return F->Membre(Classe, Nom, Genre);
}

void TServiceOxaClient::AjouterMembre(TMembreOxaClient Membre)
{
    // Constructors are told apart by their number of parameters.
    const QString nom = Membre.Genre == TMembreOxaClient::TGenre::Constructeur
                            ? Membre.Nom + QLatin1Char('/') + QString::number(Membre.Parametres.size())
                            : Membre.Nom;
    // Methods are also known by their number of parameters ("Nom/2"), so that overloads of one
    // name each keep their own; the plain name stays the first one declared.
    if (Membre.Genre == TMembreOxaClient::TGenre::Methode) {
        // With "Nom" declared first with 2 parameters and then with 3, the keys are "Nom/2",
        // "Nom/3" and "Nom", the last one still the 2-parameter form. This entry is a copy, as
        // Membre may be moved below.
        F->Membres[{Membre.Classe, nom + QLatin1Char('/') + QString::number(Membre.Parametres.size()), Membre.Genre}] = Membre;
        if (F->Membres.count({Membre.Classe, nom, Membre.Genre}))
            return;
    }
    // The key takes its own copies of the names before Membre is moved. For properties and
    // constructors, a second declaration under the same key replaces the first.
    TEtat::TCleMembreOxaClient cle{Membre.Classe, nom, Membre.Genre};
    F->Membres[cle] = std::move(Membre);
}

// Gives the object a handle and puts it in the table at once, so it can already be referred to
// while its constructor's action runs. A class without a registered namespace gets an empty one.
TObjetOxaClient& TServiceOxaClient::NouvelObjet(const QString& Classe)
{
    TObjetOxaClient o;
    o.Handle = F->Suivant++;
    o.Classe = Classe;
    const auto it = F->Espaces.find(Classe);
    o.Espace = it == F->Espaces.end() ? QString() : it->second;
    // std::move alone moves nothing: the handle is still there to be read as the key, and the move
    // happens in the assignment.
    return F->Objets[o.Handle] = std::move(o);
}

// Null for 0, for a handle never given out and for a destroyed object.
TObjetOxaClient* TServiceOxaClient::Objet(THandleNET Handle)
{
    const auto it = F->Objets.find(Handle);
    return it == F->Objets.end() ? nullptr : &it->second;
}

// Arrays are objects with a handle too, but carry their own tag, without which TagAccepteOxaClient
// would refuse them where an array is declared.
TValeurNET TServiceOxaClient::Reference(const TObjetOxaClient& Objet) const
{
    if (Objet.Classe == QLatin1String("String[]"))
        return TValeurNET::Reference(Objet.Handle, TTypeValeurNET::StringArray);
    if (Objet.Classe == QLatin1String("Int64[]"))
        return TValeurNET::Reference(Objet.Handle, TTypeValeurNET::Int64Array);
    return TValeurNET::Reference(Objet.Handle);
}

// The event leaves with the reply of the call being processed, after those injected by a control
// command.
void TServiceOxaClient::LeverEvenement(TEvenementNET Evenement)
{
    F->EvenementsLeves.push_back(std::move(Evenement));
}

// Each planned reply serves once, in the order of planning. False means cancel, whether the queue
// was empty or the reply itself has Valider false.
bool TServiceOxaClient::ReponseFenetre(TReponseFenetreOxaClient& Reponse)
{
    if (F->Fenetres.empty()) {
        Reponse = TReponseFenetreOxaClient();   // an empty queue answers cancel
        return false;
    }
    Reponse = F->Fenetres.front();
    F->Fenetres.pop_front();
    return Reponse.Valider;
}

// Holds the lock from start to end, so calls are processed strictly one after the other, actions
// included. What goes wrong inside a call is told in the reply (Ok false, kind and message) rather
// than thrown to the caller.
TTraitementOxaClient TServiceOxaClient::Traiter(const TRequetePontNET& q)
{
    std::lock_guard<std::recursive_mutex> verrou(FVerrou);
    TTraitementOxaClient t;
    TAppelOxaClient appel;
    appel.Operation = NomOperationPontNET(q.Operation);
    appel.Objet = q.Objet;
    appel.Membre = q.Membre;
    appel.Code = q.Code;
    appel.Arguments = q.Arguments;

    TObjetOxaClient* objet = q.Objet ? Objet(q.Objet) : nullptr;
    QString classe;   // short name
    switch (q.Operation) {
    case TRequetePontNET::TOperation::ObjectCreate: {
        appel.Membre = QStringLiteral("Create");
        appel.Classe = q.Type;
        // "KWEOxaClientCOM.Foo.Bar" gives "Bar", its last part; "System.Bar" gives "Bar" after the
        // 7 characters of "System.". Anything else leaves the name empty and is refused further
        // down, inside the try, so that the attempt still reaches the journal.
        classe = q.Type.startsWith(KPrefixeTypeOxaClient) ? q.Type.section(QLatin1Char('.'), -1)
                 : q.Type.startsWith(QLatin1String("System.")) ? q.Type.mid(7)
                                                               : QString();
        break;
    }
    // Creation and destruction get a member name of their own, which the journal shows and a
    // planned fault can aim at.
    case TRequetePontNET::TOperation::ObjectDestroy: appel.Membre = QStringLiteral("Destroy"); break;
    case TRequetePontNET::TOperation::SetEvent: appel.Arguments = {TValeurNET::Entier32(q.Index)}; break;
    case TRequetePontNET::TOperation::CheckVersion: appel.Arguments = {TValeurNET::Chaine(q.Version)}; break;
    default: break;
    }
    if (objet) {
        appel.Classe = objet->TypeComplet();
        classe = objet->Classe;
    }

    // The planned fault of that member, if any.
    const TPanneOxaClient* panne = nullptr;
    // The first fault that matches wins. An empty Membre or Classe matches anything, and Classe is
    // compared with the short name. Fois at 0 is used up, a negative one never runs out: with Fois
    // 2 the fault strikes two calls, then is passed over.
    for (TPanneOxaClient& p : F->Pannes) {
        if (p.Fois == 0 || (!p.Membre.isEmpty() && p.Membre != appel.Membre) ||
            (!p.Classe.isEmpty() && p.Classe != classe))
            continue;
        if (p.Fois > 0)
            --p.Fois;
        panne = &p;
        break;
    }
    if (panne && (panne->Genre == TPanneOxaClient::TGenre::Delai || panne->Genre == TPanneOxaClient::TGenre::Refus)) {
        // Never processed: the connection is refused, or the service sits on it until the caller gives up.
        t.Incident = panne->Genre == TPanneOxaClient::TGenre::Delai ? TTraitementOxaClient::TIncident::Delai
                                                                   : TTraitementOxaClient::TIncident::Refus;
        t.DelaiMs = panne->DelaiMs;
        // Leaving here skips the journal, and injected events stay queued for the next call that
        // is processed.
        return t;
    }

    TReponsePontNET& r = t.Reponse;
    // Injected events come first and those raised by the action are added after them. The clear
    // gives the moved-from list a known empty state.
    F->EvenementsLeves = std::move(F->EvenementsInjectes);
    F->EvenementsInjectes.clear();
    try {
        // The object's error texts are set before the member is looked up. With TextesErreur the
        // member then runs as usual; with Faux its result is replaced by false.
        if (panne && objet && (panne->Genre == TPanneOxaClient::TGenre::TextesErreur ||
                               panne->Genre == TPanneOxaClient::TGenre::Faux)) {
            objet->ErrMsg = panne->Message;
            objet->ErrMsgComplet = panne->MessageComplet;
        }
        // The helpers below share this variable by reference: it must be set, by exiger or by the
        // constructor lookup, before verifierArguments reads it.
        const TMembreOxaClient* membre = nullptr;
        auto verifierArguments = [&](const TArgumentsNET& Args) {
            if (Args.size() != membre->Parametres.size())
                throw EPontNET(EPontNET::TGenre::TypeIncompatible,
                               QStringLiteral("%1.%2 attend %3 argument(s), %4 reçu(s)")
                                   .arg(membre->Classe, membre->Nom)
                                   .arg(membre->Parametres.size())
                                   .arg(Args.size()));
            for (size_t i = 0; i < Args.size(); ++i) {
                if (!TagAccepteOxaClient(membre->Parametres[i], Args[i]))
                    throw EPontNET(EPontNET::TGenre::TypeIncompatible,
                                   QStringLiteral("Type incompatible : %1.%2, argument %3 : %4 attendu, %5 reçu")
                                       .arg(membre->Classe, membre->Nom)
                                       .arg(i + 1)
                                       .arg(NomTypeValeurNET(membre->Parametres[i]), NomTypeValeurNET(Args[i].Type)));
                // A handle of 0 is a null reference and passes; any other must belong to a live
                // object, so an action does not receive one already destroyed.
                if (Args[i].Objet && !Objet(Args[i].Objet))
                    throw ErreurDistanteOxaClient(QStringLiteral("Objet inconnu : %1").arg(Args[i].Objet));
            }
        };
        // Looks for the overload with the same number of arguments, then for the plain name. If
        // "Nom" exists with 2 parameters and is called with 3, the plain name is found and
        // verifierArguments can say that 2 were expected, rather than the member being called
        // unknown.
        auto exiger = [&](TMembreOxaClient::TGenre Genre) {
            if (!objet)
                throw ErreurDistanteOxaClient(QStringLiteral("Objet inconnu : %1").arg(q.Objet));
            membre = Genre == TMembreOxaClient::TGenre::Methode
                         ? F->Membre(objet->Classe, q.Membre + QLatin1Char('/') + QString::number(q.Arguments.size()), Genre)
                         : nullptr;
            if (!membre)
                membre = F->Membre(objet->Classe, q.Membre, Genre);
            if (!membre)
                throw ErreurDistanteOxaClient(QStringLiteral("Membre inconnu : %1.%2").arg(objet->Classe, q.Membre));
        };
        // True when the fault supplies the result, in which case the caller skips the real work;
        // an Exception fault throws. TextesErreur and Coupure give false, so the member runs
        // normally.
        auto resultatPanne = [&](TValeurNET& Resultat) {
            if (!panne)
                return false;
            switch (panne->Genre) {
            case TPanneOxaClient::TGenre::Exception:
                throw ErreurDistanteOxaClient(panne->MessageComplet.isEmpty()
                                                  ? panne->Message
                                                  : panne->Message + QLatin1Char('\n') + panne->MessageComplet);
            case TPanneOxaClient::TGenre::Faux: Resultat = TValeurNET::Booleen_(false); return true;
            case TPanneOxaClient::TGenre::Nul:
                Resultat = TValeurNET();
                // A null string keeps the String tag, so the caller still receives the type it
                // expects.
                if (membre && membre->Resultat == TTypeValeurNET::String)
                    Resultat.Type = TTypeValeurNET::String;   // the null string
                return true;
            default: return false;
            }
        };
        switch (q.Operation) {
        case TRequetePontNET::TOperation::ObjectCreate: {
            // The whole name is compared, since only its last part was used to find the class:
            // "KWEOxaClientCOM.Autre.Bar" is refused if Bar belongs to Foo. The find comes first
            // because the [] on the map would otherwise add an unknown class.
            if (classe.isEmpty() || F->Espaces.find(classe) == F->Espaces.end() ||
                (F->Espaces[classe] != QLatin1String("System") &&
                 q.Type != KPrefixeTypeOxaClient + F->Espaces[classe] + QLatin1Char('.') + classe))
                throw ErreurDistanteOxaClient(QStringLiteral("Type inconnu : ") + q.Type);
            // AjouterMembre files constructors under name and parameter count, so the count is
            // settled by this lookup and the check that follows bears on the argument types.
            membre = F->Membre(classe, QStringLiteral("Create/") + QString::number(q.Arguments.size()),
                               TMembreOxaClient::TGenre::Constructeur);
            if (!membre)
                throw ErreurDistanteOxaClient(QStringLiteral("Pas de constructeur public : ") + q.Type);
            verifierArguments(q.Arguments);
            TValeurNET v;
            // A fault that supplies the result leaves no new object in the table.
            if (!resultatPanne(v)) {
                TObjetOxaClient& o = NouvelObjet(classe);
                const THandleNET h = o.Handle;
                try {
                    if (membre->Action)
                        membre->Action(*this, o, q.Arguments);
                } catch (...) {
                    // A constructor that fails hands out nothing: its object does not stay behind.
                    F->Objets.erase(h);
                    throw;
                }
                v = Reference(o);
            }
            r.Resultat = v;
            break;
        }
        case TRequetePontNET::TOperation::MethodCall: {
            exiger(TMembreOxaClient::TGenre::Methode);
            verifierArguments(q.Arguments);
            TValeurNET v;
            if (!resultatPanne(v))
                v = membre->Action ? membre->Action(*this, *objet, q.Arguments) : ValeurNeutreOxaClient(membre->Resultat);
            r.Resultat = v;
            break;
        }
        case TRequetePontNET::TOperation::GetPropValue: {
            exiger(TMembreOxaClient::TGenre::Propriete);
            TValeurNET v;
            if (!resultatPanne(v)) {
                // An action takes precedence over a stored value, and the declared type's neutral
                // value comes last. A stored reference whose object has been destroyed reads as
                // null.
                if (membre->Action)
                    v = membre->Action(*this, *objet, {});
                else if (const auto it = objet->Valeurs.find(q.Membre); it != objet->Valeurs.end())
                    v = it->second.Objet && !Objet(it->second.Objet) ? TValeurNET()   // released by its holder
                                                                     : ValeurTypeeOxaClient(it->second, membre->Resultat);
                else
                    v = ValeurNeutreOxaClient(membre->Resultat);
            }
            r.Resultat = v;
            break;
        }
        case TRequetePontNET::TOperation::SetPropValue: {
            exiger(TMembreOxaClient::TGenre::Propriete);
            if (!membre->Ecriture)
                throw ErreurDistanteOxaClient(QStringLiteral("Propriété en lecture seule : %1.%2").arg(objet->Classe, q.Membre));
            const TValeurNET v = q.Arguments.empty() ? TValeurNET() : q.Arguments.front();
            // A request without an argument sets null. A Null tag is also accepted for a String
            // property here, unlike for a method's parameter.
            if (!TagAccepteOxaClient(membre->Resultat, v) && !(membre->Resultat == TTypeValeurNET::String && v.Type == TTypeValeurNET::Null))
                throw EPontNET(EPontNET::TGenre::TypeIncompatible,
                               QStringLiteral("Type incompatible : %1.%2 : %3 attendu, %4 reçu")
                                   .arg(objet->Classe, q.Membre, NomTypeValeurNET(membre->Resultat), NomTypeValeurNET(v.Type)));
            if (v.Objet && !Objet(v.Objet))
                throw ErreurDistanteOxaClient(QStringLiteral("Objet inconnu : %1").arg(v.Objet));
            // This value is not sent. A Faux or Nul fault therefore makes the call succeed without
            // storing anything.
            TValeurNET rv;
            if (!resultatPanne(rv))
                objet->Valeurs[q.Membre] = v;
            break;
        }
        case TRequetePontNET::TOperation::SetEvent: {
            if (!objet)
                throw ErreurDistanteOxaClient(QStringLiteral("Objet inconnu : %1").arg(q.Objet));
            // An event must be declared as a property whose name starts with "Event". Setting it
            // again replaces the index kept under that name.
            if (!F->Membre(objet->Classe, q.Membre, TMembreOxaClient::TGenre::Propriete) ||
                !q.Membre.startsWith(QLatin1String("Event")))
                throw ErreurDistanteOxaClient(QStringLiteral("Événement inconnu : %1.%2").arg(objet->Classe, q.Membre));
            objet->Evenements[q.Membre] = q.Index;
            break;
        }
        case TRequetePontNET::TOperation::ObjectDestroy:
            if (!objet)
                throw ErreurDistanteOxaClient(QStringLiteral("Objet inconnu : %1").arg(q.Objet));
            // The pointer objet is invalid from here on, which is why the trace below looks the
            // handle up again. Objects that still store this handle will read it as null.
            F->Objets.erase(q.Objet);
            break;
        case TRequetePontNET::TOperation::CheckVersion:
            // The planned error takes the Version kind here, so the caller sees it as a version
            // mismatch and not as a remote error.
            if (panne && panne->Genre == TPanneOxaClient::TGenre::Exception)
                throw EPontNET(EPontNET::TGenre::Version, panne->Message);
            if (q.Membre != QLatin1String("NET.KWEOxaClientCOM") || q.Version != F->Version)
                throw EPontNET(EPontNET::TGenre::Version,
                               QStringLiteral("L'unité %1 de version %2 ne correspond pas au service client (NET.KWEOxaClientCOM %3)")
                                   .arg(q.Membre, q.Version, F->Version));
            break;
        }
        // A reference with handle 0 becomes the plain null, so the caller has a single form of
        // null object to test for.
        if (r.Resultat.Type == TTypeValeurNET::Objet || r.Resultat.Type == TTypeValeurNET::StringArray ||
            r.Resultat.Type == TTypeValeurNET::Int64Array)
            if (r.Resultat.Objet == 0)
                r.Resultat = TValeurNET();
    } catch (const EPontNET& e) {
        r.Ok = false;
        r.Genre = e.Genre();
        r.Message = e.Message();
    } catch (const std::exception& e) {
        // Errors that are not the bridge's own, such as the SQL errors thrown by Lire, reach the
        // caller as remote errors.
        r.Ok = false;
        r.Genre = EPontNET::TGenre::Distante;
        r.Message = QString::fromUtf8(e.what());
    }
    // Outside the try, so a failed call also delivers the events gathered before its failure.
    r.Evenements = std::move(F->EvenementsLeves);
    F->EvenementsLeves.clear();
    appel.Resultat = r.Ok ? r.Resultat : TValeurNET();
    if (!r.Ok)
        appel.Erreur = r.Message;
    // The service's own trace (setLog): the operation and the member, never an argument or a
    // result (they carry passwords and connection strings).
    if (TObjetOxaClient* o = q.Objet ? Objet(q.Objet) : nullptr) {
        const auto trace = o->Valeurs.find(QStringLiteral(".log"));
        if (trace != o->Valeurs.end() && !trace->second.Texte.isEmpty()) {
            AjouterTraceOxaClient(trace->second.Texte,
                                  (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + appel.Operation +
                                   QLatin1Char(' ') + o->Classe + QLatin1Char('.') + appel.Membre +
                                   (r.Ok ? QStringLiteral(" ok\n") : QStringLiteral(" échec\n")))
                                      .toUtf8());
        }
    }
    F->Journal.push_back(std::move(appel));
    // Unlike Delai and Refus, this fault lets the call take full effect and enter the journal with
    // its real outcome; only the caller does not learn of it.
    if (panne && panne->Genre == TPanneOxaClient::TGenre::Coupure)
        t.Incident = TTraitementOxaClient::TIncident::Coupure;   // processed, the reply is lost
    return t;
}

// Runs one control command under the same lock as the calls, so it falls between two of them from
// any other thread's view. An error gives "ok" false with a message instead of an exception.
QJsonObject TServiceOxaClient::Controler(const QJsonObject& c)
{
    std::lock_guard<std::recursive_mutex> verrou(FVerrou);
    const QString commande = c.value(QStringLiteral("commande")).toString();
    QJsonObject r{{QStringLiteral("ok"), true}};
    try {
        if (commande == QLatin1String("journal")) {
            QJsonArray j;
            for (const TAppelOxaClient& a : F->Journal)
                j.append(AppelEnJsonOxaClient(a));
            r.insert(QStringLiteral("journal"), j);
        } else if (commande == QLatin1String("viderJournal")) {
            F->Journal.clear();
        } else if (commande == QLatin1String("objets")) {
            QJsonArray j;
            for (const auto& [h, o] : F->Objets)
                j.append(QJsonObject{{QStringLiteral("objet"), double(h)}, {QStringLiteral("type"), o.TypeComplet()}});
            r.insert(QStringLiteral("objets"), j);
        } else if (commande == QLatin1String("panne")) {
            TPanneOxaClient p;
            p.Membre = c.value(QStringLiteral("membre")).toString();
            p.Classe = c.value(QStringLiteral("classe")).toString();
            const QString genre = c.value(QStringLiteral("genre")).toString();
            bool connu = false;
            for (auto g : KGenresPanneOxaClient)
                if (NomPanneOxaClient(g) == genre) {
                    p.Genre = g;
                    connu = true;
                }
            // Thrown before anything is added, so a refused command leaves the planned faults as
            // they were.
            if (!connu)
                throw std::runtime_error("genre de panne inconnu");
            p.Message = c.value(QStringLiteral("message")).toString();
            p.MessageComplet = c.value(QStringLiteral("messageComplet")).toString();
            // Without "fois" the fault gets -1 and strikes until the faults are cleared.
            p.Fois = c.value(QStringLiteral("fois")).toInt(-1);
            p.DelaiMs = c.value(QStringLiteral("delaiMs")).toInt(0);
            F->Pannes.push_back(p);
        } else if (commande == QLatin1String("supprimerPannes")) {
            F->Pannes.clear();
        } else if (commande == QLatin1String("fenetre")) {
            TReponseFenetreOxaClient f;
            f.Valider = c.value(QStringLiteral("valider")).toBool();
            f.Utilisateur = c.value(QStringLiteral("utilisateur")).toString();
            f.MotDePasse = c.value(QStringLiteral("motDePasse")).toString();
            F->Fenetres.push_back(f);
        } else if (commande == QLatin1String("evenement")) {
            TEvenementNET e;
            e.Objet = THandleNET(c.value(QStringLiteral("objet")).toDouble());
            e.Index = c.value(QStringLiteral("index")).toInt();
            for (const QJsonValue& v : c.value(QStringLiteral("args")).toArray()) {
                TValeurNET val;
                QString erreur;
                if (!ValeurNETDepuisJson(v, val, erreur))
                    throw std::runtime_error(erreur.toStdString());
                e.Arguments.push_back(val);
            }
            // Added only once all its arguments are decoded: one bad argument drops the whole
            // event. It is delivered with the reply of the next processed call.
            F->EvenementsInjectes.push_back(std::move(e));
        } else if (commande == QLatin1String("semer")) {
            const QJsonObject d = c.value(QStringLiteral("donnees")).toObject();
            // One transaction around all modules: either the whole set of data goes in or none of
            // it. SQLite does not nest BEGIN, so a module's Semer must not open a transaction, and
            // it has to throw for its failure to undo the rest.
            Executer(QStringLiteral("BEGIN"));
            try {
                for (const TModuleOxaClient& m : F->Modules)
                    if (m.Semer)
                        m.Semer(*this, d);
                Executer(QStringLiteral("COMMIT"));
            } catch (...) {
                Executer(QStringLiteral("ROLLBACK"));
                throw;
            }
        } else if (commande == QLatin1String("configurer")) {
            // A setting absent from the command keeps its value, while one that is present but
            // empty is taken as such.
            if (c.contains(QStringLiteral("version")))
                F->Version = c.value(QStringLiteral("version")).toString();
            if (c.contains(QStringLiteral("cleChaines")))
                F->CleChaines = c.value(QStringLiteral("cleChaines")).toString();
        } else {
            throw std::runtime_error("commande inconnue");
        }
    } catch (const std::exception& e) {
        return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("message"), QString::fromUtf8(e.what())}};
    }
    return r;
}

// ---- in-process bridge

TPontNETLocal::TPontNETLocal(std::shared_ptr<TServiceOxaClient> Service) : FService(std::move(Service)) {}

// Gives the caller the same kinds of error as a faulty connection would. A Delai fault is thrown
// at once, without waiting for DelaiMs.
TReponsePontNET TPontNETLocal::Transmettre(const TRequetePontNET& Requete)
{
    const TTraitementOxaClient t = FService->Traiter(Requete);
    switch (t.Incident) {
    case TTraitementOxaClient::TIncident::Aucun: return t.Reponse;
    case TTraitementOxaClient::TIncident::Delai:
        throw EPontNET(EPontNET::TGenre::DelaiDepasse,
                       QStringLiteral("Le service client n'a pas répondu dans le délai (%1)")
                           .arg(NomOperationPontNET(Requete.Operation)));
    // The call has been carried out by now; a caller that repeats it runs it a second time.
    case TTraitementOxaClient::TIncident::Coupure:
        throw EPontNET(EPontNET::TGenre::Liaison, MessageLiaisonPontNET(QStringLiteral("réponse perdue")));
    case TTraitementOxaClient::TIncident::Refus:
        throw EPontNET(EPontNET::TGenre::Liaison, MessageLiaisonPontNET(QStringLiteral("connexion refusée")));
    }
    return t.Reponse;
}

// ---- controls

TControleOxaClient::TControleOxaClient(std::function<QJsonObject(const QJsonObject&)> Envoyer)
    : FEnvoyer(std::move(Envoyer))
{
}

TControleOxaClient TControleOxaClient::Local(std::shared_ptr<TServiceOxaClient> Service)
{
    // The lambda holds its own shared_ptr, so the service lives at least as long as the control
    // made from it.
    return TControleOxaClient([Service](const QJsonObject& c) { return Service->Controler(c); });
}

// Every control command passes here, which is why the methods below need no check of their own: a
// refusal throws with the service's message. A reply without "ok" counts as refused.
QJsonObject TControleOxaClient::Envoyer(const QJsonObject& Commande)
{
    const QJsonObject r = FEnvoyer(Commande);
    if (!r.value(QStringLiteral("ok")).toBool())
        throw std::runtime_error("Commande de contrôle refusée : " + r.value(QStringLiteral("message")).toString().toStdString());
    return r;
}

// Rebuilds the calls from the form written by AppelEnJsonOxaClient, so a field added there has to
// be read here too. Calls keep their order of processing.
std::vector<TAppelOxaClient> TControleOxaClient::Journal()
{
    std::vector<TAppelOxaClient> j;
    for (const QJsonValue& v : Envoyer({{QStringLiteral("commande"), QStringLiteral("journal")}}).value(QStringLiteral("journal")).toArray()) {
        const QJsonObject o = v.toObject();
        TAppelOxaClient a;
        QString erreur;
        a.Operation = o.value(QStringLiteral("operation")).toString();
        a.Classe = o.value(QStringLiteral("classe")).toString();
        a.Objet = THandleNET(o.value(QStringLiteral("objet")).toDouble());
        a.Membre = o.value(QStringLiteral("membre")).toString();
        a.Code = qint32(o.value(QStringLiteral("code")).toDouble());
        for (const QJsonValue& x : o.value(QStringLiteral("arguments")).toArray()) {
            TValeurNET val;
            ValeurNETDepuisJson(x, val, erreur);
            a.Arguments.push_back(val);
        }
        ValeurNETDepuisJson(o.value(QStringLiteral("resultat")), a.Resultat, erreur);
        // Left null when the key is absent, which tells a successful call from one that failed.
        if (o.contains(QStringLiteral("erreur")))
            a.Erreur = o.value(QStringLiteral("erreur")).toString();
        j.push_back(std::move(a));
    }
    return j;
}

void TControleOxaClient::ViderJournal() { Envoyer({{QStringLiteral("commande"), QStringLiteral("viderJournal")}}); }

std::map<THandleNET, QString> TControleOxaClient::Objets()
{
    std::map<THandleNET, QString> m;
    for (const QJsonValue& v : Envoyer({{QStringLiteral("commande"), QStringLiteral("objets")}}).value(QStringLiteral("objets")).toArray())
        m[THandleNET(v.toObject().value(QStringLiteral("objet")).toDouble())] = v.toObject().value(QStringLiteral("type")).toString();
    return m;
}

// The fault goes behind those already planned, and the first match wins. One for the same member
// therefore acts only once the earlier one is used up; behind one without limit it waits until
// SupprimerPannes.
void TControleOxaClient::Planifier(const TPanneOxaClient& p)
{
    Envoyer({{QStringLiteral("commande"), QStringLiteral("panne")},
             {QStringLiteral("membre"), p.Membre},
             {QStringLiteral("classe"), p.Classe},
             {QStringLiteral("genre"), NomPanneOxaClient(p.Genre)},
             {QStringLiteral("message"), p.Message},
             {QStringLiteral("messageComplet"), p.MessageComplet},
             {QStringLiteral("fois"), p.Fois},
             {QStringLiteral("delaiMs"), p.DelaiMs}});
}

void TControleOxaClient::SupprimerPannes() { Envoyer({{QStringLiteral("commande"), QStringLiteral("supprimerPannes")}}); }

// Replies queue up and each is used by one window request, in this order.
void TControleOxaClient::AjouterReponseFenetre(const TReponseFenetreOxaClient& f)
{
    Envoyer({{QStringLiteral("commande"), QStringLiteral("fenetre")},
             {QStringLiteral("valider"), f.Valider},
             {QStringLiteral("utilisateur"), f.Utilisateur},
             {QStringLiteral("motDePasse"), f.MotDePasse}});
}

// Nothing is delivered at this point: the event leaves with the reply of the next call the service
// processes.
void TControleOxaClient::InjecterEvenement(const TEvenementNET& e)
{
    QJsonArray args;
    for (const TValeurNET& v : e.Arguments)
        args.append(ValeurNETEnJson(v));
    Envoyer({{QStringLiteral("commande"), QStringLiteral("evenement")},
             {QStringLiteral("objet"), double(e.Objet)},
             {QStringLiteral("index"), e.Index},
             {QStringLiteral("args"), args}});
}

// Throws if a module refuses its data, and then nothing of this seeding stays in the store.
void TControleOxaClient::Semer(const QJsonObject& Donnees)
{
    Envoyer({{QStringLiteral("commande"), QStringLiteral("semer")}, {QStringLiteral("donnees"), Donnees}});
}

void TControleOxaClient::Configurer(const QJsonObject& Reglages)
{
    QJsonObject c = Reglages;
    // Inserted last, so that it replaces any "commande" key the settings might contain.
    c.insert(QStringLiteral("commande"), QStringLiteral("configurer"));
    Envoyer(c);
}

