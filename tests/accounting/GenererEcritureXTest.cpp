// The direct entry builder's questions and messages under a real X server with a window manager
// (QT_QPA_PLATFORM=xcb, e.g. Xvfb and openbox), answered from the keyboard through the X server
// (xdotool), with the default error handler: Return accepts the N+1 question, Return closes the
// message on piece numbers rewritten after a journal change and the warning shown while a created
// account is not saved. A screenshot of each box is taken into the test's output folder.
#include "BancGenererEcriture.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/D_BDDCommun.h"
#include "data/noyau/U_KWETable.h"
#include "tests/accounting/BoitesAuClavierX.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kwecompta;

using kwecomptax::RepondreAuClavier;
using kwecomptax::ServeurX;
using kwecomptax::TBoiteVue;

class GenererEcritureX : public ::testing::Test {
protected:
    GenererEcritureX() : FBanc(DescriptionComptaCabinetEcrituresLocales(), DescriptionDossierGenEcr())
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
    static TErreurEcriture AjouterL(TGenererEcriture& g, const char* Cpt, int Deb, int Cre)
    {
        return g._AjouterLigne(10, QStringLiteral("2302-AC  -0001"), QString(), QStringLiteral("Libellé"),
                               Currency(Deb), Currency(Cre), QString::fromLatin1(Cpt), QString(), 1, 0,
                               QLatin1Char('R'), Currency(), QString(), QString(), QString(), false, Currency(),
                               QString(), QString());
    }
    TBancCompta FBanc;
};

TEST_F(GenererEcritureX, QuestionEtMessageAuClavier)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    const QString dossier = kwetest::OutputDir();
    TGenererEcriture g;
    // March 2023 is in N+1: Return answers Yes and the header is written.
    TBoiteVue np1;
    RepondreAuClavier(np1, dossier + QStringLiteral("/direct-n-plus-1.png"), QStringLiteral("Return"));
    EXPECT_EQ(g.InitEcriture(2023, 3, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                             TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    EXPECT_EQ(np1.Texte, QStringLiteral("Passage d'écriture en N+1 ! Etes-vous sûr ?"));
    EXPECT_EQ(np1.CodeCapture, 0);
    EXPECT_GT(g.Ecriture().ECR_CODE, 0);
    // Not asked again for the lines.
    ASSERT_EQ(AjouterL(g, "607000", 10, 0), eeOk);
    ASSERT_EQ(AjouterL(g, "401100", 0, 10), eeOk);
    // An entry of N moved from AC to OD: the pieces formatted with AC are rewritten after one message.
    ASSERT_EQ(g.InitEcriture(2023, 2, QLatin1Char('E'), QStringLiteral("AC"), false, QString(), QString(),
                             TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    g.SetControles(false);
    ASSERT_EQ(AjouterL(g, "607000", 10, 0), eeOk);
    ASSERT_EQ(AjouterL(g, "401100", 0, 10), eeOk);
    ASSERT_EQ(g.ModifierEcriture(2023, 2, QStringLiteral("AC"), false, QString(), 0), eeOk);
    ASSERT_EQ(g.ModifierEcriture(2023, 2, QStringLiteral("OD"), false, QString(), 0), eeOk);
    TBoiteVue piece;
    RepondreAuClavier(piece, dossier + QStringLiteral("/direct-pieces-journal.png"), QStringLiteral("Return"));
    for (int i = 0; i < g.NbLignes(); ++i)
        ASSERT_EQ(g.ModifierEnregLigne(i, g.Lignes(i)), eeOk);
    EXPECT_EQ(piece.Texte, QStringLiteral("Des numéros de pièces formatés avec l'ancien code de journal vont être modifiés"));
    EXPECT_EQ(g.Lignes(1).LE_PIECE, QStringLiteral("2302-OD  -0001"));
}

TEST_F(GenererEcritureX, CompteCreeAValiderAuClavier)
{
    if (!ServeurX())
        GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), import and xdotool";
    int ouvertures = 0;
    // The account window refuses the first time, as a user leaving it unsaved would.
    const TFicheCompteCreee ancienne = DefinirFicheCompteCreee([&ouvertures](TKWETable&, bool) {
        return ++ouvertures == 2;
    });
    TGenererEcriture g;
    g.SetCreerCompte(true);
    ASSERT_EQ(g.InitEcriture(2022, 6, QLatin1Char('E'), QStringLiteral("OD"), false, QString(), QString(),
                             TEcrStatut::tesDefaut, 0, 0),
              eeOk);
    TBoiteVue vue;
    RepondreAuClavier(vue, kwetest::OutputDir() + QStringLiteral("/direct-compte-a-valider.png"),
                      QStringLiteral("Return"));
    const TErreurEcriture r = AjouterL(g, "608100", 10, 0);
    DefinirFicheCompteCreee(ancienne);
    EXPECT_EQ(r, eeOk);
    EXPECT_EQ(ouvertures, 2);
    EXPECT_EQ(vue.Texte, QStringLiteral("Vous devez impérativement valider le compte !"));
    EXPECT_EQ(vue.CodeCapture, 0);
}

}  // namespace
