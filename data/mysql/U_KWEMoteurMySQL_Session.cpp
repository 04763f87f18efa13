// The settings every session of the system takes when it connects, whatever the server's defaults,
// the global values set on it and its init_connect: what the statements the system writes mean,
// and whether what they write lasts. A server's init_connect runs for every account without
// SUPER, the dossiers' restricted accounts included, before the client says anything; a server
// started with --skip-character-set-client-handshake ignores the character set the client asks
// for in its handshake. Left to the server, a session in GBK or Shift-JIS reads the last byte of
// a UTF-8 character and the backslash that escapes a quote as one character, so that the quote
// ends the literal; a session in latin1 stores every accented text twice encoded; a session
// without autocommit keeps what it writes uncommitted until it closes, then loses it.
#include "data/mysql/U_KWEMoteurMySQL.h"
#include <mysql.h>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

// A setting with the clause of the SET that gives it (null: given by another clause, or read
// only) and its value read back on MariaDB (empty: the server's global value); MySQL's name of it
// when MySQL names it otherwise (null: the same; empty: none, not set nor read on MySQL); how it
// is read back when not as @@SESSION.<name> (null).
struct TReglageSessionFixe {
    const char* Variable;
    const char* Valeur;
    const char* Clause;
    const char* VariableMySQL;
    const char* ClauseMySQL;
    const char* Lecture = nullptr;
};

const TReglageSessionFixe kReglagesSession[] = {
    // The character set the system's texts travel in, for the statements, their literals and the
    // results; the comparisons of two texts of no column as utf8mb4's default collation.
    {"character_set_client", "utf8mb4", "NAMES utf8mb4 COLLATE utf8mb4_general_ci", nullptr, nullptr},
    {"character_set_connection", "utf8mb4", nullptr, nullptr, nullptr},
    {"character_set_results", "utf8mb4", nullptr, nullptr, nullptr},
    {"collation_connection", "utf8mb4_general_ci", nullptr, nullptr, nullptr},
    // Each statement outside a transaction of the data layer committed when it ends; a COMMIT
    // that starts no other transaction nor closes the session.
    {"autocommit", "1", "SESSION autocommit = 1", nullptr, nullptr},
    {"completion_type", "NO_CHAIN", "SESSION completion_type = 'NO_CHAIN'", nullptr, nullptr},
    // Each statement reads what is committed when it runs (see U_TransactionBase.h).
    {"tx_isolation", "READ-COMMITTED", "SESSION tx_isolation = 'READ-COMMITTED'", "transaction_isolation",
     "SESSION transaction_isolation = 'READ-COMMITTED'"},
    {"tx_read_only", "0", "SESSION tx_read_only = 0", "transaction_read_only", "SESSION transaction_read_only = 0"},
    // Every row a read asks for; no time limit but the one the journal's guard sets itself.
    {"sql_select_limit", "18446744073709551615", "SESSION sql_select_limit = 18446744073709551615", nullptr, nullptr},
    {"max_statement_time", "0", "SESSION max_statement_time = 0", "max_execution_time", "SESSION max_execution_time = 0"},
    // "/" to the server's own default of 4 decimals, which the dialect's rewriting is written for.
    {"div_precision_increment", "4", "SESSION div_precision_increment = 4", nullptr, nullptr},
    // "counter IS NULL" finds no row, never the one inserted last.
    {"sql_auto_is_null", "0", "SESSION sql_auto_is_null = 0", nullptr, nullptr},
    // Unique and foreign keys always checked: without, a duplicate may reach a unique index.
    {"unique_checks", "1", "SESSION unique_checks = 1", nullptr, nullptr},
    {"foreign_key_checks", "1", "SESSION foreign_key_checks = 1", nullptr, nullptr},
    // An UPDATE or DELETE of a whole table is the system's to write.
    {"sql_safe_updates", "0", "SESSION sql_safe_updates = 0", nullptr, nullptr},
    // A sort on a text reads its first 1024 bytes (the server's default), never fewer.
    {"max_sort_length", "1024", "SESSION max_sort_length = 1024", nullptr, nullptr},
    // NOW() on the server's clock, the same for every session (never an account's own zone), and
    // at the server's own time (never a time an init_connect fixed): read back as "DEFAULT" when
    // the session's time is the clock's, else as the time it was fixed at.
    {"time_zone", "", "SESSION time_zone = @@GLOBAL.time_zone", nullptr, nullptr},
    {"timestamp", "DEFAULT", "SESSION timestamp = DEFAULT", nullptr, nullptr,
     "IF(ABS(@@SESSION.timestamp - UNIX_TIMESTAMP(SYSDATE(6))) < 300, 'DEFAULT', FROM_UNIXTIME(@@SESSION.timestamp))"},
    // No transaction opened by the server's init_connect.
    {"in_transaction", "0", nullptr, "", nullptr},
};

bool EstMariaDB(MYSQL* M)
{
    const char* info = mysql_get_server_info(M);
    return info && QString::fromUtf8(info).contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
}

// The settings of a session on that kind of server with that sql_mode; Clauses (when given)
// receives the clauses of the SET that gives them.
std::vector<TMySQLConnexion::TReglageSession> ReglagesPour(bool MariaDB, const QString& ModeSQL, QStringList* Clauses = nullptr)
{
    std::vector<TMySQLConnexion::TReglageSession> r;
    for (const TReglageSessionFixe& f : kReglagesSession) {
        const bool autre = !MariaDB && f.VariableMySQL;
        const char* nom = autre ? f.VariableMySQL : f.Variable;
        const char* clause = autre ? f.ClauseMySQL : f.Clause;
        if (!*nom)
            continue;
        if (clause && Clauses)
            *Clauses << QString::fromLatin1(clause);
        r.push_back({QString::fromLatin1(nom), QString::fromLatin1(f.Valeur), f.Lecture ? QString::fromLatin1(f.Lecture) : QString()});
    }
    if (Clauses)
        *Clauses << QStringLiteral("SESSION sql_mode = '%1'").arg(ModeSQL);
    r.push_back({QStringLiteral("sql_mode"), ModeSQL});
    return r;
}

// Whether a value read back is the one expected: the same modes in any order for sql_mode, the
// same number for two numbers ("0.000000" and "0"), else the same text in any case.
bool MemeValeurSession(const QString& Variable, const QString& Lue, const QString& Attendue)
{
    if (Variable.compare(QLatin1String("sql_mode"), Qt::CaseInsensitive) == 0) {
        const auto modes = [](const QString& Texte) {
            QSet<QString> s;
            for (const QString& m : Texte.toUpper().split(QLatin1Char(','), Qt::SkipEmptyParts))
                s.insert(m.trimmed());
            return s;
        };
        return modes(Lue) == modes(Attendue);
    }
    bool n1 = false, n2 = false;
    const double v1 = Lue.toDouble(&n1);
    const double v2 = Attendue.toDouble(&n2);
    if (n1 && n2)
        return v1 == v2;
    return Lue.compare(Attendue, Qt::CaseInsensitive) == 0;
}

// Reads the settings back on M: the lines of those that differ; false (with the server's error)
// when the reading itself failed.
bool LireReglagesSession(TMySQLConnexion& C, MYSQL* M, const std::vector<TMySQLConnexion::TReglageSession>& Reglages,
                         QStringList& Ecarts, unsigned& Code, QString& Erreur)
{
    QStringList colonnes;
    for (const auto& r : Reglages) {
        colonnes << (r.Lecture.isEmpty() ? QStringLiteral("@@SESSION.") + r.Variable : r.Lecture);
        if (r.Valeur.isEmpty())
            colonnes << QStringLiteral("@@GLOBAL.") + r.Variable;
    }
    const QByteArray sql = (QStringLiteral("SELECT ") + colonnes.join(QStringLiteral(", "))).toUtf8();
    if (C.RequeteLien(M, sql) != 0) {
        Code = mysql_errno(M);
        Erreur = QString::fromUtf8(mysql_error(M));
        return false;
    }
    MYSQL_RES* res = C.StockerResultatLien(M);
    if (!res) {
        Code = mysql_errno(M);
        Erreur = QString::fromUtf8(mysql_error(M));
        return false;
    }
    MYSQL_ROW ligne = mysql_fetch_row(res);
    const unsigned long* longueurs = ligne ? mysql_fetch_lengths(res) : nullptr;
    const unsigned n = mysql_num_fields(res);
    const auto valeur = [&](unsigned i) {
        if (!ligne || i >= n || !ligne[i])
            return QStringLiteral("NULL");
        return QString::fromUtf8(ligne[i], qsizetype(longueurs[i]));
    };
    unsigned i = 0;
    for (const auto& r : Reglages) {
        const QString lue = valeur(i++);
        const QString attendue = r.Valeur.isEmpty() ? valeur(i++) : r.Valeur;
        if (!ligne || !MemeValeurSession(r.Variable, lue, attendue))
            Ecarts << QStringLiteral("%1 = %2 (attendu : %3)").arg(r.Variable, lue, attendue);
    }
    mysql_free_result(res);
    return true;
}

}   // namespace

std::vector<TMySQLConnexion::TReglageSession> TMySQLConnexion::ReglagesSession() const
{
    return ReglagesPour(!FMySQL || EstMariaDB(FMySQL), ModeSQL);
}

void TMySQLConnexion::ReglerSession(MYSQL* M)
{
    // The session's mode: the rewriting escapes the literals' quotes and backslashes for a server
    // that reads them as escapes (no NO_BACKSLASH_ESCAPES) and puts texts between double quotes
    // (no ANSI_QUOTES); with another mode a text could end its literal and go on as statement
    // text. Only names of modes reach it.
    static const QRegularExpression modes(QStringLiteral("^[A-Z_]+(,[A-Z_]+)*$"));
    if (!modes.match(ModeSQL).hasMatch())
        throw EMySQL(QStringLiteral("Mode SQL \"%1\" non admis pour la session !").arg(ModeSQL));
    QStringList clauses;
    const std::vector<TReglageSession> attendus = ReglagesPour(EstMariaDB(M), ModeSQL, &clauses);
    // NAMES first: the one clause of a SET that must open it.
    const QByteArray sql = (QStringLiteral("SET ") + clauses.join(QStringLiteral(", "))).toUtf8();
    if (RequeteLien(M, sql) != 0)
        throw EMySQL(QString::fromUtf8(mysql_error(M)), mysql_errno(M));
    QStringList ecarts;
    unsigned code = 0;
    QString erreur;
    if (!LireReglagesSession(*this, M, attendus, ecarts, code, erreur))
        throw EMySQL(erreur, code);
    if (!ecarts.isEmpty())
        throw EMySQL(QStringLiteral("La session de la base \"%1\" n'a pas gardé ses réglages : %2 !")
                         .arg(Schema.isEmpty() ? Hote : Schema, ecarts.join(QStringLiteral(", "))));
}

QStringList TMySQLConnexion::EcartsSession(const std::vector<TReglageSession>& Autres)
{
    std::lock_guard<std::recursive_mutex> l(FSection);
    RefuserSiInterrompue();
    MYSQL* m = Handle();
    std::vector<TReglageSession> attendus = ReglagesSession();
    for (const TReglageSession& a : Autres) {
        auto i = std::find_if(attendus.begin(), attendus.end(),
                              [&](const TReglageSession& r) { return r.Variable.compare(a.Variable, Qt::CaseInsensitive) == 0; });
        if (i == attendus.end())
            attendus.push_back(a);
        else
            i->Valeur = a.Valeur;
    }
    QStringList ecarts;
    unsigned code = 0;
    QString erreur;
    if (!LireReglagesSession(*this, m, attendus, ecarts, code, erreur))
        Lever(erreur, code);
    return ecarts;
}
