// TWebPostService against a cpp-httplib peer on 127.0.0.1 over plain HTTP: statuses and the
// French error, the "KWEError" line, form bodies, header lines, addresses, methods, multipart,
// the XML envelope, decoding of answers, transport failures and SaveToFile.
#include "core/U_WebPostService.h"
#include "core/U_WebPostService_Encodage.h"
#include "platform/rtl/Exception.h"
#include "tests/core/WebPostServeurTest.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/TestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kwetest::ReponseVoulue;
using kwetest::ServeurWebPost;

namespace {

// A client pointed at the peer, on the action "api/test".
std::unique_ptr<TWebPostService> Client(const ServeurWebPost& serveur)
{
    auto c = std::make_unique<TWebPostService>();
    c->SetServer(serveur.Adresse());
    c->SetAction(QStringLiteral("api/test"));
    return c;
}

// A new fixture object is built for each test, so each one starts with its own running peer, an
// empty list of requests and the peer's default answer until Repondre sets another.
class WebPostService : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The peer is local: no proxy of the environment may stand in the way.
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            qunsetenv(v);
    }
    ServeurWebPost Serveur;
};

TEST_F(WebPostService, ValeursApresCreation)
{
    // Built directly, not through Client(), which would already have changed the server and the
    // action.
    TWebPostService c;
    EXPECT_EQ(c.Agent(), "WebPostService");
    EXPECT_EQ(c.Header(), "Content-Type: application/x-www-form-urlencoded");
    EXPECT_EQ(c.Methode(), TMethode::POST);
    EXPECT_TRUE(c.GenererExceptionPost());
    EXPECT_TRUE(c.TimeOutConnect());
    EXPECT_TRUE(c.WaitResponse());
    EXPECT_FALSE(c.ModeHttps());
    EXPECT_FALSE(c.PostErreur());
    EXPECT_EQ(c.Port(), 0);
    EXPECT_EQ(c.TimeOut(), 0);
    // The field list knows the client it belongs to; the copy made by SetItems has to keep this
    // true for the receiving client.
    EXPECT_EQ(c.Items().Owner(), &c);
}

// 200 and 201 pass; every other status fails, raises the fixed French message (or not, when
// GenererExceptionPost is off) and keeps the maker's error header line.
TEST_F(WebPostService, StatutsEtErreurFrancaise)
{
    struct Cas {
        const char* nom;
        int statut;
        std::string corps;
        bool erreur;
        QString texteStatut;
        QString message;   // with GenererExceptionPost
        QString resultat;  // PostResult afterwards
    };
    // The message is the fixed sentence, then "400: Bad Request !", then the body, joined by CR
    // LF. With 204 the body is empty, so the status text "No Content" appears a second time in its
    // place.
    const std::vector<Cas> cas = {
        {"200 réussit", 200, "bien reçu", false, "OK", "", "bien reçu"},
        {"201 réussit", 201, "créé", false, "Created", "", "créé"},
        {"204 échoue, le texte du statut remplace la réponse vide", 204, "", true, "No Content",
         "Une erreur s'est produite lors de l'envoi au serveur !\r\n204: No Content !\r\nNo Content", "No Content"},
        {"400 échoue", 400, "Requête refusée", true, "Bad Request",
         "Une erreur s'est produite lors de l'envoi au serveur !\r\n400: Bad Request !\r\nRequête refusée",
         "Requête refusée"},
        {"404 échoue", 404, "Base absente", true, "Not Found",
         "Une erreur s'est produite lors de l'envoi au serveur !\r\n404: Not Found !\r\nBase absente", "Base absente"},
        {"503 échoue", 503, "Service arrêté", true, "Service Unavailable",
         "Une erreur s'est produite lors de l'envoi au serveur !\r\n503: Service Unavailable !\r\nService arrêté",
         "Service arrêté"},
    };
    for (const Cas& c : cas) {
        // Both modes run on every status, because the exception changes more than the control
        // flow: it also changes what PostResult gives afterwards.
        for (bool exception : {true, false}) {
            SCOPED_TRACE(std::string(c.nom) + (exception ? " (exception)" : " (sans exception)"));
            ReponseVoulue r;
            r.Statut = c.statut;
            r.Corps = c.corps;
            r.Type = "text/plain; charset=utf-8";
            // An unrelated header comes first, so the line has to be found by its name. The value
            // holds a ": " of its own and must come back whole, behind the header's name.
            r.Entetes = {{"X-Autre", "sans rapport"}, {"KWEError", "Base inconnue: C_COMMUN"}};
            Serveur.Repondre(r);
            auto client = Client(Serveur);
            client->SetGenererExceptionPost(exception);
            if (c.erreur && exception) {
                // Caught by hand because the text is compared too; the ADD_FAILURE makes a call
                // that returns normally fail instead of passing unseen.
                try {
                    client->Execute();
                    ADD_FAILURE() << "EWebPostService attendue";
                } catch (const EWebPostService& e) {
                    EXPECT_EQ(e.Message(), c.message);
                }
            } else {
                EXPECT_NO_THROW(client->Execute());
            }
            // Read after a raised exception as well: the flag, the code and the texts must be set
            // before the exception leaves Execute, since callers consult them in their handler.
            EXPECT_EQ(client->PostErreur(), c.erreur);
            EXPECT_EQ(client->StatusCode(), QString::number(c.statut));
            EXPECT_EQ(client->StatusTexte(), c.texteStatut);
            // The two modes differ for 204: raising stores "No Content" as the result, while
            // without the exception the result stays the empty body.
            if (exception || !c.erreur)
                EXPECT_EQ(client->PostResult(), c.resultat);
            else
                EXPECT_EQ(client->PostResult(), QString::fromStdString(c.corps));   // left as received
            EXPECT_EQ(client->KWEError(), c.erreur ? QStringLiteral("KWEError: Base inconnue: C_COMMUN") : QString());
        }
    }
}

TEST_F(WebPostService, KWEErrorEffaceParUnNouvelEchecSansEntete)
{
    // One client lives through both failures, since the point is what the second leaves of the
    // first. Exceptions are off so that both calls return and the properties can be read.
    auto client = Client(Serveur);
    client->SetGenererExceptionPost(false);
    Serveur.Repondre({500, "panne", "text/plain", {{"KWEError", "Verrou"}}, 0});
    client->Execute();
    EXPECT_EQ(client->KWEError(), "KWEError: Verrou");
    // Another failing status, this time without the header: the line kept from the 500 must go, or
    // "Verrou" would be shown as the cause of the 502.
    Serveur.Repondre({502, "passerelle", "text/plain", {}, 0});
    client->Execute();
    EXPECT_EQ(client->KWEError(), "");
    EXPECT_EQ(client->StatusCode(), "502");
}

// Form fields: blanks as "+", every other special character percent-encoded in the ANSI code
// page, so that a value can never add a field.
TEST_F(WebPostService, CorpsDeFormulaire)
{
    struct Cas {
        const char* nom;
        std::vector<std::pair<QString, QString>> champs;
        std::string corps;                                        // on the wire
        std::vector<std::pair<std::string, std::string>> lus;     // as the server decodes them
    };
    // In the second case "1&d=2" leaves as "1%26d%3D2", so the server reads one field c and not c
    // plus d. In the fourth, é is the single byte E9 in the ANSI code page and so "%E9", where
    // UTF-8 would give "%C3%A9".
    const std::vector<Cas> cas = {
        {"blanc en plus", {{"a", "1"}, {"b", "x y"}}, "a=1&b=x+y", {{"a", "1"}, {"b", "x y"}}},
        {"& et = ne créent pas de champ", {{"c", "1&d=2"}}, "c=1%26d%3D2", {{"c", "1&d=2"}}},
        {"plus et pourcent", {{"p", "1+1=2 %"}}, "p=1%2B1%3D2+%25", {{"p", "1+1=2 %"}}},
        {"accents en ANSI", {{"nom", "Réné"}}, "nom=R%E9n%E9", {{"nom", "R\xE9n\xE9"}}},
        {"nom encodé aussi", {{"x y", "v"}}, "x+y=v", {{"x y", "v"}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        auto client = Client(Serveur);
        // Add hands back the new item to be filled in place; the fields go on the wire in the
        // order they were added.
        for (const auto& [n, v] : c.champs) {
            TWebPostItem* item = client->Items().Add();
            item->Name = n;
            item->Value = v;
        }
        client->Execute();
        const auto recue = Serveur.Derniere();
        EXPECT_EQ(recue.Methode, "POST");
        // The raw body and the decoded fields are both compared: the first pins the exact escapes,
        // the second shows that the server gets the original values back.
        EXPECT_EQ(recue.Corps, c.corps);
        EXPECT_EQ(recue.Entete("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(recue.Params, c.lus);
    }
}

TEST_F(WebPostService, BodyPrefereAuxChamps)
{
    auto client = Client(Serveur);
    // A field with a name and no value. It stays in the list for both calls: left out while Body
    // has text, then sent as "ignore=" once Body is blank.
    client->Items().Add()->Name = QStringLiteral("ignore");
    client->SetHeader(QStringLiteral("Content-Type: application/json"));
    client->SetBody(QStringLiteral(R"({"Db":"é"})"));
    client->Execute();
    EXPECT_EQ(Serveur.Derniere().Corps, "{\"Db\":\"\xE9\"}");   // ANSI on the wire
    EXPECT_EQ(Serveur.Derniere().Entete("Content-Type"), "application/json");

    client->SetBody(QStringLiteral("  \r\n"));   // blank: the fields are sent
    client->Execute();
    EXPECT_EQ(Serveur.Derniere().Corps, "ignore=");
}

// Every header line is sent as written after the first ":"; blank lines add nothing; a line
// without ":" is refused before anything is sent, without showing its content.
TEST_F(WebPostService, LignesEntete)
{
    auto client = Client(Serveur);
    // Blanks around the name and the value are dropped and only the first ":" separates, so "
    // X-Jeton :  abc:def  " is sent as the name "X-Jeton" with the value "abc:def".
    client->SetHeader(QStringLiteral("Content-Type: application/json\r\n\r\n  X-Jeton :  abc:def  \r\nAccept-Encoding: gzip"));
    client->SetBody(QStringLiteral("{}"));
    client->Execute();
    const auto r = Serveur.Derniere();
    EXPECT_EQ(r.Entete("X-Jeton"), "abc:def");
    EXPECT_EQ(r.Entete("Content-Type"), "application/json");
    // These two lines are not in the header text set above; the client adds them itself.
    EXPECT_EQ(r.Entete("User-Agent"), "WebPostService");
    EXPECT_EQ(r.Entete("Connection"), "keep-alive");
    EXPECT_EQ(r.Entete("Accept-Encoding"), "gzip");
    // No Accept line may appear on its own when the header text has none.
    EXPECT_FALSE(r.AEntete("Accept"));

    struct Cas {
        QString header;
        QString message;
    };
    // Blank lines are skipped but still counted, and a lone LF ends a line as CR LF does: in "X-A:
    // 1\n\nMauvais nom: 2" the bad line is the third. It has a ":" and is refused for the blank
    // inside its name; ": sans nom" is refused for an empty name.
    const std::vector<Cas> refus = {
        {"Content-Type: text/plain\r\nBearer secret123",
         "La ligne 2 de l'en-tête HTTP n'est pas de la forme \"nom: valeur\" !"},
        {": sans nom", "La ligne 1 de l'en-tête HTTP n'est pas de la forme \"nom: valeur\" !"},
        {"X-A: 1\n\nMauvais nom: 2", "La ligne 3 de l'en-tête HTTP n'est pas de la forme \"nom: valeur\" !"},
    };
    // The log already holds the first request, so its size is compared rather than expected to be
    // zero.
    const size_t avant = Serveur.Requetes().size();
    for (const Cas& c : refus) {
        SCOPED_TRACE(c.header.toStdString());
        client->SetHeader(c.header);
        try {
            client->Execute();
            ADD_FAILURE() << "EWebPostService attendue";
        } catch (const EWebPostService& e) {
            EXPECT_EQ(e.Message(), c.message);
            // A refused line may well be a token pasted without its header name, so the message
            // gives the line's number and not its text.
            EXPECT_FALSE(e.Message().contains(QStringLiteral("secret123")));
        }
    }
    EXPECT_EQ(Serveur.Requetes().size(), avant);
}

TEST_F(WebPostService, AdresseEtParametres)
{
    struct Cas {
        QString action, params;
        std::string chemin;
        std::vector<std::pair<std::string, std::string>> lus;
    };
    // Blanks around the parameters and a leading "?" are dropped, so "  ?id=4&n=a  " gives the
    // fields id and n. The path is compared as the peer decodes it, hence "/dossier été" in clear.
    const std::vector<Cas> cas = {
        {"api/test", "id=3", "/api/test", {{"id", "3"}}},
        {"api/test", "  ?id=4&n=a  ", "/api/test", {{"id", "4"}, {"n", "a"}}},
        {"comptabilite/Select", "", "/comptabilite/Select", {}},
        {"dossier été", "", "/dossier été", {}},   // blanks and accents percent-encoded in UTF-8
    };
    // One client for all the cases: the empty parameters of the third must replace those of the
    // second, or id and n would still be sent.
    auto client = Client(Serveur);
    client->SetMethode(TMethode::GET);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.action.toStdString());
        client->SetAction(c.action);
        client->SetUrlParams(c.params);
        client->Execute();
        EXPECT_EQ(Serveur.Derniere().Chemin, c.chemin);
        EXPECT_EQ(Serveur.Derniere().Params, c.lus);
    }
}

// The method text is the enumerator's name; PUT and PATCH send Body, GET and DELETE nothing.
TEST_F(WebPostService, Methodes)
{
    struct Cas {
        TMethode methode;
        std::string texte;
        std::string corps;
    };
    // Body is set for every method, so the empty text expected for GET and DELETE shows that the
    // client holds it back, not that there was nothing to send.
    const std::vector<Cas> cas = {
        {TMethode::GET, "GET", ""},
        {TMethode::POST, "POST", "corps"},
        {TMethode::PUT, "PUT", "corps"},
        {TMethode::PATCH, "PATCH", "corps"},
        {TMethode::DELETE, "DELETE", ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        auto client = Client(Serveur);
        client->SetMethode(c.methode);
        client->SetBody(QStringLiteral("corps"));
        EXPECT_EQ(client->MethodeToString(), QString::fromStdString(c.texte));
        client->Execute();
        EXPECT_EQ(Serveur.Derniere().Methode, c.texte);
        EXPECT_EQ(Serveur.Derniere().Corps, c.corps);
        // No answer was set in this test: "ok" is the body the peer gives by default.
        EXPECT_EQ(client->PostResult(), "ok");
    }
}

TEST_F(WebPostService, GetDansUnFlux)
{
    Serveur.Repondre({200, "%PDF-1.4 contenu", "application/pdf", {{"Content-Disposition", "attachment; filename=\"a.pdf\""}}, 0});
    // Declared before the client, which is given its address, so the buffer is destroyed after the
    // client.
    QBuffer flux;
    // A QIODevice accepts writes only once it is open.
    flux.open(QIODevice::WriteOnly);
    auto client = Client(Serveur);
    client->SetMethode(TMethode::GET);
    client->SetMemoryStreamFichier(&flux);
    client->Execute();
    EXPECT_EQ(flux.data(), "%PDF-1.4 contenu");
    // The body went into the stream instead, so the text result stays empty while the content type
    // and disposition are still filled in.
    EXPECT_EQ(client->PostResult(), "");
    EXPECT_EQ(client->ContentType(), "application/pdf");
    EXPECT_EQ(client->ContentDisposition(), "attachment; filename=\"a.pdf\"");

    // Only a GET writes into the stream.
    client->SetMethode(TMethode::POST);
    // The stream is still set: the answer must come back as text and the stream keep its single
    // copy from the GET.
    client->Execute();
    EXPECT_EQ(client->PostResult(), "%PDF-1.4 contenu");
    EXPECT_EQ(flux.data(), "%PDF-1.4 contenu");
}

TEST_F(WebPostService, FichierEnMultipart)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("releve.txt"));
    // The CR LF line ends and the peer's exact copy of them show that the file is sent byte for
    // byte, with no conversion of line ends.
    kwetest::WriteFile(chemin, "ligne 1\r\nligne 2\r\n");
    auto client = Client(Serveur);   // its header still says x-www-form-urlencoded
    TWebPostItem* item = client->Items().Add();
    item->Name = QStringLiteral("dossier");
    item->Value = QStringLiteral("Café & co");
    // Blanks around the path are dropped before the file is opened. The peer is told "releve.txt"
    // alone, without the folder.
    client->SetCheminFichier(QStringLiteral(" ") + chemin + QStringLiteral(" "));
    client->Execute();
    const auto r = Serveur.Derniere();
    EXPECT_TRUE(r.Multipart);
    // The multipart type, with its boundary, takes the place of the form type still in the header
    // text; sent as written, that one would stop the server from finding the parts. rfind from
    // position 0 tests only the start, as the boundary's value is not known here.
    EXPECT_EQ(r.Entete("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u) << r.Entete("Content-Type");
    // Fatal, because the lines below index the list. The fields come first, then the file under
    // the part name "file".
    ASSERT_EQ(r.Fichiers.size(), 2u);
    EXPECT_EQ(r.Fichiers[0].Nom, "dossier");
    // A part carries its value as plain ANSI bytes: é is E9 and "&" stays as it is, unlike in a
    // form body.
    EXPECT_EQ(r.Fichiers[0].Contenu, "Caf\xE9 & co");
    EXPECT_EQ(r.Fichiers[1].Nom, "file");
    EXPECT_EQ(r.Fichiers[1].NomFichier, "releve.txt");
    EXPECT_EQ(r.Fichiers[1].Contenu, "ligne 1\r\nligne 2\r\n");

    client->SetCheminFichier(dossier.filePath(QStringLiteral("absent.txt")));
    const size_t avant = Serveur.Requetes().size();
    // The file is opened before anything is sent, so a missing one raises the file's own exception
    // and the peer sees no request.
    EXPECT_THROW(client->Execute(), EFOpenError);
    EXPECT_EQ(Serveur.Requetes().size(), avant);
}

TEST_F(WebPostService, EnveloppeXML)
{
    const QString prefixe = QStringLiteral("<?xml version='1.0' encoding='utf-8'?><iwservice><![CDATA[");
    const QString suffixe = QStringLiteral("]]></iwservice>");
    // The bodies sent and received below are built from these two literals, so a wrong length
    // stops the test here.
    ASSERT_EQ(prefixe.size(), 58);
    ASSERT_EQ(suffixe.size(), 15);
    auto client = Client(Serveur);
    client->SetEncapsulerXML(true);
    // Switching the envelope on replaces the default content type by itself; switching it off at
    // the end brings the form type back.
    EXPECT_EQ(client->Header(), "Content-Type: text/xml, application/xml");
    TWebPostItem* item = client->Items().Add();
    item->Name = QStringLiteral("q");
    // Written raw, "]]>" would close the CDATA section in the middle of the value. The form
    // encoding applied inside the envelope turns it into "%5D%5D%3E".
    item->Value = QStringLiteral("a b]]>");

    struct Cas {
        const char* nom;
        std::string reponse;
        QString attendu;
    };
    // The prefix and the suffix are taken off independently, and blanks after the suffix do not
    // hide it: "<r>3</r>]]></iwservice>  " gives "<r>3</r>" though it has no prefix.
    const std::vector<Cas> cas = {
        {"réponse enveloppée", (prefixe + "<r>1</r>" + suffixe + "\r\n").toStdString(), "<r>1</r>"},
        {"réponse nue", "<r>2</r>", "<r>2</r>"},
        {"suffixe seul", "<r>3</r>]]></iwservice>  ", "<r>3</r>"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Serveur.Repondre({200, c.reponse, "text/xml", {}, 0});
        client->Execute();
        EXPECT_EQ(Serveur.Derniere().Corps, (prefixe + "q=a+b%5D%5D%3E" + suffixe).toStdString());
        EXPECT_EQ(Serveur.Derniere().Entete("Content-Type"), "text/xml, application/xml");
        EXPECT_EQ(client->PostResult(), c.attendu);
    }
    client->SetEncapsulerXML(false);
    EXPECT_EQ(client->Header(), "Content-Type: application/x-www-form-urlencoded");
    // No request was sent since the last answer. The envelope is removed when PostResult is read,
    // not when the answer arrives, so with the mode off the same answer shows its suffix and its
    // two blanks again.
    EXPECT_EQ(client->PostResult(), "<r>3</r>]]></iwservice>  ");
}

// Answers are inflated when compressed, read as UTF-8 when their type says so, else as ANSI
// (the repair of UTF8.Decoder then gives the text back).
TEST_F(WebPostService, DecodageDesReponses)
{
    const std::string ete = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC";   // "été €" in UTF-8
    auto client = Client(Serveur);

    // The blanks give the text a run that compresses well, and they must all come back: PostResult
    // is neither cut nor trimmed.
    Serveur.Repondre({200, ete + std::string(2000, ' '), "text/plain; charset=utf-8", {}, 0});
    client->Execute();
    EXPECT_EQ(client->ContentEncoding(), "gzip");   // the peer compresses text when asked to
    EXPECT_EQ(client->PostResult(), "été €" + QString(2000, QLatin1Char(' ')));
    EXPECT_EQ(client->ContentType(), "text/plain; charset=utf-8");

    // The same UTF-8 bytes without a charset: C3 A9 is read as the two ANSI characters "Ã©". No
    // byte is lost that way, which is what lets UTF8::Decoder rebuild "été".
    Serveur.Repondre({200, "\xC3\xA9t\xC3\xA9", "text/plain", {}, 0});
    client->Execute();
    EXPECT_EQ(client->PostResult(), "Ã©tÃ©");
    EXPECT_EQ(UTF8::Decoder(client->PostResult()), "été");

    // A lone E9 is not valid UTF-8 but is é in the ANSI code page, so an answer truly in ANSI
    // needs no repair.
    Serveur.Repondre({200, "r\xE9sultat", "text/plain", {}, 0});
    client->Execute();
    EXPECT_EQ(client->PostResult(), "résultat");
}

// A failure without an answer raises the transport's exception and leaves the previous answer.
TEST_F(WebPostService, EchecDeTransportGardeLaReponsePrecedente)
{
    auto client = Client(Serveur);
    client->SetGenererExceptionPost(false);
    // The peer closes the connection after answering, so that it stops at once.
    Serveur.Repondre({404, "absent", "text/plain", {{"KWEError", "X"}, {"Connection", "close"}}, 0});
    client->Execute();
    ASSERT_TRUE(client->PostErreur());
    Serveur.Arreter();
    // Raised although exceptions are off: that switch concerns answers received, and here there is
    // none.
    EXPECT_THROW(client->Execute(), EWebPostConnexion);
    // The flag is cleared by the new call, while the status, result and error line change only
    // when an answer arrives. After a transport failure they still describe the 404, so a caller
    // must rely on the exception and not on these values.
    EXPECT_FALSE(client->PostErreur());
    EXPECT_EQ(client->StatusCode(), "404");
    EXPECT_EQ(client->StatusTexte(), "Not Found");
    EXPECT_EQ(client->PostResult(), "absent");
    EXPECT_EQ(client->KWEError(), "KWEError: X");
}

TEST_F(WebPostService, DelaiDeLecture)
{
    // The last value delays the answer by 2.5 s, well past the time-out of 1000 ms set below.
    Serveur.Repondre({200, "tard", "text/plain", {}, 2500});
    // A request body sent at once must not keep a silent server waited for.
    for (const QString& corps : {QString(), QString(4000, QLatin1Char('x'))}) {
        SCOPED_TRACE(corps.size());
        auto client = Client(Serveur);
        client->SetMethode(TMethode::POST);
        client->SetBody(corps);
        client->SetTimeOut(1000);
        QElapsedTimer chrono;
        chrono.start();
        EXPECT_THROW(client->Execute(), EWebPostConnexion);
        // Given up before the answer (2.5 s): had it waited, the answer would have come through and
        // nothing would have been raised. Not before the time-out either.
        EXPECT_GE(chrono.elapsed(), 900);
    }
}

TEST_F(WebPostService, AgentEtSautDeLigne)
{
    auto client = Client(Serveur);
    client->SetAgent(QStringLiteral("KweDalWS"));
    client->Execute();
    EXPECT_EQ(Serveur.Derniere().Entete("User-Agent"), "KweDalWS");
    // Written as it stands, the line break would end the User-Agent line and make "X-Injecte: 1" a
    // header of its own, so Execute refuses the agent.
    client->SetAgent(QStringLiteral("A\r\nX-Injecte: 1"));
    EXPECT_THROW(client->Execute(), EWebPostService);
    EXPECT_FALSE(Serveur.Derniere().AEntete("X-Injecte"));
}

TEST_F(WebPostService, SaveToFile)
{
    QTemporaryDir dossier;
    const QString prefixe = QStringLiteral("<?xml version='1.0' encoding='utf-8'?><iwservice><![CDATA[");
    // Sent in UTF-8 and enveloped, so that the file can be told apart from both the bytes received
    // and the text PostResult returns.
    Serveur.Repondre({200, (prefixe + "Réponse]]></iwservice>").toStdString(), "text/xml; charset=utf-8", {}, 0});
    auto client = Client(Serveur);
    client->SetEncapsulerXML(true);
    client->Execute();
    EXPECT_EQ(client->PostResult(), "Réponse");
    const QString fichier = dossier.filePath(QStringLiteral("reponse.xml"));
    client->SaveToFile(fichier);
    // The file gets the answer with its envelope, whereas PostResult strips it, and in ANSI: é
    // arrives as C3 A9 and is written as the single byte E9.
    EXPECT_EQ(kwetest::ReadFile(fichier), (prefixe.toLatin1() + "R\xE9ponse]]></iwservice>"));

    try {
        // The folder "absent" does not exist and is not created for the caller.
        client->SaveToFile(dossier.filePath(QStringLiteral("absent/reponse.xml")));
        ADD_FAILURE() << "EFCreateError attendue";
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create file \"") + dossier.path())) << e.what();
    }
}

TEST_F(WebPostService, SaveToFileSurUnDisquePleinOuAuTraversDUnLien)
{
    Serveur.Repondre({200, "Réponse du serveur", "text/plain; charset=utf-8", {}, 0});
    auto client = Client(Serveur);
    client->Execute();
    // A full disk: the old file stays byte for byte, the cause is told.
    kwetest::TDisquePlein disque(64 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString fichier = disque.Fichier(QStringLiteral("reponse.xml"));
    // Written while there is still room: the old answer must be in place before Remplir takes the
    // space left.
    kwetest::WriteFile(fichier, "ancienne réponse");
    disque.Remplir();
    try {
        client->SaveToFile(fichier);
        ADD_FAILURE() << "EFCreateError attendue";
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Le disque est plein."))) << e.what();
    }
    EXPECT_EQ(kwetest::ReadFile(fichier), QByteArray("ancienne réponse"));
    // A link at the name: refused, its target untouched.
    QTemporaryDir dossier;
    const QString victime = dossier.filePath(QStringLiteral("victime.txt"));
    kwetest::WriteFile(victime, "à garder");
    const QString lien = dossier.filePath(QStringLiteral("reponse.xml"));
    ASSERT_TRUE(QFile::link(victime, lien));
    EXPECT_THROW(client->SaveToFile(lien), EFCreateError);
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("à garder"));
}

TEST(WebPostServiceStatiques, StrDansArrayErreur)
{
    // A static test on the exact text: " 400" with a blank is no match. It is not the rule Execute
    // fails by, since 404 and 500 are false here although both are failures there.
    const std::vector<std::pair<QString, bool>> cas = {
        {"400", true}, {"405", true}, {"502", true}, {"503", true}, {"504", true},
        {"200", false}, {"404", false}, {"500", false}, {" 400", false}, {"", false},
    };
    for (const auto& [code, attendu] : cas)
        EXPECT_EQ(TWebPostService::StrDansArrayErreur(code), attendu) << code.toStdString();
}

TEST(WebPostItems, AjoutInsertionCopieEtBornes)
{
    TWebPostService c;
    TWebPostItems& items = c.Items();
    // Insert puts the item before the given index, and an index equal to the count appends: b,
    // then a b, then a b c.
    items.Add()->Name = QStringLiteral("b");
    items.Insert(0)->Name = QStringLiteral("a");
    items.Insert(2)->Name = QStringLiteral("c");
    ASSERT_EQ(items.Count(), 3);
    EXPECT_EQ(items.Items(0)->Name, "a");
    EXPECT_EQ(items.Items(2)->Name, "c");
    // With three items the valid indexes are 0 to 2 and 4 lies beyond the end even for an
    // insertion. Out of range raises; nothing is clamped.
    EXPECT_THROW(items.Insert(4), EListError);
    EXPECT_THROW(items.Items(3), EListError);
    EXPECT_THROW(items.Items(-1), EListError);

    TWebPostService autre;
    // The items are copied, not shared: renaming the first one in the source afterwards leaves "a"
    // in the copy, whose owner is still its own client.
    autre.SetItems(items);
    items.Items(0)->Name = QStringLiteral("modifié");
    EXPECT_EQ(autre.Items().Count(), 3);
    EXPECT_EQ(autre.Items().Items(0)->Name, "a");
    EXPECT_EQ(autre.Items().Owner(), &autre);
    // Removing "b" moves "c" down to index 1, so indexes noted before a deletion no longer hold
    // after it.
    autre.Items().Delete(1);
    EXPECT_EQ(autre.Items().Items(1)->Name, "c");
}

}   // namespace
