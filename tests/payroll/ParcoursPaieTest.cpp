// The road of a payroll program, from an installation as the set-up delivers it and through what
// the program calls only: its start-up routines in order, the opening of the firm's commons, the
// opening of a dossier for payroll (which opens the payroll commons: the funds refresh, the
// payroll-parameter update and the public-holiday manager), the module's own operations, the
// dossier's closing and the commons' closing. No base is bound and no table opened by the test.
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Demarrage.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "clientservice/ged/F_IntErreurs.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "environments/U_EnvironnementKWE.h"
#include "schema/U_MAJBase.h"
#include "environments/U_OuvertureDossier.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "payroll/U_DemarragePaie.h"
#include "payroll/routines/U_GestJourFerie.h"
#include "payroll/routines/U_Paie.h"
#include "payroll/routines/U_GestionVariable.h"
#include "payroll/donnees/U_RaccordsPaie.h"
#include "platform/rtl/DateTime.h"
#include "schema/U_MAJBase_Outils.h"
#include "tests/fixtures/Installation.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/payroll/FermeurRapportsMaj.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

using kwepaie::LignePaie;

// The installation of a firm whose payroll base is at social version 90 with rubrique 100, and
// whose maker's base delivers version 91 (the label of rubrique 100) and rubrique 200; dossier D1
// has its 2024 pay year: establishment E1 closed from January to March, employment 7 of E1, the
// dossier's own holiday of 16 August.
kweinstallation::TDescriptionsInstallation DescriptionsParcoursPaie()
{
    kweinstallation::TDescriptionsInstallation d = kweinstallation::DescriptionsInstallation();
    d.PaieCommun.Lignes.push_back(LignePaie(QStringLiteral("VERSION_SOCIALE"), {{QStringLiteral("VER_NUM"), 90}}));
    d.PaieCommun.Lignes.push_back(LignePaie(QStringLiteral("RUBRIQUE"), {{QStringLiteral("RUB_CODE"), 100}}));
    d.PaieReference.Lignes.push_back(
        LignePaie(QStringLiteral("MAJ_PAIE"), {{QStringLiteral("MAJ_VERSION"), 91}, {QStringLiteral("MAJ_ORDRE"), 1},
                                               {QStringLiteral("MAJ_DOMAINE"), QStringLiteral("LIB")},
                                               {QStringLiteral("MAJ_COMMANDE"), QStringLiteral("AJOU")},
                                               {QStringLiteral("MAJ_CLE"), QStringLiteral("100")}, {QStringLiteral("MAJ_OPTIONS"), QString()},
                                               {QStringLiteral("MAJ_VALEUR"), QStringLiteral("Salaire")},
                                               {QStringLiteral("MAJ_LIB"), QStringLiteral("Maj")}}));
    d.PaieReference.Lignes.push_back(LignePaie(QStringLiteral("RUBRIQUE"), {{QStringLiteral("RUB_CODE"), 200},
                                                                            {QStringLiteral("RUB_LIB"), QStringLiteral("Rubrique 200")}}));
    return d;
}

TEST(ParcoursPaie, UnProgrammeDePaieOuvreLesCommunsEtUnDossierYTravaillePuisFerme)
{
    KWE_TEST_ISOLE();
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    const kweinstallation::TInstallation installation(racine.path(), DescriptionsParcoursPaie());
    kwebases::TDescriptionBase annee = kwepaie::DescriptionPaieDossierModule(2024);
    annee.Lignes = {kwepaie::LigneEtablissementPaie(QStringLiteral("E1"), {{QStringLiteral("ETA_AVANC"), QStringLiteral("FFF         ")}}),
                    kwepaie::LigneActivitePaie(7, QStringLiteral("E1")),
                    LignePaie(QStringLiteral("JOUR_FERIE"), {{QStringLiteral("JF_ANNEE"), 0}, {QStringLiteral("JF_MOIS"), 8},
                                                            {QStringLiteral("JF_JOUR"), 16},
                                                            {QStringLiteral("JF_LIBELLE"), QStringLiteral("Saint-Roch")},
                                                            {QStringLiteral("JF_ACTIF"), true}}),
                    LignePaie(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), 1}})};
    const QString fichierAnnee = installation.BaseDossier(installation.RepPaie(), ConcatenerCodeCabDos(QStringLiteral("01"), QStringLiteral("D1")), annee);

    // The program as the workstation starts it: its settings, its folder, its command line.
    installation.DemarrerProgramme(QStringLiteral("pympaie.exe"));
    kwetest::RepondeurBoites boites;

    // 1. The start-up routines, in a family program's order.
    InitialiserUtilsGestion();
    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    InitialiserPaie();

    // 2. The firm's commons for collaborator JMARTIN.
    DataModuleBDDCommun()->OuvrirCommunGeneral(QStringLiteral("01"), QStringLiteral("JMARTIN"), TAppli{aPaie}, nullptr);
    ASSERT_TRUE(DataModuleBDDCommun()->CommunValide());
    EXPECT_EQ(DataModuleBDDCommun()->EnregCabinet().CAB_RS, QStringLiteral("Cabinet Martin"));

    // 3. Dossier D1 for payroll, pay year 2024: the payroll commons open first, their update applied.
    kwepaie::FermeurRapportsMaj rapport;
    ModulesDonneesDossier().Paie->DefinirMillesime(2024);
    OuvrirDossierApplis(QStringLiteral("D1"), TAppli{aPaie}, false, false, true, false, false);
    ASSERT_TRUE(EstDossierOuvert()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    TDataModuleBDDPaie* paie = DataModuleBDDPaie();
    ASSERT_TRUE(paie->EstCommunOuvert());
    EXPECT_TRUE(paie->DatabaseD_PAIE()->Connected());
    // The parameter update: the firm's base at version 91 with the label of rubrique 100, reported.
    EXPECT_EQ(kwepaie::LireLignesPaie(QStringLiteral("DB_C_PAIE"), QStringLiteral("SELECT VER_NUM FROM VERSION_SOCIALE")), QStringList{"91"});
    EXPECT_EQ(kwepaie::LireLignesPaie(QStringLiteral("DB_C_PAIE"), QStringLiteral("SELECT LIB_CODE, LIB_LIB FROM LIBELLE")),
              QStringList{"100|Salaire"});
    EXPECT_EQ(rapport.Legendes, QStringList{QStringLiteral("Rapport de mise à jour du paramétrage de paie")});
    EXPECT_TRUE(rapport.Lignes.value(0).contains(QStringLiteral("  - Ajout du libellé: 100 Salaire.")))
        << rapport.Lignes.value(0).join(QLatin1Char('/')).toStdString();

    // 4. A period read: the establishment closed January to March works on April.
    EXPECT_EQ(paie->TrouverPeriodeEnCoursDossier(false), 4);
    EXPECT_EQ(PeriodeEnCoursEtablissement(QStringLiteral("E1")), 4);

    // 5. A variable written: a temporary rate of rubrique 200 for establishment E1 in May.
    TGestionVariable variables;
    ASSERT_TRUE(variables.MAJVariable(0, 200, 5, 2, QStringLiteral("E1"), QStringLiteral("T"), QString(), QStringLiteral("3"), false,
                                      QLatin1Char('A'), QString()));
    EXPECT_EQ(kwepaie::LireLignesPaie(QStringLiteral("DB_D_PAIE"),
                               QStringLiteral("SELECT ETA_CODE, ACT_CODE, VAR_PERIODE, VAR_TX_SAL, VAR_NAT FROM VARIABLE WHERE VAR_CODE = 200")),
              QStringList{"E1|0|5|3|T"});

    // 6. A holiday checked: the dossier's own, and an ordinary day.
    auto* feries = dynamic_cast<TGestJourFerie*>(GestJourFerie());
    ASSERT_NE(feries, nullptr);
    QString libelle;
    EXPECT_TRUE(feries->EstFerie(EncodeDate(2024, 8, 16), libelle, false));
    EXPECT_EQ(libelle, QStringLiteral("Saint-Roch"));
    EXPECT_FALSE(feries->EstFerie(EncodeDate(2024, 8, 14), libelle, false));
    // The fixed public holidays of the delivered reference, every year.
    for (const auto& [jour, mois, nom] : std::vector<std::tuple<int, int, const char*>>{
             {1, 1, "Jour de l'an"}, {1, 5, "Fête du travail"}, {8, 5, "Victoire 1945"}, {14, 7, "Fête nationale"},
             {15, 8, "Assomption"}, {1, 11, "Toussaint"}, {11, 11, "Armistice 1918"}, {25, 12, "Noël"}})
        for (int annee : {2024, 2031}) {
            libelle.clear();
            EXPECT_TRUE(feries->EstFerie(EncodeDate(annee, mois, jour), libelle, false)) << jour << "/" << mois << "/" << annee;
            EXPECT_EQ(libelle, QString::fromUtf8(nom));
        }

    // 7. The dossier's closing, then the commons' closing (the payroll commons with them).
    FermerDossierApplis(TAppli{aPaie}, false);
    EXPECT_FALSE(EstDossierOuvert());
    EXPECT_FALSE(paie->DatabaseD_PAIE()->Connected());
    DataModuleBDDCommun()->FermerCommun();
    EXPECT_FALSE(paie->EstCommunOuvert());
    EXPECT_EQ(GestJourFerie(), nullptr);
    EXPECT_FALSE(DataModuleBDDCommun()->DatabaseC_COMMUN()->Connected());
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QStringLiteral(" | ")).toStdString();
    // The error log holds the start's notes only: every base found its version script and its
    // data file, nothing failed.
    EXPECT_EQ(kweinstallation::TInstallation::EchecsJournal(), QStringList());
    // The dossier's own file, read as it lies on disk once the program let it go: the variable is there.
    sqlite3* fichier = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(fichierAnnee).constData(), &fichier, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(fichier, "SELECT VAR_NAT FROM VARIABLE WHERE VAR_CODE = 200 AND VAR_PERIODE = 5", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), QStringLiteral("T"));
    sqlite3_finalize(st);
    sqlite3_close(fichier);
}

}   // namespace
