/*
 * Keeps, per MySQL schema, an account limited to reading and writing rows, and checks that its
 * rights go no further. An account is looked up first in the user's settings, then in a shared
 * JSON file that is rewritten under a lock file. On the server, an administrator's connection
 * creates the account or grants it another schema, with the schema name escaped because MySQL
 * reads it as a pattern. The lines of SHOW GRANTS are parsed to find rights that are too broad,
 * which can then be narrowed, listed in a message or made to refuse the account.
 */
#include "data/mysql/U_CompteRestreintMySQL.h"

#include "core/U_KWELog.h"
#include "core/U_KWERegistre.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "platform/rtl/FichierSur.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString KCleComptes = QStringLiteral("Software\\MERIL-TASKA\\Global\\ComptesRestreintsMySQL\\");
const QString KValeurUtilisateur = QStringLiteral("Utilisateur");
const QString KValeurMotDePasse = QStringLiteral("MotDePasse");
// The rows of a schema, and no other right.
const QString KDroitsLignes = QStringLiteral("SELECT, INSERT, UPDATE, DELETE");

// Written by PartagerCompteRestreintMySQL and compared on reading: changing it makes the files
// already written unreadable, and so also not modifiable.
const QString KFormatComptes = QStringLiteral("comptes-restreints-mysql-1");

// The longest shared file of accounts read: a few hundred bytes per dossier.
constexpr qint64 KTailleMaxComptes = 1 << 20;

// The accounts of the shared file, by schema. A missing file holds none. Erreur tells why nothing
// was read: a link or anything but a regular file; a file beyond KTailleMaxComptes; when
// Confiance, a file others may read or write, that its group may write, or that belongs to
// another user than root, the reader or the owner of its folder (whoever may change it chooses
// the account the statements run on); content that is not such a file. The file is checked and
// read through one descriptor, so that what is read is what was checked.
QJsonObject LireComptesPartages(const QString& Fichier, bool Confiance, QString& Erreur)
{
    // An empty object with Erreur empty means a missing file or one without accounts; callers must
    // look at Erreur to tell a refusal from that.
    Erreur.clear();
    const QByteArray nom = QFile::encodeName(Fichier);
    // Never through a link, and never waiting on a FIFO put at its name.
    const int fd = ::open(nom.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // With O_NOFOLLOW, opening a link fails with ELOOP. ENOENT stays silent, since having no
        // shared file is a normal state.
        if (errno == ELOOP)
            Erreur = QStringLiteral("\"%1\" n'est pas un fichier ordinaire").arg(Fichier);
        else if (errno != ENOENT)
            Erreur = QStringLiteral("\"%1\" : %2").arg(Fichier, TFichierSur::Cause(errno));
        return {};
    }
    // Closes the descriptor on each of the returns below.
    struct TFermeture {
        int Fd;
        ~TFermeture() { ::close(Fd); }
    } fermeture{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        Erreur = QStringLiteral("\"%1\" : %2").arg(Fichier, TFichierSur::Cause(errno));
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        Erreur = QStringLiteral("\"%1\" n'est pas un fichier ordinaire").arg(Fichier);
        return {};
    }
    if (st.st_size > KTailleMaxComptes) {
        Erreur = QStringLiteral("\"%1\" dépasse %2 octets (%3) : ce n'est pas un fichier de comptes")
                     .arg(Fichier)
                     .arg(KTailleMaxComptes)
                     .arg(qint64(st.st_size));
        return {};
    }
    if (Confiance) {
        // Mode 0640 passes; 0660 is refused for the group's write bit and 0644 for the others'
        // read bit.
        if ((st.st_mode & (S_IRWXO | S_IWGRP)) != 0) {
            Erreur = QStringLiteral("\"%1\" est ouvert aux autres utilisateurs de la machine (droits %2) : "
                                    "il doit n'être lisible que par son propriétaire et son groupe")
                         .arg(Fichier, QString::number(st.st_mode & 0777, 8));
            return {};
        }
        struct stat dossier {};
        const bool dossierLu = ::stat(QFile::encodeName(QFileInfo(Fichier).absolutePath()).constData(), &dossier) == 0;
        // When the folder can't be examined, its owner no longer counts and just root and the
        // effective user are accepted.
        if (st.st_uid != 0 && st.st_uid != ::geteuid() && !(dossierLu && st.st_uid == dossier.st_uid)) {
            Erreur = QStringLiteral("\"%1\" appartient à un autre utilisateur (%2) que root, vous-même ou le propriétaire de son "
                                    "dossier : il n'est pas utilisé")
                         .arg(Fichier)
                         .arg(st.st_uid);
            return {};
        }
    }
    // Read up to one byte beyond the size checked: a file that grew meanwhile is refused too.
    QByteArray octets(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype lus = 0;
    while (lus < octets.size()) {
        const ssize_t n = ::read(fd, octets.data() + lus, size_t(octets.size() - lus));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Erreur = QStringLiteral("\"%1\" : %2").arg(Fichier, TFichierSur::Cause(errno));
            return {};
        }
        // End of file, possibly before the size checked: a file that shrank goes on to the JSON
        // parser with what was read.
        if (n == 0)
            break;
        lus += n;
    }
    // For a checked size of 300 the buffer holds 301 bytes: reading 301 means the file grew,
    // reading 300 or fewer is accepted.
    if (lus > qsizetype(st.st_size)) {
        Erreur = QStringLiteral("\"%1\" a changé pendant sa lecture").arg(Fichier);
        return {};
    }
    octets.truncate(lus);
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(octets, &e);
    // Both the format mark and an object under "comptes" are required, so another JSON file is
    // refused instead of passing for an empty list.
    if (e.error != QJsonParseError::NoError || !doc.isObject() || doc.object().value(QStringLiteral("format")).toString() != KFormatComptes
        || !doc.object().value(QStringLiteral("comptes")).isObject()) {
        Erreur = QStringLiteral("\"%1\" n'est pas un fichier de comptes lisible").arg(Fichier);
        return {};
    }
    return doc.object().value(QStringLiteral("comptes")).toObject();
}

// Applied to schema and account names before they are put between quotes in a statement; an empty
// name or one longer than LongueurMax is refused.
bool NomPermis(const QString& Nom, int LongueurMax)
{
    static const QRegularExpression nom(QStringLiteral("^[A-Za-z0-9_]+$"));
    return !Nom.isEmpty() && Nom.size() <= LongueurMax && nom.match(Nom).hasMatch();
}

}   // namespace

// Trimmed and lower-cased like the keys of the shared file, so " Compta " and "compta" lead to the
// same account in both places.
QString CleCompteRestreintMySQL(const QString& Schema)
{
    return KCleComptes + Schema.trimmed().toLower();
}

// The user's own settings win over the shared file. Failures are logged and not raised: the caller
// gets an account that is not Defini() when neither place gives one, as for an empty schema.
TCompteRestreintMySQL LireCompteRestreintMySQL(const QString& Schema)
{
    TCompteRestreintMySQL compte;
    if (Schema.trimmed().isEmpty())
        return compte;
    const QString cle = CleCompteRestreintMySQL(Schema);
    try {
        compte.Utilisateur = KWERegistre::Lire(HKEY_CURRENT_USER, cle, KValeurUtilisateur).trimmed();
        if (compte.Defini()) {
            compte.MotDePasse = KWERegistre::Lire(HKEY_CURRENT_USER, cle, KValeurMotDePasse);
            return compte;
        }
    } catch (const std::exception& e) {
        // The failure only, never a value.
        KWELog::Signaler(QStringLiteral("Lecture du compte restreint de la base \"%1\" impossible : %2")
                             .arg(Schema, QString::fromUtf8(e.what())));
    }
    const QString partage = FichierComptesRestreintsPartages();
    QString erreur;
    const QJsonObject comptes = LireComptesPartages(partage, true, erreur);
    if (!erreur.isEmpty())
        KWELog::Signaler(QStringLiteral("Comptes restreints partagés non lus (base \"%1\") : %2").arg(Schema, erreur));
    const QJsonObject c = comptes.value(Schema.trimmed().toLower()).toObject();
    // Both fields are replaced, so a user name read from the settings before a failure is never
    // paired with the shared password, or the reverse.
    compte.Utilisateur = c.value(QStringLiteral("utilisateur")).toString().trimmed();
    compte.MotDePasse = c.value(QStringLiteral("motDePasse")).toString();
    // A fresh account is returned when no user is defined, so that a password without its user
    // does not get out.
    return compte.Defini() ? compte : TCompteRestreintMySQL();
}

QString LieuxComptesRestreintsMySQL(const QString& Schema)
{
    return QStringLiteral("réglages de l'utilisateur, clé \"%1\", fichier partagé \"%2\"")
        .arg(CleCompteRestreintMySQL(Schema), FichierComptesRestreintsPartages());
}

QString FichierComptesRestreintsPartages()
{
    // The file lies in the folder of the path that Win::FichierRuche gives for HKEY_LOCAL_MACHINE.
    return QFileInfo(Win::FichierRuche(HKEY_LOCAL_MACHINE)).absoluteDir().filePath(QStringLiteral("ComptesRestreintsMySQL.json"));
}

// Tells beforehand whether PartagerCompteRestreintMySQL could work on this file: its content must
// be readable, with owner and mode not examined, and its folder writable. Empty when nothing
// stands in the way; nothing is created here.
QString ErreurFichierComptesPartages(const QString& Fichier)
{
    QString erreur;
    LireComptesPartages(Fichier, false, erreur);
    if (!erreur.isEmpty())
        return erreur;
    // The folder, or the nearest one there to make it in.
    QString dossier = QFileInfo(Fichier).absolutePath();
    // Climbs until a folder exists; the second test ends the loop at the root, which is its own
    // parent.
    while (!QFileInfo::exists(dossier) && QFileInfo(dossier).absolutePath() != dossier)
        dossier = QFileInfo(dossier).absolutePath();
    // Creating an entry in a folder needs both the write and the search permission on it.
    if (::access(QFile::encodeName(dossier).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("\"%1\" : %2").arg(dossier, TFichierSur::Cause(errno));
    return {};
}

// Adds or replaces the schema's account in the shared file, or removes it when Compte is not
// Defini(); the other schemas' accounts are kept. Raises EMySQL when the lock file can't be opened
// or the present content can't be read.
void PartagerCompteRestreintMySQL(const QString& Fichier, const QString& Schema, const TCompteRestreintMySQL& Compte)
{
    QDir().mkpath(QFileInfo(Fichier).absolutePath());
    // One writer at a time, between processes.
    const QByteArray nomVerrou = QFile::encodeName(Fichier) + ".lock";
    const int verrou = ::open(nomVerrou.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (verrou < 0)
        throw EMySQL(QStringLiteral("Verrou du fichier des comptes \"%1\" impossible : %2").arg(Fichier, TFichierSur::Cause(errno)));
    // Closing the descriptor releases the lock, on return as on an exception; the lock file itself
    // stays on the disk.
    struct TVerrou {
        int Fd;
        ~TVerrou() { ::close(Fd); }
    } fermeture{verrou};
    int r;
    // A signal can interrupt the wait for another writer: the call is then made again.
    do {
        r = ::flock(verrou, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    // Every writer holds the lock: a temporary file of the shared file is what a stopped write
    // left (it holds passwords).
    if (r == 0)
        TFichierSur::SupprimerTemporairesRestes(Fichier);
    // Removing an account from a file that is not there leaves it so.
    if (!Compte.Defini() && !QFileInfo::exists(Fichier) && !QFileInfo(Fichier).isSymLink())
        return;
    QString erreur;
    // Read after the lock is requested, since the whole file is rewritten from this object: a copy
    // read earlier would drop an account another process added meanwhile.
    QJsonObject comptes = LireComptesPartages(Fichier, false, erreur);
    // Going on with the empty object would replace every account of the file with this one alone.
    if (!erreur.isEmpty())
        throw EMySQL(QStringLiteral("Fichier des comptes non modifié : %1").arg(erreur));
    const QString schema = Schema.trimmed().toLower();
    if (Compte.Defini())
        comptes.insert(schema, QJsonObject{{QStringLiteral("utilisateur"), Compte.Utilisateur},
                                           {QStringLiteral("motDePasse"), Compte.MotDePasse}});
    else
        comptes.remove(schema);
    const QJsonObject doc{{QStringLiteral("format"), KFormatComptes}, {QStringLiteral("comptes"), comptes}};
    TFichierSur::EnregistrerOuLever(Fichier, QJsonDocument(doc).toJson(QJsonDocument::Indented), 0640);
    // Its folder's group: the firm's collaborators, who share the installation.
    struct stat dossier {};
    // Mode 0640 lets the group read, so the group must be the folder's; uid_t(-1) leaves the owner
    // as it is. A failure is only logged, as the accounts are already saved.
    if (::stat(QFile::encodeName(QFileInfo(Fichier).absolutePath()).constData(), &dossier) == 0
        && ::lchown(QFile::encodeName(Fichier).constData(), uid_t(-1), dossier.st_gid) != 0)
        KWELog::Signaler(QStringLiteral("Le fichier des comptes \"%1\" garde son groupe : %2").arg(Fichier, TFichierSur::Cause(errno)));
}

// Stores the account in the current user's settings, where LireCompteRestreintMySQL looks first.
// Storing one that is not Defini() makes that reading go on to the shared file.
void EnregistrerCompteRestreintMySQL(const QString& Schema, const TCompteRestreintMySQL& Compte)
{
    const QString cle = CleCompteRestreintMySQL(Schema);
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, KValeurUtilisateur, Compte.Utilisateur);
    KWERegistre::Ecrire(HKEY_CURRENT_USER, cle, KValeurMotDePasse, Compte.MotDePasse);
}

// Makes the account anew with the row rights on this one schema. An account of the same name is
// dropped first, with whatever it had on other schemas; AccorderSchemaCompteRestreintMySQL gives
// those back one by one.
void CreerCompteRestreintMySQL(TMySQLConnexion& Admin, const QString& Schema, const TCompteRestreintMySQL& Compte)
{
    if (!NomPermis(Schema, 64))
        throw EMySQL(QStringLiteral("Nom de base \"%1\" non admis pour un compte restreint !").arg(Schema));
    if (!NomPermis(Compte.Utilisateur, 32))
        throw EMySQL(QStringLiteral("Nom de compte \"%1\" non admis pour un compte restreint !").arg(Compte.Utilisateur));
    // Held over the three statements, so that another thread taking the connection's section can't
    // run its own between them.
    std::lock_guard<std::recursive_mutex> l(Admin.Section());
    // The host part '%' lets the account connect from any host.
    const QString compte = QStringLiteral("'%1'@'%'").arg(Compte.Utilisateur);
    Admin.Executer(QStringLiteral("DROP USER IF EXISTS ") + compte);
    // The password goes as a literal of the connection (never into a log).
    Admin.Executer(QStringLiteral("CREATE USER %1 IDENTIFIED BY %2").arg(compte, Admin.Litteral(Compte.MotDePasse)));
    Admin.Executer(QStringLiteral("GRANT %1 ON `%2`.* TO %3").arg(KDroitsLignes, NomSchemaDansDroit(Schema), compte));
}

// Adds the row rights on one more schema to an existing account, leaving its password and its
// other rights alone.
void AccorderSchemaCompteRestreintMySQL(TMySQLConnexion& Admin, const QString& Schema, const QString& Utilisateur)
{
    if (!NomPermis(Schema, 64))
        throw EMySQL(QStringLiteral("Nom de base \"%1\" non admis pour un compte restreint !").arg(Schema));
    if (!NomPermis(Utilisateur, 32))
        throw EMySQL(QStringLiteral("Nom de compte \"%1\" non admis pour un compte restreint !").arg(Utilisateur));
    std::lock_guard<std::recursive_mutex> l(Admin.Section());
    Admin.Executer(QStringLiteral("GRANT %1 ON `%2`.* TO '%3'@'%'").arg(KDroitsLignes, NomSchemaDansDroit(Schema), Utilisateur));
}

// Escapes a schema name for GRANT, where "_" stands for any one character and "%" for any run of
// them. "kwe_2" becomes "kwe\_2"; left as it is, the right would also cover "kweA2". The backslash
// is escaped too, so that NomExactDuDroit gives the name back.
QString NomSchemaDansDroit(const QString& Schema)
{
    QString r;
    for (const QChar c : Schema) {
        if (c == u'_' || c == u'%' || c == u'\\')
            r += u'\\';
        r += c;
    }
    return r;
}

// True when a line of SHOW GRANTS gives a right on all schemas or on a schema name holding an
// unescaped "_" or "%". Droit is written only in that case.
bool LireDroitTropLargeMySQL(const QString& Ligne, TDroitTropLarge& Droit)
{
    // GRANT <rights> ON <schema>.<table> TO <account or role> [IDENTIFIED BY PASSWORD '...']
    // [WITH ...]; a role given ("GRANT `r` TO ...") names no schema.
    static const QRegularExpression ligne(QStringLiteral("^GRANT (.+?) ON (\\*|`(?:[^`]|``)*`)\\.(\\*|`(?:[^`]|``)*`) TO "
                                                         "(`(?:[^`]|``)*`(?:@`(?:[^`]|``)*`)?)"));
    const QRegularExpressionMatch m = ligne.match(Ligne);
    if (!m.hasMatch())
        return false;
    // The account is kept with its quotes, as the server wrote it, so that it can go back into a
    // statement unchanged.
    TDroitTropLarge d{m.captured(1).trimmed(), QString(), m.captured(4)};
    const QString schema = m.captured(2);
    if (schema == u'*') {
        // "GRANT USAGE ON *.*" gives no right at all: MySQL shows it for an account that merely
        // exists.
        if (d.Droits.compare(QLatin1String("USAGE"), Qt::CaseInsensitive) == 0)
            return false;
        Droit = d;
        return true;
    }
    // Only a right on a whole schema reads its name as a pattern.
    if (m.captured(3) != u'*')
        return false;
    // Takes off the outer backquotes and turns each doubled one inside back into one.
    d.Schema = schema.mid(1, schema.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
    bool large = false;
    for (qsizetype i = 0; i < d.Schema.size() && !large; ++i) {
        // The character after a backslash is skipped, being literal: "kwe\_a" is not too broad,
        // "kwe_a" is.
        if (d.Schema[i] == u'\\')
            ++i;
        else
            large = d.Schema[i] == u'_' || d.Schema[i] == u'%';
    }
    if (large)
        Droit = d;
    return large;
}

// The reverse of NomSchemaDansDroit: "kwe\_2" and "kwe_2" both give "kwe_2". A backslash at the
// very end has nothing to escape and is kept.
QString NomExactDuDroit(const QString& Schema)
{
    QString exact;
    for (qsizetype i = 0; i < Schema.size(); ++i) {
        if (Schema[i] == u'\\' && i + 1 < Schema.size())
            ++i;
        exact += Schema[i];
    }
    return exact;
}

// SHOW GRANTS without a user lists the rights of the account connected, so Compte must be the
// connection of the account examined, not an administrator's.
std::vector<TDroitTropLarge> DroitsTropLargesMySQL(TMySQLConnexion& Compte)
{
    std::vector<TDroitTropLarge> r;
    std::lock_guard<std::recursive_mutex> l(Compte.Section());
    auto q = Compte.Lire(QStringLiteral("SHOW GRANTS"));
    while (q->Suivant()) {
        TDroitTropLarge d;
        if (LireDroitTropLargeMySQL(q->Texte(0), d))
            r.push_back(d);
    }
    return r;
}

// Replaces each pattern right by the same right on the literal name; global rights and those
// marked as a role's are left as they are.
void CorrigerDroitsMySQL(TMySQLConnexion& Admin, const std::vector<TDroitTropLarge>& Droits)
{
    std::lock_guard<std::recursive_mutex> l(Admin.Section());
    for (const TDroitTropLarge& d : Droits) {
        if (d.Global() || d.Role())
            continue;
        const QString motif = QStringLiteral("`%1`").arg(QString(d.Schema).replace(u'`', QStringLiteral("``")));
        // Unescaped, then escaped again, so that a name already escaped in part is not escaped
        // twice: "a\_b_c" goes through "a_b_c" to "a\_b\_c".
        const QString nom = QStringLiteral("`%1`").arg(NomSchemaDansDroit(NomExactDuDroit(d.Schema)).replace(u'`', QStringLiteral("``")));
        // Granted before the pattern is revoked, so that the account keeps its access to the
        // schema in between, and also if the grant fails and raises.
        Admin.Executer(QStringLiteral("GRANT %1 ON %2.* TO %3").arg(d.Droits, nom, d.Compte));
        Admin.Executer(QStringLiteral("REVOKE %1 ON %2.* FROM %3").arg(d.Droits, motif, d.Compte));
    }
}

// Gives the rights as text for a message, for example "SELECT sur kwe_a.*; INSERT sur *.*", with
// the role named after those that come from one.
QString TexteDroitsMySQL(const std::vector<TDroitTropLarge>& Droits)
{
    QStringList l;
    for (const TDroitTropLarge& d : Droits)
        l << QStringLiteral("%1 sur %2.*%3")
                 .arg(d.Droits, d.Global() ? QStringLiteral("*") : d.Schema,
                      d.Role() ? QStringLiteral(" (rôle %1)").arg(d.Compte) : QString());
    return l.join(QStringLiteral("; "));
}

// Connects as the account itself and raises EMySQL when a right is too broad; returning means none
// was found.
void VerifierDroitsCompteRestreintMySQL(const QString& Hote, int Port, const TCompteRestreintMySQL& Compte)
{
    TMySQLConnexion c;
    c.Hote = Hote;
    // Port 0 means none was given: 3306 is filled in, and PortDonne remembers that it was not the
    // caller's choice.
    c.Port = Port == 0 ? 3306 : Port;
    c.PortDonne = Port != 0;
    c.Utilisateur = Compte.Utilisateur;
    c.MotDePasse = Compte.MotDePasse;
    c.Connecter();
    const std::vector<TDroitTropLarge> larges = DroitsTropLargesMySQL(c);
    if (larges.empty())
        return;
    const QString msg = QStringLiteral("Le compte restreint \"%1\" a des droits au-delà de ses bases (%2) : il n'est pas utilisé. "
                                       "Faites limiter ses droits à ses bases (\"_\" et \"%\" échappés dans leur nom).")
                            .arg(Compte.Utilisateur, TexteDroitsMySQL(larges));
    // Logged as well as raised, so that a trace remains even if the caller handles the exception
    // quietly.
    KWELog::Signaler(msg);
    throw EMySQL(msg);
}
