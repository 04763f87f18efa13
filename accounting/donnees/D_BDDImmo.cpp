/*
 * Builds the fixed-asset tables once, closed, then binds them to whichever accounting dossier is
 * open. OuvrirDossier needs that dossier connected first: it takes the engine from the accounting
 * base, opens the asset base, then its tables, then the accounts query, whose events copy the rows
 * into a memory table. The register's extreme values sit in FMasquesImmo: one aggregate query
 * fills them, and the insert and delete events of the register keep them current through
 * RechargerMasque. The objects survive from one dossier to the next, except the PARAMS table,
 * which is rebuilt at each opening.
 */
#include "accounting/donnees/D_BDDImmo.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/integrite/U_RelationsDravel.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "environments/U_OuvertureDossier.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

#include <cstdlib>

namespace {

// Returns the holder itself, not the module, so that callers can fill it, empty it or test it
// without creating anything.
std::unique_ptr<TDataModuleBDDImmo>& InstanceBDDImmo()
{
    // Freed by LibererDataModuleBDDImmo or by the exit handler, never by the destruction of
    // statics (the data layer's may already be gone by then).
    static auto* instance = new std::unique_ptr<TDataModuleBDDImmo>();
    return *instance;
}

// Plain function without parameters, as std::atexit requires. It does nothing harmful when the
// module was already freed, since resetting an empty holder has no effect.
void LibererBDDImmoALaSortie() { LibererDataModuleBDDImmo(); }

const QString KMethodeOuvrirImmo = QStringLiteral("TDataModuleBDDImmo.OuvrirDossier");

// Prepares a closed table sorted on its primary key. The component name is derived from the table
// name, so "SECTION" gives "TableSECTION". With Complet false the loading mode is left at the
// default of TKWETable. The caller owns the result.
std::unique_ptr<TKWETable> CreerTableImmo(TKWEDataBase* Base, const QString& Table, bool Complet)
{
    auto t = std::make_unique<TKWETable>();
    t->SetName(QStringLiteral("Table") + Table);
    t->SetDataBase(Base);
    t->SetTableName(Table);
    t->SetIndexName(QStringLiteral("PrimaryKey"));
    if (Complet)
        t->SetModeChargement(mcComplet);
    return t;
}

// Whether the accounting dossier is open: the common data module holds a dossier and the
// accounting module's dossier base is connected.
bool DossierComptaOuvert()
{
    // The order of the tests matters: evaluation stops at the first false one, so the accounting
    // module is not asked for its base before it is known to exist.
    return EstDossierOuvert() && DataModuleBDDComptaExiste() && DataModuleBDDCompta()->DatabaseD_COMPTA()->Connected();
}

}   // namespace

// Not synchronised, hence the main-thread rule. After LibererDataModuleBDDImmo the next call
// builds a new module, so a pointer kept from before the release must not be reused.
TDataModuleBDDImmo* DataModuleBDDImmo()
{
    auto& instance = InstanceBDDImmo();
    if (!instance) {
        instance = std::make_unique<TDataModuleBDDImmo>();
        // A local static is initialised once, so the exit handler is registered a single time even
        // if the module is freed and created again. It is reached after a successful construction:
        // if the constructor throws, the holder stays empty and the next call tries again.
        static const bool KSortieEnregistree = (std::atexit(&LibererBDDImmoALaSortie), true);
        (void)KSortieEnregistree;
    }
    return instance.get();
}

void LibererDataModuleBDDImmo() { InstanceBDDImmo().reset(); }

// Looks at the holder directly; going through DataModuleBDDImmo() would create the module and make
// the answer true.
bool DataModuleBDDImmoExiste() { return InstanceBDDImmo() != nullptr; }

TDataModuleBDDImmo::TDataModuleBDDImmo() { Loaded(); }

// The explicit order is needed because members would otherwise die in reverse order of
// declaration, which would free the data source before the ARCHIVAGE_IMMO table that follows it.
// The query goes before the memory table because its events write into that table.
TDataModuleBDDImmo::~TDataModuleBDDImmo()
{
    // Details before their masters, datasets before their bases.
    FTableARCHIVAGE_IMMO.reset();
    FDataSourceIMMOBILISATIONS.reset();
    for (auto* t : {&FTableIMMOBILISATIONS, &FTableCESSIONS, &FTableIMMO_MANUELLES, &FTableIMMO_MANUELLES_FIS,
                    &FTablePLAFOND_VEH_PART, &FTablePARAMS, &FTableSECTION, &FTableREGROUPEMENT_IMMO})
        t->reset();
    FQueryCOMPTE_IMMO.reset();
    FkbmMemTableCOMPTE_IMMO.reset();
    FDatabaseD_IMMO.reset();
}

// Creates the objects and links them without opening any. The base comes first because the tables
// receive its pointer, and the register comes before the data source and the archive table that
// depend on it.
void TDataModuleBDDImmo::Loaded()
{
    FDatabaseD_IMMO = std::make_unique<TKWEDataBase>();
    FDatabaseD_IMMO->SetName(QStringLiteral("DatabaseD_IMMO"));
    FDatabaseD_IMMO->SetDatabaseName(QStringLiteral("DB_D_IMMO"));
    // Tables the base is told to load in full. VERSION is in the list although no table object of
    // this module stands for it.
    TStringList complets;
    for (const char* t : {"PARAMS", "PLAFOND_VEH_PART", "REGROUPEMENT_IMMO", "SECTION", "VERSION"})
        complets.Add(QString::fromLatin1(t));
    FDatabaseD_IMMO->SetTablesChargeesEnComplet(complets);

    TKWEDataBase* b = FDatabaseD_IMMO.get();
    FTableIMMOBILISATIONS = CreerTableImmo(b, QStringLiteral("IMMOBILISATIONS"), true);
    CreerChampsIMMOBILISATIONS();
    FDataSourceIMMOBILISATIONS = std::make_unique<TDataSource>();
    FDataSourceIMMOBILISATIONS->SetDataSet(FTableIMMOBILISATIONS.get());
    FTableCESSIONS = CreerTableImmo(b, QStringLiteral("CESSION"), true);
    // The table is CESSION but the component is named in the plural, so the name derived by
    // CreerTableImmo is replaced.
    FTableCESSIONS->SetName(QStringLiteral("TableCESSIONS"));
    FTableIMMO_MANUELLES = CreerTableImmo(b, QStringLiteral("IMMO_MANUELLES"), true);
    FTableIMMO_MANUELLES_FIS = CreerTableImmo(b, QStringLiteral("IMMO_MANUELLES_FIS"), true);
    FTablePLAFOND_VEH_PART = CreerTableImmo(b, QStringLiteral("PLAFOND_VEH_PART"), true);
    FTableARCHIVAGE_IMMO = CreerTableImmo(b, QStringLiteral("ARCHIVAGE_IMMO"), true);
    // Master-detail link: the archive rows follow the current asset of the register, matched on
    // IM_NUM. With the register on asset "000012", the archive table shows the rows whose IM_NUM
    // is "000012".
    FTableARCHIVAGE_IMMO->SetMasterSource(FDataSourceIMMOBILISATIONS.get());
    FTableARCHIVAGE_IMMO->SetMasterFields(QStringLiteral("IM_NUM"));
    // Named, so that the link holds before the first load of a table opened fast.
    FTableARCHIVAGE_IMMO->SetDetailFields(QStringLiteral("IM_NUM"));
    // A first object, so that TablePARAMS() is not null before an opening; OuvrirDossier replaces
    // it.
    FTablePARAMS = CreerTableImmo(b, QStringLiteral("PARAMS"), false);
    FTableSECTION = CreerTableImmo(b, QStringLiteral("SECTION"), true);
    FTableREGROUPEMENT_IMMO = CreerTableImmo(b, QStringLiteral("REGROUPEMENT_IMMO"), true);
    // Declares a text field with its size and label; the table takes ownership of it.
    auto texte = [](TKWETable& t, const QString& Nom, int Taille, const QString& Libelle) {
        auto f = std::make_unique<TStringField>(Taille);
        f->SetFieldName(Nom);
        f->SetDisplayLabel(Libelle);
        t.Fields().Add(std::move(f));
    };
    texte(*FTableSECTION, QStringLiteral("CODE_SEC"), 20, QStringLiteral("Section"));
    texte(*FTableSECTION, QStringLiteral("LIB_SEC"), 50, QStringLiteral("Libellé"));
    texte(*FTableREGROUPEMENT_IMMO, QStringLiteral("CODE_REG"), 20, QStringLiteral("Regroupement"));
    texte(*FTableREGROUPEMENT_IMMO, QStringLiteral("LIB_REG"), 50, QStringLiteral("Libellé"));

    FQueryCOMPTE_IMMO = std::make_unique<TKWEQuery>();
    FQueryCOMPTE_IMMO->SetName(QStringLiteral("QueryCOMPTE_IMMO"));
    // Asking for the accounting module here makes building this one depend on it. The base is
    // assigned again at each opening.
    FQueryCOMPTE_IMMO->SetDataBase(DataModuleBDDCompta()->DatabaseD_COMPTA());
    // Keeps the accounts whose code begins with 2: "2154" is read, "4011" is not.
    FQueryCOMPTE_IMMO->SetSQL(QStringLiteral("SELECT CPT_CODE, CPT_LIB FROM COMPTE WHERE CPT_CODE LIKE  \"2*\""));
    {
        auto code = std::make_unique<TStringField>(13);
        code->SetFieldName(QStringLiteral("CPT_CODE"));
        code->SetDisplayLabel(QStringLiteral("Numéro"));
        FQueryCOMPTE_IMMO->Fields().Add(std::move(code));
        auto lib = std::make_unique<TStringField>(30);
        lib->SetFieldName(QStringLiteral("CPT_LIB"));
        lib->SetDisplayLabel(QStringLiteral("Libellé"));
        FQueryCOMPTE_IMMO->Fields().Add(std::move(lib));
    }
    FkbmMemTableCOMPTE_IMMO = std::make_unique<TKWEMemTable>();
    // The copy is tied to both events, so the memory table follows the query whether it is opened
    // or refreshed. Capturing this is valid because the destructor frees the query before the
    // module is gone.
    FQueryCOMPTE_IMMO->AfterOpen = [this](TDataSet&) { CopierComptesImmo(); };
    FQueryCOMPTE_IMMO->AfterRefresh = [this](TDataSet&) { CopierComptesImmo(); };
    BrancherEvenementImmo();
}

// Declares the fields of the register in code, before the first opening, because labels,
// visibility, formats and calculated fields are set on the field objects. A field is created
// hidden; the few to be displayed are then made visible one by one.
void TDataModuleBDDImmo::CreerChampsIMMOBILISATIONS()
{
    TKWETable& t = *FTableIMMOBILISATIONS;
    enum TGenre { gTexte, gBooleen, gDate, gMonnaie, gEntier, gMemo };
    // Creates a field of the given kind, hands it to the table and returns a pointer the table
    // still owns, so that the caller can go on setting it. Taille counts for gTexte alone.
    auto ajouter = [&](const QString& Nom, TGenre Genre, int Taille = 0) {
        std::unique_ptr<TField> f;
        switch (Genre) {
        case gTexte:
            f = std::make_unique<TStringField>(Taille);
            break;
        case gBooleen:
            f = std::make_unique<TBooleanField>();
            break;
        case gDate:
            f = std::make_unique<TDateTimeField>();
            f->SetEditMask(QStringLiteral("!99/99/0000;1;_"));
            break;
        // Used for more than amounts: durations, rates, coefficients and quantities are declared
        // with this kind too.
        case gMonnaie:
            f = std::make_unique<TCurrencyField>();
            break;
        case gEntier:
            f = std::make_unique<TIntegerField>();
            break;
        case gMemo:
            f = std::make_unique<TMemoField>();
            break;
        }
        f->SetFieldName(Nom);
        TField* ajoute = t.Fields().Add(std::move(f));
        ajoute->SetVisible(false);
        return ajoute;
    };
    auto plusieurs = [&](std::initializer_list<const char*> Noms, TGenre Genre, int Taille = 0) {
        for (const char* n : Noms)
            ajouter(QString::fromLatin1(n), Genre, Taille);
    };
    auto visible = [](TField* f, const QString& Libelle) {
        f->SetVisible(true);
        f->SetDisplayLabel(Libelle);
    };
    visible(ajouter(QStringLiteral("IM_NUM"), gTexte, 6), QStringLiteral("Numéro"));
    visible(ajouter(QStringLiteral("IM_LIB"), gTexte, 30), QStringLiteral("Libellé"));
    visible(ajouter(QStringLiteral("IM_NPCI"), gTexte, 12), QStringLiteral("Compte"));
    plusieurs({"IM_NPCA", "IM_NPCD", "IM_NPCC"}, gTexte, 12);
    plusieurs({"IM_REG", "IM_SEC"}, gTexte, 20);
    ajouter(QStringLiteral("IM_CODETP"), gBooleen);
    ajouter(QStringLiteral("IM_FOUR"), gTexte, 30);
    ajouter(QStringLiteral("IM_DATE"), gDate);
    plusieurs({"IM_VAL", "IM_VAL_OR", "IM_TVA"}, gMonnaie);
    ajouter(QStringLiteral("IM_ECO_DATE"), gDate);
    ajouter(QStringLiteral("IM_ECO_MODE"), gTexte, 1);
    plusieurs({"IM_ECO_DUR", "IM_ECO_COEFF", "IM_ECO_TAUX", "IM_ECO_BASE", "IM_ECO_AMPRA"}, gMonnaie);
    ajouter(QStringLiteral("IM_FIS_DATE"), gDate);
    ajouter(QStringLiteral("IM_FIS_MODE"), gTexte, 1);
    plusieurs({"IM_FIS_DUR", "IM_FIS_BASE", "IM_FIS_AMPRA", "IM_FIS_COEFF", "IM_FIS_TAUX", "IM_MTMINI"}, gMonnaie);
    ajouter(QStringLiteral("IM_CODEAMOR"), gBooleen);
    plusieurs({"IM_MONNAIE", "IM_COL_TP_1003"}, gTexte, 1);
    ajouter(QStringLiteral("IM_NEG"), gBooleen);
    // Gets a label but stays hidden, unlike the fields passed to visible.
    ajouter(QStringLiteral("IM_CPT_VIR"), gTexte, 12)->SetDisplayLabel(QStringLiteral("Compte Orig."));
    plusieurs({"IM_PREV", "IM_30PCTS", "IM_VEH_PART"}, gBooleen);
    ajouter(QStringLiteral("IM_VEH_DATE"), gDate);
    ajouter(QStringLiteral("IM_DAA_ID"), gEntier);
    visible(ajouter(QStringLiteral("IM_STRUCT"), gTexte, 6), QStringLiteral("Structure"));
    ajouter(QStringLiteral("IM_VENALE"), gMonnaie);
    ajouter(QStringLiteral("IM_STRUCT_TYPE"), gBooleen);
    ajouter(QStringLiteral("IM_NOTES"), gMemo);
    ajouter(QStringLiteral("IM_USAGE"), gMonnaie);
    ajouter(QStringLiteral("IM_NPCDEP"), gTexte, 13);
    ajouter(QStringLiteral("IM_UO_ECO"), gTexte, 8);
    plusieurs({"IM_TOTAL_UO_ECO", "IM_ANNUEL_UO_ECO"}, gMonnaie);
    ajouter(QStringLiteral("IM_UO_FIS"), gTexte, 8);
    plusieurs({"IM_TOTAL_UO_FIS", "IM_ANNUEL_UO_FIS"}, gMonnaie);
    plusieurs({"IM_UO_AUTO_ECO", "IM_UO_AUTO_FIS"}, gBooleen);
    plusieurs({"IM_AMPRA_DEPREC_ECO", "IM_AMPRA_DEPREC_FIS", "IM_PRAT_UO_ECO", "IM_PRAT_UO_FIS"}, gMonnaie);
    ajouter(QStringLiteral("IM_DECOMP_DATE"), gDate);
    plusieurs({"IM_DECOMP_BASE_ORIG", "IM_DECOMP_AMPRA_ORIG", "IM_DECOMP_AMPRA_DEPREC_ORIG", "IM_DECOMP_AMPRA",
               "IM_DECOMP_AMPRA_DEPREC"},
              gMonnaie);
    ajouter(QStringLiteral("IM_DECOMP_MODE"), gTexte, 1);
    plusieurs({"IM_DECOMP_DUREE", "IM_DECOMP_COEFF", "IM_DECOMP_TAUX"}, gMonnaie);
    ajouter(QStringLiteral("IM_DECOMP_METHODE"), gTexte, 1);
    ajouter(QStringLiteral("IM_DECOMP_FIS"), gBooleen);
    plusieurs({"IM_DECOMP_BASE_ORIG_FIS", "IM_DECOMP_AMPRA_ORIG_FIS", "IM_DECOMP_AMPRA_DEPREC_ORIG_FIS",
               "IM_DECOMP_AMPRA_FIS", "IM_DECOMP_AMPRA_DEPREC_FIS"},
              gMonnaie);
    ajouter(QStringLiteral("IM_DECOMP_MODE_FIS"), gTexte, 1);
    plusieurs({"IM_DECOMP_DUREE_FIS", "IM_DECOMP_COEFF_FIS", "IM_DECOMP_TAUX_FIS", "IM_RESIDUELLE"}, gMonnaie);
    ajouter(QStringLiteral("IM_DED_VR_FIS"), gBooleen);
    plusieurs({"TVTS_CODE", "IM_CO2"}, gEntier);
    plusieurs({"IM_SOUMIS_TVS", "IM_CALC", "IM_DEGREV_INVEST"}, gBooleen);
    ajouter(QStringLiteral("IM_QTE"), gMonnaie);
    plusieurs({"SEC_N1", "SEC_N2", "SEC_N3"}, gTexte, 20);
    ajouter(QStringLiteral("CR_CODE"), gTexte, 16);
    ajouter(QStringLiteral("IM_ANNOTATIONS_INV"), gMemo);
    plusieurs({"DOC_INCLUS_DA", "IM_SURAMORT_40PCT"}, gBooleen);
    ajouter(QStringLiteral("IM_AMPRA_SURAMORT_40PCT"), gMonnaie);
    ajouter(QStringLiteral("IM_VEH_EXCE"), gTexte, 1);
    ajouter(QStringLiteral("IM_INTIT_ORIG_INT"), gEntier);
    ajouter(QStringLiteral("IM_MTDOT_FIS"), gMonnaie);
    ajouter(QStringLiteral("IM_SURAMORT_TX"), gEntier);
    // Calculated fields are not stored in the base; declared with the default kind, they would be
    // taken for columns of the table.
    for (const char* n : {"IM_ECO_VNC", "IM_FIS_VNC", "IM_ACTUELLE"})
        ajouter(QString::fromLatin1(n), gMonnaie)->SetFieldKind(fkCalculated);
    ajouter(QStringLiteral("IM_TVA_CODE"), gTexte, 16);
    ajouter(QStringLiteral("IM_STATUT"), gEntier);
    // Done last because FieldByName needs the fields already added. Rates show four decimals: 12.5
    // is displayed as 12.5000.
    for (const char* n : {"IM_ECO_TAUX", "IM_FIS_TAUX"})
        t.FieldByName(QString::fromLatin1(n))->SetDisplayFormat(QStringLiteral("#0.0000"));
}

// Built anew at each call, and it must not be kept across an opening, since the PARAMS pointer
// changes there. The order is the one in which Rafraichir and ToutValider go through the tables.
std::vector<TKWETable*> TDataModuleBDDImmo::Tables() const
{
    return {FTableIMMOBILISATIONS.get(), FTableCESSIONS.get(),         FTableIMMO_MANUELLES.get(),
            FTableIMMO_MANUELLES_FIS.get(), FTablePLAFOND_VEH_PART.get(), FTableARCHIVAGE_IMMO.get(),
            FTablePARAMS.get(),          FTableSECTION.get(),          FTableREGROUPEMENT_IMMO.get()};
}

// Assigning replaces the previous handler, so calling this again does not make an event run twice.
void TDataModuleBDDImmo::BrancherEvenementImmo()
{
    FTableIMMOBILISATIONS->BeforeDelete = [this](TDataSet& d) { TableIMMOBILISATIONSBeforeDelete(d); };
    FTableIMMOBILISATIONS->AfterDelete = [this](TDataSet& d) { TableIMMOBILISATIONSAfterDelete(d); };
    FTableIMMOBILISATIONS->AfterInsert = [this](TDataSet& d) { TableIMMOBILISATIONSAfterInsert(d); };
}

// The number must be read here, while the row still exists; the new bounds can only be computed
// once it is gone, hence the flag passed to the AfterDelete event. With bounds "000001" and
// "000250", deleting "000120" leaves the flag false and saves a query, while deleting "000250"
// sets it.
void TDataModuleBDDImmo::TableIMMOBILISATIONSBeforeDelete(TDataSet& DataSet)
{
    const QString num = DataSet.FieldByName(QStringLiteral("IM_NUM"))->AsString();
    RechargerMasque = num == FMasquesImmo.NumMax || num == FMasquesImmo.NumMin;
}

void TDataModuleBDDImmo::TableIMMOBILISATIONSAfterDelete(TDataSet&)
{
    // ChargementMasque clears the flag itself, so it is not reset here.
    if (RechargerMasque)
        ChargementMasque();
}

void TDataModuleBDDImmo::TableIMMOBILISATIONSAfterInsert(TDataSet& DataSet)
{
    const QString num = DataSet.FieldByName(QStringLiteral("IM_NUM"))->AsString();
    // Numbers are compared as text, character by character: "000100" is above "000099", but "9" is
    // above "10". Order by value thus holds for numbers padded to the same length.
    if (QString::compare(num, FMasquesImmo.NumMax, Qt::CaseSensitive) > 0)
        FMasquesImmo.NumMax = num;
    else if (QString::compare(num, FMasquesImmo.NumMin, Qt::CaseSensitive) < 0)
        FMasquesImmo.NumMin = num;
}

// Reads the ten bounds in a single query. An aggregate without grouping returns one row even on an
// empty register, with null values, so the columns can be read without testing for an end of data.
void TDataModuleBDDImmo::ChargementMasque()
{
    // The destructor clears the flag on every way out, including an exception from the query;
    // otherwise a failed reading would leave the flag raised for a later deletion.
    struct TRemiseAZero {
        TDataModuleBDDImmo* M;
        ~TRemiseAZero() { M->RechargerMasque = false; }
    } remise{this};
    auto q = KWEBdd::CreerRequete(
        FDatabaseD_IMMO.get(),
        QStringLiteral("SELECT MIN(IM_NUM) AS NUM_MIN, MAX(IM_NUM) AS NUM_MAX, MIN(IM_NPCI) AS NPCI_MIN, MAX(IM_NPCI) AS "
                       "NPCI_MAX, MIN(IM_SEC) AS SEC_MIN, MAX(IM_SEC) AS SEC_MAX, MIN(IM_REG) AS REG_MIN, MAX(IM_REG) AS "
                       "REG_MAX, MAX(IM_DATE) AS DATE_MAX, MIN(IM_DATE) AS DATE_MIN FROM IMMOBILISATIONS"));
    auto texte = [&](const char* Colonne) { return q->FieldByName(QString::fromLatin1(Colonne))->AsString(); };
    // Gives an empty bound for a null date and also for a zero one, which in the TDateTime
    // convention would otherwise print as a day of December 1899.
    auto date = [&](const char* Colonne) {
        TField* f = q->FieldByName(QString::fromLatin1(Colonne));
        if (f->IsNull())
            return QString();
        const TDateTime d = f->AsDateTime();
        return d == 0 ? QString() : DateToStr(d);
    };
    // Assigned after the query has succeeded: if creating it throws, the former bounds are
    // untouched.
    TMasquesImmo& m = FMasquesImmo;
    m.NumMin = texte("NUM_MIN");
    m.NumMax = texte("NUM_MAX");
    m.NpciMin = texte("NPCI_MIN");
    m.NpciMax = texte("NPCI_MAX");
    m.SecMin = texte("SEC_MIN");
    m.SecMax = texte("SEC_MAX");
    m.RegMin = texte("REG_MIN");
    m.RegMax = texte("REG_MAX");
    m.DateMax = date("DATE_MAX");
    m.DateMin = date("DATE_MIN");
}

// The name is logged before the attempt, so the log shows which table was being opened if the
// process stops there. Catching here lets the caller's loop go on to the next table.
void TDataModuleBDDImmo::OuvrirTable(TKWETable& Table)
{
    KWELog::Ecrire(KMethodeOuvrirImmo, QStringLiteral("Ouverture table \"%1\"").arg(Table.TableName()));
    try {
        Table.FastOpen();
    } catch (const std::exception& e) {
        // The module stays usable with that table closed.
        KWELog::Signaler(QStringLiteral("TDataModuleBDDImmo.Ouvrir Table FastOpen : ") + QString::fromUtf8(e.what()));
    }
}

void TDataModuleBDDImmo::CopierComptesImmo()
{
    // Copies the structure along with the rows, so the memory table needs no field declarations of
    // its own.
    FkbmMemTableCOMPTE_IMMO->LoadFromDataSet(*FQueryCOMPTE_IMMO, mtcpoStructure);
    // The index is added when none is selected yet, so repeated openings and refreshes do not add
    // the same one twice.
    if (FkbmMemTableCOMPTE_IMMO->IndexName().isEmpty()) {
        FkbmMemTableCOMPTE_IMMO->AddIndex(QStringLiteral("PrimaryKey"), QStringLiteral("CPT_CODE"), 0);
        FkbmMemTableCOMPTE_IMMO->SetIndexName(QStringLiteral("PrimaryKey"));
    }
}

void TDataModuleBDDImmo::OuvrirDossier(bool VerifierReparerCompacterSiBesoin)
{
    // Tested before anything is changed: on this exception the asset base keeps its present state.
    if (!DossierComptaOuvert())
        throw EGestion(QStringLiteral("Dossier de comptabilité non ouvert !"));
    const QString cabinet = CodeCabinetEnCours();
    const QString dossier = CodeDossierEnCours();
    AjouterApplicationsDossier(cabinet, dossier, TAppli{aImmo});
    // The engine, on the dossier base's connection when it has one.
    TKWEDataBase* compta = DataModuleBDDCompta()->DatabaseD_COMPTA();
    const TTypeMoteurKWE type = TypeMoteurDossier(dossier);
    // Closed before its engine is replaced, since the base may still be open on the previous
    // dossier.
    FDatabaseD_IMMO->Close();
    if (compta->Moteur())
        FDatabaseD_IMMO->CreerMoteurReference(type, compta, true);
    else
        FDatabaseD_IMMO->CreerMoteur(type);
    // The version table has a name derived from the base name under MySQL and the plain name
    // elsewhere. It is set before the base is opened.
    FDatabaseD_IMMO->NomTableVersion = type == tmkMySQL
                                           ? KWEGestionBdd::ObtenirNomTableVersionAvecSuffixe(FDatabaseD_IMMO->DatabaseName())
                                           : QStringLiteral("VERSION");
    // Its result is not tested: the tables below report what did not open.
    OuvrirBaseDossier(cabinet, dossier, ParametrageCommun().RepCompta, QStringLiteral("D_IMMO.MDB"), FDatabaseD_IMMO.get(),
                      true, VerifierReparerCompacterSiBesoin);
    // A new set of integrity rules at each opening, tied to this base by reference and owned by
    // it.
    if (FDatabaseD_IMMO->AutoriserGestionRelations())
        FDatabaseD_IMMO->SetRelationsIntegrites(std::make_unique<TIntegritesD_IMMO>(*FDatabaseD_IMMO));
    // The tables; the depreciation pattern loaded after the first three.
    for (TKWETable* t : {FTableSECTION.get(), FTableREGROUPEMENT_IMMO.get(), FTableIMMOBILISATIONS.get()})
        OuvrirTable(*t);
    // A failed reading, for example when the register did not open, is logged and the opening goes
    // on. Rafraichir, by contrast, lets the same exception through.
    try {
        ChargementMasque();
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TDataModuleBDDImmo.ChargementMasque : ") + QString::fromUtf8(e.what()));
    }
    for (TKWETable* t : {FTableIMMO_MANUELLES.get(), FTableIMMO_MANUELLES_FIS.get(), FTablePLAFOND_VEH_PART.get(),
                         FTableARCHIVAGE_IMMO.get(), FTableCESSIONS.get()})
        OuvrirTable(*t);
    // A new PARAMS table object, holding one row.
    FTablePARAMS = CreerTableImmo(FDatabaseD_IMMO.get(), QStringLiteral("PARAMS"), false);
    FTablePARAMS->SetModeChargement(mcPartiel);
    KWELog::Ecrire(KMethodeOuvrirImmo, QStringLiteral("Ouverture table \"PARAMS\""));
    // Unlike the tables passed to OuvrirTable, an error here is not caught: it leaves
    // OuvrirDossier before the accounts are loaded.
    FTablePARAMS->Open();
    // Users of the settings can then edit the current row without first testing for an empty
    // table. An existing row is left as it is.
    if (FTablePARAMS->RecordCount() == 0) {
        FTablePARAMS->Append();
        FTablePARAMS->Post();
    }
    // The accounts of fixed assets, read in the dossier's accounting base.
    FQueryCOMPTE_IMMO->SetDataBase(compta);
    // Closed first so that Open really runs the query on the present dossier and fires AfterOpen,
    // which refills the memory table; opening an active dataset would do neither.
    if (FQueryCOMPTE_IMMO->Active())
        FQueryCOMPTE_IMMO->Close();
    FQueryCOMPTE_IMMO->Open();
}

// The base object and its tables are kept for the next opening; only the connection is closed.
void TDataModuleBDDImmo::FermerDossier()
{
    if (EstDossierOuvert())
        FDatabaseD_IMMO->Close();
}

void TDataModuleBDDImmo::Rafraichir()
{
    // Closed tables are skipped, because OuvrirTable may have left some closed. The accounts query
    // is not in the list, so its copy in memory is unchanged by this method.
    for (TKWETable* t : Tables())
        if (t && t->Active())
            t->Refresh();
    ChargementMasque();
}

// Posts in the order of Tables(), the register first. An exception from Post stops the loop, and
// the tables after it keep their pending changes.
void TDataModuleBDDImmo::ToutValider()
{
    for (TKWETable* t : Tables())
        if (t && (t->State() == dsEdit || t->State() == dsInsert))
            t->Post();
}

int TDataModuleBDDImmo::NBImmo() const { return FTableIMMOBILISATIONS->RecordCount(); }
int TDataModuleBDDImmo::NBManuelle() const { return FTableIMMO_MANUELLES->RecordCount(); }
int TDataModuleBDDImmo::NBManuelleFis() const { return FTableIMMO_MANUELLES_FIS->RecordCount(); }

// The result is always true: a failure reaches the caller as an exception, such as the EGestion
// thrown when no accounting dossier is open.
bool TModuleDonneesImmo::OuvrirBase(bool VerifierReparerCompacterSiBesoin)
{
    DataModuleBDDImmo()->OuvrirDossier(VerifierReparerCompacterSiBesoin);
    return true;
}

// Goes through the accessor, so the module is created if it does not exist yet; its base is closed
// only if a dossier is still held as open, so this must be called before that state is cleared.
void TModuleDonneesImmo::FermerDossier() { DataModuleBDDImmo()->FermerDossier(); }
