#include "platform/oxaclient/ServeurOxaClient.h"

#include <QJsonDocument>
#include <QUrl>
#include <chrono>
#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <thread>

namespace {

bool JetonValideOxaClient(const httplib::Request& q, const std::string& Attendu)
{
    const std::string recu = q.get_header_value("X-Jeton");
    return !Attendu.empty() && recu.size() == Attendu.size() &&
           CRYPTO_memcmp(recu.data(), Attendu.data(), Attendu.size()) == 0;
}

// The reply is lost: the connection closes without an answer.
void CouperOxaClient(httplib::Response& r)
{
    r.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink&) { return false; });
}

}   // namespace

QString NouveauJetonOxaClient()
{
    unsigned char b[32];
    if (RAND_bytes(b, sizeof b) != 1)
        throw std::runtime_error("Tirage aléatoire impossible");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(b), sizeof b).toHex());
}

TServeurOxaClient::TServeurOxaClient(std::shared_ptr<TServiceOxaClient> Service, QString Jeton)
    : FService(std::move(Service)), FJeton(std::move(Jeton)), FServeur(std::make_unique<httplib::Server>())
{
    const std::string jeton = FJeton.toStdString();
    // Replies are small and written in two parts: without this each call waits for the peer's
    // delayed acknowledgement.
    FServeur->set_tcp_nodelay(true);
    FServeur->set_pre_routing_handler([jeton](const httplib::Request& q, httplib::Response& r) {
        if (JetonValideOxaClient(q, jeton))
            return httplib::Server::HandlerResponse::Unhandled;
        r.status = 401;
        r.set_content("Jeton absent ou faux", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    });
    FServeur->Post("/appel", [this](const httplib::Request& q, httplib::Response& r) {
        TRequetePontNET requete;
        QString erreur;
        if (!DecoderRequetePontNET(QByteArray::fromStdString(q.body), requete, erreur)) {
            r.status = 400;
            r.set_content(("Requête illisible : " + erreur).toStdString(), "text/plain; charset=utf-8");
            return;
        }
        const TTraitementOxaClient t = FService->Traiter(requete);
        switch (t.Incident) {
        case TTraitementOxaClient::TIncident::Aucun:
            r.set_content(EncoderReponsePontNET(t.Reponse).toStdString(), "application/json; charset=utf-8");
            return;
        case TTraitementOxaClient::TIncident::Delai:
            std::this_thread::sleep_for(std::chrono::milliseconds(t.DelaiMs));
            CouperOxaClient(r);
            return;
        case TTraitementOxaClient::TIncident::Coupure:
        case TTraitementOxaClient::TIncident::Refus: CouperOxaClient(r); return;
        }
    });
    FServeur->Post("/controle", [this](const httplib::Request& q, httplib::Response& r) {
        const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(q.body));
        const QJsonObject reponse = d.isObject() ? FService->Controler(d.object())
                                                 : QJsonObject{{QStringLiteral("ok"), false},
                                                               {QStringLiteral("message"), QStringLiteral("commande illisible")}};
        r.set_content(QJsonDocument(reponse).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
    });
}

TServeurOxaClient::~TServeurOxaClient() = default;

int TServeurOxaClient::Lier() { return FServeur->bind_to_any_port("127.0.0.1"); }

void TServeurOxaClient::Servir() { FServeur->listen_after_bind(); }

void TServeurOxaClient::Arreter() { FServeur->stop(); }

TControleOxaClient TControleOxaClient::Http(const TPointAccesOxaClient& Point)
{
    return TControleOxaClient([Point](const QJsonObject& Commande) {
        const QUrl url(Point.Adresse);
        httplib::Client client(url.host().toStdString(), url.port(80));
        client.set_read_timeout(std::chrono::seconds(30));
        client.set_tcp_nodelay(true);
        const std::string corps = QJsonDocument(Commande).toJson(QJsonDocument::Compact).toStdString();
        const auto r = client.Post("/controle", {{"X-Jeton", Point.Jeton.toStdString()}}, corps, "application/json");
        if (!r || r->status != 200)
            return QJsonObject{{QStringLiteral("ok"), false},
                               {QStringLiteral("message"), QStringLiteral("service de contrôle injoignable")}};
        return QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
    });
}
