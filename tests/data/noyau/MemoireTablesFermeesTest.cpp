// What the process keeps once its tables close: a table of 100,000 rows of 20 columns on the
// SQLite engine, opened in full and closed ten times, leaves the resident size within the bound
// the README states (the free heap the start-up settings keep, plus the row chunks kept for the
// next tables), and the tenth open costs no more memory than the second: a closed table's memory
// serves the next one. Under a sanitizer, whose allocator replaces the C library's heap (and
// keeps freed memory in a quarantine of its own), the test does not apply: it is skipped.
#include "core/U_KWEDemarrage.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/KWEMemTable_Blocs.h"
#include "platform/rtl/SousAsan.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace memoiretablesfermees {

constexpr int KLignes = 100000;
constexpr size_t KMio = size_t(1) << 20;

// Resident size of the process, from /proc/self/statm (its second number, in pages).
size_t Resident()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> champs = f.readAll().simplified().split(' ');
    return champs.size() > 1 ? size_t(champs[1].toULongLong()) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

bool SousSanitizer()
{
#if defined(KWE_SOUS_ASAN)
    return true;
#else
    return false;
#endif
}

// ID, CODE, six texts, six integers, six floats.
QByteArray Structure()
{
    QByteArray s = "#STRUCTURE VERSION: 1\r\nGRANDE;ID;INTEGER;4;N;O;\r\nGRANDE;CODE;VARCHAR;10;O;N;\r\n";
    for (int i = 1; i <= 6; ++i)
        s += "GRANDE;T" + QByteArray::number(i) + ";VARCHAR;20;O;N;\r\n";
    for (int i = 1; i <= 6; ++i)
        s += "GRANDE;N" + QByteArray::number(i) + ";INTEGER;4;O;N;\r\n";
    for (int i = 1; i <= 6; ++i)
        s += "GRANDE;F" + QByteArray::number(i) + ";FLOAT;8;O;N;\r\n";
    return s + "#INDEX\r\nGRANDE;PrimaryKey;P;ID;A;\r\n#TABLES\r\nGRANDE\r\n";
}

TEST(MemoireTablesFermees, DixOuverturesDUneGrandeTableRestentDansLaBorne)
{
    if (SousSanitizer())
        GTEST_SKIP() << "le tas de la bibliothèque C est remplacé par celui du sanitizer";
    ASSERT_TRUE(InitialiserTasProcessus());
    InitialiserKWEBdd();
    QTemporaryDir dossier;
    kwetest::WriteFile(dossier.path() + QStringLiteral("/DB_GRANDE.STRUCT"), Structure());
    const QString fichier = dossier.path() + QStringLiteral("/GRANDE.DB");
    auto base = KWEBdd::CreerConnexion(fichier, QStringLiteral("DB_GRANDE"), true, QString(), dossier.path(),
                                       QStringLiteral("DB_GRANDE.STRUCT"), QString());
    QStringList colonnes{QStringLiteral("ID LONG NOT NULL"), QStringLiteral("CODE TEXT(10)")};
    for (int i = 1; i <= 6; ++i)
        colonnes << QStringLiteral("T%1 TEXT(20)").arg(i);
    for (int i = 1; i <= 6; ++i)
        colonnes << QStringLiteral("N%1 LONG").arg(i);
    for (int i = 1; i <= 6; ++i)
        colonnes << QStringLiteral("F%1 DOUBLE").arg(i);
    KWEBdd::CreerRequete(base.get(),
                         QStringLiteral("CREATE TABLE GRANDE (%1, CONSTRAINT PrimaryKey PRIMARY KEY (ID))")
                             .arg(colonnes.join(QStringLiteral(", "))),
                         false)
        ->ExecSQL();
    {
        sqlite3* b = nullptr;
        ASSERT_EQ(sqlite3_open(fichier.toUtf8().constData(), &b), SQLITE_OK);
        sqlite3_exec(b, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(b, "INSERT INTO GRANDE VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &s, nullptr),
                  SQLITE_OK);
        for (int i = 0; i < KLignes; ++i) {
            sqlite3_bind_int(s, 1, i);
            const QByteArray code = "C" + QByteArray::number(i);
            sqlite3_bind_text(s, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            for (int k = 0; k < 6; ++k) {
                const QByteArray t = "texte " + QByteArray::number((i + k) % 997);
                sqlite3_bind_text(s, 3 + k, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(s, 9 + k, i * (k + 1));
                sqlite3_bind_double(s, 15 + k, i / double(k + 2));
            }
            ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(b, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(b);
    }
    const size_t avant = Resident();
    ASSERT_GT(avant, 0u);
    std::vector<size_t> apres;
    for (int fois = 0; fois < 10; ++fois) {
        {
            auto t = std::make_unique<TKWETable>();
            t->SetDataBase(base.get());
            t->SetTableName(QStringLiteral("GRANDE"));
            t->SetIndexName(QStringLiteral("PrimaryKey"));
            t->SetModeChargement(mcComplet);
            t->SetSauvEnCache(false);
            t->Open();
            ASSERT_EQ(t->RecordCount(), KLignes);
            t->Last();
            ASSERT_EQ(t->FieldByName(QStringLiteral("T6"))->AsString(), QStringLiteral("texte %1").arg((KLignes - 1 + 5) % 997));
        }
        apres.push_back(Resident());
    }
    const auto mio = [](size_t octets) { return double(octets) / double(KMio); };
    // The memory of each open serves the next: from the second close on, nothing accumulates
    // beyond the noise of the heap's placement.
    EXPECT_LE(apres.back(), apres[1] + 16 * KMio)
        << "après la 2e fermeture " << mio(apres[1]) << " Mio, après la 10e " << mio(apres.back()) << " Mio";
    const size_t borne = KTasGarde + kwememtable::TReserveMorceaux::KPlafondProcessus;
    EXPECT_LE(apres.back(), avant + borne) << "avant " << mio(avant) << " Mio, après " << mio(apres.back())
                                           << " Mio, borne " << mio(borne) << " Mio";
    kwememtable::TReserveMorceaux::Processus().Vider();
}

}   // namespace memoiretablesfermees
