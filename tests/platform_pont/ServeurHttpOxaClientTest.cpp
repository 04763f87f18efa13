// The stand-in client service's HTTP serving: a peer without the token is refused before its body
// is read and costs next to nothing; idle or trickling peers never keep the token holder waiting.
#include "platform/oxaclient/ServeurOxaClient.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Tests the HTTP side in three layers: the header reader as a plain function, a server run on a
// thread of this process, and the separate program reached through its endpoint file. The last two
// use raw sockets, so that a peer can stall, stop midway or send too much, which a proper client
// would not do. Small helpers connect, send, read and build requests; the fixture's Demarrer must
// run first, as it sets the port they use. This token is given to the in-process server and
// repeated in the requests meant to be accepted.
const QString KJetonHttpTest = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// ---- the request's line and headers

struct CasEnTetesHttp {
    const char* Nom;
    const char* Texte;    // up to the blank line, excluded
    int Statut;           // 0: read
    qint64 Longueur;
    bool Fermer;
    int Jetons;
};
KWE_CAS_NOMME(CasEnTetesHttp, Nom)

class EnTetesHttpOxaTest : public testing::TestWithParam<CasEnTetesHttp> {};

TEST_P(EnTetesHttpOxaTest, LuesOuRefusees)
{
    const CasEnTetesHttp& c = GetParam();
    TRequeteHttpOxaClient q;
    EXPECT_EQ(LireEnTetesHttpOxaClient(QByteArrayView(c.Texte, qsizetype(std::strlen(c.Texte))), q), c.Statut);
    // After a refusal the request's fields mean nothing, so the zeros in those rows of the table
    // are only filler.
    if (c.Statut != 0)
        return;
    EXPECT_EQ(q.Methode, QByteArray("POST"));
    EXPECT_EQ(q.Longueur, c.Longueur);
    EXPECT_EQ(q.Fermer, c.Fermer);
    EXPECT_EQ(q.NombreJetons, c.Jetons);
}

// Pairs of rows mark the limits. Content-Length twice with 5 is read as 5, but 5 then 6 is
// refused; a missing length reads as -1, which keeps it apart from an announced 0. HTTP/1.0 closes
// unless Keep-Alive is asked, and HTTP/1.1 stays open unless "close" appears in the Connection
// list. Two tokens are not an error at this stage: they are counted, and refused later by the
// server.
INSTANTIATE_TEST_SUITE_P(
    EnTetes, EnTetesHttpOxaTest,
    testing::Values(
        CasEnTetesHttp{"requete_du_pont", "POST /appel HTTP/1.1\r\nHost: 127.0.0.1:80\r\nX-Jeton: abc\r\nContent-Length: 12", 0, 12, false, 1},
        CasEnTetesHttp{"noms_sans_casse_et_blancs", "POST /appel HTTP/1.1\r\ncontent-LENGTH:\t7 \r\nx-jeton:abc", 0, 7, false, 1},
        CasEnTetesHttp{"http_1_0_se_ferme", "POST /appel HTTP/1.0\r\nContent-Length: 0", 0, 0, true, 0},
        CasEnTetesHttp{"http_1_0_garde_en_vie", "POST /appel HTTP/1.0\r\nConnection: Keep-Alive\r\nContent-Length: 0", 0, 0, false, 0},
        CasEnTetesHttp{"connexion_fermee", "POST /controle HTTP/1.1\r\nConnection: foo, close\r\nContent-Length: 3", 0, 3, true, 0},
        CasEnTetesHttp{"deux_jetons", "POST /appel HTTP/1.1\r\nX-Jeton: a\r\nX-Jeton: b", 0, -1, false, 2},
        CasEnTetesHttp{"longueurs_egales_repetees", "POST /appel HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5", 0, 5, false, 0},
        CasEnTetesHttp{"longueurs_differentes", "POST /appel HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6", 400, 0, false, 0},
        CasEnTetesHttp{"longueur_signee", "POST /appel HTTP/1.1\r\nContent-Length: +5", 400, 0, false, 0},
        CasEnTetesHttp{"longueur_demesuree", "POST /appel HTTP/1.1\r\nContent-Length: 99999999999999999999", 400, 0, false, 0},
        CasEnTetesHttp{"ligne_repliee", "POST /appel HTTP/1.1\r\nX-Jeton: a\r\n b", 400, 0, false, 0},
        CasEnTetesHttp{"blanc_avant_deux_points", "POST /appel HTTP/1.1\r\nX-Jeton : a", 400, 0, false, 0},
        CasEnTetesHttp{"saut_de_ligne_seul", "POST /appel HTTP/1.1\nX-Jeton: a", 400, 0, false, 0},
        CasEnTetesHttp{"retour_chariot_seul", "POST /appel HTTP/1.1\r\nX-Jeton: a\rb", 400, 0, false, 0},
        CasEnTetesHttp{"caractere_de_controle", "POST /appel HTTP/1.1\r\nX-Jeton: a\x01", 400, 0, false, 0},
        CasEnTetesHttp{"cible_sans_barre", "POST appel HTTP/1.1", 400, 0, false, 0},
        CasEnTetesHttp{"deux_blancs", "POST  /appel HTTP/1.1", 400, 0, false, 0},
        CasEnTetesHttp{"version_inconnue", "POST /appel HTTP/2.0", 505, 0, false, 0},
        CasEnTetesHttp{"pas_http", "POST /appel FTP/1.1", 400, 0, false, 0},
        CasEnTetesHttp{"attente_inconnue", "POST /appel HTTP/1.1\r\nExpect: autre-chose", 417, 0, false, 0},
        CasEnTetesHttp{"vide", "", 400, 0, false, 0}),
    kwetest::NomDuCas());

// ---- a raw peer

int ConnecterHttpTest(int Port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(Port));
    // Returns -1 on failure without leaking the socket; on success the caller owns the descriptor
    // and must close it.
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// Loops because send may take only part of the bytes. False means the peer no longer accepts them,
// which some tests expect and use as their stop signal.
bool EnvoyerHttpTest(int Fd, const QByteArray& Octets)
{
    qsizetype fait = 0;
    while (fait < Octets.size()) {
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
        // and end the whole test program.
        const ssize_t n = send(Fd, Octets.constData() + fait, size_t(Octets.size() - fait), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        fait += n;
    }
    return true;
}

// What the server sends until it closes the connection or stays silent DelaiMs; Ferme tells which.
QByteArray LireHttpTest(int Fd, int DelaiMs, bool* Ferme = nullptr, qsizetype Jusqua = -1)
{
    QByteArray recu;
    if (Ferme)
        *Ferme = false;
    for (;;) {
        // Jusqua is a minimum that ends the wait early, useful on a connection the server keeps
        // open. The result can be longer, since data is taken in pieces of up to 4096 bytes; -1
        // turns the limit off.
        if (Jusqua >= 0 && recu.size() >= Jusqua)
            return recu;
        pollfd p{Fd, POLLIN, 0};
        // The delay starts again after each piece received, so it bounds a silence and not the
        // whole read.
        if (poll(&p, 1, DelaiMs) <= 0)
            return recu;
        char tampon[4096];
        const ssize_t n = recv(Fd, tampon, sizeof tampon, 0);
        // Zero is an orderly close and a negative result is an error such as a reset; both count
        // as closed.
        if (n <= 0) {
            if (Ferme)
                *Ferme = true;
            return recu;
        }
        recu.append(tampon, n);
    }
}

// How long a read waits for what the server must send: only a guard against a server that never
// answers, never reached on a loaded machine.
constexpr int KGardeReponseHttpMs = 60000;

// Nombre whole responses (status line, headers, and the body their Content-Length announces), or
// what came before the server closed or stayed silent KGardeReponseHttpMs.
QByteArray LireReponsesHttpTest(int Fd, int Nombre)
{
    QByteArray recu;
    // Counts the complete responses from the start of the buffer each time more data has come. It
    // finds the blank line, takes the announced length (0 if there is none), and jumps past the
    // body to the next response. It stops at the first one still incomplete.
    const auto entieres = [&] {
        int n = 0;
        qsizetype debut = 0;
        for (;;) {
            const qsizetype fin = recu.indexOf("\r\n\r\n", debut);
            if (fin < 0)
                return n;
            qint64 longueur = 0;
            for (const QByteArray& ligne : recu.mid(debut, fin - debut).split('\n'))
                if (ligne.toLower().startsWith("content-length:"))
                    longueur = ligne.mid(15).trimmed().toLongLong();
            // The 4 is the blank line's two CR LF pairs, which separate headers from body.
            if (recu.size() < fin + 4 + longueur)
                return n;
            ++n;
            debut = fin + 4 + longueur;
        }
    };
    // Bytes already received beyond the responses asked for are returned with them and not kept
    // for the next call, so callers ask for as many responses as they have requests pending.
    while (entieres() < Nombre) {
        pollfd p{Fd, POLLIN, 0};
        if (poll(&p, 1, KGardeReponseHttpMs) <= 0)
            break;
        char tampon[4096];
        const ssize_t n = recv(Fd, tampon, sizeof tampon, 0);
        if (n <= 0)
            break;
        recu.append(tampon, n);
    }
    return recu;
}

QByteArray RequeteHttpTest(const QByteArray& Chemin, const QByteArray& Corps, const QString& Jeton, const QByteArray& Plus = {})
{
    QByteArray r = "POST " + Chemin + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    // A null token leaves the header out altogether, while an empty one would send it with no
    // value.
    if (!Jeton.isNull())
        r += "X-Jeton: " + Jeton.toLatin1() + "\r\n";
    // Plus holds whole header lines, each with its own CR LF. The length is computed from the body
    // given, so tests that cut or enlarge the body do it on the finished text.
    return r + Plus + "Content-Length: " + QByteArray::number(Corps.size()) + "\r\n\r\n" + Corps;
}

const QByteArray KCheckVersionHttpTest = R"({"op":"CheckVersion","unite":"NET.KWEOxaClientCOM","version":"2.0.31"})";

// A server in this process, with limits a test can lower.
class ServeurHttpOxaClientTest : public testing::Test {
protected:
    // Starts a server with its database in the temporary folder. Lier runs on the test's thread,
    // so Port is known before the serving thread begins.
    void Demarrer(TLimitesServeurOxaClient Limites = {})
    {
        ASSERT_TRUE(FDossier.isValid());
        FServeur = std::make_unique<TServeurOxaClient>(
            std::make_shared<TServiceOxaClient>(FDossier.filePath(QStringLiteral("s.sqlite"))), KJetonHttpTest, Limites);
        Port = FServeur->Lier();
        ASSERT_GT(Port, 0);
        FFil = std::thread([this] { FServeur->Servir(); });
    }
    void TearDown() override
    {
        // Servir runs until Arreter is called, so the stop has to come before the join. Both steps
        // are guarded for a test whose start did not get that far.
        if (FServeur)
            FServeur->Arreter();
        if (FFil.joinable())
            FFil.join();
    }
    int Port = 0;

private:
    // Declared before the server and so destroyed after it: the folder is removed once the service
    // using its database file is gone.
    QTemporaryDir FDossier;
    std::unique_ptr<TServeurOxaClient> FServeur;
    std::thread FFil;
};

struct CasRefusHttp {
    const char* Nom;
    QByteArray EnTetes;   // without the blank line; a body of a gigabyte is announced, none sent
    int Statut;
};
KWE_CAS_NOMME(CasRefusHttp, Nom)

class RefusHttpOxaClientTest : public ServeurHttpOxaClientTest, public testing::WithParamInterface<CasRefusHttp> {};

TEST_P(RefusHttpOxaClientTest, RefuseAvantLeCorpsEtFerme)
{
    Demarrer();
    const int fd = ConnecterHttpTest(Port);
    ASSERT_GE(fd, 0);
    QByteArray entetes = GetParam().EnTetes;
    // The table writes a placeholder instead of the token; replace fills in every occurrence,
    // including both of the "deux_jetons" row.
    entetes.replace("<jeton>", KJetonHttpTest.toLatin1());
    ASSERT_TRUE(EnvoyerHttpTest(fd, entetes + "\r\n\r\n"));
    // Answered at once, without waiting for the body announced, and the connection closed.
    bool ferme = false;
    // A server that waited for the announced gigabyte would stay silent here, and the empty reply
    // would fail the checks below.
    const QByteArray reponse = LireHttpTest(fd, 5000, &ferme);
    close(fd);
    EXPECT_TRUE(reponse.startsWith("HTTP/1.1 " + QByteArray::number(GetParam().Statut) + ' ')) << reponse.toStdString();
    EXPECT_TRUE(reponse.contains("Connection: close"));
    EXPECT_TRUE(ferme);
}

// The rows also show which check wins. A malformed request line gives 400 even with the right
// token, whereas a missing, wrong or doubled token gives 401 although the body is also too large.
// Path, method and length faults are therefore tried with the valid token, so that their own
// status can show.
INSTANTIATE_TEST_SUITE_P(
    Refus, RefusHttpOxaClientTest,
    testing::Values(
        CasRefusHttp{"sans_jeton", "POST /appel HTTP/1.1\r\nContent-Length: 1000000000", 401},
        CasRefusHttp{"jeton_faux", "POST /appel HTTP/1.1\r\nX-Jeton: 0123\r\nContent-Length: 1000000000", 401},
        CasRefusHttp{"jeton_vide", "POST /appel HTTP/1.1\r\nX-Jeton: \r\nContent-Length: 1000000000", 401},
        CasRefusHttp{"deux_jetons", "POST /appel HTTP/1.1\r\nX-Jeton: <jeton>\r\nX-Jeton: <jeton>\r\nContent-Length: 1000000000", 401},
        CasRefusHttp{"sans_jeton_sur_le_controle", "POST /controle HTTP/1.1\r\nContent-Length: 1000000000", 401},
        CasRefusHttp{"chemin_inconnu", "POST /autre HTTP/1.1\r\nX-Jeton: <jeton>\r\nContent-Length: 1000000000", 404},
        CasRefusHttp{"get", "GET /appel HTTP/1.1\r\nX-Jeton: <jeton>", 405},
        CasRefusHttp{"corps_trop_grand", "POST /appel HTTP/1.1\r\nX-Jeton: <jeton>\r\nContent-Length: 1000000000", 413},
        CasRefusHttp{"corps_sans_longueur", "POST /appel HTTP/1.1\r\nX-Jeton: <jeton>", 411},
        CasRefusHttp{"corps_en_morceaux", "POST /appel HTTP/1.1\r\nX-Jeton: <jeton>\r\nTransfer-Encoding: chunked", 501},
        CasRefusHttp{"ligne_mal_formee", "POST /appel\r\nX-Jeton: <jeton>\r\nContent-Length: 1000000000", 400}),
    kwetest::NomDuCas());

TEST_F(ServeurHttpOxaClientTest, EnTetesSansFinRefusesAuDelaDeLeurTaille)
{
    TLimitesServeurOxaClient limites;
    limites.TailleEnTetesMax = 4096;
    Demarrer(limites);
    const int fd = ConnecterHttpTest(Port);
    ASSERT_GE(fd, 0);
    // 64 KiB of filler is sixteen times the limit set above, and no blank line ever follows. The
    // result of the send is ignored because the server may close before taking it all.
    EnvoyerHttpTest(fd, "POST /appel HTTP/1.1\r\nX-Remplissage: " + QByteArray(64 * 1024, 'a'));
    bool ferme = false;
    const QByteArray reponse = LireHttpTest(fd, 5000, &ferme);
    close(fd);
    EXPECT_TRUE(reponse.startsWith("HTTP/1.1 431 ")) << reponse.toStdString();
    EXPECT_TRUE(ferme);
}

TEST_F(ServeurHttpOxaClientTest, LeJetonServiDeuxFoisSurUneConnexionEtEnEnchainant)
{
    Demarrer();
    const int fd = ConnecterHttpTest(Port);
    ASSERT_GE(fd, 0);
    // One request, then two sent at once; a third waits for "100 Continue" before its body.
    ASSERT_TRUE(EnvoyerHttpTest(fd, RequeteHttpTest("/appel", KCheckVersionHttpTest, KJetonHttpTest)));
    // Each answer read whole, however long the machine takes to give it.
    QByteArray reponse = LireReponsesHttpTest(fd, 1);
    EXPECT_EQ(reponse.count("HTTP/1.1 200 OK"), 1) << reponse.toStdString();
    // Both requests leave in one send, so the server must keep the bytes that follow the first
    // request and serve them as the second.
    ASSERT_TRUE(EnvoyerHttpTest(fd, RequeteHttpTest("/appel", KCheckVersionHttpTest, KJetonHttpTest)
                                        + RequeteHttpTest("/controle", R"({"commande":"objets"})", KJetonHttpTest)));
    reponse = LireReponsesHttpTest(fd, 2);
    EXPECT_EQ(reponse.count("HTTP/1.1 200 OK"), 2) << reponse.toStdString();
    EXPECT_TRUE(reponse.contains(R"("ok":true)"));
    QByteArray attente = RequeteHttpTest("/appel", KCheckVersionHttpTest, KJetonHttpTest, "Expect: 100-continue\r\n");
    // Removes the body but not its announced length: the server has complete headers and must
    // invite the rest before it can go on.
    attente.chop(KCheckVersionHttpTest.size());
    ASSERT_TRUE(EnvoyerHttpTest(fd, attente));
    // 25 is the exact size of this interim answer with its blank line. Nothing else can follow it
    // yet, since the body has not been sent.
    EXPECT_EQ(LireHttpTest(fd, KGardeReponseHttpMs, nullptr, 25), QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
    ASSERT_TRUE(EnvoyerHttpTest(fd, KCheckVersionHttpTest));
    EXPECT_TRUE(LireReponsesHttpTest(fd, 1).startsWith("HTTP/1.1 200 OK"));
    // The token is asked again for every request of the connection.
    ASSERT_TRUE(EnvoyerHttpTest(fd, RequeteHttpTest("/appel", KCheckVersionHttpTest, QString())));
    bool ferme = false;
    EXPECT_TRUE(LireHttpTest(fd, KGardeReponseHttpMs, &ferme).startsWith("HTTP/1.1 401 "));
    EXPECT_TRUE(ferme);
    close(fd);
}

TEST_F(ServeurHttpOxaClientTest, DesEnTetesQuiTrainentSontCoupesASonDelaiMalgreLeurGoutteAGoutte)
{
    TLimitesServeurOxaClient limites;
    // The limit applies to the headers as a whole, so the trickling peer should be cut after about
    // 600 ms, or some six bytes.
    limites.DelaiEnTetesMs = 600;
    Demarrer(limites);
    const int silencieuse = ConnecterHttpTest(Port);
    const int goutte = ConnecterHttpTest(Port);
    ASSERT_GE(silencieuse, 0);
    ASSERT_GE(goutte, 0);
    QElapsedTimer chrono;
    chrono.start();
    // One byte every 100 ms: each arrives well within any per-read time-out.
    const QByteArray debut = "POST /appel HTTP/1.1\r\nX-Jeton: ";
    bool coupee = false;
    // Forty turns of about 100 ms would last 4 seconds, which bounds the loop if the server never
    // cuts. The modulo starts the text again after its last byte.
    for (int i = 0; i < 40 && !coupee; ++i) {
        coupee = !EnvoyerHttpTest(goutte, debut.mid(i % debut.size(), 1));
        bool ferme = false;
        // This read paces the loop and watches for the close at the same time. The cut may show
        // here or as a failed send, so both are taken into account.
        LireHttpTest(goutte, 100, &ferme);
        coupee = coupee || ferme;
    }
    EXPECT_TRUE(coupee);
    EXPECT_LT(chrono.elapsed(), 2000);
    bool ferme = false;
    // The peer that sent nothing has been connected at least as long, so its delay must have run
    // out as well.
    LireHttpTest(silencieuse, 1000, &ferme);
    EXPECT_TRUE(ferme);
    close(silencieuse);
    close(goutte);
}

TEST_F(ServeurHttpOxaClientTest, LesConnexionsEnAttenteAuDelaDuNombrePermisCedentLaPlace)
{
    TLimitesServeurOxaClient limites;
    limites.ConnexionsEnAttenteMax = 4;
    Demarrer(limites);
    std::vector<int> oisives;
    for (int i = 0; i < 6; ++i) {
        oisives.push_back(ConnecterHttpTest(Port));
        ASSERT_GE(oisives.back(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));   // accepted in this order
    }
    // The seventh connection for four places: the fifth and sixth pushed out the first two, and
    // this one pushes out the third.
    const int jeton = ConnecterHttpTest(Port);
    ASSERT_TRUE(EnvoyerHttpTest(jeton, RequeteHttpTest("/appel", KCheckVersionHttpTest, KJetonHttpTest)));
    // 15 is the length of "HTTP/1.1 200 OK".
    EXPECT_TRUE(LireHttpTest(jeton, 2000, nullptr, 15).startsWith("HTTP/1.1 200 OK"));   // a kept connection: its status line, not its close
    // The three that waited the longest gave their place to the later ones.
    for (int i = 0; i < 6; ++i) {
        bool ferme = false;
        LireHttpTest(oisives[size_t(i)], 100, &ferme);
        // Checks both sides: the three oldest are closed, and the three later ones are still open,
        // so no more were dropped than needed.
        EXPECT_EQ(ferme, i < 3) << i;
        close(oisives[size_t(i)]);
    }
    close(jeton);
}

// ---- the program as the bridge meets it

qint64 MemoireResidenteKo(pid_t Pid, const char* Champ)
{
    // Reads the Linux status entry of another process. A line such as "VmRSS: 5120 kB" loses its
    // field name, is trimmed, and its first word gives 5120. The result is -1 if the process or
    // the field cannot be found.
    QFile f(QStringLiteral("/proc/%1/status").arg(Pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(Champ))
            return l.mid(qsizetype(std::strlen(Champ))).trimmed().split(' ').front().toLongLong();
    return -1;
}

TEST(SuppleantHttpOxaClientTest, DeuxCentsMegaOctetsSansJetonNeLeFontPasGrossir)
{
    QTemporaryDir dossier;
    kwetest::ProcessusOxaClientSuppleant serveur(dossier.path());
    const int port = QUrl(serveur.PointAcces().Adresse).port();
    const qint64 avant = MemoireResidenteKo(serveur.Pid(), "VmRSS:");
    ASSERT_GT(avant, 0);
    const QByteArray mega(1024 * 1024, 'a');
    // The same push is made without a token, with a wrong one and with the right one; the last
    // must also be stopped, because the body is too large.
    for (const QString& jeton : {QString(), QStringLiteral("faux"), serveur.PointAcces().Jeton}) {
        const int fd = ConnecterHttpTest(port);
        ASSERT_GE(fd, 0);
        // The whole body is pushed whatever the server says; it stops taking it after its refusal.
        QByteArray entetes = RequeteHttpTest("/appel", QByteArray(), jeton);
        // The helper announced the empty body it was given; the length is rewritten so that the
        // server expects 200 million bytes.
        entetes.replace("Content-Length: 0", "Content-Length: 200000000");
        EnvoyerHttpTest(fd, entetes);
        qint64 envoye = 0;
        // Taking everything would need 191 sends of 1 MiB. The loop normally ends sooner, when a
        // send fails because the server has closed.
        while (envoye < 200'000'000 && EnvoyerHttpTest(fd, mega))
            envoye += mega.size();
        const QByteArray reponse = LireHttpTest(fd, 2000);
        close(fd);
        EXPECT_LT(envoye, 200'000'000) << "le corps a été lu en entier";
        // An empty reply is accepted: when a server closes with data still unread, the system may
        // reset the connection and the answer already sent can be lost.
        EXPECT_TRUE(reponse.isEmpty() || reponse.startsWith(jeton == serveur.PointAcces().Jeton ? "HTTP/1.1 413 " : "HTTP/1.1 401 "))
            << reponse.left(80).toStdString();
    }
    // VmHWM is the peak resident size, so memory that was taken and given back between the two
    // measures is caught too.
    const qint64 pic = MemoireResidenteKo(serveur.Pid(), "VmHWM:");
    // 8 MiB in the kB units of the status entry, far below the size of even one announced body.
    EXPECT_LT(pic - avant, 8 * 1024) << "avant " << avant << " Ko, pic " << pic << " Ko";
    // Still serving.
    auto pont = CreerPontNETPointAcces(serveur.FichierPointAcces());
    EXPECT_NO_THROW(pont->CheckVersion(QStringLiteral("NET.KWEOxaClientCOM"), QStringLiteral("2.0.31")));
}

TEST(SuppleantHttpOxaClientTest, SeizeConnexionsOisivesNeRetardentPasLeDetenteurDuJeton)
{
    QTemporaryDir dossier;
    kwetest::ProcessusOxaClientSuppleant serveur(dossier.path());
    const int port = QUrl(serveur.PointAcces().Adresse).port();
    // Eight say nothing, eight send the start of a request without the token and stop there.
    std::vector<int> oisives;
    for (int i = 0; i < 16; ++i) {
        oisives.push_back(ConnecterHttpTest(port));
        ASSERT_GE(oisives.back(), 0);
        if (i % 2)
            EnvoyerHttpTest(oisives.back(), "POST /appel HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    // Leaves the server time to accept the idle connections, so that the calls below really
    // compete with them.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TPointAccesOxaClient point = serveur.PointAcces();
    // The delay of one call is also the bound checked for the three calls together, so none of
    // them may come near its time-out.
    point.DelaiMs = 4000;
    TPontNETHttp pont(point);
    QElapsedTimer chrono;
    chrono.start();
    EXPECT_NO_THROW(pont.CheckVersion(QStringLiteral("NET.KWEOxaClientCOM"), QStringLiteral("2.0.31")));
    // Creates an object and destroys it by the number returned, which makes two more calls through
    // the bridge while the idle peers stay connected.
    EXPECT_NO_THROW(pont.ObjectDestroy(pont.ObjectCreate(QStringLiteral("KWEOxaClientCOM.Connexion.KWEConnexion"), {}, 0)));
    EXPECT_LT(chrono.elapsed(), 4000);
    for (const int fd : oisives)
        close(fd);
}

}   // namespace

namespace {

// Calls waiting for their body keep their thread: beyond the number of calls allowed at once the
// next one is refused with 503; once a call is answered, its thread serves the next calls.
TEST_F(ServeurHttpOxaClientTest, AuDelaDesAppelsPermisLeSuivantEstRefuseEtLesFilsServentEnsuite)
{
    TLimitesServeurOxaClient limites;
    limites.AppelsSimultanesMax = 2;
    Demarrer(limites);
    const QByteArray complete = RequeteHttpTest("/appel", KCheckVersionHttpTest, KJetonHttpTest);
    // The headers are whole and the token is right; only the last 10 bytes of the body are held
    // back. The server therefore takes the call and waits in it, which is what uses up a place.
    const QByteArray debut = complete.first(complete.size() - 10);
    int lents[2];
    // Filled through a reference in the loop, so that the same two connections can be completed
    // later.
    for (int& fd : lents) {
        fd = ConnecterHttpTest(Port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(EnvoyerHttpTest(fd, debut));
    }
    // Both calls are taken by their threads before the third arrives.
    QThread::msleep(300);
    int fd = ConnecterHttpTest(Port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(EnvoyerHttpTest(fd, complete));
    // Sent complete, so the 503 can only come from the two unfinished calls holding both places.
    const QByteArray troisieme = LireHttpTest(fd, 2000);
    EXPECT_TRUE(troisieme.startsWith("HTTP/1.1 503 ")) << "a third call at once: " << troisieme.toStdString();
    close(fd);
    for (const int l : lents) {
        // The missing 10 bytes complete the body exactly as announced, and each held call must now
        // be answered normally.
        ASSERT_TRUE(EnvoyerHttpTest(l, complete.last(10)));
        const QByteArray r = LireHttpTest(l, 2000, nullptr, 15);
        EXPECT_TRUE(r.startsWith("HTTP/1.1 200 OK")) << r.toStdString();
    }
    // Five calls in turn, more than the two allowed at once: they succeed only if each finished
    // call gives its place back. The two earlier connections are still open meanwhile, which shows
    // that an open connection without a running call takes none.
    for (int i = 0; i < 5; ++i) {
        fd = ConnecterHttpTest(Port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(EnvoyerHttpTest(fd, complete));
        EXPECT_TRUE(LireHttpTest(fd, 2000, nullptr, 15).startsWith("HTTP/1.1 200 OK")) << "call " << i;
        close(fd);
    }
    for (const int l : lents)
        close(l);
}

}  // namespace
