// The EDI filing portal of the stand-in client service (namespace "Telvix"): a deposit needs the
// firm's portal account (and, when given, the partner's) that the store knows; it reads the
// declaration identifiers (words starting with INFENT or BALANC) of the file's first line and
// answers an upper-case deposit identifier. Acknowledgement files of a deposit's declarations are
// written into the reception folder set on the object. Credentials are kept on the object only,
// never in the journal's texts or the error texts.
#include "platform/oxaclient/OutilsServicesOxaClient.h"

#include "platform/rtl/FichierSur.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

namespace oxasvc {
namespace {

// An empty user name is refused before the store is read. Otherwise the genre ("partenaire" or
// "cabinet"), the user and the password must all match one stored row, so a partner's account does
// not pass as a firm's.
bool CompteTelvix(TServiceOxaClient& s, const QString& Genre, const QString& Utilisateur, const QString& MotDePasse)
{
    return !Utilisateur.isEmpty()
           && !s.Lire(QStringLiteral("SELECT 1 FROM telvix_compte WHERE genre = ? AND utilisateur = ? AND motdepasse = ?"),
                      {Genre, Utilisateur, MotDePasse})
                   .empty();
}

// Id may be a deposit or a single declaration. A deposit holding INFENT12 and BALANC7 gives
// BALANC7 then INFENT12, in the query's order; the identifier INFENT12 gives just itself; an
// unknown one gives an empty list.
QStringList DeclarationsTelvix(TServiceOxaClient& s, const QString& Id)
{
    QStringList l;
    for (const auto& r : s.Lire(QStringLiteral("SELECT declaration FROM telvix_declaration WHERE depot = ? ORDER BY declaration"), {Id}))
        l << CelluleSvc(r, 0);
    // Tried only when no declaration belongs to a deposit of that name. A deposit whose file held
    // no identifier therefore also ends with an empty list.
    if (l.isEmpty() && !s.Lire(QStringLiteral("SELECT 1 FROM telvix_declaration WHERE declaration = ?"), {Id}).empty())
        l << Id;
    return l;
}

// Checks run in order: imposed answer, accounts, file. Each failure returns before anything is
// inserted, and its text comes back as an ordinary result rather than an exception, so a caller
// has to tell it from a deposit identifier. The arguments are the name, the procedure number, the
// file's path and the real-deposit flag.
TValeurNET DeposerTelvix(TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a)
{
    // The row exists only once a test has seeded it, hence the emptiness check before taking
    // element 0. A missing row and an empty value both mean that no answer is imposed.
    const QString forcee = s.Lire(QStringLiteral("SELECT valeur FROM parametre WHERE produit = 0 AND entree = 'TelvixReponseDepot'")).empty()
                               ? QString()
                               : CelluleSvc(s.Lire(QStringLiteral("SELECT valeur FROM parametre WHERE produit = 0 AND entree = 'TelvixReponseDepot'"))[0], 0);
    if (!forcee.isEmpty()) {
        // The answer the test imposes stands for a portal that refused the deposit.
        EchecSvc(o, QStringLiteral("Dépôt refusé par le portail."), QStringLiteral("Réponse du portail : ") + forcee);
        return TexteSvc(forcee);
    }
    // The presence of the key decides, not its value: a partner set with an empty user name is
    // still checked, and is refused by CompteTelvix.
    const bool partenaire = o.Valeurs.count(QStringLiteral(".partenaireUtil")) != 0;
    if ((partenaire && !CompteTelvix(s, QStringLiteral("partenaire"), ValeurSvc(o, ".partenaireUtil"), ValeurSvc(o, ".partenaireMdp")))
        || !CompteTelvix(s, QStringLiteral("cabinet"), ValeurSvc(o, ".cabinetUtil"), ValeurSvc(o, ".cabinetMdp"))) {
        EchecSvc(o, QStringLiteral("Authentification refusée par le portail."), QStringLiteral("Les identifiants du portail sont refusés."));
        return TexteSvc(QStringLiteral("Erreur : authentification refusée"));
    }
    QFile f(ArgSvc(a, 2));
    if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly)) {
        EchecSvc(o, QStringLiteral("Fichier illisible."), QStringLiteral("Le fichier \"%1\" ne peut pas être lu.").arg(f.fileName()));
        return TexteSvc(QStringLiteral("Erreur : fichier illisible"));
    }
    // Reads at most 1,048,576 bytes of the first line; identifiers further on are not seen.
    // Latin-1 maps every byte to one character, so no byte can make the decoding fail, and the
    // identifiers sought are plain ASCII.
    const QString ligne = QString::fromLatin1(f.readLine(1 << 20));
    // At least one letter, digit or underscore must follow the prefix: "INFENT12+BALANC_7" gives
    // INFENT12 and BALANC_7, while "INFENT+" gives nothing. The match is case-sensitive and may
    // start inside a longer word.
    static const QRegularExpression ident(QStringLiteral("(INFENT|BALANC)[A-Za-z0-9_]+"));
    QStringList declarations;
    for (auto it = ident.globalMatch(ligne); it.hasNext();) {
        const QString d = it.next().captured(0);
        // An identifier repeated on the line is kept once, at its first position.
        if (!declarations.contains(d))
            declarations << d;
    }
    // Later lookups compare this text exactly, so callers must pass it back in the same upper
    // case.
    const QString depot = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The deposit is recorded even when no identifier was found. Only the file's path is stored,
    // not its content, and the flag becomes 0 or 1.
    s.Executer(QStringLiteral("INSERT INTO telvix_depot(depot, nom, teleprocedure, chemin, reel) VALUES (?, ?, ?, ?, ?)"),
               {depot, ArgSvc(a, 0), a[1].Entier, f.fileName(), qint64(a[3].Booleen)});
    // A declaration belongs to one deposit at a time: depositing INFENT12 again moves it to the
    // new deposit, and the earlier one no longer lists it.
    for (const QString& d : declarations)
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO telvix_declaration(declaration, depot) VALUES (?, ?)"), {d, depot});
    // Empty texts, so that the message of an earlier failed call does not outlive this success.
    EchecSvc(o, QString(), QString());
    return TexteSvc(depot);
}

void EnregistrerTelvix(TServiceOxaClient& s)
{
    const QString T = QStringLiteral("KWEWSTelvix");
    s.AjouterClasse(QStringLiteral("Telvix"), T);
    ConstructeurSvc(s, T, "");
    DeclarerServiceCommunOxaClient(s, T);
    MethodeSvc(s, T, QStringLiteral("ParametrerIdentifiants"), "SSSS", QStringLiteral("-"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) {
                   o.Valeurs[QStringLiteral(".partenaireUtil")] = TexteSvc(ArgSvc(a, 0));
                   o.Valeurs[QStringLiteral(".partenaireMdp")] = TexteSvc(ArgSvc(a, 1));
                   o.Valeurs[QStringLiteral(".cabinetUtil")] = TexteSvc(ArgSvc(a, 2));
                   o.Valeurs[QStringLiteral(".cabinetMdp")] = TexteSvc(ArgSvc(a, 3));
                   return RienSvc();
               });
    MethodeSvc(s, T, QStringLiteral("ParametrerIdentifiants"), "SS", QStringLiteral("-"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // Erased rather than emptied, because DeposerTelvix looks for the key: after a
                   // four-argument call, this form must drop the partner check altogether.
                   o.Valeurs.erase(QStringLiteral(".partenaireUtil"));
                   o.Valeurs.erase(QStringLiteral(".partenaireMdp"));
                   o.Valeurs[QStringLiteral(".cabinetUtil")] = TexteSvc(ArgSvc(a, 0));
                   o.Valeurs[QStringLiteral(".cabinetMdp")] = TexteSvc(ArgSvc(a, 1));
                   return RienSvc();
               });
    MethodeSvc(s, T, QStringLiteral("ParametrerCheminReception"), "S", QStringLiteral("B"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) {
                   const bool ok = !ArgSvc(a, 0).isEmpty() && QDir(ArgSvc(a, 0)).exists();
                   // A refused folder also clears the one set before, so RecupererCR then raises
                   // until a valid folder is given.
                   o.Valeurs[QStringLiteral(".reception")] = TexteSvc(ok ? ArgSvc(a, 0) : QString());
                   if (!ok)
                       EchecSvc(o, QStringLiteral("Dossier de réception introuvable."), QStringLiteral("Le dossier \"%1\" n'existe pas.").arg(ArgSvc(a, 0)));
                   return BoolSvc(ok);
               });
    MethodeSvc(s, T, QStringLiteral("DeposerDocument"), "SISB", QStringLiteral("S"), DeposerTelvix);
    MethodeSvc(s, T, QStringLiteral("RecupererDeclarationsID"), "SB", QStringLiteral("A"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   QStringList l;
                   for (const auto& r : s.Lire(QStringLiteral("SELECT declaration FROM telvix_declaration WHERE depot = ? ORDER BY declaration"), {ArgSvc(a, 0)}))
                       l << CelluleSvc(r, 0);
                   return TableauTextesSvc(s, l);
               });
    MethodeSvc(s, T, QStringLiteral("RecupererIdentifiantDestinataire"), "S", QStringLiteral("A"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   // Only the first declaration in sorted order is answered: for INFENT12 and
                   // BALANC7 the result is DGFIP, BALANC7.
                   const QStringList d = DeclarationsTelvix(s, ArgSvc(a, 0));
                   if (d.isEmpty())
                       return TableauTextesSvc(s, {});
                   return TableauTextesSvc(s, {QStringLiteral("DGFIP"), d.front()});
               });
    MethodeSvc(s, T, QStringLiteral("RecupererCR"), "SBB", QStringLiteral("A"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // Unlike a deposit, failures here are raised as remote exceptions. An unknown
                   // identifier is not a failure: it writes nothing and gives an empty array.
                   const QString reception = ValeurSvc(o, ".reception");
                   if (reception.isEmpty())
                       throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Aucun dossier de réception n'est paramétré."));
                   QStringList fichiers;
                   for (const QString& d : DeclarationsTelvix(s, ArgSvc(a, 0))) {
                       // Each declaration gets an ARS file, preceded by an ACS one when the second
                       // argument is true: INFENT12 then gives INFENT12_ACS.xml and
                       // INFENT12_ARS.xml.
                       QStringList genres{QStringLiteral("ARS")};
                       if (a[1].Booleen)
                           genres.prepend(QStringLiteral("ACS"));
                       for (const QString& g : genres) {
                           const QString fichier = QDir(reception).filePath(NomFichierSurSvc(d + QLatin1Char('_') + g + QStringLiteral(".xml")));
                           int erreur = 0;
                           // A failed write stops the loop: files already written stay in the
                           // folder, but their paths are not returned. The three values are filled
                           // in by a single arg call, so a percent sign in one is not taken for a
                           // placeholder.
                           if (!TFichierSur::Enregistrer(fichier, QStringLiteral("<CR declaration=\"%1\" type=\"%2\" depot=\"%3\"/>\n").arg(d, g, ArgSvc(a, 0)).toUtf8(), erreur))
                               throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Le compte rendu \"%1\" ne peut pas être écrit.").arg(fichier));
                           fichiers << fichier;
                       }
                   }
                   return TableauTextesSvc(s, fichiers);
               });
}

// {"telvix": {"partenaire": {"utilisateur", "motDePasse"}, "cabinets": [{"utilisateur",
// "motDePasse"}], "reponseDepot": "..."}}
void SemerTelvix(TServiceOxaClient& s, const QJsonObject& d)
{
    // A document without a "telvix" object yields empty values below, and the store is left as it
    // was.
    const QJsonObject t = d.value(QStringLiteral("telvix")).toObject();
    const QJsonObject p = t.value(QStringLiteral("partenaire")).toObject();
    if (!p.isEmpty())
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO telvix_compte(genre, utilisateur, motdepasse) VALUES ('partenaire', ?, ?)"),
                   {p[QStringLiteral("utilisateur")].toString(), p[QStringLiteral("motDePasse")].toString()});
    // Accounts are keyed by genre and user: seeding the same user again replaces the password, and
    // accounts not named in the document remain.
    for (const QJsonValue& v : t.value(QStringLiteral("cabinets")).toArray())
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO telvix_compte(genre, utilisateur, motdepasse) VALUES ('cabinet', ?, ?)"),
                   {v[QStringLiteral("utilisateur")].toString(), v[QStringLiteral("motDePasse")].toString()});
    // Tests for the key, not for a value: an empty "reponseDepot" lifts an imposed answer, while
    // leaving the key out keeps the one already stored.
    if (t.contains(QStringLiteral("reponseDepot")))
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO parametre(produit, entree, valeur) VALUES (0, 'TelvixReponseDepot', ?)"),
                   {t.value(QStringLiteral("reponseDepot")).toString()});
}

}   // namespace
}   // namespace oxasvc

// The parametre table, used for the imposed answer, is not created by this schema and must exist
// in the store before a deposit. With IF NOT EXISTS an existing store file keeps its rows, but
// also its old columns if a definition here changes.
TModuleOxaClient ModuleTelvixOxaClient()
{
    return {QStringLiteral("Telvix"),
            {QStringLiteral("CREATE TABLE IF NOT EXISTS telvix_compte(genre TEXT NOT NULL, utilisateur TEXT NOT NULL, motdepasse TEXT, "
                            "PRIMARY KEY(genre, utilisateur))"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS telvix_depot(depot TEXT PRIMARY KEY, nom TEXT, teleprocedure INTEGER, chemin TEXT, reel INTEGER)"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS telvix_declaration(declaration TEXT PRIMARY KEY, depot TEXT NOT NULL)")},
            oxasvc::EnregistrerTelvix, oxasvc::SemerTelvix};
}
