// The program's display name, the main window's caption and application title, and the background
// picture: the five caption forms as a table, then the caption made from the fixture bases.
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Titre.h"
#include "forms/U_FicheBDD.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// ---- Display names ----

struct CasNomApplication {
    const char* Nom;
    QString Executable;
    // Applications declared as running; they decide the name only when the executable is not
    // recognised.
    TAppli Applis;
    QString Attendu;
};
KWE_CAS_NOMME(CasNomApplication, Nom)

class NomApplicationTable : public ::testing::TestWithParam<CasNomApplication> {};

TEST_P(NomApplicationTable, DonneLeNomAffiche)
{
    // The running applications are shared state, so they are set for each row, even to an empty
    // set.
    DefinirApplisEnCours(GetParam().Applis);
    EXPECT_EQ(NomApplication(GetParam().Executable), GetParam().Attendu);
}

// The executable name comes first, without its folder and whatever its case: kwebanque.exe gives
// "KWEBanque" even while aPaie is running. An unknown name such as autre.exe falls back to the
// running set, where aCompta wins over aPaie. A set holding only aSecurite gives an empty name,
// although pymsecurite.exe has one.
INSTANTIATE_TEST_SUITE_P(
    Programmes, NomApplicationTable,
    ::testing::Values(
        CasNomApplication{"paie_en_majuscules_dans_un_chemin", QStringLiteral("C:\\Programmes\\PYMPAIE.EXE"), TAppli{},
                          QStringLiteral("Marvesse")},
        CasNomApplication{"paie_seule_en_cours", QStringLiteral("autre.exe"), TAppli{aPaie}, QStringLiteral("Marvesse")},
        CasNomApplication{"banque", QStringLiteral("kwebanque.exe"), TAppli{aPaie}, QStringLiteral("KWEBanque")},
        CasNomApplication{"editeur_d_etats", QStringLiteral("/opt/pymediteur.exe"), TAppli{},
                          QStringLiteral("Editeur d'états")},
        CasNomApplication{"securites", QStringLiteral("pymsecurite.exe"), TAppli{}, QStringLiteral("Securités")},
        CasNomApplication{"compta", QStringLiteral("pymcompta.exe"), TAppli{}, QStringLiteral("Dravel")},
        CasNomApplication{"compta_en_cours", QStringLiteral("autre.exe"), TAppli{aCompta, aPaie}, QStringLiteral("Dravel")},
        CasNomApplication{"immobilisations_en_cours", QStringLiteral("autre.exe"), TAppli{aImmo}, QStringLiteral("Dravel")},
        CasNomApplication{"inconnu", QStringLiteral("autre.exe"), TAppli{aSecurite}, QString()}),
    kwetest::NomDuCas());

TEST(NomApplicationAccesClient, DravelWebPourUnCollaborateurSinonLOffreWeb)
{
    // The same executable is "Dravel" in the table above; client access mode replaces that name,
    // and the collaborator flag then chooses between the two web names.
    DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D1"));
    EXPECT_EQ(NomApplication(QStringLiteral("pymcompta.exe")), KNomOffreWebEntreprise);
    DataModuleBDDCommun()->AccesCollabDalvis = true;
    EXPECT_EQ(NomApplication(QStringLiteral("pymcompta.exe")), QStringLiteral("Dravel Web"));
}

// ---- The five caption forms ----

struct CasTitreFenetre {
    const char* Nom;
    TEtatTitreApplication Etat;
    QString Attendu;
};
KWE_CAS_NOMME(CasTitreFenetre, Nom)

TEtatTitreApplication EtatTitreOuvert()
{
    // A complete open dossier with no base connected and no theme. Used as it is, it gives the
    // form for a closed accounting base, the one that spells out the currency ('F' gives "en
    // francs").
    TEtatTitreApplication e;
    e.Libelle = QStringLiteral("Dravel");
    e.DossierOuvert = true;
    e.Cabinet = QStringLiteral("01");
    e.Dossier = QStringLiteral("D1");
    e.Nom = QStringLiteral("M. DUPONT Jean");
    e.Debut = QStringLiteral("01/07/2023");
    e.Fin = QStringLiteral("30/06/2024");
    e.Monnaie = QLatin1Char('F');
    return e;
}

// Starts from the open dossier and applies one change, so a row shows only the fields that matter
// to its situation.
TEtatTitreApplication EtatTitreAvec(const std::function<void(TEtatTitreApplication&)>& Changer)
{
    TEtatTitreApplication e = EtatTitreOuvert();
    Changer(e);
    return e;
}

class TitreFenetreTable : public ::testing::TestWithParam<CasTitreFenetre> {};

// Several situations can hold at once, so the order in which they are tested is part of the
// expected result.
TEST_P(TitreFenetreTable, SuitLaPremiereSituationQuiSApplique)
{
    EXPECT_EQ(TitreFenetrePrincipale(GetParam().Etat), GetParam().Attendu);
}

// The rows follow the order of priority: no dossier, payroll year, accounting base closed, theme
// active, then the ordinary form. Moving one test ahead of another would change captions. For
// instance, with payroll tested after the closed accounting base, the open 2023 year would be
// shown as a financial period, since that row leaves the accounting base unconnected.
INSTANTIATE_TEST_SUITE_P(
    Situations, TitreFenetreTable,
    ::testing::Values(
        CasTitreFenetre{"aucun_dossier", EtatTitreAvec([](TEtatTitreApplication& e) { e.DossierOuvert = false; }),
                 QStringLiteral("Dravel - Aucun dossier ouvert")},
        CasTitreFenetre{"paie_millesime_cloture",
                 EtatTitreAvec([](TEtatTitreApplication& e) {
                     e.BasePaieCabinetConnectee = true;
                     e.MillesimePaie = 2024;
                     e.MillesimeCloture = true;
                     // The accounting base is connected too, which shows that the payroll form
                     // still wins.
                     e.BaseComptaCabinetConnectee = true;
                 }),
                 QStringLiteral("Dravel - 01 D1 M. DUPONT Jean - Millésime 2024 en Euros (millésime clôturé)")},
        CasTitreFenetre{"paie_millesime_ouvert",
                 EtatTitreAvec([](TEtatTitreApplication& e) {
                     e.BasePaieCabinetConnectee = true;
                     e.MillesimePaie = 2023;
                 }),
                 QStringLiteral("Dravel - 01 D1 M. DUPONT Jean - Millésime 2023 en Euros")},
        CasTitreFenetre{"base_compta_du_cabinet_fermee", EtatTitreOuvert(),
                 QStringLiteral("Dravel - 01 D1 M. DUPONT Jean - Exercice du 01/07/2023 au 30/06/2024 (dossier exprimé "
                                "en francs)")},
        CasTitreFenetre{"theme_sans_revision_finit_par_la_date_de_fin",
                 EtatTitreAvec([](TEtatTitreApplication& e) {
                     e.BaseComptaCabinetConnectee = true;
                     // The theme form drops the program name and uses two lines. DateRevision
                     // stays empty here, so the text must end at the closing date, with no empty
                     // parentheses.
                     e.ThemeActif = true;
                 }),
                 QStringLiteral("01 D1 - Dossier M. DUPONT Jean\r\n01/07/2023 - 30/06/2024")},
        CasTitreFenetre{"theme_avec_revision",
                 EtatTitreAvec([](TEtatTitreApplication& e) {
                     e.BaseComptaCabinetConnectee = true;
                     e.ThemeActif = true;
                     e.DateRevision = QStringLiteral("31/12/2023");
                 }),
                 QStringLiteral("01 D1 - Dossier M. DUPONT Jean\r\n01/07/2023 - 30/06/2024 (Révision au 31/12/2023)")},
        CasTitreFenetre{"autrement",
                 EtatTitreAvec([](TEtatTitreApplication& e) { e.BaseComptaCabinetConnectee = true; }),
                 QStringLiteral("Dravel - 01 D1 M. DUPONT Jean - Exercice du 01/07/2023 au 30/06/2024")}),
    kwetest::NomDuCas());

// ---- On the main window ----

class TitreFenetrePrincipaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Known starting texts let a test prove that nothing was written, here and in the display
        // name below.
        FFenetre.setWindowTitle(QStringLiteral("avant"));
        TFicheBDD::DefinirFenetrePrincipale(&FFenetre);
        QGuiApplication::setApplicationDisplayName(QStringLiteral("titre avant"));
    }
    // TearDown runs before the members are destroyed, so the registered pointer is cleared while
    // the window still exists.
    void TearDown() override { TFicheBDD::DefinirFenetrePrincipale(nullptr); }
    QWidget FFenetre;
};

TEST_F(TitreFenetrePrincipaleTest, SansDossierLeTitreLeDit)
{
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("pymcompta.exe"));
    MAJTitreApplication();
    EXPECT_EQ(FFenetre.windowTitle(), QStringLiteral("Dravel - Aucun dossier ouvert"));
    // The application title leaves out the program name, which only the window caption carries.
    EXPECT_EQ(TitreApplication(), QStringLiteral("Aucun dossier ouvert"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Aucun dossier ouvert"));
}

TEST_F(TitreFenetrePrincipaleTest, UnLibelleVideNeChangeRien)
{
    // This name gives an empty label. A dossier is opened all the same, to show that the empty
    // label alone stops the update.
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("inconnu.exe"));
    kwebases::TBasesCommunesOuvertes bases;
    kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
    MAJTitreApplication();
    EXPECT_EQ(FFenetre.windowTitle(), QStringLiteral("avant"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("titre avant"));
}

TEST_F(TitreFenetrePrincipaleTest, LeDossierOuvertEtSesBasesDecidentDuTitre)
{
    KWEProgramme::DeclarerNomExecutable(QStringLiteral("pymcompta.exe"));
    kwebases::TBasesCommunesOuvertes bases;
    DataModuleBDDCommun()->InitialiserCabinet(QStringLiteral("01"));
    // MAJTitreApplication is not called before the next check: opening the dossier must refresh
    // the caption by itself.
    DataModuleBDDCommun()->InitialiserDossier(QStringLiteral("D1"), true);
    // DB_C_COMPTA is open and no theme is active on this platform.
    EXPECT_EQ(FFenetre.windowTitle(), QStringLiteral("Dravel - 01 D1 M. DUPONT Jean - Exercice du 01/07/2023 au 30/06/2024"));
    EXPECT_EQ(TitreApplication(), QStringLiteral("01 D1 M. DUPONT Jean"));
    // Closing the firm's accounting base moves the caption to the form that states the currency.
    // Closing does not refresh the caption here, so the update is requested explicitly.
    bases.BaseComptaCabinet()->Close();
    MAJTitreApplication();
    EXPECT_EQ(FFenetre.windowTitle(), QStringLiteral("Dravel - 01 D1 M. DUPONT Jean - Exercice du 01/07/2023 au "
                                                     "30/06/2024 (dossier exprimé en euros)"));
    // The payroll bases of the firm and of the dossier's closed year 2024.
    kwebases::TDescriptionBase paie;
    // The year shown in the caption, 2024, matches the end of this base name.
    paie.Nom = QStringLiteral("D_PAIE2024");
    paie.Tables = {{QStringLiteral("PARAMETRE"), QStringLiteral("the closed-year flag"), QString(),
                    QStringLiteral("PAR_CLOTURE:B")}};
    // The single row has the flag set, which adds "(millésime clôturé)" to the caption.
    paie.Lignes = {{QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_CLOTURE"), true}}}};
    kwebases::TBaseConstruite paieDossier(paie, kwebases::TMoteurBase::SQLite, bases.Dossier());
    kwebases::TDescriptionBase paieCabinet = kwebases::DescriptionTemp();
    paieCabinet.Nom = QStringLiteral("C_PAIE");
    kwebases::TBaseConstruite paieCommun(paieCabinet, kwebases::TMoteurBase::SQLite, bases.Dossier());
    // The returned handles are kept in variables so that both payroll bases are still open when
    // the caption is computed.
    auto dbCPaie = paieCommun.Ouvrir();
    // Opened under the name DB_D_PAIE, which differs from the name of the base itself, D_PAIE2024.
    auto dbDPaie = paieDossier.Ouvrir(QStringLiteral("DB_D_PAIE"));
    MAJTitreApplication();
    // The accounting base is still closed from the step above, yet the payroll form appears,
    // because it ranks higher.
    EXPECT_EQ(FFenetre.windowTitle(),
              QStringLiteral("Dravel - 01 D1 M. DUPONT Jean - Millésime 2024 en Euros (millésime clôturé)"));
    // Closing the dossier must also refresh the caption without a separate call.
    DataModuleBDDCommun()->ReinitialiserDossier();
    EXPECT_EQ(FFenetre.windowTitle(), QStringLiteral("Dravel - Aucun dossier ouvert"));
}

// ---- Background picture ----

TEST_F(TitreFenetrePrincipaleTest, LImageDeFondEstChargeeEtUneImageIlisibleGardeLAncienne)
{
    // The label belongs to the window, which deletes it. It is not passed to ChargerImageFond, so
    // it has to be found from the window, and its object name must be set before the call.
    auto* image = new QLabel(&FFenetre);
    image->setObjectName(QStringLiteral("Image"));
    QTemporaryDir dossier;
    const QString fichier = QDir(dossier.path()).filePath(QStringLiteral("fond.png"));
    // The unusual 4 x 3 size identifies this picture in the later checks.
    QImage rouge(4, 3, QImage::Format_RGB32);
    rouge.fill(Qt::red);
    // Stops the test at once if the file cannot be written, since everything after it relies on
    // that picture.
    ASSERT_TRUE(rouge.save(fichier));
    ParametrageCommun().ImageFond = fichier;
    ChargerImageFond();
    EXPECT_EQ(image->pixmap().size(), QSize(4, 3));
    // The file exists and has a picture's extension, but its content cannot be decoded. This tests
    // a failed load rather than a missing file.
    kwetest::WriteFile(QDir(dossier.path()).filePath(QStringLiteral("abime.png")), "pas une image");
    ParametrageCommun().ImageFond = QDir(dossier.path()).filePath(QStringLiteral("abime.png"));
    ChargerImageFond();
    // The size is still 4 x 3, so the label was neither emptied nor replaced after the failed
    // load.
    EXPECT_EQ(image->pixmap().size(), QSize(4, 3));
    // An empty path also keeps the current picture; it does not clear the background.
    ParametrageCommun().ImageFond.clear();
    ChargerImageFond();
    EXPECT_EQ(image->pixmap().size(), QSize(4, 3));
}

}   // namespace
