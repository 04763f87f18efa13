/*
 * Registers a document deposit service: files are read from disk into SQLite rows, listed,
 * reserved, written back to disk and filed. A KWECarvel object must be connected and then given a
 * dossier, whose code stays in its Cle and bounds the document lookups that follow. Types and
 * document records are handed out as new service objects and come back as handles whose class is
 * checked. Refusals a caller may expect mostly leave a message on the object and answer false or
 * empty, while misuse throws EPontNET. getInfoDocumentPosition works on the list left by
 * getNbInfosDocuments, so that call comes first.
 */
#include "platform/oxaclient/CarvelOxaClient.h"

#include "platform/rtl/FichierSur.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <stdexcept>

namespace {

using TActionCarvelOxa = std::function<TValeurNET(TServiceOxaClient&, TObjetOxaClient&, const TArgumentsNET&)>;

TTypeValeurNET TagCarvelOxa(char c)
{
    switch (c) {
    case 'S': return TTypeValeurNET::String;
    case 'B': return TTypeValeurNET::Boolean;
    case 'I': return TTypeValeurNET::Integer;
    case 'L': return TTypeValeurNET::Int64;
    case 'A': return TTypeValeurNET::StringArray;
    // O lands here, and so would a mistyped letter: it declares an object without complaint.
    default: return TTypeValeurNET::Objet;
    }
}

// Parameters as letters (S String, B Boolean, I Integer, L Int64, A StringArray, O object);
// result the same, "@Class" for an object, "-" for none.
void MembreCarvelOxa(TServiceOxaClient& s, const QString& Classe, const QString& Nom, TMembreOxaClient::TGenre Genre,
                     const char* Parametres, const QString& Resultat, bool Ecriture, TActionCarvelOxa Action)
{
    TMembreOxaClient m;
    m.Classe = Classe;
    m.Nom = Nom;
    m.Genre = Genre;
    m.Ecriture = Ecriture;
    for (const char* c = Parametres; *c; ++c)
        m.Parametres.push_back(TagCarvelOxa(*c));
    // "@KWETypeCarvel" gives the type Objet and the class KWETypeCarvel. For other results only
    // the first letter counts, and "-" leaves Resultat at its default.
    if (Resultat.startsWith(QLatin1Char('@'))) {
        m.Resultat = TTypeValeurNET::Objet;
        m.ClasseResultat = Resultat.mid(1);
    } else if (Resultat != QLatin1String("-")) {
        m.Resultat = TagCarvelOxa(Resultat.at(0).toLatin1());
    }
    m.Action = std::move(Action);
    s.AjouterMembre(std::move(m));
}

void MethodeCarvelOxa(TServiceOxaClient& s, const QString& Nom, const char* Parametres, const QString& Resultat,
                      TActionCarvelOxa Action)
{
    MembreCarvelOxa(s, QStringLiteral("KWECarvel"), Nom, TMembreOxaClient::TGenre::Methode, Parametres, Resultat, false,
                    std::move(Action));
}

QString ArgCarvelOxa(const TArgumentsNET& a, size_t i) { return i < a.size() ? a[i].Texte : QString(); }
// Null texts, such as the QString() of a refusal or a null column, become empty ones, so a caller
// meets a single form of "no text".
TValeurNET TexteCarvelOxa(const QString& t) { return TValeurNET::Chaine(t.isNull() ? QLatin1String("") : t); }

void ExigerConnexionCarvelOxa(const TObjetOxaClient& o)
{
    // Either a collaborator or the system flag counts as connected; it takes the absence of both
    // to throw.
    if (o.Collaborateur.isEmpty() && !o.Systeme)
        throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Le service n'est pas connecté."));
}

void ExigerDossierCarvelOxa(const TObjetOxaClient& o)
{
    ExigerConnexionCarvelOxa(o);
    if (o.Cle.isEmpty())
        throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Aucun dossier choisi : SetCodeDossier d'abord."));
}

// Only notes the texts; the caller still has to return false or an empty text itself. The methods
// here do not clear them on success, so they have meaning only after a refusal.
void EchecCarvelOxa(TObjetOxaClient& o, const QString& Message, const QString& Complet)
{
    o.ErrMsg = Message;
    o.ErrMsgComplet = Complet;
}

TValeurNET TableauCarvelOxa(TServiceOxaClient& s, const QStringList& Valeurs)
{
    TObjetOxaClient& o = s.NouvelObjet(QStringLiteral("String[]"));
    o.Chaines = Valeurs;
    return s.Reference(o);
}

QStringList ColonneCarvelOxa(TServiceOxaClient& s, const QString& Sql, const QVariantList& Parametres = {})
{
    QStringList l;
    for (const auto& ligne : s.Lire(Sql, Parametres))
        l << ligne[0].toString();
    return l;
}

// Throws on an unknown identifier instead of noting a message. Cle holds the identifier, which is
// what a deposit stores as the type and what a filter compares with.
TValeurNET TypeCarvelOxa(TServiceOxaClient& s, const QString& Id)
{
    const auto l = s.Lire(QStringLiteral("SELECT id, libelle FROM carvel_type WHERE id = ?"), {Id});
    if (l.empty())
        throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Type de dépôt inconnu : %1").arg(Id));
    TObjetOxaClient& t = s.NouvelObjet(QStringLiteral("KWETypeCarvel"));
    t.Cle = Id;
    t.Valeurs[QStringLiteral("id")] = TexteCarvelOxa(l[0][0].toString());
    t.Valeurs[QStringLiteral("Libelle")] = TexteCarvelOxa(l[0][1].toString());
    return s.Reference(t);
}

// The dossier's document of that identifier (the columns below), or none.
std::vector<TServiceOxaClient::TLigneOxa> DocumentCarvelOxa(TServiceOxaClient& s, const TObjetOxaClient& o, const QString& Id)
{
    // Callers read these columns by number, for example 4 for reserve, 10 for contenu and 11 for
    // ocr, so a new column belongs at the end. A document of another dossier is not found; the
    // updates that go by id alone rely on this lookup having been made.
    return s.Lire(QStringLiteral("SELECT id, type, nom_fichier, commentaire, reserve, pris_en_compte, facturx, decoupe, "
                                 "pdoci_zuzo, ocr_etat, contenu, ocr FROM carvel_document WHERE id = ? AND dossier = ?"),
                  {Id, o.Cle});
}

// A file name the service writes: the base name of the deposited file, never a path.
QString NomSurCarvelOxa(const QString& Nom)
{
    // Backslashes become slashes first, so that both kinds of separator are cut: "..\lots\a.pdf"
    // gives "a.pdf", and a name ending in a separator gives an empty text.
    QString n = QString(Nom).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    n.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f<>:\"|?*]")));
    // Done after the forbidden characters are taken out, since removing one can bring a dot to the
    // front: "?.x" becomes ".x", then "x". A name made of dots alone, such as "..", ends up empty
    // and becomes "document".
    while (n.startsWith(QLatin1Char('.')))
        n.remove(0, 1);
    return n.isEmpty() ? QStringLiteral("document") : n;
}

// Answers the path written, or an empty text when the write failed; the error code stays here, and
// the caller turns the empty path into a message. The name goes through NomSurCarvelOxa, so the
// last part of the path can differ from the stored file name.
QString EcrireCarvelOxa(const QString& Dossier, const QString& Nom, const QByteArray& Contenu)
{
    QDir().mkpath(Dossier);
    const QString chemin = QDir(Dossier).filePath(NomSurCarvelOxa(Nom));
    // Written beside and renamed once whole, never through a link at its name.
    int erreur = 0;
    if (!TFichierSur::Enregistrer(chemin, Contenu, erreur))
        return QString();
    return chemin;
}

QString DossierTemporaireCarvelOxa()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("OxaClientCarvel"));
}

// Stores one file as a new document of the chosen dossier. A missing dossier or an object that is
// not a type throws; an unreadable file answers false with a message, which lets
// StockDocumentDecoupeOK go on with the next one.
bool DeposerCarvelOxa(TServiceOxaClient& s, TObjetOxaClient& o, const QString& Chemin, const TValeurNET& Type)
{
    ExigerDossierCarvelOxa(o);
    TObjetOxaClient* type = s.Objet(Type.Objet);
    if (!type || type->Classe != QLatin1String("KWETypeCarvel"))
        throw EPontNET(EPontNET::TGenre::TypeIncompatible, QStringLiteral("Un KWETypeCarvel est attendu"));
    QFile f(Chemin);
    if (!f.open(QIODevice::ReadOnly)) {
        EchecCarvelOxa(o, QStringLiteral("Fichier introuvable."), QStringLiteral("Le fichier \"%1\" ne peut pas être lu.").arg(Chemin));
        return false;
    }
    // Identifiers are stored as text, so they are cast before taking the maximum: between "9" and
    // "10" the text maximum would be "9", and the next number, 10, is already taken. An empty
    // table gives 0 + 1 = 1. The maximum runs over all dossiers because id alone is the primary
    // key.
    const auto n = s.Lire(QStringLiteral("SELECT COALESCE(MAX(CAST(id AS INTEGER)), 0) + 1 FROM carvel_document"));
    // The columns not named take the table's defaults, so a new document is neither reserved nor
    // taken into account. Only the file's name is kept, not its folder.
    s.Executer(QStringLiteral("INSERT INTO carvel_document(id, dossier, type, nom_fichier, contenu) VALUES (?, ?, ?, ?, ?)"),
               {n[0][0].toString(), o.Cle, type->Cle, QFileInfo(Chemin).fileName(), f.readAll()});
    return true;
}

}   // namespace

QStringList SchemaCarvelOxaClient()
{
    // The id of carvel_document is text, which is why queries cast it to sort or to number.
    // carvel_ged numbers its own rows with AUTOINCREMENT, so its newest row has the highest id, on
    // which the transfer relies.
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS carvel_type(id TEXT PRIMARY KEY, libelle TEXT, famille TEXT)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS carvel_document(id TEXT PRIMARY KEY, dossier TEXT NOT NULL, type TEXT, "
                           "nom_fichier TEXT, contenu BLOB, commentaire TEXT DEFAULT '', reserve INTEGER DEFAULT 0, "
                           "pris_en_compte INTEGER DEFAULT 0, facturx INTEGER DEFAULT 0, decoupe INTEGER DEFAULT 0, "
                           "pdoci_zuzo INTEGER DEFAULT 0, code_erreur_zuzo INTEGER DEFAULT 0, ocr_etat INTEGER DEFAULT 0, "
                           "ocr TEXT DEFAULT '')"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS carvel_ged(id INTEGER PRIMARY KEY AUTOINCREMENT, document TEXT, "
                           "arboged TEXT, date_ecriture TEXT, nom TEXT, dossier_fichier TEXT)")};
}

void EnregistrerCarvelOxaClient(TServiceOxaClient& s)
{
    using G = TMembreOxaClient::TGenre;
    for (const char* c : {"KWECarvel", "KWEInfoDocCarvel", "KWETypeCarvel", "KWEFiltreDocCarvel"})
        s.AjouterClasse(QStringLiteral("Carvel"), QLatin1String(c));
    const QString K = QStringLiteral("KWECarvel");
    MembreCarvelOxa(s, K, QStringLiteral("Create"), G::Constructeur, "", QStringLiteral("-"), false, {});

    MethodeCarvelOxa(s, QStringLiteral("SetCodeDossier"), "S", QStringLiteral("B"),
                     [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         ExigerConnexionCarvelOxa(o);
                         // Checked before Cle is touched: an unknown code leaves the service on
                         // its former dossier.
                         if (s.Lire(QStringLiteral("SELECT 1 FROM dossier WHERE code = ?"), {ArgCarvelOxa(a, 0)}).empty()) {
                             EchecCarvelOxa(o, QStringLiteral("Dossier inconnu."),
                                            QStringLiteral("Aucun dossier de code \"%1\".").arg(ArgCarvelOxa(a, 0)));
                             return TValeurNET::Booleen_(false);
                         }
                         o.Cle = ArgCarvelOxa(a, 0);
                         return TValeurNET::Booleen_(true);
                     });
    MethodeCarvelOxa(s, QStringLiteral("SetCodeDossierFromSiret"), "S", QStringLiteral("B"),
                     [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         ExigerConnexionCarvelOxa(o);
                         // An empty SIRET is not searched, as it could otherwise choose a dossier
                         // recorded with an empty one. When several dossiers share a SIRET, the
                         // first row returned is taken.
                         const QStringList codes = ArgCarvelOxa(a, 0).isEmpty()
                                                       ? QStringList()
                                                       : ColonneCarvelOxa(s, QStringLiteral("SELECT code FROM dossier WHERE siret = ?"),
                                                                          {ArgCarvelOxa(a, 0)});
                         if (codes.isEmpty()) {
                             EchecCarvelOxa(o, QStringLiteral("Dossier inconnu."),
                                            QStringLiteral("Aucun dossier de SIRET \"%1\".").arg(ArgCarvelOxa(a, 0)));
                             return TValeurNET::Booleen_(false);
                         }
                         o.Cle = codes.front();
                         return TValeurNET::Booleen_(true);
                     });
    // One body serves the three methods. The family is captured as a string of its own, and an
    // empty one switches the criterion off in the query. The cast in the sort puts "2" before
    // "10".
    const std::pair<const char*, const char*> familles[] = {
        {"getIDTypes", ""}, {"getIDTypesFacturesAchats", "achat"}, {"getIDTypesFacturesVentes", "vente"}};
    for (const auto& [nom, famille] : familles)
        MethodeCarvelOxa(s, QLatin1String(nom), "", QStringLiteral("A"),
                         [famille = QString::fromLatin1(famille)](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                             ExigerConnexionCarvelOxa(o);
                             return TableauCarvelOxa(
                                 s, ColonneCarvelOxa(s, QStringLiteral("SELECT id FROM carvel_type WHERE ? = '' OR famille = ? "
                                                                       "ORDER BY CAST(id AS INTEGER), id"),
                                                     {famille, famille}));
                         });
    MethodeCarvelOxa(s, QStringLiteral("getType"), "S", QStringLiteral("@KWETypeCarvel"),
                     [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         ExigerConnexionCarvelOxa(o);
                         return TypeCarvelOxa(s, ArgCarvelOxa(a, 0));
                     });
    MethodeCarvelOxa(s, QStringLiteral("stockDocument"), "SO", QStringLiteral("B"),
                     [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         return TValeurNET::Booleen_(DeposerCarvelOxa(s, o, ArgCarvelOxa(a, 0), a[1]));
                     });
    MethodeCarvelOxa(s, QStringLiteral("StockDocumentDecoupeOK"), "AOS", QStringLiteral("B"),
                     [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         const THandleNET depot = o.Handle;
                         TObjetOxaClient* fichiers = s.Objet(a[0].Objet);
                         const QStringList noms = fichiers ? fichiers->Chaines : QStringList();
                         // An empty or missing list answers false, as nothing was deposited.
                         bool ok = !noms.isEmpty();
                         // The deposit stands on the left of the && so that it runs even after a
                         // failure: with three files and the second unreadable, the first and
                         // third are stored and the answer is false. Names are cut to their last
                         // part before being joined to the folder.
                         for (const QString& nom : noms)
                             ok = DeposerCarvelOxa(s, *s.Objet(depot), QDir(ArgCarvelOxa(a, 2)).filePath(NomSurCarvelOxa(nom)), a[1]) && ok;
                         return TValeurNET::Booleen_(ok);
                     });
    MethodeCarvelOxa(s, QStringLiteral("supprimeDocument"), "S", QStringLiteral("B"),
                     [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         ExigerDossierCarvelOxa(o);
                         // Looked up first so that an unknown document can be refused with a
                         // message; a DELETE that matches no row is not an error in SQL.
                         if (DocumentCarvelOxa(s, o, ArgCarvelOxa(a, 0)).empty()) {
                             EchecCarvelOxa(o, QStringLiteral("Document inconnu."), QStringLiteral("Aucun document \"%1\".").arg(ArgCarvelOxa(a, 0)));
                             return TValeurNET::Booleen_(false);
                         }
                         s.Executer(QStringLiteral("DELETE FROM carvel_document WHERE id = ? AND dossier = ?"), {ArgCarvelOxa(a, 0), o.Cle});
                         return TValeurNET::Booleen_(true);
                     });
    // The transfer: the date as yyyymmdd; the answer is the number of the filed document.
    auto transferer = [](TServiceOxaClient& s, TObjetOxaClient& o, const QString& Id, const QString& Arbo,
                         const QString& Dossier, const QString& Date, const QString& Nom) {
        ExigerDossierCarvelOxa(o);
        // Eight digits and nothing else: "20240315" passes, "2024-03-15" is refused. The
        // expression is static, so it is built once and reused by later calls.
        static const QRegularExpression date(QStringLiteral("^\\d{8}$"));
        // Both conditions are settled before the first write, so a refusal leaves neither a filing
        // row nor a changed flag.
        if (DocumentCarvelOxa(s, o, Id).empty() || !date.match(Date).hasMatch()) {
            EchecCarvelOxa(o, QStringLiteral("Transfert impossible."),
                           QStringLiteral("Document \"%1\" inconnu ou date \"%2\" invalide.").arg(Id, Date));
            return TexteCarvelOxa(QString());
        }
        // The filing row names the document by its id and does not copy its content. A second
        // transfer of the same document adds a second row.
        s.Executer(QStringLiteral("INSERT INTO carvel_ged(document, arboged, date_ecriture, nom, dossier_fichier) VALUES (?, ?, ?, ?, ?)"),
                   {Id, Arbo, Date, Nom, Dossier});
        // Going by id alone is enough here: it is the primary key, and the lookup above found it
        // in this dossier.
        s.Executer(QStringLiteral("UPDATE carvel_document SET pris_en_compte = 1 WHERE id = ?"), {Id});
        // The row just inserted has the highest number, and an aggregate always returns one row,
        // so front() has a value to give.
        return TexteCarvelOxa(ColonneCarvelOxa(s, QStringLiteral("SELECT MAX(id) FROM carvel_ged")).front());
    };
    MethodeCarvelOxa(s, QStringLiteral("transfertDocumentEnGed"), "SSSS", QStringLiteral("S"),
                     [transferer](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         return transferer(s, o, ArgCarvelOxa(a, 0), ArgCarvelOxa(a, 1), QString(), ArgCarvelOxa(a, 2), ArgCarvelOxa(a, 3));
                     });
    // The form with a folder is registered with its parameter count after the slash. The folder
    // comes third, which moves the date from third to fourth place and the name from fourth to
    // fifth.
    MethodeCarvelOxa(s, QStringLiteral("transfertDocumentEnGed/5"), "SSSSS", QStringLiteral("S"),
                     [transferer](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         return transferer(s, o, ArgCarvelOxa(a, 0), ArgCarvelOxa(a, 1), ArgCarvelOxa(a, 2), ArgCarvelOxa(a, 3),
                                           ArgCarvelOxa(a, 4));
                     });
    // The file of a document (or its recognised text), written in the folder given or the
    // service's own; empty with the reason in errmsgcomplet.
    auto fichier = [](TServiceOxaClient& s, TObjetOxaClient& o, const QString& Id, const QString& Dossier, bool Ocr) {
        ExigerDossierCarvelOxa(o);
        const auto l = DocumentCarvelOxa(s, o, Id);
        if (l.empty()) {
            EchecCarvelOxa(o, QStringLiteral("Document inconnu."), QStringLiteral("Aucun document \"%1\" dans le dossier.").arg(Id));
            return TexteCarvelOxa(QString());
        }
        const QString dossier = Dossier.isEmpty() ? DossierTemporaireCarvelOxa() : Dossier;
        // The recognised text takes its name from the identifier, document 12 giving "12.txt",
        // while a document keeps the name stored with it. Both are still reduced by
        // NomSurCarvelOxa when written.
        const QString nom = Ocr ? Id + QStringLiteral(".txt") : l[0][2].toString();
        const QString chemin = EcrireCarvelOxa(dossier, nom, Ocr ? l[0][11].toString().toUtf8() : l[0][10].toByteArray());
        if (chemin.isEmpty())
            EchecCarvelOxa(o, QStringLiteral("Écriture impossible."), QStringLiteral("Le fichier ne peut pas être écrit dans \"%1\".").arg(dossier));
        return TexteCarvelOxa(chemin);
    };
    MethodeCarvelOxa(s, QStringLiteral("getDocument"), "S", QStringLiteral("S"),
                     [fichier](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         return fichier(s, o, ArgCarvelOxa(a, 0), QString(), false);
                     });
    MethodeCarvelOxa(s, QStringLiteral("getDocument/2"), "SS", QStringLiteral("S"),
                     [fichier](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         return fichier(s, o, ArgCarvelOxa(a, 0), ArgCarvelOxa(a, 1), false);
                     });
    MethodeCarvelOxa(s, QStringLiteral("getOCRDocument"), "S", QStringLiteral("S"),
                     [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         ExigerDossierCarvelOxa(o);
                         const auto l = DocumentCarvelOxa(s, o, ArgCarvelOxa(a, 0));
                         // Gives the text itself, where the form with a folder writes a file and
                         // gives its path. An unknown document answers empty without a message,
                         // just like one with no recognised text.
                         return TexteCarvelOxa(l.empty() ? QString() : l[0][11].toString());
                     });
    MethodeCarvelOxa(s, QStringLiteral("getOCRDocument/2"), "SS", QStringLiteral("S"),
                     [fichier](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         return fichier(s, o, ArgCarvelOxa(a, 0), ArgCarvelOxa(a, 1), true);
                     });
    // The documents a filter selects: its type, reserved or not, taken into account or not.
    auto selection = [](TServiceOxaClient& s, TObjetOxaClient& o, const TValeurNET& Filtre) {
        ExigerDossierCarvelOxa(o);
        TObjetOxaClient* f = s.Objet(Filtre.Objet);
        if (!f || f->Classe != QLatin1String("KWEFiltreDocCarvel"))
            throw EPontNET(EPontNET::TGenre::TypeIncompatible, QStringLiteral("Un KWEFiltreDocCarvel est attendu"));
        QString type;
        // A filter whose type was not set, or set to no object, selects documents of all types. If
        // an object was set but no longer exists, the search stops instead of quietly widening to
        // all types.
        if (const auto it = f->Valeurs.find(QStringLiteral("type")); it != f->Valeurs.end() && it->second.Objet) {
            TObjetOxaClient* t = s.Objet(it->second.Objet);
            if (!t)
                throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Le type du filtre n'existe plus."));
            type = t->Cle;
        }
        // Three states: -1 when the program did not set the flag, which makes the "? < 0" test
        // true and the criterion void, otherwise 0 or 1 to compare with. So reserve set to false
        // gives the free documents, and reserve left unset gives both kinds.
        auto drapeau = [&](const char* nom) {
            const auto it = f->Valeurs.find(QLatin1String(nom));
            return it == f->Valeurs.end() ? -1 : (it->second.Booleen ? 1 : 0);
        };
        // The type and the two flags are each bound twice, once to test and once to compare, in
        // the order of the condition. The sort by number decides the positions
        // getInfoDocumentPosition works with.
        return ColonneCarvelOxa(s,
                                QStringLiteral("SELECT id FROM carvel_document WHERE dossier = ? AND (? = '' OR type = ?) "
                                               "AND (? < 0 OR reserve = ?) AND (? < 0 OR pris_en_compte = ?) "
                                               "ORDER BY CAST(id AS INTEGER), id"),
                                {o.Cle, type, type, drapeau("reserve"), drapeau("reserve"), drapeau("prisEnCompte"),
                                 drapeau("prisEnCompte")});
    };
    MethodeCarvelOxa(s, QStringLiteral("getIDInfoDocuments"), "O", QStringLiteral("A"),
                     [selection](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         const QStringList ids = selection(s, o, a[0]);
                         return TableauCarvelOxa(s, ids);
                     });
    MethodeCarvelOxa(s, QStringLiteral("getNbInfosDocuments"), "O", QStringLiteral("I"),
                     [selection](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         const THandleNET h = o.Handle;
                         const QStringList ids = selection(s, o, a[0]);
                         TObjetOxaClient* depot = s.Objet(h);
                         // The list is a snapshot kept for getInfoDocumentPosition: a document
                         // deposited later is not in it, and one removed later keeps its position.
                         depot->Liste = ids;
                         depot->ClasseListe = QStringLiteral("KWEInfoDocCarvel");
                         return TValeurNET::Entier32(qint32(ids.size()));
                     });
    // Builds a record of the row as it is now; a later reserveDocument does not change an object
    // already handed out. Cle and Base let sauvegardeDocument find the row again and check its
    // dossier.
    auto info = [](TServiceOxaClient& s, TObjetOxaClient& o, const QString& Id) {
        ExigerDossierCarvelOxa(o);
        const auto l = DocumentCarvelOxa(s, o, Id);
        if (l.empty())
            throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Document inconnu : %1").arg(Id));
        TObjetOxaClient& d = s.NouvelObjet(QStringLiteral("KWEInfoDocCarvel"));
        d.Cle = Id;
        d.Base = o.Cle;   // the dossier it belongs to
        d.Valeurs[QStringLiteral("id")] = TexteCarvelOxa(l[0][0].toString());
        // The leading dot sets the raw type identifier apart from the property "type", which
        // builds a KWETypeCarvel from it when read.
        d.Valeurs[QStringLiteral(".type")] = TexteCarvelOxa(l[0][1].toString());
        d.Valeurs[QStringLiteral("nomFichier")] = TexteCarvelOxa(l[0][2].toString());
        d.Valeurs[QStringLiteral("commentaire")] = TexteCarvelOxa(l[0][3].toString());
        d.Valeurs[QStringLiteral("reserve")] = TValeurNET::Booleen_(l[0][4].toInt() != 0);
        d.Valeurs[QStringLiteral("prisEnCompte")] = TValeurNET::Booleen_(l[0][5].toInt() != 0);
        d.Valeurs[QStringLiteral("facturX")] = TValeurNET::Booleen_(l[0][6].toInt() != 0);
        d.Valeurs[QStringLiteral("decoupe")] = TValeurNET::Entier32(l[0][7].toInt());
        d.Valeurs[QStringLiteral("pdociZuzo")] = TValeurNET::Entier32(l[0][8].toInt());
        d.Valeurs[QStringLiteral("OcrEtat")] = TValeurNET::Entier32(l[0][9].toInt());
        return s.Reference(d);
    };
    MethodeCarvelOxa(s, QStringLiteral("getInfoDocument"), "S", QStringLiteral("@KWEInfoDocCarvel"),
                     [info](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) { return info(s, o, ArgCarvelOxa(a, 0)); });
    MethodeCarvelOxa(s, QStringLiteral("getInfoDocumentPosition"), "I", QStringLiteral("@KWEInfoDocCarvel"),
                     [info](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         const qint64 position = a[0].Entier;
                         // Positions start at 0, so a list of 3 accepts 0 to 2. The class test
                         // refuses a call made before getNbInfosDocuments has filled the list. If
                         // the document was removed or the dossier changed since, the position
                         // passes here and info then throws.
                         if (o.ClasseListe != QLatin1String("KWEInfoDocCarvel") || position < 0 || position >= o.Liste.size())
                             throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Position %1 hors de la liste").arg(position));
                         return info(s, o, o.Liste[qsizetype(position)]);
                     });
    for (const char* nom : {"reserveDocument", "libereDocument"})
        MethodeCarvelOxa(s, QLatin1String(nom), "S", QStringLiteral("B"),
                         [reserver = QLatin1String(nom) == QLatin1String("reserveDocument")](TServiceOxaClient& s, TObjetOxaClient& o,
                                                                                            const TArgumentsNET& a) {
                             ExigerDossierCarvelOxa(o);
                             const auto l = DocumentCarvelOxa(s, o, ArgCarvelOxa(a, 0));
                             // The document must be in the opposite state. reserveDocument on a
                             // reserved one compares true with true and is refused; libereDocument
                             // on a free one compares false with false. Of two callers reserving
                             // the same document in turn, only the first gets true.
                             if (l.empty() || (l[0][4].toInt() != 0) == reserver) {
                                 EchecCarvelOxa(o, QStringLiteral("Changement refusé."),
                                                QStringLiteral("Document \"%1\" inconnu ou déjà dans cet état.").arg(ArgCarvelOxa(a, 0)));
                                 return TValeurNET::Booleen_(false);
                             }
                             s.Executer(QStringLiteral("UPDATE carvel_document SET reserve = ? WHERE id = ?"), {reserver ? 1 : 0, ArgCarvelOxa(a, 0)});
                             return TValeurNET::Booleen_(true);
                         });
    MethodeCarvelOxa(s, QStringLiteral("sauvegardeDocument"), "O", QStringLiteral("B"),
                     [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                         ExigerDossierCarvelOxa(o);
                         TObjetOxaClient* d = s.Objet(a[0].Objet);
                         if (!d || d->Classe != QLatin1String("KWEInfoDocCarvel"))
                             throw EPontNET(EPontNET::TGenre::TypeIncompatible, QStringLiteral("Un KWEInfoDocCarvel est attendu"));
                         // The UPDATE goes by id alone, so an object obtained under another
                         // dossier is turned away here.
                         if (d->Base != o.Cle)
                             return TValeurNET::Booleen_(false);
                         auto entier = [&](const char* nom) { return d->Valeurs[QLatin1String(nom)].Entier; };
                         // Only these three columns are written back. A change of reserve, for
                         // instance, goes through reserveDocument and libereDocument.
                         s.Executer(QStringLiteral("UPDATE carvel_document SET decoupe = ?, pdoci_zuzo = ?, code_erreur_zuzo = ? WHERE id = ?"),
                                    {entier("decoupe"), entier("pdociZuzo"), entier("codeErreurZuzo"), d->Cle});
                         return TValeurNET::Booleen_(true);
                     });

    // Documents and types are handed out by the service; filters are made by the program.
    MembreCarvelOxa(s, QStringLiteral("KWEFiltreDocCarvel"), QStringLiteral("Create"), G::Constructeur, "", QStringLiteral("-"), false, {});
    // Stands as the action of properties that are set but not read. The document selection is not
    // hindered, as it takes the values from the filter's Valeurs directly. The return type is
    // spelled out because a body that only throws would deduce void, which does not fit
    // TActionCarvelOxa.
    auto ecritureSeule = [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) -> TValeurNET {
        throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Propriété en écriture seule (%1)").arg(o.Classe));
    };
    MembreCarvelOxa(s, QStringLiteral("KWEFiltreDocCarvel"), QStringLiteral("adrid"), G::Propriete, "", QStringLiteral("L"), true, ecritureSeule);
    for (const char* nom : {"prisEnCompte", "reserve"})
        MembreCarvelOxa(s, QStringLiteral("KWEFiltreDocCarvel"), QLatin1String(nom), G::Propriete, "", QStringLiteral("B"), true, ecritureSeule);
    MembreCarvelOxa(s, QStringLiteral("KWEFiltreDocCarvel"), QStringLiteral("type"), G::Propriete, "", QStringLiteral("@KWETypeCarvel"), true,
                    ecritureSeule);
    // The constructors over an object the service handed out: a copy of it.
    for (const char* classe : {"KWEInfoDocCarvel", "KWETypeCarvel"})
        MembreCarvelOxa(s, QLatin1String(classe), QStringLiteral("Create"), G::Constructeur, "O", QStringLiteral("-"), false,
                        [classe = QString::fromLatin1(classe)](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                            TObjetOxaClient* source = s.Objet(a[0].Objet);
                            if (!source || source->Classe != classe)
                                throw EPontNET(EPontNET::TGenre::TypeIncompatible, QStringLiteral("%1.Create attend un objet %1").arg(classe));
                            // Cle and Base go along with the values, so a copied document can be
                            // given to sauvegardeDocument, and a copied type to a deposit or a
                            // filter.
                            o.Valeurs = source->Valeurs;
                            o.Cle = source->Cle;
                            o.Base = source->Base;
                            return TValeurNET();
                        });
    const QString I = QStringLiteral("KWEInfoDocCarvel");
    for (const char* nom : {"commentaire", "id", "nomFichier"})
        MembreCarvelOxa(s, I, QLatin1String(nom), G::Propriete, "", QStringLiteral("S"), false, {});
    for (const char* nom : {"facturX", "prisEnCompte", "reserve"})
        MembreCarvelOxa(s, I, QLatin1String(nom), G::Propriete, "", QStringLiteral("B"), false, {});
    MembreCarvelOxa(s, I, QStringLiteral("OcrEtat"), G::Propriete, "", QStringLiteral("I"), false, {});
    // Writable because sauvegardeDocument stores these two. Setting one changes the object; the
    // row follows only at that call.
    for (const char* nom : {"decoupe", "pdociZuzo"})
        MembreCarvelOxa(s, I, QLatin1String(nom), G::Propriete, "", QStringLiteral("I"), true, {});
    MembreCarvelOxa(s, I, QStringLiteral("codeErreurZuzo"), G::Propriete, "", QStringLiteral("I"), true, ecritureSeule);
    for (const char* nom : {"errmsg", "errmsgcomplet"})
        MembreCarvelOxa(s, I, QLatin1String(nom), G::Propriete, "", QStringLiteral("S"), true, {});
    MembreCarvelOxa(s, I, QStringLiteral("type"), G::Propriete, "", QStringLiteral("@KWETypeCarvel"), false,
                    [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                        // Built anew at each reading. A document whose type is not in carvel_type
                        // can still be handed out by getInfoDocument; the exception comes here,
                        // when its type is read.
                        return TypeCarvelOxa(s, o.Valeurs[QStringLiteral(".type")].Texte);
                    });
    for (const char* nom : {"id", "Libelle"})
        MembreCarvelOxa(s, QStringLiteral("KWETypeCarvel"), QLatin1String(nom), G::Propriete, "", QStringLiteral("S"), false, {});
}

void SemerCarvelOxaClient(TServiceOxaClient& s, const QJsonObject& d)
{
    // Without a "carvel" entry this is an empty object, and both loops run zero times.
    const QJsonObject c = d.value(QStringLiteral("carvel")).toObject();
    for (const QJsonValue& v : c.value(QStringLiteral("types")).toArray()) {
        const QJsonObject t = v.toObject();
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO carvel_type(id, libelle, famille) VALUES (?, ?, ?)"),
                   {t.value(QStringLiteral("id")).toString(), t.value(QStringLiteral("libelle")).toString(),
                    t.value(QStringLiteral("famille")).toString()});
    }
    for (const QJsonValue& v : c.value(QStringLiteral("documents")).toArray()) {
        const QJsonObject x = v.toObject();
        // toString gives an empty text for a JSON number, so an id of 12 without quotes is refused
        // like a missing one; it has to be "12". Documents earlier in the array have already been
        // sent to the store by then.
        if (x.value(QStringLiteral("id")).toString().isEmpty() || x.value(QStringLiteral("dossier")).toString().isEmpty())
            throw std::runtime_error("carvel.documents: id et dossier sont exigés");
        // A missing contenuBase64 gives an empty content, not an error.
        const QByteArray contenu = QByteArray::fromBase64(x.value(QStringLiteral("contenuBase64")).toString().toLatin1());
        // Seeding an existing id again replaces the whole row; code_erreur_zuzo is not in the list
        // and returns to its default of 0.
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO carvel_document(id, dossier, type, nom_fichier, contenu, commentaire, reserve, "
                                  "pris_en_compte, facturx, decoupe, pdoci_zuzo, ocr_etat, ocr) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {x.value(QStringLiteral("id")).toString(), x.value(QStringLiteral("dossier")).toString(),
                    x.value(QStringLiteral("type")).toString(), x.value(QStringLiteral("nomFichier")).toString(), contenu,
                    x.value(QStringLiteral("commentaire")).toString(), x.value(QStringLiteral("reserve")).toBool() ? 1 : 0,
                    x.value(QStringLiteral("prisEnCompte")).toBool() ? 1 : 0, x.value(QStringLiteral("facturX")).toBool() ? 1 : 0,
                    x.value(QStringLiteral("decoupe")).toInt(), x.value(QStringLiteral("pdociZuzo")).toInt(),
                    x.value(QStringLiteral("ocrEtat")).toInt(), x.value(QStringLiteral("ocr")).toString()});
    }
}
