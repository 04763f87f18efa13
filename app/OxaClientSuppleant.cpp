// The stand-in client service over loopback. Started by the tests (and by hand for trying the
// programs): OxaClientSuppleant --base <store.sqlite> --point-acces <KWEOxaClientCOM.kwe> [--delai <ms>]
// (--help gives the usage text; a refused option or value is named, status 2).
// It listens on 127.0.0.1 on a free port, writes the endpoint file (Adresse, Jeton, Delai; readable
// by its owner only; written beside and renamed, never through a link) once it listens, and serves
// until SIGTERM or SIGINT. Its store is created readable by its owner only. It prints nothing of the
// requests it serves (their arguments carry passwords and connection strings).
#include "platform/oxaclient/ServeurOxaClient.h"
#include "platform/rtl/FichierSur.h"

#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const UsageOxaClientSuppleant =
    "usage : OxaClientSuppleant --base <fichier> --point-acces <fichier> [--delai <ms>]\n"
    "Service client de remplacement, à l'écoute sur 127.0.0.1 (port libre) jusqu'à SIGTERM ou SIGINT.\n"
    "  --base <fichier>         fichier SQLite du magasin du service\n"
    "  --point-acces <fichier>  fichier du point d'accès écrit une fois à l'écoute (adresse, jeton,\n"
    "                           délai ; lisible par son seul propriétaire)\n"
    "  --delai <ms>             délai d'attente d'un appel annoncé aux clients, en millisecondes,\n"
    "                           de 1 à 3600000 (30000 par défaut)\n"
    "  --help                   ce texte\n";

// A refused command line: the reason, then the usage; status 2.
int RefuserOxaClientSuppleant(const QString& Raison)
{
    std::fprintf(stderr, "OxaClientSuppleant : %s\n%s", qPrintable(Raison), UsageOxaClientSuppleant);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString base, pointAcces, delai = QStringLiteral("30000");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            std::fputs(UsageOxaClientSuppleant, stdout);
            return 0;
        }
        QString* cible = option == QLatin1String("--base")          ? &base
                         : option == QLatin1String("--point-acces") ? &pointAcces
                         : option == QLatin1String("--delai")       ? &delai
                                                                    : nullptr;
        if (!cible)
            return RefuserOxaClientSuppleant(QStringLiteral("option inconnue « %1 »").arg(option));
        if (i + 1 >= args.size() || args[i + 1].isEmpty())
            return RefuserOxaClientSuppleant(QStringLiteral("valeur manquante après %1").arg(option));
        *cible = args[++i];
    }
    bool nombre = false;
    const qlonglong ms = delai.toLongLong(&nombre);
    if (!nombre || ms < 1 || ms > 3600000)
        return RefuserOxaClientSuppleant(
            QStringLiteral("valeur refusée pour --delai : « %1 » (un nombre de millisecondes de 1 à 3600000)").arg(delai));
    delai = QString::number(ms);
    if (base.isEmpty())
        return RefuserOxaClientSuppleant(QStringLiteral("--base manque"));
    if (pointAcces.isEmpty())
        return RefuserOxaClientSuppleant(QStringLiteral("--point-acces manque"));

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
            std::fprintf(stderr, "OxaClientSuppleant : écoute impossible sur 127.0.0.1\n");
            return 1;
        }
        const QByteArray contenu = "Adresse=http://127.0.0.1:" + QByteArray::number(port) + "/\r\nJeton=" +
                                   jeton.toLatin1() + "\r\nDelai=" + delai.toLatin1() + "\r\n";
        int erreur = 0;
        if (!TFichierSur::Enregistrer(pointAcces, contenu, erreur, 0600)) {
            std::fprintf(stderr, "OxaClientSuppleant : fichier du point d'accès impossible à écrire (%s)\n",
                         qPrintable(TFichierSur::Cause(erreur)));
            return 1;
        }
        std::thread attente([&serveur, signaux] {
            int recu = 0;
            sigwait(&signaux, &recu);
            serveur.Arreter();
        });
        std::fprintf(stderr, "OxaClientSuppleant : à l'écoute sur 127.0.0.1:%d\n", port);
        serveur.Servir();
        kill(getpid(), SIGTERM);   // wakes the waiting thread when serving ended by itself
        attente.join();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "OxaClientSuppleant : %s\n", e.what());
        return 1;
    }
    return 0;
}
