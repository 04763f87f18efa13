// The update engine on a base of the MariaDB server (SQL mode): only data statements run, the
// data file loads in one transaction, the version goes to the suffixed version table.
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "schema/U_MAJBase.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/BancMAJBase.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <mysql.h>

namespace {

// A schema of its own on the test server, dropped at the end.
class TSchemaMAJSQL {
public:
    // Connects without a default database, because the schema is created only after the login,
    // then recreates it empty, whatever an earlier run left under the same name. Ok stays false on
    // a failed login, and the tests assert it before using the schema.
    TSchemaMAJSQL(const kwetest::TServeurMariaDB& Serveur, const QString& Nom) : FServeur(Serveur), FNom(Nom)
    {
        FBrute = mysql_init(nullptr);
        mysql_options(FBrute, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        // The database argument is null here since FNom may not exist yet; a null return means the
        // login failed.
        Ok = mysql_real_connect(FBrute, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                                Serveur.MotDePasse.toUtf8().constData(), nullptr, unsigned(Serveur.Port), nullptr, 0) != nullptr;
        if (Ok) {
            Executer(QStringLiteral("DROP DATABASE IF EXISTS ") + FNom);
            Executer(QStringLiteral("CREATE DATABASE ") + FNom);
            // The results of DROP and CREATE are not read one by one: a schema that could not be
            // created shows here, as selecting it then fails and Ok turns false.
            Ok = mysql_select_db(FBrute, FNom.toUtf8().constData()) == 0;
        }
    }
    ~TSchemaMAJSQL()
    {
        // A schema that was never selected is not dropped, but the handle from mysql_init is
        // released in both cases.
        if (Ok)
            Executer(QStringLiteral("DROP DATABASE IF EXISTS ") + FNom);
        mysql_close(FBrute);
    }
    bool Executer(const QString& Sql) { return mysql_query(FBrute, Sql.toUtf8().constData()) == 0; }
    // Gives one line per row with the columns joined by '|', so N = 10 and L = l'été read
    // "10|l'été". A failing query gives the server's error text as the only line, which makes a
    // comparison fail with its reason instead of passing for an empty result.
    QStringList Lire(const QString& Sql)
    {
        QStringList lignes;
        if (!Executer(Sql))
            return {QString::fromUtf8(mysql_error(FBrute))};
        MYSQL_RES* r = mysql_store_result(FBrute);
        const unsigned n = mysql_num_fields(r);
        while (MYSQL_ROW l = mysql_fetch_row(r)) {
            QStringList v;
            // A null column pointer is an SQL NULL, written "NULL" to keep it apart from an empty
            // string.
            for (unsigned i = 0; i < n; ++i)
                v << (l[i] ? QString::fromUtf8(l[i]) : QStringLiteral("NULL"));
            lignes << v.join(QLatin1Char('|'));
        }
        mysql_free_result(r);
        return lignes;
    }
    // Describes the same schema for the engine under test, which opens its own connection; FBrute
    // serves only to prepare and read back.
    TParametresMoteur Parametres() const
    {
        TParametresMoteur p;
        p.Host = FServeur.Hote;
        p.Port = FServeur.Port;
        p.NomBaseDeDonnees = FNom;
        p.NomUtilisateur = FServeur.Utilisateur;
        p.MotDePasse = FServeur.MotDePasse;
        return p;
    }
    bool Ok = false;

private:
    kwetest::TServeurMariaDB FServeur;
    QString FNom;
    MYSQL* FBrute = nullptr;
};

TEST(MAJBaseSQL, OnlyDataStatementsRunAndTheVersionGoesToTheSuffixedTable)
{
    KWE_EXIGER_MARIADB(serveur);
    EnregistrerMoteurMySQL();
    // The process id in the name keeps test processes running at the same time on one server out
    // of each other's schema.
    TSchemaMAJSQL schema(serveur, QStringLiteral("maj44_%1").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(schema.Ok);
    ASSERT_TRUE(schema.Executer(QStringLiteral("CREATE TABLE VERSION_COMPTA (VER_NUM INT)")));
    // Two rows on purpose: the check after the run expects the single row 300, so the new version
    // must not leave 290 or 295 behind.
    ASSERT_TRUE(schema.Executer(QStringLiteral("INSERT INTO VERSION_COMPTA VALUES (295), (290)")));
    ASSERT_TRUE(schema.Executer(QStringLiteral("CREATE TABLE T (N INT, L VARCHAR(50))")));
    // The primary key is what makes the second 'Q' of the data file fail later in the test.
    ASSERT_TRUE(schema.Executer(QStringLiteral("CREATE TABLE LOT (C VARCHAR(10) PRIMARY KEY)")));

    kwemaj::TBancMAJBase banc;
    QStringList noms;
    DefinirLiaisonsBasesMAJ(
        [&](TKWEDataBase* Base, const QString&, const QString&, const QString&) {
            // Each opened base is noted by name, which lets the test check that the run opened
            // DB_MAJ_BASE_SQL once and nothing else.
            noms << Base->Name();
            Base->CreerMoteur(tmkMySQL);
            Base->Moteur()->Configurer(schema.Parametres());
        },
        {});
    // The LOT section with its duplicate does no harm in the first run, whose script asks only for
    // MAJ=T. The doubled quote in 'l''été' must arrive as a single one.
    banc.Ecrire(QStringLiteral("donnees.ver"),
                QStringLiteral("@T\n-\nN;L\n10;'l''été'\n11;NULL\n@LOT\n-\nC\n'Q'\n'Q'\n"));
    // The ALTER, CREATE, DROP and DAO lines must have no effect. The others leave three rows in T:
    // 1 and 2 are inserted, 1 is deleted by a lower-case statement, MAJ=T loads 10 and 11, and the
    // UPDATE turns the label of 2 into "ab". The only section is 296, yet the version must end at
    // the 300 of the first line.
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"),
                QStringLiteral("D_COMPTA=300\n#296\nSQL=ALTER TABLE T ADD COLUMN X INT\nSQL=CREATE TABLE Z (A INT)\nSQL=DROP TABLE T\n"
                               "DAO=RENOMMER;T;N;M\nDAO=AUTRE;X\nSQL=INSERT INTO T (N) VALUES (1)\nSQL=INSERT INTO T (N) VALUES (2)\n"
                               "SQL=delete from T where N = 1\nMAJ=T\nSQL=UPDATE T SET L = CONCAT('a', 'b') WHERE N = 2\n"));
    TMiseAJourBase moteur;
    moteur.SetServeurSQLDossiers(serveur.Hote);
    banc.Executer(moteur, QStringLiteral("D_COMPTA"), 295);
    EXPECT_TRUE(moteur.UtilisationBaseSQL());
    EXPECT_TRUE(banc.Boites.isEmpty()) << banc.Boites.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(moteur.LignesEnEchec().isEmpty()) << moteur.LignesEnEchec().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(noms, QStringList{QStringLiteral("DB_MAJ_BASE_SQL")});
    EXPECT_EQ(schema.Lire(QStringLiteral("SELECT N, L FROM T ORDER BY N")),
              (QStringList{QStringLiteral("2|ab"), QStringLiteral("10|l'été"), QStringLiteral("11|NULL")}));
    // Two columns, N and L, prove that neither ADD COLUMN X nor DROP TABLE T reached the server.
    EXPECT_EQ(schema.Lire(QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'T'")),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(schema.Lire(QStringLiteral("SHOW TABLES LIKE 'Z'")), QStringList());
    EXPECT_EQ(schema.Lire(QStringLiteral("SELECT VER_NUM FROM VERSION_COMPTA")), QStringList{QStringLiteral("300")});

    // A failing data row leaves none of its section's rows and the version of the last section.
    banc.Ecrire(QStringLiteral("DB_D_COMPTA.ver"), QStringLiteral("D_COMPTA=302\n#301\nSQL=INSERT INTO T (N) VALUES (301)\n#302\nMAJ=LOT\n"));
    TMiseAJourBase suite;
    suite.SetServeurSQLDossiers(serveur.Hote);
    banc.Executer(suite, QStringLiteral("D_COMPTA"), 300);
    EXPECT_EQ(banc.Boites.size(), 1);
    // The first 'Q' is valid by itself and the second breaks the primary key, so a count of 0
    // shows that the whole load was rolled back.
    EXPECT_EQ(schema.Lire(QStringLiteral("SELECT COUNT(*) FROM LOT")), QStringList{QStringLiteral("0")})
        << banc.Journal().join(QLatin1Char('\n')).toStdString();
    // Section 301 succeeded and 302 failed, so the version stops between the starting 300 and the
    // announced 302.
    EXPECT_EQ(schema.Lire(QStringLiteral("SELECT VER_NUM FROM VERSION_COMPTA")), QStringList{QStringLiteral("301")});

    // A server base whose local folder does not exist is updated without lock files.
    banc.Ecrire(QStringLiteral("donnees.ver"), QStringLiteral("@LOT\n-\nC\n'Q'\n"));
    TMiseAJourBase sansDossier;
    sansDossier.SetServeurSQLDossiers(serveur.Hote);
    // The properties are set by hand instead of through the bench, because the base folder must
    // differ from the one holding the data file.
    sansDossier.SetBase(QStringLiteral("D_COMPTA"));
    sansDossier.SetDonnees(banc.Chemin(QStringLiteral("donnees.ver")));
    // Starting at 301 leaves only section 302 to run, the one that failed before; its script is
    // unchanged and the data file no longer has the duplicate.
    sansDossier.SetCurrVer(301);
    sansDossier.SetRepBase(banc.Rep() + QStringLiteral("/absent/A1"));
    kwetest::RepondeurBoites repondeur;
    sansDossier.Executer();
    EXPECT_TRUE(repondeur.Messages.isEmpty()) << repondeur.Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(schema.Lire(QStringLiteral("SELECT C FROM LOT")), QStringList{QStringLiteral("Q")});
    EXPECT_EQ(schema.Lire(QStringLiteral("SELECT VER_NUM FROM VERSION_COMPTA")), QStringList{QStringLiteral("302")});
    EXPECT_TRUE(banc.JournalContient(QStringLiteral("Mise à jour (d_compta) sans fichier de verrou")));
}

}   // namespace
