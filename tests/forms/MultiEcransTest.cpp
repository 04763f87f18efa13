// Screen placement, the PDF protection defaults and the form registry.
#include "core/U_KWEParametre.h"
#include "forms/U_KWEInfosFenetre.h"
#include "forms/U_KWECreerFiches.h"
#include "forms/U_KweMultiEcrans.h"
#include "platform/ui/Form.h"
#include "tests/fixtures/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(MultiEcrans, TheWindowCoversTheActiveWindowsMonitorLessThePanel)
{
    TForm active;
    active.show();
    active.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
    TForm form;
    const TFormMultiEcrans r = TKweMultiEcrans::GererAffichageMultiEcrans(&form);
    const QRect g = active.screen()->geometry();
    EXPECT_TRUE(r.Valorise);
    EXPECT_EQ(r.DefaultMonitor, dmActiveForm);
    EXPECT_EQ(QRect(r.Left, r.Top, r.Width, r.Height),
              QRect(g.left(), g.top(), g.width(), g.height() - std::max(0, KWEInfosFenetre::ObtenirHauteurBarreDeTache())));
    EXPECT_FALSE(TKweMultiEcrans::GererAffichageMultiEcrans(nullptr).Valorise);
}

TEST(MultiEcrans, PdfDefaultsEncryptUnlessTheSwitchSaysNo)
{
    KWEParametre::Initialiser({QStringLiteral("programme")});
    InitialiserProtectionPDF();
    EXPECT_EQ(OptionsCryptagePDF, unsigned(wpEnablePrinting | wpEnableCopying | wpEnableForms | wpEncryptFile));
    EXPECT_EQ(ModePDFA, wpdfaOff);
    EXPECT_EQ(SecuritePDF, wpp40bit);
    EXPECT_EQ(MotDePasseProprietairePDF, QStringLiteral("ZXLM"));
    KWEParametre::Initialiser({QStringLiteral("programme"), QStringLiteral("/CRYPTER-")});
    InitialiserProtectionPDF();
    EXPECT_EQ(OptionsCryptagePDF, unsigned(wpEnablePrinting | wpEnableCopying | wpEnableForms));
    ViderProtectionPDF();
    EXPECT_TRUE(MotDePasseProprietairePDF.isEmpty());
}

class TFicheEssai : public TForm {
public:
    explicit TFicheEssai(QWidget* parent) : TForm(parent) { ++Crees; }
    ~TFicheEssai() override { ++Detruites; }
    static inline int Crees = 0;
    static inline int Detruites = 0;
};

TEST(KWECreerFiches, OneWindowPerVariableUntilDestroyed)
{
    TKWECreerFiches registre;
    TFicheEssai* fiche = nullptr;
    TFicheEssai* autre = nullptr;
    const int crees = TFicheEssai::Crees;
    registre.CreerFiche(fiche);
    TFicheEssai* premiere = fiche;
    registre.CreerFiche(fiche);
    registre.CreerFiche(autre);
    EXPECT_EQ(TFicheEssai::Crees - crees, 2);
    EXPECT_EQ(fiche, premiere);
    EXPECT_EQ(registre.ListeFiches(), (std::vector<const void*>{&fiche, &autre}));
    const int detruites = TFicheEssai::Detruites;
    registre.DetruireFiches();
    EXPECT_EQ(fiche, nullptr);
    EXPECT_EQ(autre, nullptr);
    EXPECT_EQ(TFicheEssai::Detruites - detruites, 2);
    EXPECT_TRUE(registre.ListeFiches().empty());
    registre.CreerFiche(fiche);
    EXPECT_NE(fiche, nullptr);
    EXPECT_EQ(TFicheEssai::Crees - crees, 3);
}

}   // namespace
