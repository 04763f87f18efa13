// The fixed-asset data module: the dossier's fixed-asset base D_IMMO (DB_D_IMMO), opened after the
// accounting dossier on the dossier base's engine connection, its nine table objects, the class-2
// accounts of the dossier copied in memory, and the extreme values of the register (numbers,
// accounts, sections, groupings, acquisition dates) that the asset lists use as default bounds.
// One module per process, reached through DataModuleBDDImmo() (created on first call, opening
// nothing). A table that fails to open is logged and left closed; the module stays usable.
// Main thread only.
#pragma once
#include "common/U_UtilsGestion_Dossier.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/DataSource.h"
#include "platform/db/KWEMemTable.h"

#include <QString>
#include <memory>
#include <vector>

// The default bounds of the asset lists.
struct TMasquesImmo {
    QString NumMin, NumMax, NpciMin, NpciMax, SecMin, SecMax, RegMin, RegMax, DateMax, DateMin;
};

class TDataModuleBDDImmo {
public:
    TDataModuleBDDImmo();
    ~TDataModuleBDDImmo();
    TDataModuleBDDImmo(const TDataModuleBDDImmo&) = delete;
    TDataModuleBDDImmo& operator=(const TDataModuleBDDImmo&) = delete;

    TKWEDataBase* DatabaseD_IMMO() const { return FDatabaseD_IMMO.get(); }
    TKWETable* TableIMMOBILISATIONS() const { return FTableIMMOBILISATIONS.get(); }
    TKWETable* TableCESSIONS() const { return FTableCESSIONS.get(); }
    TKWETable* TableIMMO_MANUELLES() const { return FTableIMMO_MANUELLES.get(); }
    TKWETable* TableIMMO_MANUELLES_FIS() const { return FTableIMMO_MANUELLES_FIS.get(); }
    TKWETable* TablePLAFOND_VEH_PART() const { return FTablePLAFOND_VEH_PART.get(); }
    TKWETable* TableARCHIVAGE_IMMO() const { return FTableARCHIVAGE_IMMO.get(); }
    // Replaced at each opening: read the property again afterwards.
    TKWETable* TablePARAMS() const { return FTablePARAMS.get(); }
    TKWETable* TableSECTION() const { return FTableSECTION.get(); }
    TKWETable* TableREGROUPEMENT_IMMO() const { return FTableREGROUPEMENT_IMMO.get(); }
    TDataSource* DataSourceIMMOBILISATIONS() const { return FDataSourceIMMOBILISATIONS.get(); }
    TKWEQuery* QueryCOMPTE_IMMO() const { return FQueryCOMPTE_IMMO.get(); }
    TKWEMemTable* kbmMemTableCOMPTE_IMMO() const { return FkbmMemTableCOMPTE_IMMO.get(); }

    TMasquesImmo& MasquesImmo() { return FMasquesImmo; }
    bool RechargerMasque = false;

    // Opens the open accounting dossier's fixed-asset base (EGestion "Dossier de comptabilité non
    // ouvert !" without one) and its tables, reads the bounds, guarantees a PARAMS row and loads
    // the class-2 accounts.
    void OuvrirDossier(bool VerifierReparerCompacterSiBesoin);
    // Closes DB_D_IMMO when a dossier is open.
    void FermerDossier();
    // Refreshes every table object, then reads the bounds again.
    void Rafraichir();
    // Reads the bounds from the register; RechargerMasque is cleared whatever happens.
    void ChargementMasque();
    // Posts every table object in edit or insert state.
    void ToutValider();
    // Attaches again the three events of TableIMMOBILISATIONS.
    void BrancherEvenementImmo();
    int NBImmo() const;
    int NBManuelle() const;
    int NBManuelleFis() const;

    void TableIMMOBILISATIONSBeforeDelete(TDataSet& DataSet);
    void TableIMMOBILISATIONSAfterDelete(TDataSet& DataSet);
    void TableIMMOBILISATIONSAfterInsert(TDataSet& DataSet);

private:
    void Loaded();
    void CreerChampsIMMOBILISATIONS();
    void OuvrirTable(TKWETable& Table);
    void CopierComptesImmo();
    std::vector<TKWETable*> Tables() const;

    std::unique_ptr<TKWEDataBase> FDatabaseD_IMMO;
    std::unique_ptr<TKWETable> FTableIMMOBILISATIONS, FTableCESSIONS, FTableIMMO_MANUELLES, FTableIMMO_MANUELLES_FIS,
        FTablePLAFOND_VEH_PART, FTableARCHIVAGE_IMMO, FTablePARAMS, FTableSECTION, FTableREGROUPEMENT_IMMO;
    std::unique_ptr<TDataSource> FDataSourceIMMOBILISATIONS;
    std::unique_ptr<TKWEQuery> FQueryCOMPTE_IMMO;
    std::unique_ptr<TKWEMemTable> FkbmMemTableCOMPTE_IMMO;
    TMasquesImmo FMasquesImmo;
};

// The module, created (opening nothing) on first call; never null.
TDataModuleBDDImmo* DataModuleBDDImmo();
// Frees the module when it exists.
void LibererDataModuleBDDImmo();
bool DataModuleBDDImmoExiste();

// The module as the dossier part registered with DefinirModulesDonneesDossier (Immo).
class TModuleDonneesImmo : public TModuleDonneesBaseDossier {
public:
    bool OuvrirBase(bool VerifierReparerCompacterSiBesoin) override;
    void FermerDossier() override;
};
