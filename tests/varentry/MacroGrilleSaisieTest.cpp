// SAISIR of a macro script on the quick-entry window's grid changes the value of the current row
// (the column by its index, the text after it), and "Valider" writes it to the work file.
#include "tests/varentry/OutilsVarentry.h"

#include "platform/rtl/CodePage.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"
#include "varentry/F_SaisieRapideVariablesAutonome.h"
#include "varentry/F_SaisieVariationAppliqueAutonome.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class MacroGrilleSaisie : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        qputenv("KWE_REGISTRE", QFile::encodeName(Chemin("registre")));
        FFenetre.RepertoireFichiers = FDossier.path();
        FFenetre.DefinirFiches(&FVariation, &FLibelle, &FEdition);
    }
    void TearDown() override
    {
        qunsetenv("KWE_REGISTRE");
        ChargerMacros(QStringLiteral("/inexistant"));   // no script any more
    }
    QString Chemin(const QString& nom) const { return QDir(FDossier.path()).filePath(nom); }

    QTemporaryDir FDossier;
    TFormSaisieVariationAppliqueAutonome FVariation;
    TFormSaisieRapideLibPiedBulletinAutonome FLibelle;
    TFormEditionSaisieRapideVariableAutonome FEdition;
    TFormSaisieRapideVariablesAutonome FFenetre;
};

TEST_F(MacroGrilleSaisie, SaisirOnTheGridChangesTheValueThatValiderWrites)
{
    kwetest::WriteFile(Chemin("variables.csv"), kwetest::ReadFile(vetest::Fixture("fenetre_entree.csv")));
    // Rows by name: Aubert, Bernard, Cordier; columns 100_1 (amount), 200_2 (rate), 300_3.
    vetest::ChargerScript(FDossier.path(), {"#FORMSAISIERAPIDEVARIABLESAUTONOME", "TIMER 0",
                                            "DBGRIDVARIABLES SAISIR 0 2500", "DBGRIDVARIABLES TOUCHE BAS",
                                            "DBGRIDVARIABLES SAISIR 1 12,5", "BITBTNVALIDER CLIQUER"});
    EXPECT_EQ(FFenetre.ShowModal(), mrOk);
    const QStringList lignes =
        AnsiToString(kwetest::ReadFile(Chemin("variables.csv"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lignes.size(), 4);
    EXPECT_TRUE(lignes[1].startsWith(QStringLiteral("#000010;Aubert;Paul;"))) << lignes[1].toStdString();
    EXPECT_TRUE(lignes[1].endsWith(QStringLiteral(";#02;2500;;6;;"))) << lignes[1].toStdString();
    EXPECT_TRUE(lignes[3].startsWith(QStringLiteral("#000030;Bernard;Anne;"))) << lignes[3].toStdString();
    EXPECT_TRUE(lignes[3].endsWith(QStringLiteral(";#01;1000;12,5;5;Ligne un£¤Ligne deux;"))) << lignes[3].toStdString();
    // Cordier is untouched.
    EXPECT_TRUE(lignes[2].endsWith(QStringLiteral(";#01;3000;2;$G$Forfait;;"))) << lignes[2].toStdString();
}

}  // namespace
