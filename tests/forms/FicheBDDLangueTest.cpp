// The language of a data window's report: its fixed labels are translated from their French text
// in the window's translation context; field labels and amount labels keep their own text.
#include "forms/U_EditMonnaie_QR.h"
#include "forms/U_FicheBDD.h"
#include "forms/U_KWELangue.h"
#include "platform/db/Field.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/KWEMemTable.h"
#include "platform/report/Rapport.h"
#include "platform/rtl/SysUtils.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A dictionary shaped like LANGUES: context, French, then languages 1 and 2.
class Dictionnaire : public TChargementLangages {
public:
    Dictionnaire()
    {
        FTable.FieldDefs().Add("LAN_CONTEXTE", ftString, 50);
        FTable.FieldDefs().Add("LAN_LIB_FR", ftString, 255);
        FTable.FieldDefs().Add("LAN_LIB_L1", ftString, 255);
        FTable.FieldDefs().Add("LAN_LIB_L2", ftString, 255);
        FTable.CreateTable();
        FTable.Open();
        const QStringList lignes[] = {
            {QStringLiteral("EtatSalaries"), QStringLiteral("Salarié"), QStringLiteral("Employee"), QStringLiteral("Empleado")},
            {QStringLiteral("EtatSalaries"), QStringLiteral("Total"), QStringLiteral("Sum"), QStringLiteral("Suma")},
            {QStringLiteral("AutreEtat"), QStringLiteral("Période"), QStringLiteral("Period"), QStringLiteral("Periodo")},
            {QStringLiteral("EtatSalaries"), QStringLiteral("12,50"), QStringLiteral("12.50"), QStringLiteral("12.50")},
        };
        for (const QStringList& l : lignes) {
            FTable.Append();
            for (int i = 0; i < 4; ++i)
                FTable.Fields()[i]->SetAsString(l[i]);
            FTable.Post();
        }
    }
    TDataSet* DataSet() override { return &FTable; }

private:
    TKWEMemTable FTable;
};

class FicheBDDLangue : public ::testing::Test {
protected:
    void SetUp() override
    {
        KWELangue::LibererDictionnaire();
        KWELangue::DefinirChargement(std::make_unique<Dictionnaire>());
    }
    void TearDown() override { KWELangue::LibererDictionnaire(); }
};

TEST_F(FicheBDDLangue, LabelsTranslatedFromTheirFrenchText)
{
    auto rapport = std::make_shared<TRapport>();
    TBande* entete = rapport->AjouterBande(TTypeBandeRapport::HautDePage, QStringLiteral("Entete"));
    auto* salarie = entete->Ajouter<TEtiquetteRapport>(QStringLiteral("QRLabelSalarie"));
    salarie->Texte = QStringLiteral("Salarié");
    auto* periode = entete->Ajouter<TEtiquetteRapport>(QStringLiteral("QRLabelPeriode"));
    periode->Texte = QStringLiteral("Période");
    auto* vide = entete->Ajouter<TEtiquetteRapport>(QStringLiteral("QRLabelVide"));
    TBande* detail = rapport->AjouterBande(TTypeBandeRapport::Detail, QStringLiteral("Detail"));
    auto* champ = detail->Ajouter<TEtiquetteRapport>(QStringLiteral("QRDBTextNom"));
    champ->Source = TEtiquetteRapport::TSource::Champ;
    champ->Champ = QStringLiteral("Total");
    auto* total = detail->Ajouter<TEtiquetteRapport>(QStringLiteral("QRLabelTotal"));
    total->Texte = QStringLiteral("Total");
    auto* montant = detail->Ajouter<TQRLabelMonnaie>(QStringLiteral("QRLabelMonnaieTotal"));
    montant->SetMontant(StrToCurr(QStringLiteral("12,5")));

    TFicheBDD fiche;
    fiche.DeclarerQuickRep(rapport);
    fiche.SetContexteTraductionQR(QStringLiteral("EtatSalaries"));

    struct Etape {
        uint8_t langue;
        const char* montant;   // set on the amount label before the change of language
        QString salarie, periode, total, texteMontant;
    };
    const std::vector<Etape> etapes = {
        {1, "12,5", QStringLiteral("Employee"), QStringLiteral("Période"), QStringLiteral("Sum"), QStringLiteral("12,50")},
        // From the French text kept at the first translation, not from the English one.
        {2, "20", QStringLiteral("Empleado"), QStringLiteral("Période"), QStringLiteral("Suma"), QStringLiteral("20,00")},
        {0, "-3", QStringLiteral("Salarié"), QStringLiteral("Période"), QStringLiteral("Total"), QStringLiteral("-3,00")},
    };
    for (const Etape& e : etapes) {
        SCOPED_TRACE(int(e.langue));
        montant->SetMontant(StrToCurr(QString::fromLatin1(e.montant)));
        fiche.SetLangue(e.langue);
        EXPECT_EQ(fiche.Langue(), e.langue);
        EXPECT_EQ(salarie->Texte, e.salarie);
        EXPECT_EQ(periode->Texte, e.periode) << "another context's entry is not used";
        EXPECT_EQ(total->Texte, e.total);
        EXPECT_EQ(montant->Texte, e.texteMontant) << "an amount label keeps its amount";
        EXPECT_TRUE(vide->Texte.isEmpty());
        EXPECT_TRUE(champ->Texte.isEmpty());
        EXPECT_EQ(champ->Champ, QStringLiteral("Total"));
    }

    // Setting the same language again translates nothing.
    salarie->Texte = QStringLiteral("Changé par le programme");
    fiche.SetLangue(0);
    EXPECT_EQ(salarie->Texte, QStringLiteral("Changé par le programme"));
}

TEST_F(FicheBDDLangue, WithoutReportOnlyTheLanguageIsKept)
{
    TFicheBDD fiche;
    fiche.SetContexteTraductionQR(QStringLiteral("EtatSalaries"));
    fiche.SetLangue(1);
    EXPECT_EQ(fiche.Langue(), 1);
    EXPECT_FALSE(KWELangue::DictionnaireCharge()) << "nothing to translate, nothing read";
}

}   // namespace
