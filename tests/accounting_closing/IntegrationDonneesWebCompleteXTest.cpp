// A whole web integration under a real X server with a window manager (QT_QPA_PLATFORM=xcb, e.g.
// Xvfb and openbox), driven by xdotool as a user would: the question answered with Alt+O, the
// review window's "&Intégrer" clicked with the mouse, its confirmation answered with Alt+O, the
// progress window on the screen, the bank import's report and the third-party report closed with
// Escape. Screenshots go to
// the test's output folder.
#include "accounting/web/F_ControlRecupWeb.h"
#include "accounting/web/F_ProgressionRecupEcrWeb.h"
#include "accounting/web/F_RecupEcrWeb.h"
#include "accounting/web/U_IntegrationDonneesWeb.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/accounting_closing/BancIntegrationComplete.h"
#include "tests/accounting_closing/ServiceOptionsNorvik.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace integrationcompletex {

using kweintegrationcomplete::TBancIntegrationComplete;

int LancerX(const QString& Programme, const QStringList& Arguments)
{
    QProcess p;
    p.start(Programme, Arguments);
    if (!p.waitForFinished(kwetest::KDelaiGenereuxMs)) {
        p.kill();
        p.waitForFinished(1000);
        return -1;
    }
    return p.exitCode();
}

int CaptureX(const QString& Nom)
{
    return kwetest::CaptureEcran(Nom);
}

// The user in front of the screen: each window met is looked at once, photographed and answered
// through the X server (the windows come in an order the run decides; the test's scenario guards
// them).
class TUtilisateurX {
public:
    TUtilisateurX()
    {
        FMinuterie.setInterval(100);
        QObject::connect(&FMinuterie, &QTimer::timeout, [this] { Regarder(); });
        FMinuterie.start();
    }
    QStringList Boites;           // the message boxes' texts, in order
    QStringList Rapports;         // the captions of the lists closed
    QStringList RapportTiers;     // the third-party report's lines
    int Captures = 0;
    bool RevueVue = false, ProgressionVue = false;

private:
    void Regarder()
    {
        if (FOccupe)
            return;
        FOccupe = true;
        QWidget* modale = QApplication::activeModalWidget();
        if (auto* boite = qobject_cast<QMessageBox*>(modale); boite && boite != FDerniereBoite && boite->isVisible() && boite->isActiveWindow()
                                                          && kwetest::TScenarioX::FocusClavierSur(*boite)) {
            FDerniereBoite = boite;
            Boites << boite->text();
            Captures += CaptureX(QStringLiteral("integration-complete-boite-%1.png").arg(Boites.size())) == 0;
            // "Oui" to the questions; any other box is acknowledged.
            const auto boutons = boite->buttons();
            const bool question = std::any_of(boutons.begin(), boutons.end(),
                                              [](QAbstractButton* b) { return QString(b->text()).remove(QLatin1Char('&')) == QStringLiteral("Oui"); });
            LancerX(QStringLiteral("xdotool"), {QStringLiteral("key"), question ? QStringLiteral("alt+o") : QStringLiteral("Return")});
        } else if (auto* revue = qobject_cast<TFormRecupEcrWeb*>(modale); revue && !RevueVue && revue->isActiveWindow()) {
            RevueVue = true;
            Captures += CaptureX(QStringLiteral("integration-complete-revue.png")) == 0;
            const QPoint centre = revue->BitBtnIntegrer->mapToGlobal(revue->BitBtnIntegrer->rect().center());
            LancerX(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                                                QStringLiteral("click"), QStringLiteral("1")});
        } else if (auto* progression = qobject_cast<TFormProgressionRecupEcrWeb*>(modale);
                   progression && !ProgressionVue && progression->isVisible() && !progression->IntituleRapp().isEmpty()) {
            ProgressionVue = true;
            Captures += CaptureX(QStringLiteral("integration-complete-progression.png")) == 0;
        } else if (auto* controle = qobject_cast<TFormControlRecupWeb*>(modale); controle && controle != FDernierControle && controle->isActiveWindow()) {
            FDernierControle = controle;
            Rapports << controle->objectName();
            Captures += CaptureX(QStringLiteral("integration-complete-controle.png")) == 0;
            controle->close();
        } else if (auto* liste = qobject_cast<TFormErreurs*>(modale);
                   liste && liste != FDerniereListe && liste->isVisible() && liste->isActiveWindow()
                   && kwetest::TScenarioX::FocusClavierSur(*liste)) {
            FDerniereListe = liste;
            Rapports << liste->windowTitle();
            if (liste->windowTitle() == QStringLiteral("Contrôle de la synchronisation des tiers")) {
                for (int i = 0; i < liste->ListBoxErreurs()->count(); ++i)
                    RapportTiers << liste->ListBoxErreurs()->item(i)->text();
                Captures += CaptureX(QStringLiteral("integration-complete-tiers.png")) == 0;
            }
            LancerX(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        }
        FOccupe = false;
    }
    QTimer FMinuterie;
    bool FOccupe = false;
    // The window last answered, still on the screen for a moment after the keys.
    QPointer<QWidget> FDerniereBoite, FDerniereListe, FDernierControle;
};

TEST(IntegrationDonneesWebCompleteX, UneIntegrationEntiereAuClavierEtALaSouris)
{
    if (!kwecomptax::ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), xdotool and import";
    KWE_EXIGER_MARIADB(serveur);
    TBancIntegrationComplete banc(serveur);
    kwecompta::TServiceOptionsNorvik options({QStringLiteral("_OPTION_BRIVOLA")});
    kweintegration::TModePortail portail(banc.Integration().Portail());
    TUtilisateurX utilisateur;
    TIntegrationDonneesWeb integration;
    // A window that nobody answers for a minute (the run itself may keep its progress window
    // that long on a loaded machine) fails the test and is closed.
    kwetest::TScenarioX garde(QStringLiteral("integration-complete"), {}, 60000);
    EXPECT_TRUE(integration.Executer());
    EXPECT_TRUE(garde.Reussi());
    ASSERT_EQ(utilisateur.Boites.size(), 2) << utilisateur.Boites.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(utilisateur.Boites.at(0).endsWith(QStringLiteral("Voulez-vous intégrer les données Norvik maintenant ?")));
    EXPECT_TRUE(utilisateur.Boites.at(1).startsWith(QStringLiteral("Cette opération va : ")));
    EXPECT_TRUE(utilisateur.RevueVue);
    EXPECT_TRUE(utilisateur.ProgressionVue);
    // The bank import's report on the lines it could not split, the refused web operation, then
    // the third parties'.
    EXPECT_EQ(utilisateur.Rapports, (QStringList{QStringLiteral("Contrôles"), QStringLiteral("Opérations web non intégrées"),
                                                 QStringLiteral("Contrôle de la synchronisation des tiers")}));
    EXPECT_EQ(utilisateur.RapportTiers.mid(2, 2), (QStringList{QStringLiteral("1 tiers ajouté(s)"), QStringLiteral("1 tiers modifié(s)")}));
    EXPECT_EQ(utilisateur.Captures, 5);
    // What the run left: the three web entries in the dossier, entry 101 gone, only the refused
    // row in the web journal.
    EXPECT_EQ(banc.Locales(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_CODE NOT IN (101, 102)")),
              QStringList{QStringLiteral("3")});
    EXPECT_TRUE(banc.Locales(QStringLiteral("SELECT ECR_CODE FROM ECRITURE WHERE ECR_CODE = 101")).isEmpty());
    EXPECT_EQ(banc.Web(QStringLiteral("SELECT SE_CODE FROM SYNCHRO_ENREG")), QStringList{QStringLiteral("6")});
}

}   // namespace integrationcompletex
