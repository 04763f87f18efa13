/*
 * Turns the service's address into connection settings, request values into JSON bodies, and reply
 * texts into structures, without sending anything or keeping state between calls. Settings flow
 * from DecouperUrl and NormaliserService through CalculerPointAcces to ParametrerWebPost. Most
 * bodies are fixed templates into which values go exactly as given, so those values must already
 * be valid inside a JSON string; block entries and file descriptions are serialised by Qt, which
 * escapes them. The JSON readers all start from LireObjet and share the small helpers that convert
 * values, so a malformed reply ends in a TKWEDALException.
 */
#include "data/servicedonnees/U_KWEMoteurWebService_Protocole.h"

#include "core/U_KWELog.h"
#include "core/U_KWERegistre.h"
#include "core/U_WebPostService.h"
#include "platform/rtl/SysUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString KCleReglages = QStringLiteral("Software\\MERIL-TASKA\\Global");
const QString KValeurCle = QStringLiteral("CleServiceDonnees");

// Both a parse error and a valid document whose root is not an object, such as an array, are
// refused, so callers can look up members straight away.
QJsonObject LireObjet(const QString& Json)
{
    QJsonParseError erreur{};
    const QJsonDocument doc = QJsonDocument::fromJson(Json.toUtf8(), &erreur);
    if (erreur.error != QJsonParseError::NoError || !doc.isObject())
        throw TKWEDALException(QStringLiteral("La réponse du serveur n'est pas un objet JSON lisible !"));
    return doc.object();
}

// A missing or null member counts as an empty list, which lets a reply omit optional parts.
// Another type is an error that names the member.
QJsonArray LireTableau(const QJsonObject& objet, const QString& cle)
{
    const QJsonValue v = objet.value(cle);
    if (v.isUndefined() || v.isNull())
        return QJsonArray();
    if (!v.isArray())
        throw TKWEDALException(QStringLiteral("La réponse du serveur n'a pas la forme attendue (%1) !").arg(cle));
    return v.toArray();
}

// A JSON value as the text a field receives; a JSON null gives a null text.
QString TexteValeur(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers within ±9.0e15 are exact in a double and are written as plain integers, so
        // 12.0 gives "12". Others use 17 significant digits, enough to read the same double back:
        // 0.5 gives "0.5", 1e20 gives "1e+20".
        if (d == double(qint64(d)) && d > -9.0e15 && d < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QString();
    case QJsonValue::Array:
    case QJsonValue::Object: break;
    }
    // Only arrays and objects get here: a nested structure has no single text to give a field.
    throw TKWEDALException(QStringLiteral("La réponse du serveur contient une valeur qui n'est pas un texte !"));
}

// Gives one text per element, in order, nulls included, so that positions in a row still match the
// columns.
QStringList ListeTextes(const QJsonArray& tableau)
{
    QStringList liste;
    liste.reserve(tableau.size());
    for (const QJsonValue& v : tableau)
        liste << TexteValeur(v);
    return liste;
}

// Adds the quotes only and escapes nothing; text that may hold quotes or controls must go through
// TexteJSON first.
QString Quote(const QString& valeur)
{
    return QLatin1Char('"') + valeur + QLatin1Char('"');
}

}   // namespace

// ---- Settings ----

QString KWEProtocoleWebService::CleIntegree()
{
    QString cle;
    try {
        // An exception from either read is caught and logged below, so a registry failure does not
        // reach the caller and a key is still returned.
        cle = KWERegistre::Lire(HKEY_CURRENT_USER, KCleReglages, KValeurCle);
        if (cle.isEmpty())
            cle = KWERegistre::Lire(HKEY_LOCAL_MACHINE, KCleReglages, KValeurCle);
    } catch (const std::exception& e) {
        // The failure only, never a value.
        KWELog::Signaler(QStringLiteral("Lecture de la clé du service de données impossible : ") +
                         QString::fromUtf8(e.what()));
    }
    return cle.isEmpty() ? QStringLiteral("!Qv_Hastre_$8461") : cle;
}

// "srv/app?x=1" gives the base "srv/app/" and the parameters "?x=1". The final slash matters,
// because CalculerPointAcces joins the path and the service name with nothing between them.
void KWEProtocoleWebService::DecouperUrl(const QString& Url, QString& Base, QString& ParamsUrl)
{
    const qsizetype interrogation = Url.indexOf(QLatin1Char('?'));
    Base = interrogation < 0 ? Url : Url.left(interrogation);
    ParamsUrl = interrogation < 0 ? QString() : Url.mid(interrogation);
    if (!Base.endsWith(QLatin1Char('/')))
        Base += QLatin1Char('/');
}

QString KWEProtocoleWebService::NormaliserService(const QString& Service)
{
    return Service.endsWith(QLatin1Char('/')) ? Service : Service + QLatin1Char('/');
}

// Given an https scheme followed by "Srv:8443/App/" and the service "svc/", the remaining text is
// "srv:8443/app/": the host is "srv", the port 8443 and the action prefix "/app/svc/". Service and
// ParamsUrl keep their case.
TPointAccesServiceDonnees KWEProtocoleWebService::CalculerPointAcces(const QString& Url, const QString& ParamsUrl,
                                                                     const QString& Service)
{
    TPointAccesServiceDonnees point;
    QString texte = Trim(Url).toLower();
    const qsizetype https = texte.indexOf(QLatin1String("https://"));
    if (https >= 0) {
        point.ModeHttps = true;
        texte.remove(https, 8);
    } else {
        const qsizetype http = texte.indexOf(QLatin1String("http://"));
        if (http >= 0)
            texte.remove(http, 7);
    }
    point.ParamsUrl = ParamsUrl;
    const qsizetype barre = texte.indexOf(QLatin1Char('/'));
    const QString hote = barre < 0 ? texte : texte.left(barre);
    const QString chemin = barre < 0 ? QString() : texte.mid(barre + 1);
    // Without a path the prefix is Service alone, with no leading slash added.
    point.ActionWebPost = chemin.isEmpty() ? Service : QLatin1Char('/') + chemin + Service;
    const qsizetype deuxPoints = hote.indexOf(QLatin1Char(':'));
    point.Server = deuxPoints < 0 ? hote : hote.left(deuxPoints);
    // An explicit port wins over the scheme. With neither a port nor https, Port stays 0 and
    // ParametrerWebPost passes the bare host.
    if (deuxPoints >= 0)
        point.Port = StrToInt(hote.mid(deuxPoints + 1));
    else if (point.ModeHttps)
        point.Port = 443;
    return point;
}

void KWEProtocoleWebService::ParametrerWebPost(TWebPostService& WebPost, const TPointAccesServiceDonnees& Point,
                                               int TimeOut)
{
    WebPost.SetAgent(QStringLiteral("KweDalWS"));
    WebPost.SetHeader(QStringLiteral("Content-Type: application/json\r\nAccept-Encoding: gzip"));
    WebPost.SetMethode(TMethode::POST);
    WebPost.SetModeHttps(Point.ModeHttps);
    // The client reaches "server[:port]": the port goes with the host it belongs to.
    WebPost.SetServer(Point.Port > 0 ? Point.Server + QLatin1Char(':') + QString::number(Point.Port) : Point.Server);
    if (Point.Port > 0)
        WebPost.SetPort(Point.Port);
    WebPost.SetUrlParams(Point.ParamsUrl);
    WebPost.SetTimeOut(TimeOut);
}

QString KWEProtocoleWebService::BooleenTexte(bool Valeur)
{
    return Valeur ? QStringLiteral("true") : QStringLiteral("false");
}

// Returns the inside of the string without surrounding quotes. Characters from 0x20 up, accents
// included, pass unchanged, apart from the quote and the backslash.
QString KWEProtocoleWebService::TexteJSON(const QString& Texte)
{
    QString sortie;
    sortie.reserve(Texte.size());
    for (const QChar c : Texte) {
        switch (c.unicode()) {
        case '"': sortie += QLatin1String("\\\""); break;
        case '\\': sortie += QLatin1String("\\\\"); break;
        case '\n': sortie += QLatin1String("\\n"); break;
        case '\r': sortie += QLatin1String("\\r"); break;
        case '\t': sortie += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                sortie += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                sortie += c;
        }
    }
    return sortie;
}

// ---- Bodies ----

QString KWEProtocoleWebService::CorpsOuvrirConnexion(const QString& Db, const QString& Dbf, bool Erc, bool Dbr)
{
    // The several-argument form of arg() fills all the markers in one pass, so a "%2" inside Db is
    // not mistaken for a marker. Chained arg() calls would lose that. Booleans travel as quoted
    // texts, not as JSON booleans.
    return QStringLiteral("{\"Db\":\"%1\",\"Dbf\":\"%2\",\"Erc\":\"%3\",\"Dbr\":\"%4\"}")
        .arg(Db, Dbf, BooleenTexte(Erc), BooleenTexte(Dbr));
}

QString KWEProtocoleWebService::CorpsSelect(bool Ric, const QString& Rq, const QString& Tb, const QString& Db, bool Dbr)
{
    return QStringLiteral("{\"Ric\":\"%1\",\"Rq\":\"%2\",\"Tb\":\"%3\",\"Db\":\"%4\",\"Dbr\":\"%5\"}")
        .arg(BooleenTexte(Ric), Rq, Tb, Db, BooleenTexte(Dbr));
}

QString KWEProtocoleWebService::CorpsExecuter(const QString& Rq, bool Dbr)
{
    return QStringLiteral("{\"Rq\":\"%1\",\"Dbr\":\"%2\",\"Db\":\"\"}").arg(Rq, BooleenTexte(Dbr));
}

QString KWEProtocoleWebService::CorpsSelectListe(bool Dbr, const QString& Rq)
{
    // Ric is the number 0 here, whereas CorpsSelect sends it as a quoted "true" or "false".
    return QStringLiteral("{\"Ric\":0,\"Dbr\":\"%1\",\"Rq\":\"%2\",\"Tb\":\"\",\"Db\":\"\"}").arg(BooleenTexte(Dbr), Rq);
}

QString KWEProtocoleWebService::CorpsExiste(const QString& Db, bool Dbr)
{
    return QStringLiteral("{\"Db\":\"%1\",\"Dbr\":\"%2\"}").arg(Db, BooleenTexte(Dbr));
}

QString KWEProtocoleWebService::CorpsRequete(const QString& Rq, const QString& Db, bool Dbr)
{
    return QStringLiteral("{\"Rq\":\"%1\",\"Db\":\"%2\",\"Dbr\":\"%3\",\"Tb\":\"\"}").arg(Rq, Db, BooleenTexte(Dbr));
}

QString KWEProtocoleWebService::CorpsEcriture(const QString& Rq, const QString& Db, const QString& Tb, bool Dbr,
                                              const QString& Cai)
{
    QString corps = QStringLiteral("{\"Rq\":\"%1\",\"Db\":\"%2\",\"Tb\":\"%3\",\"Dbr\":\"%4\"")
                        .arg(Rq, Db, Tb, BooleenTexte(Dbr));
    // Cai is escaped here, unlike the other values: a"b is sent as "a\"b". It is appended after
    // arg() has run, so a percent sign in it is harmless.
    if (!Cai.isEmpty())
        corps += QStringLiteral(", \"Cai\":") + Quote(TexteJSON(Cai));
    return corps + QLatin1Char('}');
}

QString KWEProtocoleWebService::CorpsBloc(const std::vector<std::pair<QString, QString>>& Entrees)
{
    QJsonArray tableau;
    // Each Rq is carried as a string, not as a nested object: a request body that is itself JSON
    // has its quotes escaped by Qt. The array keeps the order of Entrees, and so the order of the
    // writes.
    for (const auto& [ordre, requete] : Entrees)
        tableau.append(QJsonObject{{QStringLiteral("Od"), ordre}, {QStringLiteral("Rq"), requete}});
    return QString::fromUtf8(QJsonDocument(tableau).toJson(QJsonDocument::Compact));
}

QString KWEProtocoleWebService::CorpsTempsTransmission(const QString& Rq, const QString& Db, bool Dbr)
{
    return QStringLiteral("{\"Ric\":\"false\",\"Rq\":\"%1\",\"Tb\":\"\",\"Db\":\"%2\",\"Dbr\":\"%3\"}")
        .arg(Rq, Db, BooleenTexte(Dbr));
}

QString KWEProtocoleWebService::CorpsSynchroOuverture(const QString& Db, const QString& Ds, const QString& As,
                                                      const std::vector<TFichierClient>& Fichiers)
{
    QStringList elements;
    // Each description is a complete JSON object, so the template places the joined list between
    // brackets without quotes; no files gives "If":[].
    for (const TFichierClient& f : Fichiers) {
        const QJsonObject o{{QStringLiteral("Nm"), f.NmEncrypte}, {QStringLiteral("Hs"), f.Hs},
                            {QStringLiteral("Tl"), f.Tl}};
        elements << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    return QStringLiteral("{\"Db\":\"%1\",\"Ds\":\"%2\", \"As\":\"%3\", \"If\":[%4]}")
        .arg(Db, Ds, As, elements.join(QLatin1Char(',')));
}

QString KWEProtocoleWebService::CorpsSynchroRecuperation(const QString& Db, const QString& Nm)
{
    return QStringLiteral("{\"Db\":\"%1\", \"Nm\":\"%2\", \"Ct\":\"\"}").arg(Db, Nm);
}

QString KWEProtocoleWebService::CorpsSynchroFermeture(const QString& Db, const QString& Ds,
                                                      const QStringList& FsEncryptes, const QString& NmEncrypte,
                                                      const QString& ContenuFichier)
{
    QStringList fs;
    for (const QString& f : FsEncryptes)
        fs << Quote(f);
    // Cf is an object, not a text, so the outer template inserts it unquoted.
    const QString cf = NmEncrypte.isEmpty()
                           ? QStringLiteral("{}")
                           : QStringLiteral("{\"Db\":\"%1\",\"Nm\":\"%2\",\"Ct\":\"%3\"}")
                                 .arg(Db, NmEncrypte, Base64Lignes(ContenuFichier));
    return QStringLiteral("{\"Db\":\"%1\",\"Ds\":\"%2\", \"Fs\":[%3], \"Cf\":%4}")
        .arg(Db, Ds, fs.join(QLatin1Char(',')), cf);
}

QString KWEProtocoleWebService::Base64Lignes(const QString& Texte)
{
    const QByteArray b64 = Texte.toUtf8().toBase64();
    QString sortie;
    // The break goes before every line but the first, so the text never ends with one: 57 bytes
    // give a single line of 76 characters, 60 bytes give 76 then 4. An empty text gives an empty
    // result.
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i > 0)
            sortie += QLatin1String("\r\n");
        sortie += QString::fromLatin1(b64.mid(i, 76));
    }
    return sortie;
}

// ---- Replies ----

QStringList TReponseSelect::Colonnes() const
{
    if (!C.isEmpty())
        return C;
    QStringList noms;
    for (const TDescriptionColonne& d : P)
        noms << d.Fn;
    return noms;
}

bool TReponseOuvertureConnexion::BaseMySQL() const
{
    return TypeMoteur.toUpper() == QLatin1String("MYSQL");
}

TReponseSelect KWEProtocoleWebService::LireReponseSelect(const QString& Json)
{
    const QJsonObject objet = LireObjet(Json);
    TReponseSelect reponse;
    const QJsonArray c = LireTableau(objet, QStringLiteral("C"));
    // The column count is tested before the names are converted, so an oversized reply is refused
    // early; P gets the same test.
    if (c.size() > MaxColonnes)
        throw TKWEDALException(QStringLiteral("La réponse du serveur compte plus de %1 colonnes !").arg(MaxColonnes));
    reponse.C = ListeTextes(c);
    // Tells a reply that carries P, even empty or null, from one without it, a difference the
    // empty vector alone would hide.
    reponse.AvecP = objet.contains(QStringLiteral("P"));
    const QJsonArray p = LireTableau(objet, QStringLiteral("P"));
    if (p.size() > MaxColonnes)
        throw TKWEDALException(QStringLiteral("La réponse du serveur compte plus de %1 colonnes !").arg(MaxColonnes));
    for (const QJsonValue& v : p) {
        if (!v.isObject())
            throw TKWEDALException(QStringLiteral("La réponse du serveur n'a pas la forme attendue (P) !"));
        const QJsonObject o = v.toObject();
        TDescriptionColonne d;
        d.Fn = TexteValeur(o.value(QStringLiteral("Fn")));
        // toBool() gives false for a missing member and for anything that is not a JSON boolean.
        d.Rq = o.value(QStringLiteral("Rq")).toBool();
        d.Dl = TexteValeur(o.value(QStringLiteral("Dl")));
        // The size may come as a number or as a text; null or unreadable text gives 0 rather than
        // an error.
        d.Sz = StrToIntDef(TexteValeur(o.value(QStringLiteral("Sz"))), 0);
        d.Dt = TexteValeur(o.value(QStringLiteral("Dt")));
        reponse.P.push_back(d);
    }
    // Computed only once C and P are both filled, since Colonnes() falls back on P. A row that is
    // longer or shorter than this raises an exception, so callers can index a row by column.
    const int nbColonnes = int(reponse.Colonnes().size());
    for (const QJsonValue& ligne : LireTableau(objet, QStringLiteral("V"))) {
        if (!ligne.isArray() || ligne.toArray().size() != nbColonnes)
            throw TKWEDALException(
                QStringLiteral("La réponse du serveur contient une ligne qui ne correspond pas à ses colonnes !"));
        reponse.V.push_back(ListeTextes(ligne.toArray()));
    }
    return reponse;
}

// Missing members give null texts, not an error; without typeMoteurStr, BaseMySQL() is false.
TReponseOuvertureConnexion KWEProtocoleWebService::LireReponseOuverture(const QString& Json)
{
    const QJsonObject objet = LireObjet(Json);
    TReponseOuvertureConnexion reponse;
    reponse.TypeMoteur = TexteValeur(objet.value(QStringLiteral("typeMoteurStr")));
    reponse.Msg = TexteValeur(objet.value(QStringLiteral("Msg")));
    return reponse;
}

void KWEProtocoleWebService::LireReponseSynchroOuverture(const QString& Json, QStringList& Far, QStringList& Fnt)
{
    const QJsonObject objet = LireObjet(Json);
    // Far and Fnt are replaced, not added to. A reply that is not an object raises before either
    // is touched.
    Far = ListeTextes(LireTableau(objet, QStringLiteral("Far")));
    Fnt = ListeTextes(LireTableau(objet, QStringLiteral("Fnt")));
}

QString KWEProtocoleWebService::LireContenuFichier(const QString& Json)
{
    return TexteValeur(LireObjet(Json).value(QStringLiteral("Ct")));
}

int KWEProtocoleWebService::LireEntier(const QString& Reponse)
{
    bool ok = false;
    // toInt() also fails on an empty text and on a number too large for an int, such as
    // "3000000000". BoucleFil catches the exception and stores it as a failed result.
    const int valeur = Trim(Reponse).toInt(&ok);
    if (!ok)
        throw TKWEDALException(QStringLiteral("La réponse du serveur n'est pas un nombre entier : \"%1\"")
                                     .arg(Reponse.left(200)));
    return valeur;
}

QString KWEProtocoleWebService::NomChampLibre(const QString& Nom, const std::function<bool(const QString&)>& Pris)
{
    QString nom = Nom;
    // The suffixes accumulate: if "NOM" and "NOM_1" are taken, the result is "NOM_1_2". The loop
    // ends only when Pris answers false, so Pris must not refuse every name.
    for (int n = 1; Pris(nom); ++n)
        nom += QLatin1Char('_') + QString::number(n);
    return nom;
}

bool KWEProtocoleWebService::EstErreurCache(const QString& Reponse)
{
    return Reponse.contains(QLatin1String("ERREUR CACHE"), Qt::CaseInsensitive);
}

bool KWEProtocoleWebService::EstMessageMiseAJour(const QString& Msg)
{
    // The accented text needs a UTF-16 literal; QLatin1String, used for the plain ASCII text
    // above, would read its UTF-8 bytes as separate characters.
    return Msg.contains(QStringLiteral("mise à jour"), Qt::CaseInsensitive);
}

QString KWEProtocoleWebService::RepertoireDossier(const QString& Rep)
{
    QString chemin = Rep;
    chemin.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (chemin.endsWith(QLatin1Char('\\')))
        chemin.chop(1);
    // "C:/a/dossier/" gives "dossier\". Without a separator lastIndexOf() returns -1, so mid(0)
    // keeps the whole name; an empty path gives "\" alone.
    return chemin.mid(chemin.lastIndexOf(QLatin1Char('\\')) + 1) + QLatin1Char('\\');
}
