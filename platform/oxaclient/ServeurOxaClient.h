// The stand-in client service served over loopback: cpp-httplib on 127.0.0.1, a port the system
// chooses, and a token every request must carry (header X-Jeton); "POST /appel" takes a bridge
// request, "POST /controle" a control command (the README describes both).
#pragma once
#include "platform/oxaclient/ServiceOxaClient.h"

#include <memory>

namespace httplib {
class Server;
}

class TServeurOxaClient {
public:
    TServeurOxaClient(std::shared_ptr<TServiceOxaClient> Service, QString Jeton);
    ~TServeurOxaClient();
    TServeurOxaClient(const TServeurOxaClient&) = delete;
    TServeurOxaClient& operator=(const TServeurOxaClient&) = delete;
    // Binds 127.0.0.1 on a free port and gives it (-1 on failure).
    int Lier();
    // Serves until Arreter (from another thread).
    void Servir();
    void Arreter();

private:
    std::shared_ptr<TServiceOxaClient> FService;
    QString FJeton;
    std::unique_ptr<httplib::Server> FServeur;
};

// A new random token (64 hexadecimal digits).
QString NouveauJetonOxaClient();
