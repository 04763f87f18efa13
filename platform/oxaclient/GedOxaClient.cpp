// The document store of the stand-in client service (namespace "Ged"): per dossier, a filing plan
// of numbered nodes with labels, financial years, and documents filed under a node and a year,
// each with its description, its criteria and the content of its file. A document given back as
// a file is written under the temporary folder's "GED" folder. The document-management program
// reads this same store.
#include "platform/oxaclient/OutilsServicesOxaClient.h"

#include "platform/rtl/FichierSur.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace oxasvc {
namespace {

// The description columns of a document, in the order of the store's table, with their property.
const char* const KColonnesDocumentGed[] = {"ArbogedId", "Chiffre", "CodeCollab", "Commentaire", "DateCreation", "DocNom",
                                            "ExoCode", "MotsClefs", "NiveauArchive", "Origine", "Sujet"};

// Joins the names of KColonnesDocumentGed in array order. DocumentGed reads cells by position and
// FilerGed binds values by position, both walking the same array, so a column added there must
// also exist in the ged_document table and needs one more placeholder in FilerGed's INSERT.
QString ColonnesDocumentGed()
{
    QStringList c;
    for (const char* n : KColonnesDocumentGed)
        c << QString::fromLatin1(n).toLower();
    return c.join(QStringLiteral(", "));
}

// Accepts a whole decimal number with surrounding blanks: " 12 " gives 12, while "", "12a" and a
// number too large for 64 bits return false and leave 0 in Valeur. Callers must test the result
// before using the value.
bool EntierGed(const QString& Texte, qint64& Valeur)
{
    bool ok = false;
    Valeur = Texte.trimmed().toLongLong(&ok);
    return ok;
}

// A KWEDocument of the store's row (none when the dossier has no such document).
TValeurNET DocumentGed(TServiceOxaClient& s, const QString& Dossier, const QString& DaaId)
{
    qint64 id = 0;
    if (!EntierGed(DaaId, id))
        return RienSvc();
    // Only the constant column names are put into the SQL text; the identifier and the dossier are
    // bound. The dossier condition keeps a document of another dossier from being returned by its
    // number.
    const auto l = s.Lire(QStringLiteral("SELECT %1, diffusable, itypesignature FROM ged_document WHERE daaid = ? AND dossier = ?")
                              .arg(ColonnesDocumentGed()),
                          {id, Dossier});
    if (l.empty())
        return RienSvc();
    TObjetOxaClient& d = s.NouvelObjet(QStringLiteral("KWEDocument"));
    size_t i = 0;
    for (const char* n : KColonnesDocumentGed)
        d.Valeurs[QLatin1String(n)] = TexteSvc(CelluleSvc(l[0], i++));
    d.Valeurs[QStringLiteral("DaaId")] = TexteSvc(QString::number(id));
    // The loop has left i at 11, the number of entries in KColonnesDocumentGed, so cell 11 is
    // diffusable and cell 12 is itypesignature. Further columns in the SELECT must come after
    // these two or move the indexes.
    d.Valeurs[QStringLiteral("Diffusable")] = BoolSvc(l[0][i].toLongLong() != 0);
    d.Valeurs[QStringLiteral("iTypeSignature")] = EntierSvc(l[0][i + 1].toLongLong());
    // These two values are constants of this service and do not come from the store.
    d.Valeurs[QStringLiteral("extrait")] = BoolSvc(false);
    d.Valeurs[QStringLiteral("online")] = BoolSvc(true);
    d.Cle = QString::number(id);
    // Criteria are laid flat in Chaines, three texts each: code, label, value. GetNbCriteres and
    // Critere divide and multiply by three, so a missing text would shift all the criteria after
    // it.
    for (const auto& c : s.Lire(QStringLiteral("SELECT code, libelle, valeur FROM ged_critere WHERE daaid = ? ORDER BY rang"), {id}))
        d.Chaines << CelluleSvc(c, 0) << CelluleSvc(c, 1) << CelluleSvc(c, 2);
    return s.Reference(d);
}

// Adds a criterion or, when the document already has that code, replaces its value. In the second
// case the label and the rank stay as first written, so a corrected value keeps its place in the
// list.
void EcrireCritereGed(TServiceOxaClient& s, qint64 DaaId, const QString& Code, const QString& Libelle, const QString& Valeur)
{
    // COALESCE turns the NULL maximum of a document without criteria into 0, so its first
    // criterion gets rank 1. The rank computed here is dropped when the code already exists.
    const auto rang = s.Lire(QStringLiteral("SELECT COALESCE(MAX(rang), 0) + 1 FROM ged_critere WHERE daaid = ?"), {DaaId});
    s.Executer(QStringLiteral("INSERT INTO ged_critere(daaid, code, libelle, valeur, rang) VALUES (?, ?, ?, ?, ?) "
                              "ON CONFLICT(daaid, code) DO UPDATE SET valeur = excluded.valeur"),
               {DaaId, Code, Libelle, Valeur, rang[0][0].toLongLong()});
}

// Files the storage object's document; the new identifier as text, "" with the texts on failure.
TValeurNET FilerGed(TServiceOxaClient& s, TObjetOxaClient& Ged, const TArgumentsNET& a, bool Crypte)
{
    ExigerConnexionSvc(Ged);
    const THandleNET ged = Ged.Handle;
    TObjetOxaClient& st = ObjetArgSvc(s, a, 0, "KWEDocumentStockage");
    // Records the failure texts on the service object, found again by its handle, and gives the
    // empty text that most refusals return. The unknown node is the exception: it ignores this
    // result and answers "0".
    auto echec = [&](const QString& m, const QString& c) {
        EchecSvc(*s.Objet(ged), m, c);
        return TexteSvc(QString());
    };
    if (Ged.Cle.isEmpty())
        return echec(QStringLiteral("Aucun dossier choisi."), QStringLiteral("SetCodeDossier doit précéder le classement."));
    qint64 noeud = 0;
    // EntierGed comes first in the condition because it fills noeud, which the query then binds. A
    // node that is not a number therefore takes the same way out as one missing from the plan.
    if (!EntierGed(ValeurSvc(st, "ArbogedId"), noeud)
        || s.Lire(QStringLiteral("SELECT 1 FROM ged_plan WHERE dossier = ? AND arbogedid = ?"), {Ged.Cle, noeud}).empty()) {
        // A node outside the dossier's plan files nothing: the answer is the identifier 0.
        echec(QStringLiteral("Noeud de classement inconnu."),
              QStringLiteral("Le noeud \"%1\" n'appartient pas au plan du dossier %2.").arg(ValeurSvc(st, "ArbogedId"), Ged.Cle));
        return TexteSvc(QStringLiteral("0"));
    }
    QFile f(ValeurSvc(st, "Fichier"));
    if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
        return echec(QStringLiteral("Fichier illisible."), QStringLiteral("Le fichier \"%1\" ne peut pas être lu.").arg(f.fileName()));
    const QByteArray contenu = f.readAll();
    // The date comes from ajouteDateHeureCreation, which stores it under the key with the leading
    // dot. Without it the current local time is used, to the minute, as in "202412311530". The
    // object's DateCreation property is not consulted when filing.
    QString date = ValeurSvc(st, ".dateCreation");
    if (date.isEmpty())
        date = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm"));
    // Values are bound in the order of the INSERT below: the dossier, the 11 description columns,
    // then diffusable, itypesignature, contenu and crypte. That makes 16, matching its 16
    // placeholders.
    QVariantList p{Ged.Cle};
    // Two columns do not come from the property of the same name: the creation date was settled
    // above, and the collaborator is the one held by the service object, whatever the storage
    // object says.
    for (const char* n : KColonnesDocumentGed)
        p << (QLatin1String(n) == QLatin1String("DateCreation") ? date
              : QLatin1String(n) == QLatin1String("CodeCollab") ? Ged.Collaborateur
                                                                 : ValeurSvc(st, n));
    // Both properties may be absent from the object; the end() tests then lead to 0 for each
    // instead of dereferencing a missing entry.
    const auto diff = st.Valeurs.find(QStringLiteral("Diffusable"));
    const auto sig = st.Valeurs.find(QStringLiteral("iTypeSignature"));
    p << qint64(diff != st.Valeurs.end() && diff->second.Booleen) << (sig != st.Valeurs.end() ? sig->second.Entier : qint64(0))
      << contenu << qint64(Crypte ? 1 : 0);
    s.Executer(QStringLiteral("INSERT INTO ged_document(dossier, %1, diffusable, itypesignature, contenu, crypte) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                   .arg(ColonnesDocumentGed()),
               p);
    // The number must be read before the criteria are written: each insertion into ged_critere
    // would replace the last row identifier of the connection. It equals daaid because that column
    // is the table's INTEGER PRIMARY KEY.
    const qint64 id = s.Lire(QStringLiteral("SELECT last_insert_rowid()"))[0][0].toLongLong();
    // Walks the triplets appended by ajouteCritere. If the same code was added twice, the second
    // call updates the first row, so the last value wins at the first one's rank.
    for (qsizetype i = 0; i + 2 < st.Chaines.size(); i += 3)
        EcrireCritereGed(s, id, st.Chaines[i], st.Chaines[i + 1], st.Chaines[i + 2]);
    EchecSvc(*s.Objet(ged), QString(), QString());
    return TexteSvc(QString::number(id));
}

// The file of a document, written for the caller; "" with the texts when the dossier has none.
TValeurNET FichierGed(TServiceOxaClient& s, TObjetOxaClient& o, const QString& DaaId, bool Crypte)
{
    ExigerConnexionSvc(o);
    qint64 id = 0;
    // EntierGed runs before the query is built, so id is set when it is bound; a text that is no
    // number yields an empty list and the same failure as an unknown document. The crypte
    // condition means a document is found only through the method matching the way it was filed:
    // getDocument for 0, getDocumentCrypte for 1.
    const auto l = EntierGed(DaaId, id)
                       ? s.Lire(QStringLiteral("SELECT docnom, contenu FROM ged_document WHERE daaid = ? AND dossier = ? AND crypte = ?"),
                                {id, o.Cle, qint64(Crypte ? 1 : 0)})
                       : std::vector<TServiceOxaClient::TLigneOxa>{};
    if (l.empty()) {
        EchecSvc(o, QStringLiteral("Document introuvable."), QStringLiteral("Aucun document n°%1 dans le dossier \"%2\".").arg(DaaId, o.Cle));
        return TexteSvc(QString());
    }
    const QString dossier = QDir::temp().filePath(QStringLiteral("GED"));
    QDir().mkpath(dossier);
    // The document number in front keeps two documents with the same name apart: number 12 named
    // "releve.pdf" starts with "12-", number 15 with "15-". The stored name passes through
    // NomFichierSurSvc before it becomes part of the path.
    const QString fichier = QDir(dossier).filePath(QString::number(id) + QLatin1Char('-') + NomFichierSurSvc(CelluleSvc(l[0], 0)));
    int erreur = 0;
    if (!TFichierSur::Enregistrer(fichier, l[0][1].toByteArray(), erreur)) {
        EchecSvc(o, QStringLiteral("Écriture impossible."), QStringLiteral("Le fichier \"%1\" ne peut pas être écrit.").arg(fichier));
        return TexteSvc(QString());
    }
    EchecSvc(o, QString(), QString());
    return TexteSvc(fichier);
}

// The documents of the dossier holding every criterion of the filter (pairs code, value).
QStringList DocumentsFiltresGed(TServiceOxaClient& s, const QString& Dossier, const QStringList& Filtre, const QString& Noeud)
{
    // An empty node means the whole dossier, and an empty filter accepts each document, which
    // RecupererNbListInfoDoc uses to list a node. Codes and values are compared exactly, and the
    // result is in ascending document number.
    QStringList ids;
    for (const auto& l : s.Lire(QStringLiteral("SELECT daaid FROM ged_document WHERE dossier = ? AND (? = '' OR arbogedid = ?) ORDER BY daaid"),
                                {Dossier, Noeud, Noeud})) {
        const qint64 id = l[0].toLongLong();
        bool tous = true;
        // The test on tous stops the queries at the first criterion the document lacks. Pairs are
        // taken two texts at a time, and i + 1 keeps a last code without a value from being read
        // past the end.
        for (qsizetype i = 0; tous && i + 1 < Filtre.size(); i += 2)
            tous = !s.Lire(QStringLiteral("SELECT 1 FROM ged_critere WHERE daaid = ? AND code = ? AND valeur = ?"), {id, Filtre[i], Filtre[i + 1]}).empty();
        if (tous)
            ids << QString::number(id);
    }
    return ids;
}

// Brings dates to a form whose text order is also their calendar order, which the comparisons in
// SQL and in creerExercice rely on. The content is not validated: a short or wrong text comes back
// as it is, cut to 8 characters.
QString DateGed(const QString& Texte)
{
    // "dd/mm/yyyy" or "yyyymmdd[hhnn]" to "yyyymmdd".
    const QString t = Texte.trimmed();
    // For "31/12/2024" the cuts give "2024", "12" and "31", hence "20241231". A text without
    // slashes in these places goes to the last line, where "202412311530" loses its time and gives
    // the same day.
    if (t.size() == 10 && t[2] == QLatin1Char('/') && t[5] == QLatin1Char('/'))
        return t.mid(6, 4) + t.mid(3, 2) + t.left(2);
    return t.left(8);
}

void EnregistrerGed(TServiceOxaClient& s)
{
    for (const char* c : {"KWEGed", "KWEDocument", "KWEDocumentStockage", "KWECritere", "KWEFiltreCritere"})
        s.AjouterClasse(QStringLiteral("Ged"), QLatin1String(c));
    const QString G = QStringLiteral("KWEGed");
    ConstructeurSvc(s, G, "");
    DeclarerServiceCommunOxaClient(s, G);
    MethodeSvc(s, G, QStringLiteral("SetCodeDossier"), "S", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) { return ChoisirDossierSvc(s, o, ArgSvc(a, 0)); });
    MethodeSvc(s, G, QStringLiteral("getCodeExerciceFromDate"), "S", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionSvc(o);
                   const QString d = DateGed(ArgSvc(a, 0));
                   // Both bounds are included, and when several years cover the day the one that
                   // starts first is returned. With a year from 20240101 to 20241231, "15/03/2024"
                   // becomes "20240315" and finds it.
                   const auto l = s.Lire(QStringLiteral("SELECT code FROM ged_exercice WHERE dossier = ? AND debut <= ? AND fin >= ? ORDER BY debut"),
                                         {o.Cle, d, d});
                   if (l.empty())
                       EchecSvc(o, QStringLiteral("Exercice introuvable."), QStringLiteral("Aucun exercice du dossier \"%1\" ne couvre le %2.").arg(o.Cle, ArgSvc(a, 0)));
                   return TexteSvc(l.empty() ? QString() : CelluleSvc(l[0], 0));
               });
    MethodeSvc(s, G, QStringLiteral("creerExercice"), "SS", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionSvc(o);
                   // The end date is the first argument and the start date the second.
                   const QString fin = DateGed(ArgSvc(a, 0)), debut = DateGed(ArgSvc(a, 1));
                   // DateGed does not validate, so the length test is what turns away empty or
                   // truncated dates. The comparison works on text because both are now
                   // "yyyymmdd"; a year of a single day is accepted.
                   if (o.Cle.isEmpty() || fin.size() != 8 || debut.size() != 8 || debut > fin) {
                       EchecSvc(o, QStringLiteral("Exercice refusé."), QStringLiteral("Dates d'exercice incorrectes : du %1 au %2.").arg(ArgSvc(a, 1), ArgSvc(a, 0)));
                       return TexteSvc(QString());
                   }
                   // A year is named after the calendar year in which it ends: from 20240701 to
                   // 20250630 the code is "2025".
                   const QString code = fin.left(4);
                   // The key is dossier and code, so a second year ending in the same calendar
                   // year changes nothing: the dates already stored stay, and the caller still
                   // receives the code.
                   s.Executer(QStringLiteral("INSERT OR IGNORE INTO ged_exercice(dossier, code, debut, fin) VALUES (?, ?, ?, ?)"), {o.Cle, code, debut, fin});
                   return TexteSvc(code);
               });
    MethodeSvc(s, G, QStringLiteral("getLibelleFromArbogedid"), "S", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   qint64 n = 0;
                   const auto l = EntierGed(ArgSvc(a, 0), n)
                                      ? s.Lire(QStringLiteral("SELECT libelle FROM ged_plan WHERE dossier = ? AND arbogedid = ?"), {o.Cle, n})
                                      : std::vector<TServiceOxaClient::TLigneOxa>{};
                   if (l.empty())
                       EchecSvc(o, QStringLiteral("Noeud inconnu."), QStringLiteral("Aucun noeud \"%1\" dans le plan du dossier.").arg(ArgSvc(a, 0)));
                   return TexteSvc(l.empty() ? QString() : CelluleSvc(l[0], 0));
               });
    MethodeSvc(s, G, QStringLiteral("getDocument"), "S", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) { return FichierGed(s, o, ArgSvc(a, 0), false); });
    MethodeSvc(s, G, QStringLiteral("getDocumentCrypte"), "S", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) { return FichierGed(s, o, ArgSvc(a, 0), true); });
    MethodeSvc(s, G, QStringLiteral("ajouteDocumentAuto"), "O", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) { return FilerGed(s, o, a, false); });
    MethodeSvc(s, G, QStringLiteral("ajouteDocumentCrypteAuto"), "O", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) { return FilerGed(s, o, a, true); });
    // This method and ajouteDocumentManuel accept a second argument that the lambda does not read;
    // both file exactly as ajouteDocumentAuto does.
    MethodeSvc(s, G, QStringLiteral("ajouteDocumentSemiAuto"), "OB", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) { return FilerGed(s, o, a, false); });
    MethodeSvc(s, G, QStringLiteral("ajouteDocumentManuel"), "OB", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) { return FilerGed(s, o, a, false); });
    // One lambda serves the two method names below. A document missing from the dossier gives the
    // null value of DocumentGed, without failure texts being set here.
    auto document = [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
        ExigerConnexionSvc(o);
        return DocumentGed(s, o.Cle, ArgSvc(a, 0));
    };
    MethodeSvc(s, G, QStringLiteral("getEnrDocument"), "S", QStringLiteral("@KWEDocument"), document);
    MethodeSvc(s, G, QStringLiteral("RecupererInfoDocument"), "S", QStringLiteral("@KWEDocument"), document);
    MethodeSvc(s, G, QStringLiteral("GetDocumentsAvecFiltreCritere"), "OS", QStringLiteral("A"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionSvc(o);
                   const QString dossier = o.Cle;
                   const QStringList filtre = ObjetArgSvc(s, a, 0, "KWEFiltreCritere").Chaines;
                   // A filter without criterion selects nothing (a deletion by it deletes nothing).
                   if (filtre.size() < 2)
                       return TableauTextesSvc(s, {});
                   // An empty second argument searches the whole dossier instead of one node.
                   return TableauTextesSvc(s, DocumentsFiltresGed(s, dossier, filtre, ArgSvc(a, 1)));
               });
    MethodeSvc(s, G, QStringLiteral("SupprimerDocuments"), "A", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionSvc(o);
                   const QString dossier = o.Cle;
                   const QStringList ids = ObjetArgSvc(s, a, 0, "String[]").Chaines;
                   int n = 0;
                   for (const QString& t : ids) {
                       qint64 id = 0;
                       // Entries that are no number or belong to another dossier are passed over
                       // without an error, so the returned count can be lower than the number of
                       // entries. A number given twice counts once, since its row is gone the
                       // second time.
                       if (!EntierGed(t, id) || s.Lire(QStringLiteral("SELECT 1 FROM ged_document WHERE daaid = ? AND dossier = ?"), {id, dossier}).empty())
                           continue;
                       // The criteria table declares no foreign key or cascade, so its rows have
                       // to be deleted here or they would outlive the document.
                       s.Executer(QStringLiteral("DELETE FROM ged_critere WHERE daaid = ?"), {id});
                       s.Executer(QStringLiteral("DELETE FROM ged_document WHERE daaid = ?"), {id});
                       ++n;
                   }
                   return EntierSvc(n);
               });
    MethodeSvc(s, G, QStringLiteral("ModifierDocument"), "O", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionSvc(o);
                   const QString dossier = o.Cle;
                   const THandleNET ged = o.Handle;
                   TObjetOxaClient& d = ObjetArgSvc(s, a, 0, "KWEDocument");
                   qint64 id = 0;
                   // The UPDATE at the end selects by daaid alone; this check is what confines the
                   // change to the chosen dossier.
                   if (!EntierGed(ValeurSvc(d, "DaaId"), id) || s.Lire(QStringLiteral("SELECT 1 FROM ged_document WHERE daaid = ? AND dossier = ?"), {id, dossier}).empty()) {
                       EchecSvc(*s.Objet(ged), QStringLiteral("Document introuvable."), QStringLiteral("Aucun document n°%1.").arg(ValeurSvc(d, "DaaId")));
                       return BoolSvc(false);
                   }
                   QStringList sets;
                   QVariantList p;
                   // Rewrites the whole description, not just what changed, so the object passed
                   // should carry the values it was read with. Unlike filing, this takes
                   // DateCreation and CodeCollab from the object too.
                   for (const char* n : KColonnesDocumentGed) {
                       sets << QString::fromLatin1(n).toLower() + QStringLiteral(" = ?");
                       p << ValeurSvc(d, n);
                   }
                   const auto diff = d.Valeurs.find(QStringLiteral("Diffusable"));
                   const auto sig = d.Valeurs.find(QStringLiteral("iTypeSignature"));
                   // The document number goes last because its placeholder is in the WHERE clause,
                   // after the 11 columns and the two flags. A missing Diffusable or
                   // iTypeSignature writes 0 over the stored value.
                   p << qint64(diff != d.Valeurs.end() && diff->second.Booleen) << (sig != d.Valeurs.end() ? sig->second.Entier : qint64(0)) << id;
                   // The file content, the crypte flag and the criteria are left alone; criteria
                   // are changed through AffecterCritere and SupprimerCritere.
                   s.Executer(QStringLiteral("UPDATE ged_document SET %1, diffusable = ?, itypesignature = ? WHERE daaid = ?").arg(sets.join(QStringLiteral(", "))), p);
                   return BoolSvc(true);
               });
    MethodeSvc(s, G, QStringLiteral("AffecterCritere"), "SSS", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionSvc(o);
                   qint64 id = 0;
                   // The order of the tests matters: EntierGed fills id before the last one binds
                   // it.
                   if (!EntierGed(ArgSvc(a, 0), id) || ArgSvc(a, 1).isEmpty()
                       || s.Lire(QStringLiteral("SELECT 1 FROM ged_document WHERE daaid = ? AND dossier = ?"), {id, o.Cle}).empty()) {
                       EchecSvc(o, QStringLiteral("Critère refusé."), QStringLiteral("Document \"%1\" ou code de critère incorrect.").arg(ArgSvc(a, 0)));
                       return BoolSvc(false);
                   }
                   // The empty label is stored just for a new code; an existing criterion keeps
                   // its label and has its value replaced.
                   EcrireCritereGed(s, id, ArgSvc(a, 1), QString(), ArgSvc(a, 2));
                   return BoolSvc(true);
               });
    MethodeSvc(s, G, QStringLiteral("SupprimerCritere"), "SS", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionSvc(o);
                   qint64 id = 0;
                   if (!EntierGed(ArgSvc(a, 0), id))
                       return BoolSvc(false);
                   const bool existe = !s.Lire(QStringLiteral("SELECT 1 FROM ged_critere c JOIN ged_document d ON d.daaid = c.daaid "
                                                              "WHERE c.daaid = ? AND c.code = ? AND d.dossier = ?"),
                                               {id, ArgSvc(a, 1), o.Cle})
                                            .empty();
                   s.Executer(QStringLiteral("DELETE FROM ged_critere WHERE daaid = ? AND code = ?"), {id, ArgSvc(a, 1)});
                   return BoolSvc(existe);
               });
    // The node list (AjouterArbo, ViderListeArbo) is kept on the service object; the document
    // list prepared from it is read by position.
    MethodeSvc(s, G, QStringLiteral("RecupererNbListInfoDoc"), "", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   ExigerConnexionSvc(o);
                   QStringList ids;
                   // Nodes are taken in the order they were added, and within a node the documents
                   // by number. AjouterArbo refuses repeats and a document has a single node, so
                   // this loop lists a document once. With no node chosen the list is empty and
                   // the count is 0.
                   for (const QString& n : o.Comptes)
                       ids << DocumentsFiltresGed(s, o.Cle, {}, n);
                   // The list is a snapshot of numbers. Adding or clearing nodes later has no
                   // effect on it until this method is called again, so it must be called before
                   // RecupererInfoDocDansListe.
                   o.Liste = ids;
                   o.ClasseListe = QStringLiteral("KWEDocument");
                   return EntierSvc(ids.size());
               });
    MethodeSvc(s, G, QStringLiteral("RecupererInfoDocDansListe"), "I", QStringLiteral("@KWEDocument"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   const qint64 p = a[0].Entier;
                   // Positions start at 0, so a list of 3 allows 0 to 2. The class name is tested
                   // as well, because Liste holds plain texts that do not tell what they identify.
                   // A bad position throws instead of setting failure texts.
                   if (o.ClasseListe != QLatin1String("KWEDocument") || p < 0 || p >= o.Liste.size())
                       throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Position %1 hors de la liste (%2 éléments)").arg(p).arg(o.Liste.size()));
                   // The row is read afresh at each call: a document deleted since the list was
                   // prepared gives the null value, and the other positions do not move.
                   return DocumentGed(s, o.Cle, o.Liste[qsizetype(p)]);
               });
    MethodeSvc(s, G, QStringLiteral("AjouterArbo"), "I", QStringLiteral("B"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) {
                   const QString n = QString::number(a[0].Entier);
                   // A node added twice would have its documents listed and counted twice; the
                   // repeat is ignored and still answers true.
                   if (!o.Comptes.contains(n))
                       o.Comptes << n;
                   return BoolSvc(true);
               });
    MethodeSvc(s, G, QStringLiteral("ViderListeArbo"), "", QStringLiteral("B"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) {
                   // Clears the chosen nodes only; the prepared document list stays readable by
                   // position.
                   o.Comptes.clear();
                   return BoolSvc(true);
               });
    MethodeSvc(s, G, QStringLiteral("RecupererPlanDeClassementDossier"), "", QStringLiteral("N"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   ExigerConnexionSvc(o);
                   std::vector<qint64> ids;
                   for (const auto& l : s.Lire(QStringLiteral("SELECT arbogedid FROM ged_plan WHERE dossier = ? ORDER BY rang, arbogedid"), {o.Cle}))
                       ids.push_back(l[0].toLongLong());
                   return TableauEntiersSvc(s, ids);
               });
    MethodeSvc(s, G, QStringLiteral("RecupererDaaIdGedNomOuPiece"), "SSSS", QStringLiteral("N"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionSvc(o);
                   std::vector<qint64> ids;
                   // Looks in one node and one financial year for documents with the given name or
                   // the given PIECE criterion. The arguments arrive as node, name, piece, year,
                   // but are bound in the order of the placeholders, so the year comes before the
                   // name. The piece is bound twice: the last test stops an empty piece from
                   // matching documents whose PIECE value is empty. EXISTS, unlike a join, gives a
                   // document once.
                   for (const auto& l : s.Lire(QStringLiteral("SELECT d.daaid FROM ged_document d WHERE d.dossier = ? AND d.arbogedid = ? AND d.exocode = ? "
                                                              "AND (d.docnom = ? OR EXISTS (SELECT 1 FROM ged_critere c WHERE c.daaid = d.daaid "
                                                              "AND c.code = 'PIECE' AND c.valeur = ? AND ? <> '')) ORDER BY d.daaid"),
                                               {o.Cle, ArgSvc(a, 0), ArgSvc(a, 3), ArgSvc(a, 1), ArgSvc(a, 2), ArgSvc(a, 2)}))
                       ids.push_back(l[0].toLongLong());
                   return TableauEntiersSvc(s, ids);
               });

    // The document classes.
    for (const char* c : {"KWEDocument", "KWEDocumentStockage"}) {
        // Both document classes get the same properties and criterion methods, because FilerGed
        // and ModifierDocument read them under the same names.
        const QString C = QLatin1String(c);
        ProprietesSvc(s, C, QStringLiteral("S"),
                      "ArbogedId Chiffre CodeCollab Commentaire DaaId DateCreation DocNom ExoCode MotsClefs NiveauArchive Origine Sujet", true);
        ProprietesSvc(s, C, QStringLiteral("B"), "Diffusable", true);
        ProprietesSvc(s, C, QStringLiteral("I"), "iTypeSignature", true);
        ProprietesSvc(s, C, QStringLiteral("B"), "extrait online", false);
        MethodeSvc(s, C, QStringLiteral("GetNbCriteres"), "", QStringLiteral("I"),
                   [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) { return EntierSvc(o.Chaines.size() / 3); });
        MethodeSvc(s, C, QStringLiteral("Critere"), "I", QStringLiteral("@KWECritere"),
                   [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                       const qint64 i = a[0].Entier;
                       // Tests the last text of the triplet, not the first. With 6 texts, or two
                       // criteria, position 1 needs index 5 and passes; position 2 needs index 8
                       // and throws.
                       if (i < 0 || 3 * i + 2 >= o.Chaines.size())
                           throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Critère %1 hors de la liste").arg(i));
                       const QStringList t = o.Chaines.mid(qsizetype(3 * i), 3);
                       // The criterion is a new object filled with the texts, so changing its
                       // properties does not change the document it came from.
                       TObjetOxaClient& c = s.NouvelObjet(QStringLiteral("KWECritere"));
                       c.Valeurs[QStringLiteral("Code")] = TexteSvc(t[0]);
                       c.Valeurs[QStringLiteral("Libelle")] = TexteSvc(t[1]);
                       c.Valeurs[QStringLiteral("Valeur")] = TexteSvc(t[2]);
                       return s.Reference(c);
                   });
    }
    // Copies the properties and the criteria but not Cle. ModifierDocument still recognises the
    // copy, since it takes the number from the DaaId property.
    ConstructeurSvc(s, QStringLiteral("KWEDocument"), "O", [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
        TObjetOxaClient& source = ObjetArgSvc(s, a, 0, "KWEDocument");
        o.Valeurs = source.Valeurs;
        o.Chaines = source.Chaines;
        return RienSvc();
    });
    ConstructeurSvc(s, QStringLiteral("KWEDocumentStockage"), "");
    ProprietesSvc(s, QStringLiteral("KWEDocumentStockage"), QStringLiteral("S"), "Fichier", true);
    MethodeSvc(s, QStringLiteral("KWEDocumentStockage"), QStringLiteral("ajouteCritere"), "SS", QStringLiteral("-"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // The empty label holds the middle place of the triplet that FilerGed and
                   // Critere expect.
                   o.Chaines << ArgSvc(a, 0) << QString() << ArgSvc(a, 1);
                   return RienSvc();
               });
    MethodeSvc(s, QStringLiteral("KWEDocumentStockage"), QStringLiteral("ajouteDateHeureCreation"), "S", QStringLiteral("B"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) {
                   const QString d = ArgSvc(a, 0);
                   // The text must be a real date and time in this format: "202412311530" passes,
                   // month 13 or a text without the time is refused. A refusal keeps any date set
                   // before.
                   if (!QDateTime::fromString(d, QStringLiteral("yyyyMMddHHmm")).isValid())
                       return BoolSvc(false);
                   o.Valeurs[QStringLiteral(".dateCreation")] = TexteSvc(d);
                   return BoolSvc(true);
               });
    const QString K = QStringLiteral("KWECritere");
    ConstructeurSvc(s, K, "");
    ConstructeurSvc(s, K, "O", [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
        o.Valeurs = ObjetArgSvc(s, a, 0, "KWECritere").Valeurs;
        return RienSvc();
    });
    ProprietesSvc(s, K, QStringLiteral("S"), "Code Libelle Valeur", true);
    const QString F = QStringLiteral("KWEFiltreCritere");
    ConstructeurSvc(s, F, "");
    // Filters hold pairs of code and value, not the triplets of a document, and
    // DocumentsFiltresGed steps through them two by two. Calls add up, and a document must satisfy
    // all the pairs.
    MethodeSvc(s, F, QStringLiteral("AjouterCritere"), "SS", QStringLiteral("B"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // Refusing an empty code here leaves the list unchanged, so pairs stay whole.
                   if (ArgSvc(a, 0).isEmpty())
                       return BoolSvc(false);
                   o.Chaines << ArgSvc(a, 0) << ArgSvc(a, 1);
                   return BoolSvc(true);
               });
    MethodeSvc(s, F, QStringLiteral("ViderFiltreCriteres"), "", QStringLiteral("-"),
               [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) {
                   o.Chaines.clear();
                   return RienSvc();
               });
}

// {"ged": {"plans": [{"dossier", "noeuds": [{"id", "libelle"}]}], "exercices": [{"dossier", "code",
// "debut", "fin"}], "documents": [{"dossier", "arbogedid", "docnom", "exocode", "contenu",
// "criteres": {code: valeur}}]}}
void SemerGed(TServiceOxaClient& s, const QJsonObject& d)
{
    // A missing "ged" key, or a missing list inside it, reads as an empty object or array, and the
    // loops below then do nothing.
    const QJsonObject g = d.value(QStringLiteral("ged")).toObject();
    for (const QJsonValue& p : g.value(QStringLiteral("plans")).toArray()) {
        const QString dossier = p[QStringLiteral("dossier")].toString();
        // The rank follows the order of the nodes in the seed, from 1 within each plan entry, and
        // RecupererPlanDeClassementDossier sorts by it.
        int rang = 0;
        for (const QJsonValue& n : p[QStringLiteral("noeuds")].toArray())
            s.Executer(QStringLiteral("INSERT OR REPLACE INTO ged_plan(dossier, arbogedid, libelle, rang) VALUES (?, ?, ?, ?)"),
                       {dossier, qint64(n[QStringLiteral("id")].toDouble()), n[QStringLiteral("libelle")].toString(), ++rang});
    }
    // Dates are stored as given, without DateGed, so the seed must write them as "yyyymmdd" for
    // the comparisons of getCodeExerciceFromDate to hold.
    for (const QJsonValue& e : g.value(QStringLiteral("exercices")).toArray())
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO ged_exercice(dossier, code, debut, fin) VALUES (?, ?, ?, ?)"),
                   {e[QStringLiteral("dossier")].toString(), e[QStringLiteral("code")].toString(), e[QStringLiteral("debut")].toString(),
                    e[QStringLiteral("fin")].toString()});
    // Plans and years replace a row with the same key, but documents have no key in the seed: each
    // call inserts them again under new numbers.
    for (const QJsonValue& v : g.value(QStringLiteral("documents")).toArray()) {
        // The node may be a JSON number or a text: both 12 and "12" are stored as "12". With
        // crypte at 0, seeded documents are served by getDocument.
        s.Executer(QStringLiteral("INSERT INTO ged_document(dossier, arbogedid, docnom, exocode, datecreation, contenu, crypte) "
                                  "VALUES (?, ?, ?, ?, ?, ?, 0)"),
                   {v[QStringLiteral("dossier")].toString(), v[QStringLiteral("arbogedid")].toVariant().toString(),
                    v[QStringLiteral("docnom")].toString(), v[QStringLiteral("exocode")].toString(), v[QStringLiteral("dateCreation")].toString(),
                    v[QStringLiteral("contenu")].toString().toUtf8()});
        // Read before the criteria are inserted, as in FilerGed, because those insertions change
        // the last row identifier.
        const qint64 id = s.Lire(QStringLiteral("SELECT last_insert_rowid()"))[0][0].toLongLong();
        const QJsonObject c = v[QStringLiteral("criteres")].toObject();
        // QJsonObject iterates in key order, so the ranks follow the sorted codes and not the
        // order written in the seed: "PIECE" comes after "DATE" even if written first.
        for (auto it = c.begin(); it != c.end(); ++it)
            EcrireCritereGed(s, id, it.key(), QString(), it.value().toString());
    }
}

}   // namespace
}   // namespace oxasvc

// Hands over the namespace name, the table definitions, and the functions that register the
// classes and load the seed. The definitions use IF NOT EXISTS, so editing one does not alter a
// table that already exists in a store. AUTOINCREMENT keeps the number of a deleted document from
// being given to a new one, and the primary key on daaid and code is what EcrireCritereGed names
// in its ON CONFLICT clause.
TModuleOxaClient ModuleGedOxaClient()
{
    return {QStringLiteral("Ged"),
            {QStringLiteral("CREATE TABLE IF NOT EXISTS ged_plan(dossier TEXT NOT NULL, arbogedid INTEGER NOT NULL, libelle TEXT, rang INTEGER, "
                            "PRIMARY KEY(dossier, arbogedid))"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS ged_exercice(dossier TEXT NOT NULL, code TEXT NOT NULL, debut TEXT, fin TEXT, "
                            "PRIMARY KEY(dossier, code))"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS ged_document(daaid INTEGER PRIMARY KEY AUTOINCREMENT, dossier TEXT NOT NULL, "
                            "arbogedid TEXT, chiffre TEXT, codecollab TEXT, commentaire TEXT, datecreation TEXT, docnom TEXT, exocode TEXT, "
                            "motsclefs TEXT, niveauarchive TEXT, origine TEXT, sujet TEXT, diffusable INTEGER NOT NULL DEFAULT 0, "
                            "itypesignature INTEGER NOT NULL DEFAULT 0, contenu BLOB, crypte INTEGER NOT NULL DEFAULT 0)"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS ged_critere(daaid INTEGER NOT NULL, code TEXT NOT NULL, libelle TEXT, valeur TEXT, "
                            "rang INTEGER, PRIMARY KEY(daaid, code))")},
            oxasvc::EnregistrerGed, oxasvc::SemerGed};
}
