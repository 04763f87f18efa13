// The relations of the dossier's accounting bases. A node is declared once all its dependants
// are; a node that depends on two parents is declared once and named by both.
#include "data/integrite/U_RelationsDravel.h"

// Registers the nodes that KWERelationsCompta looks up by name with Noeud() and follows through
// ListeTablesReliees. Children and parents are interleaved, so the position of a line matters: a
// parent's list takes field values that are still nullptr until the child's own line has run. In
// the D_COMPTA set, COMPTE and JOURNAL head the two widest families, and they meet on
// LIGNE_BORDEREAU, LIGNE_ECRITURE and HISTO_LIGNE_ECRITURE. Changing a list changes what a
// cascade, an emptying, a purge or a renaming touches.
TIntegritesD_COMPTA::TIntegritesD_COMPTA(TKWEDataBase& KWEDataBase) : TIntegritesBase(KWEDataBase)
{
    RelationPARAM_FEUILLE_SAISIE = AjouterRelation(QStringLiteral("PARAM_FEUILLE_SAISIE"), {});
    // Two nodes for two account columns, CPT_CODE here and ACH_CPT_CODE on the next line. Renaming
    // an account rewrites CPT_CODE through COMPTE's dependants, while ACH_CPT_CODE is reached by
    // its row in ChampsCompte.
    RelationAUTRE_COMPTE_HT = AjouterRelation(QStringLiteral("AUTRE_COMPTE_HT"), {}, QStringLiteral("CPT_CODE"));
    RelationAUTRE_COMPTE_HT2 = AjouterRelation(QStringLiteral("AUTRE_COMPTE_HT__2"), {}, QStringLiteral("ACH_CPT_CODE"));
    RelationDOCUMENT_COMPTE = AjouterRelation(QStringLiteral("DOCUMENT_COMPTE"), {});
    RelationBALANCE = AjouterRelation(QStringLiteral("BALANCE"), {});
    RelationARCHIVAGE = AjouterRelation(QStringLiteral("ARCHIVAGE"), {});
    RelationARCHIVAGE_NOTES = AjouterRelation(QStringLiteral("ARCHIVAGE_NOTES"), {});
    RelationLIGNE_BORDEREAU = AjouterRelation(QStringLiteral("LIGNE_BORDEREAU"), {});
    RelationANALYTIQUE = AjouterRelation(QStringLiteral("ANALYTIQUE"), {});
    RelationECHEANCE = AjouterRelation(QStringLiteral("ECHEANCE"), {});
    RelationLIGNE_TVA_ENCAISSEMENT = AjouterRelation(QStringLiteral("LIGNE_TVA_ENCAISSEMENT"), {});
    RelationLIGNE_TVA_DECAISSEMENT = AjouterRelation(QStringLiteral("LIGNE_TVA_DECAISSEMENT"), {});
    // SupprimerDependantsLignes deletes from these four tables by LE_CODE before the lines go, so
    // a table added here must have that column. They are leaves, which matters because that method
    // goes down one level and no further.
    RelationLIGNE_ECRITURE = AjouterRelation(QStringLiteral("LIGNE_ECRITURE"), {RelationANALYTIQUE, RelationECHEANCE, RelationLIGNE_TVA_ENCAISSEMENT, RelationLIGNE_TVA_DECAISSEMENT});
    RelationHISTO_ANALYTIQUE = AjouterRelation(QStringLiteral("HISTO_ANALYTIQUE"), {});
    // The history twin has a single dependant, matched by HLE_CODE instead of LE_CODE in the same
    // method.
    RelationHISTO_LIGNE_ECRITURE = AjouterRelation(QStringLiteral("HISTO_LIGNE_ECRITURE"), {RelationHISTO_ANALYTIQUE});
    RelationBANQUE = AjouterRelation(QStringLiteral("BANQUE"), {});
    RelationRECO_TIERS = AjouterRelation(QStringLiteral("RECO_TIERS"), {});
    RelationTIERS = AjouterRelation(QStringLiteral("TIERS"), {RelationBANQUE, RelationRECO_TIERS});
    RelationARCHIVAGE_ANALYTIQUE = AjouterRelation(QStringLiteral("ARCHIVAGE_ANALYTIQUE"), {});
    RelationCOMPTE_STOCK = AjouterRelation(QStringLiteral("COMPTE_STOCK"), {}, QStringLiteral("CPT_CODE"));
    RelationNOTES_TIERS = AjouterRelation(QStringLiteral("NOTES_TIERS"), {});
    // ModifierNomCompte tests and updates the column CPT_CODE in the tables of this list, so a
    // table added here needs it. SupprimerCompte empties them together with what hangs below:
    // LIGNE_ECRITURE takes its four dependants along, TIERS takes BANQUE and RECO_TIERS.
    RelationCOMPTE = AjouterRelation(QStringLiteral("COMPTE"), {RelationPARAM_FEUILLE_SAISIE, RelationAUTRE_COMPTE_HT, RelationAUTRE_COMPTE_HT2, RelationDOCUMENT_COMPTE, RelationBALANCE, RelationARCHIVAGE, RelationARCHIVAGE_NOTES, RelationLIGNE_BORDEREAU, RelationLIGNE_ECRITURE, RelationHISTO_LIGNE_ECRITURE, RelationTIERS, RelationARCHIVAGE_ANALYTIQUE, RelationCOMPTE_STOCK, RelationNOTES_TIERS});
    RelationBORDEREAU = AjouterRelation(QStringLiteral("BORDEREAU"), {RelationLIGNE_BORDEREAU});
    RelationHISTO_ECRITURE = AjouterRelation(QStringLiteral("HISTO_ECRITURE"), {RelationHISTO_LIGNE_ECRITURE});
    // The lines now have two parents: they are reached from here by entry and from COMPTE by
    // account. Emptying ECRITURE clears the lines but leaves the accounts alone.
    RelationECRITURE = AjouterRelation(QStringLiteral("ECRITURE"), {RelationLIGNE_ECRITURE});
    // Emptying JOURNAL works down three branches: LIGNE_BORDEREAU then BORDEREAU, the history
    // tables up to HISTO_ECRITURE, and the current ones up to ECRITURE, before JOURNAL itself.
    RelationJOURNAL = AjouterRelation(QStringLiteral("JOURNAL"), {RelationBORDEREAU, RelationHISTO_ECRITURE, RelationECRITURE});
    RelationREGUL_TVA = AjouterRelation(QStringLiteral("REGUL_TVA"), {});
    RelationDUS_TVA = AjouterRelation(QStringLiteral("DUS_TVA"), {});
    RelationENC_TVA = AjouterRelation(QStringLiteral("ENC_TVA"), {});
    RelationDEC_TVA = AjouterRelation(QStringLiteral("DEC_TVA"), {});
    RelationSAISIE_HT = AjouterRelation(QStringLiteral("SAISIE_HT"), {});
    RelationLIGNE_CERFA_TVA = AjouterRelation(QStringLiteral("LIGNE_CERFA_TVA"), {RelationSAISIE_HT});
    // LIGNE_CERFA_TVA brings its own dependant SAISIE_HT, so this branch goes one level deeper
    // than the other four.
    RelationCERFA_TVA = AjouterRelation(QStringLiteral("CERFA_TVA"), {RelationREGUL_TVA, RelationDUS_TVA, RelationENC_TVA, RelationDEC_TVA, RelationLIGNE_CERFA_TVA});
    RelationDETAIL_SOC_MEMBRE = AjouterRelation(QStringLiteral("DETAIL_SOC_MEMBRE"), {});
    RelationLISTE_SOCIETE_MEMBRE = AjouterRelation(QStringLiteral("LISTE_SOCIETE_MEMBRE"), {RelationDETAIL_SOC_MEMBRE});
    RelationINFOS_MODELE = AjouterRelation(QStringLiteral("INFOS_MODELE"), {});
    RelationMODELE = AjouterRelation(QStringLiteral("MODELE"), {RelationINFOS_MODELE});
    RelationLIGNE_DIVIDENDE = AjouterRelation(QStringLiteral("LIGNE_DIVIDENDE"), {});
    RelationDIVIDENDE = AjouterRelation(QStringLiteral("DIVIDENDE"), {RelationLIGNE_DIVIDENDE});
    RelationBUDGET = AjouterRelation(QStringLiteral("BUDGET"), {});
    RelationBUDGET_SECTION = AjouterRelation(QStringLiteral("BUDGET_SECTION"), {RelationBUDGET});
    RelationLIGNE_REPARTITION = AjouterRelation(QStringLiteral("LIGNE_REPARTITION"), {});
    RelationCLE_REPARTITION = AjouterRelation(QStringLiteral("CLE_REPARTITION"), {RelationLIGNE_REPARTITION});
    RelationLIGNE_TYPE = AjouterRelation(QStringLiteral("LIGNE_TYPE"), {});
    RelationECRITURE_TYPE = AjouterRelation(QStringLiteral("ECRITURE_TYPE"), {RelationLIGNE_TYPE});
    RelationUNITE_COMPTE = AjouterRelation(QStringLiteral("UNITE_COMPTE"), {});
    RelationUNITE = AjouterRelation(QStringLiteral("UNITE"), {RelationUNITE_COMPTE});
    // The column MFE_CPT is given explicitly, as FMFE_CPT is for FOURN_MT_FORCE_ECHEANCE, where
    // most nodes leave it out.
    RelationCLT_MT_FORCE_ECHEANCE = AjouterRelation(QStringLiteral("CLT_MT_FORCE_ECHEANCE"), {}, QStringLiteral("MFE_CPT"));
    RelationCLT_MT_FORCE = AjouterRelation(QStringLiteral("CLT_MT_FORCE"), {RelationCLT_MT_FORCE_ECHEANCE});
    RelationFOURN_MT_FORCE_ECHEANCE = AjouterRelation(QStringLiteral("FOURN_MT_FORCE_ECHEANCE"), {}, QStringLiteral("FMFE_CPT"));
    RelationFOURN_MT_FORCE = AjouterRelation(QStringLiteral("FOURN_MT_FORCE"), {RelationFOURN_MT_FORCE_ECHEANCE});
    RelationUSUFRUITIER = AjouterRelation(QStringLiteral("USUFRUITIER"), {}, QStringLiteral("USU_CODE_NUPRO"));
    RelationASSOCIE = AjouterRelation(QStringLiteral("ASSOCIE"), {RelationUSUFRUITIER});
    RelationIMMEUBLE = AjouterRelation(QStringLiteral("IMMEUBLE"), {});
    RelationLISTE_IMMEUBLE_ENTITE = AjouterRelation(QStringLiteral("LISTE_IMMEUBLE_ENTITE"), {RelationIMMEUBLE});
    // COMPTE is itself a dependant here, so emptying PARAM_COMTE_IMMO also clears the accounts and
    // the tables listed under them. The line has to stay after COMPTE's.
    RelationPARAM_COMTE_IMMO = AjouterRelation(QStringLiteral("PARAM_COMTE_IMMO"), {RelationCOMPTE});
}

// SupprimerEcritureSelvoNNp1 empties BALANCE and ECRITURE of the web copy, and ToutSupprimer
// refuses a base without rules, so the copy needs a set of its own. The names match those of
// D_COMPTA but the lists are shorter: LIGNE_ECRITURE has two dependants instead of four, COMPTE
// five instead of fourteen.
TIntegritesSELVO::TIntegritesSELVO(TKWEDataBase& KWEDataBase) : TIntegritesBase(KWEDataBase)
{
    RelationBALANCE = AjouterRelation(QStringLiteral("BALANCE"), {});
    RelationARCHIVAGE = AjouterRelation(QStringLiteral("ARCHIVAGE"), {});
    RelationANALYTIQUE = AjouterRelation(QStringLiteral("ANALYTIQUE"), {});
    RelationECHEANCE = AjouterRelation(QStringLiteral("ECHEANCE"), {});
    RelationLIGNE_ECRITURE = AjouterRelation(QStringLiteral("LIGNE_ECRITURE"), {RelationANALYTIQUE, RelationECHEANCE});
    RelationHISTO_ANALYTIQUE = AjouterRelation(QStringLiteral("HISTO_ANALYTIQUE"), {});
    RelationHISTO_LIGNE_ECRITURE = AjouterRelation(QStringLiteral("HISTO_LIGNE_ECRITURE"), {RelationHISTO_ANALYTIQUE});
    RelationARCHIVAGE_ANALYTIQUE = AjouterRelation(QStringLiteral("ARCHIVAGE_ANALYTIQUE"), {});
    RelationCOMPTE = AjouterRelation(QStringLiteral("COMPTE"), {RelationBALANCE, RelationARCHIVAGE, RelationLIGNE_ECRITURE, RelationHISTO_LIGNE_ECRITURE, RelationARCHIVAGE_ANALYTIQUE});
    RelationHISTO_ECRITURE = AjouterRelation(QStringLiteral("HISTO_ECRITURE"), {RelationHISTO_LIGNE_ECRITURE});
    RelationECRITURE = AjouterRelation(QStringLiteral("ECRITURE"), {RelationLIGNE_ECRITURE});
    // There is no BORDEREAU branch in this set, so JOURNAL leads to the history entries and the
    // current ones alone.
    RelationJOURNAL = AjouterRelation(QStringLiteral("JOURNAL"), {RelationHISTO_ECRITURE, RelationECRITURE});
}

// One parent and four leaves: a cascade from IMMOBILISATIONS stops at the tables directly under
// it, as none of them has dependants of its own.
TIntegritesD_IMMO::TIntegritesD_IMMO(TKWEDataBase& KWEDataBase) : TIntegritesBase(KWEDataBase)
{
    RelationIMMO_MANUELLES_FIS = AjouterRelation(QStringLiteral("IMMO_MANUELLES_FIS"), {});
    RelationIMMO_MANUELLES = AjouterRelation(QStringLiteral("IMMO_MANUELLES"), {});
    RelationCESSION = AjouterRelation(QStringLiteral("CESSION"), {});
    RelationARCHIVAGE_IMMO = AjouterRelation(QStringLiteral("ARCHIVAGE_IMMO"), {});
    RelationIMMOBILISATIONS = AjouterRelation(QStringLiteral("IMMOBILISATIONS"), {RelationIMMO_MANUELLES_FIS, RelationIMMO_MANUELLES, RelationCESSION, RelationARCHIVAGE_IMMO});
}

// Small separate families, with the dependants declared just before their parent. Tables such as
// EMPRUNT and CREANCE also hold account codes, which these nodes do not describe; ChampsCompte
// lists those columns for the renaming.
TIntegritesD_REVISION::TIntegritesD_REVISION(TKWEDataBase& KWEDataBase) : TIntegritesBase(KWEDataBase)
{
    RelationLIGNE_VMP = AjouterRelation(QStringLiteral("LIGNE_VMP"), {});
    RelationVMP = AjouterRelation(QStringLiteral("VMP"), {RelationLIGNE_VMP});
    RelationGUIDE_REVISION = AjouterRelation(QStringLiteral("GUIDE_REVISION"), {});
    RelationGENERATION = AjouterRelation(QStringLiteral("GENERATION"), {RelationGUIDE_REVISION});
    RelationCHARGES_SOCIALES = AjouterRelation(QStringLiteral("CHARGES_SOCIALES"), {});
    RelationPARAM_CHARG_SOCIALES = AjouterRelation(QStringLiteral("PARAM_CHARG_SOCIALES"), {RelationCHARGES_SOCIALES});
    RelationCHARGE_PERIODIQUE = AjouterRelation(QStringLiteral("CHARGE_PERIODIQUE"), {});
    RelationCHARGE_LISTE = AjouterRelation(QStringLiteral("CHARGE_LISTE"), {RelationCHARGE_PERIODIQUE});
    RelationABO_REPART_MASQUE = AjouterRelation(QStringLiteral("ABO_REPART_MASQUE"), {});
    RelationABO_REPART_DET = AjouterRelation(QStringLiteral("ABO_REPART_DET"), {RelationABO_REPART_MASQUE});
    // Emptying ABO_REPART runs through three levels: ABO_REPART_MASQUE, then ABO_REPART_DET, then
    // ABO_REPART.
    RelationABO_REPART = AjouterRelation(QStringLiteral("ABO_REPART"), {RelationABO_REPART_DET});
    RelationREMBOURSEMENT = AjouterRelation(QStringLiteral("REMBOURSEMENT"), {});
    RelationDEBLOCAGE = AjouterRelation(QStringLiteral("DEBLOCAGE"), {});
    RelationAMORTISSEMENT = AjouterRelation(QStringLiteral("AMORTISSEMENT"), {});
    RelationSUSPENSION = AjouterRelation(QStringLiteral("SUSPENSION"), {});
    RelationEMPRUNT = AjouterRelation(QStringLiteral("EMPRUNT"), {RelationREMBOURSEMENT, RelationDEBLOCAGE, RelationAMORTISSEMENT, RelationSUSPENSION});
    RelationLE_SUPPL = AjouterRelation(QStringLiteral("LE_SUPPL"), {});
    RelationLE_CREANCE = AjouterRelation(QStringLiteral("LE_CREANCE"), {});
    RelationCREANCE = AjouterRelation(QStringLiteral("CREANCE"), {RelationLE_SUPPL, RelationLE_CREANCE});
    RelationMARGE_ANALYSE = AjouterRelation(QStringLiteral("MARGE_ANALYSE"), {});
    RelationPOSTE_ANALYSE = AjouterRelation(QStringLiteral("POSTE_ANALYSE"), {RelationMARGE_ANALYSE});
    RelationSUB_ETAL = AjouterRelation(QStringLiteral("SUB_ETAL"), {});
    RelationSUB_EQUIP = AjouterRelation(QStringLiteral("SUB_EQUIP"), {RelationSUB_ETAL});
    RelationCB_ECHEANCIER = AjouterRelation(QStringLiteral("CB_ECHEANCIER"), {});
    RelationCREDIT_BAIL = AjouterRelation(QStringLiteral("CREDIT_BAIL"), {RelationCB_ECHEANCIER});
    RelationTS_TAXE_SALARIE = AjouterRelation(QStringLiteral("TS_TAXE_SALARIE"), {});
    RelationTS_SALARIE = AjouterRelation(QStringLiteral("TS_SALARIE"), {RelationTS_TAXE_SALARIE});
    // TS_TAXE_SALARIE is shared: it hangs directly under TS_SALARIE and here under
    // TS_TAXE_ETABLISSEMENT, which puts it two levels below TS_ETABLISSEMENT.
    RelationTS_TAXE_ETABLISSEMENT = AjouterRelation(QStringLiteral("TS_TAXE_ETABLISSEMENT"), {RelationTS_TAXE_SALARIE});
    RelationTS_ETABLISSEMENT = AjouterRelation(QStringLiteral("TS_ETABLISSEMENT"), {RelationTS_TAXE_ETABLISSEMENT});
    RelationTC_ARCHIVAGE = AjouterRelation(QStringLiteral("TC_ARCHIVAGE"), {});
    RelationTRANSFERT_CHARGE = AjouterRelation(QStringLiteral("TRANSFERT_CHARGE"), {RelationTC_ARCHIVAGE});
    // One node for DS_CODE and one for DS_CODE_UTIL; DPI_STOCK lists both, so the table is tied to
    // it through either column.
    RelationDPI_STOCK_UTIL = AjouterRelation(QStringLiteral("DPI_STOCK_UTIL"), {}, QStringLiteral("DS_CODE"));
    RelationDPI_STOCK_UTIL2 = AjouterRelation(QStringLiteral("DPI_STOCK_UTIL__2"), {}, QStringLiteral("DS_CODE_UTIL"));
    RelationDPI_STOCK = AjouterRelation(QStringLiteral("DPI_STOCK"), {RelationDPI_STOCK_UTIL, RelationDPI_STOCK_UTIL2});
}
