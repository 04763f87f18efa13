// The framework's data-bound windows over a table dataset of a real SQLite file, read in part:
// the data grid scrolled to its last row by the keyboard and edited there, and the record chooser
// driven by typing, which puts the caller's table on the chosen row.
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/F_ChoixEnreg.h"
#include "forms/U_UtilsDivers_Bdd.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DBGrid.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class TableFenetre : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        qputenv("KWE_REGISTRE", FTemp.path().toLocal8Bit());
        TKWEEtatDAL::Instance().Demarrer();
        kwetest::WriteFile(QDir(FTemp.path()).filePath(QStringLiteral("DB_FEN.STRUCT")),
                           "#STRUCTURE VERSION: 1\r\n"
                           "CLIENT;CODE;VARCHAR;10;N;O;\r\n"
                           "CLIENT;NOM;VARCHAR;40;O;N;\r\n"
                           "CLIENT;VILLE;VARCHAR;30;O;N;\r\n"
                           "#INDEX\r\n"
                           "CLIENT;PrimaryKey;P;CODE;A;\r\n"
                           "#TABLES\r\nCLIENT\r\n");
        const QString fichier = QDir(FTemp.path()).filePath(QStringLiteral("FEN.DB"));
        {
            auto creation = KWEBdd::CreerConnexion(fichier, QStringLiteral("DB_CREATION"), true, QString(), FTemp.path(),
                                                   QStringLiteral("DB_FEN.STRUCT"), QString());
            KWEBdd::CreerRequete(creation.get(),
                                 QStringLiteral("CREATE TABLE CLIENT (CODE TEXT(10) NOT NULL, NOM TEXT(40), VILLE TEXT(30), "
                                                "CONSTRAINT PrimaryKey PRIMARY KEY (CODE))"),
                                 false)
                ->ExecSQL();
            creation->DebutBlocTransactionnel(false);
            for (int i = 1; i <= 120; ++i)
                KWEBdd::CreerRequete(creation.get(),
                                     QStringLiteral("INSERT INTO CLIENT VALUES ('C%1', 'Client %2', 'Ville %2')")
                                         .arg(i, 3, 10, QLatin1Char('0'))
                                         .arg(i),
                                     false)
                    ->ExecSQL();
            KWEBdd::CreerRequete(creation.get(), QStringLiteral("INSERT INTO CLIENT VALUES ('SG', 'Société Générale', 'Paris')"),
                                 false)
                ->ExecSQL();
            creation->FinBlocTransactionnel();
        }
        FBase = KWEBdd::CreerConnexion(fichier, QStringLiteral("DB_FEN"), true, QString(), FTemp.path(),
                                       QStringLiteral("DB_FEN.STRUCT"), QString());
        FTable = CreerTable(QStringLiteral("DB_FEN"), QStringLiteral("CLIENT"), QStringLiteral("PrimaryKey"), mcPartiel);
        FSource.SetDataSet(FTable.get());
    }
    void TearDown() override
    {
        FSource.SetDataSet(nullptr);
        FTable.reset();
        FBase.reset();
        TKWEEtatDAL::Instance().Arreter();
        qunsetenv("KWE_REGISTRE");
    }
    QString Lire(const QString& Code, const QString& Champ)
    {
        return KWEBdd::RecupererValeurChampStr(FBase.get(), QStringLiteral("CLIENT"), QStringLiteral("CODE"), Code, Champ);
    }

    QTemporaryDir FTemp;
    std::unique_ptr<TKWEDataBase> FBase;
    std::unique_ptr<TKWETable> FTable;
    TDataSource FSource;
};

TEST_F(TableFenetre, GrilleAuClavierJusquALaDerniereLigneEtSaisie)
{
    QWidget fenetre;
    auto* grille = new TDBGrid(&fenetre);
    grille->setObjectName(QStringLiteral("DBGridClients"));
    grille->SetDataSource(&FSource);
    for (const char* nom : {"CODE", "NOM", "VILLE"}) {
        TColumn* c = grille->Columns().Add();
        c->SetFieldName(QString::fromLatin1(nom));
        c->SetWidth(120);
    }
    fenetre.resize(420, 240);
    grille->setGeometry(0, 0, 420, 240);
    fenetre.show();
    fenetre.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
    grille->setFocus();
    // The rows shown first come with their columns read in part completed.
    EXPECT_EQ(grille->model()->data(grille->model()->index(0, 1)).toString(), QStringLiteral("Client 1"));
    QTest::keyClick(grille, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(FTable->RecNo(), 121);
    const int derniere = grille->model()->rowCount() - 1;
    EXPECT_EQ(grille->model()->data(grille->model()->index(derniere, 2)).toString(), QStringLiteral("Paris"));
    EXPECT_EQ(grille->model()->data(grille->model()->index(derniere - 1, 1)).toString(), QStringLiteral("Client 120"));
    // Typing in the last row's town and leaving the row writes it to the file.
    grille->SetSelectedIndex(2);
    QTest::keyClick(grille, 'L');
    ASSERT_TRUE(grille->EditorMode());
    QTest::keyClicks(QApplication::focusWidget(), "yon");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(FTable->State(), dsBrowse);
    EXPECT_EQ(Lire(QStringLiteral("SG"), QStringLiteral("VILLE")), QStringLiteral("Lyon"));
    EXPECT_EQ(Lire(QStringLiteral("SG"), QStringLiteral("NOM")), QStringLiteral("Société Générale"));
    fenetre.grab().save(QDir(kwetest::OutputDir()).filePath(QStringLiteral("TableFenetre_Grille.png")));
}

TEST_F(TableFenetre, ChoixDEnregistrementReplaceLaTable)
{
    TChoixEnreg choix;
    choix.DataSource = &FSource;
    choix.ChampRech = QStringLiteral("CODE");
    kwetest::TScenarioX scenario(QStringLiteral("choix-sg"), {kwetest::QuandModale<TFormChoixEnreg>(QStringLiteral("the chooser"), [](TFormChoixEnreg& f) {
                                     f.activateWindow();
                                     EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
                                     f.EditIdent()->selectAll();
                                     QTest::keyClicks(f.EditIdent(), "SG");
                                     EXPECT_EQ(f.KbmMemTable().FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("Société Générale"));
                                     QTest::mouseClick(f.BitBtnOK(), Qt::LeftButton);
                                 })});
    EXPECT_TRUE(choix.Executer());
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_EQ(FTable->FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("SG"));
    EXPECT_EQ(FTable->FieldByName(QStringLiteral("VILLE"))->AsString(), QStringLiteral("Paris"));
}

}   // namespace
