// Following a second program's write from outside (ptrace, x86-64): its system calls seen one by
// one, the program killed at the entry of one of them (or inside a write, its byte count cut),
// and a watch that kills a program that stalls, so that a case fails instead of hanging.
#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vetest {

#if defined(__x86_64__)
// The system calls that change files: the points where the second program is killed.
inline bool AppelDeFichier(long numero)
{
    switch (numero) {
    case SYS_open:
    case SYS_openat:
    case SYS_write:
    case SYS_pwrite64:
    case SYS_ftruncate:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_close:
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_unlink:
    case SYS_unlinkat:
    case SYS_fchmod:
    case SYS_copy_file_range:
        return true;
    default:
        return false;
    }
}

// A text of the followed program's memory (a path given to a system call).
inline QByteArray LireTexte(pid_t Pid, unsigned long long Adresse)
{
    QByteArray texte;
    while (texte.size() < 4096) {
        errno = 0;
        const long mot = ::ptrace(PTRACE_PEEKDATA, Pid, reinterpret_cast<void*>(Adresse + texte.size()), nullptr);
        if (errno != 0)
            break;
        const char* octets = reinterpret_cast<const char*>(&mot);
        for (size_t i = 0; i < sizeof mot; ++i) {
            if (octets[i] == 0)
                return texte;
            texte.append(octets[i]);
        }
    }
    return texte;
}

// A system call of the write named by its number, the file it works on and its rank among the
// calls of that number on that file (from 1): the second program is killed at its entry, or,
// with Garder, once the call has run with its byte count cut to Garder (a write stopped inside
// its bytes, as a kill that comes while the system copies them leaves it).
struct TAppelArret {
    long Numero;
    QByteArray Fichier;
    int Rang;
    int Vus = 0;
    long long Garder = -1;
};

// A call of the followed program on one file, as it was made: its number, its rank among the
// calls of that number on that file (from 1), its byte count and its place in the file (for a
// pwrite64).
struct TAppelFichier {
    long Numero;
    int Rang;
    unsigned long long Compte;
    unsigned long long Position;
};

// The calls that change Fichier, noted as the followed program makes them.
struct TReleveAppels {
    QByteArray Fichier;
    std::vector<TAppelFichier> Appels;
};

// The file that a descriptor of the followed program names.
inline QByteArray FichierDuDescripteur(pid_t Pid, unsigned long long Fd)
{
    return QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(Pid).arg(Fd)));
}

// Follows the second program pid from its start to its end, or kills it at its Arret-th
// system-call stop, or at the entry of the call Appel (see SuivreSecondProgramme); notes the calls
// on the file of Releve.
inline int SuivreJusquAuBout(pid_t pid, int Arret, std::vector<int>* StopsFichiers, const QByteArray& Debut,
                             TAppelArret* Appel = nullptr, TReleveAppels* Releve = nullptr)
{
    int etat = 0;
    // Up to the stop before the write (signals met meanwhile are handed on).
    for (;;) {
        if (::waitpid(pid, &etat, 0) != pid || !WIFSTOPPED(etat))
            return WIFEXITED(etat) ? 100 + WEXITSTATUS(etat) : -3;
        if (WSTOPSIG(etat) == SIGSTOP)
            break;
        ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(long(WSTOPSIG(etat))));
    }
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(long(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)));
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    int stop = 0;
    bool commence = false;
    bool tuerALaSortie = false;
    for (;;) {
        if (::waitpid(pid, &etat, 0) != pid)
            return -4;
        if (WIFEXITED(etat))
            return WEXITSTATUS(etat);
        if (WIFSIGNALED(etat))
            return -5;
        int signal = 0;
        if (WSTOPSIG(etat) == (SIGTRAP | 0x80)) {
            user_regs_struct registres {};
            ::ptrace(PTRACE_GETREGS, pid, nullptr, &registres);
            // At a call's entry (its result not there yet): the files are as the calls before
            // left them, so the entries of the file calls meet every state the files go through.
            const bool entree = registres.rax == static_cast<unsigned long long>(-ENOSYS);
            if (StopsFichiers && entree && !commence && registres.orig_rax == SYS_openat)
                commence = LireTexte(pid, registres.rsi).contains(Debut);
            if (StopsFichiers && entree && commence && AppelDeFichier(long(registres.orig_rax)))
                StopsFichiers->push_back(stop);
            if (Releve && entree && AppelDeFichier(long(registres.orig_rax))
                && FichierDuDescripteur(pid, registres.rdi) == Releve->Fichier) {
                int rang = 1;
                for (const TAppelFichier& a : Releve->Appels)
                    rang += a.Numero == long(registres.orig_rax);
                Releve->Appels.push_back({long(registres.orig_rax), rang, registres.rdx, registres.r10});
            }
            if (Appel && entree && long(registres.orig_rax) == Appel->Numero
                && FichierDuDescripteur(pid, registres.rdi) == Appel->Fichier && ++Appel->Vus == Appel->Rang) {
                if (Appel->Garder >= 0 && static_cast<unsigned long long>(Appel->Garder) < registres.rdx) {
                    registres.rdx = static_cast<unsigned long long>(Appel->Garder);
                    ::ptrace(PTRACE_SETREGS, pid, nullptr, &registres);
                    tuerALaSortie = true;
                } else {
                    Arret = stop;
                }
            }
            if (stop == Arret || (tuerALaSortie && !entree)) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &etat, 0);
                return -1;
            }
            ++stop;
        } else {
            signal = WSTOPSIG(etat);
        }
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(long(signal)));
    }
}

// The longest a follow may take: a whole write followed call by call takes well under a second;
// a second program that stalls (waiting on something that never comes) is killed at the end of
// it, so that the case fails instead of the run hanging in waitpid.
inline constexpr std::chrono::seconds KDelaiSuivi{60};

// Kills a process when it has not ended before the watch is stopped or its delay runs out. The
// process is named by a pidfd: once the follower has reaped it, its number may belong to another
// process, which the watch then never reaches.
class TGardeSuivi {
public:
    TGardeSuivi(pid_t Pid, std::chrono::milliseconds Delai)
        : FPidFd(static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0))),
          FVeilleur([this, Pid, Delai] {
              std::unique_lock<std::mutex> verrou(FMutex);
              if (FCond.wait_for(verrou, Delai, [this] { return FArrete; }))
                  return;
              FDepasse = true;
              if (FPidFd >= 0)
                  ::syscall(SYS_pidfd_send_signal, FPidFd, SIGKILL, nullptr, 0);
              else
                  ::kill(Pid, SIGKILL);   // a kernel without pidfd: by its number
          })
    {
    }
    ~TGardeSuivi()
    {
        Arreter();
        if (FPidFd >= 0)
            ::close(FPidFd);
    }
    TGardeSuivi(const TGardeSuivi&) = delete;
    TGardeSuivi& operator=(const TGardeSuivi&) = delete;

    // Ends the watch; true when the delay had run out and the process was killed.
    bool Arreter()
    {
        {
            std::lock_guard<std::mutex> verrou(FMutex);
            FArrete = true;
        }
        FCond.notify_all();
        if (FVeilleur.joinable())
            FVeilleur.join();
        return FDepasse;
    }

private:
    int FPidFd;
    std::mutex FMutex;
    std::condition_variable FCond;
    bool FArrete = false;
    bool FDepasse = false;
    std::thread FVeilleur;
};

// Runs the second program to its end, or kills it at its Arret-th system-call stop (an entry or
// an exit, counted from the write's start); gives the entries of the file calls from the first
// opening of a file whose name holds Debut (the write's first file). The exit code, or -1 when
// it was killed at Arret (or at the entry of Appel); -6, with the case failed, when it did not end
// within Delai.
inline int SuivreSecondProgramme(const QByteArrayList& Environnement, int Arret, std::vector<int>* StopsFichiers,
                                 const QByteArray& Debut = QByteArray(),
                                 std::chrono::milliseconds Delai = KDelaiSuivi, TAppelArret* Appel = nullptr,
                                 TReleveAppels* Releve = nullptr)
{
    const QByteArray programme = QFile::encodeName(QCoreApplication::applicationFilePath());
    std::vector<char*> envp;
    for (const QByteArray& v : Environnement)
        envp.push_back(const_cast<char*>(v.constData()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(programme.constData()), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    if (pid < 0)
        return -2;
    TGardeSuivi garde(pid, Delai);
    const int resultat = SuivreJusquAuBout(pid, Arret, StopsFichiers, Debut, Appel, Releve);
    if (garde.Arreter()) {
        ADD_FAILURE() << "the second program did not end within " << Delai.count()
                      << " ms and was killed (it stalled; can the user \"nobody\" reach the work file and its TMPDIR?)";
        return -6;
    }
    return resultat;
}
#endif


}   // namespace vetest
