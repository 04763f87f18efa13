// The dossier binding a program gets from DeclarerMiseAJourBaseSchema alone: a dossier step of a
// script runs on the dossier base bound with the dossier checks (InitBDDDossier, then InitBDD
// without update). Without a dossier binding the run stops at that section, which is neither
// logged as failed nor passed over for good, and the message names what is missing.
#include "core/U_KWELog.h"
#include "schema/U_MAJBase.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/schema/compta/BasesMAJCompta.h"

#include <gtest/gtest.h>

namespace {

using kwemajcompta::LigneMAJCompta;
using kwemajcompta::TBancMAJCompta;

class LiaisonDossierMAJ : public ::testing::Test {
protected:
    void SetUp() override
    {
        FLiaison = LiaisonBaseMAJ();
        FLiaisonDossier = LiaisonBaseDossierMAJ();
    }
    void TearDown() override { DefinirLiaisonsBasesMAJ(FLiaison, FLiaisonDossier); }

    // The common base holding dossier 01/D1 (no password) bound as the common module's own, the
    // dossier's accounting base at 295 with an empty partners' account, and the update files.
    void Preparer(TBancMAJCompta& Banc)
    {
        kwebases::TDescriptionBase commun = kwemajcompta::DescriptionCommunDossierCompta();
        commun.Tables[0].Colonnes += QStringLiteral(" DOS_MDP:T41");
        commun.Lignes = {LigneMAJCompta(QStringLiteral("DOSSIER"), {{QStringLiteral("CAB_CODE"), QStringLiteral("01")},
                                                                    {QStringLiteral("DOS_CODE"), QStringLiteral("D1")},
                                                                    {QStringLiteral("DOS_MDP"), QString()}})};
        Banc.LierCommun(Banc.ConstruireCommune(commun));
        FDossier = kwemajcompta::DescriptionDossierCompta();
        FDossier.Lignes = {LigneMAJCompta(QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_CODE"), 1}, {QStringLiteral("PAR_LONG_CPT"), 8}}),
                           LigneMAJCompta(QStringLiteral("ASSOCIE"), {{QStringLiteral("ASS_NUM"), 1}, {QStringLiteral("ASS_NUM_CPT"), QString()}}),
                           LigneMAJCompta(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), 295}})};
        Banc.ConstruireDossier(FDossier);
        const QString base = Banc.Rep() + QStringLiteral("/Base");
        QDir().mkpath(base);
        kwetest::WriteFile(base + QStringLiteral("/DB_D_COMPTA.STRUCT"), kwebases::StructureBase(FDossier));
        kwetest::WriteFile(base + QStringLiteral("/DB_D_COMPTA.ver"), QByteArray("D_COMPTA=296\r\n#296\r\nEXE=TMajCptAssocie\r\n"));
        kwetest::WriteFile(base + QStringLiteral("/donnees.ver"), QByteArray());
        KWELog::CreerFichierLog(Banc.Rep(), QStringLiteral("erreurs_liaison.rpt"));
    }
    // Runs the update of the dossier base from 295; the boxes shown and the lines failed.
    void Executer(TBancMAJCompta& Banc, QStringList& Boites, QStringList& Echecs)
    {
        TMiseAJourBase moteur;
        moteur.SetBase(QStringLiteral("D_COMPTA"));
        moteur.SetRepBase(Banc.RepDossier());
        moteur.SetDonnees(Banc.Rep() + QStringLiteral("/Base/donnees.ver"));
        moteur.SetCurrVer(295);
        kwetest::RepondeurBoites repondeur;
        try {
            moteur.Executer();
        } catch (const EAbort&) {
        }
        Boites = repondeur.Messages;
        Echecs = moteur.LignesEnEchec();
    }

    TLiaisonBaseMAJ FLiaison;
    TLiaisonBaseDossierMAJ FLiaisonDossier;
    kwebases::TDescriptionBase FDossier;
};

TEST_F(LiaisonDossierMAJ, TheEngineDeclaredAloneBindsTheDossierStepsWithTheDossierChecks)
{
    TBancMAJCompta banc;
    // As a program: nothing declared but what the schema update declares itself.
    DefinirLiaisonsBasesMAJ({}, {});
    DeclarerMiseAJourBaseSchema();
    ASSERT_TRUE(LiaisonBaseDossierMAJ());
    Preparer(banc);
    QStringList boites, echecs;
    Executer(banc, boites, echecs);
    EXPECT_TRUE(boites.isEmpty()) << boites.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(echecs.isEmpty()) << echecs.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT ASS_NUM_CPT FROM ASSOCIE")), QStringList{QStringLiteral("45700000")});
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("296")});
}

TEST_F(LiaisonDossierMAJ, WithoutADossierBindingTheRunStopsAtTheSectionAndSaysWhatIsMissing)
{
    TBancMAJCompta banc;
    DefinirLiaisonsBasesMAJ({}, {});
    DeclarerMiseAJourBaseSchema();
    DefinirLiaisonsBasesMAJ(LiaisonBaseMAJ(), {});
    Preparer(banc);
    QStringList boites, echecs;
    Executer(banc, boites, echecs);
    EXPECT_EQ(boites, QStringList{QStringLiteral("Liaison des bases de dossier non déclarée pour la mise à jour !")});
    EXPECT_TRUE(echecs.isEmpty()) << echecs.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT ASS_NUM_CPT FROM ASSOCIE")), QStringList{QString()});
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("295")});

    // Declared at the next open, the section runs.
    DeclarerMiseAJourBaseSchema();
    Executer(banc, boites, echecs);
    EXPECT_TRUE(boites.isEmpty()) << boites.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT ASS_NUM_CPT FROM ASSOCIE")), QStringList{QStringLiteral("45700000")});
    EXPECT_EQ(banc.LireDossier(QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("296")});
}

}   // namespace
