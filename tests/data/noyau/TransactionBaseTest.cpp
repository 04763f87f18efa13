// The edit bracket of a logical database: committed or rolled back as a whole on a SQLite file, on
// a Jet file opened directly and on the private MariaDB server; a block or transaction already open
// is joined and left to its owner; statements sent in batches on a server roll back together,
// also those of the batches already sent.
#include "data/noyau/U_TransactionBase.h"

#include "data/mysql/U_KWEMoteurMySQL.h"
#include "platform/jet/JetBase.h"
#include "tests/data/BaseSQLite.h"
#include "tests/fixtures/ServeurMariaDB.h"

#include <QCoreApplication>

namespace {

class TransactionSQLite : public sqlitetest::BaseSQLite {
protected:
    void SetUp() override
    {
        BaseSQLite::SetUp();
        Executer(QStringLiteral("CREATE TABLE LIGNE (CODE INTEGER)"));
    }
    void Inserer(int Code) { Executer(QStringLiteral("INSERT INTO LIGNE (CODE) VALUES (%1)").arg(Code)); }
    QStringList Codes() const { return Lire(QStringLiteral("SELECT CODE FROM LIGNE ORDER BY CODE")); }
};

TEST_F(TransactionSQLite, ValideeElleResteAbandonneeRienNeReste)
{
    {
        TTransactionBase transaction(*Base);
        EXPECT_TRUE(transaction.Proprietaire());
        Inserer(1);
        EXPECT_TRUE(Codes().isEmpty()) << "nothing reaches the file before the commit";
        transaction.Valider();
    }
    {
        TTransactionBase transaction(*Base);
        Inserer(2);
    }
    EXPECT_EQ(Codes(), QStringList{"1"});
    EXPECT_FALSE(Moteur->BlocTransactionnelActif());
}

TEST_F(TransactionSQLite, UnBlocDejaOuvertEstRejointEtLaisseASonProprietaire)
{
    Base->DebutBlocTransactionnel(false);
    {
        TTransactionBase transaction(*Base);
        EXPECT_FALSE(transaction.Proprietaire());
        Inserer(1);
    }
    EXPECT_TRUE(Moteur->BlocTransactionnelActif()) << "the owner's block outlives the joined bracket";
    Base->FinBlocTransactionnel();
    EXPECT_EQ(Codes(), QStringList{"1"});
}

class TransactionJet : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString chemin = FDossier.path() + QStringLiteral("/BASE.MDB");
        TJetBase::Creer(chemin);
        FBase = TJetBase::Ouvrir(chemin);
        FBase->Executer(QStringLiteral("CREATE TABLE LIGNE (CODE INTEGER)"));
    }
    int Nombre() { return FBase->Lire(QStringLiteral("SELECT COUNT(*) FROM LIGNE")).Lignes.at(0).at(0).toInt(); }

    QTemporaryDir FDossier;
    std::shared_ptr<TJetBase> FBase;
};

TEST_F(TransactionJet, LeFichierOuvertDirectementEstValideOuAnnuleEtUneTransactionEnCoursRejointe)
{
    {
        TTransactionBase transaction(*FBase);
        FBase->Executer(QStringLiteral("INSERT INTO LIGNE (CODE) VALUES (1)"));
        EXPECT_TRUE(FBase->EnTransaction());
    }
    EXPECT_EQ(Nombre(), 0);
    EXPECT_FALSE(FBase->EnTransaction());
    {
        TTransactionBase transaction(*FBase);
        FBase->Executer(QStringLiteral("INSERT INTO LIGNE (CODE) VALUES (2)"));
        transaction.Valider();
    }
    EXPECT_EQ(Nombre(), 1);
    FBase->Commencer();
    {
        TTransactionBase transaction(*FBase);
        EXPECT_FALSE(transaction.Proprietaire());
        FBase->Executer(QStringLiteral("INSERT INTO LIGNE (CODE) VALUES (3)"));
    }
    ASSERT_TRUE(FBase->EnTransaction());
    FBase->Valider();
    EXPECT_EQ(Nombre(), 2);
}

// A transactional table of a schema of its own on the test server, read back by a second engine.
class TransactionMySQL : public ::testing::Test {
protected:
    void SetUp() override
    {
        KWE_EXIGER_MARIADB(serveur);
        InitialiserKWEBdd();
        FServeur = serveur;
        FSchema = QStringLiteral("kwe_transaction_%1").arg(QCoreApplication::applicationPid());
        FCreateur = Connexion(FServeur.Base);
        Brut(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(FSchema));
        ASSERT_EQ(KWEBdd::CreerBase(FCreateur.get(), nullptr, FSchema, QString()), QString());
        Brut(QStringLiteral("CREATE TABLE %1.LIGNE (CODE INT NOT NULL PRIMARY KEY) ENGINE=InnoDB").arg(FSchema));
        FBase = Connexion(FSchema);
        FLecteur = Connexion(FSchema);
    }
    void TearDown() override
    {
        FLecteur.reset();
        FBase.reset();
        if (FCreateur)
            Brut(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(FSchema));
    }
    // A statement as it stands, on the connection of the test account's base.
    void Brut(const QString& Sql)
    {
        dynamic_cast<TKWEMoteurMySQL&>(*FCreateur->Moteur()).MySQLDataBase()->Executer(Sql);
    }
    std::unique_ptr<TKWEDataBase> Connexion(const QString& Schema)
    {
        return KWEBdd::CreerConnexionMariaDB(Schema, FServeur.Hote, QString::number(FServeur.Port), FServeur.Utilisateur,
                                             FServeur.MotDePasse, FDossier.path(), QString(), true);
    }
    void Inserer(int Code) { FBase->Moteur()->EnvoyerRequete(QStringLiteral("INSERT INTO LIGNE (CODE) VALUES (%1)").arg(Code)); }
    static int Nombre(TKWEDataBase& Base)
    {
        auto q = KWEBdd::CreerRequete(&Base, QStringLiteral("SELECT COUNT(*) AS NB FROM LIGNE"));
        return q->FieldByName(QStringLiteral("NB"))->AsInteger();
    }

    kwetest::TServeurMariaDB FServeur;
    QString FSchema;
    QTemporaryDir FDossier;
    std::unique_ptr<TKWEDataBase> FCreateur;
    std::unique_ptr<TKWEDataBase> FBase;
    std::unique_ptr<TKWEDataBase> FLecteur;
};

TEST_F(TransactionMySQL, ImmediatLesLecturesVoientLesEcrituresQueLaValidationPublie)
{
    {
        TTransactionBase transaction(*FBase);
        Inserer(1);
        EXPECT_EQ(Nombre(*FBase), 1) << "the transaction's own readings see its writings";
        EXPECT_EQ(Nombre(*FLecteur), 0) << "another connection does not before the commit";
        transaction.Valider();
    }
    EXPECT_EQ(Nombre(*FLecteur), 1);
    {
        TTransactionBase transaction(*FBase);
        Inserer(2);
    }
    EXPECT_EQ(Nombre(*FLecteur), 1);
}

// 650 statements go in batches of 300; the last one fails at the commit: the batches already sent
// are rolled back with it.
TEST_F(TransactionMySQL, GroupeUnLotEnEchecAnnuleAussiLesLotsDejaEnvoyes)
{
    {
        TTransactionBase transaction(*FBase, TTransactionBase::TEnvoi::Groupe);
        for (int i = 1; i <= 650; ++i)
            Inserer(i);
        Inserer(650);
        EXPECT_THROW(transaction.Valider(), EMySQL);
    }
    EXPECT_EQ(Nombre(*FLecteur), 0);
    EXPECT_FALSE(FBase->Moteur()->BlocTransactionnelActif());
    {
        TTransactionBase transaction(*FBase, TTransactionBase::TEnvoi::Groupe);
        for (int i = 1; i <= 650; ++i)
            Inserer(i);
        transaction.Valider();
    }
    EXPECT_EQ(Nombre(*FLecteur), 650);
}

// A block of the engine inside the transaction fails half sent (its second statement refused):
// the statements it did not send go with the transaction's rollback. Neither the engine's end nor
// a later block sends them alone, in autocommit, after the ROLLBACK.
TEST_F(TransactionMySQL, BlocEnEchecRienNEstEnvoyeApresLAnnulation)
{
    {
        TTransactionBase transaction(*FBase);
        FBase->DebutBlocTransactionnel(true);
        Inserer(1);
        Inserer(1);
        Inserer(3);
        EXPECT_THROW(FBase->FinBlocTransactionnel(), EMySQL);
        EXPECT_FALSE(FBase->Moteur()->BlocTransactionnelActif());
    }
    EXPECT_EQ(Nombre(*FLecteur), 0);
    // A later block of the same engine sends its own statements only.
    FBase->DebutBlocTransactionnel(true);
    Inserer(7);
    FBase->FinBlocTransactionnel();
    FBase.reset();
    EXPECT_EQ(Nombre(*FLecteur), 1);
}

}   // namespace
