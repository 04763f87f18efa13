// The web copies of the common reference steps (MAJEtapesReferenceCommuneTest) run again with the
// real accounting module registered by InitialiserComptabilite: the invoice keywords and the
// categories of the firm's C_COMPTA file land in the module's online common base, the C_COMPTA
// schema of the private MariaDB server, reached with the firm's system account.
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/D_BDDCommun.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "platform/jet/DAO.h"
#include "platform/rtl/CodePage.h"
#include "schema/dossierweb/U_MAJEtapesReferenceCommune.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <mysql.h>

namespace {

using kwecompta::TBancCompta;

// A connection of the test's own to the server: statements, and the last column of each row read.
class TConnexionBrute {
public:
    explicit TConnexionBrute(const kwetest::TServeurMariaDB& Serveur) : FMySQL(mysql_init(nullptr))
    {
        mysql_options(FMySQL, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        FConnectee = mysql_real_connect(FMySQL, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                                        Serveur.MotDePasse.toUtf8().constData(), nullptr, unsigned(Serveur.Port), nullptr, 0);
    }
    ~TConnexionBrute() { mysql_close(FMySQL); }
    TConnexionBrute(const TConnexionBrute&) = delete;
    TConnexionBrute& operator=(const TConnexionBrute&) = delete;
    bool Connectee() const { return FConnectee; }
    QStringList operator()(const QString& Sql)
    {
        EXPECT_EQ(mysql_query(FMySQL, Sql.toUtf8().constData()), 0) << mysql_error(FMySQL);
        QStringList r;
        if (MYSQL_RES* res = mysql_store_result(FMySQL)) {
            while (MYSQL_ROW l = mysql_fetch_row(res))
                r << QString::fromUtf8(l[mysql_num_fields(res) - 1]);
            mysql_free_result(res);
        }
        return r;
    }

private:
    MYSQL* FMySQL;
    bool FConnectee = false;
};

void ExecuterSurBase(TExecuterDB& Etape, const QString& Fichier, const QString& Donnees = QString())
{
    Etape.SetDB(TDAODBEngine::OpenDatabase(Fichier));
    Etape.SetDonnees(Donnees);
    Etape.Executer();
}

TEST(EtapesReferenceCommuneModule, LesCopiesWebVontDansLaBaseCommuneEnLigneDuModule)
{
    KWE_EXIGER_MARIADB(serveur);
    EnregistrerMoteurMySQL();
    TBancCompta banc;
    InitialiserComptabilite();
    TConnexionBrute brut(serveur);
    ASSERT_TRUE(brut.Connectee());
    brut(QStringLiteral("DROP DATABASE IF EXISTS c_compta"));
    brut(QStringLiteral("CREATE DATABASE c_compta CHARACTER SET latin1"));
    // A firm working with the client service, whose server is the private one.
    ParametrageCommun().OxaClientSQLServeur = QStringLiteral("%1:%2").arg(serveur.Hote).arg(serveur.Port);
    DataModuleBDDCommun()->CompteSysteme = {serveur.Utilisateur, serveur.MotDePasse};
    DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = QLatin1Char('O');

    // The firm's C_COMPTA file under update, with its keywords and categories.
    const QString fichier = banc.Commun() + QStringLiteral("/C_COMPTA_MAJ.MDB");
    {
        auto db = TDAODBEngine::CreateDatabase(fichier);
        for (const char* s : {"CREATE TABLE MIRF (MI_TYPE TEXT(10), MI_VALEUR TEXT(50))",
                              "INSERT INTO MIRF VALUES ('AVOIR', 'Note d''avoir')", "INSERT INTO MIRF VALUES ('FACT', 'Facture')",
                              "CREATE TABLE CATEGORIE (CAT_CODE COUNTER, CAT_LIB TEXT(50), CAT_RACINES MEMO, PR_CODE TEXT(3))",
                              "INSERT INTO CATEGORIE (CAT_LIB, CAT_RACINES, PR_CODE) VALUES ('Ventes', '70', 'PCG')"})
            db->Execute(QString::fromLatin1(s));
    }
    // The reference chart the categories keep their roots from, in the firm's common base.
    for (const char* s : {"INSERT INTO PLAN_REFERENCE (PR_CODE, PR_LIB) VALUES ('PCG', 'Plan PCG')",
                          "INSERT INTO RACINE_REFERENCE (PR_CODE, RR_CODE, RR_RAC, RR_LIB) VALUES ('PCG', 'A', '60', 'Achats')",
                          "INSERT INTO RACINE_REFERENCE (PR_CODE, RR_CODE, RR_RAC, RR_LIB) VALUES ('PCG', 'V', '70', 'Ventes')"})
        KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMMUN"), QString::fromLatin1(s));
    const QString donnees = banc.Commun() + QStringLiteral("/donnees.ver");
    {
        QFile f(donnees);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(StringToAnsi(QStringLiteral("@CATEGORIE\r\n-\r\nCAT_LIB;CAT_RACINES;PR_CODE\r\nAchats;60;PCG\r\n")));
    }

    TMajMirfMySQL mirf;
    ExecuterSurBase(mirf, fichier);
    TMajCategorie categories;
    ExecuterSurBase(categories, fichier, donnees);

    // The module's online base is the one connected, on the C_COMPTA schema.
    TKWEDataBase* enLigne = DataModuleBDDCompta()->MySQLDatabaseDB_C_COMPTA();
    EXPECT_TRUE(enLigne->Connected());
    auto* mysql = dynamic_cast<TKWEMoteurMySQL*>(enLigne->Moteur());
    ASSERT_NE(mysql, nullptr);
    EXPECT_EQ(mysql->Port(), serveur.Port);
    EXPECT_EQ(brut(QStringLiteral("SELECT CONCAT(MI_TYPE, '|', MI_VALEUR) FROM c_compta.mirf ORDER BY MI_TYPE")),
              (QStringList{QStringLiteral("AVOIR|Note d'avoir"), QStringLiteral("FACT|Facture")}));
    EXPECT_EQ(brut(QStringLiteral("SELECT CONCAT(CAT_CODE, '|', CAT_LIB, '|', CAT_RACINES, '|', PR_CODE) FROM c_compta.categorie "
                                  "ORDER BY CAT_CODE")),
              (QStringList{QStringLiteral("1|Ventes|70|PCG"), QStringLiteral("2|Achats|60|PCG")}));
    DataModuleBDDCompta()->MySQLDatabaseDB_C_COMPTA()->Close();
    brut(QStringLiteral("DROP DATABASE IF EXISTS c_compta"));
}

}   // namespace
