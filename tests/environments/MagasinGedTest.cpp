// The document store as the environment offers it: the right "TGED" and the program setting gate
// filing (nothing shown when refused), and the management layer's seam reaches the environment's
// program setting once the environments are set up.
#include "environments/U_MagasinGed.h"
#include "common/D_BDDCommun.h"
#include "environments/U_ConfigRep.h"
#include "environments/U_EnvironnementKWE.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"
#include <gtest/gtest.h>

namespace {
// AjouterDroitsCommun completes a description in place, so the plain common description is built
// first and the finished copy is handed to the fixture.
kwebases::TDescriptionBase CommunDroitsMagasinGed()
{
    kwebases::TDescriptionBase d = kwebases::DescriptionCommun();
    kwebases::AjouterDroitsCommun(d);
    return d;
}
} // namespace

// Each refused row differs from the accepted one ("STAGE", program 2) in a single field, so a
// failure points at either the right or the program setting.
struct TCasAccesMagasinGed {
    const char* Nom;
    const char* Collaborateur;
    uint8_t Programme;
    bool Accessible;
};
KWE_CAS_NOMME(TCasAccesMagasinGed, Nom)

class AccesMagasinGed : public testing::TestWithParam<TCasAccesMagasinGed> {};

TEST_P(AccesMagasinGed, DroitTGEDEtProgrammeEnService)
{
    const TCasAccesMagasinGed& c = GetParam();
    kwebases::TBasesCommunesOuvertes bases(kwebases::TMoteurBase::Jet, std::nullopt, CommunDroitsMagasinGed());
    kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
    // The rights are read into memory from the base opened above; the collaborator set next is the
    // one they are checked for.
    kwebases::TBasesCommunesOuvertes::ChargerDroitsEnMemoire();
    DataModuleBDDCommun()->Collaborateur = QString::fromLatin1(c.Collaborateur);
    ged::DefinirProgrammeGed(c.Programme);
    EXPECT_EQ(ged::EstGedAccessible(), c.Accessible);
    if (!c.Accessible) {
        // A refusal is told by the return value -1 alone: the recorder must end without a single
        // message box.
        kwetest::RepondeurBoites boites;
        EXPECT_EQ(ged::ArchiverDocumentsGed(QStringLiteral("TBIL"), {QStringLiteral("/tmp/absent.pdf")}, ged::KOptionGedAuto, 0), -1);
        EXPECT_TRUE(boites.Messages.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cas, AccesMagasinGed,
                         testing::Values(TCasAccesMagasinGed{"profil_rien", "BLOQUE", 2, false},
                                         TCasAccesMagasinGed{"profil_avec_tged", "STAGE", 2, true},
                                         TCasAccesMagasinGed{"sans_programme", "STAGE", 0, false}),
                         kwetest::NomDuCas());

TEST(MagasinGedEnvironnement, LaCoucheDeGestionAtteintLeReglageDeLEnvironnement)
{
    // The setting outlives a test and the cases above also write it, so it is put back to a known
    // 0 before the layers are connected.
    ged::DefinirProgrammeGed(0);
    InitialiserEnvironnements();
    EXPECT_EQ(MagasinDocuments(), &ged::MagasinDocumentsGed());
    EXPECT_EQ(ObtenirProgrammeGed(), 0);
    // Written through the management layer and read back through the environment's own function:
    // the change from 0 to 2 proves that both use one value.
    DefinirProgrammeGed(2);
    EXPECT_EQ(ged::ObtenirProgrammeGed(false), 2);
    // Tab and backslash both count as level separators, and each becomes "->".
    EXPECT_EQ(MagasinDocuments()->FormaterCheminPlanClassement(QStringLiteral("Racine\tAchats\\2023")), QStringLiteral("Racine->Achats->2023"));
    // Resetting the environments withdraws the store, so the management layer is back to a null
    // pointer.
    ReinitialiserEnvironnements();
    EXPECT_EQ(MagasinDocuments(), nullptr);
}
