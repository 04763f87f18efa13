// Benchmark of the client-service bridge: a counted list of 2,000 dossiers read with five
// properties per item (count, then for each position the item, five property reads and the
// release: 14,001 calls) on the stand-in service, in process and over loopback (the service's
// server on a thread of this process, the bridge's HTTP client), beside as many bare keep-alive
// HTTP round trips (libcurl posting to an empty handler of the same server library) as the lower
// bound of the loopback. The same list is read again through the proxies (KWEConnexion, Dossier),
// as the program reads it. Wall-clock figures (loopback work spans two threads); never fails on a time.
#include "clientservice/NET_KWEOxaClientCOM.h"
#include "core/U_KWEDemarrage.h"
#include "platform/oxaclient/ServeurOxaClient.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <curl/curl.h>
#include <httplib.h>
#include <thread>

namespace {

constexpr int KDossiersBench = 2000;
const char* const KProprietesBench[] = {"code", "nom", "adrid", "codeCompta", "SIRET"};

double MsDepuisBench(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

QJsonObject DonneesBench()
{
    QJsonArray dossiers, autorisations;
    for (int i = 0; i < KDossiersBench; ++i) {
        const QString code = QStringLiteral("D%1").arg(i, 5, 10, QLatin1Char('0'));
        dossiers.append(QJsonObject{{QStringLiteral("code"), code},
                                    {QStringLiteral("adrid"), 1000 + i},
                                    {QStringLiteral("societe"), QStringLiteral("CAB")},
                                    {QStringLiteral("siret"), QStringLiteral("123456789%1").arg(i, 5, 10, QLatin1Char('0'))},
                                    {QStringLiteral("production"), QJsonObject{{QStringLiteral("1"), QStringLiteral("C") + code}}},
                                    {QStringLiteral("valeurs"), QJsonObject{{QStringLiteral("nom"), QStringLiteral("Dossier ") + code}}}});
        autorisations.append(QJsonObject{{QStringLiteral("collaborateur"), QStringLiteral("U")}, {QStringLiteral("dossier"), code}});
    }
    return QJsonObject{{QStringLiteral("societes"), QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("CAB")}}}},
                       {QStringLiteral("collaborateurs"),
                        QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("U")}, {QStringLiteral("motDePasse"), QStringLiteral("p")}}}},
                       {QStringLiteral("dossiers"), dossiers},
                       {QStringLiteral("autorisations"), autorisations}};
}

// The list read as the dialogue layer reads it; gives the number of calls.
int LireListeBench(IPontNET& p)
{
    const THandleNET c = p.ObjectCreate(QStringLiteral("KWEOxaClientCOM.Connexion.KWEConnexion"), {}, 0);
    p.MethodCall(c, QStringLiteral("Connect"),
                 {TValeurNET::Chaine(QStringLiteral("U")), TValeurNET::Chaine(QStringLiteral("p")), TValeurNET::Chaine(QString()),
                  TValeurNET::Chaine(QString())},
                 0);
    const auto debut = std::chrono::steady_clock::now();
    int appels = 1;
    const qint64 n = p.MethodCall(c, QStringLiteral("getNbDossiersAutorises"), {}, 0).Entier;
    for (qint64 i = 0; i < n; ++i) {
        const THandleNET d = p.MethodCall(c, QStringLiteral("getDossierAutorise"), {TValeurNET::Entier32(qint32(i))}, 0).Objet;
        for (const char* prop : KProprietesBench)
            p.GetPropValue(d, QLatin1String(prop));
        p.ObjectDestroy(d);
        appels += 7;
    }
    std::printf("    %d calls in %.0f ms (%.1f us per call)\n", appels, MsDepuisBench(debut), MsDepuisBench(debut) * 1000.0 / appels);
    p.ObjectDestroy(c);
    return appels;
}

// The same list through the proxies on that bridge; gives the number of calls.
int LireListeProxiesBench(const std::shared_ptr<IPontNET>& Pont)
{
    DefinirPontNET(Pont);
    auto cnx = KWEConnexion::Create();
    cnx->Connect(QStringLiteral("U"), QStringLiteral("p"), QString(), QString());
    const auto debut = std::chrono::steady_clock::now();
    int appels = 1;
    size_t lus = 0;
    const auto liste = LireListeCompteeNET([&] { return cnx->getNbDossiersAutorises(); },
                                           [&](qint32 i) {
                                               auto d = cnx->getDossierAutorise(i);
                                               lus += d->code().size() + d->nom().size() + d->adrid().size() +
                                                      d->codeCompta().size() + d->SIRET().size();
                                               appels += 7;
                                               return lus;
                                           });
    std::printf("    %d calls in %.0f ms (%.1f us per call), %zu items, %zu characters read\n", appels, MsDepuisBench(debut),
                MsDepuisBench(debut) * 1000.0 / appels, liste.size(), lus);
    cnx.reset();
    DefinirPontNET(nullptr);
    return appels;
}

size_t IgnorerBench(char*, size_t t, size_t n, void*) { return t * n; }

}   // namespace

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QTemporaryDir dossier;
    auto service = std::make_shared<TServiceOxaClient>(dossier.filePath(QStringLiteral("bench.sqlite")));
    TControleOxaClient::Local(service).Semer(DonneesBench());

    std::printf("In process:\n");
    TPontNETLocal local(service);
    const int appels = LireListeBench(local);
    std::printf("In process, through the proxies:\n");
    LireListeProxiesBench(std::make_shared<TPontNETLocal>(service));

    std::printf("Over loopback:\n");
    const QString jeton = NouveauJetonOxaClient();
    TServeurOxaClient serveur(service, jeton);
    const int port = serveur.Lier();
    std::thread fil([&] { serveur.Servir(); });
    TPointAccesOxaClient point;
    point.Adresse = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    point.Jeton = jeton;
    TPontNETHttp boucle(point);
    LireListeBench(boucle);
    std::printf("Over loopback, through the proxies:\n");
    LireListeProxiesBench(std::make_shared<TPontNETHttp>(point));
    serveur.Arreter();
    fil.join();

    std::printf("Lower bound, bare keep-alive HTTP round trips:\n");
    httplib::Server vide;
    vide.set_tcp_nodelay(true);
    vide.Post("/appel", [](const httplib::Request&, httplib::Response& r) { r.set_content("{}", "application/json"); });
    const int portVide = vide.bind_to_any_port("127.0.0.1");
    std::thread filVide([&] { vide.listen_after_bind(); });
    CURL* h = curl_easy_init();
    const std::string url = "http://127.0.0.1:" + std::to_string(portVide) + "/appel";
    const auto debut = std::chrono::steady_clock::now();
    for (int i = 0; i < appels; ++i) {
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, "{}");
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, IgnorerBench);
        curl_easy_perform(h);
    }
    std::printf("    %d round trips in %.0f ms (%.1f us each)\n", appels, MsDepuisBench(debut), MsDepuisBench(debut) * 1000.0 / appels);
    curl_easy_cleanup(h);
    vide.stop();
    filVide.join();
    return 0;
}
