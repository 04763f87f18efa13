/*
 * Sends one TRequeteHttp through a libcurl easy handle and returns the answer as a TReponseHttp.
 * Envoyer sets the options, then blocks in curl_easy_perform while the callbacks fill a TReception
 * on its stack. The handle is kept for the next call, so one transport must not run two requests
 * at once. A transfer that fails becomes an exception, whereas an HTTP error status is returned
 * like any other answer.
 */
#include "core/U_WebPostService_Transport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <curl/curl.h>

namespace {

void InitialiserCurlWebPostServiceTransport()
{
    // Once per process, before any handle; curl_global_init is not thread-safe itself.
    static const bool fait = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!fait)
        throw EWebPostConnexion(QStringLiteral("Initialisation de la bibliothèque HTTP impossible !"));
}

// These deleters free the header list and the multipart body on every way out of Envoyer,
// exceptions included.
struct TListeLibere {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct TMimeLibere {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

// What the callbacks fill while the answer arrives.
struct TReception {
    TReponseHttp Reponse;
    QIODevice* Flux = nullptr;
    bool ErreurFlux = false;
    // Read time-out: the time since bytes last moved either way.
    int Delai = 0;
    QElapsedTimer DepuisMouvement;
    curl_off_t Recus = 0, Envoyes = 0;
    bool DelaiDepasse = false;
};

// Stops the transfer once no byte has moved for the time-out (the whole request may take longer).
int SurveillerDelai(void* utilisateur, curl_off_t, curl_off_t recus, curl_off_t, curl_off_t envoyes)
{
    auto* r = static_cast<TReception*>(utilisateur);
    // Totals are compared with those of the last call, and any change restarts the clock. With
    // Delai 5000 and the last byte at 4000 ms, the transfer stops from 9000 ms on. Returning 1
    // makes curl abort, and DelaiDepasse tells Envoyer why.
    if (recus != r->Recus || envoyes != r->Envoyes) {
        r->Recus = recus;
        r->Envoyes = envoyes;
        r->DepuisMouvement.restart();
        return 0;
    }
    if (r->DepuisMouvement.elapsed() >= r->Delai) {
        r->DelaiDepasse = true;
        return 1;
    }
    return 0;
}

size_t RecevoirCorps(char* donnees, size_t taille, size_t nombre, void* utilisateur)
{
    auto* r = static_cast<TReception*>(utilisateur);
    const size_t n = taille * nombre;
    if (r->Flux) {
        // A short write counts as a failure: returning fewer bytes than received makes curl give
        // up, and ErreurFlux keeps the cause.
        if (r->Flux->write(donnees, qint64(n)) != qint64(n)) {
            r->ErreurFlux = true;
            return 0;   // stops the transfer
        }
    } else {
        r->Reponse.Corps.append(donnees, qsizetype(n));
    }
    return n;
}

size_t RecevoirEntete(char* donnees, size_t taille, size_t nombre, void* utilisateur)
{
    auto* r = static_cast<TReception*>(utilisateur);
    const size_t n = taille * nombre;
    // curl passes one header line per call without a closing NUL, hence the explicit length.
    QByteArray ligne(donnees, qsizetype(n));
    while (ligne.endsWith('\n') || ligne.endsWith('\r'))
        ligne.chop(1);
    if (ligne.startsWith("HTTP/")) {
        // A new status line: an interim answer (100 Continue) is forgotten.
        r->Reponse.Entetes.clear();
        // In "HTTP/1.1 404 Not Found" the blanks are at 8 and 12, so the text starts at 13. A
        // status line without a second blank gives an empty text.
        const qsizetype espace1 = ligne.indexOf(' ');
        const qsizetype espace2 = espace1 < 0 ? -1 : ligne.indexOf(' ', espace1 + 1);
        r->Reponse.TexteStatut = espace2 < 0 ? QByteArray() : ligne.mid(espace2 + 1).trimmed();
    } else if (!ligne.isEmpty()) {
        r->Reponse.Entetes.push_back(ligne);
    }
    return n;
}

void Option(CURL* h, CURLoption option, long valeur)
{
    // curl_easy_setopt is variadic and reads a long for these options; the typed parameter keeps
    // an int from being passed with the wrong width.
    curl_easy_setopt(h, option, valeur);
}

}   // namespace

QByteArray TReponseHttp::ValeurEntete(const QByteArray& nom) const
{
    for (const QByteArray& ligne : Entetes) {
        const qsizetype deuxPoints = ligne.indexOf(':');
        // The first matching line wins, whatever the case of its name; a header that is absent
        // gives an empty value, just like one sent empty.
        if (deuxPoints > 0 && ligne.left(deuxPoints).trimmed().compare(nom, Qt::CaseInsensitive) == 0)
            return ligne.mid(deuxPoints + 1).trimmed();
    }
    return QByteArray();
}

void TWebPostService::TTransport::TLibererCurl::operator()(void* curl) const
{
    curl_easy_cleanup(static_cast<CURL*>(curl));
}

TWebPostService::TTransport::TTransport() = default;
TWebPostService::TTransport::~TTransport() = default;

TReponseHttp TWebPostService::TTransport::Envoyer(const TRequeteHttp& requete)
{
    InitialiserCurlWebPostServiceTransport();
    if (!FCurl) {
        FCurl.reset(curl_easy_init());
        if (!FCurl)
            throw EWebPostConnexion(QStringLiteral("Initialisation de la bibliothèque HTTP impossible !"));
    } else {
        // Also clears the options of the previous request, so its CA file, method or time-out
        // cannot carry over, nor its pointers to data that no longer exists.
        curl_easy_reset(static_cast<CURL*>(FCurl.get()));   // keeps the open connections
    }
    CURL* h = static_cast<CURL*>(FCurl.get());

    // Must outlive the transfer. It starts empty so that the test after a failure can tell whether
    // curl wrote a message.
    char erreur[CURL_ERROR_SIZE] = "";
    TReception reception;
    reception.Flux = requete.Flux;

    curl_easy_setopt(h, CURLOPT_URL, requete.Url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erreur);
    // Keeps curl from using signals for its time-outs, which would disturb a program with several
    // threads.
    Option(h, CURLOPT_NOSIGNAL, 1L);
    Option(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    Option(h, CURLOPT_FOLLOWLOCATION, 0L);

    // TLS 1.2 or later, certificate chain and host name checked.
    Option(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    Option(h, CURLOPT_SSL_VERIFYPEER, 1L);
    Option(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = QFile::encodeName(requete.FichierCA);
    // With no file given the option is left alone, and curl's default store applies.
    if (!ca.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());

    // Compressed answers are asked for and inflated.
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
    if (!requete.Agent.isEmpty())
        curl_easy_setopt(h, CURLOPT_USERAGENT, requete.Agent.constData());

    if (requete.TimeOut > 0) {
        // A read time-out: fail when no byte moves for that long. (curl's low-speed limit is an
        // average over several seconds, which a request body keeps above any limit.)
        reception.Delai = requete.TimeOut;
        reception.DepuisMouvement.start();
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, SurveillerDelai);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &reception);
        // curl calls the progress function only when this is turned off; without it
        // SurveillerDelai would never run.
        Option(h, CURLOPT_NOPROGRESS, 0L);
        if (requete.TimeOutConnect)
            Option(h, CURLOPT_CONNECTTIMEOUT_MS, long(requete.TimeOut));
    }

    std::unique_ptr<curl_slist, TListeLibere> entetes;
    for (const QByteArray& ligne : requete.Entetes) {
        curl_slist* l = curl_slist_append(entetes.get(), ligne.constData());
        if (!l)
            throw EWebPostConnexion(QStringLiteral("Mémoire insuffisante pour la requête HTTP !"));
        // curl_slist_append returns the head, usually the same pointer as before. Without the
        // release, reset would free the list it has just been given. On failure the old list is
        // intact and still owned.
        entetes.release();
        entetes.reset(l);
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, entetes.get());

    std::unique_ptr<curl_mime, TMimeLibere> mime;
    switch (requete.Corps) {
    case TRequeteHttp::TCorps::Aucun:
        Option(h, CURLOPT_HTTPGET, 1L);
        break;
    case TRequeteHttp::TCorps::Texte:
        // The explicit size lets the body hold NUL bytes. curl does not copy the text given to
        // POSTFIELDS, so requete must live until the transfer ends.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(requete.Texte.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, requete.Texte.constData());
        break;
    case TRequeteHttp::TCorps::Multipart: {
        mime.reset(curl_mime_init(h));
        for (const auto& [nom, valeur] : requete.Champs) {
            curl_mimepart* partie = curl_mime_addpart(mime.get());
            curl_mime_name(partie, nom.constData());
            curl_mime_data(partie, valeur.constData(), size_t(valeur.size()));
        }
        curl_mimepart* fichier = curl_mime_addpart(mime.get());
        curl_mime_name(fichier, "file");
        // An unreadable file is refused here, before the server is contacted. Its content is read
        // only during the transfer.
        if (curl_mime_filedata(fichier, QFile::encodeName(requete.Fichier).constData()) != CURLE_OK)
            throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(requete.Fichier));
        curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
        break;
    }
    }
    // GET and POST follow from the body options above. For the others only the verb is replaced:
    // PUT with "abc" is set up as a POST of 3 bytes and sent as PUT.
    if (requete.Methode != "GET" && requete.Methode != "POST")
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, requete.Methode.constData());

    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, RecevoirCorps);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reception);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, RecevoirEntete);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &reception);

    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        // Both stops come back from curl as general error codes, so the flags set by the callbacks
        // are checked first to give the real cause.
        if (reception.ErreurFlux)
            throw EWebPostConnexion(QStringLiteral("Écriture de la réponse dans le flux impossible !"));
        if (reception.DelaiDepasse)
            throw EWebPostConnexion(
                QStringLiteral("Operation timed out: no data for %1 milliseconds").arg(reception.Delai));
        throw EWebPostConnexion(QString::fromUtf8(*erreur ? erreur : curl_easy_strerror(rc)));
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reception.Reponse.Statut);
    // A member of a local is not moved by itself on return; std::move avoids copying the whole
    // body.
    return std::move(reception.Reponse);
}
