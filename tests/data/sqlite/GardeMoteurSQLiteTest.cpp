// Statements from outside the firm on the SQLite engine: the text the engine runs (its own
// adaptation of the Jet statement) goes under its guard, which lets through the tables of the
// list only and stops a statement at its time; the engine's connection is whole afterwards.
#include "tests/data/BaseSQLite.h"
#include "tests/fixtures/TestSupport.h"

#include <QElapsedTimer>

namespace sqlitetest {

// Runs SQL through ExecuterSousGarde with an allow-list of one table and a time limit in
// milliseconds, then compares the stored rows before and after. SetUp fills two tables: COMPTE,
// which is on KListe, and UTILISATEUR, which is not. Etat photographs both, so a refused or
// interrupted statement must leave the same rows behind. Jet text passes through TexteActionGarde
// first, because the guard takes the engine's own text.
class GardeMoteurSQLite : public BaseSQLite {
protected:
    void SetUp() override
    {
        BaseSQLite::SetUp();
        if (HasFatalFailure())
            return;
        Executer(QStringLiteral("CREATE TABLE COMPTE (CPT_CODE TEXT(13), CPT_LIB TEXT(50))"));
        Executer(QStringLiteral("CREATE TABLE UTILISATEUR (UT_CODE TEXT(10), UT_MDP TEXT(50))"));
        for (int i = 1; i <= 20; ++i)
            Executer(QStringLiteral("INSERT INTO COMPTE (CPT_CODE, CPT_LIB) VALUES ('%1', 'Compte %1')").arg(i));
        Executer(QStringLiteral("INSERT INTO UTILISATEUR (UT_CODE, UT_MDP) VALUES ('ADM', 'secret')"));
    }
    QStringList Etat() const
    {
        return Lire(QStringLiteral("SELECT CPT_CODE, CPT_LIB FROM COMPTE ORDER BY CPT_CODE")) + Lire(QStringLiteral("SELECT * FROM UTILISATEUR"));
    }
    const QStringList KListe{QStringLiteral("COMPTE")};
};

TEST_F(GardeMoteurSQLite, LaTableDeLaListeEstEcrite)
{
    EXPECT_EQ(Moteur->DialecteGarde(), TKWEDAL::dgSQLite);
    // The double-quoted text is Jet's form of a value; it must reach the column as Banque.
    const QString texte = Moteur->TexteActionGarde(QStringLiteral("UPDATE COMPTE SET CPT_LIB = \"Banque\" WHERE CPT_CODE = '1'"));
    EXPECT_EQ(Moteur->ExecuterSousGarde(texte, KListe, 5000), 1);
    EXPECT_EQ(Lire(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '1'")), QStringList{QStringLiteral("Banque")});
}

TEST_F(GardeMoteurSQLite, UneTableHorsListeEstRefuseeEtRienNeChange)
{
    const QStringList avant = Etat();
    // The cases hide the forbidden table in a parenthesised subquery, write to it directly, and
    // read SQLite's own schema table.
    for (const char* sql : {"UPDATE COMPTE SET CPT_LIB = (SELECT UT_MDP FROM (UTILISATEUR))", "DELETE FROM UTILISATEUR",
                            "UPDATE COMPTE SET CPT_LIB = (SELECT name FROM sqlite_master LIMIT 1)"}) {
        EXPECT_THROW(Moteur->ExecuterSousGarde(Moteur->TexteActionGarde(QString::fromLatin1(sql)), KListe, 5000), ESQLite) << sql;
        EXPECT_EQ(Etat(), avant) << sql;
    }
    // The connection reads every table again.
    Executer(QStringLiteral("UPDATE COMPTE SET CPT_LIB = (SELECT UT_CODE FROM UTILISATEUR) WHERE CPT_CODE = '2'"));
    EXPECT_EQ(Lire(QStringLiteral("SELECT CPT_LIB FROM COMPTE WHERE CPT_CODE = '2'")), QStringList{QStringLiteral("ADM")});
}

TEST_F(GardeMoteurSQLite, UneInstructionTropLongueEstInterrompue)
{
    const QStringList avant = Etat();
    QElapsedTimer t;
    t.start();
    try {
        // Twenty rows joined seven times make 20^7, or 1,280,000,000 combinations. Codes hold
        // digits only, so none equals 'x' and EXISTS cannot stop early; only the 200 ms limit ends
        // it.
        Moteur->ExecuterSousGarde(QStringLiteral("UPDATE COMPTE SET CPT_LIB = 'long' WHERE EXISTS (SELECT 1 FROM COMPTE A, COMPTE B, "
                                                 "COMPTE C, COMPTE D, COMPTE E, COMPTE F, COMPTE G WHERE A.CPT_CODE || B.CPT_CODE || "
                                                 "C.CPT_CODE || D.CPT_CODE || E.CPT_CODE || F.CPT_CODE || G.CPT_CODE = 'x')"),
                                  KListe, 200);
        ADD_FAILURE() << "statement ran to its end";
    } catch (const ESQLite& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("interrompue"))) << e.Message().toStdString();
    }
    // A wide margin over the 200 ms limit, so that a slow machine does not fail the test.
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_EQ(Etat(), avant);
}

} // namespace sqlitetest
