// The MySQL engine's exchanges with the server, made through the client library's non-blocking
// calls and its socket watched here: no thread ever sits inside the library while a server hangs.
// An exchange not answered within a moment is waited for behind the program's wait (the waiting
// window on the main thread, whose events go on meanwhile), and a second link looks at what the
// server does with the session: working on the statement (waited for as long as it works), no
// longer running it (the link lost on the way), or answering nothing (frozen, or a network that
// drops every packet: waited for up to the program's bound, then given up in words). The tries at
// connecting are made the same way.
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_TransactionBase.h"
#include "platform/db/DB.h"
#include <errmsg.h>
#include <mysql.h>
#include <poll.h>
#include <sys/socket.h>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

using namespace std::chrono_literals;

namespace {

using THorloge = std::chrono::steady_clock;

// While an exchange waits: after this long, the application's events (user input aside, held
// until the waiting window shows) go on between short looks at the socket.
constexpr std::chrono::milliseconds KAvantEvenements{300};
constexpr std::chrono::milliseconds KTranche{50};
// The second look at the server: started after this long, taken as unanswered after this long
// without its answer, made again on a new link after this long still unanswered, and after an
// answer looked again this long later.
constexpr std::chrono::milliseconds KAvantSonde{1000};
constexpr std::chrono::milliseconds KSondeMuette{1500};
constexpr std::chrono::milliseconds KSondeRenouvelee{8000};
constexpr std::chrono::milliseconds KEntreSondes{2000};
// A look of the program's wait, between two of its turns of events.
constexpr std::chrono::milliseconds KPasAttente{20};
// The longest the end of a session that still works is waited for once the person gave it up.
constexpr std::chrono::milliseconds KFinSession{500};

// What the calling thread's wait shows of its server (none outside a wait).
thread_local TMySQLConnexion::TEtatServeur* EtatCourant = nullptr;

bool SurFilPrincipal()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Whether the library reaches that host through its default local socket unless told otherwise.
bool HoteLocal(const QString& Hote)
{
    return Hote.isEmpty() || Hote.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

// The library's wait status and a deadline it asked for (MYSQL_WAIT_TIMEOUT), as the events a
// look at the socket gives back: 0 when nothing came within Delai.
int Guetter(MYSQL* M, int Statut, std::chrono::milliseconds Delai, const std::optional<THorloge::time_point>& FinLib)
{
    pollfd p{mysql_get_socket(M), 0, 0};
    if (Statut & MYSQL_WAIT_READ)
        p.events |= POLLIN;
    if (Statut & MYSQL_WAIT_WRITE)
        p.events |= POLLOUT;
    if (Statut & MYSQL_WAIT_EXCEPT)
        p.events |= POLLPRI;
    bool delaiLib = false;
    if (FinLib) {
        const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(*FinLib - THorloge::now());
        if (reste <= Delai) {
            Delai = std::max(reste, 0ms);
            delaiLib = true;
        }
    }
    const int r = p.fd < 0 ? 0 : ::poll(&p, 1, int(Delai.count()));
    if (r < 0)
        return 0;   // interrupted by a signal: looked at again
    if (r == 0)
        return delaiLib ? MYSQL_WAIT_TIMEOUT : 0;
    int e = 0;
    if (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))
        e |= MYSQL_WAIT_READ;
    if (p.revents & (POLLOUT | POLLHUP | POLLERR | POLLNVAL))
        e |= MYSQL_WAIT_WRITE;
    if (p.revents & POLLPRI)
        e |= MYSQL_WAIT_EXCEPT;
    return e & (Statut | MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
}

// The deadline the library asks for with its status, when it asks for one.
std::optional<THorloge::time_point> FinDemandee(MYSQL* M, int Statut)
{
    if (!(Statut & MYSQL_WAIT_TIMEOUT))
        return std::nullopt;
    return THorloge::now() + std::chrono::milliseconds(mysql_get_timeout_value_ms(M));
}

// A link given up: its socket shut first, so that closing it never waits for the server.
void FermerLienBrut(MYSQL* M)
{
    if (!M)
        return;
    const my_socket s = mysql_get_socket(M);
    if (s >= 0)
        ::shutdown(s, SHUT_RDWR);
    mysql_close(M);
}

// A new link's options: the character set, the non-blocking calls, and TCP when a port was given
// (see TMySQLConnexion::PortDonne).
MYSQL* NouveauLien(const QString& Hote, bool PortDonne)
{
    MYSQL* m = mysql_init(nullptr);
    if (!m)
        throw EMySQL(QStringLiteral("Mémoire insuffisante pour la connexion au serveur de données !"));
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(m, MYSQL_OPT_NONBLOCK, nullptr);
    if (PortDonne || !HoteLocal(Hote)) {
        const unsigned tcp = MYSQL_PROTOCOL_TCP;
        mysql_options(m, MYSQL_OPT_PROTOCOL, &tcp);
    }
    return m;
}

// The second look at a server: a link of its own (the same account), on which the server says
// what it does with a session. Made and read without ever blocking (Avancer).
class TSondeServeur {
public:
    enum class TReponse {
        EnCours,          // no answer yet
        SessionActive,    // the session runs a statement
        SessionInactive,  // the session waits for its client: what it ran is done
        SessionAbsente,   // no such session any more
        Vivant,           // the server answered, the session's state unknown
        Injoignable,      // the server refuses the link, or the link broke
    };

    TSondeServeur(const TMySQLConnexion& C, unsigned long Session)
        : FSession(Session), FHote(C.Hote.toUtf8()), FUtilisateur(C.Utilisateur.toUtf8()), FMotDePasse(C.MotDePasse.toUtf8()),
          FPort(unsigned(C.Port > 0 ? C.Port : 3306))
    {
        FM = NouveauLien(C.Hote, C.PortDonne);
        FStatut = mysql_real_connect_start(&FRetour, FM, FHote.constData(), FUtilisateur.constData(), FMotDePasse.constData(),
                                           nullptr, FPort, nullptr, 0);
        FEtape = TEtape::Connexion;
        Suivre();
    }
    ~TSondeServeur() { FermerLienBrut(FM); }
    TSondeServeur(const TSondeServeur&) = delete;
    TSondeServeur& operator=(const TSondeServeur&) = delete;

    THorloge::time_point Debut = THorloge::now();

    // Whether the link is made and waits for the next look (Relancer).
    bool Libre() const { return FM && FEtape == TEtape::Finie && FReponse == TReponse::EnCours; }
    // Looks again on the link already made (its answer awaited from now on).
    void Relancer()
    {
        Debut = THorloge::now();
        if (FEtape == TEtape::Finie)
            Question();
    }

    // Goes on without waiting; the server's answer once there is one.
    TReponse Avancer()
    {
        while (FStatut != 0 && FReponse == TReponse::EnCours) {
            const int e = Guetter(FM, FStatut, 0ms, FFinLib);
            if (!e)
                return TReponse::EnCours;
            switch (FEtape) {
            case TEtape::Connexion: FStatut = mysql_real_connect_cont(&FRetour, FM, e); break;
            case TEtape::Question: FStatut = mysql_real_query_cont(&FEntier, FM, e); break;
            case TEtape::Resultat: FStatut = mysql_store_result_cont(&FResultat, FM, e); break;
            case TEtape::Fin: FStatut = mysql_real_query_cont(&FEntier, FM, e); break;
            case TEtape::Finie: FStatut = 0; break;
            }
            Suivre();
        }
        const TReponse r = FReponse;
        if (r != TReponse::EnCours && r != TReponse::Injoignable)
            FReponse = TReponse::EnCours;   // the next look on the same link
        return r;
    }

    // Ends the session on the server (a statement it still works on included), waiting at most
    // Delai for the server's word; false when the link could not say it.
    bool TerminerSession(std::chrono::milliseconds Delai)
    {
        if (FEtape != TEtape::Finie || !FM)
            return false;
        const QByteArray q = QByteArray("KILL ") + QByteArray::number(qulonglong(FSession));
        FEtape = TEtape::Fin;
        FStatut = mysql_real_query_start(&FEntier, FM, q.constData(), static_cast<unsigned long>(q.size()));
        const auto fin = THorloge::now() + Delai;
        while (FStatut != 0 && THorloge::now() < fin) {
            const int e = Guetter(FM, FStatut, std::chrono::duration_cast<std::chrono::milliseconds>(fin - THorloge::now()), FFinLib);
            if (e)
                FStatut = mysql_real_query_cont(&FEntier, FM, e);
        }
        return FStatut == 0 && FEntier == 0;
    }

private:
    enum class TEtape { Connexion, Question, Resultat, Finie, Fin };

    void Question()
    {
        const QByteArray q = QByteArray("SELECT COMMAND FROM INFORMATION_SCHEMA.PROCESSLIST WHERE ID = ") + QByteArray::number(qulonglong(FSession));
        FEtape = TEtape::Question;
        FStatut = mysql_real_query_start(&FEntier, FM, q.constData(), static_cast<unsigned long>(q.size()));
        Suivre();
    }

    // What the step just ended (FStatut 0) gives; the next step started.
    void Suivre()
    {
        FFinLib = FinDemandee(FM, FStatut);
        if (FStatut != 0)
            return;
        switch (FEtape) {
        case TEtape::Connexion:
            if (!FRetour) {
                // A server that refuses the account or has too many links is up and answering.
                FReponse = mysql_errno(FM) < 2000 ? TReponse::Vivant : TReponse::Injoignable;
                FEtape = TEtape::Finie;
                FStatut = 0;
                if (FReponse == TReponse::Vivant) {
                    // Nothing more to ask on a link refused.
                    FermerLienBrut(FM);
                    FM = nullptr;
                }
                return;
            }
            Question();
            return;
        case TEtape::Question:
            if (FEntier != 0) {
                FReponse = mysql_errno(FM) < 2000 ? TReponse::Vivant : TReponse::Injoignable;
                FEtape = TEtape::Finie;
                return;
            }
            FEtape = TEtape::Resultat;
            FStatut = mysql_store_result_start(&FResultat, FM);
            Suivre();
            return;
        case TEtape::Resultat: {
            FEtape = TEtape::Finie;
            if (!FResultat) {
                FReponse = mysql_errno(FM) < 2000 ? TReponse::Vivant : TReponse::Injoignable;
                return;
            }
            MYSQL_ROW ligne = mysql_fetch_row(FResultat);
            if (!ligne)
                FReponse = TReponse::SessionAbsente;
            else if (ligne[0] && QByteArray(ligne[0]).compare("Sleep", Qt::CaseInsensitive) == 0)
                FReponse = TReponse::SessionInactive;
            else
                FReponse = TReponse::SessionActive;
            mysql_free_result(FResultat);
            FResultat = nullptr;
            return;
        }
        case TEtape::Finie:
        case TEtape::Fin: return;
        }
    }

    unsigned long FSession;
    QByteArray FHote, FUtilisateur, FMotDePasse;
    unsigned FPort;
    MYSQL* FM = nullptr;
    MYSQL* FRetour = nullptr;
    MYSQL_RES* FResultat = nullptr;
    int FEntier = 0;
    int FStatut = 0;
    std::optional<THorloge::time_point> FFinLib;
    TEtape FEtape = TEtape::Connexion;
    TReponse FReponse = TReponse::EnCours;
};

// How an exchange's wait ended without its answer.
struct TFinAttente {
    enum class TGenre {
        Muet,        // nothing answered for the program's bound
        Perdu,       // the server no longer runs the session's statement
        DelaiEssai,  // a link being made took longer than its try may
    } Genre;
};

}   // namespace

// ---- The wait of one exchange ----

struct TMySQLConnexion::TAttenteEchange {
    TAttenteEchange(TMySQLConnexion& Connexion, MYSQL* Lien, int& StatutLien, const std::function<int(int)>& SuiteLien)
        : C(Connexion), M(Lien), Statut(StatutLien), Suite(SuiteLien), Essai(Lien != Connexion.FMySQL),
          FinLib(FinDemandee(Lien, StatutLien))
    {
    }
    TMySQLConnexion& C;
    MYSQL* M;
    int& Statut;
    const std::function<int(int)>& Suite;
    // A link being made: bounded by its try, no second look.
    bool Essai;
    THorloge::time_point Debut = THorloge::now();
    // The server's last sign of life: the exchange's start, data on the link, an answer to a look.
    THorloge::time_point Vu = Debut;
    std::optional<THorloge::time_point> FinLib;
    std::unique_ptr<TSondeServeur> Sonde;
    THorloge::time_point ProchaineSonde = Debut + KAvantSonde;
    int Inactives = 0;
    TEtatServeur Etat = TEtatServeur::NeRepondPas;

    // Looks at the link for Delai (and at the server once in a while): true once the exchange has
    // ended; raises TFinAttente at the bound.
    bool Pas(std::chrono::milliseconds Delai)
    {
        const auto fin = THorloge::now() + Delai;
        for (;;) {
            const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - THorloge::now());
            const int e = Guetter(M, Statut, std::max(reste, 0ms), FinLib);
            if (e) {
                if (e & MYSQL_WAIT_READ)
                    Vu = THorloge::now();
                Statut = Suite(e);
                FinLib = FinDemandee(M, Statut);
                if (Statut == 0)
                    return true;
            }
            if (THorloge::now() >= fin)
                break;
        }
        const auto t = THorloge::now();
        if (Essai) {
            if (t >= C.FFinEssai)
                throw TFinAttente{TFinAttente::TGenre::DelaiEssai};
            return false;
        }
        Sonder(t);
        const auto borne = std::chrono::seconds(std::max(TTransactionBase::AttenteServeurSecondes, 0));
        if (Etat == TEtatServeur::NeRepondPas && t - Debut >= KAvantSonde + KSondeMuette) {
            if (t - Vu >= borne)
                throw TFinAttente{TFinAttente::TGenre::Muet};
            // Another wait for this server ended without it since this one began, or a moment
            // before (its bound, or the person gave it up): the server is not waited for all over
            // again.
            if (const auto vaine = C.DerniereAttenteVaine(); vaine && *vaine + KApresAttenteVaine > Debut)
                throw TFinAttente{TFinAttente::TGenre::Muet};
        }
        return false;
    }

    void Sonder(THorloge::time_point t)
    {
        // A look is started when its time has come, on the link of the last one when it is free;
        // one under way goes on.
        if (!Sonde || Sonde->Libre()) {
            if (t < ProchaineSonde)
                return;
            if (Sonde) {
                Sonde->Relancer();
            } else {
                try {
                    Sonde = std::make_unique<TSondeServeur>(C, mysql_thread_id(M));
                } catch (const std::exception&) {
                    ProchaineSonde = t + KEntreSondes;
                    return;
                }
            }
        }
        switch (Sonde->Avancer()) {
        case TSondeServeur::TReponse::EnCours:
            if (t - Sonde->Debut >= KSondeMuette)
                Etat = TEtatServeur::NeRepondPas;
            // A look that never got its answer is made again on a new link.
            if (t - Sonde->Debut >= KSondeRenouvelee)
                Sonde.reset();
            return;
        case TSondeServeur::TReponse::SessionActive:
        case TSondeServeur::TReponse::Vivant:
            Vu = t;
            Etat = TEtatServeur::Travaille;
            Inactives = 0;
            break;
        case TSondeServeur::TReponse::SessionInactive:
        case TSondeServeur::TReponse::SessionAbsente:
            // Seen twice a moment apart, while this side still waits for its answer: the answer
            // was lost on the way, or the session with the link.
            Vu = t;
            Etat = TEtatServeur::Travaille;
            if (++Inactives >= 2)
                throw TFinAttente{TFinAttente::TGenre::Perdu};
            ProchaineSonde = t + KEntreSondes / 4;
            return;
        case TSondeServeur::TReponse::Injoignable:
            Etat = TEtatServeur::NeRepondPas;
            Sonde.reset();
            ProchaineSonde = t + KEntreSondes / 4;
            return;
        }
        // A server that refused the look's link answered all the same: the next look on a new one.
        if (!Sonde->Libre())
            Sonde.reset();
        ProchaineSonde = t + KEntreSondes;
    }
};

TMySQLConnexion::TEtatServeur*& TMySQLConnexion::EtatCourantFil()
{
    return EtatCourant;
}

TMySQLConnexion::TEtatServeur TMySQLConnexion::EtatAttente()
{
    return EtatCourant ? *EtatCourant : TEtatServeur::NeRepondPas;
}

QString TMySQLConnexion::Adresse() const
{
    return QStringLiteral("%1:%2").arg(Hote).arg(Port > 0 ? Port : 3306);
}

void TMySQLConnexion::Echanger(MYSQL* M, const std::function<int()>& Debut, const std::function<int(int)>& Suite)
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    // What the wait lets run on this thread (a timer, a queued call) may not speak on a link whose
    // exchange is not over.
    if (FEchangeEnCours)
        throw EMySQL(QStringLiteral("Le serveur de données \"%1\" est occupé par une opération de ce poste qui n'est pas "
                                    "finie : recommencez une fois qu'elle l'est.")
                         .arg(NomServeur()));
    int statut = Debut();
    if (statut == 0)
        return;
    FEchangeEnCours = true;
    struct TFin {
        TMySQLConnexion& C;
        TEtatServeur* EtatAvant = EtatCourant;
        ~TFin()
        {
            EtatCourant = EtatAvant;
            C.FEchangeEnCours = false;
            if (std::exchange(C.FDeconnecterApres, false))
                C.FermerLienAbandonne();
        }
    } finEchange{*this};
    TAttenteEchange a(*this, M, statut, Suite);
    const bool principal = SurFilPrincipal();
    try {
        // The first moments: short looks; the application's events after a little while.
        while (THorloge::now() - a.Debut < KAvantFenetre || a.Essai) {
            const auto ecoule = THorloge::now() - a.Debut;
            const auto tranche = ecoule < KAvantEvenements
                                     ? std::chrono::duration_cast<std::chrono::milliseconds>(KAvantEvenements - ecoule)
                                     : KTranche;
            if (a.Pas(std::max(tranche, 1ms)))
                return;
            if (principal && THorloge::now() - a.Debut >= KAvantEvenements)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        // Then the program's wait, which shows the server and what it does.
        EtatCourant = &a.Etat;
        KWELog::Signaler(QStringLiteral("Serveur de données \"%1\" : pas de réponse en %2 ms, attente")
                             .arg(NomServeur())
                             .arg(std::chrono::duration_cast<std::chrono::milliseconds>(KAvantFenetre).count()));
        TAttenteServeur attente;
        if (principal)
            attente = AttenteProgramme();
        if (attente)
            attente(Adresse(), [&] { return a.Pas(KPasAttente); });
        while (statut != 0)
            a.Pas(100ms);
    } catch (const TFinAttente& f) {
        if (a.Essai)
            throw EMySQL(QStringLiteral("Le serveur n'a pas répondu en %1 s").arg(std::chrono::duration_cast<std::chrono::seconds>(THorloge::now() - a.Debut).count()),
                         CR_SERVER_LOST);
        const QString attendu = QString::number(std::chrono::duration_cast<std::chrono::seconds>(THorloge::now() - a.Vu).count());
        finEchange.C.FEchangeEnCours = false;
        if (f.Genre == TFinAttente::TGenre::Perdu) {
            FermerLienAbandonne();
            Lever(QStringLiteral("le serveur n'exécute plus l'instruction de cette session"), CR_SERVER_LOST);
        }
        // Nothing answered for the bound: the link dropped, the next tries refused for a moment.
        NoterAttenteVaine();
        FermerLienAbandonne();
        LeverMuet(attendu);
    } catch (const EAttenteAbandonnee&) {
        // Given up by the person: the session ended with the link (on a server that still
        // answers, at once, a statement it works on included), the open transaction with it.
        finEchange.C.FEchangeEnCours = false;
        if (!a.Essai) {
            if (a.Etat == TEtatServeur::Travaille && a.Sonde)
                a.Sonde->TerminerSession(KFinSession);
            else
                NoterAttenteVaine();
            if (FTransactionOuverte && !FInterruption) {
                FInterruption = ETransactionInterrompue::TCause::LiaisonPerdue;
                KWELog::Signaler(QStringLiteral("Transaction abandonnée sur le serveur de données \"%1\" : attente abandonnée").arg(NomServeur()));
            }
            FermerLienAbandonne();
        }
        throw;
    }
}

void TMySQLConnexion::FermerLienAbandonne()
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    if (FEchangeEnCours) {
        FDeconnecterApres = true;
        return;
    }
    if (FMySQL) {
        const my_socket s = mysql_get_socket(FMySQL);
        if (s >= 0)
            ::shutdown(s, SHUT_RDWR);
    }
    Deconnecter();
}

void TMySQLConnexion::LeverMuet(const QString& Secondes)
{
    KWELog::Signaler(QStringLiteral("Serveur de données \"%1\" sans réponse depuis %2 s : liaison abandonnée").arg(NomServeur(), Secondes));
    const QString msg = QStringLiteral("Le serveur de données \"%1\" ne répond plus depuis %2 s : l'opération a été "
                                       "abandonnée. Vérifiez qu'il est en marche et joignable depuis ce poste, puis recommencez.")
                            .arg(NomServeur(), Secondes);
    // Inside a transaction, the transaction ends whole (its COMMIT's outcome settled by its owner).
    if (FTransactionOuverte && !FInterruption) {
        FInterruption = ETransactionInterrompue::TCause::LiaisonPerdue;
        throw ETransactionInterrompue(ETransactionInterrompue::TCause::LiaisonPerdue);
    }
    throw EServeurInjoignable(msg, CR_SERVER_LOST);
}

// ---- The exchanges ----

int TMySQLConnexion::RequeteLien(MYSQL* M, const QByteArray& Texte)
{
    int r = 0;
    Echanger(
        M, [&] { return mysql_real_query_start(&r, M, Texte.constData(), static_cast<unsigned long>(Texte.size())); },
        [&](int e) { return mysql_real_query_cont(&r, M, e); });
    return r;
}

MYSQL_RES* TMySQLConnexion::StockerResultatLien(MYSQL* M)
{
    MYSQL_RES* r = nullptr;
    Echanger(M, [&] { return mysql_store_result_start(&r, M); }, [&](int e) { return mysql_store_result_cont(&r, M, e); });
    return r;
}

int TMySQLConnexion::ResultatSuivantLien(MYSQL* M)
{
    int r = 0;
    Echanger(M, [&] { return mysql_next_result_start(&r, M); }, [&](int e) { return mysql_next_result_cont(&r, M, e); });
    return r;
}

int TMySQLConnexion::PingLien(MYSQL* M)
{
    int r = 0;
    Echanger(M, [&] { return mysql_ping_start(&r, M); }, [&](int e) { return mysql_ping_cont(&r, M, e); });
    return r;
}

int TMySQLConnexion::PreparerLien(MYSQL_STMT* S, const QByteArray& Texte)
{
    // A statement whose link was closed answers at once, without the server.
    if (!S->mysql)
        return mysql_stmt_prepare(S, Texte.constData(), static_cast<unsigned long>(Texte.size()));
    int r = 0;
    Echanger(
        S->mysql, [&] { return mysql_stmt_prepare_start(&r, S, Texte.constData(), static_cast<unsigned long>(Texte.size())); },
        [&](int e) { return mysql_stmt_prepare_cont(&r, S, e); });
    return r;
}

int TMySQLConnexion::ExecuterLien(MYSQL_STMT* S)
{
    // A statement whose link was closed answers at once, without the server.
    if (!S->mysql)
        return mysql_stmt_execute(S);
    int r = 0;
    Echanger(S->mysql, [&] { return mysql_stmt_execute_start(&r, S); }, [&](int e) { return mysql_stmt_execute_cont(&r, S, e); });
    return r;
}

int TMySQLConnexion::StockerLien(MYSQL_STMT* S)
{
    // A statement whose link was closed answers at once, without the server.
    if (!S->mysql)
        return mysql_stmt_store_result(S);
    int r = 0;
    Echanger(S->mysql, [&] { return mysql_stmt_store_result_start(&r, S); },
             [&](int e) { return mysql_stmt_store_result_cont(&r, S, e); });
    return r;
}

// ---- A try at connecting ----

TMySQLConnexion::TEssaiConnexion::TEssaiConnexion(TMySQLConnexion& C, std::chrono::milliseconds Delai)
    : FC(C), FHote(C.Hote.toUtf8()), FUtilisateur(C.Utilisateur.toUtf8()), FMotDePasse(C.MotDePasse.toUtf8()),
      FSchema(C.Schema.toUtf8()), FFin(THorloge::now() + Delai)
{
    FM = NouveauLien(C.Hote, C.PortDonne);
    FStatut = mysql_real_connect_start(&FRetour, FM, FHote.constData(), FUtilisateur.constData(), FMotDePasse.constData(),
                                       C.Schema.isEmpty() ? nullptr : FSchema.constData(), unsigned(C.Port > 0 ? C.Port : 3306),
                                       nullptr, C.PlusieursInstructions ? CLIENT_MULTI_STATEMENTS : 0);
    FFinLib = FinDemandee(FM, FStatut);
}

TMySQLConnexion::TEssaiConnexion::~TEssaiConnexion()
{
    FermerLienBrut(FM);
}

TMySQLConnexion::TEssaiConnexion::TEtat TMySQLConnexion::TEssaiConnexion::Avancer(std::chrono::milliseconds Delai)
{
    const auto fin = std::min(THorloge::now() + Delai, FFin);
    while (FStatut != 0) {
        const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - THorloge::now());
        const int e = Guetter(FM, FStatut, std::max(reste, 0ms), FFinLib);
        if (e) {
            FStatut = mysql_real_connect_cont(&FRetour, FM, e);
            FFinLib = FinDemandee(FM, FStatut);
            continue;
        }
        if (THorloge::now() >= FFin) {
            Code = CR_CONN_HOST_ERROR;
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(FFin - FDebut).count();
            Msg = ms < 1000 ? QStringLiteral("Le serveur n'a pas répondu en %1 ms").arg(ms)
                            : QStringLiteral("Le serveur n'a pas répondu en %1 s").arg(ms / 1000);
            return TEtat::Echoue;
        }
        if (THorloge::now() >= fin)
            return TEtat::EnCours;
    }
    if (!FRetour) {
        // The library's message names the user and the host, never the password.
        Msg = QString::fromUtf8(mysql_error(FM));
        Code = mysql_errno(FM);
        if (ServeurInjoignable(Code))
            return TEtat::Echoue;
        throw EMySQL(Msg, Code);
    }
    // The session's settings, exchanged within the try's time.
    FC.FFinEssai = FFin;
    try {
        FC.ReglerSession(FM);
    } catch (const EMySQL& e) {
        // A server that stops between the handshake and the session's settings is out of reach
        // as well.
        if (!ServeurInjoignable(e.Code()))
            throw;
        Code = e.Code();
        Msg = e.Message();
        return TEtat::Echoue;
    }
    FC.FMySQL = std::exchange(FM, nullptr);
    return TEtat::Connecte;
}
