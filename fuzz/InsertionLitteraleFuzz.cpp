// An INSERT whose values list is the input, on a Jet stand-in base: when the statement is taken on
// the bound path (its values read out of the text), the row stored is the one the text itself
// stores, column by column with its storage class; when it is not, nothing is written.
#include "FuzzSupport.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "platform/jet/JetBase.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>

namespace {

QString GDossierInsertionFuzz;

QString FichierInsertionFuzz()
{
    return QDir(GDossierInsertionFuzz).filePath(QStringLiteral("D_INSERTION.MDB"));
}

TKWEDataBase* BaseInsertionFuzz()
{
    static std::unique_ptr<TKWEDataBase> base = [] {
        InitialiserKWEBdd();
        const QString fichier = FichierInsertionFuzz();
        QFile::remove(fichier);
        TJetBase::Creer(fichier);
        auto b = std::make_unique<TKWEDataBase>();
        b->SetDatabaseName(QStringLiteral("DB_INSERTION_FUZZ"));
        b->CreerMoteur(tmkJet, fichier);
        b->Open();
        for (const char* t : {"LIEE", "TEXTE"})
            KWEBdd::ExecuterSQL(b.get(), QStringLiteral("CREATE TABLE %1 (T TEXT(20), N LONG, F DOUBLE, C CURRENCY, B YESNO, "
                                                        "D DATETIME, M MEMO)")
                                             .arg(QLatin1String(t)));
        return b;
    }();
    return base.get();
}

// Each row of the table: every column's storage class and value.
QStringList LignesInsertionFuzz(const QString& Table)
{
    sqlite3* b = nullptr;
    sqlite3_open_v2(FichierInsertionFuzz().toUtf8().constData(), &b, SQLITE_OPEN_READONLY, nullptr);
    QStringList lignes;
    sqlite3_stmt* s = nullptr;
    const QByteArray sql = "SELECT " + QByteArray("typeof(T)||quote(T)||typeof(N)||quote(N)||typeof(F)||quote(F)||typeof(C)||quote(C)"
                                                  "||typeof(B)||quote(B)||typeof(D)||quote(D)||typeof(M)||quote(M)")
                           + " FROM " + Table.toLatin1();
    if (sqlite3_prepare_v2(b, sql.constData(), -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW)
            lignes << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(b);
    return lignes;
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GDossierInsertionFuzz = kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TKWEDataBase* base = BaseInsertionFuzz();
    const QString valeurs = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString texte = QStringLiteral("INSERT INTO %1 (T, N, F, C, B, D, M) VALUES (") + valeurs + QLatin1Char(')');
    bool liee = false;
    try {
        liee = TKWERequeteRepetee::ExecuterInsertionLitterale(*base, texte.arg(QStringLiteral("LIEE")));
    } catch (const std::exception&) {
        std::abort();   // the reader raises nothing: a text it cannot take goes its way
    }
    if (liee) {
        // What was bound, the text itself takes and stores the same way.
        KWEBdd::ExecuterSQL(base, texte.arg(QStringLiteral("TEXTE")));
        if (LignesInsertionFuzz(QStringLiteral("LIEE")) != LignesInsertionFuzz(QStringLiteral("TEXTE")))
            std::abort();
    } else if (!LignesInsertionFuzz(QStringLiteral("LIEE")).isEmpty())
        std::abort();
    KWEBdd::ExecuterSQL(base, QStringLiteral("DELETE FROM LIEE"));
    KWEBdd::ExecuterSQL(base, QStringLiteral("DELETE FROM TEXTE"));
    return 0;
}
