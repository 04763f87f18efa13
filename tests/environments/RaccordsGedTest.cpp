// Once the environments are initialised, the listings' document-store controls follow the
// collaborator's right TGED on the fixture's common base, and the document-management driver takes
// the program from the environment's installation folder, the company chosen last and the
// environment's dossier opening.
#include "clientservice/ged/U_Gedorim.h"
#include "common/D_BDDCommun.h"
#include "common/F_FicheBDDEdition.h"
#include "common/U_UtilsGestion.h"
#include "core/U_EGestion.h"
#include "environments/F_ListeSocieteOxa.h"
#include "environments/U_EnvironnementKWE.h"
#include "tests/environments/BancEnvironnements.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <QCheckBox>
#include <QRadioButton>

namespace {

kwebases::TDescriptionBase DescriptionCommunRaccordsGed()
{
    kwebases::TDescriptionBase d = kwebases::DescriptionCommun();
    kwebases::AjouterDroitsCommun(d);
    return d;
}

// The fixture's common base with its rights, firm 01 and dossier D1 open, and the exchange files
// in the bench's folder.
class RaccordsGedEnvironnementTest : public BancEnvironnementsTest {
protected:
    void SetUp() override
    {
        BancEnvironnementsTest::SetUp();
        kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
        kwebases::TBasesCommunesOuvertes::ChargerDroitsEnMemoire();
        ParametrageCommun().RepTemporaire = Dossier() + QStringLiteral("/tmp");
    }
    kwebases::TBasesCommunesOuvertes FBasesRaccords{kwebases::TMoteurBase::SQLite, std::nullopt, DescriptionCommunRaccordsGed()};
};

struct CasDroitGedRaccord {
    const char* Nom;
    const char* Collaborateur;
    bool ClassementActif;
};
KWE_CAS_NOMME(CasDroitGedRaccord, Nom)

class DroitGedRaccordTable : public RaccordsGedEnvironnementTest,
                             public ::testing::WithParamInterface<CasDroitGedRaccord> {};

TEST_P(DroitGedRaccordTable, LesControlesDuListingSuiventLeDroitTGED)
{
    const CasDroitGedRaccord& c = GetParam();
    DataModuleBDDCommun()->Collaborateur = QString::fromLatin1(c.Collaborateur);
    auto etatCase = [] {
        QWidget fenetre;
        auto* caseGed = new QCheckBox(&fenetre);
        auto* automatique = new QRadioButton(&fenetre);
        TFicheBDDEdition::ConfigurerControlesGed(QStringLiteral("CCCC"), caseGed, automatique, nullptr, nullptr, nullptr);
        return std::pair{caseGed->isEnabled(), automatique->isEnabled()};
    };
    EXPECT_EQ(etatCase(), std::pair(false, false)) << "no rights layer yet: nothing granted";
    InitialiserEnvironnements();
    EXPECT_EQ(etatCase(), std::pair(c.ClassementActif, c.ClassementActif));
}

INSTANTIATE_TEST_SUITE_P(Collaborateurs, DroitGedRaccordTable,
                         ::testing::Values(CasDroitGedRaccord{"profil_avec_TGED", "JMARTIN", true},
                                           CasDroitGedRaccord{"administrateur", "ADMIN", true},
                                           CasDroitGedRaccord{"profil_RIEN", "BLOQUE", false},
                                           CasDroitGedRaccord{"profil_de_tous_les_cabinets", "STAGE", true}),
                         kwetest::NomDuCas());

TEST_F(RaccordsGedEnvironnementTest, LePiloteTrouveLeProgrammeDansLeRepertoireDeLEnvironnement)
{
    const QString installation = Dossier() + QStringLiteral("/ztclient");
    // The document-management client installed there, with the program.
    kwetest::WriteFile(installation + QStringLiteral("/ZtClient.exe"), "x");
    kwetest::WriteFile(installation + QStringLiteral("/Dozir.exe"), "x");
    KWERegistre::Ecrire(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tolvane\\ZTCLIENTSQL"), QStringLiteral("REPINST"),
                        QString(installation).replace(QLatin1Char('/'), QLatin1Char('\\')) + QLatin1Char('\\'));
    ged::TGedorim avant;
    avant.Initialiser();
    EXPECT_TRUE(avant.CheminProg.isEmpty());
    EXPECT_FALSE(avant.ChoisirSocieteOxa);
    EXPECT_FALSE(avant.OuvrirDossierGed);

    InitialiserEnvironnements();
    ged::TGedorim g;
    g.Initialiser();
    EXPECT_EQ(g.CheminProg, installation + QStringLiteral("/Dozir.exe")) << "found without case";

    // The company chosen last is taken without showing the chooser.
    CodeSocieteOxa() = QStringLiteral("SOC7");
    ASSERT_TRUE(g.ChoisirSocieteOxa);
    QString code;
    EXPECT_TRUE(g.ChoisirSocieteOxa(code));
    EXPECT_EQ(code, QStringLiteral("SOC7"));

    // The environment's opening: a dossier is open already, another one is refused.
    ASSERT_TRUE(g.OuvrirDossierGed);
    try {
        g.OuvrirDossierGed(QStringLiteral("D2"), TAppli{aCompta}, 0);
        ADD_FAILURE() << "opened while D1 is active";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Le dossier \"D2\" ne peut être ouvert car le dossier \"D1\" est déjà actif !"));
    }

    // A driver that brings its own chooser keeps it.
    ged::TGedorim propre;
    propre.ChoisirSocieteOxa = [](QString& Code) {
        Code = QStringLiteral("PROPRE");
        return true;
    };
    propre.Initialiser();
    EXPECT_TRUE(propre.ChoisirSocieteOxa(code));
    EXPECT_EQ(code, QStringLiteral("PROPRE"));
}

} // namespace
