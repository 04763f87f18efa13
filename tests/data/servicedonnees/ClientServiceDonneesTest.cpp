// The client of the remote data service against a loopback stand-in of the service (over HTTP
// and over HTTPS with a certificate made for the run): reads, queued writes and their order,
// the one-entry cache, blocks of at most 300, faults of the service (refused connection, 400,
// 500, cache error, slow answer, dropped reply) and what the caller sees of each.
#include "data/servicedonnees/U_KWEMoteurWebService_Client.h"

#include "core/U_KWELog.h"
#include "core/U_KWERegistre.h"
#include "core/U_WebPostService_ErreurServeur.h"
#include "tests/fixtures/PairServiceDonnees.h"
#include "tests/fixtures/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <thread>

using kwetest::PairServiceDonnees;
using kwetest::TPanne;
using kwetest::TPanneVoulue;

namespace {

// Sixteen characters, the one length the tests see SetCleEncryptage take: 15, 17 and none are
// refused by CleDeConnexionDe16Caracteres.
const QString KCleConnexion = QStringLiteral("A1B2C3D4-E5F6-47");
// The service's second key. The fixture gives it to the service alone; the client has to hold the
// same one by itself, or read another from the settings as CleIntegreeLueDansLesReglages does.
const QString KCleFixe = QStringLiteral("!Qv_Hastre_$8461");

// The retry dialog as a test drives it: each ShowModal gives the next planned answer.
struct DialogueFactice : IFormErreurServeur {
    // The counters and hooks are static because the client obtains its dialogs from a factory: a
    // test never holds the instance and plans or reads it through the class. Preparer puts them
    // back before each test.
    inline static int Affichages = 0;
    inline static std::vector<int> Reponses;
    inline static std::function<void()> SurAffichage;
    int FEssai = 1;
    // The hook runs first, so that a test sees the client's state as it stood when the dialog came
    // up. An empty plan answers 2 (try again); a planned answer is used once and removed, and 3 is
    // the user giving up.
    int ShowModal() override
    {
        ++Affichages;
        if (SurAffichage)
            SurAffichage();
        // Counted here, not by the client: the first display sees try 1, the fifth sees try 5, and
        // after it the count is 6, past MaxEssais.
        ++FEssai;
        const int r = Reponses.empty() ? 2 : Reponses.front();
        if (!Reponses.empty())
            Reponses.erase(Reponses.begin());
        return r;
    }
    // Puts back the try count of this dialog alone; Affichages and the planned answers go on
    // across exchanges.
    void Reinitialiser() override { FEssai = 1; }
    int NbEssai() const override { return FEssai; }
    int MaxEssais() const override { return 5; }
    // Ignored, so that the limit stays at 5, the number of displays that
    // EchelleDesDelaisJusquALaFermeture expects.
    void SetMaxEssais(int) override {}
};

// Base of the service tests: a loopback service, one client on it, and the client's message boxes
// and process exit replaced by lists that a test can read. A derived fixture or the test body
// calls Preparer first, then Client or Connecte.
class ServiceDonneesBase : public ::testing::Test {
protected:
    // Made once for a suite and shared by its tests. "local" names the loopback address the client
    // connects to; "autre" names another host, which is what the refused-certificate test needs.
    static void SetUpTestSuite()
    {
        Certificats = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(kwetest::CreerCertificat(Certificats->path(), "local", "IP:127.0.0.1,DNS:localhost"));
        ASSERT_TRUE(kwetest::CreerCertificat(Certificats->path(), "autre", "DNS:autre.example"));
    }
    static void TearDownTestSuite() { Certificats.reset(); }
    static QString Fichier(const QString& nom) { return Certificats->filePath(nom); }

    // Takes the transport as an argument because the derived fixtures get it from differently
    // shaped parameters, and the certificate test calls it with its own certificate. It has to run
    // before Client, which reads FPair and FHttps.
    void Preparer(bool https, const QString& certificat = "local")
    {
        // A proxy set in the environment could otherwise take the requests meant for the loopback
        // service.
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            qunsetenv(v);
        // Points the user and machine settings at this test's own temporary directory, so that a
        // setting written by one test does not reach the next one or the machine.
        qputenv("KWE_REGISTRE", FRegistre.filePath("utilisateur").toLocal8Bit());
        qputenv("KWE_REGISTRE_MACHINE", FRegistre.filePath("machine").toLocal8Bit());
        FHttps = https;
        FCertificat = certificat;
        // In milliseconds, short enough for the failure tests: 2 s for a normal try, then 4, 5 and
        // 6 s as the tries go on. The order matters, since EchelleDesDelaisJusquALaFermeture
        // expects these steps.
        TKWEClientServiceDonnees::Delais = {2000, 4000, 5000, 6000};
        TInterfaceServiceDonnees::AfficherErreur = [this](const QString& t) { FErreurs << t; };
        TInterfaceServiceDonnees::AfficherAvertissement = [this](const QString& t) { FAvertissements << t; };
        TInterfaceServiceDonnees::AfficherErreurFermeture = [this](const QString& t) { FFermetures << t; };
        // Records the exit code and returns, so the client's code carries on after asking for the
        // end of the process. The tests therefore expect an exception as well as the code.
        TInterfaceServiceDonnees::TerminerProcessus = [this](int code) { FCodesFin.push_back(code); };
        DialogueFactice::Affichages = 0;
        DialogueFactice::Reponses.clear();
        DialogueFactice::SurAffichage = nullptr;
        EnregistrerFormErreurServeur([] { return std::make_unique<DialogueFactice>(); });
        // Empty certificate paths make the service speak plain HTTP.
        FPair = std::make_unique<PairServiceDonnees>(KCleConnexion, KCleFixe,
                                                     https ? Fichier(certificat + ".crt") : QString(),
                                                     https ? Fichier(certificat + ".key") : QString());
        // The counter gives 1, 2, 3... in order of insertion, and the tests rely on it to name
        // rows and to check the order of writes.
        FPair->Executer("CREATE TABLE SALARIE (SAL_ID INTEGER PRIMARY KEY AUTOINCREMENT, SAL_NOM TEXT)");
    }
    void TearDown() override
    {
        // The client goes first, while the service and the hooks it may still call are there.
        FClient.reset();
        FPair.reset();
        // These hooks are static and capture the fixture: left in place, they would point to a
        // destroyed object in the next test.
        TInterfaceServiceDonnees::AfficherErreur = nullptr;
        TInterfaceServiceDonnees::AfficherAvertissement = nullptr;
        TInterfaceServiceDonnees::AfficherErreurFermeture = nullptr;
        TInterfaceServiceDonnees::TerminerProcessus = nullptr;
        TKWEClientServiceDonnees::Delais = {};
        EnregistrerFormErreurServeur({});
        qunsetenv("KWE_REGISTRE");
        qunsetenv("KWE_REGISTRE_MACHINE");
    }

    // Builds a client that is set up but not opened. It replaces the previous one, so a reference
    // from an earlier call is no longer valid.
    TKWEClientServiceDonnees& Client(const QString& url = QString())
    {
        FClient = std::make_unique<TKWEClientServiceDonnees>();
        FClient->SetUrl(url.isEmpty() ? FPair->Url() : url);
        FClient->SetNomBaseDeDonnees("D_PAIE2024");
        FClient->SetCleEncryptage(KCleConnexion);
        // The service's own certificate serves as the authority. It is "local" whatever
        // certificate the service shows; the test that uses another sets its own file afterwards.
        if (FHttps)
            FClient->SetFichierCA(Fichier("local.crt"));
        return *FClient;
    }
    TKWEClientServiceDonnees& Connecte()
    {
        TKWEClientServiceDonnees& c = Client();
        c.OuvrirConnexion();
        return c;
    }
    // Queues the write without waiting for the service, except inside a block, where the call that
    // fills a batch sends it and can throw.
    void Inserer(TKWEClientServiceDonnees& c, int n)
    {
        c.Ecrire("Insert", QStringLiteral("INSERT INTO SALARIE (SAL_NOM) VALUES ('S%1')").arg(n), "SALARIE", false);
    }
    // Counts the rows through the client. As a read, it first sends the writes still queued, so it
    // is also how the tests flush the queue and meet the error of a failed write.
    QString Compter(TKWEClientServiceDonnees& c)
    {
        // Without this, a count repeated with nothing queued in between would be answered from the
        // cache and would prove nothing about the service.
        c.ViderCache();
        const TReponseSelect r = c.Select("SELECT COUNT(*) FROM SALARIE", "SALARIE", false);
        return r.V.at(0).at(0);
    }

    static std::unique_ptr<QTemporaryDir> Certificats;
    QTemporaryDir FRegistre;
    bool FHttps = false;
    QString FCertificat;
    std::unique_ptr<PairServiceDonnees> FPair;
    std::unique_ptr<TKWEClientServiceDonnees> FClient;
    QStringList FErreurs, FAvertissements, FFermetures;
    std::vector<int> FCodesFin;
};

std::unique_ptr<QTemporaryDir> ServiceDonneesBase::Certificats;

// Runs each of its tests twice, over HTTP (false) and over HTTPS (true).
class ServiceDonnees : public ServiceDonneesBase, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { Preparer(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Transport, ServiceDonnees, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "HTTPS" : "HTTP"; });

TEST_P(ServiceDonnees, OuvrirLireEtEcrireDansLOrdre)
{
    FPair->DefinirMessageOuverture("Une mise à jour du serveur est prévue ce soir");
    TKWEClientServiceDonnees& c = Connecte();
    EXPECT_TRUE(c.BaseMySQL());
    EXPECT_EQ(FAvertissements, QStringList{"Une mise à jour du serveur est prévue ce soir"});
    // A read over several tables names none.
    c.Select("SELECT S.SAL_ID FROM SALARIE S, SALARIE T", "SALARIE,SALARIE", false);
    EXPECT_TRUE(FPair->Requetes().back().Corps.contains(R"("Tb":"")"));
    // Queued writes, then a read that sees them.
    c.Ecrire("Insert", "INSERT INTO SALARIE (SAL_NOM) VALUES ('O''Brien')", "SALARIE", false);
    c.Ecrire("Insert", "INSERT INTO SALARIE (SAL_NOM) VALUES ('C:\\Paie\\')", "SALARIE", false);
    c.Ecrire("Update", "UPDATE SALARIE SET SAL_NOM = 'Hélène' WHERE SAL_ID = 2", "SALARIE", false);
    const TReponseSelect r = c.Select("SELECT SAL_ID, SAL_NOM FROM SALARIE ORDER BY SAL_ID", "SALARIE", true);
    ASSERT_EQ(r.NbLignes(), 2);
    EXPECT_EQ(r.V[0], (QStringList{"1", "O'Brien"}));
    EXPECT_EQ(r.V[1], (QStringList{"2", "Hélène"}));
    EXPECT_TRUE(r.AvecP);
    // The result is the number of rows changed: both rows here, and one below where SAL_ID is
    // given.
    EXPECT_EQ(c.Executer("UPDATE SALARIE SET SAL_NOM = 'X'"), 2);
    QStringList liste;
    EXPECT_EQ(c.Executer("UPDATE SALARIE SET SAL_NOM = SAL_NOM || '!' WHERE SAL_ID = 1", liste), 1);
    // Returns the counter of the new row: rows 1 and 2 exist, so 3.
    EXPECT_EQ(c.InsererAvecCompteur("INSERT INTO SALARIE (SAL_NOM) VALUES ('file')", "SALARIE", "SAL_ID"), 3);
    // A counter insert posted at once does not overtake the writes queued before it.
    c.Ecrire("Update", "UPDATE SALARIE SET SAL_NOM = 'avant' WHERE SAL_ID = 3", "SALARIE", false);
    EXPECT_EQ(c.InsererAvecCompteurDirect("INSERT INTO SALARIE (SAL_NOM) VALUES ('direct')", "SALARIE", "SAL_ID"), 4);
    // Found once: the direct insert is neither lost nor sent again with the queue.
    EXPECT_EQ(FPair->Instructions().filter("INSERT INTO SALARIE (SAL_NOM) VALUES ('direct')").size(), 1);
    EXPECT_LT(FPair->Instructions().indexOf("UPDATE SALARIE SET SAL_NOM = 'avant' WHERE SAL_ID = 3"),
              FPair->Instructions().indexOf("INSERT INTO SALARIE (SAL_NOM) VALUES ('direct')"));
    c.EnvoyerRequete("DELETE FROM SALARIE WHERE SAL_ID = 4");
    EXPECT_EQ(Compter(c), "3");
    EXPECT_TRUE(c.BaseDeDonneesExiste("D_PAIE2024"));
    EXPECT_FALSE(c.BaseDeDonneesExiste("D_PAIE2023"));
    EXPECT_EQ(c.RecupererTempsTransmission("SELECT 1").TpsServeurVersService, 7);
    // The service received the statements in the order they were given.
    const QStringList instructions = FPair->Instructions();
    // The + 1 demands that the read come right after the last queued write, with no other
    // statement between them.
    EXPECT_EQ(instructions.indexOf("UPDATE SALARIE SET SAL_NOM = 'Hélène' WHERE SAL_ID = 2") + 1,
              instructions.indexOf("SELECT SAL_ID, SAL_NOM FROM SALARIE ORDER BY SAL_ID"));
    c.FermerConnexionService();
    EXPECT_EQ(FPair->Nombre("FermerConnexion"), 1);
    EXPECT_TRUE(FErreurs.isEmpty());
}

TEST_P(ServiceDonnees, CacheDUneSeuleLecture)
{
    TKWEClientServiceDonnees& c = Connecte();
    const QString lecture = "SELECT SAL_NOM FROM SALARIE";
    c.Select(lecture, "SALARIE", false);
    c.Select(lecture, "SALARIE", false);
    EXPECT_EQ(FPair->Nombre("Select"), 1) << "the same read twice is answered from the cache";
    // The insert is still in the queue when the same read is asked again. Answering from the cache
    // would give 0 rows; the read sends the insert first and finds 1.
    Inserer(c, 1);
    EXPECT_EQ(c.Select(lecture, "SALARIE", false).NbLignes(), 1);
    EXPECT_EQ(FPair->Nombre("Select"), 2) << "a queued write in between defeats the cache";
    c.ViderCache();
    c.Select(lecture, "SALARIE", false);
    EXPECT_EQ(FPair->Nombre("Select"), 3);
}

// Inside a block, writes gather until 300 are queued and then leave as one batch; the end of the
// block sends the rest. With 301 writes, the 300th call sends the first batch and one request is
// left for FinBlocTransactionnel.
TEST_P(ServiceDonnees, BlocDe301RequetesEnDeuxEnvois)
{
    TKWEClientServiceDonnees& c = Connecte();
    c.DebutBlocTransactionnel();
    for (int i = 0; i < 301; ++i)
        Inserer(c, i);
    EXPECT_EQ(FPair->TaillesBlocs(), std::vector<int>{300}) << "300 queued requests go at once";
    // A counter insert is refused while a block is open and leaves nothing in the queue: the last
    // batch still holds 1 request and the table 301 rows.
    EXPECT_THROW(c.InsererAvecCompteur("INSERT INTO SALARIE (SAL_NOM) VALUES ('x')", "SALARIE", "SAL_ID"),
                 TKWEDALException);
    c.FinBlocTransactionnel();
    EXPECT_EQ(FPair->TaillesBlocs(), (std::vector<int>{300, 1}));
    // Writes of a block travel under the BlocTransactionnel action, so none is counted as a single
    // Insert.
    EXPECT_EQ(FPair->Nombre("Insert"), 0);
    EXPECT_EQ(Compter(c), "301");
    // The block is already closed: ending it twice is an error, not a silent no-op.
    EXPECT_THROW(c.FinBlocTransactionnel(), TKWEDALException);
}

// One way for a queued write to fail. A server error or a lost reply leaves the write in the queue
// to be sent again; a refusal (400) drops it.
struct CasEcritureEchouee {
    const char* nom;
    TPanne panne;
    bool gardee;   // the write stays queued and is sent once the service is back
};
KWE_CAS_NOMME(CasEcritureEchouee, nom)

class EcritureEnFileEchouee : public ServiceDonneesBase,
                              public ::testing::WithParamInterface<std::tuple<bool, CasEcritureEchouee>> {
protected:
    void SetUp() override { Preparer(std::get<0>(GetParam())); }
};

// A queued write fails after Ecrire has returned, so its error comes out of the next call that
// empties the queue, here the read in Compter.
TEST_P(EcritureEnFileEchouee, RapporteeALAppelant)
{
    const CasEcritureEchouee& cas = std::get<1>(GetParam());
    TKWEClientServiceDonnees& c = Connecte();
    Inserer(c, 1);
    // The fields are the action, the fault, how many calls to let through first, how many times to
    // fail (-1 until SupprimerPannes) and a delay in milliseconds.
    FPair->Planifier({"Update", cas.panne, 0, -1, 0});
    c.Ecrire("Update", "UPDATE SALARIE SET SAL_NOM = 'modifié'", "SALARIE", false);
    try {
        Compter(c);
        FAIL() << "the failed update must reach the caller";
    } catch (const TKWEDALException& e) {
        EXPECT_TRUE(e.Message().startsWith("Le serveur à renvoyé une erreur: \r\n\"")) << e.Message().toStdString();
    }
    // The first insert has already gone through, so what can remain is the update alone.
    EXPECT_EQ(c.NbRequetesEnAttente(), cas.gardee ? 1 : 0);
    FPair->SupprimerPannes();
    EXPECT_EQ(Compter(c), "1");
    // Read from the service's base, past the client: a kept update has been applied by the count
    // just above, a dropped one has left the name as inserted.
    EXPECT_EQ(FPair->Lire("SELECT SAL_NOM FROM SALARIE").value(0), cas.gardee ? "modifié" : "S1");
    EXPECT_EQ(c.NbRequetesEnAttente(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pannes, EcritureEnFileEchouee,
    ::testing::Combine(::testing::Values(false, true),
                       ::testing::Values(CasEcritureEchouee{"erreur_500_gardee", TPanne::Statut500, true},
                                         CasEcritureEchouee{"reponse_coupee_gardee", TPanne::Coupure, true},
                                         CasEcritureEchouee{"refus_400_abandonnee", TPanne::Statut400, false})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) ? "HTTPS_" : "HTTP_") + std::get<1>(info.param).nom;
    });

TEST_P(ServiceDonnees, CompteurDerriereUneEcritureQuiEchoue)
{
    TKWEClientServiceDonnees& c = Connecte();
    Inserer(c, 1);
    FPair->Planifier({"Update", TPanne::Statut500, 0, -1, 0});
    c.Ecrire("Update", "UPDATE SALARIE SET SAL_NOM = 'modifié'", "SALARIE", false);
    // The insertion queued behind it is withdrawn with the error instead of being waited for.
    EXPECT_THROW(c.InsererAvecCompteur("INSERT INTO SALARIE (SAL_NOM) VALUES ('x')", "SALARIE", "SAL_ID"),
                 TKWEDALException);
    // The one request left is the failed update. If the insertion had stayed too, it would go out
    // with the next read although its caller was told it failed, and the count below would be 2.
    EXPECT_EQ(c.NbRequetesEnAttente(), 1);
    FPair->SupprimerPannes();
    EXPECT_EQ(Compter(c), "1");
    EXPECT_EQ(FPair->Lire("SELECT SAL_NOM FROM SALARIE").value(0), "modifié");
}

TEST_P(ServiceDonnees, RequeteDirecteEnEchecRapportee)
{
    TKWEClientServiceDonnees& c = Connecte();
    Inserer(c, 1);
    // On the main thread a failed statement goes through the retry dialog.
    FPair->Planifier({"Requete", TPanne::Statut500, 0, 1, 0});
    // One failure is enough to bring up the dialog here; its default answer tries again, and the
    // fault is used up by then.
    c.EnvoyerRequete("UPDATE SALARIE SET SAL_NOM = 'a'");
    EXPECT_EQ(DialogueFactice::Affichages, 1);
    EXPECT_EQ(FPair->Lire("SELECT SAL_NOM FROM SALARIE").value(0), "a");
    // On a large volume its answer is not waited for, but a failure that is not a time-out
    // still reaches the caller.
    c.SetVolumeImportantActif(true);
    FPair->Planifier({"Requete", TPanne::Statut500, 0, 1, 0});
    EXPECT_THROW(c.EnvoyerRequete("DELETE FROM SALARIE"), TKWEDALException);
    c.SetVolumeImportantActif(false);
    // The row is still there: the failed DELETE was reported and not sent again.
    EXPECT_EQ(Compter(c), "1");
}

TEST_P(ServiceDonnees, PremiereConnexionEchoueeFermeLApplication)
{
    // Read before the service stops, so that the client aims at the port that has just been
    // closed.
    const int port = FPair->Port();
    FPair->Arreter();   // nothing listens there any more: the connection is refused
    TKWEClientServiceDonnees& c =
        Client(QStringLiteral("%1://127.0.0.1:%2/app").arg(GetParam() ? "https" : "http").arg(port));
    // With the end of the process replaced by a hook, the exception is what stops the caller.
    EXPECT_THROW(c.OuvrirConnexion(), TKWEDALException);
    EXPECT_EQ(FCodesFin, std::vector<int>{1});
    ASSERT_EQ(FErreurs.size(), 1);
    EXPECT_TRUE(FErreurs[0].startsWith("Impossible d'effectuer la connexion au serveur !\r\n"));
    EXPECT_TRUE(FErreurs[0].endsWith("\r\n\r\nL'application va se fermer !"));
    EXPECT_FALSE(c.Connecte());
}

// The first connection of a worker thread's own client (the balance worker's copy, a run's) that
// fails: the failure reaches that thread in words; no box is shown and the application goes on.
TEST_P(ServiceDonnees, PremiereConnexionEchoueeDUnFilDeTravailNeFermePasLApplication)
{
    const int port = FPair->Port();
    FPair->Arreter();
    const QString url = QStringLiteral("%1://127.0.0.1:%2/app").arg(GetParam() ? "https" : "http").arg(port);
    QString erreur;
    // Starts as true so that the last check passes only if the thread has run to its end and
    // stored the client's state.
    bool connecte = true;
    std::thread fil([&] {
        TKWEClientServiceDonnees c;
        c.SetUrl(url);
        c.SetNomBaseDeDonnees("D_PAIE2024");
        c.SetCleEncryptage(KCleConnexion);
        if (GetParam())
            c.SetFichierCA(Fichier("local.crt"));
        try {
            c.OuvrirConnexion();
        } catch (const std::exception& e) {
            erreur = QString::fromUtf8(e.what());
        }
        connecte = c.Connecte();
    });
    // The thread writes to locals of this test: they may be read only once it has ended.
    fil.join();
    EXPECT_TRUE(erreur.startsWith("Impossible d'effectuer la connexion au serveur !\r\n")) << erreur.toStdString();
    EXPECT_TRUE(FCodesFin.empty());
    EXPECT_TRUE(FErreurs.isEmpty()) << FErreurs.join('|').toStdString();
    EXPECT_FALSE(connecte);
}

TEST_P(ServiceDonnees, Statut400SansDialogue)
{
    TKWEClientServiceDonnees& c = Connecte();
    c.Select("SELECT 1", "", false);   // the silent retry after opening is used up
    FPair->Planifier({"Select", TPanne::Statut400, 0, 1, 0});
    try {
        c.Select("SELECT SAL_NOM FROM SALARIE", "SALARIE", false);
        FAIL() << "a refused read raises";
    } catch (const TKWEDALException& e) {
        EXPECT_TRUE(e.Message().contains("Requête refusée par le service")) << e.Message().toStdString();
    }
    EXPECT_EQ(DialogueFactice::Affichages, 0);
    // The read made after opening and the refused one. The fault is planned for one call, so a
    // second try would have succeeded and made this 3.
    EXPECT_EQ(FPair->Nombre("Select"), 2);
    EXPECT_TRUE(FCodesFin.empty());
}

// Writes 300 to 599 fill the second batch. Its loss is reported by the call that queues write 599,
// but the requests stay queued and go again, so the service reads 300, 300 and then the last 50.
TEST_P(ServiceDonnees, CoupureEnPleinBlocRienNEstPerdu)
{
    TKWEClientServiceDonnees& c = Connecte();
    // The second batch (requests 301 to 600) is dropped before the service reads it.
    FPair->Planifier({"BlocTransactionnel", TPanne::Coupure, 1, 1, 0});
    c.DebutBlocTransactionnel();
    int echecs = 0;
    for (int i = 0; i < 650; ++i) {
        try {
            Inserer(c, i);
        } catch (const TKWEDALException&) {
            ++echecs;
        }
    }
    EXPECT_EQ(echecs, 1) << "the write that filled the dropped batch reports it";
    c.FinBlocTransactionnel();
    EXPECT_EQ(FPair->TaillesBlocs(), (std::vector<int>{300, 300, 50}));
    EXPECT_EQ(Compter(c), "650");
    const QStringList noms = FPair->Lire("SELECT SAL_NOM FROM SALARIE ORDER BY SAL_ID");
    // Row 301 holding S300 and row 650 holding S649 show that the batch sent again kept its place,
    // with nothing doubled or skipped.
    EXPECT_EQ(noms.value(300), "S300");
    EXPECT_EQ(noms.value(649), "S649");
}

TEST_P(ServiceDonnees, CoupureDuDernierEnvoiDuBloc)
{
    TKWEClientServiceDonnees& c = Connecte();
    // Lets the first batch through and cuts the next one, which is the only batch of the second
    // block.
    FPair->Planifier({"BlocTransactionnel", TPanne::Coupure, 1, 1, 0});
    c.DebutBlocTransactionnel();
    for (int i = 0; i < 120; ++i)
        Inserer(c, i);
    Inserer(c, 1000);
    c.FinBlocTransactionnel();   // first batch: 121 rows, accepted
    c.DebutBlocTransactionnel();
    for (int i = 0; i < 50; ++i)
        Inserer(c, i);
    EXPECT_THROW(c.FinBlocTransactionnel(), TKWEDALException);
    // The failed end still closes the block, yet its 50 writes remain queued. A caller must not
    // end it again; the next exchange sends them.
    EXPECT_FALSE(c.BlocTransactionnelActif());
    EXPECT_EQ(c.NbRequetesEnAttente(), 50);
    // The next read sends the kept batch again, as one batch, first.
    EXPECT_EQ(Compter(c), "171");
    EXPECT_EQ(FPair->TaillesBlocs(), (std::vector<int>{121, 50}));
    EXPECT_EQ(FPair->Nombre("Insert"), 0);
}

TEST_P(ServiceDonnees, ReponseLenteRetenteeEnSilence)
{
    TKWEClientServiceDonnees& c = Connecte();
    c.Select("SELECT 1", "", false);
    // Longer than the normal time-out (1 s); the silent retry, on a longer one, is answered.
    TKWEClientServiceDonnees::Delais.Normal = 1000;
    // The client was opened with the 2 s time-out, so the new normal value has to be set on it
    // too.
    c.FixerTimeOutMs(1000);
    // The 2.5 s answer exceeds the 1 s time-out and would fit in the 4 s of the retry.
    FPair->Planifier({"Select", TPanne::Lenteur, 0, 1, 2500});
    EXPECT_EQ(c.Select("SELECT COUNT(*) FROM SALARIE", "SALARIE", false).V.at(0).at(0), "0");
    // The read after opening, the slow one and its retry.
    EXPECT_EQ(FPair->Nombre("Select"), 3);
    EXPECT_EQ(DialogueFactice::Affichages, 0);
    // The longer time-out stays in force on the client after the retry has succeeded.
    EXPECT_EQ(c.TempsTimeOut(), 4000);
}

TEST_P(ServiceDonnees, ErreurServeurDialogueReessayerPuisAbandonner)
{
    TKWEClientServiceDonnees& c = Connecte();
    c.Select("SELECT 1", "", false);
    // Two failures: a silent retry on a longer time-out, then the dialog, whose retry succeeds.
    FPair->Planifier({"Select", TPanne::Statut500, 0, 2, 0});
    DialogueFactice::Reponses = {2};
    int attentes = 0;
    // The client runs its further tries through this hook. It must call f, or the request would
    // not be sent, and it is cleared below because it refers to a local variable that TearDown
    // does not know of.
    TInterfaceServiceDonnees::ExecuterSousAttente = [&](const std::function<void()>& f) {
        ++attentes;
        f();
    };
    EXPECT_EQ(c.Select("SELECT COUNT(*) FROM SALARIE", "SALARIE", false).NbLignes(), 1);
    TInterfaceServiceDonnees::ExecuterSousAttente = nullptr;
    EXPECT_EQ(DialogueFactice::Affichages, 1);
    EXPECT_EQ(attentes, 2) << "the tries after the first run under the waiting window";
    // The user gives up: the application ends with 1.
    FPair->Planifier({"Select", TPanne::Statut500, 0, -1, 0});
    // The fault now lasts: the silent retry fails as well, the dialog comes up and answer 3 ends
    // the application without another try.
    DialogueFactice::Reponses = {3};
    EXPECT_THROW(c.Select("SELECT SAL_ID FROM SALARIE", "SALARIE", false), TKWEDALException);
    EXPECT_EQ(FCodesFin, std::vector<int>{1});
}

TEST_P(ServiceDonnees, EchelleDesDelaisJusquALaFermeture)
{
    TKWEClientServiceDonnees& c = Connecte();
    c.Select("SELECT 1", "", false);
    FPair->Planifier({"Select", TPanne::Statut500, 0, -1, 0});
    // Off the main thread there is no dialog: the failure is raised at once.
    std::thread autre([&] { EXPECT_THROW(c.Select("SELECT 2", "", false), TKWEDALException); });
    autre.join();
    EXPECT_EQ(DialogueFactice::Affichages, 0);
    // On the main thread: a silent retry at 4 s, the dialog at 4 s twice, at 5 s from the third
    // try, at 6 s for the last one, then the application closes once the tries are exhausted.
    std::vector<int> delais;
    // Notes the time-out in force at each display. No answer is planned, so each display answers 2
    // and the client goes on until the tries run out.
    DialogueFactice::SurAffichage = [&] { delais.push_back(c.TempsTimeOut()); };
    EXPECT_THROW(c.Select("SELECT 3", "", false), TKWEDALException);
    // Displays 1 and 2 see 4 s, 3 and 4 see 5 s, and the fifth, the last one allowed, sees 6 s.
    EXPECT_EQ(delais, (std::vector<int>{4000, 4000, 5000, 5000, 6000}));
    EXPECT_EQ(FFermetures.size(), 1);
    // A single code: the failure on the other thread did not ask for the application to end.
    EXPECT_EQ(FCodesFin, std::vector<int>{1});
}

TEST_P(ServiceDonnees, ErreurCacheRouvreLaConnexionEtRepete)
{
    TKWEClientServiceDonnees& c = Connecte();
    FPair->Planifier({"Select", TPanne::ErreurCache, 0, 1, 0});
    EXPECT_EQ(c.Select("SELECT COUNT(*) FROM SALARIE", "SALARIE", false).NbLignes(), 1);
    // Once by Connecte and once after the cache error, before the read is repeated; the caller
    // sees just the answer.
    EXPECT_EQ(FPair->Nombre("OuvrirConnexion"), 2);
    EXPECT_TRUE(FCodesFin.empty());
    // A second cache error in the same exchange ends the application.
    FPair->Planifier({"Select", TPanne::ErreurCache, 0, 2, 0});
    EXPECT_THROW(c.Select("SELECT SAL_ID FROM SALARIE", "SALARIE", false), TKWEDALException);
    EXPECT_EQ(FFermetures.size(), 1);
    EXPECT_EQ(FCodesFin, std::vector<int>{1});
}

TEST_P(ServiceDonnees, SynchronisationDesFichiersDuDossier)
{
    TKWEClientServiceDonnees& c = Connecte();
    FPair->DeposerFichier("plan.pdf", "contenu é");
    QString absents;
    // The service holds plan.pdf and the caller does not, so it is to be fetched; local.txt is
    // known to the caller and not to the service, so it comes back in absents. Both lists end each
    // name with a semicolon.
    const QString aRecuperer = c.ObtenirFichiersModifies(
        "C:\\Dossiers\\D0001\\", {"C:\\Dossiers\\D0001\\local.txt=123"}, {"C:\\Dossiers\\D0001\\local.txt=10"},
        "pdf;txt", absents);
    EXPECT_EQ(aRecuperer, "plan.pdf;");
    EXPECT_EQ(absents, "local.txt;");
    EXPECT_EQ(c.RecevoirFichier("plan.pdf"), "contenu é");
    // A file the service does not have gives an empty content and a warning with the bare file
    // name, not an exception.
    EXPECT_EQ(c.RecevoirFichier("C:\\Dossiers\\D0001\\absent.pdf"), "");
    EXPECT_EQ(FAvertissements, QStringList{"Fichier \"absent.pdf\" n'a pas pu être synchronisé !"});
    // Each ü takes two bytes in UTF-8, so the text is longer in bytes than in characters; a length
    // taken in characters would cut it.
    const QString note = QString(200, QChar(u'ü')) + "\r\nfin";
    // The names in the second argument are removed from the service: plan.pdf is gone afterwards
    // and note.txt is the one file left.
    c.EnvoyerFichiers("C:\\Dossiers\\D0001", "plan.pdf;", "note.txt", note);
    const auto fichiers = FPair->Fichiers();
    ASSERT_EQ(fichiers.size(), 1u);
    EXPECT_EQ(fichiers.begin()->first, "note.txt");
    EXPECT_EQ(fichiers.begin()->second, note);
}

TEST_P(ServiceDonnees, ActionAbsenteDuService)
{
    TKWEClientServiceDonnees& c = Connecte();
    // The service answers as if it did not know the action, which must reach the caller as a
    // readable message.
    FPair->Planifier({"RecupererTempsTransmission", TPanne::Absente, 0, 1, 0});
    try {
        c.RecupererTempsTransmission("SELECT 1");
        FAIL();
    } catch (const TKWEDALException& e) {
        EXPECT_TRUE(e.Message().startsWith("Fonctionnalité non disponible !"));
        EXPECT_TRUE(e.Message().endsWith("Si le problème persiste, contactez votre cabinet comptable."));
    }
}

TEST_P(ServiceDonnees, ClesJamaisDansLeJournalEtEcrituresNonEnvoyeesSignalees)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(KWELog::CreerFichierLog(dossier.path(), "service.rpt"));
    KWELog::Activer();
    {
        TKWEClientServiceDonnees& c = Connecte();
        Inserer(c, 1);
        EXPECT_EQ(Compter(c), "1");
        c.DebutBlocTransactionnel();
        Inserer(c, 2);   // a block never ended
        // Destroying the client with a block still open sends nothing: the write is given up and
        // the log says so. The reference c must not be used after this.
        FClient.reset();
    }
    KWELog::Desactiver();
    const QString journal = QString::fromUtf8(kwetest::ReadFile(dossier.filePath("service.rpt")));
    EXPECT_TRUE(journal.contains("KWEMoteurWebService.ExecuterSelect"));
    EXPECT_TRUE(journal.contains("D_PAIE2024 - Transaction non envoy")) << journal.right(400).toStdString();
    for (const QString& secret : {KCleConnexion, KCleFixe})
        EXPECT_FALSE(journal.contains(secret)) << secret.toStdString();
    // Asked of the service's base directly, as there is no client any more: the row of the
    // unfinished block was not written.
    EXPECT_EQ(FPair->Lire("SELECT COUNT(*) FROM SALARIE").value(0), "1");
}

TEST_P(ServiceDonnees, CleIntegreeLueDansLesReglages)
{
    // The service of this firm uses another first key: the setting gives it.
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, "Software\\MERIL-TASKA\\Global", "CleServiceDonnees", "Cle-Cabinet-0042");
    // Replaces the service that Preparer started with the usual key. The new one has a base of its
    // own, so the table is created again, and Client takes its address from the new FPair.
    FPair = std::make_unique<PairServiceDonnees>(KCleConnexion, "Cle-Cabinet-0042",
                                                 GetParam() ? Fichier("local.crt") : QString(),
                                                 GetParam() ? Fichier("local.key") : QString());
    FPair->Executer("CREATE TABLE SALARIE (SAL_ID INTEGER PRIMARY KEY AUTOINCREMENT, SAL_NOM TEXT)");
    TKWEClientServiceDonnees& c = Connecte();
    EXPECT_EQ(Compter(c), "0");
    // The service can read what the client encrypts, so both sides hold the same keys.
    EXPECT_EQ(FPair->Dechiffrer(c.Encrypter("D_PAIE2024")), "D_PAIE2024");
}

TEST_P(ServiceDonnees, CleDeConnexionDe16Caracteres)
{
    TKWEClientServiceDonnees c;
    // A refused key leaves the client without one, which the refused opening below relies on.
    for (const QString& cle : {QString(15, 'x'), QString(17, 'x'), QString()})
        EXPECT_THROW(c.SetCleEncryptage(cle), TKWEDALException);
    c.SetUrl(FPair->Url());
    c.SetNomBaseDeDonnees("D_PAIE2024");
    EXPECT_THROW(c.OuvrirConnexion(), TKWEDALException) << "no connection without the connection key";
    // The refusal comes from the client itself: no request reached the service.
    EXPECT_EQ(FPair->Nombre("OuvrirConnexion"), 0);
}

// HTTPS only: the certificate must be trusted and made for the host.
class ServiceDonneesCertificat : public ServiceDonneesBase {};

TEST_F(ServiceDonneesCertificat, CertificatDUnAutreHoteRefuse)
{
    Preparer(true, "autre");
    TKWEClientServiceDonnees& c = Client();
    // The certificate is accepted as an authority, so the host name is the one thing wrong: it is
    // made for autre.example and the client connects to 127.0.0.1.
    c.SetFichierCA(Fichier("autre.crt"));
    EXPECT_THROW(c.OuvrirConnexion(), TKWEDALException);
    // A refused certificate ends like any other failed first connection, and no opening request
    // was received.
    EXPECT_EQ(FCodesFin, std::vector<int>{1});
    EXPECT_EQ(FPair->Nombre("OuvrirConnexion"), 0);
}

}   // namespace
