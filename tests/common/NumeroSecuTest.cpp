// The social security number: its key (Corsican departments, short and blank numbers, letters
// refused) and its display form with the key or without it.
#include "common/U_NumeroSecu.h"

#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct TCasCleSecu {
    const char* Nom;
    const char* Numero;
    int Cle;
};
KWE_CAS_NOMME(TCasCleSecu, Nom)

class CleNumeroSecu : public ::testing::TestWithParam<TCasCleSecu> {};

TEST_P(CleNumeroSecu, CalculCleSecu)
{
    const TCasCleSecu& c = GetParam();
    EXPECT_EQ(TNumeroSecu::CalculCleSecu(QString::fromLatin1(c.Numero)), c.Cle);
}

// Keys worked by hand: 97 - (number mod 97).
INSTANTIATE_TEST_SUITE_P(Cas, CleNumeroSecu,
                         ::testing::Values(
                             // 1850578123456 mod 97 = 8.
                             TCasCleSecu{"numero_complet", "1850578123456", 89},
                             // Computed as 1850519123456 (2A reads 19).
                             TCasCleSecu{"corse_du_sud", "185052A123456", 33},
                             // Computed as 1850518123456 (2B reads 18).
                             TCasCleSecu{"haute_corse", "185052B123456", 60},
                             // Padded on the right: 1850578120000.
                             TCasCleSecu{"numero_court", "185057812", 53},
                             TCasCleSecu{"vide", "", 0},
                             TCasCleSecu{"blancs", "   ", 0},
                             // A remainder of 0 gives 97: 97 * 19078124984 = 1850578123448.
                             TCasCleSecu{"reste_nul", "1850578123448", 97}),
                         kwetest::NomDuCas());

TEST(NumeroSecu, UneAutreLettreEchoueALaConversion)
{
    // "2C" in the department is not Corsica: the letter stays and the conversion fails.
    EXPECT_THROW(TNumeroSecu::CalculCleSecu(QStringLiteral("185052C123456")), EConvertError);
    EXPECT_THROW(TNumeroSecu::CalculCleSecu(QStringLiteral("1850578A23456")), EConvertError);
}

struct TCasFormatSecu {
    const char* Nom;
    const char* Numero;
    int Cle;
    const char* Attendu;
};
KWE_CAS_NOMME(TCasFormatSecu, Nom)

class FormatNumeroSecu : public ::testing::TestWithParam<TCasFormatSecu> {};

TEST_P(FormatNumeroSecu, FormaterNumeroSecu)
{
    const TCasFormatSecu& c = GetParam();
    EXPECT_EQ(TNumeroSecu::FormaterNumeroSecu(QString::fromLatin1(c.Numero), c.Cle), QString::fromLatin1(c.Attendu));
}

INSTANTIATE_TEST_SUITE_P(Cas, FormatNumeroSecu,
                         ::testing::Values(TCasFormatSecu{"avec_sa_cle", "1850578123456", 89, "1 85 05 78 123 456 89"},
                                           // The key on two digits.
                                           TCasFormatSecu{"cle_sur_deux_chiffres", "1850578123456", 5, "1 85 05 78 123 456 05"},
                                           // -1: a blank where the key would go.
                                           TCasFormatSecu{"sans_cle", "1850578123456", -1, "1 85 05 78 123 456 "},
                                           TCasFormatSecu{"corse", "185052A123456", 33, "1 85 05 2A 123 456 33"},
                                           // A short number: each blank goes where the text reaches.
                                           TCasFormatSecu{"numero_court", "18505", 0, "1 85 05    00"}),
                         kwetest::NomDuCas());

}   // namespace
