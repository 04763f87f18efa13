// The web integration driver up to the review window, on the review's own online copy: the
// reminder texts that differ tick "Récupérer les textes de relances"; closing the window without
// confirming gives false and integrates nothing.
#include "accounting/web/F_RecupEcrWeb.h"
#include "accounting/web/U_IntegrationDonneesWeb.h"

#include "tests/accounting_closing/BancRecupEcrWeb.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(IntegrationDonneesWebRevue, LaFenetreDeRevueMontreLesTextesDeRelanceCochesEtFermerRendFaux)
{
    KWE_EXIGER_MARIADB(serveur);
    kwerecup::TBancRecup banc(serveur);
    kwecompta::TBancCompta::Executer(banc.Banc().Banc().BaseDossier(),
                                     QStringLiteral("CREATE TABLE LETTRE (LET_CODE LONG, LET_TXT_HAUT MEMO, LET_TXT_BAS MEMO, LET_LIB TEXT(50))"));
    kwecompta::TBancCompta::Executer(banc.Banc().Banc().BaseDossier(),
                                     QStringLiteral("INSERT INTO LETTRE VALUES (1, \"Madame,\", \"Cordialement\", \"Relance 1\")"));
    banc.Copie().Brut(QStringLiteral("INSERT INTO LETTRE (LET_CODE, LET_TXT_HAUT, LET_TXT_BAS, LET_LIB) VALUES (1, 'Madame,', 'Bien à vous', 'Relance 1')"));
    const QStringList journal = banc.Copie().Lignes(QStringLiteral("SELECT SE_CODE FROM SYNCHRO_ENREG ORDER BY SE_CODE"));
    kwecompta::TRepondeurSuite repondeur({QStringLiteral("Oui")});
    bool coche = false, vue = false;
    QTimer minuterie;
    minuterie.setInterval(20);
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* revue = qobject_cast<TFormRecupEcrWeb*>(w);
            if (!revue || !revue->isVisible() || !QTest::qWaitForWindowExposed(revue))
                continue;
            vue = true;
            coche = revue->CheckBoxRelance->isVisible() && revue->CheckBoxRelance->isChecked();
            QTest::mouseClick(revue->BitBtnFermer, Qt::LeftButton);
        }
    });
    minuterie.start();
    TIntegrationDonneesWeb integration;
    EXPECT_FALSE(integration.Executer());
    EXPECT_TRUE(vue);
    EXPECT_TRUE(coche);
    ASSERT_FALSE(repondeur.Messages.isEmpty());
    EXPECT_TRUE(repondeur.Messages.at(0).endsWith(QStringLiteral("Voulez-vous intégrer les données Norvik maintenant ?")));
    // Nothing taken: the letters and the journal as they were.
    EXPECT_EQ(kwecompta::LignesDossier(QStringLiteral("SELECT LET_TXT_BAS FROM LETTRE")), QStringList{QStringLiteral("Cordialement")});
    EXPECT_EQ(banc.Copie().Lignes(QStringLiteral("SELECT SE_CODE FROM SYNCHRO_ENREG ORDER BY SE_CODE")), journal);
}

}   // namespace
