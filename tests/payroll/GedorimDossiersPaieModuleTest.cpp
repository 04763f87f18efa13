// The payroll-only case of the dossiers' creation in the document store (GedorimDossiersTest) run
// again with the real payroll module registered by InitialiserPaie: dossier GP of firm 01, in
// payroll only, is opened by the environments' opening at its last pay year through the payroll
// module, its exercise read from the module's year, and closed again; the run is sent to the
// stand-in document-management program.
#include "payroll/U_DemarragePaie.h"

#include "clientservice/ged/U_Gedorim.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "environments/U_EnvironnementKWE.h"
#include "forms/F_Attente.h"
#include "payroll/donnees/D_BDDPaie.h"
#include "schema/U_MAJBase.h"
#include "tests/clientservice/ged/LecteurIntErreursGed.h"
#include "tests/clientservice/ged/ProgrammeSuppleantGed.h"
#include "tests/fixtures/BasesPaieOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using TChampsGedPaie = std::vector<std::pair<QString, QString>>;

struct TCasGedPaieModule {
    const char* Nom;
    std::vector<int> Annees;        // the yearly bases of GP
    QStringList Ouvertures;         // "<dossier> <year> <file of DB_D_PAIE>" at each opening
    TChampsGedPaie Exercice;        // of GP's EXERCICE action; none when empty
};
KWE_CAS_NOMME(TCasGedPaieModule, Nom)

class GedorimDossiersPaieModule : public testing::TestWithParam<TCasGedPaieModule> {};

TEST_P(GedorimDossiersPaieModule, LaPaieSeuleSOuvreParLeModuleAuDernierMillesime)
{
    KWE_TEST_ISOLE();
    const TCasGedPaieModule& c = GetParam();
    kwepaie::TBancModulePaie banc;
    for (const int annee : c.Annees)
        banc.BaseAnnee(annee, {}, 1, QStringLiteral("GP"));
    InitialiserEnvironnements();
    DeclarerMiseAJourBaseSchema();
    InitialiserPaie();
    TAttente attente;
    DataModuleBDDPaie()->OuvrirCommun(&attente);

    ged::TGedorim g;
    g.Initialiser();
    TProgrammeSuppleantGed programme;
    programme.Brancher(g);
    programme.Scenario(QByteArray());
    g.CodeCabinet.clear();
    g.CodeJointForce = true;
    g.CodeSocieteOxa = QStringLiteral("SOC1");
    ASSERT_EQ(g.RepDonneesPaie, banc.RepPaie());
    ASSERT_TRUE(g.OuvrirDossierGed) << "the environments register the opening of the driver";
    // The registered opening, watched: the payroll module's year and dossier base once it is done.
    QStringList ouvertures;
    const auto ouvrir = g.OuvrirDossierGed;
    g.OuvrirDossierGed = [&](const QString& Code, TAppli Applis, int Millesime) {
        ouvrir(Code, Applis, Millesime);
        auto* jet = dynamic_cast<TKWEMoteurJet*>(DataModuleBDDPaie()->DatabaseD_PAIE()->Moteur());
        ouvertures << QStringLiteral("%1 %2 %3")
                          .arg(Code)
                          .arg(ModulesDonneesDossier().Paie->Millesime())
                          .arg(DataModuleBDDPaie()->DatabaseD_PAIE()->Connected() && jet ? QFileInfo(jet->Source()).fileName()
                                                                                          : QStringLiteral("<non connectée>"));
    };
    TLecteurIntErreursGed fenetre;

    g.CreerTousLesDossiers(true, QString(), false);

    EXPECT_EQ(ouvertures, c.Ouvertures);
    EXPECT_TRUE(g.LstErreur.isEmpty()) << g.LstErreur.join(QLatin1Char('|')).toStdString();
    TChampsGedPaie exercice;
    for (int i = 0; i < g.Actions().Count(); ++i)
        if (g.Actions().Items(i).Action() == ged::aExercice)
            for (int j = 0; j < g.Actions().Items(i).Rubriques().Count(); ++j)
                exercice.emplace_back(g.Actions().Items(i).Rubriques().Items(j).Nom(), g.Actions().Items(i).Rubriques().Items(j).Valeur());
    EXPECT_EQ(exercice, c.Exercice);
    ASSERT_GE(fenetre.Lignes.size(), 3);
    EXPECT_EQ(fenetre.Lignes.mid(1, 2), (QStringList{QStringLiteral("01 GP DUPONT"),
                                                      QStringLiteral("1 dossier(s) traité(s).")}))
        << fenetre.Lignes.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(EstDossierOuvert()) << "no dossier is left open";
    EXPECT_FALSE(DataModuleBDDPaie()->DatabaseD_PAIE()->Connected());
    DataModuleBDDPaie()->FermerCommun();
}

INSTANTIATE_TEST_SUITE_P(
    Cas, GedorimDossiersPaieModule,
    testing::Values(
        TCasGedPaieModule{"deux_millesimes",
                          {2022, 2023},
                          {QStringLiteral("GP 2023 D_PAIE2023.MDB")},
                          {{QStringLiteral("EXO_DATE_DEB"), QStringLiteral("20230101")},
                           {QStringLiteral("EXO_DATE_FIN"), QStringLiteral("20231231")},
                           {QStringLiteral("EXO_B_COURANT"), QStringLiteral("1")}}},
        // Without a yearly base the dossier is sent from its record, never opened.
        TCasGedPaieModule{"sans_base_de_paie", {}, {}, {}}),
    kwetest::NomDuCas());

}   // namespace
