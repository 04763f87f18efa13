// The removal's boxes under a real X server with a window manager (QT_QPA_PLATFORM=xcb, e.g.
// Xvfb and openbox), answered from the keyboard through the X server (xdotool): the lock warning
// then the reversal question of a locked journal (Return: Yes), the question on a validated entry
// (Escape: No), the warning on a locked entry (Return). A screenshot of each box is taken into the test's output folder.
#include "BancGenererEcriture.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/fixtures/TestSupport.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace genecr_suppression_xtest {

using namespace kwecompta;

// The boxes that open one after the other, each answered with its keys once it is active and
// holds the X server's keyboard focus (a scenario of the shared runner).
struct TBoitesEnSuite {
    struct TReponse {
        QString Capture, Touches;
    };
    std::vector<TReponse> Reponses;
    QStringList Textes;
    std::vector<int> CodesCapture;
    std::unique_ptr<kwetest::TScenarioX> Scenario;
};

inline void RepondreEnSuite(TBoitesEnSuite& Suite)
{
    Suite.Textes = QStringList(qsizetype(Suite.Reponses.size()));
    Suite.CodesCapture.assign(Suite.Reponses.size(), -1);
    std::vector<kwetest::TEtapeX> etapes;
    for (size_t i = 0; i < Suite.Reponses.size(); ++i)
        etapes.push_back(kwetest::QuandBoiteAuClavier(QStringLiteral("box %1 answered with %2").arg(i + 1).arg(Suite.Reponses[i].Touches),
                                                      Suite.Reponses[i].Touches, &Suite.Textes[qsizetype(i)], Suite.Reponses[i].Capture,
                                                      &Suite.CodesCapture[i]));
    Suite.Scenario = std::make_unique<kwetest::TScenarioX>(QStringLiteral("boites-en-suite"), std::move(etapes));
}

class SuppressionEcritureX : public ::testing::Test {
protected:
    SuppressionEcritureX() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr())
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        Executer(QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28), PAR_REV_DATE = "
                                "DATESERIAL(2023, 1, 31), PAR_RECALCULER_BALANCE = \"N\""));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL(), DataModuleBDDCompta()->TablePARAMETRE()}) {
            t->Close();
            t->Open();
        }
    }
    void Executer(const QString& Sql) { TBancCompta::Executer(FBanc.BaseDossier(), Sql); }
    int Creer()
    {
        TGenererEcriture g;
        g.SetMethodeErreurEcriture([](TErreurEcriture&) {});
        EXPECT_EQ(g.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QStringLiteral("R1"), QString(),
                                 TEcrStatut::tesDefaut, 0, 0),
                  eeOk);
        for (auto [cpt, deb, cre] : {std::tuple{"607000", 100, 0}, std::tuple{"401100", 0, 100}})
            EXPECT_EQ(g._AjouterLigne(12, QString(), QString(), QStringLiteral("Libellé"), Currency(deb), Currency(cre),
                                      QString::fromLatin1(cpt), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                                      QString(), QString(), false, Currency(), QString(), QString()),
                      eeOk);
        EXPECT_EQ(g.Valider(false), eeOk);
        return g.Ecriture().ECR_CODE;
    }
    static int NbEcritures()
    {
        auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"), QStringLiteral("SELECT COUNT(*) FROM ECRITURE"));
        return q->Fields()[0]->AsInteger();
    }
    TBancCompta FBanc;
};

TEST_F(SuppressionEcritureX, JournalBloqueAvertiPuisExtourneAuClavier)
{
    if (!kwecomptax::ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    const int code = Creer();
    Executer(QStringLiteral("UPDATE JOURNAL SET JNL_DATE_BLOQ = DATESERIAL(2022, 6, 30) WHERE JNL_CODE = \"OD\""));
    const QString dossier = kwetest::OutputDir();
    TBoitesEnSuite suite;
    suite.Reponses = {{dossier + QStringLiteral("/suppression-journal-bloque.png"), QStringLiteral("Return")},
                      {dossier + QStringLiteral("/suppression-question-extourne.png"), QStringLiteral("Return")}};
    RepondreEnSuite(suite);
    EXPECT_EQ(TGenererEcriture::SupprimerOuExtournerEcriture(code, false, true, nullptr, true, true, false, false), eeOk);
    EXPECT_EQ(suite.Textes,
              (QStringList{QStringLiteral("Suppression impossible !\r\nJournal bloqué jusqu'au 30/06/2022."),
                           QStringLiteral("L'écriture déjà générée est sur un journal bloqué, souhaitez-vous extourner "
                                          "cette écriture au 1er jour du mois suivant ?")}));
    EXPECT_EQ(suite.CodesCapture, (std::vector<int>{0, 0}));
    EXPECT_EQ(NbEcritures(), 2);
}

TEST_F(SuppressionEcritureX, EcritureValideeRefuseeAuClavier)
{
    if (!kwecomptax::ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    const int code = Creer();
    Executer(QStringLiteral("UPDATE ECRITURE SET ECR_DATE_VAL = DATESERIAL(2022, 7, 1) WHERE ECR_CODE = %1").arg(code));
    kwecomptax::TBoiteVue vue;
    kwecomptax::RepondreAuClavier(vue, kwetest::OutputDir() + QStringLiteral("/suppression-ecriture-validee.png"),
                                  QStringLiteral("Escape"));
    EXPECT_EQ(TGenererEcriture::SupprimerOuExtournerEcriture(code, false, true, nullptr, true, false, false, false),
              eeEcritureValidee);
    EXPECT_EQ(vue.Texte, QStringLiteral("Cette écriture a été validée, souhaitez-vous l'extourner ?"));
    EXPECT_EQ(vue.CodeCapture, 0);
    EXPECT_EQ(NbEcritures(), 1);
}

TEST_F(SuppressionEcritureX, EcritureBloqueeAvertieAuClavier)
{
    if (!kwecomptax::ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    const int code = Creer();
    Executer(QStringLiteral("UPDATE ECRITURE SET ECR_COL_BLOQUE = \"JM\" WHERE ECR_CODE = %1").arg(code));
    kwecomptax::TBoiteVue vue;
    kwecomptax::RepondreAuClavier(vue, kwetest::OutputDir() + QStringLiteral("/suppression-ecriture-bloquee.png"),
                                  QStringLiteral("Return"));
    EXPECT_EQ(TGenererEcriture::SupprimerOuExtournerEcriture(code, false, true, nullptr, true, true, false, false),
              eeEcritureBloquee);
    EXPECT_EQ(vue.Texte, QStringLiteral("Vous ne pouvez pas modifier ou supprimer cette écriture car elle a été bloquée "
                                        "par le collaborateur JM !"));
    EXPECT_EQ(vue.CodeCapture, 0);
    EXPECT_EQ(NbEcritures(), 1);
}

}  // namespace genecr_suppression_xtest
