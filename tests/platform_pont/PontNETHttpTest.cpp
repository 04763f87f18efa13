// The bridge's transport: where it agrees to send its token and arguments.
#include "platform/pont/PontNET_Http.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Tests the address rule first as a plain function over a table, then through real calls. For the
// calls, a listener on this machine runs its own thread and records connections and bytes, which
// the test thread reads back. The listener must exist before the bridge, because the bridge's
// address is built from its port. One call must leave no trace there and a second, over loopback,
// must arrive, which proves that the listener would have noticed the first. The last test takes
// the address from an endpoint file instead.
struct CasAdressePontNET {
    const char* Nom;
    const char* Adresse;
    bool Refusee;
};
KWE_CAS_NOMME(CasAdressePontNET, Nom)

class AdressePontNETTest : public testing::TestWithParam<CasAdressePontNET> {};

TEST_P(AdressePontNETTest, EnClairSurLaBoucleLocaleSeulement)
{
    const CasAdressePontNET& c = GetParam();
    // The function returns the reason for refusing, and an empty text means accepted, so only its
    // presence is compared with the table.
    EXPECT_EQ(!AdresseRefuseePontNET(QString::fromUtf8(c.Adresse)).isEmpty(), c.Refusee);
}

INSTANTIATE_TEST_SUITE_P(
    Adresses, AdressePontNETTest,
    testing::Values(CasAdressePontNET{"boucle_ipv4", "http://127.0.0.1:8123/", false},
                    CasAdressePontNET{"boucle_ipv4_autre_adresse", "http://127.1.2.3/", false},
                    CasAdressePontNET{"localhost_en_majuscules", "http://LOCALHOST:81/", false},
                    CasAdressePontNET{"boucle_ipv6", "http://[::1]:8080/", false},
                    CasAdressePontNET{"https_distant", "https://oxa.cabinet.fr/service/", false},
                    CasAdressePontNET{"http_distant", "http://oxa.cabinet.fr/", true},
                    CasAdressePontNET{"http_adresse_privee", "http://192.168.1.20:8080/", true},
                    CasAdressePontNET{"http_ipv6_distante", "http://[2001:db8::1]/", true},
                    CasAdressePontNET{"nom_qui_commence_comme_la_boucle", "http://127.0.0.1.cabinet.fr/", true},
                    CasAdressePontNET{"boucle_ecrite_en_un_nombre", "http://2130706433/", false},
                    CasAdressePontNET{"distante_ecrite_en_un_nombre", "http://3232235796/", true},
                    CasAdressePontNET{"autre_protocole", "ftp://127.0.0.1/", true},
                    CasAdressePontNET{"sans_hote", "http:///appel", true},
                    CasAdressePontNET{"pas_une_adresse", "127.0.0.1:8123", true}),
    kwetest::NomDuCas());

// An address of this machine that is not on the loopback interface, when it has one.
QString AdresseNonBouclee()
{
    ifaddrs* liste = nullptr;
    if (getifaddrs(&liste) != 0)
        return QString();
    QString trouvee;
    for (ifaddrs* i = liste; i && trouvee.isEmpty(); i = i->ifa_next) {
        // An interface can have no address at all, and the cast below is only valid for IPv4
        // entries.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        const in_addr a = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
        if ((ntohl(a.s_addr) >> 24) == 127)
            continue;
        // Starts empty, so a failed conversion leaves trouvee empty and the loop moves on to the
        // next interface.
        char texte[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &a, texte, sizeof texte);
        trouvee = QString::fromLatin1(texte);
    }
    // Reached whether or not an address was found; trouvee holds its own copy of the text by now.
    freeifaddrs(liste);
    return trouvee;
}

// A listener on every interface of this machine that counts the connections it receives and
// keeps what they send.
class EcouteToutesInterfaces {
public:
    // Binds to port 0, so the system picks a free port and getsockname tells which. On any failure
    // it returns with FPort still 0 and no thread started, which is what the test checks before
    // going on.
    EcouteToutesInterfaces()
    {
        FSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t n = sizeof a;
        if (FSocket < 0 || bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(FSocket, 4) != 0
            || getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        FPort = ntohs(a.sin_port);
        FFil = std::thread([this] {
            while (!FFin) {
                pollfd p{FSocket, POLLIN, 0};
                // The 50 ms limit lets the thread look at FFin regularly. A bare accept would
                // block with no caller, and the destructor's join would never return.
                if (poll(&p, 1, 50) <= 0)
                    continue;
                const int c = accept(FSocket, nullptr, nullptr);
                if (c < 0)
                    continue;
                // Counted on acceptance, before any read, so a caller that connects and sends
                // nothing is still noticed.
                ++FConnexions;
                char tampon[4096];
                // Until the caller closes (it waits for an answer that never comes) or goes quiet
                // for long.
                pollfd q{c, POLLIN, 0};
                while (poll(&q, 1, 10000) > 0) {
                    const ssize_t lu = read(c, tampon, sizeof tampon);
                    if (lu <= 0)
                        break;
                    // The lock covers the append alone and is released before the next wait, so
                    // Recu is not held up by a quiet caller.
                    std::lock_guard<std::mutex> v(FVerrou);
                    FRecu.append(tampon, lu);
                }
                close(c);
            }
        });
    }
    ~EcouteToutesInterfaces()
    {
        // The order matters: raise the flag, wait for the thread, then close the socket the thread
        // was polling. Joining is skipped when the constructor gave up early, since joining a
        // thread that never started throws.
        FFin = true;
        if (FFil.joinable())
            FFil.join();
        if (FSocket >= 0)
            close(FSocket);
    }
    int Port() const { return FPort; }
    int Connexions() const { return FConnexions; }
    QByteArray Recu()
    {
        std::lock_guard<std::mutex> v(FVerrou);
        // The copy is made while the lock is held, so the caller can search it while the thread
        // goes on appending.
        return FRecu;
    }

private:
    int FSocket = -1;
    int FPort = 0;
    // Written by one thread and read by another without FVerrou, hence atomic, like the counter
    // below.
    std::atomic<bool> FFin{false};
    std::atomic<int> FConnexions{0};
    std::mutex FVerrou;
    QByteArray FRecu;
    std::thread FFil;
};

TEST(PontNETHttpTest, UneAdresseEnClairHorsDeLaBoucleNeRecoitNiJetonNiArgument)
{
    EcouteToutesInterfaces ecoute;
    ASSERT_GT(ecoute.Port(), 0);
    QString hote = AdresseNonBouclee();
    if (hote.isEmpty())
        hote = QStringLiteral("192.0.2.1");   // no other interface: an address of the documentation range
    TPointAccesOxaClient point;
    point.Adresse = QStringLiteral("http://%1:%2/").arg(hote).arg(ecoute.Port());
    point.Jeton = QStringLiteral("jeton-secret-du-service");
    // A call that went out would wait that long for its answer.
    point.DelaiMs = 30000;
    TPontNETHttp pont(point);
    QElapsedTimer chrono;
    chrono.start();
    // A try block instead of EXPECT_THROW, because the kind and the wording of the error are
    // examined too.
    try {
        pont.MethodCall(1, QStringLiteral("Connect"),
                        {TValeurNET::Chaine(QStringLiteral("JDUPONT")), TValeurNET::Chaine(QStringLiteral("MotDePasse-42"))}, 0);
        ADD_FAILURE() << "l'appel est parti";
    } catch (const EPontNET& e) {
        EXPECT_EQ(e.Genre(), EPontNET::TGenre::Liaison);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("doit être joint en HTTPS"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("(sandbox)"))) << e.what();
        // The error text may be shown or logged, so the argument must not appear in it.
        EXPECT_FALSE(e.Message().contains(QStringLiteral("MotDePasse-42")));
    }
    // Half of DelaiMs: a call that had gone out and waited for its answer would take the full 30
    // seconds.
    EXPECT_LT(chrono.elapsed(), 15000) << "refused before any connection";
    // Gives the listener's thread time to accept a connection that might be queued; checking for
    // zero at once could pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ecoute.Connexions(), 0);
    EXPECT_TRUE(ecoute.Recu().isEmpty());

    // The same listener reached over loopback does receive the call: the refusal is the address's.
    point.Adresse = QStringLiteral("http://127.0.0.1:%1/").arg(ecoute.Port());
    point.DelaiMs = 1000;
    TPontNETHttp bouclee(point);
    // The listener never answers, so this call fails after its one second even though the request
    // was sent.
    EXPECT_THROW(bouclee.MethodCall(1, QStringLiteral("Connect"), {}, 0), EPontNET);
    // The listener's thread reads in its own time.
    QElapsedTimer lecture;
    lecture.start();
    while (!ecoute.Recu().contains("X-Jeton: jeton-secret-du-service") && lecture.elapsed() < kwetest::KDelaiGenereuxMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Exactly one: the loopback call connected once, without a retry, and the refused call added
    // nothing.
    EXPECT_EQ(ecoute.Connexions(), 1);
    EXPECT_TRUE(ecoute.Recu().contains("X-Jeton: jeton-secret-du-service"));
}

TEST(PontNETHttpTest, LePointAccesDUnServiceDistantEnClairEstRefuse)
{
    QTemporaryDir dossier;
    const QString f = dossier.filePath(QStringLiteral("KWEOxaClientCOM.kwe"));
    kwetest::WriteFile(f, "Adresse=http://oxa.cabinet.fr/\r\nJeton=abc\r\n");
    // Built outside the try block: opening the endpoint is expected to succeed, and the refusal to
    // come with the first call.
    auto pont = CreerPontNETPointAcces(f);
    try {
        pont->CheckVersion(QStringLiteral("NET.KWEOxaClientCOM"), QStringLiteral("2.0.31"));
        ADD_FAILURE() << "l'appel est parti";
    } catch (const EPontNET& e) {
        EXPECT_EQ(e.Genre(), EPontNET::TGenre::Liaison);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"oxa.cabinet.fr\" doit être joint en HTTPS"))) << e.what();
    }
}

}   // namespace
