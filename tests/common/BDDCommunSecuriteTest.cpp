// Dossier security of the common data module on the fixture bases (Jet stand-in): the binding of a
// dossier base to its dossier, the password copy in the base, the client company's access from
// the portal by its address code, and the rights tables loaded in memory.
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWETable.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_UtilsGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "platform/jet/DAO.h"
#include "tests/fixtures/ConnexionFactice.h"
#include "tests/fixtures/BasesCommunesOuvertes.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

kwebases::TDescriptionBase DescriptionComptaDossierSecurite()
{
    return kwebases::DescriptionComptaDossier();
}

// The rights tables are added to a local copy of the common description, so the two descriptions
// are combined for this fixture without touching the shared builder.
kwebases::TDescriptionBase DescriptionCommunSecurite()
{
    kwebases::TDescriptionBase d = kwebases::DescriptionCommun();
    kwebases::AjouterDroitsCommun(d);
    return d;
}

// Runs the action and hands back the text of the EGestion it throws. The fixed text returned when
// nothing is thrown differs from every message expected here, so a missing refusal shows up as a
// failed comparison. An exception of another type is not caught and fails the test by itself.
QString MessageEGestionSecurite(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const EGestion& e) {
        return e.Message();
    }
    return QStringLiteral("<pas d'EGestion>");
}

// Gives each test its own common base and dossier base on the Jet engine, with dossier D1 of
// cabinet 01 open. The parameterised client-access tests inherit it, so a row changed by one case
// does not reach the next.
class SecuriteDossierBase : public ::testing::Test {
protected:
    // The bases must be built before the dossier is opened: OuvrirDossier is called on the class,
    // without the object, and relies on what the constructor has put in place.
    void SetUp() override
    {
        FBases = std::make_unique<kwebases::TBasesCommunesOuvertes>(kwebases::TMoteurBase::Jet, std::nullopt,
                                                                    DescriptionCommunSecurite(),
                                                                    DescriptionComptaDossierSecurite());
        kwebases::TBasesCommunesOuvertes::OuvrirDossier(QStringLiteral("01"), QStringLiteral("D1"));
    }
    // The table is released first because it was opened on a connection that belongs to FBases.
    void TearDown() override
    {
        FParametre.reset();
        FBases.reset();
    }
    // Closes the PARAMETRE table and opens it again at its first row, so that a check reads what
    // the module has just stored and not an older buffer. The reference is valid only until the
    // next call, which destroys the table behind it; keep values, not fields, across calls.
    TKWETable& Parametre()
    {
        FParametre.reset();
        FParametre = KWEBdd::CreerTable(FBases->BaseComptaDossier(), QStringLiteral("PARAMETRE"), QString(), true,
                                        mcComplet, false);
        FParametre->First();
        return *FParametre;
    }
    void ExecuterCommun(const QString& Requete) { KWEBdd::ExecuterSQL(DataModuleBDDCommun()->DatabaseC_COMMUN(), Requete); }
    // Reads the dossier's address code straight from the common base, past any state held by the
    // module. A missing row gives a marker text, which keeps it apart from a row whose code is
    // empty.
    QString AdresseDe(const QString& Cab, const QString& Dos)
    {
        auto q = KWEBdd::CreerRequete(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                                      QStringLiteral("SELECT ADR_CODE FROM DOSSIER WHERE CAB_CODE = '%1' AND DOS_CODE = '%2'")
                                          .arg(Cab, Dos));
        return q->Eof() ? QStringLiteral("<absent>") : q->FieldByName(QStringLiteral("ADR_CODE"))->AsString();
    }
    std::unique_ptr<kwebases::TBasesCommunesOuvertes> FBases;
    std::unique_ptr<TKWETable> FParametre;
};

// Follows one base through its life: unbound, it is accepted under any code tried; bound to D1, it
// keeps that binding when asked to take D2; from then on D1 passes silently and D2 is refused with
// a single message box.
TEST_F(SecuriteDossierBase, UneBaseLieeAuDossierEstRefuseeSousUnAutreCode)
{
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    kwetest::RepondeurBoites boites;
    EXPECT_TRUE(m->VerifierLiaisonBaseDossier(Parametre(), QStringLiteral("D2"))) << "a base never bound";
    m->LierBaseAuDossier(Parametre(), QStringLiteral("D1"));
    // Copied into a string because the next Parametre() call destroys the table this field belongs
    // to.
    const QString lie = Parametre().FieldByName(QStringLiteral("PAR_CABDOS"))->AsString();
    // The binding is the cabinet code followed by the dossier code, here "01" + "D1", scrambled
    // with key 0x3C. The cabinet is not passed to LierBaseAuDossier: it comes from the dossier
    // opened in SetUp.
    EXPECT_EQ(DecrypterMDP(lie, 0x3C), QStringLiteral("01D1"));
    EXPECT_NE(lie, QStringLiteral("01D1")) << "stored scrambled";
    m->LierBaseAuDossier(Parametre(), QStringLiteral("D2"));
    EXPECT_EQ(Parametre().FieldByName(QStringLiteral("PAR_CABDOS"))->AsString(), lie) << "a binding is never changed";
    EXPECT_TRUE(m->VerifierLiaisonBaseDossier(Parametre(), QStringLiteral("D1")));
    // Checked before the refusal below, so the one box counted afterwards can only come from the
    // D2 check.
    EXPECT_TRUE(boites.Messages.isEmpty());
    EXPECT_FALSE(m->VerifierLiaisonBaseDossier(Parametre(), QStringLiteral("D2")));
    // A fatal assertion, since front() on an empty list is undefined.
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_EQ(boites.Messages.front(),
              QStringLiteral("Erreur \"Sécurité Dossier\" : la base de données ne correspond pas au dossier d'ouverture "
                             "en cours ! \r\nLe dossier va être fermé !"));
}

// The password is held twice, in DOSSIER.DOS_MDP of the common base and in PARAMETRE.PAR_MDP of
// the dossier base, and the check passes when both agree. The test walks through both empty, only
// the first filled, then both filled.
TEST_F(SecuriteDossierBase, LeMotDePasseDeLaBaseEstCompareAuDossierEtUnEchecTechniqueRefuse)
{
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    kwetest::RepondeurBoites boites;
    // D1 has no password, nor has the base.
    EXPECT_TRUE(m->VerifierMDPDossierBDD(Parametre(), QStringLiteral("D1")));
    // Only the common base gets the password here. The dossier base still has none, and that
    // difference alone must cause the refusal.
    ExecuterCommun(QStringLiteral("UPDATE DOSSIER SET DOS_MDP = '%1' WHERE CAB_CODE = '01' AND DOS_CODE = 'D1'")
                       .arg(CrypterMDP(QStringLiteral("ABC"), 0x3C, false)));
    EXPECT_FALSE(m->VerifierMDPDossierBDD(Parametre(), QStringLiteral("D1")));
    ASSERT_EQ(boites.Messages.size(), 1);
    EXPECT_EQ(boites.Messages.front(),
              QStringLiteral("Erreur \"Sécurité Dossier\" : le mot de passe saisi n'est pas le mot de passe d'origine ! "
                             "\r\nLe dossier va être fermé !"));
    // Both columns receive the result of the same CrypterMDP call, so the two copies match again
    // and the same dossier is accepted.
    KWEBdd::ExecuterSQL(FBases->BaseComptaDossier(),
                        QStringLiteral("UPDATE PARAMETRE SET PAR_MDP = '%1'").arg(CrypterMDP(QStringLiteral("ABC"), 0x3C, false)));
    EXPECT_TRUE(m->VerifierMDPDossierBDD(Parametre(), QStringLiteral("D1")));
    // An unknown dossier cannot be checked: refused, silently.
    EXPECT_FALSE(m->VerifierMDPDossierBDD(Parametre(), QStringLiteral("INCONNU")));
    // Still the single box from the mismatch above: the unknown dossier returned false without
    // adding one.
    EXPECT_EQ(boites.Messages.size(), 1);
}

// One attempt at client access. An empty Erreur selects the granted branch of the test, which then
// compares Cab and Dos; with an error text those two are not read.
struct CasAccesClientSecurite {
    std::string Nom;
    QString Preparation;   // statement run on the common base first (empty: none)
    QString AdrCode, CabProd, DosProd;
    QString Erreur;        // expected EGestion message (empty: granted)
    QString Cab, Dos;      // the dossier found
};
KWE_CAS_NOMME(CasAccesClientSecurite, Nom)

class AccesClientSecurite : public SecuriteDossierBase,
                            public ::testing::WithParamInterface<CasAccesClientSecurite> {};

// The production codes are set on the module before the call, since VerifierAccesClient takes only
// the address code and its two output strings. A refusal must leave the client mode off; a success
// must switch it on, record the dossier code and leave the address code on the dossier row.
TEST_P(AccesClientSecurite, DesigneLeDossierOuRefuseAvecLeMessage)
{
    const CasAccesClientSecurite& c = GetParam();
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    if (!c.Preparation.isEmpty())
        ExecuterCommun(c.Preparation);
    m->CodeCabProdDeOxaClient = c.CabProd;
    m->CodeDosProdDeOxaClient = c.DosProd;
    // A starting value that is no real code, so the granted cases prove that both outputs were
    // written. The refused cases do not check what they hold.
    QString dos = QStringLiteral("AVANT"), cab = QStringLiteral("AVANT");
    if (!c.Erreur.isEmpty()) {
        EXPECT_EQ(MessageEGestionSecurite([&] { m->VerifierAccesClient(c.AdrCode, dos, cab); }), c.Erreur);
        EXPECT_FALSE(m->ModeAccesClient());
        EXPECT_FALSE(m->AccesClientDalvis());
        return;
    }
    EXPECT_NE(m->VerifierAccesClient(c.AdrCode, dos, cab), 0);
    EXPECT_EQ(cab, c.Cab);
    EXPECT_EQ(dos, c.Dos);
    EXPECT_TRUE(m->ModeAccesClient());
    EXPECT_EQ(m->CodeDossierAccesClient(), c.Dos);
    EXPECT_TRUE(m->AccesClientDalvis());
    // The collaborator flag takes precedence: once it is set, AccesClientDalvis() turns false
    // although the client access was granted.
    m->AccesCollabDalvis = true;
    EXPECT_FALSE(m->AccesClientDalvis());
    // This matters most for an address code that no dossier held before: access through the two
    // production codes must also store it on the row. The case with NEUF'1 further requires the
    // apostrophe to come through the SQL intact.
    EXPECT_EQ(AdresseDe(c.Cab, c.Dos), c.AdrCode) << "the dossier holds the address code";
}

// Puts one address code on two dossiers, D2 and D3, so the code alone no longer designates a
// single one.
const QString KPartageAdresseSecurite =
    QStringLiteral("UPDATE DOSSIER SET ADR_CODE = 'PARTAGE' WHERE CAB_CODE = '01' AND DOS_CODE IN ('D2', 'D3')");
// The placeholder is filled with the address code asked for by each case.
const QString KNonTrouveSecurite = QStringLiteral("Code dossier \"%1\" non trouvé !");
const QString KPlusieursSecurite =
    QStringLiteral("Plusieurs dossiers sont reliés au même code dossier \"PARTAGE\" de OxaClient !");

// The number of dossiers holding the address code decides. None: both production codes must name
// an existing dossier, so 01/D4 is linked while 01/ZZ or 01 alone is refused. One: the production
// codes may be empty, but one that is given must agree, so cabinet A or dossier D3 is refused for
// ADRD2, held by 01/D2. Several: both codes must pick one of the sharers, so D3 passes and D1 does
// not. An empty code or the text "null" is refused first, even with valid production codes.
INSTANTIATE_TEST_SUITE_P(
    Cas, AccesClientSecurite,
    ::testing::Values(
        CasAccesClientSecurite{"CodeVide", {}, {}, {}, {}, QStringLiteral("Dossier n'existe pas dans Oxa !"), {}, {}},
        CasAccesClientSecurite{"CodeNull", {}, QStringLiteral("null"), QStringLiteral("01"), QStringLiteral("D1"),
                               QStringLiteral("Dossier n'existe pas dans Oxa !"), {}, {}},
        CasAccesClientSecurite{"UnSeulDossier", {}, QStringLiteral("ADRD2"), {}, {}, {}, QStringLiteral("01"),
                               QStringLiteral("D2")},
        CasAccesClientSecurite{"UnSeulDossierAutreCabinet", {}, QStringLiteral("ADRD2"), QStringLiteral("A"), {},
                               QStringLiteral("Code dossier \"ADRD2\" ne correspond pas au cabinet \"01\" !"), {}, {}},
        CasAccesClientSecurite{"UnSeulDossierAutreCodeProduction", {}, QStringLiteral("ADRD2"), QStringLiteral("01"),
                               QStringLiteral("D3"),
                               QStringLiteral("Le code dossier en cours \"D2\" ne correspond pas au code de liaison "
                                              "avec la production \"D3\" de OxaClient !"),
                               {}, {}},
        CasAccesClientSecurite{"InconnuLieAvecLesDeuxCodes", {}, QStringLiteral("NEUF'1"), QStringLiteral("01"),
                               QStringLiteral("D4"), {}, QStringLiteral("01"), QStringLiteral("D4")},
        CasAccesClientSecurite{"InconnuSansCodeDossier", {}, QStringLiteral("NEUF"), QStringLiteral("01"), {},
                               KNonTrouveSecurite.arg(QStringLiteral("NEUF")), {}, {}},
        CasAccesClientSecurite{"InconnuCodesSansDossier", {}, QStringLiteral("NEUF"), QStringLiteral("01"),
                               QStringLiteral("ZZ"), KNonTrouveSecurite.arg(QStringLiteral("NEUF")), {}, {}},
        CasAccesClientSecurite{"PartageSansCodes", KPartageAdresseSecurite, QStringLiteral("PARTAGE"), {}, {},
                               KPlusieursSecurite, {}, {}},
        CasAccesClientSecurite{"PartageAvecUnSeulCode", KPartageAdresseSecurite, QStringLiteral("PARTAGE"),
                               QStringLiteral("01"), {}, KPlusieursSecurite, {}, {}},
        CasAccesClientSecurite{"PartageAvecLesDeuxCodes", KPartageAdresseSecurite, QStringLiteral("PARTAGE"),
                               QStringLiteral("01"), QStringLiteral("D3"), {}, QStringLiteral("01"),
                               QStringLiteral("D3")},
        CasAccesClientSecurite{"PartageAvecCodesDUnAutre", KPartageAdresseSecurite, QStringLiteral("PARTAGE"),
                               QStringLiteral("01"), QStringLiteral("D1"), KPlusieursSecurite, {}, {}}),
    kwetest::NomDuCas());

// Checks each in-memory rights table for its current index, the fields of that index in order, and
// its row count. The field order is part of the contract, because FindKey receives its values by
// position.
TEST_F(SecuriteDossierBase, LesDroitsEnMemoireOntLeurIndexUniqueCommeOrdre)
{
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    m->ChargerSecuritesEnMemoire();
    // The counts below are those of one load. If the second call appended instead of replacing,
    // the 5 functions would be counted as 10.
    m->ChargerSecuritesEnMemoire();   // a reload replaces the rows
    struct TAttenduDroits {
        TKWEMemTable* Table;
        QString Index, Champs;
        int Lignes;
    };
    for (const TAttenduDroits& a :
         {TAttenduDroits{m->kbmMemTableFONCTION(), QStringLiteral("PrimaryKey"), QStringLiteral("FONC_CODE"), 5},
          TAttenduDroits{m->kbmMemTableSECURITE_FONCTION(), QStringLiteral("PrimaryKey"),
                         QStringLiteral("SECU_CODE;FONC_CODE"), 3},
          TAttenduDroits{m->kbmMemTableDOSSIER_COLLABORATEUR_SECURITE(), QStringLiteral("COL_DOS"),
                         QStringLiteral("COL_CODE;CAB_CODE;DOS_CODE"), 5},
          TAttenduDroits{m->KbmMemTableDOSSIER_SECU_EVOLUTION(), QStringLiteral("SECU_EVO_DOS"),
                         QStringLiteral("CAB_CODE;DOS_CODE;SECU_CODE"), 1}}) {
        SCOPED_TRACE(a.Index.toStdString());
        EXPECT_EQ(a.Table->IndexName(), a.Index);
        EXPECT_EQ(a.Table->IndexFieldNames(), a.Champs);
        EXPECT_EQ(a.Table->RecordCount(), a.Lignes);
    }
    TKWEMemTable* dcs = m->kbmMemTableDOSSIER_COLLABORATEUR_SECURITE();
    // The values follow the COL_DOS index order: collaborator, cabinet, dossier. A successful
    // search also moves the cursor, and the next line reads SECU_CODE from the row found.
    EXPECT_TRUE(dcs->FindKey({Variant(QStringLiteral("JMARTIN")), Variant(QStringLiteral("01")), Variant(QStringLiteral("D2"))}));
    EXPECT_EQ(dcs->FieldByName(QStringLiteral("SECU_CODE"))->AsString(), QStringLiteral("COMP"));
    // Only the presence of this field is checked, not its value.
    ASSERT_NE(dcs->FindField(QStringLiteral("DCS_AUTO")), nullptr);
}

// A filing plan row must exist before it can be modified, and adding is repeatable: a second add
// of the same code neither duplicates the row nor clears what was set on it.
TEST_F(SecuriteDossierBase, UnPlanDeClassementSAjouteUneFoisPuisSeModifie)
{
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    // Nothing has been added yet, so the change must raise an EGestion naming the code, not create
    // the row quietly.
    EXPECT_EQ(MessageEGestionSecurite([&] { m->ModifierPlanClassement(QStringLiteral("TGED"), QStringLiteral("x"), 1, true); }),
              QStringLiteral("Code de plan de classement \"TGED\" introuvable !"));
    m->AjouterPlanClassement(QStringLiteral("TGED"));
    m->ModifierPlanClassement(QStringLiteral("TGED"), QStringLiteral("Clients/Factures"), 42, true);
    m->AjouterPlanClassement(QStringLiteral("TGED"));   // present: the row stays as it is
    m->AjouterPlanClassement(QStringLiteral("CCCC"));
    // Sorted by code so that the expected list has a fixed order, CCCC before TGED, whatever the
    // order of insertion.
    auto q = KWEBdd::CreerRequete(m->DatabaseC_COMMUN(),
                                  QStringLiteral("SELECT FONC_CODE, ARBOGED_CH, ARBOGED_ID, PC_MODE_AUTO FROM PLAN_CLASSEMENT "
                                                 "ORDER BY FONC_CODE"));
    QStringList lignes;
    // Each row becomes one text, which checks values and row count in a single comparison.
    // "CCCC|||0" is a row just added, with empty path and identifier and the automatic mode off.
    // The boolean goes through a separate arg() call because the first one takes strings only; it
    // prints as 0 or 1.
    for (; !q->Eof(); q->Next())
        lignes << QStringLiteral("%1|%2|%3|%4")
                      .arg(q->FieldByName(QStringLiteral("FONC_CODE"))->AsString(),
                           q->FieldByName(QStringLiteral("ARBOGED_CH"))->AsString(),
                           q->FieldByName(QStringLiteral("ARBOGED_ID"))->AsString())
                      .arg(q->FieldByName(QStringLiteral("PC_MODE_AUTO"))->AsBoolean());
    EXPECT_EQ(lignes, (QStringList{QStringLiteral("CCCC|||0"), QStringLiteral("TGED|Clients/Factures|42|1")}));
}

// The client service's connection as the system-account lookup sees it; notes its calls.
class TConnexionCompteSecurite : public TIConnexionFactice {
public:
    // Keeps a reference to the caller's list, not a copy, so the test can read the calls after the
    // object has been handed over. The list must outlive any call made on this object.
    TConnexionCompteSecurite(QStringList& Appels, bool Accessible, bool Refus) : FAppels(Appels), FAccessible(Accessible), FRefus(Refus) {}
    // The call is noted before the refusal is thrown, so a refused key still appears in the list.
    // What is thrown is a plain Exception; the test then expects the module to turn it into an
    // EGestion with this text appended.
    TKWEConnexionSysteme GetCompteKWESys(const QString& Cle) override
    {
        FAppels << QStringLiteral("GetCompteKWESys ") + Cle;
        if (FRefus)
            throw Exception(QStringLiteral("clé refusée"));
        return {QStringLiteral("kwesys"), QStringLiteral("s3cret")};
    }
    bool Connecter() override
    {
        FAppels << QStringLiteral("Connecter");
        return true;
    }
    // Not noted in the list, so expected call lists say nothing about this question being asked.
    bool MySqlAccessible() override { return FAccessible; }

private:
    QStringList& FAppels;
    bool FAccessible, FRefus;
};

// An empty Erreur means the account is obtained and Login is compared. Appels is compared in both
// outcomes, in exact order.
struct CasCompteSystemeSecurite {
    std::string Nom;
    bool Commutateurs;   // "/UTIL_SQL=" and "/MDPC_SQL=" given
    bool Service;        // a client service is registered
    bool Accessible;     // its MySQL side is reachable
    bool Refus;          // it refuses the key
    QString Erreur;
    QString Login;
    QStringList Appels;
};
KWE_CAS_NOMME(CasCompteSystemeSecurite, Nom)

class CompteSystemeSecurite : public ::testing::TestWithParam<CasCompteSystemeSecurite> {
protected:
    // Switches, factory and shared data module all outlive a test. The factory must go in
    // particular because it captures locals of the test body by reference, and these no longer
    // exist here. Freeing the module drops the account it has kept, which would otherwise answer
    // for the next case.
    void TearDown() override
    {
        KWEParametre::Supprimer(QStringLiteral("/UTIL_SQL="));
        KWEParametre::Supprimer(QStringLiteral("/MDPC_SQL="));
        DefinirFabriqueDialogueOxaClient(nullptr);
        LibererDataModuleBDDCommun();
    }
};

// The system account comes from the two command switches if given, otherwise from the client
// service, and is then kept. The factory is registered before the module is asked for anything,
// and the case without a service simply leaves it unset.
TEST_P(CompteSystemeSecurite, EstPrisDesCommutateursOuDuServiceUneSeuleFois)
{
    const CasCompteSystemeSecurite& c = GetParam();
    QStringList appels;
    if (c.Commutateurs) {
        KWEParametre::AjouterOuRemplacer(QStringLiteral("/UTIL_SQL="), QStringLiteral("parcommutateur"));
        KWEParametre::AjouterOuRemplacer(QStringLiteral("/MDPC_SQL="), QStringLiteral("mdpcommutateur"));
    }
    if (c.Service)
        DefinirFabriqueDialogueOxaClient([&](TClasseDialogueOxaClient, bool) -> std::unique_ptr<TDialogueOxaClient> {
            return std::make_unique<TConnexionCompteSecurite>(appels, c.Accessible, c.Refus);
        });
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    if (!c.Erreur.isEmpty()) {
        EXPECT_EQ(MessageEGestionSecurite([&] { m->GetCompteSysteme(); }), c.Erreur);
        // A failed lookup must leave no half-filled account behind.
        EXPECT_TRUE(m->CompteSysteme.Login.isEmpty());
    } else {
        EXPECT_EQ(m->GetCompteSysteme().Login, c.Login);
        // The second request must not reach the service again: the expected list holds a single
        // Connecter and a single GetCompteKWESys for the two calls made here.
        EXPECT_EQ(m->GetCompteSysteme().Login, c.Login) << "kept once known";
    }
    EXPECT_EQ(appels, c.Appels);
}

// With the switches present the call list stays empty, even when a working service is registered.
// No service and an unreachable MySQL side give the same message, and in the second case the
// service is turned down before Connecter. A refused key is reported with the service's own text
// after the module's.
INSTANTIATE_TEST_SUITE_P(
    Cas, CompteSystemeSecurite,
    ::testing::Values(
        CasCompteSystemeSecurite{"CommutateursSansService", true, false, false, false, {}, QStringLiteral("parcommutateur"), {}},
        CasCompteSystemeSecurite{"CommutateursLeServiceNEstPasAppele", true, true, true, false, {},
                                 QStringLiteral("parcommutateur"), {}},
        CasCompteSystemeSecurite{"ServiceAvecLaCleParDefaut", false, true, true, false, {}, QStringLiteral("kwesys"),
                                 {QStringLiteral("Connecter"), QStringLiteral("GetCompteKWESys @hqvtlmxk6058")}},
        CasCompteSystemeSecurite{"SansService", false, false, false, false,
                                 QStringLiteral("Impossible de dialoguer avec OxaClient pour récupérer le compte système !"),
                                 {}, {}},
        CasCompteSystemeSecurite{"MySQLInaccessible", false, true, false, false,
                                 QStringLiteral("Impossible de dialoguer avec OxaClient pour récupérer le compte système !"),
                                 {}, {}},
        CasCompteSystemeSecurite{"CleRefusee", false, true, true, true,
                                 QStringLiteral("Erreur lors de la récupération du compte système !\r\nclé refusée"), {},
                                 {QStringLiteral("Connecter"), QStringLiteral("GetCompteKWESys @hqvtlmxk6058")}}),
    kwetest::NomDuCas());

// The connection of a collaborator: the login window answers as scripted.
class TConnexionCollabSecurite : public TConnexionCompteSecurite {
public:
    // Both classes write to the same list, so login calls and account lookup appear in their true
    // order. A second reference is needed because the one in the base class is private. The base
    // is built as reachable and accepting the key, which leaves only the login itself to vary.
    TConnexionCollabSecurite(QStringList& Appels, bool AccepteIdentifiants, bool AccepteFenetre)
        : TConnexionCompteSecurite(Appels, true, false), FAppelsCollab(Appels), FIdentifiants(AccepteIdentifiants),
          FFenetre(AccepteFenetre)
    {
    }
    using TConnexionCompteSecurite::Connecter;
    // The using-declaration above is needed because this overload would otherwise hide the
    // Connecter() without arguments. The password parameter is left out of the noted text.
    bool Connecter(const QString& U, const QString&, const QString& S, const QString& B) override
    {
        FAppelsCollab << QStringLiteral("Connecter %1 %2 %3").arg(U, S, B);
        return FIdentifiants;
    }
    // The bars make empty arguments visible: "DERNIER|||Choix collaborateur" is a user with no
    // server and no base, then the window title.
    bool ConnectAvecIHM(const QString& U, const QString& S, const QString& B, const QString& Titre) override
    {
        FAppelsCollab << QStringLiteral("ConnectAvecIHM %1|%2|%3|%4").arg(U, S, B, Titre);
        return FFenetre;
    }
    // Differs from any server a case passes in, which lets the test tell whether the module keeps
    // the connection's own value or the argument. GetDatabase works the same way.
    QString GetServeur() const override { return QStringLiteral("srv-oxa:3307"); }
    QString GetDatabase() const override { return QStringLiteral("oxa_base"); }
    // The code is given in lower case on purpose for the checks: the module is expected to store
    // it as JDUPONT.
    bool GetCollab(QString& Code, QString& Mdp) override
    {
        Code = QStringLiteral("jdupont");
        Mdp = QStringLiteral("MDPSTOCKE");
        return true;
    }

private:
    QStringList& FAppelsCollab;
    bool FIdentifiants, FFenetre;
};

// The four arguments of the call, the scripted answers, then what is expected: the result, the
// calls in order and the number of message boxes shown.
struct CasConnexionCollabSecurite {
    std::string Nom;
    QString Utilisateur, MotDePasse, Serveur, Base;
    bool AccepteIdentifiants, AccepteFenetre, CommutateursSQL;
    bool Resultat;
    QStringList Appels;
    int Boites;
};
KWE_CAS_NOMME(CasConnexionCollabSecurite, Nom)

class ConnexionCollabSecurite : public ::testing::TestWithParam<CasConnexionCollabSecurite> {
protected:
    // Points the registry used by the module at a temporary folder, so the test writes its last
    // collaborator there and not in the user's own settings. The former value is saved for
    // TearDown.
    void SetUp() override
    {
        FRegistre = qgetenv("KWE_REGISTRE");
        qputenv("KWE_REGISTRE", (FRep.path() + QStringLiteral("/hkcu")).toLocal8Bit());
    }
    void TearDown() override
    {
        // A null array means the variable did not exist, and it is then removed. Writing it back
        // as empty would leave it defined, which is a different state.
        if (FRegistre.isNull())
            qunsetenv("KWE_REGISTRE");
        else
            qputenv("KWE_REGISTRE", FRegistre);
        DefinirFabriqueDialogueOxaClient(nullptr);
        LibererDataModuleBDDCommun();
    }
    QTemporaryDir FRep;
    QByteArray FRegistre;
};

// Checks what a collaborator login leaves behind: the switches for user, password, server and
// base, the common settings, and the system account. A cancelled login stops after the result, the
// calls, the boxes and the connection flag.
TEST_P(ConnexionCollabSecurite, PrendLeCollaborateurLeServeurEtLeCompteDuService)
{
    const CasConnexionCollabSecurite& c = GetParam();
    // The last collaborator used, expected as the user proposed in the login window when the call
    // names none.
    KWERegistre::Ecrire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\Global\\Autres"),
                        QStringLiteral("ColCode"), QStringLiteral("DERNIER"));
    // Stands for a password already given on the command line; whether it survives is checked
    // after the login.
    KWEParametre::AjouterOuRemplacer(QStringLiteral("/MDPC="), QStringLiteral("TAPE"));
    if (c.CommutateursSQL) {
        KWEParametre::AjouterOuRemplacer(QStringLiteral("/UTIL_SQL="), QStringLiteral("sqlsys"));
        KWEParametre::AjouterOuRemplacer(QStringLiteral("/MDPC_SQL="), QStringLiteral("sqlmdp"));
    }
    QStringList appels;
    DefinirFabriqueDialogueOxaClient([&](TClasseDialogueOxaClient, bool) -> std::unique_ptr<TDialogueOxaClient> {
        return std::make_unique<TConnexionCollabSecurite>(appels, c.AccepteIdentifiants, c.AccepteFenetre);
    });
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    kwetest::RepondeurBoites boites;
    EXPECT_EQ(m->ConnecterCollaborateurViaOXA(c.Utilisateur, c.MotDePasse, c.Serveur, c.Base), c.Resultat);
    EXPECT_EQ(appels, c.Appels);
    EXPECT_EQ(boites.Messages.size(), c.Boites);
    EXPECT_EQ(m->ConnexionCollaborateurViaOxa(), c.Resultat);
    if (!c.Resultat)
        return;
    // Upper case, although the connection returned "jdupont"; the Collaborateur property must
    // agree with the switch.
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/UTIL")), QStringLiteral("JDUPONT"));
    EXPECT_EQ(m->Collaborateur, QStringLiteral("JDUPONT"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/PASSCRYPTE")), QStringLiteral("MDPSTOCKE"));
    // The switch remains only when the call carried no password. The case passing "x" must see it
    // removed, the others that succeed must still find it.
    EXPECT_EQ(KWEParametre::Existe(QStringLiteral("/MDPC=")), c.MotDePasse.isEmpty());
    // Server and base are read back from the connection, so a call made with "s" and "b" still
    // ends with srv-oxa:3307 and oxa_base. The common settings must receive the same pair as the
    // switches.
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/SERVER")), QStringLiteral("srv-oxa:3307"));
    EXPECT_EQ(KWEParametre::Lire(QStringLiteral("/BASE")), QStringLiteral("oxa_base"));
    EXPECT_EQ(ParametrageCommun().OxaClientSQLServeur, QStringLiteral("srv-oxa:3307"));
    EXPECT_EQ(ParametrageCommun().OxaClientSqlBase, QStringLiteral("oxa_base"));
    // The system account is fetched as part of the login itself, from the SQL switches when
    // present and from the service otherwise.
    EXPECT_EQ(m->CompteSysteme.Login, c.CommutateursSQL ? QStringLiteral("sqlsys") : QStringLiteral("kwesys"));
}

// The call expected last after a successful login, unless the SQL switches already supply the
// system account.
const QString KCompteCollabSecurite = QStringLiteral("GetCompteKWESys @hqvtlmxk6058");

// With user, server and base given, a direct login is tried first, even with an empty password. If
// refused, one message box is shown and the window opens with the same three values. With only a
// user, or nothing, the window opens at once. Cancelling it gives false, shows no box and never
// asks for the system account.
INSTANTIATE_TEST_SUITE_P(
    Cas, ConnexionCollabSecurite,
    ::testing::Values(
        CasConnexionCollabSecurite{"SansArgumentsFenetreAvecLeDernierCollaborateur", {}, {}, {}, {}, true, true, false, true,
                                   {QStringLiteral("ConnectAvecIHM DERNIER|||Choix collaborateur"), KCompteCollabSecurite}, 0},
        CasConnexionCollabSecurite{"CommutateursSQLSansAppelDuCompte", {}, {}, {}, {}, true, true, true, true,
                                   {QStringLiteral("ConnectAvecIHM DERNIER|||Choix collaborateur")}, 0},
        CasConnexionCollabSecurite{"IdentifiantsAcceptes", QStringLiteral("jd"), QStringLiteral("x"), QStringLiteral("s"),
                                   QStringLiteral("b"), true, false, false, true,
                                   {QStringLiteral("Connecter jd s b"), KCompteCollabSecurite}, 0},
        CasConnexionCollabSecurite{"IdentifiantsRefusesPuisFenetre", QStringLiteral("jd"), {}, QStringLiteral("s"),
                                   QStringLiteral("b"), false, true, false, true,
                                   {QStringLiteral("Connecter jd s b"), QStringLiteral("ConnectAvecIHM jd|s|b|Choix collaborateur"),
                                    KCompteCollabSecurite},
                                   1},
        CasConnexionCollabSecurite{"FenetreAnnulee", QStringLiteral("jd"), {}, {}, {}, false, false, false, false,
                                   {QStringLiteral("ConnectAvecIHM jd|||Choix collaborateur")}, 0}),
    kwetest::NomDuCas());

// A dossier accounting file whose parameter table (no key, like the files of every age) holds
// PAR_MDP or not, with or without its row.
struct CasTransfertMDPSecurite {
    // Stocke is put in the base only if the table has both the column and a row. Ecrit is the
    // value returned by the transfer, and Attendu is what the column must hold afterwards, also
    // when nothing was written.
    std::string Nom;
    bool AvecColonne;
    bool AvecLigne;
    QString Stocke;     // PAR_MDP of the row
    QString Ancien;     // the dossier's former password (empty: an unprotected file)
    bool Ecrit;
    QString Attendu;    // PAR_MDP afterwards
};
KWE_CAS_NOMME(CasTransfertMDPSecurite, Nom)

class TransfertMDPSecurite : public ::testing::TestWithParam<CasTransfertMDPSecurite> {
protected:
    // Makes the temporary folder the base directory for the duration of one test; the switch is
    // removed afterwards because the folder disappears with the fixture.
    void SetUp() override { KWEParametre::AjouterOuRemplacer(QStringLiteral("/REPBASE="), FRep.path()); }
    void TearDown() override { KWEParametre::Supprimer(QStringLiteral("/REPBASE=")); }
    QTemporaryDir FRep;
};

// Builds a small dossier file in the state the case describes, transfers the password "NOUVEAU"
// into it, then reads the file again through a new connection. The log is read as well, to make
// sure the opening is traced without the password.
TEST_P(TransfertMDPSecurite, EcritLeMotDePasseSelonLaLigneEtLaColonne)
{
    const CasTransfertMDPSecurite& c = GetParam();
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA");
    // The key is left empty and PAR_MDP is declared only when the case asks for it, so the same
    // test covers files that still lack the column.
    d.Tables = {{QStringLiteral("PARAMETRE"), QStringLiteral("the dossier password copy"), QString(),
                 QStringLiteral("PAR_CODE:L PAR_CABDOS:T50") + (c.AvecColonne ? QStringLiteral(" PAR_MDP:T41") : QString())}};
    if (c.AvecLigne) {
        kwebases::TLigneBase l{QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_CODE"), 1}}};
        if (c.AvecColonne)
            l.Valeurs.emplace_back(QStringLiteral("PAR_MDP"), c.Stocke);
        d.Lignes.push_back(l);
    }
    // Started before any base is opened and stopped after the inner block, whose end destroys the
    // module, the connections and the built base first.
    TKWEEtatDAL::Instance().Demarrer();
    {
        kwebases::TBaseConstruite construite(d, kwebases::TMoteurBase::Jet, FRep.path());
        // A dossier with a password has its file protected by the dossier-file password.
        const QString mdpFichier = c.Ancien.isEmpty() ? QString() : MotDePasseBaseDossier();
        // The file is created without a password, hence the empty former one. It is opened
        // exclusively, as DAO requires for a password change, and the connection is released at
        // the end of the statement, before the module opens the file.
        if (!mdpFichier.isEmpty())
            TDAODBEngine::OpenDatabase(construite.Fichier(), true, false, QStringLiteral("MS ACCESS;PWD="))
                ->NewPassword(QString(), mdpFichier);
        TDataModuleBDDCommun module;
        // The log is active only around the transfer, so what it contains comes from that call and
        // not from the preparation or the later reading.
        KWELog::CreerFichierLog(FRep.path(), QStringLiteral("mdp.rpt"));
        KWELog::Activer();
        EXPECT_EQ(module.TransfererMDPDossierDansBDD(construite.Fichier(), c.Ancien, QStringLiteral("NOUVEAU")), c.Ecrit);
        KWELog::Desactiver();
        const QString journal = QString::fromUtf8(kwetest::ReadFile(FRep.path() + QStringLiteral("/mdp.rpt")));
        // Finding the opening in the log proves that something was recorded; without it the
        // absence of the password on the next line would prove nothing.
        EXPECT_TRUE(journal.contains(QStringLiteral("MDP_BDD"))) << "the opening is traced";
        EXPECT_FALSE(journal.contains(QStringLiteral("NOUVEAU"))) << "the password is not";
        // Uses the file password as it was before the transfer: only the copy inside the table is
        // meant to change, not the protection of the file.
        auto base = KWEBdd::CreerConnexion(construite.Fichier(), QStringLiteral("DB_LECTURE_MDP"), true, mdpFichier,
                                           FRep.path(), d.FichierStructure(), QString());
        auto q = KWEBdd::CreerRequete(base.get(), QStringLiteral("SELECT * FROM PARAMETRE"));
        ASSERT_FALSE(q->Eof()) << "the table has a row";
        EXPECT_EQ(q->FieldByName(QStringLiteral("PAR_MDP"))->AsString(), c.Attendu);
        // Guards against a transfer that inserts a row where it should have updated the existing
        // one.
        q->Next();
        EXPECT_TRUE(q->Eof()) << "one row only";
    }
    TKWEEtatDAL::Instance().Arreter();
}

// The copy is replaced only when it equals the former password: ANCIEN against ANCIEN, or empty
// against empty. With AUTRE stored and an empty former password, the call returns false and AUTRE
// stays. A table without a row receives one, and a missing column is added before the value is
// written.
INSTANTIATE_TEST_SUITE_P(
    Cas, TransfertMDPSecurite,
    ::testing::Values(
        CasTransfertMDPSecurite{"AncienRemplace", true, true, QStringLiteral("ANCIEN"), QStringLiteral("ANCIEN"), true,
                                QStringLiteral("NOUVEAU")},
        CasTransfertMDPSecurite{"SansMotDePasseRemplace", true, true, QString(), QString(), true, QStringLiteral("NOUVEAU")},
        CasTransfertMDPSecurite{"AutreValeurInchangee", true, true, QStringLiteral("AUTRE"), QString(), false,
                                QStringLiteral("AUTRE")},
        CasTransfertMDPSecurite{"TableSansLigneRecoitUneLigne", true, false, QString(), QString(), true,
                                QStringLiteral("NOUVEAU")},
        CasTransfertMDPSecurite{"ColonneAbsenteAjoutee", false, true, QString(), QString(), true,
                                QStringLiteral("NOUVEAU")}),
    kwetest::NomDuCas());

// The dossier's schema on the dossiers server: the column is added, the password written, neither
// the password nor the system account reaches the log.
TEST_F(TransfertMDPSecurite, LeSchemaMariaDBDuDossierRecoitLaColonneEtLeMotDePasse)
{
    KWE_EXIGER_MARIADB(serveur);
    // The process number keeps two test runs on the same server from sharing a schema. Number
    // 4312, for example, gives dossier P4312 and schema compta_p4312.
    const QString code = QStringLiteral("P%1").arg(QCoreApplication::applicationPid());
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA");
    // The transfer is given only the dossier code, so the schema must bear the name the module
    // derives from it, with the code in lower case.
    d.Schema = QStringLiteral("compta_") + code.toLower();
    // PAR_MDP is left out so that the first transfer has to add it. Unlike the Jet files above,
    // this table has a key.
    d.Tables = {{QStringLiteral("PARAMETRE"), QStringLiteral("the dossier password copy"), QStringLiteral("PAR_CODE"),
                 QStringLiteral("PAR_CODE:L PAR_CABDOS:T50")}};
    d.Lignes = {{QStringLiteral("PARAMETRE"), {{QStringLiteral("PAR_CODE"), 1}}}};
    TKWEEtatDAL::Instance().Demarrer();
    {
        kwebases::TBaseConstruite construite(d, kwebases::TMoteurBase::MariaDB, FRep.path(), serveur);
        // The structure description goes into the folder named by /REPBASE=, under the schema's
        // name, and must be there before the transfer.
        kwetest::WriteFile(FRep.path() + QStringLiteral("/DB_") + d.Schema + QStringLiteral(".STRUCT"),
                           kwebases::StructureBase(d));
        ParametrageCommun().AdrSrvDossiers = QStringLiteral("%1:%2").arg(serveur.Hote).arg(serveur.Port);
        TDataModuleBDDCommun module;
        // Set directly because no client service is registered in this test; an account already
        // known is used without asking for one.
        module.CompteSysteme = TKWEConnexionSysteme{serveur.Utilisateur, serveur.MotDePasse};
        KWELog::CreerFichierLog(FRep.path(), QStringLiteral("mdp.rpt"));
        KWELog::Activer();
        module.TransfererMDPDossierDansBaseMariaDB(code, QStringLiteral("NOUVEAU"));
        // Takes the path where no column has to be added, and shows that this variant overwrites
        // the stored value without being given the former one: SECOND replaces NOUVEAU.
        module.TransfererMDPDossierDansBaseMariaDB(code, QStringLiteral("SECOND"));   // the column exists now
        KWELog::Desactiver();
        const QString journal = QString::fromUtf8(kwetest::ReadFile(FRep.path() + QStringLiteral("/mdp.rpt")));
        // Shows that the statements are really logged, which gives the absence checks below their
        // meaning.
        EXPECT_TRUE(journal.contains(QStringLiteral("ALTER TABLE PARAMETRE ADD COLUMN PAR_MDP")));
        EXPECT_FALSE(journal.contains(QStringLiteral("NOUVEAU")));
        EXPECT_FALSE(journal.contains(QStringLiteral("SECOND")));
        // An empty string is found in any text, so with a server account that has no password the
        // check would fail for no reason.
        if (!serveur.MotDePasse.isEmpty()) {
            EXPECT_FALSE(journal.contains(serveur.MotDePasse));
        }
        auto base = construite.Ouvrir();
        auto q = KWEBdd::CreerRequete(base.get(), QStringLiteral("SELECT PAR_MDP FROM PARAMETRE"));
        ASSERT_FALSE(q->Eof());
        EXPECT_EQ(q->FieldByName(QStringLiteral("PAR_MDP"))->AsString(), QStringLiteral("SECOND"));
    }
    TKWEEtatDAL::Instance().Arreter();
}

}   // namespace
