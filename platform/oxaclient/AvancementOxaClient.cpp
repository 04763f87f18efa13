// The progress service of the stand-in client service (namespace "Avancement"): per dossier,
// families of progress codes, codes, values per period and follow-up entries of the values. What
// AjouteCodeFamille, AjouteCode, AjouteValeur and AjouteDestinataire send is held on the service
// object for the chosen dossier and reaches the store only at Applique; removals are immediate.
#include "platform/oxaclient/OutilsServicesOxaClient.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace oxasvc {
namespace {

QString TexteAvc(const TObjetOxaClient& o, const char* Nom) { return ValeurSvc(o, Nom); }
// An absent property reads as 0. The lookup goes through find and adds no entry to Valeurs, whose
// content AjouteValeur tests to know whether Montant and NbRealise were written.
qint64 EntierAvc(const TObjetOxaClient& o, const char* Nom)
{
    const auto it = o.Valeurs.find(QLatin1String(Nom));
    return it == o.Valeurs.end() ? 0 : it->second.Entier;
}
bool BooleenAvc(const TObjetOxaClient& o, const char* Nom)
{
    const auto it = o.Valeurs.find(QLatin1String(Nom));
    return it != o.Valeurs.end() && it->second.Booleen;
}

// One pending sending, kept as a JSON text on the service object until Applique.
void EnAttenteAvc(TObjetOxaClient& Service, const QJsonObject& Envoi)
{
    // The list keeps the order of sending, which Applique follows. The text holds no dossier: it
    // is added when the text is applied, from the key the service has at that moment.
    Service.Chaines << QString::fromUtf8(QJsonDocument(Envoi).toJson(QJsonDocument::Compact));
}

// Guard shared by the sendings, the marking and the removals. It throws when the service is not
// connected or has no dossier, so the code after it can use o.Cle as the dossier in its SQL.
TObjetOxaClient& ServiceChoisiAvc(TObjetOxaClient& o)
{
    ExigerConnexionSvc(o);
    if (o.Cle.isEmpty())
        throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Aucun dossier choisi : SetCodeDossier doit précéder les envois."));
    return o;
}

// Turns one pending text into one row. The tag under "t", set by the Ajoute methods, picks the
// table; a text with another tag matches no branch and writes nothing. The primary keys decide
// what a row replaces: resending a code of the same dossier overwrites the earlier row whole and
// does not merge with it.
void AppliquerAvc(TServiceOxaClient& s, const QString& Dossier, const QJsonObject& e)
{
    const QString t = e[QStringLiteral("t")].toString();
    // A key missing from the JSON gives an invalid QVariant, and toLongLong on that gives 0. This
    // is why NbRealise is tested with contains first: without the test, a value sent with an
    // amount alone would be stored with a count of 0 instead of null.
    auto v = [&](const char* n) { return e[QLatin1String(n)].toVariant(); };
    if (t == QLatin1String("famille"))
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO avc_famille(dossier, code, libelle, type, soustype) VALUES (?, ?, ?, ?, ?)"),
                   {Dossier, v("Code"), v("Libelle"), v("Type").toLongLong(), v("SousType").toLongLong()});
    else if (t == QLatin1String("code"))
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO avc_code(dossier, codeprod, codefamille, libelle, description, nicobligatoire, "
                                  "journalobligatoire) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {Dossier, v("CodeProd"), v("CodeFamille"), v("Libelle"), v("Description"), qint64(v("NicObligatoire").toBool()),
                    qint64(v("JournalObligatoire").toBool())});
    else if (t == QLatin1String("valeur"))
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO avc_valeur(dossier, codeprod, aaaamm, nic, journal, dateprevue, daterealisation, "
                                  "montant, nbrealise) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {Dossier, v("CodeProd"), v("AAAAMM"), v("Nic"), v("Journal"), v("DatePrevue"), v("DateRealisation"),
                    e.contains(QStringLiteral("Montant")) ? v("Montant") : QVariant(),
                    e.contains(QStringLiteral("NbRealise")) ? QVariant(v("NbRealise").toLongLong()) : QVariant()});
    else if (t == QLatin1String("suivi"))
        s.Executer(QStringLiteral("INSERT OR REPLACE INTO avc_suivi(dossier, codeprod, aaaamm, typesuivi, idinfent, destinataire, etatsuivi, info) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {Dossier, v("CodeProd"), v("AAAAMM"), v("TypeSuivi").toLongLong(), v("idInfent"), v("Destinataire"),
                    v("EtatSuivi").toLongLong(), v("Info")});
}

// Expects the columns in the order of the SELECT in RecupererValeurNonSupprimeeAvecParcours: six
// texts at 0 to 5, the amount at 6, the count at 7.
TValeurNET ValeurAvc(TServiceOxaClient& s, const TServiceOxaClient::TLigneOxa& l)
{
    TObjetOxaClient& o = s.NouvelObjet(QStringLiteral("AvancementValeur"));
    const char* noms[] = {"CodeProd", "AAAAMM", "Nic", "Journal", "DatePrevue", "DateRealisation"};
    for (size_t i = 0; i < 6; ++i)
        o.Valeurs[QLatin1String(noms[i])] = TexteSvc(CelluleSvc(l, i));
    // A null amount is given out as 0, as is a null count, so the reader cannot tell a field that
    // was not sent from a zero. The amount is stored as text and becomes a Decimal from that text,
    // without passing through a binary floating point number.
    o.Valeurs[QStringLiteral("Montant")] = TValeurNET::Decimal(l[6].isNull() ? QStringLiteral("0") : l[6].toString());
    o.Valeurs[QStringLiteral("NbRealise")] = EntierSvc(l[7].toLongLong());
    return s.Reference(o);
}

// Common body of setAcs and setArs. The arguments are the identifier, the recipient, the new state
// and the information text. Neither code nor period is in the condition, so one call can mark
// several rows: an identifier followed for 202401 and 202402 gives an answer of 2.
TValeurNET MarquerSuiviAvc(TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a, int TypeSuivi)
{
    ServiceChoisiAvc(o);
    // Counted before the update with the same condition. The update changes only etatsuivi and
    // info, which the condition does not use, so the count is the number of rows marked; 0 means
    // that no entry matched.
    const auto n = s.Lire(QStringLiteral("SELECT COUNT(*) FROM avc_suivi WHERE dossier = ? AND idinfent = ? AND destinataire = ? AND typesuivi = ?"),
                          {o.Cle, ArgSvc(a, 0), ArgSvc(a, 1), qint64(TypeSuivi)});
    s.Executer(QStringLiteral("UPDATE avc_suivi SET etatsuivi = ?, info = ? WHERE dossier = ? AND idinfent = ? AND destinataire = ? AND typesuivi = ?"),
               {a[2].Entier, ArgSvc(a, 3), o.Cle, ArgSvc(a, 0), ArgSvc(a, 1), qint64(TypeSuivi)});
    return EntierSvc(n[0][0].toLongLong());
}

void EnregistrerAvancement(TServiceOxaClient& s)
{
    for (const char* c : {"KWEAvancement", "AvancementCodeFamille", "AvancementCode", "AvancementValeur", "KWEAvancementSuivi",
                          "KWEAvancementFiltre", "KWEAvancementFiltreSuivi"}) {
        s.AjouterClasse(QStringLiteral("Avancement"), QLatin1String(c));
        ConstructeurSvc(s, QLatin1String(c), "");
    }
    const QString A = QStringLiteral("KWEAvancement");
    DeclarerServiceCommunOxaClient(s, A);
    MethodeSvc(s, A, QStringLiteral("SetCodeDossier"), "S", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   // Pending texts carry no dossier, so those queued for the former one would
                   // otherwise be written under the new one at Applique. They are dropped before
                   // the choice is attempted, hence also when the choice fails.
                   o.Chaines.clear();
                   return ChoisirDossierSvc(s, o, ArgSvc(a, 0));
               });
    MethodeSvc(s, A, QStringLiteral("AjouteCodeFamille"), "O", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ServiceChoisiAvc(o);
                   const TObjetOxaClient& f = ObjetArgSvc(s, a, 0, "AvancementCodeFamille");
                   // Refused at sending, since the table would not stop it: an empty text
                   // satisfies NOT NULL.
                   if (TexteAvc(f, "Code").isEmpty())
                       throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Code de famille vide."));
                   // Integers go into the JSON as doubles, which hold whole numbers exactly up to
                   // 2 to the power 53, and come back through toLongLong in AppliquerAvc.
                   EnAttenteAvc(o, {{QStringLiteral("t"), QStringLiteral("famille")}, {QStringLiteral("Code"), TexteAvc(f, "Code")},
                                    {QStringLiteral("Libelle"), TexteAvc(f, "Libelle")}, {QStringLiteral("Type"), double(EntierAvc(f, "Type"))},
                                    {QStringLiteral("SousType"), double(EntierAvc(f, "SousType"))}});
                   return BoolSvc(true);
               });
    MethodeSvc(s, A, QStringLiteral("AjouteCode"), "O", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ServiceChoisiAvc(o);
                   const TObjetOxaClient& c = ObjetArgSvc(s, a, 0, "AvancementCode");
                   // CodeProd tells codes apart within a dossier. The family is not part of the
                   // key, so sending the same CodeProd with another CodeFamille moves the code to
                   // that family.
                   if (TexteAvc(c, "CodeProd").isEmpty())
                       throw EPontNET(EPontNET::TGenre::Distante, QStringLiteral("Code de production vide."));
                   QJsonObject e{{QStringLiteral("t"), QStringLiteral("code")}};
                   for (const char* n : {"CodeFamille", "CodeProd", "Libelle", "Description"})
                       e.insert(QLatin1String(n), TexteAvc(c, n));
                   e.insert(QStringLiteral("NicObligatoire"), BooleenAvc(c, "NicObligatoire"));
                   e.insert(QStringLiteral("JournalObligatoire"), BooleenAvc(c, "JournalObligatoire"));
                   EnAttenteAvc(o, e);
                   return BoolSvc(true);
               });
    MethodeSvc(s, A, QStringLiteral("AjouteValeur"), "O", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ServiceChoisiAvc(o);
                   const TObjetOxaClient& v = ObjetArgSvc(s, a, 0, "AvancementValeur");
                   // The period must be six characters long: "202403" is accepted, "2024-03" with
                   // seven and "20243" with five are refused. SupprimerValeurs compares periods as
                   // text, and the fixed width makes that order agree with time: "202312" sorts
                   // before "202401".
                   if (TexteAvc(v, "CodeProd").isEmpty() || TexteAvc(v, "AAAAMM").size() != 6)
                       throw EPontNET(EPontNET::TGenre::Distante,
                                      QStringLiteral("Valeur refusée : code \"%1\", période \"%2\".").arg(TexteAvc(v, "CodeProd"), TexteAvc(v, "AAAAMM")));
                   QJsonObject e{{QStringLiteral("t"), QStringLiteral("valeur")}};
                   for (const char* n : {"CodeProd", "AAAAMM", "Nic", "Journal", "DatePrevue", "DateRealisation"})
                       e.insert(QLatin1String(n), TexteAvc(v, n));
                   // Only what was written is sent: an amount or a count.
                   if (v.Valeurs.count(QStringLiteral("Montant")))
                       e.insert(QStringLiteral("Montant"), TexteAvc(v, "Montant"));
                   if (v.Valeurs.count(QStringLiteral("NbRealise")))
                       e.insert(QStringLiteral("NbRealise"), double(EntierAvc(v, "NbRealise")));
                   EnAttenteAvc(o, e);
                   return EntierSvc(1);
               });
    MethodeSvc(s, A, QStringLiteral("AjouteDestinataire"), "OO", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ServiceChoisiAvc(o);
                   const TObjetOxaClient& v = ObjetArgSvc(s, a, 0, "AvancementValeur");
                   // The entry takes its code and period from the value and the rest from this
                   // object. Nic and Journal are not carried over, so values of the same code and
                   // period that differ by those two share their follow-up entries.
                   const TObjetOxaClient& su = ObjetArgSvc(s, a, 1, "KWEAvancementSuivi");
                   EnAttenteAvc(o, {{QStringLiteral("t"), QStringLiteral("suivi")}, {QStringLiteral("CodeProd"), TexteAvc(v, "CodeProd")},
                                    {QStringLiteral("AAAAMM"), TexteAvc(v, "AAAAMM")}, {QStringLiteral("TypeSuivi"), double(EntierAvc(su, "TypeSuivi"))},
                                    {QStringLiteral("idInfent"), TexteAvc(su, "idInfent")}, {QStringLiteral("Destinataire"), TexteAvc(su, "Destinataire")},
                                    {QStringLiteral("EtatSuivi"), double(EntierAvc(su, "EtatSuivi"))}, {QStringLiteral("Info"), TexteAvc(su, "Info")}});
                   return BoolSvc(true);
               });
    MethodeSvc(s, A, QStringLiteral("Applique"), "", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET&) {
                   // Tests for a connection and a dossier as ServiceChoisiAvc does, but answers
                   // false with a message instead of throwing. The pending texts stay in place.
                   if (!ConnecteSvc(o) || o.Cle.isEmpty()) {
                       EchecSvc(o, QStringLiteral("Aucun dossier choisi."), QStringLiteral("SetCodeDossier doit précéder Applique."));
                       return BoolSvc(false);
                   }
                   // Applied in the order of sending, so when two texts have the same key the
                   // later one wins: amounts 10 then 20 for one value leave 20.
                   for (const QString& e : o.Chaines)
                       AppliquerAvc(s, o.Cle, QJsonDocument::fromJson(e.toUtf8()).object());
                   // Cleared only once the loop has finished. An exception in the middle keeps the
                   // complete list, and applying it again rewrites the same rows, as the inserts
                   // replace by key.
                   o.Chaines.clear();
                   return BoolSvc(true);
               });
    // The last argument is the typesuivi to mark: 1 here, 2 for setArs.
    MethodeSvc(s, A, QStringLiteral("setAcs"), "SSIS", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) { return MarquerSuiviAvc(s, o, a, 1); });
    MethodeSvc(s, A, QStringLiteral("setArs"), "SSIS", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) { return MarquerSuiviAvc(s, o, a, 2); });
    MethodeSvc(s, A, QStringLiteral("supprimeDestinataire"), "O", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ServiceChoisiAvc(o);
                   const TObjetOxaClient& f = ObjetArgSvc(s, a, 0, "KWEAvancementFiltreSuivi");
                   // The type is bound twice, once to test for 0, which switches the criterion
                   // off, and once to compare. With TypeSuivi 0 the entries of types 1 and 2 both
                   // go; with 2, only those of type 2. Identifier and recipient must match in
                   // either case.
                   const QVariantList p{o.Cle, TexteAvc(f, "idInfent"), TexteAvc(f, "Destinataire"), EntierAvc(f, "TypeSuivi"), EntierAvc(f, "TypeSuivi")};
                   const QString ou = QStringLiteral("WHERE dossier = ? AND idinfent = ? AND destinataire = ? AND (? = 0 OR typesuivi = ?)");
                   // The count has to come before the delete, which leaves nothing to count.
                   // Sharing the condition and its parameters keeps the two statements on the same
                   // rows.
                   const auto n = s.Lire(QStringLiteral("SELECT COUNT(*) FROM avc_suivi ") + ou, p);
                   s.Executer(QStringLiteral("DELETE FROM avc_suivi ") + ou, p);
                   return EntierSvc(n[0][0].toLongLong());
               });
    MethodeSvc(s, A, QStringLiteral("SupprimerValeur"), "O", QStringLiteral("B"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ServiceChoisiAvc(o);
                   const TObjetOxaClient& v = ObjetArgSvc(s, a, 0, "AvancementValeur");
                   // An empty period widens the removal to every period of the code. Nic and
                   // Journal are not looked at, so values of one period that differ only by them
                   // go together.
                   const QVariantList p{o.Cle, TexteAvc(v, "CodeProd"), TexteAvc(v, "AAAAMM"), TexteAvc(v, "AAAAMM")};
                   const QString ou = QStringLiteral("WHERE dossier = ? AND codeprod = ? AND (? = '' OR aaaamm = ?)");
                   // Both tables have the three columns the condition names, so it serves for
                   // both. The answer is true even when nothing matched.
                   s.Executer(QStringLiteral("DELETE FROM avc_suivi ") + ou, p);
                   s.Executer(QStringLiteral("DELETE FROM avc_valeur ") + ou, p);
                   return BoolSvc(true);
               });
    MethodeSvc(s, A, QStringLiteral("SupprimerCode"), "O", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ServiceChoisiAvc(o);
                   const TObjetOxaClient& c = ObjetArgSvc(s, a, 0, "AvancementCode");
                   // The family must match as well as the code: a right code with a wrong family
                   // removes nothing and answers 0. Dossier and codeprod form the key, so the
                   // answer cannot exceed 1.
                   const QVariantList p{o.Cle, TexteAvc(c, "CodeProd"), TexteAvc(c, "CodeFamille")};
                   const auto n = s.Lire(QStringLiteral("SELECT COUNT(*) FROM avc_code WHERE dossier = ? AND codeprod = ? AND codefamille = ?"), p);
                   s.Executer(QStringLiteral("DELETE FROM avc_code WHERE dossier = ? AND codeprod = ? AND codefamille = ?"), p);
                   return EntierSvc(n[0][0].toLongLong());
               });
    MethodeSvc(s, A, QStringLiteral("SupprimerCodeFamille"), "O", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ServiceChoisiAvc(o);
                   const TObjetOxaClient& f = ObjetArgSvc(s, a, 0, "AvancementCodeFamille");
                   const QVariantList p{o.Cle, TexteAvc(f, "Code")};
                   const auto n = s.Lire(QStringLiteral("SELECT COUNT(*) FROM avc_famille WHERE dossier = ? AND code = ?"), p);
                   s.Executer(QStringLiteral("DELETE FROM avc_famille WHERE dossier = ? AND code = ?"), p);
                   return EntierSvc(n[0][0].toLongLong());
               });
    MethodeSvc(s, A, QStringLiteral("SupprimerValeurs"), "O", QStringLiteral("I"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ServiceChoisiAvc(o);
                   const TObjetOxaClient& f = ObjetArgSvc(s, a, 0, "KWEAvancementFiltre");
                   const QString famille = TexteAvc(f, "CodeFamille"), code = TexteAvc(f, "CodeProd");
                   const QString debut = TexteAvc(f, "Debut"), fin = TexteAvc(f, "Fin");
                   // Each criterion but the dossier is bound twice, once to test for empty and
                   // once to compare, so this order must follow the condition. An empty criterion
                   // is ignored, and a filter with all four empty removes all the values of the
                   // dossier.
                   const QVariantList p{o.Cle, code, code, famille, famille, debut, debut, fin, fin};
                   // avc_valeur has no family column, so the family is found through avc_code;
                   // values whose code was already removed by SupprimerCode no longer answer to a
                   // family filter. The bounds are inclusive: Debut "202401" with Fin "202403"
                   // takes three months.
                   const QString ou = QStringLiteral("WHERE dossier = ? AND (? = '' OR codeprod = ?) AND (? = '' OR codeprod IN "
                                                     "(SELECT c.codeprod FROM avc_code c WHERE c.dossier = avc_valeur.dossier AND c.codefamille = ?)) "
                                                     "AND (? = '' OR aaaamm >= ?) AND (? = '' OR aaaamm <= ?)");
                   const auto n = s.Lire(QStringLiteral("SELECT COUNT(*) FROM avc_valeur ") + ou, p);
                   s.Executer(QStringLiteral("DELETE FROM avc_valeur ") + ou, p);
                   return EntierSvc(n[0][0].toLongLong());
               });
    MethodeSvc(s, A, QStringLiteral("RecupererValeurNonSupprimeeAvecParcours"), "I", QStringLiteral("@AvancementValeur"),
               [](TServiceOxaClient& s, TObjetOxaClient& o, const TArgumentsNET& a) {
                   ExigerConnexionSvc(o);
                   // The caller gives a position counted from 0 and gets nothing past the end.
                   // Each call runs the query again, so the sort is what gives positions a
                   // meaning, and removing a value during a walk moves the later ones down by one.
                   const auto l = s.Lire(QStringLiteral("SELECT codeprod, aaaamm, nic, journal, dateprevue, daterealisation, montant, nbrealise "
                                                        "FROM avc_valeur WHERE dossier = ? ORDER BY codeprod, aaaamm LIMIT 1 OFFSET ?"),
                                         {o.Cle, a[0].Entier});
                   // SQLite treats a negative OFFSET as 0, so without this test position -1 would
                   // give the first value instead of nothing.
                   return a[0].Entier < 0 || l.empty() ? RienSvc() : ValeurAvc(s, l[0]);
               });

    // These names are also the keys the methods above look up in Valeurs, so the spellings must
    // agree: an integer or boolean sought under a misspelt key reads as 0 or false, with no error.
    ProprietesSvc(s, QStringLiteral("AvancementCodeFamille"), QStringLiteral("S"), "Code Libelle", true);
    ProprietesSvc(s, QStringLiteral("AvancementCodeFamille"), QStringLiteral("I"), "SousType Type", true);
    ProprietesSvc(s, QStringLiteral("AvancementCode"), QStringLiteral("S"), "CodeFamille CodeProd Description Libelle", true);
    ProprietesSvc(s, QStringLiteral("AvancementCode"), QStringLiteral("B"), "JournalObligatoire NicObligatoire", true);
    ProprietesSvc(s, QStringLiteral("AvancementValeur"), QStringLiteral("S"), "AAAAMM CodeProd DatePrevue DateRealisation Journal Nic", true);
    ProprietesSvc(s, QStringLiteral("AvancementValeur"), QStringLiteral("M"), "Montant", true);
    ProprietesSvc(s, QStringLiteral("AvancementValeur"), QStringLiteral("I"), "NbRealise", true);
    ProprietesSvc(s, QStringLiteral("KWEAvancementSuivi"), QStringLiteral("S"), "Destinataire idInfent Info", true);
    ProprietesSvc(s, QStringLiteral("KWEAvancementSuivi"), QStringLiteral("I"), "EtatSuivi TypeSuivi", true);
    ProprietesSvc(s, QStringLiteral("KWEAvancementFiltre"), QStringLiteral("S"), "CodeFamille CodeProd Debut Fin", true);
    ProprietesSvc(s, QStringLiteral("KWEAvancementFiltreSuivi"), QStringLiteral("S"), "Destinataire idInfent Nic", true);
    ProprietesSvc(s, QStringLiteral("KWEAvancementFiltreSuivi"), QStringLiteral("I"), "EtatSuivi TypeSuivi", true);
}

}   // namespace
}   // namespace oxasvc

// The primary keys below are what INSERT OR REPLACE works on. A value is told apart by dossier,
// code, period, nic and journal. A follow-up entry leaves the recipient out of its key, so sending
// another recipient for the same code, period, type and identifier replaces the first.
TModuleOxaClient ModuleAvancementOxaClient()
{
    // IF NOT EXISTS leaves a table already in the store as it is, so a column added here does not
    // appear in an existing store.
    return {QStringLiteral("Avancement"),
            {QStringLiteral("CREATE TABLE IF NOT EXISTS avc_famille(dossier TEXT NOT NULL, code TEXT NOT NULL, libelle TEXT, type INTEGER, "
                            "soustype INTEGER, PRIMARY KEY(dossier, code))"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS avc_code(dossier TEXT NOT NULL, codeprod TEXT NOT NULL, codefamille TEXT, libelle TEXT, "
                            "description TEXT, nicobligatoire INTEGER, journalobligatoire INTEGER, PRIMARY KEY(dossier, codeprod))"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS avc_valeur(dossier TEXT NOT NULL, codeprod TEXT NOT NULL, aaaamm TEXT NOT NULL, nic TEXT, "
                            "journal TEXT, dateprevue TEXT, daterealisation TEXT, montant TEXT, nbrealise INTEGER, "
                            "PRIMARY KEY(dossier, codeprod, aaaamm, nic, journal))"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS avc_suivi(dossier TEXT NOT NULL, codeprod TEXT NOT NULL, aaaamm TEXT NOT NULL, "
                            "typesuivi INTEGER NOT NULL, idinfent TEXT, destinataire TEXT, etatsuivi INTEGER, info TEXT, "
                            "PRIMARY KEY(dossier, codeprod, aaaamm, typesuivi, idinfent))")},
            oxasvc::EnregistrerAvancement, {}};
}
