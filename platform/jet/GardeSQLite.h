// Runs one statement that came from outside the firm on a SQLite connection (the Jet stand-in's
// or the SQLite engine's) so that SQLite itself refuses what a check of its text missed: an
// authorizer lets the statement read and write only the tables of a list, in the main base (the
// base's own triggers doing their work), and nothing else (no pragma, attachment, recursive
// query, schema change or transaction); a progress handler stops it once its time is up, and the
// Jet functions that loop inside one call stop at the same time (JetFonctions.h); no text, row
// or LIKE pattern it makes or reads is longer than the guard's bounds (SQLite's length limits,
// which the Jet functions that join texts keep too). The hooks and limits are set only for that
// statement and put back after it, whatever happens. No counterpart on Windows, where Jet had no
// such hooks.
#pragma once
#include <QSet>
#include <QString>
#include <QStringList>

struct sqlite3;

class TGardeSQLite {
public:
    // Tables: the names the statement may touch (any case); TimeOutMs: its time (0: none).
    TGardeSQLite(QStringList Tables, int TimeOutMs) : FTables(std::move(Tables)), FTimeOutMs(TimeOutMs) {}

    // The longest text, blob or row (bytes) the statement may make or read: 1 MiB.
    static constexpr int KLongueurMax = 1 << 20;
    // The longest pattern of SQLite's own LIKE.
    static constexpr int KMotifLikeMax = 256;

    // Prepares Sql (one statement: a second one raises) under the authorizer and runs it under
    // the progress handler, the caller holding the connection's lock. The rows it changed.
    // EDatabaseError when SQLite refuses it ("non autorisée" naming what it touched), when its
    // time is up ("interrompue : délai de ... ms dépassé"), when it makes a text beyond the
    // bounds ("texte de plus de ... octets") or when it fails.
    int Executer(sqlite3* Base, const QString& Sql);
    // Prepares Sql under an authorizer that lets everything through and notes the tables it
    // touches (Tables()); false when SQLite cannot prepare it. Nothing is run.
    bool Examiner(sqlite3* Base, const QString& Sql);

    // The tables (upper case) the last statement touched, as the authorizer saw them; the refusal.
    const QStringList& TablesVues() const { return FVues; }
    const QString& Refus() const { return FRefus; }

private:
    static int Autoriser(void* Garde, int Action, const char* A, const char* B, const char* Base, const char* Source);
    static int Progression(void* Garde);
    bool TablePermise(const char* Table) const;

    QStringList FTables;
    QSet<QString> FDeclencheurs;   // the base's triggers (upper case)
    int FTimeOutMs = 0;
    bool FToutNoter = false;   // Examiner: nothing refused, everything noted
    bool FInterrompue = false;
    qint64 FFin = 0;           // steady clock, ms
    QStringList FVues;
    QString FRefus;
};
