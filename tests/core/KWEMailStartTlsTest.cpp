// SMTP submission over STARTTLS against a sink on 127.0.0.1 that upgrades the connection with
// OpenSSL, using self-signed certificates made for the run with the openssl command: the message
// and the credentials go only inside TLS, and a certificate that is not trusted or not made for
// the host stops the submission before anything is sent.
#include "core/U_KWEMail.h"
#include "core/U_KWERegistre.h"
#include "tests/fixtures/EcouteLocale.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

struct ContexteLibere {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SessionLibere {
    void operator()(SSL* s) const { SSL_free(s); }
};

// A scripted SMTP peer on 127.0.0.1 that offers STARTTLS (and AUTH PLAIN), switches to TLS with
// the given certificate when asked, and accepts one message. What was read before and after the
// switch is recorded apart, so a test can tell what crossed the wire in the clear.
class PuitsSMTPStartTLS {
public:
    PuitsSMTPStartTLS(const QString& certificat, const QString& cle)
    {
        FContexte.reset(SSL_CTX_new(TLS_server_method()));
        if (!FContexte || SSL_CTX_set_min_proto_version(FContexte.get(), TLS1_2_VERSION) != 1
            || SSL_CTX_use_certificate_chain_file(FContexte.get(), QFile::encodeName(certificat).constData()) != 1
            || SSL_CTX_use_PrivateKey_file(FContexte.get(), QFile::encodeName(cle).constData(), SSL_FILETYPE_PEM) != 1) {
            ADD_FAILURE() << "contexte TLS du puits : " << ERR_error_string(ERR_get_error(), nullptr);
            FContexte.reset();
        }
        if (!FEcoute.Ouvrir()) {
            ADD_FAILURE() << "écoute du puits : " << strerror(errno);
            return;
        }
        FEcoute.Demarrer([this] { Servir(); });
    }
    ~PuitsSMTPStartTLS() { Attendre(); }
    // Stops listening and waits for the conversation to end.
    void Attendre() { FEcoute.Arreter(); }
    int Port() const { return FEcoute.Port(); }
    const std::string& EnClair() const { return FEnClair; }
    const std::string& Chiffre() const { return FChiffre; }
    bool PoigneeDeMainReussie() const { return FPoigneeDeMain; }

private:
    void Servir()
    {
        // A client that drops the connection must give EPIPE here, not end the test program.
        sigset_t masque;
        sigemptyset(&masque);
        sigaddset(&masque, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &masque, nullptr);

        FClient = FEcoute.Accepter();
        if (FClient < 0)
            return;
        timeval delai{20, 0};   // a silent client never holds the test
        setsockopt(FClient, SOL_SOCKET, SO_RCVTIMEO, &delai, sizeof delai);
        Converser();
        if (FSession) {
            SSL_shutdown(FSession.get());
            FSession.reset();
        }
        close(FClient);
    }

    void Envoyer(const std::string& s)
    {
        if (FSession)
            (void)SSL_write(FSession.get(), s.data(), int(s.size()));
        else
            (void)send(FClient, s.data(), s.size(), MSG_NOSIGNAL);
    }

    ssize_t Lire(char* bloc, size_t taille)
    {
        if (FSession)
            return SSL_read(FSession.get(), bloc, int(taille));
        return recv(FClient, bloc, taille, 0);
    }

    void Converser()
    {
        Envoyer("220 puits ESMTP\r\n");
        std::string tampon;
        bool donnees = false;
        bool authentification = false;
        char bloc[4096];
        ssize_t n = 0;
        while ((n = Lire(bloc, sizeof bloc)) > 0) {
            tampon.append(bloc, size_t(n));
            size_t fin = 0;
            while ((fin = tampon.find("\r\n")) != std::string::npos) {
                const std::string ligne = tampon.substr(0, fin);
                tampon.erase(0, fin + 2);
                (FSession ? FChiffre : FEnClair) += ligne + "\n";
                if (donnees) {
                    if (ligne == ".") {
                        donnees = false;
                        Envoyer("250 OK\r\n");
                    }
                } else if (authentification) {
                    authentification = false;
                    Envoyer("235 OK\r\n");
                } else if (ligne.rfind("EHLO", 0) == 0) {
                    Envoyer(FSession ? "250-puits\r\n250-AUTH PLAIN\r\n250 8BITMIME\r\n"
                                     : "250-puits\r\n250-STARTTLS\r\n250-AUTH PLAIN\r\n250 8BITMIME\r\n");
                } else if (ligne == "STARTTLS" && !FSession) {
                    Envoyer("220 Go ahead\r\n");
                    if (!tampon.empty() || !FContexte)
                        return;   // nothing may be sent ahead of the handshake
                    FSession.reset(SSL_new(FContexte.get()));
                    SSL_set_fd(FSession.get(), FClient);
                    if (SSL_accept(FSession.get()) != 1) {
                        FSession.reset();
                        return;
                    }
                    FPoigneeDeMain = true;
                } else if (ligne == "AUTH PLAIN") {
                    authentification = true;
                    Envoyer("334 \r\n");
                } else if (ligne.rfind("AUTH PLAIN ", 0) == 0) {
                    Envoyer("235 OK\r\n");
                } else if (ligne == "DATA") {
                    donnees = true;
                    Envoyer("354 Go\r\n");
                } else if (ligne == "QUIT") {
                    Envoyer("221 Bye\r\n");
                    return;
                } else {
                    Envoyer("250 OK\r\n");
                }
            }
        }
    }

    std::unique_ptr<SSL_CTX, ContexteLibere> FContexte;
    std::unique_ptr<SSL, SessionLibere> FSession;
    int FClient = -1;
    bool FPoigneeDeMain = false;
    std::string FEnClair;
    std::string FChiffre;
    kwetest::EcouteLocale FEcoute;
};

class KWEMailStartTLS : public ::testing::Test {
protected:
    void SetUp() override
    {
        FAnciens = TKWEMail::ParametresSMTP();
        for (const char* v : {"all_proxy", "ALL_PROXY"})
            qunsetenv(v);
        ASSERT_TRUE(FDossier.isValid());
        // The sink's certificate, made for the host the client names, and one made for another host.
        Creer(QStringLiteral("localhost"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"));
        Creer(QStringLiteral("autre"), QStringLiteral("subjectAltName=DNS:autre.example"));
    }
    void TearDown() override { TKWEMail::DefinirParametresSMTP(FAnciens); }

    void Creer(const QString& nom, const QString& san)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
                       "2", "-subj", "/CN=" + nom, "-addext", san, "-keyout", Cle(nom), "-out", Certificat(nom)});
        ASSERT_TRUE(openssl.waitForFinished(kwetest::KDelaiGenereuxMs));
        ASSERT_EQ(openssl.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    }
    QString Certificat(const QString& nom) const { return FDossier.filePath(nom + QStringLiteral(".crt")); }
    QString Cle(const QString& nom) const { return FDossier.filePath(nom + QStringLiteral(".key")); }

    static TParametresSMTP Parametres(int port, const QString& ca)
    {
        TParametresSMTP p;
        p.Serveur = QStringLiteral("localhost");
        p.Port = port;
        p.TLS = true;
        p.FichierCA = ca;
        p.Expediteur = QStringLiteral("support@exemple.test");
        p.MotDePasse = QStringLiteral("jamais-en-clair");
        p.DelaiSecondes = 20;
        return p;
    }

    QTemporaryDir FDossier;
    TParametresSMTP FAnciens;
};

TEST_F(KWEMailStartTLS, LivreApresLaPoigneeDeMainAvecLeCertificatDeConfiance)
{
    const QString piece = FDossier.filePath(QStringLiteral("bulletin.pdf"));
    const QByteArray contenu("%PDF-1.4\n\xE9t\xE9\0\xFF", 14);
    kwetest::WriteFile(piece, contenu);
    TStringList fichiers;
    fichiers.Add(piece);
    PuitsSMTPStartTLS puits(Certificat(QStringLiteral("localhost")), Cle(QStringLiteral("localhost")));
    TKWEMail::DefinirParametresSMTP(Parametres(puits.Port(), Certificat(QStringLiteral("localhost"))));

    EXPECT_TRUE(TKWEMail::EnvoyerSMTP(QStringLiteral("a@x.test; b@y.test"), QStringLiteral("Bulletins de mars"),
                                      QStringLiteral("Bonjour,\nci-joint."), &fichiers, false));
    puits.Attendre();

    EXPECT_TRUE(puits.PoigneeDeMainReussie());
    // In the clear: the greeting and the switch, nothing else.
    const std::string& clair = puits.EnClair();
    EXPECT_EQ(clair.rfind("EHLO ", 0), 0u) << clair;
    EXPECT_EQ(clair.substr(clair.find('\n') + 1), "STARTTLS\n") << clair;
    // Inside TLS: the account, the envelope, the headers and the attachment.
    const std::string& c = puits.Chiffre();
    const std::string compte = QByteArray("\0support@exemple.test\0jamais-en-clair", 37).toBase64().toStdString();
    EXPECT_NE(c.find(compte), std::string::npos) << c;
    EXPECT_NE(c.find("MAIL FROM:<support@exemple.test>"), std::string::npos);
    EXPECT_NE(c.find("RCPT TO:<a@x.test>"), std::string::npos);
    EXPECT_NE(c.find("RCPT TO:<b@y.test>"), std::string::npos);
    EXPECT_NE(c.find("Subject: Bulletins de mars\n"), std::string::npos);
    EXPECT_NE(c.find("filename=\"bulletin.pdf\""), std::string::npos);
    EXPECT_NE(c.find("\n" + contenu.toBase64().toStdString() + "\n"), std::string::npos);
    EXPECT_LT(c.find("MAIL FROM"), c.find("\nDATA\n"));
    EXPECT_NE(c.find("\nQUIT\n"), std::string::npos);
}

// A certificate the client cannot trust (no CA file: the system's store only) or one made for
// another host: the submission fails, no account, envelope or message goes out.
TEST_F(KWEMailStartTLS, CertificatNonReconnuRienNEstEnvoye)
{
    struct Cas {
        const char* nom;
        QString certificat;
        QString ca;
    };
    const Cas cas[] = {
        {"magasin du système seul", QStringLiteral("localhost"), QString()},
        {"certificat d'un autre hôte", QStringLiteral("autre"), Certificat(QStringLiteral("autre"))},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        PuitsSMTPStartTLS puits(Certificat(k.certificat), Cle(k.certificat));
        TKWEMail::DefinirParametresSMTP(Parametres(puits.Port(), k.ca));
        EXPECT_FALSE(TKWEMail::EnvoyerSMTP(QStringLiteral("a@x.test"), QStringLiteral("Bulletins de mars"),
                                           QStringLiteral("Bonjour"), nullptr, false));
        puits.Attendre();
        EXPECT_NE(puits.EnClair().find("STARTTLS"), std::string::npos) << puits.EnClair();
        EXPECT_EQ(puits.Chiffre(), "");
        EXPECT_EQ(puits.EnClair().find("MAIL FROM"), std::string::npos);
        EXPECT_EQ(puits.EnClair().find("AUTH"), std::string::npos);
    }
}

// The fixed support account of the program comes from the settings store: the server and its CA
// from the machine's hive, the account and its password from the user's; nothing is built in,
// so without settings nothing goes out.
TEST_F(KWEMailStartTLS, LeCompteFixeVientDesParametres)
{
    const QByteArray ancienU = qgetenv("KWE_REGISTRE");
    const QByteArray ancienM = qgetenv("KWE_REGISTRE_MACHINE");
    qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("u")).toLocal8Bit());
    qputenv("KWE_REGISTRE_MACHINE", FDossier.filePath(QStringLiteral("m")).toLocal8Bit());
    struct Restaurer {
        QByteArray U, M;
        ~Restaurer()
        {
            qputenv("KWE_REGISTRE", U);
            qputenv("KWE_REGISTRE_MACHINE", M);
            TKWEMail::OublierParametresSMTP();
        }
    } restaurer{ancienU, ancienM};
    TKWEMail::OublierParametresSMTP();

    // No settings: refused before any connection.
    const TParametresSMTP vides = TKWEMail::ParametresSMTP();
    EXPECT_TRUE(vides.Serveur.isEmpty());
    EXPECT_TRUE(vides.Expediteur.isEmpty());
    EXPECT_TRUE(vides.MotDePasse.isEmpty());
    EXPECT_FALSE(TKWEMail::EnvoyerSMTP(QStringLiteral("a@x.test"), QStringLiteral("S"), QStringLiteral("T"), nullptr,
                                       false));

    PuitsSMTPStartTLS puits(Certificat(QStringLiteral("localhost")), Cle(QStringLiteral("localhost")));
    const QString cle = QStringLiteral("Software\\MERIL-TASKA\\Global\\SMTP");
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, cle, QStringLiteral("Serveur"), QStringLiteral("localhost"));
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, cle, QStringLiteral("Port"), QString::number(puits.Port()));
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, cle, QStringLiteral("FichierCA"), Certificat(QStringLiteral("localhost")));
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, cle, QStringLiteral("Expediteur"), QStringLiteral("machine@exemple.test"));
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, QStringLiteral("Expediteur"), QStringLiteral("support@exemple.test"));
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, QStringLiteral("MotDePasse"), QStringLiteral(" mot de passe "));
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, QStringLiteral("Delai"), QStringLiteral("20"));

    const TParametresSMTP p = TKWEMail::ParametresSMTP();
    EXPECT_EQ(p.Serveur, QStringLiteral("localhost"));
    EXPECT_EQ(p.Port, puits.Port());
    EXPECT_EQ(p.Expediteur, QStringLiteral("support@exemple.test"));   // the user's value first
    EXPECT_EQ(p.MotDePasse, QStringLiteral(" mot de passe "));         // a password is never trimmed
    EXPECT_EQ(p.DelaiSecondes, 20);
    EXPECT_TRUE(p.TLS);

    EXPECT_TRUE(TKWEMail::EnvoyerSMTP(QStringLiteral("a@x.test"), QStringLiteral("Bulletins"), QStringLiteral("Bonjour"),
                                      nullptr, false));
    puits.Attendre();
    EXPECT_TRUE(puits.PoigneeDeMainReussie());
    const std::string compte = QByteArray("\0support@exemple.test\0 mot de passe ", 36).toBase64().toStdString();
    EXPECT_NE(puits.Chiffre().find(compte), std::string::npos) << puits.Chiffre();
    EXPECT_NE(puits.Chiffre().find("MAIL FROM:<support@exemple.test>"), std::string::npos);

    // A port that is no port number falls back to the submission port.
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, cle, QStringLiteral("Port"), QStringLiteral("smtp"));
    EXPECT_EQ(TKWEMail::ParametresSMTP().Port, 587);
}

} // namespace
