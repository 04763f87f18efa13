// The schema update as the binding of bases runs it: registered at start-up, it is the updater
// InitBDD calls, and the bases an update opens are bound through InitBDD.
#include "common/U_MiseAJourBaseContrat.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "data/noyau/U_KWEDataBase.h"
#include "tests/schema/BancMAJBase.h"

#include <gtest/gtest.h>

// The base is at version 1 and the script declares 3, so sections 2 and 3 must both run: the table
// made by the first receives the 7 of the second.
TEST(MAJBaseLiaison, BindingACommonBaseRunsItsScriptThroughTheRegisteredUpdate)
{
    kwemaj::TBancMAJBase banc;
    banc.CreerBase(QStringLiteral("C_COMMUN.MDB"), 1);
    banc.Ecrire(QStringLiteral("DB_C_COMMUN.ver"), QStringLiteral("C_COMMUN=3\n"
                                                                  "#2\n"
                                                                  "SQL=CREATE TABLE T_LIAISON (A INTEGER)\n"
                                                                  "#3\n"
                                                                  "SQL=INSERT INTO T_LIAISON (A) VALUES (7)\n"));
    banc.Ecrire(QStringLiteral("donnees.ver"), QString());
    DeclarerMiseAJourBaseSchema();
    // The update must be declared before the base is bound. Stopping here tells a missing
    // declaration apart from an update that failed.
    ASSERT_TRUE(LiaisonBaseMAJ());

    TKWEDataBase base;
    base.SetDatabaseName(QStringLiteral("DB_C_COMMUN"));
    {
        kwetest::RepondeurBoites boites;
        // No version is passed, unlike in the bench's own Executer.
        InitBDDAvecMiseAJour(&base, banc.Chemin(QStringLiteral("C_COMMUN.MDB")));
    }

    EXPECT_TRUE(base.Connected());
    // Closed first, because the checks below open the same file again through the Jet layer.
    base.Close();
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT VER_NUM FROM VERSION")),
              QStringList{QStringLiteral("3")});
    EXPECT_EQ(banc.Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT A FROM T_LIAISON")),
              QStringList{QStringLiteral("7")});
}
