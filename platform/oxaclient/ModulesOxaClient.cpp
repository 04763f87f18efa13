// The first services of the stand-in client service: connection (collaborators, firms, dossiers,
// authorisations, versions, parameters, the system account), production environments, the
// bookkeeping link and the connection strings, with the bridge's arrays.
#include "platform/oxaclient/CarvelOxaClient.h"
#include "platform/oxaclient/ChiffrementOxaClient.h"
#include "platform/oxaclient/MaintenanceOxaClient.h"
#include "platform/oxaclient/OutilsServicesOxaClient.h"
#include "platform/oxaclient/ServiceOxaClient.h"
#include "platform/rtl/FichierSur.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <stdexcept>

namespace {

using TActionOxa = std::function<TValeurNET(TServiceOxaClient&, TObjetOxaClient&, const TArgumentsNET&)>;

// Tags as letters: S String, B Boolean, I Integer, L Int64, D Double, M Decimal, P product code,
// A StringArray, N Int64Array, @Class an object of that class, - none.
std::vector<TTypeValeurNET> TagsOxa(const char* Lettres)
{
    return oxasvc::TagsSvc(Lettres);
}

// Registers one operation on a class. Parametres holds one letter per argument, so "SSSS" means
// four strings; Resultat is a full string because it may name a class, as "@Dossier" does. With no
// Action the operation still exists and answers the empty value of its declared result, which
// several dossier operations below rely on.
void MethodeOxa(TServiceOxaClient& s, const QString& Classe, const QString& Nom, const char* Parametres,
                const QString& Resultat, TActionOxa Action = {})
{
    oxasvc::MethodeSvc(s, Classe, Nom, Parametres, Resultat, std::move(Action));
}

// Registers several properties in one call: Noms is a list separated by spaces, and all the names
// share the same type, the same write flag and the same Action. Without an Action the value is the
// one held in the object's Valeurs, so a name here must be spelled, capitals included, like the
// key under which the object builders store it.
void ProprietesOxa(TServiceOxaClient& s, const QString& Classe, const QString& Type, const char* Noms, bool Ecriture,
                   TActionOxa Action = {})
{
    oxasvc::ProprietesSvc(s, Classe, Type, Noms, Ecriture, std::move(Action));
}

// Registers one constructor form. A class may have several, told apart by their letters:
// KWEEnvironnement has "" (an empty object) and "O" (a copy). With no Action the new object starts
// without values.
void ConstructeurOxa(TServiceOxaClient& s, const QString& Classe, const char* Parametres, TActionOxa Action = {})
{
    oxasvc::ConstructeurSvc(s, Classe, Parametres, std::move(Action));
}

// The empty value does two jobs: it is what an operation declared "-" returns, and it is the null
// object that a lookup returns when its row does not exist.
TValeurNET RienOxa() { return TValeurNET(); }
// A constructor over an object the service handed out (its inner object): a copy of it.
void ConstructeurCopieOxa(TServiceOxaClient& s, const QString& Classe, const char* Parametres)
{
    // Classe is captured by value because the action runs long after this registration has
    // returned. One argument is read, the first, whatever the number of letters in Parametres: the
    // "OO" form of Dossier copies from a[0].
    ConstructeurOxa(s, Classe, Parametres, [Classe](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
        TObjetOxaClient* source = s.Objet(a[0].Objet);
        if (!source || source->Classe != Classe)
            throw EPontNET(EPontNET::TGenre::TypeIncompatible, QStringLiteral("%1.Create attend un objet %1").arg(Classe));
        // Values and key are both needed. Related-object readers and optionNorvik query the store
        // with Cle, so a copied dossier without it would find no firm. Related objects already
        // read are kept in Valeurs as references, so the copy points to the same ones. A prepared
        // list is not copied: the copy must count again before reading an item.
        o.Valeurs = source->Valeurs;
        o.Cle = source->Cle;
        return TValeurNET();
    });
}

TValeurNET BoolOxa(bool b) { return TValeurNET::Booleen_(b); }
// Turns a null string into an empty one, so that callers receive "" where the store has no value.
// Code that must tell null from empty, such as the environment fields and the string arrays, calls
// TValeurNET::Chaine directly instead.
TValeurNET TexteOxa(const QString& t) { return TValeurNET::Chaine(t.isNull() ? QLatin1String("") : t); }

QString TexteLigneOxa(const TServiceOxaClient::TLigneOxa& l, size_t i)
{
    // A column past the end of the row gives a null string rather than an access out of range; a
    // NULL column gives an empty text as well. TexteOxa then turns both into "".
    return i < l.size() ? l[i].toString() : QString();
}

// ---- the store's objects as remote objects

TValeurNET SocieteOxa(TServiceOxaClient& s, const QString& Code)
{
    // An empty code is refused before the query, so a dossier without a firm, whose COALESCE gives
    // '', ends here as a null object. An unknown code gives the same answer, with no error text
    // set.
    if (Code.isEmpty() || s.Lire(QStringLiteral("SELECT 1 FROM societe WHERE code = ?"), {Code}).empty())
        return RienOxa();
    TObjetOxaClient& o = s.NouvelObjet(QStringLiteral("Societe"));
    o.Cle = Code;
    // The code is set before the stored values are loaded, so a row of valeur named "code" would
    // replace it. DossierOxa and CollaborateurOxa work the other way round and let their table
    // columns win.
    o.Valeurs[QStringLiteral("code")] = TexteOxa(Code);
    for (const auto& l : s.Lire(QStringLiteral("SELECT nom, valeur FROM valeur WHERE classe = 'Societe' AND cle = ?"), {Code}))
        o.Valeurs[TexteLigneOxa(l, 0)] = TexteOxa(TexteLigneOxa(l, 1));
    // The reference obtained from NouvelObjet is used up to here without creating another object.
    // That order matters: adding an object may move the existing ones, which is why ObjetLieOxa
    // goes back to its parent through a handle.
    return s.Reference(o);
}

TValeurNET DossierOxa(TServiceOxaClient& s, const QString& Code)
{
    // Builds a dossier from three tables: its own row, its free values in valeur, and its codes
    // per product in dossier_production. The related firm and parent dossier are not loaded here;
    // the "societe" and "societeMere" properties fetch them on first reading, using Cle.
    const auto l = s.Lire(QStringLiteral("SELECT code, adrid, COALESCE(siret, '') FROM dossier WHERE code = ?"), {Code});
    if (Code.isEmpty() || l.empty())
        return RienOxa();
    TObjetOxaClient& o = s.NouvelObjet(QStringLiteral("Dossier"));
    o.Cle = Code;
    for (const auto& v : s.Lire(QStringLiteral("SELECT nom, valeur FROM valeur WHERE classe = 'Dossier' AND cle = ?"), {Code}))
        o.Valeurs[TexteLigneOxa(v, 0)] = TexteOxa(TexteLigneOxa(v, 1));
    // Columns are written after the free values so that the dossier table has the last word on
    // code, adrid and SIRET, even if valeur holds rows with the same names. The spelling "SIRET"
    // must stay in capitals, as the property is declared that way.
    o.Valeurs[QStringLiteral("code")] = TexteOxa(Code);
    o.Valeurs[QStringLiteral("adrid")] = TexteOxa(TexteLigneOxa(l[0], 1));
    o.Valeurs[QStringLiteral("SIRET")] = TexteOxa(TexteLigneOxa(l[0], 2));
    // Each product's own code for the dossier becomes a named value: rows (1, "C12") and (2,
    // "P07") give codeCompta = "C12" and codePaie = "P07". Rows of other products are passed over
    // here; getDossierProduction can still find the dossier by them.
    for (const auto& p : s.Lire(QStringLiteral("SELECT produit, code FROM dossier_production WHERE dossier = ?"), {Code})) {
        if (p[0].toLongLong() == 1)
            o.Valeurs[QStringLiteral("codeCompta")] = TexteOxa(TexteLigneOxa(p, 1));
        else if (p[0].toLongLong() == 2)
            o.Valeurs[QStringLiteral("codePaie")] = TexteOxa(TexteLigneOxa(p, 1));
    }
    return s.Reference(o);
}

TValeurNET CollaborateurOxa(TServiceOxaClient& s, const QString& Code)
{
    // The salt and the hash that check a login are not selected, so they do not reach the object
    // handed to the caller. The separate motpasse_crypte text does, as MotpasseCrypte.
    const auto l = s.Lire(QStringLiteral("SELECT motpasse_crypte, COALESCE(societe, '') FROM collaborateur WHERE code = ?"), {Code});
    if (Code.isEmpty() || l.empty())
        return RienOxa();
    TObjetOxaClient& o = s.NouvelObjet(QStringLiteral("Collaborateur"));
    o.Cle = Code;
    for (const auto& v : s.Lire(QStringLiteral("SELECT nom, valeur FROM valeur WHERE classe = 'Collaborateur' AND cle = ?"), {Code}))
        o.Valeurs[TexteLigneOxa(v, 0)] = TexteOxa(TexteLigneOxa(v, 1));
    // These keys start with a capital, unlike those of a dossier or a firm, because the
    // Collaborateur properties are declared as "Code", "MotpasseCrypte" and "SocieteCode". They
    // are set last and so replace free values of the same names.
    o.Valeurs[QStringLiteral("Code")] = TexteOxa(Code);
    o.Valeurs[QStringLiteral("MotpasseCrypte")] = TexteOxa(TexteLigneOxa(l[0], 0));
    o.Valeurs[QStringLiteral("SocieteCode")] = TexteOxa(TexteLigneOxa(l[0], 1));
    return s.Reference(o);
}

// The ten text columns of an environment, in the order that the SELECT of EnvironnementOxa and the
// two INSERT statements use. Reading and writing go by position, so a column added or moved here
// must be added or moved in all three statements, and in the property list of KWEEnvironnement.
// The two integer columns come after these, at positions 10 and 11.
const char* const KColonnesEnvOxa[] = {"code",          "libelle",          "srvCommun",        "srvData",
                                       "srvCommunKWEPaie", "srvDataKWEPaie", "codeCabinetCompta", "codeCabinetPaie",
                                       "cheminEnvOxaPaie", "jsnSup"};

TValeurNET EnvironnementOxa(TServiceOxaClient& s, const QString& Code)
{
    // The column list repeats KColonnesEnvOxa and then adds the two integer codes. The loop below
    // pairs column i with name i, so a different order would put values under the wrong names
    // without raising an error.
    const auto l = s.Lire(QStringLiteral("SELECT code, libelle, srvCommun, srvData, srvCommunKWEPaie, srvDataKWEPaie, "
                                         "codeCabinetCompta, codeCabinetPaie, cheminEnvOxaPaie, jsnSup, "
                                         "codeProductionCompta, codeProductionPaie FROM environnement WHERE code = ?"),
                          {Code});
    if (Code.isEmpty() || l.empty())
        return RienOxa();
    TObjetOxaClient& o = s.NouvelObjet(QStringLiteral("KWEEnvironnement"));
    o.Cle = Code;
    // Covers positions 0 to 9. A NULL column becomes a null string and an empty one stays empty;
    // with setEnvironnement, which writes a null string as NULL, an environment can be saved and
    // read again without the two being mixed up.
    for (size_t i = 0; i < std::size(KColonnesEnvOxa); ++i)
        o.Valeurs[QLatin1String(KColonnesEnvOxa[i])] =
            l[0][i].isNull() ? TValeurNET::Chaine(QString()) : TexteOxa(TexteLigneOxa(l[0], i));   // kept as received, null included
    // Positions 10 and 11 follow directly after the ten names of the array; adding a text column
    // shifts both. A NULL column reads as 0. They are stored as integers, because setEnvironnement
    // reads them back through the integer part of the value.
    o.Valeurs[QStringLiteral("codeProductionCompta")] = TValeurNET::Entier32(qint32(l[0][10].toLongLong()));
    o.Valeurs[QStringLiteral("codeProductionPaie")] = TValeurNET::Entier32(qint32(l[0][11].toLongLong()));
    return s.Reference(o);
}

TValeurNET TableauOxa(TServiceOxaClient& s, const QStringList& Valeurs)
{
    // Arrays travel as objects of class "String[]" whose elements are read one by one with Get.
    // The strings are copied into a new object at each call, so a Set on the array changes that
    // object and not the rows it was made from.
    TObjetOxaClient& o = s.NouvelObjet(QStringLiteral("String[]"));
    o.Chaines = Valeurs;
    return s.Reference(o);
}

// Reads an argument as text, or gives a null string when the caller passed fewer arguments.
// Actions that index a[n] directly count on the declared letters for the number of arguments.
QString TexteArgOxa(const TArgumentsNET& a, size_t i) { return i < a.size() ? a[i].Texte : QString(); }

// A counted list: the count prepares the keys on the service object, the item reads one.
TValeurNET PreparerListeOxa(TObjetOxaClient& o, const QString& Classe, QStringList Cles)
{
    // A service object holds one list at a time: each count replaces the one before it, whatever
    // its class. The keys alone are kept, so an item is built from the store when it is read, and
    // a row deleted since the count then gives a null object.
    o.Liste = std::move(Cles);
    o.ClasseListe = Classe;
    return TValeurNET::Entier32(qint32(o.Liste.size()));
}

TValeurNET ElementListeOxa(TServiceOxaClient& s, TObjetOxaClient& o, const QString& Classe, qint64 Position)
{
    // Positions start at 0: a count of 3 allows 0, 1 and 2. The class is compared too, so after
    // getNbCabinetsAutorises a call to getDossierAutorise(0) raises this error instead of treating
    // a firm's code as a dossier's. An object on which nothing has been counted fails in the same
    // way.
    if (o.ClasseListe != Classe || Position < 0 || Position >= o.Liste.size())
        throw EPontNET(EPontNET::TGenre::Distante,
                       QStringLiteral("Position %1 hors de la liste (%2 éléments)").arg(Position).arg(o.Liste.size()));
    const QString cle = o.Liste[qsizetype(Position)];
    if (Classe == QLatin1String("Dossier"))
        return DossierOxa(s, cle);
    if (Classe == QLatin1String("Societe"))
        return SocieteOxa(s, cle);
    if (Classe == QLatin1String("Collaborateur"))
        return CollaborateurOxa(s, cle);
    if (Classe == QLatin1String("KWEEnvironnement"))
        return EnvironnementOxa(s, cle);
    // Reached for a list class without a builder. The lists prepared for Correpondant, Banque and
    // Securite are empty, so for them the position check above has already raised its error.
    return RienOxa();
}

QStringList ColonneOxa(TServiceOxaClient& s, const QString& Sql, const QVariantList& Parametres = {})
{
    // Keeps the first column of each row, in the order of the query, with an empty string for
    // NULL. No row gives an empty list, which callers test with isEmpty before taking front().
    QStringList l;
    for (const auto& ligne : s.Lire(Sql, Parametres))
        l << TexteLigneOxa(ligne, 0);
    return l;
}

void ExigerConnexionOxa(const TObjetOxaClient& o)
{
    // Either login is enough: a collaborator's, which fills Collaborateur, or the system
    // account's, which sets Systeme and leaves Collaborateur empty. A maintenance connection does
    // not count. This raises an exception, unlike the refused operations that answer false with
    // texts in errmsg.
    if (o.Collaborateur.isEmpty() && !o.Systeme)
        throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Le service n'est pas connecté."));
}

// The dossiers the connected collaborator may open: for a product (0: any) and a firm ("": any).
QStringList DossiersAutorisesOxa(TServiceOxaClient& s, const TObjetOxaClient& o, qint64 Produit, const QString& Societe)
{
    ExigerConnexionOxa(o);
    // The system account has no rows in autorisation to go by, so the whole dossier table is its
    // list. Produit is not applied in this branch; the callers that ask for a product filter on
    // dossier_production afterwards. Societe is bound twice because each question mark takes its
    // own value: an empty one makes the first test true and switches the filter off.
    if (o.Systeme)
        return ColonneOxa(s, QStringLiteral("SELECT code FROM dossier WHERE (? = '' OR societe = ?) ORDER BY code"),
                          {Societe, Societe});
    // An authorisation for product 0 covers every product. With rows (D1, 0) and (D2, 1), asking
    // for product 2 gives D1, asking for 1 gives D1 and D2, and asking for 0 gives both. DISTINCT
    // is needed because a dossier authorised for several products has one row for each and would
    // otherwise be counted several times.
    return ColonneOxa(s,
                      QStringLiteral("SELECT DISTINCT d.code FROM dossier d JOIN autorisation a ON a.dossier = d.code "
                                     "WHERE a.collaborateur = ? AND (? = 0 OR a.produit = ? OR a.produit = 0) "
                                     "AND (? = '' OR d.societe = ?) ORDER BY d.code"),
                      {o.Collaborateur, Produit, Produit, Societe, Societe});
}

void EchecOxa(TObjetOxaClient& o, const QString& Message, const QString& Complet)
{
    // Sets the short and the full text together so that they speak of the same call. Called with
    // two empty strings it clears them after a success. The texts stay until the next call on the
    // same object, so the value an operation returns, not these texts, tells whether it succeeded.
    o.ErrMsg = Message;
    o.ErrMsgComplet = Complet;
}

bool VerifierCollaborateurOxa(TServiceOxaClient& s, const QString& Code, const QString& MotDePasse)
{
    // Compares against the salt and hash of the account. An unknown code gives no row, and the
    // test on empty() must stay first, since l[0] does not exist in that case. Both causes of
    // refusal give the same false, so the caller's message does not say which one applied.
    const auto l = s.Lire(QStringLiteral("SELECT sel, empreinte FROM collaborateur WHERE code = ?"), {Code});
    return !l.empty() && MotDePasseOxaClientValide(MotDePasse, l[0][0].toByteArray(), l[0][1].toByteArray());
}

// Connects a service object with a collaborator's login (a refusal answers false with the texts).
TValeurNET ConnecterOxa(TServiceOxaClient& s, TObjetOxaClient& o, const QString& Utilisateur, const QString& MotDePasse,
                        const QString& Serveur, const QString& Base)
{
    // The former login is dropped before the check, so a refused attempt leaves the object
    // disconnected even if it was connected before. Both fields are cleared because
    // ExigerConnexionOxa accepts either of them.
    o.Collaborateur.clear();
    o.Systeme = false;
    // Serveur and Base take no part in the decision: they are quoted in the refusal text, and
    // after a success they are recorded for getServer, getDatabase and the connection strings. The
    // check itself runs against the store's collaborateur table.
    if (!VerifierCollaborateurOxa(s, Utilisateur, MotDePasse)) {
        // Neither the password nor anything derived from it goes into the texts.
        EchecOxa(o, QStringLiteral("Identifiant ou mot de passe incorrect."),
                 QStringLiteral("Connexion refusée pour l'utilisateur \"%1\" sur %2/%3.").arg(Utilisateur, Serveur, Base));
        return BoolOxa(false);
    }
    o.Collaborateur = Utilisateur;
    o.Serveur = Serveur;
    o.Base = Base;
    // A nomad base is one its settings list under "BaseNomade".
    o.Valeurs[QStringLiteral("isConnexionNomade")] =
        BoolOxa(!Base.isEmpty() && !s.Lire(QStringLiteral("SELECT 1 FROM parametre WHERE produit = 0 AND entree = 'BaseNomade' AND valeur = ?"), {Base}).empty());
    EchecOxa(o, QString(), QString());
    return BoolOxa(true);
}

QByteArray EmpreinteCleOxa(const QString& Cle)
{
    // The salt is a constant here, unlike the one drawn for each password, because the result is
    // used as a search key: the same key must give the same digest for "WHERE empreinte_cle = ?"
    // to find its row. Changing the constant would make the account already stored impossible to
    // find until it is seeded again.
    return EmpreinteMotDePasseOxaClient(Cle, QByteArrayLiteral("KWEOxaClientCOM/compte-systeme"));
}

TValeurNET ConnecterSystemeOxa(TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a)
{
    // As in ConnecterOxa, the previous login is given up first. The system account is checked in
    // its own table, so a collaborator's code does not open it, and Collaborateur stays empty
    // after a success: operations that work on the connected collaborator, such as getCollab, then
    // have nobody to describe.
    o.Collaborateur.clear();
    o.Systeme = false;
    // The login is compared before the password so that the hash is computed for a matching row
    // alone. The arguments come in the order of Connect: user, password, server, base.
    for (const auto& l : s.Lire(QStringLiteral("SELECT login, sel, empreinte FROM compte_systeme_chiffre")))
        if (TexteLigneOxa(l, 0) == TexteArgOxa(a, 0)
            && MotDePasseOxaClientValide(TexteArgOxa(a, 1), l[1].toByteArray(), l[2].toByteArray())) {
            o.Systeme = true;
            o.Serveur = TexteArgOxa(a, 2);
            o.Base = TexteArgOxa(a, 3);
            EchecOxa(o, QString(), QString());
            return BoolOxa(true);
        }
    // The full text names the login that was tried and leaves the password out, as for a
    // collaborator. Serveur and Base keep their earlier values, since they are assigned in the
    // accepted branch.
    EchecOxa(o, QStringLiteral("Compte système refusé."), QStringLiteral("Le compte système \"%1\" est inconnu ou son mot de passe est faux.").arg(TexteArgOxa(a, 0)));
    return BoolOxa(false);
}

void Deconnecter(TObjetOxaClient& o)
{
    // Ends a login of either kind and forgets where it led. The maintenance connection, the
    // prepared list and the error texts are left as they are; DeconnectMaintenance drops the
    // first.
    o.Collaborateur.clear();
    o.Systeme = false;
    o.Serveur.clear();
    o.Base.clear();
}

// The operations and properties every service class shares.
void ServiceCommunOxa(TServiceOxaClient& s, const QString& Classe, bool AvecNomade)
{
    // Connect and ConnectService take the same four strings (user, password, server, base) and
    // differ in the table they check. Since this function runs for each service class, every
    // service object holds its own login, independent of the others.
    MethodeOxa(s, Classe, QStringLiteral("Connect"), "SSSS", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   return ConnecterOxa(s, o, TexteArgOxa(a, 0), TexteArgOxa(a, 1), TexteArgOxa(a, 2), TexteArgOxa(a, 3));
               });
    MethodeOxa(s, Classe, QStringLiteral("ConnectService"), "SSSS", QStringLiteral("B"), ConnecterSystemeOxa);
    // Lets another service take over the login of a connected KWEConnexion object without asking
    // for the password again. Any other class of object, a released one or a disconnected one is
    // refused with a message.
    MethodeOxa(s, Classe, QStringLiteral("ConnectCnx"), "O", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   TObjetOxaClient* c = a.empty() ? nullptr : s.Objet(a[0].Objet);
                   if (!c || c->Classe != QLatin1String("KWEConnexion") || (c->Collaborateur.isEmpty() && !c->Systeme)) {
                       EchecOxa(o, QStringLiteral("Connexion non établie."), QStringLiteral("La connexion donnée n'est pas connectée."));
                       return BoolOxa(false);
                   }
                   // The state is copied at this moment and not shared: a later Deconnect on the
                   // connection leaves this service connected, and the reverse. The maintenance
                   // connection is not passed on, so server operations still need the object that
                   // opened it.
                   o.Collaborateur = c->Collaborateur;
                   o.Systeme = c->Systeme;
                   o.Serveur = c->Serveur;
                   o.Base = c->Base;
                   return BoolOxa(true);
               });
    // The name is compared as a whole text with the setting stored under product 0, so "srv:3306"
    // does not match a setting of "srv". No network connection is attempted, and no login is
    // needed.
    MethodeOxa(s, Classe, QStringLiteral("isMySQLAccessible"), "S", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   // The servers the service can reach are the ones its settings list.
                   return BoolOxa(!s.Lire(QStringLiteral("SELECT 1 FROM parametre WHERE produit = 0 AND entree = 'ServeurAccessible' AND valeur = ?"),
                                          {TexteArgOxa(a, 0)})
                                       .empty());
               });
    // The handle is kept under a key that starts with a dot. No property registered here has such
    // a name, so internal entries like this one, ".log" or the cached related objects stay clear
    // of the values a caller reads by name.
    MethodeOxa(s, Classe, QStringLiteral("SetHandleFenetreParent"), "S", QStringLiteral("-"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) {
                   o.Valeurs[QStringLiteral(".fenetreParent")] = a[0];
                   return RienOxa();
               });
    MethodeOxa(s, Classe, QStringLiteral("getDLLDirectorys"), "S", QStringLiteral("S"),
               [](TServiceOxaClient&, TObjetOxaClient&, const TArgumentsNET&) { return TexteOxa(QDir::currentPath()); });
    // Five operations without arguments share one body. The two tests on the name are made now, at
    // registration, and captured as flags. The three "Supprimer" operations set neither, so they
    // are accepted and change nothing.
    for (const char* nom : {"Deconnect", "DeconnectMaintenance", "SupprimerConnexionsEnAttente",
                            "SupprimerConnexionOxaEnAttente", "SupprimerConnexionSystemeEnAttente"})
        MethodeOxa(s, Classe, QLatin1String(nom), "", QStringLiteral("-"),
                   [deconnecte = QLatin1String(nom) == QLatin1String("Deconnect"),
                    maintenance = QLatin1String(nom) == QLatin1String("DeconnectMaintenance")](TServiceOxaClient&, TObjetOxaClient& o,
                                                                                                 const TArgumentsNET&) {
                       // The two disconnections are independent: Deconnect leaves the maintenance
                       // connection open, and DeconnectMaintenance leaves the login in place. The
                       // reset gives up this object's share of the connection, which ends when no
                       // other holder remains.
                       if (deconnecte)
                           Deconnecter(o);
                       if (maintenance)
                           o.Maintenance.reset();
                       return RienOxa();
                   });
    MethodeOxa(s, Classe, QStringLiteral("setLog"), "SB", QStringLiteral("B"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // The trace holds member names only: never arguments (passwords, connection strings).
                   // Started afresh through TFichierSur, else appended to; never through a link.
                   const QString fichier = TexteArgOxa(a, 0);
                   // The first line written is also the test that the file can be used: its
                   // success decides the answer. In the fresh form the file is created with mode
                   // 0600, readable and writable by its owner alone.
                   const QByteArray ligne = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + " trace ouverte\n";
                   int erreur = 0;
                   const bool ok = !fichier.isEmpty()
                                   && (a[1].Booleen ? TFichierSur::Enregistrer(fichier, ligne, erreur, 0600)
                                                    : AjouterTraceOxaClient(fichier, ligne, true));
                   // A failure stores an empty name, so a file chosen by an earlier successful
                   // call is forgotten as well, and false is returned. An empty name given by the
                   // caller takes the same path without touching the disk.
                   o.Valeurs[QStringLiteral(".log")] = TexteOxa(ok ? fichier : QString());
                   return BoolOxa(ok);
               });
    // errmsg and errmsgcomplet read the fields that EchecOxa fills rather than Valeurs, which is
    // why they need an action of their own while most properties do without one.
    ProprietesOxa(s, Classe, QStringLiteral("S"), "errmsg", false,
                  [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) { return TexteOxa(o.ErrMsg); });
    ProprietesOxa(s, Classe, QStringLiteral("S"), "errmsgcomplet", false,
                  [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) { return TexteOxa(o.ErrMsgComplet); });
    ProprietesOxa(s, Classe, QStringLiteral("B"), "isNomade", false);
    // The connection and production services declare this property; the others pass false.
    // ConnecterOxa works out the value whatever the class, so declaring it for another service
    // would be enough to make it readable there.
    if (AvecNomade)
        ProprietesOxa(s, Classe, QStringLiteral("B"), "isConnexionNomade", false);
}

// A property holding a related object: read once, the same object afterwards while it lives.
TActionOxa ObjetLieOxa(std::function<TValeurNET(TServiceOxaClient&, TObjetOxaClient&)> Fabriquer, const QString& Nom)
{
    // Fabriquer and Nom are captured by value, since the returned action outlives the call that
    // made it. Nom must be unique among the related objects of a class: it forms the key under
    // which the reference is remembered.
    return [Fabriquer, Nom](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
        const auto it = o.Valeurs.find(QLatin1Char('.') + Nom);
        // The remembered reference is used while the service still knows the object. Once the
        // caller has released it, s.Objet finds nothing and the object is built again from the
        // store, so its values may then differ from those first read.
        if (it != o.Valeurs.end() && s.Objet(it->second.Objet))
            return it->second;
        // The handle is taken before Fabriquer runs, because it is the one means of reaching the
        // parent again if its storage has moved.
        const THandleNET parent = o.Handle;
        const TValeurNET v = Fabriquer(s, o);   // may add objects: o is not used after this
        // A null result is not remembered. A dossier whose firm is missing today is therefore
        // looked up again at the next reading, and finds the firm if it has been added meanwhile.
        if (v.Objet)
            s.Objet(parent)->Valeurs[QLatin1Char('.') + Nom] = v;
        return v;
    };
}

QString ValeurStockeeOxa(TServiceOxaClient& s, const QString& Classe, const QString& Cle, const QString& Nom)
{
    // Class, key and name together form the table's primary key, so there is one row at most. A
    // missing row and a NULL value both give an empty string: callers treat "not stored" and
    // "empty" alike.
    const auto l = s.Lire(QStringLiteral("SELECT valeur FROM valeur WHERE classe = ? AND cle = ? AND nom = ?"), {Classe, Cle, Nom});
    return l.empty() ? QString() : TexteLigneOxa(l[0], 0);
}

// ---- connection service

void EnregistrerConnexionOxa(TServiceOxaClient& s)
{
    // Declares the classes of the namespace, then fills them in below. "Correpondant" is written
    // this way in the declaration, the properties, the result tags and the lists; these strings
    // must agree with one another, so the spelling can't be changed in one place alone.
    for (const char* c : {"KWEConnexion", "Dossier", "Societe", "Collaborateur", "Correpondant", "Banque", "Exercice",
                          "Securite", "ConnexionSysteme", "KWERelationDossier", "KWERelationCorrespondant"})
        s.AjouterClasse(QStringLiteral("Connexion"), QLatin1String(c));
    s.AjouterClasse(QStringLiteral("System"), QStringLiteral("String[]"));
    s.AjouterClasse(QStringLiteral("System"), QStringLiteral("Int64[]"));

    // Every object's own operations.
    MethodeOxa(s, QStringLiteral("*"), QStringLiteral("Equals"), "O", QStringLiteral("B"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) { return BoolOxa(a[0].Objet == o.Handle); });
    // The hash comes from the handle, as Equals does, so two references to the same object are
    // equal and have the same hash. The handle is cut to 32 bits: equal hashes alone do not prove
    // that two objects are the same.
    MethodeOxa(s, QStringLiteral("*"), QStringLiteral("GetHashCode"), "", QStringLiteral("I"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) { return TValeurNET::Entier32(qint32(o.Handle)); });
    // A System.Type object answers the name held in Cle, every other object its own full type
    // name. The namespace is tested along with the class so that a class called "Type" elsewhere
    // would not be taken for it.
    MethodeOxa(s, QStringLiteral("*"), QStringLiteral("ToString"), "", QStringLiteral("S"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) {
                   return TexteOxa(o.Classe == QLatin1String("Type") && o.Espace == QLatin1String("System") ? o.Cle : o.TypeComplet());
               });
    // The remote type of an object: a System.Type whose text is the type's full name.
    s.AjouterClasse(QStringLiteral("System"), QStringLiteral("Type"));
    MethodeOxa(s, QStringLiteral("*"), QStringLiteral("GetType"), "", QStringLiteral("@Type"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   // The name is read from o before the new object is created, since creating one
                   // may move o. It goes into Cle, where ToString above looks for it.
                   const QString nom = o.TypeComplet();
                   TObjetOxaClient& type = s.NouvelObjet(QStringLiteral("Type"));
                   type.Cle = nom;
                   return s.Reference(type);
               });

    // Arrays.
    for (const bool chaines : {true, false}) {
        // Both array classes are registered by the same code. Strings are held in Chaines and
        // 64-bit integers in Entiers; the constructor chooses by the captured flag, and the other
        // members by the class of the object they receive.
        const QString c = chaines ? QStringLiteral("String[]") : QStringLiteral("Int64[]");
        ConstructeurOxa(s, c, "I", [chaines](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) {
            // The length is checked before any memory is taken: a negative value converted to
            // size_t would ask for an enormous array. 0 is accepted and gives an empty array;
            // 1000000 is the largest length allowed.
            if (a[0].Entier < 0 || a[0].Entier > 1000000)
                throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Longueur de tableau incorrecte"));
            // New elements are "" or 0, so Get can be called on a position that has not been set.
            // The string is an empty one, not a null one.
            if (chaines)
                o.Chaines = QStringList(qsizetype(a[0].Entier), QLatin1String(""));
            else
                o.Entiers.assign(size_t(a[0].Entier), 0);
            return RienOxa();
        });
        ProprietesOxa(s, c, QStringLiteral("I"), "Length", false, [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) {
            return TValeurNET::Entier32(qint32(o.Classe == QLatin1String("String[]") ? o.Chaines.size() : qsizetype(o.Entiers.size())));
        });
        // Shared by Get and Set, and captured by value so that it outlives the loop. With 3
        // elements, 0 to 2 pass; -1 and 3 raise an error. It has to run before the element is
        // reached, since the list itself is then indexed without a further test.
        auto borne = [](TObjetOxaClient& o, qint64 i) {
            const qint64 n = o.Classe == QLatin1String("String[]") ? o.Chaines.size() : qint64(o.Entiers.size());
            if (i < 0 || i >= n)
                throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Index hors des limites du tableau."));
        };
        // A string is returned through Chaine and not TexteOxa, so a null string placed with Set
        // comes back null. The declared result follows the element type: "S" for strings, "L" for
        // 64-bit integers.
        MethodeOxa(s, c, QStringLiteral("Get"), "I", chaines ? QStringLiteral("S") : QStringLiteral("L"),
                   [borne](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) {
                       borne(o, a[0].Entier);
                       return o.Classe == QLatin1String("String[]") ? TValeurNET::Chaine(o.Chaines[qsizetype(a[0].Entier)])
                                                                     : TValeurNET::Entier64(o.Entiers[size_t(a[0].Entier)]);
                   });
        MethodeOxa(s, c, QStringLiteral("Set"), chaines ? "IS" : "IL", QStringLiteral("-"),
                   [borne](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) {
                       borne(o, a[0].Entier);
                       if (o.Classe == QLatin1String("String[]"))
                           o.Chaines[qsizetype(a[0].Entier)] = a[1].Texte;
                       else
                           o.Entiers[size_t(a[0].Entier)] = a[1].Entier;
                       return RienOxa();
                   });
    }

    const QString K = QStringLiteral("KWEConnexion");
    ConstructeurOxa(s, K, "");
    ServiceCommunOxa(s, K, true);
    // Maintenance: an administrator's connection to the database server itself.
    MethodeOxa(s, K, QStringLiteral("ConnectMaintenance"), "SSS", QStringLiteral("B"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // An earlier maintenance connection is given up before the new attempt, so
                   // after a refusal the object has none, and operations such as creeBDD fall back
                   // to the service's own store.
                   o.Maintenance.reset();
                   QString erreur;
                   std::shared_ptr<TMaintenanceOxaClient> m =
                       TMaintenanceOxaClient::Connecter(TexteArgOxa(a, 0), TexteArgOxa(a, 1), TexteArgOxa(a, 2), erreur);
                   if (!m) {
                       // The text quotes the user, the server and the reason given by the client,
                       // and leaves out the password received as second argument.
                       EchecOxa(o, QStringLiteral("Connexion au serveur impossible."),
                                QStringLiteral("Connexion de maintenance refusée pour \"%1\" sur %2 : %3")
                                    .arg(TexteArgOxa(a, 0), TexteArgOxa(a, 2), erreur));
                       return BoolOxa(false);
                   }
                   // From now on creerUtilisateur, isMariaDb, isMajNecessaire, creeBDD and majBDD
                   // act on the database server instead of the store. The server name replaces the
                   // one recorded by Connect, while the login itself does not change: operations
                   // that require one still do.
                   o.Maintenance = std::move(m);
                   o.Serveur = TexteArgOxa(a, 2);
                   EchecOxa(o, QString(), QString());
                   return BoolOxa(true);
               });
    // The service's own login window answers from the tests' queue (empty: cancel).
    auto avecFenetre = [](TServiceOxaClient& s, TObjetOxaClient& o, QString Utilisateur, const QString& Serveur,
                          const QString& Base) {
        // One answer is taken from the queue for each call. When there is none the login is
        // considered cancelled: the object is disconnected, its server and base are forgotten, and
        // false is returned with a text.
        TReponseFenetreOxaClient r;
        if (!s.ReponseFenetre(r)) {
            Deconnecter(o);
            EchecOxa(o, QStringLiteral("Connexion annulée."), QStringLiteral("La fenêtre de connexion a été annulée."));
            return BoolOxa(false);
        }
        // The name typed in the window replaces the one proposed by the caller; left empty, the
        // proposed one is used. ConnectMaintenanceavecIHM proposes none, so there the window has
        // to supply it. The password comes from the window in both cases.
        if (!r.Utilisateur.isEmpty())
            Utilisateur = r.Utilisateur;
        return ConnecterOxa(s, o, Utilisateur, r.MotDePasse, Serveur, Base);
    };
    MethodeOxa(s, K, QStringLiteral("ConnectavecIHM"), "SSSS", QStringLiteral("B"),
               [avecFenetre](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   return avecFenetre(s, o, TexteArgOxa(a, 0), TexteArgOxa(a, 1), TexteArgOxa(a, 2));
               });
    MethodeOxa(s, K, QStringLiteral("ConnectMaintenanceavecIHM"), "SS", QStringLiteral("B"),
               [avecFenetre](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   return avecFenetre(s, o, QString(), TexteArgOxa(a, 0), QString());
               });
    MethodeOxa(s, K, QStringLiteral("creerUtilisateur"), "SS", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // Two different accounts share this name: with a maintenance connection it is
                   // an account of the database server, otherwise a collaborator of the store. The
                   // server branch comes first and does not ask for a collaborator's login.
                   if (o.Maintenance) {
                       // On the server: a database account.
                       QString erreur;
                       if (!o.Maintenance->CreerUtilisateur(TexteArgOxa(a, 0), TexteArgOxa(a, 1), erreur)) {
                           EchecOxa(o, QStringLiteral("Création de l'utilisateur impossible."), erreur);
                           return BoolOxa(false);
                       }
                       return BoolOxa(true);
                   }
                   ExigerConnexionOxa(o);
                   // An empty code is refused together with one already taken, and gets the same
                   // message. The check comes before the INSERT, which has no OR REPLACE: an
                   // existing collaborator's password can't be overwritten this way.
                   if (TexteArgOxa(a, 0).isEmpty() || !s.Lire(QStringLiteral("SELECT 1 FROM collaborateur WHERE code = ?"), {TexteArgOxa(a, 0)}).empty()) {
                       EchecOxa(o, QStringLiteral("Utilisateur déjà existant."), QStringLiteral("L'utilisateur \"%1\" existe déjà.").arg(TexteArgOxa(a, 0)));
                       return BoolOxa(false);
                   }
                   // Each account gets a salt of its own, and the same one must be hashed and
                   // stored, since VerifierCollaborateurOxa reads it back to check a login. The
                   // new collaborator has no firm and no authorisation yet, so the list of
                   // dossiers it may open is empty.
                   const QByteArray sel = SelOxaClient();
                   s.Executer(QStringLiteral("INSERT INTO collaborateur(code, sel, empreinte) VALUES (?, ?, ?)"),
                              {TexteArgOxa(a, 0), sel, EmpreinteMotDePasseOxaClient(TexteArgOxa(a, 1), sel)});
                   return BoolOxa(true);
               });
    MethodeOxa(s, K, QStringLiteral("getServer"), "", QStringLiteral("S"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) { return TexteOxa(o.Serveur); });
    MethodeOxa(s, K, QStringLiteral("getDatabase"), "", QStringLiteral("S"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) { return TexteOxa(o.Base); });
    // With a maintenance connection the server itself is asked; otherwise the answer is the stored
    // setting, and a missing setting means false.
    MethodeOxa(s, K, QStringLiteral("isMariaDb"), "", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   if (o.Maintenance)
                       return BoolOxa(o.Maintenance->EstMariaDB());
                   return BoolOxa(!s.Lire(QStringLiteral("SELECT 1 FROM parametre WHERE produit = 0 AND entree = 'MariaDb' AND valeur = '1'")).empty());
               });
    MethodeOxa(s, K, QStringLiteral("RecupererDateHeureServeur"), "", QStringLiteral("S"),
               [](TServiceOxaClient&, TObjetOxaClient&, const TArgumentsNET&) {
                   return TexteOxa(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
               });
    // Gives the connected collaborator as an object built anew at each call. When nobody is
    // connected, or when the system account is, the code is empty and the result is a null object
    // rather than an error.
    MethodeOxa(s, K, QStringLiteral("getCollab"), "", QStringLiteral("@Collaborateur"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) { return CollaborateurOxa(s, o.Collaborateur); });
    MethodeOxa(s, K, QStringLiteral("RecupererPhotoCollaborateur"), "", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   return TexteOxa(ValeurStockeeOxa(s, QStringLiteral("Collaborateur"), o.Collaborateur, QStringLiteral(".photo")));
               });
    // Keeps the collaborators whose firm has the given code as its codeProductionGi. The joins
    // drop a collaborator without a firm, or whose firm has no such value. The items are then read
    // with RecupererCollabAvecNiveauCodeProdGI, from position 0.
    MethodeOxa(s, K, QStringLiteral("RecupererListeCollabAvecNiveauCodeProdGI"), "IS", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionOxa(o);
                   return PreparerListeOxa(o, QStringLiteral("Collaborateur"),
                                           ColonneOxa(s, QStringLiteral("SELECT c.code FROM collaborateur c JOIN valeur v ON v.classe = 'Societe' "
                                                                        "AND v.cle = c.societe AND v.nom = 'codeProductionGi' WHERE v.valeur = ? ORDER BY c.code"),
                                                      {TexteArgOxa(a, 1)}));
               });
    MethodeOxa(s, K, QStringLiteral("RecupererCollabAvecNiveauCodeProdGI"), "I", QStringLiteral("@Collaborateur"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   return ElementListeOxa(s, o, QStringLiteral("Collaborateur"), a[0].Entier);
               });
    // The word itself is the key, with one value for the singular and one for the plural. If the
    // store has "dossier" with pluriel = "clients", asking for "dossier" with true gives
    // "clients". A word with no entry comes back unchanged, so the caller can display the result
    // directly.
    MethodeOxa(s, K, QStringLiteral("RecupererTerminologie"), "SB", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   const QString t = ValeurStockeeOxa(s, QStringLiteral("Terminologie"), TexteArgOxa(a, 0),
                                                      a[1].Booleen ? QStringLiteral("pluriel") : QStringLiteral("singulier"));
                   return TexteOxa(t.isEmpty() ? TexteArgOxa(a, 0) : t);
               });

    // Dossiers.
    MethodeOxa(s, K, QStringLiteral("CodesDossiersAutorises"), "", QStringLiteral("A"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   // Gives the codes in one array and leaves the prepared list alone, unlike
                   // getNbDossiersAutorises just below: it can be called in the middle of a loop
                   // over items without disturbing it.
                   return TableauOxa(s, DossiersAutorisesOxa(s, o, 0, QString()));
               });
    MethodeOxa(s, K, QStringLiteral("getNbDossiersAutorises"), "", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   return PreparerListeOxa(o, QStringLiteral("Dossier"), DossiersAutorisesOxa(s, o, 0, QString()));
               });
    auto itemDossier = [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
        return ElementListeOxa(s, o, QStringLiteral("Dossier"), a[0].Entier);
    };
    // Four names for the same reader: it returns an item of the last dossier list prepared on this
    // object, whichever count prepared it. Calling another count between two items therefore
    // changes what the next position means.
    for (const char* nom : {"getDossierAutorise", "DossierAutoriseProduction", "getPortefeuilleProductionAvecParcours", "getDossierJFE"})
        MethodeOxa(s, K, QLatin1String(nom), "I", QStringLiteral("@Dossier"), itemDossier);
    // Searches the same list that the counts use, so the answer agrees with what can be
    // enumerated. It raises an error when not connected, where isDossierExiste below answers from
    // the dossier table without regard to the login.
    MethodeOxa(s, K, QStringLiteral("isDossierAutorise"), "S", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   return BoolOxa(DossiersAutorisesOxa(s, o, 0, QString()).contains(TexteArgOxa(a, 0)));
               });
    MethodeOxa(s, K, QStringLiteral("isDossierExiste"), "S", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   return BoolOxa(!s.Lire(QStringLiteral("SELECT 1 FROM dossier WHERE code = ?"), {TexteArgOxa(a, 0)}).empty());
               });
    MethodeOxa(s, K, QStringLiteral("getDossier"), "S", QStringLiteral("@Dossier"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) { return DossierOxa(s, TexteArgOxa(a, 0)); });
    // adrid is unique in the table, so at most one dossier matches. Like the other searches here,
    // it finds the code first and leaves DossierOxa to build the object, so that all dossiers are
    // filled in the same way.
    MethodeOxa(s, K, QStringLiteral("getDossierParAdrId"), "L", QStringLiteral("@Dossier"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   const QStringList c = ColonneOxa(s, QStringLiteral("SELECT code FROM dossier WHERE adrid = ?"), {a[0].Entier});
                   return c.isEmpty() ? RienOxa() : DossierOxa(s, c.front());
               });
    // The test on '' is needed because dossiers without a number may hold an empty text: without
    // it, an empty argument would return one of those. If several dossiers share a number, the
    // first row is taken and no order is fixed.
    MethodeOxa(s, K, QStringLiteral("getDossierParSIRET"), "S", QStringLiteral("@Dossier"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   const QStringList c = ColonneOxa(s, QStringLiteral("SELECT code FROM dossier WHERE siret = ? AND siret <> ''"), {TexteArgOxa(a, 0)});
                   return c.isEmpty() ? RienOxa() : DossierOxa(s, c.front());
               });
    // The code searched is the one the product uses for the dossier, not the dossier's own. With a
    // row (D1, 1, "C12"), the arguments "C12" and 1 give D1, while "C12" and 2 give a null object.
    MethodeOxa(s, K, QStringLiteral("getDossierProduction"), "SP", QStringLiteral("@Dossier"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   const QStringList c = ColonneOxa(s, QStringLiteral("SELECT dossier FROM dossier_production WHERE code = ? AND produit = ?"),
                                                    {TexteArgOxa(a, 0), a[1].Entier});
                   return c.isEmpty() ? RienOxa() : DossierOxa(s, c.front());
               });
    // The dossiers a firm produces for a product, among those the collaborator may open.
    auto production = [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
        // An authorisation alone is not enough: one for product 0 covers dossiers that have no
        // production in the product asked for, and the system account's list is not filtered by
        // product. Each dossier is therefore kept only if dossier_production has a row for that
        // product.
        QStringList l;
        for (const QString& d : DossiersAutorisesOxa(s, o, a[0].Entier, TexteArgOxa(a, 1)))
            if (!s.Lire(QStringLiteral("SELECT 1 FROM dossier_production WHERE dossier = ? AND produit = ?"), {d, a[0].Entier}).empty())
                l << d;
        return l;
    };
    MethodeOxa(s, K, QStringLiteral("CodesDossierAutorisesProduction"), "PS", QStringLiteral("A"),
               [production](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) { return TableauOxa(s, production(s, o, a)); });
    // Both names prepare the same list, then read through the item operations declared above. The
    // arguments are the product and the firm, an empty firm meaning all of them.
    for (const char* nom : {"getNbDossierAutorisesProduction", "getNbDossiersPortefeuilleProduction"})
        MethodeOxa(s, K, QLatin1String(nom), "PS", QStringLiteral("I"),
                   [production](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                       return PreparerListeOxa(o, QStringLiteral("Dossier"), production(s, o, a));
                   });
    // Lists the dossiers of the collaborator named in the second argument, who need not be the one
    // connected, for any product. The first argument is the firm; it is bound twice, for the test
    // that turns the filter off when empty and for the comparison.
    MethodeOxa(s, K, QStringLiteral("getNbDossiersPortefeuilleProductionCollaborateur"), "SSI", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionOxa(o);
                   return PreparerListeOxa(o, QStringLiteral("Dossier"),
                                           ColonneOxa(s, QStringLiteral("SELECT DISTINCT d.code FROM dossier d JOIN autorisation a ON a.dossier = d.code "
                                                                        "WHERE a.collaborateur = ? AND (? = '' OR d.societe = ?) ORDER BY d.code"),
                                                      {TexteArgOxa(a, 1), TexteArgOxa(a, 0), TexteArgOxa(a, 0)}));
               });
    // Flags kept as dossier values ("1"): JFE and ZUZO.
    auto marques = [](TServiceOxaClient& s, const QString& Nom) {
        // Finds the dossiers marked with a given flag. Seeding writes a JSON true as "1" and false
        // as "0", so the comparison with '1' covers flags given either as true or as 1. The keys
        // returned are dossier codes.
        return ColonneOxa(s, QStringLiteral("SELECT cle FROM valeur WHERE classe = 'Dossier' AND nom = ? AND valeur = '1' ORDER BY cle"), {Nom});
    };
    MethodeOxa(s, K, QStringLiteral("getNbDossierJFE"), "", QStringLiteral("I"),
               [marques](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   return PreparerListeOxa(o, QStringLiteral("Dossier"), marques(s, QStringLiteral("JFE")));
               });
    // This one is asked by adrid, given as text, and not by dossier code. The column is converted
    // to text for the comparison, so "123" matches 123 but "0123" does not, and a text that is no
    // number simply finds nothing.
    MethodeOxa(s, K, QStringLiteral("isDossierJFE"), "S", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   return BoolOxa(!s.Lire(QStringLiteral("SELECT 1 FROM dossier d JOIN valeur v ON v.classe = 'Dossier' AND v.cle = d.code "
                                                         "AND v.nom = 'JFE' AND v.valeur = '1' WHERE CAST(d.adrid AS TEXT) = ?"),
                                          {TexteArgOxa(a, 0)})
                                       .empty());
               });
    MethodeOxa(s, K, QStringLiteral("IsZuzo"), "S", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   return BoolOxa(ValeurStockeeOxa(s, QStringLiteral("Dossier"), TexteArgOxa(a, 0), QStringLiteral("isZuzo")) == QLatin1String("1"));
               });
    // Counts without preparing a list, so the positions of an earlier count stay valid. The codes
    // themselves come from RecupererCodesDossiersZUZO as an array, in the order of the codes.
    MethodeOxa(s, K, QStringLiteral("getNbDossiersZUZO"), "", QStringLiteral("I"),
               [marques](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET&) {
                   return TValeurNET::Entier32(qint32(marques(s, QStringLiteral("isZuzo")).size()));
               });
    MethodeOxa(s, K, QStringLiteral("RecupererCodesDossiersZUZO"), "", QStringLiteral("A"),
               [marques](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET&) {
                   return TableauOxa(s, marques(s, QStringLiteral("isZuzo")));
               });
    // A firm's own dossier is named by its stored value ".dossier". An unknown firm or a missing
    // value gives an empty code, which DossierOxa turns into a null object.
    MethodeOxa(s, K, QStringLiteral("RecupererDossierCabinet"), "S", QStringLiteral("@Dossier"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   return DossierOxa(s, ValeurStockeeOxa(s, QStringLiteral("Societe"), TexteArgOxa(a, 0), QStringLiteral(".dossier")));
               });

    // Firms.
    auto cabinets = [](TServiceOxaClient& s, const QString& Collaborateur) {
        // The join with societe leaves out dossiers whose firm is empty or not in the table, so
        // each code counted can be built into an object when its position is read. DISTINCT
        // reduces a firm with many authorised dossiers to one entry.
        return ColonneOxa(s, QStringLiteral("SELECT DISTINCT d.societe FROM dossier d JOIN autorisation a ON a.dossier = d.code "
                                            "JOIN societe s ON s.code = d.societe WHERE a.collaborateur = ? ORDER BY d.societe"),
                          {Collaborateur});
    };
    MethodeOxa(s, K, QStringLiteral("getNbCabinetsAutorises"), "", QStringLiteral("I"),
               [cabinets](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   ExigerConnexionOxa(o);
                   return PreparerListeOxa(o, QStringLiteral("Societe"), cabinets(s, o.Collaborateur));
               });
    auto itemSociete = [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
        return ElementListeOxa(s, o, QStringLiteral("Societe"), a[0].Entier);
    };
    // As for dossiers, several names read the same prepared list. They serve the counts of
    // authorised firms, of firms with production and of a given collaborator's firms alike.
    for (const char* nom : {"getCabinetAutorises", "RecupererSocieteProduction", "RecupererCabinietAurorise"})
        MethodeOxa(s, K, QLatin1String(nom), "I", QStringLiteral("@Societe"), itemSociete);
    MethodeOxa(s, K, QStringLiteral("getCabinetParCodeDossier"), "S", QStringLiteral("@Societe"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   // Two cases end in a null object by different ways: an unknown dossier gives no
                   // row, and a dossier without a firm gives the row '' that SocieteOxa refuses.
                   const QStringList c = ColonneOxa(s, QStringLiteral("SELECT COALESCE(societe, '') FROM dossier WHERE code = ?"), {TexteArgOxa(a, 0)});
                   return c.isEmpty() ? RienOxa() : SocieteOxa(s, c.front());
               });
    // Lists the firms having at least one dossier produced for the given product, whoever is
    // authorised on them. RecupererSocieteProduction then reads the items by position.
    MethodeOxa(s, K, QStringLiteral("RecupererListeSocietesProduction"), "P", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   return PreparerListeOxa(o, QStringLiteral("Societe"),
                                           ColonneOxa(s, QStringLiteral("SELECT DISTINCT d.societe FROM dossier d JOIN dossier_production p ON p.dossier = d.code "
                                                                        "JOIN societe s ON s.code = d.societe WHERE p.produit = ? ORDER BY d.societe"),
                                                      {a[0].Entier}));
               });
    MethodeOxa(s, K, QStringLiteral("RecupererListeSocieteAutorisesCollab"), "S", QStringLiteral("I"),
               [cabinets](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   return PreparerListeOxa(o, QStringLiteral("Societe"), cabinets(s, TexteArgOxa(a, 0)));
               });
    MethodeOxa(s, K, QStringLiteral("VerifierPresenceCabinet"), "S", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   return BoolOxa(!s.Lire(QStringLiteral("SELECT 1 FROM societe WHERE code = ?"), {TexteArgOxa(a, 0)}).empty());
               });

    // System account (given only for the key the store was seeded with) and environments.
    MethodeOxa(s, K, QStringLiteral("getCompteKWESys"), "S", QStringLiteral("@ConnexionSysteme"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   const auto l = s.Lire(QStringLiteral("SELECT motdepasse_chiffre FROM compte_systeme_chiffre WHERE empreinte_cle = ?"),
                                         {EmpreinteCleOxa(TexteArgOxa(a, 0))});
                   // An empty key is refused whatever the table holds; seeding refuses one too. A
                   // wrong key gives a different digest, therefore no row, and the caller receives
                   // a null object with no sign of whether an account exists.
                   if (TexteArgOxa(a, 0).isEmpty() || l.empty())
                       return RienOxa();
                   // Stored enciphered under the key it is given for, as a connection string is.
                   const std::optional<QStringList> compte = DecrypterChaineOxaClient(TexteLigneOxa(l[0], 0), TexteArgOxa(a, 0));
                   // A text that can't be deciphered is treated like an unknown key. After this
                   // test positions 0 and 1 are the login and the password, in the order in which
                   // SemerConnexionOxa enciphered them.
                   if (!compte)
                       return RienOxa();
                   TObjetOxaClient& c = s.NouvelObjet(QStringLiteral("ConnexionSysteme"));
                   c.Valeurs[QStringLiteral("login")] = TexteOxa(compte->at(0));
                   c.Valeurs[QStringLiteral("password")] = TexteOxa(compte->at(1));
                   return s.Reference(c);
               });
    MethodeOxa(s, K, QStringLiteral("RecupererEnvironnementParSociete"), "S", QStringLiteral("@KWEEnvironnement"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   // A firm may be recorded for accounting, for payroll or for both, hence the two
                   // tests on the same argument. If several environments match, the first by code
                   // is taken; codes are text here, so "10" comes before "2".
                   const QStringList c = ColonneOxa(s, QStringLiteral("SELECT code FROM environnement WHERE codeCabinetCompta = ? OR codeCabinetPaie = ? ORDER BY code"),
                                                    {TexteArgOxa(a, 0), TexteArgOxa(a, 0)});
                   return c.isEmpty() ? RienOxa() : EnvironnementOxa(s, c.front());
               });
    MethodeOxa(s, K, QStringLiteral("RecupererEnvironnementParDossier"), "S", QStringLiteral("@KWEEnvironnement"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   // Goes from the dossier to its firm, then to an environment that names this
                   // firm for accounting or payroll. A dossier without a matching firm gives a
                   // null object. The first code in text order wins, as in the search by firm.
                   const QStringList c = ColonneOxa(s, QStringLiteral("SELECT e.code FROM environnement e JOIN dossier d ON d.societe IN (e.codeCabinetCompta, e.codeCabinetPaie) "
                                                                      "WHERE d.code = ? ORDER BY e.code"),
                                                    {TexteArgOxa(a, 0)});
                   return c.isEmpty() ? RienOxa() : EnvironnementOxa(s, c.front());
               });

    // Portal address and enciphered texts.
    MethodeOxa(s, K, QStringLiteral("getUrlNorvik"), "ISB", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   // The second argument is percent-encoded before it is appended: "A B/1" becomes
                   // "A%20B%2F1", so that it stays a single element of the address. The stored
                   // address must already end with whatever has to precede it. Without this
                   // setting the result is "".
                   const QStringList base = ColonneOxa(s, QStringLiteral("SELECT valeur FROM parametre WHERE produit = 0 AND entree = 'UrlNorvik'"));
                   if (base.isEmpty() || base.front().isEmpty())
                       return TexteOxa(QString());
                   return TexteOxa(base.front() + QString::fromLatin1(QUrl::toPercentEncoding(TexteArgOxa(a, 1))));
               });
    for (const char* nom : {"CreerUrlConnexionCrypteeParAdrCode", "CreerChaineConnexionCrypteeParAdrCode"})
        MethodeOxa(s, K, QLatin1String(nom), "S", QStringLiteral("S"),
                   [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                       // The five parts must keep the order login, password, server, base,
                       // dossier, since they are named by position when deciphered. The password
                       // part is left empty: the service object does not keep the one used at
                       // login. The text is enciphered under the service's own key, so
                       // DecrypterChaineConnexionSansCle can read it.
                       ExigerConnexionOxa(o);
                       return TexteOxa(CrypterChaineOxaClient({o.Collaborateur, QString(), o.Serveur, o.Base, TexteArgOxa(a, 0)}, s.CleChaines()));
                   });
    for (const char* nom : {"CreerUrlConnexionCryptee", "CreerChaineConnexionCryptee"})
        MethodeOxa(s, K, QLatin1String(nom), "", QStringLiteral("S"),
                   [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                       // Same text as above with the dossier part empty too. All five parts are
                       // still given, so that reading by position gives the same meaning in both
                       // forms.
                       ExigerConnexionOxa(o);
                       return TexteOxa(CrypterChaineOxaClient({o.Collaborateur, QString(), o.Serveur, o.Base, QString()}, s.CleChaines()));
                   });

    // Versions and parameters.
    MethodeOxa(s, K, QStringLiteral("getVersionProduit"), "P", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   // ColonneOxa gives an empty list when the product has no row, which becomes ""
                   // here: an unknown version and one stored empty look the same to the caller.
                   const QStringList v = ColonneOxa(s, QStringLiteral("SELECT version FROM version_produit WHERE produit = ?"), {a[0].Entier});
                   return TexteOxa(v.isEmpty() ? QString() : v.front());
               });
    // The product is the table's primary key, so OR REPLACE keeps one version for each product and
    // makes a second call overwrite the first.
    MethodeOxa(s, K, QStringLiteral("setVersionProduit"), "PS", QStringLiteral("-"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   s.Executer(QStringLiteral("INSERT OR REPLACE INTO version_produit(produit, version) VALUES (?, ?)"), {a[0].Entier, TexteArgOxa(a, 1)});
                   return RienOxa();
               });
    MethodeOxa(s, K, QStringLiteral("getValeurParametre"), "PS", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   const QStringList v = ColonneOxa(s, QStringLiteral("SELECT valeur FROM parametre WHERE produit = ? AND entree = ?"),
                                                    {a[0].Entier, TexteArgOxa(a, 1)});
                   return TexteOxa(v.isEmpty() ? QString() : v.front());
               });
    // The pair (product, entry) is the key, so a new value replaces the old one. Settings that the
    // service itself reads, such as UrlNorvik or MariaDb, are under product 0: writing one of them
    // here changes the service's later answers.
    MethodeOxa(s, K, QStringLiteral("setParametre"), "ISS", QStringLiteral("-"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   s.Executer(QStringLiteral("INSERT OR REPLACE INTO parametre(produit, entree, valeur) VALUES (?, ?, ?)"),
                              {a[0].Entier, TexteArgOxa(a, 1), TexteArgOxa(a, 2)});
                   return RienOxa();
               });
    // Memos have their own table, with section and key as identity. SupprimerAncienParamKWEAVAC
    // empties one whole section of it and leaves the others untouched.
    MethodeOxa(s, K, QStringLiteral("setParamMemo"), "SSS", QStringLiteral("-"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   s.Executer(QStringLiteral("INSERT OR REPLACE INTO param_memo(section, cle, memo) VALUES (?, ?, ?)"),
                              {TexteArgOxa(a, 0), TexteArgOxa(a, 1), TexteArgOxa(a, 2)});
                   return RienOxa();
               });
    MethodeOxa(s, K, QStringLiteral("RecupererParamMemo"), "SS", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   const QStringList v = ColonneOxa(s, QStringLiteral("SELECT memo FROM param_memo WHERE section = ? AND cle = ?"),
                                                    {TexteArgOxa(a, 0), TexteArgOxa(a, 1)});
                   return TexteOxa(v.isEmpty() ? QString() : v.front());
               });
    MethodeOxa(s, K, QStringLiteral("SupprimerAncienParamKWEAVAC"), "", QStringLiteral("-"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET&) {
                   s.Executer(QStringLiteral("DELETE FROM param_memo WHERE section = 'KWEAVAC'"));
                   return RienOxa();
               });

    // SQL bases: the service records the bases it made; one it knows is up to date.
    MethodeOxa(s, K, QStringLiteral("isMajNecessaire"), "SS", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // With a maintenance connection, false has two meanings: nothing to update, or
                   // a check that failed. The texts separate them, as they are cleared in the
                   // first case and filled in the second.
                   if (o.Maintenance) {
                       QString erreur;
                       const bool maj = o.Maintenance->MajNecessaire(TexteArgOxa(a, 0), TexteArgOxa(a, 1), erreur);
                       EchecOxa(o, erreur.isEmpty() ? QString() : QStringLiteral("Vérification de la base impossible."), erreur);
                       return BoolOxa(maj);
                   }
                   // Without one, the stored mark decides. creeBDD and majBDD write it as "0", and
                   // a base without a mark also answers false.
                   return BoolOxa(ValeurStockeeOxa(s, QStringLiteral("BaseSQL"), TexteArgOxa(a, 0), QStringLiteral("majNecessaire")) == QLatin1String("1"));
               });
    // Creation and update differ by one flag, captured in each action. The arguments are the same
    // for both: base name, description file, dump file.
    for (const bool creation : {true, false})
        MethodeOxa(s, K, creation ? QStringLiteral("creeBDD") : QStringLiteral("majBDD"), "SSS", QStringLiteral("B"),
                   [creation](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                       if (o.Maintenance) {
                           // On the server: the base, its dump and its description's version.
                           QString erreur;
                           const bool ok = creation ? o.Maintenance->CreerBase(TexteArgOxa(a, 0), TexteArgOxa(a, 1), TexteArgOxa(a, 2), erreur)
                                                    : o.Maintenance->MettreAJourBase(TexteArgOxa(a, 0), TexteArgOxa(a, 1), TexteArgOxa(a, 2), erreur);
                           // The texts are cleared after a success so that a message from an
                           // earlier attempt doesn't remain beside a true answer.
                           if (ok)
                               EchecOxa(o, QString(), QString());
                           else
                               EchecOxa(o, creation ? QStringLiteral("Création de la base impossible.") : QStringLiteral("Mise à jour de la base impossible."),
                                        erreur);
                           return BoolOxa(ok);
                       }
                       ExigerConnexionOxa(o);
                       const bool existe = !s.Lire(QStringLiteral("SELECT 1 FROM valeur WHERE classe = 'BaseSQL' AND cle = ?"), {TexteArgOxa(a, 0)}).empty();
                       // Both refusals in one comparison: creating (true) a base that exists
                       // (true) and updating (false) one that does not (false). In the two other
                       // cases the values differ and the work goes on.
                       if (creation == existe) {
                           EchecOxa(o, creation ? QStringLiteral("La base existe déjà.") : QStringLiteral("Base inconnue."),
                                    QStringLiteral("Base \"%1\".").arg(TexteArgOxa(a, 0)));
                           return BoolOxa(false);
                       }
                       // This row is both the record that the base exists and the mark that it is
                       // up to date. Writing it again for an update is harmless, since the key
                       // (class, base, name) is the same.
                       s.Executer(QStringLiteral("INSERT OR REPLACE INTO valeur(classe, cle, nom, valeur) VALUES ('BaseSQL', ?, 'majNecessaire', '0')"),
                                  {TexteArgOxa(a, 0)});
                       return BoolOxa(true);
                   });

    // Data objects of the namespace.
    const QString D = QStringLiteral("Dossier");
    // These texts can be read but not assigned. Names missing from the store are still valid
    // properties. code, adrid, SIRET, codeCompta and codePaie are filled by DossierOxa from table
    // columns; the others come from the rows of valeur, under exactly these spellings.
    ProprietesOxa(s, D, QStringLiteral("S"),
                  "adresse1 adresse1Fact adresse2 adresse2Fact adresse3 adresse3Fact adrid anneeOGA code codeA2Pays "
                  "codeA2PaysFact codeA2PaysNaissance codeActivite codeCDI codeCompta codeGenre codeGesCom codeGroupe "
                  "codeINSEE codeINSEENaissance codeJuridique codeNAF codePaie codePays codePaysFact codePaysNaissance "
                  "codePostal codePostalFact codeRegion codeReglement codeTarif codeTitre codeTitreFact codeTVAClient "
                  "codeVentilation collaborateurCreat collaborateurModif collectif communeNaissance dateCreat dateEntree "
                  "dateHeureModif dateModif dateNaissance dateOGA dateSortie departementNaissance email fax "
                  "formeJuridiqueAssujettiUnique FRP INSP jourFacturationAuto jourFindemois libActivite libGenre libPays "
                  "libPaysFact libPaysNaissance libRegion libTitre libTitreLong memo1 memo2 memo3 motifSortie nif nom "
                  "nomFact nomMarital nomPhonique numeroAdherentOGA numeroAgrementOGA numeroCompte numeroTVA numeroTVAFact "
                  "NUMRC numTvaIntraAssujettiUnique prenom profession qualite regimeTvaAssujettiUnique SIRET telephone1 "
                  "telephone2 typeIntegrationFiscale ville villeFact web",
                  false);
    ProprietesOxa(s, D, QStringLiteral("S"),
                  "depenseRecette integrationFiscale jurCodeInsee regimeFiscal regimeImposition regimeTva tenue typeRegimeFiscal", true);
    // Numbers and flags are stored as text ("1" for true) and read with their declared tag.
    ProprietesOxa(s, D, QStringLiteral("I"),
                  "arretActivite delaiReglement getNbRelCorrespondant getNbRelDossier nombreEcheanceReglement periodeReglement typeAssujettiUnique",
                  false);
    ProprietesOxa(s, D, QStringLiteral("B"), "isZuzo morale reglementDecadaire reglementFindemois sortieAssujettiUnique SSF", false);
    ProprietesOxa(s, D, QStringLiteral("D"), "nombrePart", false);
    // These related dossiers are not held in the store. The action answers a null object
    // explicitly, in contrast to "societeMere" and "societe", which do follow a column.
    ProprietesOxa(s, D, QStringLiteral("@Dossier"), "Conseil dossierAssujettiUnique OGA prescripteur SIE", false,
                  [](TServiceOxaClient&, TObjetOxaClient&, const TArgumentsNET&) { return RienOxa(); });
    ProprietesOxa(s, D, QStringLiteral("@Dossier"), "societeMere", false,
                  ObjetLieOxa([](TServiceOxaClient& s, TObjetOxaClient& o) {
                      // The parent is read from dossier_tete, using the key of the object and not
                      // its "code" value. An empty column gives the code '' and so a null object,
                      // which ends a walk up the chain of parents.
                      const QStringList t = ColonneOxa(s, QStringLiteral("SELECT COALESCE(dossier_tete, '') FROM dossier WHERE code = ?"), {o.Cle});
                      return t.isEmpty() ? RienOxa() : DossierOxa(s, t.front());
                  }, QStringLiteral("societeMere")));
    ProprietesOxa(s, D, QStringLiteral("@Exercice"), "exerciceCourant", false,
                  [](TServiceOxaClient&, TObjetOxaClient&, const TArgumentsNET&) { return RienOxa(); });
    ProprietesOxa(s, D, QStringLiteral("@Societe"), "societe", false,
                  ObjetLieOxa([](TServiceOxaClient& s, TObjetOxaClient& o) {
                      const QStringList t = ColonneOxa(s, QStringLiteral("SELECT COALESCE(societe, '') FROM dossier WHERE code = ?"), {o.Cle});
                      return t.isEmpty() ? RienOxa() : SocieteOxa(s, t.front());
                  }, QStringLiteral("societe")));
    // The options are stored as one text separated by semicolons: "a;b" gives an array of two. The
    // empty text is tested apart because splitting it would give an array of one empty string
    // instead of an empty array. The array is made again at each reading.
    ProprietesOxa(s, D, QStringLiteral("A"), "optionNorvik", false,
                  [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                      const QString t = ValeurStockeeOxa(s, QStringLiteral("Dossier"), o.Cle, QStringLiteral("optionNorvik"));
                      return TableauOxa(s, t.isEmpty() ? QStringList() : t.split(QLatin1Char(';')));
                  });
    // Operations of a dossier over what the store does not hold answer none, 0 or "".
    MethodeOxa(s, D, QStringLiteral("getRelCorrespondant"), "I", QStringLiteral("@KWERelationCorrespondant"));
    MethodeOxa(s, D, QStringLiteral("getRelDossier"), "I", QStringLiteral("@KWERelationDossier"));
    for (const char* nom : {"GetLibPays", "GetCodePays2", "GetLibPays2"})
        MethodeOxa(s, D, QLatin1String(nom), "S", QStringLiteral("S"));
    MethodeOxa(s, D, QStringLiteral("isSynchroNecessaire"), "I", QStringLiteral("B"));
    MethodeOxa(s, D, QStringLiteral("RecupererExerciceParCode"), "S", QStringLiteral("@Exercice"));
    MethodeOxa(s, D, QStringLiteral("MajSynchro"), "I", QStringLiteral("-"));
    // Prepares an empty list, so the count is 0 and any position then asked of
    // getCorrespondantPosition raises the error for a position outside the list. It also replaces
    // whatever list this dossier object held.
    MethodeOxa(s, D, QStringLiteral("getNbCorrespondant"), "I", QStringLiteral("I"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) { return PreparerListeOxa(o, QStringLiteral("Correpondant"), {}); });
    MethodeOxa(s, D, QStringLiteral("getCorrespondantPosition"), "I", QStringLiteral("@Correpondant"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   return ElementListeOxa(s, o, QStringLiteral("Correpondant"), a[0].Entier);
               });
    for (const char* nom : {"getcorrespondant", "getcorrespondantRelation"})
        MethodeOxa(s, D, QLatin1String(nom), "S", QStringLiteral("@Correpondant"));
    MethodeOxa(s, D, QStringLiteral("getdossierRelation"), "S", QStringLiteral("@Dossier"));
    MethodeOxa(s, D, QStringLiteral("getcorrespondantCivilite"), "SSSS", QStringLiteral("@Correpondant"));
    // Answers an array of length 0 rather than a null object, so the caller can read Length
    // without testing the result first.
    MethodeOxa(s, D, QStringLiteral("RecupererExoCodeDossier"), "S", QStringLiteral("A"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET&) { return TableauOxa(s, {}); });
    MethodeOxa(s, D, QStringLiteral("getcollaborateur"), "I", QStringLiteral("@Collaborateur"));
    MethodeOxa(s, D, QStringLiteral("nbBanques"), "", QStringLiteral("I"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) { return PreparerListeOxa(o, QStringLiteral("Banque"), {}); });
    MethodeOxa(s, D, QStringLiteral("banque"), "I", QStringLiteral("@Banque"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   return ElementListeOxa(s, o, QStringLiteral("Banque"), a[0].Entier);
               });

    ProprietesOxa(s, QStringLiteral("Societe"), QStringLiteral("S"),
                  "adresse1 adresse2 adresse3 code codeJuridique codeNAF codePostal codeProductionCompta codeProductionGi "
                  "codeProductionPaie codeTitre email EnvProdCpta EnvProdPaie fax memo nom NumeroTVA NUMRC responsable SIRET "
                  "telephone1 telephone2 ville web",
                  false);
    const QString C = QStringLiteral("Collaborateur");
    ProprietesOxa(s, C, QStringLiteral("S"),
                  "Code CodeSecuCompta CodeSecuGesCom CodeSecuPaie Email Fax FonctionCode FonctionLibelle MotpasseCrypte Nom "
                  "Poste Prenom ServiceCode ServiceLibelle SocieteCode SocieteLibelle Telephone TitreCode TitreLibelle",
                  false);
    // Declared as a property although it works like a count: reading it prepares the empty
    // Securite list that getSecurite then refers to.
    ProprietesOxa(s, C, QStringLiteral("I"), "getNbsecuriteOxa", false,
                  [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) { return PreparerListeOxa(o, QStringLiteral("Securite"), {}); });
    MethodeOxa(s, C, QStringLiteral("getSecurite"), "I", QStringLiteral("@Securite"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   return ElementListeOxa(s, o, QStringLiteral("Securite"), a[0].Entier);
               });
    ProprietesOxa(s, QStringLiteral("Securite"), QStringLiteral("S"), "Code Libelle", false);
    ConstructeurCopieOxa(s, QStringLiteral("Securite"), "O");
    // Two objects are declared but the copy is taken from the first. The new dossier keeps the
    // source's key, and so its later queries concern the same row of the store.
    ConstructeurCopieOxa(s, QStringLiteral("Dossier"), "OO");
    ProprietesOxa(s, QStringLiteral("Correpondant"), QStringLiteral("S"),
                  "adresse1 adresse2 adresse3 code codeInseeNaissance codePays codePaysNaissance codePostal codeTitre date1 "
                  "date2 dateNaissance departementNaissance email fax gsm id liste1 liste2 liste3 liste4 memo nif nom "
                  "nomMarital prenom tel1 tel2 texte1 texte2 texte3 texte4 urlWeb ville villeNaissance",
                  false);
    ProprietesOxa(s, QStringLiteral("Correpondant"), QStringLiteral("M"), "chiffre1 chiffre2", false);
    ProprietesOxa(s, QStringLiteral("Banque"), QStringLiteral("S"),
                  "adresse1 adresse2 adresse3 BIC codePostal dDateFrst dDateRum domiciliation IBAN libelle pays RelTypeCode "
                  "RelTypeLibelle RIB RUM ville",
                  false);
    ProprietesOxa(s, QStringLiteral("Banque"), QStringLiteral("B"), "isBanqueClient isDefaut", false);
    ProprietesOxa(s, QStringLiteral("Banque"), QStringLiteral("L"), "relationId", false);
    ProprietesOxa(s, QStringLiteral("Exercice"), QStringLiteral("S"), "code codePrecedent dateCloture dateDebut dateFin", false);
    ProprietesOxa(s, QStringLiteral("Exercice"), QStringLiteral("B"), "cloture courant", false);
    // Uses the same two keys as getCompteKWESys, so an object made by the caller and one handed
    // out by the service are read through the same properties. Both are fixed at creation: the
    // properties are read-only.
    ConstructeurOxa(s, QStringLiteral("ConnexionSysteme"), "SS", [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) {
        o.Valeurs[QStringLiteral("login")] = TexteOxa(TexteArgOxa(a, 0));
        o.Valeurs[QStringLiteral("password")] = TexteOxa(TexteArgOxa(a, 1));
        return RienOxa();
    });
    ProprietesOxa(s, QStringLiteral("ConnexionSysteme"), QStringLiteral("S"), "login password", false);
    ProprietesOxa(s, QStringLiteral("KWERelationDossier"), QStringLiteral("S"), "AdrId NbParts", false);
    ProprietesOxa(s, QStringLiteral("KWERelationCorrespondant"), QStringLiteral("S"), "CorId NbParts", false);
}

QString TexteJsonOxa(const QJsonObject& o, const char* Nom)
{
    // Seed values are stored as text whatever their JSON type. Whole numbers are written without
    // decimals (12.0 gives "12"), other numbers with 17 significant digits, which is enough to get
    // the same double back. true and false become "1" and "0", the form that the flag queries
    // compare with. A missing entry, a null, an array or an object gives an empty text.
    const QJsonValue v = o.value(QLatin1String(Nom));
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

void SemerValeursOxa(TServiceOxaClient& s, const QString& Classe, const QString& Cle, const QJsonObject& Valeurs)
{
    for (auto it = Valeurs.begin(); it != Valeurs.end(); ++it) {
        // The value is wrapped in a small object because TexteJsonOxa reads a member by name; this
        // way free values follow the same conversion as the fixed fields. OR REPLACE lets a store
        // be seeded again without duplicates.
        QJsonObject un{{QStringLiteral("v"), it.value()}};
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO valeur(classe, cle, nom, valeur) VALUES (?, ?, ?, ?)"),
                   {Classe, Cle, it.key(), TexteJsonOxa(un, "v")});
    }
}

void SemerConnexionOxa(TServiceOxaClient& s, const QJsonObject& d)
{
    // Entries already in the store are replaced, not removed first: a firm, dossier or
    // authorisation that the new data no longer mentions stays. The same holds for the loops
    // below; the system account is the exception, its table being emptied.
    for (const QJsonValue& v : d.value(QStringLiteral("societes")).toArray()) {
        const QJsonObject o = v.toObject();
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO societe(code) VALUES (?)"), {TexteJsonOxa(o, "code")});
        SemerValeursOxa(s, QStringLiteral("Societe"), TexteJsonOxa(o, "code"), o.value(QStringLiteral("valeurs")).toObject());
    }
    for (const QJsonValue& v : d.value(QStringLiteral("collaborateurs")).toArray()) {
        const QJsonObject o = v.toObject();
        // The password from the seed is hashed with a new salt and is not stored itself. Seeding
        // the same data twice therefore gives different salts and hashes that accept the same
        // password.
        const QByteArray sel = SelOxaClient();
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO collaborateur(code, sel, empreinte, motpasse_crypte, societe) VALUES (?, ?, ?, ?, ?)"),
                   {TexteJsonOxa(o, "code"), sel, EmpreinteMotDePasseOxaClient(TexteJsonOxa(o, "motDePasse"), sel),
                    TexteJsonOxa(o, "motpasseCrypte"), TexteJsonOxa(o, "societe")});
        SemerValeursOxa(s, QStringLiteral("Collaborateur"), TexteJsonOxa(o, "code"), o.value(QStringLiteral("valeurs")).toObject());
    }
    for (const QJsonValue& v : d.value(QStringLiteral("dossiers")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString code = TexteJsonOxa(o, "code");
        // The dossier row comes before its production rows, which refer to it. adrid is unique and
        // read as a number, 0 when absent: a second dossier with an adrid already used replaces
        // the first one, so each dossier in the seed needs its own.
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO dossier(code, adrid, societe, dossier_tete, siret) VALUES (?, ?, ?, ?, ?)"),
                   {code, qint64(o.value(QStringLiteral("adrid")).toDouble()), TexteJsonOxa(o, "societe"), TexteJsonOxa(o, "tete"),
                    TexteJsonOxa(o, "siret")});
        // An object with the product number as name and the product's code as value, for example
        // {"1": "C12", "2": "P07"}. The code must be a JSON string; a number there would be read
        // as an empty text.
        const QJsonObject p = o.value(QStringLiteral("production")).toObject();
        for (auto it = p.begin(); it != p.end(); ++it)
            s.Executer(QStringLiteral("INSERT OR REPLACE INTO dossier_production(dossier, produit, code) VALUES (?, ?, ?)"),
                       {code, it.key().toLongLong(), it.value().toString()});
        SemerValeursOxa(s, QStringLiteral("Dossier"), code, o.value(QStringLiteral("valeurs")).toObject());
    }
    for (const QJsonValue& v : d.value(QStringLiteral("autorisations")).toArray()) {
        const QJsonObject o = v.toObject();
        // Without a list of products, the authorisation is written once for product 0, which
        // DossiersAutorisesOxa takes as covering all of them. The list is a copy, so adding to it
        // does not alter the seed data.
        QJsonArray produits = o.value(QStringLiteral("produits")).toArray();
        if (produits.isEmpty())
            produits.append(0);
        for (const QJsonValue& p : produits)
            s.Executer(QStringLiteral("INSERT OR REPLACE INTO autorisation(collaborateur, dossier, produit) VALUES (?, ?, ?)"),
                       {TexteJsonOxa(o, "collaborateur"), TexteJsonOxa(o, "dossier"), qint64(p.toDouble())});
    }
    // Product numbers are the names of this object and versions its values, which must be strings
    // as for the production codes above.
    const QJsonObject versions = d.value(QStringLiteral("versions")).toObject();
    for (auto it = versions.begin(); it != versions.end(); ++it)
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO version_produit(produit, version) VALUES (?, ?)"), {it.key().toLongLong(), it.value().toString()});
    for (const QJsonValue& v : d.value(QStringLiteral("parametres")).toArray()) {
        const QJsonObject o = v.toObject();
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO parametre(produit, entree, valeur) VALUES (?, ?, ?)"),
                   {qint64(o.value(QStringLiteral("produit")).toDouble()), TexteJsonOxa(o, "entree"), TexteJsonOxa(o, "valeur")});
    }
    // Each word has an object with "singulier" and "pluriel", the two names that
    // RecupererTerminologie asks for.
    const QJsonObject terminologie = d.value(QStringLiteral("terminologie")).toObject();
    for (auto it = terminologie.begin(); it != terminologie.end(); ++it)
        SemerValeursOxa(s, QStringLiteral("Terminologie"), it.key(), it.value().toObject());
    // The account is optional: when the seed doesn't mention it, the one already stored is kept.
    // When it does, a key is required, since the row is found and its password enciphered through
    // that key.
    if (d.contains(QStringLiteral("compteSysteme"))) {
        const QJsonObject o = d.value(QStringLiteral("compteSysteme")).toObject();
        if (TexteJsonOxa(o, "cle").isEmpty())
            throw std::runtime_error("compte système sans clé");
        // Its password as the other secrets are kept: a salted hash checks a login, and the copy
        // given back to the holder of the key is enciphered under that key.
        const QString cle = TexteJsonOxa(o, "cle");
        const QString login = TexteJsonOxa(o, "login");
        const QString motDePasse = TexteJsonOxa(o, "motDePasse");
        const QByteArray sel = SelOxaClient();
        // The table's primary key is the digest of the key, so OR REPLACE would not remove an
        // account stored under another key. Emptying the table first leaves exactly one account.
        s.Executer(QStringLiteral("DELETE FROM compte_systeme_chiffre"));
        // Login and password take the first two of the five parts, where getCompteKWESys reads
        // them; the three others are empty. The login is also kept in a column of its own, because
        // ConnectService has to compare it without knowing the key.
        s.Executer(QStringLiteral("INSERT INTO compte_systeme_chiffre(empreinte_cle, login, sel, empreinte, motdepasse_chiffre) VALUES (?, ?, ?, ?, ?)"),
                   {EmpreinteCleOxa(cle), login, sel, EmpreinteMotDePasseOxaClient(motDePasse, sel),
                    CrypterChaineOxaClient({login, motDePasse, QString(), QString(), QString()}, cle)});
    }
}

// ---- production environments

void EnregistrerProductionOxa(TServiceOxaClient& s)
{
    s.AjouterClasse(QStringLiteral("Production"), QStringLiteral("KWEProduction"));
    s.AjouterClasse(QStringLiteral("Production"), QStringLiteral("KWEEnvironnement"));
    const QString P = QStringLiteral("KWEProduction");
    ConstructeurOxa(s, P, "");
    ServiceCommunOxa(s, P, true);
    MethodeOxa(s, P, QStringLiteral("getNbEnvironnements"), "", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   // Codes are sorted by number and then by text: "2" comes before "10", and "01"
                   // and "1", equal as numbers, still have a fixed order. In SQLite a code that
                   // does not start with digits counts as 0 and comes among the first.
                   ExigerConnexionOxa(o);
                   return PreparerListeOxa(o, QStringLiteral("KWEEnvironnement"),
                                           ColonneOxa(s, QStringLiteral("SELECT code FROM environnement ORDER BY CAST(code AS INTEGER), code")));
               });
    MethodeOxa(s, P, QStringLiteral("getEnvironnementPosition"), "I", QStringLiteral("@KWEEnvironnement"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   return ElementListeOxa(s, o, QStringLiteral("KWEEnvironnement"), a[0].Entier);
               });
    MethodeOxa(s, P, QStringLiteral("getEnvironnement"), "S", QStringLiteral("@KWEEnvironnement"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionOxa(o);
                   return EnvironnementOxa(s, TexteArgOxa(a, 0));
               });
    MethodeOxa(s, P, QStringLiteral("setEnvironnement"), "O", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionOxa(o);
                   // The object may come from the service or have been built by the caller with
                   // the empty constructor; both hold their values under the same names. Another
                   // class of object is a mistake in the call and raises an exception, whereas a
                   // missing code is answered with false.
                   TObjetOxaClient* e = s.Objet(a[0].Objet);
                   if (!e || e->Classe != QLatin1String("KWEEnvironnement"))
                       throw EPontNET(EPontNET::TGenre::TypeIncompatible, QStringLiteral("setEnvironnement attend un KWEEnvironnement"));
                   // Each value is kept as it was received: a null string stays null.
                   auto texte = [e](const char* n) {
                       // A field that has not been assigned gives an empty string, not a null one:
                       // null is kept for a field that the caller set to null. The double
                       // QString(QLatin1String("")) is what makes the difference, as QString()
                       // would be null.
                       const auto it = e->Valeurs.find(QLatin1String(n));
                       return it == e->Valeurs.end() ? QString(QLatin1String("")) : it->second.Texte;
                   };
                   auto entier = [e](const char* n) {
                       const auto it = e->Valeurs.find(QLatin1String(n));
                       return it == e->Valeurs.end() ? qint64(0) : it->second.Entier;
                   };
                   // The code is the primary key that all later searches use. An existing code is
                   // not an error: the INSERT below then replaces the whole row, so fields the
                   // caller left unset become "" or 0.
                   if (texte("code").isEmpty()) {
                       EchecOxa(o, QStringLiteral("Environnement sans code."), QStringLiteral("L'environnement à enregistrer n'a pas de code."));
                       return BoolOxa(false);
                   }
                   QVariantList p;
                   // An empty QVariant is stored as NULL and comes back as a null string from
                   // EnvironnementOxa. The values are appended in the order of the array, and the
                   // two integers after them, to match the twelve columns named below.
                   for (const char* c : KColonnesEnvOxa)
                       p << (texte(c).isNull() ? QVariant() : QVariant(texte(c)));
                   p << entier("codeProductionCompta") << entier("codeProductionPaie");
                   s.Executer(QStringLiteral("INSERT OR REPLACE INTO environnement(code, libelle, srvCommun, srvData, srvCommunKWEPaie, srvDataKWEPaie, "
                                             "codeCabinetCompta, codeCabinetPaie, cheminEnvOxaPaie, jsnSup, codeProductionCompta, codeProductionPaie) "
                                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                              p);
                   return BoolOxa(true);
               });
    MethodeOxa(s, P, QStringLiteral("supprimerEnvironnement"), "S", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionOxa(o);
                   // A DELETE that matches nothing is no error in SQL, so the row is looked for
                   // first in order to answer false with a text when the code is unknown.
                   if (s.Lire(QStringLiteral("SELECT 1 FROM environnement WHERE code = ?"), {TexteArgOxa(a, 0)}).empty()) {
                       EchecOxa(o, QStringLiteral("Environnement inconnu."), QStringLiteral("Aucun environnement de code \"%1\".").arg(TexteArgOxa(a, 0)));
                       return BoolOxa(false);
                   }
                   s.Executer(QStringLiteral("DELETE FROM environnement WHERE code = ?"), {TexteArgOxa(a, 0)});
                   return BoolOxa(true);
               });
    const QString E = QStringLiteral("KWEEnvironnement");
    ConstructeurOxa(s, E, "");
    // The copy takes the values at that moment. The caller can change its properties without
    // touching the original, then pass it to setEnvironnement; the store changes at that call and
    // not before.
    ConstructeurCopieOxa(s, E, "O");
    // These names are those of KColonnesEnvOxa. A property missing here could not be set by the
    // caller, and one spelled differently would be stored under a key that setEnvironnement
    // doesn't read.
    ProprietesOxa(s, E, QStringLiteral("S"),
                  "code libelle srvCommun srvData srvCommunKWEPaie srvDataKWEPaie codeCabinetCompta codeCabinetPaie cheminEnvOxaPaie jsnSup",
                  true);
    ProprietesOxa(s, E, QStringLiteral("I"), "codeProductionCompta codeProductionPaie", true);
}

void SemerProductionOxa(TServiceOxaClient& s, const QJsonObject& d)
{
    for (const QJsonValue& v : d.value(QStringLiteral("environnements")).toArray()) {
        const QJsonObject o = v.toObject();
        QVariantList p;
        // The ten texts are taken in the array's order, then the two integers, 0 when absent, as
        // the INSERT expects. An environment with a code already stored replaces it.
        for (const char* c : KColonnesEnvOxa)
            p << TexteJsonOxa(o, c);
        p << qint64(o.value(QStringLiteral("codeProductionCompta")).toDouble()) << qint64(o.value(QStringLiteral("codeProductionPaie")).toDouble());
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO environnement(code, libelle, srvCommun, srvData, srvCommunKWEPaie, srvDataKWEPaie, "
                                  "codeCabinetCompta, codeCabinetPaie, cheminEnvOxaPaie, jsnSup, codeProductionCompta, codeProductionPaie) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   p);
    }
}

// ---- bookkeeping link

void EnregistrerTulOxa(TServiceOxaClient& s)
{
    for (const char* c : {"KWETul", "KWEExports", "TulCompteComptable", "statutExport"})
        s.AjouterClasse(QStringLiteral("Tul"), QLatin1String(c));
    const QString T = QStringLiteral("KWETul");
    ConstructeurOxa(s, T, "");
    ServiceCommunOxa(s, T, false);
    // A successful export writes the end of its period here, on the object. It is separate from
    // getExportDate, which reads a date saved in the store by setExportDate.
    ProprietesOxa(s, T, QStringLiteral("S"), "dateHeureLastExport", true);
    ProprietesOxa(s, T, QStringLiteral("@KWEExports"), "exports", true);
    // The event the link raises (registered with SetEvent; not a readable property).
    ProprietesOxa(s, T, QStringLiteral("-"), "EventStatutExport", false,
                  [](TServiceOxaClient&, TObjetOxaClient&, const TArgumentsNET&) -> TValeurNET {
                      throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("EventStatutExport est un événement"));
                  });
    MethodeOxa(s, T, QStringLiteral("isTulConfigure"), "", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   ExigerConnexionOxa(o);
                   return BoolOxa(!s.Lire(QStringLiteral("SELECT 1 FROM parametre WHERE produit = 0 AND entree = 'TulConfigure' AND valeur = '1'")).empty());
               });
    MethodeOxa(s, T, QStringLiteral("isTulDossierExiste"), "", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   // Asks whether the link knows the chosen dossier, which is another matter than
                   // the dossier existing: SetCodeDossier accepts any dossier of the store, listed
                   // in tul_dossier or not. With none chosen the answer is false, without an
                   // error.
                   return BoolOxa(!o.Cle.isEmpty() && !s.Lire(QStringLiteral("SELECT 1 FROM tul_dossier WHERE dossier = ?"), {o.Cle}).empty());
               });
    MethodeOxa(s, T, QStringLiteral("SetCodeDossier"), "S", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionOxa(o);
                   if (s.Lire(QStringLiteral("SELECT 1 FROM dossier WHERE code = ?"), {TexteArgOxa(a, 0)}).empty()) {
                       EchecOxa(o, QStringLiteral("Dossier inconnu."), QStringLiteral("Aucun dossier de code \"%1\".").arg(TexteArgOxa(a, 0)));
                       return BoolOxa(false);
                   }
                   // Choosing a dossier discards the accounts added but not yet applied, even if
                   // the code is the same as before; otherwise Applique would write them under the
                   // new dossier. An unknown code is refused earlier and leaves both the former
                   // choice and its accounts in place.
                   o.Cle = TexteArgOxa(a, 0);
                   o.Comptes.clear();
                   return BoolOxa(true);
               });
    MethodeOxa(s, T, QStringLiteral("AjouteCompteComptable"), "O", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // The account's two texts are copied out and the link is then found again by
                   // its handle, so that nothing is held by pointer from one lookup to the next. A
                   // value the caller has not set is read as empty.
                   const THandleNET tul = o.Handle;
                   TObjetOxaClient* c = s.Objet(a[0].Objet);
                   if (!c || c->Classe != QLatin1String("TulCompteComptable"))
                       throw EPontNET(EPontNET::TGenre::TypeIncompatible, QStringLiteral("AjouteCompteComptable attend un TulCompteComptable"));
                   const QString compte = c->Valeurs[QStringLiteral("compteComptable")].Texte;
                   const QString libelle = c->Valeurs[QStringLiteral("libelle")].Texte;
                   TObjetOxaClient* t = s.Objet(tul);
                   // Comptes is a flat list of pairs, account then label. After two calls it has 4
                   // entries and the result is 4 / 2 = 2, the number of accounts waiting. Nothing
                   // reaches the store before Applique.
                   t->Comptes << compte << libelle;
                   return TValeurNET::Entier32(qint32(t->Comptes.size() / 2));
               });
    MethodeOxa(s, T, QStringLiteral("Applique"), "", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   if (o.Cle.isEmpty()) {
                       EchecOxa(o, QStringLiteral("Aucun dossier choisi."), QStringLiteral("SetCodeDossier doit précéder Applique."));
                       return BoolOxa(false);
                   }
                   // Steps by two through the pairs: entries 0 and 1, then 2 and 3. Dossier and
                   // account form the table's key, so an account given twice keeps the label given
                   // last, and one already stored gets the new label. Stored accounts that are not
                   // in the list stay.
                   for (qsizetype i = 0; i + 1 < o.Comptes.size(); i += 2)
                       s.Executer(QStringLiteral("INSERT OR REPLACE INTO tul_compte(dossier, compte, libelle) VALUES (?, ?, ?)"),
                                  {o.Cle, o.Comptes[i], o.Comptes[i + 1]});
                   // Empties the waiting list so that a second Applique doesn't write the same
                   // accounts again; with nothing waiting it still answers true.
                   o.Comptes.clear();
                   return BoolOxa(true);
               });
    // The export: writes the dossier's accounts and period into a file of the folder given, and
    // reports its progress through EventStatutExport when a handler is registered.
    auto exporter = [](TServiceOxaClient& s, TObjetOxaClient& o, const QString& Dossier, const QString& Debut,
                       const QString& Fin, bool PiecesJointes) {
        ExigerConnexionOxa(o);
        if (o.Cle.isEmpty()) {
            EchecOxa(o, QStringLiteral("Aucun dossier choisi."), QStringLiteral("SetCodeDossier doit précéder l'export."));
            return TValeurNET::Entier32(-1);
        }
        // The handle and the event's index are copied now. The status objects created during the
        // export may move the others, and a reference or an iterator into o could then no longer
        // be used; further down the link is found again with s.Objet(tul).
        const THandleNET tul = o.Handle;
        const auto ev = o.Evenements.find(QStringLiteral("EventStatutExport"));
        const bool avecEvenement = ev != o.Evenements.end();
        const int index = avecEvenement ? ev->second : 0;
        // Does nothing when no handler is registered, so the export itself does not depend on one.
        // Otherwise each call creates a new status object and raises the event with two arguments,
        // the link as sender and the status.
        auto statut = [&](bool Disponible, int EnCours, int Total) {
            if (!avecEvenement)
                return;
            TObjetOxaClient& st = s.NouvelObjet(QStringLiteral("statutExport"));
            st.Valeurs[QStringLiteral("disponible")] = BoolOxa(Disponible);
            st.Valeurs[QStringLiteral("encours")] = TValeurNET::Entier32(EnCours);
            st.Valeurs[QStringLiteral("total")] = TValeurNET::Entier32(Total);
            s.LeverEvenement({tul, index, {TValeurNET::Reference(tul), s.Reference(st)}});
        };
        // The code is copied before the first status is raised, as the rest of the function works
        // without o.
        const QString code = o.Cle;
        QJsonArray comptes;
        for (const auto& l : s.Lire(QStringLiteral("SELECT compte, libelle FROM tul_compte WHERE dossier = ? ORDER BY compte"), {code}))
            comptes.append(QJsonObject{{QStringLiteral("compte"), TexteLigneOxa(l, 0)}, {QStringLiteral("libelle"), TexteLigneOxa(l, 1)}});
        // Progress has two steps: 0 of 1, not available, before the file is written, then 1 of 1,
        // available, after it. If writing fails the second is not raised, and the result -1 tells
        // the caller.
        statut(false, 0, 1);
        // The file's name is the service's own (the dossier code is kept to safe characters).
        QString nom = code;
        // Replaces each character other than a letter, a digit, a hyphen or an underscore: "A/12
        // b" gives "export_A_12_b.json". A slash left in the code would be taken as a folder. The
        // content still holds the code unchanged.
        for (QChar& c : nom)
            if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
                c = QLatin1Char('_');
        const QString fichier = QDir(Dossier).filePath(QStringLiteral("export_") + nom + QStringLiteral(".json"));
        // The period and the attachments flag are written as received: they describe the request
        // and do not select anything. The accounts are all those stored for the dossier, sorted by
        // account.
        const QByteArray contenu = QJsonDocument(QJsonObject{{QStringLiteral("dossier"), code},
                                                             {QStringLiteral("debut"), Debut},
                                                             {QStringLiteral("fin"), Fin},
                                                             {QStringLiteral("piecesJointes"), PiecesJointes},
                                                             {QStringLiteral("comptes"), comptes}})
                                       .toJson();
        int erreur = 0;
        // The folder must already exist; it is not created. The empty name is tested apart because
        // QDir takes it as the current directory, which does exist, and the file would be written
        // there.
        if (Dossier.isEmpty() || !QDir(Dossier).exists() || !TFichierSur::Enregistrer(fichier, contenu, erreur)) {
            TObjetOxaClient* t = s.Objet(tul);
            EchecOxa(*t, QStringLiteral("Export impossible."), QStringLiteral("Le fichier d'export ne peut pas être écrit dans \"%1\".").arg(Dossier));
            return TValeurNET::Entier32(-1);
        }
        statut(true, 1, 1);
        TObjetOxaClient* t = s.Objet(tul);
        t->Valeurs[QStringLiteral("dateHeureLastExport")] = TexteOxa(Fin);
        // The number of accounts written, so 0 is a successful export of a dossier without
        // accounts. Failures are -1, which can't be mistaken for a count.
        return TValeurNET::Entier32(qint32(comptes.size()));
    };
    MethodeOxa(s, T, QStringLiteral("EcrituresComptablesExport"), "SSSB", QStringLiteral("I"),
               [exporter](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   return exporter(s, o, TexteArgOxa(a, 0), TexteArgOxa(a, 1), TexteArgOxa(a, 2), a[3].Booleen);
               });
    MethodeOxa(s, T, QStringLiteral("demandeExportsComptable"), "SSB", QStringLiteral("I"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) {
                   // Answers 0 when a dossier is chosen and -1 otherwise; it writes no file and
                   // raises no event, unlike EcrituresComptablesExport.
                   ExigerConnexionOxa(o);
                   return TValeurNET::Entier32(o.Cle.isEmpty() ? -1 : 0);
               });
    MethodeOxa(s, T, QStringLiteral("recupereEcrituresComptable"), "", QStringLiteral("I"));
    MethodeOxa(s, T, QStringLiteral("getExportDate"), "", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   // One date is kept for each dossier. It is returned as the text that
                   // setExportDate received, with no check of its form; "" means that none was
                   // saved or that no dossier is chosen.
                   const QStringList d = ColonneOxa(s, QStringLiteral("SELECT date_export FROM tul_export WHERE dossier = ?"), {o.Cle});
                   return TexteOxa(d.isEmpty() ? QString() : d.front());
               });
    MethodeOxa(s, T, QStringLiteral("setExportDate"), "S", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // Without a chosen dossier there is no key to store the date under, hence -1. A
                   // success answers 1 and replaces the date saved before.
                   if (o.Cle.isEmpty())
                       return TValeurNET::Entier32(-1);
                   s.Executer(QStringLiteral("INSERT OR REPLACE INTO tul_export(dossier, date_export) VALUES (?, ?)"), {o.Cle, TexteArgOxa(a, 0)});
                   return TValeurNET::Entier32(1);
               });
    for (const char* c : {"KWEExports", "TulCompteComptable", "statutExport"})
        ConstructeurOxa(s, QLatin1String(c), "");
    ConstructeurCopieOxa(s, QStringLiteral("KWEExports"), "O");
    // The two names are the ones that AjouteCompteComptable reads, and they are writable because
    // the caller fills the object after creating it empty.
    ProprietesOxa(s, QStringLiteral("TulCompteComptable"), QStringLiteral("S"), "compteComptable libelle", true);
    ProprietesOxa(s, QStringLiteral("statutExport"), QStringLiteral("B"), "disponible", true);
    ProprietesOxa(s, QStringLiteral("statutExport"), QStringLiteral("I"), "encours total", true);
}

void SemerTulOxa(TServiceOxaClient& s, const QJsonObject& d)
{
    // When the seed has no "tul" entry, t is an empty object and nothing below is written. The
    // setting is touched if "configure" is present, so leaving it out keeps the stored one. It
    // must be a JSON true or false: toBool reads any other type as false.
    const QJsonObject t = d.value(QStringLiteral("tul")).toObject();
    if (t.contains(QStringLiteral("configure")))
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO parametre(produit, entree, valeur) VALUES (0, 'TulConfigure', ?)"),
                   {t.value(QStringLiteral("configure")).toBool() ? QStringLiteral("1") : QStringLiteral("0")});
    for (const QJsonValue& v : t.value(QStringLiteral("dossiers")).toArray())
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO tul_dossier(dossier) VALUES (?)"), {v.toString()});
}

// ---- connection strings

void EnregistrerERPOxa(TServiceOxaClient& s)
{
    s.AjouterClasse(QStringLiteral("ERP"), QStringLiteral("KWEERP"));
    s.AjouterClasse(QStringLiteral("ERP"), QStringLiteral("KWEChaineCnxAES128"));
    const QString E = QStringLiteral("KWEERP");
    ConstructeurOxa(s, E, "");
    ServiceCommunOxa(s, E, false);
    // Turns deciphered parts into an object, or into a null object when the text could not be read
    // with the key. The names are given by position and must follow the order used when
    // enciphering: login, password, server, base, dossier.
    auto parties = [](TServiceOxaClient& s, const std::optional<QStringList>& p) {
        if (!p)
            return RienOxa();
        TObjetOxaClient& c = s.NouvelObjet(QStringLiteral("KWEChaineCnxAES128"));
        const char* noms[] = {"login", "motDePasse", "serveur", "bDD", "codeDossier"};
        for (int i = 0; i < 5; ++i)
            c.Valeurs[QLatin1String(noms[i])] = TexteOxa((*p)[i]);
        return s.Reference(c);
    };
    // The two forms differ in the key: the caller's here, the service's own in the "SansCle" form
    // below. CrypterChaineConnexion uses the service's key, so the second form reads its texts
    // directly, while the first has to be given that same key.
    MethodeOxa(s, E, QStringLiteral("DecrypterChaineConnexion"), "SS", QStringLiteral("@KWEChaineCnxAES128"),
               [parties](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   return parties(s, DecrypterChaineOxaClient(TexteArgOxa(a, 0), TexteArgOxa(a, 1)));
               });
    MethodeOxa(s, E, QStringLiteral("DecrypterChaineConnexionSansCle"), "S", QStringLiteral("@KWEChaineCnxAES128"),
               [parties](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   return parties(s, DecrypterChaineOxaClient(TexteArgOxa(a, 0), s.CleChaines()));
               });
    MethodeOxa(s, E, QStringLiteral("CrypterChaineConnexion"), "SSSSS", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   return TexteOxa(CrypterChaineOxaClient({TexteArgOxa(a, 0), TexteArgOxa(a, 1), TexteArgOxa(a, 2), TexteArgOxa(a, 3), TexteArgOxa(a, 4)},
                                                          s.CleChaines()));
               });
    const QString C = QStringLiteral("KWEChaineCnxAES128");
    // Builds by hand the same object that deciphering gives: same five names, same order. It holds
    // the parts in clear and enciphers nothing; the properties are read-only, so a change means a
    // new object.
    ConstructeurOxa(s, C, "SSSSS", [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) {
        const char* noms[] = {"login", "motDePasse", "serveur", "bDD", "codeDossier"};
        for (int i = 0; i < 5; ++i)
            o.Valeurs[QLatin1String(noms[i])] = TexteOxa(TexteArgOxa(a, size_t(i)));
        return RienOxa();
    });
    ProprietesOxa(s, C, QStringLiteral("S"), "login motDePasse serveur bDD codeDossier", false);
}

}   // namespace

// The document-store, progress, payroll and filing-portal services (OutilsServicesOxaClient.h)
// share the common service operations and the login of the first services.
void DeclarerServiceCommunOxaClient(TServiceOxaClient& Service, const QString& Classe)
{
    // Passes false for the nomad property, which these services do not declare. Their own module
    // must have added the class and registers its other members itself.
    ServiceCommunOxa(Service, Classe, false);
}

bool ConnecterCollaborateurOxaClient(TServiceOxaClient& Service, TObjetOxaClient& Objet, const QString& Utilisateur,
                                     const QString& MotDePasse, const QString& Serveur, const QString& Base)
{
    // Same rules as Connect: the former login is lost even on a refusal, and the reason is left in
    // the object's error texts. The remote value is reduced to its boolean for callers in C++.
    return ConnecterOxa(Service, Objet, Utilisateur, MotDePasse, Serveur, Base).Booleen;
}

std::vector<TModuleOxaClient> ModulesOxaClient()
{
    // Each module gives its name, the statements that prepare its tables, the function that
    // registers its classes and the one that seeds it; ERP has neither tables nor seed data. The
    // primary keys matter to the code above, whose INSERT OR REPLACE statements depend on them to
    // overwrite instead of adding. Tables use IF NOT EXISTS, so a store that already has them
    // keeps its rows. Connexion comes first, with the "*" operations and array classes that the
    // other modules use.
    return {
        {QStringLiteral("Connexion"),
         {QStringLiteral("CREATE TABLE IF NOT EXISTS societe(code TEXT PRIMARY KEY)"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS collaborateur(code TEXT PRIMARY KEY, sel BLOB NOT NULL, empreinte BLOB NOT NULL, "
                         "motpasse_crypte TEXT NOT NULL DEFAULT '', societe TEXT)"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS dossier(code TEXT PRIMARY KEY, adrid INTEGER NOT NULL UNIQUE, societe TEXT, "
                         "dossier_tete TEXT, siret TEXT)"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS dossier_production(dossier TEXT NOT NULL REFERENCES dossier(code) ON DELETE CASCADE, "
                         "produit INTEGER NOT NULL, code TEXT NOT NULL, PRIMARY KEY(dossier, produit))"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS autorisation(collaborateur TEXT NOT NULL, dossier TEXT NOT NULL, produit INTEGER NOT NULL, "
                         "PRIMARY KEY(collaborateur, dossier, produit))"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS valeur(classe TEXT NOT NULL, cle TEXT NOT NULL, nom TEXT NOT NULL, valeur TEXT, "
                         "PRIMARY KEY(classe, cle, nom))"),
          // The system account (its password never in clear: the table of earlier stores that
          // kept it so is dropped, the account is seeded again).
          QStringLiteral("DROP TABLE IF EXISTS compte_systeme"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS compte_systeme_chiffre(empreinte_cle BLOB PRIMARY KEY, login TEXT NOT NULL, "
                         "sel BLOB NOT NULL, empreinte BLOB NOT NULL, motdepasse_chiffre TEXT NOT NULL)"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS version_produit(produit INTEGER PRIMARY KEY, version TEXT)"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS parametre(produit INTEGER NOT NULL, entree TEXT NOT NULL, valeur TEXT, PRIMARY KEY(produit, entree))"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS param_memo(section TEXT NOT NULL, cle TEXT NOT NULL, memo TEXT, PRIMARY KEY(section, cle))")},
         EnregistrerConnexionOxa, SemerConnexionOxa},
        {QStringLiteral("Production"),
         {QStringLiteral("CREATE TABLE IF NOT EXISTS environnement(code TEXT PRIMARY KEY, libelle TEXT, srvCommun TEXT, srvData TEXT, "
                         "srvCommunKWEPaie TEXT, srvDataKWEPaie TEXT, codeCabinetCompta TEXT, codeCabinetPaie TEXT, cheminEnvOxaPaie TEXT, "
                         "jsnSup TEXT, codeProductionCompta INTEGER, codeProductionPaie INTEGER)")},
         EnregistrerProductionOxa, SemerProductionOxa},
        {QStringLiteral("Tul"),
         {QStringLiteral("CREATE TABLE IF NOT EXISTS tul_dossier(dossier TEXT PRIMARY KEY)"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS tul_compte(dossier TEXT NOT NULL, compte TEXT NOT NULL, libelle TEXT, PRIMARY KEY(dossier, compte))"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS tul_export(dossier TEXT PRIMARY KEY, date_export TEXT)")},
         EnregistrerTulOxa, SemerTulOxa},
        {QStringLiteral("ERP"), {}, EnregistrerERPOxa, {}},
        ModuleGedOxaClient(),
        ModuleAvancementOxaClient(),
        ModulePaieOxaClient(),
        ModuleTelvixOxaClient(),
        // The document deposit service (CarvelOxaClient.cpp), with the operations every service shares.
        {QStringLiteral("Carvel"), SchemaCarvelOxaClient(),
         [](TServiceOxaClient& s) {
             // The service's own registration runs first, and the shared operations are then added
             // to its KWECarvel class. The two are joined in one function because a module has a
             // single place for registration.
             EnregistrerCarvelOxaClient(s);
             ServiceCommunOxa(s, QStringLiteral("KWECarvel"), false);
         },
         SemerCarvelOxaClient},
    };
}
