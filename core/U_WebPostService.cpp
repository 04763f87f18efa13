/*
 * Turns the properties of a TWebPostService into one TRequeteHttp, hands it to the transport and
 * spreads the TReponseHttp back over the answer properties. Execute drives this: it builds the
 * form body, the header lines and the address with the local helpers, then lets the method decide
 * which body goes out. Input refused while the request is built throws before the transport is
 * called. Item text, raw bodies and header values pass through StringToAnsi, while the address is
 * encoded as UTF-8.
 */
#include "core/U_WebPostService.h"

#include "core/U_WebPostService_Transport.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

#include <QRegularExpression>

// ---- TWebPostItems ----

TWebPostItems::TWebPostItems(TWebPostService* owner) : FOwner(owner) {}
TWebPostItems::~TWebPostItems() = default;

void TWebPostItems::Verifier(int index, int limite) const
{
    // limite is itself allowed. Insert passes Count(), so inserting at the end works; Items and
    // Delete pass Count() - 1, which is -1 for an empty list and so refuses every index.
    if (index < 0 || index > limite)
        throw EListError(QStringLiteral("Index de liste hors limites (%1)").arg(index));
}

TWebPostItem* TWebPostItems::Add()
{
    // The vector holds pointers, so growing it moves those and not the items: a returned pointer
    // stays good until Delete, Clear or Assign destroys its item.
    FItems.push_back(std::make_unique<TWebPostItem>());
    return FItems.back().get();
}

TWebPostItem* TWebPostItems::Insert(int index)
{
    Verifier(index, Count());
    auto it = FItems.insert(FItems.begin() + index, std::make_unique<TWebPostItem>());
    return it->get();
}

TWebPostItem* TWebPostItems::Items(int index) const
{
    Verifier(index, Count() - 1);
    return FItems[size_t(index)].get();
}

void TWebPostItems::Delete(int index)
{
    Verifier(index, Count() - 1);
    FItems.erase(FItems.begin() + index);
}

void TWebPostItems::Clear()
{
    FItems.clear();
}

void TWebPostItems::Assign(const TWebPostItems& source)
{
    if (&source == this)
        return;
    // The copies are built aside first, so an allocation that throws leaves the current fields
    // untouched. The final move destroys the old items, and pointers obtained from them earlier
    // become invalid.
    std::vector<std::unique_ptr<TWebPostItem>> copie;
    copie.reserve(source.FItems.size());
    for (const auto& item : source.FItems)
        copie.push_back(std::make_unique<TWebPostItem>(*item));
    FItems = std::move(copie);
}

// ---- TWebPostService ----

const QString TWebPostService::PrefixeXML =
    QStringLiteral("<?xml version='1.0' encoding='utf-8'?><iwservice><![CDATA[");
const QString TWebPostService::SuffixeXML = QStringLiteral("]]></iwservice>");
const QString TWebPostService::EnteteFormulaire =
    QStringLiteral("Content-Type: application/x-www-form-urlencoded");
const QString TWebPostService::EnteteXML = QStringLiteral("Content-Type: text/xml, application/xml");

namespace {

// One field of a form body: the ANSI bytes percent-encoded, blanks as "+".
QByteArray EncoderChamp(const QString& texte)
{
    // The blank is left out of the percent-encoding, then turned into "+". A "+" typed by the user
    // is already "%2B" by then, so the two stay distinct: "a b+c" gives "a+b%2Bc".
    return StringToAnsi(texte).toPercentEncoding(QByteArray(" ")).replace(' ', '+');
}

// Characters allowed in a header name (the "token" of HTTP).
bool EstNomEnteteValide(const QString& nom)
{
    static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
    return token.match(nom).hasMatch();
}

// Each non-empty line "name: value" of the header text as a curl header line. A line without
// ":", or whose name is not a header name, is refused before anything is sent; the message
// gives the line's number only, as a header may carry a key.
std::vector<QByteArray> LignesEntete(const QString& header, bool sansContentType)
{
    std::vector<QByteArray> lignes;
    // "\r\n" comes first so that it counts as one break; otherwise the line number given in the
    // error would be too high.
    const QStringList texte = header.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (int i = 0; i < texte.size(); ++i) {
        const QString& ligne = texte[i];
        if (Trim(ligne).isEmpty())
            continue;
        // Only the first ":" separates, so "X: a:b" has the value "a:b". A line starting with ":"
        // yields an empty name, which EstNomEnteteValide refuses.
        const qsizetype deuxPoints = ligne.indexOf(QLatin1Char(':'));
        const QString nom = deuxPoints < 0 ? QString() : Trim(ligne.left(deuxPoints));
        if (deuxPoints < 0 || !EstNomEnteteValide(nom))
            throw EWebPostService(Format(QStringLiteral("La ligne %d de l'en-tête HTTP n'est pas de la "
                                                        "forme \"nom: valeur\" !"),
                                         {i + 1}));
        // For a multipart body curl writes its own Content-Type holding the boundary; a line from
        // the caller would replace it and the server could not split the parts.
        if (sansContentType && nom.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
            continue;
        const QByteArray valeur = StringToAnsi(Trim(ligne.mid(deuxPoints + 1)));
        // curl sends "Name;" as a header with an empty value ("Name:" would remove it).
        lignes.push_back(valeur.isEmpty() ? nom.toLatin1() + ';' : nom.toLatin1() + ": " + valeur);
    }
    return lignes;
}

// The address as curl wants it: blanks, controls and characters beyond ASCII percent-encoded
// (as UTF-8), every other character kept as written.
QByteArray EncoderUrl(const QString& url)
{
    QByteArray resultat;
    const QByteArray utf8 = url.toUtf8();
    for (char c : utf8) {
        // The unsigned value is needed for the shifts: a negative char would index outside hex.
        // "é" is C3 A9 in UTF-8 and becomes "%C3%A9". A "%" is kept, so sequences that are already
        // encoded are not encoded twice.
        const auto octet = static_cast<unsigned char>(c);
        if (octet <= 0x20 || octet >= 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            resultat += '%';
            resultat += hex[octet >> 4];
            resultat += hex[octet & 0x0F];
        } else {
            resultat += c;
        }
    }
    return resultat;
}

// The answer's text: UTF-8 when its content type says so, else the ANSI code page.
QString DecoderCorps(const QByteArray& corps, const QByteArray& contentType)
{
    // The capture stops at a quote, ";" or blank: charset="UTF-8" gives UTF-8, compared in lower
    // case. An answer naming some other charset is still read as ANSI.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = charset.match(QString::fromLatin1(contentType));
    if (m.hasMatch()) {
        const QString nom = m.captured(1).toLower();
        if (nom == QLatin1String("utf-8") || nom == QLatin1String("utf8"))
            return QString::fromUtf8(corps);
    }
    return AnsiToString(corps);
}

}   // namespace

TWebPostService::TWebPostService()
    : FItems(this), FHeader(EnteteFormulaire), FTransport(std::make_unique<TTransport>())
{
}

TWebPostService::~TWebPostService() = default;

QString TWebPostService::MethodeToString(TMethode m)
{
    switch (m) {
    case TMethode::GET: return QStringLiteral("GET");
    case TMethode::POST: return QStringLiteral("POST");
    case TMethode::PUT: return QStringLiteral("PUT");
    case TMethode::DELETE: return QStringLiteral("DELETE");
    case TMethode::PATCH: return QStringLiteral("PATCH");
    }
    return QString();
}

QString TWebPostService::MethodeToString() const
{
    return MethodeToString(FMethode);
}

bool TWebPostService::StrDansArrayErreur(const QString& Str)
{
    static const QStringList codes{QStringLiteral("400"), QStringLiteral("405"), QStringLiteral("502"),
                                   QStringLiteral("503"), QStringLiteral("504")};
    return codes.contains(Str);
}

void TWebPostService::SetEncapsulerXML(bool v)
{
    // The previous header text is lost, so extra lines must be set after this call. PostResult
    // reads the flag when it is called, not when the request was sent.
    FEncapsulerXML = v;
    FHeader = v ? EnteteXML : EnteteFormulaire;
}

QString TWebPostService::PostResult() const
{
    if (!FEncapsulerXML)
        return FPostResult;
    QString resultat = FPostResult;
    // Prefix and suffix are removed independently. The prefix must be at the very start, while
    // blanks may follow the suffix; the text is trimmed only when the suffix is found, which also
    // drops blanks at the front of the content.
    if (resultat.startsWith(PrefixeXML))
        resultat.remove(0, PrefixeXML.size());
    if (Trim(resultat).endsWith(SuffixeXML)) {
        resultat = Trim(resultat);
        resultat.chop(SuffixeXML.size());
    }
    return resultat;
}

void TWebPostService::SaveToFile(const QString& Fn) const
{
    // Written beside and renamed once whole, never through a link at its name.
    int erreur = 0;
    if (!TFichierSur::Enregistrer(Fn, StringToAnsi(FPostResult), erreur))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(Fn, TFichierSur::Cause(erreur)));
}

void TWebPostService::Execute()
{
    // The other answer properties keep the previous request's values until a new answer arrives.
    // When Envoyer throws, this flag stays false, so a lost connection shows only through the
    // exception.
    FPostErreur = false;

    TRequeteHttp requete;
    const bool multipart = !Trim(FCheminFichier).isEmpty();
    // A file path leads to a multipart body only with POST. With any path set, the URL-encoded
    // form below stays empty.
    const bool postMultipart = multipart && FMethode == TMethode::POST;

    // Body of the form fields.
    QByteArray formulaire;
    if (multipart) {
        for (int i = 0; i < FItems.Count(); ++i)
            requete.Champs.emplace_back(StringToAnsi(FItems.Items(i)->Name),
                                        StringToAnsi(FItems.Items(i)->Value));
        requete.Fichier = Trim(FCheminFichier);
    } else if (FItems.Count() > 0) {
        for (int i = 0; i < FItems.Count(); ++i) {
            if (i > 0)
                formulaire += '&';
            formulaire += EncoderChamp(FItems.Items(i)->Name) + '=' + EncoderChamp(FItems.Items(i)->Value);
        }
        // The envelope goes on after the encoding, so its own brackets are sent as they are. It
        // wraps only a body made from fields, never FBody.
        if (FEncapsulerXML) {
            const QByteArray prefixe = PrefixeXML.toLatin1();
            const QByteArray suffixe = SuffixeXML.toLatin1();
            if (!formulaire.startsWith(prefixe))
                formulaire.prepend(prefixe);
            if (!formulaire.trimmed().endsWith(suffixe))
                formulaire += suffixe;
        }
    }

    QString params = Trim(FUrlParams);
    // "a=1" and "?a=1" both end up as "?a=1"; blank parameters add nothing.
    if (!params.isEmpty() && !params.startsWith(QLatin1Char('?')))
        params.prepend(QLatin1Char('?'));
    const QString base = (FModeHttps ? QStringLiteral("https://") : QStringLiteral("http://")) + FServer;

    requete.Entetes.push_back("Accept:");   // no Accept header, as the service expects
    requete.Entetes.push_back("Connection: keep-alive");
    for (QByteArray& ligne : LignesEntete(FHeader, postMultipart))
        requete.Entetes.push_back(std::move(ligne));
    // Makes curl hold a request body back until the server's interim 100 answer or a short wait;
    // RecevoirEntete forgets the headers of that interim answer.
    requete.Entetes.push_back("Expect: 100-continue");

    // The agent does not pass through LignesEntete, and a line break in it would end its header
    // and begin another one.
    if (FAgent.contains(QLatin1Char('\r')) || FAgent.contains(QLatin1Char('\n')))
        throw EWebPostService(QStringLiteral("L'agent HTTP ne peut pas contenir de saut de ligne !"));
    requete.Agent = StringToAnsi(FAgent);
    requete.TimeOut = FTimeOut;
    requete.TimeOutConnect = FTimeOutConnect;
    requete.FichierCA = FFichierCA;
    requete.Methode = MethodeToString().toLatin1();
    requete.Url = EncoderUrl(base + QLatin1Char('/') + FAction + params);

    switch (FMethode) {
    case TMethode::GET:
        // With a stream set, the transport writes the body there whatever the status, and the
        // Corps decoded below is empty.
        requete.Flux = FMemoryStreamFichier;
        break;
    case TMethode::POST:
        if (postMultipart) {
            requete.Corps = TRequeteHttp::TCorps::Multipart;
        } else {
            requete.Corps = TRequeteHttp::TCorps::Texte;
            // A raw body that is not blank wins over the fields and is sent neither
            // percent-encoded nor wrapped.
            requete.Texte = Trim(FBody).isEmpty() ? formulaire : StringToAnsi(FBody);
        }
        break;
    case TMethode::PUT:
    case TMethode::PATCH:
        requete.Corps = TRequeteHttp::TCorps::Texte;
        // These methods ignore the form fields; an empty FBody sends an empty body.
        requete.Texte = StringToAnsi(FBody);
        break;
    case TMethode::DELETE:
        break;
    }

    const TReponseHttp reponse = FTransport->Envoyer(requete);

    FStatusCode = QString::number(reponse.Statut);
    FStatusTexte = QString::fromLatin1(reponse.TexteStatut);
    // A 204 or a 302 therefore counts as an error too; the transport follows no redirection, so
    // the 302 itself arrives here.
    FPostErreur = reponse.Statut != 200 && reponse.Statut != 201;
    FContentType = QString::fromLatin1(reponse.ValeurEntete("Content-Type"));
    FContentDisposition = QString::fromLatin1(reponse.ValeurEntete("Content-Disposition"));
    // May still read "gzip" although curl has already inflated the body.
    FContentEncoding = QString::fromLatin1(reponse.ValeurEntete("Content-Encoding"));
    FPostResult = DecoderCorps(reponse.Corps, reponse.ValeurEntete("Content-Type"));

    if (!FPostErreur)
        return;
    // Refreshed only after a failed status, so KWEError has a meaning only while PostErreur is
    // true. The whole first matching line is kept, header name included.
    FKWEError.clear();
    for (const QByteArray& ligne : reponse.Entetes) {
        if (ligne.contains("KWEError")) {
            FKWEError = QString::fromLatin1(ligne);
            break;
        }
    }
    if (!FGenererExceptionPost)
        return;
    // The status text stands in for an empty body only on the way to the exception; with
    // exceptions off, PostResult stays empty.
    if (FPostResult.isEmpty())
        FPostResult = FStatusTexte;
    throw EWebPostService(Format(QStringLiteral("Une erreur s'est produite lors de l'envoi au serveur !\r\n"
                                                "%s: %s !\r\n%s"),
                                 {FStatusCode, FStatusTexte, PostResult()}));
}
