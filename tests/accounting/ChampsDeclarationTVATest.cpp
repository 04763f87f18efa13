// The boxes of the two VAT returns: the codes in the returns' order, each label "  <code> - <wording>",
// and the account window's code lists taken from them.
#include "accounting/fenetres/comptes/F_ModifCompte.h"
#include "accounting/ecritures/U_UtilsTVA.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct TCasDeclaration {
    const char* Nom;
    const std::vector<TChampCA3CA12>& (*Champs)();
    const QStringList& (*Codes)();
    const char* CodesAttendus;
    const char* PremierLibelle;
    const char* DernierLibelle;
};

KWE_CAS_NOMME(TCasDeclaration, Nom)

class ChampsDeclarationTVA : public ::testing::TestWithParam<TCasDeclaration> {};

TEST_P(ChampsDeclarationTVA, CodesDansLOrdreEtLibellesDeuxBlancsCodeTiretIntitule)
{
    const TCasDeclaration& c = GetParam();
    const std::vector<TChampCA3CA12>& champs = c.Champs();
    const QStringList attendus = QString::fromLatin1(c.CodesAttendus).split(QLatin1Char(' '));
    QStringList codes;
    for (const TChampCA3CA12& champ : champs) {
        codes << champ.Code;
        const QString debut = QStringLiteral("  ") + champ.Code + QStringLiteral(" - ");
        EXPECT_TRUE(champ.Libelle.startsWith(debut)) << champ.Libelle.toStdString();
        // A wording of its own, without blanks around it.
        const QString intitule = champ.Libelle.mid(debut.size());
        EXPECT_FALSE(intitule.isEmpty()) << champ.Code.toStdString();
        EXPECT_EQ(intitule, intitule.trimmed()) << champ.Code.toStdString();
    }
    EXPECT_EQ(codes, attendus);
    EXPECT_EQ(c.Codes(), attendus);
    ASSERT_FALSE(champs.empty());
    EXPECT_EQ(champs.front().Libelle, QString::fromUtf8(c.PremierLibelle));
    EXPECT_EQ(champs.back().Libelle, QString::fromUtf8(c.DernierLibelle));
}

INSTANTIATE_TEST_SUITE_P(
    TVA, ChampsDeclarationTVA,
    ::testing::Values(
        TCasDeclaration{"MensuelleCA3_25Cases", &ChampsCA3, &CodesCA3,
                        "A1 A2 A3 A4 A5 B1 B2 B3 B4 B5 E1 E2 E3 E4 E5 E6 F1 F2 F3 F4 F5 F6 F7 F8 F9",
                        "  A1 - Ventes, prestations de services",
                        "  F9 - Opérations internes réalisées entre membres d'un assujetti unique"},
        TCasDeclaration{"AnnuelleCA12_39Cases", &ChampsCA12, &CodesCA12,
                        "00 01 02 2A 03 3A 3B 3C 3D 04 4B 4D 5A 5B 5C 06 6C 07 7B 08 8B 09 9A 9B 9C 10 AA AB AC 11 "
                        "12 13 14 I1 I2 I3 I4 I5 I6",
                        "  00 - Achats en franchise (RSA)", "  I6 - Taux réduit 1.05% (RSA)"}),
    kwetest::NomDuCas());

}  // namespace
