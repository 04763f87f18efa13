// The review-guide data module: the maker's reference guide C_GRZX.DB (an SQLite file, used
// through a per-user copy deleted when the commons close), the firm's personal guide C_GRPERS and
// common review settings C_REVISION, and the dossier's review base D_REVISION opened after the
// accounting dossier on its engine connection. Tables carry a tag: 1 opened with the commons, 2
// with the dossier; "PARAM_TVA" is opened normally, every other table fast. One module per
// process, reached through DataModuleBDDGuideRev() (created on first call, opening nothing).
// Main thread only.
#pragma once
#include "common/U_UtilsGestion_Dossier.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"

#include <QString>
#include <memory>
#include <vector>

class TDataModuleBDDGuideRev {
public:
    TDataModuleBDDGuideRev();
    ~TDataModuleBDDGuideRev();
    TDataModuleBDDGuideRev(const TDataModuleBDDGuideRev&) = delete;
    TDataModuleBDDGuideRev& operator=(const TDataModuleBDDGuideRev&) = delete;

    TKWEDataBase* DatabaseC_GRZX() const { return FDatabaseC_GRZX.get(); }
    TKWEDataBase* DatabaseC_GRPERS() const { return FDatabaseC_GRPERS.get(); }
    TKWEDataBase* DatabaseC_REVISION() const { return FDatabaseC_REVISION.get(); }
    TKWEDataBase* DatabaseD_REVISION() const { return FDatabaseD_REVISION.get(); }
    TKWETable* TableChapitreZX() const { return FTables[0].get(); }
    TKWETable* TableChapitrePERS() const { return FTables[1].get(); }
    TKWETable* TableLettreZX() const { return FTables[2].get(); }
    TKWETable* TableLettrePERS() const { return FTables[3].get(); }
    TKWETable* TableQuestionLettreZX() const { return FTables[4].get(); }
    TKWETable* TableQuestionLettrePERS() const { return FTables[5].get(); }
    TKWETable* TableQuestionZX() const { return FTables[6].get(); }
    TKWETable* TableQuestionPERS() const { return FTables[7].get(); }
    TKWETable* TableDESTINATAIRE_NOTE() const { return FTables[8].get(); }
    TKWETable* TableC_PARAM_TVA() const { return FTables[9].get(); }
    TKWETable* TableD_PARAM_TVA() const { return FTables[10].get(); }
    // Every table object, in declared order.
    std::vector<TKWETable*> Tables() const;

    // The per-user copy of the reference guide bound in its place; empty when none.
    QString CheminBaseGRZX;

    // Binds the reference guide (when its file exists in the reference-base folder or the commons
    // are on a server) and the personal guide, then the common review settings, and opens the
    // tag-1 tables of the bound bases.
    void OuvrirCommun();
    // Closes the three common bases and deletes the per-user copy of the reference guide.
    void FermerCommun();
    // Opens the open accounting dossier's review base (EGestion "Dossier de comptabilité non
    // ouvert !" without one) and its tag-2 tables.
    void OuvrirDossier(bool VerifierReparerCompacterSiBesoin);
    // Closes DB_D_REVISION when a dossier is open.
    void FermerDossier();
    // Refreshes every open table object.
    void RafraichirLesTables();

    // The tag of a table object: 1 commons, 2 dossier.
    int Tag(const TKWETable* Table) const { return Table == FTables[10].get() ? 2 : 1; }

private:
    void OuvrirTables(int Tag, const QString& Methode);

    std::unique_ptr<TKWEDataBase> FDatabaseC_GRZX, FDatabaseC_GRPERS, FDatabaseC_REVISION, FDatabaseD_REVISION;
    std::unique_ptr<TKWETable> FTables[11];
};

TDataModuleBDDGuideRev* DataModuleBDDGuideRev();
void LibererDataModuleBDDGuideRev();
bool DataModuleBDDGuideRevExiste();

// The module as the dossier part registered with DefinirModulesDonneesDossier (Revision).
class TModuleDonneesGuideRev : public TModuleDonneesBaseDossier {
public:
    bool OuvrirBase(bool VerifierReparerCompacterSiBesoin) override;
    void FermerDossier() override;
};
