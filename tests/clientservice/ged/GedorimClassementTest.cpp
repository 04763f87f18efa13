// Filing documents: the dossier's client record sent to the stand-in program, then each file
// filed into the stand-in client service's store under a node and a fiscal year; the identifier,
// the place, the report, the year of a document date, the plan learned for a function.
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "clientservice/U_DialogueOxaClientGed.h"
#include "clientservice/ged/U_Gedorim.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestionGeneral.h"
#include "core/U_Cryptage.h"
#include "core/U_EGestion.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "platform/pont/PontNET.h"
#include "tests/clientservice/ged/BancDocumentsGed.h"
#include "tests/clientservice/services/BancServicesOxaClient.h"
#include "tests/clientservice/ged/LecteurIntErreursGed.h"
#include "tests/fixtures/RepondeurBoites.h"

#include <QTemporaryDir>

using kwetest::TTransportOxaClient;

namespace ged {

// Files documents through the driver, then reads their stored description back from the client
// service to check what was really kept. SetUp places a bench with D001 as its current dossier
// inside the base fixture and sets the collaborator and the credential of the run; TearDown
// removes the bench and the credential before the base fixture ends. Besides the identifiers
// returned, the tests look at ArbogedID and ArbogedCH, which a filing leaves on the driver, and at
// the messages, shown in a box or in the error report. The last test runs without bridge or
// service, to see which dialogue is then made.
class ClassementGedTest : public kwetest::BancServicesOxaClientTest {
protected:
    void SetUp() override
    {
        kwetest::BancServicesOxaClientTest::SetUp();
        Ged = std::make_unique<BancDocumentsGed>();
        Ged->Magasin();
        // An empty scenario: the program is told of no choice, no cancel and no error to produce.
        Ged->Scenario(QByteArray());
        // The run's collaborator and service credential; the dossier is D001 in the service.
        DataModuleBDDCommun()->Collaborateur = QStringLiteral("JDUPONT");
        // The credential is state shared by the whole process, so TearDown sets it back to empty
        // for the tests that follow. The password is handed over encrypted.
        oxa::DefinirIdentifiantsOxaClient({CrypterMotDePasse(kwetest::KMotDePasseServicesOxa, 0xA7, false), QStringLiteral("srv"),
                                           QStringLiteral("OXA")});
        Ged->Ged.AdrCodeEnCours = QStringLiteral("D001");
    }
    void TearDown() override
    {
        // Destroyed here by hand: left to the fixture's destructor, the bench would outlive the
        // base TearDown.
        Ged.reset();
        oxa::DefinirIdentifiantsOxaClient({});
        kwetest::BancServicesOxaClientTest::TearDown();
    }
    // The stored description of a document of D001.
    TKWEDocument DocumentClasse(int DaaId)
    {
        // A connection of its own, so the answer does not lean on anything the driver remembers.
        // The checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a
        // value.
        oxa::TRecupKWEGed g;
        EXPECT_TRUE(g.Connecter());
        EXPECT_TRUE(g.DefinirCodeDossier(QStringLiteral("D001")));
        return g.RecupererKWEDocument(DaaId);
    }
    std::unique_ptr<BancDocumentsGed> Ged;
};

TEST_P(ClassementGedTest, UnDocumentAutomatiqueRendSonIdentifiantEtApprendLePlan)
{
    const QString fichier = EcrireFichier(QStringLiteral("bilan.pdf"), QByteArrayLiteral("%PDF bilan"));
    kwetest::RepondeurBoites boites;
    // An entry is a path, optionally followed by fields separated by ";", the first of them being
    // the name to give: "Bilan 2024.pdf" here replaces "bilan.pdf". With a single file the return
    // value is the new document's identifier.
    const int id = Ged->Ged.ArchiverDocumentsAuto(12, QStringLiteral("Factures"), {fichier + QStringLiteral(";Bilan 2024.pdf;0;A=1")},
                                                  tegNonAffecte, 0, true);
    ASSERT_GT(id, 0);
    const TKWEDocument d = DocumentClasse(id);
    EXPECT_EQ(d.DocNom, QStringLiteral("Bilan 2024")) << "the extension leaves the given name";
    EXPECT_EQ(d.ArbogedId, QStringLiteral("12"));
    // With tegNonAffecte no fiscal year is attached, even though the name contains 2024.
    EXPECT_TRUE(d.ExoCode.isEmpty());
    EXPECT_EQ(Ged->Ged.ArbogedID, 12);
    EXPECT_EQ(Ged->Ged.ArbogedCH, QStringLiteral("Factures"));
    EXPECT_EQ(boites.Messages, QStringList{QStringLiteral("Le document \"Bilan 2024\" a été archivé dans \"Factures\".")});
    // The client record went first to the program.
    EXPECT_TRUE(Ged->Demande(1).startsWith("<?xml"));
    EXPECT_TRUE(Ged->Demande(1).contains("<ACTION>CLIENT\r\n"));

    // Nothing but the function code is passed: the node and path learned are those the filing
    // above left on the driver, so the call has to follow that filing.
    Ged->Ged.ApprendrePlanClassement(QStringLiteral("TBIL"));
    QString chemin;
    // The starting values differ from the expected ones, so the checks prove that the reading
    // filled all three variables.
    int noeud = -1;
    bool modeAuto = false;
    LirePlanClassement(QStringLiteral("TBIL"), chemin, noeud, modeAuto);
    EXPECT_EQ(chemin, QStringLiteral("Factures"));
    EXPECT_EQ(noeud, 12);
    EXPECT_TRUE(modeAuto);
    // A function for which no plan was learned gives -1.
    EXPECT_EQ(ArbogedIdPlanClassement(QStringLiteral("XXXX")), -1);
    EXPECT_EQ(FormaterCheminPlanClassement(QStringLiteral("Racine\tAchats\\2023")), QStringLiteral("Racine->Achats->2023"));
}

TEST_P(ClassementGedTest, PlusieursDocumentsMoinsUnEtRapport)
{
    const QString a = EcrireFichier(QStringLiteral("a.pdf"), QByteArrayLiteral("%PDF a"));
    const QString b = EcrireFichier(QStringLiteral("b.pdf"), QByteArrayLiteral("%PDF b"));
    kwetest::RepondeurBoites boites;
    // Titres grows with each report opened, while Lignes holds the lines of the latest one only,
    // as the counts after the second filing show.
    TLecteurIntErreursGed lecteur;
    // The third path is that of an existing file with "-absent" added, so it names nothing. The
    // result is -1 although a and b are filed: for a list, -1 does not mean that nothing was
    // stored.
    EXPECT_EQ(Ged->Ged.ArchiverDocumentsAuto(13, QString(), {a, b, EcrireFichier(QStringLiteral("x"), "") + QStringLiteral("-absent")},
                                             tegNonAffecte, 0, true),
              -1);
    ASSERT_EQ(lecteur.Titres.size(), 1) << "the report opens";
    // The message gives the name of node 13, found in the plan since the path passed is empty. The
    // absent file gets no line of its own.
    EXPECT_EQ(lecteur.Lignes, QStringList({QStringLiteral("Le document \"a\" a été archivé dans \"Bilans\"."),
                                           QStringLiteral("Le document \"b\" a été archivé dans \"Bilans\".")}));
    EXPECT_EQ(Ged->Ged.ArbogedCH, QStringLiteral("Racine"));

    // A node outside the plan: the store refuses, the error is reported.
    EXPECT_EQ(Ged->Ged.ArchiverDocumentsAuto(99, QString(), {a}, tegNonAffecte, 0, true), -1);
    ASSERT_EQ(lecteur.Titres.size(), 2);
    ASSERT_EQ(lecteur.Lignes.size(), 1);
    EXPECT_TRUE(lecteur.Lignes[0].startsWith(QStringLiteral("LIAISON GED : "))) << lecteur.Lignes[0].toStdString();
    // A failed filing resets the node, so the refused 99 does not stay on the driver.
    EXPECT_EQ(Ged->Ged.ArbogedID, -1);
    // Both outcomes went to the report, so no message box may appear.
    EXPECT_TRUE(boites.Messages.isEmpty());
}

TEST_P(ClassementGedTest, DateHorsDesExercicesConnusClasseeDansSonAnneeCivile)
{
    const QString fichier = EcrireFichier(QStringLiteral("vieux.pdf"), QByteArrayLiteral("%PDF vieux"));
    kwetest::RepondeurBoites boites;
    // No known fiscal year contains 15 June 1990. The filing then uses a year running from 1
    // January to 31 December 1990.
    const int id = Ged->Ged.ArchiverDocumentsAuto(12, QString(), {fichier}, tegN, EncodeDate(1990, 6, 15), false);
    ASSERT_GT(id, 0);
    const QString exo = DocumentClasse(id).ExoCode;
    ASSERT_FALSE(exo.isEmpty());
    oxa::TRecupKWEGed g;
    ASSERT_TRUE(g.Connecter());
    ASSERT_TRUE(g.DefinirCodeDossier(QStringLiteral("D001")));
    // Both ends of 1990 must give the code found on the document, and the first day of 1991 none:
    // the year covers exactly the calendar year.
    EXPECT_EQ(g.RecupererAnneeExercice(QStringLiteral("19900101")), exo);
    EXPECT_EQ(g.RecupererAnneeExercice(QStringLiteral("19901231")), exo);
    EXPECT_TRUE(g.RecupererAnneeExercice(QStringLiteral("19910101")).isEmpty());
    EXPECT_TRUE(boites.Messages.isEmpty());

    // A date inside a year the store knows takes that year.
    const int id2 = Ged->Ged.ArchiverDocumentsAuto(12, QString(), {fichier}, tegN, EncodeDate(2024, 3, 1), false);
    // 1 March 2024 falls in a year already present, so its code is reused.
    EXPECT_EQ(DocumentClasse(id2).ExoCode, QStringLiteral("2024"));
}

TEST_P(ClassementGedTest, ListeEtMultiDocumentsUnIdentifiantParFichier)
{
    const QString a = EcrireFichier(QStringLiteral("K1_releve.pdf"), QByteArrayLiteral("%PDF a"));
    // The result has one entry per file, in the same order, with -1 in the place of a file that
    // failed, so callers can match the two lists by position.
    const std::vector<int> ids = Ged->Ged.ArchiverMultiDocuments({a, a + QStringLiteral(".absent")}, 12, QStringLiteral("Factures"),
                                                                  tegNonAffecte, QStringLiteral("X=1"), true);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_GT(ids[0], 0);
    EXPECT_EQ(ids[1], -1);
    // The part of the file name up to the underscore is dropped and the extension is kept, whereas
    // ArchiverDocumentsAuto removes the extension from a given name.
    EXPECT_EQ(DocumentClasse(ids[0]).DocNom, QStringLiteral("releve.pdf"));
    EXPECT_EQ(Ged->Ged.ArbogedCH, QStringLiteral("Racine\tFactures"));

    QStringList resultat{QStringLiteral("garde")};
    TLecteurIntErreursGed lecteur;
    // Here an entry starts with a key, then the node, and ends with the name and the path. Each
    // result is "identifier;key" and is added after what the list already holds, hence the line
    // "garde" that must survive.
    Ged->Ged.ArchiverListeFichiersDansPlanClasAuto(resultat, {QStringLiteral("c1;-1;;Nom;") + a, QStringLiteral("c2;12;;Relevé;") + a},
                                                   tegNonAffecte, true);
    ASSERT_EQ(resultat.size(), 3);
    EXPECT_EQ(resultat[0], QStringLiteral("garde"));
    EXPECT_EQ(resultat[1], QStringLiteral("-1;c1")) << "node 0 is not in the plan";
    EXPECT_TRUE(resultat[2].endsWith(QStringLiteral(";c2")));
    // The identifier is the part before the first ";": "57;c2" would give 57.
    EXPECT_EQ(DocumentClasse(resultat[2].section(QLatin1Char(';'), 0, 0).toInt()).DocNom, QStringLiteral("Relevé"));
    // Only the failed entry is reported; the successful one adds no line.
    ASSERT_EQ(lecteur.Lignes.size(), 1);
    EXPECT_TRUE(lecteur.Lignes[0].startsWith(QStringLiteral("LIAISON GED : ")));
}

// The tests of the class run once per transport listed here, at present the in-process one alone.
INSTANTIATE_TEST_SUITE_P(Transports, ClassementGedTest, testing::Values(TTransportOxaClient::EnProcessus),
                         kwetest::NomTransportServicesOxaClient());

// Without a client service the filing's dialogue is made through the dialogue factory: the
// configured service's link error (the dialogue base's message) instead of a bridge error, or,
// when none is configured, nothing filed and -1, and the program not started.
TEST(ClassementGedSansServiceClient, LeDialogueVientDeLaFabrique)
{
    QTemporaryDir registre;
    ASSERT_TRUE(registre.isValid());
    // Points the registry at a temporary directory before the parameters are initialised, so the
    // test neither reads nor changes the user's own settings.
    qputenv("KWE_REGISTRE", registre.filePath(QStringLiteral("hkcu")).toLocal8Bit());
    KWEParametre::Initialiser({});
    // Dialogue state outlives a test; it is cleared here so that earlier tests have no influence,
    // and again at the end for those that follow.
    oxa::ReinitialiserEtatDialogues();
    // With neither bridge nor COM module, only the service configured in the registry remains for
    // the factory to try.
    DefinirPontNET(nullptr);
    DefinirModuleOxaClientCOM(QString());
    BancDocumentsGed banc;
    banc.Scenario(QByteArray());
    const QString fichier = banc.Chemin(QStringLiteral("bilan.pdf"));
    kwetest::WriteFile(fichier, "%PDF bilan");
    kwetest::RepondeurBoites boites;
    const QString cle = QStringLiteral("Software\\MERIL-TASKA\\Global\\Repertoires");
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, QStringLiteral("GedorimServeur"), QStringLiteral("srv-ged"));
    // A server without a base does not count as a configured service: the result is -1, with no
    // exception and no message.
    EXPECT_EQ(banc.Ged.ArchiverDocumentsAuto(12, QStringLiteral("Factures"), {fichier}, tegNonAffecte, 0, true), -1);
    EXPECT_TRUE(banc.Journal().isEmpty()) << "the program is not started";
    // The base completes the configuration, so the same filing now tries to connect and fails with
    // an exception instead of returning -1.
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, QStringLiteral("GedorimBase"), QStringLiteral("GED"));
    try {
        banc.Ged.ArchiverDocumentsAuto(12, QStringLiteral("Factures"), {fichier}, tegNonAffecte, 0, true);
        ADD_FAILURE() << "no link error";
    } catch (const EGestion& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erreur lors de communication avec OxaClient, la liaison ne peut pas être établie !")))
            << e.Message().toStdString();
    }
    EXPECT_TRUE(boites.Messages.isEmpty());
    oxa::ReinitialiserEtatDialogues();
}

} // namespace ged
