// The private MariaDB server of the test run, through the MariaDB C API: a latin1 schema keeps
// quotes, backslashes and accents exactly and gives back a date-time as written; the server
// settings the data layer relies on (table names in any case, zero dates, grouped queries, MyISAM)
// are in force.
#include "tests/fixtures/ServeurMariaDB.h"

#include <QCoreApplication>
#include <mysql.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test opens its own connection and creates a fresh schema in SetUp, works in it, and drops
// it in TearDown. Statements without rows go through Executer and queries through Lignes, which
// returns plain strings so that the tests compare text only. Echapper turns a value into a quoted
// literal and needs the open connection. The two deleters let smart pointers release the
// connection and the result sets, even when an assertion leaves a method early.
struct TFermerServeurMariaDB {
    void operator()(MYSQL* m) const { mysql_close(m); }
};
struct TLiberer {
    void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};
using TConnexion = std::unique_ptr<MYSQL, TFermerServeurMariaDB>;

class ServeurMariaDB : public ::testing::Test {
protected:
    void SetUp() override
    {
        KWE_EXIGER_MARIADB(serveur);
        FConnexion.reset(mysql_init(nullptr));
        ASSERT_TRUE(FConnexion);
        // Must come before mysql_real_connect, which negotiates the character set. The texts
        // travel as UTF-8 and the server converts them to and from the latin1 columns.
        mysql_options(FConnexion.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
        ASSERT_TRUE(mysql_real_connect(FConnexion.get(), serveur.Hote.toUtf8().constData(),
                                       serveur.Utilisateur.toUtf8().constData(),
                                       serveur.MotDePasse.toUtf8().constData(), nullptr, unsigned(serveur.Port),
                                       nullptr, 0))
            << mysql_error(FConnexion.get());
        // A schema of its own per process: the tests of the run share one server.
        FSchema = "kwe_essai_" + std::to_string(QCoreApplication::applicationPid());
        // A process killed before TearDown leaves its schema behind and its number can come back,
        // so the name is cleared first.
        Executer("DROP DATABASE IF EXISTS " + FSchema);
        // Tables created without a character set of their own inherit this one.
        Executer("CREATE DATABASE " + FSchema + " CHARACTER SET latin1");
        Executer("USE " + FSchema);
    }
    void TearDown() override
    {
        // Google Test calls TearDown even after a fatal failure in SetUp. FSchema is filled only
        // once connected, so an empty name means there is nothing to drop.
        if (FConnexion && !FSchema.empty())
            mysql_query(FConnexion.get(), ("DROP DATABASE IF EXISTS " + FSchema).c_str());
    }

    void Executer(const std::string& sql)
    {
        // A failure here ends Executer only; the calling method goes on to its next statement.
        ASSERT_EQ(mysql_query(FConnexion.get(), sql.c_str()), 0) << sql << ": " << mysql_error(FConnexion.get());
    }
    // The rows of a query, each value as text ("NULL" for a null).
    std::vector<std::vector<std::string>> Lignes(const std::string& sql)
    {
        std::vector<std::vector<std::string>> lignes;
        if (mysql_query(FConnexion.get(), sql.c_str()) != 0) {
            ADD_FAILURE() << sql << ": " << mysql_error(FConnexion.get());
            return lignes;
        }
        // The whole result is copied to the client, which leaves the connection free for the next
        // query. A statement without a result set gives null, hence no rows.
        std::unique_ptr<MYSQL_RES, TLiberer> res(mysql_store_result(FConnexion.get()));
        if (!res)
            return lignes;
        const unsigned n = mysql_num_fields(res.get());
        while (MYSQL_ROW row = mysql_fetch_row(res.get())) {
            // The lengths belong to the row just fetched, so they are read again for each row.
            const unsigned long* longueurs = mysql_fetch_lengths(res.get());
            std::vector<std::string> ligne;
            for (unsigned i = 0; i < n; ++i)
                ligne.push_back(row[i] ? std::string(row[i], longueurs[i]) : "NULL");
            lignes.push_back(ligne);
        }
        return lignes;
    }
    std::string Echapper(const std::string& texte)
    {
        // At worst every byte is escaped to two, plus the final zero. "O'Brien" has 7 bytes: 15
        // are reserved, 8 are written, and the text is cut to 8 before the quotes are added.
        std::string sortie(texte.size() * 2 + 1, '\0');
        sortie.resize(mysql_real_escape_string(FConnexion.get(), sortie.data(), texte.c_str(), texte.size()));
        return "'" + sortie + "'";
    }

    TConnexion FConnexion;
    std::string FSchema;
};

TEST_F(ServeurMariaDB, SchemaLatin1GardeLesTextesEtLaDate)
{
    Executer("CREATE TABLE SALARIE (SAL_ID INT NOT NULL PRIMARY KEY, SAL_NOM VARCHAR(60), SAL_ENTREE DATETIME)"
             " ENGINE=MyISAM");
    struct Cas {
        const char* nom;
        std::string texte;
    };
    // Unescaped, the final backslash would swallow the closing quote. The accented name has 14
    // characters: 14 bytes in latin1, 17 in UTF-8.
    const std::vector<Cas> cas{{"apostrophe", "O'Brien"},
                               {"barre oblique inverse", "C:\\Paie\\2024"},
                               {"barre oblique inverse finale", "Dossier\\"},
                               {"accents latin1", "Hélène Lefèvre"}};
    // Keys start at 1, so row 4 is the accented name, and sorting by SAL_ID lines the rows up with
    // the cases.
    for (size_t i = 0; i < cas.size(); ++i)
        Executer("INSERT INTO SALARIE VALUES (" + std::to_string(i + 1) + ", " + Echapper(cas[i].texte) +
                 ", '2024-03-05 10:00:00')");
    const auto lignes = Lignes("SELECT SAL_NOM, SAL_ENTREE FROM salarie ORDER BY SAL_ID");
    ASSERT_EQ(lignes.size(), cas.size());
    for (size_t i = 0; i < cas.size(); ++i) {
        SCOPED_TRACE(cas[i].nom);
        EXPECT_EQ(lignes[i][0], cas[i].texte);
        EXPECT_EQ(lignes[i][1], "2024-03-05 10:00:00");
    }
    // Stored in latin1 (one byte per accented letter), whatever the client's character set.
    EXPECT_EQ(Lignes("SELECT LENGTH(CONVERT(SAL_NOM USING latin1)) = LENGTH(SAL_NOM) FROM SALARIE WHERE SAL_ID = 4")
                  .at(0).at(0), "1");
    EXPECT_EQ(Lignes("SELECT DEFAULT_CHARACTER_SET_NAME FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME = '" +
                     FSchema + "'").at(0).at(0), "latin1");
}

TEST_F(ServeurMariaDB, ReglagesAttendusDuServeur)
{
    struct Cas {
        const char* nom;
        std::string requete;
        std::string attendu;
    };
    Executer("CREATE TABLE Ecriture (ECR_ID INT, ECR_COMPTE VARCHAR(10), ECR_DATE DATETIME) ENGINE=MyISAM");
    // The zero date and NULL stay distinct: three rows in all, but one matches the zero date.
    Executer("INSERT INTO ECRITURE VALUES (1, '401', '0000-00-00 00:00:00'), (2, '401', '2024-01-31'), "
             "(3, '512', NULL)");
    // Only the first column is compared: account 401 groups rows 1 and 2, so the ECR_ID returned
    // may be either.
    const std::vector<Cas> cas{
        {"noms de tables en minuscules", "SELECT @@lower_case_table_names", "1"},
        {"table lue sous un autre nom de casse", "SELECT COUNT(*) FROM ecriture", "3"},
        {"date nulle acceptée", "SELECT COUNT(*) FROM ECRITURE WHERE ECR_DATE = '0000-00-00 00:00:00'", "1"},
        {"requête groupée sur une colonne non groupée", "SELECT ECR_COMPTE, ECR_ID FROM ECRITURE GROUP BY ECR_COMPTE "
                                                       "ORDER BY ECR_COMPTE LIMIT 1", "401"},
        {"moteur MyISAM", "SELECT ENGINE FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = 'ecriture' AND "
                          "TABLE_SCHEMA = DATABASE()", "MyISAM"},
        {"jeu de caractères par défaut", "SELECT @@character_set_server", "latin1"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto lignes = Lignes(c.requete);
        ASSERT_FALSE(lignes.empty());
        EXPECT_EQ(lignes[0][0], c.attendu);
    }
    // The mode is a comma-separated list, so a name not found in it is a mode not in force for
    // this session.
    for (const char* mode : {"STRICT_TRANS_TABLES", "STRICT_ALL_TABLES", "NO_ZERO_DATE", "NO_ZERO_IN_DATE",
                             "ONLY_FULL_GROUP_BY"})
        EXPECT_EQ(Lignes("SELECT @@sql_mode").at(0).at(0).find(mode), std::string::npos) << mode;
}

}   // namespace
