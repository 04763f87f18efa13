// The account roots of the review's VAT settings, from real dossier and firm review bases.
#include "accounting/ecritures/U_UtilsTVA.h"
#include "common/U_ListeAppli.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "tests/accounting/BancCompta.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Describes a base holding one PARAM_TVA row, with code 1. Both bases in the test share this
// layout and differ only in name and root lists, so a differing result can only come from the
// settings.
kwebases::TDescriptionBase ParamTVA(const QString& Nom, const char* Ttc, const char* Inv6, const char* Franchise)
{
    kwebases::TDescriptionBase d;
    d.Nom = Nom;
    d.Tables = {{QStringLiteral("PARAM_TVA"), QStringLiteral("the review's VAT settings"), QStringLiteral("TP_CODE"),
                 QStringLiteral("TP_CODE:L TP_RAC_TTC:M TP_RAC_INV6:M TP_RAC_ACH_FRAN:M")}};
    d.Lignes.push_back(kwecompta::Ligne(QStringLiteral("PARAM_TVA"), {{QStringLiteral("TP_CODE"), 1},
                                                                      {QStringLiteral("TP_RAC_TTC"), QString::fromLatin1(Ttc)},
                                                                      {QStringLiteral("TP_RAC_INV6"), QString::fromLatin1(Inv6)},
                                                                      {QStringLiteral("TP_RAC_ACH_FRAN"), QString::fromLatin1(Franchise)}}));
    return d;
}

TEST(RacinesTVA, DossierPuisCabinetEtSeulementAvecLaRevision)
{
    // The data layer is started before any base is built and stopped only after the inner block
    // has destroyed the connections and bases.
    TKWEEtatDAL::Instance().Demarrer();
    InitialiserKWEBdd();
    QTemporaryDir dossier;
    {
        // The lists mix line breaks and semicolons to exercise both separators. The 215 entry is
        // expected to be missing from the loaded list, which keeps 601, 607 and 622.
        kwebases::TBaseConstruite revD(ParamTVA(QStringLiteral("D_REVISION"), "", "601\r\n607\r\n215;622", "607"),
                                       kwebases::TMoteurBase::Jet, dossier.path());
        kwebases::TBaseConstruite revC(ParamTVA(QStringLiteral("C_REVISION"), "445\r\n446", "602", "608"),
                                       kwebases::TMoteurBase::Jet, dossier.path());
        auto baseD = revD.Ouvrir();
        auto baseC = revC.Ouvrir();
        // Non-empty seeds prove that the load clears its outputs rather than leaving them
        // untouched.
        QString ttc = QStringLiteral("x"), inv6 = QStringLiteral("x"), franchise = QStringLiteral("x");
        // Without the review module every list is empty, whatever the settings.
        DefinirApplisEnCours(TAppli{aCompta});
        ChargerRacinesTVA(ttc, inv6, franchise, nullptr, nullptr);
        EXPECT_TRUE(ttc.isEmpty() && inv6.isEmpty() && franchise.isEmpty());
        EXPECT_TRUE(ObtenirRacinesInv6(QString(), nullptr, nullptr).isEmpty());
        // Even an explicit root, here 12, gives nothing while aORI is absent.
        EXPECT_TRUE(ObtenirRacinesTTC(QStringLiteral("12"), nullptr, nullptr).isEmpty());
        DefinirApplisEnCours(TAppli{aCompta, aORI});
        ChargerRacinesTVA(ttc, inv6, franchise, nullptr, nullptr);
        EXPECT_EQ(ttc, QStringLiteral("445;446"));   // the dossier's is empty
        // A filled dossier list replaces the firm's rather than merging with it: the firm's 602
        // does not appear.
        EXPECT_EQ(inv6, QStringLiteral("601;607;622"));
        EXPECT_EQ(franchise, QStringLiteral("607"));
        EXPECT_EQ(ObtenirRacinesInv6(QString(), nullptr, nullptr), QStringLiteral("601;607;622"));
        EXPECT_EQ(ObtenirRacinesTTC(QString(), nullptr, nullptr), QStringLiteral("445;446"));
        EXPECT_EQ(ObtenirRacinesAchatsFranchise(QString(), nullptr, nullptr), QStringLiteral("607"));
        // A non-empty argument takes precedence over both bases, and its line break becomes a
        // semicolon.
        EXPECT_EQ(ObtenirRacinesTTC(QStringLiteral("12\r\n13"), nullptr, nullptr), QStringLiteral("12;13"));
        // The application list outlives this block, so aORI is removed again for whatever runs
        // next.
        DefinirApplisEnCours(TAppli{aCompta});
    }
    TKWEEtatDAL::Instance().Arreter();
}

}  // namespace
