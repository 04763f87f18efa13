/*
 * Runs a real HTTP or HTTPS server on a free local port, so that client tests can choose the
 * answer and inspect what was sent. Construction binds the port, starts the listening thread and
 * waits until it runs. The handler stores a request and copies the current answer under one mutex,
 * which also guards the calls made from the test. An answer must therefore be set before the
 * request it is meant for.
 */
#include "tests/core/WebPostServeurTest.h"

#include <httplib.h>

#include <gtest/gtest.h>
#include <QFile>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kwetest {

namespace {
bool MemeNom(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}
}   // namespace

std::string RequeteRecue::Entete(const std::string& nom) const
{
    // When a header is repeated, the first one received wins.
    for (const auto& [n, v] : Entetes)
        if (MemeNom(n, nom))
            return v;
    return std::string();
}

bool RequeteRecue::AEntete(const std::string& nom) const
{
    for (const auto& e : Entetes)
        if (MemeNom(e.first, nom))
            return true;
    return false;
}

std::vector<std::string> RequeteRecue::Param(const std::string& nom) const
{
    std::vector<std::string> valeurs;
    // Field names must match exactly, case included, unlike header names.
    for (const auto& [n, v] : Params)
        if (n == nom)
            valeurs.push_back(v);
    return valeurs;
}

struct ServeurWebPost::Etat {
    mutable std::mutex Verrou;
    ReponseVoulue Reponse;
    std::vector<RequeteRecue> Requetes;
    // Set when the server stops: an answer held back for its delay is let go at once, so that
    // stopping never waits for a delay that the client has already given up on.
    std::condition_variable Reveil;
    bool Arret = false;
};

ServeurWebPost::ServeurWebPost() : FServeur(std::make_unique<httplib::Server>())
{
    Demarrer();
}

ServeurWebPost::ServeurWebPost(const QString& certificat, const QString& cle)
    : FServeur(std::make_unique<httplib::SSLServer>(QFile::encodeName(certificat).constData(),
                                                    QFile::encodeName(cle).constData()))
{
    Demarrer();
}

ServeurWebPost::~ServeurWebPost()
{
    Arreter();
}

void ServeurWebPost::Demarrer()
{
    EXPECT_TRUE(FServeur->is_valid());
    FEtat = std::make_shared<Etat>();
    // The handler holds its own reference to the state and does not go through this object.
    auto etat = FEtat;
    auto traiter = [etat](const httplib::Request& req, httplib::Response& res) {
        RequeteRecue r;
        r.Methode = req.method;
        r.Chemin = req.path;
        r.Corps = req.body;
        for (const auto& e : req.headers)
            r.Entetes.push_back(e);
        for (const auto& p : req.params)
            r.Params.push_back(p);
        r.Multipart = req.is_multipart_form_data();
        for (const auto& [nom, f] : req.files)
            r.Fichiers.push_back({nom, f.filename, f.content});
        ReponseVoulue reponse;
        {
            std::unique_lock<std::mutex> garde(etat->Verrou);
            // Stored before the delay, so a request whose client gave up waiting is still visible
            // to the test.
            etat->Requetes.push_back(std::move(r));
            reponse = etat->Reponse;
            // The wait releases the mutex, so other requests and the test can go on meanwhile. The
            // condition also ends the wait at once if the stop came first.
            if (reponse.DelaiMs > 0)
                etat->Reveil.wait_for(garde, std::chrono::milliseconds(reponse.DelaiMs), [&] { return etat->Arret; });
        }
        res.status = reponse.Statut;
        for (const auto& [n, v] : reponse.Entetes)
            res.set_header(n.c_str(), v);
        if (!reponse.Corps.empty())
            res.set_content(reponse.Corps, reponse.Type.c_str());
    };
    FServeur->Get(".*", traiter);
    FServeur->Post(".*", traiter);
    FServeur->Put(".*", traiter);
    FServeur->Patch(".*", traiter);
    FServeur->Delete(".*", traiter);
    // Bound before the thread starts, so Adresse has its port as soon as the constructor returns.
    FPort = FServeur->bind_to_any_port("127.0.0.1");
    ASSERT_GT(FPort, 0);
    FFil = std::thread([this] { FServeur->listen_after_bind(); });
    // stop() is ignored until the loop runs: wait for it, so that Arreter always ends it.
    for (int i = 0; i < 5000 && !FServeur->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(FServeur->is_running());
}

void ServeurWebPost::Arreter()
{
    // Makes a second call harmless: a test may stop the server itself before the destructor does.
    if (FFil.joinable()) {
        {
            std::lock_guard<std::mutex> garde(FEtat->Verrou);
            // Set under the mutex, so a handler about to wait cannot miss the wake-up.
            FEtat->Arret = true;
        }
        FEtat->Reveil.notify_all();
        FServeur->stop();
        FFil.join();
    }
}

QString ServeurWebPost::Adresse() const
{
    return QStringLiteral("127.0.0.1:%1").arg(FPort);
}

void ServeurWebPost::Repondre(const ReponseVoulue& reponse)
{
    std::lock_guard<std::mutex> garde(FEtat->Verrou);
    FEtat->Reponse = reponse;
}

std::vector<RequeteRecue> ServeurWebPost::Requetes() const
{
    std::lock_guard<std::mutex> garde(FEtat->Verrou);
    return FEtat->Requetes;
}

RequeteRecue ServeurWebPost::Derniere() const
{
    // Works on a copy, so requests arriving meanwhile do not disturb it.
    const auto requetes = Requetes();
    if (requetes.empty()) {
        ADD_FAILURE() << "le serveur n'a rien reçu";
        return RequeteRecue();
    }
    return requetes.back();
}

}   // namespace kwetest
