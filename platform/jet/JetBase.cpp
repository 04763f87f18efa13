#include "platform/jet/JetBase.h"
#include "platform/jet/AttenteEcrivainJet.h"

#include "platform/jet/GardeSQLite.h"
#include "platform/jet/JetFonctions.h"
#include "platform/jet/JetSql.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"

#include <algorithm>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <cstring>
#include <map>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

std::atomic<quint64> ValidationsFichiers{0};
std::atomic<int> AttenteVerrouMs{30000};
std::atomic<int> AttenteEcrivainMs{10 * 60 * 1000};

std::mutex& VerrouAttenteEcrivain()
{
    static std::mutex m;
    return m;
}

TAttenteEcrivainJet::TAttente& AttenteEcrivain()
{
    static TAttenteEcrivainJet::TAttente a;
    return a;
}

// Each connection's own wait for a lock held elsewhere (AttenteVerrouMs at its opening), restored
// after the short tries of Commencer.
std::map<const sqlite3*, int>& AttentesConnexions()
{
    static std::map<const sqlite3*, int> a;
    return a;
}

int AttenteConnexion(const sqlite3* Base)
{
    std::lock_guard<std::mutex> l(VerrouAttenteEcrivain());
    const auto it = AttentesConnexions().find(Base);
    return it == AttentesConnexions().end() ? AttenteVerrouMs.load() : it->second;
}

// Bases open in this process, by canonical path: Jet shares one connection per file.
std::recursive_mutex& RegistreVerrou()
{
    static std::recursive_mutex m;
    return m;
}

std::map<QString, std::weak_ptr<TJetBase>>& Registre()
{
    static std::map<QString, std::weak_ptr<TJetBase>> r;
    return r;
}

QString Cle(const QString& chemin)
{
    const QFileInfo info(chemin);
    const QString canonique = info.canonicalFilePath();
    return canonique.isEmpty() ? info.absoluteFilePath() : canonique;
}

[[noreturn]] void ErreurSQLite(sqlite3* base, const QString& requete)
{
    throw EDatabaseError(QStringLiteral("%1 : %2").arg(TJetBase::MessageErreurSQLite(base), requete));
}

QString MessageContrainte(const QString& Verification);

// SQLite's message, a column's check that failed said in words (MessageContrainte).
QString TexteRefusSQLite(const QString& Message)
{
    static const QString KVerification = QStringLiteral("CHECK constraint failed: ");
    return Message.startsWith(KVerification) ? MessageContrainte(Message.mid(KVerification.size())) : Message;
}

// A column's name as SQLite writes it in a check's text, without its brackets or quotes.
QString NomColonneRefus(QString Nom)
{
    Nom = Nom.trimmed();
    if (Nom.size() >= 2
        && ((Nom.front() == u'[' && Nom.back() == u']') || (Nom.front() == u'"' && Nom.back() == u'"')
            || (Nom.front() == u'`' && Nom.back() == u'`')))
        Nom = Nom.mid(1, Nom.size() - 2);
    return Nom;
}

// A bound of a check in the French way of writing a number.
QString BorneRefus(const QString& Borne)
{
    return QString(Borne).replace(u'.', u',');
}

// The check of a column that refused a value (the text SQLite gives after "CHECK constraint
// failed: ", the checks JetSql writes), said in words naming the column.
QString MessageContrainte(const QString& Verification)
{
    static const QRegularExpression nombre(QStringLiteral("^typeof\\((.+)\\) NOT IN \\('text', 'blob'\\)$"));
    static const QRegularExpression date(QStringLiteral("^typeof\\((.+)\\) IN \\('integer', 'real', 'null'\\)$"));
    static const QRegularExpression plageDate(QStringLiteral("^(.+) > -657435 AND .+ < 2958466$"));
    static const QRegularExpression plage(QStringLiteral("^(.+) BETWEEN (\\S+) AND (\\S+)$"));
    static const QRegularExpression longueur(QStringLiteral("^length\\((.+)\\) <= (\\d+)$"));
    static const QRegularExpression vide(QStringLiteral("^(.+) <> ''$"));
    static const QRegularExpression ouiNon(
        QStringLiteral("^typeof\\((.+?)\\) IN \\('integer', 'real', 'null'\\) (?:AND .+ )?OR upper"));
    static const QRegularExpression plageEntiere(QStringLiteral("^(.+) >= (-?\\d+\\.5) AND .+ < (-?\\d+\\.5)$"));
    if (const auto m = ouiNon.match(Verification); m.hasMatch())
        return QStringLiteral("Le champ \"%1\" ne peut pas recevoir cette valeur : ce n'est pas une valeur Oui/Non.")
            .arg(NomColonneRefus(m.captured(1)));
    if (const auto m = plageEntiere.match(Verification); m.hasMatch())
        return QStringLiteral("Le champ \"%1\" ne peut pas recevoir cette valeur : elle sort des limites de son type "
                              "(de %2 à %3).")
            .arg(NomColonneRefus(m.captured(1)))
            .arg(qint64(m.captured(2).toDouble() + 0.5))
            .arg(qint64(m.captured(3).toDouble() - 0.5));
    if (const auto m = nombre.match(Verification); m.hasMatch())
        return QStringLiteral("Le champ \"%1\" ne peut pas recevoir cette valeur : ce n'est pas un nombre.")
            .arg(NomColonneRefus(m.captured(1)));
    if (const auto m = date.match(Verification); m.hasMatch())
        return QStringLiteral("Le champ \"%1\" ne peut pas recevoir cette valeur : ce n'est pas une date.")
            .arg(NomColonneRefus(m.captured(1)));
    if (const auto m = plageDate.match(Verification); m.hasMatch())
        return QStringLiteral("Le champ \"%1\" ne peut pas recevoir cette date : les dates vont du 01/01/0100 au "
                              "31/12/9999.")
            .arg(NomColonneRefus(m.captured(1)));
    if (const auto m = plage.match(Verification); m.hasMatch())
        return QStringLiteral("Le champ \"%1\" ne peut pas recevoir cette valeur : elle sort des limites de son type "
                              "(de %2 à %3).")
            .arg(NomColonneRefus(m.captured(1)), BorneRefus(m.captured(2)), BorneRefus(m.captured(3)));
    if (const auto m = longueur.match(Verification); m.hasMatch())
        return QStringLiteral("Le champ \"%1\" ne peut pas recevoir ce texte : il dépasse sa taille de %2 caractères.")
            .arg(NomColonneRefus(m.captured(1)), m.captured(2));
    if (const auto m = vide.match(Verification); m.hasMatch())
        return QStringLiteral("Le champ \"%1\" ne peut pas recevoir une chaîne vide.").arg(NomColonneRefus(m.captured(1)));
    // Another check, or one whose text SQLite shortened (a bracketed name): the column as given.
    return QStringLiteral("Le champ \"%1\" ne peut pas recevoir cette valeur.").arg(NomColonneRefus(Verification));
}

// Table of the base's own properties (the password hash); a system table as Jet's MSys tables.
const char* const TableProprietes = "MSysProprietes";
const int IterationsHachage = 20000;

// The bounds of a password record that this system accepts: what it writes (IterationsHachage
// rounds, a 16-byte salt, a 32-byte key) give or take, never a record made to open with any
// password (no rounds, an empty key) or to hold the opening for hours.
const int IterationsMin = 10000;
const int IterationsMax = 1000000;
const int TailleCle = 32;
const int TailleSelMin = 16;
const int TailleSelMax = 64;

// The key derived from the password; an empty array when the derivation fails.
QByteArray Hacher(const QString& motDePasse, const QByteArray& sel, int iterations)
{
    QByteArray cle(TailleCle, '\0');
    const QByteArray mdp = motDePasse.toUtf8();
    if (PKCS5_PBKDF2_HMAC(mdp.constData(), static_cast<int>(mdp.size()), reinterpret_cast<const unsigned char*>(sel.constData()),
                          static_cast<int>(sel.size()), iterations, EVP_sha256(), static_cast<int>(cle.size()),
                          reinterpret_cast<unsigned char*>(cle.data()))
        != 1)
        return QByteArray();
    return cle;
}

QString Empreinte(const QString& motDePasse)
{
    QByteArray sel(TailleSelMin, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(sel.data()), static_cast<int>(sel.size())) != 1)
        throw EDatabaseError(QStringLiteral("Tirage aléatoire impossible"));
    const QByteArray cle = Hacher(motDePasse, sel, IterationsHachage);
    if (cle.isEmpty())
        throw EDatabaseError(QStringLiteral("Calcul de l'empreinte du mot de passe impossible"));
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(IterationsHachage)
        .arg(QString::fromLatin1(sel.toBase64()), QString::fromLatin1(cle.toBase64()));
}

// Whether the password matches the record; a record out of the accepted bounds matches nothing.
bool Verifier(const QString& motDePasse, const QString& empreinte)
{
    const QStringList p = empreinte.split(u'$');
    if (p.size() != 4 || p[0] != u"pbkdf2-sha256")
        return false;
    static const QRegularExpression nombre(QStringLiteral("^[0-9]{1,9}$"));
    if (!nombre.match(p[1]).hasMatch())
        return false;
    const int iterations = p[1].toInt();
    if (iterations < IterationsMin || iterations > IterationsMax)
        return false;
    const auto sel = QByteArray::fromBase64Encoding(p[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto attendu = QByteArray::fromBase64Encoding(p[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!sel || !attendu || sel.decoded.size() < TailleSelMin || sel.decoded.size() > TailleSelMax
        || attendu.decoded.size() != TailleCle)
        return false;
    const QByteArray obtenu = Hacher(motDePasse, sel.decoded, iterations);
    return obtenu.size() == TailleCle && CRYPTO_memcmp(attendu.decoded.constData(), obtenu.constData(), TailleCle) == 0;
}

// The password record; "no password" only when the base has no such record. A record that is
// there but Null or empty reads as an invalid record, which no password matches.
QString LireEmpreinte(sqlite3* base)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT VALEUR FROM ") + TableProprietes + " WHERE NOM = 'MotDePasse'";
    if (sqlite3_prepare_v2(base, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return QString();   // no table: no password
    QString r;
    if (sqlite3_step(st) == SQLITE_ROW) {
        const auto* texte = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        r = texte && *texte ? QString::fromUtf8(texte) : QStringLiteral("?");
    }
    sqlite3_finalize(st);
    return r;
}

void ExecuterBrut(sqlite3* base, const QString& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(base, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString texte = TexteRefusSQLite(QString::fromUtf8(message ? message : "erreur"));
        sqlite3_free(message);
        throw EDatabaseError(QStringLiteral("%1 : %2").arg(texte, sql));
    }
}

// The rows of a statement run as it is (no translation), each column as a text.
std::vector<QStringList> LireBrut(sqlite3* base, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray u = sql.toUtf8();
    if (sqlite3_prepare_v2(base, u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK)
        ErreurSQLite(base, sql);
    std::vector<QStringList> lignes;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList l;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            l << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        lignes.push_back(l);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        ErreurSQLite(base, sql);
    return lignes;
}

QString NomBrut(const QString& nom) { return u'"' + QString(nom).replace(u'"', QStringLiteral("\"\"")) + u'"'; }
QString TexteBrut(const QString& texte) { return u'\'' + QString(texte).replace(u'\'', QStringLiteral("''")) + u'\''; }

// The triggers by which the columns of a table's primary key refuse Null, as Jet's do (SQLite's
// keys take Null): named after their table, found again by this start of their name.
const QString DebutDeclencheurCle = QStringLiteral("KWECle_");
const QString MessageCleNulle = QStringLiteral("Index ou clé primaire ne peut pas contenir une valeur Null.");

// The triggers by which a table stores what Jet stores where SQLite would keep the value as it
// came: a fraction written to a whole-number column (LONG, SHORT, BYTE) rounded half to even
// (2.5 gives 2, -0.5 gives 0), an amount to 1/10000 half to even, a Yes/No written as a text
// ("Yes", "True", "On", their opposites, blanks) as its number (-1 or 0), and one written as a
// number other than 0 as Yes (-1). The column's checks have
// taken the value first (JetSql.h): the rounded value is within the column's range.
const QString DebutDeclencheurValeur = QStringLiteral("KWEValeur_");

// The value of x rounded to a whole number half to even, in SQLite's own SQL (the triggers run
// on any connection to the file, where the Jet functions may not be registered): the fraction
// x - trunc(x) is exact.
QString ArrondiPairSql(const QString& x)
{
    const QString t = QStringLiteral("CAST(%1 AS INTEGER)").arg(x);
    return QStringLiteral("(CASE WHEN %1 - %2 > 0.5 THEN %2 + 1 WHEN %1 - %2 < -0.5 THEN %2 - 1 WHEN abs(%1 - %2) = 0.5 "
                          "THEN %2 + %2 % 2 ELSE %2 END)")
        .arg(x, t);
}

void SupprimerValeursJet(sqlite3* base, const QString& table)
{
    for (const QStringList& d : LireBrut(base, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = %1 "
                                                              "COLLATE NOCASE AND substr(name, 1, %2) = %3")
                                                   .arg(TexteBrut(table))
                                                   .arg(DebutDeclencheurValeur.size())
                                                   .arg(TexteBrut(DebutDeclencheurValeur))))
        ExecuterBrut(base, QStringLiteral("DROP TRIGGER %1").arg(NomBrut(d.at(0))));
}

void SynchroniserValeursJet(sqlite3* base, const QString& table)
{
    SupprimerValeursJet(base, table);
    QStringList colonnes, quand, valeurs;
    for (const QStringList& c : LireBrut(base, QStringLiteral("PRAGMA table_info(%1)").arg(NomBrut(table)))) {
        const QString type = c.at(2).trimmed().toUpper();
        const QString nom = NomBrut(c.at(1));
        QString condition, valeur;
        if (type == u"LONG" || type == u"SHORT" || type == u"BYTE") {
            condition = QStringLiteral("typeof(%1) = 'real'");
            valeur = ArrondiPairSql(QStringLiteral("%1"));
        } else if (type == u"CURRENCY") {
            const QString arrondi = ArrondiPairSql(QStringLiteral("(%1 * 10000)")) + QStringLiteral(" / 10000.0");
            condition = QStringLiteral("typeof(%1) = 'real' AND %1 <> ") + arrondi;
            valeur = arrondi;
        } else if (type == u"YESNO") {
            condition = QStringLiteral("typeof(%1) = 'text' OR typeof(%1) IN ('integer', 'real') AND %1 NOT IN (0, -1)");
            valeur = QStringLiteral("CASE WHEN typeof(%1) <> 'text' THEN -1 WHEN upper(replace(%1, ' ', '')) IN ('YES', 'TRUE', 'ON') "
                                    "THEN -1 ELSE 0 END");
        } else {
            continue;
        }
        colonnes << nom;
        quand << u'(' + condition.arg(QStringLiteral("NEW.") + nom) + u')';
        valeurs << QStringLiteral("%1 = CASE WHEN %2 THEN %3 ELSE %1 END").arg(nom, condition.arg(nom), valeur.arg(nom));
    }
    if (colonnes.isEmpty())
        return;
    const QString corps = QStringLiteral("FOR EACH ROW WHEN %1 BEGIN UPDATE %2 SET %3 WHERE rowid = NEW.rowid; END")
                              .arg(quand.join(QStringLiteral(" OR ")), NomBrut(table), valeurs.join(QStringLiteral(", ")));
    ExecuterBrut(base, QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 %3")
                           .arg(NomBrut(DebutDeclencheurValeur + table + QStringLiteral("_Ajout")), NomBrut(table), corps));
    ExecuterBrut(base, QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 %4")
                           .arg(NomBrut(DebutDeclencheurValeur + table + QStringLiteral("_Modif")),
                                colonnes.join(QStringLiteral(", ")), NomBrut(table), corps));
}

void EcrireEmpreinte(sqlite3* base, const QString& motDePasse)
{
    ExecuterBrut(base, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (NOM TEXT PRIMARY KEY, VALEUR TEXT)")
                           .arg(QLatin1String(TableProprietes)));
    if (motDePasse.isEmpty()) {
        ExecuterBrut(base, QStringLiteral("DELETE FROM %1 WHERE NOM = 'MotDePasse'").arg(QLatin1String(TableProprietes)));
        return;
    }
    ExecuterBrut(base, QStringLiteral("INSERT OR REPLACE INTO %1 (NOM, VALEUR) VALUES ('MotDePasse', '%2')")
                           .arg(QLatin1String(TableProprietes), Empreinte(motDePasse)));
}

// A float bound as Jet stores it: a whole one below 1e15 as an integer, so that a text column
// reads "3", as Jet writes the number (SQLite would write "3.0"; a number column stores the same
// value either way); no infinity or "not a number", which SQLite would store as a text or as Null.
int LierReelJet(sqlite3_stmt* st, int indice, double x, const QString& requete)
{
    if (!std::isfinite(x))
        throw EDatabaseError(QStringLiteral("Le nombre %1 ne peut pas être écrit dans une base de données : %2")
                                 .arg(QString::number(x), requete));
    if (std::trunc(x) == x && std::fabs(x) < 1e15)
        return sqlite3_bind_int64(st, indice, static_cast<sqlite3_int64>(x));
    return sqlite3_bind_double(st, indice, x);
}

// With `textes`, a text's UTF-8 is kept there and bound without a copy: the caller keeps them
// until the statement's bindings are cleared.
void Lier(sqlite3* base, sqlite3_stmt* st, int indice, const QVariant& v, const QString& requete,
          std::vector<QByteArray>* textes = nullptr)
{
    int rc;
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: rc = sqlite3_bind_null(st, indice); break;
    case QMetaType::Bool: rc = sqlite3_bind_int(st, indice, v.toBool() ? -1 : 0); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar: rc = sqlite3_bind_int64(st, indice, v.toLongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: rc = LierReelJet(st, indice, v.toDouble(), requete); break;
    case QMetaType::QDate:
        rc = sqlite3_bind_double(st, indice, static_cast<double>(QDate(1899, 12, 30).daysTo(v.toDate())));
        break;
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        const double jours = QDate(1899, 12, 30).daysTo(d.date()) + d.time().msecsSinceStartOfDay() / 86400000.0;
        rc = sqlite3_bind_double(st, indice, jours);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        rc = sqlite3_bind_blob(st, indice, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        if (v.isNull()) {
            rc = sqlite3_bind_null(st, indice);
            break;
        }
        QByteArray u = v.toString().toUtf8();
        if (textes) {
            textes->push_back(std::move(u));
            const QByteArray& garde = textes->back();
            rc = sqlite3_bind_text(st, indice, garde.constData(), static_cast<int>(garde.size()), SQLITE_STATIC);
        } else {
            rc = sqlite3_bind_text(st, indice, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
        }
    }
    }
    if (rc != SQLITE_OK)
        ErreurSQLite(base, requete);
}

// The field type of a declared column type of a Jet base (see the types that JetSql writes).
void DecrireType(const QString& declare, TJetColonne& c)
{
    const QString t = declare.toUpper();
    static const QRegularExpression texte(QStringLiteral("^TEXT\\((\\d+)\\)"));
    const auto m = texte.match(t);
    if (m.hasMatch()) {
        c.Type = ftWideString;
        c.Taille = m.captured(1).toInt();
    } else if (t.startsWith(u"LONGTEXT") || t == u"TEXT") {
        c.Type = t == u"TEXT" ? ftWideString : ftWideMemo;
        c.Taille = t == u"TEXT" ? 255 : 0;
    } else if (t.startsWith(u"YESNO")) {
        c.Type = ftBoolean;
    } else if (t == u"BYTE" || t == u"SHORT") {
        c.Type = ftSmallint;
    } else if (t == u"LONG" || t == u"INTEGER") {
        c.Type = c.Compteur ? ftAutoInc : ftInteger;
    } else if (t == u"CURRENCY") {
        c.Type = ftCurrency;
    } else if (t == u"DOUBLE") {
        c.Type = ftFloat;
    } else if (t == u"DATETIME") {
        c.Type = ftDateTime;
    } else if (t == u"LONGBINARY") {
        c.Type = ftBlob;
    } else if (!t.isEmpty()) {
        c.Type = ftWideString;
    }
}

} // namespace

// A prepared statement; one of the kept action statements (Gardee set) goes back to the base's
// list, reset and unbound, instead of being finalized.
struct TJetBase::TInstruction {
    sqlite3_stmt* St = nullptr;
    TJetBase* Gardee = nullptr;
    QByteArray Texte;
    TInstruction() = default;
    TInstruction(TInstruction&& o) noexcept
        : St(std::exchange(o.St, nullptr)), Gardee(std::exchange(o.Gardee, nullptr)), Texte(std::move(o.Texte))
    {
    }
    ~TInstruction()
    {
        if (Gardee && St)
            Gardee->RendreAction(std::move(Texte), St);
        else
            sqlite3_finalize(St);
    }
};

namespace {
// The statements Executer keeps prepared on a connection.
constexpr size_t KActionsGardees = 16;

// Whether an SQLite text is an INSERT, an UPDATE or a DELETE (the statements worth keeping: a
// change of structure is run once).
bool EstActionGardable(const QByteArray& Sql)
{
    qsizetype i = 0;
    while (i < Sql.size() && (Sql[i] == ' ' || Sql[i] == '\t' || Sql[i] == '\r' || Sql[i] == '\n'))
        ++i;
    const QByteArray mot = Sql.mid(i, 6).toUpper();
    return mot == "INSERT" || mot == "UPDATE" || mot == "DELETE";
}
}   // namespace

void TJetBase::RendreAction(QByteArray Texte, sqlite3_stmt* St)
{
    sqlite3_reset(St);
    sqlite3_clear_bindings(St);
    FActionsGardees.insert(FActionsGardees.begin(), {std::move(Texte), St});
    if (FActionsGardees.size() > KActionsGardees) {
        sqlite3_finalize(FActionsGardees.back().second);
        FActionsGardees.pop_back();
    }
}

void TJetBase::OublierActions()
{
    for (auto& [texte, st] : FActionsGardees)
        sqlite3_finalize(st);
    FActionsGardees.clear();
}

sqlite3* TJetBase::OuvrirFichier(const QString& Chemin, bool LectureSeule, bool Creer)
{
    sqlite3* base = nullptr;
    const int drapeaux = (LectureSeule ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | (Creer ? SQLITE_OPEN_CREATE : 0)
        | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(QFile::encodeName(Chemin).constData(), &base, drapeaux, nullptr) != SQLITE_OK) {
        const QString message = base ? QString::fromUtf8(sqlite3_errmsg(base)) : QStringLiteral("mémoire");
        sqlite3_close(base);
        throw EDatabaseError(QStringLiteral("Impossible d'ouvrir la base \"%1\" : %2").arg(Chemin, message));
    }
    sqlite3_busy_timeout(base, AttenteVerrouMs.load());
    sqlite3_extended_result_codes(base, 1);
    sqlite3_commit_hook(base, [](void*) {
        ValidationsFichiers.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }, nullptr);
    EnregistrerFonctionsJet(base);
    // A file that is not a SQLite base is refused here, not at the first statement. Reading it
    // finds it held while another connection commits: waited for as a read outside a transaction.
    char* message = nullptr;
    const auto lire = [&](int AttenteMs) {
        sqlite3_free(std::exchange(message, nullptr));
        sqlite3_busy_timeout(base, AttenteMs);
        const int rc = sqlite3_exec(base, "PRAGMA schema_version", nullptr, nullptr, &message);
        sqlite3_busy_timeout(base, AttenteVerrouMs.load());
        return rc;
    };
    int rc = lire(KAttenteCourteMs);
    try {
        if (EstOccupe(rc))
            AttendreFichier(
                Chemin,
                [&] {
                    rc = lire(KAttenteEssaiMs);
                    return !EstOccupe(rc);
                },
                TAttenteEcrivainJet::tgaLecture);
    } catch (...) {
        sqlite3_free(message);
        sqlite3_close(base);
        throw;
    }
    if (rc != SQLITE_OK) {
        const QString texte = QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        sqlite3_close(base);
        throw EDatabaseError(QStringLiteral("Format de base de données \"%1\" non reconnu : %2").arg(Chemin, texte));
    }
    return base;
}

quint64 TJetBase::NbValidations() { return ValidationsFichiers.load(std::memory_order_relaxed); }

QString TJetBase::MessageErreurSQLite(sqlite3* Base)
{
    return TexteRefusSQLite(QString::fromUtf8(sqlite3_errmsg(Base)));
}

int TJetBase::DefinirAttenteVerrouMs(int Millisecondes) { return AttenteVerrouMs.exchange(Millisecondes); }

int TAttenteEcrivainJet::DefinirBorneMs(int Millisecondes) { return AttenteEcrivainMs.exchange(Millisecondes); }

TAttenteEcrivainJet::TAttente TAttenteEcrivainJet::Definir(TAttente Attente)
{
    std::lock_guard<std::mutex> l(VerrouAttenteEcrivain());
    return std::exchange(AttenteEcrivain(), std::move(Attente));
}

QString TAttenteEcrivainJet::DureeEnMots(int Millisecondes)
{
    if (Millisecondes >= 60000 && Millisecondes % 60000 == 0)
        return Millisecondes == 60000 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(Millisecondes / 60000);
    const int secondes = std::max(1, (Millisecondes + 999) / 1000);
    return secondes == 1 ? QStringLiteral("1 seconde") : QStringLiteral("%1 secondes").arg(secondes);
}

void TJetBase::VerifierMotDePasse(sqlite3* Base, const QString& MotDePasse, const QString& Chemin)
{
    const QString empreinte = LireEmpreinte(Base);
    if (!empreinte.isEmpty() && !Verifier(MotDePasse, empreinte))
        throw EDatabaseError(QStringLiteral("Mot de passe non valide pour la base \"%1\".").arg(Chemin));
}

std::shared_ptr<TJetBase> TJetBase::Ouvrir(const QString& Chemin, const QString& MotDePasse, bool Exclusif,
                                           bool LectureSeule)
{
    if (!QFileInfo(Chemin).isFile())
        throw EDatabaseError(QStringLiteral("Fichier \"%1\" introuvable.").arg(Chemin));
    const QString cle = Cle(Chemin);
    std::lock_guard garde(RegistreVerrou());
    if (auto existante = Registre()[cle].lock()) {
        // Jet gives no exclusive use of a base that is already open, in this process either.
        if (Exclusif)
            throw EDatabaseError(QStringLiteral("La base \"%1\" est ouverte par un autre utilisateur.").arg(Chemin));
        VerifierMotDePasse(existante->FBase, MotDePasse, Chemin);
        return existante;
    }
    auto base = Connecter(Chemin, cle, MotDePasse, Exclusif, LectureSeule);
    Registre()[cle] = base;
    return base;
}

std::shared_ptr<TJetBase> TJetBase::OuvrirPrivee(const QString& Chemin, const QString& MotDePasse)
{
    if (!QFileInfo(Chemin).isFile())
        throw EDatabaseError(QStringLiteral("Fichier \"%1\" introuvable.").arg(Chemin));
    {
        std::lock_guard garde(RegistreVerrou());
        if (auto existante = Registre()[Cle(Chemin)].lock(); existante && existante->Exclusif())
            throw EDatabaseError(QStringLiteral("La base \"%1\" est ouverte en mode exclusif par un autre utilisateur.")
                                     .arg(Chemin));
    }
    // No key: the connection is in no list, and its end touches none.
    return Connecter(Chemin, QString(), MotDePasse, false, false);
}

std::shared_ptr<TJetBase> TJetBase::Connecter(const QString& Chemin, const QString& Cle, const QString& MotDePasse,
                                              bool Exclusif, bool LectureSeule)
{
    std::shared_ptr<TJetBase> base(new TJetBase);
    base->FChemin = Chemin;
    base->FCle = Cle;
    base->FExclusif = Exclusif;
    if (!base->FLdb.Prendre(TVerrouFichier::FichierVerrou(Chemin), Exclusif))
        throw EDatabaseError(Exclusif ? QStringLiteral("La base \"%1\" est ouverte par un autre utilisateur.").arg(Chemin)
                                      : QStringLiteral("La base \"%1\" est ouverte en mode exclusif par un autre utilisateur.")
                                            .arg(Chemin));
    base->FBase = OuvrirFichier(Chemin, LectureSeule, false);
    {
        std::lock_guard<std::mutex> l(VerrouAttenteEcrivain());
        AttentesConnexions()[base->FBase] = AttenteVerrouMs.load();
    }
    VerifierMotDePasse(base->FBase, MotDePasse, Chemin);
    return base;
}

void TJetBase::Creer(const QString& Chemin, const QString& MotDePasse)
{
    if (QFileInfo::exists(Chemin))
        throw EDatabaseError(QStringLiteral("La base \"%1\" existe déjà.").arg(Chemin));
    sqlite3* base = OuvrirFichier(Chemin, false, true);
    try {
        EcrireEmpreinte(base, MotDePasse);
    } catch (...) {
        sqlite3_close(base);
        QFile::remove(Chemin);
        throw;
    }
    sqlite3_close(base);
}

TJetBase::~TJetBase()
{
    if (!FCle.isEmpty()) {
        std::lock_guard garde(RegistreVerrou());
        auto it = Registre().find(FCle);
        if (it != Registre().end() && it->second.expired())
            Registre().erase(it);
    }
    OublierActions();
    {
        std::lock_guard<std::mutex> l(VerrouAttenteEcrivain());
        AttentesConnexions().erase(FBase);
    }
    sqlite3_close_v2(FBase);
    FLdb.Liberer();
}

TJetBase::TInstruction TJetBase::Preparer(const QString& Requete, const TJetParametres& Parametres, bool Garder)
{
    const QString sql = TJetSql::VersSQLite(Requete);
    QByteArray u = sql.toUtf8();
    TInstruction i;
    // An action statement of a text run before: the statement kept for it.
    const auto gardee = Garder ? std::find_if(FActionsGardees.begin(), FActionsGardees.end(),
                                              [&u](const auto& a) { return a.first == u; })
                               : FActionsGardees.end();
    if (gardee != FActionsGardees.end()) {
        i.St = gardee->second;
        FActionsGardees.erase(gardee);
    } else {
        const char* reste = nullptr;
        if (sqlite3_prepare_v2(FBase, u.constData(), static_cast<int>(u.size()), &i.St, &reste) != SQLITE_OK)
            ErreurSQLite(FBase, Requete);
        if (!i.St)
            throw EDatabaseError(QStringLiteral("Instruction vide : %1").arg(Requete));
        if (reste && QByteArray(reste).trimmed().replace(';', "").trimmed().size() > 0)
            throw EDatabaseError(QStringLiteral("Caractères trouvés après la fin de l'instruction SQL : %1").arg(Requete));
    }
    if (Garder && EstActionGardable(u)) {
        i.Gardee = this;
        i.Texte = std::move(u);
    }
    int position = 0;
    for (const auto& [nom, valeur] : Parametres) {
        int indice = ++position;
        if (!nom.isEmpty()) {
            const QString n = nom.startsWith(u':') ? nom : u':' + nom;
            indice = sqlite3_bind_parameter_index(i.St, n.toUtf8().constData());
            if (indice == 0)
                throw EDatabaseError(QStringLiteral("Paramètre %1 inconnu : %2").arg(nom, Requete));
        }
        Lier(FBase, i.St, indice, valeur, Requete);
    }
    return i;
}

int TJetBase::Executer(const QString& Requete, const TJetParametres& Parametres)
{
    std::lock_guard garde(FVerrou);
    const QString table = TJetSql::TableDefinie(Requete);
    if (table.isEmpty())
        return ExecuterInstruction(Requete, Parametres);
    // A statement that may change a table's keys, and the keeping of its key columns from Null,
    // are one change: a key that rows with Null in it refuse is not made.
    // Alone, its transaction waits for a writer that holds the file as any transaction's start.
    const bool seule = sqlite3_get_autocommit(FBase) != 0;
    if (seule)
        Commencer();
    else
        ExecuterBrut(FBase, QStringLiteral("SAVEPOINT KWE_CLE"));
    try {
        // A column a trigger names cannot be dropped: the triggers of the values are made again
        // once the table has its new form.
        SupprimerValeursJet(FBase, table);
        const int n = ExecuterInstruction(Requete, Parametres);
        SynchroniserCleNonNulle(table);
        ExecuterBrut(FBase, seule ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE KWE_CLE"));
        return n;
    } catch (...) {
        sqlite3_exec(FBase, seule ? "ROLLBACK" : "ROLLBACK TO KWE_CLE; RELEASE KWE_CLE", nullptr, nullptr, nullptr);
        throw;
    }
}

void TJetBase::SynchroniserCleNonNulle(const QString& Table)
{
    std::lock_guard garde(FVerrou);
    const auto tables =
        LireBrut(FBase, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = %1 COLLATE NOCASE").arg(TexteBrut(Table)));
    if (tables.empty())
        return;
    const QString table = tables.front().at(0);
    SynchroniserValeursJet(FBase, table);
    // The key: the one the table declares, or the index made WITH PRIMARY (a counter alone is
    // the row id, never Null).
    QStringList colonnes;
    for (const QStringList& i : LireBrut(FBase, QStringLiteral("PRAGMA index_list(%1)").arg(NomBrut(table)))) {
        bool primaire = i.at(3) == u"pk";
        if (!primaire) {
            const auto sql =
                LireBrut(FBase, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = %1").arg(TexteBrut(i.at(1))));
            primaire = !sql.empty() && sql.front().at(0).contains(QLatin1String("/*PRIMARY*/"));
        }
        if (primaire) {
            for (const QStringList& c : LireBrut(FBase, QStringLiteral("PRAGMA index_info(%1)").arg(NomBrut(i.at(1)))))
                colonnes << c.at(2);
            break;
        }
    }
    for (const QStringList& d : LireBrut(FBase, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = %1 "
                                                               "COLLATE NOCASE AND substr(name, 1, %2) = %3")
                                                    .arg(TexteBrut(table))
                                                    .arg(DebutDeclencheurCle.size())
                                                    .arg(TexteBrut(DebutDeclencheurCle))))
        ExecuterBrut(FBase, QStringLiteral("DROP TRIGGER %1").arg(NomBrut(d.at(0))));
    if (colonnes.isEmpty())
        return;
    QStringList noms, nuls, nulsNouveaux;
    for (const QString& c : colonnes) {
        noms << NomBrut(c);
        nuls << NomBrut(c) + QStringLiteral(" IS NULL");
        nulsNouveaux << QStringLiteral("NEW.") + NomBrut(c) + QStringLiteral(" IS NULL");
    }
    if (!LireBrut(FBase, QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(NomBrut(table), nuls.join(QStringLiteral(" OR ")))).empty())
        throw EDatabaseError(MessageCleNulle);
    const QString quand = nulsNouveaux.join(QStringLiteral(" OR "));
    const QString refus = QStringLiteral("SELECT RAISE(ABORT, %1);").arg(TexteBrut(MessageCleNulle));
    ExecuterBrut(FBase, QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW WHEN %3 BEGIN %4 END")
                            .arg(NomBrut(DebutDeclencheurCle + table + QStringLiteral("_Ajout")), NomBrut(table), quand, refus));
    ExecuterBrut(FBase, QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3 FOR EACH ROW WHEN %4 BEGIN %5 END")
                            .arg(NomBrut(DebutDeclencheurCle + table + QStringLiteral("_Modif")), noms.join(QStringLiteral(", ")),
                                 NomBrut(table), quand, refus));
}

namespace {
// A statement that writes rows (not a read, a transaction's control, a pragma or a change of the
// tables' structure).
bool EcritDesLignes(sqlite3_stmt* St)
{
    if (sqlite3_stmt_readonly(St))
        return false;
    const QString debut = QString::fromUtf8(sqlite3_sql(St)).trimmed().left(7).toUpper();
    return debut.startsWith(QLatin1String("INSERT")) || debut.startsWith(QLatin1String("UPDATE"))
        || debut.startsWith(QLatin1String("DELETE")) || debut.startsWith(QLatin1String("REPLACE"));
}
}   // namespace

int TJetBase::ExecuterInstruction(const QString& Requete, const TJetParametres& Parametres)
{
    std::lock_guard garde(FVerrou);
    TInstruction i = Preparer(Requete, Parametres, true);
    return ExecuterAction(i.St, Requete);
}

int TJetBase::ExecuterAction(sqlite3_stmt* St, const QString& Requete)
{
    std::lock_guard garde(FVerrou);
    // A write outside a transaction waits for a writer that holds the file (a synchronisation, a
    // writer of another workstation) as a transaction's start does: bounded, behind the program's
    // wait, and said in words, never by the engine's own wait that fails with its raw text.
    const bool seule = sqlite3_get_autocommit(FBase) != 0 && EcritDesLignes(St);
    if (seule)
        Commencer();
    try {
        int rc;
        while ((rc = sqlite3_step(St)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            ErreurSQLite(FBase, Requete);
        const int n = sqlite3_stmt_readonly(St) ? 0 : sqlite3_changes(FBase);
        if (seule)
            Valider();
        return n;
    } catch (...) {
        if (seule && !sqlite3_get_autocommit(FBase))
            sqlite3_exec(FBase, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

int TJetBase::ExecuterSousGarde(const QString& SqlSQLite, TGardeSQLite& Garde)
{
    std::lock_guard garde(FVerrou);
    return Garde.Executer(FBase, SqlSQLite);
}

TJetResultat TJetBase::Lire(const QString& Requete, const TJetParametres& Parametres)
{
    std::lock_guard garde(FVerrou);
    TInstruction i = Preparer(Requete, Parametres);
    return LireInstruction(*this, i.St, Requete);
}

void TJetBase::DecrireColonnes(sqlite3* Base, sqlite3_stmt* St, TJetResultat& Resultat)
{
    const int n = sqlite3_column_count(St);
    for (int c = 0; c < n; ++c) {
        Resultat.Colonnes << QString::fromUtf8(sqlite3_column_name(St, c));
        const char* type = sqlite3_column_decltype(St, c);
        Resultat.TypesDeclares << (type ? QString::fromUtf8(type) : QString());
        TJetColonne d;
        d.Nom = Resultat.Colonnes.back();
        const char* table = sqlite3_column_table_name(St, c);
        const char* origine = sqlite3_column_origin_name(St, c);
        int nonNul = 0, cle = 0, compteur = 0;
        if (table && origine
            && sqlite3_table_column_metadata(Base, sqlite3_column_database_name(St, c), table, origine, nullptr, nullptr,
                                             &nonNul, &cle, &compteur)
                == SQLITE_OK) {
            d.Requis = nonNul != 0 && !Resultat.TypesDeclares.back().startsWith(QStringLiteral("YESNO"), Qt::CaseInsensitive);
            d.Compteur = compteur != 0;
        }
        DecrireType(Resultat.TypesDeclares.back(), d);
        Resultat.Descriptions.push_back(d);
    }
}

namespace {
// A column of the current row as a result keeps it: null, qint64, double, QString or QByteArray.
QVariant ValeurColonneJet(sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, c));
    case SQLITE_TEXT: {
        const auto* texte = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        return QVariant(QString::fromUtf8(texte, sqlite3_column_bytes(st, c)));
    }
    case SQLITE_BLOB: {
        const auto* octets = static_cast<const char*>(sqlite3_column_blob(st, c));
        return QVariant(QByteArray(octets, sqlite3_column_bytes(st, c)));
    }
    default: return QVariant();
    }
}
}   // namespace

TJetResultat TJetBase::LireInstruction(TJetBase& Base, sqlite3_stmt* St, const QString& Requete)
{
    sqlite3* const FBase = Base.FBase;
    TJetResultat r;
    DecrireColonnes(FBase, St, r);
    const int n = int(r.Colonnes.size());
    int rc;
    for (rc = Base.PremierPas(St); rc == SQLITE_ROW; rc = sqlite3_step(St)) {
        QVariantList ligne;
        ligne.reserve(n);
        for (int c = 0; c < n; ++c)
            ligne << ValeurColonneJet(St, c);
        r.Lignes.push_back(std::move(ligne));
    }
    if (rc != SQLITE_DONE)
        ErreurSQLite(FBase, Requete);
    // An expression has no declared type: its first value tells.
    for (int c = 0; c < n; ++c) {
        TJetColonne& d = r.Descriptions[static_cast<size_t>(c)];
        for (size_t l = 0; d.Type == ftUnknown && l < r.Lignes.size(); ++l) {
            const QVariant& v = r.Lignes[l].at(c);
            if (v.typeId() == QMetaType::LongLong)
                d.Type = ftLargeint;
            else if (v.typeId() == QMetaType::Double)
                d.Type = ftFloat;
            else if (v.typeId() == QMetaType::QString)
                d.Type = ftWideMemo;
            else if (v.typeId() == QMetaType::QByteArray)
                d.Type = ftBlob;
        }
    }
    return r;
}

// ---- Row by row reading ----

TJetLecture::TJetLecture(TJetBase& Base, const QString& Requete, const TJetParametres& Parametres)
    : FGarde(Base.FVerrou), FBase(Base), FRequete(Requete)
{
    TJetBase::TInstruction i = FBase.Preparer(Requete, Parametres);
    FSt = std::exchange(i.St, nullptr);
    TJetBase::DecrireColonnes(FBase.FBase, FSt, FEntete);
    FNbColonnes = int(FEntete.Colonnes.size());
}

TJetLecture::TJetLecture(TJetCommande& Commande, const QVariantList& Valeurs)
    : FGarde(Commande.FBase->FVerrou), FBase(*Commande.FBase), FRequete(Commande.FTexte), FSt(Commande.FSt),
      FDeLaCommande(true)
{
    ++Commande.FNbExecutions;
    try {
        Commande.LierDansLOrdre(Valeurs, FTextesLies);
        // Described once for the command (again if the statement's columns have changed).
        if (!Commande.FEntete || Commande.FEntete->Colonnes.size() != sqlite3_column_count(FSt)) {
            Commande.FEntete.emplace();
            TJetBase::DecrireColonnes(FBase.FBase, FSt, *Commande.FEntete);
        }
        FEntete = *Commande.FEntete;
    } catch (...) {
        sqlite3_reset(FSt);
        sqlite3_clear_bindings(FSt);
        throw;
    }
    FNbColonnes = int(FEntete.Colonnes.size());
}

TJetLectureGroupee::TJetLectureGroupee(TJetBase& Base) : FGarde(Base.Verrou()), FConnexion(Base.Connexion())
{
    if (!FConnexion || !sqlite3_get_autocommit(FConnexion))
        return;
    // The file is read from the start of the transaction: a held file is waited for there, as a
    // read's first step outside a transaction, and the reads that follow find it taken.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(FConnexion, "SELECT COUNT(*) FROM sqlite_master", -1, &st, nullptr) != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(FConnexion)));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> garde(st, &sqlite3_finalize);
    const auto essayer = [&](int AttenteMs) {
        if (sqlite3_exec(FConnexion, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(FConnexion)));
        const int rc = Base.AvecAttenteCourte([&] { return sqlite3_step(st); }, AttenteMs);
        sqlite3_reset(st);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            return true;
        const QString message = QString::fromUtf8(sqlite3_errmsg(FConnexion));
        sqlite3_exec(FConnexion, "ROLLBACK", nullptr, nullptr, nullptr);
        if (TJetBase::EstOccupe(rc))
            return false;
        throw EDatabaseError(message);
    };
    if (!essayer(TJetBase::KAttenteCourteMs))
        Base.AttendreFichier([&] { return essayer(TJetBase::KAttenteEssaiMs); }, TAttenteEcrivainJet::tgaLecture);
    FOuverte = true;
}

TJetLectureGroupee::~TJetLectureGroupee()
{
    // A read transaction ends without writing; given up when its end fails (a busy file).
    if (FOuverte && !sqlite3_get_autocommit(FConnexion)
        && sqlite3_exec(FConnexion, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(FConnexion, "ROLLBACK", nullptr, nullptr, nullptr);
}

TJetLecture::~TJetLecture()
{
    if (!FDeLaCommande) {
        sqlite3_finalize(FSt);
        return;
    }
    sqlite3_reset(FSt);
    sqlite3_clear_bindings(FSt);
}

bool TJetLecture::Suivante()
{
    const int rc = std::exchange(FPremierPas, false) ? FBase.PremierPas(FSt) : sqlite3_step(FSt);
    if (rc == SQLITE_ROW) {
        FValeurs.resize(size_t(FNbColonnes));
        for (int c = 0; c < FNbColonnes; ++c)
            FValeurs[size_t(c)] = sqlite3_column_value(FSt, c);
        return true;
    }
    FValeurs.clear();
    if (rc != SQLITE_DONE)
        ErreurSQLite(FBase.FBase, FRequete);
    return false;
}

TJetLecture::TGenre TJetLecture::Genre(int c) const
{
    switch (sqlite3_value_type(FValeurs[size_t(c)])) {
    case SQLITE_INTEGER: return jgEntier;
    case SQLITE_FLOAT: return jgReel;
    case SQLITE_TEXT: return jgTexte;
    case SQLITE_BLOB: return jgOctets;
    default: return jgNul;
    }
}

qint64 TJetLecture::Entier(int c) const
{
    return sqlite3_value_int64(FValeurs[size_t(c)]);
}

double TJetLecture::Reel(int c) const
{
    return sqlite3_value_double(FValeurs[size_t(c)]);
}

QString TJetLecture::Texte(int c) const
{
    sqlite3_value* v = FValeurs[size_t(c)];
    const auto* texte = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(texte, sqlite3_value_bytes(v));
}

QByteArrayView TJetLecture::TexteUtf8(int c) const
{
    sqlite3_value* v = FValeurs[size_t(c)];
    const auto* texte = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QByteArrayView(texte, sqlite3_value_bytes(v));
}

QByteArray TJetLecture::Octets(int c) const
{
    sqlite3_value* v = FValeurs[size_t(c)];
    const auto* octets = static_cast<const char*>(sqlite3_value_blob(v));
    return QByteArray(octets, sqlite3_value_bytes(v));
}

QVariant TJetLecture::Valeur(int c) const
{
    // As ValeurColonneJet, from the row's values taken already.
    switch (Genre(c)) {
    case jgEntier: return QVariant(Entier(c));
    case jgReel: return QVariant(Reel(c));
    case jgTexte: return QVariant(Texte(c));
    case jgOctets: return QVariant(Octets(c));
    case jgNul: break;
    }
    return QVariant();
}

TJetResultat TJetLecture::Tout()
{
    return TJetBase::LireInstruction(FBase, FSt, FRequete);
}

qint64 TJetBase::DernierCompteur() const
{
    return sqlite3_last_insert_rowid(FBase);
}

void TJetBase::ExecuterSQLite(const QString& Sql)
{
    std::lock_guard garde(FVerrou);
    ExecuterBrut(FBase, Sql);
}

void TJetBase::Commencer()
{
    if (EnTransaction())
        throw EDatabaseError(QStringLiteral("Une transaction est déjà en cours sur la base \"%1\".").arg(FChemin));
    // The write lock is tried briefly, so that a writer holding the file (a synchronisation, a
    // writer of another workstation) is waited for here, bounded and in words, never by the
    // engine's own wait that fails with its raw text.
    const auto essayer = [this](int AttenteMs) -> bool {
        std::lock_guard garde(FVerrou);
        char* message = nullptr;
        const int rc =
            AvecAttenteCourte([&] { return sqlite3_exec(FBase, "BEGIN IMMEDIATE", nullptr, nullptr, &message); }, AttenteMs);
        if (rc == SQLITE_OK)
            return true;
        const QString texte = TexteRefusSQLite(QString::fromUtf8(message ? message : "erreur"));
        sqlite3_free(message);
        if (EstOccupe(rc))
            return false;
        throw EDatabaseError(QStringLiteral("%1 : BEGIN IMMEDIATE").arg(texte));
    };
    if (!essayer(KAttenteCourteMs))
        AttendreFichier([&] { return essayer(KAttenteEssaiMs); }, TAttenteEcrivainJet::tgaEcriture);
}

bool TJetBase::EstOccupe(int Code) { return (Code & 0xff) == SQLITE_BUSY || (Code & 0xff) == SQLITE_LOCKED; }

int TJetBase::AvecAttenteCourte(const std::function<int()>& Essai, int AttenteMs)
{
    std::lock_guard garde(FVerrou);
    sqlite3_busy_timeout(FBase, AttenteMs);
    const int rc = Essai();
    sqlite3_busy_timeout(FBase, AttenteConnexion(FBase));
    return rc;
}

void TJetBase::AttendreFichier(const std::function<bool()>& Essayer, TAttenteEcrivainJet::TGenre Genre)
{
    AttendreFichier(FChemin, Essayer, Genre);
}

void TJetBase::AttendreFichier(const QString& Chemin, const std::function<bool()>& Essayer, TAttenteEcrivainJet::TGenre Genre)
{
    const int borne = AttenteEcrivainMs.load();
    TAttenteEcrivainJet::TAttente attente;
    {
        std::lock_guard<std::mutex> l(VerrouAttenteEcrivain());
        attente = AttenteEcrivain();
    }
    bool fait = false;
    const std::function<bool()> essai = [&] { return fait = Essayer(); };
    if (attente) {
        attente(Chemin, essai, borne, Genre);
        // A wait that returned before its end goes on here, bounded as well.
        if (fait)
            return;
    }
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(borne);
    while (!Essayer()) {
        if (std::chrono::steady_clock::now() >= fin)
            throw EAttenteAbandonnee(QStringLiteral("La base \"%1\" est toujours en cours d'écriture par un autre poste ou une "
                                                    "synchronisation après %2 : %3 Réessayez plus tard.")
                                         .arg(QFileInfo(Chemin).fileName(), TAttenteEcrivainJet::DureeEnMots(borne),
                                              Genre == TAttenteEcrivainJet::tgaLecture
                                                  ? QStringLiteral("la lecture n'a pas pu se faire.")
                                                  : QStringLiteral("l'enregistrement n'a pas pu commencer, rien n'a été écrit.")));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int TJetBase::PremierPas(sqlite3_stmt* St)
{
    std::lock_guard garde(FVerrou);
    // Outside a transaction a read that finds the file held (another connection's commit, or a
    // writer whose changes no longer fit in its memory) is waited for as a write's start; inside
    // one the connection holds the file already.
    if (!sqlite3_get_autocommit(FBase))
        return sqlite3_step(St);
    int rc = AvecAttenteCourte([&] { return sqlite3_step(St); }, KAttenteCourteMs);
    if (!EstOccupe(rc))
        return rc;
    AttendreFichier(
        [&] {
            sqlite3_reset(St);
            rc = AvecAttenteCourte([&] { return sqlite3_step(St); }, KAttenteEssaiMs);
            return !EstOccupe(rc);
        },
        TAttenteEcrivainJet::tgaLecture);
    return rc;
}

void TJetBase::Valider()
{
    std::lock_guard garde(FVerrou);
    // The commit waits for the readers of the file to leave it: long readers are waited for as
    // a write's start (the transaction stays open meanwhile, and is committed once they left).
    const auto valider = [this](QString* Message, int AttenteMs) {
        char* message = nullptr;
        const int rc = AvecAttenteCourte([&] { return sqlite3_exec(FBase, "COMMIT", nullptr, nullptr, &message); }, AttenteMs);
        if (Message)
            *Message = QString::fromUtf8(message ? message : "erreur");
        sqlite3_free(message);
        return rc;
    };
    QString message;
    int rc = valider(&message, KAttenteCourteMs);
    if (EstOccupe(rc) && !sqlite3_get_autocommit(FBase))
        AttendreFichier(
            [&] {
                rc = valider(&message, KAttenteEssaiMs);
                return !EstOccupe(rc) || sqlite3_get_autocommit(FBase);
            },
            TAttenteEcrivainJet::tgaEcriture);
    if (rc != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("%1 : COMMIT").arg(message));
}

void TJetBase::Annuler()
{
    ExecuterSQLite(QStringLiteral("ROLLBACK"));
}

bool TJetBase::EnTransaction() const
{
    return sqlite3_get_autocommit(FBase) == 0;
}

void TJetBase::ChangerMotDePasse(const QString& Ancien, const QString& Nouveau)
{
    std::lock_guard garde(FVerrou);
    VerifierMotDePasse(FBase, Ancien, FChemin);
    EcrireEmpreinte(FBase, Nouveau);
}

void TJetBase::Compacter(const QString& Source, const QString& Destination, const QString& MotDePasse)
{
    struct stat source {};
    if (::lstat(QFile::encodeName(Source).constData(), &source) != 0 || !S_ISREG(source.st_mode))
        throw EDatabaseError(QStringLiteral("Fichier \"%1\" introuvable.").arg(Source));
    if (QFileInfo::exists(Destination) || QFileInfo(Destination).isSymLink())
        throw EDatabaseError(QStringLiteral("La base \"%1\" existe déjà.").arg(Destination));
    {
        std::lock_guard garde(RegistreVerrou());
        auto it = Registre().find(Cle(Source));
        if (it != Registre().end() && !it->second.expired())
            throw EDatabaseError(QStringLiteral("La base \"%1\" est ouverte.").arg(Source));
    }
    // Nobody may open the source while it is copied.
    TVerrouFichier verrou;
    if (!verrou.Prendre(TVerrouFichier::FichierVerrou(Source), true))
        throw EDatabaseError(QStringLiteral("La base \"%1\" est ouverte par un autre utilisateur.").arg(Source));
    // The compacted copy goes into a new, empty file that the saving routine creates beside the
    // destination, private from its first byte (so is any journal SQLite makes for it); it takes
    // the source's mode and its name only once complete and synced. A failure (a full disk)
    // leaves no destination.
    std::unique_ptr<TFichierSur> copie;
    try {
        copie = std::make_unique<TFichierSur>(Destination, int(source.st_mode & 07777));
    } catch (const Exception& e) {
        throw EDatabaseError(QStringLiteral("Impossible d'écrire la base \"%1\" : %2").arg(Destination, e.Message()));
    }
    sqlite3* base = OuvrirFichier(Source, true, false);
    try {
        VerifierMotDePasse(base, MotDePasse, Source);
        QString cible = copie->CheminTemporaire();
        ExecuterBrut(base, QStringLiteral("VACUUM INTO '%1'").arg(cible.replace(u'\'', QStringLiteral("''"))));
    } catch (...) {
        sqlite3_close(base);
        throw;
    }
    sqlite3_close(base);
    try {
        copie->Valider();
    } catch (const Exception& e) {
        throw EDatabaseError(QStringLiteral("Impossible d'écrire la base \"%1\" : %2").arg(Destination, e.Message()));
    }
}

void TJetBase::Reparer(const QString& Chemin, const QString& MotDePasse)
{
    if (!QFileInfo(Chemin).isFile())
        throw EDatabaseError(QStringLiteral("Fichier \"%1\" introuvable.").arg(Chemin));
    TVerrouFichier verrou;
    if (!verrou.Prendre(TVerrouFichier::FichierVerrou(Chemin), true))
        throw EDatabaseError(QStringLiteral("La base \"%1\" est ouverte par un autre utilisateur.").arg(Chemin));
    sqlite3* base = OuvrirFichier(Chemin, false, false);
    try {
        VerifierMotDePasse(base, MotDePasse, Chemin);
        ExecuterBrut(base, QStringLiteral("REINDEX"));
        sqlite3_stmt* st = nullptr;
        QString etat;
        if (sqlite3_prepare_v2(base, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            etat = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        if (etat != u"ok")
            throw EDatabaseError(QStringLiteral("La base \"%1\" ne peut pas être réparée : %2").arg(Chemin, etat));
    } catch (...) {
        sqlite3_close(base);
        throw;
    }
    sqlite3_close(base);
}

// ---- Prepared commands ----

TJetCommande::TJetCommande(std::shared_ptr<TJetBase> Base, const QString& Requete)
    : FBase(std::move(Base)), FTexte(Requete)
{
    std::lock_guard garde(FBase->FVerrou);
    TJetBase::TInstruction i = FBase->Preparer(Requete, {});
    FSt = std::exchange(i.St, nullptr);
}

TJetCommande::~TJetCommande()
{
    std::lock_guard garde(FBase->FVerrou);
    sqlite3_finalize(FSt);
}

namespace {
// Leaves a command's statement reset and unbound whatever happens, so that it holds no lock.
struct TRemise {
    sqlite3_stmt* St;
    ~TRemise()
    {
        sqlite3_reset(St);
        sqlite3_clear_bindings(St);
    }
};

}   // namespace

void TJetCommande::PreparerTextes(qsizetype Place)
{
    // The UTF-8 of the texts, end to end in the command's buffer, room made for all of them
    // (at most three bytes for each UTF-16 unit) before the first is written: bound without a
    // copy, the buffer stays as it is until the bindings are cleared.
    if (FTextesLies.size() < Place * 3 + 1)
        FTextesLies.resize(Place * 3 + 1);
    FFinTextes = 0;
}

void TJetCommande::LierTexte(int Indice, const QString& Valeur)
{
    // A text of ASCII characters is its own UTF-8; any other goes through the encoder.
    char* const tampon = FTextesLies.data();
    const qsizetype debut = FFinTextes;
    qsizetype fin = debut;
    const QChar* c = Valeur.constData();
    qsizetype k = 0;
    for (; k < Valeur.size() && c[k].unicode() < 0x80; ++k)
        tampon[fin++] = char(c[k].unicode());
    if (k < Valeur.size()) {
        const QByteArray u = Valeur.toUtf8();
        std::memcpy(tampon + debut, u.constData(), size_t(u.size()));
        fin = debut + u.size();
    }
    FFinTextes = fin;
    if (sqlite3_bind_text(FSt, Indice, tampon + debut, int(fin - debut), SQLITE_STATIC) != SQLITE_OK)
        ErreurSQLite(FBase->FBase, FTexte);
}

void TJetCommande::LierNul(int Indice)
{
    if (sqlite3_bind_null(FSt, Indice) != SQLITE_OK)
        ErreurSQLite(FBase->FBase, FTexte);
}

void TJetCommande::LierEntier(int Indice, qint64 Valeur)
{
    if (sqlite3_bind_int64(FSt, Indice, Valeur) != SQLITE_OK)
        ErreurSQLite(FBase->FBase, FTexte);
}

void TJetCommande::LierReel(int Indice, double Valeur)
{
    if (LierReelJet(FSt, Indice, Valeur, FTexte) != SQLITE_OK)
        ErreurSQLite(FBase->FBase, FTexte);
}

int TJetCommande::NbParametres() const
{
    return sqlite3_bind_parameter_count(FSt);
}

void TJetCommande::LierDansLOrdre(const QVariantList& Valeurs, std::vector<QByteArray>& Textes)
{
    const int n = int(std::min<qsizetype>(sqlite3_bind_parameter_count(FSt), Valeurs.size()));
    const auto texteDe = [](const QVariant& v) -> const QString& { return *static_cast<const QString*>(v.constData()); };
    qsizetype place = 0;
    for (int i = 0; i < n; ++i)
        if (Valeurs[i].typeId() == QMetaType::QString)
            place += texteDe(Valeurs[i]).size();
    PreparerTextes(place);
    for (int i = 0; i < n; ++i) {
        const QVariant& v = Valeurs[i];
        if (v.typeId() != QMetaType::QString || texteDe(v).isNull())
            Lier(FBase->FBase, FSt, i + 1, v, FTexte, &Textes);
        else
            LierTexte(i + 1, texteDe(v));
    }
}

int TJetCommande::Executer(const TJetParametres& Valeurs)
{
    std::lock_guard garde(FBase->FVerrou);
    ++FNbExecutions;
    sqlite3* base = FBase->FBase;
    TRemise remise{FSt};
    const int n = sqlite3_bind_parameter_count(FSt);
    for (int i = 1; i <= n; ++i) {
        const char* brut = sqlite3_bind_parameter_name(FSt, i);
        if (!brut)
            continue;
        const QString nom = QString::fromUtf8(brut).mid(1);
        for (const auto& [cle, valeur] : Valeurs) {
            const QString c = cle.startsWith(u':') ? cle.mid(1) : cle;
            if (c.compare(nom, Qt::CaseInsensitive) == 0) {
                Lier(base, FSt, i, valeur, FTexte);
                break;
            }
        }
    }
    return FBase->ExecuterAction(FSt, FTexte);
}

int TJetCommande::ExecuterLie(qsizetype PlaceTextes, const std::function<void()>& Lier)
{
    std::lock_guard garde(FBase->FVerrou);
    ++FNbExecutions;
    TRemise remise{FSt};
    PreparerTextes(PlaceTextes);
    Lier();
    return FBase->ExecuterAction(FSt, FTexte);
}

int TJetCommande::ExecuterDansLOrdre(const QVariantList& Valeurs)
{
    std::lock_guard garde(FBase->FVerrou);
    ++FNbExecutions;
    std::vector<QByteArray> textes;   // bound texts: kept until the bindings are cleared
    TRemise remise{FSt};
    LierDansLOrdre(Valeurs, textes);
    return FBase->ExecuterAction(FSt, FTexte);
}

TJetResultat TJetCommande::LireDansLOrdre(const QVariantList& Valeurs)
{
    std::lock_guard garde(FBase->FVerrou);
    ++FNbExecutions;
    std::vector<QByteArray> textes;   // bound texts: kept until the bindings are cleared
    TRemise remise{FSt};
    LierDansLOrdre(Valeurs, textes);
    return TJetBase::LireInstruction(*FBase, FSt, FTexte);
}

int TJetCommande::NbExecutions() const
{
    return FNbExecutions;
}
