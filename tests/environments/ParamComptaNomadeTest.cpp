// The connection parameters window filled from an environment configuration, offscreen.
#include "environments/F_ParamComptaNomade.h"

#include "environments/U_ConfigRep.h"
#include "forms/mdBUTTONS.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The document setting and the label vary independently: the first decides the radio button, the
// second the title of the file field.
struct CasParamComptaNomade {
    const char* Nom;
    int ProgrammeGed;
    const char* Libelle;    // application label given by the program
    // Expected state of RadioGedorim; RadioAucun must always show the opposite.
    bool Gedorim;
    const char* TitreFichier;
};
KWE_CAS_NOMME(CasParamComptaNomade, Nom)

class ParamComptaNomade : public ::testing::TestWithParam<CasParamComptaNomade> {};

TEST_P(ParamComptaNomade, MontreLaConfiguration)
{
    const CasParamComptaNomade& cas = GetParam();
    TConfigRep config;
    config.WinProgramme = QStringLiteral("/opt/kwe");
    config.WinCommun = QStringLiteral("D:\\Data\\Commun");
    config.WinTransfert = QStringLiteral("10.0.0.1:21");
    config.GedorimServeur = QStringLiteral("SRVOXA");
    config.ProgrammeGed = uint8_t(cas.ProgrammeGed);
    TFormParamComptaNomade fiche;
    // The window is filled before it is shown, and only from the configuration and the label.
    config.RemplirInfoConfig(fiche, QString::fromUtf8(cas.Libelle));
    bool ouvert = false;
    QString focus;
    QTimer minuterie;
    // ShowModal does not return until the window closes, so whatever needs the open window is done
    // from this timer, inside the modal loop.
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        // Ticks before the window is the active modal one are ignored, as are those after the
        // first useful tick, so the button is clicked once.
        if (ouvert || QApplication::activeModalWidget() != &fiche)
            return;
        ouvert = true;
        // Read before the click, while the focus is still the one the window gave itself on
        // opening.
        if (QWidget* w = fiche.focusWidget())
            focus = w->objectName();
        QTest::mouseClick(fiche.BitBtnFermer, Qt::LeftButton);
    });
    minuterie.start(20);
    EXPECT_EQ(fiche.ShowModal(), int(mrOk));
    EXPECT_TRUE(ouvert);
    EXPECT_EQ(focus, QStringLiteral("BitBtnFermer"));
    // The window object still exists after closing, so its fields can be read at leisure.
    EXPECT_EQ(fiche.RadioGedorim->isChecked(), cas.Gedorim);
    EXPECT_EQ(fiche.RadioAucun->isChecked(), !cas.Gedorim);
    // The choice is displayed but cannot be changed, in line with the read-only fields.
    EXPECT_FALSE(fiche.RadioGroupGed->isEnabled());
    EXPECT_EQ(fiche.LabelFichier->text(), QString::fromUtf8(cas.TitreFichier));
    EXPECT_EQ(fiche.EditProgramme->text(), QStringLiteral("/opt/kwe"));
    EXPECT_EQ(fiche.EditCommun->text(), QStringLiteral("D:\\Data\\Commun"));
    EXPECT_EQ(fiche.EditCheminTransfert->text(), QStringLiteral("10.0.0.1:21"));
    EXPECT_EQ(fiche.EditServeurOxa->text(), QStringLiteral("SRVOXA"));
    EXPECT_TRUE(fiche.EditFichier->text().isEmpty());
    EXPECT_TRUE(fiche.EditProgramme->isReadOnly());
}

// Only setting 2 selects Gedorim; 1 is shown like 0. A label that is not empty changes "Fichier de
// connexion" into "Fichier de configuration".
INSTANTIATE_TEST_SUITE_P(Configurations, ParamComptaNomade,
                         ::testing::Values(CasParamComptaNomade{"gedorim", 2, "", true, "Fichier de connexion"},
                                           CasParamComptaNomade{"aucun", 0, "", false, "Fichier de connexion"},
                                           CasParamComptaNomade{"un_vaut_aucun", 1, "", false, "Fichier de connexion"},
                                           CasParamComptaNomade{"avec_libelle_application", 2, "Comptabilité", true,
                                                                "Fichier de configuration"}),
                         kwetest::NomDuCas());

}   // namespace

// A long path shows whole (the window grows to it), from its start with the server's name, and
// whole in its tooltip.
TEST(ParamComptaNomadeChemins, UnLongCheminSeMontreEntierDepuisLeServeur)
{
    const QString chemin = QStringLiteral("\\\\SRVFICHIERS-CABINET\\Partages\\Production\\Comptabilite\\Donnees\\Communs\\2026");
    TConfigRep config;
    config.WinCommun = chemin;
    config.WinProgramme = QStringLiteral("/opt/kwe");
    TFormParamComptaNomade fiche;
    config.RemplirInfoConfig(fiche, QString());
    bool ouvert = false;
    // Starts at -1 so that a position never read cannot pass for the expected 0.
    int position = -1, largeur = 0;
    QTimer minuterie;
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
        if (ouvert || QApplication::activeModalWidget() != &fiche)
            return;
        ouvert = true;
        // Position and width are taken while the window is on screen, once it has been laid out
        // for the long path.
        position = fiche.EditCommun->cursorPosition();
        largeur = fiche.EditCommun->width();
        QTest::mouseClick(fiche.BitBtnFermer, Qt::LeftButton);
    });
    minuterie.start(20);
    fiche.ShowModal();
    // If the timer never met the window, the measures below would be meaningless.
    ASSERT_TRUE(ouvert);
    // With the cursor at the start the field shows the beginning of the path, which holds the
    // server's name.
    EXPECT_EQ(position, 0);
    // The text is measured in the field's own font, so the check follows whatever font the
    // platform gives.
    EXPECT_GE(largeur, fiche.EditCommun->fontMetrics().horizontalAdvance(chemin));
    EXPECT_EQ(fiche.EditCommun->toolTip(), chemin);
}
