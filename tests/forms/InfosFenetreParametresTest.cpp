// The settings of window classes in the table INFOS_FENETRE of a SQLite base: the statements that
// reach the file (read from SQLite's own statement trace), controls saved and restored, refusals.
#include "forms/U_KWEInfosFenetre.h"

#include "core/U_KWEException.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "data/noyau/U_KWEQuery.h"
#include "tests/fixtures/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <sqlite3.h>

// Windows whose class names key the settings.
struct TFormEssaiReglages : QWidget {
    QLineEdit* EditNom = new QLineEdit(this);
    QCheckBox* CheckBoxActif = new QCheckBox(this);
    QPlainTextEdit* MemoNote = new QPlainTextEdit(this);
    QComboBox* ComboBoxChoix = new QComboBox(this);
    TFormEssaiReglages()
    {
        EditNom->setObjectName("EditNom");
        CheckBoxActif->setObjectName("CheckBoxActif");
        MemoNote->setObjectName("MemoNote");
        ComboBoxChoix->setObjectName("ComboBoxChoix");
    }
};
struct TFormAutreFenetre : QWidget {};

namespace {

int Trace(unsigned, void* contexte, void*, void* x)
{
    const QString sql = QString::fromUtf8(static_cast<const char*>(x));
    if (!sql.startsWith("SELECT", Qt::CaseInsensitive))
        static_cast<QStringList*>(contexte)->append(sql);
    return 0;
}

class InfosFenetreParametres : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitialiserKWEBdd();
        FBase = KWEBdd::CreerConnexion(FDossier.filePath("FENETRES.DB"), "DB_FENETRES", true, QString(),
                                       FDossier.path(), "DB_FENETRES.STRUCT", QString());
        KWEBdd::Executer("DB_FENETRES", "CREATE TABLE INFOS_FENETRE (IF_CODE INTEGER PRIMARY KEY AUTOINCREMENT, "
                                        "IF_FENETRE VARCHAR(100), IF_INFO TEXT, IF_INFO_SUPP TEXT)");
        auto* moteur = dynamic_cast<TKWEMoteurSQLite*>(FBase->Moteur());
        ASSERT_NE(moteur, nullptr);
        // What reaches the file: SQLite's own trace of each statement run.
        sqlite3_trace_v2(moteur->Connexion(), SQLITE_TRACE_STMT, Trace, &FEcritures);
    }
    void TearDown() override
    {
        if (auto* moteur = dynamic_cast<TKWEMoteurSQLite*>(FBase->Moteur()))
            sqlite3_trace_v2(moteur->Connexion(), 0, nullptr, nullptr);
        FBase.reset();
    }
    QStringList Lignes(const QString& sql)
    {
        auto q = KWEBdd::CreerRequete("DB_FENETRES", sql);
        QStringList lignes;
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList c;
            for (int i = 0; i < q->FieldCount(); ++i)
                c << (q->Fields()[i]->IsNull() ? QString("<null>") : q->Fields()[i]->AsString());
            lignes << c.join('|');
        }
        return lignes;
    }

    QTemporaryDir FDossier;
    std::unique_ptr<TKWEDataBase> FBase;
    QStringList FEcritures;
};

TEST_F(InfosFenetreParametres, UneInsertionPuisUneMiseAJourPuisRien)
{
    TFormEssaiReglages f;
    KWEInfosFenetre::SauverValeurParam("DB_FENETRES", &f, "A", "1");
    KWEInfosFenetre::SauverValeurParam("DB_FENETRES", &f, "B", "2");
    ASSERT_EQ(FEcritures.size(), 2) << FEcritures.join('\n').toStdString();
    EXPECT_TRUE(FEcritures[0].startsWith("INSERT INTO INFOS_FENETRE")) << FEcritures[0].toStdString();
    EXPECT_TRUE(FEcritures[0].contains("'A=1'"));
    EXPECT_TRUE(FEcritures[1].startsWith("UPDATE INFOS_FENETRE SET IF_INFO = 'A=1;B=2'")) << FEcritures[1].toStdString();
    EXPECT_EQ(Lignes("SELECT IF_FENETRE, IF_INFO, IF_INFO_SUPP FROM INFOS_FENETRE"),
              QStringList{"TFormEssaiReglages|A=1;B=2|"});

    // The same values again: nothing is sent.
    KWEInfosFenetre::SauverValeurParam("DB_FENETRES", &f, "B", "2");
    KWEInfosFenetre::SauverValeurParam("DB_FENETRES", &f, "A", "1");
    EXPECT_EQ(FEcritures.size(), 2);

    QString valeur = "intact";
    EXPECT_TRUE(KWEInfosFenetre::RecupererValeurParam("DB_FENETRES", &f, "B", valeur));
    EXPECT_EQ(valeur, "2");
    EXPECT_FALSE(KWEInfosFenetre::RecupererValeurParam("DB_FENETRES", &f, "C", valeur));
    EXPECT_EQ(valeur, "2") << "left untouched";
    TFormAutreFenetre autre;
    EXPECT_FALSE(KWEInfosFenetre::RecupererValeurParam("DB_FENETRES", &autre, "A", valeur));
}

TEST_F(InfosFenetreParametres, ValeursEnLitterauxEtTexteSupplementaireGarde)
{
    TFormEssaiReglages f;
    KWEBdd::Executer("DB_FENETRES", "INSERT INTO INFOS_FENETRE (IF_FENETRE, IF_INFO, IF_INFO_SUPP) "
                                    "VALUES ('TFormEssaiReglages', NULL, 'libre')");
    // A quote, and a value that is also a column's name, stay texts.
    KWEInfosFenetre::SauverValeurParam("DB_FENETRES", &f, "Nom", "d'Artagnan");
    KWEInfosFenetre::SauverValeurParam("DB_FENETRES", &f, "Colonne", "IF_CODE");
    EXPECT_EQ(Lignes("SELECT IF_INFO, IF_INFO_SUPP FROM INFOS_FENETRE"),
              QStringList{"Nom=d'Artagnan;Colonne=IF_CODE|libre"});
    QString valeur;
    EXPECT_TRUE(KWEInfosFenetre::RecupererValeurParam("DB_FENETRES", &f, "Nom", valeur));
    EXPECT_EQ(valeur, "d'Artagnan");
}

TEST_F(InfosFenetreParametres, ControlesSauvesEtRestaures)
{
    {
        TFormEssaiReglages f;
        f.EditNom->setText("Dupont");
        f.CheckBoxActif->setChecked(true);
        f.MemoNote->setPlainText("note");
        KWEInfosFenetre::SauverValeursControles("DB_FENETRES", {f.EditNom, f.CheckBoxActif, f.MemoNote});
    }
    TFormEssaiReglages f;
    EXPECT_TRUE(KWEInfosFenetre::RestaurerValeursControles("DB_FENETRES", {f.EditNom, f.CheckBoxActif, f.MemoNote}));
    EXPECT_EQ(f.EditNom->text(), "Dupont");
    EXPECT_TRUE(f.CheckBoxActif->isChecked());
    EXPECT_EQ(f.MemoNote->toPlainText(), "note");
    EXPECT_TRUE(KWEInfosFenetre::RestaurerValeursControles("DB_FENETRES", {}));

    // A control without a stored value: false, and the control keeps its value.
    auto* sansValeur = new QLineEdit("avant", &f);
    sansValeur->setObjectName("EditSansValeur");
    EXPECT_FALSE(KWEInfosFenetre::RestaurerValeursControles("DB_FENETRES", {f.EditNom, sansValeur}));
    EXPECT_EQ(sansValeur->text(), "avant");

    try {
        KWEInfosFenetre::SauverValeurControle("DB_FENETRES", f.ComboBoxChoix);
        FAIL();
    } catch (const EKWEException& e) {
        EXPECT_EQ(e.Fonction(), "KWEInfosFenetre.ObtenirValeurControle()");
        EXPECT_EQ(e.Details(), "Type de controle QComboBox non géré");
    }
    try {
        KWEInfosFenetre::SauverValeurControle("DB_FENETRES", nullptr);
        FAIL();
    } catch (const EKWEException& e) {
        EXPECT_EQ(e.Details(), "Le contrôle donné n'est pas instancié");
    }
}

TEST_F(InfosFenetreParametres, BaseSansLaTable)
{
    auto sans = KWEBdd::CreerConnexion(FDossier.filePath("SANS.DB"), "DB_SANS", true, QString(), FDossier.path(),
                                       "DB_SANS.STRUCT", QString());
    TFormEssaiReglages f;
    try {
        KWEInfosFenetre::SauverValeurParam("DB_SANS", &f, "A", "1");
        FAIL();
    } catch (const EKWEException& e) {
        EXPECT_EQ(e.Fonction(), "KWEInfosFenetre.EcrireInfosFenetre()");
        EXPECT_EQ(e.Code(), 1);
        EXPECT_EQ(e.Details(), "La base \"DB_SANS\" ne possede pas de table \"INFOS_FENETRE\"");
    }
    // Reading simply runs the select, which fails as the database reports.
    QString valeur;
    EXPECT_THROW(KWEInfosFenetre::RecupererValeurParam("DB_SANS", &f, "A", valeur), std::exception);
    try {
        KWEInfosFenetre::RecupererValeurParam("DB_FENETRES", nullptr, "A", valeur);
        FAIL();
    } catch (const EKWEException& e) {
        EXPECT_EQ(e.Fonction(), "KWEInfosFenetre.LireInfosFenetre()");
        EXPECT_EQ(e.Details(), "La fenêtre donnée n'est pas instanciée");
    }
}

}   // namespace
