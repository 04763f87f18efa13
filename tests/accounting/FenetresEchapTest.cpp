// Escape in the account windows shown modally, as the programs show them: it presses the window's
// cancel or close button, so the window closes with the cancel result and writes nothing.
#include "accounting/fenetres/comptes/F_AffectationCompteStock.h"
#include "accounting/fenetres/comptes/F_AutreCompteHT.h"
#include "accounting/fenetres/comptes/F_GestionRegroupementPC.h"
#include "accounting/fenetres/comptes/F_Unite.h"
#include "tests/accounting/BancFenetresComptes.h"
#include "tests/fixtures/ScenarioX.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using kwecompta::LignesDossier;
using kwecompta::TBancCompta;

// A window of the table: made, shown modally by Montrer (its own entry point or ShowModal), and
// the result it closed with (mrCancel when the entry point returns none).
struct CasFenetreEchap {
    const char* Nom;
    std::function<int(TBancCompta&, QPointer<TForm>&)> Montrer;
};
KWE_CAS_NOMME(CasFenetreEchap, Nom)

template <class TFenetre>
int MontrerModale(QPointer<TForm>& Fenetre, TFenetre& F)
{
    Fenetre = &F;
    return F.ShowModal();
}

const CasFenetreEchap KFenetresEchap[] = {
    {"CodesRegroupements",
     [](TBancCompta&, QPointer<TForm>& f) {
         TFormGestionRegroupementPC w;
         return MontrerModale(f, w);
     }},
    {"Unites",
     [](TBancCompta&, QPointer<TForm>& f) {
         TFormUnite w;
         return MontrerModale(f, w);
     }},
    {"ComptesDeStock",
     [](TBancCompta&, QPointer<TForm>& f) {
         TFormAffectationCompteStock w;
         f = &w;
         w.AfficherFeuille(QStringLiteral("310000"));
         return int(w.ModalResult());
     }},
    {"MultiHorsTaxe",
     [](TBancCompta&, QPointer<TForm>& f) {
         TFormAutreCompteHT w;
         f = &w;
         w.AfficherFeuille(QStringLiteral("401000"), QStringLiteral("Fournisseurs"), true);
         return int(w.ModalResult());
     }},
};

class FenetreEchap : public ::testing::TestWithParam<CasFenetreEchap> {
protected:
    FenetreEchap() : FBanc(kwecompta::DescriptionComptaCabinetCycles(), kwecompta::DescriptionDossierComptes())
    {
        FBanc.OuvrirDossierCompta();
    }
    TBancCompta FBanc;
};

TEST_P(FenetreEchap, EchapFermeParLeBoutonDAnnulation)
{
    QPointer<TForm> fenetre;
    bool vue = false;
    // Escape is typed in the control that has the focus once the window shows; a window still up
    // afterwards fails the case and is closed by the scenario's guard.
    kwetest::TScenarioX scenario(QStringLiteral("echap"), {{QStringLiteral("the window shown, then Escape"),
                                                            [&] { return fenetre && fenetre->isVisible(); }, [&] {
                                                                vue = true;
                                                                QWidget* cible = QApplication::focusWidget();
                                                                QTest::keyClick(cible && fenetre->isAncestorOf(cible) ? cible : fenetre.data(),
                                                                                Qt::Key_Escape);
                                                            }}});
    const QStringList avant = LignesDossier(QStringLiteral("SELECT CPT_CODE, STK_CPT_AFF FROM COMPTE_STOCK ORDER BY CPT_CODE, STK_CPT_AFF"));
    const int r = GetParam().Montrer(FBanc, fenetre);
    EXPECT_TRUE(scenario.Reussi());
    EXPECT_TRUE(vue);
    EXPECT_EQ(r, int(mrCancel)) << "Escape did not close the window through its cancel button";
    EXPECT_EQ(LignesDossier(QStringLiteral("SELECT CPT_CODE, STK_CPT_AFF FROM COMPTE_STOCK ORDER BY CPT_CODE, STK_CPT_AFF")), avant);
}

INSTANTIATE_TEST_SUITE_P(FenetresComptes, FenetreEchap, ::testing::ValuesIn(KFenetresEchap), kwetest::NomDuCas());

}   // namespace
