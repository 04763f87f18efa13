// The review-work rule of the rights with the real accounting module: in client-access mode, a
// collaborator's web access asking for a review work other than "RCRQ" is granted with
// "/ACCES_COLLAB_DALVIS", else the collaborator's profile decides, whatever the function's
// opening to clients.
#include "accounting/U_Comptabilite.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/D_BDDCommun.h"
#include "core/U_KWEParametre.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "environments/U_DroitsFonction.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CasTravailRevision {
    const char* Nom;
    const char* Collaborateur;
    const char* Fonction;
    bool Commutateur;   // "/ACCES_COLLAB_DALVIS" on the command line
    bool AvecModule;    // InitialiserComptabilite called
    bool Attendu;
};
KWE_CAS_NOMME(CasTravailRevision, Nom)

class DroitsTravauxRevision : public ::testing::TestWithParam<CasTravailRevision> {};

// Each case gets its own bases, parameters and data module, so the cases don't depend on rows left
// by another.
TEST_P(DroitsTravauxRevision, LAccesWebDUnCollaborateurAuxTravauxDeRevision)
{
    const CasTravailRevision& c = GetParam();
    TKWEEtatDAL::Instance().Demarrer();
    QTemporaryDir dossier;
    kwebases::TDescriptionBase d = kwebases::DescriptionCommun();
    kwebases::AjouterDroitsCommun(d);
    // Two review works closed to clients; profile COMP grants both.
    for (const char* f : {"RABO", "RCRQ"}) {
        const QString code = QString::fromLatin1(f);
        d.Lignes.push_back({QStringLiteral("FONCTION"), {{QStringLiteral("FONC_CODE"), code}, {QStringLiteral("FONC_LIB"), code}}});
        // The row closes the function to clients. RCRQ is therefore refused in client mode even
        // though the next row grants it to the profile.
        d.Lignes.push_back({QStringLiteral("INST_FONCTION"), {{QStringLiteral("FONC_CODE"), code}, {QStringLiteral("FONC_ACCESCLIENT"), false}}});
        d.Lignes.push_back({QStringLiteral("SECURITE_FONCTION"), {{QStringLiteral("SECU_CODE"), QStringLiteral("COMP")}, {QStringLiteral("FONC_CODE"), code}}});
    }
    {
        // The base lives in this inner block so that it is closed before the engine is stopped,
        // and before the temporary folder holding its file is deleted.
        kwebases::TBaseConstruite commun(d, kwebases::TMoteurBase::Jet, dossier.path());
        commun.Lier(*DataModuleBDDCommun()->DatabaseC_COMMUN());
        DataModuleBDDCommun()->ChargerSecuritesEnMemoire();
        // The command-line parameters are shared by the whole process. They are emptied first,
        // otherwise the switch set by one case would still be there for the next.
        KWEParametre::ToutSupprimer();
        if (c.Commutateur)
            KWEParametre::Ajouter(QStringLiteral("/ACCES_COLLAB_DALVIS"));
        if (c.AvecModule)
            InitialiserComptabilite();
        DataModuleBDDCommun()->DefinirModeAccesClient(true, QStringLiteral("D1"));
        // Set for every case, so this flag alone can't explain a difference between two results.
        DataModuleBDDCommun()->AccesCollabDalvis = true;
        DataModuleBDDCommun()->InitialiserCabinet(QStringLiteral("01"));
        EXPECT_EQ(AccesFonction(QString::fromLatin1(c.Collaborateur), QString::fromLatin1(c.Fonction), QStringLiteral("D1")),
                  c.Attendu);
        // The data module is freed while the base it is bound to still exists.
        LibererDataModuleBDDCommun();
    }
    TKWEEtatDAL::Instance().Arreter();
}

// The cases go in pairs that differ by one input. BLOQUE asking for RABO is refused, then granted
// once the switch is there. JMARTIN gets RABO through COMP but not RCRQ, which follows the client
// rule, and loses RABO when the accounting module isn't initialised.
INSTANTIATE_TEST_SUITE_P(
    AccesClient, DroitsTravauxRevision,
    ::testing::Values(CasTravailRevision{"travail_selon_le_profil_du_collaborateur", "JMARTIN", "RABO", false, true, true},
                      CasTravailRevision{"travail_refuse_au_profil_rien", "BLOQUE", "RABO", false, true, false},
                      CasTravailRevision{"travail_accorde_par_le_commutateur", "BLOQUE", "RABO", true, true, true},
                      CasTravailRevision{"rcrq_suit_la_regle_des_clients", "JMARTIN", "RCRQ", false, true, false},
                      CasTravailRevision{"sans_le_module_aucun_travail_de_revision", "JMARTIN", "RABO", false, false, false}),
    kwetest::NomDuCas());

}   // namespace
