// A raw sqlite3 connection to a file base of the Jet stand-in, for the benchmarks that compare the
// data layer with the same work sent straight to sqlite3.
#pragma once
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace kwebench {

struct TSqlite {
    sqlite3* Db = nullptr;
    explicit TSqlite(const QString& Fichier)
    {
        sqlite3_open(Fichier.toUtf8().constData(), &Db);
        sqlite3_busy_timeout(Db, 5000);
        // The stand-in's text columns name its collation; a plain byte order serves the bound.
        sqlite3_create_collation(Db, "JET", SQLITE_UTF8, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
            const int c = std::memcmp(a, b, size_t(std::min(n1, n2)));
            return c != 0 ? c : n1 - n2;
        });
    }
    ~TSqlite() { sqlite3_close(Db); }
    sqlite3_stmt* Preparer(const char* Sql) const
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(Db, Sql, -1, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "sqlite3: %s: %s\n", Sql, sqlite3_errmsg(Db));
        return st;
    }
    void Executer(const char* Sql) const
    {
        char* erreur = nullptr;
        if (sqlite3_exec(Db, Sql, nullptr, nullptr, &erreur) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite3: %s: %s\n", Sql, erreur ? erreur : "?");
            sqlite3_free(erreur);
        }
    }
};

}   // namespace kwebench
