// The stand-in client service served over loopback: HTTP/1.1 on 127.0.0.1, a port the system
// chooses, and a token every request must carry (header X-Jeton); "POST /appel" takes a bridge
// request, "POST /controle" a control command (the README describes both).
//
// Its own small server, so that a peer without the token costs next to nothing and never stands
// in the way of the token holder: one thread reads the request line and headers of every waiting
// connection (a request has DelaiEnTetesMs to send them, however slowly it trickles them, and
// TailleEnTetesMax bytes); the token is checked as soon as they are in, before any byte of the
// body is read; a refusal is answered and the connection closed. Only a request with the token,
// whose announced body is no larger than TailleCorpsMax, is handed to a thread of its own, which
// reads the body, runs it and answers; the connection then waits for its next request like a new
// one.
#pragma once
#include "platform/oxaclient/ServiceOxaClient.h"

#include <QByteArray>
#include <QByteArrayView>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

struct TLimitesServeurOxaClient {
    int DelaiEnTetesMs = 10000;          // request line and headers, from the connection's wait start
    int DelaiInactiviteMs = 30000;       // a body or a reply that stalls that long ends the connection
    int TailleEnTetesMax = 16 * 1024;
    qint64 TailleCorpsMax = 64 * 1024 * 1024;   // as the bridge's replies
    int ConnexionsEnAttenteMax = 128;    // beyond, the connection waiting the longest is closed
    int AppelsSimultanesMax = 64;        // beyond, "503" and the connection closed
};

// A request's line and headers as the server reads them.
struct TRequeteHttpOxaClient {
    QByteArray Methode;
    QByteArray Chemin;
    bool Http10 = false;
    qint64 Longueur = -1;        // Content-Length; -1 when absent
    bool TransfertCode = false;  // a Transfer-Encoding header (refused)
    bool Fermer = false;         // the connection closes after the reply
    bool AttendSuite = false;    // "Expect: 100-continue"
    int NombreJetons = 0;
    QByteArray Jeton;
};

// Reads the text up to the blank line (excluded) that ends the headers. 0 when it is a
// well-formed request, else the HTTP status that refuses it (400, 505).
int LireEnTetesHttpOxaClient(QByteArrayView EnTetes, TRequeteHttpOxaClient& Requete);

class TServeurOxaClient {
public:
    TServeurOxaClient(std::shared_ptr<TServiceOxaClient> Service, QString Jeton, TLimitesServeurOxaClient Limites = {});
    ~TServeurOxaClient();
    TServeurOxaClient(const TServeurOxaClient&) = delete;
    TServeurOxaClient& operator=(const TServeurOxaClient&) = delete;
    // Binds 127.0.0.1 on a free port and gives it (-1 on failure).
    int Lier();
    // Serves until Arreter (from another thread or a signal's thread); every thread it started
    // has ended when it returns.
    void Servir();
    void Arreter();

private:
    struct TEnAttente {
        int Fd = -1;
        QByteArray Tampon;           // what has come so far
        qint64 LimiteMs = 0;         // when its headers must be in (steady clock)
    };
    // A call whose headers are in, waiting for a thread of the pool.
    struct TTache {
        int Fd = -1;
        TRequeteHttpOxaClient Requete;
        QByteArray Deja;
    };
    void Accepter();
    // A waiting connection whose headers are in: refused, or handed to a thread.
    void Examiner(TEnAttente&& Connexion, qsizetype FinEnTetes);
    // A thread of the pool: takes the calls one after the other until the server stops.
    void Ouvrier();
    // Libre is set once the thread counts as free again: just before the reply is sent, so that a
    // client that has read its reply and calls again at once is not refused as one call too many.
    void Traiter(int Fd, TRequeteHttpOxaClient Requete, QByteArray Deja, bool& Libre);
    void Rendre(int Fd, QByteArray Reste);
    void Fermer(int Fd);
    bool Patienter(int Ms);
    void Reveiller();

    std::shared_ptr<TServiceOxaClient> FService;
    QByteArray FJeton;
    TLimitesServeurOxaClient FLimites;
    int FEcoute = -1;
    int FReveil[2] = {-1, -1};
    std::atomic<bool> FArret{false};
    std::list<TEnAttente> FEnAttente;     // the serving thread's own

    std::mutex FVerrou;                   // what follows
    std::condition_variable FFin;
    std::vector<TEnAttente> FRendues;     // connections given back by the threads
    std::set<int> FActives;               // sockets a thread works on
    // The threads that answer the calls, started as the calls need them (never more than
    // AppelsSimultanesMax) and kept until the server stops: a thread per call cost more than
    // most calls.
    std::condition_variable FTravail;
    std::deque<TTache> FTaches;
    std::vector<std::thread> FOuvriers;
    size_t FLibres = 0;                   // threads of the pool waiting for a call
};

// A new random token (64 hexadecimal digits).
QString NouveauJetonOxaClient();
