/*
 * Checks the set of running applications: membership, its one-byte form and the two payroll
 * questions, all asked of the shared set that DefinirApplisEnCours replaces.
 */
#include "common/U_ListeAppli.h"

#include <gtest/gtest.h>

TEST(ListeAppli, AvantLOuvertureDuCommunAucuneApplicationNeTourne)
{
    DefinirApplisEnCours(TAppli());
    EXPECT_FALSE(EstPaieEnCours());
    EXPECT_FALSE(EstPaieSeuleEnCours());
    for (int a = aCompta; a <= aLiaisonExcel; ++a)
        EXPECT_FALSE(ApplisEnCours().Contient(TListeAppli(a))) << a;
}

TEST(ListeAppli, LesBitsSuiventLOrdreEtUnEnsembleVideVautLesApplicationsEnCours)
{
    // The bits of 0x09 are 0 and 3; 0x80 is bit 7.
    EXPECT_EQ((TAppli{aCompta, aPaie}).Octet(), 0x09);
    EXPECT_EQ((TAppli{aLiaisonExcel}).Octet(), 0x80);
    DefinirApplisEnCours(TAppli{aPaie});
    EXPECT_TRUE(EstPaieSeuleEnCours());
    // An empty set stands for the running applications; a filled one comes back unchanged.
    EXPECT_EQ(ApplisOuEnCours(TAppli()), TAppli{aPaie});
    EXPECT_EQ(ApplisOuEnCours(TAppli{aCompta}), TAppli{aCompta});
    DefinirApplisEnCours(TAppli{aPaie, aLiaisonExcel});
    EXPECT_TRUE(EstPaieEnCours());
    EXPECT_FALSE(EstPaieSeuleEnCours());
    // Rights management alone is neither accounting nor payroll.
    DefinirApplisEnCours(TAppli{aSecurite});
    EXPECT_FALSE(EstPaieEnCours());
    EXPECT_FALSE(ApplisEnCours().Contient(aCompta));
}
