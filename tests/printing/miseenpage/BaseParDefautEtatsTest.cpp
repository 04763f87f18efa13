// The default logical base of report layouts, as the opening of the firm's common data sets it.
#include "printing/miseenpage/U_CreationComposants_Fichier.h"

#include <gtest/gtest.h>

namespace {

class BaseParDefautEtatsTest : public ::testing::Test {
protected:
    void SetUp() override { FBaseAvantEtats = BaseParDefautEtats(); }
    void TearDown() override { DefinirBaseParDefautEtats(FBaseAvantEtats); }
    QString FBaseAvantEtats;
};

TEST_F(BaseParDefautEtatsTest, LaBaseDonneeEstGardeeJusquALaSuivante)
{
    DefinirBaseParDefautEtats(QString());
    EXPECT_TRUE(BaseParDefautEtats().isEmpty());
    DefinirBaseParDefautEtats(QStringLiteral("DB_C_COMMUN"));
    EXPECT_EQ(BaseParDefautEtats(), QStringLiteral("DB_C_COMMUN"));
    DefinirBaseParDefautEtats(QStringLiteral("DB_D_COMPTA"));
    EXPECT_EQ(BaseParDefautEtats(), QStringLiteral("DB_D_COMPTA"));
}

}   // namespace
