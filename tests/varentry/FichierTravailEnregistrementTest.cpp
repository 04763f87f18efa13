// The work file's write on a real full disk (a small tmpfs), in a shared folder that keeps each
// user's files, and in a folder where no file may be created while a second process is killed in
// the middle of "Valider": the file is old or new, byte for byte, or its old content waits in a
// copy that the next opening names; a failure is said with its cause and logged. A line break
// that reached a one-line label never cuts the file's line.
#include "tests/varentry/OutilsVarentry.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/TestSupport.h"

#include "core/U_KWELog.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Currency.h"
#include "varentry/U_FichierTravail.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString EnteteEnregistrement =
    QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);120_0(Libellé prime);0_0T(Pied);");

// A work file of n employees, in Windows-1252.
QByteArray FichierDeSalaries(int n, const QString& libelle = QStringLiteral("Prime d'été"))
{
    QString texte = EnteteEnregistrement + QStringLiteral("\r\n");
    for (int i = 1; i <= n; ++i)
        texte += QStringLiteral("#%1;Nom%2;Prénom%2;01/02/2020;#01;%3;%4 %2;Ligne un£¤Ligne deux;\r\n")
                     .arg(i, 6, 10, QChar(u'0'))
                     .arg(i)
                     .arg(1000 + i)
                     .arg(libelle);
    return StringToAnsi(texte);
}

// The files of a folder, hidden ones too.
QStringList FichiersDe(const QString& dossier)
{
    return QDir(dossier).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Runs its scope as the user "nobody" (the tests run as root, for whom rights change nothing).
class CommeNobody {
public:
    CommeNobody() { FChange = ::geteuid() == 0 && ::seteuid(65534) == 0; }
    ~CommeNobody()
    {
        if (FChange && ::seteuid(0) != 0)
            std::abort();
    }
    bool Change() const { return FChange; }

private:
    bool FChange = false;
};

class EnregistrementTravailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        vetest::ChargerScript(FDossier.path(), {});
        KWELog::CreerFichierLog(FDossier.path(), QStringLiteral("erreurs_saisie.rpt"));
    }
    QString Chemin(const QString& nom) const { return QDir(FDossier.path()).filePath(nom); }
    QString Journal() const { return AnsiToString(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours())); }
    // The test's folder and its log open to "nobody", who writes there in some tests.
    void OuvrirAuxAutres()
    {
        ASSERT_EQ(::chmod(QFile::encodeName(FDossier.path()).constData(), 0755), 0);
        const QString journal = KWELog::ObtenirNomFichierErreurEnCours();
        if (!QFile::exists(journal))
            kwetest::WriteFile(journal, QByteArray());
        ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), 0666), 0);
    }
    // The macro report keeps messages without their double quotes.
    static QString Rapporte(QString message) { return message.remove(u'"'); }
    // Types an amount into the first row, as the window stores it.
    void Saisir(const Currency& montant)
    {
        FTable.First();
        FTable.Edit();
        FTable.FieldByName("100_1")->SetAsCurrency(montant);
        FTable.Post();
    }

    QTemporaryDir FDossier;
    TKWEMemTable FTable;
    TFichierTravail FTravail{FTable};
};

// A full disk at any point of the write: nothing free, a few bytes free, most of the file's size
// free. The work file is kept byte for byte, the message says the disk is full, the log says why,
// nothing is left beside it; once space is freed the same entries are written.
struct CasDisquePlein {
    const char* Nom;
    qint64 Laisser;
};
KWE_CAS_NOMME(CasDisquePlein, Nom)

class DisquePleinTravailTest : public EnregistrementTravailTest, public ::testing::WithParamInterface<CasDisquePlein> {};

TEST_P(DisquePleinTravailTest, FichierGardeOctetPourOctetEtDisquePleinDit)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString fichier = disque.Fichier("variables.csv");
    const QByteArray avant = FichierDeSalaries(61);
    kwetest::WriteFile(fichier, avant);
    ASSERT_TRUE(FTravail.ChargerFichierTravail(fichier));
    Saisir(Currency(4242));
    disque.Remplir(GetParam().Laisser);

    EXPECT_FALSE(FTravail.EnregistrerFichierTravail(fichier));
    const QString message = TFichierTravail::MessageEnregistrementImpossible(QStringLiteral("Le disque est plein."));
    EXPECT_EQ(vetest::DernierMessage(), Rapporte(message));
    EXPECT_EQ(kwetest::ReadFile(fichier), avant);
    EXPECT_EQ(FichiersDe(disque.Chemin()), (QStringList{".remplissage", "variables.csv"}));
    EXPECT_TRUE(Journal().contains(QStringLiteral("Fichier de travail %1 non enregistré : Le fichier n'a pas pu être "
                                                  "enregistré ! Le disque est plein.")
                                       .arg(fichier)))
        << Journal().toStdString();

    // The entries are still in the table: written once the disk has room again.
    disque.Vider();
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(fichier));
    const QString ecrit = AnsiToString(kwetest::ReadFile(fichier));
    EXPECT_EQ(ecrit.count(QStringLiteral("\r\n")), 62);
    EXPECT_TRUE(ecrit.contains(QStringLiteral("\r\n#000001;Nom1;Prénom1;01/02/2020;#01;4242;Prime d'été 1;")));
}

INSTANTIATE_TEST_SUITE_P(Cas, DisquePleinTravailTest,
                         ::testing::Values(CasDisquePlein{"RienDeLibre", 0}, CasDisquePlein{"QuelquesOctets", 7},
                                           CasDisquePlein{"PresqueLaTaille", 4096}),
                         kwetest::NomDuCas());

// The "(saisie du ...)" copy, written because another program changed the file, on a full disk:
// no cut copy is left nor announced as saved; the other program's file is untouched.
TEST_P(DisquePleinTravailTest, CopieSaisieDuNonAnnonceeEtRetiree)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString fichier = disque.Fichier("variables.csv");
    kwetest::WriteFile(fichier, FichierDeSalaries(61));
    ASSERT_TRUE(FTravail.ChargerFichierTravail(fichier));
    Saisir(Currency(77));
    const QByteArray autre = FichierDeSalaries(61, QStringLiteral("Prime d'hiver"));
    kwetest::WriteFile(fichier, autre);
    disque.Remplir(GetParam().Laisser);

    EXPECT_FALSE(FTravail.EnregistrerFichierTravail(fichier));
    EXPECT_EQ(vetest::DernierMessage(),
              Rapporte(TFichierTravail::MessageEnregistrementImpossible(QStringLiteral("Le disque est plein."))));
    EXPECT_EQ(kwetest::ReadFile(fichier), autre);
    EXPECT_EQ(FichiersDe(disque.Chemin()), (QStringList{".remplissage", "variables.csv"}));

    disque.Vider();
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(fichier));
    EXPECT_TRUE(FTravail.FichierEnregistre.contains(QStringLiteral("variables (saisie du ")));
    EXPECT_EQ(vetest::DernierMessage(), Rapporte(TFichierTravail::MessageFichierModifie(fichier, FTravail.FichierEnregistre)));
    EXPECT_EQ(kwetest::ReadFile(fichier), autre);
    const QString copie = AnsiToString(kwetest::ReadFile(FTravail.FichierEnregistre));
    EXPECT_EQ(copie.count(QStringLiteral("\r\n")), 62);
    EXPECT_TRUE(copie.contains(QStringLiteral("\r\n#000001;Nom1;Prénom1;01/02/2020;#01;77;Prime d'été 1;")));
}

// A read-only file, or one on a read-only disk, is never replaced: the cause is said.
TEST_F(EnregistrementTravailTest, DisqueEnLectureSeuleDitSaCause)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString fichier = disque.Fichier("variables.csv");
    const QByteArray avant = FichierDeSalaries(3);
    kwetest::WriteFile(fichier, avant);
    ASSERT_TRUE(FTravail.ChargerFichierTravail(fichier));
    Saisir(Currency(5));
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(disque.Chemin()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    EXPECT_FALSE(FTravail.EnregistrerFichierTravail(fichier));
    EXPECT_EQ(vetest::DernierMessage(),
              Rapporte(TFichierTravail::MessageEnregistrementImpossible(QStringLiteral("Le disque est protégé en écriture."))));
    EXPECT_EQ(kwetest::ReadFile(fichier), avant);
}

// A line break that reached a one-line label (a paste) is written as a blank: one line per
// employee, read back as it was shown.
TEST_F(EnregistrementTravailTest, SautDeLigneDansUnLibelleNeCoupePasLaLigne)
{
    kwetest::WriteFile(Chemin("v.csv"), FichierDeSalaries(2));
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("v.csv")));
    FTable.First();
    FTable.Edit();
    FTable.FieldByName("120_0")->SetAsString(QStringLiteral("Ligne A\r\nLigne B\rC\nD"));
    FTable.Post();
    ASSERT_TRUE(FTravail.EnregistrerFichierTravail(Chemin("v.csv")));
    const QStringList lignes = AnsiToString(kwetest::ReadFile(Chemin("v.csv"))).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lignes.size(), 4);   // header, two employees, the empty rest after the last CR LF
    EXPECT_EQ(lignes[1], QStringLiteral("#000001;Nom1;Prénom1;01/02/2020;#01;1001;Ligne A Ligne B C D;Ligne un£¤Ligne deux;"));
    ASSERT_TRUE(FTravail.ChargerFichierTravail(Chemin("v.csv")));
    EXPECT_EQ(FTable.RecordCount(), 2);
}

// ---- A folder where the file may be written but not replaced ----

// A shared folder that keeps each user's files (sticky bit): the file, another user's, may be
// written but not replaced by a rename. It is written in place, its previous content kept beside
// it meanwhile, and that copy removed once the new content is complete.
TEST_F(EnregistrementTravailTest, DossierPartageCollantEcritSurPlaceAvecCopieACote)
{
    OuvrirAuxAutres();
    const QString partage = Chemin("partage");
    ASSERT_TRUE(QDir().mkpath(partage));
    ASSERT_EQ(::chmod(QFile::encodeName(partage).constData(), 01777), 0);
    const QString fichier = QDir(partage).filePath("v.csv");
    kwetest::WriteFile(fichier, FichierDeSalaries(3));
    ASSERT_EQ(::chown(QFile::encodeName(fichier).constData(), 1000, 1000), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(fichier).constData(), 0666), 0);
    ASSERT_TRUE(FTravail.ChargerFichierTravail(fichier));
    Saisir(Currency(31));
    bool ecrit = false;
    {
        CommeNobody nobody;
        ASSERT_TRUE(nobody.Change());
        ecrit = FTravail.EnregistrerFichierTravail(fichier);
    }
    ASSERT_TRUE(ecrit) << vetest::DernierMessage().toStdString();
    struct stat etat {};
    ASSERT_EQ(::stat(QFile::encodeName(fichier).constData(), &etat), 0);
    EXPECT_EQ(etat.st_uid, 1000u);   // the same file, written in place
    EXPECT_TRUE(AnsiToString(kwetest::ReadFile(fichier)).contains(QStringLiteral("#000001;Nom1;Prénom1;01/02/2020;#01;31;")));
    EXPECT_EQ(FichiersDe(partage), QStringList{"v.csv"});
    const QString copie = QDir(partage).filePath("v (avant enregistrement).csv");
    EXPECT_TRUE(Journal().contains(copie)) << Journal().toStdString();
}

// The copies left by a write in place that did not end are named at the opening, beside the file
// and in the user's temporary folder, and never taken over by the next write.
TEST_F(EnregistrementTravailTest, CopieRestanteNommeeALOuverture)
{
    const QString temporaire = Chemin("tmp");
    ASSERT_TRUE(QDir().mkpath(temporaire));
    qputenv("TMPDIR", QFile::encodeName(temporaire));
    const QString fichier = Chemin("v.csv");
    kwetest::WriteFile(fichier, FichierDeSalaries(2));
    EXPECT_TRUE(TFichierTravail::SauvegardesRestantes(fichier).isEmpty());
    const QString aCote = TFichierTravail::FichierSauvegarde(fichier, true);
    EXPECT_EQ(aCote, Chemin("v (avant enregistrement).csv"));
    kwetest::WriteFile(aCote, FichierDeSalaries(1));
    const QString prive = TFichierTravail::FichierSauvegarde(fichier, false);
    EXPECT_TRUE(prive.startsWith(temporaire + "/v (avant enregistrement "));
    EXPECT_TRUE(prive.endsWith(").csv"));
    kwetest::WriteFile(prive, FichierDeSalaries(1));
    // The next copies take new names.
    EXPECT_EQ(TFichierTravail::FichierSauvegarde(fichier, true), Chemin("v (avant enregistrement) 2.csv"));
    // Another folder's file of the same name has its own copies in the temporary folder.
    EXPECT_NE(TFichierTravail::FichierSauvegarde(Chemin("autre/v.csv"), false), prive);

    ASSERT_TRUE(FTravail.ChargerFichierTravail(fichier));
    EXPECT_EQ(vetest::DernierMessage(), Rapporte(TFichierTravail::MessageSauvegardeRestante(fichier, {aCote, prive})));
    EXPECT_TRUE(Journal().contains(aCote));
}

// In a folder where no file may be created, a write in place whose previous content can be kept
// nowhere (no room in the user's temporary folder) writes nothing and says why.
TEST_F(EnregistrementTravailTest, SurPlaceSansCopiePossibleNEcritRien)
{
    kwetest::TDisquePlein disque;
    KWE_SANS_DISQUE_PLEIN(disque);
    ASSERT_EQ(::chmod(QFile::encodeName(disque.Chemin()).constData(), 0777), 0);
    qputenv("TMPDIR", QFile::encodeName(disque.Chemin()));
    const QString protege = Chemin("protege");
    ASSERT_TRUE(QDir().mkpath(protege));
    const QString fichier = QDir(protege).filePath("v.csv");
    const QByteArray avant = FichierDeSalaries(40);
    kwetest::WriteFile(fichier, avant);
    ASSERT_EQ(::chmod(QFile::encodeName(fichier).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(protege).constData(), 0555), 0);
    OuvrirAuxAutres();
    ASSERT_TRUE(FTravail.ChargerFichierTravail(fichier));
    Saisir(Currency(9));
    disque.Remplir();
    bool ecrit = true;
    {
        CommeNobody nobody;
        ASSERT_TRUE(nobody.Change());
        ecrit = FTravail.EnregistrerFichierTravail(fichier);
    }
    ::chmod(QFile::encodeName(protege).constData(), 0755);
    EXPECT_FALSE(ecrit);
    EXPECT_EQ(vetest::DernierMessage(),
              Rapporte(TFichierTravail::MessageSauvegardeImpossible(QStringLiteral("Le disque est plein."))));
    EXPECT_EQ(kwetest::ReadFile(fichier), avant);
}

// ---- A second program killed during "Valider" in a folder where no file may be created ----

// The second program: follows its parent (ptrace), becomes "nobody", loads the work file
// KWE_TEST_TRAVAIL_FICHIER, stops until its parent follows each of its system calls, then types 1
// in the first amount and writes the file (exit code 0 when written).
KWE_PROCESSUS_ENFANT(TravailEcritSurPlaceSuivi)
{
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        return 2;
    if (::geteuid() == 0 && ::seteuid(65534) != 0)
        return 3;
    QTemporaryDir script;
    vetest::ChargerScript(script.path(), {});
    TKWEMemTable table;
    TFichierTravail travail(table);
    if (!travail.ChargerFichierTravail(qEnvironmentVariable("KWE_TEST_TRAVAIL_FICHIER")))
        return 4;
    table.First();
    table.Edit();
    table.FieldByName("100_1")->SetAsCurrency(Currency(1));
    table.Post();
    ::raise(SIGSTOP);
    const bool ecrit = travail.EnregistrerFichierTravail(qEnvironmentVariable("KWE_TEST_TRAVAIL_FICHIER"));
    ::_exit(ecrit ? 0 : 5);
}

// A second program that stalls before its write: it waits on nothing that will ever come.
KWE_PROCESSUS_ENFANT(TravailBloqueSuivi)
{
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        return 2;
    for (;;)
        ::poll(nullptr, 0, -1);
}

#if defined(__x86_64__)
// The system calls that change files: the points where the second program is killed.
bool AppelDeFichier(long numero)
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
QByteArray LireTexte(pid_t Pid, unsigned long long Adresse)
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

// Follows the second program pid from its start to its end, or kills it at its Arret-th
// system-call stop (see SuivreSecondProgramme).
int SuivreJusquAuBout(pid_t pid, int Arret, std::vector<int>* StopsFichiers, const QByteArray& Debut)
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
            if (stop == Arret) {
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
constexpr std::chrono::seconds KDelaiSuivi{60};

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
// it was killed at Arret; -6, with the case failed, when it did not end within Delai.
int SuivreSecondProgramme(const QByteArrayList& Environnement, int Arret, std::vector<int>* StopsFichiers,
                          const QByteArray& Debut = QByteArray(),
                          std::chrono::milliseconds Delai = KDelaiSuivi)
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
    const int resultat = SuivreJusquAuBout(pid, Arret, StopsFichiers, Debut);
    if (garde.Arreter()) {
        ADD_FAILURE() << "the second program did not end within " << Delai.count()
                      << " ms and was killed (it stalled; can the user \"nobody\" reach the work file and its TMPDIR?)";
        return -6;
    }
    return resultat;
}
#endif

// A followed program that stalls is killed when the follow's delay runs out, and the case fails
// saying so, instead of the run waiting for it for ever.
int GResultatSuiviBloque = 0;
QByteArrayList GEnvironnementSuiviBloque;

TEST_F(EnregistrementTravailTest, SecondProgrammeBloqueTueAuBoutDuDelaiEtLeCasEchoue)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system calls are read on x86-64 only";
#else
    GEnvironnementSuiviBloque.clear();
    const QProcessEnvironment systeme = QProcessEnvironment::systemEnvironment();
    for (const QString& nom : systeme.keys())
        if (nom != u"KWE_TEST_ENFANT")
            GEnvironnementSuiviBloque.append(QFile::encodeName(nom + u'=' + systeme.value(nom)));
    GEnvironnementSuiviBloque.append("KWE_TEST_ENFANT=TravailBloqueSuivi");
    EXPECT_NONFATAL_FAILURE(GResultatSuiviBloque = SuivreSecondProgramme(GEnvironnementSuiviBloque, -1, nullptr, QByteArray(),
                                                                         std::chrono::milliseconds(300)),
                            "the second program did not end within 300 ms and was killed");
    EXPECT_EQ(GResultatSuiviBloque, -6);
#endif
}

TEST_F(EnregistrementTravailTest, TueePendantLEcritureSurPlaceAncienOuNouveauRetrouvable)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system calls are read on x86-64 only";
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the second program as another user";
    // The folder of the work file: nobody may create a file there; the file is writable.
    const QString protege = Chemin("protege");
    const QString temporaire = Chemin("tmp-nobody");
    ASSERT_TRUE(QDir().mkpath(protege));
    ASSERT_TRUE(QDir().mkpath(temporaire));
    ASSERT_EQ(::chown(QFile::encodeName(temporaire).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(temporaire).constData(), 0700), 0);
    OuvrirAuxAutres();
    const QString fichier = QDir(protege).filePath("v.csv");
    const QByteArray initial = FichierDeSalaries(300);

    // The two complete contents the file may hold: as it was, and with the amount typed.
    QByteArray nouveau;
    {
        TKWEMemTable table;
        TFichierTravail travail(table);
        kwetest::WriteFile(Chemin("modele.csv"), initial);
        ASSERT_TRUE(travail.ChargerFichierTravail(Chemin("modele.csv")));
        table.First();
        table.Edit();
        table.FieldByName("100_1")->SetAsCurrency(Currency(1));
        table.Post();
        ASSERT_TRUE(travail.EnregistrerFichierTravail(Chemin("modele.csv")));
        nouveau = kwetest::ReadFile(Chemin("modele.csv"));
    }
    ASSERT_NE(nouveau, initial);

    QByteArrayList environnement;
    const QProcessEnvironment systeme = QProcessEnvironment::systemEnvironment();
    for (const QString& nom : systeme.keys())
        if (nom != u"TMPDIR" && nom != u"KWE_TEST_ENFANT")
            environnement.append(QFile::encodeName(nom + u'=' + systeme.value(nom)));
    environnement.append("KWE_TEST_ENFANT=TravailEcritSurPlaceSuivi");
    environnement.append("KWE_TEST_TRAVAIL_FICHIER=" + QFile::encodeName(fichier));
    environnement.append("TMPDIR=" + QFile::encodeName(temporaire));
    auto preparer = [&] {
        ::chmod(QFile::encodeName(protege).constData(), 0755);
        for (const QString& nom : FichiersDe(temporaire))
            QFile::remove(QDir(temporaire).filePath(nom));
        for (const QString& nom : QDir(temporaire).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(QDir(temporaire).filePath(nom)).removeRecursively();
        QFile::remove(fichier);
        kwetest::WriteFile(fichier, initial);
        ::chmod(QFile::encodeName(fichier).constData(), 0666);
        ::chmod(QFile::encodeName(protege).constData(), 0555);
    };

    // Run to its end once, to learn the points where files change from the copy's creation on
    // (before it the write only reads).
    preparer();
    std::vector<int> points;
    ASSERT_EQ(SuivreSecondProgramme(environnement, -1, &points, "(avant enregistrement"), 0);
    ASSERT_EQ(kwetest::ReadFile(fichier), nouveau);
    ASSERT_GT(points.size(), 5u);

    int coupes = 0;   // kills that left the file cut, its previous content in a copy
    for (const int point : points) {
        SCOPED_TRACE(point);
        preparer();
        ASSERT_EQ(SuivreSecondProgramme(environnement, point, nullptr), -1);
        // The file is old or new; when it is neither, the copy that the next opening names holds
        // the old content whole.
        const QByteArray contenu = kwetest::ReadFile(fichier);
        ASSERT_EQ(::seteuid(65534), 0);
        qputenv("TMPDIR", QFile::encodeName(temporaire));
        const QStringList restantes = TFichierTravail::SauvegardesRestantes(fichier);
        QString message;
        if (!restantes.isEmpty()) {
            TKWEMemTable table;
            TFichierTravail travail(table);
            travail.ChargerFichierTravail(fichier);
            message = vetest::DernierMessage();
        }
        qunsetenv("TMPDIR");
        ASSERT_EQ(::seteuid(0), 0);
        if (contenu != initial && contenu != nouveau) {
            ++coupes;
            ASSERT_EQ(restantes.size(), 1) << "the file is cut and no copy holds its previous content";
        }
        for (const QString& copie : restantes) {
            EXPECT_TRUE(copie.startsWith(temporaire + "/v (avant enregistrement ")) << copie.toStdString();
            EXPECT_EQ(kwetest::ReadFile(copie), initial);
        }
        if (!restantes.isEmpty()) {
            EXPECT_EQ(message, Rapporte(TFichierTravail::MessageSauvegardeRestante(fichier, restantes)));
        }
    }
    ::chmod(QFile::encodeName(protege).constData(), 0755);
    // The points met the write in place itself.
    EXPECT_GT(coupes, 0);
#endif
}

}   // namespace
