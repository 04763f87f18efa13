// Screen placement, the PDF protection defaults and the form registry.
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "core/U_UtilsDivers.h"
#include "forms/U_KWEInfosFenetre.h"
#include "forms/U_KWECreerFiches.h"
#include "forms/U_KweMultiEcrans.h"
#include "platform/ui/Form.h"
#include "tests/fixtures/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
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
    // A user hive of its own: the owner password comes from the user's settings.
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QByteArray registre = qgetenv("KWE_REGISTRE");
    qputenv("KWE_REGISTRE", dossier.filePath(QStringLiteral("registre")).toLocal8Bit());

    KWEParametre::Initialiser({QStringLiteral("programme")});
    InitialiserProtectionPDF();
    EXPECT_EQ(OptionsCryptagePDF, unsigned(wpEnablePrinting | wpEnableCopying | wpEnableForms | wpEncryptFile));
    EXPECT_EQ(ModePDFA, wpdfaOff);
    EXPECT_EQ(SecuritePDF, wpp40bit);
    EXPECT_EQ(QString(MotDePasseProprietairePDF), QStringLiteral("ZXLM"));
    KWEParametre::Initialiser({QStringLiteral("programme"), QStringLiteral("/CRYPTER-")});
    InitialiserProtectionPDF();
    EXPECT_EQ(OptionsCryptagePDF, unsigned(wpEnablePrinting | wpEnableCopying | wpEnableForms));

    // One password for every layer: the core's routines and this name read and write the same.
    MotDePasseProprietairePDF = QStringLiteral("Cabinet");
    EXPECT_EQ(ObtenirMotDePassePDF(), QStringLiteral("Cabinet"));
    DefinirMotDePassePDF(QStringLiteral("Dossier"));
    EXPECT_EQ(QString(MotDePasseProprietairePDF), QStringLiteral("Dossier"));
    // The start-up takes the setting again, when the user has one.
    KWERegistre::Ecrire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\PDF"),
                        QStringLiteral("MotDePasseProprietairePDF"), QStringLiteral("Reglage"));
    InitialiserProtectionPDF();
    EXPECT_EQ(QString(MotDePasseProprietairePDF), QStringLiteral("Reglage"));
    ViderProtectionPDF();
    EXPECT_TRUE(MotDePasseProprietairePDF.isEmpty());
    EXPECT_TRUE(ObtenirMotDePassePDF().isEmpty());

    InitialiserProtectionPDF();
    KWEParametre::Initialiser({QStringLiteral("programme")});
    if (registre.isNull())
        qunsetenv("KWE_REGISTRE");
    else
        qputenv("KWE_REGISTRE", registre);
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
    // The variables outlive the registry, which empties them when it goes.
    TFicheEssai* fiche = nullptr;
    TFicheEssai* autre = nullptr;
    TKWECreerFiches registre;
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
