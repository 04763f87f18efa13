// TWebPostService over HTTPS against a cpp-httplib peer whose self-signed certificates are made
// for the run with the openssl command: the statuses and the error header as over HTTP, and the
// refusal of a certificate that is not trusted or not made for the host.
#include "core/U_WebPostService.h"
#include "tests/core/WebPostServeurTest.h"
#include "tests/fixtures/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kwetest::ReponseVoulue;
using kwetest::ServeurWebPost;

namespace {

// Exercises the client through real TLS handshakes on the loopback. Suite setup has openssl write
// two key and certificate pairs into one shared temporary folder; a test then starts a peer on one
// pair and builds a client that trusts a certificate file of its choosing. What the peer recorded
// is compared with what the client reports. The folder must exist before any certificate or key
// path is built, since those paths come from it.
class WebPostServiceHttps : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Dossier = std::make_unique<QTemporaryDir>();
        // The certificate of the peer, made for 127.0.0.1, and one made for another host.
        Creer(QStringLiteral("local"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"));
        Creer(QStringLiteral("autre"), QStringLiteral("subjectAltName=DNS:autre.example"));
    }
    static void TearDownTestSuite()
    {
        // Destroying the QTemporaryDir deletes the keys and certificates with it.
        Dossier.reset();
    }
    static void Creer(const QString& nom, const QString& san)
    {
        QProcess openssl;
        // With -x509 the command yields a finished self-signed certificate instead of a request,
        // and -nodes leaves the key without a passphrase, so the peer can load it unattended.
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-days", "2", "-subj", "/CN=" + nom, "-addext", san, "-keyout", Cle(nom), "-out",
                       Certificat(nom)});
        // Also false when the program could not be started, so a machine without openssl stops
        // here, before the exit code is read.
        ASSERT_TRUE(openssl.waitForFinished(kwetest::KDelaiGenereuxMs));
        ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    }
    static QString Certificat(const QString& nom) { return Dossier->filePath(nom + QStringLiteral(".crt")); }
    static QString Cle(const QString& nom) { return Dossier->filePath(nom + QStringLiteral(".key")); }

    void SetUp() override
    {
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            qunsetenv(v);
    }

    std::unique_ptr<TWebPostService> Client(const ServeurWebPost& serveur, const QString& ca)
    {
        auto c = std::make_unique<TWebPostService>();
        c->SetServer(serveur.Adresse());
        c->SetModeHttps(true);
        c->SetAction(QStringLiteral("comptabilite/Select"));
        c->SetHeader(QStringLiteral("Content-Type: application/json\r\nAccept-Encoding: gzip"));
        c->SetBody(QStringLiteral(R"({"Db":"x"})"));
        c->SetFichierCA(ca);
        return c;
    }

    static std::unique_ptr<QTemporaryDir> Dossier;
};

std::unique_ptr<QTemporaryDir> WebPostServiceHttps::Dossier;

TEST_F(WebPostServiceHttps, StatutsEtEnteteKWEError)
{
    // A self-signed certificate is its own authority: the same file is shown by the peer and
    // trusted by the client.
    ServeurWebPost serveur(Certificat(QStringLiteral("local")), Cle(QStringLiteral("local")));
    auto client = Client(serveur, Certificat(QStringLiteral("local")));
    struct Cas {
        int statut;
        bool erreur;
    };
    for (const Cas& c : std::vector<Cas>{{200, false}, {201, false}, {400, true}, {500, true}}) {
        SCOPED_TRACE(c.statut);
        // The error header goes out with 200 and 201 too, so the empty KWEError() expected for
        // them shows that the client keeps the line only on a failure.
        serveur.Repondre({c.statut, "{\"n\":1}", "application/json", {{"KWEError", "Erreur SQL"}}, 0});
        if (c.erreur)
            EXPECT_THROW(client->Execute(), EWebPostService);
        else
            EXPECT_NO_THROW(client->Execute());
        EXPECT_EQ(client->StatusCode(), QString::number(c.statut));
        EXPECT_EQ(client->PostErreur(), c.erreur);
        EXPECT_EQ(client->PostResult(), "{\"n\":1}");
        EXPECT_EQ(client->KWEError(), c.erreur ? QStringLiteral("KWEError: Erreur SQL") : QString());
        EXPECT_EQ(serveur.Derniere().Corps, "{\"Db\":\"x\"}");
        EXPECT_EQ(serveur.Derniere().Chemin, "/comptabilite/Select");
    }
}

// The certificate must chain to a trusted authority and be made for the host asked for.
TEST_F(WebPostServiceHttps, CertificatVerifie)
{
    struct Cas {
        const char* nom;
        QString certificatServeur;
        QString ca;   // empty: the system's store
    };
    // Each of the last two cases leaves one reason to refuse: "autre" trusted as its own authority
    // fails only on the host, while "local" checked against "autre" has the right host and fails
    // only on the chain.
    const std::vector<Cas> cas = {
        {"autosigné inconnu du système", "local", ""},
        {"certificat fait pour un autre hôte", "autre", "autre"},
        {"autorité d'un autre certificat", "local", "autre"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ServeurWebPost serveur(Certificat(c.certificatServeur), Cle(c.certificatServeur));
        auto client = Client(serveur, c.ca.isEmpty() ? QString() : Certificat(c.ca));
        // This switch silences answers with a failing status; a refused handshake brings no answer
        // and raises all the same.
        client->SetGenererExceptionPost(false);
        EXPECT_THROW(client->Execute(), EWebPostConnexion);
        // The refusal comes during the handshake, so neither the header lines nor the body ever
        // reach the peer.
        EXPECT_TRUE(serveur.Requetes().empty());
        EXPECT_EQ(client->StatusCode(), "");
    }
}

}   // namespace
