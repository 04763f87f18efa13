// Jet statement text of any shape through the Jet-to-SQLite translation, then run on an
// in-memory base with the Jet functions: no crash, no endless loop; refusals are EDatabaseError
// and SQLite errors.
#include "platform/jet/JetFonctions.h"
#include "platform/jet/JetSql.h"
#include "platform/db/DB.h"

#include <cstdint>
#include <sqlite3.h>

namespace {

// Reading only: no file is attached or written, whatever the input says.
int Autoriser(void*, int action, const char*, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    default: return SQLITE_DENY;
    }
}

int Pas = 0;
int Progression(void*)
{
    return ++Pas > 2000;   // about two million steps per input
}

sqlite3* Base()
{
    static sqlite3* base = [] {
        sqlite3* b = nullptr;
        sqlite3_open(":memory:", &b);
        EnregistrerFonctionsJet(b);
        sqlite3_exec(b,
                     "CREATE TABLE T (A TEXT(10) COLLATE JET, B LONG, D DATETIME, M CURRENCY);"
                     "INSERT INTO T VALUES ('Éric', 1, 45000.5, 0.1), ('dupont', NULL, 0, -2.5), (NULL, 3, NULL, NULL);",
                     nullptr, nullptr, nullptr);
        sqlite3_set_authorizer(b, Autoriser, nullptr);
        sqlite3_progress_handler(b, 1000, Progression, nullptr);
        return b;
    }();
    return base;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString jet = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString sqlite;
    try {
        sqlite = TJetSql::VersSQLite(jet);
    } catch (const EDatabaseError&) {
        return 0;
    }
    // Only reading statements run, so that the fixture stays the same from one input to the next.
    sqlite3_stmt* st = nullptr;
    Pas = 0;
    const QByteArray u = sqlite.toUtf8();
    if (sqlite3_prepare_v2(Base(), u.constData(), static_cast<int>(u.size()), &st, nullptr) == SQLITE_OK && st
        && sqlite3_stmt_readonly(st)) {
        for (int n = 0; n < 1000 && sqlite3_step(st) == SQLITE_ROW; ++n) {
        }
    }
    sqlite3_finalize(st);
    return 0;
}
