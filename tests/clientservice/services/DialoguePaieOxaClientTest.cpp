// The payroll dialogues over the stand-in client service, in process and over loopback: lazy
// connection with the run's credentials, dossier selection with and without Optimise, the log
// lines of the service's answers, the parameters and models, the process-wide instances.
#include "clientservice/U_DialogueOxaClientPaie.h"
#include "common/D_BDDCommun.h"
#include "core/U_UtilsDivers.h"
#include "tests/clientservice/services/BancServicesOxaClient.h"

using kwetest::TTransportOxaClient;

namespace {

// Checks two payroll dialogues, TOxaClientKWEPaie and TOxaClientAncienHalvo, by their return
// values, the calls found in the service journal and the lines written to the log. SetUp fills the
// run's collaborator, dossier and service credentials, which the dialogues draw on when they
// connect or select a dossier without being given a code. Most tests use a local dialogue with its
// own connection state; the last one uses the shared instances, which TearDown frees so that no
// connection passes to the next test.
class DialoguePaieOxaClientTest : public kwetest::BancServicesOxaClientTest {
protected:
    void SetUp() override
    {
        kwetest::BancServicesOxaClientTest::SetUp();
        // The run: collaborator, service credential (stored form), server and base, dossier A12.
        DataModuleBDDCommun()->Collaborateur = QStringLiteral("JDUPONT");
        // The two codes differ on purpose: the dialogue must select by ADR_CODE, without its
        // surrounding blanks, and not by DOS_CODE.
        DataModuleBDDCommun()->EnregDossier().DOS_CODE = QStringLiteral("X1");
        DataModuleBDDCommun()->EnregDossier().ADR_CODE = QStringLiteral(" A12 ");
        // The password is handed over in its stored, encrypted form, while the service must
        // receive it in clear: the Connect arguments checked further down hold the plain constant.
        oxa::DefinirIdentifiantsOxaClient({CrypterMotDePasse(kwetest::KMotDePasseServicesOxa, 0xA7, false), QStringLiteral("srv"),
                                           QStringLiteral("OXA")});
    }
    void TearDown() override
    {
        // The instances go first, while the service they may be connected to is still in place;
        // the base TearDown comes last.
        oxa::TOxaClientKWEPaie::LibererInstance();
        oxa::TOxaClientAncienHalvo::LibererInstance();
        oxa::DefinirIdentifiantsOxaClient({});
        kwetest::BancServicesOxaClientTest::TearDown();
    }
};

TEST_P(DialoguePaieOxaClientTest, SelectionOptimiseeUnSeulAppelEtRefusVideLeCode)
{
    oxa::TOxaClientKWEPaie paie;
    Controle().ViderJournal();
    // Connected on first need, with server, base, user, password and an empty environment code.
    EXPECT_TRUE(paie.SelectionnerDossier(QStringLiteral("A12")));
    const auto connexions = Appels(QStringLiteral("Connect"));
    ASSERT_EQ(connexions.size(), 1u);
    EXPECT_EQ(connexions[0].Arguments,
              (TArgumentsNET{TValeurNET::Chaine(u"srv"_qs), TValeurNET::Chaine(u"OXA"_qs), TValeurNET::Chaine(u"JDUPONT"_qs),
                             TValeurNET::Chaine(kwetest::KMotDePasseServicesOxa), TValeurNET::Chaine(QString())}));
    EXPECT_TRUE(paie.SelectionnerDossier(QStringLiteral("A12")));
    // Still one call after two selections: with Optimise left at its default, a code that is
    // already selected is not sent again.
    EXPECT_EQ(Appels(QStringLiteral("SetCodeDossier")).size(), 1u);
    EXPECT_TRUE(paie.SelectionnerDossier(QStringLiteral("A12"), false));
    EXPECT_TRUE(paie.SelectionnerDossier(QStringLiteral("A12"), false));
    // With Optimise at false each selection is sent, even for the same code: 1 + 2 = 3.
    EXPECT_EQ(Appels(QStringLiteral("SetCodeDossier")).size(), 3u);
    EXPECT_EQ(paie.CodeAdresse(), QStringLiteral("A12"));

    // A refused code empties CodeAdresse and logs the line as an error.
    EXPECT_FALSE(paie.SelectionnerDossier(QStringLiteral("Z\"9")));
    EXPECT_EQ(paie.CodeAdresse(), QString());
    // The quote inside the code is doubled in the logged argument, Z"9 becoming "Z""9", while the
    // service's own text is copied as it came.
    EXPECT_TRUE(JournalTexte().contains(QStringLiteral("FIOxaKWEPaie.SetCodeDossier(\"Z\"\"9\") = Faux (Dossier inconnu./Aucun dossier de code \"Z\"9\".)")))
        << JournalTexte().toStdString();
    // The same code again after a refusal calls the service again.
    Controle().ViderJournal();
    // Called without a code, it takes the run's dossier. The refusal emptied CodeAdresse, so
    // nothing counts as selected any more and the call goes out.
    EXPECT_TRUE(paie.SelectionnerDossier());
    EXPECT_EQ(Appels(QStringLiteral("SetCodeDossier")).size(), 1u);
    EXPECT_TRUE(paie.CreerOuMajBasePaieSurPeriode(QStringLiteral("202401")));
    const auto bases = Appels(QStringLiteral("creeMajBaseKWEPaie"));
    ASSERT_EQ(bases.size(), 1u);
    EXPECT_EQ(bases[0].Arguments[0].Texte, QStringLiteral("202401"));
}

TEST_P(DialoguePaieOxaClientTest, ArbogedidSansConnexionAucunAppel)
{
    oxa::TOxaClientKWEPaie paie;
    Controle().ViderJournal();
    // Filled beforehand to show that a refusal clears the output parameter instead of leaving the
    // old value.
    QString arbo = QStringLiteral("ancien");
    // Unlike SelectionnerDossier, this call does not connect by itself: it returns false and logs
    // the reason.
    EXPECT_FALSE(paie.RecupererArbogedidCRMs(arbo));
    EXPECT_EQ(arbo, QString());
    EXPECT_TRUE(JournalTexte().contains(QStringLiteral("La classe TKWEPaieOxaClientBase doit être connectée pour pouvoir être utilisée")));
    for (const auto& a : Controle().Journal())
        EXPECT_NE(a.Operation, QStringLiteral("MethodCall")) << a.Membre.toStdString();
    // Connected without a dossier, then with one.
    ASSERT_TRUE(paie.Connecter());
    // Two preconditions apply in turn: a connection, then a dossier. Each has its own log line.
    EXPECT_FALSE(paie.RecupererArbogedidCRMs(arbo));
    EXPECT_TRUE(JournalTexte().contains(QStringLiteral("doit être rattachée à un code dossier pour pouvoir être utilisée")));
    ASSERT_TRUE(paie.SelectionnerDossier());
    EXPECT_TRUE(paie.RecupererArbogedidCRMs(arbo));
    EXPECT_EQ(arbo, QStringLiteral("77"));
}

TEST_P(DialoguePaieOxaClientTest, ParametresAbsentsLigneVideEnErreur)
{
    oxa::TOxaClientKWEPaie paie;
    // Missing parameters give a null pointer and no exception, so a caller has to test the result
    // before using it.
    EXPECT_EQ(paie.RecupererParametres(QStringLiteral("CABX")), nullptr);
    EXPECT_TRUE(JournalTexte().contains(QStringLiteral("FIOxaKWEPaie.RecupererParametres() = <vide> (Aucun paramètre de paie.")))
        << JournalTexte().toStdString();
    const auto p = paie.RecupererParametres(QStringLiteral("CAB1"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->AdresseServeurDossiers(), QStringLiteral("srv-dossiers"));
}

TEST_P(DialoguePaieOxaClientTest, ModelesParNiveauEtEntierALaBonnePlace)
{
    oxa::TOxaClientKWEPaie paie;
    ASSERT_TRUE(paie.SelectionnerDossier());
    const QString fichier = EcrireFichier(QStringLiteral("modele.docx"), QByteArrayLiteral("modele"));
    Controle().ViderJournal();
    paie.SauverModeleContrat(QStringLiteral("M1"), fichier, 33);
    paie.SauverModeleCabinet(5, QStringLiteral("M2"), fichier);
    const auto contrat = Appels(QStringLiteral("SauverModeleContrat"));
    ASSERT_EQ(contrat.size(), 1u);
    // The position of the integer differs by level: third when saving a contract model, second
    // when reading it back, first for a firm model. Distinct values, 33 and 5, reveal a swap.
    EXPECT_EQ(contrat[0].Arguments[2], TValeurNET::Entier32(33));
    // The caller does not pass this text; the dialogue adds it as the fourth argument.
    EXPECT_EQ(contrat[0].Arguments[3].Texte, QStringLiteral("DOSSIER"));
    EXPECT_EQ(Appels(QStringLiteral("SauverModeleCabinet"))[0].Arguments[0], TValeurNET::Entier32(5));
    EXPECT_EQ(paie.RecupererModeleContrat(QStringLiteral("M1"), 33).DocNom, QStringLiteral("modele.docx"));
    EXPECT_EQ(paie.RecupererModeleCabinet(5, QStringLiteral("M2")).DocNom, QStringLiteral("modele.docx"));
    EXPECT_EQ(Appels(QStringLiteral("RecupererModeleContrat"))[0].Arguments[1], TValeurNET::Entier32(33));
    // An unknown model gives an empty record, recognised by its empty DocNom.
    EXPECT_EQ(paie.RecupererModeleDossier(QStringLiteral("absent")).DocNom, QString());
}

TEST_P(DialoguePaieOxaClientTest, AncienProduitUtilisateurWebEtInstanceUnique)
{
    oxa::TOxaClientAncienHalvo* a = oxa::TOxaClientAncienHalvo::GetInstance();
    EXPECT_EQ(oxa::TOxaClientAncienHalvo::GetInstance(), a);
    EXPECT_TRUE(a->EstUtilisateurWeb(QStringLiteral("S01")));
    EXPECT_FALSE(a->EstUtilisateurWeb(QStringLiteral("S02")));
    // Asking about a web user was enough to connect and select the run's dossier.
    EXPECT_EQ(a->CodeAdresse(), QStringLiteral("A12"));
    oxa::TOxaClientAncienHalvo::LibererInstance();
    oxa::TOxaClientAncienHalvo::LibererInstance();   // nothing without instance
    oxa::TOxaClientAncienHalvo* b = oxa::TOxaClientAncienHalvo::GetInstance();
    // The new instance is judged by its state and not by its address, since an allocator may reuse
    // the freed block. The pointer a is invalid from the first LibererInstance on.
    EXPECT_FALSE(b->EstConnecte());
    EXPECT_EQ(b->CodeAdresse(), QString());

    oxa::TOxaClientKWEPaie* k = oxa::TOxaClientKWEPaie::GetInstance();
    EXPECT_EQ(oxa::TOxaClientKWEPaie::GetInstance(), k);
    oxa::TOxaClientKWEPaie::LibererInstance();
    EXPECT_FALSE(oxa::TOxaClientKWEPaie::GetInstance()->EstConnecte());
}

INSTANTIATE_TEST_SUITE_P(Transports, DialoguePaieOxaClientTest,
                         testing::Values(TTransportOxaClient::EnProcessus, TTransportOxaClient::Boucle),
                         kwetest::NomTransportServicesOxaClient());

}   // namespace
