/*
 * Turns paths into their network or host-name form, locates the temporary and desktop folders, and
 * tests whether a path can be opened. ConvertirEnUNC gives the absolute path and the text of the
 * mount table to KWEMontage::NomReseau, while ConvertirCheminIPVersHote relies on the reverse
 * lookup of NomHote. Answers reflect the file system, the mounts and the resolver at the time of
 * the call; no result is cached.
 */
#include "core/U_KWEChemin.h"

#include "core/U_KWEChemin_Montage.h"
#include "core/U_KWEFichier.h"
#include "platform/rtl/Format.h"
#include "platform/win/Identite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool EstSeparateur(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Closes a file descriptor when it goes out of scope.
struct Descripteur {
    int Fd = -1;
    explicit Descripteur(int fd) : Fd(fd) {}
    ~Descripteur()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    // A copy would close the same descriptor twice, and the second close could hit a number
    // already reused elsewhere.
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
};

// Host name of a dotted IPv4 address by reverse lookup; empty when none is known.
QString NomHote(const QString& adresse)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    const QStringList octets = adresse.split(QLatin1Char('.'));
    uint32_t valeur = 0;
    for (const QString& o : octets)
        valeur = (valeur << 8) | uint32_t(o.toUInt());
    sa.sin_addr.s_addr = htonl(valeur);
    char hote[NI_MAXHOST] = {};
    // NI_NAMEREQD makes the call fail when no name is known; without it the numeric address would
    // come back as if it were a name.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, hote, sizeof hote, nullptr, 0,
                    NI_NAMEREQD)
        != 0)
        return QString();
    return QString::fromUtf8(hote);
}

}  // namespace

QString KWEChemin::ConvertirEnCheminLocal(const QString& Chemin)
{
    QString c = Chemin;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return c;
}

QString KWEChemin::ConvertirEnUNC(const QString& FichierOuRepertoire, bool IgnorerErreur)
{
    const QString chemin = ConvertirEnCheminLocal(FichierOuRepertoire);
    // Becomes the error code of EOSError: ENOENT for a blank path, EIO when the mount table cannot
    // be opened, EXDEV when no network name results.
    int code = 0;
    QString nom;
    if (chemin.trimmed().isEmpty()) {
        code = ENOENT;
    } else {
        // Following links matters because a local link may lead into a network mount, and only its
        // target shows that.
        const QFileInfo info(chemin);
        // A path that exists is resolved through its links; otherwise it is only cleaned.
        QString absolu = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        if (!table.open(QIODevice::ReadOnly)) {
            code = EIO;
        } else {
            nom = KWEMontage::NomReseau(absolu, QString::fromUtf8(table.readAll()));
            if (nom.isEmpty())
                code = EXDEV;   // not on a network mount
        }
    }
    if (!nom.isEmpty())
        return nom;
    if (IgnorerErreur)
        return FichierOuRepertoire;
    throw EOSError(Format(QStringLiteral("Echec de conversion de \"%s\" en UNC"), {FichierOuRepertoire}),
                   code);
}

QString KWEChemin::ConvertirCheminIPVersHote(const QString& Chemin)
{
    static const QRegularExpression adresseIP(QStringLiteral(
        "\\b(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\."
        "(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b"));
    const QRegularExpressionMatch m = adresseIP.match(Chemin);
    if (!m.hasMatch())
        return Chemin;
    const QString adresse = m.captured(0);
    const QString hote = NomHote(adresse);
    if (hote.isEmpty())
        throw Exception(QStringLiteral("Impossible de récupérer le nom d'hôte de l'adresse : ") + adresse);
    // Only the occurrences of this address are replaced: another address of the path is not
    // this host.
    QString resultat;
    int debut = 0;
    QRegularExpressionMatchIterator it = adresseIP.globalMatch(Chemin);
    while (it.hasNext()) {
        const QRegularExpressionMatch o = it.next();
        if (o.captured(0) != adresse)
            continue;
        // Skipped addresses leave debut where it is, so they are copied here as ordinary text
        // between two replacements.
        resultat += Chemin.mid(debut, o.capturedStart(0) - debut) + hote;
        debut = o.capturedEnd(0);
    }
    resultat += Chemin.mid(debut);
    // The first match always equals adresse, so the text can only be unchanged when the resolver
    // returned the address itself as the name.
    if (resultat == Chemin)
        throw Exception(QStringLiteral("Impossible d'effectuer la conversion de l'adresse ") + adresse
                        + QStringLiteral(" avec le nom d'hôte ") + hote);
    return resultat;
}

QString KWEChemin::GetCheminTemp()
{
    QString c = Win::RepertoireTemporaireUtilisateur();
    // The size test keeps a lone "/" from being reduced to an empty text.
    while (c.size() > 1 && EstSeparateur(c.back()))
        c.chop(1);
    return c;
}

QString KWEChemin::CheminBureau()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

bool KWEChemin::CheminEstAccessible(const QString& Chemin, bool Ecriture)
{
    const QString chemin = ConvertirEnCheminLocal(Chemin.trimmed());
    const int dernier = chemin.lastIndexOf(QLatin1Char('/'));
    if (dernier < 0)
        return false;   // no folder part
    // The slash stays with the folder: "/a.txt" splits into "/" and "a.txt", and names can be
    // appended directly.
    const QString repertoire = chemin.left(dernier + 1);
    const QString nom = KWEFichier::SupprimerCaracteresInterdit(chemin.mid(dernier + 1));
    if (!QFileInfo(repertoire).isDir())
        return false;

    const int acces = Ecriture ? O_RDWR : O_RDONLY;
    // An empty name (path ending in a separator) or a file that does not exist falls through to
    // the folder probe below.
    if (!nom.isEmpty() && KWEFichier::Existe(repertoire + nom)) {
        // Opened without sharing: refused while another process holds the file's lock.
        Descripteur f(::open(QFile::encodeName(repertoire + nom).constData(), acces | O_CLOEXEC));
        // LOCK_NB answers at once instead of waiting for the other holder. The lock goes when f
        // closes its descriptor on return.
        return f.Fd >= 0 && ::flock(f.Fd, LOCK_EX | LOCK_NB) == 0;
    }
    // The probe is created new (a probe left by someone else makes the test fail) and removed
    // right away.
    const QByteArray sonde = QFile::encodeName(repertoire + QStringLiteral("_KWE_TEST_.tmp"));
    // The name can be unlinked while f is still open; the file itself disappears when f closes.
    Descripteur f(::open(sonde.constData(), acces | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (f.Fd < 0)
        return false;
    ::unlink(sonde.constData());
    return true;
}

bool KWEChemin::CheminEstRelatif(const QString& Chemin)
{
    if (Chemin.startsWith(QLatin1Char('.')))
        return true;
    // Works on the raw text: after ConvertirEnCheminLocal, "\KWE" would read "/KWE" and no longer
    // count as relative. The size test guards Chemin[1], so a lone "\" gives false.
    return Chemin.size() >= 2 && Chemin[0] == QLatin1Char('\\') && !EstSeparateur(Chemin[1]);
}
