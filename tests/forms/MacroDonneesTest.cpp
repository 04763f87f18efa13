// Macro playback on data windows: a component is looked up among the form's own controls, never
// inside a dialog parented to it, and SAISIR on a data-aware control or a data grid behaves like
// typing: the dataset goes into edit state and the field receives the value, so a later Post
// keeps it.
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "forms/U_EditMonnaie_DB.h"
#include "forms/U_Test.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrid.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A form whose child dialog, created first and hidden, has a button of the same name as the
// form's own OK button; and data-aware controls over one record of a memory table.
class TFormDonnees : public TFicheMacro {
public:
    TFormDonnees()
    {
        setObjectName(QStringLiteral("FormDonnees"));
        Dialogue = new QDialog(this);
        Dialogue->setObjectName(QStringLiteral("DialogueEnfant"));
        BtnOkEnfant = new QPushButton(QStringLiteral("OK enfant"), Dialogue);
        BtnOkEnfant->setObjectName(QStringLiteral("BtnOk"));
        QObject::connect(BtnOkEnfant, &QPushButton::clicked, [this] { ++ClicsEnfant; });

        Table.AddField(QStringLiteral("NOM"), ftString, 30);
        Table.AddField(QStringLiteral("MONTANT"), ftCurrency);
        Table.AddField(QStringLiteral("VILLE"), ftString, 30);
        Table.AddField(QStringLiteral("NOTE"), ftMemo);
        Table.AddField(QStringLiteral("CODE"), ftString, 10);
        Table.Open();
        for (const char* nom : {"Martin", "Petit"}) {
            Table.Append();
            Table.FieldByName(QStringLiteral("NOM"))->SetAsString(QString::fromLatin1(nom));
            Table.FieldByName(QStringLiteral("MONTANT"))->SetAsCurrency(Currency(100));
            Table.Post();
        }
        Table.First();
        Source.SetDataSet(&Table);

        auto* l = new QVBoxLayout(this);
        auto lier = [&](TFieldDataLinkOwner* lien, QWidget* w, const char* nom, const char* champ) {
            w->setObjectName(QString::fromLatin1(nom));
            lien->SetDataSource(&Source);
            lien->SetDataField(QString::fromLatin1(champ));
            l->addWidget(w);
        };
        EditNom = new TDBEdit;
        lier(EditNom, EditNom, "DBEditNom", "NOM");
        EditMontant = new TDBEditMonnaie;
        lier(EditMontant, EditMontant, "DBEditMontant", "MONTANT");
        ComboVille = new TDBComboBox;
        ComboVille->addItems({QStringLiteral("LYON"), QStringLiteral("PARIS")});
        lier(ComboVille, ComboVille, "DBComboVille", "VILLE");
        MemoNote = new TDBMemo;
        lier(MemoNote, MemoNote, "DBMemoNote", "NOTE");
        Grille = new TDBGrid;
        Grille->setObjectName(QStringLiteral("DBGridDonnees"));
        Grille->SetDataSource(&Source);
        l->addWidget(Grille);
        BtnOk = new QPushButton(QStringLiteral("OK"));
        BtnOk->setObjectName(QStringLiteral("BtnOk"));
        SetButtonModalResult(BtnOk, mrOk);
        l->addWidget(BtnOk);
    }

    TKWEMemTable Table;
    TDataSource Source;
    QDialog* Dialogue;
    QPushButton* BtnOkEnfant;
    int ClicsEnfant = 0;
    TDBEdit* EditNom;
    TDBEditMonnaie* EditMontant;
    TDBComboBox* ComboVille;
    TDBMemo* MemoNote;
    TDBGrid* Grille;
    QPushButton* BtnOk;
};

class MacroDonnees : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        qputenv("TMPDIR", FTemp.path().toLocal8Bit());
        KWELog::CreerFichierLog(FTemp.path(), QStringLiteral("erreurs_macro.rpt"));
    }
    void TearDown() override
    {
        KWEParametre::Initialiser({});
        ChargerMacros();
    }
    void Charger(const QStringList& lignes)
    {
        const QString chemin = FTemp.filePath(QStringLiteral("script.mac"));
        kwetest::WriteFile(chemin, lignes.join(QStringLiteral("\r\n")).toUtf8());
        ChargerMacros(chemin);
    }
    QTemporaryDir FTemp;
};

TEST_F(MacroDonnees, TheFormsOwnButtonIsClickedNotAChildDialogs)
{
    Charger({QStringLiteral("#FORMDONNEES"), QStringLiteral("TIMER 0"), QStringLiteral("BTNOK CLIQUER")});
    TFormDonnees f;
    kwetest::TScenarioX garde(QStringLiteral("macro-donnees"), {});   // never hang the run
    EXPECT_EQ(f.ShowModal(), mrOk);
    EXPECT_TRUE(garde.Reussi());
    EXPECT_EQ(f.ClicsEnfant, 0);
    // The dialog itself is a component of the form; its controls are its own.
    EXPECT_EQ(FindComponent(&f, QStringLiteral("DialogueEnfant")), f.Dialogue);
    EXPECT_EQ(FindComponent(&f, QStringLiteral("btnok")), f.BtnOk);
    EXPECT_EQ(FindComponent(f.Dialogue, QStringLiteral("btnok")), f.BtnOkEnfant);
}

// Each data-aware control takes the value as typed: the values survive the Post that follows.
TEST_F(MacroDonnees, SaisirOnDataAwareControlsWritesTheFields)
{
    Charger({QStringLiteral("#FORMDONNEES"), QStringLiteral("TIMER 0"), QStringLiteral("DBEDITNOM SAISIR Dupont"),
             QStringLiteral("DBEDITNOM SAISIR +Jean"), QStringLiteral("DBEDITMONTANT SAISIR 12,50"),
             QStringLiteral("DBCOMBOVILLE SAISIR Paris"), QStringLiteral("DBMEMONOTE SAISIR Payé en mars"),
             QStringLiteral("FIN")});
    TFormDonnees f;
    ASSERT_EQ(f.Table.State(), dsBrowse);
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::qWait(20);
    EXPECT_FALSE(EstMacroEnCours());
    EXPECT_EQ(f.Table.State(), dsEdit);
    f.Table.Post();
    f.Table.First();
    EXPECT_EQ(f.Table.FieldByName(QStringLiteral("NOM"))->AsString(), QStringLiteral("DUPONTJEAN"));
    EXPECT_EQ(f.Table.FieldByName(QStringLiteral("MONTANT"))->AsCurrency(), StrToCurr(QStringLiteral("12,5")));
    EXPECT_EQ(f.Table.FieldByName(QStringLiteral("VILLE"))->AsString(), QStringLiteral("PARIS"));
    EXPECT_EQ(f.Table.FieldByName(QStringLiteral("NOTE"))->AsString(), QStringLiteral("PAYÉ EN MARS"));
    EXPECT_EQ(f.EditNom->text(), QStringLiteral("DUPONTJEAN"));
    f.hide();
}

// The grid: the first word selects the column, the rest is the field's text; the record is in
// edit state and a move to the next row posts it.
TEST_F(MacroDonnees, SaisirOnADataGridSelectsTheColumnAndWritesItsField)
{
    Charger({QStringLiteral("#FORMDONNEES"), QStringLiteral("TIMER 0"), QStringLiteral("DBGRIDDONNEES FOCALISER"),
             QStringLiteral("DBGRIDDONNEES SAISIR 4 ab12"), QStringLiteral("DBGRIDDONNEES SAISIR 1 2500"),
             QStringLiteral("FIN")});
    TFormDonnees f;
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::qWait(20);
    EXPECT_FALSE(EstMacroEnCours());
    EXPECT_EQ(f.Grille->SelectedIndex(), 1);
    EXPECT_EQ(f.Table.State(), dsEdit);
    QTest::keyClick(f.Grille, Qt::Key_Down);   // leaving the row posts it
    EXPECT_EQ(f.Table.State(), dsBrowse);
    f.Table.First();
    EXPECT_EQ(f.Table.FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("AB12"));
    EXPECT_EQ(f.Table.FieldByName(QStringLiteral("MONTANT"))->AsCurrency(), Currency(2500));
    f.Table.Next();
    EXPECT_EQ(f.Table.FieldByName(QStringLiteral("MONTANT"))->AsCurrency(), Currency(100));   // untouched
    f.hide();
}

}  // namespace
