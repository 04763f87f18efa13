#include "printing/apercu/U_Quenset.h"

#include "core/U_Cryptage.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWELog.h"
#include "core/U_KWERegistre.h"
#include "forms/F_Attente.h"
#include "platform/db/DB.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/Format.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString KCleQuenset = QStringLiteral("SOFTWARE\\KWESuite\\KWEQuenset");
const QString KCleReglages = QStringLiteral("Software\\MERIL-TASKA\\Global\\Quenset");

// The folder found, until the program ends.
QString& RepInstallRetenu()
{
    static QString rep;
    return rep;
}

// A value of the current user's client key as text ("" when the key or the value is missing or
// cannot be read); an integer value gives its digits.
QString ValeurQuenset(const QString& Nom)
{
    try {
        TRegistry reg(HKEY_CURRENT_USER);
        if (!reg.OpenKeyReadOnly(KCleQuenset) || !reg.ValueExists(Nom))
            return QString();
        switch (reg.GetDataType(Nom)) {
        case rdString:
        case rdExpandString:
            return reg.ReadString(Nom);
        case rdInteger:
            return QString::number(reg.ReadInteger(Nom));
        default:
            return QString();
        }
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("KWEQuenset : réglage \"%1\" illisible (%2)").arg(Nom, QString::fromUtf8(e.what())));
        return QString();
    }
}

// One of our own settings for the client: the user's value, else the machine's.
QString ReglageQuenset(const QString& Nom)
{
    try {
        QString v = KWERegistre::Lire(HKEY_CURRENT_USER, KCleReglages, Nom);
        if (v.trimmed().isEmpty())
            v = KWERegistre::Lire(HKEY_LOCAL_MACHINE, KCleReglages, Nom);
        return v.trimmed();
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("KWEQuenset : réglage \"%1\" illisible (%2)").arg(Nom, QString::fromUtf8(e.what())));
        return QString();
    }
}

int& DelaiAttenteFixeMs()
{
    static int delai = 0;
    return delai;
}

int DelaiAttenteQuensetMs()
{
    if (DelaiAttenteFixeMs() > 0)
        return DelaiAttenteFixeMs();
    bool ok = false;
    const int minutes = ReglageQuenset(QStringLiteral("DelaiAttenteMinutes")).toInt(&ok);
    // At most 24 hours, so that the milliseconds hold in an int.
    return ok && minutes > 0 ? std::min(minutes, 24 * 60) * 60 * 1000 : 30 * 60 * 1000;
}

}   // namespace

bool RepInstallQuensetTrouve()
{
    if (!RepInstallRetenu().isEmpty())
        return true;
    const QString rep = ValeurQuenset(QStringLiteral("RepInstall"));
    if (rep.isEmpty())
        return false;
    RepInstallRetenu() = rep;
    return true;
}

QString RepInstallQuenset() { return RepInstallRetenu(); }

void FixerDelaiAttenteQuensetMs(int Ms) { DelaiAttenteFixeMs() = std::max(0, Ms); }

void OublierRepInstallQuenset() { RepInstallRetenu().clear(); }

qint64 NumeroSessionQuenset()
{
    bool ok = false;
    const qint64 session = ValeurQuenset(QStringLiteral("Session")).trimmed().toLongLong(&ok);
    return ok && session < std::numeric_limits<qint64>::max() ? session + 1 : 1;
}

QString ProgrammeQuenset(const QString& RepInstall)
{
    const QString nom = QStringLiteral("KWEQuensetClt");
    const QDir dossier(KWEChemin::ConvertirEnCheminLocal(RepInstall));
    for (const QString& f : dossier.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (f.compare(nom, Qt::CaseInsensitive) == 0)
            return dossier.filePath(f);
    return dossier.filePath(nom);
}

QStringList ArgumentsQuenset(const QString& Fichier, qint64 Session)
{
    return {QStringLiteral("-CHEMIN_REP=") + Fichier, QStringLiteral("-SESSION=") + QString::number(Session),
            QStringLiteral("-FORCE_CERTIF=1")};
}

uint8_t CleMotDePasseQuenset()
{
    const QString v = ReglageQuenset(QStringLiteral("CleMotDePasse"));
    if (v.isEmpty())
        return KCleMotDePasseQuenset;
    bool ok = false;
    const int cle = v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? v.mid(2).toInt(&ok, 16) : v.toInt(&ok);
    if (ok && cle >= 0 && cle <= 255)
        return uint8_t(cle);
    KWELog::Signaler(QStringLiteral("KWEQuenset : clé \"%1\" invalide, la clé par défaut est employée").arg(v));
    return KCleMotDePasseQuenset;
}

QByteArray ContenuMdpDocQuenset(const QString& Fichier, const QString& MotDePasse, uint8_t Cle)
{
    const QString texte = QStringLiteral("[MDPDOC]\r\nDOC_%1=%2\r\n")
                              .arg(QFileInfo(KWEChemin::ConvertirEnCheminLocal(Fichier)).fileName(),
                                   CrypterMotDePasse(MotDePasse, Cle, false));
    return StringToAnsi(texte);
}

namespace {

// A delay in the person's words.
QString TexteDelai(int Ms)
{
    if (Ms % 60000 == 0)
        return Ms == 60000 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(Ms / 60000);
    if (Ms % 1000 == 0)
        return QStringLiteral("%1 s").arg(Ms / 1000);
    return QStringLiteral("%1 ms").arg(Ms);
}

// A signal's name ("SIGTERM"), or its number alone when the system has none for it.
QString NomSignal(int Signal)
{
    const char* abrege = ::sigabbrev_np(Signal);
    return abrege ? QStringLiteral("SIG") + QString::fromLatin1(abrege) : QString::number(Signal);
}

// The identity of a file at a name, read without following a link; none when the name holds no
// regular file.
struct TIdentiteMdpDoc {
    dev_t Peripherique = 0;
    ino_t Noeud = 0;
    bool Valide = false;
    bool operator==(const TIdentiteMdpDoc& Autre) const
    {
        return Valide && Autre.Valide && Peripherique == Autre.Peripherique && Noeud == Autre.Noeud;
    }
};

TIdentiteMdpDoc IdentiteMdpDoc(const QString& Chemin)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(Chemin).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return {st.st_dev, st.st_ino, true};
}

// Removes the password file this seal wrote, and only that one: a file that is no longer it (put
// there since by another program) stays.
void RetirerMdpDoc(const QString& Fichier, const TIdentiteMdpDoc& Ecrit, const QByteArray& Contenu)
{
    const TIdentiteMdpDoc present = IdentiteMdpDoc(Fichier);
    if (!present.Valide) {
        if (QFileInfo(Fichier).isSymLink() || QFileInfo::exists(Fichier))
            KWELog::Signaler(QStringLiteral("KWEQuenset : \"%1\" n'est plus le fichier écrit pour ce scellement : laissé").arg(Fichier));
        return;   // the client took it away itself
    }
    QByteArray lu;
    int erreur = 0;
    if (!(present == Ecrit) || !TFichierSur::Lire(Fichier, lu, erreur) || lu != Contenu) {
        KWELog::Signaler(QStringLiteral("KWEQuenset : \"%1\" n'est plus le fichier écrit pour ce scellement : laissé").arg(Fichier));
        return;
    }
    if (!QFile::remove(Fichier) && QFileInfo::exists(Fichier))
        KWELog::Signaler(QStringLiteral("KWEQuenset : \"%1\" n'a pas pu être supprimé").arg(Fichier));
}

// The lock of the seals of one folder: an flock on "MdpDoc.ldb" beside the password file, the file
// opened for reading only, so that a lock file another user of the folder made is shared whatever
// its rights let others write, and never through a link at its name; the holder removes it when it
// lets it go (a seal waiting for it then takes the new file made at that name).
class TVerrouScellements {
public:
    TVerrouScellements() = default;
    ~TVerrouScellements() { Liberer(); }
    TVerrouScellements(const TVerrouScellements&) = delete;
    TVerrouScellements& operator=(const TVerrouScellements&) = delete;

    // True when taken; otherwise false with Erreur EWOULDBLOCK when another seal holds it, else the
    // cause of the failure (an errno value).
    bool Prendre(const QString& Fichier, int& Erreur)
    {
        Liberer();
        const QByteArray chemin = QFile::encodeName(Fichier);
        for (int essai = 0; essai < 100; ++essai) {
            const int fd = ::open(chemin.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0) {
                Erreur = errno;
                return false;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                Erreur = errno;
                ::close(fd);
                return false;
            }
            struct stat ouvert {}, nomme {};
            if (::fstat(fd, &ouvert) == 0 && ::lstat(chemin.constData(), &nomme) == 0 && ouvert.st_ino == nomme.st_ino
                && ouvert.st_dev == nomme.st_dev) {
                // Readable by the folder's other users whatever this user's umask.
                if (ouvert.st_uid == ::geteuid() && (ouvert.st_mode & 0044) != 0044)
                    ::fchmod(fd, 0644);
                FDescripteur = fd;
                FChemin = chemin;
                return true;
            }
            // Removed by its holder between the opening and the lock: the file now at that name.
            ::close(fd);
        }
        Erreur = EAGAIN;
        return false;
    }
    void Liberer()
    {
        if (FDescripteur < 0)
            return;
        ::unlink(FChemin.constData());
        ::close(FDescripteur);
        FDescripteur = -1;
    }

private:
    int FDescripteur = -1;
    QByteArray FChemin;
};

// Stops the client and every process it started in its process group (the client's own), then
// waits for the client's end.
void ArreterGroupeClient(QProcess& Client)
{
    const qint64 pid = Client.processId();
    // The client is not waited for yet (its number stays its own until then), and its group lives
    // while one of its members does: the signal reaches no other process.
    if (pid > 0 && ::kill(-pid_t(pid), SIGKILL) != 0 && errno != ESRCH)
        KWELog::Signaler(QStringLiteral("KWEQuenset : le groupe de processus %1 n'a pas pu être arrêté (%2)")
                             .arg(pid)
                             .arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (Client.state() != QProcess::NotRunning) {
        Client.kill();
        Client.waitForFinished(5000);
    }
}

}   // namespace

bool CertifierFichier(const QString& Fichier, const QString& MotDePasseProprietaire, const QString& MotDePasseUtilisateur)
{
    const QFileInfo pdf(KWEChemin::ConvertirEnCheminLocal(Fichier));
    const QString nom = pdf.fileName();
    // The message names the file and the cause in the person's words, and sends to the log.
    auto echec = [&](const QString& Cause) {
        KWELog::Signaler(QStringLiteral("KWEQuenset : \"%1\" non scellé : %2").arg(pdf.absoluteFilePath(), Cause));
        QString message = Format(QStringLiteral("KWEQuenset : erreur lors de la procédure de certification du fichier \"%s\""), {nom})
                          + QStringLiteral("\r\n") + Cause;
        const QString journal = KWELog::ObtenirNomFichierErreurEnCours();
        if (!journal.isEmpty())
            message += QStringLiteral("\r\nLe détail est dans le journal \"%1\".").arg(journal);
        return EGestionKWEQuenset(message);
    };
    if (!RepInstallQuensetTrouve())
        throw echec(QStringLiteral("Aucun client de signature n'est installé (réglage \"RepInstall\" absent de %1).").arg(KCleQuenset));

    // The client reads "MdpDoc.ini" in the PDF's folder: one seal at a time writes it there. A
    // second seal into the same folder (another window, another user) waits for the first behind
    // the waiting window.
    const QString dossier = pdf.absolutePath();
    const QString fichierMdp = QDir(dossier).filePath(QStringLiteral("MdpDoc.ini"));
    const int delai = DelaiAttenteQuensetMs();
    const QString fichierVerrou = QDir(dossier).filePath(QStringLiteral("MdpDoc.ldb"));
    TVerrouScellements verrou;
    {
        QElapsedTimer duree;
        duree.start();
        QString cause;
        try {
            AttendreDerriereFenetreAttente(
                {[&] { return Format(QStringLiteral("Un autre scellement utilise le dossier \"%s\" : attente de sa fin..."), {dossier}); },
                 [] { return QStringLiteral("Scellement abandonné."); }},
                [&] {
                    int erreurVerrou = 0;
                    if (verrou.Prendre(fichierVerrou, erreurVerrou))
                        return true;
                    if (erreurVerrou != EWOULDBLOCK)
                        cause = QStringLiteral("Le verrou \"%1\" des scellements du dossier n'a pas pu être pris (%2).")
                                    .arg(fichierVerrou, QString::fromLocal8Bit(std::strerror(erreurVerrou)));
                    else if (duree.elapsed() >= delai)
                        cause = QStringLiteral("Un autre scellement dans le dossier \"%1\" ne s'est pas terminé dans le délai de %2.")
                                    .arg(dossier, TexteDelai(delai));
                    return !cause.isEmpty();
                });
        } catch (const EAttenteAbandonnee&) {
            cause = QStringLiteral("Vous avez abandonné l'attente d'un autre scellement dans le dossier \"%1\".").arg(dossier);
        }
        if (!cause.isEmpty())
            throw echec(cause);
    }

    // The password for the client, beside the PDF, readable by this user only, and only while
    // the client runs.
    const QString motDePasse =
        !MotDePasseProprietaire.isEmpty() || MotDePasseUtilisateur.isEmpty() ? MotDePasseProprietaire : MotDePasseUtilisateur;
    const QByteArray contenu = ContenuMdpDocQuenset(pdf.absoluteFilePath(), motDePasse, CleMotDePasseQuenset());
    int erreur = 0;
    if (!TFichierSur::Enregistrer(fichierMdp, contenu, erreur, 0600))
        throw echec(QStringLiteral("Le fichier des mots de passe \"%1\" n'a pas pu être écrit : %2").arg(fichierMdp, TFichierSur::Cause(erreur)));
    const TIdentiteMdpDoc ecrit = IdentiteMdpDoc(fichierMdp);

    QProcess client;
    client.setProgram(ProgrammeQuenset(RepInstallQuenset()));
    client.setArguments(ArgumentsQuenset(pdf.absoluteFilePath(), NumeroSessionQuenset()));
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    // A process group of its own, so that stopping it stops what it started too.
    client.setChildProcessModifier([] { ::setpgid(0, 0); });
    client.start();
    QString cause;
    if (!client.waitForStarted(30000)) {
        cause = QStringLiteral("Le client de signature \"%1\" n'a pas pu être lancé (%2).").arg(client.program(), client.errorString());
        if (client.state() != QProcess::NotRunning)
            ArreterGroupeClient(client);
    } else {
        // The windows stay responsive while the client runs; Escape gives it up.
        QElapsedTimer duree;
        duree.start();
        bool expire = false, abandonne = false;
        try {
            AttendreDerriereFenetreAttente(
                {[&] { return Format(QStringLiteral("Scellement du fichier \"%s\" en cours..."), {nom}); },
                 [] { return QStringLiteral("Scellement abandonné."); }},
                [&] {
                    if (client.state() == QProcess::NotRunning || client.waitForFinished(0))
                        return true;
                    expire = duree.elapsed() >= delai;
                    return expire;
                });
        } catch (const EAttenteAbandonnee&) {
            abandonne = true;
        }
        if (abandonne)
            cause = QStringLiteral("Vous avez abandonné le scellement : le client de signature a été arrêté.");
        else if (expire)
            cause = QStringLiteral("Le client de signature ne s'est pas terminé dans le délai de %1 : il a été arrêté.").arg(TexteDelai(delai));
        if (abandonne || expire)
            ArreterGroupeClient(client);
        else if (client.exitStatus() != QProcess::NormalExit)
            // The exit code of a client that a signal ended is that signal's number.
            cause = QStringLiteral("Le client de signature s'est arrêté anormalement (signal %1, %2).")
                        .arg(client.exitCode())
                        .arg(NomSignal(client.exitCode()));
        else if (client.exitCode() != 2)
            cause = QStringLiteral("Le client de signature s'est terminé sans sceller le fichier (code de sortie %1).").arg(client.exitCode());
    }
    RetirerMdpDoc(fichierMdp, ecrit, contenu);
    verrou.Liberer();
    if (!cause.isEmpty())
        throw echec(cause);
    return true;
}
