// The accessors of the open firm and dossier: codes, names, currencies, parameters with the firm's
// defaults, e-mail addresses and the dossier folder, on the fixture bases (dossier 01 D1: M. DUPONT
// Jean, a natural person; 01 D2: SARL BETA, a legal person).
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_EnvironnementContrat.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "data/noyau/U_KWEBdd.h"
#include "core/U_EGestion.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// No base is bound: any statement would fail, so empty answers show that none ran.
TEST(AccesseursSansDossier, RendentDesTextesVidesSansLireDeBase)
{
    // A connected common base would let the empty strings below come from a real read, so the test
    // stops here if the shared module is already bound.
    ASSERT_FALSE(DataModuleBDDCommun()->DatabaseC_COMMUN()->Connected());
    EXPECT_EQ(CodeDossierEnCours(), QString());
    EXPECT_EQ(NomDossierEnCours(), QString());
    EXPECT_EQ(NomCompletDossierEnCours(), QString());
    EXPECT_EQ(TitreDossierEnCours(), QString());
    EXPECT_EQ(EmailDossierEnCours(), QString());
    EXPECT_EQ(EmailCabinetEnCours(), QString());
}

// The shared setting for the tests on an open dossier. gtest builds a new object for each test, so
// the bases are created again and a test may switch dossier or change a record without undoing it.
class AccesseursDossier : public ::testing::Test {
protected:
    void SetUp() override
    {
        // OuvrirDossier is static and acts on the shared data module, not on FBases. It works here
        // because FBases, being a member, is already constructed when SetUp runs.
        kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
        DefinirApplisEnCours(TAppli{aCompta});
    }
    // Holds the bases for the whole life of the fixture, so they outlast both the test body and
    // TearDown.
    kwebases::TBasesCommunesOuvertes FBases;
};

TEST_F(AccesseursDossier, CodesNomsEtRegimesDuDossierOuvert)
{
    EXPECT_EQ(CodeDossierEnCours(), QStringLiteral("D1"));
    EXPECT_EQ(CodeCabinetEnCours(), QStringLiteral("01"));
    EXPECT_EQ(NomCabinetEnCours(), QStringLiteral("Cabinet Martin"));
    EXPECT_EQ(NomDossierEnCours(), QStringLiteral("M. DUPONT Jean"));
    EXPECT_EQ(NomCompletDossierEnCours(), QStringLiteral("M. Jean DUPONT"));
    EXPECT_EQ(TitreDossierEnCours(), QStringLiteral("M."));
    // NomDossier takes explicit codes, so it can name D2 while D1 is the open dossier. An unknown
    // code gives an empty text, whereas ForcerCodeCabinetGed raises an error for the same "ZZ".
    EXPECT_EQ(NomDossier(QStringLiteral("01"), QStringLiteral("D2")), QStringLiteral("SARL BETA"));
    EXPECT_EQ(NomDossier(QStringLiteral("01"), QStringLiteral("ZZ")), QString());
    EXPECT_EQ(CodePlanReference(), QStringLiteral("P1"));
    EXPECT_EQ(RegimeImposition(), QLatin1Char('R'));
    EXPECT_EQ(RegimeFiscal(), QStringLiteral("RN"));
    EXPECT_EQ(RegimeTVA(), QStringLiteral("RM"));
    EXPECT_FALSE(EstMereGroupeFiscal());
    // Switching to D2 checks that the accessors follow the open dossier and keep nothing of D1.
    // The two name forms differ only for the natural person: "M. DUPONT Jean" becomes "M. Jean
    // DUPONT", while "SARL BETA" reads the same in both.
    DataModuleBDDCommun()->InitialiserDossier(QStringLiteral("D2"), false);
    EXPECT_EQ(NomDossierEnCours(), QStringLiteral("SARL BETA"));
    EXPECT_EQ(NomCompletDossierEnCours(), QStringLiteral("SARL BETA"));
    EXPECT_TRUE(EstMereGroupeFiscal());
    EXPECT_FALSE(EstFilleGroupeFiscal());
    EXPECT_TRUE(EstMereAssujettiUnique());
}

TEST_F(AccesseursDossier, ParametresDuDossierEtMonnaiesDesExercices)
{
    EXPECT_EQ(MonnaieExerciceEnCours(), QLatin1Char('E'));
    // Index 0 agrees with the current-year accessor. Year 2 holds a different currency, which
    // shows that the index really selects a year.
    EXPECT_EQ(MonnaieExercice(0), QLatin1Char('E'));
    EXPECT_EQ(MonnaieExercice(2), QLatin1Char('F'));
    // PAR_DEB_EX3 is null: the current year's currency, whatever PAR_MON_EX3 holds.
    EXPECT_EQ(MonnaieExercice(3), QLatin1Char('E'));
    // Stays false although year 2 is in "F": one other year in another currency is not enough to
    // make it true.
    EXPECT_FALSE(PasExprimEuro());
    EXPECT_TRUE(MultiDevise());
    EXPECT_FALSE(MultiDeviseDiv());
    EXPECT_EQ(DateRevision(), EncodeDate(2023, 12, 31));
    EXPECT_EQ(DateEditionDefinitive(), EncodeDate(2023, 9, 30));
}

TEST_F(AccesseursDossier, DateEditionDelegueeAuCabinetEtToujoursPourLaPaie)
{
    // PAR_AFF_DATE_EDITION "C", CAB_AFF_DATE_EDITION "N".
    EXPECT_FALSE(AfficherDateEdition());
    // With payroll alone the answer becomes true on the same parameters, so neither the dossier's
    // "C" nor the firm's "N" counts there. The empty set of applications below gives true as well.
    DefinirApplisEnCours(TAppli{aPaie});
    EXPECT_TRUE(AfficherDateEdition());
    DefinirApplisEnCours(TAppli{});
    EXPECT_TRUE(AfficherDateEdition());
    // Accounting is put back before the reset, because the empty set would answer true by itself
    // and hide what the reset changes.
    DefinirApplisEnCours(TAppli{aCompta});
    DataModuleBDDCommun()->ReinitialiserDossier();
    EXPECT_FALSE(AfficherDateEdition());
}

TEST_F(AccesseursDossier, AdressesDeMessagerieSelonLApplication)
{
    EXPECT_EQ(EmailDossierEnCours(), QStringLiteral("d1@client.fr"));
    // When payroll and accounting both run, the payroll address wins over the general one that
    // accounting alone received above.
    DefinirApplisEnCours(TAppli{aPaie, aCompta});
    EXPECT_EQ(EmailDossierEnCours(), QStringLiteral("paie.d1@client.fr"));
    EXPECT_EQ(EmailCabinetEnCours(), QStringLiteral("contact@cabinet.fr"));
}

TEST_F(AccesseursDossier, LeDossierSousAppDataVaDansLeDossierDeDonneesDeLUtilisateur)
{
    // APPDATA is removed so that the user's folder can come only from XDG_CONFIG_HOME, whatever
    // the machine running the test defines.
    qunsetenv("APPDATA");
    qputenv("XDG_CONFIG_HOME", "/tmp/kwe-config-utilisateur");
    ParametrageCommun().RepCompta = QStringLiteral("%AppData%\\Compta");
    // Only the %AppData% mark is replaced. The rest of the path keeps its backslashes, and the
    // last folder is the firm code, a space and the dossier code, joined by a backslash even after
    // a path written with slashes.
    EXPECT_EQ(RepertoireDossierEnCours(), QStringLiteral("/tmp/kwe-config-utilisateur\\Compta\\01 D1"));
    ParametrageCommun().RepCompta = QStringLiteral("/srv/compta");
    EXPECT_EQ(RepertoireDossierEnCours(), QStringLiteral("/srv/compta\\01 D1"));
}

// The dossier's identifier in the client service and the document store: ADR_CODE when set,
// else the joined firm and dossier code as DOS_FORCER_CAB_CODE says ("C": the environment's own
// "forcer code cabinet" flag), else the dossier code.
struct CasAdrCodeEnCours {
    // Goes into the gtest name through kwetest::NomDuCas, so it must be unique in the suite and
    // use only letters, digits and underscores.
    const char* Nom;
    const char* AdrCode;
    const char* Forcer;        // DOS_FORCER_CAB_CODE
    bool ForcerEnvironnement;  // the environment's flag
    const char* Attendu;
};
KWE_CAS_NOMME(CasAdrCodeEnCours, Nom)

class TEnvironnementForcerCodeCabinet : public IOperationsEnvironnement {
public:
    // The flag is fixed for the life of the object and is the one answer that varies between
    // cases; the other operations give neutral replies.
    explicit TEnvironnementForcerCodeCabinet(bool Forcer) : FForcer(Forcer) {}
    int ObtenirNumeroEnvParDefaut(bool) override { return -1; }
    TKWEEnvironnement RecupererEnvironnement(const QString&) override { return TKWEEnvironnement(); }
    bool EnvironnementCommunsSQL() override { return false; }
    bool EstExisteDansOxa(const QString&, TKWEEnvironnement& E) override
    {
        // The output is reset before answering false, so the caller is not left with the contents
        // of an earlier environment.
        E = TKWEEnvironnement();
        return false;
    }
    void AffecterEnvironnementOXA(const TKWEEnvironnement&, bool) override {}
    void ActiverEnvironnement(int) override {}
    bool ForcerCodeCabinetEnvironnement() override { return FForcer; }

private:
    bool FForcer;
};

// WithParamInterface is added to the existing fixture because TestWithParam would bring in a
// second ::testing::Test base.
class AdrCodeEnCoursDossier : public AccesseursDossier, public ::testing::WithParamInterface<CasAdrCodeEnCours> {
protected:
    // The registered environment is a local object of the test body and is already destroyed when
    // TearDown runs, so the global pointer must be cleared before anything else uses it.
    void TearDown() override { DefinirOperationsEnvironnement(nullptr); }
};

TEST_P(AdrCodeEnCoursDossier, SuitLeCodeAdresseEtLeForcageDuCodeCabinet)
{
    const CasAdrCodeEnCours& c = GetParam();
    TEnvironnementForcerCodeCabinet environnement(c.ForcerEnvironnement);
    DefinirOperationsEnvironnement(&environnement);
    // The dossier was opened in SetUp, before this update. The expected results therefore need
    // DOS_FORCER_CAB_CODE to be read from the table at the time of the call, unlike ADR_CODE,
    // which is taken from the loaded record.
    KWEBdd::ExecuterSQL(QStringLiteral("DB_C_COMMUN"),
                        QStringLiteral("UPDATE DOSSIER SET DOS_FORCER_CAB_CODE = '%1' WHERE CAB_CODE = '01' AND DOS_CODE = 'D1'")
                            .arg(QString::fromLatin1(c.Forcer)));
    // The open dossier's record holds its address code as loaded.
    DataModuleBDDCommun()->EnregDossier().ADR_CODE = QString::fromLatin1(c.AdrCode);
    EXPECT_EQ(AdrCodeEnCours(), QString::fromLatin1(c.Attendu));
}

// The environment's flag counts only with "C": the "N" and empty cases set it to true and still
// expect "D1". In the last case " ADR9 " is trimmed to "ADR9" and wins although "O" would give "01
// D1".
INSTANTIATE_TEST_SUITE_P(
    Dossier, AdrCodeEnCoursDossier,
    ::testing::Values(CasAdrCodeEnCours{"force_oui", "", "O", false, "01 D1"},
                      CasAdrCodeEnCours{"selon_environnement_qui_force", "", "C", true, "01 D1"},
                      CasAdrCodeEnCours{"selon_environnement_qui_ne_force_pas", "", "C", false, "D1"},
                      CasAdrCodeEnCours{"non", "", "N", true, "D1"},
                      CasAdrCodeEnCours{"vide", "", "", true, "D1"},
                      CasAdrCodeEnCours{"code_adresse_d_abord", " ADR9 ", "O", true, "ADR9"}),
    kwetest::NomDuCas());

TEST_F(AccesseursDossier, ForcerCodeCabinetGedRefuseUnDossierInconnu)
{
    // A missing firm or dossier code is answered false without an error. Only a complete pair that
    // matches no dossier raises one.
    EXPECT_FALSE(ForcerCodeCabinetGed(QString(), QStringLiteral("D1")));
    EXPECT_FALSE(ForcerCodeCabinetGed(QStringLiteral("01"), QString()));
    try {
        ForcerCodeCabinetGed(QStringLiteral("01"), QStringLiteral("ZZ"));
        // Reached only when the call returns normally, so a silent false for the unknown dossier
        // fails the test.
        ADD_FAILURE() << "no error";
    } catch (const EGestionErreur& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Code cabinet ou code dossier incorrect(s) !"));
    }
}

// An empty one-character parameter is refused naming its column.
TEST(AccesseursParametreVide, EstRefuseEnNommantLaColonne)
{
    kwebases::TDescriptionBase compta = kwebases::DescriptionComptaDossier();
    // The description is changed before the bases are built from it, so the dossier is opened with
    // these values already empty. They are empty texts, not nulls.
    for (kwebases::TLigneBase& l : compta.Lignes)
        if (l.Table == QLatin1String("PARAMETRE"))
            for (auto& [col, val] : l.Valeurs)
                if (col == QLatin1String("PAR_AFF_DATE_EDITION") || col == QLatin1String("PAR_MON_EX2"))
                    val = QString();
    kwebases::TBasesCommunesOuvertes bases(kwebases::TMoteurBase::SQLite, std::nullopt, kwebases::DescriptionCommun(),
                                           compta);
    kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
    // Accounting has to be running, since payroll or no application makes AfficherDateEdition
    // answer true instead of examining the column.
    DefinirApplisEnCours(TAppli{aCompta});
    // Pairs each call with the column its error must name, so an empty PAR_AFF_DATE_EDITION is not
    // taken as "C" and an empty PAR_MON_EX2 does not fall back on the current year.
    for (const auto& [action, colonne] :
         std::vector<std::pair<std::function<void()>, QString>>{{[] { AfficherDateEdition(); }, QStringLiteral("PAR_AFF_DATE_EDITION")},
                                                                {[] { MonnaieExercice(2); }, QStringLiteral("PAR_MON_EX2")}}) {
        try {
            action();
            ADD_FAILURE() << "pas d'exception pour " << colonne.toStdString();
        } catch (const EGestion& e) {
            EXPECT_TRUE(e.Message().contains(colonne)) << e.Message().toStdString();
        }
    }
}

}   // namespace
