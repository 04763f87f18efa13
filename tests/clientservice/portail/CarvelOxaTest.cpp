// The deposit dialogue over the stand-in client service (in process and over loopback): dossier
// choice by code or SIRET, types and documents into the basket model, reservation, extraction,
// transfer, modify-and-save, the default record of a failed read and the count of documents to
// book; and, in client web-access mode, the transfer and the download through the portal stand-in
// without any client-service object.
#include "clientservice/U_DialogueOxaClientCarvel.h"
#include "clientservice/portail/U_WebServiceNorvik.h"
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/D_BDDCommun.h"
#include "core/U_Cryptage.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "tests/fixtures/BouchonPortail.h"
#include "tests/fixtures/SuppleantOxaClient.h"
#include "tests/fixtures/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using kwetest::TTransportOxaClient;

namespace {

// The length is passed explicitly because the text holds two zero bytes: built from a bare char
// pointer, the array would stop after the 13 bytes before them. Eight characters of signature, a
// line feed, 4 high bytes, 2 zeros, 0xFF, 8 characters of text and CR LF make the 26.
const QByteArray KPdfCarvelOxaTest = QByteArray("%PDF-1.4\n\xE2\xE3\xCF\xD3\0\0\xFF binaire\r\n", 26);

// Dossier D001 gets one document of each type and D002 one of type 1, so a listing that ignored
// the chosen dossier would show z.pdf. The names, numbers and counts expected in the tests below
// are worked out from these rows.
QJsonObject DonneesCarvelOxaTest()
{
    QJsonObject d = QJsonDocument::fromJson(R"({
      "societes": [{"code": "CAB1"}],
      "collaborateurs": [{"code": "JDUPONT", "motDePasse": "Clair-Carvel-77", "societe": "CAB1"}],
      "dossiers": [{"code": "D001", "adrid": 101, "societe": "CAB1", "siret": "12345678900011"},
                   {"code": "D002", "adrid": 102, "societe": "CAB1"}],
      "autorisations": [{"collaborateur": "JDUPONT", "dossier": "D001", "produits": [1]}],
      "carvel": {
        "types": [{"id": "1", "libelle": "Achats", "famille": "achat"},
                  {"id": "2", "libelle": "Ventes", "famille": "vente"},
                  {"id": "3", "libelle": "Divers", "famille": ""}],
        "documents": [{"id": "10", "dossier": "D001", "type": "1", "nomFichier": "b.pdf", "commentaire": "à voir"},
                      {"id": "11", "dossier": "D001", "type": "2", "nomFichier": "a.pdf", "reserve": true},
                      {"id": "12", "dossier": "D001", "type": "3", "nomFichier": "c.pdf", "pdociZuzo": 4},
                      {"id": "13", "dossier": "D002", "type": "1", "nomFichier": "z.pdf"}]}
    })").object();
    // Qt hands out JSON values as copies, so the new member reaches d only by being put back level
    // by level: document into array, array into carvel, carvel into d. Base64 carries the binary
    // content, which JSON text could not hold as it stands.
    QJsonObject carvel = d.value("carvel").toObject();
    QJsonArray documents = carvel.value("documents").toArray();
    QJsonObject premier = documents[0].toObject();
    premier.insert("contenuBase64", QString::fromLatin1(KPdfCarvelOxaTest.toBase64()));
    documents[0] = premier;
    carvel.insert("documents", documents);
    d.insert("carvel", carvel);
    return d;
}

class CarvelOxaTest : public testing::TestWithParam<TTransportOxaClient> {
protected:
    // Both variables are set before the bench is built, so that it already finds the temporary
    // places. TMPDIR is what makes the portal test's download, called without a folder, land in
    // Temp. If Temp is not valid, the assertion ends the set-up; GoogleTest then skips the test
    // body but still calls TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        qputenv("KWE_REGISTRE", Temp.filePath(QStringLiteral("hkcu")).toLocal8Bit());
        qputenv("TMPDIR", Temp.path().toLocal8Bit());
        KWELog::CreerFichierLog(Temp.path(), QStringLiteral("carvel.rpt"));
        Banc = std::make_unique<kwetest::BancOxaClient>(GetParam());
        Banc->Controle().Semer(DonneesCarvelOxaTest());
        DefinirPontNET(Banc->Pont());
    }
    void TearDown() override
    {
        // The bridge is unregistered while the bench that supplied it still exists. Resetting a
        // bench that was never built does nothing.
        DefinirPontNET(nullptr);
        Banc.reset();
    }
    // The run's credentials, as the management layer sets them.
    void Identifier()
    {
        // This code and the password below have to match the seeded collaborator. Leaving
        // Identifier() out gives a connection that fails, which the test of the booking count uses
        // for its first zero.
        DataModuleBDDCommun()->Collaborateur = QStringLiteral("JDUPONT");
        oxa::DefinirIdentifiantsOxaClient(
            {CrypterMotDePasse(QStringLiteral("Clair-Carvel-77"), 0xA7, false), QStringLiteral("srv"), QStringLiteral("OXA")});
    }
    // Entries for other operations are dropped and the journal's order is kept, so a comparison
    // shows which service methods ran, and in what order.
    QStringList Appels()
    {
        QStringList l;
        for (const auto& a : Banc->Controle().Journal())
            if (a.Operation == QLatin1String("MethodCall"))
                l << a.Membre;
        return l;
    }
    static QStringList Noms(const carvel::TListeDocument& l)
    {
        QStringList n;
        for (int i = 0; i < l.Count(); ++i)
            n << l.Items(i)->Nom();
        return n;
    }

    // Declared before Banc, hence destroyed after it: the directory outlives the bench that works
    // in it.
    QTemporaryDir Temp;
    std::unique_ptr<kwetest::BancOxaClient> Banc;
};

TEST_P(CarvelOxaTest, DossierParSiretTypesEtDocuments)
{
    Identifier();
    oxa::TCarvelOxa depot;
    ASSERT_TRUE(depot.Connecter());
    // Emptied after connecting, so the check below sees the calls of the SIRET choice alone.
    Banc->Controle().ViderJournal();
    // With an empty code the dossier is chosen by its SIRET, in a single service call. An unknown
    // SIRET gives false, not an exception, and the choice by code that follows sets the dossier
    // for the rest of the test.
    ASSERT_TRUE(depot.DefinirCodeDossier(QString(), QStringLiteral("12345678900011")));
    EXPECT_EQ(Appels(), QStringList{QStringLiteral("SetCodeDossierFromSiret")});
    EXPECT_FALSE(depot.DefinirCodeDossier(QString(), QStringLiteral("000")));
    ASSERT_TRUE(depot.DefinirCodeDossier(QStringLiteral("D001"), QString()));

    const carvel::TArrayOfKweTypeCarvel achats = depot.Types(tfAchat);
    ASSERT_EQ(achats.size(), 1U);
    EXPECT_EQ(achats[0].Id, 1);
    EXPECT_EQ(achats[0].Libelle, "Achats");
    // Reading the list of purchase types above has not touched the two invoice types: the sales
    // one still has its initial label until RenseignerType() fills both from the families, giving
    // 2 for "vente" and 1 for "achat".
    EXPECT_EQ(depot.CarvelFactureVente().Libelle, "Tous");
    depot.RenseignerType();
    EXPECT_EQ(depot.CarvelFactureVente().Id, 2);
    EXPECT_EQ(depot.CarvelFactureAchat().Id, 1);
    carvel::TListeTypeDocument types;
    depot.RecupererTypesDocuments(types);
    EXPECT_EQ(types.Count(), 3);

    // One list serves for three reads, and each read must replace what the list held: had the
    // second one appended, b.pdf would appear twice. The flag selects on reservation, which is why
    // a.pdf shows up in the last read alone.
    carvel::TListeDocument liste;
    depot.RecupererDocuments(1, false, liste);
    EXPECT_EQ(Noms(liste), QStringList{"b.pdf"});
    EXPECT_EQ(liste.Items(0)->ID(), 10);
    EXPECT_EQ(liste.Items(0)->TypeDocument()->IdId(), 1);
    // A type no one has: every document of the dossier, here those not reserved.
    depot.RecupererDocuments(77, false, liste);
    EXPECT_EQ(Noms(liste), (QStringList{"b.pdf", "c.pdf"}));
    EXPECT_EQ(liste.Items(1)->StatutZuzo(), 4);
    depot.RecupererDocuments(2, true, liste);
    EXPECT_EQ(Noms(liste), QStringList{"a.pdf"});
    EXPECT_TRUE(liste.Items(0)->Reserve());
}

TEST_P(CarvelOxaTest, OperationsSurUnDocument)
{
    Identifier();
    oxa::TCarvelOxa depot;
    ASSERT_TRUE(depot.Connecter());
    ASSERT_TRUE(depot.DefinirCodeDossier(QStringLiteral("D001"), QString()));
    // The second reservation is refused because the first still holds, and releasing the document
    // makes it available again. The last call leaves document 10 reserved on purpose: the record
    // read further down expects Reserve to be true.
    EXPECT_TRUE(depot.ReserverDocument(10));
    EXPECT_FALSE(depot.ReserverDocument(10));
    depot.LibererDocument(10);
    EXPECT_TRUE(depot.ReserverDocument(10));

    // The test does not create this folder, so the file can be read back only if the extraction
    // made the folder too.
    const QString dossier = Temp.filePath(QStringLiteral("extraits"));
    const QString chemin = depot.ExtraireDocument(10, dossier);
    EXPECT_EQ(chemin, QDir(dossier).filePath("b.pdf"));
    EXPECT_EQ(QCryptographicHash::hash(kwetest::ReadFile(chemin), QCryptographicHash::Sha256),
              QCryptographicHash::hash(KPdfCarvelOxaTest, QCryptographicHash::Sha256));
    EXPECT_TRUE(depot.ExtraireDocument(999, dossier).isEmpty());

    EXPECT_TRUE(depot.ModifierStatutZUZO(10, 7));
    // Takes no value: the mark reads back as 2 in Decouper, next to the status 7 set just before.
    EXPECT_TRUE(depot.IndiquerDecoupageDocument(10));
    EXPECT_TRUE(depot.AjouterCodeErreurZUZO(10, 3));
    const carvel::TypeInfoDocCarvel info = depot.RecupererInfosDocument(10);
    EXPECT_EQ(info.ID, "10");
    EXPECT_EQ(info.StatutZuzo, 7);
    EXPECT_EQ(info.Decouper, 2);
    EXPECT_TRUE(info.Reserve);
    EXPECT_EQ(info.Type.Id, 1);
    EXPECT_EQ(info.Commentaire, QString::fromUtf8("à voir"));
    // The read before the change lets the service's failure through; setting and saving do not.
    EXPECT_ANY_THROW(depot.ModifierStatutZUZO(999, 1));

    // Three calls with a document of -1, a folder of -1 and a date of 0 must each return -1 before
    // reaching the service. The journal is emptied first so that its being empty afterwards proves
    // it.
    Banc->Controle().ViderJournal();
    EXPECT_EQ(depot.TransfertDocumentEnGed(-1, 4, EncodeDate(2024, 3, 5), "x", QStringLiteral("dir")), -1);
    EXPECT_EQ(oxa::TCarvelOxa::TransfertDocumentEnGed(10, -1, EncodeDate(2024, 3, 5), "x", &depot), -1);
    EXPECT_EQ(oxa::TCarvelOxa::TransfertDocumentEnGed(10, 4, 0, "x", &depot), -1);
    EXPECT_TRUE(Appels().isEmpty());
    // The static form works through the object it is given, the member form on its own object.
    // Their results, 1 then 2, show that the refused calls above used up no number.
    EXPECT_EQ(oxa::TCarvelOxa::TransfertDocumentEnGed(10, 4, EncodeDate(2024, 3, 5), "AC_125", &depot), 1);
    EXPECT_EQ(depot.TransfertDocumentEnGed(12, 4, EncodeDate(2024, 3, 5), "AC_126", QStringLiteral("dir")), 2);
    const auto journal = Banc->Controle().Journal();
    std::vector<TArgumentsNET> transferts;
    for (const auto& a : journal)
        if (a.Membre == QLatin1String("transfertDocumentEnGed"))
            transferts.push_back(a.Arguments);
    // The sizes are asserted before indexing. Without a folder the service gets four arguments,
    // the date third, as the text 20240305; with one it gets five, and code that reads arguments
    // by position must allow for the shift.
    ASSERT_EQ(transferts.size(), 2U);
    ASSERT_EQ(transferts[0].size(), 4U);
    EXPECT_EQ(transferts[0][2].Texte, "20240305");
    ASSERT_EQ(transferts[1].size(), 5U);
    EXPECT_EQ(transferts[1][2].Texte, "dir");   // the folder goes third
    // Document 12 was transferred just above and can still be deleted, so the transfer leaves it
    // in the basket; the second deletion finds nothing and gives false.
    EXPECT_TRUE(depot.SupprimerDocument(12));
    EXPECT_FALSE(depot.SupprimerDocument(12));
}

TEST_P(CarvelOxaTest, LectureEnEchecDonneLEnregistrementParDefaut)
{
    Identifier();
    oxa::TCarvelOxa depot;
    ASSERT_TRUE(depot.Connecter());
    ASSERT_TRUE(depot.DefinirCodeDossier(QStringLiteral("D001"), QString()));
    // Document 999 does not exist, yet the read returns a record instead of throwing. NumID
    // repeats the number asked for, so it does not show that the read worked; the empty ID and the
    // type -1 show that it did not.
    const carvel::TypeInfoDocCarvel info = depot.RecupererInfosDocument(999);
    EXPECT_EQ(info.Type.Id, -1);
    EXPECT_TRUE(info.FacturX);
    EXPECT_EQ(info.NumID, 999);
    EXPECT_TRUE(info.ID.isEmpty());
    EXPECT_FALSE(info.Reserve);
}

TEST_P(CarvelOxaTest, NombreDeDocumentsAComptabiliser)
{
    {
        // No credentials: the connection fails.
        oxa::TCarvelOxa depot;
        EXPECT_EQ(depot.NombreDocumentDisponibleACVE(QStringLiteral("D001")), 0);
    }
    Identifier();
    // Neither Connecter() nor DefinirCodeDossier() is called here: the count takes the dossier as
    // its argument and connects by itself. An unknown dossier counts 0, and the same object then
    // still answers for D001.
    oxa::TCarvelOxa depot;
    EXPECT_EQ(depot.NombreDocumentDisponibleACVE(QStringLiteral("INCONNU")), 0);
    // Purchases: b.pdf; sales: a.pdf is reserved; c.pdf is of neither family.
    EXPECT_EQ(depot.NombreDocumentDisponibleACVE(QStringLiteral("D001")), 1);
}

TEST_P(CarvelOxaTest, AccesClientWebParLePortail)
{
    kwetest::BouchonPortail portail;
    portail.AjouterDocument({5, 1, "F 12.pdf", "", false, KPdfCarvelOxaTest, {}});
    // The header's name contains a path, of which the last part alone may be kept: the file is
    // expected as x.pdf directly in the temporary folder.
    portail.AjouterDocument({6, 1, "x.pdf", "", false, "X", "attachment; filename=\"../../x.pdf\""});
    KWEParametre::Ajouter(QStringLiteral("/URLNORVIK="),
                          QStringLiteral("http://127.0.0.1:%1/comptabilite/norvik/").arg(portail.Port()));
    KWEParametre::Ajouter(QStringLiteral("/UUID="), QStringLiteral("uuid-ligne"));
    KWEParametre::Ajouter(QStringLiteral("/CNX="), QStringLiteral("cab"));
    // Has to come before the object below is made, since the mode at that moment decides that it
    // gets no proxy.
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D001"));
    Banc->Controle().ViderJournal();

    // An object made in that mode holds no proxy and calls nothing.
    oxa::TCarvelOxa depot;
    EXPECT_EQ(depot.Proxy(), nullptr);
    EXPECT_TRUE(depot.ExtraireDocument(5, Temp.path()).isEmpty());
    EXPECT_EQ(depot.TransfertDocumentEnGed(5, 4, EncodeDate(2024, 3, 5), "x", Temp.path()), -1);
    EXPECT_TRUE(Banc->Controle().Journal().empty());

    // The static forms do the work in this mode. Arguments without a document or a date are turned
    // away with -1 before any request leaves.
    EXPECT_EQ(oxa::TCarvelOxa::TransfertDocumentEnGed(-1, 4, EncodeDate(2024, 3, 5), "x"), -1);
    EXPECT_EQ(oxa::TCarvelOxa::TransfertDocumentEnGed(5, 4, 0, "x"), -1);
    EXPECT_TRUE(portail.Requetes().empty());

    const QString chemin = oxa::TCarvelOxa::ExtraireDocument(5);
    EXPECT_EQ(chemin, QDir(Temp.path()).filePath("F 12.pdf"));
    EXPECT_EQ(QCryptographicHash::hash(kwetest::ReadFile(chemin), QCryptographicHash::Sha256),
              QCryptographicHash::hash(KPdfCarvelOxaTest, QCryptographicHash::Sha256));
    // One configured address yields two paths: the download goes under the CNX value, cab, while
    // the transfer further down goes under Norvik.
    EXPECT_EQ(portail.Requetes().back().Chemin, "/comptabilite/cab/api/v1/panieres/documents/5/fichier");
    EXPECT_EQ(portail.Requetes().back().Entete("UUID"), "uuid-ligne");
    EXPECT_EQ(oxa::TCarvelOxa::ExtraireDocument(6), QDir(Temp.path()).filePath("x.pdf"));

    const int numero = oxa::TCarvelOxa::TransfertDocumentEnGed(5, 4, EncodeDate(2024, 3, 5), "AC \"125\"");
    const kwetest::TRequetePortail r = portail.Requetes().back();
    EXPECT_EQ(r.Chemin, "/comptabilite/Norvik/api/v1/panieres/documents/5/transferer");
    EXPECT_EQ(r.Entete("UUID"), "uuid-ligne");
    EXPECT_EQ(r.Entete("CNX"), "cab");
    ASSERT_EQ(portail.Transferts().size(), 1U);
    // The date travels as milliseconds since 1970 in UTC: 5 March 2024 is day 19787, and 19787 x
    // 86400000 = 1709596800000. The quotes in the name must arrive escaped, or the body would no
    // longer be valid JSON.
    EXPECT_EQ(portail.Transferts()[0],
              "{\"IdArboged\":4,\"DateEcriture\":\"/Date(1709596800000)/\",\"NomDocument\":\"AC \\\"125\\\"\"}");
    EXPECT_EQ(numero, portail.DocumentsGED().back().Id);

    // A portal failure raises EGestion, whereas refused arguments return -1; callers have to
    // handle both.
    portail.Planifier({"transferer", 500, "{\"Message\":\"panne\"}", 1});
    EXPECT_THROW(oxa::TCarvelOxa::TransfertDocumentEnGed(6, 4, EncodeDate(2024, 3, 5), "x"), EGestion);
    EXPECT_TRUE(Banc->Controle().Journal().empty());

    // A portal that never answers: the portal's time-out, then the clear message.
    const int muet = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(muet, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t taille = sizeof adresse;
    ASSERT_EQ(::bind(muet, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
    // The socket listens but accept() is never called. The kernel completes the connection from
    // the backlog, so the client connects, sends its request and waits for an answer: this
    // exercises the time-out and not a refused connection. Port 0 in the zeroed address let the
    // system pick a free port, which getsockname() reads back.
    ASSERT_EQ(::listen(muet, 8), 0);
    ASSERT_EQ(::getsockname(muet, reinterpret_cast<sockaddr*>(&adresse), &taille), 0);
    // The first address is removed before the new one is added, so that the transfer below cannot
    // go to the portal that answers.
    KWEParametre::Supprimer(QStringLiteral("/URLNORVIK="));
    KWEParametre::Ajouter(QStringLiteral("/URLNORVIK="), QStringLiteral("http://127.0.0.1:%1/comptabilite/norvik/").arg(ntohs(adresse.sin_port)));
    carvel::TWebServiceNorvik::DefinirDelaiReponse(1000);
    // A try block instead of EXPECT_THROW, because the message is checked as well; reaching
    // ADD_FAILURE means that nothing was thrown.
    try {
        oxa::TCarvelOxa::TransfertDocumentEnGed(6, 4, EncodeDate(2024, 3, 5), "x");
        ADD_FAILURE() << "no time-out";
    } catch (const EGestion& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Le portail ne répond pas"))) << e.Message().toStdString();
    }
    ::close(muet);
}

// Runs each test once per transport. The lambda supplies the suffix of the test name, as in
// OperationsSurUnDocument/Boucle, where GoogleTest accepts letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Transports, CarvelOxaTest,
                         testing::Values(TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle),
                         [](const testing::TestParamInfo<TTransportOxaClient>& i) {
                             return std::string(i.param == TTransportOxaClient::EnProcessus ? "EnProcessus" : "Boucle");
                         });

}   // namespace
