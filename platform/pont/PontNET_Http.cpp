/*
 * Carries the bridge's operations to the client service as JSON messages over HTTP. Each operation
 * fills a request and hands it to Executer, which has Transmettre exchange it for a reply,
 * delivers the reply's events, then returns the result or raises the error. The encoders and
 * decoders cover both directions of both messages, so a service can share them with the client.
 * TPontNETHttp sends through one libcurl handle guarded by a mutex, while TPontNETSansPointAcces
 * refuses each request when no usable access point was given. CreerPontNETPointAcces chooses
 * between the two.
 */
#include "platform/pont/PontNET_Http.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUrl>
#include <arpa/inet.h>
#include <cmath>
#include <curl/curl.h>
#include <limits>

namespace {

// Pairs an operation with its name in the "op" field.
struct TNomOperationPontHttp {
    TRequetePontNET::TOperation Operation;
    const char* Nom;
};
// Read in both directions, by NomOperationPontNET to encode and by OperationPontNETParNom to
// decode. An operation left out of this table would be sent without a usable name and refused on
// arrival.
constexpr TNomOperationPontHttp KOperationsPontHttp[] = {
    {TRequetePontNET::TOperation::ObjectCreate, "ObjectCreate"},
    {TRequetePontNET::TOperation::MethodCall, "MethodCall"},
    {TRequetePontNET::TOperation::GetPropValue, "GetPropValue"},
    {TRequetePontNET::TOperation::SetPropValue, "SetPropValue"},
    {TRequetePontNET::TOperation::SetEvent, "SetEvent"},
    {TRequetePontNET::TOperation::ObjectDestroy, "ObjectDestroy"},
    {TRequetePontNET::TOperation::CheckVersion, "CheckVersion"},
};

// DecoderReponsePontNET finds an error kind by walking this list and comparing names from
// NomGenrePontNET. A new kind must be added both here and in that switch, or replies carrying it
// are rejected as badly described.
constexpr EPontNET::TGenre KGenresPontHttp[] = {EPontNET::TGenre::Distante,         EPontNET::TGenre::ChaineNulle,
                                                EPontNET::TGenre::TypeIncompatible, EPontNET::TGenre::Liaison,
                                                EPontNET::TGenre::DelaiDepasse,     EPontNET::TGenre::Version};

// The tags ValeurNETDepuisJson recognises. A tag missing here can still be encoded, but its values
// are refused on decoding.
constexpr TTypeValeurNET KTypesPontHttp[] = {
    TTypeValeurNET::Null,    TTypeValeurNET::String,      TTypeValeurNET::Boolean,    TTypeValeurNET::Integer,
    TTypeValeurNET::Int64,   TTypeValeurNET::Double,      TTypeValeurNET::Decimal,    TTypeValeurNET::CodeProduit,
    TTypeValeurNET::Objet,   TTypeValeurNET::StringArray, TTypeValeurNET::Int64Array,
};

// Handles and 32-bit values travel as JSON numbers: exact integers only.
bool EntierJsonPontHttp(const QJsonValue& v, qint64 Min, qint64 Max, qint64& Sortie)
{
    // JSON has a single number type, so the test is on the value rather than on how it was
    // written: 3.0 passes as 3, while 3.5 and the string "3" are refused.
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The range is checked before the cast because converting an out-of-range double to an integer
    // is undefined in C++. Both bounds are included.
    if (!std::isfinite(d) || d != std::floor(d) || d < double(Min) || d > double(Max))
        return false;
    Sortie = qint64(d);
    return true;
}

// Up to 2^53 a double holds each integer exactly. Past it neighbours merge (2^53 + 1 rounds to
// 2^53), and a handle could then designate another object.
constexpr qint64 KHandleMaxPontHttp = (qint64(1) << 53);

// Decodes a list of tagged values, stopping at the first bad one with its reason in Erreur. Sortie
// then still holds the values read before it, so it is to be used only when the result is true.
bool ArgumentsDepuisJsonPontHttp(const QJsonValue& v, TArgumentsNET& Sortie, QString& Erreur)
{
    Sortie.clear();
    // A missing or null "args" counts as a call without arguments.
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isArray()) {
        Erreur = QStringLiteral("liste de valeurs attendue");
        return false;
    }
    for (const QJsonValue& e : v.toArray()) {
        TValeurNET val;
        if (!ValeurNETDepuisJson(e, val, Erreur))
            return false;
        Sortie.push_back(val);
    }
    return true;
}

QJsonArray ArgumentsEnJsonPontHttp(const TArgumentsNET& Arguments)
{
    QJsonArray a;
    for (const TValeurNET& v : Arguments)
        a.append(ValeurNETEnJson(v));
    return a;
}

// Common entry of both decoders: the text must parse and its root must be an object, so a bare
// array or number is refused like broken JSON. Objet is written only on success.
bool ObjetJsonPontHttp(const QByteArray& Texte, QJsonObject& Objet, QString& Erreur)
{
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(Texte, &e);
    if (e.error != QJsonParseError::NoError || !doc.isObject()) {
        Erreur = QStringLiteral("message JSON illisible");
        return false;
    }
    Objet = doc.object();
    return true;
}

// One flag for the whole process, because libcurl's global initialisation is shared by all the
// transports and not tied to one of them.
std::once_flag& InitCurlPontHttp()
{
    static std::once_flag f;
    return f;
}

// Called by libcurl for each piece of the reply body, possibly many times per reply, so the pieces
// are appended to the QByteArray given as CURLOPT_WRITEDATA.
size_t RecevoirPontHttp(char* Donnees, size_t Taille, size_t Nombre, void* Utilisateur)
{
    auto* corps = static_cast<QByteArray*>(Utilisateur);
    const size_t n = Taille * Nombre;
    // The limit of 64 MiB (67,108,864 bytes) applies to the accumulated body, not to one piece.
    // Returning a count other than n makes libcurl abort the transfer, which Transmettre then
    // reports as a Liaison failure.
    if (corps->size() + qsizetype(n) > 64 * 1024 * 1024)
        return 0;   // a reply that large is no reply of the service
    corps->append(Donnees, qsizetype(n));
    return n;
}

// The loopback interface: "localhost", 127.0.0.0/8 or ::1 (written as the URL's host gives it).
bool EstHoteBoucleLocalePontHttp(const QString& Hote)
{
    // The name is compared whole, and no name is resolved: another host name that happens to point
    // to this machine does not count as loopback.
    if (Hote.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray h = Hote.toLatin1();
    in_addr v4{};
    // inet_pton fills the address in network byte order; after ntohl the first written byte is the
    // highest, so shifting by 24 bits leaves it alone to compare with 127. Text that is not an
    // IPv4 address falls through to the IPv6 test.
    if (::inet_pton(AF_INET, h.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, h.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// Lets the program start and hold a bridge without an access point: nothing fails until an
// operation is called, and the error then tells why through FDetail. Setting the event receiver
// sends no request and so still works.
class TPontNETSansPointAcces : public TPontNETMessages {
public:
    explicit TPontNETSansPointAcces(QString Detail) : FDetail(std::move(Detail)) {}

protected:
    TReponsePontNET Transmettre(const TRequetePontNET&) override
    {
        throw EPontNET(EPontNET::TGenre::Liaison, MessageLiaisonPontNET(FDetail));
    }

private:
    QString FDetail;
};

}   // namespace

QString NomOperationPontNET(TRequetePontNET::TOperation Operation)
{
    for (const auto& o : KOperationsPontHttp)
        if (o.Operation == Operation)
            return QString::fromLatin1(o.Nom);
    // Reached only for a value absent from the table.
    return QString();
}

// The comparison is case-sensitive, and Operation is left untouched when the name is unknown.
bool OperationPontNETParNom(const QString& Nom, TRequetePontNET::TOperation& Operation)
{
    for (const auto& o : KOperationsPontHttp)
        if (Nom == QLatin1String(o.Nom)) {
            Operation = o.Operation;
            return true;
        }
    return false;
}

QString NomGenrePontNET(EPontNET::TGenre Genre)
{
    switch (Genre) {
    case EPontNET::TGenre::Distante: return QStringLiteral("Distante");
    case EPontNET::TGenre::ChaineNulle: return QStringLiteral("ChaineNulle");
    case EPontNET::TGenre::TypeIncompatible: return QStringLiteral("TypeIncompatible");
    case EPontNET::TGenre::Liaison: return QStringLiteral("Liaison");
    case EPontNET::TGenre::DelaiDepasse: return QStringLiteral("DelaiDepasse");
    case EPontNET::TGenre::Version: return QStringLiteral("Version");
    }
    return QString();
}

// Returns the reason for refusing an address, or an empty string when it may be used. HTTPS is
// accepted for any host, plain HTTP only for the loopback interface.
QString AdresseRefuseePontNET(const QString& Adresse)
{
    // Strict parsing refuses malformed text instead of repairing it, so the address that is
    // checked is the one that was written.
    const QUrl url(Adresse, QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (schema != QLatin1String("https") && schema != QLatin1String("http")))
        return QStringLiteral("l'adresse \"%1\" n'est pas celle d'un service HTTP").arg(Adresse);
    if (schema == QLatin1String("http") && !EstHoteBoucleLocalePontHttp(url.host()))
        return QStringLiteral("le service client \"%1\" doit être joint en HTTPS").arg(url.host());
    return QString();
}

// Gives link failures a common opening, whether they come from the configuration, libcurl, the
// HTTP status or an unreadable reply.
QString MessageLiaisonPontNET(const QString& Detail)
{
    return QStringLiteral("Le service client est injoignable (sandbox) : ") + Detail;
}

// Writes the tag in "t" and the payload in "v"; a Null value has no "v". Entier32(42) becomes
// {"t":"Integer","v":42} and Entier64(42) becomes {"t":"Int64","v":"42"}.
QJsonObject ValeurNETEnJson(const TValeurNET& Valeur)
{
    QJsonObject o;
    o.insert(QStringLiteral("t"), NomTypeValeurNET(Valeur.Type));
    switch (Valeur.Type) {
    case TTypeValeurNET::Null: break;
    case TTypeValeurNET::String:
    case TTypeValeurNET::Decimal:
        // A null QString goes out as JSON null and an empty one as "", so the receiver can tell
        // them apart.
        o.insert(QStringLiteral("v"), Valeur.Texte.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(Valeur.Texte));
        break;
    case TTypeValeurNET::Boolean: o.insert(QStringLiteral("v"), Valeur.Booleen); break;
    case TTypeValeurNET::Integer:
    case TTypeValeurNET::CodeProduit: o.insert(QStringLiteral("v"), double(qint32(Valeur.Entier))); break;
    // Sent as text because a 64-bit integer may not survive a reader that keeps JSON numbers as
    // doubles: 9007199254740993 would come back as 9007199254740992.
    case TTypeValeurNET::Int64: o.insert(QStringLiteral("v"), QString::number(Valeur.Entier)); break;
    case TTypeValeurNET::Double: o.insert(QStringLiteral("v"), Valeur.Reel); break;
    case TTypeValeurNET::Objet:
    case TTypeValeurNET::StringArray:
    case TTypeValeurNET::Int64Array: o.insert(QStringLiteral("v"), double(Valeur.Objet)); break;
    }
    return o;
}

// Reverses ValeurNETEnJson and checks that the payload has the form its tag requires, with no
// conversion between types. In the switch, a return means success and a break leads to the shared
// failure at the end.
bool ValeurNETDepuisJson(const QJsonValue& Json, TValeurNET& Valeur, QString& Erreur)
{
    Valeur = TValeurNET();
    if (!Json.isObject()) {
        Erreur = QStringLiteral("valeur étiquetée attendue");
        return false;
    }
    const QJsonObject o = Json.toObject();
    const QString tag = o.value(QStringLiteral("t")).toString();
    bool connu = false;
    for (TTypeValeurNET t : KTypesPontHttp)
        if (NomTypeValeurNET(t) == tag) {
            Valeur.Type = t;
            connu = true;
        }
    if (!connu) {
        // The unknown tag comes from the other side and may be of any length, so only its first 40
        // characters are quoted.
        Erreur = QStringLiteral("étiquette inconnue : ") + tag.left(40);
        return false;
    }
    const QJsonValue v = o.value(QStringLiteral("v"));
    qint64 n = 0;
    switch (Valeur.Type) {
    case TTypeValeurNET::Null: return true;
    case TTypeValeurNET::String:
        // Only an explicit null gives the null string. A missing "v" is undefined, not null, and
        // is refused by the next test.
        if (v.isNull()) {
            Valeur.Texte = QString();   // the null string, told apart from ""
            return true;
        }
        if (!v.isString())
            break;
        Valeur.Texte = v.toString();
        // Keeps "" from turning into a null QString, which the rest of the program would take for
        // the null string.
        if (Valeur.Texte.isNull())
            Valeur.Texte = QLatin1String("");
        return true;
    case TTypeValeurNET::Decimal: {
        if (!v.isString())
            break;
        bool ok = false;
        Valeur.Texte = v.toString();
        Valeur.Texte.toDouble(&ok);
        if (!ok)
            break;
        return true;
    }
    case TTypeValeurNET::Boolean:
        if (!v.isBool())
            break;
        Valeur.Booleen = v.toBool();
        return true;
    case TTypeValeurNET::Integer:
    case TTypeValeurNET::CodeProduit:
        // A product code obeys the same 32-bit limits as an Integer but keeps its own tag.
        if (!EntierJsonPontHttp(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), n))
            break;
        Valeur.Entier = n;
        return true;
    case TTypeValeurNET::Int64: {
        if (!v.isString())
            break;
        bool ok = false;
        // toLongLong reports text that is no number as well as one beyond 64 bits, so an overflow
        // is refused rather than wrapped.
        Valeur.Entier = v.toString().toLongLong(&ok);
        if (!ok)
            break;
        return true;
    }
    case TTypeValeurNET::Double:
        if (!v.isDouble())
            break;
        Valeur.Reel = v.toDouble();
        return true;
    case TTypeValeurNET::Objet:
    case TTypeValeurNET::StringArray:
    case TTypeValeurNET::Int64Array:
        // Starts at 1 because a null reference travels under the Null tag, as
        // TValeurNET::Reference arranges; a reference tag with handle 0 is an error.
        if (!EntierJsonPontHttp(v, 1, KHandleMaxPontHttp, n))
            break;
        Valeur.Objet = n;
        return true;
    }
    Erreur = QStringLiteral("valeur incorrecte pour l'étiquette ") + tag;
    // Drops the tag already set, so a failed decode leaves a plain Null value rather than a typed
    // one without its payload.
    Valeur = TValeurNET();
    return false;
}

// Writes only the fields the operation uses. The names must match those read by
// DecoderRequetePontNET, so a change to one function calls for the same change in the other.
QByteArray EncoderRequetePontNET(const TRequetePontNET& Requete)
{
    QJsonObject o;
    o.insert(QStringLiteral("op"), NomOperationPontNET(Requete.Operation));
    switch (Requete.Operation) {
    case TRequetePontNET::TOperation::ObjectCreate:
        o.insert(QStringLiteral("type"), Requete.Type);
        o.insert(QStringLiteral("args"), ArgumentsEnJsonPontHttp(Requete.Arguments));
        o.insert(QStringLiteral("code"), double(Requete.Code));
        break;
    case TRequetePontNET::TOperation::MethodCall:
        o.insert(QStringLiteral("objet"), double(Requete.Objet));
        o.insert(QStringLiteral("membre"), Requete.Membre);
        o.insert(QStringLiteral("args"), ArgumentsEnJsonPontHttp(Requete.Arguments));
        o.insert(QStringLiteral("code"), double(Requete.Code));
        break;
    case TRequetePontNET::TOperation::GetPropValue:
    case TRequetePontNET::TOperation::ObjectDestroy:
        o.insert(QStringLiteral("objet"), double(Requete.Objet));
        if (Requete.Operation == TRequetePontNET::TOperation::GetPropValue)
            o.insert(QStringLiteral("membre"), Requete.Membre);
        break;
    case TRequetePontNET::TOperation::SetPropValue:
        o.insert(QStringLiteral("objet"), double(Requete.Objet));
        o.insert(QStringLiteral("membre"), Requete.Membre);
        // The new property value is the first argument; with an empty list a Null value is sent,
        // so "valeur" is present in the message either way.
        o.insert(QStringLiteral("valeur"),
                 ValeurNETEnJson(Requete.Arguments.empty() ? TValeurNET() : Requete.Arguments.front()));
        break;
    case TRequetePontNET::TOperation::SetEvent:
        o.insert(QStringLiteral("objet"), double(Requete.Objet));
        o.insert(QStringLiteral("membre"), Requete.Membre);
        o.insert(QStringLiteral("index"), Requete.Index);
        break;
    case TRequetePontNET::TOperation::CheckVersion:
        // Membre is reused to hold the unit name, and DecoderRequetePontNET puts it back there.
        o.insert(QStringLiteral("unite"), Requete.Membre);
        o.insert(QStringLiteral("version"), Requete.Version);
        break;
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Reads a request as the service side receives it. The operation is decoded first because it
// decides which other fields are required; fields it does not use are ignored. On false, Requete
// may be partly filled and is not to be executed.
bool DecoderRequetePontNET(const QByteArray& Texte, TRequetePontNET& Requete, QString& Erreur)
{
    Requete = TRequetePontNET();
    QJsonObject o;
    if (!ObjetJsonPontHttp(Texte, o, Erreur))
        return false;
    if (!OperationPontNETParNom(o.value(QStringLiteral("op")).toString(), Requete.Operation)) {
        Erreur = QStringLiteral("opération inconnue");
        return false;
    }
    qint64 n = 0;
    // These three helpers each read one field into Requete and set Erreur on failure. Chained with
    // &&, they stop at the first bad field, so Erreur describes that one.
    const auto objet = [&] {
        // Zero is let through here, unlike in a tagged value: what to do with a call on the null
        // reference is left to whoever executes the request.
        if (!EntierJsonPontHttp(o.value(QStringLiteral("objet")), 0, KHandleMaxPontHttp, n)) {
            Erreur = QStringLiteral("objet incorrect");
            return false;
        }
        Requete.Objet = n;
        return true;
    };
    const auto code = [&] {
        if (!EntierJsonPontHttp(o.value(QStringLiteral("code")), std::numeric_limits<qint32>::min(),
                                std::numeric_limits<qint32>::max(), n)) {
            Erreur = QStringLiteral("code de signature incorrect");
            return false;
        }
        Requete.Code = qint32(n);
        return true;
    };
    const auto texte = [&](const char* Nom, QString& Sortie) {
        const QJsonValue v = o.value(QLatin1String(Nom));
        if (!v.isString()) {
            Erreur = QStringLiteral("texte attendu : ") + QLatin1String(Nom);
            return false;
        }
        Sortie = v.toString();
        return true;
    };
    switch (Requete.Operation) {
    case TRequetePontNET::TOperation::ObjectCreate:
        return texte("type", Requete.Type) && code() &&
               ArgumentsDepuisJsonPontHttp(o.value(QStringLiteral("args")), Requete.Arguments, Erreur);
    case TRequetePontNET::TOperation::MethodCall:
        return objet() && texte("membre", Requete.Membre) && code() &&
               ArgumentsDepuisJsonPontHttp(o.value(QStringLiteral("args")), Requete.Arguments, Erreur);
    case TRequetePontNET::TOperation::GetPropValue: return objet() && texte("membre", Requete.Membre);
    case TRequetePontNET::TOperation::ObjectDestroy: return objet();
    case TRequetePontNET::TOperation::SetPropValue: {
        TValeurNET v;
        if (!objet() || !texte("membre", Requete.Membre) ||
            !ValeurNETDepuisJson(o.value(QStringLiteral("valeur")), v, Erreur))
            return false;
        Requete.Arguments = {v};
        return true;
    }
    case TRequetePontNET::TOperation::SetEvent:
        if (!objet() || !texte("membre", Requete.Membre) ||
            !EntierJsonPontHttp(o.value(QStringLiteral("index")), std::numeric_limits<qint32>::min(),
                                std::numeric_limits<qint32>::max(), n)) {
            // The first two checks write their own reason, while EntierJsonPontHttp writes none.
            // An empty Erreur therefore means that the index was at fault.
            if (Erreur.isEmpty())
                Erreur = QStringLiteral("index incorrect");
            return false;
        }
        Requete.Index = int(n);
        return true;
    case TRequetePontNET::TOperation::CheckVersion:
        return texte("unite", Requete.Membre) && texte("version", Requete.Version);
    }
    return false;
}

// A successful reply has "resultat", a failed one "erreur" and "message". Events are written in
// both cases, since a call may raise some before it fails.
QByteArray EncoderReponsePontNET(const TReponsePontNET& Reponse)
{
    QJsonObject o;
    o.insert(QStringLiteral("ok"), Reponse.Ok);
    if (Reponse.Ok) {
        o.insert(QStringLiteral("resultat"), ValeurNETEnJson(Reponse.Resultat));
    } else {
        o.insert(QStringLiteral("erreur"), NomGenrePontNET(Reponse.Genre));
        o.insert(QStringLiteral("message"), Reponse.Message);
    }
    QJsonArray ev;
    for (const TEvenementNET& e : Reponse.Evenements) {
        QJsonObject je;
        je.insert(QStringLiteral("objet"), double(e.Objet));
        je.insert(QStringLiteral("index"), e.Index);
        je.insert(QStringLiteral("args"), ArgumentsEnJsonPontHttp(e.Arguments));
        ev.append(je);
    }
    o.insert(QStringLiteral("evenements"), ev);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Checks the whole reply before anything acts on it. One malformed event rejects it all, so the
// receiver does not get the first events of a reply that turns out unreadable.
bool DecoderReponsePontNET(const QByteArray& Texte, TReponsePontNET& Reponse, QString& Erreur)
{
    Reponse = TReponsePontNET();
    QJsonObject o;
    if (!ObjetJsonPontHttp(Texte, o, Erreur))
        return false;
    const QJsonValue ok = o.value(QStringLiteral("ok"));
    // A missing "ok" is refused rather than read as false, which would turn a foreign JSON answer
    // into a service error.
    if (!ok.isBool()) {
        Erreur = QStringLiteral("réponse sans \"ok\"");
        return false;
    }
    Reponse.Ok = ok.toBool();
    if (Reponse.Ok) {
        if (!ValeurNETDepuisJson(o.value(QStringLiteral("resultat")), Reponse.Resultat, Erreur))
            return false;
    } else {
        const QString genre = o.value(QStringLiteral("erreur")).toString();
        bool connu = false;
        for (EPontNET::TGenre g : KGenresPontHttp)
            if (NomGenrePontNET(g) == genre) {
                Reponse.Genre = g;
                connu = true;
            }
        const QJsonValue message = o.value(QStringLiteral("message"));
        // Both parts are required, as Executer builds its exception from the kind and the message.
        if (!connu || !message.isString()) {
            Erreur = QStringLiteral("erreur mal décrite");
            return false;
        }
        Reponse.Message = message.toString();
    }
    const QJsonValue ev = o.value(QStringLiteral("evenements"));
    // "evenements" may be left out, which means none; a null or any other non-array is refused.
    if (ev.isUndefined())
        return true;
    if (!ev.isArray()) {
        Erreur = QStringLiteral("liste d'événements attendue");
        return false;
    }
    for (const QJsonValue& v : ev.toArray()) {
        if (!v.isObject()) {
            Erreur = QStringLiteral("événement mal formé");
            return false;
        }
        const QJsonObject je = v.toObject();
        TEvenementNET e;
        qint64 n = 0;
        // An event needs a real source object, hence the minimum of 1.
        if (!EntierJsonPontHttp(je.value(QStringLiteral("objet")), 1, KHandleMaxPontHttp, n)) {
            Erreur = QStringLiteral("objet d'événement incorrect");
            return false;
        }
        e.Objet = n;
        if (!EntierJsonPontHttp(je.value(QStringLiteral("index")), std::numeric_limits<qint32>::min(),
                                std::numeric_limits<qint32>::max(), n)) {
            Erreur = QStringLiteral("index d'événement incorrect");
            return false;
        }
        e.Index = int(n);
        if (!ArgumentsDepuisJsonPontHttp(je.value(QStringLiteral("args")), e.Arguments, Erreur))
            return false;
        Reponse.Evenements.push_back(std::move(e));
    }
    return true;
}

// ---- operations over messages

TValeurNET TPontNETMessages::Executer(const TRequetePontNET& Requete)
{
    const TReponsePontNET r = Transmettre(Requete);
    // Events go out before the error is raised, so those of a failed call are not lost.
    // Transmettre has already returned and TPontNETHttp has released its lock, so a receiver may
    // call the bridge again from here. Without a receiver the events are dropped, and an exception
    // from the receiver skips the remaining ones and the result.
    if (FReceveur)
        for (const TEvenementNET& e : r.Evenements)
            FReceveur(e);
    if (!r.Ok)
        throw EPontNET(r.Genre, r.Message);
    return r.Resultat;
}

THandleNET TPontNETMessages::ObjectCreate(const QString& NomType, const TArgumentsNET& Arguments, qint32 Code)
{
    TRequetePontNET q;
    q.Operation = TRequetePontNET::TOperation::ObjectCreate;
    q.Type = NomType;
    q.Arguments = Arguments;
    q.Code = Code;
    const TValeurNET v = Executer(q);
    // Arrays are remote objects too, so the three reference tags are accepted. A Null result is
    // refused here, which means callers get a positive handle or an exception.
    if ((v.Type != TTypeValeurNET::Objet && v.Type != TTypeValeurNET::StringArray && v.Type != TTypeValeurNET::Int64Array) ||
        v.Objet <= 0)
        throw EPontNET(EPontNET::TGenre::TypeIncompatible,
                       QStringLiteral("Le service n'a pas rendu d'objet pour ") + NomType);
    return v.Objet;
}

TValeurNET TPontNETMessages::MethodCall(THandleNET Objet, const QString& Methode, const TArgumentsNET& Arguments,
                                        qint32 Code)
{
    TRequetePontNET q;
    q.Operation = TRequetePontNET::TOperation::MethodCall;
    q.Objet = Objet;
    q.Membre = Methode;
    q.Arguments = Arguments;
    q.Code = Code;
    // The result keeps the tag the service gave it; comparing it with the declared type is up to
    // the caller.
    return Executer(q);
}

TValeurNET TPontNETMessages::GetPropValue(THandleNET Objet, const QString& Propriete)
{
    TRequetePontNET q;
    q.Operation = TRequetePontNET::TOperation::GetPropValue;
    q.Objet = Objet;
    q.Membre = Propriete;
    return Executer(q);
}

void TPontNETMessages::SetPropValue(THandleNET Objet, const QString& Propriete, const TValeurNET& Valeur)
{
    TRequetePontNET q;
    q.Operation = TRequetePontNET::TOperation::SetPropValue;
    q.Objet = Objet;
    q.Membre = Propriete;
    q.Arguments = {Valeur};
    // The returned value is ignored, but waiting for the reply matters: a refusal by the service
    // is raised here, and events caused by the change are delivered before returning.
    Executer(q);
}

void TPontNETMessages::SetEvent(THandleNET Objet, const QString& Evenement, int Index)
{
    TRequetePontNET q;
    q.Operation = TRequetePontNET::TOperation::SetEvent;
    q.Objet = Objet;
    q.Membre = Evenement;
    q.Index = Index;
    Executer(q);
}

void TPontNETMessages::ObjectDestroy(THandleNET Objet)
{
    TRequetePontNET q;
    q.Operation = TRequetePontNET::TOperation::ObjectDestroy;
    q.Objet = Objet;
    Executer(q);
}

void TPontNETMessages::CheckVersion(const QString& Unite, const QString& Version)
{
    TRequetePontNET q;
    q.Operation = TRequetePontNET::TOperation::CheckVersion;
    q.Membre = Unite;
    q.Version = Version;
    Executer(q);
}

// Replaces the previous receiver; an empty function turns delivery off.
void TPontNETMessages::DefinirReceveurEvenements(std::function<void(const TEvenementNET&)> Receveur)
{
    FReceveur = std::move(Receveur);
}

// ---- loopback transport

bool LirePointAccesOxaClient(const QString& Fichier, TPointAccesOxaClient& Point)
{
    Point = TPointAccesOxaClient();
    QFile f(Fichier);
    if (Fichier.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    QStringDecoder cp1252("windows-1252");
    // Whether Qt offers windows-1252 depends on how it was built. Latin-1 is a close fallback that
    // gives the same accented French letters.
    const QString texte = cp1252.isValid() ? cp1252.decode(f.readAll()) : QString::fromLatin1(f.readAll());
    for (QString ligne : texte.split(QLatin1Char('\n'))) {
        ligne = ligne.trimmed();
        // Only the first equals sign separates, so "Jeton=ab==" gives "ab==". A position of 0
        // would mean an empty name, and -1 no separator; both lines are skipped. Trimming also
        // removes the carriage return of Windows line ends.
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        if (ligne.isEmpty() || ligne.startsWith(QLatin1Char(';')) || ligne.startsWith(QLatin1Char('#')) || egal <= 0)
            continue;
        const QString nom = ligne.left(egal).trimmed();
        const QString valeur = ligne.mid(egal + 1).trimmed();
        if (nom.compare(QLatin1String("Adresse"), Qt::CaseInsensitive) == 0)
            Point.Adresse = valeur;
        else if (nom.compare(QLatin1String("Jeton"), Qt::CaseInsensitive) == 0)
            Point.Jeton = valeur;
        else if (nom.compare(QLatin1String("Delai"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int d = valeur.toInt(&ok);
            // A delay that is not a positive integer leaves the default in place: "Delai=5000"
            // sets 5000 ms, "Delai=0" and "Delai=5s" change nothing.
            if (ok && d > 0)
                Point.DelaiMs = d;
        }
    }
    return !Point.Adresse.isEmpty();
}

TPontNETHttp::TPontNETHttp(const TPointAccesOxaClient& Point) : FPoint(Point)
{
    // Global initialisation has to come before the first curl_easy_init and must not run twice at
    // once, hence call_once in the constructor.
    std::call_once(InitCurlPontHttp(), [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TPontNETHttp::~TPontNETHttp()
{
    if (FCurl)
        curl_easy_cleanup(static_cast<CURL*>(FCurl));
}

// Applies from the next request. As Transmettre holds the same lock for a whole exchange, this
// waits for a running call to end. The value is not checked here, and libcurl takes 0 as no time
// limit.
void TPontNETHttp::DefinirDelai(int DelaiMs)
{
    std::lock_guard<std::mutex> v(FVerrou);
    FPoint.DelaiMs = DelaiMs;
}

int TPontNETHttp::Delai() const
{
    std::lock_guard<std::mutex> v(FVerrou);
    return FPoint.DelaiMs;
}

// Sends one request and waits for its reply. The lock covers the entire exchange because a libcurl
// easy handle may not be used by two threads at once; concurrent callers therefore go one after
// the other.
TReponsePontNET TPontNETHttp::Transmettre(const TRequetePontNET& Requete)
{
    std::lock_guard<std::mutex> verrou(FVerrou);
    if (!FCurl)
        FCurl = curl_easy_init();
    else
        curl_easy_reset(static_cast<CURL*>(FCurl));   // keeps the open connection
    CURL* h = static_cast<CURL*>(FCurl);
    if (!h)
        throw EPontNET(EPontNET::TGenre::Liaison, MessageLiaisonPontNET(QStringLiteral("libcurl indisponible")));
    // The token and the arguments (passwords among them) never travel in the clear off this machine.
    const QString refus = AdresseRefuseePontNET(FPoint.Adresse);
    // Checked at each call and before the handle receives the URL or the token, so a refused
    // address causes no network traffic.
    if (!refus.isEmpty())
        throw EPontNET(EPontNET::TGenre::Liaison, MessageLiaisonPontNET(refus));

    QString base = FPoint.Adresse;
    // Both ways of writing the base give the same target: "base" and "base/" lead to "base/appel".
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QByteArray url = (base + QStringLiteral("appel")).toUtf8();
    const QByteArray corps = EncoderRequetePontNET(Requete);
    const QByteArray jeton = "X-Jeton: " + FPoint.Jeton.toUtf8();
    curl_slist* entetes = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
    entetes = curl_slist_append(entetes, jeton.constData());
    QByteArray reponse;
    char erreur[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // Restricts libcurl to these two protocols, whatever others it was built with.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erreur);
    // Keeps libcurl from using signals for its time-outs, which is required in a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Limits the whole transfer, connection included, not just the wait for the first byte.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(FPoint.DelaiMs));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, entetes);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(corps.size()));
    // Makes the request a POST. libcurl keeps the pointer without copying the data, so corps must
    // outlive curl_easy_perform; the explicit size spares it from looking for a terminating zero.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, corps.constData());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, RecevoirPontHttp);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reponse);
    const CURLcode rc = curl_easy_perform(h);
    // The header list must stay alive during the transfer and is freed before the checks below, so
    // that none of their exceptions leaks it.
    curl_slist_free_all(entetes);
    // The request body (arguments, among them passwords) reaches no message.
    if (rc == CURLE_OPERATION_TIMEDOUT)
        throw EPontNET(EPontNET::TGenre::DelaiDepasse,
                       QStringLiteral("Le service client n'a pas répondu dans le délai de %1 ms (%2)")
                           .arg(FPoint.DelaiMs)
                           .arg(NomOperationPontNET(Requete.Operation)));
    if (rc != CURLE_OK)
        throw EPontNET(EPontNET::TGenre::Liaison,
                       MessageLiaisonPontNET(QString::fromUtf8(*erreur ? erreur : curl_easy_strerror(rc))));
    long statut = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &statut);
    // An operation that fails in the service still comes as a 200 reply with "ok" false; another
    // status means no usable message. Redirects are not followed, as libcurl does so only on
    // request, and a 302 ends here too.
    if (statut != 200)
        throw EPontNET(EPontNET::TGenre::Liaison,
                       MessageLiaisonPontNET(QStringLiteral("réponse HTTP %1").arg(statut)));
    TReponsePontNET r;
    QString motif;
    // A body that does not decode counts as a link failure, with the decoder's reason in the
    // message.
    if (!DecoderReponsePontNET(reponse, r, motif))
        throw EPontNET(EPontNET::TGenre::Liaison, MessageLiaisonPontNET(QStringLiteral("réponse illisible (") + motif +
                                                                       QLatin1Char(')')));
    return r;
}

// Returns a bridge in all cases, never null: a missing file name, an unreadable file or a file
// without an address gives one that raises Liaison at the first operation. No connection is
// attempted here, so a wrong address also shows only then.
std::shared_ptr<IPontNET> CreerPontNETPointAcces(const QString& FichierPointAcces)
{
    if (FichierPointAcces.isEmpty())
        return std::make_shared<TPontNETSansPointAcces>(QStringLiteral("aucun point d'accès déclaré"));
    TPointAccesOxaClient point;
    if (!LirePointAccesOxaClient(FichierPointAcces, point))
        return std::make_shared<TPontNETSansPointAcces>(QStringLiteral("point d'accès sans adresse"));
    return std::make_shared<TPontNETHttp>(point);
}
