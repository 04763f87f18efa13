// Translation of texts through the dictionary loaded from a registered loader.
#include "forms/U_KWELangue.h"
#include "platform/db/Field.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct LigneDico {
    QString contexte, francais, l1, l2;
};

// A loader over a memory table shaped like LANGUES; counts its own destruction.
class ChargementTest : public TChargementLangages {
public:
    ChargementTest(const std::vector<LigneDico>& lignes, int* detruit) : FDetruit(detruit)
    {
        FTable.FieldDefs().Add("LAN_CONTEXTE", ftString, 50);
        FTable.FieldDefs().Add("LAN_LIB_FR", ftString, 255);
        FTable.FieldDefs().Add("LAN_LIB_L1", ftString, 255);
        FTable.FieldDefs().Add("LAN_LIB_L2", ftString, 255);
        FTable.CreateTable();
        FTable.Open();
        for (const auto& l : lignes) {
            FTable.Append();
            FTable.Fields()[0]->SetAsString(l.contexte);
            FTable.Fields()[1]->SetAsString(l.francais);
            FTable.Fields()[2]->SetAsString(l.l1);
            FTable.Fields()[3]->SetAsString(l.l2);
            FTable.Post();
        }
    }
    ~ChargementTest() override
    {
        if (FDetruit)
            ++*FDetruit;
    }
    TDataSet* DataSet() override { return &FTable; }

private:
    TKWEMemTable FTable;
    int* FDetruit;
};

class LangueTest : public ::testing::Test {
protected:
    void SetUp() override { KWELangue::LibererDictionnaire(); }
    void TearDown() override { KWELangue::LibererDictionnaire(); }

    void Enregistrer(const std::vector<LigneDico>& lignes)
    {
        KWELangue::DefinirChargement(std::make_unique<ChargementTest>(lignes, &FDetruit));
    }
    int FDetruit = 0;
};

const QString Long200 = QString(200, QLatin1Char('x'));

TEST_F(LangueTest, TraductionsTrouveesEtTextesRendus)
{
    Enregistrer({
        {QStringLiteral("Fiche"), QStringLiteral("Fermer"), QStringLiteral("Close"), QStringLiteral("Schließen")},
        {QStringLiteral("Fiche"), QStringLiteral("  Imprimer\r\nla liste "), QStringLiteral("Print list "), QString()},
        {QStringLiteral("FICHE"), QStringLiteral("Fermer"), QStringLiteral("Shut"), QString()},
        {QStringLiteral("Etat"), Long200.left(128), QStringLiteral("Long"), QString()},
    });
    struct Cas {
        const char* nom;
        QString contexte, texte;
        uint8_t langue;
        QString attendu;
    };
    const std::vector<Cas> cas = {
        {"langue_1", QStringLiteral("Fiche"), QStringLiteral("Fermer"), 1, QStringLiteral("Close")},
        {"langue_2", QStringLiteral("Fiche"), QStringLiteral("Fermer"), 2, QStringLiteral("Schließen")},
        {"casse_blancs_sauts", QStringLiteral("Fiche"), QStringLiteral("IMPRIMER\r\nLA LISTE"), 1,
         QStringLiteral("Print list ")},
        {"traduction_vide_rend_le_texte", QStringLiteral("Fiche"), QStringLiteral("Imprimer la liste"),
         2, QStringLiteral("Imprimer la liste")},
        {"contexte_exact", QStringLiteral("FICHE"), QStringLiteral("Fermer"), 1, QStringLiteral("Shut")},
        {"contexte_inconnu", QStringLiteral("fiche"), QStringLiteral("Fermer"), 1, QStringLiteral("Fermer")},
        {"texte_absent", QStringLiteral("Fiche"), QStringLiteral("Ouvrir"), 1, QStringLiteral("Ouvrir")},
        {"128_premiers_caracteres", QStringLiteral("Etat"), Long200, 1, QStringLiteral("Long")},
        {"129_caracteres_ne_sont_pas_la_cle", QStringLiteral("Etat"), Long200.left(127) + QStringLiteral("y"), 1,
         Long200.left(127) + QStringLiteral("y")},
        {"langue_sans_colonne", QStringLiteral("Fiche"), QStringLiteral("Fermer"), 7, QStringLiteral("Fermer")},
        {"texte_vide", QStringLiteral("Fiche"), QString(), 1, QString()},
    };
    for (const auto& c : cas)
        EXPECT_EQ(KWELangue::Traduire(c.contexte, c.texte, c.langue), c.attendu) << c.nom;
}

TEST_F(LangueTest, ChargeUneFoisPuisLibereLeChargement)
{
    Enregistrer({{QStringLiteral("C"), QStringLiteral("Oui"), QStringLiteral("Yes"), QString()}});
    EXPECT_EQ(KWELangue::Traduire(QStringLiteral("C"), QStringLiteral("Oui"), 0), QStringLiteral("Oui"));
    EXPECT_FALSE(KWELangue::DictionnaireCharge()) << "language 0 reads nothing";
    EXPECT_EQ(FDetruit, 0);

    EXPECT_EQ(KWELangue::Traduire(QStringLiteral("C"), QStringLiteral("Oui"), 1), QStringLiteral("Yes"));
    EXPECT_TRUE(KWELangue::DictionnaireCharge());
    EXPECT_FALSE(KWELangue::ChargementDefini());
    EXPECT_EQ(FDetruit, 1) << "the loader is freed once the dictionary is loaded";
    EXPECT_EQ(KWELangue::Traduire(QStringLiteral("C"), QStringLiteral("oui"), 1), QStringLiteral("Yes"));
}

TEST_F(LangueTest, SansChargementLangueZeroPasseEtLaTraductionEchoue)
{
    EXPECT_EQ(KWELangue::Traduire(QStringLiteral("C"), QStringLiteral("Oui"), 0), QStringLiteral("Oui"));
    try {
        KWELangue::Traduire(QStringLiteral("C"), QStringLiteral("Oui"), 1);
        FAIL() << "no loader: the translation must raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Aucun dictionnaire de défini, traduction impossible !"));
    }
}

TEST_F(LangueTest, CollisionApresNormalisationGardeLeTexteCharge)
{
    Enregistrer({
        {QStringLiteral("C"), QStringLiteral("Valider"), QStringLiteral("Validate"), QString()},
        {QStringLiteral("C"), QStringLiteral("VALIDER "), QStringLiteral("Confirm"), QString()},
    });
    EXPECT_EQ(KWELangue::Traduire(QStringLiteral("C"), QStringLiteral("valider"), 1),
              QStringLiteral("Validate"));
    // The second row kept "VALIDER " as its key: only that exact text could match it, and its
    // normalised form is the first row's.
    EXPECT_EQ(KWELangue::Traduire(QStringLiteral("C"), QStringLiteral("VALIDER "), 1),
              QStringLiteral("Validate"));
}

TEST(LangueNormalisation, FormeCle)
{
    EXPECT_EQ(KWELangue::NormaliserCle(QStringLiteral("\t  Écran\r\nPRINCIPAL \r\n")),
              QStringLiteral("Écranprincipal"));
    EXPECT_EQ(KWELangue::NormaliserCle(QStringLiteral("a\nb")), QStringLiteral("a\nb"));
}

}   // namespace
