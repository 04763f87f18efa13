// One work file, two programs: the second one to open it is told who holds it and shows it
// read-only, so the first one's validated entry survives; "Valider" never replaces a file that
// another program wrote since it was read, but keeps it and writes the entries beside it.
#include "tests/varentry/OutilsVarentry.h"

#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Currency.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"
#include "varentry/F_SaisieRapideVariablesAutonome.h"
#include "varentry/F_SaisieVariationAppliqueAutonome.h"
#include "varentry/U_VerrouFichierTravail.h"

#include "tests/fixtures/ScenarioX.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Waits (running the event loop) until the file exists; false after the delay.
bool AttendreFichierPartage(const QString& chemin, int delaiMs = kwetest::KDelaiGenereuxMs)
{
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(chemin)) {
        if (t.elapsed() > delaiMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// The first program: opens the work file of the folder KWE_TEST_SAISIE_DOSSIER, writes the file
// KWE_TEST_SAISIE_PRET once the window shows it, waits for KWE_TEST_SAISIE_SUITE, types 77 in the
// first employee's first amount and validates. Exit code 0 when the window closed on "Valider".
KWE_PROCESSUS_ENFANT(SaisiePartageePremiere)
{
    QTemporaryDir script;
    vetest::ChargerScript(script.path(), {});
    TFormSaisieVariationAppliqueAutonome variation;
    TFormSaisieRapideLibPiedBulletinAutonome libelle;
    TFormEditionSaisieRapideVariableAutonome edition;
    TFormSaisieRapideVariablesAutonome fenetre;
    fenetre.RepertoireFichiers = qEnvironmentVariable("KWE_TEST_SAISIE_DOSSIER");
    fenetre.DefinirFiches(&variation, &libelle, &edition);
    int etape = 0;
    kwetest::TScenarioX scenario(QStringLiteral("fichier-partage-enfant"), {kwetest::QuandVisible(QStringLiteral("the entry window"), fenetre, [&] {
        if (fenetre.LectureSeule()) {
            fenetre.close();
            return;
        }
        kwetest::WriteFile(qEnvironmentVariable("KWE_TEST_SAISIE_PRET"), "pret");
        if (!AttendreFichierPartage(qEnvironmentVariable("KWE_TEST_SAISIE_SUITE"))) {
            fenetre.close();
            return;
        }
        auto* grille = FindComponentAs<QTableView>(&fenetre, "DBGridVariables");
        auto* editeur = FindComponentAs<QLineEdit>(&fenetre, "EditMonnaieSaisi");
        grille->setFocus();
        QTest::keyClick(grille, Qt::Key_7);
        QTest::keyClick(editeur, Qt::Key_7);
        QTest::keyClick(editeur, Qt::Key_Return);
        etape = 1;
        FindComponentAs<QPushButton>(&fenetre, "BitBtnValider")->click();
    })});
    const int resultat = fenetre.ShowModal();
    return resultat == mrOk && etape == 1 ? 0 : 3;
}

class FichierPartageSaisieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossierPartage.isValid());
        qputenv("KWE_REGISTRE", QFile::encodeName(Chemin("registre")));
        FFenetre.RepertoireFichiers = Chemin("travail");
        FFenetre.DefinirFiches(&FVariation, &FLibelle, &FEdition);
        kwetest::WriteFile(Chemin("travail/variables.csv"), kwetest::ReadFile(vetest::Fixture("fenetre_entree.csv")));
        vetest::ChargerScript(FDossierPartage.path(), {});
    }
    void TearDown() override { qunsetenv("KWE_REGISTRE"); }
    QString Chemin(const QString& nom) const { return QDir(FDossierPartage.path()).filePath(nom); }
    static QString RapportePartage(QString message) { return message.remove(u'"'); }
    // The line of an employee in the written file.
    QString LignePartagee(const QString& fichier, const QString& code) const
    {
        for (const QString& l : AnsiToString(kwetest::ReadFile(fichier)).split(QStringLiteral("\r\n")))
            if (l.startsWith(u'#' + code + u';'))
                return l;
        return QString();
    }

    QTemporaryDir FDossierPartage;
    TFormSaisieVariationAppliqueAutonome FVariation;
    TFormSaisieRapideLibPiedBulletinAutonome FLibelle;
    TFormEditionSaisieRapideVariableAutonome FEdition;
    TFormSaisieRapideVariablesAutonome FFenetre;
};

TEST_F(FichierPartageSaisieTest, SecondProgrammePrevenuEnLectureSeuleEtSaisieDuPremierGardee)
{
    QProcess premier;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KWE_TEST_ENFANT"), QStringLiteral("SaisiePartageePremiere"));
    env.insert(QStringLiteral("KWE_TEST_SAISIE_DOSSIER"), Chemin("travail"));
    env.insert(QStringLiteral("KWE_TEST_SAISIE_PRET"), Chemin("pret"));
    env.insert(QStringLiteral("KWE_TEST_SAISIE_SUITE"), Chemin("suite"));
    env.insert(QStringLiteral("KWE_REGISTRE"), Chemin("registre-premier"));
    premier.setProcessEnvironment(env);
    premier.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    premier.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(premier.waitForStarted());
    ASSERT_TRUE(AttendreFichierPartage(Chemin("pret"))) << "the first program did not open the file";

    // The second program is told who holds the file, and shows it read-only.
    const QString fichier = Chemin("travail/variables.csv");
    FFenetre.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FFenetre));
    EXPECT_EQ(vetest::DernierMessage(), RapportePartage(TFormSaisieRapideVariablesAutonome::MessageFichierDetenu(
                                            fichier, TVerrouFichierTravail::IdentiteLocale())));
    EXPECT_TRUE(FFenetre.LectureSeule());
    EXPECT_TRUE(FFenetre.Caption().endsWith(QStringLiteral("[lecture seule]")));
    auto* valider = FindComponentAs<QPushButton>(&FFenetre, "BitBtnValider");
    EXPECT_FALSE(valider->isEnabled());
    // Its digits open no editor and change nothing.
    auto* grille = FindComponentAs<QTableView>(&FFenetre, "DBGridVariables");
    grille->setFocus();
    QTest::keyClick(grille, Qt::Key_5);
    EXPECT_FALSE(FindComponentAs<QLineEdit>(&FFenetre, "EditMonnaieSaisi")->isVisible());
    EXPECT_EQ(FFenetre.kbmMemTableSR().FieldByName("100_1")->AsCurrency(), Currency(2000));

    // The first program types 77 and validates.
    kwetest::WriteFile(Chemin("suite"), "suite");
    ASSERT_TRUE(premier.waitForFinished(kwetest::KDelaiGenereuxMs));
    EXPECT_EQ(premier.exitCode(), 0);
    EXPECT_EQ(LignePartagee(fichier, "000010"), QStringLiteral("#000010;Aubert;Paul;30/12/1899;#02;77;;6;;"));
    // It let the file go, and its user file with it.
    EXPECT_FALSE(QFile::exists(TVerrouFichierTravail::FichierUtilisateur(fichier)));

    // "Valider" in the second one writes nothing over it.
    valider->click();
    QTest::qWait(50);
    FFenetre.hide();
    EXPECT_EQ(LignePartagee(fichier, "000010"), QStringLiteral("#000010;Aubert;Paul;30/12/1899;#02;77;;6;;"));
}

// The lock is the framework's one: the work file itself is held (exclusive flock), and the user
// file beside it names who holds it; both go when the window lets the file go.
TEST_F(FichierPartageSaisieTest, FichierTenuPendantLaSaisieEtLibereALaFermeture)
{
    const QString fichier = Chemin("travail/variables.csv");
    FFenetre.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FFenetre));
    EXPECT_FALSE(FFenetre.LectureSeule());
    TVerrouFichierTravail autre;
    EXPECT_FALSE(autre.Prendre(fichier));
    EXPECT_EQ(autre.Detenteur(), TVerrouFichierTravail::IdentiteLocale());
    EXPECT_TRUE(QFile::exists(TVerrouFichierTravail::FichierUtilisateur(fichier)));
    FFenetre.hide();
    EXPECT_FALSE(QFile::exists(TVerrouFichierTravail::FichierUtilisateur(fichier)));
    EXPECT_TRUE(autre.Prendre(fichier));
}

// Another program (a spreadsheet, a copy of the program on a machine that does not see this
// one's locks) wrote the file after it was read: "Valider" keeps that file and writes the
// entries to a new file beside it, and says so.
TEST_F(FichierPartageSaisieTest, FichierModifieSurLeDisqueGardeEtSaisiesEcritesAcote)
{
    const QString fichier = Chemin("travail/variables.csv");
    const QByteArray autreVersion = kwetest::ReadFile(fichier).replace(";1000;", ";1111;");
    QString message;
    kwetest::TScenarioX scenario(QStringLiteral("fichier-modifie"), {kwetest::QuandVisible(QStringLiteral("the entry window"), FFenetre, [&] {
        kwetest::WriteFile(fichier, autreVersion);
        auto* grille = FindComponentAs<QTableView>(&FFenetre, "DBGridVariables");
        auto* editeur = FindComponentAs<QLineEdit>(&FFenetre, "EditMonnaieSaisi");
        grille->setFocus();
        QTest::keyClick(grille, Qt::Key_4);
        QTest::keyClick(editeur, Qt::Key_2);
        QTest::keyClick(editeur, Qt::Key_Return);
        FindComponentAs<QPushButton>(&FFenetre, "BitBtnValider")->click();
        message = vetest::DernierMessage();
    })});
    EXPECT_EQ(FFenetre.ShowModal(), mrOk);
    EXPECT_TRUE(scenario.Reussi());
    // The other program's file is as it wrote it.
    EXPECT_EQ(kwetest::ReadFile(fichier), autreVersion);
    // The entries are in the one new file of the folder.
    const QStringList csv = QDir(Chemin("travail")).entryList({"*.csv"}, QDir::Files, QDir::Name);
    ASSERT_EQ(csv.size(), 2) << csv.join(u' ').toStdString();
    const QString copie = Chemin("travail/" + (csv[0] == "variables.csv" ? csv[1] : csv[0]));
    EXPECT_TRUE(QFileInfo(copie).fileName().startsWith(QStringLiteral("variables (saisie du ")));
    EXPECT_EQ(FFenetre.FichierTravail, copie);
    EXPECT_EQ(message, RapportePartage(TFichierTravail::MessageFichierModifie(fichier, copie)));
    EXPECT_EQ(LignePartagee(copie, "000010"), QStringLiteral("#000010;Aubert;Paul;30/12/1899;#02;42;;6;;"));
    EXPECT_EQ(LignePartagee(copie, "000030"), QStringLiteral("#000030;Bernard;Anne;01/02/2020;#01;1000;1234,5678;5;Ligne un£¤Ligne deux;"));
}

// Minimising the window and bringing it back is no new opening: the entries stay, the file is
// not read again and stays held.
TEST_F(FichierPartageSaisieTest, ReduireEtRestaurerGardeLesSaisies)
{
    const QString fichier = Chemin("travail/variables.csv");
    FFenetre.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FFenetre));
    auto* grille = FindComponentAs<QTableView>(&FFenetre, "DBGridVariables");
    auto* editeur = FindComponentAs<QLineEdit>(&FFenetre, "EditMonnaieSaisi");
    grille->setFocus();
    QTest::keyClick(grille, Qt::Key_4);
    QTest::keyClick(editeur, Qt::Key_Return);
    ASSERT_EQ(FFenetre.kbmMemTableSR().FieldByName("100_1")->AsCurrency(), Currency(4));
    FFenetre.setWindowState(Qt::WindowMinimized);
    QTest::qWait(50);
    FFenetre.setWindowState(Qt::WindowNoState);
    QTest::qWait(50);
    EXPECT_EQ(FFenetre.kbmMemTableSR().FieldByName("100_1")->AsCurrency(), Currency(4));
    TVerrouFichierTravail autre;
    EXPECT_FALSE(autre.Prendre(fichier));
    FFenetre.hide();
}

}   // namespace
