// The firm's dossiers created in the document store: firm 03 of the fixture bases (H2 mother and
// H1 member of a tax group in accounting, H3 in payroll only, H4 in neither) sent in one exchange
// to the stand-in program, and the report of the run.
#include "clientservice/ged/U_Gedorim.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "platform/oxaclient/ServiceOxaClient.h"
#include "tests/clientservice/ged/BancFichesGed.h"
#include "tests/clientservice/ged/LecteurIntErreursGed.h"
#include "tests/clientservice/ged/ProgrammeSuppleantGed.h"
#include "tests/fixtures/ModulesDossierEnregistreurs.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ged {

namespace {
const QString KEnteteComptaDossiersGed = QStringLiteral(
    "Les dossiers suivants sont à créer à partir de la comptabilité (dossiers activés en paie et en comptabilité).");
const QString KEntetePaieDossiersGed =
    QStringLiteral("Les dossiers suivants sont à créer à partir de la paie (dossiers activés en paie uniquement).");
const QString KEnteteNonCreesDossiersGed =
    QStringLiteral("Les dossiers suivants n'ont pas été créés (ils ne sont activés ni en comptabilité ni en paie).");

// Firm 03 open without a dossier, the driver on the stand-in program, and the report window it shows.
class TBancDossiersGed {
public:
    explicit TBancDossiersGed(TAppli Applis, const QByteArray& Scenario = QByteArray())
        : Banc(QString(), Applis, QStringLiteral("2019"), QStringLiteral("03"))
    {
        TGedorim& g = Banc.Ged;
        FProgramme.Brancher(g);
        g.CodeCabinet.clear();   // the run takes the open firm's
        g.RepDonneesCompta = FProgramme.Chemin(QStringLiteral("Compta"));
        g.RepDonneesPaie = FProgramme.Chemin(QStringLiteral("Paie"));
        ParametrageCommun().RepPaie = g.RepDonneesPaie;
        FProgramme.Scenario(Scenario);
    }
    QStringList Lancements() const { return FProgramme.Journal().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // Each action as "ACTION ADR_CODE TYPE_MAJ".
    QStringList Actions()
    {
        QStringList l;
        const TListeAction& a = Banc.Ged.Actions();
        for (int i = 0; i < a.Count(); ++i)
            l << (TexteAction(a.Items(i).Action()) + QLatin1Char(' ') +
                  ValeurFicheGed(a.Items(i).Parametres(), QStringLiteral("ADR_CODE")).value_or(QString()) + QLatin1Char(' ') +
                  ValeurFicheGed(a.Items(i).Parametres(), QStringLiteral("TYPE_MAJ")).value_or(QString()))
                     .trimmed();
        return l;
    }
    TBancFichesGed Banc;
    TLecteurIntErreursGed Fenetre;

private:
    TProgrammeSuppleantGed FProgramme;
};

const QStringList KDestinatairesDossiersGed{QStringLiteral("CLIENT CA1 CREE_MODIF"), QStringLiteral("CLIENT EC1 CREE_MODIF"),
                                            QStringLiteral("CLIENT OG1 CREE_MODIF"), QStringLiteral("CLIENT SI1 CREE_MODIF")};
} // namespace

TEST(CreationDossiersGed, CabinetEntierMeresDAbordRapportComplet)
{
    TBancDossiersGed banc({aCompta});
    kwetest::RepondeurBoites boites;
    banc.Banc.Ged.CreerTousLesDossiers(false, QString(), false);
    EXPECT_TRUE(boites.Messages.isEmpty()) << boites.Messages.join(QLatin1Char('|')).toStdString();
    // The recipients, then the mother H2 before its member H1, each read from its record alone
    // (year N only); their ADR_CODE is the client code; H1 sends its bank.
    const QStringList actions = banc.Actions();
    ASSERT_GE(actions.size(), 4);
    QStringList destinataires = actions.mid(0, 4);
    destinataires.sort();
    EXPECT_EQ(destinataires, KDestinatairesDossiersGed);
    EXPECT_EQ(actions.mid(4), (QStringList{QStringLiteral("CLIENT ADRH2 CREE"), QStringLiteral("EXERCICE ADRH2 CREE_MODIF"),
                                           QStringLiteral("CLIENT ADRH1 CREE"), QStringLiteral("BANQUE H1 CREE"),
                                           QStringLiteral("EXERCICE ADRH1 CREE_MODIF"), QStringLiteral("FERME")}));
    EXPECT_EQ(ChampsFicheGed(banc.Banc.Ged.Actions().Items(5).Rubriques()),
              (TListeChampsGed{{"EXO_DATE_DEB", "20230701"}, {"EXO_DATE_FIN", "20240630"}, {"EXO_B_COURANT", "1"},
                               {"EXO_CODE_PRECEDENT", ""}}));
    EXPECT_EQ(banc.Lancements().size(), 1) << "one exchange for the whole firm";
    EXPECT_EQ(banc.Fenetre.Titres, QStringList{QStringLiteral("Dossier(s) créé(s) dans Oxa Client")});
    EXPECT_EQ(banc.Fenetre.Lignes, (QStringList{QStringLiteral("4 dossier(s) à traiter"), QStringLiteral("03 H2 Dossier H2"),
                                         QStringLiteral("03 H1 Dossier H1"), QStringLiteral("2 dossier(s) traité(s)."), QString(),
                                         KEntetePaieDossiersGed, QStringLiteral("03 H3 Dossier H3"), QStringLiteral("1 dossiers."),
                                         QString(), KEnteteNonCreesDossiersGed, QStringLiteral("03 H4 Dossier H4"),
                                         QStringLiteral("1 dossiers.")}));
    EXPECT_FALSE(EstDossierOuvert()) << "no dossier is left open";
}

TEST(CreationDossiersGed, LeMagasinGardeClientsBanquesEtExercices)
{
    QTemporaryDir dossier;
    const QString magasin = QDir(dossier.path()).filePath(QStringLiteral("oxa.db"));
    { TServiceOxaClient service(magasin); }
    TBancDossiersGed banc({aCompta}, "Magasin=" + magasin.toUtf8() + "\n");
    banc.Banc.Ged.CreerTousLesDossiers(false, QString(), false);
    EXPECT_TRUE(banc.Banc.Ged.ErreursReponse(QString()).isEmpty()) << banc.Banc.Ged.ErreursReponse(QString()).join(QLatin1Char('|')).toStdString();
    TServiceOxaClient service(magasin);
    auto lire = [&service](const char* Sql) {
        QStringList l;
        for (const auto& ligne : service.Lire(QString::fromLatin1(Sql), {})) {
            QStringList c;
            for (const auto& v : ligne)
                c << v.toString();
            l << c.join(QLatin1Char(' '));
        }
        return l;
    };
    EXPECT_EQ(lire("SELECT adrcode FROM ged_client ORDER BY adrcode"),
              (QStringList{QStringLiteral("ADRH1"), QStringLiteral("ADRH2"), QStringLiteral("CA1"), QStringLiteral("EC1"),
                           QStringLiteral("OG1"), QStringLiteral("SI1")}));
    EXPECT_EQ(lire("SELECT dossier, code, debut, fin FROM ged_exercice ORDER BY dossier"),
              (QStringList{QStringLiteral("ADRH1 2024 20230701 20240630"), QStringLiteral("ADRH2 2024 20230701 20240630")}));
    EXPECT_EQ(lire("SELECT adrcode, rib FROM ged_client_banque"), QStringList{QStringLiteral("H1 30002.00550.00000000002.27")});
}

TEST(CreationDossiersGed, PaieSeuleListeLesDossiersComptablesSansLesEnvoyer)
{
    TBancDossiersGed banc({aPaie});
    banc.Banc.Ged.CreerTousLesDossiers(true, QString(), false);
    // H3 has no payroll base: it is sent from its record.
    EXPECT_EQ(banc.Actions().value(0), QStringLiteral("CLIENT ADRH3 CREE"));
    EXPECT_EQ(banc.Fenetre.Lignes, (QStringList{QStringLiteral("4 dossier(s) à traiter"), QStringLiteral("03 H3 Dossier H3"),
                                         QStringLiteral("1 dossier(s) traité(s)."), QString(), KEnteteComptaDossiersGed,
                                         QStringLiteral("03 H2 Dossier H2"), QStringLiteral("03 H1 Dossier H1"),
                                         QStringLiteral("2 dossiers."), QString(), KEnteteNonCreesDossiersGed,
                                         QStringLiteral("03 H4 Dossier H4"), QStringLiteral("1 dossiers.")}));
}

struct TCasMillesimeDossiersGed {
    const char* Nom;
    QStringList Bases;      // in the payroll folder of H3
    QStringList Journal;    // of the payroll module and the opening
    TListeChampsGed Exercice;   // of H3's EXERCICE action; none when empty
};
KWE_CAS_NOMME(TCasMillesimeDossiersGed, Nom)

class MillesimeDossiersGed : public testing::TestWithParam<TCasMillesimeDossiersGed> {};

// H3, in payroll only, opens at its last pay year, chosen in the payroll module before the
// opening; without a payroll base it is sent from its record.
TEST_P(MillesimeDossiersGed, LaPaieSOuvreSurLeDernierMillesimeDuDossier)
{
    const TCasMillesimeDossiersGed& c = GetParam();
    TBancDossiersGed banc({aPaie});
    TGedorim& g = banc.Banc.Ged;
    for (const QString& b : c.Bases)
        kwetest::WriteFile(QDir(g.RepDonneesPaie).filePath(ConcatenerCodeCabDos(QStringLiteral("03"), QStringLiteral("H3")) + QLatin1Char('/') + b),
                           "base");
    QStringList journal;
    kwetest::TPaieDossierEnregistreur paie(journal, 0);
    DefinirModulesDonneesDossier({nullptr, nullptr, nullptr, &paie});
    g.OuvrirDossierGed = [&journal](const QString& Code, TAppli Applis, int Millesime) {
        EXPECT_TRUE(Applis == TAppli{aPaie});
        journal << QStringLiteral("Ouvrir %1 %2").arg(Code).arg(Millesime);
        kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("03"), Code);
    };
    g.CreerTousLesDossiers(true, QString(), false);
    EXPECT_EQ(journal, c.Journal);
    EXPECT_TRUE(g.LstErreur.isEmpty()) << g.LstErreur.join(QLatin1Char('|')).toStdString();
    TListeChampsGed exercice;
    for (int i = 0; i < g.Actions().Count(); ++i)
        if (g.Actions().Items(i).Action() == aExercice)
            exercice = ChampsFicheGed(g.Actions().Items(i).Rubriques());
    EXPECT_EQ(exercice, c.Exercice);
    EXPECT_EQ(banc.Fenetre.Lignes.mid(0, 3), (QStringList{QStringLiteral("4 dossier(s) à traiter"), QStringLiteral("03 H3 Dossier H3"),
                                                   QStringLiteral("1 dossier(s) traité(s).")}));
    EXPECT_FALSE(EstDossierOuvert());
}

INSTANTIATE_TEST_SUITE_P(
    Cas, MillesimeDossiersGed,
    testing::Values(
        // The names differ in case from "D_Paie2023.mdb": the base is found all the same.
        TCasMillesimeDossiersGed{"deux_millesimes",
                                 {QStringLiteral("D_PAIE2022.MDB"), QStringLiteral("D_PAIE2023.MDB")},
                                 {QStringLiteral("Paie.Millesime 2023"), QStringLiteral("Ouvrir H3 2023"), QStringLiteral("Paie.Fermer")},
                                 {{"EXO_DATE_DEB", "20230101"}, {"EXO_DATE_FIN", "20231231"}, {"EXO_B_COURANT", "1"}}},
        TCasMillesimeDossiersGed{"sans_base_de_paie", {}, {}, {}}),
    kwetest::NomDuCas());

struct TCasUnDossierGed {
    const char* Nom;
    bool BqeSeules;
    bool AvecDestinataires;
    QStringList Attendu;   // after the recipients
};
KWE_CAS_NOMME(TCasUnDossierGed, Nom)

class UnDossierGed : public testing::TestWithParam<TCasUnDossierGed> {};

TEST_P(UnDossierGed, ForceCreeModifEtRapporteLesErreursDeBanque)
{
    const TCasUnDossierGed& c = GetParam();
    TBancDossiersGed banc({aCompta}, "Erreur.BANQUE=000200;RIB refusé\n");
    banc.Banc.Ged.CreerTousLesDossiers(false, QStringLiteral("H1"), c.BqeSeules);
    QStringList actions = banc.Actions();
    if (c.AvecDestinataires) {
        QStringList destinataires = actions.mid(0, 4);
        destinataires.sort();
        EXPECT_EQ(destinataires, KDestinatairesDossiersGed);
        actions = actions.mid(4);
    }
    EXPECT_EQ(actions, c.Attendu);
    EXPECT_EQ(banc.Fenetre.Lignes, (QStringList{QStringLiteral("1 dossier(s) à traiter"), QStringLiteral("03 H1 Dossier H1"),
                                         QStringLiteral("1 dossier(s) traité(s)."), QStringLiteral("Erreur BANQUE: RIB refusé")}));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, UnDossierGed,
    testing::Values(TCasUnDossierGed{"fiche_banque_exercice", false, true,
                                     {QStringLiteral("CLIENT ADRH1 CREE_MODIF"), QStringLiteral("BANQUE H1 CREE_MODIF"),
                                      QStringLiteral("EXERCICE ADRH1 CREE_MODIF"), QStringLiteral("FERME")}},
                    TCasUnDossierGed{"banques_seules", true, false,
                                     {QStringLiteral("BANQUE H1 CREE_MODIF"), QStringLiteral("FERME")}}),
    kwetest::NomDuCas());

TEST(CreationDossiersGed, EchecDOuvertureListeLeDossierEtPoursuit)
{
    TBancDossiersGed banc({aCompta});
    for (const char* code : {"03 H1", "03 H2"}) {
        QDir().mkpath(QDir(banc.Banc.Ged.RepDonneesCompta).filePath(QString::fromLatin1(code)));
        kwetest::WriteFile(QDir(banc.Banc.Ged.RepDonneesCompta).filePath(QString::fromLatin1(code) + QStringLiteral("/D_Compta.mdb")), "base");
    }
    QStringList ouverts;
    banc.Banc.Ged.OuvrirDossierGed = [&ouverts](const QString& Code, TAppli Applis, int) {
        ouverts << Code;
        EXPECT_TRUE(Applis == TAppli{aCompta});
        if (Code == QLatin1String("H1"))
            throw EGestion(QStringLiteral("Base\r\nverrouillée"));
        kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("03"), Code);
    };
    banc.Banc.Ged.CreerTousLesDossiers(true, QString(), false);
    EXPECT_EQ(ouverts, (QStringList{QStringLiteral("H2"), QStringLiteral("H1")}));
    EXPECT_EQ(banc.Banc.Ged.LstErreur, QStringList{QStringLiteral("H1: Base verrouillée")});
    // H2 opened: its years N-2 to N+1 from its bases.
    const QStringList actions = banc.Actions().mid(4);
    EXPECT_EQ(actions, (QStringList{QStringLiteral("CLIENT ADRH2 CREE"), QStringLiteral("EXERCICE ADRH2 CREE_MODIF"),
                                    QStringLiteral("EXERCICE ADRH2 CREE_MODIF"), QStringLiteral("EXERCICE ADRH2 CREE_MODIF"),
                                    QStringLiteral("EXERCICE ADRH2 CREE_MODIF"), QStringLiteral("FERME")}));
    EXPECT_EQ(banc.Fenetre.Lignes.mid(0, 6),
              (QStringList{QStringLiteral("1 dossier(s) présentent des erreurs."), QStringLiteral("H1: Base verrouillée"), QString(),
                           QStringLiteral("4 dossier(s) à traiter"), QStringLiteral("03 H2 Dossier H2"),
                           QStringLiteral("1 dossier(s) traité(s).")}));
    EXPECT_FALSE(EstDossierOuvert());
}

TEST(CreationDossiersGed, RienAEnvoyerNeLanceRienNiNAffiche)
{
    TBancDossiersGed banc({aCompta});
    banc.Banc.Ged.CreerTousLesDossiers(false, QStringLiteral("H4"), true);
    EXPECT_EQ(banc.Banc.Ged.Actions().Count(), 0);
    EXPECT_TRUE(banc.Lancements().isEmpty());
    EXPECT_TRUE(banc.Fenetre.Titres.isEmpty());
}

} // namespace ged
