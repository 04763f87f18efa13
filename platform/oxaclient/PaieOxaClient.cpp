// The payroll services of the stand-in client service: "Paie.KWEPaie" (whether an employee of a
// dossier uses the web payroll space) and "KWEPaie.OxaKWEPaie", the payroll product's own service
// (its own login, the log of the payroll bases created or updated, the firms' payroll addresses,
// document models per dossier, firm and contract, the documents of the document store chosen by
// criteria, tokens).
#include "platform/oxaclient/OutilsServicesOxaClient.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace oxasvc {
namespace {

// The model of a level and key, as a KWEDocument (none when there is none).
TValeurNET ModelePaie(TServiceOxaClient& s, TObjetOxaClient& o, const QString& Niveau, const QString& Cle,
                      const QString& Identifiant, const QString& Genre)
{
    // The connection is demanded before anything is read, as in the other functions here that work
    // on behalf of a logged-in object.
    ExigerConnexionSvc(o);
    const auto l = s.Lire(QStringLiteral("SELECT docnom, fichier FROM paie_modele WHERE niveau = ? AND cle = ? AND identifiant = ? AND genre = ?"),
                          {Niveau, Cle, Identifiant, Genre});
    // The four columns of the condition are the primary key of paie_modele, so the query gives one
    // row or none, and l[0] below is the whole answer.
    if (l.empty()) {
        EchecSvc(o, QStringLiteral("Modèle introuvable."), QStringLiteral("Aucun modèle \"%1\" (%2) pour %3.").arg(Identifiant, Genre, Cle));
        return RienSvc();
    }
    // The found model becomes a new object of the service, and the caller gets a reference to it
    // rather than the row itself.
    TObjetOxaClient& d = s.NouvelObjet(QStringLiteral("KWEDocument"));
    d.Valeurs[QStringLiteral("DocNom")] = TexteSvc(CelluleSvc(l[0], 0));
    // The file path stored with the model is handed out under Sujet, and the genre that was asked
    // for under Origine; a client that wants the file must look there.
    d.Valeurs[QStringLiteral("Sujet")] = TexteSvc(CelluleSvc(l[0], 1));
    d.Valeurs[QStringLiteral("Origine")] = TexteSvc(Genre);
    return s.Reference(d);
}

// Records a model under its level, key, identifier and genre. Only the path is stored, never the
// contents, so a later reading points at whatever the file holds by then.
void SauverModelePaie(TServiceOxaClient& s, TObjetOxaClient& o, const QString& Niveau, const QString& Cle,
                      const QString& Identifiant, const QString& Fichier, const QString& Genre)
{
    ExigerConnexionSvc(o);
    // A missing file raises a remote exception and leaves the table as it was. The existence is
    // checked only here, at saving time; ModelePaie does not look at the file again.
    if (!QFile::exists(Fichier))
        throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Le fichier du modèle \"%1\" est introuvable.").arg(Fichier));
    // The replacement rests on the primary key (niveau, cle, identifiant, genre): saving the same
    // four again overwrites the name and path, while another genre adds a row of its own. The
    // document name is derived from the path.
    s.Executer(QStringLiteral("INSERT OR REPLACE INTO paie_modele(niveau, cle, identifiant, genre, docnom, fichier) VALUES (?, ?, ?, ?, ?, ?)"),
               {Niveau, Cle, Identifiant, Genre, NomFichierSurSvc(Fichier), Fichier});
}

// Document identifiers of the store for the selected dossier holding every criterion of the
// filter (and the contract's when given); none when nothing matches.
TValeurNET DocumentsPaie(TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a, qint64 Contrat)
{
    ExigerConnexionSvc(o);
    const QString dossier = o.Cle;
    // The filter is a flat list of code, value, code, value. Its pairs must be complete before the
    // contract is appended, because the loop below reads the list two by two.
    QStringList filtre = ObjetArgSvc(s, a, 0, "KWEFiltreCritere").Chaines;
    // Zero stands for no contract. With contract 42, a filter of one pair grows from two strings
    // to four, ending in CONTRAT and "42", so a document must then hold both criteria.
    if (Contrat != 0)
        filtre << QStringLiteral("CONTRAT") << QString::number(Contrat);
    QStringList ids;
    // The documents are taken in the order of daaid, which is therefore the order of the result.
    // An empty filter tests nothing and keeps each document of the dossier.
    for (const auto& l : s.Lire(QStringLiteral("SELECT daaid FROM ged_document WHERE dossier = ? ORDER BY daaid"), {dossier})) {
        bool tous = true;
        // A document must hold all the pairs: the first one missing clears tous, which also ends
        // the loop and spares the remaining queries.
        for (qsizetype i = 0; tous && i + 1 < filtre.size(); i += 2)
            tous = !s.Lire(QStringLiteral("SELECT 1 FROM ged_critere WHERE daaid = ? AND code = ? AND valeur = ?"),
                           {l[0].toLongLong(), filtre[i], filtre[i + 1]})
                        .empty();
        if (tous)
            ids << CelluleSvc(l, 0);
    }
    // No match gives none and not an empty array, so a caller has to test for it before going
    // through the result.
    return ids.isEmpty() ? RienSvc() : TableauTextesSvc(s, ids);
}

void EnregistrerPaie(TServiceOxaClient& s)
{
    s.AjouterClasse(QStringLiteral("Paie"), QStringLiteral("KWEPaie"));
    s.AjouterClasse(QStringLiteral("Paie"), QStringLiteral("KWEPaieParametres"));
    // KWEPaie is a class name in the Paie group and here a group name too, which gives the full
    // names Paie.KWEPaie and KWEPaie.OxaKWEPaie.
    s.AjouterClasse(QStringLiteral("KWEPaie"), QStringLiteral("OxaKWEPaie"));
    const QString P = QStringLiteral("KWEPaie");
    ConstructeurSvc(s, P, "");
    DeclarerServiceCommunOxaClient(s, P);
    // Chooses the dossier, which the other methods then read from o.Cle; it has to be called
    // before those that depend on a dossier.
    MethodeSvc(s, P, QStringLiteral("SetCodeDossier"), "S", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) { return ChoisirDossierSvc(s, o, ArgSvc(a, 0)); });
    MethodeSvc(s, P, QStringLiteral("isWebUser"), "S", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionSvc(o);
                   // Without a chosen dossier the answer is false and the table is not queried.
                   return BoolSvc(!o.Cle.isEmpty()
                                  && !s.Lire(QStringLiteral("SELECT 1 FROM paie_utilisateur_web WHERE dossier = ? AND salarie = ?"), {o.Cle, ArgSvc(a, 0)}).empty());
               });
    ConstructeurSvc(s, QStringLiteral("KWEPaieParametres"), "");
    // These names must stay the same as the keys RecupererParametres fills in Valeurs.
    ProprietesSvc(s, QStringLiteral("KWEPaieParametres"), QStringLiteral("S"), "AdresseServeurCommuns AdresseServeurDossiers AdresseServiceCalcul", true);

    const QString O = QStringLiteral("OxaKWEPaie");
    ConstructeurSvc(s, O, "");
    MethodeSvc(s, O, QStringLiteral("Connect"), "SSSSS", QStringLiteral("-"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // The arguments change order on the way: the third and fourth of the call are
                   // passed first, then the first and second.
                   ConnecterCollaborateurOxaClient(s, o, ArgSvc(a, 2), ArgSvc(a, 3), ArgSvc(a, 0), ArgSvc(a, 1));
                   return RienSvc();
               });
    // Both names share one body. The comparison is made at registration and only its result is
    // captured, so the lambda keeps no pointer to the name. SupprimerConnexionsEnAttente does
    // nothing and succeeds.
    for (const char* nom : {"Deconnect", "SupprimerConnexionsEnAttente"})
        MethodeSvc(s, O, QLatin1String(nom), "", QStringLiteral("-"),
                   [deconnecte = QLatin1String(nom) == QLatin1String("Deconnect")](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) {
                       if (deconnecte) {
                           // The chosen dossier is dropped along with the collaborator, so the
                           // choice does not outlive the login.
                           o.Collaborateur.clear();
                           o.Systeme = false;
                           o.Cle.clear();
                       }
                       return RienSvc();
                   });
    ProprietesSvc(s, O, QStringLiteral("S"), "errMsg", false,
                  [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) { return TexteSvc(o.ErrMsg); });
    ProprietesSvc(s, O, QStringLiteral("S"), "errMsgComplet", false,
                  [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) { return TexteSvc(o.ErrMsgComplet); });
    // Worked out at each reading from the state of the object, so it follows Connect and Deconnect
    // without a flag of its own.
    ProprietesSvc(s, O, QStringLiteral("B"), "estConnecte", false,
                  [](TServiceOxaClient&, TObjetOxaClient& o, const TArgumentsNET&) { return BoolSvc(ConnecteSvc(o)); });
    MethodeSvc(s, O, QStringLiteral("SetCodeDossier"), "S", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) { return ChoisirDossierSvc(s, o, ArgSvc(a, 0)); });
    MethodeSvc(s, O, QStringLiteral("RecupererProfilAcces"), "S", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionSvc(o);
                   // The profile is the name of the connected collaborator when the dossier given
                   // as argument exists, and an empty text otherwise. The dossier chosen by
                   // SetCodeDossier plays no part.
                   return TexteSvc(DossierExisteSvc(s, ArgSvc(a, 0)) ? o.Collaborateur : QString());
               });
    MethodeSvc(s, O, QStringLiteral("creeMajBaseKWEPaie"), "S", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionSvc(o);
                   // A forgotten dossier is reported by a message and false, not by an exception,
                   // and no line is added to the log.
                   if (o.Cle.isEmpty()) {
                       EchecSvc(o, QStringLiteral("Aucun dossier choisi."), QStringLiteral("SetCodeDossier doit précéder creeMajBaseKWEPaie."));
                       return BoolSvc(false);
                   }
                   // The log table has no primary key, so calling twice for the same period leaves
                   // two rows. The time is local, in ISO form down to the second.
                   s.Executer(QStringLiteral("INSERT INTO paie_base_journal(dossier, periode, horodatage) VALUES (?, ?, ?)"),
                              {o.Cle, ArgSvc(a, 0), QDateTime::currentDateTime().toString(Qt::ISODate)});
                   return BoolSvc(true);
               });
    // Passing contract 0 leaves the filter of the caller as it is.
    MethodeSvc(s, O, QStringLiteral("GetDocumentsCritereActPaie"), "O", QStringLiteral("A"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) { return DocumentsPaie(s, o, a, 0); });
    // The contract number comes from the client; 0 makes this the same search as
    // GetDocumentsCritereActPaie.
    MethodeSvc(s, O, QStringLiteral("GetDocumentDaaIdAvecCritereActPaie"), "OI", QStringLiteral("A"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) { return DocumentsPaie(s, o, a, a[1].Entier); });
    MethodeSvc(s, O, QStringLiteral("RecupererParametres"), "S", QStringLiteral("@KWEPaieParametres"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionSvc(o);
                   // The firm is the primary key of this table, as text, so there is one row at
                   // most.
                   const auto l = s.Lire(QStringLiteral("SELECT communs, dossiers, calcul FROM paie_parametres WHERE cabinet = ?"), {ArgSvc(a, 0)});
                   if (l.empty()) {
                       EchecSvc(o, QStringLiteral("Aucun paramètre de paie."), QStringLiteral("Le cabinet \"%1\" n'a pas de paramètres de paie.").arg(ArgSvc(a, 0)));
                       return RienSvc();
                   }
                   // On success both messages are given as empty, so that the result does not come
                   // with the text of an earlier failure.
                   EchecSvc(o, QString(), QString());
                   TObjetOxaClient& p = s.NouvelObjet(QStringLiteral("KWEPaieParametres"));
                   // The cells are taken by position: communs, dossiers, calcul must keep this
                   // order in the SELECT above.
                   p.Valeurs[QStringLiteral("AdresseServeurCommuns")] = TexteSvc(CelluleSvc(l[0], 0));
                   p.Valeurs[QStringLiteral("AdresseServeurDossiers")] = TexteSvc(CelluleSvc(l[0], 1));
                   p.Valeurs[QStringLiteral("AdresseServiceCalcul")] = TexteSvc(CelluleSvc(l[0], 2));
                   return s.Reference(p);
               });
    MethodeSvc(s, O, QStringLiteral("RecupererArbogedidRetoursCRMs"), "", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   ExigerConnexionSvc(o);
                   // The dossier is the chosen one, since the method has no argument. Without a
                   // choice the lookup is made with an empty key.
                   const auto l = s.Lire(QStringLiteral("SELECT arboged_crm FROM paie_dossier WHERE dossier = ?"), {o.Cle});
                   if (l.empty()) {
                       EchecSvc(o, QStringLiteral("Noeud des retours introuvable."), QStringLiteral("Le dossier \"%1\" n'a pas de noeud de retours.").arg(o.Cle));
                       // The signature promises a text, so a failure gives an empty one; the
                       // message tells it from a node that is really empty.
                       return TexteSvc(QString());
                   }
                   EchecSvc(o, QString(), QString());
                   return TexteSvc(CelluleSvc(l[0], 0));
               });
    MethodeSvc(s, O, QStringLiteral("RecupererModeleDossier"), "SS", QStringLiteral("@KWEDocument"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // At this level the key is the chosen dossier itself.
                   return ModelePaie(s, o, QStringLiteral("DOSSIER"), o.Cle, ArgSvc(a, 0), ArgSvc(a, 1));
               });
    MethodeSvc(s, O, QStringLiteral("RecupererModeleCabinet"), "ISS", QStringLiteral("@KWEDocument"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // The firm number is turned into text to serve as key: 12 becomes "12". It does
                   // not depend on the chosen dossier.
                   return ModelePaie(s, o, QStringLiteral("CABINET"), QString::number(a[0].Entier), ArgSvc(a, 1), ArgSvc(a, 2));
               });
    MethodeSvc(s, O, QStringLiteral("RecupererModeleContrat"), "SIS", QStringLiteral("@KWEDocument"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // The key joins dossier and contract: dossier "D1" and contract 42 give
                   // "D1/42". SauverModeleContrat must build it in exactly the same way, or saved
                   // models are no longer found.
                   return ModelePaie(s, o, QStringLiteral("CONTRAT"), o.Cle + QLatin1Char('/') + QString::number(a[1].Entier), ArgSvc(a, 0), ArgSvc(a, 2));
               });
    MethodeSvc(s, O, QStringLiteral("SauverModeleDossier"), "SSS", QStringLiteral("-"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // The order is identifier, file, genre, whereas the reading method takes
                   // identifier and genre only.
                   SauverModelePaie(s, o, QStringLiteral("DOSSIER"), o.Cle, ArgSvc(a, 0), ArgSvc(a, 1), ArgSvc(a, 2));
                   return RienSvc();
               });
    MethodeSvc(s, O, QStringLiteral("SauverModeleCabinet"), "ISSS", QStringLiteral("-"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   SauverModelePaie(s, o, QStringLiteral("CABINET"), QString::number(a[0].Entier), ArgSvc(a, 1), ArgSvc(a, 2), ArgSvc(a, 3));
                   return RienSvc();
               });
    MethodeSvc(s, O, QStringLiteral("SauverModeleContrat"), "SSIS", QStringLiteral("-"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // The contract number is the third argument here but the second in
                   // RecupererModeleContrat; the key built from it is the same.
                   SauverModelePaie(s, o, QStringLiteral("CONTRAT"), o.Cle + QLatin1Char('/') + QString::number(a[2].Entier), ArgSvc(a, 0),
                                    ArgSvc(a, 1), ArgSvc(a, 3));
                   return RienSvc();
               });
    MethodeSvc(s, O, QStringLiteral("ValiderTokenAsync"), "S", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient&, const TArgumentsNET& a) {
                   // A token is accepted when it is not empty and stands in paie_jeton. No
                   // connection is demanded and the object is not consulted.
                   return BoolSvc(!ArgSvc(a, 0).isEmpty() && !s.Lire(QStringLiteral("SELECT 1 FROM paie_jeton WHERE jeton = ?"), {ArgSvc(a, 0)}).empty());
               });
    MethodeSvc(s, O, QStringLiteral("TelechargerDocumentsEtabKelto"), "II", QStringLiteral("S"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // Establishment and plan form the primary key together, so one path at most is
                   // found.
                   const auto l = s.Lire(QStringLiteral("SELECT chemin FROM paie_etablissement WHERE etablissement = ? AND plan = ?"), {a[0].Entier, a[1].Entier});
                   // The failure is recorded and the call goes on to return an empty text, not
                   // none.
                   if (l.empty())
                       EchecSvc(o, QStringLiteral("Aucun document."), QStringLiteral("Aucun document pour l'établissement %1.").arg(a[0].Entier));
                   return TexteSvc(l.empty() ? QString() : CelluleSvc(l[0], 0));
               });
}

// {"paie": {"utilisateursWeb": [{"dossier", "salarie"}], "parametres": [{"cabinet", "communs",
// "dossiers", "calcul"}], "dossiers": [{"dossier", "arbogedCrm"}], "jetons": [..],
// "modeles": [{"niveau", "cle", "identifiant", "genre", "docnom", "fichier"}]}}
void SemerPaie(TServiceOxaClient& s, const QJsonObject& d)
{
    // A missing "paie" entry gives an empty object, whose lists are empty too, so the loops below
    // insert nothing. Seeding again replaces rows of the same key but does not remove those absent
    // from the JSON.
    const QJsonObject p = d.value(QStringLiteral("paie")).toObject();
    for (const QJsonValue& v : p.value(QStringLiteral("utilisateursWeb")).toArray())
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO paie_utilisateur_web(dossier, salarie) VALUES (?, ?)"),
                   {v[QStringLiteral("dossier")].toString(), v[QStringLiteral("salarie")].toString()});
    // The values must be JSON strings: toString does not convert numbers, so a firm written as 12
    // without quotes would not be stored under "12".
    for (const QJsonValue& v : p.value(QStringLiteral("parametres")).toArray())
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO paie_parametres(cabinet, communs, dossiers, calcul) VALUES (?, ?, ?, ?)"),
                   {v[QStringLiteral("cabinet")].toString(), v[QStringLiteral("communs")].toString(), v[QStringLiteral("dossiers")].toString(),
                    v[QStringLiteral("calcul")].toString()});
    for (const QJsonValue& v : p.value(QStringLiteral("dossiers")).toArray())
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO paie_dossier(dossier, arboged_crm) VALUES (?, ?)"),
                   {v[QStringLiteral("dossier")].toString(), v[QStringLiteral("arbogedCrm")].toString()});
    // Tokens are plain strings in the list, not objects like the other entries.
    for (const QJsonValue& v : p.value(QStringLiteral("jetons")).toArray())
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO paie_jeton(jeton) VALUES (?)"), {v.toString()});
    // The key has to be written as the methods build it, for example "D1/42" at the CONTRAT level.
    // Here the document name is given and not derived, and the file is not looked for.
    for (const QJsonValue& v : p.value(QStringLiteral("modeles")).toArray())
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO paie_modele(niveau, cle, identifiant, genre, docnom, fichier) VALUES (?, ?, ?, ?, ?, ?)"),
                   {v[QStringLiteral("niveau")].toString(), v[QStringLiteral("cle")].toString(), v[QStringLiteral("identifiant")].toString(),
                    v[QStringLiteral("genre")].toString(), v[QStringLiteral("docnom")].toString(), v[QStringLiteral("fichier")].toString()});
}

}   // namespace
}   // namespace oxasvc

// Hands over the name of the module, its table definitions and the two functions that declare and
// seed it. The primary keys are what INSERT OR REPLACE relies on. DocumentsPaie also reads
// ged_document and ged_critere, which are not created here and must exist by other means. With IF
// NOT EXISTS, a column changed here does not reach a database that already has the table.
TModuleOxaClient ModulePaieOxaClient()
{
    return {QStringLiteral("Paie"),
            {QStringLiteral("CREATE TABLE IF NOT EXISTS paie_utilisateur_web(dossier TEXT NOT NULL, salarie TEXT NOT NULL, PRIMARY KEY(dossier, salarie))"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS paie_parametres(cabinet TEXT PRIMARY KEY, communs TEXT, dossiers TEXT, calcul TEXT)"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS paie_dossier(dossier TEXT PRIMARY KEY, arboged_crm TEXT)"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS paie_jeton(jeton TEXT PRIMARY KEY)"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS paie_etablissement(etablissement INTEGER NOT NULL, plan INTEGER NOT NULL, chemin TEXT, "
                            "PRIMARY KEY(etablissement, plan))"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS paie_modele(niveau TEXT NOT NULL, cle TEXT NOT NULL, identifiant TEXT NOT NULL, "
                            "genre TEXT NOT NULL, docnom TEXT, fichier TEXT, PRIMARY KEY(niveau, cle, identifiant, genre))"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS paie_base_journal(dossier TEXT NOT NULL, periode TEXT, horodatage TEXT)")},
            oxasvc::EnregistrerPaie, oxasvc::SemerPaie};
}
