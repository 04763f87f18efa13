// The guard under which statements from outside the firm run on a Jet stand-in base, alone (no
// check of the text before it): only the tables of its list are read or written, nothing else
// of the connection is reached, a statement is stopped at its time, and the hooks are gone after
// it. The base is password-protected, so its password record is there to be reached for.
#include "platform/jet/GardeSQLite.h"
#include "platform/jet/JetBase.h"
#include "platform/db/DB.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace gardesqlite {

class BaseGardee {
public:
    BaseGardee()
    {
        FChemin = QDir(FDossier.path()).filePath(QStringLiteral("D_COMPTA.MDB"));
        TJetBase::Creer(FChemin, QStringLiteral("secret"));
        FBase = TJetBase::Ouvrir(FChemin, QStringLiteral("secret"));
        FBase->Executer(QStringLiteral("CREATE TABLE COMPTE (CPT_CODE TEXT(13), CPT_LIB TEXT(200))"));
        FBase->Executer(QStringLiteral("CREATE TABLE UTILISATEUR (UT_CODE TEXT(10), UT_MDP TEXT(50))"));
        for (int i = 1; i <= 12; ++i)
            FBase->Executer(QStringLiteral("INSERT INTO COMPTE VALUES ('%1', 'Compte %1')").arg(i));
        FBase->Executer(QStringLiteral("INSERT INTO UTILISATEUR VALUES ('ADM', 'hash-adm')"));
    }
    TJetBase& Base() { return *FBase; }
    QString Valeurs(const QString& Sql)
    {
        QStringList l;
        for (const QVariantList& ligne : FBase->Lire(Sql).Lignes) {
            QStringList c;
            for (const QVariant& v : ligne)
                c << v.toString();
            l << c.join(QLatin1Char('|'));
        }
        return l.join(QLatin1Char(';'));
    }
    // Everything the statements could change or read, to compare before and after.
    QString Etat() { return Valeurs(QStringLiteral("SELECT * FROM COMPTE ORDER BY CPT_CODE")) + QLatin1Char('#')
                            + Valeurs(QStringLiteral("SELECT * FROM UTILISATEUR")); }

private:
    QTemporaryDir FDossier;
    QString FChemin;
    std::shared_ptr<TJetBase> FBase;
};

struct CasGarde {
    const char* Nom;
    const char* Sql;        // SQLite's dialect, run as it is
    const char* Refus;      // a part of the refusal; null when the statement runs
};
KWE_CAS_NOMME(CasGarde, Nom)

const CasGarde kCasGarde[] = {
    {"MiseAJourDeLaTablePermise", "UPDATE COMPTE SET CPT_LIB = upper(CPT_LIB) WHERE CPT_CODE = '1'", nullptr},
    {"SousRequeteSurLaTablePermise", "UPDATE COMPTE SET CPT_LIB = (SELECT MAX(CPT_CODE) FROM COMPTE) WHERE CPT_CODE = '2'", nullptr},
    {"EnregistrementDuMotDePasse",
     "UPDATE COMPTE SET CPT_LIB = (SELECT MAX(VALEUR) FROM (MSysProprietes)) WHERE CPT_CODE = '1'", "MSysProprietes"},
    {"TableHorsListeEntreParentheses", "UPDATE COMPTE SET CPT_LIB = (SELECT UT_MDP FROM ((UTILISATEUR)))", "UTILISATEUR"},
    {"SchemaDeLaBase", "UPDATE COMPTE SET CPT_LIB = (SELECT group_concat(name) FROM sqlite_master)", "sqlite_master"},
    {"SuppressionHorsListe", "DELETE FROM UTILISATEUR", "UTILISATEUR"},
    {"InsertionHorsListe", "INSERT INTO UTILISATEUR VALUES ('X', 'Y')", "UTILISATEUR"},
    {"SousRequeteDansWhere", "DELETE FROM COMPTE WHERE CPT_CODE IN (SELECT UT_CODE FROM UTILISATEUR)", "UTILISATEUR"},
    {"RequeteRecursive",
     "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) UPDATE COMPTE SET CPT_LIB = (SELECT MAX(X) FROM C)",
     "non autorisée"},
    {"RequeteNommeeHorsListe",
     "WITH W AS (SELECT UT_MDP FROM UTILISATEUR) UPDATE COMPTE SET CPT_LIB = (SELECT UT_MDP FROM W)", "UTILISATEUR"},
    {"Pragma", "PRAGMA writable_schema = 1", "non autorisée"},
    {"Rattachement", "ATTACH DATABASE ':memory:' AS AUTRE", "non autorisée"},
    {"DeuxInstructions", "UPDATE COMPTE SET CPT_LIB = 'a'; DELETE FROM UTILISATEUR", "après la fin"},
};

class GardeSQLiteSeule : public ::testing::TestWithParam<CasGarde> {};

TEST_P(GardeSQLiteSeule, LaisseLaListeEtRefuseLeReste)
{
    const CasGarde& c = GetParam();
    BaseGardee b;
    const QString avant = b.Etat();
    TGardeSQLite garde({QStringLiteral("COMPTE")}, 5000);
    if (!c.Refus) {
        EXPECT_NO_THROW(b.Base().ExecuterSousGarde(QString::fromUtf8(c.Sql), garde));
        EXPECT_NE(b.Etat(), avant);
        EXPECT_EQ(garde.TablesVues(), QStringList{QStringLiteral("COMPTE")});
    } else {
        try {
            b.Base().ExecuterSousGarde(QString::fromUtf8(c.Sql), garde);
            ADD_FAILURE() << "statement ran";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Refus), Qt::CaseInsensitive)) << e.Message().toStdString();
        }
        EXPECT_EQ(b.Etat(), avant);
    }
    // The hooks went with the statement: the connection reads every table again.
    EXPECT_EQ(b.Valeurs(QStringLiteral("SELECT UT_MDP FROM UTILISATEUR")), QStringLiteral("hash-adm"));
}
INSTANTIATE_TEST_SUITE_P(Garde, GardeSQLiteSeule, ::testing::ValuesIn(kCasGarde), kwetest::NomDuCas());

// A statement on the allowed table alone that would run for minutes is stopped at its time,
// reported as such, and leaves the table as it was.
TEST(GardeSQLiteDelai, UneInstructionTropLongueEstInterrompue)
{
    BaseGardee b;
    const QString avant = b.Etat();
    TGardeSQLite garde({QStringLiteral("COMPTE")}, 200);
    QElapsedTimer t;
    t.start();
    try {
        b.Base().ExecuterSousGarde(QStringLiteral("UPDATE COMPTE SET CPT_LIB = (SELECT COUNT(*) FROM COMPTE A, COMPTE B, COMPTE C, "
                                                  "COMPTE D, COMPTE E, COMPTE F, COMPTE G, COMPTE H, COMPTE I)"),
                                   garde);
        ADD_FAILURE() << "statement ran to its end";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("interrompue"))) << e.Message().toStdString();
    }
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_EQ(b.Etat(), avant);
}

// Inside one call of a function no progress handler reaches: the Jet functions keep the guard's
// time and length, and SQLite its length. Each statement reads or joins texts on the allowed
// tables only; it is stopped at its time or its length, well before it would have held the
// process for minutes or taken gigabytes, and reported.
// Every place of a 900,000-character text tried against a 10,000-character pattern.
const std::string KMotifQuiEssaieChaquePlace =
    "UPDATE COMPTE SET CPT_LIB = 'x' WHERE EXISTS (SELECT 1 FROM TEXTE WHERE T LIKE '%" + std::string(10000, 'a') + "b')";

struct CasBorne {
    const char* Nom;
    const char* Sql;
    const char* Refus;   // a part of the refusal; null when the statement runs
    int DelaiMs = 20000;  // the guard's time: short where the time is what stops it, else long
                          // enough that a loaded machine's slowness is never what is seen
};
KWE_CAS_NOMME(CasBorne, Nom)

const CasBorne kCasBornes[] = {
    {"MotifQuiEssaieChaquePlace", KMotifQuiEssaieChaquePlace.c_str(), "interrompue", 300},
    {"TexteJointTropLong", "UPDATE COMPTE SET CPT_LIB = (SELECT length(jet_cat(T, T)) FROM TEXTE) WHERE CPT_CODE = '1'",
     "texte de plus de 1048576 octets"},
    {"TextesAjoutesTropLongs", "UPDATE COMPTE SET CPT_LIB = (SELECT length(jet_plus(jet_plus(T, 'x'), T)) FROM TEXTE) WHERE CPT_CODE = '1'",
     "texte de plus de 1048576 octets"},
    {"TexteDeSQLiteTropLong", "UPDATE COMPTE SET CPT_LIB = length(replace(hex(zeroblob(600000)), '0', 'aa')) WHERE CPT_CODE = '1'",
     "texte de plus de 1048576 octets"},
    {"TexteLongSousLaBorne", "UPDATE COMPTE SET CPT_LIB = (SELECT length(jet_cat(T, 'fin')) FROM TEXTE) WHERE CPT_CODE = '1'", nullptr},
    {"MotifCourtSurLeTexteLong", "UPDATE COMPTE SET CPT_LIB = 'vu' WHERE CPT_CODE = '1' AND EXISTS (SELECT 1 FROM TEXTE WHERE T LIKE '%aa')",
     nullptr},
};

class GardeSQLiteBornes : public ::testing::TestWithParam<CasBorne> {};

TEST_P(GardeSQLiteBornes, ArreteeASonDelaiOuASaLongueur)
{
    const CasBorne& c = GetParam();
    BaseGardee b;
    b.Base().Executer(QStringLiteral("CREATE TABLE TEXTE (T MEMO)"));
    b.Base().Executer(QStringLiteral("INSERT INTO TEXTE VALUES (replace(hex(zeroblob(450000)), '0', 'a'))"));
    const QString avant = b.Etat();
    TGardeSQLite garde({QStringLiteral("COMPTE"), QStringLiteral("TEXTE")}, c.DelaiMs);
    const kwetest::TPicMemoire memoire;
    QElapsedTimer t;
    t.start();
    try {
        b.Base().ExecuterSousGarde(QString::fromUtf8(c.Sql), garde);
        EXPECT_EQ(c.Refus, nullptr) << "statement ran";
        EXPECT_NE(b.Etat(), avant);
    } catch (const EDatabaseError& e) {
        ASSERT_NE(c.Refus, nullptr) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Refus))) << e.Message().left(300).toStdString();
        EXPECT_EQ(b.Etat(), avant);
    }
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_LT(memoire.HausseKo(), 128 * 1024) << "kB";
    // The connection's own limits come back after the statement.
    EXPECT_EQ(b.Valeurs(QStringLiteral("SELECT length(replace(hex(zeroblob(600000)), '0', 'aa'))")), QStringLiteral("2400000"));
}
INSTANTIATE_TEST_SUITE_P(Garde, GardeSQLiteBornes, ::testing::ValuesIn(kCasBornes), kwetest::NomDuCas());

// Examiner notes what SQLite reads, whatever the list: what the checker's fuzzing compares with.
TEST(GardeSQLiteExamen, NoteLesTablesQueSQLiteLit)
{
    BaseGardee b;
    TGardeSQLite garde({}, 0);
    std::lock_guard verrou(b.Base().Verrou());
    ASSERT_TRUE(garde.Examiner(b.Base().Connexion(),
                               QStringLiteral("UPDATE COMPTE SET CPT_LIB = (SELECT UT_MDP FROM (UTILISATEUR) LIMIT 1)")));
    QStringList vues = garde.TablesVues();
    vues.sort();
    EXPECT_EQ(vues, (QStringList{QStringLiteral("COMPTE"), QStringLiteral("UTILISATEUR")}));
    EXPECT_FALSE(garde.Examiner(b.Base().Connexion(), QStringLiteral("UPDATE SANS_TABLE SET X = 1")));
}

} // namespace gardesqlite
