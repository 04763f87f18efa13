/*
 * Builds and owns the payroll data module: eight payroll databases, their tables, the payslip-line
 * query and a waiting window. DataModuleBDDPaie() makes the single instance on first use; its
 * constructor runs Loaded(), which creates the objects and ties each dataset to its base, then
 * DataModuleBDDPaieCreate(), which sets the starting state. Datasets refer to their bases through
 * raw pointers, so bases are created first and destroyed last. On top of these objects, lookups
 * choose between the firm's copy of a record (C_PAIE) and the reference copy (C_PAIEZX). When
 * payslip lines are read, a calculated-field handler passes their amounts to a conversion hook
 * that InitialiserPaie registers.
 */
#include "payroll/donnees/D_BDDPaie.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_EGestion.h"
#include "core/U_KWEException.h"
#include "core/U_KWELog.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/F_Attente.h"
#include "forms/U_UtilsDivers_Bdd.h"
#include "payroll/donnees/U_RaccordsPaie.h"
#include "platform/db/Field.h"

#include <cstdlib>

// Rows are type, column name, size and edit mask, and CreerChampsTable adds the fields to
// PARAMETRE in this order. A size of 0 or an empty mask means the property is not set. The count
// is written by hand: a row added without raising 100 does not compile, whereas a row removed
// without lowering it leaves a default entry at the end that would still be processed.
const std::array<TDefinitionChamp, 100> KDefinitionsChampsParametrePaie{{
    {ftAutoInc, "PAR_CODE", 0, ""},
    {ftString, "PAR_SIREN", 9, ""},
    {ftString, "PAR_NIC", 4, ""},
    {ftString, "PAR_ADRESSE", 30, ""},
    {ftString, "PAR_NUM_VOIE", 4, ""},
    {ftString, "PAR_NAT_VOIE", 6, ""},
    {ftString, "PAR_POSTAL", 5, ""},
    {ftString, "PAR_BUREAU", 30, ""},
    {ftBoolean, "PAR_PAIE_DECAL", 0, ""},
    {ftString, "PAR_TDS", 1, ""},
    {ftString, "PAR_CDTDS", 30, ""},
    {ftBoolean, "PAR_CLOTURE", 0, ""},
    {ftString, "PAR_TYPE_DECL", 2, ""},
    {ftString, "PAR_NATURE_DECL", 2, ""},
    {ftSmallint, "PAR_NUM_FRACT", 0, ""},
    {ftSmallint, "PAR_TOTAL_FRACT", 0, ""},
    {ftString, "PAR_SIEGE_NIC", 5, ""},
    {ftString, "PAR_SIEGE_NUM_VOIE", 4, ""},
    {ftString, "PAR_SIEGE_NAT_VOIE", 30, ""},
    {ftString, "PAR_SIEGE_CPLT", 30, ""},
    {ftString, "PAR_SIEGE_HAMEAU", 32, ""},
    {ftString, "PAR_SIEGE_POSTAL", 5, ""},
    {ftString, "PAR_SIEGE_BUREAU", 30, ""},
    {ftString, "PAR_SIEGE_PAYS", 2, ""},
    {ftString, "PAR_DEP_NIC", 5, ""},
    {ftString, "PAR_DEP_RS", 32, ""},
    {ftString, "PAR_DEP_NUM_VOIE", 4, ""},
    {ftString, "PAR_DEP_NAT_VOIE", 30, ""},
    {ftString, "PAR_DEP_CPLT", 30, ""},
    {ftString, "PAR_DEP_HAMEAU", 32, ""},
    {ftString, "PAR_DEP_POSTAL", 5, ""},
    {ftString, "PAR_DEP_BUREAU", 30, ""},
    {ftString, "PAR_DEP_PAYS", 2, ""},
    {ftString, "PAR_MEDIA_CRE", 2, ""},
    {ftString, "PAR_IND_CRE", 100, ""},
    {ftString, "PAR_DEST_PT_RET", 2, ""},
    {ftString, "PAR_TRI_PT_RET", 2, ""},
    {ftSmallint, "PAR_GROUPE", 0, ""},
    {ftBoolean, "PAR_AVANCE_DADSU", 0, ""},
    {ftString, "PAR_NUM_MSA", 13, ""},
    {ftBoolean, "PAR_DADSU_RECUPERER", 0, ""},
    {ftBoolean, "PAR_DADSU_RECALCUL", 0, ""},
    {ftBoolean, "PAR_PASSAGE_DADSU", 0, ""},
    {ftString, "JNL_CODE", 4, ""},
    {ftString, "PAR_TRI_PT_RET_2", 2, ""},
    {ftString, "PAR_DECALAGE_PAIE", 2, ""},
    {ftString, "PAR_MOD_BUL", 50, ""},
    {ftInteger, "PAR_ORDRE_BUL", 0, ""},
    {ftBoolean, "PAR_ED_FRS", 0, ""},
    {ftString, "PAR_MODELE_QUALIF", 48, ""},
    {ftDateTime, "PAR_DIF_DATE", 0, "!99/99/0000;1; "},
    {ftFloat, "PAR_DIF_MT", 0, ""},
    {ftBoolean, "PAR_DIF_ANNUEL", 0, ""},
    {ftMemo, "PAR_EXCL_RUB", 0, ""},
    {ftString, "PAR_CIVILITE_CRE", 2, ""},
    {ftString, "PAR_NOMPERS_CRE", 80, ""},
    {ftString, "PAR_NUM_ANSP", 15, ""},
    {ftString, "PAR_NUM_ADH_CONGES_SPEC", 10, ""},
    {ftString, "PAR_NUM_LICENCE_SPEC", 9, ""},
    {ftString, "PAR_NUM_LABEL_PREST_SPEC", 3, ""},
    {ftBoolean, "PAR_ASSEDIC_URSSAF", 0, ""},
    {ftInteger, "PAR_VERSION_BASE_HALVO", 0, ""},
    {ftInteger, "PAR_VERSION_CAISSE", 0, ""},
    {ftInteger, "PAR_DIF_MOIS", 0, ""},
    {ftString, "PAR_SIEGE_DISTRI_ETRANGER", 50, ""},
    {ftString, "PAR_SIEGE_IDENT_DEST", 50, ""},
    {ftString, "PAR_DEP_DISTRI_ETRANGER", 50, ""},
    {ftString, "PAR_DEP_IDENT_DEST", 50, ""},
    {ftString, "PAR_CABDOS", 41, ""},
    {ftInteger, "PAR_EFF_3112_URSSAF", 0, ""},
    {ftMemo, "PAR_TXT_MAIL", 0, ""},
    {ftBoolean, "PAR_BUL_ECL", 0, ""},
    {ftBoolean, "PAR_SEPA_CONFIDENTIEL", 0, ""},
    {ftString, "PAR_DEPT_MSA", 2, ""},
    {ftString, "PAR_OBJET", 100, ""},
    {ftBoolean, "PAR_REDEMPTION", 0, ""},
    {ftString, "PAR_TAB_BORD", 255, ""},
    {ftFloat, "PAR_CPF_MT", 0, ""},
    {ftFloat, "PAR_CPF_MT_120", 0, ""},
    {ftDateTime, "PAR_CPF_DATE", 0, "!99/99/0000;1; "},
    {ftInteger, "PAR_DSN_PHASE", 0, ""},
    {ftBoolean, "PAR_RUB_POD", 0, ""},
    {ftBoolean, "PAR_PAIE_DECAL_FISCAL", 0, ""},
    {ftDateTime, "PAR_DATE_PREMIERE_EMBAUCHE", 0, "!99/99/0000;1; "},
    {ftString, "PAR_MOD_BUL_CLARIFIE", 50, ""},
    {ftBoolean, "PAR_MODELE_CLARIFIE", 0, ""},
    {ftBoolean, "PAR_MODELE_DETAIL", 0, ""},
    {ftBoolean, "PAR_HALVO_INTEG_ENCOURS", 0, ""},
    {ftString, "PAR_JDC_COMPTE", 32, ""},
    {ftString, "PAR_JDC_MDP", 50, ""},
    {ftString, "PAR_NE_NOM", 64, ""},
    {ftString, "PAR_NE_PRENOM", 29, ""},
    {ftBoolean, "PAR_NE_TEST", 0, ""},
    {ftInteger, "PAR_NE_REGIME", 0, ""},
    {ftString, "PAR_NE_MDP", 61, ""},
    {ftInteger, "PAR_REGUL_LODEOM", 0, ""},
    {ftBoolean, "PAR_RECALCUL_DECROISSANT", 0, ""},
    {ftInteger, "PAR_EFFECTIF", 0, ""},
    {ftFloat, "PAR_MASSE_SALARIALE_M1", 0, ""},
    {ftString, "PAR_EXPORT_MDP", 13, ""},
}};

// BUL_CODE and ACT_CODE carry a table name because both exist on two sides of the joins. Jet SQL
// needs the parentheses around the first join when a second one follows. The selected names must
// stay in step with the fields that Loaded() creates for the payslip query, and the order keeps
// the lines of one payslip together, sorted by rubrique.
const QString TDataModuleBDDPaie::KRequeteLIGNE_BULLETIN = QStringLiteral(
    "SELECT BUL_MONNAIE, BULLETIN.BUL_CODE, BUL_PERIODE, ACTIVITE.ACT_CODE, BUL_GRP, BUL_REG, RUB_CODE, LB_CODE, SAL_CODE, "
    "ETA_CODE, PP_CODE, LB_LIB, LB_MT_1, LB_MT_2, LB_MT_3, LB_MT_4, LB_MT_5, LB_MT_6, LB_MT_7, LB_MT_8, LB_MT_9, LB_MT_10 FROM "
    "(ACTIVITE INNER JOIN BULLETIN ON ACTIVITE.ACT_CODE = BULLETIN.ACT_CODE) INNER JOIN LIGNE_BULLETIN ON BULLETIN.BUL_CODE = "
    "LIGNE_BULLETIN.BUL_CODE ORDER BY BULLETIN.BUL_CODE, RUB_CODE");

namespace {

std::unique_ptr<TDataModuleBDDPaie>& InstanceBDDPaie()
{
    // A plain pointer holder: freed by LibererDataModuleBDDPaie or by the exit handler, never by
    // the destruction of statics (the data layer's may already be gone by then).
    static auto* instance = new std::unique_ptr<TDataModuleBDDPaie>();
    // Returned by reference so that callers can fill the holder, test it or move the module out of
    // it.
    return *instance;
}

// Has the plain signature that std::atexit requires. If the module was already freed during the
// run, the holder is empty and this call does nothing.
void LibererBDDPaieALaSortie() { LibererDataModuleBDDPaie(); }

// Composant becomes the component's name and Nom the database name, the one that BaseDPaieConnecte
// later compares. The base is only created here; no engine is chosen and nothing is opened.
std::unique_ptr<TKWEDataBase> CreerBasePaie(const char* Composant, const char* Nom)
{
    auto b = std::make_unique<TKWEDataBase>();
    b->SetName(QString::fromLatin1(Composant));
    b->SetDatabaseName(QString::fromLatin1(Nom));
    return b;
}

// The field of a definition, of the class its type names.
std::unique_ptr<TField> ChampDefini(const TDefinitionChamp& Definition)
{
    // Only the string field takes its size in the constructor. A new column type used in a
    // definition table needs its case here, or building the fields throws.
    switch (Definition.Champ) {
    case ftString: return std::make_unique<TStringField>(Definition.Taille);
    case ftInteger: return std::make_unique<TIntegerField>();
    case ftSmallint: return std::make_unique<TSmallintField>();
    case ftBoolean: return std::make_unique<TBooleanField>();
    case ftFloat: return std::make_unique<TFloatField>();
    case ftDate:
    case ftDateTime: return std::make_unique<TDateTimeField>();
    case ftMemo: return std::make_unique<TMemoField>();
    case ftAutoInc: return std::make_unique<TAutoIncField>();
    default: break;
    }
    // Reached for a type without a case above; the column's name goes into the message so that the
    // faulty row can be found.
    throw EKWEException(QStringLiteral("TDataModuleBDDPaie.CreerChampsTable()"),
                        QStringLiteral("Type de champ non géré pour \"%1\"").arg(QString::fromLatin1(Definition.Nom)));
}

}   // namespace

// Returns a pointer that the holder keeps owning. It becomes invalid after
// LibererDataModuleBDDPaie, so callers should ask again instead of storing it. Code run by the
// module's constructor must not call this function: the holder is still empty until make_unique
// returns, so the call would start building a second module.
TDataModuleBDDPaie* DataModuleBDDPaie()
{
    auto& instance = InstanceBDDPaie();
    if (!instance) {
        instance = std::make_unique<TDataModuleBDDPaie>();
        // The static initialiser runs once per process, so a module freed and made again does not
        // register the exit handler a second time. The comma expression discards atexit's result
        // and gives the constant its value.
        static const bool KSortieEnregistree = (std::atexit(&LibererBDDPaieALaSortie), true);
        (void)KSortieEnregistree;
    }
    return instance.get();
}

void LibererDataModuleBDDPaie()
{
    // The module goes first: its end frees the holiday manager.
    std::unique_ptr<TDataModuleBDDPaie> module = std::move(InstanceBDDPaie());
    // The holder was emptied by the move, so DataModuleBDDPaieExiste() already answers false while
    // the destructor runs. Code called from there must test it first, since DataModuleBDDPaie()
    // would make a new module.
    module.reset();
}

// Tests the holder without creating the module, which lets closing code and state queries avoid
// building one just to find that nothing is open.
bool DataModuleBDDPaieExiste() { return InstanceBDDPaie() != nullptr; }

TDataModuleBDDPaie::TDataModuleBDDPaie()
{
    Loaded();
    // Must follow Loaded(), because it calls CreerMoteur on the reference base that Loaded()
    // creates.
    DataModuleBDDPaieCreate();
}

TDataModuleBDDPaie::~TDataModuleBDDPaie()
{
    // The shared objects it drives go with it, then its datasets before its bases.
    LibererCacheVariablesPaie();
    // Released while the bases still exist, as is the variables cache just above.
    LibererGestJourFerie();
    FQueryLIGNE_BULLETIN.reset();
    // Explicit resets make the order independent of how the members are declared. A table added to
    // the class belongs in this list, so that it never outlives the base it points to.
    for (auto* t : {&FTablePARAMETRE, &FTableVARIABLEDossier, &FTableLIGNE_CAISSEDossier, &FTableCONV_COLZX,
                    &FTableCONV_COLPers, &FTableLIBELLEDossier, &FTableVARIABLECommun, &FTableLIBELLECommun,
                    &FTableRUBRIQUEZX, &FTableRUBRIQUEPers, &FTablePLAN_PAIEZX, &FTablePLAN_PAIEPers,
                    &FTableGRILLEPerso, &FTableGRILLEZX, &FTableLIGNE_GRILLEPerso, &FTableLIGNE_GRILLEZX,
                    &FTableLIBELLE_DUCS, &FTableLIGNE_CAISSECommun, &FTableTYPE_BORDEREAU, &FTableVAR_CAISSE})
        t->reset();
    // No dataset of the module refers to these bases any more at this point.
    for (auto* b : {&FDatabaseD_PAIE_NP1, &FDatabaseD_PAIE, &FDatabaseD_PAIE_NM1, &FDatabaseD_PAIE_NM2,
                    &FDatabaseD_PAIE_NM3, &FDatabaseD_PAIE_NM4, &FDatabaseC_PAIE, &FDatabaseC_PAIEZX})
        b->reset();
    FAttenteOuvrirCommun.reset();
}

// Returns a table owned by the caller and tied to Base, which must outlive it. The table is
// configured but not opened. An empty Index leaves it without a named index, as for LIGNE_GRILLE
// in the firm's base.
std::unique_ptr<TKWETable> TDataModuleBDDPaie::CreerTable(TKWEDataBase* Base, const QString& Nom, const QString& Table,
                                                          const QString& Index)
{
    auto t = std::make_unique<TKWETable>();
    t->SetName(Nom);
    t->SetDataBase(Base);
    t->SetTableName(Table);
    t->SetIndexName(Index);
    return t;
}

// Creates every object once, in dependency order: window, bases, query, tables, then the fields of
// PARAMETRE. Moving a dataset above its base would hand it a null pointer, because get() is read
// at the moment of the call.
void TDataModuleBDDPaie::Loaded()
{
    FAttenteOuvrirCommun = std::make_unique<TAttente>();
    FAttenteOuvrirCommun->setObjectName(QStringLiteral("AttenteOuvrirCommun"));
    FAttenteOuvrirCommun->SetTitre(QStringLiteral("Patientez..."));
    FAttenteOuvrirCommun->SetTexte(QStringLiteral("Ouverture des communs (Marvesse)..."));
    FAttenteOuvrirCommun->SetValeurMax(0);
    FAttenteOuvrirCommun->SetPosition(0);
    // The handler captures this, which holds because the module owns the window and destroys it in
    // its own destructor.
    FAttenteOuvrirCommun->SurTraitement = [this](QObject* Sender) { AttenteOuvrirCommunSurTraitement(Sender); };

    // The database names given here are also written out as literals in TrouverBDDConvCol and
    // TrouverBDDGrille and in the message of ObtenirDataBaseNM, so a renaming has to be carried
    // over to those places.
    FDatabaseC_PAIEZX = CreerBasePaie("DatabaseC_PAIEZX", "DB_C_PAIEZX");
    FDatabaseC_PAIE = CreerBasePaie("DatabaseC_PAIE", "DB_C_PAIE");
    FDatabaseD_PAIE_NM4 = CreerBasePaie("DatabaseD_PAIE_NM4", "DB_D_PAIE_NM4");
    FDatabaseD_PAIE_NM3 = CreerBasePaie("DatabaseD_PAIE_NM3", "DB_D_PAIE_NM3");
    FDatabaseD_PAIE_NM2 = CreerBasePaie("DatabaseD_PAIE_NM2", "DB_D_PAIE_NM2");
    FDatabaseD_PAIE_NM1 = CreerBasePaie("DatabaseD_PAIE_NM1", "DB_D_PAIE_NM1");
    FDatabaseD_PAIE = CreerBasePaie("DatabaseD_PAIE", "DB_D_PAIE");
    FDatabaseD_PAIE_NP1 = CreerBasePaie("DatabaseD_PAIE_NP1", "DB_D_PAIE_NP1");
    {
        // One list serves both bases and grows between the calls: C_PAIEZX is given VERSION_CAISSE
        // alone, C_PAIE is given VERSION_CAISSE and VERSION_SOCIALE. Swapping the statements would
        // change which tables each base is told to load in full.
        TStringList completes;
        completes.Add(QStringLiteral("VERSION_CAISSE"));
        FDatabaseC_PAIEZX->SetTablesChargeesEnComplet(completes);
        completes.Add(QStringLiteral("VERSION_SOCIALE"));
        FDatabaseC_PAIE->SetTablesChargeesEnComplet(completes);
    }

    // The payslip lines, with their fields made by code and the amounts in the pivot currency.
    FQueryLIGNE_BULLETIN = std::make_unique<TKWEQuery>();
    FQueryLIGNE_BULLETIN->SetName(QStringLiteral("QueryLIGNE_BULLETIN"));
    FQueryLIGNE_BULLETIN->SetDataBase(FDatabaseD_PAIE.get());
    {
        TKWEQuery& q = *FQueryLIGNE_BULLETIN;
        // Names the field, sets its kind and hands its ownership to the query. Fields are data
        // fields unless another kind is passed, as for the pivot amounts.
        auto champ = [&q](const QString& Nom, std::unique_ptr<TField> f, TFieldKind Genre = fkData) {
            f->SetFieldName(Nom);
            f->SetFieldKind(Genre);
            q.Fields().Add(std::move(f));
        };
        auto texte = [&champ](const char* Nom, int Taille) { champ(QString::fromLatin1(Nom), std::make_unique<TStringField>(Taille)); };
        texte("BUL_MONNAIE", 1);
        champ(QStringLiteral("BUL_CODE"), std::make_unique<TAutoIncField>());
        champ(QStringLiteral("BUL_PERIODE"), std::make_unique<TSmallintField>());
        champ(QStringLiteral("ACT_CODE"), std::make_unique<TAutoIncField>());
        champ(QStringLiteral("BUL_GRP"), std::make_unique<TIntegerField>());
        champ(QStringLiteral("BUL_REG"), std::make_unique<TIntegerField>());
        champ(QStringLiteral("RUB_CODE"), std::make_unique<TIntegerField>());
        champ(QStringLiteral("LB_CODE"), std::make_unique<TAutoIncField>());
        texte("SAL_CODE", 6);
        texte("ETA_CODE", 4);
        texte("PP_CODE", 2);
        texte("LB_LIB", 32);
        // Creates LB_MT_1 to LB_MT_10, the stored amounts, whose names match the columns of the
        // SELECT.
        for (int i = 1; i <= 10; ++i)
            champ(QStringLiteral("LB_MT_%1").arg(i), std::make_unique<TFloatField>());
        // LB_MT_PIV_1 to LB_MT_PIV_10 are absent from the SELECT: being calculated fields, they
        // take their values from QueryLIGNE_BULLETINCalcFields. They are currency fields, unlike
        // the stored amounts, which are floats.
        for (int i = 1; i <= 10; ++i)
            champ(QStringLiteral("LB_MT_PIV_%1").arg(i), std::make_unique<TCurrencyField>(), fkCalculated);
        // Capturing this is valid because the module owns the query and frees it first among its
        // datasets.
        q.OnCalcFields = [this](TDataSet& DataSet) { QueryLIGNE_BULLETINCalcFields(DataSet); };
    }

    const QString pk = QStringLiteral("PrimaryKey");
    // Three raw shortcuts to bases owned by the module. Tables of the dossier are tied to D_PAIE
    // alone, never to the bases of the other years. For tables held in both commons, the suffix ZX
    // marks the reference copy and Pers or Perso the firm's.
    TKWEDataBase* dossier = FDatabaseD_PAIE.get();
    TKWEDataBase* commun = FDatabaseC_PAIE.get();
    TKWEDataBase* reference = FDatabaseC_PAIEZX.get();
    FTablePARAMETRE = CreerTable(dossier, QStringLiteral("TablePARAMETRE"), QStringLiteral("PARAMETRE"), pk);
    FTableVARIABLEDossier = CreerTable(dossier, QStringLiteral("TableVARIABLEDossier"), QStringLiteral("VARIABLE"), pk);
    FTableLIGNE_CAISSEDossier = CreerTable(dossier, QStringLiteral("TableLIGNE_CAISSEDossier"), QStringLiteral("LIGNE_CAISSE"), pk);
    FTableCONV_COLZX = CreerTable(reference, QStringLiteral("TableCONV_COLZX"), QStringLiteral("CONV_COL"), pk);
    FTableCONV_COLPers = CreerTable(commun, QStringLiteral("TableCONV_COLPers"), QStringLiteral("CONV_COL"), pk);
    FTableLIBELLEDossier = CreerTable(dossier, QStringLiteral("TableLIBELLEDossier"), QStringLiteral("LIBELLE"), pk);
    FTableVARIABLECommun = CreerTable(commun, QStringLiteral("TableVARIABLECommun"), QStringLiteral("VARIABLE"), pk);
    // Among the tables made here, this is the only one whose loading mode is set explicitly.
    FTableVARIABLECommun->SetModeChargement(mcComplet);
    FTableLIBELLECommun = CreerTable(commun, QStringLiteral("TableLIBELLECommun"), QStringLiteral("LIBELLE"), pk);
    FTableRUBRIQUEZX = CreerTable(reference, QStringLiteral("TableRUBRIQUEZX"), QStringLiteral("RUBRIQUE"), pk);
    FTableRUBRIQUEPers = CreerTable(commun, QStringLiteral("TableRUBRIQUEPers"), QStringLiteral("RUBRIQUE"), pk);
    FTablePLAN_PAIEZX = CreerTable(reference, QStringLiteral("TablePLAN_PAIEZX"), QStringLiteral("PLAN_PAIE"), pk);
    FTablePLAN_PAIEPers = CreerTable(commun, QStringLiteral("TablePLAN_PAIEPers"), QStringLiteral("PLAN_PAIE"), pk);
    FTableGRILLEPerso = CreerTable(commun, QStringLiteral("TableGRILLEPerso"), QStringLiteral("GRILLE"), pk);
    FTableGRILLEZX = CreerTable(reference, QStringLiteral("TableGRILLEZX"), QStringLiteral("GRILLE"), pk);
    // The two LIGNE_GRILLE tables differ on purpose in their setup: no index name for the firm's
    // copy, LIGNES_DATE for the reference copy. Code that receives either one from
    // TrouverTableLignesGrille cannot assume the same index on both.
    FTableLIGNE_GRILLEPerso = CreerTable(commun, QStringLiteral("TableLIGNE_GRILLEPerso"), QStringLiteral("LIGNE_GRILLE"), QString());
    FTableLIGNE_GRILLEZX = CreerTable(reference, QStringLiteral("TableLIGNE_GRILLEZX"), QStringLiteral("LIGNE_GRILLE"),
                                      QStringLiteral("LIGNES_DATE"));
    FTableLIBELLE_DUCS = CreerTable(commun, QStringLiteral("TableLIBELLE_DUCS"), QStringLiteral("LIBELLE_DUCS"), pk);
    FTableLIGNE_CAISSECommun = CreerTable(commun, QStringLiteral("TableLIGNE_CAISSECommun"), QStringLiteral("LIGNE_CAISSE"), pk);
    FTableTYPE_BORDEREAU = CreerTable(commun, QStringLiteral("TableTYPE_BORDEREAU"), QStringLiteral("TYPE_BORDEREAU"), pk);
    FTableVAR_CAISSE = CreerTable(commun, QStringLiteral("TableVAR_CAISSE"), QStringLiteral("VAR_CAISSE"), pk);

    // PARAMETRE is the only table whose fields are declared by code here.
    CreerChampsTable(FTablePARAMETRE.get(), KDefinitionsChampsParametrePaie.data(), KDefinitionsChampsParametrePaie.size());
}

void TDataModuleBDDPaie::DataModuleBDDPaieCreate()
{
    // Starting state: no year, no cached establishment code, updates enabled.
    FMillesime = 0;
    FEtaCodeDossierEnCours.clear();
    FExecuterMaj = true;
    // Only the reference base gets its engine at construction, and it is fixed to Jet.
    FDatabaseC_PAIEZX->CreerMoteur(tmkJet);
}

// Appends fields to whatever the table already has, so calling it twice with the same definitions
// would add each field twice. Definitions must point to at least Nombre entries.
void TDataModuleBDDPaie::CreerChampsTable(TKWETable* Table, const TDefinitionChamp* Definitions, size_t Nombre)
{
    if (!Table)
        throw EKWEException(QStringLiteral("TDataModuleBDDPaie.CreerChampsTable()"),
                            QStringLiteral("La table donnée doit être instanciée"));
    for (size_t i = 0; i < Nombre; ++i) {
        const TDefinitionChamp& d = Definitions[i];
        std::unique_ptr<TField> f = ChampDefini(d);
        f->SetFieldName(QString::fromLatin1(d.Nom));
        // For a string the size was already given to the constructor and is set again to the same
        // value: PAR_SIREN is built with 9, then set to 9. Types written with size 0 keep their
        // default.
        if (d.Taille != 0)
            f->SetSize(d.Taille);
        // Skips both a null and an empty mask; in the PARAMETRE definitions only the date columns
        // carry one.
        if (d.Masque && *d.Masque)
            f->SetEditMask(QString::fromLatin1(d.Masque));
        Table->Fields().Add(std::move(f));
    }
}

// ---- Properties ----

QString TDataModuleBDDPaie::EtaCodeDossierEnCours()
{
    // Computed on first request and then cached. The code is "#DOS" when the dossier code has more
    // than four characters or when ETABLISSEMENT holds a "#DOS" row, otherwise the dossier code
    // itself. So "ABCDE" gives "#DOS" without a query, while "ABCD" gives "ABCD" unless that row
    // exists. An empty result is not kept as a cached value, and the next call computes it again.
    if (FEtaCodeDossierEnCours.isEmpty()) {
        const QString dossier = CodeDossierEnCours();
        FEtaCodeDossierEnCours =
            dossier.size() > 4
                    || KWEBdd::ExisteValeur(FDatabaseD_PAIE.get(), QStringLiteral("ETABLISSEMENT"), QStringLiteral("ETA_CODE"),
                                            QStringLiteral("#DOS"))
                ? QStringLiteral("#DOS")
                : dossier;
    }
    return FEtaCodeDossierEnCours;
}

// Accepts only an empty string, which clears the cache. The cached code does not follow a change
// of dossier by itself, so it has to be reset this way for the next read to recompute it.
void TDataModuleBDDPaie::SetEtaCodeDossierEnCours(const QString& Valeur)
{
    if (!Valeur.isEmpty())
        throw Exception(QStringLiteral("La propriété \"EtaCodeDossierEnCours\" ne peut être que réinitialisée !"));
    FEtaCodeDossierEnCours.clear();
}

// The global qualifier is required: inside the class the member of the same name hides the free
// function.
QString TDataModuleBDDPaie::NomTableParametre() const { return ::NomTableParametre(FDatabaseD_PAIE.get()); }

// ---- Bases of the years ----

TKWEDataBase* TDataModuleBDDPaie::ObtenirDataBaseNM(int N) const
{
    // N counts years back, from 1 to 4. The current year and the following one are not reachable
    // this way: 2 gives the NM2 base, while 0 or 5 throws with the number in the message.
    switch (N) {
    case 1: return FDatabaseD_PAIE_NM1.get();
    case 2: return FDatabaseD_PAIE_NM2.get();
    case 3: return FDatabaseD_PAIE_NM3.get();
    case 4: return FDatabaseD_PAIE_NM4.get();
    default: break;
    }
    throw EGestion(QStringLiteral("Base de données \"DB_D_PAIE_NM%1\" introuvable !").arg(N));
}

// The module keeps ownership of the base returned, which may be closed. The switch has no default,
// so a compiler can warn when a new TBasePaie value lacks its case.
TKWEDataBase* TDataModuleBDDPaie::BaseDe(TBasePaie BasePaie) const
{
    switch (BasePaie) {
    case bpCPaieZX: return FDatabaseC_PAIEZX.get();
    case bpCPaie: return FDatabaseC_PAIE.get();
    case bpDPaieNM4: return FDatabaseD_PAIE_NM4.get();
    case bpDPaieNM3: return FDatabaseD_PAIE_NM3.get();
    case bpDPaieNM2: return FDatabaseD_PAIE_NM2.get();
    case bpDPaieNM1: return FDatabaseD_PAIE_NM1.get();
    case bpDPaie: return FDatabaseD_PAIE.get();
    case bpDPaieNP1: return FDatabaseD_PAIE_NP1.get();
    }
    // Reached only by a value outside the cases above, for instance one cast from an integer.
    throw Exception(QStringLiteral("TDataModuleBDDPaie.ObtenirVersionBase: Base de donnée inconnue !"));
}

int TDataModuleBDDPaie::ObtenirVersionBase(TBasePaie BasePaie) const
{
    TKWEDataBase* base = BaseDe(BasePaie);
    // Three results to tell apart: -1 when the base is closed, 0 when it is open but VERSION has
    // no row, otherwise VER_NUM of the first row. Testing the connection first avoids running the
    // query on a closed base.
    if (!base->Connected())
        return -1;
    auto q = KWEBdd::CreerRequete(base, QStringLiteral("SELECT VER_NUM FROM VERSION"));
    return q->Eof() ? 0 : q->FieldByName(QStringLiteral("VER_NUM"))->AsInteger();
}

bool TDataModuleBDDPaie::BaseDPaieConnecte(const QString& Base) const
{
    // Covers the six dossier bases and ignores case, so "db_d_paie_nm1" finds the NM1 base. Any
    // other name, including those of the common bases, answers false just as a closed base does.
    for (TKWEDataBase* b : {FDatabaseD_PAIE.get(), FDatabaseD_PAIE_NM1.get(), FDatabaseD_PAIE_NM2.get(),
                            FDatabaseD_PAIE_NM3.get(), FDatabaseD_PAIE_NM4.get(), FDatabaseD_PAIE_NP1.get()})
        if (Base.compare(b->DatabaseName(), Qt::CaseInsensitive) == 0)
            return b->Connected();
    return false;
}

// ---- Reference or personal copy ----

namespace {
// The table when it holds the code by its primary key.
bool TientCodePaie(TKWETable* Table, const QString& Code) { return Table->FindKey({Variant(Code)}); }
}   // namespace

// The firm's copy wins over the reference. The reference name is also the answer when neither base
// holds the code, so this result does not prove that the record exists; TrouverTableConvCol
// returns null in that case.
QString TDataModuleBDDPaie::TrouverBDDConvCol(const QString& CCCode)
{
    return TientCodePaie(FTableCONV_COLPers.get(), CCCode) ? QStringLiteral("DB_C_PAIE") : QStringLiteral("DB_C_PAIEZX");
}

TKWETable* TDataModuleBDDPaie::TrouverTableConvCol(const QString& CCCode)
{
    if (TientCodePaie(FTableCONV_COLPers.get(), CCCode))
        return FTableCONV_COLPers.get();
    // The reference is searched only after the firm's table has failed. Callers must handle the
    // null returned when both lack the code.
    return TientCodePaie(FTableCONV_COLZX.get(), CCCode) ? FTableCONV_COLZX.get() : nullptr;
}

// Same precedence as for CONV_COL: a plan in the firm's base hides the reference plan with the
// same code, and null means that neither has it.
TKWETable* TDataModuleBDDPaie::TrouverTablePlanPaie(const QString& PpCode)
{
    if (TientCodePaie(FTablePLAN_PAIEPers.get(), PpCode))
        return FTablePLAN_PAIEPers.get();
    return TientCodePaie(FTablePLAN_PAIEZX.get(), PpCode) ? FTablePLAN_PAIEZX.get() : nullptr;
}

TKWETable* TDataModuleBDDPaie::TrouverTableGrille(const QString& GriCode)
{
    if (TientCodePaie(FTableGRILLEPerso.get(), GriCode))
        return FTableGRILLEPerso.get();
    return TientCodePaie(FTableGRILLEZX.get(), GriCode) ? FTableGRILLEZX.get() : nullptr;
}

// The search is made on GRILLE, not on the lines, so a grid's header and lines come from the same
// base. A firm's grid without lines still gives the firm's lines table. No search is made on the
// returned table itself; the caller has to find the lines it wants.
TKWETable* TDataModuleBDDPaie::TrouverTableLignesGrille(const QString& GriCode)
{
    if (TientCodePaie(FTableGRILLEPerso.get(), GriCode))
        return FTableLIGNE_GRILLEPerso.get();
    return TientCodePaie(FTableGRILLEZX.get(), GriCode) ? FTableLIGNE_GRILLEZX.get() : nullptr;
}

// As with TrouverBDDConvCol, the reference name doubles as the answer for an unknown code.
QString TDataModuleBDDPaie::TrouverBDDGrille(const QString& GriCode)
{
    return TientCodePaie(FTableGRILLEPerso.get(), GriCode) ? QStringLiteral("DB_C_PAIE") : QStringLiteral("DB_C_PAIEZX");
}

TKWETable* TDataModuleBDDPaie::TrouverTableRubrique(int RubCode)
{
    // Unlike the other lookups, the variables cache decides which base applies, and only that
    // table is searched. A rubrique marked personal but absent from the firm's table gives null,
    // even if the reference holds the same code.
    TCacheVariablesPaie& cache = CreerCacheVariablesPaie();
    TKWETable* table = cache.RubriquePersonnelle(RubCode) ? FTableRUBRIQUEPers.get() : FTableRUBRIQUEZX.get();
    return table->FindKey({Variant(RubCode)}) ? table : nullptr;
}

// ---- Payslip lines ----

void TDataModuleBDDPaie::QueryLIGNE_BULLETINCalcFields(TDataSet& DataSet)
{
    // The query's tag selects the target currency: 0 means 'E', any other value 'F'.
    const QChar pivot = QueryLIGNE_BULLETINTag == 0 ? QLatin1Char('E') : QLatin1Char('F');
    const QString monnaie = DataSet.FieldByName(QStringLiteral("BUL_MONNAIE"))->AsString();
    // A line already in the target currency needs no conversion. An empty BUL_MONNAIE does not
    // count as a match and goes on to the conversion; testing for it first also keeps at(0) from
    // reading an empty string.
    if (!monnaie.isEmpty() && monnaie.at(0) == pivot)
        return;
    const auto& convertir = RaccordsPaie().ConvertirMontantsRubrique;
    // The hook is filled by InitialiserPaie. Calling an empty std::function would throw, so the
    // line is left unconverted instead.
    if (!convertir)
        return;
    std::array<Currency, 10> montants;
    // The array counts from 0 and the columns from 1: montants[0] holds LB_MT_1 and montants[9]
    // holds LB_MT_10.
    for (int i = 0; i < 10; ++i)
        montants[size_t(i)] = DataSet.FieldByName(QStringLiteral("LB_MT_%1").arg(i + 1))->AsCurrency();
    // Converts the array in place, so the loop below writes the converted amounts while the LB_MT_
    // fields keep the stored ones.
    convertir(DataSet.FieldByName(QStringLiteral("RUB_CODE"))->AsInteger(), montants, pivot);
    for (int i = 0; i < 10; ++i)
        DataSet.FieldByName(QStringLiteral("LB_MT_PIV_%1").arg(i + 1))->SetAsCurrency(montants[size_t(i)]);
}
