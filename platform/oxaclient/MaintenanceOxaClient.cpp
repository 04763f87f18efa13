// The stand-in client service's maintenance connection on a MariaDB/MySQL server (client library).
#include "platform/oxaclient/MaintenanceOxaClient.h"

#include <QFile>
#include <QRegularExpression>
#include <mysql.h>

namespace {

// Both limits are in bytes: 1 MiB (1,048,576) for a description file and, on the next line, 256
// MiB (268,435,456) for a dump. LireFichierMaintenanceOxa loads files whole, so these also bound
// the memory taken by one read.
constexpr qint64 KTailleMaxDescriptionOxa = 1 << 20;
constexpr qint64 KTailleMaxDumpOxa = qint64(256) << 20;

// Contenu is written only on success; each refusal fills Erreur instead. A file of exactly
// TailleMax bytes is accepted.
bool LireFichierMaintenanceOxa(const QString& Chemin, qint64 TailleMax, QByteArray& Contenu, QString& Erreur)
{
    QFile f(Chemin);
    if (Chemin.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        Erreur = QStringLiteral("Fichier \"%1\" illisible.").arg(Chemin);
        return false;
    }
    if (f.size() > TailleMax) {
        Erreur = QStringLiteral("Fichier \"%1\" trop volumineux.").arg(Chemin);
        return false;
    }
    Contenu = f.readAll();
    return true;
}

}   // namespace

// Reads an INI-like text line by line and stops at the first "version" key found in the "base"
// section. Section and key names are compared in lower case, so "[Base]" followed by "Version =
// 12" gives 12.
std::optional<int> VersionDescriptionOxaClient(const QByteArray& Texte)
{
    QByteArray section;
    for (QByteArray ligne : Texte.split('\n')) {
        ligne = ligne.trimmed();
        if (ligne.isEmpty() || ligne.startsWith(';') || ligne.startsWith('#'))
            continue;
        if (ligne.startsWith('[')) {
            // A header without its closing bracket clears the section, so the keys after it are
            // skipped until the next well-formed header.
            section = ligne.endsWith(']') ? ligne.mid(1, ligne.size() - 2).trimmed().toLower() : QByteArray();
            continue;
        }
        const qsizetype egal = ligne.indexOf('=');
        if (section != "base" || egal < 0 || ligne.left(egal).trimmed().toLower() != "version")
            continue;
        bool ok = false;
        const int v = ligne.mid(egal + 1).trimmed().toInt(&ok);
        // The first version key settles the result, even when it is bad: "1.2", an empty value or
        // "-3" gives nothing, and no later line is tried. Refusing negatives keeps -1 free for
        // VersionBase, where it means that no version is recorded.
        return ok && v >= 0 ? std::optional<int>(v) : std::nullopt;
    }
    return std::nullopt;
}

bool NomUtilisateurMaintenanceValide(const QString& Nom)
{
    // The anchored pattern must match the whole name, not a part of it. It excludes quotes and
    // backslashes, which lets CreerUtilisateur put the login between quotes without escaping it.
    static const QRegularExpression motif(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_.-]{1,80}")));
    return motif.match(Nom).hasMatch();
}

bool NomBaseMaintenanceValide(const QString& Nom)
{
    // Narrower than the user name pattern: no dot or hyphen, and no backtick, since the name is
    // later placed between backticks in the SQL. 64 characters is the server's own limit for a
    // database name.
    static const QRegularExpression motif(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]{1,64}")));
    return motif.match(Nom).hasMatch();
}

struct TMaintenanceOxaClient::TDonnees {
    MYSQL* Lien = nullptr;

    QString ErreurServeur() const { return QString::fromUtf8(mysql_error(Lien)); }

    // Needs an open connection, because the escaping follows the connection's character set. The
    // result is meant to go between single quotes.
    QByteArray Echapper(const QString& Valeur) const
    {
        const QByteArray v = Valeur.toUtf8();
        // The library asks for twice the length plus one: every byte may gain a backslash, and a
        // terminating zero is added. For "a'b", 3 bytes reserve 7, the call returns 4, and the
        // resize keeps just those 4.
        QByteArray r(v.size() * 2 + 1, '\0');
        r.resize(qsizetype(mysql_real_escape_string(Lien, r.data(), v.constData(), (unsigned long)v.size())));
        return r;
    }

    // Runs one statement or several (a dump), reading and dropping every result.
    bool Executer(const QByteArray& Sql, QString& Erreur)
    {
        if (mysql_real_query(Lien, Sql.constData(), (unsigned long)Sql.size()) != 0) {
            Erreur = ErreurServeur();
            return false;
        }
        // Each turn handles the result of one statement. All of them must be consumed before the
        // connection accepts another query, and an error in a later statement shows up only here,
        // through mysql_next_result, when the earlier ones have already run.
        for (;;) {
            // A null result has two meanings: with a field count of zero the statement simply
            // returns no rows, as an INSERT does; otherwise the rows could not be read.
            if (MYSQL_RES* r = mysql_store_result(Lien))
                mysql_free_result(r);
            else if (mysql_field_count(Lien) != 0) {
                Erreur = ErreurServeur();
                return false;
            }
            const int suite = mysql_next_result(Lien);
            if (suite > 0) {
                Erreur = ErreurServeur();
                return false;
            }
            if (suite < 0)
                return true;
        }
    }

    // The first value of a one-row reading; nothing on an error (Erreur set) or no row.
    std::optional<QString> Valeur(const QByteArray& Sql, QString& Erreur)
    {
        if (mysql_real_query(Lien, Sql.constData(), (unsigned long)Sql.size()) != 0) {
            Erreur = ErreurServeur();
            return std::nullopt;
        }
        MYSQL_RES* r = mysql_store_result(Lien);
        if (!r) {
            Erreur = ErreurServeur();
            return std::nullopt;
        }
        std::optional<QString> v;
        // An SQL NULL becomes a null QString inside a filled optional, which VersionBase relies on
        // to tell an empty table from a failed query.
        if (MYSQL_ROW ligne = mysql_fetch_row(r))
            v = ligne[0] ? QString::fromUtf8(ligne[0]) : QString();
        mysql_free_result(r);
        return v;
    }

    // Three outcomes: true, false, or nothing when the server could not answer, so that callers do
    // not take a failure for a missing base.
    std::optional<bool> BaseExiste(const QString& Base, QString& Erreur)
    {
        const auto n = Valeur("SELECT COUNT(*) FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME = '" + Echapper(Base) + "'", Erreur);
        if (!n)
            return std::nullopt;
        return n->toInt() > 0;
    }

    // The version recorded in the base; -1 when it records none.
    std::optional<int> VersionBase(const QString& Base, QString& Erreur)
    {
        const QByteArray b = Base.toUtf8();
        // The table is looked up first because selecting from a missing one would be a server
        // error, whereas here it is a normal state answered by -1.
        const auto table = Valeur("SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = '" + Echapper(Base) +
                                      "' AND TABLE_NAME = 'kwe_version_base'",
                                  Erreur);
        if (!table)
            return std::nullopt;
        if (table->toInt() == 0)
            return -1;
        const auto v = Valeur("SELECT MAX(version) FROM `" + b + "`.kwe_version_base", Erreur);
        if (!v)
            return std::nullopt;
        // MAX over an empty table yields one row holding NULL, which also counts as no version.
        return v->isNull() ? -1 : v->toInt();
    }

    bool EnregistrerVersion(const QString& Base, int Version, QString& Erreur)
    {
        // The table is qualified with its base, so the statements do not depend on which database
        // is selected, even if the dump changed it.
        const QByteArray t = "`" + Base.toUtf8() + "`.kwe_version_base";
        return Executer("CREATE TABLE IF NOT EXISTS " + t + " (version INT NOT NULL)", Erreur) &&
               Executer("DELETE FROM " + t, Erreur) &&
               Executer("INSERT INTO " + t + " (version) VALUES (" + QByteArray::number(Version) + ")", Erreur);
    }

    bool ExecuterDump(const QString& Base, const QString& FichierDump, QString& Erreur)
    {
        QByteArray dump;
        if (!LireFichierMaintenanceOxa(FichierDump, KTailleMaxDumpOxa, dump, Erreur))
            return false;
        // Makes Base the default database, for the dump's unqualified table names. The file is
        // read before this, so an unreadable dump sends nothing to the server.
        if (mysql_select_db(Lien, Base.toUtf8().constData()) != 0) {
            Erreur = ErreurServeur();
            return false;
        }
        // A blank dump counts as success without being sent, since the server rejects an empty
        // query.
        return dump.trimmed().isEmpty() || Executer(dump, Erreur);
    }
};

TMaintenanceOxaClient::~TMaintenanceOxaClient()
{
    // Also runs when Connecter gives up midway, so D or its handle may still be null here.
    if (D && D->Lien)
        mysql_close(D->Lien);
}

std::unique_ptr<TMaintenanceOxaClient> TMaintenanceOxaClient::Connecter(const QString& Utilisateur, const QString& MotDePasse,
                                                                        const QString& Serveur, QString& Erreur)
{
    QString hote = Serveur.trimmed();
    unsigned port = 3306;
    // "db:3307" gives host "db" and port 3307, plain "db" keeps 3306, while "db:" and "db:70000"
    // are refused.
    const qsizetype deuxPoints = hote.lastIndexOf(QLatin1Char(':'));
    if (deuxPoints >= 0) {
        bool ok = false;
        const int p = hote.mid(deuxPoints + 1).trimmed().toInt(&ok);
        if (!ok || p <= 0 || p > 65535) {
            Erreur = QStringLiteral("Adresse de serveur incorrecte : \"%1\".").arg(Serveur);
            return nullptr;
        }
        port = unsigned(p);
        hote = hote.left(deuxPoints).trimmed();
    }
    // Catches an empty address as well as one with a port alone, such as ":3307".
    if (hote.isEmpty()) {
        Erreur = QStringLiteral("Adresse de serveur incorrecte : \"%1\".").arg(Serveur);
        return nullptr;
    }
    std::unique_ptr<TMaintenanceOxaClient> m(new TMaintenanceOxaClient);
    m->D = std::make_unique<TDonnees>();
    m->D->Lien = mysql_init(nullptr);
    if (!m->D->Lien) {
        Erreur = QStringLiteral("Mémoire insuffisante.");
        return nullptr;
    }
    // In seconds. Options take effect only if set between mysql_init and mysql_real_connect.
    const unsigned delai = 10;
    mysql_options(m->D->Lien, MYSQL_OPT_CONNECT_TIMEOUT, &delai);
    // Matches the UTF-8 conversions used for all SQL text and for values read back.
    mysql_options(m->D->Lien, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // A port given is reached over TCP, also on "localhost", which the library would otherwise
    // reach through its default local socket, whatever server holds it.
    if (deuxPoints >= 0) {
        const unsigned tcp = MYSQL_PROTOCOL_TCP;
        mysql_options(m->D->Lien, MYSQL_OPT_PROTOCOL, &tcp);
    }
    // CLIENT_MULTI_STATEMENTS is what lets Executer send a whole dump in one query. No database is
    // chosen yet.
    if (!mysql_real_connect(m->D->Lien, hote.toUtf8().constData(), Utilisateur.toUtf8().constData(),
                            MotDePasse.toUtf8().constData(), nullptr, port, nullptr, CLIENT_MULTI_STATEMENTS)) {
        // The message must be copied before returning, as destroying m closes the handle that
        // holds it.
        Erreur = m->D->ErreurServeur();
        return nullptr;
    }
    return m;
}

bool TMaintenanceOxaClient::EstMariaDB()
{
    return QString::fromUtf8(mysql_get_server_info(D->Lien)).contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
}

bool TMaintenanceOxaClient::CreerUtilisateur(const QString& Login, const QString& MotDePasse, QString& Erreur)
{
    if (!NomUtilisateurMaintenanceValide(Login)) {
        Erreur = QStringLiteral("Nom d'utilisateur incorrect : \"%1\".").arg(Login);
        return false;
    }
    return D->Executer("CREATE USER '" + Login.toUtf8() + "'@'%' IDENTIFIED BY '" + D->Echapper(MotDePasse) + "'", Erreur);
}

std::optional<TMaintenanceOxaClient::TEtatBaseMaintenance>
TMaintenanceOxaClient::LireEtatBase(const QString& Base, const QString& FichierDescription, QString& Erreur)
{
    if (!NomBaseMaintenanceValide(Base)) {
        Erreur = QStringLiteral("Nom de base incorrect : \"%1\".").arg(Base);
        return std::nullopt;
    }
    QByteArray texte;
    if (!LireFichierMaintenanceOxa(FichierDescription, KTailleMaxDescriptionOxa, texte, Erreur))
        return std::nullopt;
    const auto voulue = VersionDescriptionOxaClient(texte);
    if (!voulue) {
        Erreur = QStringLiteral("Fichier de description \"%1\" incorrect.").arg(FichierDescription);
        return std::nullopt;
    }
    const auto existe = D->BaseExiste(Base, Erreur);
    if (!existe)
        return std::nullopt;
    return TEtatBaseMaintenance{*voulue, *existe};
}

// False means either up to date or failed; a failure is told apart by Erreur. A missing base needs
// an update.
bool TMaintenanceOxaClient::MajNecessaire(const QString& Base, const QString& FichierDescription, QString& Erreur)
{
    const auto etat = LireEtatBase(Base, FichierDescription, Erreur);
    if (!etat)
        return false;
    if (!etat->Existe)
        return true;
    const auto actuelle = D->VersionBase(Base, Erreur);
    // With -1 for an unrecorded version, even a wanted version of 0 calls for an update.
    return actuelle && *actuelle < etat->Voulue;
}

bool TMaintenanceOxaClient::CreerBase(const QString& Base, const QString& FichierDescription, const QString& FichierDump,
                                      QString& Erreur)
{
    const auto etat = LireEtatBase(Base, FichierDescription, Erreur);
    if (!etat)
        return false;
    if (etat->Existe) {
        Erreur = QStringLiteral("La base \"%1\" existe déjà.").arg(Base);
        return false;
    }
    // Checked before anything is created, so a wrong path costs no CREATE and DROP.
    if (!QFile::exists(FichierDump)) {
        Erreur = QStringLiteral("Fichier \"%1\" illisible.").arg(FichierDump);
        return false;
    }
    const QByteArray b = Base.toUtf8();
    // A failed CREATE returns without reaching the DROP below, which therefore only removes a base
    // made by this call.
    if (!D->Executer("CREATE DATABASE `" + b + "` CHARACTER SET utf8mb4", Erreur))
        return false;
    if (D->ExecuterDump(Base, FichierDump, Erreur) && D->EnregistrerVersion(Base, etat->Voulue, Erreur))
        return true;
    // A half-made base is not left behind.
    QString ignoree;
    D->Executer("DROP DATABASE `" + b + "`", ignoree);
    return false;
}

bool TMaintenanceOxaClient::MettreAJourBase(const QString& Base, const QString& FichierDescription, const QString& FichierDump,
                                            QString& Erreur)
{
    const auto etat = LireEtatBase(Base, FichierDescription, Erreur);
    if (!etat)
        return false;
    if (!etat->Existe) {
        Erreur = QStringLiteral("Base \"%1\" inconnue.").arg(Base);
        return false;
    }
    const auto actuelle = D->VersionBase(Base, Erreur);
    if (!actuelle)
        return false;
    // An up-to-date or newer base is a success and needs no dump, which is why the empty path is
    // tested only afterwards.
    if (*actuelle >= etat->Voulue)
        return true;
    if (FichierDump.isEmpty()) {
        Erreur = QStringLiteral("Aucun fichier de mise à jour pour la base \"%1\".").arg(Base);
        return false;
    }
    // The version is recorded only once the whole dump has passed. After a failure the base is
    // kept with its old version, so the next call runs the dump again from its start.
    return D->ExecuterDump(Base, FichierDump, Erreur) && D->EnregistrerVersion(Base, etat->Voulue, Erreur);
}
