/*
 * Runs or examines one SQL statement through SQLite callbacks that receive the guard object
 * itself. Executer reads the base's trigger names, hooks the authorizer, prepares the statement
 * under it, then steps it while the progress callback watches the deadline. The callbacks only
 * leave their findings in the guard's fields, and Executer turns these into the error it raises.
 * Examiner uses the same authorizer with refusals switched off and stops after the preparation.
 */
#include "platform/jet/GardeSQLite.h"
#include "platform/jet/JetBase.h"

#include "platform/db/DB.h"
#include "platform/jet/JetFonctions.h"

#include <QByteArray>
#include <sqlite3.h>

namespace {

qint64 MaintenantMsGarde()
{
    return TBornesFonctionsJet::MaintenantMs();
}

// Removes the hooks from the connection however the statement ends.
struct TCrochetsGarde {
    sqlite3* Base;
    // Left in place, the hooks would go on judging the connection's later statements through a
    // pointer to a guard that may be gone.
    ~TCrochetsGarde()
    {
        sqlite3_set_authorizer(Base, nullptr, nullptr);
        sqlite3_progress_handler(Base, 0, nullptr, nullptr);
    }
};

// The connection's length limits for one statement, put back however it ends.
struct TLimitesGarde {
    sqlite3* Base;
    int Longueur, Motif;
    // sqlite3_limit sets the new value and returns the previous one, so the fields hold what the
    // destructor puts back: a limit of 1000000000 is kept here while 1048576 applies.
    explicit TLimitesGarde(sqlite3* B)
        : Base(B), Longueur(sqlite3_limit(B, SQLITE_LIMIT_LENGTH, TGardeSQLite::KLongueurMax)),
          Motif(sqlite3_limit(B, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, TGardeSQLite::KMotifLikeMax))
    {
    }
    ~TLimitesGarde()
    {
        sqlite3_limit(Base, SQLITE_LIMIT_LENGTH, Longueur);
        sqlite3_limit(Base, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, Motif);
    }
    TLimitesGarde(const TLimitesGarde&) = delete;
    TLimitesGarde& operator=(const TLimitesGarde&) = delete;
};

struct TInstructionGardee {
    sqlite3_stmt* St = nullptr;
    ~TInstructionGardee() { sqlite3_finalize(St); }
};

// Prepares exactly one statement; a second one, even empty of effect, is refused. Refus: what
// the authorizer denied, which is the reason when SQLite fails.
void PreparerGardee(sqlite3* Base, const QString& Sql, TInstructionGardee& I, const QString& Refus)
{
    const QByteArray u = Sql.toUtf8();
    const char* reste = nullptr;
    // Refus refers to the guard's own field, which the authorizer fills during this call; a copy
    // taken before it would still be empty.
    if (sqlite3_prepare_v2(Base, u.constData(), int(u.size()), &I.St, &reste) != SQLITE_OK) {
        const QString message = Refus.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(Base))
                                                : QStringLiteral("Instruction non autorisée (%1)").arg(Refus);
        throw EDatabaseError(QStringLiteral("%1 : %2").arg(message, Sql));
    }
    if (!I.St)
        throw EDatabaseError(QStringLiteral("Instruction vide : %1").arg(Sql));
    // Stray semicolons and blanks are accepted: "DELETE FROM A; ;" leaves " ;", which reduces to
    // nothing, while "DELETE FROM A; DELETE FROM B" leaves a text and raises.
    if (reste && QByteArray(reste).trimmed().replace(';', "").trimmed().size() > 0)
        throw EDatabaseError(QStringLiteral("Caractères trouvés après la fin de l'instruction SQL : %1").arg(Sql));
}

}   // namespace

bool TGardeSQLite::TablePermise(const char* Table) const
{
    return Table && FTables.contains(QString::fromUtf8(Table), Qt::CaseInsensitive);
}

int TGardeSQLite::Autoriser(void* Garde, int Action, const char* A, const char* /*B*/, const char* Base, const char* Source)
{
    auto* g = static_cast<TGardeSQLite*>(Garde);
    const bool table = Action == SQLITE_READ || Action == SQLITE_UPDATE || Action == SQLITE_INSERT || Action == SQLITE_DELETE;
    // Noted before the verdict, so a refused table is in the list too, and each name appears once.
    if (table && A) {
        const QString nom = QString::fromUtf8(A).toUpper();
        if (!g->FVues.contains(nom))
            g->FVues << nom;
    }
    if (g->FToutNoter)
        return SQLITE_OK;
    if (Action == SQLITE_SELECT || Action == SQLITE_FUNCTION)
        return SQLITE_OK;
    // A listed name counts only in the main base: a temporary or attached table of the same name
    // does not pass here.
    if (table && g->TablePermise(A) && (!Base || qstrcmp(Base, "main") == 0))
        return SQLITE_OK;
    // What one of the base's own triggers does (the referential rules) is the base's work, not
    // the statement's. SQLite names a named sub-query (WITH) the same way: only the names of the
    // triggers the base holds count.
    if (table && Source && g->FDeclencheurs.contains(QString::fromUtf8(Source).toUpper()))
        return SQLITE_OK;
    if (g->FRefus.isEmpty())
        g->FRefus = table ? QStringLiteral("table \"%1\" non autorisée").arg(QString::fromUtf8(A ? A : ""))
                          : QStringLiteral("opération %1 non autorisée").arg(Action);
    // SQLITE_DENY makes the whole preparation fail, where SQLITE_IGNORE would let a refused column
    // be read as Null.
    return SQLITE_DENY;
}

int TGardeSQLite::Progression(void* Garde)
{
    auto* g = static_cast<TGardeSQLite*>(Garde);
    // With a deadline of 7000, the clock at 7000 still passes and 7001 stops; the non-zero return
    // makes the running step fail as interrupted.
    if (g->FTimeOutMs > 0 && MaintenantMsGarde() > g->FFin) {
        g->FInterrompue = true;
        return 1;
    }
    return 0;
}

int TGardeSQLite::Executer(sqlite3* Base, const QString& Sql)
{
    FVues.clear();
    FRefus.clear();
    FInterrompue = false;
    FToutNoter = false;
    FDeclencheurs.clear();
    {
        // Read before the authorizer is set, which would otherwise judge this query as well.
        TInstructionGardee d;
        if (sqlite3_prepare_v2(Base, "SELECT name FROM sqlite_master WHERE type = 'trigger'", -1, &d.St, nullptr) == SQLITE_OK)
            while (sqlite3_step(d.St) == SQLITE_ROW)
                FDeclencheurs.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(d.St, 0))).toUpper());
    }
    // Locals end in reverse order: the statement is finalized first, then the limits are put back,
    // then the hooks go.
    TCrochetsGarde crochets{Base};
    TLimitesGarde limites(Base);
    sqlite3_set_authorizer(Base, &TGardeSQLite::Autoriser, this);
    TInstructionGardee i;
    PreparerGardee(Base, Sql, i, FRefus);
    FFin = MaintenantMsGarde() + FTimeOutMs;
    if (FTimeOutMs > 0)
        sqlite3_progress_handler(Base, 1000, &TGardeSQLite::Progression, this);
    int rc;
    {
        // The functions that loop within one call keep the same time and the same length.
        TBornesFonctionsJet bornes(FTimeOutMs > 0 ? FFin : 0, KLongueurMax);
        while ((rc = sqlite3_step(i.St)) == SQLITE_ROW) {
        }
        FInterrompue = FInterrompue || bornes.Depassee();
    }
    // Tested before rc, which would report a stop by the progress callback as a plain SQLite
    // error.
    if (FInterrompue)
        throw EDatabaseError(QStringLiteral("Instruction interrompue : délai de %1 ms dépassé : %2").arg(FTimeOutMs).arg(Sql));
    if (rc == SQLITE_TOOBIG)
        throw EDatabaseError(QStringLiteral("Instruction arrêtée : texte de plus de %1 octets : %2").arg(KLongueurMax).arg(Sql));
    if (rc != SQLITE_DONE) {
        const QString message = FRefus.isEmpty() ? TJetBase::MessageErreurSQLite(Base)
                                                 : QStringLiteral("Instruction non autorisée (%1)").arg(FRefus);
        throw EDatabaseError(QStringLiteral("%1 : %2").arg(message, Sql));
    }
    // sqlite3_changes keeps the count of the last write on the connection, so a read must give 0
    // here, not that older count.
    return sqlite3_stmt_readonly(i.St) ? 0 : sqlite3_changes(Base);
}

bool TGardeSQLite::Examiner(sqlite3* Base, const QString& Sql)
{
    FVues.clear();
    FRefus.clear();
    FToutNoter = true;
    TCrochetsGarde crochets{Base};
    sqlite3_set_authorizer(Base, &TGardeSQLite::Autoriser, this);
    const QByteArray u = Sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    // A blank text prepares with success but yields no statement, hence the test of st.
    const bool ok = sqlite3_prepare_v2(Base, u.constData(), int(u.size()), &st, nullptr) == SQLITE_OK && st;
    sqlite3_finalize(st);
    FToutNoter = false;
    return ok;
}
