// The registry of listing reports: lookup by class name without letter case, parameters after
// "|", classes created for one use, the error for an unknown class.
#include "platform/report/Rapport.h"
#include "printing/U_CreationComposants_IntegrationQR.h"
#include "tests/fixtures/TestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

class TIQRBalance : public TIntegrationQR {
public:
    explicit TIQRBalance(bool integrer) : TIntegrationQR(QStringLiteral("Balance générale"), integrer) {}
    QString ClassName() const override { return QStringLiteral("TIQRBalance"); }
    TRapport* QuickRep() override { return &FRapport; }
    void Preparer() override
    {
        FRapport.Titre = QStringLiteral("Balance ") + Param;
        FRapport.AjouterBande(TTypeBande::Detail);
        AdopterFiche(std::make_unique<QWidget>());
        ++Preparations;
    }
    int Preparations = 0;

private:
    TRapport FRapport;
};

class TIQRGrandLivre : public TIntegrationQR {
public:
    TIQRGrandLivre() : TIntegrationQR(QString(), false) {}
    QString ClassName() const override { return QStringLiteral("TIQRGrandLivre"); }
    TRapport* QuickRep() override { return nullptr; }
    void Preparer() override {}
};

class RegistreIntegrationQR : public ::testing::Test {
protected:
    void SetUp() override
    {
        ListeIntegrationQR().Vider();
        FBalance = new TIQRBalance(true);   // owned by ListeIntegrationQR from here on
    }
    void TearDown() override { ListeIntegrationQR().Vider(); }
    TIQRBalance* FBalance = nullptr;
};

struct CasNom {
    const char* nom;
    const char* etat;
    const char* param;
};

TEST_F(RegistreIntegrationQR, ObjetEnregistreTrouveSansCasseAvecSonParametre)
{
    const CasNom cas[] = {
        {"nom exact avec paramètre", "*TIQRBalance|2026", "2026"},
        {"casse différente, même objet", "*tiqrbalance|Exercice N|1", "Exercice N|1"},
        {"sans barre : paramètre vide", "*TIQRBALANCE", ""},
    };
    for (const auto& c : cas) {
        TResolutionIQR r = ResoudreIntegrationQR(QString::fromUtf8(c.etat));
        EXPECT_EQ(r.Objet, FBalance) << c.nom;
        EXPECT_EQ(r.Cree, nullptr) << c.nom;
        EXPECT_EQ(r.Objet->Param, QString::fromUtf8(c.param)) << c.nom;
    }
    EXPECT_EQ(ListeIntegrationQR().LibelleIQR(QStringLiteral("tiqrBALANCE")), QStringLiteral("Balance générale"));
    EXPECT_EQ(ListeIntegrationQR().LibelleIQR(QStringLiteral("Inconnue")), QString());
    EXPECT_EQ(ListeIntegrationQR().LIQR(0), FBalance);
    EXPECT_THROW(ListeIntegrationQR().LIQR(1), EListError);
}

TEST_F(RegistreIntegrationQR, PreparerExecuterLiberer)
{
    TResolutionIQR r = ResoudreIntegrationQR(QStringLiteral("*TIQRBalance|2026"));
    r.Objet->Preparer();
    r.Objet->Executer();
    TRapport* rapport = r.Objet->QuickRep();
    EXPECT_EQ(rapport->Titre, QStringLiteral("Balance 2026"));
    EXPECT_EQ(rapport->Pages().NombrePages(), 1);
    r.Objet->Liberer();
}

TEST_F(RegistreIntegrationQR, ClasseEnregistreeCreeePourUnUsage)
{
    TListeIntegrationQR::EnregistrerClasse(QStringLiteral("TIQRGrandLivre"),
                                           [] { return std::make_unique<TIQRGrandLivre>(); });
    TResolutionIQR r = ResoudreIntegrationQR(QStringLiteral("*tiqrgrandlivre|401"));
    ASSERT_NE(r.Cree, nullptr);
    EXPECT_EQ(r.Objet, r.Cree.get());
    EXPECT_EQ(r.Objet->Param, QStringLiteral("401"));
    EXPECT_EQ(r.Objet->Libelle(), QString());
    EXPECT_EQ(ListeIntegrationQR().Count(), 1);   // not registered
}

TEST_F(RegistreIntegrationQR, ClasseInconnue)
{
    try {
        ResoudreIntegrationQR(QStringLiteral("*TAbsente|x"));
        ADD_FAILURE() << "classe trouvée";
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TImpressionCDE.IQR : Classe non trouvée \"TAbsente\" !"));
    }
}

}  // namespace
