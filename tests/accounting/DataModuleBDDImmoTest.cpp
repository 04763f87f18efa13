// The fixed-asset data module on real files: the accounting bench's dossier 01 D1 with a D_IMMO
// base beside its D_COMPTA (structure in the commons' "Base" folder), opened on the dossier base's
// connection; the register's bounds kept by the table events, the PARAMS row, the counts, the
// class-2 accounts copied in memory, a table missing from the base, and ToutValider.
#include "accounting/donnees/D_BDDImmo.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "common/D_BDDCommun.h"
#include "core/U_EGestion.h"
#include "tests/accounting/BancCompta.h"
#include "tests/accounting/DescriptionImmo.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

using namespace kwecompta;

namespace {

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
