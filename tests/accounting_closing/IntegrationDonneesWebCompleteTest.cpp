// Whole web integrations confirmed by the user, on the dossier (Jet stand-in) and its online copy
// (private MariaDB) of BancIntegrationComplete.h: every step from the question to the third-party
// report, then the dossier and the web journal as the run leaves them; and the bank-lines-only
// mode with its one statement.
#include "accounting/web/F_ControlRecupWeb.h"
#include "accounting/web/F_ProgressionRecupEcrWeb.h"
#include "accounting/web/F_RecupEcrWeb.h"
#include "accounting/web/U_IntegrationDonneesWeb.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "tests/accounting_closing/BancIntegrationComplete.h"
#include "tests/accounting_closing/ServiceOptionsNorvik.h"
#include "tests/fixtures/TestSupport.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace integrationcomplete {

using kweintegrationcomplete::TBancIntegrationComplete;
using kweintegrationcomplete::TFermeListes;

// What the review window held when "&Intégrer" was pressed in it.
struct TRevueVue {
    bool Vue = false;
    QList<int> Ecritures, Suppressions;
    QStringList Comptes;
    bool Relances = false;
};

// Presses "&Intégrer" in the review window once it is on the screen, adds SE_CODE 99 to the web
// journal once the progress window has reached the reconciliation statements, after the journal
// step read its rows, and closes the web/local control's window if it comes.
class TUtilisateur {
public:
    // AvantIntegrer: what the user changes in the review window first.
    explicit TUtilisateur(TBancIntegrationComplete& Banc, std::function<void(TFormRecupEcrWeb&)> AvantIntegrer = {})
    {
        FMinuterie.setInterval(20);
        QObject::connect(&FMinuterie, &QTimer::timeout, [this, AvantIntegrer = std::move(AvantIntegrer)] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* revue = qobject_cast<TFormRecupEcrWeb*>(w); revue && revue->isVisible() && !Revue.Vue) {
                    Revue.Vue = true;
                    if (AvantIntegrer)
                        AvantIntegrer(*revue);
                    Revue.Ecritures = revue->FListeEcr;
                    Revue.Suppressions = revue->FListeSupEcrCoche;
                    Revue.Comptes = revue->FListeRef;
                    Revue.Relances = revue->RecupTextRelance();
                    QTest::mouseClick(revue->BitBtnIntegrer, Qt::LeftButton);
                }
                if (auto* controle = qobject_cast<TFormControlRecupWeb*>(w); controle && controle->isVisible()) {
                    ControleMontre = true;
                    controle->close();
                }
                // A step that failed leaves the progress window up, for the user to close.
                if (auto* progression = qobject_cast<TFormProgressionRecupEcrWeb*>(w); progression && progression->isVisible()) {
                    if (!FProgressionDepuis.isValid())
                        FProgressionDepuis.start();
                    else if (FProgressionDepuis.elapsed() > 20000) {
                        ProgressionFermee = true;
                        progression->close();
                    }
                }
            }
        });
        FMinuterie.start();
        // The progress window repaints itself at each step it reaches, while its handler runs.
        FFiltre.SurEvenement = [this, &Banc](QObject* Objet, QEvent* Evenement) {
            auto* progression = qobject_cast<TFormProgressionRecupEcrWeb*>(Objet);
            if (AjoutPendant || Evenement->type() != QEvent::Paint || !progression || !progression->isVisible()
                || progression->IntituleRapp() != QStringLiteral("Récupération des relevés de rapprochement bancaire..."))
                return;
            AjoutPendant = true;
            Banc.Copie().Brut(QStringLiteral("INSERT INTO SYNCHRO_ENREG (SE_CODE, SE_FONC_CODE, SE_BASE, SE_COMMENTAIRE, SE_REQUETE) "
                                             "VALUES (99, 'CLET', 'DB_D_COMPTA', '', '')"));
        };
        qApp->installEventFilter(&FFiltre);
    }
    TRevueVue Revue;
    bool AjoutPendant = false;
    // The web/local control shows its window only on a difference.
    bool ControleMontre = false;
    bool ProgressionFermee = false;

private:
    class TFiltre : public QObject {
    public:
        bool eventFilter(QObject* Objet, QEvent* Evenement) override
        {
            if (SurEvenement)
                SurEvenement(Objet, Evenement);
            return false;
        }
        std::function<void(QObject*, QEvent*)> SurEvenement;
    };
    QTimer FMinuterie;
    QElapsedTimer FProgressionDepuis;
    TFiltre FFiltre;
};

QString Ligne(const QStringList& Lignes) { return Lignes.join(QLatin1Char(';')); }

TEST(IntegrationDonneesWebComplete, UneIntegrationConfirmeeVaDeLaQuestionAuCompteRenduDesTiers)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancIntegrationComplete banc(serveur);
    // Entry 101 as published, and a web user who adds a row to the journal while the journal step
    // deletes that entry online, between its reading of the rows and its deletion of those dealt
    // with.
    banc.Copie().Brut(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_ANNEE, ECR_MOIS, JNL_CODE, ECR_CODE_MDB) VALUES (41, 2024, 3, 'AC', 101)"));
    banc.Copie().Brut(QStringLiteral("CREATE TRIGGER AJOUT_PENDANT AFTER DELETE ON ECRITURE FOR EACH ROW INSERT INTO SYNCHRO_ENREG (SE_CODE, "
                                     "SE_FONC_CODE, SE_BASE, SE_COMMENTAIRE, SE_REQUETE) VALUES (98, 'CLET', 'DB_D_COMPTA', '', '')"));
    // In client web-access mode: documents would go through the portal, not the firm's GED.
    // The dossier's options from the client service, read before the portal's client-access mode.
    kwecompta::TServiceOptionsNorvik options({QStringLiteral("_OPTION_BRIVOLA")});
    kweintegration::TModePortail portail(banc.Integration().Portail());
    kwecompta::TRepondeurSuite repondeur({QStringLiteral("Oui"), QStringLiteral("Oui")});
    TFermeListes listes;
    TUtilisateur utilisateur(banc);
    TIntegrationDonneesWeb integration;
    bool resultat = false;
    EXPECT_NO_THROW(resultat = integration.Executer()) << repondeur.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(resultat) << repondeur.Messages.join(QLatin1Char('|')).toStdString();

    // The question, then the review's own confirmation.
    ASSERT_EQ(repondeur.Messages.size(), 2) << repondeur.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(repondeur.Messages.at(0).endsWith(QStringLiteral(" : \r\nVoulez-vous intégrer les données Norvik maintenant ?")));
    EXPECT_TRUE(repondeur.Messages.at(1).startsWith(QStringLiteral("Cette opération va : ")));
    EXPECT_TRUE(utilisateur.Revue.Vue);
    EXPECT_EQ(utilisateur.Revue.Ecritures, (QList<int>{1, 2, 3}));
    EXPECT_EQ(utilisateur.Revue.Suppressions, QList<int>{101});
    EXPECT_EQ(utilisateur.Revue.Comptes, QStringList{QStringLiteral("C\u00A7401000")});
    EXPECT_TRUE(utilisateur.Revue.Relances);
    EXPECT_TRUE(utilisateur.AjoutPendant);
    EXPECT_FALSE(utilisateur.ControleMontre);
    EXPECT_FALSE(utilisateur.ProgressionFermee);
    // The replay's row on the firm's base was refused before the question, and listed at the end.
    ASSERT_EQ(integration.OperationsRefusees().size(), 1) << integration.OperationsRefusees().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(integration.OperationsRefusees().at(0).startsWith(QStringLiteral("Opération 6 (CSAI) non exécutée : base \"DB_C_COMMUN\"")))
        << integration.OperationsRefusees().at(0).toStdString();

    // The entries and their lines, each web entry pointing at its local one.
    const QStringList copiees = banc.Web(QStringLiteral("SELECT ECR_CODE, ECR_CODE_MDB FROM ECRITURE WHERE ECR_CODE IN (1, 2, 3) ORDER BY ECR_CODE"));
    ASSERT_EQ(copiees.size(), 3);
    for (const QString& c : copiees)
        EXPECT_GT(c.section(QLatin1Char('|'), 1).toInt(), 0) << c.toStdString();
    EXPECT_EQ(Ligne(banc.Locales(QStringLiteral("SELECT JNL_CODE, CPT_CODE, LE_DEB_PIV, LE_CRE_PIV FROM ECRITURE INNER JOIN LIGNE_ECRITURE ON "
                                                "ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE WHERE ECRITURE.ECR_CODE NOT IN (101, 102) "
                                                "ORDER BY ECRITURE.ECR_CODE, LE_ORDRE"))),
              QStringLiteral("HA|FDUPONT|0|120;HA|60100000|100|0;HA|60600000|20|0;HA|FDUPONT|0|50;HA|60100000|50|0;"
                             "OD|FDUPONT|0|30;OD|60100000|30|0"));
    // Entry 101 deleted on the web is gone, its lines archived.
    EXPECT_TRUE(banc.Locales(QStringLiteral("SELECT ECR_CODE FROM ECRITURE WHERE ECR_CODE = 101")).isEmpty());
    EXPECT_TRUE(banc.Locales(QStringLiteral("SELECT LE_CODE FROM LIGNE_ECRITURE WHERE ECR_CODE = 101")).isEmpty());
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT COUNT(*) FROM ECRITURE_SUPPRIMEE WHERE ECR_CODE = 101")), QStringList{QStringLiteral("2")});
    // The replayed and the taken account changes, the reminder text.
    EXPECT_EQ(Ligne(banc.Locales(QStringLiteral("SELECT CPT_CODE, CPT_LIB FROM COMPTE WHERE CPT_CODE IN (\"401000\", \"512000\") ORDER BY CPT_CODE"))),
              QStringLiteral("401000|Fournisseurs web;512000|Banque web"));
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT LET_TXT_BAS FROM LETTRE")), QStringList{QStringLiteral("Bien à vous")});
    // Entry 102: the web letter, the web reconciliation date and the closed statement it links to.
    EXPECT_EQ(Ligne(banc.Locales(QStringLiteral("SELECT LE_CODE, LE_LET, LE_RAPP FROM LIGNE_ECRITURE WHERE ECR_CODE = 102 ORDER BY LE_CODE"))),
              QStringLiteral("1020||31/03/2024;1021|ZZ|30/12/1899"));
    const QStringList releves = banc.Locales(QStringLiteral("SELECT RBQ_CODE, JNL_CPT_CODE, RBQ_DATE, RBQ_SOLDE FROM RELEVE_BQ"));
    ASSERT_EQ(releves.size(), 1);
    EXPECT_TRUE(releves.at(0).endsWith(QStringLiteral("|512000|31/03/2024|25"))) << releves.at(0).toStdString();
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT RBQ_CODE FROM LIGNE_ECRITURE WHERE LE_CODE = 1020")),
              QStringList{releves.at(0).section(QLatin1Char('|'), 0, 0)});
    // The balance rebuilt from the lines: the copied entries and 102 count, 101 no longer (601000
    // is left without a row).
    EXPECT_EQ(Ligne(banc.Locales(QStringLiteral("SELECT CPT_CODE, BAL_DEB_N, BAL_CRE_N FROM BALANCE WHERE CPT_CODE IN (\"401000\", "
                                                "\"512000\", \"60100000\", \"60600000\", \"FDUPONT\", \"601000\") ORDER BY CPT_CODE"))),
              QStringLiteral("401000|0|25;512000|25|0;60100000|180|0;60600000|20|0;FDUPONT|0|200"));
    // Statement 7's lines taken back.
    EXPECT_FALSE(banc.Locales(QStringLiteral("SELECT KWE_LI_CODE FROM KWE_BANQUE_LIGNE WHERE KWE_CODE = 7 AND KWE_LI_CPT <> \"\"")).isEmpty());
    EXPECT_TRUE(banc.Web(QStringLiteral("SELECT KWE_LI_CODE FROM KWE_BANQUE_INFO WHERE KWE_CODE = 7")).isEmpty());
    // The third parties: the first web one updates the local one, the second is added.
    EXPECT_EQ(Ligne(banc.Locales(QStringLiteral("SELECT TIER_CODE, CPT_CODE, TIER_RS, TIER_TEL FROM TIERS ORDER BY TIER_CODE"))),
              QStringLiteral("1|401000|Ancien|0102;2|401000|Second|"));
    EXPECT_EQ(integration.TiersAjoutes(), 1);
    EXPECT_EQ(integration.TiersModifies(), 1);
    // The bank import's report on the lines it could not split (the accounts have no VAT code),
    // the refused web operation, then the third-party report.
    ASSERT_EQ(listes.Listes.size(), 3);
    EXPECT_EQ(listes.Listes.at(0).mid(2, 1), QStringList{QStringLiteral("3 ligne(s) non ventilée(s) automatiquement.")});
    EXPECT_EQ(listes.Listes.at(1).mid(0, 1), QStringList{QStringLiteral("Opérations web non intégrées")});
    EXPECT_EQ(listes.Listes.at(2), (QStringList{QStringLiteral("Contrôle de la synchronisation des tiers"),
                                                QStringLiteral("Compte rendu de la synchronisation des tiers:"), QString(),
                                                QStringLiteral("1 tiers ajouté(s)"), QStringLiteral("1 tiers modifié(s)"), QString(),
                                                QStringLiteral("Modification du tiers \"Ancien\" pour le compte \"401000\""),
                                                QStringLiteral("Ajout du tiers \"Second\" pour le compte \"401000\"")}));
    // The web journal: only the refused row and the rows added during the run are left.
    EXPECT_TRUE(banc.Web(QStringLiteral("SELECT ECR_CODE FROM ECRITURE WHERE ECR_CODE_MDB = 101")).isEmpty());
    EXPECT_EQ(banc.Web(QStringLiteral("SELECT SE_CODE FROM SYNCHRO_ENREG ORDER BY SE_CODE")),
              (QStringList{QStringLiteral("6"), QStringLiteral("98"), QStringLiteral("99")}));
}

// The web/local control after the run, by the web products the dossier uses: a web line of entry
// 102 that says 26 where the dossier says 25 brings its window up when the dossier is published
// by entries or uses the acquisition product (its portal option), not otherwise.
struct TCasControleProduit {
    const char* Nom;
    bool ParBrivola;
    QStringList Options;
    bool ControleMontre;
};
KWE_CAS_NOMME(TCasControleProduit, Nom)

class ControleApresIntegration : public ::testing::TestWithParam<TCasControleProduit> {};

TEST_P(ControleApresIntegration, LEcartEstMontreSelonLesProduitsDuDossier)
{
    const TCasControleProduit& c = GetParam();
    KWE_EXIGER_MARIADB(serveur);
    TBancIntegrationComplete banc(serveur);
    banc.Copie().Brut(QStringLiteral("UPDATE LIGNE_ECRITURE SET LE_DEB_ORG = 26 WHERE LE_CODE = 40"));
    std::optional<kwecompta::TServiceOptionsNorvik> options;
    if (!c.Options.isEmpty())
        options.emplace(c.Options);
    kweintegration::TModePortail portail(banc.Integration().Portail());
    DataModuleBDDCompta()->SetParBrivola(c.ParBrivola);
    kwecompta::TRepondeurSuite repondeur({QStringLiteral("Oui"), QStringLiteral("Oui")});
    TFermeListes listes;
    TUtilisateur utilisateur(banc);
    TIntegrationDonneesWeb integration;
    EXPECT_TRUE(integration.Executer()) << repondeur.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(utilisateur.ControleMontre, c.ControleMontre);
    // The run itself went through: the entries are in, the journal emptied.
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_CODE NOT IN (101, 102)")), QStringList{QStringLiteral("3")});
    EXPECT_EQ(banc.Web(QStringLiteral("SELECT SE_CODE FROM SYNCHRO_ENREG ORDER BY SE_CODE")), (QStringList{QStringLiteral("6"), QStringLiteral("99")}));
}

INSTANTIATE_TEST_SUITE_P(
    Produits, ControleApresIntegration,
    ::testing::Values(TCasControleProduit{"PublieParEcritures", true, {QStringLiteral("_OPTION_BRIVOLA")}, true},
                      TCasControleProduit{"AcquisitionSeule", false, {QStringLiteral("_OPTION_VANDRY")}, true},
                      // Neither product: the control is not the dossier's, the difference stays unseen.
                      TCasControleProduit{"SansProduitDeSaisie", false, {}, false}),
    kwetest::NomDuCas());

// The deletion of entry 101 unticked in the review (Space on its row): the entry stays in the
// dossier and goes back online with the client's task "Annulation de suppression." on both sides;
// the web row is dealt with.
TEST(IntegrationDonneesWebComplete, UneSuppressionDecocheeRemetLEcritureEnLigne)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancIntegrationComplete banc(serveur);
    banc.Copie().Brut(QStringLiteral("INSERT INTO JOURNAL (JNL_CODE, JNL_LIB, JNL_NATURE, JNL_TYPE) VALUES ('AC', 'Achats', 1, 'A')"));
    kwecompta::TServiceOptionsNorvik options({QStringLiteral("_OPTION_BRIVOLA")});
    kweintegration::TModePortail portail(banc.Integration().Portail());
    kwecompta::TRepondeurSuite repondeur({QStringLiteral("Oui"), QStringLiteral("Oui")});
    TFermeListes listes;
    TUtilisateur utilisateur(banc, [](TFormRecupEcrWeb& Revue) {
        Revue.PageControl->setCurrentWidget(Revue.TabSheetSupEcr);
        Revue.DBGridSupEcr->setFocus();
        Revue.DBGridSupEcr->setCurrentCell(0, 1);
        QTest::keyClick(Revue.DBGridSupEcr, Qt::Key_Space);
    });
    TIntegrationDonneesWeb integration;
    EXPECT_TRUE(integration.Executer()) << repondeur.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(utilisateur.Revue.Suppressions.isEmpty());
    ASSERT_EQ(repondeur.Messages.size(), 2) << repondeur.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(repondeur.Messages.at(1).contains(QStringLiteral("- annulation de 1 suppression d'écriture dans Norvik")));
    ASSERT_EQ(integration.OperationsRefusees().size(), 1) << integration.OperationsRefusees().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE ECR_CODE = 101")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(Ligne(banc.Web(QStringLiteral("SELECT CPT_CODE, LE_DEB_ORG, LE_CRE_ORG FROM LIGNE_ECRITURE WHERE ECR_CODE IN (SELECT ECR_CODE FROM "
                                            "ECRITURE WHERE ECR_CODE_MDB = 101) ORDER BY CPT_CODE"))),
              QStringLiteral("401000|0|10;601000|10|0"));
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT TA_SUJET FROM TACHE WHERE ECR_CODE = 101")), QStringList{QStringLiteral("Annulation de suppression.")});
    EXPECT_EQ(banc.Web(QStringLiteral("SELECT TA_SUJET FROM TACHE WHERE ECR_CODE = 101")), QStringList{QStringLiteral("Annulation de suppression.")});
    EXPECT_EQ(banc.Web(QStringLiteral("SELECT SE_CODE FROM SYNCHRO_ENREG ORDER BY SE_CODE")), (QStringList{QStringLiteral("6"), QStringLiteral("99")}));
}

// Bank lines only: the one "CIRB" row brings the question about Tessan and the review window on
// its statement; confirmed, the statement's lines come back and nothing else is integrated.
TEST(IntegrationDonneesWebComplete, LeModeReleveSeulIntegreLeReleveDemande)
{
    KWE_EXIGER_MARIADB(serveur);
    TBancIntegrationComplete banc(serveur);
    DataModuleBDDCompta()->FComptaEntreprise = true;
    kwecompta::TServiceOptionsNorvik options({QStringLiteral("_OPTION_TESSAN")});
    kwecompta::TRepondeurSuite repondeur({QStringLiteral("Oui"), QStringLiteral("Oui")});
    TFermeListes listes;
    TUtilisateur utilisateur(banc);
    TIntegrationDonneesWeb integration;
    EXPECT_TRUE(integration.Executer());
    ASSERT_GE(repondeur.Messages.size(), 1);
    EXPECT_TRUE(repondeur.Messages.at(0).endsWith(QStringLiteral(" : \r\nVoulez-vous intégrer les données Tessan maintenant ?")));
    EXPECT_TRUE(utilisateur.Revue.Vue);
    EXPECT_FALSE(banc.Locales(QStringLiteral("SELECT KWE_LI_CODE FROM KWE_BANQUE_LIGNE WHERE KWE_CODE = 7 AND KWE_LI_CPT <> \"\"")).isEmpty());
    EXPECT_TRUE(banc.Web(QStringLiteral("SELECT KWE_LI_CODE FROM KWE_BANQUE_INFO WHERE KWE_CODE = 7")).isEmpty());
    // No entry, no deletion, no account change: only the replay and the statement's row went.
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_CODE NOT IN (101, 102)")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT ECR_CODE FROM ECRITURE WHERE ECR_CODE = 101")), QStringList{QStringLiteral("101")});
    EXPECT_EQ(Ligne(banc.Locales(QStringLiteral("SELECT CPT_CODE, CPT_LIB FROM COMPTE WHERE CPT_CODE IN (\"401000\", \"512000\") ORDER BY CPT_CODE"))),
              QStringLiteral("401000|Fournisseurs;512000|Banque web"));
    EXPECT_EQ(banc.Web(QStringLiteral("SELECT SE_CODE FROM SYNCHRO_ENREG ORDER BY SE_CODE")),
              (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("6")}));
}

}   // namespace integrationcomplete
