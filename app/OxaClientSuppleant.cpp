// The stand-in client service over loopback. Started by the tests (and by hand for trying the
// programs): OxaClientSuppleant --base <store.sqlite> --point-acces <KWEOxaClientCOM.kwe> [--delai <ms>]
// It listens on 127.0.0.1 on a free port, writes the endpoint file (Adresse, Jeton, Delai; readable
// by its owner only; written beside and renamed, never through a link) once it listens, and serves
// until SIGTERM or SIGINT. Its store is created readable by its owner only. It prints nothing of the
// requests it serves (their arguments carry passwords and connection strings).
#include "platform/oxaclient/ServeurOxaClient.h"
#include "platform/rtl/FichierSur.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString base, pointAcces, delai = QStringLiteral("30000");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--base"))
            base = args[i + 1];
        else if (args[i] == QLatin1String("--point-acces"))
            pointAcces = args[i + 1];
        else if (args[i] == QLatin1String("--delai"))
            delai = args[i + 1];
    }
    if (base.isEmpty() || pointAcces.isEmpty()) {
        std::fprintf(stderr, "usage: OxaClientSuppleant --base <fichier> --point-acces <fichier> [--delai <ms>]\n");
        return 2;
    }

    // SIGTERM and SIGINT are taken by a thread of their own, which stops the server.
    sigset_t signaux;
    sigemptyset(&signaux);
    sigaddset(&signaux, SIGTERM);
    sigaddset(&signaux, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signaux, nullptr);

    try {
        auto service = std::make_shared<TServiceOxaClient>(base);
        const QString jeton = NouveauJetonOxaClient();
        TServeurOxaClient serveur(service, jeton);
        const int port = serveur.Lier();
        if (port <= 0) {
            std::fprintf(stderr, "OxaClientSuppleant: écoute impossible sur 127.0.0.1\n");
            return 1;
        }
        const QByteArray contenu = "Adresse=http://127.0.0.1:" + QByteArray::number(port) + "/\r\nJeton=" +
                                   jeton.toLatin1() + "\r\nDelai=" + delai.toLatin1() + "\r\n";
        int erreur = 0;
        if (!TFichierSur::Enregistrer(pointAcces, contenu, erreur, 0600)) {
            std::fprintf(stderr, "OxaClientSuppleant: fichier du point d'accès impossible à écrire : %s\n",
                         TFichierSur::Cause(erreur).toLocal8Bit().constData());
            return 1;
        }
        std::thread attente([&serveur, signaux] {
            int recu = 0;
            sigwait(&signaux, &recu);
            serveur.Arreter();
        });
        std::fprintf(stderr, "OxaClientSuppleant: à l'écoute sur 127.0.0.1:%d\n", port);
        serveur.Servir();
        kill(getpid(), SIGTERM);   // wakes the waiting thread when serving ended by itself
        attente.join();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "OxaClientSuppleant: %s\n", e.what());
        return 1;
    }
    return 0;
}
