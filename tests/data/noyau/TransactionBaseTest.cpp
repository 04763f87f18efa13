// The edit bracket of a logical database: committed or rolled back as a whole on a SQLite file, on
// a Jet file opened directly and on the private MariaDB server; a block or transaction already open
// is joined and left to its owner; statements sent in batches on a server roll back together,
// also those of the batches already sent. On a server each statement reads what is committed when
// it runs, and a transaction the server ends (a deadlock's victim, a lock wait timed out, the link
// lost) is over whole: nothing is sent after it on its connection until its owner rolls back.
#include "data/noyau/U_TransactionBase.h"

#include "data/mysql/U_KWEMoteurMySQL.h"
#include "platform/jet/JetBase.h"
#include "tests/data/BaseSQLite.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <thread>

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

// A statement of the transaction reads what another workstation committed after the
// transaction's first reading: a row read to be written back is never older than that.
TEST_F(TransactionMySQL, ChaqueLectureVoitCeQuiEstValideQuandElleSeFait)
{
    TTransactionBase transaction(*FBase);
    EXPECT_EQ(Nombre(*FBase), 0);
    FLecteur->Moteur()->EnvoyerRequete(QStringLiteral("INSERT INTO LIGNE (CODE) VALUES (5)"));
    EXPECT_EQ(Nombre(*FBase), 1);
    transaction.Valider();
}

// How the server ends the transaction of this workstation (FBase), another one's connection at
// hand (Autre, in a transaction of its own that holds row 1).
struct TCasInterruption {
    const char* Nom;
    ETransactionInterrompue::TCause Cause;
};
KWE_CAS_NOMME(TCasInterruption, Nom)

class TransactionInterrompue : public TransactionMySQL, public ::testing::WithParamInterface<TCasInterruption> {
protected:
    std::shared_ptr<TMySQLConnexion> Connexion(TKWEDataBase& Base)
    {
        return dynamic_cast<TKWEMoteurMySQL&>(*Base.Moteur()).MySQLDataBase();
    }
    // Runs Sql on this workstation's transaction, which the server ends on the way.
    void Interrompre(TMySQLConnexion& Autre)
    {
        TMySQLConnexion& moi = *Connexion(*FBase);
        switch (GetParam().Cause) {
        case ETransactionInterrompue::TCause::Interblocage: {
            // This one holds row 2 and wants row 1, the other (heavier: it wrote more rows) holds
            // row 1 and wants row 2: this one is the victim.
            moi.Executer(QStringLiteral("UPDATE LIGNE SET CODE = 2 WHERE CODE = 2"));
            std::thread autre([&Autre] {
                try {
                    Autre.Executer(QStringLiteral("UPDATE LIGNE SET CODE = 2 WHERE CODE = 2"));
                } catch (const std::exception&) {
                }
            });
            QThread::msleep(300);
            EXPECT_THROW(moi.Executer(QStringLiteral("UPDATE LIGNE SET CODE = 1 WHERE CODE = 1")), ETransactionInterrompue);
            autre.join();
            break;
        }
        case ETransactionInterrompue::TCause::AttenteVerrou:
            moi.Executer(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"));
            EXPECT_THROW(moi.Executer(QStringLiteral("UPDATE LIGNE SET CODE = 1 WHERE CODE = 1")), ETransactionInterrompue);
            // Its locks went with it: the other workstation writes the row it had inserted.
            Autre.Executer(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"));
            EXPECT_NO_THROW(Autre.Executer(QStringLiteral("INSERT INTO LIGNE (CODE) VALUES (7)")));
            break;
        case ETransactionInterrompue::TCause::LiaisonPerdue: {
            auto r = moi.Lire(QStringLiteral("SELECT CONNECTION_ID()"));
            ASSERT_TRUE(r->Suivant());
            Brut(QStringLiteral("KILL %1").arg(r->Texte(0)));
            EXPECT_THROW(Inserer(8), ETransactionInterrompue);
            break;
        }
        }
    }
};

// The rest of the unit of work is refused (none of it runs alone, in autocommit), the commit too;
// the person reads words, not the server's text; nothing of it is stored.
TEST_P(TransactionInterrompue, RienNEstEnvoyeApresEtRienNEstGarde)
{
    for (int code : {1, 2})
        Inserer(code);
    TMySQLConnexion autre;
    autre.Hote = FServeur.Hote;
    autre.Port = FServeur.Port;
    autre.Utilisateur = FServeur.Utilisateur;
    autre.MotDePasse = FServeur.MotDePasse;
    autre.Schema = FSchema;
    {
        TTransactionBase transaction(*FBase);
        Inserer(7);
        autre.Executer(QStringLiteral("START TRANSACTION"));
        for (int code = 100; code < 130; ++code)
            autre.Executer(QStringLiteral("INSERT INTO LIGNE (CODE) VALUES (%1)").arg(code));
        autre.Executer(QStringLiteral("UPDATE LIGNE SET CODE = 1 WHERE CODE = 1"));
        Interrompre(autre);
        EXPECT_TRUE(transaction.Interrompue());
        autre.Executer(QStringLiteral("ROLLBACK"));
        try {
            Inserer(9);
            ADD_FAILURE() << "sent after the end of the transaction";
        } catch (const ETransactionInterrompue& e) {
            EXPECT_EQ(e.Cause(), GetParam().Cause);
            EXPECT_EQ(e.Message(), ETransactionInterrompue::Texte(GetParam().Cause));
            EXPECT_FALSE(e.Message().contains(QStringLiteral("Deadlock"))) << e.Message().toStdString();
        }
        EXPECT_THROW(transaction.Valider(), ETransactionInterrompue);
    }
    EXPECT_EQ(Nombre(*FLecteur), 2);
    // The connection serves the next unit of work.
    {
        TTransactionBase transaction(*FBase);
        Inserer(10);
        transaction.Valider();
    }
    EXPECT_EQ(Nombre(*FLecteur), 3);
}

INSTANTIATE_TEST_SUITE_P(Causes, TransactionInterrompue,
                         ::testing::Values(TCasInterruption{"Interblocage", ETransactionInterrompue::TCause::Interblocage},
                                           TCasInterruption{"AttenteDeVerrouExpiree", ETransactionInterrompue::TCause::AttenteVerrou},
                                           TCasInterruption{"LiaisonPerdue", ETransactionInterrompue::TCause::LiaisonPerdue}),
                         kwetest::NomDuCas());

}   // namespace
