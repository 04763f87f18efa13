// The last pay year of a dossier: the highest year among the payroll base files of its folder in
// the payroll data folder, names matched without case, 0 without any.
#include "common/U_UtilsGestion.h"
#include "payroll/routines/U_Paie.h"
#include "platform/rtl/Exception.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The payroll data folder in a temporary folder, given back after each test.
class DernierMillesimePaie : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRacine.isValid());
        FAncienRepPaie = ParametrageCommun().RepPaie;
        ParametrageCommun().RepPaie = FRacine.filePath(QStringLiteral("Paie"));
    }
    void TearDown() override { ParametrageCommun().RepPaie = FAncienRepPaie; }
    // Creates the dossier folder 01ABC with these files (each holding a few bytes).
    void CreerDossierPaie(const QStringList& Fichiers)
    {
        const QString dossier = QDir(ParametrageCommun().RepPaie).filePath(QStringLiteral("01ABC"));
        ASSERT_TRUE(QDir().mkpath(dossier));
        for (const QString& f : Fichiers)
            kwetest::WriteFile(QDir(dossier).filePath(f), "base");
    }
    QTemporaryDir FRacine;
    QString FAncienRepPaie;
};

struct TCasDernierMillesimePaie {
    const char* Nom;
    bool DossierCree;
    QStringList Fichiers;
    int Attendu;
};
KWE_CAS_NOMME(TCasDernierMillesimePaie, Nom)

class DernierMillesimePaieCas : public DernierMillesimePaie,
                                public ::testing::WithParamInterface<TCasDernierMillesimePaie> {};

TEST_P(DernierMillesimePaieCas, PlusGrandeAnneeDesBasesDePaie)
{
    const TCasDernierMillesimePaie& c = GetParam();
    if (c.DossierCree)
        CreerDossierPaie(c.Fichiers);
    EXPECT_EQ(DernierMillesimeDossier(QStringLiteral("01ABC")), c.Attendu);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, DernierMillesimePaieCas,
    ::testing::Values(
        TCasDernierMillesimePaie{"deux_annees", true, {QStringLiteral("D_PAIE2019.MDB"), QStringLiteral("D_PAIE2021.MDB")}, 2021},
        // The later year comes first in name order here: the largest wins, not the last listed.
        TCasDernierMillesimePaie{"noms_sans_casse", true, {QStringLiteral("d_paie2023.mdb"), QStringLiteral("D_Paie2022.Mdb")}, 2023},
        // Other bases and the lock file of a payroll base are no payroll bases.
        TCasDernierMillesimePaie{"autres_fichiers_ignores",
                                 true,
                                 {QStringLiteral("D_COMPTA.MDB"), QStringLiteral("D_PAIE2030.LDB"), QStringLiteral("D_PAIE2017.MDB"),
                                  QStringLiteral("X_PAIE2031.MDB")},
                                 2017},
        TCasDernierMillesimePaie{"dossier_vide", true, {}, 0},
        TCasDernierMillesimePaie{"dossier_absent", false, {}, 0}),
    kwetest::NomDuCas());

TEST_F(DernierMillesimePaie, UnNomSansAnneeNumeriqueEchoueALaConversion)
{
    CreerDossierPaie({QStringLiteral("D_PAIE2020.MDB"), QStringLiteral("D_PAIE20XX.MDB")});
    try {
        DernierMillesimeDossier(QStringLiteral("01ABC"));
        ADD_FAILURE() << "a year that is no number must fail";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("20XX"))) << e.Message().toStdString();
    }
}

TEST_F(DernierMillesimePaie, SansDossierDePaieLeDossierCourantNEstPasCherche)
{
    // A dossier folder with a payroll base in the current folder: not the payroll data folder.
    QDir::setCurrent(FRacine.path());
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("01ABC")));
    kwetest::WriteFile(QStringLiteral("01ABC/D_PAIE2024.MDB"), "base");
    ParametrageCommun().RepPaie.clear();
    EXPECT_EQ(DernierMillesimeDossier(QStringLiteral("01ABC")), 0);
}

} // namespace
