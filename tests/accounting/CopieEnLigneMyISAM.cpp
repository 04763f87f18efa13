// An online copy made of MyISAM tables, opened: see the header.
#include "tests/accounting/CopieEnLigneMyISAM.h"

#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "schema/dossierweb/U_MAJBaseMySQLDossier.h"

#include <gtest/gtest.h>

namespace kwecompta {

namespace {

// The whole result is read into a list, so no query stays open once this returns; an empty result
// gives an empty list.
QStringList PremiereColonne(TKWEDataBase* Base, const QString& Sql)
{
    QStringList r;
    for (auto q = KWEBdd::CreerRequete(Base, Sql); !q->Eof(); q->Next())
        r << q->Fields()[0]->AsString();
    return r;
}

}   // namespace

QStringList MoteursCopieEnLigne(TKWEDataBase* Base)
{
    return PremiereColonne(Base, QStringLiteral("SELECT DISTINCT engine FROM information_schema.tables WHERE table_schema = "
                                                "DATABASE() ORDER BY engine"));
}

void OuvrirCopieMyISAM(kwebases::TBaseConstruite& Copie, TKWEDataBase* Base)
{
    Copie.Brut(QStringLiteral("CREATE TABLE IF NOT EXISTS version (ver_num INT)"));
    // Emptying the table first leaves one single version row, whether or not the copy already had
    // one.
    Copie.Brut(QStringLiteral("DELETE FROM version"));
    Copie.Brut(QStringLiteral("INSERT INTO version (ver_num) VALUES (%1)").arg(KVersionMaxBaseMySQLDossier));
    // The names are all collected before the first ALTER, so the catalogue is not being read while
    // its tables change.
    for (const QString& t : PremiereColonne(Base, QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                                                 "table_schema = DATABASE()")))
        Copie.Brut(QStringLiteral("ALTER TABLE `%1` ENGINE=MyISAM").arg(t));
    // Comparing with a list of one engine refuses both a mixture and a copy without tables; a
    // failure returns here, before the catch-up runs.
    ASSERT_EQ(MoteursCopieEnLigne(Base), QStringList{QStringLiteral("MyISAM")});
    MettreANiveauBaseMySQLDossier(Base);
    ASSERT_EQ(MoteursCopieEnLigne(Base), QStringList{QStringLiteral("InnoDB")});
}

}   // namespace kwecompta
