// The fixed-asset data module on real files: the accounting bench's dossier 01 D1 with a D_IMMO
// base beside its D_COMPTA (structure in the commons' "Base" folder), opened on the dossier base's
// connection; the register's bounds kept by the table events, the PARAMS row, the counts, the
// class-2 accounts copied in memory, a table missing from the base, and ToutValider.
#include "accounting/donnees/D_BDDImmo.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "tests/accounting/BancCompta.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

using namespace kwecompta;

namespace {

// The columns of IMMOBILISATIONS the module declares (currencies stored as doubles).
QString ColonnesImmobilisations()
{
    QString c = QStringLiteral("IM_NUM:T6 IM_LIB:T30 IM_NPCI:T12 IM_NPCA:T12 IM_NPCD:T12 IM_NPCC:T12 IM_REG:T20 IM_SEC:T20 "
                               "IM_CODETP:B IM_FOUR:T30 IM_DATE:D IM_VAL:F IM_VAL_OR:F IM_TVA:F IM_ECO_DATE:D IM_ECO_MODE:T1 "
                               "IM_ECO_DUR:F IM_ECO_COEFF:F IM_ECO_TAUX:F IM_ECO_BASE:F IM_ECO_AMPRA:F IM_FIS_DATE:D "
                               "IM_FIS_MODE:T1 IM_FIS_DUR:F IM_FIS_BASE:F IM_FIS_AMPRA:F IM_FIS_COEFF:F IM_FIS_TAUX:F "
                               "IM_MTMINI:F IM_CODEAMOR:B IM_MONNAIE:T1 IM_COL_TP_1003:T1 IM_NEG:B IM_CPT_VIR:T12 IM_PREV:B "
                               "IM_30PCTS:B IM_VEH_PART:B IM_VEH_DATE:D IM_DAA_ID:L IM_STRUCT:T6 IM_VENALE:F IM_STRUCT_TYPE:B "
                               "IM_NOTES:M IM_USAGE:F IM_NPCDEP:T13 IM_UO_ECO:T8 IM_TOTAL_UO_ECO:F IM_ANNUEL_UO_ECO:F "
                               "IM_UO_FIS:T8 IM_TOTAL_UO_FIS:F IM_ANNUEL_UO_FIS:F IM_UO_AUTO_ECO:B IM_UO_AUTO_FIS:B "
                               "IM_AMPRA_DEPREC_ECO:F IM_AMPRA_DEPREC_FIS:F IM_PRAT_UO_ECO:F IM_PRAT_UO_FIS:F "
                               "IM_DECOMP_DATE:D IM_DECOMP_BASE_ORIG:F IM_DECOMP_AMPRA_ORIG:F IM_DECOMP_AMPRA_DEPREC_ORIG:F "
                               "IM_DECOMP_AMPRA:F IM_DECOMP_AMPRA_DEPREC:F IM_DECOMP_MODE:T1 IM_DECOMP_DUREE:F "
                               "IM_DECOMP_COEFF:F IM_DECOMP_TAUX:F IM_DECOMP_METHODE:T1 IM_DECOMP_FIS:B "
                               "IM_DECOMP_BASE_ORIG_FIS:F IM_DECOMP_AMPRA_ORIG_FIS:F IM_DECOMP_AMPRA_DEPREC_ORIG_FIS:F "
                               "IM_DECOMP_AMPRA_FIS:F IM_DECOMP_AMPRA_DEPREC_FIS:F IM_DECOMP_MODE_FIS:T1 "
                               "IM_DECOMP_DUREE_FIS:F IM_DECOMP_COEFF_FIS:F IM_DECOMP_TAUX_FIS:F IM_RESIDUELLE:F "
                               "IM_DED_VR_FIS:B TVTS_CODE:L IM_CO2:L IM_SOUMIS_TVS:B IM_CALC:B IM_DEGREV_INVEST:B IM_QTE:F "
                               "SEC_N1:T20 SEC_N2:T20 SEC_N3:T20 CR_CODE:T16 IM_ANNOTATIONS_INV:M DOC_INCLUS_DA:B "
                               "IM_SURAMORT_40PCT:B IM_AMPRA_SURAMORT_40PCT:F IM_VEH_EXCE:T1 IM_INTIT_ORIG_INT:L "
                               "IM_MTDOT_FIS:F IM_SURAMORT_TX:L IM_TVA_CODE:T16 IM_STATUT:L");
    return c;
}

// D_IMMO: the nine tables the module opens; TableAbsente names a table left out of the base.
TDescriptionBase DescriptionImmo(const QString& TableAbsente = QString())
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_IMMO");
    d.Tables = {
        {QStringLiteral("IMMOBILISATIONS"), QStringLiteral("the register and its bounds"), QStringLiteral("IM_NUM"),
         ColonnesImmobilisations()},
        {QStringLiteral("CESSION"), QStringLiteral("the disposals"), QStringLiteral("IM_NUM"),
         QStringLiteral("IM_NUM:T6 CE_DATE:D CE_PRIX:F")},
        {QStringLiteral("IMMO_MANUELLES"), QStringLiteral("the manual depreciations (NBManuelle)"),
         QStringLiteral("IM_NUM;IMM_ANNEE"), QStringLiteral("IM_NUM:T6 IMM_ANNEE:L IMM_MONTANT:F")},
        {QStringLiteral("IMMO_MANUELLES_FIS"), QStringLiteral("the manual tax depreciations (NBManuelleFis)"),
         QStringLiteral("IM_NUM;IMM_ANNEE"), QStringLiteral("IM_NUM:T6 IMM_ANNEE:L IMM_MONTANT:F")},
        {QStringLiteral("PLAFOND_VEH_PART"), QStringLiteral("the car ceilings"), QStringLiteral("PVP_DATE"),
         QStringLiteral("PVP_DATE:D PVP_MONTANT:F")},
        {QStringLiteral("ARCHIVAGE_IMMO"), QStringLiteral("the archive, detail of the register"),
         QStringLiteral("IM_NUM;AI_ANNEE"), QStringLiteral("IM_NUM:T6 AI_ANNEE:L AI_DOTATION:F")},
        {QStringLiteral("PARAMS"), QStringLiteral("the fixed-asset settings (one row)"), QStringLiteral("PA_ID"),
         QStringLiteral("PA_ID:A PA_COD_JOUR:T4 PA_DI:T13 PA_DC:T13 PA_CI:T13 PA_CC:T13 PA_AD:T13 PA_DD:T13 PA_DATE:D "
                        "PA_CLOTURE:B PA_MR:T13 PA_DR:T13")},
        {QStringLiteral("SECTION"), QStringLiteral("the sections"), QStringLiteral("CODE_SEC"),
         QStringLiteral("CODE_SEC:T20 LIB_SEC:T50")},
        {QStringLiteral("REGROUPEMENT_IMMO"), QStringLiteral("the groupings"), QStringLiteral("CODE_REG"),
         QStringLiteral("CODE_REG:T20 LIB_REG:T50")},
        {QStringLiteral("VERSION"), QStringLiteral("the stored version of the base"), QStringLiteral("VER_NUM"),
         QStringLiteral("VER_NUM:L")},
    };
    std::erase_if(d.Tables, [&](const kwebases::TTableBase& t) { return t.Nom == TableAbsente; });
    // The stored version equals the structure's: nothing to update.
    d.Lignes.push_back(Ligne(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), d.VersionStructure}}));
    return d;
}

TLigneBase Immo(const char* Num, const char* Npci, const char* Sec, const char* Reg, QDate Date)
{
    return Ligne(QStringLiteral("IMMOBILISATIONS"), {{QStringLiteral("IM_NUM"), QString::fromLatin1(Num)},
                                                     {QStringLiteral("IM_LIB"), QStringLiteral("Bien ") + QString::fromLatin1(Num)},
                                                     {QStringLiteral("IM_NPCI"), QString::fromLatin1(Npci)},
                                                     {QStringLiteral("IM_SEC"), QString::fromLatin1(Sec)},
                                                     {QStringLiteral("IM_REG"), QString::fromLatin1(Reg)},
                                                     {QStringLiteral("IM_DATE"), Date}});
}

// The accounting bench with D_IMMO in the dossier folder and its structure in the "Base" folder;
// the accounting dossier base bound and the class-2 accounts 205000 and 218300 added.
class BancImmo {
public:
    explicit BancImmo(TDescriptionBase Immo = DescriptionImmo())
    {
        TDescriptionBase compta = DescriptionComptaDossierCycles();
        for (const char* c : {"205000", "218300"})
            compta.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(c)},
                                                                     {QStringLiteral("CPT_LIB"), QStringLiteral("Immo ") + QString::fromLatin1(c)},
                                                                     {QStringLiteral("CPT_COL"), false}}));
        FBanc = std::make_unique<TBancCompta>(DescriptionComptaCabinetCycles(), compta);
        FBanc->OuvrirDossierCompta();
        FImmo = std::make_unique<kwebases::TBaseConstruite>(Immo, kwebases::TMoteurBase::Jet, FBanc->DossierCompta());
        kwetest::WriteFile(FBanc->Commun() + QStringLiteral("/Base/") + Immo.FichierStructure(), kwebases::StructureBase(Immo));
    }
    ~BancImmo()
    {
        LibererDataModuleBDDImmo();
        EXPECT_TRUE(Boites.Messages.isEmpty()) << Boites.Messages.join(QLatin1Char('|')).toStdString();
    }
    // No box is expected; one would fail the test instead of waiting.
    kwetest::RepondeurBoites Boites;
    void Sql(const QString& Texte) { TBancCompta::Executer(*FImmo, Texte); }
    QString Valeur(const QString& Texte) { return TBancCompta::Valeur(*FImmo, Texte); }
    std::unique_ptr<TBancCompta> FBanc;
    std::unique_ptr<kwebases::TBaseConstruite> FImmo;
};

TEST(ModuleImmo, SansDossierComptableOuvert)
{
    TBancCompta banc;   // the dossier base stays unbound
    try {
        DataModuleBDDImmo()->OuvrirDossier(false);
        ADD_FAILURE() << "pas d'erreur";
    } catch (const EGestion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Dossier de comptabilité non ouvert !"));
    }
    LibererDataModuleBDDImmo();
}

TEST(ModuleImmo, SansImmobilisationToutesLesBornesSontVidesEtPARAMSAUneLigne)
{
    BancImmo b;
    TDataModuleBDDImmo* m = DataModuleBDDImmo();
    m->OuvrirDossier(false);
    EXPECT_TRUE(m->DatabaseD_IMMO()->Connected());
    // On the dossier base's engine connection.
    EXPECT_EQ(m->DatabaseD_IMMO()->DatabaseName(), QStringLiteral("DB_D_IMMO"));
    const TMasquesImmo& k = m->MasquesImmo();
    for (const QString& s : {k.NumMin, k.NumMax, k.NpciMin, k.NpciMax, k.SecMin, k.SecMax, k.RegMin, k.RegMax, k.DateMin,
                             k.DateMax})
        EXPECT_EQ(s, QString());
    EXPECT_EQ(m->NBImmo(), 0);
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM PARAMS")), QStringLiteral("1"));
    EXPECT_EQ(m->TablePARAMS()->RecordCount(), 1);
    // A second opening keeps the single row.
    m->FermerDossier();
    m->OuvrirDossier(false);
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT COUNT(*) FROM PARAMS")), QStringLiteral("1"));
    // The class-2 accounts of the dossier, in memory.
    TKWEMemTable* c = m->kbmMemTableCOMPTE_IMMO();
    EXPECT_EQ(c->RecordCount(), 2);
    EXPECT_TRUE(c->FindKey({Variant(QStringLiteral("218300"))}));
    EXPECT_EQ(c->FieldByName(QStringLiteral("CPT_LIB"))->AsString(), QStringLiteral("Immo 218300"));
}

TEST(ModuleImmo, BornesLuesALOuvertureEtTenuesParLesEvenements)
{
    TDescriptionBase d = DescriptionImmo();
    d.Lignes.insert(d.Lignes.end(), {Immo("000010", "218300", "S2", "R1", QDate(2021, 5, 3)), Immo("000020", "205000", "S1", "R3", QDate(2023, 1, 9)),
                Immo("000030", "218100", "S3", "R2", QDate(2019, 12, 31))});
    BancImmo b(d);
    TDataModuleBDDImmo* m = DataModuleBDDImmo();
    m->OuvrirDossier(false);
    TMasquesImmo& k = m->MasquesImmo();
    EXPECT_EQ(k.NumMin, QStringLiteral("000010"));
    EXPECT_EQ(k.NumMax, QStringLiteral("000030"));
    EXPECT_EQ(k.NpciMin, QStringLiteral("205000"));
    EXPECT_EQ(k.NpciMax, QStringLiteral("218300"));
    EXPECT_EQ(k.SecMin, QStringLiteral("S1"));
    EXPECT_EQ(k.SecMax, QStringLiteral("S3"));
    EXPECT_EQ(k.RegMin, QStringLiteral("R1"));
    EXPECT_EQ(k.RegMax, QStringLiteral("R3"));
    EXPECT_EQ(k.DateMin, QStringLiteral("31/12/2019"));
    EXPECT_EQ(k.DateMax, QStringLiteral("09/01/2023"));
    EXPECT_EQ(m->NBImmo(), 3);

    TKWETable* t = m->TableIMMOBILISATIONS();
    // Deleting an asset that holds no bound does not read them again (a bound changed behind the
    // module stays as it was).
    k.SecMin = QStringLiteral("marque");
    ASSERT_TRUE(t->FindKey({Variant(QStringLiteral("000020"))}));
    t->Delete();
    EXPECT_FALSE(m->RechargerMasque);
    EXPECT_EQ(k.SecMin, QStringLiteral("marque"));
    // Deleting the asset holding NumMin reads every bound again.
    ASSERT_TRUE(t->FindKey({Variant(QStringLiteral("000010"))}));
    t->Delete();
    EXPECT_FALSE(m->RechargerMasque) << "cleared by the reading";
    EXPECT_EQ(k.NumMin, QStringLiteral("000030"));
    EXPECT_EQ(k.SecMin, QStringLiteral("S3"));
    EXPECT_EQ(k.DateMax, QStringLiteral("31/12/2019"));
}

TEST(ModuleImmo, LePremierBienFixeNumMaxEtLaisseNumMinVide)
{
    BancImmo b;
    TDataModuleBDDImmo* m = DataModuleBDDImmo();
    m->OuvrirDossier(false);
    TKWETable* t = m->TableIMMOBILISATIONS();
    // The after-insert event reads the number the new row carries: here from the default
    // expressions, through a handler set before it, as a window does.
    t->OnNewRecord = [](TDataSet& d) { d.FieldByName(QStringLiteral("IM_NUM"))->SetAsString(QStringLiteral("000001")); };
    t->Append();
    EXPECT_EQ(m->MasquesImmo().NumMax, QStringLiteral("000001"));
    EXPECT_EQ(m->MasquesImmo().NumMin, QString());
    t->FieldByName(QStringLiteral("IM_LIB"))->SetAsString(QStringLiteral("Ordinateur"));
    t->Post();
    EXPECT_EQ(m->NBImmo(), 1);
    m->ChargementMasque();
    EXPECT_EQ(m->MasquesImmo().NumMin, QStringLiteral("000001"));
}

TEST(ModuleImmo, ToutValiderEnregistreLesTablesEnCours)
{
    BancImmo b;
    TDataModuleBDDImmo* m = DataModuleBDDImmo();
    m->OuvrirDossier(false);
    TKWETable* params = m->TablePARAMS();
    params->Edit();
    params->FieldByName(QStringLiteral("PA_DI"))->SetAsString(QStringLiteral("681120"));
    TKWETable* sections = m->TableSECTION();
    sections->Append();
    sections->FieldByName(QStringLiteral("CODE_SEC"))->SetAsString(QStringLiteral("ATELIER"));
    m->ToutValider();
    EXPECT_EQ(params->State(), dsBrowse);
    EXPECT_EQ(sections->State(), dsBrowse);
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT PA_DI FROM PARAMS")), QStringLiteral("681120"));
    EXPECT_EQ(b.Valeur(QStringLiteral("SELECT CODE_SEC FROM SECTION")), QStringLiteral("ATELIER"));
}

TEST(ModuleImmo, UneTableAbsenteEstSignaleeEtLeModuleResteUtilisable)
{
    BancImmo b(DescriptionImmo(QStringLiteral("CESSION")));
    TDataModuleBDDImmo* m = DataModuleBDDImmo();
    m->OuvrirDossier(false);
    EXPECT_FALSE(m->TableCESSIONS()->Active());
    EXPECT_TRUE(m->TableIMMOBILISATIONS()->Active());
    EXPECT_TRUE(m->TablePARAMS()->Active());
    EXPECT_EQ(m->NBManuelle(), 0);
    m->Rafraichir();
}

}   // namespace
