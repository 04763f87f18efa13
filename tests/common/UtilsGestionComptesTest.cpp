// Account tests, the bank reconciliation mode, the comparison criterion of a filter value, and
// the binding that ends the program when the base cannot be opened.
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEQuery.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One row of the rules table. Calcul is a function rather than a value, so the tested code runs
// inside the test and not while the static table is being built. Results are turned into text so
// that booleans, numbers and criteria can share one table.
struct CasComptesGestion {
    const char* Nom;
    std::function<QString()> Calcul;
    QString Attendu;
};
KWE_CAS_NOMME(CasComptesGestion, Nom)

QString BooleenComptesGestion(bool b) { return b ? QStringLiteral("vrai") : QStringLiteral("faux"); }
QString CritereComptesGestion(const QString& Valeur)
{
    // Starts from a text that no case expects, so a CritereComparaison that left its output
    // untouched would be noticed.
    QString critere = QStringLiteral("non calculé");
    CritereComparaison(Valeur, critere);
    return critere;
}

// "2" is too short to count as a fixed asset account, and "28" is excluded where "27" is accepted.
// For account 4011, the root 401 matches; with ";;411" the answer is no, which shows that empty
// roots are skipped, since an empty prefix would match any account. Bank modes are trimmed: " C "
// gives 0, "M" gives 2, blank and "J" give 1. A star or an opening bracket selects LIKE.
// Apostrophes are doubled so the value stays a single literal: L'* becomes 'L''*'.
const CasComptesGestion KCasComptesGestion[] = {
    {"immobilisation_un_caractere", [] { return BooleenComptesGestion(EstCompteImmobilisation(QStringLiteral("2"))); }, QStringLiteral("faux")},
    {"immobilisation_28", [] { return BooleenComptesGestion(EstCompteImmobilisation(QStringLiteral("28"))); }, QStringLiteral("faux")},
    {"immobilisation_27", [] { return BooleenComptesGestion(EstCompteImmobilisation(QStringLiteral("27"))); }, QStringLiteral("vrai")},
    {"tva_445", [] { return BooleenComptesGestion(EstCompteTVA(QStringLiteral("44566"))); }, QStringLiteral("vrai")},
    {"tva_44", [] { return BooleenComptesGestion(EstCompteTVA(QStringLiteral("44"))); }, QStringLiteral("faux")},
    {"produit_7", [] { return BooleenComptesGestion(EstCompteProduit(QStringLiteral("706"))); }, QStringLiteral("vrai")},
    {"charge_6", [] { return BooleenComptesGestion(EstCompteCharge(QStringLiteral("606"))); }, QStringLiteral("vrai")},
    {"bilan_5", [] { return BooleenComptesGestion(EstCompteBilan(QStringLiteral("512"))); }, QStringLiteral("vrai")},
    {"bilan_6", [] { return BooleenComptesGestion(EstCompteBilan(QStringLiteral("6"))); }, QStringLiteral("faux")},
    {"bilan_client", [] { return BooleenComptesGestion(EstCompteBilan(QStringLiteral("C0001"))); }, QStringLiteral("faux")},
    {"racines_401_411", [] { return BooleenComptesGestion(CompteDansListeRacines(QStringLiteral("4011"), QStringLiteral("401;411"))); }, QStringLiteral("vrai")},
    {"racines_vides_puis_411", [] { return BooleenComptesGestion(CompteDansListeRacines(QStringLiteral("4011"), QStringLiteral(";;411"))); }, QStringLiteral("faux")},
    {"racines_liste_vide", [] { return BooleenComptesGestion(CompteDansListeRacines(QStringLiteral("4011"), QString())); }, QStringLiteral("faux")},
    {"rapprochement_blanc", [] { return QString::number(ModeRapprochementBancaire(QStringLiteral("  "))); }, QStringLiteral("1")},
    {"rapprochement_c", [] { return QString::number(ModeRapprochementBancaire(QStringLiteral(" C "))); }, QStringLiteral("0")},
    {"rapprochement_m", [] { return QString::number(ModeRapprochementBancaire(QStringLiteral("M"))); }, QStringLiteral("2")},
    {"rapprochement_j", [] { return QString::number(ModeRapprochementBancaire(QStringLiteral("J"))); }, QStringLiteral("1")},
    {"critere_generique", [] { return CritereComptesGestion(QStringLiteral("41*")); }, QStringLiteral("LIKE '41*'")},
    {"critere_crochet", [] { return CritereComptesGestion(QStringLiteral("4[01]")); }, QStringLiteral("LIKE '4[01]'")},
    {"critere_egal", [] { return CritereComptesGestion(QStringLiteral("411")); }, QStringLiteral("= '411'")},
    {"critere_apostrophe_un_seul_litteral", [] { return CritereComptesGestion(QStringLiteral("41' OR '1'='1")); }, QStringLiteral("= '41'' OR ''1''=''1'")},
    {"critere_apostrophe_generique", [] { return CritereComptesGestion(QStringLiteral("L'*")); }, QStringLiteral("LIKE 'L''*'")},
};

// Has no setup, as these rules are computed from their text arguments without any base.
class ComptesGestionRegles : public ::testing::TestWithParam<CasComptesGestion> {};

// A common folder without its base, a log, and an exit hook that notes its codes.
class InitBDDOuQuitterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so nothing runs with an
        // unusable folder.
        ASSERT_TRUE(FRacineQuitter.isValid());
        TKWEEtatDAL::Instance().Demarrer();
        InitialiserKWEBdd();
        // Parameters and common settings are global to the process. They are emptied first so that
        // the folder set next is the only one in force.
        KWEParametre::ToutSupprimer();
        ViderParametrageCommun();
        ParametrageCommun().RepCommun = FRacineQuitter.path();
        // Stands in for the real end of the program: the code is noted and control returns, which
        // lets the test go on and check what happened before the exit.
        KWEProgramme::DefinirArret([this](int Code) { FCodesArretQuitter << Code; });
        KWELog::CreerFichierLog(FRacineQuitter.path(), QStringLiteral("erreurs_quitter.rpt"));
        KWELog::Activer();
    }
    void TearDown() override { TKWEEtatDAL::Instance().Arreter(); }
    QString JournalQuitter() const
    {
        // Reads the file again at each call, under the name given to CreerFichierLog in SetUp; the
        // two names must stay the same. The text searched for is plain ASCII, so the accents of
        // the log do not affect the comparison.
        return QString::fromLatin1(kwetest::ReadFile(FRacineQuitter.path() + QStringLiteral("/erreurs_quitter.rpt")));
    }

    QTemporaryDir FRacineQuitter;
    // A list rather than the last code, so a test can tell one request to stop from several, or
    // from none.
    QList<int> FCodesArretQuitter;
};

}   // namespace

TEST_P(ComptesGestionRegles, DonneLeResultatAttendu)
{
    EXPECT_EQ(GetParam().Calcul(), GetParam().Attendu);
}

INSTANTIATE_TEST_SUITE_P(Cas, ComptesGestionRegles, ::testing::ValuesIn(KCasComptesGestion), kwetest::NomDuCas());

// The folder is valid but holds no base. Because the hook returns, InitBDDOuQuitter comes back
// here, and the messages, the exit code, the log and the connection state can all be checked.
TEST_F(InitBDDOuQuitterFixture, UneBaseAbsenteMontreDeuxErreursEtTermineAvecLeCodeUn)
{
    TKWEDataBase base;
    base.SetDatabaseName(QStringLiteral("DB_C_COMMUN"));
    const QString fichier = FRacineQuitter.path() + QStringLiteral("/C_COMMUN.MDB");
    // Must exist before the call, since it collects the messages and icons that the checks below
    // read.
    kwetest::RepondeurBoites boites;

    InitBDDOuQuitter(&base, fichier, false);

    // Fatal on purpose: the indexed reads that follow would be out of range with fewer than two
    // messages.
    ASSERT_EQ(boites.Messages.size(), 2);
    EXPECT_EQ(boites.Messages.at(0),
              QStringLiteral("Erreur lors de la connexion à la base de données !\r\nFichier : \"%1\"").arg(fichier));
    EXPECT_EQ(boites.Messages.at(1), QStringLiteral("Fichier \"%1\" absent !").arg(fichier));
    EXPECT_EQ(boites.Icones, (QList<QMessageBox::Icon>{QMessageBox::Critical, QMessageBox::Critical}));
    // Compares the whole list, so the program must ask to stop exactly once, with code 1, even
    // though two errors were shown.
    EXPECT_EQ(FCodesArretQuitter, QList<int>{1});
    EXPECT_TRUE(JournalQuitter().contains(QStringLiteral("absent !")));
    EXPECT_FALSE(base.Connected());
}

// The file is absent here too, yet there is no message and no exit: a null base is dismissed
// before the file is considered.
TEST_F(InitBDDOuQuitterFixture, SansBaseRienNeSePasse)
{
    kwetest::RepondeurBoites boites;
    InitBDDOuQuitter(nullptr, FRacineQuitter.path() + QStringLiteral("/C_COMMUN.MDB"), false);
    EXPECT_TRUE(boites.Messages.isEmpty());
    EXPECT_TRUE(FCodesArretQuitter.isEmpty());
}

// ---- The firm's own dossier and the replica of the commons ----

class CommunsOrigineFixture : public ::testing::Test {
protected:
    // Prepares two separate common bases: the one opened by the shared module, which plays the
    // replica, and a second one in FOrigine, which plays the origin.
    void SetUp() override
    {
        ASSERT_TRUE(FOrigine.isValid());
        KWEParametre::ToutSupprimer();
        ViderParametrageCommun();
        FBases = std::make_unique<kwebases::TBasesCommunesOuvertes>(
            kwebases::TMoteurBase::Jet, std::nullopt, kwebases::DescriptionCommun(), kwebases::DescriptionComptaDossier(),
            ComptaCabinetAvecDossierCabinet());
        // Built from the same description as the replica, so both start with the same firm name
        // and any later difference comes from the statements under test.
        FBaseOrigine = std::make_unique<kwebases::TBaseConstruite>(kwebases::DescriptionCommun(), kwebases::TMoteurBase::Jet,
                                                                   FOrigine.path());
        // Tells the program where the origin is. It has to come after ToutSupprimer, which would
        // remove it.
        KWEParametre::Ajouter(QStringLiteral("/REPBASE="), FOrigine.path());
    }
    void TearDown() override
    {
        // The bases are released before the global settings are cleared, so that the next test
        // inherits neither.
        FBaseOrigine.reset();
        FBases.reset();
        KWEParametre::ToutSupprimer();
        ViderParametrageCommun();
    }
    static kwebases::TDescriptionBase ComptaCabinetAvecDossierCabinet()
    {
        kwebases::TDescriptionBase c = kwebases::DescriptionCommun(), cc = kwebases::DescriptionComptaCabinet();
        kwebases::AjouterSuppressionDossiers(c, cc);
        return cc;
    }
    // The firm name of 01 in the replica (the module's DB_C_COMMUN) and in the origin base.
    static QString NomCabinet(TKWEDataBase* Base)
    {
        // Runs on the connection it is given, which the caller must keep open until the name has
        // been returned.
        auto q = KWEBdd::CreerRequete(Base, QStringLiteral("SELECT CAB_RS FROM CABINET WHERE CAB_CODE = '01'"));
        return q->FieldByName(QStringLiteral("CAB_RS"))->AsString();
    }
    QString NomCabinetOrigine() const
    {
        // Opens the origin for this one read and releases it on return. Each call therefore sees
        // what is in the file at that moment, and the test holds no connection of its own on it
        // while the tested function writes.
        auto base = FBaseOrigine->Ouvrir();
        return NomCabinet(base.get());
    }

    // Declared before the bases and so destroyed after them: the temporary folder is not removed
    // while a base object still refers to it.
    QTemporaryDir FOrigine;
    std::unique_ptr<kwebases::TBasesCommunesOuvertes> FBases;
    std::unique_ptr<kwebases::TBaseConstruite> FBaseOrigine;
};

// Covers both forms of CodeDossierCabinet: one receives a firm code and returns the dossier code,
// or an empty text for an unknown firm; the other writes its answer into its argument.
TEST_F(CommunsOrigineFixture, LeDossierDuCabinetSeLitSansModuleDeComptabilite)
{
    EXPECT_EQ(CodeDossierCabinet(QStringLiteral("01")), QStringLiteral("D2"));
    EXPECT_EQ(CodeDossierCabinet(QStringLiteral("ZZ")), QString());
    // The second form is given no firm code, so a dossier of firm 01 is opened first to provide
    // the current one.
    kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
    // The starting text is not a valid answer and shows that the argument really is overwritten.
    QString code = QStringLiteral("avant");
    CodeDossierCabinet(code);
    EXPECT_EQ(code, QStringLiteral("D2"));
}

struct CasModeReplica {
    const char* Nom;
    const char* SousDossier;   // under the origin folder ("" : the origin itself)
    const char* Serveur;       // AdrSrvDonnees
    // Expected answer of EstModeReplica, which also decides whether the origin base should receive
    // the statements.
    bool Replica;
};
KWE_CAS_NOMME(CasModeReplica, Nom)

class ModeReplicaCommuns : public CommunsOrigineFixture, public ::testing::WithParamInterface<CasModeReplica> {};

TEST_P(ModeReplicaCommuns, LaRequeteVaAussiALaBaseDOrigineDeLaReplique)
{
    const CasModeReplica& c = GetParam();
    // Only the settings change; the connection opened in SetUp stays on its own base. The
    // subfolder is not created by the test, so the mode must follow from comparing paths and from
    // the server setting.
    ParametrageCommun().RepCommun = FOrigine.path() + QString::fromLatin1(c.SousDossier);
    ParametrageCommun().AdrSrvDonnees = QString::fromLatin1(c.Serveur);
    EXPECT_EQ(EstModeReplica(), c.Replica);
    TKWEDataBase* replique = DataModuleBDDCommun()->DatabaseC_COMMUN();
    // Read before any statement runs, as the reference for the cases where the origin must remain
    // unchanged.
    const QString origineAvant = NomCabinetOrigine();

    // With false, the statement runs on the named base and, in replica mode, on the origin as
    // well. In the "replique" case both names become "Un"; in "communs_ordinaires" only the first
    // does.
    ExecuterSQLCommunOrigine(QStringLiteral("DB_C_COMMUN"), QStringLiteral("UPDATE CABINET SET CAB_RS = 'Un' WHERE CAB_CODE = '01'"),
                             false);
    EXPECT_EQ(NomCabinet(replique), QStringLiteral("Un"));
    EXPECT_EQ(NomCabinetOrigine(), c.Replica ? QStringLiteral("Un") : origineAvant);

    // Already run on the replica: the origin only.
    ExecuterSQLCommunOrigine(QStringLiteral("DB_C_COMMUN"), QStringLiteral("UPDATE CABINET SET CAB_RS = 'Deux' WHERE CAB_CODE = '01'"),
                             true);
    // The second call writes a different name so its effect can be told from the first. The
    // replica keeps "Un" in every case, and the origin becomes "Deux" only in replica mode.
    EXPECT_EQ(NomCabinet(replique), QStringLiteral("Un"));
    EXPECT_EQ(NomCabinetOrigine(), c.Replica ? QStringLiteral("Deux") : origineAvant);
}

// A folder below the origin counts as a replica with either kind of separator, while the origin
// folder itself does not. The last case repeats a replica path but sets a server address, which is
// enough to turn the mode off.
INSTANTIATE_TEST_SUITE_P(
    Communs, ModeReplicaCommuns,
    ::testing::Values(CasModeReplica{"replique", "/Replicas/RCommun", "", true},
                      CasModeReplica{"replique_separateurs_windows", "\\Replicas\\RCommun", "", true},
                      CasModeReplica{"communs_ordinaires", "", "", false},
                      CasModeReplica{"communs_sur_serveur", "/Replicas/RCommun", "srv:3306", false}),
    kwetest::NomDuCas());

