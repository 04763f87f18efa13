// The web entries selected in the review copied into the dossier (the data of
// BancIntegrationWeb.h): documents, "_MDB" keys, due dates, analytic lines, journals and
// accounts, review marks, net-account counters, and an entry that fails leaving nothing.
#include "accounting/web/U_IntegrationDonneesWeb.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_TourEcritureDossier.h"
#include "accounting/ecritures/U_TourEcritureDossier_Attente.h"
#include "platform/rtl/Exception.h"
#include "tests/accounting/RunTenantLeDossier.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "accounting/web/F_ProgressionRecupEcrWeb.h"
#include "clientservice/ged/F_IntErreurs.h"
#include "tests/accounting_closing/BancIntegrationWeb.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/GuetFenetre.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <QListWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace integrationweb {

using kweintegration::TBancIntegration;
using kweintegration::TModePortail;

using kweintegration::TFermeurErreurs;

TEST(IntegrationEcrituresWeb, LesEcrituresChoisiesCopieesAvecLeursDocuments)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancIntegration banc(serveur);
    TModePortail mode(banc.Portail());
    TFormProgressionRecupEcrWeb progression;
    TFermeurErreurs fermeur;
    TIntegrationEcrituresWeb integration({1, 2, 3, 4, 6, 7}, {2}, &progression, nullptr);
    integration.IntegrerEcritures();

    // Entry 7 is already taken and 5 not chosen: neither is counted.
    EXPECT_EQ(progression.MaxBarreEcritures(), 6);
    EXPECT_EQ(progression.PositionBarreEcritures(), 5);
    ASSERT_EQ(integration.EcrituresCopiees().keys(), (QList<int>{1, 2, 3})) << fermeur.Fenetres.value(0).join(QLatin1Char('\n')).toStdString();
    const int ecr1 = integration.EcrituresCopiees().value(1);

    // The basket document filed under the journal's node with its name; "GED;n" on both sides.
    ASSERT_EQ(banc.Portail().DocumentsGED().size(), 1U);
    const QString ged = QStringLiteral("GED;%1").arg(banc.Portail().DocumentsGED()[0].Id);
    EXPECT_NE(banc.Portail().Transferts()[0].find("\"IdArboged\":7"), std::string::npos);
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT ECR_CODE, JNL_CODE, ECR_GED, ECR_STATUT, ECR_REF, ECR_COL_SAI FROM ECRITURE ORDER BY ECR_CODE")),
              (QStringList{QStringLiteral("%1|HA|%2|5||JDUPONT").arg(ecr1).arg(ged),
                           QStringLiteral("%1|HA||5||JDUPONT").arg(integration.EcrituresCopiees().value(2)),
                           QStringLiteral("%1|OD||5||JDUPONT").arg(integration.EcrituresCopiees().value(3))}));
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT ECR_CODE, ECR_CODE_MDB, ECR_GED, ECR_STATUT, ECR_COL_SAI FROM ECRITURE ORDER BY ECR_CODE")),
              (QStringList{QStringLiteral("1|%1|%2|5|JDUPONT").arg(ecr1).arg(ged),
                           QStringLiteral("2|%1||5|JDUPONT").arg(integration.EcrituresCopiees().value(2)),
                           QStringLiteral("3|%1||5|JDUPONT").arg(integration.EcrituresCopiees().value(3)), QStringLiteral("4|0|PANIERE;9|0|"),
                           QStringLiteral("5|0||0|"), QStringLiteral("6|0|PANIERE;99999999999|0|"), QStringLiteral("7|70||0|")}));

    // Each web line knows its local line, which holds the web values (an empty unit as a blank).
    const QStringList web = banc.Copie().Lignes(QStringLiteral("SELECT LE_CODE_MDB, LE_UNITE, LE_DEB_ORG, LE_CRE_ORG FROM LIGNE_ECRITURE "
                                                               "WHERE ECR_CODE <= 3 ORDER BY LE_CODE"));
    const QStringList locales =
        banc.Locales(QStringLiteral("SELECT LE_CODE, LE_UNITE, LE_DEB_ORG, LE_CRE_ORG FROM LIGNE_ECRITURE ORDER BY LE_CODE"));
    ASSERT_EQ(web.size(), 7);
    ASSERT_EQ(locales.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(web[i].section(QLatin1Char('|'), 0, 0), locales[i].section(QLatin1Char('|'), 0, 0));
        EXPECT_EQ(web[i].section(QLatin1Char('|'), 2), locales[i].section(QLatin1Char('|'), 2));
    }
    EXPECT_EQ(locales[0].section(QLatin1Char('|'), 1, 1), QStringLiteral(" "));
    EXPECT_EQ(locales[1].section(QLatin1Char('|'), 1, 1), QStringLiteral("KG"));
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT ECR_CODE, LE_PIECE, CPT_CODE FROM LIGNE_ECRITURE WHERE LE_DEB_ORG = 100")),
              QStringList{QStringLiteral("%1|F1|60100000").arg(ecr1)});

    // The due date of the supplier line, and its key written back.
    const QStringList echeances = banc.Locales(QStringLiteral("SELECT ECH_CODE, LE_CODE, ECH_MONTANT FROM ECHEANCE"));
    ASSERT_EQ(echeances.size(), 1);
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT ECH_CODE_MDB FROM ECHEANCE")), QStringList{echeances[0].section(QLatin1Char('|'), 0, 0)});
    EXPECT_EQ(echeances[0].section(QLatin1Char('|'), 1), web[0].section(QLatin1Char('|'), 0, 0) + QStringLiteral("|120"));

    // The analytic line on the local line, its amounts exact, its section made with the web label.
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT LE_CODE, ANA_N1, ANA_DEB_ORG, ANA_DEB_PIV FROM ANALYTIQUE")),
              QStringList{web[1].section(QLatin1Char('|'), 0, 0) + QStringLiteral("|ATL|100,5|100,5")});
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT SEC_LIB FROM SECTION_ANA WHERE SEC_N1 = 'ATL'")), QStringList{QStringLiteral("Atelier web")});

    // The journal and the accounts copied once; an empty label stored as a blank.
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT JNL_CODE, JNL_TYPE, ARBOGED_ID FROM JOURNAL WHERE JNL_CODE IN ('HA', 'OD') ORDER BY JNL_CODE")),
              (QStringList{QStringLiteral("HA|P|7"), QStringLiteral("OD|A|7")}));
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT CPT_CODE, CPT_LIB FROM COMPTE WHERE CPT_CODE IN ('FDUPONT', '60100000', '60600000') ORDER BY CPT_CODE")),
              (QStringList{QStringLiteral("60100000| "), QStringLiteral("60600000|Fournitures"), QStringLiteral("FDUPONT|Dupont")}));
    // The review marks of the account reset by its first line (10/03/2023, before the end of the fiscal year).
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT BAL_REV, COL_CODE_REV, COL_CODE_SUP FROM BALANCE WHERE CPT_CODE = '60100000'")),
              QStringList{QStringLiteral("N||")});

    // The refused transfer and the basket number out of range: each entry alone fails.
    ASSERT_EQ(fermeur.Fenetres.size(), 1);
    EXPECT_EQ(fermeur.Fenetres[0],
              (QStringList{QStringLiteral("Erreur dans la récupération de l'écriture : (EcrCode = 4) Journal : \"HA\" du 4/2023 Message : "
                                          "Erreur lors du transfert du document dans la GED (DocID = 9)"),
                           QStringLiteral("Erreur dans la récupération de l'écriture : (EcrCode = 6) Journal : \"HA\" du 4/2023 Message : "
                                          "Erreur lors du transfert du document dans la GED (DocID = 99999999999)")}));
}

// With several net accounts managed, the supplier line in a "P" purchase journal loads its counter
// and the net lines count for it; the OD entry counts nothing; the web table follows the local one.
TEST(IntegrationEcrituresWeb, CompteursDesComptesHT)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancIntegration banc(serveur);
    banc.Local(QStringLiteral("UPDATE PARAMETRE SET PAR_GESTION_MULTI_HT = True"));
    TModePortail mode(banc.Portail());
    TFermeurErreurs fermeur;
    TIntegrationEcrituresWeb integration({1, 2, 3}, {1, 2}, nullptr, nullptr);
    integration.IntegrerEcritures();
    EXPECT_TRUE(fermeur.Fenetres.isEmpty()) << fermeur.Fenetres.value(0).join(QLatin1Char('\n')).toStdString();
    const QStringList attendu{QStringLiteral("FDUPONT|60100000|2|999999"), QStringLiteral("FDUPONT|60600000|1|999999")};
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT CPT_CODE, ACH_CPT_CODE, ACH_FREQUENCE, ACH_ORDRE FROM AUTRE_COMPTE_HT ORDER BY ACH_CPT_CODE")),
              attendu);
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT CPT_CODE, ACH_CPT_CODE, ACH_FREQUENCE, ACH_ORDRE FROM AUTRE_COMPTE_HT ORDER BY ACH_CPT_CODE")),
              attendu);

    // Nothing left to copy: the web table still follows the local one.
    banc.Local(QStringLiteral("DELETE FROM AUTRE_COMPTE_HT WHERE ACH_CPT_CODE = '60600000'"));
    TIntegrationEcrituresWeb(QList<int>{}, {}, nullptr, nullptr).IntegrerEcritures();
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT CPT_CODE, ACH_CPT_CODE FROM AUTRE_COMPTE_HT")),
              QStringList{QStringLiteral("FDUPONT|60100000")});
}

struct CasEchecEcriture {
    const char* Nom;
    kwebases::TMoteurBase Moteur;
};
KWE_CAS_NOMME(CasEchecEcriture, Nom)

class IntegrationEcrituresWebEchec : public ::testing::TestWithParam<CasEchecEcriture> {};

// A failure after the entry's rows were written (here the web copy refusing the "_MDB" update of
// the lines) leaves neither a local entry nor a taken web entry, on either engine of the dossier.
TEST_P(IntegrationEcrituresWebEchec, UneEcritureEnEchecNeLaisseRien)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancIntegration banc(serveur, GetParam().Moteur);
    TModePortail mode(banc.Portail());
    banc.Copie().Brut(QStringLiteral("ALTER TABLE LIGNE_ECRITURE DROP COLUMN LE_CODE_MDB"));
    TFermeurErreurs fermeur;
    TIntegrationEcrituresWeb integration({3}, {}, nullptr, nullptr);
    integration.IntegrerEcritures();
    ASSERT_EQ(fermeur.Fenetres.size(), 1);
    ASSERT_EQ(fermeur.Fenetres[0].size(), 1);
    EXPECT_TRUE(fermeur.Fenetres[0][0].startsWith(
        QStringLiteral("Erreur dans la récupération de l'écriture : (EcrCode = 3) Journal : \"OD\" du 3/2023 Message : ")))
        << fermeur.Fenetres[0][0].toStdString();
    EXPECT_TRUE(banc.Locales(QStringLiteral("SELECT ECR_CODE FROM ECRITURE")).isEmpty());
    EXPECT_TRUE(banc.Locales(QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE")).isEmpty());
    EXPECT_TRUE(banc.Locales(QStringLiteral("SELECT ECH_CODE FROM ECHEANCE")).isEmpty());
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT ECR_CODE_MDB, ECR_STATUT FROM ECRITURE WHERE ECR_CODE = 3")), QStringList{QStringLiteral("0|0")});
    // The journal and the accounts made sure of stay.
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT JNL_CODE FROM JOURNAL WHERE JNL_CODE = 'OD'")), QStringList{QStringLiteral("OD")});
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT CPT_CODE FROM COMPTE WHERE CPT_CODE = 'FDUPONT'")), QStringList{QStringLiteral("FDUPONT")});
}

INSTANTIATE_TEST_SUITE_P(Moteurs, IntegrationEcrituresWebEchec,
                         ::testing::Values(CasEchecEcriture{"dossier_jet", kwebases::TMoteurBase::Jet},
                                           CasEchecEcriture{"dossier_mariadb", kwebases::TMoteurBase::MariaDB}),
                         kwetest::NomDuCas());

struct CasIntegrationPendantUnRun {
    const char* Nom;
    // The writers' bound shorter than the run's hold: the integration gives up, in words.
    bool Abandonne;
};
KWE_CAS_NOMME(CasIntegrationPendantUnRun, Nom)

class IntegrationPendantUnRun : public ::testing::TestWithParam<CasIntegrationPendantUnRun> {
protected:
    IntegrationPendantUnRun() { InitialiserTourEcritureDossier(); }
    ~IntegrationPendantUnRun() override
    {
        TerminerTourEcritureDossier();
        DefinirAttenteMaxTourEcriture(FBorne);
    }
    const std::chrono::milliseconds FBorne = AttenteMaxTourEcriture();
};

// A run of this process holds the dossier file for two seconds (40 s and more in the field): the
// web entry's integration waits for it behind the waiting window and stores the entry, taken on
// the web side; with a bound of 300 ms it gives up before the run ends, says in words what it
// waited for, and nothing of the entry is written on either side.
TEST_P(IntegrationPendantUnRun, AttendDerriereLaFenetreOuAbandonneEnMots)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancIntegration banc(serveur);
    TModePortail mode(banc.Portail());
    TFermeurErreurs fermeur;
    kwetest::RepondeurBoites boites;
    if (GetParam().Abandonne)
        DefinirAttenteMaxTourEcriture(std::chrono::milliseconds(300));
    // Held until the integration has returned when it must give up first.
    kwecompta::TRunTenantLeDossier run(banc.Banc().BaseDossier().Fichier(), GetParam().Abandonne ? kwetest::KDelaiGenereuxMs : 2000);
    ASSERT_TRUE(run.Pret());
    ASSERT_TRUE(TTourEcritureDossier::Tenu());
    kwetest::TGuetFenetre guet(QStringLiteral("FormAttente"));
    QElapsedTimer t;
    t.start();
    QString erreur;
    try {
        TIntegrationEcrituresWeb integration({3}, {}, nullptr, nullptr);
        integration.IntegrerEcritures();
    } catch (const Exception& e) {
        erreur = e.Message();
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    const qint64 attente = t.elapsed();
    const bool runEnCours = run.Tient();
    guet.Arreter();
    run.Relacher();
    run.Attendre();
    EXPECT_FALSE(run.FErreur);
    QCoreApplication::processEvents();
    EXPECT_TRUE(guet.Vue());
    // Every word the integration gave: what it raised, its error list, its boxes.
    const QString dit = QStringList{erreur, fermeur.Lignes().join(QLatin1Char('|')), boites.Messages.join(QLatin1Char('|'))}.join(QLatin1Char('|'));
    if (GetParam().Abandonne) {
        EXPECT_TRUE(runEnCours) << "gave up while the run still held the file";
        // The writers' turn or the file's writer, waited for: either says it in words.
        EXPECT_TRUE(dit.contains(QStringLiteral("synchronisation")) && dit.contains(QStringLiteral("après 1 seconde"))
                    && (dit.contains(QStringLiteral("Rien n'a été enregistré")) || dit.contains(QStringLiteral("rien n'a été écrit"))))
            << dit.toStdString();
        EXPECT_FALSE(dit.contains(QStringLiteral("database is locked"))) << dit.toStdString();
        EXPECT_TRUE(banc.Locales(QStringLiteral("SELECT ECR_CODE FROM ECRITURE")).isEmpty());
        EXPECT_TRUE(banc.Locales(QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE")).isEmpty());
        EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT ECR_CODE_MDB, ECR_STATUT FROM ECRITURE WHERE ECR_CODE = 3")),
                  QStringList{QStringLiteral("0|0")});
    } else {
        EXPECT_TRUE(erreur.isEmpty() && fermeur.Fenetres.isEmpty() && boites.Messages.isEmpty()) << dit.toStdString();
        EXPECT_GE(attente, 1000);
        const QStringList locales = banc.Locales(QStringLiteral("SELECT ECR_CODE FROM ECRITURE"));
        ASSERT_EQ(locales.size(), 1);
        EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT ECR_CODE_MDB, ECR_STATUT FROM ECRITURE WHERE ECR_CODE = 3")),
                  QStringList{locales[0] + QStringLiteral("|5")});
        EXPECT_FALSE(banc.Locales(QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE")).isEmpty());
    }
    // No line without its entry.
    EXPECT_TRUE(banc.Locales(QStringLiteral("SELECT l.LE_CODE FROM LIGNE_ECRITURE l LEFT JOIN ECRITURE e ON l.ECR_CODE = "
                                            "e.ECR_CODE WHERE e.ECR_CODE IS NULL"))
                    .isEmpty());
    EXPECT_FALSE(TTourEcritureDossier::Tenu());
}

INSTANTIATE_TEST_SUITE_P(Ecrivains, IntegrationPendantUnRun,
                         ::testing::Values(CasIntegrationPendantUnRun{"Attend", false}, CasIntegrationPendantUnRun{"Abandonne", true}),
                         kwetest::NomDuCas());

TEST(IntegrationEcrituresWeb, LibelleDesSectionsWeb)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancIntegration banc(serveur);
    EXPECT_EQ(TIntegrationEcrituresWeb::LibelleSectionWeb(QStringLiteral("ATL"), QString(), QString()), QStringLiteral("Atelier web"));
    // A code that would change the statement is only a value.
    EXPECT_EQ(TIntegrationEcrituresWeb::LibelleSectionWeb(QStringLiteral("x' OR '1'='1"), QString(), QString()),
              QStringLiteral("Section créée automatiquement"));
    banc.Local(QStringLiteral("UPDATE PARAMETRE SET PAR_ANA_NON_HIERARCHIQUE = True"));
    EXPECT_EQ(TIntegrationEcrituresWeb::LibelleSectionWeb(QStringLiteral("ATL"), QString(), QString()), QStringLiteral("Atelier web"));
    EXPECT_EQ(TIntegrationEcrituresWeb::LibelleSectionWeb(QStringLiteral("ATL"), QStringLiteral("Z"), QString()),
              QStringLiteral("Section créée automatiquement"));
}


// Under a real X server with a window manager (QT_QPA_PLATFORM=xcb, Xvfb and openbox): the error
// list of a refused entry closed with Escape typed by xdotool.
TEST(IntegrationEcrituresWebX, LaListeDErreursFermeeAuClavier)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    KWE_EXIGER_MARIADB(serveur);
    TBancIntegration banc(serveur);
    TModePortail mode(banc.Portail());
    QStringList lignes;
    int capture = -1;
    kwetest::TScenarioX scenario(QStringLiteral("integration-web-erreurs"), {
        {QStringLiteral("the error list active, then Escape"),
         [] {
             auto* f = kwetest::ModaleActive<TFormIntErreurs>();
             return f && f->isActiveWindow();
         },
         [&] {
             auto* f = kwetest::ModaleActive<TFormIntErreurs>();
             for (int i = 0; i < f->ListBoxErreurs()->count(); ++i)
                 lignes << f->ListBoxErreurs()->item(i)->text();
             capture = kwetest::CaptureEcran(QStringLiteral("integration-web-erreurs.png"));
             kwetest::XDoTool({QStringLiteral("key"), QStringLiteral("Escape")});
         }},
    });
    TIntegrationEcrituresWeb integration({4}, {}, nullptr, nullptr);
    integration.IntegrerEcritures();
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_FALSE(integration.FormErreurs()->isVisible());
    EXPECT_EQ(capture, 0);
    EXPECT_EQ(lignes, QStringList{QStringLiteral("Erreur dans la récupération de l'écriture : (EcrCode = 4) Journal : \"HA\" du 4/2023 Message : "
                                                 "Erreur lors du transfert du document dans la GED (DocID = 9)")});
}

}   // namespace integrationweb
