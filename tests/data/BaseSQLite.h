// A logical database on a SQLite file in a private folder, made through the toolbox, and a
// second, independent connection to read what really reached the file.
#pragma once
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "data/noyau/U_KWEQuery.h"
#include "tests/fixtures/TestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace sqlitetest {

class BaseSQLite : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitialiserKWEBdd();
        Chemin = Dossier.path() + QStringLiteral("/TEST.DB");
        kwetest::WriteFile(Dossier.path() + QStringLiteral("/DB_TEST.STRUCT"), Structure());
        Base = KWEBdd::CreerConnexion(Chemin, QStringLiteral("DB_SQLITE"), true, QString(), Dossier.path(),
                                      QStringLiteral("DB_TEST.STRUCT"), QString());
        Moteur = dynamic_cast<TKWEMoteurSQLite*>(Base->Moteur());
        ASSERT_NE(Moteur, nullptr);
    }
    void TearDown() override { Base.reset(); }
    virtual QByteArray Structure() const { return QByteArray(); }

    // A Jet-dialect action statement through a query of the base (rewritten by the engine).
    void Executer(const QString& Sql)
    {
        auto q = KWEBdd::CreerRequete(Base.get(), Sql, false);
        q->ExecSQL();
    }
    // The rows of a statement read on a connection of its own, columns joined by "|".
    QStringList Lire(const QString& Sql) const
    {
        sqlite3* b = nullptr;
        sqlite3_open_v2(Chemin.toUtf8().constData(), &b, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        QStringList lignes;
        if (sqlite3_prepare_v2(b, Sql.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW) {
                QStringList c;
                for (int i = 0; i < sqlite3_column_count(s); ++i) {
                    const auto* t = sqlite3_column_text(s, i);
                    c << (t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QStringLiteral("<null>"));
                }
                lignes << c.join(QLatin1Char('|'));
            }
        } else
            lignes << QStringLiteral("ERREUR: ") + QString::fromUtf8(sqlite3_errmsg(b));
        sqlite3_finalize(s);
        sqlite3_close(b);
        return lignes;
    }

    QTemporaryDir Dossier;
    QString Chemin;
    std::unique_ptr<TKWEDataBase> Base;
    TKWEMoteurSQLite* Moteur = nullptr;
};

using kwetest::NomDuCas;

}   // namespace sqlitetest
