// The stand-in document-management program: reads its command line and the request file strictly
// (see GedSuppleant_Demande.h), runs the actions on the document store of the stand-in client
// service (a SQLite file) and writes one response file per action, <ACTION>_<rank>.xml, in
// Windows-1252. Refused options or requests end with status 2 and no response. Started with
// -DAA_ID= instead of the request, it stands for the launcher that opens one document.
//
// A scenario file named by $KWE_GEDSUPPLEANT_SCENARIO plays the user, one "name=value" a line:
//   Magasin=<SQLite file of the store>   Journal=<folder keeping every request and command line>
//   Erreur.<ACTION>=<number>;<message>   the action answers ERREUR
//   Sortie=<exit status>                 Bloquer=1 (never ends, until killed)
//   Choix.RECUP_DOC=<id>[,<id>...]       the documents the user picks (RECUP_DOC)
//   Choix.CREE_DOC_MODELE=<id>           the template the user picks (CREE_DOC_MODELE without DAA_ID_MODELE)
//   Choix.PLAN_CLASS=<node>              the node the user picks (PLAN_CLASS)
//   Annuler.<ACTION>=1                   the user cancels: RETOUR "ANNULE"
//   SansReponse.<ACTION>_<rank>=1        that action writes no response file
//   Attente=<milliseconds>               the program ends that long after writing its responses
//   AttendreFichier=<file>               the program ends once that file exists (60 s at most),
//                                        after writing its responses
// The password file (-FICHIERPASS=) must be readable by the user only; it is read without
// following a link and removed once read.
#include "app/GedSuppleant_Demande.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <sqlite3.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace gedsuppleant;

namespace {

// Returns the scenario as names and values. A missing or unreadable file gives an empty table, and
// each later lookup then falls back to its default.
QHash<QString, QString> LireScenarioGedSuppleant()
{
    QHash<QString, QString> valeurs;
    const QString fichier = qEnvironmentVariable("KWE_GEDSUPPLEANT_SCENARIO");
    if (fichier.isEmpty())
        return valeurs;   // no scenario: nothing to open (Qt would warn of an empty name)
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly))
        return valeurs;
    for (const QByteArray& l : f.readAll().split('\n')) {
        const QString ligne = QString::fromUtf8(l).trimmed();
        // Cut at the first "=", so "Journal=/tmp/a=b" keeps "/tmp/a=b" as its value. The trim also
        // takes off the CR of a CR LF file.
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        // Lines without "=" or without a name are skipped. When a name comes twice, the last value
        // wins.
        if (egal > 0)
            valeurs.insert(ligne.left(egal), ligne.mid(egal + 1));
    }
    return valeurs;
}

// Adds one line to commandes.txt and, when Demande is not null, keeps the request in a file of its
// own. Callers pass QByteArray() when they have just a line to note.
void JournaliserGedSuppleant(const QString& Dossier, const QString& Ligne, const QByteArray& Demande)
{
    if (Dossier.isEmpty())
        return;
    QDir().mkpath(Dossier);
    // The command lines are appended to, never through a link at the name.
    const int c = ::open(QFile::encodeName(QDir(Dossier).filePath(QStringLiteral("commandes.txt"))).constData(),
                         O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A journal that cannot be opened is passed over: it is a trace and does not change the
    // outcome of the program.
    if (c >= 0) {
        const QByteArray ligne = Ligne.toUtf8() + '\n';
        // Line and line end go out in one write on a descriptor opened with O_APPEND, so programs
        // running together add their lines at the end and do not overwrite each other's.
        const ssize_t n = ::write(c, ligne.constData(), size_t(ligne.size()));
        Q_UNUSED(n);
        ::close(c);
    }
    if (Demande.isNull())
        return;
    // Looks for the first free number: with Demande_1.xml and Demande_2.xml present, the request
    // goes to Demande_3.xml. Links are tested apart because exists() follows them and says false
    // when the target is missing.
    int n = 1;
    while (QFileInfo(QDir(Dossier).filePath(QStringLiteral("Demande_%1.xml").arg(n))).exists()
           || QFileInfo(QDir(Dossier).filePath(QStringLiteral("Demande_%1.xml").arg(n))).isSymLink())
        ++n;
    int erreur = 0;
    TFichierSur::Enregistrer(QDir(Dossier).filePath(QStringLiteral("Demande_%1.xml").arg(n)), Demande, erreur);
}

// Makes a text fit for the content of an XML element. Quotes are left alone, so the result does
// not suit an attribute value.
QString EchapperGedSuppleant(const QString& Texte)
{
    QString s = Texte;
    // The "&" has to go first: replaced after "<", it would turn "&lt;" into "&amp;lt;".
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;")).replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return s;
}

// The store: the stand-in client service's SQLite file, and the clients this program keeps there.
class TMagasinGedSuppleant {
public:
    // Opens an existing store. Without SQLITE_OPEN_CREATE a missing file is a failure, not a new
    // empty base.
    explicit TMagasinGedSuppleant(const QString& Fichier)
    {
        if (Fichier.isEmpty() || sqlite3_open_v2(Fichier.toUtf8().constData(), &FBase, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // SQLite usually gives a handle even when the opening fails, and it must be closed.
            // Closing a null one does nothing, which covers the empty name.
            sqlite3_close(FBase);
            FBase = nullptr;
            return;
        }
        // Waits up to 5 seconds for a lock held by another connection, where the statement would
        // otherwise fail at once.
        sqlite3_busy_timeout(FBase, 5000);
        Executer("CREATE TABLE IF NOT EXISTS ged_client(adrcode TEXT PRIMARY KEY, rubriques TEXT)", {});
    }
    ~TMagasinGedSuppleant() { sqlite3_close(FBase); }
    bool Ouvert() const { return FBase != nullptr; }
    // Runs a statement with bound texts; the rows of its result.
    QList<QStringList> Executer(const char* Sql, const QStringList& Valeurs, bool* Ok = nullptr)
    {
        // The texts are bound in order to the "?" marks. Any failure gives ok = false and skips
        // the steps that remain, but not the release of the statement.
        QList<QStringList> lignes;
        sqlite3_stmt* st = nullptr;
        bool ok = FBase && sqlite3_prepare_v2(FBase, Sql, -1, &st, nullptr) == SQLITE_OK;
        for (int i = 0; ok && i < Valeurs.size(); ++i) {
            const QByteArray v = Valeurs[i].toUtf8();
            // SQLite numbers its parameters from 1. SQLITE_TRANSIENT makes it copy the text, since
            // v is destroyed at the end of each turn.
            ok = sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        // Starts at SQLITE_ROW so that a failed preparation, which never enters the loop, cannot
        // pass for SQLITE_DONE.
        int r = SQLITE_ROW;
        while (ok && (r = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList l;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                l << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            lignes << l;
        }
        // Rows read before an error are still returned. An empty list may thus mean no row or a
        // failure, and a caller that must tell them apart passes Ok.
        ok = ok && r == SQLITE_DONE;
        sqlite3_finalize(st);
        if (Ok)
            *Ok = ok;
        return lignes;
    }

private:
    // Owned by this object and closed by its destructor. The store is passed by reference, because
    // a copy would close the same connection twice.
    sqlite3* FBase = nullptr;
};

// An empty NumErr means success, and main then writes Contenu as it stands, so texts must be
// escaped while it is built. Message is escaped by main and must stay raw here. DocumentXml comes
// last so that three values in braces are enough to build an error.
struct TReponseGedSuppleant {
    QString NumErr, Message, Contenu;
    // The response is a whole XML document (a multiple selection).
    bool DocumentXml = false;
};

// Gives one "name=value" per line, the form kept in the rubriques columns: NOM=X and VILLE=Y
// become two lines.
QString RubriquesTexteGedSuppleant(const TActionDemandeGed& a)
{
    QStringList l;
    for (const auto& e : a.Rubriques)
        l << e.Nom + QLatin1Char('=') + e.Valeur;
    return l.join(QLatin1Char('\n'));
}

// The records kept with the clients: BANQUE (one per dossier code and account, REL_RIB) and
// EXERCICE (the store's exercise table, its code the year of the end date; the client must exist).
TReponseGedSuppleant ExecuterFicheClientGedSuppleant(TMagasinGedSuppleant& m, const TActionDemandeGed& a)
{
    const QString adr = a.Parametre(QStringLiteral("ADR_CODE"));
    // BANQUE skips this test, so a bank record can be stored for a code that has no client.
    if (a.Action == QLatin1String("EXERCICE") && m.Executer("SELECT 1 FROM ged_client WHERE adrcode = ?", {adr}).isEmpty())
        return {QStringLiteral("000104"), QStringLiteral("Le client ") + adr + QStringLiteral(" n'existe pas."), {}};
    bool ok = false;
    if (a.Action == QLatin1String("BANQUE")) {
        // Created on first use. If that fails, the insert below fails as well, and its result is
        // the one tested.
        m.Executer("CREATE TABLE IF NOT EXISTS ged_client_banque(adrcode TEXT NOT NULL, rib TEXT NOT NULL, rubriques TEXT, "
                   "PRIMARY KEY(adrcode, rib))",
                   {});
        // The key is the pair of code and account, so a second request for the same pair replaces
        // the record.
        m.Executer("INSERT OR REPLACE INTO ged_client_banque(adrcode, rib, rubriques) VALUES (?, ?, ?)",
                   {adr, a.Parametre(QStringLiteral("REL_RIB")), RubriquesTexteGedSuppleant(a)}, &ok);
    } else {
        const QString debut = a.Rubrique(QStringLiteral("EXO_DATE_DEB")), fin = a.Rubrique(QStringLiteral("EXO_DATE_FIN"));
        // Comparing texts gives the order in time when both have eight characters with the year
        // first: 20240101 to 20241231 is accepted and stored under the code 2024.
        if (debut.size() != 8 || fin.size() != 8 || debut > fin)
            return {QStringLiteral("000105"), QStringLiteral("Dates d'exercice incorrectes."), {}};
        m.Executer("INSERT OR REPLACE INTO ged_exercice(dossier, code, debut, fin) VALUES (?, ?, ?, ?)", {adr, fin.left(4), debut, fin},
                   &ok);
    }
    if (!ok)
        return {QStringLiteral("000001"), QStringLiteral("Base GED inaccessible."), {}};
    return {};
}

// Runs the client records and the document list. An action that matches no branch returns an empty
// response, which main writes as OK.
TReponseGedSuppleant ExecuterActionGedSuppleant(TMagasinGedSuppleant& m, const TActionDemandeGed& a)
{
    TReponseGedSuppleant r;
    const QString adr = a.Parametre(QStringLiteral("ADR_CODE"));
    if (a.Action == QLatin1String("BANQUE") || a.Action == QLatin1String("EXERCICE"))
        return ExecuterFicheClientGedSuppleant(m, a);
    if (a.Action == QLatin1String("CLIENT")) {
        const QString type = a.Parametre(QStringLiteral("TYPE_MAJ"));
        // Read before the chain because the outcome depends on both the type and the existence:
        // CREE wants the client absent, MODIF and EXISTE want it present, and CREE_MODIF takes
        // either.
        const bool existe = !m.Executer("SELECT 1 FROM ged_client WHERE adrcode = ?", {adr}).isEmpty();
        // The missing code is tested before the type, so it is the error given when both are
        // wrong.
        if (adr.isEmpty())
            r = {QStringLiteral("000101"), QStringLiteral("Le code client n'est pas renseigné."), {}};
        else if (type == QLatin1String("CREE") && existe)
            r = {QStringLiteral("000103"), QStringLiteral("Le client ") + adr + QStringLiteral(" existe déjà."), {}};
        else if ((type == QLatin1String("MODIF") || type == QLatin1String("EXISTE")) && !existe)
            r = {QStringLiteral("000104"), QStringLiteral("Le client ") + adr + QStringLiteral(" n'existe pas."), {}};
        else if (type == QLatin1String("CREE") || type == QLatin1String("CREE_MODIF") || type == QLatin1String("MODIF"))
            m.Executer("INSERT OR REPLACE INTO ged_client(adrcode, rubriques) VALUES (?, ?)", {adr, RubriquesTexteGedSuppleant(a)});
        else if (type != QLatin1String("EXISTE"))
            r = {QStringLiteral("000102"), QStringLiteral("Type de mise à jour inconnu."), {}};
    } else if (a.Action == QLatin1String("FICHE_DOC")) {
        // The order of the columns is the order of d[0] to d[5] below, and COALESCE turns a NULL
        // into an empty text. A column added in the middle would shift the elements.
        const auto docs = m.Executer("SELECT daaid, COALESCE(arbogedid, ''), COALESCE(exocode, ''), COALESCE(docnom, ''), "
                                     "COALESCE(codecollab, ''), COALESCE(datecreation, '') FROM ged_document "
                                     "WHERE dossier = ? AND arbogedid = ? ORDER BY daaid",
                                     {adr, a.Parametre(QStringLiteral("ARBOGED_ID"))});
        // One PARAMETRE and RUBRIQUE pair per document, side by side in the same ACTION. No
        // document gives an empty content and still OK.
        for (const QStringList& d : docs)
            r.Contenu += QStringLiteral("<PARAMETRE><DAA_ID>%1</DAA_ID><ADR_CODE>%2</ADR_CODE><ARBOGED_ID>%3</ARBOGED_ID>"
                                        "<ARBOGED_CH></ARBOGED_CH><EXO_CODE>%4</EXO_CODE></PARAMETRE>"
                                        "<RUBRIQUE><DOC_NOM>%5</DOC_NOM><COL_CODE>%6</COL_CODE><DOC_DATE_CREAT>%7</DOC_DATE_CREAT>"
                                        "<DOC_NOMFIC_ORIGINE></DOC_NOMFIC_ORIGINE><EXO_DATE_DEB></EXO_DATE_DEB>"
                                        "<EXO_DATE_FIN></EXO_DATE_FIN></RUBRIQUE>")
                             .arg(d[0], EchapperGedSuppleant(adr), d[1], EchapperGedSuppleant(d[2]),
                                  EchapperGedSuppleant(d[3]), EchapperGedSuppleant(d[4]), EchapperGedSuppleant(d[5]));
    }
    return r;
}


// Documents picked, retrieved and created from templates; the plan node the user picks.
// The path of a node is its label in the dossier's plan.
QString CheminNoeudGedSuppleant(TMagasinGedSuppleant& m, const QString& Dossier, const QString& Noeud)
{
    // A node missing from the plan gives an empty path and not an error, so the caller still
    // writes its ARBOGED_CH element.
    const auto l = m.Executer("SELECT COALESCE(libelle, '') FROM ged_plan WHERE dossier = ? AND arbogedid = ?", {Dossier, Noeud});
    return l.isEmpty() ? QString() : l[0][0];
}

// The file name a document was filed from: its name with the extension of its content.
QString NomFichierOrigineGedSuppleant(const QString& DocNom, const QString& DebutContenu)
{
    // The beginning of the content must hold at least four characters for the test to succeed:
    // "Bilan" with "%PDF" gives "Bilan.pdf", anything else "Bilan.txt".
    return DocNom + (DebutContenu.startsWith(QLatin1String("%PDF")) ? QStringLiteral(".pdf") : QStringLiteral(".txt"));
}

// The elements that describe one document, shared by a single RECUP_DOC and by CREE_DOC_MODELE, so
// a change here alters both responses.
QString ElementsDocumentGedSuppleant(const QString& DaaId, const QString& DocNom, const QString& Chemin, const QString& Noeud)
{
    return QStringLiteral("<DAA_ID>") + DaaId + QStringLiteral("</DAA_ID><DOC_NOM>") + EchapperGedSuppleant(DocNom)
           + QStringLiteral("</DOC_NOM><ARBOGED_CH>") + EchapperGedSuppleant(Chemin) + QStringLiteral("</ARBOGED_CH><ARBOGED_ID>") + Noeud
           + QStringLiteral("</ARBOGED_ID>");
}

// Runs the actions in which a user would choose something in a window. The scenario gives the
// choice, and the request gives the fallback where there is one.
TReponseGedSuppleant ExecuterActionDocumentsGedSuppleant(TMagasinGedSuppleant& m, const TActionDemandeGed& a,
                                                          const QHash<QString, QString>& Scenario)
{
    TReponseGedSuppleant r;
    const QString adr = a.Parametre(QStringLiteral("ADR_CODE"));
    // Empty when the scenario has no choice for this action. Each branch decides what that means.
    const QString choix = Scenario.value(QStringLiteral("Choix.") + a.Action);
    if (a.Action == QLatin1String("PLAN_CLASS")) {
        // The firm level ("GENRE_B_CLIENT") reads the plan of the code "CABINET".
        const QString dossier = adr.isEmpty() ? QStringLiteral("CABINET") : adr;
        // The node picked wins over the one proposed by the request. Without a pick, the proposed
        // one is taken as confirmed.
        const QString noeud = choix.isEmpty() ? a.Parametre(QStringLiteral("ARBOGED_ID")) : choix;
        if (m.Executer("SELECT 1 FROM ged_plan WHERE dossier = ? AND arbogedid = ?", {dossier, noeud}).isEmpty())
            return {QStringLiteral("000301"), QStringLiteral("Noeud de classement inconnu."), {}};
        r.Contenu = QStringLiteral("<ARBOGED_ID>") + noeud + QStringLiteral("</ARBOGED_ID><ARBOGED_CH>")
                    + EchapperGedSuppleant(CheminNoeudGedSuppleant(m, dossier, noeud)) + QStringLiteral("</ARBOGED_CH>");
    } else if (a.Action == QLatin1String("RECUP_DOC")) {
        const bool multiple = a.Parametre(QStringLiteral("MULTISELECT")) == QLatin1String("OUI");
        // For "12,,15" the empty part is skipped. Without any choice the loop does not run, and
        // the response is OK with no document.
        for (const QString& id : choix.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // The dossier is part of the condition, so a document of another dossier counts as not
            // found. The cast lets substr return the first four characters of the content as text,
            // for the choice of the extension.
            const auto d = m.Executer("SELECT COALESCE(docnom, ''), COALESCE(arbogedid, ''), substr(CAST(contenu AS TEXT), 1, 4) "
                                      "FROM ged_document WHERE daaid = ? AND dossier = ?",
                                      {id.trimmed(), adr});
            // One unknown id makes the whole action fail: the documents already added to r are
            // dropped with it.
            if (d.isEmpty())
                return {QStringLiteral("000401"), QStringLiteral("Document ") + id + QStringLiteral(" introuvable."), {}};
            const QString chemin = CheminNoeudGedSuppleant(m, adr, d[0][1]);
            // Without MULTISELECT the first id alone is used, and the ones after it are not even
            // looked up.
            if (!multiple) {
                r.Contenu = ElementsDocumentGedSuppleant(id.trimmed(), d[0][0], chemin, d[0][1]);
                break;
            }
            // Makes main put an XML declaration before the response.
            r.DocumentXml = true;
            r.Contenu += QStringLiteral("<DOCUMENT><PARAMETRE><DAA_ID>") + id.trimmed() + QStringLiteral("</DAA_ID><ARBOGED_CH>")
                         + EchapperGedSuppleant(chemin) + QStringLiteral("</ARBOGED_CH></PARAMETRE><RUBRIQUE><DOC_NOM>")
                         + EchapperGedSuppleant(d[0][0]) + QStringLiteral("</DOC_NOM><DOC_NOMFIC_ORIGINE.DOC_TYPE>")
                         + EchapperGedSuppleant(NomFichierOrigineGedSuppleant(d[0][0], d[0][2]))
                         + QStringLiteral("</DOC_NOMFIC_ORIGINE.DOC_TYPE></RUBRIQUE></DOCUMENT>");
        }
    } else if (a.Action == QLatin1String("CREE_DOC_MODELE")) {
        // A copy of the template in the dossier, under the node asked for (else the template's),
        // in the exercise whose end is EXO_DATE_FIN.
        const QString modele = a.Parametre(QStringLiteral("DAA_ID_MODELE")).isEmpty() ? choix : a.Parametre(QStringLiteral("DAA_ID_MODELE"));
        // Searched by its id alone, so the template may belong to another dossier than the one
        // receiving the copy.
        const auto t = m.Executer("SELECT COALESCE(docnom, ''), COALESCE(arbogedid, '') FROM ged_document WHERE daaid = ?", {modele});
        if (modele.isEmpty() || t.isEmpty())
            return {QStringLiteral("000201"), QStringLiteral("Le modèle ") + modele + QStringLiteral(" n'existe pas."), {}};
        // The destination is the first one filled in among ARBOGED_ID_DESTINATION, ARBOGED_ID and
        // the node of the template.
        QString noeud = a.Parametre(QStringLiteral("ARBOGED_ID_DESTINATION"));
        if (noeud.isEmpty())
            noeud = a.Parametre(QStringLiteral("ARBOGED_ID"));
        if (noeud.isEmpty())
            noeud = t[0][1];
        QString exo;
        const QString fin = a.Parametre(QStringLiteral("EXO_DATE_FIN"));
        if (!fin.isEmpty()) {
            // The end date must equal the stored text. When no exercise has it, the document is
            // created all the same, with an empty exercise code.
            const auto e = m.Executer("SELECT code FROM ged_exercice WHERE dossier = ? AND fin = ?", {adr, fin});
            exo = e.isEmpty() ? QString() : e[0][0];
        }
        bool ok = false;
        // The content is copied inside the base by INSERT ... SELECT. Going through Executer's
        // texts, a binary content would be altered by the UTF-8 conversion.
        m.Executer("INSERT INTO ged_document(dossier, arbogedid, docnom, exocode, contenu, crypte) "
                   "SELECT ?, ?, docnom, ?, contenu, 0 FROM ged_document WHERE daaid = ?",
                   {adr, noeud, exo, modele}, &ok);
        // Belongs to this connection and must be read before any other insert. It keeps an older
        // value when the insert fails, hence the test of ok as well. Using it as DAA_ID requires
        // daaid to be the rowid of the table.
        const auto id = m.Executer("SELECT last_insert_rowid()", {});
        if (!ok || id.isEmpty())
            return {QStringLiteral("000202"), QStringLiteral("Création du document impossible."), {}};
        r.Contenu = ElementsDocumentGedSuppleant(id[0][0], t[0][0], CheminNoeudGedSuppleant(m, adr, noeud), noeud);
    }
    return r;
}

bool EstActionDocumentsGedSuppleant(const QString& Action)
{
    // Must name the same actions as the branches of ExecuterActionDocumentsGedSuppleant. One
    // forgotten here would go to ExecuterActionGedSuppleant and be answered OK without being done.
    return Action == QLatin1String("PLAN_CLASS") || Action == QLatin1String("RECUP_DOC") || Action == QLatin1String("CREE_DOC_MODELE");
}

} // namespace

const char* const UsageGedSuppleant =
    "usage : GedSuppleant -USER=<code> -FICHIERPASS=<fichier> -SERVEUR=<serveur> -BASE=<base>\n"
    "                     [-DEMANDE=<fichier.xml> -REPONSE=<répertoire>]\n"
    "        GedSuppleant -USER=<code> -FICHIERPASS=<fichier> -SERVEUR=<serveur> -BASE=<base> -DAA_ID=<numéro>\n"
    "Programme de gestion électronique des documents de remplacement ; les options viennent dans cet ordre,\n"
    "chacune une fois.\n"
    "  -USER=<code>            collaborateur\n"
    "  -FICHIERPASS=<fichier>  fichier du mot de passe, lisible par son seul propriétaire\n"
    "  -SERVEUR=<serveur>      serveur du service client\n"
    "  -BASE=<base>            base du service client\n"
    "  -DEMANDE=<fichier.xml>  fichier de demande (Windows-1252, CR LF)\n"
    "  -REPONSE=<répertoire>   répertoire des réponses, une par action : <ACTION>_<rang>.xml\n"
    "  -DAA_ID=<numéro>        comme le lanceur : ouvre ce document\n"
    "  --help                  ce texte\n"
    "Le fichier nommé par KWE_GEDSUPPLEANT_SCENARIO joue l'utilisateur (voir l'en-tête du source).\n";

// A refusal: noted in the journal, said on the error output; status 2.
int RefuserGedSuppleant(const QString& Journal, const QString& Note, const QString& Message)
{
    // With an empty Journal nothing is noted, but the message still goes to the error output.
    JournaliserGedSuppleant(Journal, Note, QByteArray());
    std::fprintf(stderr, "GedSuppleant : %s\n", qPrintable(Message));
    return 2;
}

// Goes from the checks to the actions in a fixed order: options, password file, request, then
// store. A refusal at any of these checks comes before the first response is written, so the
// caller finds either status 2 or the outcome of the actions.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    // Holds when help is the sole argument. Handled before the scenario is read, so asking for
    // help leaves no trace in the journal.
    if (arguments == QStringList{QStringLiteral("--help")} || arguments == QStringList{QStringLiteral("-h")}) {
        std::fputs(UsageGedSuppleant, stdout);
        return 0;
    }
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "GedSuppleant : aucune option.\n%s", UsageGedSuppleant);
        return 2;
    }
    // Read before the options are checked, because a refusal of the options is noted in the
    // journal it names.
    const QHash<QString, QString> scenario = LireScenarioGedSuppleant();
    const QString journal = scenario.value(QStringLiteral("Journal"));
    TOptionsGedSuppleant options;
    QString erreur;
    if (!LireOptionsGedSuppleant(arguments, options, erreur)) {
        JournaliserGedSuppleant(journal, QStringLiteral("REFUS options: ") + erreur + QStringLiteral(" | ") + arguments.join(QLatin1Char(' ')), QByteArray());
        std::fprintf(stderr, "GedSuppleant : options refusées (%s).\n%s", qPrintable(erreur), UsageGedSuppleant);
        return 2;
    }
    const QFileInfo pass(options.FichierPass);
    // exists() follows links, so a link whose target is missing is reported as not found.
    if (!pass.exists())
        return RefuserGedSuppleant(journal, QStringLiteral("REFUS fichier du mot de passe absent"),
                                   QStringLiteral("fichier du mot de passe introuvable : %1").arg(options.FichierPass));
    if (!pass.isFile())
        return RefuserGedSuppleant(journal, QStringLiteral("REFUS fichier du mot de passe qui n'est pas un fichier"),
                                   QStringLiteral("le fichier du mot de passe n'est pas un fichier ordinaire : %1").arg(options.FichierPass));
    // Either read bit is enough to refuse: mode 0600 passes, 0640 and 0604 do not.
    if (pass.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        return RefuserGedSuppleant(journal, QStringLiteral("REFUS fichier du mot de passe lisible par d'autres"),
                                   QStringLiteral("fichier du mot de passe refusé, lisible par d'autres que son propriétaire : %1")
                                       .arg(options.FichierPass));
    // The password is read, then its file removed at once.
    QByteArray motDePasse;
    int erreurPass = 0;
    if (!TFichierSur::Lire(options.FichierPass, motDePasse, erreurPass))
        return RefuserGedSuppleant(journal, QStringLiteral("REFUS fichier du mot de passe illisible"),
                                   QStringLiteral("fichier du mot de passe illisible : %1 (%2)")
                                       .arg(options.FichierPass, TFichierSur::Cause(erreurPass)));
    // Reached once the reading has worked: the refusals above leave the file in place, and those
    // below find it already removed.
    QFile::remove(options.FichierPass);
    // Stays closed when no request is named, as with -DAA_ID, and the request is then a null array
    // that adds no Demande file to the journal.
    QFile fd(options.Demande);
    if (!options.Demande.isEmpty() && !fd.open(QIODevice::ReadOnly))
        return RefuserGedSuppleant(journal, QStringLiteral("REFUS demande illisible"),
                                   QStringLiteral("fichier de demande illisible : %1").arg(options.Demande));
    const QByteArray demande = options.Demande.isEmpty() ? QByteArray() : fd.readAll();
    // Noted before the request is parsed, so a request refused below is kept in the journal too.
    JournaliserGedSuppleant(journal, arguments.join(QLatin1Char(' ')), demande);
    // As the launcher: the document opened is noted, nothing else is done.
    if (!options.DaaId.isEmpty()) {
        // Returns before the rest of the scenario is looked at: Bloquer, Attente and Sortie have
        // no effect on this form.
        JournaliserGedSuppleant(journal, QStringLiteral("OUVERTURE DAA_ID=") + options.DaaId, QByteArray());
        return 0;
    }
    // Placed after the journal and before any response: the caller's request is on record, but no
    // answer ever comes.
    if (scenario.value(QStringLiteral("Bloquer")) == QLatin1String("1"))
        for (;;)
            QThread::sleep(1);
    QList<TActionDemandeGed> actions;
    // The whole request is parsed before the first action, so a mistake in the last one leaves the
    // store untouched.
    if (!options.Demande.isEmpty() && !LireDemandeGed(demande, actions, erreur))
        return RefuserGedSuppleant(journal, QStringLiteral("REFUS demande: ") + erreur,
                                   QStringLiteral("demande refusée (%1) : %2").arg(erreur, options.Demande));
    // A store that cannot be opened does not end the program: the actions that need it answer
    // 000001 below.
    TMagasinGedSuppleant magasin(scenario.value(QStringLiteral("Magasin")));
    QHash<QString, int> rangs;
    for (const TActionDemandeGed& a : actions) {
        // Counted for each action name from 1: CLIENT, BANQUE, CLIENT give CLIENT_1, BANQUE_1 and
        // CLIENT_2. It grows before the SansReponse test, so an action left without response still
        // uses its rank.
        const int rang = ++rangs[a.Action];
        TReponseGedSuppleant r;
        const QString forcee = scenario.value(QStringLiteral("Erreur.") + a.Action);
        const QString nomReponse = a.Action + QLatin1Char('_') + QString::number(rang) + QStringLiteral(".xml");
        const bool annulee = scenario.value(QStringLiteral("Annuler.") + a.Action) == QLatin1String("1");
        // The action is not run either, so the store does not change. For FERME this also skips
        // the break below, and the actions after it are still handled.
        if (scenario.value(QStringLiteral("SansReponse.") + a.Action + QLatin1Char('_') + QString::number(rang)) == QLatin1String("1"))
            continue;
        // The order of the tests sets the priority: a forced error wins over everything, FERME
        // needs no store, and a closed store wins over a cancelled action.
        if (!forcee.isEmpty())
            r = {forcee.section(QLatin1Char(';'), 0, 0), forcee.section(QLatin1Char(';'), 1), {}};
        else if (a.Action == QLatin1String("FERME"))
            r = {};
        else if (!magasin.Ouvert())
            r = {QStringLiteral("000001"), QStringLiteral("Base GED inaccessible."), {}};
        else if (annulee)
            r = {};
        else if (EstActionDocumentsGedSuppleant(a.Action))
            r = ExecuterActionDocumentsGedSuppleant(magasin, a, scenario);
        else
            r = ExecuterActionGedSuppleant(magasin, a);
        QString texte = QStringLiteral("<ACTION>") + a.Action;
        // A failed BANQUE also gives its error text right after </RETOUR>.
        const QString texteBanque = a.Action == QLatin1String("BANQUE") ? EchapperGedSuppleant(r.Message) : QString();
        // A forced error wins over a cancellation, and ANNULE shows when the action ended without
        // an error number.
        const QString retourOk = annulee && forcee.isEmpty() ? QStringLiteral("<RETOUR>ANNULE</RETOUR>") : QStringLiteral("<RETOUR>OK</RETOUR>");
        // The error number alone decides between the two forms. With an error, Contenu is left out
        // even if it was filled.
        texte += r.NumErr.isEmpty() ? retourOk + r.Contenu
                                    : QStringLiteral("<RETOUR>ERREUR</RETOUR>") + texteBanque + QStringLiteral("<NUM_ERR>") + r.NumErr
                                          + QStringLiteral("</NUM_ERR><MESSAGE>") + EchapperGedSuppleant(r.Message)
                                          + QStringLiteral("</MESSAGE>");
        texte += QStringLiteral("</ACTION>\r\n");
        if (r.DocumentXml)
            texte.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"));
        // Written beside and renamed once whole, never through a link at its name.
        int erreur = 0;
        // Without a response folder the actions are run all the same, and their effect on the
        // store remains.
        if (!options.Reponse.isEmpty())
            TFichierSur::Enregistrer(QDir(options.Reponse).filePath(nomReponse), StringToAnsi(texte), erreur);
        // FERME writes its own response first, then the actions that follow it in the request are
        // ignored.
        if (a.Action == QLatin1String("FERME"))
            break;
    }
    // Waits with every response already written, so a caller can find them while the program is
    // still running.
    if (const int attente = scenario.value(QStringLiteral("Attente")).toInt(); attente > 0)
        QThread::msleep(ulong(attente));
    // 6000 turns of 10 ms make the 60 seconds. The file is looked for before each pause, so one
    // already there costs no wait, and reaching the limit is not an error.
    if (const QString fin = scenario.value(QStringLiteral("AttendreFichier")); !fin.isEmpty())
        for (int i = 0; i < 6000 && !QFileInfo::exists(fin); ++i)
            QThread::msleep(10);
    // The status comes from the scenario alone: an ERREUR response leaves it at 0, and so does a
    // value that is not a number.
    return scenario.value(QStringLiteral("Sortie"), QStringLiteral("0")).toInt();
}
