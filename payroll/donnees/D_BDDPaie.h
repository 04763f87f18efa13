// The payroll data module: every payroll base of the open firm and of the open payroll dossier.
// The maker's reference parameters (DB_C_PAIEZX, C_PAIEZX.MDB), the firm's personal parameters
// (DB_C_PAIE, C_PAIE.MDB or the common schema on the SQL server), the dossier's base of the open
// pay year (DB_D_PAIE, D_PAIE<year>.MDB) with the bases of the four previous years and of the next
// one when their files exist (DB_D_PAIE_NM4 ... NM1, DB_D_PAIE_NP1), the tables read from them and
// the payslip-line query.
//
// OuvrirCommun opens the two common bases and, under the update guard of C_PAIE (the files
// C_PAIE.MAJ and C_PAIE.UTL of the common folder, the engine's lock protocol), refreshes the funds
// data and runs the payroll-parameter update; OuvrirDossier opens a pay year of a dossier with its
// neighbours, checks the base's version, link and password, keeps one parameter row and loads the
// dossier-level data; FermerDossier and FermerCommun close them. The parts of the payroll built
// beside the module plug in through payroll/donnees/U_RaccordsPaie.h.
//
// One module per process, created (opening nothing) by DataModuleBDDPaie() on first call, freed by
// LibererDataModuleBDDPaie() or at process end before the data layer's own state. Main thread.
#pragma once
#include "common/U_UtilsGestion_Dossier.h"
#include "platform/db/DB.h"

#include <QString>
#include <array>
#include <memory>

class QObject;
class TAttente;
class TDataSet;
class TKWEDataBase;
class TKWEQuery;
class TKWETable;

// The payroll bases, in this order. A value read from outside may lie outside the list: its
// underlying type is fixed.
enum TBasePaie : int { bpCPaieZX, bpCPaie, bpDPaieNM4, bpDPaieNM3, bpDPaieNM2, bpDPaieNM1, bpDPaie, bpDPaieNP1 };

// One persistent field made by code: its class (by data type: ftString text of Taille characters,
// ftInteger, ftSmallint, ftBoolean, ftFloat, ftDateTime date, ftMemo plain memo, ftAutoInc), its
// name, its size (0: the class's own) and its edit mask (empty: none).
struct TDefinitionChamp {
    TFieldType Champ;
    const char* Nom;
    int Taille;
    const char* Masque;
};

// The 100 fields of the dossier's parameter table, in their order.
extern const std::array<TDefinitionChamp, 100> KDefinitionsChampsParametrePaie;

class TDataModuleBDDPaie : public TModuleDonneesPaieDossier {
public:
    TDataModuleBDDPaie();
    ~TDataModuleBDDPaie() override;
    TDataModuleBDDPaie(const TDataModuleBDDPaie&) = delete;
    TDataModuleBDDPaie& operator=(const TDataModuleBDDPaie&) = delete;

    // ---- Waiting component of the commons' opening ("Patientez...", "Ouverture des communs
    // (Marvesse)...") ----
    TAttente* AttenteOuvrirCommun() const { return FAttenteOuvrirCommun.get(); }

    // ---- Bases ----
    TKWEDataBase* DatabaseC_PAIEZX() const { return FDatabaseC_PAIEZX.get(); }
    TKWEDataBase* DatabaseC_PAIE() const { return FDatabaseC_PAIE.get(); }
    TKWEDataBase* DatabaseD_PAIE_NM4() const { return FDatabaseD_PAIE_NM4.get(); }
    TKWEDataBase* DatabaseD_PAIE_NM3() const { return FDatabaseD_PAIE_NM3.get(); }
    TKWEDataBase* DatabaseD_PAIE_NM2() const { return FDatabaseD_PAIE_NM2.get(); }
    TKWEDataBase* DatabaseD_PAIE_NM1() const { return FDatabaseD_PAIE_NM1.get(); }
    TKWEDataBase* DatabaseD_PAIE() const { return FDatabaseD_PAIE.get(); }
    TKWEDataBase* DatabaseD_PAIE_NP1() const { return FDatabaseD_PAIE_NP1.get(); }

    // ---- Payslip lines (never opened by the module) ----
    // The query on DB_D_PAIE, its statement KRequeteLIGNE_BULLETIN given once a dossier's base is
    // open (the tables of a join are found in the base's structure).
    TKWEQuery* QueryLIGNE_BULLETIN() const { return FQueryLIGNE_BULLETIN.get(); }
    static const QString KRequeteLIGNE_BULLETIN;
    // The query's tag: 0 for amounts in euros as pivot currency, any other value for francs.
    int QueryLIGNE_BULLETINTag = 0;

    // ---- Tables ----
    TKWETable* TablePARAMETRE() const { return FTablePARAMETRE.get(); }
    TKWETable* TableVARIABLEDossier() const { return FTableVARIABLEDossier.get(); }
    TKWETable* TableLIGNE_CAISSEDossier() const { return FTableLIGNE_CAISSEDossier.get(); }
    TKWETable* TableCONV_COLZX() const { return FTableCONV_COLZX.get(); }
    TKWETable* TableCONV_COLPers() const { return FTableCONV_COLPers.get(); }
    TKWETable* TableLIBELLEDossier() const { return FTableLIBELLEDossier.get(); }
    TKWETable* TableVARIABLECommun() const { return FTableVARIABLECommun.get(); }
    TKWETable* TableLIBELLECommun() const { return FTableLIBELLECommun.get(); }
    TKWETable* TableRUBRIQUEZX() const { return FTableRUBRIQUEZX.get(); }
    TKWETable* TableRUBRIQUEPers() const { return FTableRUBRIQUEPers.get(); }
    TKWETable* TablePLAN_PAIEZX() const { return FTablePLAN_PAIEZX.get(); }
    TKWETable* TablePLAN_PAIEPers() const { return FTablePLAN_PAIEPers.get(); }
    TKWETable* TableGRILLEPerso() const { return FTableGRILLEPerso.get(); }
    TKWETable* TableGRILLEZX() const { return FTableGRILLEZX.get(); }
    // Replaced while the commons open (a table on index "LIGNES_DATE", partly loaded): read it again
    // after each opening.
    TKWETable* TableLIGNE_GRILLEPerso() const { return FTableLIGNE_GRILLEPerso.get(); }
    TKWETable* TableLIGNE_GRILLEZX() const { return FTableLIGNE_GRILLEZX.get(); }
    TKWETable* TableLIBELLE_DUCS() const { return FTableLIBELLE_DUCS.get(); }
    TKWETable* TableLIGNE_CAISSECommun() const { return FTableLIGNE_CAISSECommun.get(); }
    TKWETable* TableTYPE_BORDEREAU() const { return FTableTYPE_BORDEREAU.get(); }
    TKWETable* TableVAR_CAISSE() const { return FTableVAR_CAISSE.get(); }

    // ---- Properties ----
    // The pay year of the open dossier; 0 when none. The caller sets it before OuvrirDossier.
    int Millesime() const override { return FMillesime; }
    void SetMillesime(int Valeur) { FMillesime = Valeur; }
    void DefinirMillesime(int Valeur) override { FMillesime = Valeur; }
    // Run the payroll-parameter update while the commons open (true after creation).
    bool ExecuterMaj() const { return FExecuterMaj; }
    void SetExecuterMaj(bool Valeur) { FExecuterMaj = Valeur; }
    // The establishment code of the dossier: "#DOS" when the open dossier's code is longer than
    // four characters or when ETABLISSEMENT of DB_D_PAIE holds "#DOS", else the dossier's code;
    // computed on first read. Only an empty value may be written (it clears the cache): any other
    // raises Exception "La propriété "EtaCodeDossierEnCours" ne peut être que réinitialisée !".
    QString EtaCodeDossierEnCours();
    void SetEtaCodeDossierEnCours(const QString& Valeur);
    // The parameter table of DB_D_PAIE: "PARAMETRE_COMPTA" when it exists, else "PARAMETRE_PAIE"
    // when it exists, else "PARAMETRE".
    QString NomTableParametre() const;

    // ---- Commons ----
    // Opens the commons. With a waiting component the work runs directly and shows its progress
    // text there; without, it runs in the module's own waiting window (a failure is shown there and
    // ends in a silent abort). Another process updating the commons: its user is named and the
    // program is asked to end (the exit hook), the refresh and update skipped.
    void OuvrirCommun(TAttente* AttenteOuverture) override;
    // Both common bases are connected.
    bool EstCommunOuvert() const override;
    // Frees the rubrique cache and the holiday manager, closes DB_C_PAIE and DB_C_PAIEZX.
    void FermerCommun() override;

    // ---- Dossier ----
    // Opens the pay year Millesime of dossier DosCode (after the commons). False when its base
    // cannot be opened (EGestion "Impossible d'ouvrir le dossier !" with LeverErreurSiPasOuvert),
    // when its version is below the script's with accounting running (after the information box;
    // the dossier is then closed), or when the base's link or password is refused (the bases stay
    // open: the caller closes them).
    bool OuvrirDossier(const QString& DosCode, bool Script, bool LeverErreurSiPasOuvert,
                       bool VerifierReparerCompacterSiBesoin) override;
    // Closes the dossier's bases; nothing when DB_D_PAIE is not connected. Millesime goes to 0.
    void FermerDossier() override;

    // The period in progress of the dossier: one after the months closed ('F') or validated ('V')
    // in a row from January of ETA_AVANC (of "#DOS" or of the dossier's establishment, else of
    // the first establishment), at most 12, or 13 with AppelHalvo; 1 for an empty progress
    // string. A string shorter than the months examined reads as blanks after its end.
    int TrouverPeriodeEnCoursDossier(bool AppelHalvo);
    // DB_D_PAIE_NM<N> for N = 1 to 4; EGestion "Base de données "DB_D_PAIE_NM<N>" introuvable !"
    // otherwise.
    TKWEDataBase* ObtenirDataBaseNM(int N) const;
    // The first VER_NUM of VERSION in that base (0 without row); -1 when it is not connected.
    // Exception "TDataModuleBDDPaie.ObtenirVersionBase: Base de donnée inconnue !" for a value
    // outside the list.
    int ObtenirVersionBase(TBasePaie BasePaie) const;
    // Base is one of DB_D_PAIE, DB_D_PAIE_NM1 ... NM4, DB_D_PAIE_NP1 (case ignored) and connected.
    bool BaseDPaieConnecte(const QString& Base) const;

    // ---- Reference or personal copy: the personal table first, by its primary key ----
    QString TrouverBDDConvCol(const QString& CCCode);
    TKWETable* TrouverTableConvCol(const QString& CCCode);
    TKWETable* TrouverTablePlanPaie(const QString& PpCode);
    TKWETable* TrouverTableGrille(const QString& GriCode);
    TKWETable* TrouverTableLignesGrille(const QString& GriCode);
    QString TrouverBDDGrille(const QString& GriCode);
    // The rubrique cache (made when absent) says whether the rubrique is personal: that table
    // positioned on it, or null when it does not hold it.
    TKWETable* TrouverTableRubrique(int RubCode);

protected:
    // Makes Definitions' fields on Table, in order, owned by it. EKWEException
    // ("TDataModuleBDDPaie.CreerChampsTable()", 0, "La table donnée doit être instanciée") for a
    // null table.
    void CreerChampsTable(TKWETable* Table, const TDefinitionChamp* Definitions, size_t Nombre);

private:
    void Loaded();
    void DataModuleBDDPaieCreate();
    std::unique_ptr<TKWETable> CreerTable(TKWEDataBase* Base, const QString& Nom, const QString& Table,
                                          const QString& Index);
    void ExecuterOuvrirCommun(TAttente* Attente);
    void AttenteOuvrirCommunSurTraitement(QObject* Sender);
    void GarderMiseAJourCommun();
    void RafraichirCommunSousGarde();
    bool OuvrirBaseVoisine(TKWEDataBase* Base, int Annee, bool Script, bool StructureDuDossier);
    bool VerifierVersionBaseDossier();
    void PreparerTableParametre();
    void GarderUneLigneParametre();
    void SynchroniserEtablissementsDossier();
    void MAJBordereauxDossier();
    void MAJCaissesDossier();
    void QueryLIGNE_BULLETINCalcFields(TDataSet& DataSet);
    TKWEDataBase* BaseDe(TBasePaie BasePaie) const;

    std::unique_ptr<TAttente> FAttenteOuvrirCommun;
    bool FExecuterMaj = true;
    int FMillesime = 0;
    QString FEtaCodeDossierEnCours;
    std::unique_ptr<TKWEDataBase> FDatabaseC_PAIEZX, FDatabaseC_PAIE, FDatabaseD_PAIE_NM4, FDatabaseD_PAIE_NM3,
        FDatabaseD_PAIE_NM2, FDatabaseD_PAIE_NM1, FDatabaseD_PAIE, FDatabaseD_PAIE_NP1;
    std::unique_ptr<TKWEQuery> FQueryLIGNE_BULLETIN;
    std::unique_ptr<TKWETable> FTablePARAMETRE, FTableVARIABLEDossier, FTableLIGNE_CAISSEDossier, FTableCONV_COLZX,
        FTableCONV_COLPers, FTableLIBELLEDossier, FTableVARIABLECommun, FTableLIBELLECommun, FTableRUBRIQUEZX,
        FTableRUBRIQUEPers, FTablePLAN_PAIEZX, FTablePLAN_PAIEPers, FTableGRILLEPerso, FTableGRILLEZX,
        FTableLIGNE_GRILLEPerso, FTableLIGNE_GRILLEZX, FTableLIBELLE_DUCS, FTableLIGNE_CAISSECommun,
        FTableTYPE_BORDEREAU, FTableVAR_CAISSE;
};

// The module, created (opening nothing) on first call.
TDataModuleBDDPaie* DataModuleBDDPaie();
// Frees the module when it exists, the holiday manager and the rubrique cache with it.
void LibererDataModuleBDDPaie();
// Whether the module exists, without creating it.
bool DataModuleBDDPaieExiste();
