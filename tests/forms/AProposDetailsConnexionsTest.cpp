// The connected-users window over a common base on disk (a Jet base of the stand-in): the rows
// and the count of UTILISATEUR, base-update mode per base, title clicks and the buttons driven by
// real mouse and key events.
#include "forms/F_AProposDetailsConnexions.h"

#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/U_FicheBDD_Grille.h"
#include "data/jet/U_KWEBddJet.h"
#include "platform/jet/JetBase.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// Gives each test its own folder with a base file, a structure file and an open connection. The
// window isn't handed the connection: it has to reach the base through the KWEBdd layer, which is
// why SetUp opens it before any form is built.
class AProposDetailsConnexions : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitialiserKWEBdd();
        const QString fichier = FDossier.filePath("C_COMMUN.MDB");
        KWEBddJet::CreerFichierBase(fichier);
        {
            // Fills the file directly through the Jet layer. The block lets go of this access
            // before CreerConnexion opens the same file.
            auto b = TJetBase::Ouvrir(fichier);
            b->Executer("CREATE TABLE UTILISATEUR (UTI_CODE TEXT(50) NOT NULL, UTI_DATE_HEURE DATETIME, "
                        "UTI_APPLI TEXT(1), CONSTRAINT PrimaryKey PRIMARY KEY (UTI_CODE))");
            // Jet reads #03/05/2024# month first, so this is 5 March, shown as 05/03/2024. The
            // code is "poste@login", which the window splits into two columns, and the letter
            // gives the application: P shows as Marvesse, C as Dravel.
            b->Executer("INSERT INTO UTILISATEUR VALUES ('PC12@dupont', #03/05/2024 10:00:00#, 'P')");
            b->Executer("INSERT INTO UTILISATEUR VALUES ('PC07@martin', #03/04/2024 09:30:00#, 'C')");
            b->Executer("INSERT INTO UTILISATEUR VALUES ('SRV-TS@bernard', #03/05/2024 08:15:00#, 'P')");
        }
        // Describes the same columns, lengths and primary key as the CREATE TABLE above: change
        // both together.
        kwetest::WriteFile(FDossier.filePath("DB_C_COMMUN.STRUCT"),
                           "#STRUCTURE VERSION: 1\r\n"
                           "UTILISATEUR;UTI_CODE;VARCHAR;50;N;O;\r\n"
                           "UTILISATEUR;UTI_DATE_HEURE;DATETIME;8;N;N;\r\n"
                           "UTILISATEUR;UTI_APPLI;VARCHAR;1;O;N;\r\n"
                           "#INDEX\r\nUTILISATEUR;PrimaryKey;P;UTI_CODE;A;\r\n#TABLES\r\nUTILISATEUR\r\n");
        FBase = KWEBdd::CreerConnexion(fichier, "DB_C_COMMUN", true, QString(), FDossier.path(), "DB_C_COMMUN.STRUCT",
                                       QString());
    }
    // Closes the connection while the folder still exists; the QTemporaryDir removes it when the
    // fixture is destroyed.
    void TearDown() override { FBase.reset(); }

    // The rows shown, as "login|poste|date|application", read through the grid's dataset.
    static QStringList Lignes(TFormAProposDetailsConnexions& f)
    {
        // This is the grid's own dataset, so the rows come in the sort order in force, and the
        // loop moves the grid's current row. The last First() puts it back on the first row.
        TDataSet* ds = f.DBGridDetailsConnexions()->DataSource()->DataSet();
        QStringList lignes;
        for (ds->First(); !ds->Eof(); ds->Next())
            lignes << QStringList{ds->FieldByName("COLLABORATEUR")->AsString(), ds->FieldByName("POSTE")->AsString(),
                                  ds->FieldByName("DATE_HEURE")->AsString(), ds->FieldByName("APPLI")->AsString()}
                          .join('|');
        ds->First();
        return lignes;
    }
    // A failing ASSERT leaves this helper but not the test that called it, which goes on with its
    // own checks. The same holds for CliquerTitre.
    static void Afficher(TFormAProposDetailsConnexions& f)
    {
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    }
    // A real click on the title of a data column.
    static void CliquerTitre(TFormAProposDetailsConnexions& f, int colonne)
    {
        U_FicheBDD::TDBGrid* g = f.DBGridDetailsConnexions();
        // Cell columns count the indicator column, hence the offset, and row 0 is the title row.
        // The rectangle is empty when the cell isn't on view, where a click would make no sense.
        const QRect cellule = g->CellRect(colonne + g->IndicatorOffset(), 0);
        ASSERT_FALSE(cellule.isEmpty());
        QPoint local;
        // QTest delivers the event straight to the widget it is given, so the click needs the
        // child widget really under that point, and the point in that child's coordinates.
        QWidget* cible = g->WidgetEn(cellule.center(), local);
        ASSERT_NE(cible, nullptr);
        QTest::mouseClick(cible, Qt::LeftButton, {}, local);
    }
    // The caption carries the ">" of the sorted column; "(gras)" is added here so that one
    // comparison checks both the mark and the bold type.
    static QStringList Titres(TFormAProposDetailsConnexions& f)
    {
        QStringList t;
        const TDBGridColumns& c = f.DBGridDetailsConnexions()->Columns();
        for (int i = 0; i < c.Count(); ++i)
            t << c[i]->Title().Caption() + (c[i]->Title().Font().bold() ? "(gras)" : "");
        return t;
    }

    // Declared before FBase, so destroyed after it: the connection goes before the folder even
    // without TearDown.
    QTemporaryDir FDossier;
    std::unique_ptr<TKWEDataBase> FBase;
};

// Follows one window from opening to closing, so each step depends on the sort and the rows left
// by the one before.
TEST_F(AProposDetailsConnexions, ListeEtCompteLesUtilisateurs)
{
    TFormAProposDetailsConnexions f;
    Afficher(f);
    EXPECT_EQ(f.windowTitle(), "Détail connexions");
    EXPECT_FALSE(f.PanelHaut()->isVisible());
    // The window opens sorted by login: bernard, dupont, martin.
    EXPECT_EQ(Lignes(f), (QStringList{"bernard|SRV-TS|05/03/2024 - 08:15:00|Marvesse",
                                      "dupont|PC12|05/03/2024 - 10:00:00|Marvesse",
                                      "martin|PC07|04/03/2024 - 09:30:00|Dravel"}));
    EXPECT_EQ(f.StaticTextNbrUtilisateurs()->text(), "3");
    EXPECT_EQ(Titres(f), (QStringList{"Login Windows>(gras)", "Poste", "Date connexion", "Application"}));
    EXPECT_EQ(f.DBGridDetailsConnexions()->model()->rowCount(), 3);

    // "Date connexion" clicked twice: still the date order, one ">" on that title.
    CliquerTitre(f, 2);
    // The second click must neither reverse the order nor add a second ">": martin, of 4 March,
    // stays first and dupont, of 5 March at 10:00, stays last.
    CliquerTitre(f, 2);
    EXPECT_EQ(Titres(f), (QStringList{"Login Windows", "Poste", "Date connexion>(gras)", "Application"}));
    // What the grid shows of the first row, calculated columns included.
    const QAbstractItemModel* m = f.DBGridDetailsConnexions()->model();
    // Reads the model behind the display rather than the dataset fields that Lignes reads, so both
    // routes have to agree on this row.
    EXPECT_EQ(QStringList({m->index(0, 0).data().toString(), m->index(0, 2).data().toString(),
                           m->index(0, 3).data().toString()}),
              (QStringList{"martin", "04/03/2024 - 09:30:00", "Dravel"}));
    EXPECT_EQ(Lignes(f).value(0), "martin|PC07|04/03/2024 - 09:30:00|Dravel");
    EXPECT_EQ(Lignes(f).value(2), "dupont|PC12|05/03/2024 - 10:00:00|Marvesse");
    CliquerTitre(f, 1);
    EXPECT_EQ(Lignes(f).value(0).section('|', 0, 0), "martin") << "PC07 first";

    // Another user connects; "&Rafraichir" refreshes the list and the count. From the grid, Tab
    // moves to the button and Space presses it.
    KWEBdd::Executer("DB_C_COMMUN", "INSERT INTO UTILISATEUR VALUES ('PC01@alain', #03/06/2024 07:00:00#, 'C')");
    f.DBGridDetailsConnexions()->setFocus();
    // The key goes to the widget that really has the focus, which may be a child of the grid
    // rather than the grid itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.BitBtnRafraichir());
    QTest::keyClick(f.BitBtnRafraichir(), Qt::Key_Space);
    EXPECT_EQ(f.StaticTextNbrUtilisateurs()->text(), "4");
    // PC01 comes before PC07 in the Poste order of the last click; in date order this row, of 6
    // March, would come last.
    EXPECT_EQ(Lignes(f).value(0).section('|', 0, 0), "alain");

    QTest::mouseClick(f.BitBtnFermer(), Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.QueryUTILISATEUR().Active()) << "closing closes the query";
}

// One base to update, with the number of users expected in the list and the application names
// expected in LabelMaj3.
struct CasMajBase {
    const char* nom;
    QString base;
    int lignes;
    QString applications;
};
KWE_CAS_NOMME(CasMajBase, nom)

class MajBase : public AProposDetailsConnexions, public ::testing::WithParamInterface<CasMajBase> {};

// In this mode the list keeps the users whose program works on the named base. From the three rows
// of SetUp, C_PAIE2024 keeps the two P rows (dupont, bernard), C_COMPTA the one C row (martin),
// and C_COMMUN, shared by both, all three.
TEST_P(MajBase, UtilisateursDuProgrammeDeLaBase)
{
    const CasMajBase& c = GetParam();
    TFormAProposDetailsConnexions f;
    f.SetModeMajBase(true);
    f.SetNomBase(c.base);
    Afficher(f);
    EXPECT_TRUE(f.PanelHaut()->isVisible());
    EXPECT_EQ(f.LabelMaj1()->text(), QStringLiteral("Mise à jour de la base de données (%1) impossible !").arg(c.base));
    EXPECT_EQ(f.LabelMaj3()->text(), c.applications);
    EXPECT_EQ(Lignes(f).size(), c.lignes);
    EXPECT_EQ(f.StaticTextNbrUtilisateurs()->text(), QString::number(c.lignes));
    // Converted to QString to compare the text: two const char* would compare addresses. One
    // picture is enough, so the other cases save none.
    if (QString(c.nom) == "paie") {
        EXPECT_TRUE(f.grab().save(QDir(kwetest::OutputDir()).filePath("DetailConnexions.png")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bases, MajBase,
    ::testing::Values(CasMajBase{"paie", "C_PAIE2024", 2, "Marvesse - Liaison Excel"},
                      CasMajBase{"commun", "C_COMMUN", 3, "Dravel - Marvesse - Liaison Excel"},
                      CasMajBase{"compta", "C_COMPTA", 1, "Dravel - Liaison Excel"}),
    [](const auto& info) { return std::string(info.param.nom); });

}   // namespace
