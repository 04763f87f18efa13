/*
 * Serves a TServiceOxaClient over HTTP on the loopback address, with POST /appel for encoded calls
 * and POST /controle for JSON commands. The thread in Servir accepts connections and gathers
 * headers; Examiner checks them and queues a task, then an Ouvrier thread reads the body, gets the
 * answer and sends it. A connection kept open returns to Servir through FRendues and a wake pipe.
 * FVerrou guards the state shared between threads, while FEnAttente belongs to the serving thread.
 * Lier must succeed before Servir. TControleOxaClient::Http is the client side of /controle.
 */
#include "platform/oxaclient/ServeurOxaClient.h"

#include <QJsonDocument>
#include <QUrl>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The steady clock keeps the deadlines right when the system time is changed; its values only make
// sense compared with one another.
qint64 MaintenantMsOxa()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QByteArray RaisonHttpOxa(int Statut)
{
    switch (Statut) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
    }
}

// Content-Length counts bytes, not characters: "Délai dépassé" has 13 characters but 16 bytes in
// UTF-8. Without Fermer no Connection header is written, which in HTTP/1.1 means the connection
// stays open.
QByteArray ReponseHttpOxa(int Statut, QByteArrayView Type, QByteArrayView Corps, bool Fermer)
{
    QByteArray r = "HTTP/1.1 " + QByteArray::number(Statut) + ' ' + RaisonHttpOxa(Statut) + "\r\nContent-Type: ";
    r += Type;
    r += "\r\nContent-Length: " + QByteArray::number(Corps.size()) + "\r\n";
    if (Fermer)
        r += "Connection: close\r\n";
    r += "\r\n";
    r += Corps;
    return r;
}

// Sends everything; waits at most DelaiMs each time the peer does not take more (0: never waits).
// False when the peer is gone or stalls.
bool EnvoyerToutOxa(int Fd, QByteArrayView Octets, int DelaiMs)
{
    qsizetype fait = 0;
    while (fait < Octets.size()) {
        // MSG_NOSIGNAL makes a vanished peer show up as an error here; otherwise SIGPIPE could end
        // the whole process.
        const ssize_t n = ::send(Fd, Octets.data() + fait, size_t(Octets.size() - fait), MSG_NOSIGNAL);
        if (n > 0) {
            fait += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && DelaiMs > 0) {
            pollfd p{Fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, DelaiMs);
            // Ready or interrupted, the send is tried again, and it will report an error of the
            // socket itself. A timeout falls through to false.
            if (r > 0 || (r < 0 && errno == EINTR))
                continue;
        }
        return false;
    }
    return true;
}

bool JetonValideOxaClient(const QByteArray& Recu, const QByteArray& Attendu)
{
    // An empty expected token matches nothing. The sizes are compared first because CRYPTO_memcmp
    // reads the same number of bytes on both sides; its duration does not depend on where they
    // differ.
    return !Attendu.isEmpty() && Recu.size() == Attendu.size()
           && CRYPTO_memcmp(Recu.constData(), Attendu.constData(), size_t(Attendu.size())) == 0;
}

bool EstCaractereJetonHttp(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also finds the terminating zero of the list, so '\0' has to be excluded apart.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool EstMotHttp(QByteArrayView Mot)
{
    return !Mot.isEmpty() && std::all_of(Mot.begin(), Mot.end(), EstCaractereJetonHttp);
}

QByteArrayView SansBlancsHttp(QByteArrayView v)
{
    // Only the view shrinks, nothing is copied; the result stays valid as long as the original
    // bytes do.
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t'))
        v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t'))
        v.chop(1);
    return v;
}

bool EgalSansCasseHttp(QByteArrayView a, const char* b)
{
    return QByteArray::fromRawData(a.data(), a.size()).compare(QByteArray(b), Qt::CaseInsensitive) == 0;
}

}   // namespace

// Returns 0 when the headers are accepted, otherwise the HTTP status to refuse with; Requete may
// then be partly filled. EnTetes stops before the blank line that ends the headers. A Longueur
// still negative afterwards means that no Content-Length came.
int LireEnTetesHttpOxaClient(QByteArrayView EnTetes, TRequeteHttpOxaClient& Requete)
{
    Requete = TRequeteHttpOxaClient();
    // Lines end with CR LF; a lone CR or LF is refused (a peer might read it otherwise).
    std::vector<QByteArrayView> lignes;
    qsizetype debut = 0;
    // The index goes one past the last byte so that the last line, which has no CR LF of its own,
    // is added too. For "A", CR, LF, "B" the first slice is "A", debut becomes 3 and the end adds
    // "B". There is thus at least one line, and lignes.front() exists.
    for (qsizetype i = 0; i <= EnTetes.size(); ++i) {
        if (i == EnTetes.size()) {
            lignes.push_back(EnTetes.sliced(debut));
            break;
        }
        const char c = EnTetes[i];
        if (c == '\r' && i + 1 < EnTetes.size() && EnTetes[i + 1] == '\n') {
            lignes.push_back(EnTetes.sliced(debut, i - debut));
            debut = i + 2;
            ++i;
        } else if (c == '\r' || c == '\n' || c == '\0') {
            return 400;
        }
    }
    // The request line: method, target, version, one blank between each.
    const QByteArrayView ligne = lignes.front();
    // b2 counts from just after the first blank. In "POST /appel HTTP/1.1", b1 is 4 and b2 is 6:
    // the target starts at 5 and the version at 12. Two blanks in a row give b2 = 0 and are
    // refused.
    const qsizetype b1 = ligne.indexOf(' ');
    const qsizetype b2 = b1 < 0 ? -1 : ligne.sliced(b1 + 1).indexOf(' ');
    if (b1 <= 0 || b2 <= 0)
        return 400;
    const QByteArrayView methode = ligne.first(b1);
    const QByteArrayView cible = ligne.sliced(b1 + 1, b2);
    const QByteArrayView version = ligne.sliced(b1 + 1 + b2 + 1);
    // Only a target that starts with a slash and holds visible ASCII goes through; absolute
    // addresses and raw accented bytes get 400.
    if (!EstMotHttp(methode) || !cible.startsWith('/')
        || std::any_of(cible.begin(), cible.end(), [](char c) { return uchar(c) <= ' ' || uchar(c) >= 0x7f; }))
        return 400;
    // The version must match to the letter, so a trailing blank is refused as well. HTTP/2.0 gives
    // 505, and a word that is no HTTP version gives 400.
    if (version == "HTTP/1.0")
        Requete.Http10 = true;
    else if (version != "HTTP/1.1")
        return version.startsWith("HTTP/") ? 505 : 400;
    Requete.Methode = methode.toByteArray();
    Requete.Chemin = cible.toByteArray();
    bool gardeEnVie = false;
    for (size_t i = 1; i < lignes.size(); ++i) {
        const QByteArrayView l = lignes[i];
        const qsizetype deuxPoints = l.indexOf(':');
        if (deuxPoints <= 0 || !EstMotHttp(l.first(deuxPoints)))
            return 400;   // no name, a blank before the colon, a folded line
        const QByteArrayView nom = l.first(deuxPoints);
        const QByteArrayView valeur = SansBlancsHttp(l.sliced(deuxPoints + 1));
        if (std::any_of(valeur.begin(), valeur.end(), [](char c) { return (uchar(c) < ' ' && c != '\t') || uchar(c) == 0x7f; }))
            return 400;
        if (EgalSansCasseHttp(nom, "content-length")) {
            // Digits only, so neither a sign nor a list of values passes. With at most 15 of them
            // the number always fits in a qint64.
            if (valeur.isEmpty() || valeur.size() > 15 || !std::all_of(valeur.begin(), valeur.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return 400;
            const qint64 n = valeur.toByteArray().toLongLong();
            // The same length repeated is tolerated; two different ones would leave the end of the
            // body in doubt.
            if (Requete.Longueur >= 0 && Requete.Longueur != n)
                return 400;
            Requete.Longueur = n;
        } else if (EgalSansCasseHttp(nom, "transfer-encoding")) {
            // Only noted here; Examiner turns it into a 501, as the body is read by its announced
            // length alone.
            Requete.TransfertCode = true;
        } else if (EgalSansCasseHttp(nom, "connection")) {
            // The header holds a list, as in "keep-alive, close", so each option is trimmed and
            // compared alone. Once set, close is not undone by keep-alive.
            for (const QByteArray& option : valeur.toByteArray().split(',')) {
                const QByteArrayView o = SansBlancsHttp(option);
                if (EgalSansCasseHttp(o, "close"))
                    Requete.Fermer = true;
                else if (EgalSansCasseHttp(o, "keep-alive"))
                    gardeEnVie = true;
            }
        } else if (EgalSansCasseHttp(nom, "expect")) {
            if (!EgalSansCasseHttp(valeur, "100-continue"))
                return 417;
            Requete.AttendSuite = true;
        } else if (EgalSansCasseHttp(nom, "x-jeton")) {
            // The last token is kept along with their number; Examiner accepts exactly one, so a
            // repeated header is refused whichever value is right.
            ++Requete.NombreJetons;
            Requete.Jeton = valeur.toByteArray();
        }
    }
    // HTTP/1.0 closes after the reply unless keep-alive was asked for, while HTTP/1.1 stays open
    // unless close was.
    if (Requete.Http10 && !gardeEnVie)
        Requete.Fermer = true;
    return 0;
}

QString NouveauJetonOxaClient()
{
    // 32 random bytes give 64 hexadecimal characters, plain ASCII that can travel in the X-Jeton
    // header. A failed draw throws, so no token is made from unfilled bytes.
    unsigned char b[32];
    if (RAND_bytes(b, sizeof b) != 1)
        throw std::runtime_error("Tirage aléatoire impossible");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(b), sizeof b).toHex());
}

TServeurOxaClient::TServeurOxaClient(std::shared_ptr<TServiceOxaClient> Service, QString Jeton, TLimitesServeurOxaClient Limites)
    : FService(std::move(Service)), FJeton(Jeton.toUtf8()), FLimites(Limites)
{
    // Neither end may block: a full pipe must not hold up Reveiller, and the loop that empties it
    // in Servir ends when a read finds nothing.
    if (::pipe2(FReveil, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("Serveur du service client : tube de réveil impossible");
}

// Servir must have returned before this runs, as FEnAttente is read here without the lock. What
// Servir cleaned up is not closed twice: it empties its lists, takes the threads away and sets
// FEcoute to -1. The rest covers a server that never served.
TServeurOxaClient::~TServeurOxaClient()
{
    Arreter();
    for (std::thread& o : FOuvriers)
        if (o.joinable())
            o.join();
    for (const TEnAttente& c : FEnAttente)
        ::close(c.Fd);
    for (const TEnAttente& c : FRendues)
        ::close(c.Fd);
    if (FEcoute >= 0)
        ::close(FEcoute);
    ::close(FReveil[0]);
    ::close(FReveil[1]);
}

// Returns the port in use, or -1 after closing what was opened.
int TServeurOxaClient::Lier()
{
    FEcoute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (FEcoute < 0)
        return -1;
    const int un = 1;
    ::setsockopt(FEcoute, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
    // The port stays 0, so the system picks a free one, which getsockname then reads back. The
    // loopback address keeps the server out of reach of other machines.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(FEcoute, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FEcoute, 128) != 0
        || ::getsockname(FEcoute, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        ::close(FEcoute);
        // Back to -1, so that Servir returns at once and the destructor does not close the
        // descriptor again.
        FEcoute = -1;
        return -1;
    }
    return ntohs(a.sin_port);
}

void TServeurOxaClient::Reveiller()
{
    const char c = 'r';
    // The result is ignored on purpose: if the pipe is full, unread bytes are already there to
    // wake Servir.
    [[maybe_unused]] const ssize_t n = ::write(FReveil[1], &c, 1);
}

// Asks for the stop without waiting for it, and may be called again. Three kinds of sleepers are
// woken: Patienter through FFin, the workers through FTravail, and the poll of Servir through the
// pipe.
void TServeurOxaClient::Arreter()
{
    {
        // Setting the flag under the lock prevents a thread that has just tested it, and is about
        // to sleep, from missing the notification.
        std::lock_guard<std::mutex> v(FVerrou);
        FArret = true;
    }
    FFin.notify_all();
    FTravail.notify_all();
    Reveiller();
}

// True when the whole delay has passed, false when a stop cut it short.
bool TServeurOxaClient::Patienter(int Ms)
{
    std::unique_lock<std::mutex> v(FVerrou);
    return !FFin.wait_for(v, std::chrono::milliseconds(Ms), [this] { return FArret.load(); });
}

void TServeurOxaClient::Fermer(int Fd)
{
    // Removal and closing happen under one lock. Otherwise Servir, when stopping, could shut down
    // a number that the system has already given to another connection.
    std::lock_guard<std::mutex> v(FVerrou);
    FActives.erase(Fd);
    ::close(Fd);
}

// Gives a connection back to Servir with the bytes already read of its next request, and a new
// deadline for those headers. Once the stop is asked for, it is closed instead.
void TServeurOxaClient::Rendre(int Fd, QByteArray Reste)
{
    {
        std::lock_guard<std::mutex> v(FVerrou);
        FActives.erase(Fd);
        if (FArret) {
            ::close(Fd);
            return;
        }
        FRendues.push_back({Fd, std::move(Reste), MaintenantMsOxa() + FLimites.DelaiEnTetesMs});
    }
    Reveiller();
}

// Takes connections until none is pending, since the listening socket does not block; other errors
// end the round too.
void TServeurOxaClient::Accepter()
{
    for (;;) {
        const int fd = ::accept4(FEcoute, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if ((errno == EMFILE || errno == ENFILE) && !FEnAttente.empty()) {
                // Out of descriptors: the connection waiting the longest gives its own up.
                ::close(FEnAttente.front().Fd);
                FEnAttente.pop_front();
                continue;
            }
            return;
        }
        const int un = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
        // When the list is full the oldest entry makes room. New ones are added at the end, so the
        // front has been in the list the longest.
        if (int(FEnAttente.size()) >= FLimites.ConnexionsEnAttenteMax) {
            ::close(FEnAttente.front().Fd);
            FEnAttente.pop_front();
        }
        FEnAttente.push_back({fd, QByteArray(), MaintenantMsOxa() + FLimites.DelaiEnTetesMs});
    }
}

// Runs on the calling thread until Arreter is called or poll fails, then stops the workers and
// returns once they have ended.
void TServeurOxaClient::Servir()
{
    if (FEcoute < 0)
        return;
    // A waiting connection whose headers are all in is examined (and leaves the list): true.
    const auto examinerSiComplete = [this](std::list<TEnAttente>::iterator it) {
        const qsizetype fin = it->Tampon.indexOf("\r\n\r\n");
        if (fin < 0 || fin > FLimites.TailleEnTetesMax) {
            // A blank line found beyond the limit also ends up here, because the buffer is then
            // longer than the limit.
            if (it->Tampon.size() > FLimites.TailleEnTetesMax) {
                EnvoyerToutOxa(it->Fd, ReponseHttpOxa(431, "text/plain; charset=utf-8", "En-têtes trop longs", true), 0);
                ::close(it->Fd);
                FEnAttente.erase(it);
                return true;
            }
            return false;
        }
        // The connection is moved out and its entry erased first, since Examiner takes over the
        // descriptor and will close it or pass it to a worker.
        TEnAttente c = std::move(*it);
        FEnAttente.erase(it);
        Examiner(std::move(c), fin);
        return true;
    };
    std::vector<pollfd> attentes;
    std::vector<std::list<TEnAttente>::iterator> connexions;
    while (!FArret) {
        std::list<TEnAttente> rendues;
        {
            // The returned connections are moved to a local list so that the lock is released
            // before they are examined: Examiner locks FVerrou itself and would block for ever.
            std::lock_guard<std::mutex> v(FVerrou);
            for (TEnAttente& c : FRendues)
                rendues.push_back(std::move(c));
            FRendues.clear();
        }
        while (!rendues.empty()) {
            // Examined at once, without waiting for poll: the next request may already be complete
            // in the buffer, and poll does not signal bytes that have been read.
            FEnAttente.splice(FEnAttente.end(), rendues, rendues.begin());
            examinerSiComplete(std::prev(FEnAttente.end()));
        }
        // Headers not in by their time: the connection is closed.
        const qint64 maintenant = MaintenantMsOxa();
        // The wait is at most one second and shorter when a deadline comes first: with one due in
        // 300 ms, poll gets 300.
        qint64 prochaine = maintenant + 1000;
        for (auto it = FEnAttente.begin(); it != FEnAttente.end();) {
            if (it->LimiteMs <= maintenant) {
                // A connection that has sent nothing of a request is closed without a reply; 408
                // goes only to one cut off in the middle of its headers.
                if (!it->Tampon.isEmpty())
                    EnvoyerToutOxa(it->Fd, ReponseHttpOxa(408, "text/plain; charset=utf-8", "Délai dépassé", true), 0);
                ::close(it->Fd);
                it = FEnAttente.erase(it);
            } else {
                prochaine = std::min(prochaine, it->LimiteMs);
                ++it;
            }
        }
        // The first two places are fixed, listening socket then wake pipe, so connexions[i]
        // answers to attentes[i + 2] below.
        attentes.assign({{FEcoute, POLLIN, 0}, {FReveil[0], POLLIN, 0}});
        connexions.clear();
        for (auto it = FEnAttente.begin(); it != FEnAttente.end(); ++it) {
            attentes.push_back({it->Fd, POLLIN, 0});
            connexions.push_back(it);
        }
        const int r = ::poll(attentes.data(), attentes.size(), int(std::max<qint64>(0, prochaine - maintenant)));
        if (r < 0 && errno != EINTR)
            break;
        if (r <= 0)
            continue;
        if (attentes[1].revents) {
            // The pipe is emptied, or the next poll would return at once. The number of bytes does
            // not matter, as the loop starts by looking at the stop flag and FRendues.
            char tampon[64];
            while (::read(FReveil[0], tampon, sizeof tampon) > 0) {
            }
        }
        // Handling one connection may erase its entry; the iterators of the others stay valid
        // because FEnAttente is a std::list.
        for (size_t i = 0; i < connexions.size(); ++i) {
            if (!attentes[i + 2].revents)
                continue;
            const auto it = connexions[i];
            bool fermee = false;
            char tampon[4096];
            for (;;) {
                const ssize_t n = ::recv(it->Fd, tampon, sizeof tampon, 0);
                if (n > 0) {
                    it->Tampon.append(tampon, n);
                    // Reading stops once past the limit, so a peer that keeps sending cannot make
                    // the buffer grow by more than one read beyond it.
                    if (it->Tampon.size() > FLimites.TailleEnTetesMax)
                        break;
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                // Nothing more to read for now is the normal end of this loop; zero bytes or
                // another error means the peer has closed or the connection failed.
                fermee = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
            // The order counts: when the headers are complete, the entry is already erased and the
            // iterator must not be used. A peer that closed its sending side after a whole request
            // is still examined.
            if (!examinerSiComplete(it) && fermee) {
                ::close(it->Fd);
                FEnAttente.erase(it);
            }
        }
        // New connections come last because Accepter may drop the oldest entries, to which the
        // iterators above still pointed.
        if (attentes[0].revents)
            Accepter();
    }
    // Stopping: the waiting connections are closed, the threads woken and waited for.
    for (const TEnAttente& c : FEnAttente)
        ::close(c.Fd);
    FEnAttente.clear();
    std::vector<std::thread> ouvriers;
    {
        // The flag is set here as well, for the case where the loop ended on a poll error.
        // Shutting the active sockets down wakes workers blocked on them; each worker closes its
        // own descriptor.
        std::lock_guard<std::mutex> v(FVerrou);
        FArret = true;
        for (const int fd : FActives)
            ::shutdown(fd, SHUT_RDWR);
        // The threads are taken out under the lock but joined without it, because they need it to
        // finish.
        ouvriers.swap(FOuvriers);
    }
    FFin.notify_all();
    FTravail.notify_all();
    for (std::thread& o : ouvriers)
        o.join();
    // Only after the joins is it certain that no worker can add to FRendues.
    std::lock_guard<std::mutex> v(FVerrou);
    for (const TEnAttente& c : FRendues)
        ::close(c.Fd);
    FRendues.clear();
    ::close(FEcoute);
    FEcoute = -1;
}

// Owns the descriptor from here on: each refusal closes it, otherwise it goes to a worker. The
// token is checked before path and method, so a caller without it learns nothing but 401.
void TServeurOxaClient::Examiner(TEnAttente&& Connexion, qsizetype FinEnTetes)
{
    const int fd = Connexion.Fd;
    const auto refuser = [fd](int Statut, QByteArrayView Texte) {
        // Answered if the socket takes it at once, never waited for; the body is never read.
        EnvoyerToutOxa(fd, ReponseHttpOxa(Statut, "text/plain; charset=utf-8", Texte, true), 0);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    };
    TRequeteHttpOxaClient q;
    const int statut = LireEnTetesHttpOxaClient(QByteArrayView(Connexion.Tampon).first(FinEnTetes), q);
    if (statut != 0)
        return refuser(statut, "Requête mal formée");
    if (q.NombreJetons != 1 || !JetonValideOxaClient(q.Jeton, FJeton))
        return refuser(401, "Jeton absent ou faux");
    // The path is compared whole, so a query string after /appel gives 404.
    if (q.Chemin != "/appel" && q.Chemin != "/controle")
        return refuser(404, "Inconnu");
    if (q.Methode != "POST")
        return refuser(405, "POST attendu");
    if (q.TransfertCode)
        return refuser(501, "Corps en morceaux non pris en charge");
    if (q.Longueur < 0)
        return refuser(411, "Longueur du corps absente");
    if (q.Longueur > FLimites.TailleCorpsMax)
        return refuser(413, "Corps trop grand");
    // The four bytes skipped are the blank line; what follows is the start of the body, and maybe
    // more, that came with the headers.
    QByteArray deja = Connexion.Tampon.mid(FinEnTetes + 4);
    std::lock_guard<std::mutex> v(FVerrou);
    // Calls answered now and calls waiting for a thread.
    const size_t enCours = FOuvriers.size() - FLibres + FTaches.size();
    // With 5 threads, 2 of them free, and 1 call queued, 5 - 2 + 1 = 4 calls are in progress: a
    // limit of 4 refuses this one. A limit of zero or less refuses them all.
    if (FArret || enCours >= size_t(std::max(0, FLimites.AppelsSimultanesMax)))
        return refuser(503, "Service occupé");
    // Registered before the lock is released, so that a stop finds the connection even if no
    // worker has taken it yet.
    FActives.insert(fd);
    FTaches.push_back({fd, std::move(q), std::move(deja)});
    // Each waiting thread takes one call: a new thread only when they are all taken.
    if (FLibres < FTaches.size()) {
        ++FLibres;   // free until it takes a call, even before it runs
        // The new thread first waits for the lock held here, and so sees the queue and the count
        // already up to date.
        FOuvriers.emplace_back([this] { Ouvrier(); });
    }
    FTravail.notify_one();
}

// Takes calls one at a time until the stop. The lock is held except while a call is being handled.
void TServeurOxaClient::Ouvrier()
{
    std::unique_lock<std::mutex> v(FVerrou);
    for (;;) {
        FTravail.wait(v, [this] { return FArret.load() || !FTaches.empty(); });
        // The thread stops counting as free in the same locked section that takes the call, which
        // keeps the sums made in Examiner exact.
        --FLibres;
        if (FArret) {
            // Stopping: the calls not begun are closed unanswered.
            for (const TTache& t : FTaches) {
                FActives.erase(t.Fd);
                ::close(t.Fd);
            }
            FTaches.clear();
            return;
        }
        TTache t = std::move(FTaches.front());
        FTaches.pop_front();
        v.unlock();
        bool libre = false;
        Traiter(t.Fd, std::move(t.Requete), std::move(t.Deja), libre);
        v.lock();
        // Traiter may have counted the thread as free already, which libre tells; counting it
        // twice would let Examiner queue a call without a thread for it.
        if (!libre)
            ++FLibres;
    }
}

// Handles one request on a worker thread and ends by closing the connection or giving it back.
// Libre becomes true when the thread was put back into FLibres before the reply was sent.
void TServeurOxaClient::Traiter(int Fd, TRequeteHttpOxaClient Requete, QByteArray Deja, bool& Libre)
{
    // The body, then what follows it (the next request's first bytes).
    QByteArray corps = std::move(Deja);
    QByteArray suite;
    // With a length of 10 and 25 bytes already in, 10 form the body and 15 are kept in suite for
    // the next request.
    if (corps.size() > Requete.Longueur) {
        suite = corps.mid(qsizetype(Requete.Longueur));
        corps.truncate(qsizetype(Requete.Longueur));
    } else {
        // The go-ahead is sent only when part of the body is still to come, as the client may be
        // holding it back until then.
        if (Requete.AttendSuite && corps.size() < Requete.Longueur
            && !EnvoyerToutOxa(Fd, "HTTP/1.1 100 Continue\r\n\r\n", FLimites.DelaiInactiviteMs))
            return Fermer(Fd);
        corps.reserve(qsizetype(Requete.Longueur));
        char tampon[65536];
        while (corps.size() < Requete.Longueur) {
            pollfd p{Fd, POLLIN, 0};
            // The delay runs anew after each arrival: it limits a silence, not the whole body.
            const int r = ::poll(&p, 1, FLimites.DelaiInactiviteMs);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0 || FArret)
                return Fermer(Fd);
            // No more than the missing bytes are read, so the start of a following request stays
            // in the socket and suite needs nothing added.
            const ssize_t n = ::recv(Fd, tampon, size_t(std::min<qint64>(sizeof tampon, Requete.Longueur - corps.size())), 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (n <= 0)
                return Fermer(Fd);
            corps.append(tampon, n);
        }
    }

    int statut = 200;
    QByteArray type = "application/json; charset=utf-8";
    QByteArray reponse;
    bool couper = false;
    int attendreMs = 0;
    try {
        if (Requete.Chemin == "/appel") {
            TRequetePontNET requete;
            QString erreur;
            if (!DecoderRequetePontNET(corps, requete, erreur)) {
                statut = 400;
                type = "text/plain; charset=utf-8";
                reponse = ("Requête illisible : " + erreur).toUtf8();
            } else {
                const TTraitementOxaClient t = FService->Traiter(requete);
                switch (t.Incident) {
                case TTraitementOxaClient::TIncident::Aucun: reponse = EncoderReponsePontNET(t.Reponse); break;
                case TTraitementOxaClient::TIncident::Delai:
                    // A delay ends in a cut as well: the wait comes first, then the connection is
                    // closed without the reply.
                    attendreMs = t.DelaiMs;
                    couper = true;
                    break;
                case TTraitementOxaClient::TIncident::Coupure:
                case TTraitementOxaClient::TIncident::Refus: couper = true; break;
                }
            }
        } else {
            // A body that is not a JSON object still gets status 200; the failure is told by "ok"
            // being false.
            const QJsonDocument d = QJsonDocument::fromJson(corps);
            const QJsonObject r = d.isObject() ? FService->Controler(d.object())
                                               : QJsonObject{{QStringLiteral("ok"), false},
                                                             {QStringLiteral("message"), QStringLiteral("commande illisible")}};
            reponse = QJsonDocument(r).toJson(QJsonDocument::Compact);
        }
    } catch (const std::exception&) {
        // An exception leaving the thread would end the process, so it becomes a 500, and the
        // connection is closed after it.
        statut = 500;
        type = "text/plain; charset=utf-8";
        reponse = "Erreur du service";
        Requete.Fermer = true;
    }
    corps.clear();
    if (attendreMs > 0)
        Patienter(attendreMs);
    // A reply lost: it starts and the connection closes before its body (a connection closed
    // before any byte would have the client send the request again).
    if (couper) {
        EnvoyerToutOxa(Fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nTransfer-Encoding: chunked\r\n\r\n", 0);
        return Fermer(Fd);
    }
    const bool fermer = Requete.Fermer || FArret;
    {
        std::lock_guard<std::mutex> v(FVerrou);
        // Counted free before sending: a client may send its next call as soon as it has the
        // reply, and with a limit of 1 that call would get 503 if this one still counted.
        ++FLibres;
        Libre = true;
    }
    if (!EnvoyerToutOxa(Fd, ReponseHttpOxa(statut, type, reponse, fermer), FLimites.DelaiInactiviteMs) || fermer)
        return Fermer(Fd);
    Rendre(Fd, std::move(suite));
}

// The returned object keeps its own copy of the access point and opens a new HTTP client for each
// command.
TControleOxaClient TControleOxaClient::Http(const TPointAccesOxaClient& Point)
{
    return TControleOxaClient([Point](const QJsonObject& Commande) {
        const QUrl url(Point.Adresse);
        httplib::Client client(url.host().toStdString(), url.port(80));
        client.set_read_timeout(std::chrono::seconds(30));
        client.set_tcp_nodelay(true);
        const std::string corps = QJsonDocument(Commande).toJson(QJsonDocument::Compact).toStdString();
        const auto r = client.Post("/controle", {{"X-Jeton", Point.Jeton.toStdString()}}, corps, "application/json");
        // No connection, a timeout and a status other than 200 all give the same answer, so the
        // caller only has "ok" to test.
        if (!r || r->status != 200)
            return QJsonObject{{QStringLiteral("ok"), false},
                               {QStringLiteral("message"), QStringLiteral("service de contrôle injoignable")}};
        // A body that is not a JSON object gives an empty object, which has no "ok" entry at all.
        return QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
    });
}
