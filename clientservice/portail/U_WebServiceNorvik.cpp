/*
 * Talks to the portal's web API through one TWebPostService per object: signing in, then listing,
 * fetching, sending, reserving, transferring and deleting documents. The constructor works out
 * server, port and scheme; a call then goes through Preparer, which resets the request and refuses
 * plain HTTP except to the local machine, and through Envoyer or EnvoyerRegle400, which run it
 * under a time limit. File, form fields and body are set between those two steps, since Preparer
 * clears them. FStatus, FStatusTexte and FRetourValeur carry the outcome from the request to the
 * caller and are reused by later calls.
 */
#include "clientservice/portail/U_WebServiceNorvik.h"

#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWEType.h"
#include "core/U_WebPostService_Encodage.h"
#include "platform/rtl/FichierSur.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace carvel {

namespace {

const QString VersionApiNorvik = QStringLiteral("v1");

// The mask has a fixed length, so the log shows whether there is a UUID but not how long it is.
QString MasquerUuidNorvik(const QString& uuid)
{
    return uuid.isEmpty() ? QString() : QStringLiteral("********");
}

bool EstBoucleLocaleNorvik(const QString& hote)
{
    const QString h = hote.toLower();
    return h == QLatin1String("127.0.0.1") || h == QLatin1String("localhost") || h == QLatin1String("[::1]")
           || h == QLatin1String("::1");
}

QJsonDocument LireJSONNorvik(const QString& texte)
{
    QJsonParseError erreur{};
    const QJsonDocument doc = QJsonDocument::fromJson(texte.toUtf8(), &erreur);
    if (erreur.error != QJsonParseError::NoError)
        throw EConvertError(QStringLiteral("Réponse JSON du portail illisible : %1").arg(erreur.errorString()));
    return doc;
}

QJsonObject ObjetJSONNorvik(const QString& texte)
{
    const QJsonDocument doc = LireJSONNorvik(texte);
    if (!doc.isObject())
        throw EInvalidCast(QStringLiteral("Transtypage incorrect"));
    return doc.object();
}

// Separates an absent member, which raises, from one that is present but null: the latter comes
// back and reads as an empty string or object at the callers.
QJsonValue MembreJSONNorvik(const QJsonObject& objet, const QString& nom)
{
    if (!objet.contains(nom))
        throw EConvertError(QStringLiteral("Membre JSON \"%1\" absent").arg(nom));
    return objet.value(nom);
}

// The decimal value of the leading digits (blanks and a sign allowed before them); 0 when none.
qint64 EntierDebutNorvik(const QString& texte)
{
    int i = 0;
    while (i < texte.size() && texte[i].isSpace())
        ++i;
    bool negatif = false;
    if (i < texte.size() && (texte[i] == QLatin1Char('-') || texte[i] == QLatin1Char('+'))) {
        negatif = texte[i] == QLatin1Char('-');
        ++i;
    }
    qint64 valeur = 0;
    for (; i < texte.size() && texte[i] >= QLatin1Char('0') && texte[i] <= QLatin1Char('9'); ++i) {
        // Stops before another digit could overflow qint64. The digits read so far are kept, and
        // their value is already far beyond the int range, so TransfertDocumentEnGed still turns
        // it into 0.
        if (valeur > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        valeur = valeur * 10 + (texte[i].unicode() - '0');
    }
    return negatif ? -valeur : valeur;
}

}   // namespace

// ---- TWebServiceNorvik ----

TWebServiceNorvik::TWebServiceNorvik(const QString& AdresseUrl) : WebPost(std::make_unique<TWebPostService>())
{
    FCNX = KWEParametre::Lire(QStringLiteral("/CNX="), QLatin1Char('='), QLatin1Char(' '));
    FUUID = KWEParametre::Lire(QStringLiteral("/UUID="), QLatin1Char('='), QLatin1Char(' ')).trimmed();
    KWELog::Ecrire(QStringLiteral("WebServiceNorvik UUID=") + MasquerUuidNorvik(FUUID));
    QString entete = QStringLiteral("Content-Type: application/json; Accept-Charset=ISO8859-1");
    if (!FUUID.isEmpty())
        entete += QStringLiteral("\r\nUUID: ") + FUUID;
    WebPost->SetHeader(entete);

    // Lower case lets the searches below match however the address was typed. What starts at
    // "/norvik/" is then dropped, because Chemin builds the path of each request itself.
    QString adresse = AdresseUrl.trimmed().toLower();
    const qsizetype norvik = adresse.indexOf(QLatin1String("/norvik/"));
    if (norvik >= 0)
        adresse = adresse.left(norvik);
    KWELog::Ecrire(QStringLiteral("WebServiceNorvik"), QStringLiteral("Url Norvik=\"%1\"").arg(adresse));
    if (adresse.contains(QLatin1String("https://"))) {
        adresse.remove(QLatin1String("https://"));
        WebPost->SetModeHttps(true);
    } else {
        adresse.remove(QLatin1String("http://"));
    }
    QString hote = adresse;
    const qsizetype deuxPoints = adresse.indexOf(QLatin1Char(':'));
    if (deuxPoints >= 0) {
        hote = adresse.left(deuxPoints);
        // For "portail:8443/x" the host is "portail" and the port 8443, as section drops what
        // follows the slash. An empty or non-numeric port becomes 0, which Preparer takes as the
        // default port of the scheme.
        const QString port = adresse.mid(deuxPoints + 1).section(QLatin1Char('/'), 0, 0);
        bool ok = false;
        const int n = port.toInt(&ok);
        FPort = (!port.isEmpty() && ok) ? n : 0;
    } else {
        FPort = WebPost->ModeHttps() ? 443 : 80;
    }
    FServeur = hote.section(QLatin1Char('/'), 0, 0);
    WebPost->SetPort(FPort);
    FLog = KWELog::EstActive();
    if (FLog)
        WebPost->SetUrlParams(QStringLiteral("?LOG=1"));
    KWELog::Ecrire(QStringLiteral("WebServiceNorvik"),
                   QStringLiteral("server=\"%1\", port=%2").arg(FServeur).arg(FPort));
}

TWebServiceNorvik::~TWebServiceNorvik() = default;

qint64 TWebServiceNorvik::MillisecondesDepuis1970(TDateTime Valeur)
{
    return qint64(std::llround((Valeur - 25569.0) * 86400000.0));
}

QString TWebServiceNorvik::DateJSON(TDateTime Valeur)
{
    return QStringLiteral("/Date(%1)/").arg(MillisecondesDepuis1970(Valeur));
}

// The status alone is not enough to parse an answer: a 200 may carry an empty body or plain text.
// Callers treat false as "no result", not as an error to raise.
bool TWebServiceNorvik::EstReponseJSON(const QString& Status, const QString& Reponse)
{
    return Status == QLatin1String("200") && !KWEChaine::EstJSONVide(Reponse) && KWEChaine::EstDebutJSON(Reponse);
}

// The result keeps its surrounding quotes, so callers insert it into a body as is: the name a"b
// comes out as "a\"b".
QString TWebServiceNorvik::ChaineJSON(const QString& Texte)
{
    // The serialiser writes arrays only: "[\"...\"]" without its brackets.
    const QByteArray tableau = QJsonDocument(QJsonArray{Texte}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(tableau.mid(1, tableau.size() - 2));
}

// Example: attachment; filename="a.pdf"; size=3 gives a.pdf: the marker and what precedes it go,
// then what follows the semicolon, then the quotes. Without a marker, the text up to the first
// semicolon comes back. The name is not cleaned here; NomFichierSur is what makes it fit for a
// folder.
QString TWebServiceNorvik::NomFichierContentDisposition(const QString& Valeur, bool Ged)
{
    QString nom = Valeur;
    const QString marque = Ged ? QStringLiteral("filename=") : QStringLiteral("=");
    const qsizetype position = nom.indexOf(marque);
    if (position >= 0)
        nom = nom.mid(position + marque.size());
    const qsizetype pointVirgule = nom.indexOf(QLatin1Char(';'));
    if (pointVirgule >= 0)
        nom = nom.left(pointVirgule);
    nom.remove(QLatin1Char('"'));
    return nom;
}

// Keeps only the last path segment, with backslashes counted as separators too: "..\x\a?b.pdf"
// gives "ab.pdf". A name of dots alone, such as "..", ends up empty and becomes "document".
QString TWebServiceNorvik::NomFichierSur(const QString& Nom)
{
    QString nom = Nom;
    nom.replace(QLatin1Char('\\'), QLatin1Char('/'));
    nom = nom.section(QLatin1Char('/'), -1);
    QString resultat;
    for (QChar c : nom)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F && !QStringLiteral("<>:\"|?*").contains(c))
            resultat += c;
    resultat = resultat.trimmed();
    while (resultat.startsWith(QLatin1Char('.')))
        resultat.remove(0, 1);
    return resultat.isEmpty() ? QStringLiteral("document") : resultat;
}

QString TWebServiceNorvik::EnregistrerTelechargement(const QString& Dossier, const QString& Prefixe,
                                                     const QString& Nom, const QByteArray& Donnees, bool GarderExistant)
{
    // The name is cleaned alone first: with "P-" joined to "dir/a.pdf", a single pass would keep
    // only "a.pdf" and lose the prefix. The second pass covers the prefix itself.
    const QString nom = NomFichierSur(Prefixe + NomFichierSur(Nom));
    QString chemin = QDir(Dossier).filePath(nom);
    if (GarderExistant) {
        // A file (or anything) of that name stays: "name (2).ext", "name (3).ext"... is taken.
        const QFileInfo f(nom);
        // Only the last suffix counts as the extension: "a.tar.gz" becomes "a.tar (2).gz". A name
        // without a suffix gets the number at its end.
        const QString base = f.completeBaseName().isEmpty() ? nom : f.completeBaseName();
        const QString extension = f.completeBaseName().isEmpty() || f.suffix().isEmpty() ? QString() : QLatin1Char('.') + f.suffix();
        // exists() follows links and is false for one whose target is gone, so isSymLink() is
        // needed to see that name as taken.
        for (int n = 2; QFileInfo(chemin).exists() || QFileInfo(chemin).isSymLink(); ++n)
            chemin = QDir(Dossier).filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extension));
    }
    // Through the saving routine: never written through a link at the name, never a partial file.
    int erreur = 0;
    if (!TFichierSur::Enregistrer(chemin, Donnees, erreur))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(chemin, TFichierSur::Cause(erreur)));
    return chemin;
}

// For FCNX "a b" the path starts with "a%20b/api/v1/". Only FCNX is encoded here, so a caller that
// puts free text into Ressource must encode it first, as EnvoyerDocumentCarvelDansGed does.
QString TWebServiceNorvik::Chemin(const QString& Ressource) const
{
    return QString::fromLatin1(QUrl::toPercentEncoding(FCNX)) + QLatin1Char('/') + QStringLiteral("api/")
           + VersionApiNorvik + QLatin1Char('/') + Ressource;
}

// Comes before the other settings of a request: it wipes the body, form fields and file left by
// the previous one, so any of these set earlier would be lost. Plain HTTP to a server other than
// the local machine raises here, before anything is sent.
void TWebServiceNorvik::Preparer(TMethode Methode, const QString& Action)
{
    if (!WebPost->ModeHttps() && !EstBoucleLocaleNorvik(FServeur))
        throw EWebPostService(
            QStringLiteral("Le portail \"%1\" doit être joint en HTTPS !").arg(FServeur));
    // The port is written only when it differs from the scheme's own: over HTTPS, 443 gives
    // "portail" and 8443 gives "portail:8443".
    const bool portDefaut = FPort == 0 || FPort == (WebPost->ModeHttps() ? 443 : 80);
    WebPost->SetServer(portDefaut ? FServeur : FServeur + QLatin1Char(':') + QString::number(FPort));
    WebPost->SetMethode(Methode);
    WebPost->SetBody(QString());
    WebPost->Items().Clear();
    WebPost->SetCheminFichier(QString());
    // An action that already has a query cannot take a second "?":
    // "panieres/types/3?reservation=Tous" gets "&LOG=1" at its end, while a plain path gets
    // "?LOG=1" through SetUrlParams.
    if (FLog && Action.contains(QLatin1Char('?'))) {
        WebPost->SetAction(Action + QStringLiteral("&LOG=1"));
        WebPost->SetUrlParams(QString());
    } else {
        WebPost->SetAction(Action);
        WebPost->SetUrlParams(FLog ? QStringLiteral("?LOG=1") : QString());
    }
}

namespace {
int& DelaiReponseNorvik()
{
    static int delai = TWebServiceNorvik::KDelaiReponseMaxMs;
    return delai;
}
}   // namespace

int TWebServiceNorvik::DelaiReponseMs() { return DelaiReponseNorvik(); }

// The delay is shared by all instances. Zero or a negative value restores the maximum and a larger
// one is cut down to it, so a wait without limit cannot be asked for.
void TWebServiceNorvik::DefinirDelaiReponse(int Ms)
{
    DelaiReponseNorvik() = Ms <= 0 ? KDelaiReponseMaxMs : std::min(Ms, KDelaiReponseMaxMs);
}

void TWebServiceNorvik::ExecuterRequete(TWebPostService& Service)
{
    // A portal that accepts and never answers does not hold the caller for ever.
    const int delai = DelaiReponseMs();
    Service.SetTimeOut(delai);
    Service.SetTimeOutConnect(true);
    QElapsedTimer duree;
    duree.start();
    try {
        Service.Execute();
    } catch (const EWebPostConnexion&) {
        // A failure well before the limit is a connection error of its own and goes on unchanged.
        // One within 50 ms of the limit, or later, is reported as a portal that does not answer;
        // the seconds are rounded up, 1500 ms giving 2.
        if (duree.elapsed() + 50 < delai)
            throw;
        throw EWebPostConnexion(QStringLiteral("Le portail ne répond pas : aucune réponse en %1 secondes !").arg((delai + 999) / 1000));
    }
}

void TWebServiceNorvik::Envoyer()
{
    ExecuterRequete(*WebPost);
}

// Like Envoyer, but a 400 answer returns normally, for requests whose caller reads the refusal
// from the status. Other failures are rethrown as they came.
void TWebServiceNorvik::EnvoyerRegle400()
{
    try {
        ExecuterRequete(*WebPost);
    } catch (const EWebPostService&) {
        // PostErreur tells that this request got an answer: its status, not an older one.
        if (!(WebPost->PostErreur() && WebPost->StatusCode() == QLatin1String("400")))
            throw;
    }
}

QString TWebServiceNorvik::ReponseReparee() const
{
    return UTF8::Decoder(WebPost->PostResult());
}

// Signs in, then moves the session to DossierEnCours when the portal opened it on another folder.
// Returns the session's UUID, or an empty string when the first answer is not a 200 with JSON or
// the folder change fails. Exceptions from sending the first request reach the caller; service and
// connection errors from sending the second are absorbed.
QString TWebServiceNorvik::Authentification(const QString& Identifiant, const QString& MotDePasse,
                                            const QString& DossierEnCours)
{
    KWELog::Ecrire(QStringLiteral("API Norvik : post/authentification"));
    if (FCNX.isEmpty())
        FCNX = QStringLiteral("cnx");
    Preparer(TMethode::POST, Chemin(QStringLiteral("authentification")));
    WebPost->SetBody(QStringLiteral("{\"Identifiant\":") + ChaineJSON(Identifiant) + QStringLiteral(",\"MotDePasse\":")
                     + ChaineJSON(MotDePasse) + QLatin1Char('}'));
    Envoyer();
    FRetourValeur = ReponseReparee();
    FStatus = WebPost->StatusCode();
    FStatusTexte = WebPost->StatusTexte();
    FDossierSession.clear();
    if (EstReponseJSON(FStatus, FRetourValeur)) {
        const QJsonObject reponse = ObjetJSONNorvik(FRetourValeur);
        FUUID = MembreJSONNorvik(reponse, QStringLiteral("UUID")).toString();
        const QJsonObject variables = MembreJSONNorvik(reponse, QStringLiteral("VariablesSession")).toObject();
        FDossierSession = MembreJSONNorvik(variables, QStringLiteral("DOSSCOMPTA")).toString();
    } else {
        FUUID.clear();
    }
    if (!FUUID.isEmpty() && FDossierSession != DossierEnCours) {
        KWELog::Ecrire(QStringLiteral("API Norvik : post/sessions"));
        Preparer(TMethode::POST, Chemin(QStringLiteral("sessions/dossier")));
        WebPost->SetHeader(QStringLiteral("Content-Type: application/json;\r\nAccept-Encoding: gzip\r\nUUID: %1\r\nCNX: %2")
                               .arg(FUUID, FCNX));
        WebPost->SetBody(ChaineJSON(DossierEnCours));
        try {
            Envoyer();
        } catch (const EWebPostService&) {
            // A 400 keeps the UUID of the first step, and FStatus and FRetourValeur still describe
            // the sign-in answer.
            if (WebPost->PostErreur() && WebPost->StatusCode() == QLatin1String("400"))
                return FUUID;
            FUUID.clear();
        } catch (const EWebPostConnexion&) {
            FUUID.clear();
        }
        if (!FUUID.isEmpty()) {
            FRetourValeur = ReponseReparee();
            FStatus = WebPost->StatusCode();
            FStatusTexte = WebPost->StatusTexte();
            // The change of folder answers with a UUID of its own, which replaces the first; an
            // answer that is not JSON leaves the first in place.
            if (EstReponseJSON(FStatus, FRetourValeur))
                FUUID = MembreJSONNorvik(ObjetJSONNorvik(FRetourValeur), QStringLiteral("UUID")).toString();
        }
    }
    return FUUID;
}

// Collects the file in Flux and returns its name from the Content-Disposition header. A 400 does
// not raise, so FStatus has to be looked at before Flux is used. DocID serves only the log, as
// CheminApi already contains it.
QString TWebServiceNorvik::TelechargerFichier(const QString& CheminApi, qint64 DocID, QIODevice& Flux, bool Ged)
{
    KWELog::Ecrire(QStringLiteral("DownloadDocument: %1").arg(DocID));
    FRetourValeur.clear();
    FStatus.clear();
    Preparer(TMethode::GET, Chemin(CheminApi));
    WebPost->SetMemoryStreamFichier(&Flux);
    try {
        EnvoyerRegle400();
    } catch (...) {
        // Flux belongs to the caller and WebPost outlives this call: the pointer is withdrawn on
        // both ways out, so a later request cannot write to a stream that is gone.
        WebPost->SetMemoryStreamFichier(nullptr);
        throw;
    }
    WebPost->SetMemoryStreamFichier(nullptr);
    FStatus = WebPost->StatusCode();
    FStatusTexte = WebPost->StatusTexte();
    return NomFichierContentDisposition(WebPost->ContentDisposition(), Ged);
}

// ---- TWebServiceCarvel ----

QString TWebServiceCarvel::AdressePaniere() const
{
    QString adresse = WebPost->ModeHttps() ? QStringLiteral("https://") : QStringLiteral("http://");
    adresse += Server();
    if (Port() != 0)
        adresse += QLatin1Char(':') + QString::number(Port());
    adresse += QStringLiteral("/Norvik?CMD=PANIEREWEB&CNX=%1&UUID=%2")
                   .arg(QString::fromLatin1(QUrl::toPercentEncoding(CNX())),
                        QString::fromLatin1(QUrl::toPercentEncoding(UUID())));
    return adresse;
}

void TWebServiceCarvel::OuvrirCarvel()
{
    const QString adresse = AdressePaniere();
    // The address carries the UUID, so only a masked copy is logged. The replacement looks for the
    // encoded UUID, because that is the form the address contains.
    QString trace = adresse;
    if (!UUID().isEmpty())
        trace.replace(QString::fromLatin1(QUrl::toPercentEncoding(UUID())), MasquerUuidNorvik(UUID()));
    KWELog::Ecrire(QStringLiteral("OuvrirCarvel: %1").arg(trace));
    QDesktopServices::openUrl(QUrl(adresse));
}

// The list is emptied before the request, so an exception or an answer that is not JSON leaves no
// types from an earlier call.
void TWebServiceCarvel::GetTypesDocuments(TListeTypeDocument& ListeTypeDocument)
{
    KWELog::Ecrire(QStringLiteral("GetTypesDocuments"));
    ListeTypeDocument.Clear();
    FRetourValeur.clear();
    FStatus.clear();
    Preparer(TMethode::GET, Chemin(QStringLiteral("panieres/types")));
    Envoyer();
    FStatus = WebPost->StatusCode();
    FStatusTexte = WebPost->StatusTexte();
    FRetourValeur = ReponseReparee();
    if (EstReponseJSON(FStatus, FRetourValeur))
        ListeTypeDocument.LoadFromJSon(FRetourValeur);
}

void TWebServiceCarvel::GetDocuments(int IdId, TFiltreDocumentReserve Filtre, TListeDocument& ListeDocument)
{
    KWELog::Ecrire(QStringLiteral("GetDocuments: %1").arg(IdId));
    ListeDocument.Clear();
    FRetourValeur.clear();
    FStatus.clear();
    QString filtre = QStringLiteral("Tous");
    if (Filtre == TFiltreDocumentReserve::fdrReserve)
        filtre = QStringLiteral("Reserves");
    else if (Filtre == TFiltreDocumentReserve::fdrNonReserve)
        filtre = QStringLiteral("NonReserves");
    Preparer(TMethode::GET, Chemin(QStringLiteral("panieres/types/%1?reservation=%2").arg(IdId).arg(filtre)));
    Envoyer();
    FStatus = WebPost->StatusCode();
    FStatusTexte = WebPost->StatusTexte();
    FRetourValeur = ReponseReparee();
    if (EstReponseJSON(FStatus, FRetourValeur))
        ListeDocument.LoadFromJSon(FRetourValeur);
}

// Gives nullptr when the answer is not a 200 with JSON; a JSON array in place of an object raises
// EInvalidCast.
std::unique_ptr<TDocument> TWebServiceCarvel::GetDocument(int DocId)
{
    KWELog::Ecrire(QStringLiteral("GetDocument: %1").arg(DocId));
    FRetourValeur.clear();
    FStatus.clear();
    Preparer(TMethode::GET, Chemin(QStringLiteral("panieres/documents/%1").arg(DocId)));
    Envoyer();
    FStatus = WebPost->StatusCode();
    FStatusTexte = WebPost->StatusTexte();
    FRetourValeur = ReponseReparee();
    if (!EstReponseJSON(FStatus, FRetourValeur))
        return nullptr;
    return std::make_unique<TDocument>(ObjetJSONNorvik(FRetourValeur));
}

// Sends a file with form fields; 200 and 201 both count as success. A path that is not an existing
// file gives false without any request.
bool TWebServiceCarvel::Envoyer201(const QString& CheminDocument, const QString& Ressource,
                                   const std::vector<std::pair<QString, QString>>& Champs)
{
    if (!QFileInfo(CheminDocument).isFile())
        return false;
    Preparer(TMethode::POST, Chemin(Ressource));
    // Replaces the JSON content type set by the constructor, which does not describe a file sent
    // with form fields; only the UUID remains.
    WebPost->SetHeader(UUID().isEmpty() ? QString() : QStringLiteral("UUID: ") + UUID());
    WebPost->SetCheminFichier(CheminDocument);
    for (const auto& [nom, valeur] : Champs) {
        TWebPostItem* item = WebPost->Items().Add();
        item->Name = nom;
        item->Value = valeur;
    }
    Envoyer();
    return WebPost->StatusCode() == QLatin1String("200") || WebPost->StatusCode() == QLatin1String("201");
}

bool TWebServiceCarvel::EnvoyerDocument(const QString& CheminDocument, int TypeCarvel, const QString& Commentaire)
{
    FRetourValeur.clear();
    FStatus.clear();
    const bool resultat = Envoyer201(CheminDocument, QStringLiteral("panieres/documents"),
                                     {{QStringLiteral("type"), QString::number(TypeCarvel)},
                                      {QStringLiteral("commentaire"), Commentaire}});
    if (!resultat)
        return false;
    FStatusTexte = WebPost->StatusTexte();
    // -1 tells the caller that the document was accepted but that the answer gave no Id.
    // Unreadable JSON does not raise here, as the document has already been sent.
    FRetourValeur = QStringLiteral("-1");
    const QString reponse = ReponseReparee();
    const QJsonDocument doc = QJsonDocument::fromJson(reponse.toUtf8());
    if (doc.isObject() && doc.object().contains(QLatin1String("Id"))) {
        const QJsonValue id = doc.object().value(QLatin1String("Id"));
        FRetourValeur = id.isString() ? id.toString() : QString::number(qint64(id.toDouble()));
    }
    return true;
}

QString TWebServiceCarvel::CorpsTransfert(int ArbogedID, TDateTime DateDoc, const QString& Nom) const
{
    // The number is replaced first and the two strings last, in a single arg call, so a document
    // name containing "%1" is inserted unchanged.
    return QStringLiteral("{\"IdArboged\":%1,\"DateEcriture\":%2,\"NomDocument\":%3}")
        .arg(ArbogedID)
        .arg(ChaineJSON(DateJSON(DateDoc)), ChaineJSON(Nom));
}

// IdCarvel is free text, so it is encoded as one path segment: "a/b" becomes "a%2Fb". The request
// goes through Envoyer, so a 400 is not absorbed as it is in TransfertDocumentEnGed.
bool TWebServiceCarvel::EnvoyerDocumentCarvelDansGed(const QString& IdCarvel, int ArboGEDID,
                                                     TDateTime DateEcriture, const QString& NomDocument)
{
    if (IdCarvel.isEmpty())
        return false;
    Preparer(TMethode::POST,
             Chemin(QStringLiteral("panieres/documents/%1/transferer")
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(IdCarvel)))));
    WebPost->SetBody(CorpsTransfert(ArboGEDID, DateEcriture, NomDocument));
    Envoyer();
    FRetourValeur = WebPost->PostResult();
    return WebPost->StatusCode() == QLatin1String("200");
}

// Returns -1 for arguments refused before any request, otherwise the number at the start of the
// answer: "125" gives 125, while text without leading digits or a number outside the int range
// gives 0. A 400 does not raise, so its body is read in the same way.
int TWebServiceCarvel::TransfertDocumentEnGed(qint64 DocID, int ArbogedID, TDateTime DateDoc, const QString& Nom)
{
    if (DocID < 0 || ArbogedID < 0 || DateDoc <= 0)
        return -1;
    Preparer(TMethode::POST, Chemin(QStringLiteral("panieres/documents/%1/transferer").arg(DocID)));
    WebPost->SetBody(CorpsTransfert(ArbogedID, DateDoc, Nom));
    EnvoyerRegle400();
    FStatus = WebPost->StatusCode();
    FStatusTexte = WebPost->StatusTexte();
    FRetourValeur = WebPost->PostResult();
    const qint64 n = EntierDebutNorvik(FRetourValeur);
    return (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) ? 0 : int(n);
}

bool TWebServiceCarvel::SupprimerDocumentCarvel(int DocId)
{
    KWELog::Ecrire(QStringLiteral("SupprimerDocumentCarvel: %1").arg(DocId));
    FRetourValeur.clear();
    FStatus.clear();
    Preparer(TMethode::DELETE, Chemin(QStringLiteral("panieres/documents?documentsIds=%1").arg(DocId)));
    EnvoyerRegle400();
    FStatus = WebPost->StatusCode();
    FStatusTexte = WebPost->StatusTexte();
    FRetourValeur = WebPost->PostResult();
    return FStatus == QLatin1String("200");
}

QString TWebServiceCarvel::DownloadDocument(qint64 DocID, QIODevice& MemoryStream)
{
    return TelechargerFichier(QStringLiteral("panieres/documents/%1/fichier").arg(DocID), DocID, MemoryStream, false);
}

// Operation becomes the last path segment, and Trace must contain %1 for the document number.
// Success needs both a 200 and a body of exactly "true".
bool TWebServiceCarvel::ChangerReservation(qint64 DocID, const QString& Trace, const QString& Operation)
{
    KWELog::Ecrire(Trace.arg(DocID));
    FRetourValeur.clear();
    FStatus.clear();
    Preparer(TMethode::PATCH, Chemin(QStringLiteral("panieres/documents/%1/%2").arg(DocID).arg(Operation)));
    EnvoyerRegle400();
    FStatus = WebPost->StatusCode();
    FStatusTexte = WebPost->StatusTexte();
    FRetourValeur = WebPost->PostResult();
    // FStatus and FRetourValeur are rewritten too, so that code reading them afterwards sees the
    // same success as the return value.
    if (FStatus == QLatin1String("400")) {
        // The portal answers 400 when the document already is in the state asked.
        FStatus = QStringLiteral("200");
        FRetourValeur = QStringLiteral("true");
    }
    return FStatus == QLatin1String("200") && FRetourValeur == QLatin1String("true");
}

bool TWebServiceCarvel::ReserverDocument(qint64 DocID)
{
    return ChangerReservation(DocID, QStringLiteral("reserveDocument: %1"), QStringLiteral("reserver"));
}

bool TWebServiceCarvel::LibererDocument(qint64 DocID)
{
    return ChangerReservation(DocID, QStringLiteral("libereDocument: %1"), QStringLiteral("liberer"));
}

bool TWebServiceCarvel::OCRDocumentDisponible(int DocId)
{
    KWELog::Ecrire(QStringLiteral("OCRDocumentDisponible: %1").arg(DocId));
    FRetourValeur.clear();
    FStatus.clear();
    try {
        Preparer(TMethode::GET, Chemin(QStringLiteral("panieres/documents/%1/ocr").arg(DocId)));
        Envoyer();
        FStatus = WebPost->StatusCode();
        FStatusTexte = WebPost->StatusTexte();
        FRetourValeur = WebPost->PostResult();
        // A body other than an empty one or "false", in whatever case, means available; the status
        // is recorded but not tested.
        return !FRetourValeur.isEmpty() && FRetourValeur.toLower() != QLatin1String("false");
    } catch (const Exception&) {
        KWELog::Ecrire(QStringLiteral("Erreur lors de l'appel à la fonction \"/Paniere/OCR/\" du WS Norvik"));
        return false;
    }
}

// Returns the JSON text unparsed, or an empty string both when the answer is not JSON and when an
// Exception was caught; the result alone does not tell these two apart.
QString TWebServiceCarvel::RecupererInfosLAD(int DocId, int TypeDoc)
{
    KWELog::Ecrire(QStringLiteral("ObtenirInfosFacture: %1").arg(DocId));
    FRetourValeur.clear();
    FStatus.clear();
    try {
        Preparer(TMethode::GET, Chemin(QStringLiteral("panieres/documents/%1/ocr/facture?typeFacture=%2")
                                           .arg(DocId)
                                           .arg(TypeDoc == 2 ? QStringLiteral("Vente") : QStringLiteral("Achat"))));
        Envoyer();
        FStatus = WebPost->StatusCode();
        FStatusTexte = WebPost->StatusTexte();
        FRetourValeur = WebPost->PostResult();
        return EstReponseJSON(FStatus, FRetourValeur) ? FRetourValeur : QString();
    } catch (const Exception&) {
        KWELog::Ecrire(
            QStringLiteral("Erreur lors de l'appel à la fonction \"/Paniere/OCR/Facture/infos\" du WS Norvik"));
        return QString();
    }
}

// Counts the unreserved documents of a family with one request for the types and one more per
// matching type: 3 matching types cost 4 requests, and 3, 0 and 5 documents in them give 8.
int TWebServiceCarvel::NombreDocumentParFamille(const QString& Famille)
{
    TListeTypeDocument types;
    TListeDocument documents;
    GetTypesDocuments(types);
    int total = 0;
    for (int i = 0; i < types.Count(); ++i) {
        if (types.Items(i)->Famille() != Famille)
            continue;
        GetDocuments(types.Items(i)->IdId(), TFiltreDocumentReserve::fdrNonReserve, documents);
        total += documents.Count();
    }
    return total;
}

// ---- TWebServiceGED ----

void TWebServiceGED::GetDocumentsGED(const QList<int>& ListeDaaId, TListeDocument& ListeDocument)
{
    ListeDocument.Clear();
    FRetourValeur.clear();
    FStatus.clear();
    // The parameter is repeated for each number: 4 and 9 give "Ids=4&Ids=9". The request is a
    // POST, yet the numbers travel in the address and the body stays empty.
    QString requete;
    for (int i = 0; i < ListeDaaId.size(); ++i) {
        if (i > 0)
            requete += QLatin1Char('&');
        requete += QStringLiteral("Ids=") + QString::number(ListeDaaId[i]);
    }
    Preparer(TMethode::POST, Chemin(QStringLiteral("ged/documents/filtrer?") + requete));
    Envoyer();
    FStatus = WebPost->StatusCode();
    FStatusTexte = WebPost->StatusTexte();
    FRetourValeur = ReponseReparee();
    if (EstReponseJSON(FStatus, FRetourValeur))
        ListeDocument.LoadFromJSon(FRetourValeur);
}

// Gives an empty name when the answer is not a 200 with JSON. A JSON answer without a "Document"
// member raises EConvertError, and one where it is not an object raises EInvalidCast.
QString TWebServiceGED::GetNomDocumentGED(int DocId)
{
    KWELog::Ecrire(QStringLiteral("GetDocument: %1").arg(DocId));
    FRetourValeur.clear();
    FStatus.clear();
    Preparer(TMethode::GET, Chemin(QStringLiteral("ged/documents/%1").arg(DocId)));
    Envoyer();
    FStatus = WebPost->StatusCode();
    FRetourValeur = ReponseReparee();
    if (!EstReponseJSON(FStatus, FRetourValeur))
        return QString();
    const QJsonValue document = MembreJSONNorvik(ObjetJSONNorvik(FRetourValeur), QStringLiteral("Document"));
    if (!document.isObject())
        throw EInvalidCast(QStringLiteral("Transtypage incorrect"));
    return TDocument(document.toObject()).Nom();
}

QString TWebServiceGED::DownloadDocumentGED(qint64 DocID, QIODevice& MemoryStream)
{
    return TelechargerFichier(QStringLiteral("ged/documents/%1/fichier").arg(DocID), DocID, MemoryStream, true);
}

// Returns whether the portal took the file and leaves the detail in FRetourValeur: on success the
// Id, or -1 when none is given; on failure the "Message" member, or the whole answer when there is
// none.
bool TWebServiceGED::EnvoyerDocumentGED(const QString& CheminDocument, int ArboGEDID)
{
    FRetourValeur.clear();
    FStatus.clear();
    if (!QFileInfo(CheminDocument).isFile())
        return false;
    Preparer(TMethode::POST, Chemin(QStringLiteral("ged/documents")));
    WebPost->SetHeader(UUID().isEmpty() ? QString() : QStringLiteral("UUID: ") + UUID());
    WebPost->SetCheminFichier(CheminDocument);
    TWebPostItem* item = WebPost->Items().Add();
    item->Name = QStringLiteral("idArboged");
    item->Value = QString::number(ArboGEDID);
    // With these exceptions off, a refusal by the portal comes back here and its message can be
    // read. The setting lives in WebPost, which serves later requests, so it is restored on both
    // ways out.
    WebPost->SetGenererExceptionPost(false);
    try {
        Envoyer();
    } catch (...) {
        WebPost->SetGenererExceptionPost(true);
        throw;
    }
    WebPost->SetGenererExceptionPost(true);
    FStatusTexte = WebPost->StatusTexte();
    const bool succes =
        WebPost->StatusCode() == QLatin1String("200") || WebPost->StatusCode() == QLatin1String("201");
    const QString reponse = ReponseReparee();
    const QJsonDocument doc = QJsonDocument::fromJson(reponse.toUtf8());
    const QString membre = succes ? QStringLiteral("Id") : QStringLiteral("Message");
    if (doc.isObject() && doc.object().contains(membre)) {
        const QJsonValue v = doc.object().value(membre);
        FRetourValeur = v.isString() ? v.toString() : QString::number(qint64(v.toDouble()));
    } else {
        FRetourValeur = succes ? QStringLiteral("-1") : reponse;
    }
    return succes;
}

}   // namespace carvel
