// The memory entry builder's questions under a real X server with a window manager
// (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox), answered from the keyboard through the X server
// (xdotool), with the default error handler: Return accepts the N+1 question, Alt+N refuses the
// VAT question, Return closes the warning shown while a created account is not saved. A
// screenshot of each box is taken into the test's output folder.
#include "BancGenererEcritureLocale.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/ui/Form.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

using kwecomptax::RepondreAuClavier;
using kwecomptax::ServeurX;
using kwecomptax::TBoiteVue;

class GenererEcritureLocaleX : public ::testing::Test {
protected:
    GenererEcritureLocaleX() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionComptaDossierEcrituresLocales())
    {
        FBanc.OuvrirDossierCompta();
        DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
        DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
        DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
        TBancCompta::Executer(FBanc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28)"));
        DataModuleBDDCompta()->OuvrirCommun(false);
        for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                              DataModuleBDDCompta()->TableJOURNAL()})
            if (!t->Active())
                t->Open();
    }
    static TErreurEcriture AjouterL(TGenererEcritureLocale& g, const char* Cpt, int Deb, int Cre)
    {
        return g._AjouterLigne(10, QString(), QString(), QStringLiteral("Libellé"), Currency(Deb), Currency(Cre),
                               QString::fromLatin1(Cpt), QString(), 1, 0, QLatin1Char('R'), Currency(), QString(),
                               QString(), QString(), false, Currency(), QString(), QString());
    }
    TBancCompta FBanc;
};

TEST_F(GenererEcritureLocaleX, QuestionsDuGenerateurAuClavier)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    const QString dossier = kwetest::OutputDir();
    TGenererEcritureLocale g(tmgeMonoEcriture);
    // March 2023 is in N+1: Return answers Yes and the entry starts.
    TBoiteVue np1;
    RepondreAuClavier(np1, dossier + QStringLiteral("/locale-n-plus-1.png"), QStringLiteral("Return"));
    EXPECT_EQ(g.InitEcriture(2023, 3, QLatin1Char('E'), QStringLiteral("AC"), false, QString(), QString(),
                             TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    EXPECT_EQ(np1.Texte, QStringLiteral("Passage d'écriture en N+1 ! Etes-vous sûr ?"));
    EXPECT_EQ(np1.CodeCapture, 0);
    EXPECT_EQ(g.NbLignes(), 0);
    // The N+1 warning is not asked again for the lines of the same entry.
    ASSERT_EQ(AjouterL(g, "607000", 10, 0), eeOk);
    ASSERT_EQ(AjouterL(g, "445660", 20, 0), eeOk);
    ASSERT_EQ(AjouterL(g, "401100", 0, 30), eeOk);
    // VAT above the net amount in a purchases journal: Alt+N refuses.
    TBoiteVue tva;
    RepondreAuClavier(tva, dossier + QStringLiteral("/locale-tva-sup-ht.png"), QStringLiteral("alt+n"));
    EXPECT_EQ(g.Valider(false), eeTVASupHT);
    EXPECT_EQ(tva.Texte, QStringLiteral("TVA supérieure au hors taxe ! Etes-vous sûr ?"));
    EXPECT_EQ(g.DerNumEcrValidee(), -1);
}

TEST_F(GenererEcritureLocaleX, CompteCreeAValiderAuClavier)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    int ouvertures = 0;
    // The account window refuses the first time, as a user leaving it unsaved would.
    const TFicheCompteCreee ancienne = DefinirFicheCompteCreee([&ouvertures](TKWETable&, bool) {
        return ++ouvertures == 2;
    });
    TGenererEcritureLocale g(tmgeMonoEcriture);
    g.SetCreerCompte(true);
    ASSERT_EQ(g.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                             TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    TBoiteVue vue;
    RepondreAuClavier(vue, kwetest::OutputDir() + QStringLiteral("/locale-compte-a-valider.png"),
                      QStringLiteral("Return"));
    const TErreurEcriture r = AjouterL(g, "608100", 10, 0);
    DefinirFicheCompteCreee(ancienne);
    EXPECT_EQ(r, eeOk);
    EXPECT_EQ(ouvertures, 2);
    EXPECT_EQ(vue.Texte, QStringLiteral("Vous devez impérativement valider le compte !"));
    EXPECT_EQ(vue.CodeCapture, 0);
}

// The refusal of the copy into the online copy, shown as the callers show an EGestion, closed
// with Return; nothing is queued for the copy.
TEST_F(GenererEcritureLocaleX, CopieEnLigneRefuseeAuClavier)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    TGenererEcritureLocale g(tmgeMonoEcriture);
    ASSERT_EQ(g.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                             TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    ASSERT_EQ(AjouterL(g, "607000", 10, 0), eeOk);
    TBoiteVue vue;
    int reponse = -1;
    try {
        g.CopierDansBrivola();
        ADD_FAILURE() << "aucune exception";
    } catch (const EGestion& e) {
        RepondreAuClavier(vue, kwetest::OutputDir() + QStringLiteral("/locale-copie-en-ligne-refusee.png"),
                          QStringLiteral("Return"));
        reponse = KweMessageDlg::Afficher(e.Message(), mtError, {mbOK});
    }
    EXPECT_EQ(vue.Texte, QStringLiteral("Copie d'écriture impossible. Pas de connexion au dossier Norvik ou Dossier publié "
                                        "avec une date arrêtée (mode photo) !"));
    EXPECT_EQ(vue.CodeCapture, 0);
    EXPECT_EQ(reponse, mrOk);
    EXPECT_TRUE(g.EcritureSelvoASynchro().empty());
    EXPECT_TRUE(g.LigneEcritureSelvoASynchro().empty());
}


}  // namespace
