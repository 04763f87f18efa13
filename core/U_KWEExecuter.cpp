// Starting other programs without a shell (see U_KWEExecuter.h).
#include "core/U_KWEExecuter.h"

#include "core/U_KWEChemin.h"
#include "core/U_KWEFichier.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWESysteme.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// Handed to posix_spawnp so that the child gets the environment variables of this process.
extern char** environ;

namespace {

// What the log and the message boxes show of a command line: its secret switches masked.
QString Visible(const QString& commande)
{
    return KWEParametre::MasquerSecrets(commande);
}

// Shows the text as it is: callers pass whatever comes from a command line through Visible first.
void Message(TKWETypeMessageExecuter type, const QString& message)
{
    if (KWEExecuter::AfficherMessage)
        KWEExecuter::AfficherMessage(type, message);
    else
        KWELog::Signaler(message);
}

bool ProgrammeExiste(const QString& programme)
{
    if (KWEFichier::Existe(programme))
        return true;
    // A bare name is looked for along PATH, as the system does when it starts it.
    return !programme.contains(QLatin1Char('/')) && !programme.contains(QLatin1Char('\\'))
           && !QStandardPaths::findExecutable(programme).isEmpty();
}

// Starts program + arguments; the process id, 0 on failure.
int64_t Lancer(const QStringList& commande)
{
    if (commande.isEmpty())
        return 0;
    // argv only points into these byte arrays, so octets must stay alive and unchanged until
    // posix_spawnp has returned.
    std::vector<QByteArray> octets;
    octets.reserve(static_cast<size_t>(commande.size()));
    for (const QString& a : commande)
        octets.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : octets)
        argv.push_back(b.data());
    // posix_spawnp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The error number is the return value, not errno, hence strerror(r) below. A name without "/"
    // is looked for along PATH.
    const int r = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (r != 0) {
        KWELog::Signaler(QStringLiteral("KWEExecuter : démarrage de \"%1\" impossible (%2)")
                             .arg(Visible(commande.first()), QString::fromLocal8Bit(strerror(r))));
        return 0;
    }
    // The process is our child: unless Attendre is called on this id, it remains as a zombie after
    // its end.
    return pid;
}

// The command to run for a shell "open" of programme: the program itself when it can be run,
// else the desktop's handler for the file.
QStringList CommandeOuvrir(const QString& programme, const QString& parametres)
{
    // An executable file, or a bare name found along PATH, is started with its parameters split
    // into words. Anything else, such as a PDF document, goes alone to xdg-open, and the process
    // started is then xdg-open, not the viewer.
    const QString local = KWEChemin::ConvertirEnCheminLocal(programme);
    const QFileInfo info(local);
    if ((info.isFile() && info.isExecutable())
        || (!local.contains(QLatin1Char('/')) && !QStandardPaths::findExecutable(local).isEmpty()))
        return QStringList{local} + QProcess::splitCommand(parametres);
    return QStringList{QStringLiteral("xdg-open"), local};
}

}  // namespace

QString KWEExecuter::ExtraireProgramme(const QString& programme)
{
    // The text "C:\Mes outils\a.exe" /x, with its quotes, gives C:\Mes outils\a.exe; without them
    // the cut falls at the first blank and gives C:\Mes. When the closing quote is missing, all
    // that follows the opening one is taken.
    if (programme.startsWith(QLatin1Char('"'))) {
        const int fin = programme.indexOf(QLatin1Char('"'), 1);
        return fin < 0 ? programme.mid(1) : programme.mid(1, fin - 1);
    }
    const int blanc = programme.indexOf(QLatin1Char(' '));
    return blanc < 0 ? programme : programme.left(blanc);
}

QStringList KWEExecuter::DecouperCommande(const QString& commande)
{
    QStringList parties = QProcess::splitCommand(commande);
    // Only the program is converted to a local path; the arguments reach it as they were written.
    // A blank command gives an empty list, which callers must test before first().
    if (!parties.isEmpty())
        parties[0] = KWEChemin::ConvertirEnCheminLocal(parties[0]);
    return parties;
}

int64_t KWEExecuter::ExecWin(const QString& programme, bool controlerExistance, uint16_t affichage,
                             bool libererHandle)
{
    Q_UNUSED(affichage);   // no window state to pass to a Linux process
    if (controlerExistance) {
        // A reminder only, because an unquoted path is cut at its first blank; the start goes on
        // after it.
        if (!programme.startsWith(QLatin1Char('"')) && KWESysteme::EstIDEEnExecution(false))
            Message(kwemeAvertissement,
                    QStringLiteral("Vous devez ajouter des guillemets lors de l'appel à cet exécutable !"));
        const QString fichier = ExtraireProgramme(programme);
        if (!ProgrammeExiste(fichier))
            throw EKWEExecuter(QStringLiteral("Programme \"%1\" non trouvé !").arg(Visible(fichier)));
    }
    const QStringList commande = DecouperCommande(programme);
    // A detached process is not our child, so there is no id to wait for. The result is 0 whether
    // it started or not, and only the log tells the two apart.
    if (libererHandle) {
        if (commande.isEmpty()
            || !QProcess::startDetached(commande.first(), commande.mid(1)))
            KWELog::Signaler(QStringLiteral("KWEExecuter : démarrage de \"%1\" impossible").arg(Visible(programme)));
        return 0;
    }
    return Lancer(commande);
}

int KWEExecuter::Attendre(int64_t handle)
{
    // Stops the 0 of a failed start here: waitpid would take 0 or a negative number as a process
    // group or any child.
    if (handle <= 0)
        return -1;
    int statut = 0;
    pid_t r;
    do {
        // A signal received by this program can interrupt the wait, which is then resumed. The
        // wait also releases the child's entry, so a second call for the same handle gives -1.
        r = waitpid(static_cast<pid_t>(handle), &statut, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return -1;
    if (WIFEXITED(statut))
        return WEXITSTATUS(statut);
    // A process killed by signal 9 gives 137, the convention of Unix shells.
    if (WIFSIGNALED(statut))
        return 128 + WTERMSIG(statut);
    return -1;
}

int KWEExecuter::ExecDOS(const QString& programme, bool controlerExistance, uint16_t affichage)
{
    // The last argument is false so that the process stays our child and can be waited for.
    const int64_t handle = ExecWin(programme, controlerExistance, affichage, false);
    if (handle == 0)
        return -1;
    return Attendre(handle);
}

bool KWEExecuter::ExecShellAttendre(const QString& programme, const QString& parametres,
                                    bool runAdmin, bool affMess, int affOption)
{
    Q_UNUSED(affOption);
    QStringList commande = CommandeOuvrir(programme, parametres);
    // The program becomes an argument of pkexec, so the exit code read below is the one pkexec
    // returns.
    if (runAdmin)
        commande.prepend(QStringLiteral("pkexec"));
    const int64_t handle = Lancer(commande);
    // After a failed start the handle is 0 and this gives -1 at once. Lancer has already logged
    // that case, so the log below covers only a command that ran.
    const int code = Attendre(handle);
    // A command that ran but failed is reported as an error, not as a success.
    const bool succes = handle != 0 && code == 0;
    if (!succes && handle != 0)
        KWELog::Signaler(QStringLiteral("KWEExecuter.ExecShellAttendre : \"%1\" terminé avec le code %2")
                             .arg(Visible(programme))
                             .arg(code));
    if (affMess) {
        if (succes)
            Message(kwemeInformation, QStringLiteral("La commande été exécutée avec succès !"));
        else
            Message(kwemeAvertissement, QStringLiteral("Erreur à l'exécution de la commande !"));
    }
    return succes;
}

void KWEExecuter::LancePrg(const QString& programme, const QString& parametres, bool verifExistance)
{
    // The file itself is tested, without the search along PATH that ExecWin makes, so
    // verifExistance goes with a path rather than a bare name.
    if (verifExistance && !KWEFichier::Existe(programme)) {
        Message(kwemeAvertissement,
                Visible(programme + QLatin1Char(' ') + parametres) + QStringLiteral(" introuvable !"));
        return;
    }
    const QStringList commande = CommandeOuvrir(programme, parametres);
    QString dossier;
    // A program given by an absolute path, say /opt/outils/a, starts in /opt/outils. For a
    // relative one dossier stays empty and the process keeps our current folder, from which its
    // path is resolved.
    if (!KWEChemin::CheminEstRelatif(programme)) {
        const QString local = KWEChemin::ConvertirEnCheminLocal(programme);
        if (local.contains(QLatin1Char('/')))
            dossier = QFileInfo(local).absolutePath();
    }
    // first() is valid here because CommandeOuvrir returns at least one element.
    if (!QProcess::startDetached(commande.first(), commande.mid(1), dossier))
        KWELog::Signaler(QStringLiteral("KWEExecuter.LancePrg : démarrage de \"%1\" impossible").arg(Visible(programme)));
}
