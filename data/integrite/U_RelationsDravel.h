// The rule sets of a dossier's accounting bases: the accounting base D_COMPTA, its web
// consultation copy on the MySQL server (SELVO), the fixed-asset base D_IMMO and the review base
// D_REVISION; and KWERelationsCompta, the bulk deletions and the account renaming built on them.
// The rule sets follow the model of U_Relations: nodes declared leaves first, key columns read
// from the structure file when the rule set is built.
#pragma once
#include "data/integrite/U_Relations.h"
#include "platform/rtl/DateTime.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TIntegritesD_COMPTA : public TIntegritesBase {
public:
    explicit TIntegritesD_COMPTA(TKWEDataBase& KWEDataBase);

    TTableIntegrite* RelationPARAM_FEUILLE_SAISIE = nullptr;
    TTableIntegrite* RelationAUTRE_COMPTE_HT = nullptr;
    TTableIntegrite* RelationAUTRE_COMPTE_HT2 = nullptr;
    TTableIntegrite* RelationDOCUMENT_COMPTE = nullptr;
    TTableIntegrite* RelationBALANCE = nullptr;
    TTableIntegrite* RelationARCHIVAGE = nullptr;
    TTableIntegrite* RelationARCHIVAGE_NOTES = nullptr;
    TTableIntegrite* RelationLIGNE_BORDEREAU = nullptr;
    TTableIntegrite* RelationANALYTIQUE = nullptr;
    TTableIntegrite* RelationECHEANCE = nullptr;
    TTableIntegrite* RelationLIGNE_TVA_ENCAISSEMENT = nullptr;
    TTableIntegrite* RelationLIGNE_TVA_DECAISSEMENT = nullptr;
    TTableIntegrite* RelationLIGNE_ECRITURE = nullptr;
    TTableIntegrite* RelationHISTO_ANALYTIQUE = nullptr;
    TTableIntegrite* RelationHISTO_LIGNE_ECRITURE = nullptr;
    TTableIntegrite* RelationBANQUE = nullptr;
    TTableIntegrite* RelationRECO_TIERS = nullptr;
    TTableIntegrite* RelationTIERS = nullptr;
    TTableIntegrite* RelationARCHIVAGE_ANALYTIQUE = nullptr;
    TTableIntegrite* RelationCOMPTE_STOCK = nullptr;
    TTableIntegrite* RelationNOTES_TIERS = nullptr;
    TTableIntegrite* RelationCOMPTE = nullptr;
    TTableIntegrite* RelationBORDEREAU = nullptr;
    TTableIntegrite* RelationHISTO_ECRITURE = nullptr;
    TTableIntegrite* RelationECRITURE = nullptr;
    TTableIntegrite* RelationJOURNAL = nullptr;
    TTableIntegrite* RelationREGUL_TVA = nullptr;
    TTableIntegrite* RelationDUS_TVA = nullptr;
    TTableIntegrite* RelationENC_TVA = nullptr;
    TTableIntegrite* RelationDEC_TVA = nullptr;
    TTableIntegrite* RelationSAISIE_HT = nullptr;
    TTableIntegrite* RelationLIGNE_CERFA_TVA = nullptr;
    TTableIntegrite* RelationCERFA_TVA = nullptr;
    TTableIntegrite* RelationDETAIL_SOC_MEMBRE = nullptr;
    TTableIntegrite* RelationLISTE_SOCIETE_MEMBRE = nullptr;
    TTableIntegrite* RelationINFOS_MODELE = nullptr;
    TTableIntegrite* RelationMODELE = nullptr;
    TTableIntegrite* RelationLIGNE_DIVIDENDE = nullptr;
    TTableIntegrite* RelationDIVIDENDE = nullptr;
    TTableIntegrite* RelationBUDGET = nullptr;
    TTableIntegrite* RelationBUDGET_SECTION = nullptr;
    TTableIntegrite* RelationLIGNE_REPARTITION = nullptr;
    TTableIntegrite* RelationCLE_REPARTITION = nullptr;
    TTableIntegrite* RelationLIGNE_TYPE = nullptr;
    TTableIntegrite* RelationECRITURE_TYPE = nullptr;
    TTableIntegrite* RelationUNITE_COMPTE = nullptr;
    TTableIntegrite* RelationUNITE = nullptr;
    TTableIntegrite* RelationCLT_MT_FORCE_ECHEANCE = nullptr;
    TTableIntegrite* RelationCLT_MT_FORCE = nullptr;
    TTableIntegrite* RelationFOURN_MT_FORCE_ECHEANCE = nullptr;
    TTableIntegrite* RelationFOURN_MT_FORCE = nullptr;
    TTableIntegrite* RelationUSUFRUITIER = nullptr;
    TTableIntegrite* RelationASSOCIE = nullptr;
    TTableIntegrite* RelationIMMEUBLE = nullptr;
    TTableIntegrite* RelationLISTE_IMMEUBLE_ENTITE = nullptr;
    TTableIntegrite* RelationPARAM_COMTE_IMMO = nullptr;
};

class TIntegritesSELVO : public TIntegritesBase {
public:
    explicit TIntegritesSELVO(TKWEDataBase& KWEDataBase);

    TTableIntegrite* RelationBALANCE = nullptr;
    TTableIntegrite* RelationARCHIVAGE = nullptr;
    TTableIntegrite* RelationANALYTIQUE = nullptr;
    TTableIntegrite* RelationECHEANCE = nullptr;
    TTableIntegrite* RelationLIGNE_ECRITURE = nullptr;
    TTableIntegrite* RelationHISTO_ANALYTIQUE = nullptr;
    TTableIntegrite* RelationHISTO_LIGNE_ECRITURE = nullptr;
    TTableIntegrite* RelationARCHIVAGE_ANALYTIQUE = nullptr;
    TTableIntegrite* RelationCOMPTE = nullptr;
    TTableIntegrite* RelationHISTO_ECRITURE = nullptr;
    TTableIntegrite* RelationECRITURE = nullptr;
    TTableIntegrite* RelationJOURNAL = nullptr;
};

class TIntegritesD_IMMO : public TIntegritesBase {
public:
    explicit TIntegritesD_IMMO(TKWEDataBase& KWEDataBase);

    TTableIntegrite* RelationIMMO_MANUELLES_FIS = nullptr;
    TTableIntegrite* RelationIMMO_MANUELLES = nullptr;
    TTableIntegrite* RelationCESSION = nullptr;
    TTableIntegrite* RelationARCHIVAGE_IMMO = nullptr;
    TTableIntegrite* RelationIMMOBILISATIONS = nullptr;
};

class TIntegritesD_REVISION : public TIntegritesBase {
public:
    explicit TIntegritesD_REVISION(TKWEDataBase& KWEDataBase);

    TTableIntegrite* RelationLIGNE_VMP = nullptr;
    TTableIntegrite* RelationVMP = nullptr;
    TTableIntegrite* RelationGUIDE_REVISION = nullptr;
    TTableIntegrite* RelationGENERATION = nullptr;
    TTableIntegrite* RelationCHARGES_SOCIALES = nullptr;
    TTableIntegrite* RelationPARAM_CHARG_SOCIALES = nullptr;
    TTableIntegrite* RelationCHARGE_PERIODIQUE = nullptr;
    TTableIntegrite* RelationCHARGE_LISTE = nullptr;
    TTableIntegrite* RelationABO_REPART_MASQUE = nullptr;
    TTableIntegrite* RelationABO_REPART_DET = nullptr;
    TTableIntegrite* RelationABO_REPART = nullptr;
    TTableIntegrite* RelationREMBOURSEMENT = nullptr;
    TTableIntegrite* RelationDEBLOCAGE = nullptr;
    TTableIntegrite* RelationAMORTISSEMENT = nullptr;
    TTableIntegrite* RelationSUSPENSION = nullptr;
    TTableIntegrite* RelationEMPRUNT = nullptr;
    TTableIntegrite* RelationLE_SUPPL = nullptr;
    TTableIntegrite* RelationLE_CREANCE = nullptr;
    TTableIntegrite* RelationCREANCE = nullptr;
    TTableIntegrite* RelationMARGE_ANALYSE = nullptr;
    TTableIntegrite* RelationPOSTE_ANALYSE = nullptr;
    TTableIntegrite* RelationSUB_ETAL = nullptr;
    TTableIntegrite* RelationSUB_EQUIP = nullptr;
    TTableIntegrite* RelationCB_ECHEANCIER = nullptr;
    TTableIntegrite* RelationCREDIT_BAIL = nullptr;
    TTableIntegrite* RelationTS_TAXE_SALARIE = nullptr;
    TTableIntegrite* RelationTS_SALARIE = nullptr;
    TTableIntegrite* RelationTS_TAXE_ETABLISSEMENT = nullptr;
    TTableIntegrite* RelationTS_ETABLISSEMENT = nullptr;
    TTableIntegrite* RelationTC_ARCHIVAGE = nullptr;
    TTableIntegrite* RelationTRANSFERT_CHARGE = nullptr;
    TTableIntegrite* RelationDPI_STOCK_UTIL = nullptr;
    TTableIntegrite* RelationDPI_STOCK_UTIL2 = nullptr;
    TTableIntegrite* RelationDPI_STOCK = nullptr;
};

// What the bulk operations need of the accounting data modules and of the management routines of
// the common base, which sit above the data layer: those layers register their routines at
// start-up (DefinirServicesRelationsCompta), tests register their own. A routine left unset
// falls back to what the data layer knows by itself: the bases by their registered names
// ("DB_D_COMPTA", "DB_D_REVISION", "DB_D_IMMO"), no web consultation copy, and the dossier base
// on the MySQL server when its engine is the MySQL engine; the dates of the fiscal year have no
// fallback and are refused.
struct TServicesRelationsCompta {
    std::function<TKWEDataBase*()> BaseCompta;     // the dossier accounting base
    std::function<TKWEDataBase*()> BaseSelvo;      // its web consultation copy (MySQL)
    std::function<TKWEDataBase*()> BaseRevision;   // the dossier review base
    std::function<TKWEDataBase*()> BaseImmo;       // the dossier fixed-asset base
    std::function<TDateTime()> DateDebutExerciceEnCours;
    std::function<TDateTime()> DateFinExerciceEnCours;
    std::function<bool()> ExisteBaseDossierMySQL;
};
void DefinirServicesRelationsCompta(TServicesRelationsCompta Services);
// The routines registered (empty ones where none was).
const TServicesRelationsCompta& ServicesRelationsComptaDefinis();

// One column outside COMPTE that holds an account code.
struct TChampCompte {
    const char* Base;
    const char* Table;
    const char* Champ;
};

// Bulk operations on a dossier's accounting bases, leaning on their rule sets to find the
// dependent tables. Transaction blocks follow ExecuterDansBlocTransactionnel: each operation
// opens a block on its base when none is running and closes it itself, committed or dropped;
// called inside a running block, it leaves that block to its owner. Account codes and keys reach
// the statements as SQL literals of the data layer.
class KWERelationsCompta {
public:
    KWERelationsCompta() = delete;

    // Deletes the rows of NomTable whose keys (values joined by "£¤") are given, and their
    // dependants, through the node of that exact name; nothing without such a node.
    static void SuppressionEnCascade(TKWEDataBase* BaseDeDonnee, const QString& NomTable, const QStringList& Valeur);
    // By name: "DB_D_COMPTA", "DB_D_REVISION" or "DB_D_IMMO"; any other name does nothing.
    static void SuppressionEnCascade(const QString& BaseDeDonnee, const QString& NomTable, const QStringList& Valeur);
    // Empties NomTableMere and, first, every table depending on it (the base needs a rule set).
    static void ToutSupprimer(TKWEDataBase* BaseDeDonnee, const QString& NomTableMere);
    static void ToutSupprimer(const QString& BaseDeDonnee, const QString& NomTableMere);

    static void SupprimerEcritureHisto(bool SupprimerArchivage);
    static void SupprimerEcritureNNp1(bool SupprimerBalance);
    static void SupprimerEcritureSelvoNNp1(bool SupprimerBalance);
    static void SupprimerLigneECRSansMontant();
    static void SupprimerEcrSansDate();
    static void SupprimerEcrVide();
    static void SupprimerLigneEcartConversion();
    static void SupprimerEcrSimuN();
    static void SuppEcrParDate(bool StrictementInferieur, TDateTime Date);

    // Renames an account code in COMPTE, in the dependants of COMPTE and in every column of
    // ChampsCompte, all in one block of the dossier accounting base.
    static void ModifierNomCompte(const QString& AncienneValeur, const QString& NouvelleValeur);
    // Deletes every account but "40" and "41" and empties every table depending on COMPTE.
    static void SupprimerCompte();

    // The account-code columns outside COMPTE, in the order they are visited.
    static const std::vector<TChampCompte>& ChampsCompte();
    // Entries deleted per statement by the batch deletions.
    static constexpr int KTailleLot = 100;

private:
    static void SupprimerDependantsLignes(const QString& RequeteLignes, bool Historique);
    static void SupprimerEcrituresParLots(const QString& RequeteEcritures, bool Historique);
    static void Purger(const QString& RequeteLignes, const QString& SuppressionLignes,
                       const QString& SuppressionEcritures);
};
