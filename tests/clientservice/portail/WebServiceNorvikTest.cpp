// The portal REST client against the loopback portal stand-in: the portal address and its port,
// the "/Date(ms)/" form, the login and the dossier choice with their failure rules, the basket and
// filed-document operations with their statuses, queries, bodies, uploads and downloads, over
// HTTP and HTTPS.
#include "clientservice/portail/U_WebServiceNorvik.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "tests/fixtures/BouchonPortail.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/TestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace carvel;
using kwetest::BouchonPortail;
using kwetest::TDocumentPortail;
using kwetest::TPannePortail;
using kwetest::TRequetePortail;

namespace {

// One row of the address table: the address as a user might type it, then what the client must
// derive from it. Port 0 stands for an address whose colon is not followed by a number; the page
// address in Paniere then carries no port.
struct CasAdresseNorvik {
    // Feeds the name generator given to the instantiation. GoogleTest accepts only letters, digits
    // and underscores in such names, and refuses duplicates within a suite.
    const char* Nom;
    const char* Adresse;
    bool Https;
    const char* Serveur;
    int Port;
    const char* Paniere;
};
KWE_CAS_NOMME(CasAdresseNorvik, Nom)

class AdresseNorvik : public ::testing::TestWithParam<CasAdresseNorvik> {
protected:
    void SetUp() override
    {
        // KWEParametre is reached through static calls, so its values outlive a test. Both keys
        // are removed before /CNX= is set: the expected page addresses end in "CNX=cab&UUID=", and
        // a session id left behind would show after the last equals sign.
        KWEParametre::Supprimer(QStringLiteral("/UUID="));
        KWEParametre::Supprimer(QStringLiteral("/CNX="));
        KWEParametre::Ajouter(QStringLiteral("/CNX="), QStringLiteral("cab"));
    }
};

// Checks the derived values one by one, so that a failure tells whether the scheme, the host, the
// port or the assembled page address is wrong. No portal is started for these cases.
TEST_P(AdresseNorvik, ServeurPortEtPagePaniere)
{
    const CasAdresseNorvik& c = GetParam();
    TWebServiceCarvel ws(QString::fromUtf8(c.Adresse));
    EXPECT_EQ(ws.ModeHttps(), c.Https);
    EXPECT_EQ(ws.Server(), c.Serveur);
    EXPECT_EQ(ws.Port(), c.Port);
    EXPECT_EQ(ws.AdressePaniere(), c.Paniere);
}

INSTANTIATE_TEST_SUITE_P(
    PortailNorvik, AdresseNorvik,
    ::testing::Values(
        CasAdresseNorvik{"https_majuscules_port_444", "https://PORTAIL.Cabinet.FR:444/Norvik/index", true,
                         "portail.cabinet.fr", 444, "https://portail.cabinet.fr:444/Norvik?CMD=PANIEREWEB&CNX=cab&UUID="},
        CasAdresseNorvik{"http_chemin_norvik", "http://hote.fr/norvik/", false, "hote.fr", 80,
                         "http://hote.fr:80/Norvik?CMD=PANIEREWEB&CNX=cab&UUID="},
        CasAdresseNorvik{"hote_nu_sans_schema", "  hote.fr/norvik/ ", false, "hote.fr", 80,
                         "http://hote.fr:80/Norvik?CMD=PANIEREWEB&CNX=cab&UUID="},
        CasAdresseNorvik{"sans_norvik_chemin_coupe", "https://hote.fr/autre/chemin", true, "hote.fr", 443,
                         "https://hote.fr:443/Norvik?CMD=PANIEREWEB&CNX=cab&UUID="},
        CasAdresseNorvik{"deux_points_sans_chiffres", "https://hote.fr:/norvik/", true, "hote.fr", 0,
                         "https://hote.fr/Norvik?CMD=PANIEREWEB&CNX=cab&UUID="},
        CasAdresseNorvik{"port_non_numerique", "https://hote.fr:abc/norvik/", true, "hote.fr", 0,
                         "https://hote.fr/Norvik?CMD=PANIEREWEB&CNX=cab&UUID="}),
    kwetest::NomDuCas());

// A date and the exact text it must take in the JSON bodies sent to the portal.
struct CasDateNorvik {
    const char* Nom;
    TDateTime Date;
    const char* Attendu;
};
KWE_CAS_NOMME(CasDateNorvik, Nom)

class DateNorvik : public ::testing::TestWithParam<CasDateNorvik> {};

TEST_P(DateNorvik, Millisecondes)
{
    EXPECT_EQ(TWebServiceNorvik::DateJSON(GetParam().Date), GetParam().Attendu);
}

// The number counts milliseconds from 1 January 1970, so one day is 24 x 3600 x 1000 = 86400000,
// and the day before the origin is negative. The last row proves that no time zone is applied: 5
// March 2024 at midnight is 1709596800000, and 12 h 30 adds 45000000, giving 1709641800000
// whatever the machine's zone.
INSTANTIATE_TEST_SUITE_P(
    PortailNorvik, DateNorvik,
    ::testing::Values(CasDateNorvik{"origine", EncodeDate(1970, 1, 1), "/Date(0)/"},
                      CasDateNorvik{"un_jour_apres", EncodeDate(1970, 1, 2), "/Date(86400000)/"},
                      CasDateNorvik{"un_jour_avant_negatif", EncodeDate(1969, 12, 31), "/Date(-86400000)/"},
                      CasDateNorvik{"heure_locale_sans_fuseau", EncodeDateTime(2024, 3, 5, 12, 30, 0, 0),
                                    "/Date(1709641800000)/"}),
    kwetest::NomDuCas());

// Fichier is the name as the header states it, Fichiersur's counterpart before cleaning;
// FichierSur is the name that may be used on disk. Ged selects the parsing variant for filed
// documents instead of the one for the basket.
struct CasDispositionNorvik {
    const char* Nom;
    const char* Valeur;
    bool Ged;
    const char* Fichier;
    const char* FichierSur;
};
KWE_CAS_NOMME(CasDispositionNorvik, Nom)

class DispositionNorvik : public ::testing::TestWithParam<CasDispositionNorvik> {};

// The two steps are chained: the name read from the header is the input of NomFichierSur. Checking
// the raw name first shows that the parser leaves folder parts in place and that removing them is
// the second step's work.
TEST_P(DispositionNorvik, NomDuFichier)
{
    const CasDispositionNorvik& c = GetParam();
    const QString nom = TWebServiceNorvik::NomFichierContentDisposition(QString::fromUtf8(c.Valeur), c.Ged);
    EXPECT_EQ(nom, QString::fromUtf8(c.Fichier));
    EXPECT_EQ(TWebServiceNorvik::NomFichierSur(nom), QString::fromUtf8(c.FichierSur));
}

// Both kinds of separator are cut, so "../../x.pdf" and "..\..\y.pdf" keep only their last part. A
// value without an equals sign is taken whole as the name. A bare ".." leaves nothing usable as a
// file name, hence the replacement "document".
INSTANTIATE_TEST_SUITE_P(
    PortailNorvik, DispositionNorvik,
    ::testing::Values(
        CasDispositionNorvik{"paniere_guillemets", "attachment; filename=\"F 12.pdf\"", false, "F 12.pdf", "F 12.pdf"},
        CasDispositionNorvik{"ged_guillemets", "attachment; filename=\"F 12.pdf\"", true, "F 12.pdf", "F 12.pdf"},
        CasDispositionNorvik{"second_parametre_ote", "attachment; filename=a.pdf; size=3", true, "a.pdf", "a.pdf"},
        CasDispositionNorvik{"remontee_de_dossiers", "attachment; filename=\"../../x.pdf\"", false, "../../x.pdf",
                             "x.pdf"},
        CasDispositionNorvik{"chemin_windows", "attachment; filename=\"..\\..\\y.pdf\"", false, "..\\..\\y.pdf",
                             "y.pdf"},
        CasDispositionNorvik{"sans_egal", "inline", false, "inline", "inline"},
        CasDispositionNorvik{"point_point_seul", "attachment; filename=..", false, "..", "document"}),
    kwetest::NomDuCas());

// ---- against the stand-in ----

class PortailNorvik : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            qunsetenv(v);
        KWEParametre::Supprimer(QStringLiteral("/UUID="));
        KWEParametre::Supprimer(QStringLiteral("/CNX="));
        KWEParametre::Ajouter(QStringLiteral("/CNX="), QStringLiteral("cab"));
        Portail = std::make_unique<BouchonPortail>();
        Portail->AjouterType({1, "Factures d'achat", "_TYPE_FACTURES_ACHAT", true});
        Portail->AjouterType({2, "Factures de vente", "_TYPE_FACTURES_VENTE", false});
        // The contents of the basket that the tests count on: 5 is free, 6 is already reserved,
        // and 7 belongs to the other type. "b.pdf" is added before "a.pdf" so that a list sorted
        // by name differs from the order of insertion.
        Portail->AjouterDocument({5, 1, "b.pdf", "", false, "B", {}});
        Portail->AjouterDocument({6, 1, "a.pdf", "note", true, "A", {}});
        Portail->AjouterDocument({7, 2, "v.pdf", "", false, "V", {}});
    }

    // Contents that would be damaged by any text conversion on the way: bytes above 127, zeros and
    // line ends. The result is the same at each call, so tests compare a download with a fresh
    // call.
    static QByteArray PdfBinaire()
    {
        QByteArray pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        // Two full rounds of 0 to 255, so each byte value occurs at least twice.
        for (int i = 0; i < 512; ++i)
            pdf += char(i % 256);
        // The length is given because the literal holds zero bytes: without it QByteArray would
        // stop at the first zero and keep 2 bytes instead of 6.
        pdf += QByteArray("\r\n\0\0\xFF\xFE", 6);
        return pdf;
    }

    std::unique_ptr<BouchonPortail> Portail;
};

// A login answer without a session id gives an empty id and no exception. The single request shows
// that the dossier choice is not attempted after it.
TEST_F(PortailNorvik, ConnexionAvecReponseVide)
{
    Portail->DefinirReponseLogin("{}");
    TWebServiceCarvel ws(Portail->Adresse());
    EXPECT_EQ(ws.Authentification("u", "p", "D1"), "");
    EXPECT_EQ(Portail->Requetes().size(), 1U);
}

TEST_F(PortailNorvik, ConnexionSurLeMemeDossier)
{
    TWebServiceCarvel ws(Portail->Adresse());
    EXPECT_EQ(ws.Authentification("u", QString::fromUtf8("mot \"de\" passé"), "D1"), "uuid-login");
    const auto requetes = Portail->Requetes();
    ASSERT_EQ(requetes.size(), 1U);
    EXPECT_EQ(requetes[0].Chemin, "/cab/api/v1/authentification");
    // Serialised JSON; the body goes out in the ANSI code page.
    EXPECT_EQ(requetes[0].Corps, QByteArray("{\"Identifiant\":\"u\",\"MotDePasse\":\"mot \\\"de\\\" pass\xE9\"}"));
    EXPECT_EQ(requetes[0].Entete("Content-Type"), "application/json; Accept-Charset=ISO8859-1");
    // No session exists before the login, so the request must not carry an id.
    EXPECT_EQ(requetes[0].Entete("UUID"), "");
}

// Asking for a dossier other than the session's adds a second request, sent under the login's id.
// The caller receives the id from that second answer.
TEST_F(PortailNorvik, ConnexionPuisChoixDuDossier)
{
    TWebServiceCarvel ws(Portail->Adresse());
    EXPECT_EQ(ws.Authentification("u", "p", "D2"), "uuid-dossier-1");
    const auto requetes = Portail->Requetes();
    ASSERT_EQ(requetes.size(), 2U);
    EXPECT_EQ(requetes[1].Chemin, "/cab/api/v1/sessions/dossier");
    // The body is a bare JSON string, so the quotes are part of what is sent.
    EXPECT_EQ(requetes[1].Corps, "\"D2\"");
    EXPECT_EQ(requetes[1].Entete("UUID"), "uuid-login");
    EXPECT_EQ(requetes[1].Entete("CNX"), "cab");
    EXPECT_EQ(requetes[1].Entete("Accept-Encoding"), "gzip");
    // The four lines, in this order, stay on the client for the next requests.
    EXPECT_EQ(ws.Client().Header(),
              "Content-Type: application/json;\r\nAccept-Encoding: gzip\r\nUUID: uuid-login\r\nCNX: cab");
    // The temporary list lives until the end of the full expression, which covers the call. What
    // matters is the request it causes: it still carries "uuid-login", not the "uuid-dossier-1"
    // that Authentification returned.
    ws.GetTypesDocuments(*std::make_unique<TListeTypeDocument>());
    EXPECT_EQ(Portail->Requetes().back().Entete("UUID"), "uuid-login");
}

// A failed dossier choice does not raise. With 400 the session opened by the login stays usable
// and its id is returned; with 500 the caller gets an empty id.
TEST_F(PortailNorvik, ChoixDuDossierRefuse)
{
    struct Cas {
        int Statut;
        const char* Attendu;
    };
    for (const Cas& c : {Cas{400, "uuid-login"}, Cas{500, ""}}) {
        SCOPED_TRACE(c.Statut);
        Portail->Planifier({"POST sessions/dossier", c.Statut, "{\"Message\":\"non\"}", 1});
        // A new client for each row, so that the headers and session of the first do not reach the
        // second.
        TWebServiceCarvel ws(Portail->Adresse());
        EXPECT_EQ(ws.Authentification("u", "p", "D2"), c.Attendu);
    }
}

// In contrast with a refused dossier, a refused login raises: the caller cannot mistake it for the
// empty id of an answer without a session.
TEST_F(PortailNorvik, ConnexionRefuseeLeve)
{
    TWebServiceCarvel ws(Portail->Adresse());
    EXPECT_THROW(ws.Authentification("", "p", "D1"), EWebPostService);
}

TEST_F(PortailNorvik, DocumentsDUnTypeSelonLeFiltre)
{
    TWebServiceCarvel ws(Portail->Adresse());
    struct Cas {
        TFiltreDocumentReserve Filtre;
        const char* Requete;
        QStringList Noms;
    };
    // Document 6 is the reserved one, so each filter gives a different list. With fdrTous the
    // expected order is by name, not by number: "a.pdf" (6) comes before "b.pdf" (5).
    for (const Cas& c : {Cas{TFiltreDocumentReserve::fdrNonReserve, "reservation=NonReserves", {"b.pdf"}},
                         Cas{TFiltreDocumentReserve::fdrTous, "reservation=Tous", {"a.pdf", "b.pdf"}},
                         Cas{TFiltreDocumentReserve::fdrReserve, "reservation=Reserves", {"a.pdf"}}}) {
        SCOPED_TRACE(c.Requete);
        TListeDocument liste;
        ws.GetDocuments(1, c.Filtre, liste);
        EXPECT_EQ(Portail->Requetes().back().Chemin, "/cab/api/v1/panieres/types/1");
        EXPECT_EQ(Portail->Requetes().back().Requete, c.Requete);
        QStringList noms;
        for (int i = 0; i < liste.Count(); ++i)
            noms << liste.Items(i)->Nom();
        EXPECT_EQ(noms, c.Noms);
        EXPECT_EQ(ws.Status(), "200");
    }
    TListeTypeDocument types;
    ws.GetTypesDocuments(types);
    ASSERT_EQ(types.Count(), 2);
    EXPECT_EQ(types.Items(1)->Famille(), "_TYPE_FACTURES_VENTE");
    // Two documents have this type, but only 5 is free: the count leaves out reserved ones.
    EXPECT_EQ(ws.NombreDocumentParFamille("_TYPE_FACTURES_ACHAT"), 1);
    // The log is emptied so that the size checked below counts the next call alone. An unknown
    // family gives 0 after a single request, without raising.
    Portail->EffacerRequetes();
    EXPECT_EQ(ws.NombreDocumentParFamille("_TYPE_INCONNU"), 0);
    EXPECT_EQ(Portail->Requetes().size(), 1U);
}

// With the log active, LOG=1 joins the query string in both situations: after an ampersand when
// the request already has a query, alone when it has none.
TEST_F(PortailNorvik, TraceJointLogALaRequete)
{
    KWELog::Activer();
    TWebServiceCarvel ws(Portail->Adresse());
    TListeDocument liste;
    ws.GetDocuments(1, TFiltreDocumentReserve::fdrTous, liste);
    EXPECT_EQ(Portail->Requetes().back().Requete, "reservation=Tous&LOG=1");
    TListeTypeDocument types;
    ws.GetTypesDocuments(types);
    EXPECT_EQ(Portail->Requetes().back().Requete, "LOG=1");
}

// Follows document 5 from free to reserved and back. Reserving twice is harmless for the caller,
// because a 400 to this request is turned into success; a 500 is not, and raises.
TEST_F(PortailNorvik, ReservationEtLiberation)
{
    TWebServiceCarvel ws(Portail->Adresse());
    EXPECT_TRUE(ws.ReserverDocument(5));
    EXPECT_EQ(Portail->Requetes().back().Methode, "PATCH");
    EXPECT_EQ(Portail->Requetes().back().Chemin, "/cab/api/v1/panieres/documents/5/reserver");
    // Already reserved: the portal answers 400, which counts as done.
    EXPECT_TRUE(ws.ReserverDocument(5));
    // The status and value seen through the service are rewritten to those of a success, so
    // callers need no special case for a document already reserved.
    EXPECT_EQ(ws.Status(), "200");
    EXPECT_EQ(ws.RetourValeur(), "true");
    EXPECT_TRUE(ws.LibererDocument(5));
    Portail->Planifier({"PATCH panieres/documents/5/reserver", 500, "{}", 1});
    EXPECT_THROW(ws.ReserverDocument(5), EWebPostService);
}

// Guards against a stale status. The first call leaves 400 in the client, and a 400 counts as done
// when reserving; if that value survived into a call that gets no answer, a network failure would
// pass for a successful reservation.
TEST_F(PortailNorvik, ErreurReseauApresUn400)
{
    TWebServiceCarvel ws(Portail->Adresse());
    EXPECT_TRUE(ws.ReserverDocument(6));   // 400 from the portal
    // The HTTP client keeps the real code, while the service reports success for the same call.
    EXPECT_EQ(ws.Client().StatusCode(), "400");
    Portail->Arreter();
    EXPECT_THROW(ws.ReserverDocument(6), EWebPostConnexion);
    EXPECT_THROW(ws.SupprimerDocumentCarvel(6), EWebPostConnexion);
}

// The numbers travel in the query, repeated under the same key, and the POST has no body. The
// login comes first on purpose: its body was sent by the same client and must not go out again
// here.
TEST_F(PortailNorvik, DocumentsGEDParNumerosSansCorpsResiduel)
{
    Portail->AjouterDocumentGED({3, 0, "trois.pdf", "", false, "3", {}});
    Portail->AjouterDocumentGED({7, 0, "sept.pdf", "", false, "7", {}});
    TWebServiceGED ws(Portail->Adresse());
    ws.Authentification("u", "p", "D1");
    TListeDocument liste;
    ws.GetDocumentsGED({3, 7}, liste);
    // A copy is kept because the name lookup at the end of the test may add requests to the log.
    const TRequetePortail r = Portail->Requetes().back();
    EXPECT_EQ(r.Methode, "POST");
    EXPECT_EQ(r.Chemin, "/cab/api/v1/ged/documents/filtrer");
    EXPECT_EQ(r.Requete, "Ids=3&Ids=7");
    EXPECT_TRUE(r.Corps.isEmpty());
    ASSERT_EQ(liste.Count(), 2);
    // Sorted by name: "sept.pdf" (7) precedes "trois.pdf" (3), although 3 was asked for first.
    EXPECT_EQ(liste.Items(0)->Nom(), "sept.pdf");
    EXPECT_EQ(ws.GetNomDocumentGED(3), "trois.pdf");
}

// Three results must stay distinct: -1 when an argument is refused before anything is sent, 0 when
// the portal refuses, and otherwise the number of the filed document.
TEST_F(PortailNorvik, ClassementDansLaGED)
{
    TWebServiceCarvel ws(Portail->Adresse());
    EXPECT_EQ(ws.TransfertDocumentEnGed(-1, 4, EncodeDate(2024, 3, 5), "x"), -1);
    EXPECT_EQ(ws.TransfertDocumentEnGed(5, -1, EncodeDate(2024, 3, 5), "x"), -1);
    // A zero date counts as missing, as the negative numbers do in the two calls above.
    EXPECT_EQ(ws.TransfertDocumentEnGed(5, 4, 0, "x"), -1);
    EXPECT_TRUE(Portail->Requetes().empty());

    const int numero = ws.TransfertDocumentEnGed(5, 4, EncodeDate(2024, 3, 5), "AC \"125\"");
    ASSERT_EQ(Portail->Transferts().size(), 1U);
    EXPECT_EQ(Portail->Transferts()[0],
              "{\"IdArboged\":4,\"DateEcriture\":\"/Date(1709596800000)/\",\"NomDocument\":\"AC \\\"125\\\"\"}");
    ASSERT_EQ(Portail->DocumentsGED().size(), 1U);
    EXPECT_EQ(numero, Portail->DocumentsGED()[0].Id);
    EXPECT_EQ(Portail->DocumentsGED()[0].Nom, "AC \"125\"");

    Portail->Planifier({"transferer", 200, "12345", 1});
    EXPECT_EQ(ws.TransfertDocumentEnGed(7, 4, EncodeDate(2024, 3, 5), "x"), 12345);
    Portail->Planifier({"transferer", 400, "{\"Message\":\"refus\"}", 1});
    EXPECT_EQ(ws.TransfertDocumentEnGed(7, 4, EncodeDate(2024, 3, 5), "x"), 0);
    // After a refusal the status and the raw body remain readable, which lets the caller show the
    // portal's reason.
    EXPECT_EQ(ws.Status(), "400");
    EXPECT_EQ(ws.RetourValeur(), "{\"Message\":\"refus\"}");
}

// Recognition is optional, so its failures give a neutral answer (false or an empty string) and do
// not raise. Any text other than the empty one and "False" among these rows counts as available,
// "oui" included.
TEST_F(PortailNorvik, ReconnaissanceDisponible)
{
    TWebServiceCarvel ws(Portail->Adresse());
    struct Cas {
        const char* Reponse;
        bool Attendu;
    };
    for (const Cas& c : {Cas{"False", false}, Cas{"", false}, Cas{"true", true}, Cas{"oui", true}}) {
        SCOPED_TRACE(c.Reponse);
        Portail->DefinirOCR(c.Reponse);
        EXPECT_EQ(ws.OCRDocumentDisponible(5), c.Attendu);
    }
    // With -1 the failure lasts for the calls that follow, until SupprimerPannes; the other plans
    // in these tests use 1, for a single request.
    Portail->Planifier({"ocr", 500, "", -1});
    EXPECT_FALSE(ws.OCRDocumentDisponible(5));
    EXPECT_EQ(ws.RecupererInfosLAD(5, 2), "");
    Portail->SupprimerPannes();
    // The second argument is the document type set up above: 2 for sales, 1 for purchases.
    EXPECT_EQ(ws.RecupererInfosLAD(5, 2), "{\"TypeFacture\":\"Vente\"}");
    EXPECT_EQ(ws.RecupererInfosLAD(5, 1), "{\"TypeFacture\":\"Achat\"}");
}

// An upload is a form of three parts. The comment goes out in a single-byte code page (the c with
// cedilla is E7, the a with grave accent E0), whereas the file part must arrive byte for byte.
TEST_F(PortailNorvik, DepotDansLaPaniere)
{
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("Reçu.pdf"));
    kwetest::WriteFile(fichier, PdfBinaire());
    TWebServiceCarvel ws(Portail->Adresse());
    Portail->EffacerRequetes();
    // A missing file is found before any request and answered with false, not with an exception.
    EXPECT_FALSE(ws.EnvoyerDocument(dossier.filePath(QStringLiteral("absent.pdf")), 1, "x"));
    EXPECT_TRUE(Portail->Requetes().empty());

    ASSERT_TRUE(ws.EnvoyerDocument(fichier, 2, QString::fromUtf8("Reçu à saisir")));
    const TRequetePortail r = Portail->Requetes().back();
    EXPECT_EQ(r.Chemin, "/cab/api/v1/panieres/documents");
    ASSERT_NE(r.Partie("type"), nullptr);
    EXPECT_EQ(r.Partie("type")->Contenu, "2");
    ASSERT_NE(r.Partie("commentaire"), nullptr);
    EXPECT_EQ(r.Partie("commentaire")->Contenu, QByteArray("Re\xE7u \xE0 saisir"));
    ASSERT_NE(r.Partie("file"), nullptr);
    EXPECT_EQ(r.Partie("file")->Contenu, PdfBinaire());
    const auto documents = Portail->Documents();
    // On success the returned value holds the number the portal gave to the new document. Unlike
    // reservation, the upload leaves the status empty.
    EXPECT_EQ(ws.RetourValeur(), QString::number(documents.back().Id));
    EXPECT_TRUE(ws.Status().isEmpty());

    // A 201 whose body has no number is still a success; "-1" tells the caller that the document
    // was stored but its number is unknown.
    Portail->Planifier({"POST panieres/documents", 201, "{}", 1});
    EXPECT_TRUE(ws.EnvoyerDocument(fichier, 2, ""));
    EXPECT_EQ(ws.RetourValeur(), "-1");
    Portail->Planifier({"POST panieres/documents", 500, "{}", 1});
    EXPECT_THROW(ws.EnvoyerDocument(fichier, 2, ""), EWebPostService);
}

// Uploads to the filed documents report a refusal through false and the portal's message, taken
// out of its JSON, where the basket upload raises.
TEST_F(PortailNorvik, DepotDansLaGEDSansException)
{
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("g.pdf"));
    kwetest::WriteFile(fichier, "%PDF");
    TWebServiceGED ws(Portail->Adresse());
    ASSERT_TRUE(ws.EnvoyerDocumentGED(fichier, 9));
    EXPECT_EQ(Portail->Requetes().back().Partie("idArboged")->Contenu, "9");
    EXPECT_EQ(ws.RetourValeur(), QString::number(Portail->DocumentsGED().back().Id));
    Portail->Planifier({"POST ged/documents", 400, "{\"Message\":\"Dossier plein\"}", 1});
    EXPECT_FALSE(ws.EnvoyerDocumentGED(fichier, 9));
    EXPECT_EQ(ws.RetourValeur(), "Dossier plein");
    // The client must be back in its raising mode afterwards, or later requests on the same object
    // would fail silently.
    EXPECT_TRUE(ws.Client().GenererExceptionPost());
}

TEST_F(PortailNorvik, SuppressionDansLaPaniere)
{
    TWebServiceCarvel ws(Portail->Adresse());
    EXPECT_TRUE(ws.SupprimerDocumentCarvel(5));
    EXPECT_EQ(Portail->Requetes().back().Methode, "DELETE");
    EXPECT_EQ(Portail->Requetes().back().Requete, "documentsIds=5");
    // Here a 400 means failure and keeps its status, in contrast with reservation, where the same
    // code counts as done.
    Portail->Planifier({"DELETE", 400, "{}", 1});
    EXPECT_FALSE(ws.SupprimerDocumentCarvel(7));
    EXPECT_EQ(ws.Status(), "400");
}

// The caller owns the document returned. An empty object means there is no such document and gives
// null; an array where an object is expected is a malformed answer and raises.
TEST_F(PortailNorvik, UnDocumentDeLaPaniere)
{
    TWebServiceCarvel ws(Portail->Adresse());
    const std::unique_ptr<TDocument> d = ws.GetDocument(6);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Nom(), "a.pdf");
    EXPECT_TRUE(d->Reserve());
    EXPECT_EQ(d->Commentaire(), "note");
    Portail->Planifier({"GET panieres/documents/6", 200, "{}", 1});
    EXPECT_EQ(ws.GetDocument(6), nullptr);
    Portail->Planifier({"GET panieres/documents/6", 200, "[{\"Id\":1}]", 1});
    EXPECT_THROW(ws.GetDocument(6), EInvalidCast);
}

// Follows a document from the header's name to the file on disk: DownloadDocument fills the buffer
// and returns the name, then EnregistrerTelechargement chooses the path and writes. "../../x.pdf"
// must end up as "x.pdf" inside the chosen folder.
TEST_F(PortailNorvik, TelechargementBinaireEtNomSur)
{
    QTemporaryDir dossier;
    struct Cas {
        const char* Disposition;
        const char* Fichier;
    };
    for (const Cas& c : {Cas{"attachment; filename=\"../../x.pdf\"", "x.pdf"},
                         Cas{"attachment; filename=\"F 12.pdf\"", "F 12.pdf"}}) {
        SCOPED_TRACE(c.Disposition);
        BouchonPortail portail;
        portail.AjouterDocument({8, 1, "x.pdf", "", false, PdfBinaire(), c.Disposition});
        TWebServiceCarvel ws(portail.Adresse());
        QBuffer flux;
        flux.open(QIODevice::WriteOnly);
        const QString nom = ws.DownloadDocument(8, flux);
        // The buffer belongs to this loop and dies with each turn, so the client must not keep a
        // pointer to it after the download.
        EXPECT_EQ(ws.Client().MemoryStreamFichier(), nullptr);
        const QString chemin = TWebServiceNorvik::EnregistrerTelechargement(dossier.path(), "", nom, flux.data());
        EXPECT_EQ(chemin, QDir(dossier.path()).filePath(c.Fichier));
        EXPECT_EQ(QCryptographicHash::hash(kwetest::ReadFile(chemin), QCryptographicHash::Sha256),
                  QCryptographicHash::hash(PdfBinaire(), QCryptographicHash::Sha256));
    }
    // A missing destination folder is not created: the call raises.
    EXPECT_THROW(TWebServiceNorvik::EnregistrerTelechargement(dossier.filePath("absent/sous"), "", "a.pdf", "x"),
                 EFCreateError);
}

// The download writer goes through the saving routine: a link at the name is refused (its target
// untouched), a full disk keeps the earlier file byte for byte and raises; asked to keep an
// existing file, a free name is taken.
TEST_F(PortailNorvik, TelechargementNeSuitPasDeLienNiNeVideUnFichier)
{
    QTemporaryDir dossier;
    const QString victime = dossier.filePath("victime.txt");
    kwetest::WriteFile(victime, "intact");
    ASSERT_TRUE(QFile::link(victime, dossier.filePath("a.pdf")));
    EXPECT_THROW(TWebServiceNorvik::EnregistrerTelechargement(dossier.path(), "", "a.pdf", "%PDF nouveau"), EFCreateError);
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("intact"));
    // The number goes before the extension, and counting starts at 2. The link itself occupies the
    // name "a.pdf". Without an extension, as below, the number goes at the end.
    EXPECT_EQ(TWebServiceNorvik::EnregistrerTelechargement(dossier.path(), "", "a.pdf", "%PDF nouveau", true),
              dossier.filePath("a (2).pdf"));
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("intact"));
    EXPECT_EQ(TWebServiceNorvik::EnregistrerTelechargement(dossier.path(), "", "sans_extension", "x", true), dossier.filePath("sans_extension"));
    EXPECT_EQ(TWebServiceNorvik::EnregistrerTelechargement(dossier.path(), "", "sans_extension", "y", true),
              dossier.filePath("sans_extension (2)"));

    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    // This file must be written while there is still room; the disk is filled afterwards, so that
    // the 64 KiB replacement cannot fit.
    const QString fichier = TWebServiceNorvik::EnregistrerTelechargement(disque.Chemin(), "1_", "b.pdf", "%PDF ancien");
    disque.Remplir(100);
    // A try block replaces EXPECT_THROW because the message is checked as well as the type.
    try {
        TWebServiceNorvik::EnregistrerTelechargement(disque.Chemin(), "1_", "b.pdf", QByteArray(64 * 1024, 'x'));
        ADD_FAILURE() << "no failure on a full disk";
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Le disque est plein."))) << e.Message().toStdString();
    }
    EXPECT_EQ(kwetest::ReadFile(fichier), QByteArray("%PDF ancien"));
}

// A loopback portal that takes the connection and never answers: the request ends at the
// portal's time-out (shortened here) with a clear message; the time-out is never above 90 s.
TEST_F(PortailNorvik, PortailMuetDelaiBorneEtMessageClair)
{
    EXPECT_EQ(TWebServiceNorvik::DelaiReponseMs(), 90000);
    // The setting is static, shared by the clients of the process. A request for 200000 ms is cut
    // down to 90000.
    TWebServiceNorvik::DefinirDelaiReponse(200000);
    EXPECT_EQ(TWebServiceNorvik::DelaiReponseMs(), 90000) << "never above 90 s";
    const int ecoute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(ecoute, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at zero by the initialisation, so the system picks a free one; getsockname
    // then reads it back for the address.
    ASSERT_EQ(::bind(ecoute, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
    ASSERT_EQ(::listen(ecoute, 8), 0);   // connections are taken by the system, never answered
    socklen_t taille = sizeof adresse;
    ASSERT_EQ(::getsockname(ecoute, reinterpret_cast<sockaddr*>(&adresse), &taille), 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/comptabilite/norvik/").arg(ntohs(adresse.sin_port));

    // Set before the client is built and used; the check at the end confirms that the client took
    // 1500 ms.
    TWebServiceNorvik::DefinirDelaiReponse(1500);
    TWebServiceCarvel ws(url);
    TListeTypeDocument types;
    QElapsedTimer duree;
    duree.start();
    try {
        ws.GetTypesDocuments(types);
        ADD_FAILURE() << "no time-out";
    } catch (const EWebPostConnexion& e) {
        // The message gives whole seconds: 1500 ms appears as 2, not 1.
        EXPECT_EQ(e.Message(), QStringLiteral("Le portail ne répond pas : aucune réponse en 2 secondes !"));
    }
    // A loose bound that tolerates a slow machine, yet stays far below the 90 s default, so it
    // shows that the shortened delay was applied.
    EXPECT_LT(duree.elapsed(), 10000);
    EXPECT_EQ(ws.Client().TimeOut(), 1500);
    ::close(ecoute);
}

TEST_F(PortailNorvik, HttpRefuseHorsBoucleLocale)
{
    TWebServiceCarvel ws(QStringLiteral("http://portail.example.com/Norvik/"));
    TListeTypeDocument types;
    EXPECT_THROW(ws.GetTypesDocuments(types), EWebPostService);
    EXPECT_TRUE(ws.Client().StatusCode().isEmpty());
}

class PortailNorvikHttps : public PortailNorvik {
protected:
    static void SetUpTestSuite()
    {
        Dossier = std::make_unique<QTemporaryDir>();
        QString erreur;
        // The outcome is stored rather than asserted here, so that the test itself can fail with
        // the reason kept in Erreur.
        Pret = BouchonPortail::CreerCertificat(Dossier->path(), erreur);
        Erreur = erreur;
    }
    // Destroying the QTemporaryDir deletes the folder with the certificate and key, so this must
    // wait until the last test of the suite is over.
    static void TearDownTestSuite() { Dossier.reset(); }
    static QString Fichier(const char* nom) { return Dossier->filePath(QString::fromUtf8(nom)); }
    static std::unique_ptr<QTemporaryDir> Dossier;
    static bool Pret;
    static QString Erreur;
};
std::unique_ptr<QTemporaryDir> PortailNorvikHttps::Dossier;
bool PortailNorvikHttps::Pret = false;
QString PortailNorvikHttps::Erreur;

TEST_F(PortailNorvikHttps, TelechargementsIdentiquesSurCertificatDeConfiance)
{
    ASSERT_TRUE(Pret) << Erreur.toStdString();
    BouchonPortail portail(Fichier("portail.crt"), Fichier("portail.key"));
    EXPECT_TRUE(portail.Adresse().startsWith("https://127.0.0.1:"));
    portail.AjouterDocument({8, 1, "x.pdf", "", false, PdfBinaire(), {}});
    portail.AjouterDocumentGED({9, 0, "g.pdf", "", false, PdfBinaire(), {}});
    TWebServiceCarvel carvel(portail.Adresse());
    // The server's own certificate serves as the authority file. The setting belongs to one
    // client, which is why the second service below needs its own call.
    carvel.Client().SetFichierCA(Fichier("portail.crt"));
    EXPECT_EQ(carvel.Authentification("u", "p", "D1"), "uuid-login");
    QBuffer flux;
    flux.open(QIODevice::WriteOnly);
    EXPECT_EQ(carvel.DownloadDocument(8, flux), "x.pdf");
    EXPECT_EQ(QCryptographicHash::hash(flux.data(), QCryptographicHash::Sha256),
              QCryptographicHash::hash(PdfBinaire(), QCryptographicHash::Sha256));
    TWebServiceGED ged(portail.Adresse());
    ged.Client().SetFichierCA(Fichier("portail.crt"));
    QBuffer fluxGed;
    fluxGed.open(QIODevice::WriteOnly);
    EXPECT_EQ(ged.DownloadDocumentGED(9, fluxGed), "g.pdf");
    EXPECT_EQ(fluxGed.data(), PdfBinaire());

    // Without the certificate among the trusted ones, nothing is sent.
    TWebServiceCarvel mefiant(portail.Adresse());
    // Emptied just before the attempt, so that an empty log afterwards proves that the credentials
    // did not reach the portal. The failure is one of connection, not a refusal by the service.
    portail.EffacerRequetes();
    EXPECT_THROW(mefiant.Authentification("u", "p", "D1"), EWebPostConnexion);
    EXPECT_TRUE(portail.Requetes().empty());
}

}   // namespace
