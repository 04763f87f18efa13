// The closing library's start-up, in a program's order after the accounting module's: the detail
// commands can be run by name from then on, and are gone once the program ends.
#include "accounting/U_Comptabilite.h"
#include "accounting/etats/U_ClotureCompta.h"
#include "core/U_Executer.h"

#include <gtest/gtest.h>

namespace testcloturecompta {

TEST(DemarrageClotureCompta, LesCommandesDeDetailSontEnregistreesAuDemarrageEtRetireesALaFin)
{
    const QStringList noms = {"TRecupAnnexeCCA", "TRecupAnnexePCA", "TRecupAnnexeCAP", "TRecupAnnexePAR",
                              "TRecup2053Detail", "TRecup2053Soldes", "TValid2079CICE1", "TValid2079CICE2",
                              "TValid2079CICE3", "TValid2079CICE4", "TRecup2035ADet1", "TRecup2035ADet2",
                              "TRecup2035BDet1", "TRecup2035BDet2"};
    TerminerClotureCompta();
    for (const QString& n : noms)
        EXPECT_FALSE(TExecuter::EstEnregistree(n)) << n.toStdString();
    InitialiserComptabilite();
    InitialiserClotureCompta();
    for (const QString& n : noms) {
        EXPECT_TRUE(TExecuter::EstEnregistree(n)) << n.toStdString();
        EXPECT_NE(TExecuter::Creer(n, QStringLiteral("2023;30/06/2024")), nullptr) << n.toStdString();
    }
    TerminerClotureCompta();
    TerminerComptabilite();
    for (const QString& n : noms)
        EXPECT_FALSE(TExecuter::EstEnregistree(n)) << n.toStdString();
}

}   // namespace testcloturecompta
