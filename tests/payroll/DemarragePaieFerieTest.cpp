// The payroll's start-up wires the real parts into the payroll data module: the commons' opening
// makes the real public-holiday manager, which supplies the reference base and follows the
// dossier's opening and closing.
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/F_Attente.h"
#include "payroll/U_DemarragePaie.h"
#include "payroll/routines/U_GestJourFerie.h"
#include "platform/db/Field.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(DemarragePaie, TheCommonsOpeningMakesTheRealHolidayManagerThatFollowsTheDossier)
{
    KWE_TEST_ISOLE();
    kwepaie::TBancModulePaie banc;
    kwepaie::TBancModulePaie::DeclarerModulePaie();
    banc.BaseAnnee(2024, {kwepaie::LignePaie(QStringLiteral("JOUR_FERIE"), {{QStringLiteral("JF_ANNEE"), 0}, {QStringLiteral("JF_MOIS"), 8},
                                                                          {QStringLiteral("JF_JOUR"), 16}, {QStringLiteral("JF_LIBELLE"), QStringLiteral("Saint-Roch")},
                                                                          {QStringLiteral("JF_ACTIF"), true}})});
    InitialiserPaie();
    TAttente attente;
    TDataModuleBDDPaie* m = DataModuleBDDPaie();
    m->OuvrirCommun(&attente);
    auto* gestion = dynamic_cast<TGestJourFerie*>(GestJourFerie());
    ASSERT_NE(gestion, nullptr);
    EXPECT_FALSE(gestion->ListeDossierChargee());
    // The supply of the movable feasts reached the reference base the module uses (the per-user copy).
    auto q = KWEBdd::CreerRequete(m->DatabaseC_PAIEZX(), QStringLiteral("SELECT COUNT(*) FROM JOUR_FERIE"));
    EXPECT_EQ(q->Fields()[0]->AsInteger(), 12);
    q.reset();

    m->SetMillesime(2024);
    ASSERT_TRUE(m->OuvrirDossier(QStringLiteral("D1"), false, false, false));
    EXPECT_TRUE(gestion->ListeDossierChargee());
    QString libelle;
    EXPECT_TRUE(gestion->EstFerie(EncodeDate(2024, 8, 16), libelle, false));
    EXPECT_EQ(libelle, QStringLiteral("Saint-Roch"));
    m->FermerDossier();
    EXPECT_FALSE(gestion->ListeDossierChargee());
    m->FermerCommun();
    EXPECT_EQ(GestJourFerie(), nullptr);
}

}   // namespace
