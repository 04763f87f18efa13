// Mail: the hand-off to the default mail program through a recording stand-in for xdg-email put
// first on PATH, SMTP against a scripted sink on 127.0.0.1, and the missing Outlook.
#include "core/U_KWEMail.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/EcouteLocale.h"
#include "tests/fixtures/TestSupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <string>
#include <thread>

namespace {

// Puts a stand-in "xdg-email" that records its arguments (NUL-separated) first on PATH.
class ClientMailEnregistreur {
public:
    explicit ClientMailEnregistreur(int codeRetour)
    {
        FAncienPath = qgetenv("PATH");
        kwetest::WriteFile(FDossier.filePath("xdg-email"),
                           "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$(dirname \"$0\")/args\"\nexit "
                               + QByteArray::number(codeRetour) + "\n");
        // The owner needs execute permission to start the script and read permission because
        // /bin/sh opens it as a text file.
        QFile::setPermissions(FDossier.filePath("xdg-email"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(FDossier.path()) + ":" + FAncienPath);
    }
    // The body runs before the members are destroyed, so PATH stops naming the folder before
    // QTemporaryDir deletes it.
    ~ClientMailEnregistreur() { qputenv("PATH", FAncienPath); }
    QStringList Arguments() const
    {
        QStringList r;
        // NUL cannot occur inside a process argument, so the split is exact even for values with
        // blanks or line breaks. "--subject\0S\0" splits into "--subject", "S" and an empty piece,
        // which removeLast drops.
        for (const QByteArray& a : kwetest::ReadFile(FDossier.filePath("args")).split('\0'))
            r << QString::fromUtf8(a);
        r.removeLast();   // after the last NUL
        return r;
    }
    QString Dossier() const { return FDossier.path(); }

private:
    QTemporaryDir FDossier;
    QByteArray FAncienPath;
};

TEST(KWEMailClient, SaisieDesVariablesSansDestinataire)
{
    ClientMailEnregistreur client(0);
    const QString fichier = client.Dossier() + QStringLiteral("/VARIABLES.TXT");
    kwetest::WriteFile(fichier, "x");
    EXPECT_TRUE(TKWEMail::EnvoyerMAPI(QString(), QStringLiteral("Saisie des variables"), QString(), fichier));
    // QStringList equality checks order as well as content. The empty recipient and body must
    // leave no trace, not even an empty argument. This plain ASCII subject goes without --utf8,
    // which the next test expects with its accented one.
    EXPECT_EQ(client.Arguments(), (QStringList{"--subject", "Saisie des variables", "--attach", fichier}));
}

TEST(KWEMailClient, DestinatairesTexteEtSansPieceJointe)
{
    ClientMailEnregistreur client(0);
    EXPECT_TRUE(TKWEMail::EnvoyerMAPI(QStringLiteral(" a@x.test ;; b@y.test;"), QStringLiteral("Relevé"),
                                      QStringLiteral("Bonjour; $(rm -rf /)"), QString()));
    EXPECT_EQ(client.Arguments(), (QStringList{"--utf8", "--subject", "Relevé", "--body", "Bonjour; $(rm -rf /)",
                                               "a@x.test", "b@y.test"}));
}

TEST(KWEMailClient, AuPlus32PiecesJointes)
{
    TStringList fichiers;
    for (int i = 0; i < 40; ++i)
        fichiers.Add(QStringLiteral("/f%1").arg(i));
    const QStringList args = TKWEMail::ArgumentsClientMail(QString(), QStringLiteral("S"), QString(), &fichiers);
    EXPECT_EQ(args.count(QStringLiteral("--attach")), 32);
    EXPECT_EQ(args.last(), QStringLiteral("/f31"));
    EXPECT_EQ(TKWEMail::Destinataires(QStringLiteral(";a; ;b ")), (QStringList{"a", "b"}));
}

TEST(KWEMailClient, EchecDuProgrammeDeMessagerie)
{
    ClientMailEnregistreur client(3);   // xdg-email's "no method available"
    EXPECT_FALSE(TKWEMail::EnvoyerMAPI(QString(), QStringLiteral("S"), QString(), QString()));
}

// Each way the hand-off fails gives false and says why, in the user's words: xdg-email missing,
// its codes, a stand-in that ends abnormally, one that never answers (waited for the delay set).
struct CasEchecMail {
    const char* Nom;
    const char* Script;   // the stand-in's body; null: no xdg-email on PATH
    // Milliseconds, while the message in Cause gives the delay in seconds: 1000 here reads "1 s"
    // there.
    int DelaiMs;
    const char* Cause;
};
KWE_CAS_NOMME(CasEchecMail, Nom)

class EchecMailTest : public ::testing::TestWithParam<CasEchecMail> {};

TEST_P(EchecMailTest, FauxAvecSaCause)
{
    // The delay and PATH belong to the whole process. Both are put back before the expectations,
    // so a failing case leaves nothing behind for the next one.
    const CasEchecMail& c = GetParam();
    QTemporaryDir dossier;
    // With a null Script the folder stays empty, and since PATH names just that folder, the search
    // for xdg-email has to fail.
    if (c.Script) {
        kwetest::WriteFile(dossier.filePath("xdg-email"), QByteArray("#!/bin/sh\n") + c.Script + "\n");
        QFile::setPermissions(dossier.filePath("xdg-email"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // Only the stand-in's folder: without it, no xdg-email is found.
    qputenv("PATH", QFile::encodeName(dossier.path()));
    // The setter returns the delay that was in force, which is what the second call restores.
    const int delai = TKWEMail::DefinirDelaiClientMail(c.DelaiMs);
    // A starting text that matches no expected cause: if the call failed without filling in the
    // cause, the comparison below would show it.
    QString cause = QStringLiteral("rien");
    const bool envoye = TKWEMail::EnvoyerMAPI(QString(), QStringLiteral("S"), QString(), QString(), &cause);
    TKWEMail::DefinirDelaiClientMail(delai);
    qputenv("PATH", path);
    EXPECT_FALSE(envoye);
    EXPECT_EQ(cause, QString::fromUtf8(c.Cause));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, EchecMailTest,
    ::testing::Values(
        CasEchecMail{"Absent", nullptr, 120000,
                     "l'outil qui transmet un message au programme de messagerie (xdg-email) n'est pas installé sur ce poste"},
        CasEchecMail{"AucuneMethode", "exit 3", 120000, "aucun programme de messagerie n'est configuré sur ce poste"},
        CasEchecMail{"PieceJointeIllisible", "exit 5", 120000, "le programme de messagerie n'a pas pu lire le fichier à joindre"},
        CasEchecMail{"EchecDeLAction", "exit 4", 120000, "le programme de messagerie a signalé une erreur (code 4)"},
        CasEchecMail{"ArretAnormal", "kill -9 $$", 120000, "le programme de messagerie s'est arrêté anormalement"},
        // Never answers: given up once the delay is over (1 s here).
        CasEchecMail{"SansReponse", "exec /bin/sleep 600", 1000, "le programme de messagerie n'a pas répondu en 1 s"}),
    kwetest::NomDuCas());

// The absence is reported through the return value: an exception leaving the call would fail the
// test too.
TEST(KWEMailOutlook, AbsentDonneFaux)
{
    EXPECT_FALSE(TKWEMail::EnvoyerEmailOutlookSansFenetre(QStringLiteral("a@x.test"), QStringLiteral("S"),
                                                          Variant(QStringLiteral("T")), QString()));
}

// A scripted SMTP peer on 127.0.0.1 that accepts one message and records the conversation.
class PuitsSMTP {
public:
    // The socket is opened before the service starts, so Port() can be used as soon as the object
    // exists. ADD_FAILURE marks the test as failed without leaving the constructor. The lambda
    // keeps `this`, so the object must stay in place while Servir runs.
    PuitsSMTP()
    {
        if (!FEcoute.Ouvrir())
            ADD_FAILURE() << "écoute du puits : " << strerror(errno);
        FEcoute.Demarrer([this] { Servir(); });
    }
    // Waiting here keeps FTrace alive until Servir has finished with it. Tests that already called
    // Attendre come through it a second time, so Arreter has to accept being repeated.
    ~PuitsSMTP() { Attendre(); }
    // Stops listening and waits for the conversation to end.
    void Attendre() { FEcoute.Arreter(); }
    int Port() const { return FEcoute.Port(); }
    // Returns a reference to the string Servir appends to, so call Attendre first: before that,
    // the text may be incomplete or still changing.
    const std::string& Conversation() const { return FTrace; }

private:
    // Serves a single connection, then ends. Incoming bytes gather in tampon, each complete line
    // goes to FTrace, and donnees decides whether the line is a command to answer or message text
    // to store in silence.
    void Servir()
    {
        const int c = FEcoute.Accepter();
        if (c < 0)
            return;
        auto envoyer = [c](const char* s) { (void)!write(c, s, strlen(s)); };
        envoyer("220 puits ESMTP\r\n");
        std::string tampon;
        bool donnees = false;
        char bloc[4096];
        ssize_t n = 0;
        // TCP keeps no line boundaries: one read may bring half a line or several. With "QU" then
        // "IT\r\n", the first read yields no line and the second completes "QUIT".
        while ((n = read(c, bloc, sizeof bloc)) > 0) {
            tampon.append(bloc, size_t(n));
            size_t fin = 0;
            while ((fin = tampon.find("\r\n")) != std::string::npos) {
                const std::string ligne = tampon.substr(0, fin);
                tampon.erase(0, fin + 2);
                FTrace += ligne + "\n";
                // Message lines get no reply until the lone "." that ends them. Without this
                // state, a body line reading "QUIT" would be taken for a command and cut the
                // conversation short.
                if (donnees) {
                    if (ligne == ".") {
                        donnees = false;
                        envoyer("250 OK\r\n");
                    }
                } else if (ligne.rfind("EHLO", 0) == 0) {
                    // "250-" announces a further line and "250 " closes the reply. The list offers
                    // neither AUTH nor STARTTLS, and the TLS case at the end relies on the latter
                    // being absent.
                    envoyer("250-puits\r\n250 8BITMIME\r\n");
                } else if (ligne == "DATA") {
                    donnees = true;
                    envoyer("354 Go\r\n");
                } else if (ligne == "QUIT") {
                    envoyer("221 Bye\r\n");
                    close(c);
                    return;
                } else {
                    // MAIL FROM and RCPT TO land here and are accepted whatever the address, so a
                    // refusal seen by a test comes from the sending side.
                    envoyer("250 OK\r\n");
                }
            }
        }
        // Reached when the client hangs up without QUIT or the read fails. The QUIT branch closes
        // the socket itself and returns, so it is closed once on either path.
        close(c);
    }

    std::string FTrace;
    kwetest::EcouteLocale FEcoute;
};

class KWEMailSMTP : public ::testing::Test {
protected:
    // The SMTP settings are shared by the whole program. Google Test runs TearDown after a failed
    // expectation as well, so the saved settings come back in either case.
    void SetUp() override { FAnciens = TKWEMail::ParametresSMTP(); }
    void TearDown() override { TKWEMail::DefinirParametresSMTP(FAnciens); }
    TParametresSMTP FAnciens;
};

TParametresSMTP ParametresPuits(int port)
{
    TParametresSMTP p;
    p.Serveur = QStringLiteral("127.0.0.1");
    p.Port = port;
    p.TLS = false;
    p.Expediteur = QStringLiteral("support@exemple.test");
    // A password is set on purpose: without one, finding no AUTH in the conversation would prove
    // nothing.
    p.MotDePasse = QStringLiteral("jamais-en-clair");
    return p;
}

TEST_F(KWEMailSMTP, LivreAuPuitsAvecLesPiecesPresentes)
{
    QTemporaryDir dossier;
    const QString present = dossier.filePath("bulletin.pdf");
    kwetest::WriteFile(present, "%PDF-1.4 contenu");
    TStringList fichiers;
    // The missing file comes first, so the test also shows that skipping it does not stop the
    // files after it from being attached.
    fichiers.Add(dossier.filePath("absent.pdf"));
    fichiers.Add(present);
    PuitsSMTP puits;
    TKWEMail::DefinirParametresSMTP(ParametresPuits(puits.Port()));
    EXPECT_TRUE(TKWEMail::EnvoyerSMTP(QStringLiteral("a@x.test; ;b@y.test"), QStringLiteral("Bulletins de mars"),
                                      QStringLiteral("Bonjour,\nci-joint."), &fichiers, false));
    puits.Attendre();
    const std::string& c = puits.Conversation();
    EXPECT_NE(c.find("MAIL FROM:<support@exemple.test>"), std::string::npos) << c;
    EXPECT_NE(c.find("RCPT TO:<a@x.test>"), std::string::npos);
    EXPECT_NE(c.find("RCPT TO:<b@y.test>"), std::string::npos);
    EXPECT_NE(c.find("Subject: Bulletins de mars"), std::string::npos);
    EXPECT_NE(c.find("text/plain; charset=UTF-8"), std::string::npos);
    EXPECT_NE(c.find("filename=\"bulletin.pdf\""), std::string::npos);
    // The 16 bytes encode to 24 Base64 characters, which fit on one MIME line. Content long enough
    // to be wrapped at 76 characters would no longer be found by a plain search.
    EXPECT_NE(c.find(QByteArray("%PDF-1.4 contenu").toBase64().toStdString()), std::string::npos);
    EXPECT_EQ(c.find("absent.pdf"), std::string::npos);
    EXPECT_EQ(c.find("AUTH"), std::string::npos);   // no credentials outside TLS
}

TEST_F(KWEMailSMTP, CorpsHtmlEtSujetAccentue)
{
    PuitsSMTP puits;
    TKWEMail::DefinirParametresSMTP(ParametresPuits(puits.Port()));
    EXPECT_TRUE(TKWEMail::EnvoyerSMTP(QStringLiteral("a@x.test"), QStringLiteral("Relevé"), QStringLiteral("<p>Bonjour</p>"),
                                      nullptr, true));
    puits.Attendre();
    const std::string& c = puits.Conversation();
    EXPECT_NE(c.find("text/html; charset=UTF-8"), std::string::npos) << c;
    // Mail headers are ASCII, so the accented subject travels as an encoded word: "=?UTF-8?B?",
    // the Base64 of its UTF-8 bytes, then "?=".
    EXPECT_NE(c.find("Subject: =?UTF-8?B?" + QByteArray("Relevé").toBase64().toStdString() + "?="), std::string::npos);
}

TEST_F(KWEMailSMTP, EchecsDonnentFaux)
{
    {
        PuitsSMTP puits;
        TKWEMail::DefinirParametresSMTP(ParametresPuits(puits.Port()));
        // " ; " leaves no address once blank pieces are dropped. The address in the next call
        // contains a line break, which in SMTP would end the command and begin another, so the
        // send must be refused.
        EXPECT_FALSE(TKWEMail::EnvoyerSMTP(QStringLiteral(" ; "), QStringLiteral("S"), QStringLiteral("T"), nullptr, false));
        EXPECT_FALSE(TKWEMail::EnvoyerSMTP(QStringLiteral("a@x.test>\r\nRCPT TO:<c@z.test"), QStringLiteral("S"),
                                           QStringLiteral("T"), nullptr, false));
    }
    TParametresSMTP sansServeur;
    TKWEMail::DefinirParametresSMTP(sansServeur);
    EXPECT_FALSE(TKWEMail::EnvoyerSMTP(QStringLiteral("a@x.test"), QStringLiteral("S"), QStringLiteral("T"), nullptr, false));
    // TLS required and the peer offers no STARTTLS: nothing is sent.
    PuitsSMTP puits;
    TParametresSMTP p = ParametresPuits(puits.Port());
    p.TLS = true;
    TKWEMail::DefinirParametresSMTP(p);
    EXPECT_FALSE(TKWEMail::EnvoyerSMTP(QStringLiteral("a@x.test"), QStringLiteral("S"), QStringLiteral("T"), nullptr, false));
    puits.Attendre();
    // The trace may rightly hold the greeting exchange, so the test looks for MAIL FROM, the
    // command that opens a message, instead of expecting an empty conversation.
    EXPECT_EQ(puits.Conversation().find("MAIL FROM"), std::string::npos);
}

} // namespace
