// The catch-up of a web dossier copy on the private MariaDB server, from copies written here by
// hand (empty VERSION, at 302, at 319, and one that already holds the whole baseline structure),
// with the local accounting base on the Jet stand-in. The structure the copy must end with is
// written below a second time, in the server's own terms (column type and default as the
// information schema gives them), from the table of the baseline step and the table of the steps.
#include "common/D_BDDCommun.h"
#include "common/U_MiseAJourBaseContrat.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "schema/U_MAJBase.h"
#include "schema/dossierweb/U_MAJBaseMySQLDossier.h"
#include "tests/fixtures/BasesCommunes.h"
#include "tests/fixtures/ServeurMariaDB.h"
#include "tests/fixtures/TestSupport.h"

#include <QCoreApplication>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mysql.h>

namespace {

// Checks the catch-up of a web dossier copy by building a MariaDB schema at a chosen step, running
// MettreANiveauBaseMySQLDossier on it and reading back the columns, indexes, rows, engines and
// recorded statements. Two tables of expected columns are folded by
// StructureAttendueDossierWebTest, which serves both as the reference for the comparison and as
// the source from which Niveau writes a copy already at some step. TCopieDossierWebTest owns the
// schema, a raw connection for setup and checks, the data layer's connection and the local base. A
// test builds it, checks Ok, calls Niveau if it needs a level, then Lignes, then MettreANiveau,
// and reads Journal afterwards.
struct TTableAttendueDossierWebTest {
    // The case is mixed on purpose of matching (unite_compte and UNITE_COMPTE both occur), so code
    // that reads this field folds it to upper case before using it as a key or comparing it with
    // the server's name.
    const char* Table;
    // KIndexDossierWebTest reuses this field for index names separated by single blanks, so the
    // meaning of the text depends on which table the row belongs to.
    const char* Colonnes;   // "NAME type default; ..." ("_" stands for a blank in a type)
};

// The baseline step: tables created, then columns added.
const TTableAttendueDossierWebTest KStructure295DossierWebTest[] = {
    {"KWE_BANQUE_INFO", "KWE_BQE_INFO_CODE int(11) NULL; KWE_CODE int(11) NULL; KWE_LI_CODE int(11) NULL; KWE_LIB varchar(50) NULL; KWE_DATE datetime NULL; KWE_LIBCPLT varchar(250) NULL; KWE_RELEVE double NULL; KWE_PIECE varchar(8) NULL; KWE_CPT varchar(13) NULL; KWE_NOTE varchar(250) NULL; KWE_DEB double 0; KWE_CRE double 0"},
    {"KWE_BANQUE_VENTILE", "KWE_BQE_VEN_CODE int(11) NULL; KWE_CODE int(11) NULL; KWE_LI_CODE int(11) NULL; KWE_LIB varchar(50) NULL; KWE_DATE datetime NULL; KWE_LIBCPLT varchar(250) NULL; KWE_RELEVE double NULL; KWE_PIECE varchar(8) NULL; KWE_CPT varchar(13) NULL; KWE_NOTE varchar(45) NULL; KWE_DEB double 0; KWE_CRE double 0"},
    {"ARCHIVAGE_ANALYTIQUE", "ARC_ANA_CODE int(11) NULL; ARC_ANA_MOIS int(11) 0; ARC_ANA_ANNEE int(11) 0; ANA_N1 varchar(20) ''; ANA_N2 varchar(20) ''; ANA_N3 varchar(20) ''; ARC_ANA_DEB double 0; ARC_ANA_CRE double 0; CPT_CODE varchar(13) ''"},
    {"AUTRE_COMPTE_HT", "CPT_CODE varchar(13) NULL; ACH_CPT_CODE varchar(13) NULL; ACH_FREQUENCE int(11) 0; ACH_ORDRE int(11) 0"},
    {"CLT_MT_FORCE_ECHEANCE", "MFE_CODE int(11) NULL; MFE_CPT varchar(13) ''; MFE_DATE datetime NULL; MFE_MONTANT double 0; MFE_VAL tinyint(1) 0; MFE_VAL_ECR int(11) 0"},
    {"commentaire_rapp", "CR_CODE_FCT varchar(10) NULL; CR_DATE_REV datetime NULL; CR_COMMENTAIRE longtext NULL"},
    {"COMPTE_RECIPROQUE", "CR_CODE int(11) NULL; CR_LOT int(11) NULL; CR_DOS varchar(10) ''; CR_CPT varchar(13) ''; CR_DOS_PARA varchar(10) ''; CR_CPT_PARA varchar(13) ''; CR_RUPT tinyint(1) 0; CR_COMMENTAIRE longtext NULL"},
    {"CORRESP_MODELES_CYCLES", "CYC_CODE varchar(1) NULL; DAA_ID_MODELE int(11) NULL; NOM_ORIGINE varchar(255) NULL; DAA_ID_DOCUMENT int(11) -1"},
    {"DETAIL_CR_POINTAGE", "DET_CODE int(11) NULL; CR_CODE int(11) 0; LE_POINT int(11) 0; LE_PARA_POINT int(11) 0; HLE_PARA_POINT int(11) 0"},
    {"DOCUMENT_COMPTE", "DCPT_CODE int(11) NULL; CPT_CODE varchar(13) NULL; DAA_ID int(11) 0; ARBOGED_CH varchar(255) ''; DCPT_LIB varchar(40) ''; DCPT_DATE datetime NULL; DOC_INCLUS_DA tinyint(1) 0"},
    {"DOCUMENT_CYCLE", "DOC_CODE int(11) NULL; DOC_CHEMIN varchar(255) ''; CYC_CODE varchar(1) ' '; DAA_ID int(11) 0; ARBOGED_CH varchar(255) ''; DOC_MODELE_GED tinyint(1) 0; DOC_INCLUS_DA tinyint(1) 0"},
    {"FONCTION", "FONC_CODE varchar(4) ''; FONC_LIB varchar(50) ''"},
    {"INTERFACE", "INT_CODE varchar(32) NULL; INT_LIB varchar(128) 'Interface'; INT_CPT_C_DEB varchar(13) ''; INT_CPT_C_FIN varchar(13) ''; INT_CPT_F_DEB varchar(13) ''; INT_CPT_F_FIN varchar(13) ''; INT_RADICAL tinyint(1) 0; INT_TYPE_SEP varchar(1) 'X'; INT_FORMAT_WIN tinyint(1) 0; INT_RAZ_FICHIERS tinyint(1) 0; INT_CENT tinyint(1) 0; IB_CODE int(11) 0; IE_CODE int(11) 0; INT_SUPPR_ZERO tinyint(1) 0; INT_COMMENTAIRE longtext NULL"},
    {"INTERFACE_BALANCE", "IB_CODE int(11) NULL; IB_CPT_POS int(11) 0; IB_CPT_LG int(11) 0; IB_INT_POS int(11) 0; IB_INT_LG int(11) 0; IB_DEB_N_POS int(11) 0; IB_DEB_N_LG int(11) 0; IB_CRE_N_POS int(11) 0; IB_CRE_N_LG int(11) 0; IB_DC_N_POS int(11) 0; IB_DC_N_LG int(11) 0; IB_DC_N_VAL varchar(8) ''; IB_DEB_NM1_POS int(11) 0; IB_DEB_NM1_LG int(11) 0; IB_CRE_NM1_POS int(11) 0; IB_CRE_NM1_LG int(11) 0; IB_DC_NM1_POS int(11) 0; IB_DC_NM1_LG int(11) 0; IB_DC_NM1_VAL varchar(8) ''; IB_DEB_NM2_POS int(11) 0; IB_DEB_NM2_LG int(11) 0; IB_CRE_NM2_POS int(11) 0; IB_CRE_NM2_LG int(11) 0; IB_DC_NM2_POS int(11) 0; IB_DC_NM2_LG int(11) 0; IB_DC_NM2_VAL varchar(8) ''; IB_DEB_NP1_POS int(11) 0; IB_DEB_NP1_LG int(11) 0; IB_CRE_NP1_POS int(11) 0; IB_CRE_NP1_LG int(11) 0; IB_DC_NP1_POS int(11) 0; IB_DC_NP1_LG int(11) 0; IB_DC_NP1_VAL varchar(8) ''; IB_ENTETE int(11) 0; IB_CAR_IGNORE varchar(5) ''; IB_DATE_IMPORT datetime NULL; IB_SEP_TXT varchar(1) ' '"},
    {"libelle_abrege", "LIB_ABR_CODE int(11) NULL; LIB_ABR_0 varchar(10) NULL; LIB_ABR_1 varchar(10) NULL; LIB_ABR_2 varchar(10) NULL; LIB_ABR_3 varchar(10) NULL; LIB_ABR_4 varchar(10) NULL; LIB_ABR_5 varchar(10) NULL; LIB_ABR_6 varchar(10) NULL; LIB_ABR_7 varchar(10) NULL; LIB_ABR_8 varchar(10) NULL; LIB_ABR_9 varchar(10) NULL"},
    {"LIGNE_DIVIDENDE", "LD_CODE int(11) NULL; DIV_CODE int(11) 0; ASS_CODE int(11) 0; LD_MT_SAISI double 0; LD_MT_RSI double 0; LD_PRLV_CPT_COURANT double 0; LD_MT_ZERO tinyint(1) 0; LD_MT_ICC_SAISI double 0; LD_MT_ICC double 0; LD_ICC_ZERO tinyint(1) 0; LD_NBPART double 0; LD_MT_RSI_SAISI double 0; LD_RSI_ZERO tinyint(1) 0; ASS_INFO_RSI int(11) 0; LD_ERR_CALC_RSI tinyint(1) 0"},
    {"LOCAUX", "LOC_INVARIANT varchar(70) NULL; LOC_REFERENCE varchar(70) ''; LOC_OCCUPATION varchar(1) ' '; LOC_PARKING tinyint(1) 0; LOC_SOUSSOL tinyint(1) 0; LOC_ADR1 varchar(35) ''; LOC_ADR2 varchar(35) ''; LOC_DESCR_LOT longtext NULL; LOC_SIREN varchar(9) ''; LOC_NOM_DENOM varchar(35) ''; LOC_PRENOM_SUITE varchar(35) ''; LOC_TITRE_FJ varchar(35) ''; LOC_TRF_EDI tinyint(1) 0; LOC_MODE_OCCUP varchar(80) ''; LOC_MONTANT_LOYER double 0; LOC_DATE_FIN_OCCUP datetime NULL; OCFI_ROF varchar(13) ''; OCFI_ACTIVITE varchar(30) ''; OCFI_ADR_NUMVOIE varchar(35) ''; OCFI_ADR_COMPL varchar(35) ''; OCFI_ADR_CP varchar(17) ''; OCFI_ADR_VILLE varchar(35) ''; LOC_SURF_PRINC double 0; LOC_SURF_SEC_COUV double 0; LOC_SURF_SEC_NON_COUV double 0; LOC_SURF_PARK_COUV double 0; LOC_SURF_PARK_NON_COUV double 0; LOC_CATEG_REVISE varchar(4) ''; LOC_CADASTRAL_DEPART varchar(4) ''; LOC_CADASTRAL_COMMUNE varchar(3) ''; LOC_CADASTRAL_PREFIXE_SEC varchar(3) ''; LOC_CADASTRAL_SEC varchar(2) ''; LOC_CADASTRAL_NUM_PLAN varchar(4) ''"},
    {"note_controle_bal", "NCB_CODE varchar(32) NULL; NCB_NOTE longtext NULL; NCB_VISA tinyint(1) 0"},
    {"NOTES_CYCLE", "CYC_CODE varchar(1) NULL; NOTE_CYCLE_N longtext NULL; NOTE_CYCLE_N1 longtext NULL; NOTE_CYCLE_N2 longtext NULL; NOTE_CYCLE_N3 longtext NULL; NOTE_CYCLE_N4 longtext NULL; NOTE_CYCLE_N5 longtext NULL; NOTE_CYCLE_N6 longtext NULL; NOTE_CYCLE_N7 longtext NULL; NOTE_CYCLE_N8 longtext NULL; NOTE_CYCLE_N9 longtext NULL; NOTE_CYCLE_NP1 longtext NULL"},
    {"PARAM_EDITION_DA", "PED_CODE int(11) NULL; CYC_CODE varchar(1) ' '; PED_NOM varchar(128) ''; PED_OPTIONS varchar(255) ''; PED_ORDRE int(11) -1; PED_INCLUS tinyint(1) 0"},
    {"PARAM_FEUILLE_SAISIE", "PFS_CODE int(11) NULL; PFS_ORDRE int(11) 0; CPT_CODE varchar(13) ''; PFS_TITRE varchar(30) ''; PFS_TYPE tinyint(1) 0"},
    {"param_import", "PIM_ID int(11) NULL; PIM_CLE varchar(30) ''; PIM_VALEUR varchar(30) ''; PIM_DATE_IMPORT datetime NULL; LIM_CODE_IHM int(11) NULL"},
    {"RECO_TIERS", "RECO_CODE int(11) NULL; RECO_TYPE varchar(10) ''; RECO_TAUX double 0; RECO_LEFT double 0; RECO_RIGHT double 0; RECO_TOP double 0; RECO_BOTTOM double 0; TIER_CODE int(11) 0"},
    {"REGROUPEMENT", "REG_CODE varchar(20) NULL; REG_LIBELLE varchar(50) NULL"},
    {"ROF", "ROF_TYP varchar(13) NULL; ROF_VALEUR varchar(13) ''"},
    {"SECTION_ANA_REV", "SECR_CODE int(11) NULL; SECR_N1 varchar(20) ''; SECR_N2 varchar(20) ''; SECR_N3 varchar(20) ''; SECR_COLL varchar(10) ''; SECR_SUPERV varchar(10) ''"},
    {"SEMAPHORE", "SE_CODE varchar(30) NULL; SE_VAL varchar(10) ''"},
    {"unite", "UN_CODE varchar(5) NULL; UN_LIB varchar(50) ''; UN_DEC int(11) NULL; UN_MINQTE double 0; UN_MAXQTE double 0; UN_MINPRIXUNI double 0; UN_MAXPRIXUNI double 0"},
    {"unite_compte", "CPT_CODE varchar(13) NULL; UN_CODE varchar(5) NULL"},
    {"USUFRUITIER", "USU_CODE int(11) NULL; USU_CODE_NUPRO int(11) 0; ASS_CODE int(11) 0; USU_TITRE varchar(5) ''; USU_NOM varchar(30) ''; USU_PRENOM varchar(20) ''; USU_SIRET varchar(14) ''; USU_COMN_CODE varchar(5) ''; USU_COMN varchar(26) ''; USU_PAYSN varchar(3) ''; USU_NUM_DEB int(11) 0; USU_ADRESSE_DEB varchar(26) ''; USU_CPLT_DEB varchar(32) ''; USU_CP_DEB varchar(5) ''; USU_VILLE_DEB varchar(26) ''; USU_PAYS_DEB varchar(3) ''; USU_NUM_FIN int(11) 0; USU_ADRESSE_FIN varchar(26) ''; USU_CPLT_FIN varchar(32) ''; USU_CP_FIN varchar(5) ''; USU_VILLE_FIN varchar(26) ''; USU_PAYS_FIN varchar(3) ''; USU_NBPART double 0; USU_DATN datetime NULL; USU_MORALE tinyint(1) 0; USU_NOMJF varchar(30) ''; USU_DEPN varchar(2) ''"},
    {"WUSER_DROIT", "WUSERDRT_ID int(10)_unsigned NULL; WUSER_ID int(10)_unsigned NULL; WUSERDRT_CODE varchar(20) NULL; WUSERDRT_I_TYPE int(11) 1"},
    {"KWE_BANQUE_LIGNE", "KWE_LI_LIBCPLT varchar(250) ''; KWE_LI_CPER_CODE int(11) 0; KWE_LI_OPE varchar(2) ''; KWE_LI_REGL varchar(1) 'R'; KWE_LI_NOTE varchar(250) ''; LE_CODE int(11) 0"},
    {"KWE_BANQUE_PARAM", "KWE_CODE_OPE varchar(2) ''; KWE_PARAM_REG_CODE int(11) 0; KWE_PARAM_REG_PARAM varchar(255) ''; KWE_PARAM_JNL varchar(4) ''"},
    {"ANALYTIQUE", "ANA_QTE double 0"},
    {"ASSOCIE", "ASS_NUM_CPT varchar(12) ''; ASS_NUM_CPT_ICC varchar(12) ''; ASS_PFL_ICC tinyint(1) 0; ASS_RETENU_AUTRE int(11) 0; ASS_RETTX_AUTRE double 0; ASS_NUMV_FIN int(11) 0; ASS_NATV_FIN varchar(26) ''; ASS_CPLT_FIN varchar(32) ''; ASS_CP_FIN varchar(5) ''; ASS_BUR_FIN varchar(26) ''; ASS_PAYS_FIN varchar(3) ''; ASS_INFO_RSI int(11) 0"},
    {"AUTRE_COMPTE_HT", "ACH_ID int(11) NULL"},
    {"AVANCEMENT", "AVA_TOTALISATION tinyint(1) 0; AVA_CPT_NON_MOUV tinyint(1) 0; AVA_MASQUER_ORI tinyint(1) 0; AVA_CPT_SUSPENS tinyint(1) 0; AVA_CPT_NON_MOUV_N tinyint(1) 1; AVA_CPT_NON_MOUV_NM1 tinyint(1) 1; AVA_CPT_NON_MOUV_NM2 tinyint(1) 1; AVA_COLLECTIF varchar(20) ''; AVA_COMPARER_FIN_EX tinyint(1) 0; AVA_EVIT_CYC_NON_MOUV tinyint(1) 0"},
    {"BALANCE", "BAL_REV_NP1 varchar(1) 'N'; COL_CODE_REV_NP1 varchar(10) ''; COL_CODE_SUP_NP1 varchar(10) ''"},
    {"BANQUE", "BQE_RUM varchar(35) ''; BQE_DATE_RUM datetime NULL; BQE_DATE_FRST datetime NULL"},
    {"BORDEREAU", "BOR_SELECT tinyint(1) 0"},
    {"CERFA_TVA", "CT_GROUPE tinyint(1) 0; CT_DOS_REG varchar(3) ''"},
    {"COMPTE", "CPT_POSTE_LIB varchar(50) ''; CPT_POSTE_NOTE longtext NULL; CPT_PEC_CODE varchar(10) ''; CPT_ASSIMILE varchar(12) ''; CPT_PT_SUSPENS tinyint(1) 0; CPT_PT_REGLE tinyint(1) 0; CPT_MON varchar(1) ''; CPT_SEUIL_REL double 0; CPT_NOTA_NP1 longtext NULL; CPT_CALCUL_NP1 longtext NULL; CPT_PT_SUSPENS_NP1 tinyint(1) 0; CPT_PT_REGLE_NP1 tinyint(1) 0; CPT_NOTE_IMPGL tinyint(1) 0; CPT_PERM tinyint(1) 0; CPT_PERM_NP1 tinyint(1) 0; CPT_NOTE_LET tinyint(1) 0; CPT_ANA varchar(1) 'N'"},
    {"DESTINATAIRE_NOTE", "DN_NP1 longtext NULL"},
    {"DIVIDENDE", "DIV_PRVT_SOCIAUX double 15.5; DIV_COMMENTAIRE longtext NULL; DIV_2561 datetime NULL; DIV_PAIEMENT_ICC datetime NULL; DIV_ASSIETTE_IS double 0; DIV_NONCOMPRIS_IS double 0; DIV_IS_DU double 0; DIV_COMPRIS_IS double 0"},
    {"DUS_TVA", "DUT_DATE_TAUX datetime NULL"},
    {"ECRITURE", "ECR_COL_VAL varchar(10) ''; ECR_DATE_SAI date NULL; ECR_COL_SAI varchar(10) ''; ECR_NUM_FEC int(11) 0; ECR_URL varchar(255) ''; ECR_NOTE longtext NULL; ECR_STATUT int(11) 0; ECR_VERIF_PANIERE varchar(1) ''; ECR_ENCOURS varchar(10) ''; ECR_DATE_VALEUR_SELVO datetime '0000-00-00 00:00:00'"},
    {"ENC_TVA", "ENC_DATE_TAUX datetime NULL"},
    {"EXTRA_COMPTABLE", "EC_ID int(11) NULL"},
    {"HISTO_ANALYTIQUE", "HANA_QTE double 0"},
    {"HISTO_ECRITURE", "HE_DATE_VAL date NULL; HE_COL_VAL varchar(10) ''; HE_DATE_SAI date NULL; HE_COL_SAI varchar(10) ''; HE_URL varchar(255) ''; HE_NOTE longtext NULL; HE_EXT tinyint(1) 0; HE_NUM_FEC int(11) 0; HE_STATUT int(11) 0; HE_VERIF_PANIERE varchar(1) ''"},
    {"HISTO_LIGNE_ECRITURE", "UN_CODE varchar(5) ''; HLE_TAUX double 1; HLE_URL varchar(255) ''; HLE_NOTE longtext NULL; HLE_REGL varchar(1) ''; HLE_DATE_TVA datetime NULL"},
    {"INFOS_FENETRE", "IF_INFO_SUPP longtext NULL"},
    {"JOURNAL", "JNL_EXT tinyint(1) 0; JNL_MASQ_PIECE varchar(128) ''; JNL_MSQ_DATE varchar(20) ''; JNL_RUPT_JOUR tinyint(1) 1"},
    {"LETTRE", "LET_TXT_MAIL longtext NULL"},
    {"LIGNE_BORDEREAU", "LB_LE_CODE longtext NULL"},
    {"LIGNE_ECRITURE", "LE_VAL_ECR int(11) 0; UN_CODE varchar(5) NULL; LE_URL varchar(255) ''; LE_NOTE longtext NULL; LE_TAUX double 1"},
    {"LIGNE_TVA_ENCAISSEMENT", "LTE_DATE_TAUX datetime NULL"},
    {"LISTE_SOCIETE_MEMBRE", "LSM_CA_2058RG double 0; TMP_LSM_SOC_INTER_2029B tinyint(1) 0; TMP_LSM_SOC_INTER_2029BBIS tinyint(1) 0; LSM_CESSEE_MEMBRE_NP1 tinyint(1) 0; LSM_PREM_EX_NP1 tinyint(1) 0; LSM_TX_DET_DIR_2029BBIS double 0; LSM_TX_DET_IND_2029BBIS double 0; LSM_DATE_SORTIE_2058IFA datetime NULL; LSM_COL1_2902 double 0; LSM_COL2_2902 double 0; LSM_COL3_2902 double 0; LSM_COL4_2902 double 0; LSM_COL5_2902 double 0; LSM_CREDIT_IMPOT_COMPET_EMPLOI double 0; LSM_2029B_INFOS_SOC int(11) 0; LSM_2029BBIS_INFOS_SOC int(11) 0; LSM_IMP_ETR_2029BBIS double 0; LSM_RAZ_2257 tinyint(1) 0; LSM_RAZ_2258 tinyint(1) 0"},
    {"PARAMETRE", "PAR_REL_ADR tinyint(1) 0; PAR_CHOIX_SAISIE int(11) NULL; PAR_REGROUP_WEB tinyint(1) 0; PAR_GESTION_MULTI_HT tinyint(1) 1; PAR_JNX_BLOQ longtext NULL; PAR_ASSOCIE_OXA tinyint(1) 0; PAR_SEUIL_LET double 0; PAR_FP_TEXTE longtext NULL; PAR_MULTI_DEVISE tinyint(1) 0; PAR_AFF_TAB_BORD varchar(1) 'C'; PAR_ACT_FAMILLE_OGA varchar(6) ''; PAR_ACT_LIBRE_OGA varchar(70) ''; PAR_ORI_AFF longtext NULL; PAR_MULTI_DEVISE_DIV tinyint(1) 0; PAR_GROUPE_TVA tinyint(1) 0; PAR_DOS_PAIE varchar(10) ''; PAR_CABDOS varchar(41) ''; PAR_ANA_LIB_N1 varchar(20) 'Niveau 1'; PAR_ANA_LIB_N2 varchar(20) 'Niveau 2'; PAR_ANA_LIB_N3 varchar(20) 'Niveau 3'; PAR_CLT_LIB varchar(100) ''; PAR_MASQUE_RUM varchar(255) ''; PAR_TAILLE_PIED int(11) 0; PAR_RAN_DUP_NOTES tinyint(1) 0; PAR_ENVOI_EMAIL_CLI tinyint(1) 0; PAR_MAIL_KWE_BANQUE tinyint(1) 1; PAR_DA_FM_SDPBG tinyint(1) 0; PAR_DA_FM_DCF tinyint(1) 0; PAR_DA_FM_CG tinyint(1) 0; PAR_DA_FM_ARCH tinyint(1) 0; PAR_DA_NC_NC tinyint(1) 0; PAR_TRF_JNL longtext NULL; PAR_INIT_ECR_SIMU tinyint(1) 0; PAR_FOUR_LIB varchar(100) ''; PAR_PASEXPRIM_EURO tinyint(1) 0; PAR_KWE_BANQUE_LET tinyint(1) 0; PAR_URL_PIECE tinyint(1) 0; PAR_DESACTIVE_OCR tinyint(1) 0; PAR_CPT_VALIDATION varchar(13) ''; PAR_AFF_DATE_EDITION varchar(1) 'C'; PAR_HISTO_WEB int(11) -1; PAR_SITU_TVA varchar(1) ''; PAR_COEF_DEDUC double 0; PAR_IMPORT_TUL varchar(17) ''; PAR_MODE_PUBLICATION_SELVO int(11) 0; PAR_DATE_VALEUR_SELVO datetime '0000-00-00 00:00:00'; PAR_RAN_SUPP_LIEN_DA tinyint(1) 0"},
    {"REGUL_TVA", "RGT_DATE_TAUX datetime NULL"},
    {"RELEVE_BQ", "DAA_ID int(11) -1; DOC_INCLUS_DA tinyint(1) 0"},
    {"SAISIE_HT", "SH_DATE_TAUX datetime NULL; SH_TAUX double 0; SH_REF_REPART varchar(4) ''"},
    {"TIERS", "TIER_PROFESSION varchar(48) ''; TIER_ZONE_OCR varchar(50) ''; TIER_TITRE varchar(30) ''"},
    {"TVA", "TVA_ID int(11) NULL; TVA_COL_OGBIC03 varchar(32) ''"},
    {"UNITE_COMPTE", "UN_ID int(11) NULL"},};

// The later steps (and the widenings of the baseline step), with the step that makes each change.
struct TColonneEtapeDossierWebTest {
    // The row counts for a structure as soon as the requested step is equal to or above this
    // number.
    int Etape;
    const char* Table;
    // Same three-part text as the baseline columns, but a single column per row, with no
    // semicolon.
    const char* Colonne;   // "NAME type default"
};
// Keep the rows in ascending step order: a later row for the same column replaces the earlier one.
// PAR_LET_PARTIEL is "tinyint(1)|1" for a copy at 308 and "varchar(1)|'C'" from 316 on. Rows
// numbered 295 are applied after the baseline table, and those above can also replace its columns:
// DCPT_LIB goes from varchar(40) to varchar(200) at 299.
const TColonneEtapeDossierWebTest KColonnesEtapesDossierWebTest[] = {
    {295, "COMPTE", "CPT_REGROUP_EC varchar(20) NULL"},
    {295, "HISTO_LIGNE_ECRITURE", "HLE_LIB varchar(50) NULL"},
    {295, "LIGNE_ECRITURE", "LE_LIB varchar(50) NULL"},
    {295, "PARAMETRE", "PAR_BRIVOLA tinyint(1) 0"},
    {297, "PARAMETRE", "PAR_DATE_BLOC_ENT datetime '0000-00-00 00:00:00'"},
    {297, "PARAMETRE", "PAR_ADHER_SCONS tinyint(1) 0"},
    {297, "PARAMETRE", "PAR_SAISIE varchar(1) 'C'"},
    {298, "ECRITURE", "ECR_VERIF varchar(1) ''"},
    {298, "HISTO_ECRITURE", "HE_VERIF varchar(1) ''"},
    {299, "DOCUMENT_COMPTE", "DCPT_LIB varchar(200) NULL"},
    {300, "KWE_BANQUE_INFO", "KWE_LI_OPE varchar(2) ''"},
    {304, "LIGNE_ECRITURE", "LE_LET varchar(5) NULL"},
    {304, "HISTO_LIGNE_ECRITURE", "HLE_LET varchar(5) NULL"},
    {304, "COMPTE", "CPT_DER_LET varchar(5) NULL"},
    {305, "COMPTE", "CPT_LET_NON_RAN tinyint(1) 0"},
    {306, "LISTE_SOCIETE_MEMBRE", "LSM_NON_INTEGRE_FISC tinyint(1) 0"},
    {307, "COMPTE", "CPT_LIB varchar(50) NULL"},
    {308, "PARAMETRE", "PAR_LET_PARTIEL tinyint(1) 1"},
    {308, "LIGNE_ECRITURE", "LE_LET_PARTIEL tinyint(1) 0"},
    {308, "HISTO_LIGNE_ECRITURE", "HLE_LET_PARTIEL tinyint(1) 0"},
    {309, "KWE_BANQUE_INFO", "KWE_LI_GED varchar(32) ''"},
    {309, "KWE_BANQUE_VENTILE", "KWE_LI_GED varchar(32) ''"},
    {310, "KWE_BANQUE_RELEVE", "BQR_CODE int(11) NULL"},
    {310, "KWE_BANQUE_RELEVE", "KWE_CODE int(11) 0"},
    {310, "KWE_BANQUE_RELEVE", "BQR_ETAB varchar(5) NULL"},
    {310, "KWE_BANQUE_RELEVE", "BQR_GUICHET varchar(5) NULL"},
    {310, "KWE_BANQUE_RELEVE", "BQR_CPT varchar(11) NULL"},
    {310, "KWE_BANQUE_RELEVE", "BQR_RIB varchar(2) NULL"},
    {310, "KWE_BANQUE_RELEVE", "BQR_IBAN varchar(50) NULL"},
    {310, "KWE_BANQUE_RELEVE", "BQR_SWIFT varchar(16) NULL"},
    {310, "KWE_BANQUE_RELEVE", "BQR_LIB varchar(50) NULL"},
    {312, "CERFA_TVA", "CT_CUM_F_HT double 0"},
    {312, "CERFA_TVA", "CT_CUM_F_TVA double 0"},
    {312, "CERFA_TVA", "CT_DEJA_DECL_HT_DEC double 0"},
    {312, "CERFA_TVA", "CT_DEJA_DECL_TVA_DEC double 0"},
    {312, "CERFA_TVA", "CT_CUM_F_HT_DEC double 0"},
    {312, "CERFA_TVA", "CT_CUM_F_TVA_DEC double 0"},
    {312, "CERFA_TVA", "CT_CUM_F_HT_DEC_SAISIE double 0"},
    {312, "CERFA_TVA", "CT_CUM_F_TVA_DEC_SAISIE double 0"},
    {312, "CERFA_TVA", "CT_SAISIE_DEC varchar(1) 'N'"},
    {313, "UNITE_COMPTE", "UC_NUM_QTE int(11) 1"},
    {313, "LIGNE_ECRITURE", "LE_QTE2 double 0"},
    {313, "LIGNE_ECRITURE", "UN_CODE2 varchar(5) ''"},
    {313, "HISTO_LIGNE_ECRITURE", "HLE_QTE2 double 0"},
    {313, "HISTO_LIGNE_ECRITURE", "UN_CODE2 varchar(5) ''"},
    {313, "ANALYTIQUE", "ANA_QTE2 double 0"},
    {313, "HISTO_ANALYTIQUE", "HANA_QTE2 double 0"},
    {314, "LIGNE_ECRITURE", "LE_CODE_TEMP double 0"},
    {314, "ECRITURE", "ECR_CODE_TEMP double 0"},
    {315, "LIGNE_ECRITURE", "LE_DATE_LET datetime '0000-00-00 00:00:00'"},
    {315, "HISTO_LIGNE_ECRITURE", "HLE_DATE_LET datetime '0000-00-00 00:00:00'"},
    {316, "PARAMETRE", "PAR_LET_PARTIEL varchar(1) 'C'"},
    {317, "ECRITURE", "ECR_THREADID double 0"},
    {319, "LIGNE_ECRITURE", "LE_FACTURE varchar(20) ''"},
    {319, "HISTO_LIGNE_ECRITURE", "HLE_FACTURE varchar(20) ''"},
};

// The indexes each table of the copy ends with.
const TTableAttendueDossierWebTest KIndexDossierWebTest[] = {
    {"KWE_BANQUE_INFO", "PRIMARY"},
    {"KWE_BANQUE_VENTILE", "PRIMARY"},
    {"ARCHIVAGE_ANALYTIQUE", "PRIMARY MOIS_ANNEE_123_CPT"},
    {"AUTRE_COMPTE_HT", "PRIMARY CPT_CODE CptFreqCptKeyDesc CptOrdreCptKey ACH_ID_UNIQUE"},
    {"CLT_MT_FORCE_ECHEANCE", "PRIMARY MFE_CPT"},
    {"commentaire_rapp", "PRIMARY"},
    {"COMPTE_RECIPROQUE", "PRIMARY CptPara Compte Comparaison"},
    {"CORRESP_MODELES_CYCLES", "PRIMARY"},
    {"DETAIL_CR_POINTAGE", "PRIMARY ECR_PARA ECR"},
    {"DOCUMENT_COMPTE", "PRIMARY LibKey"},
    {"DOCUMENT_CYCLE", "PRIMARY"},
    {"FONCTION", "PRIMARY"},
    {"INTERFACE", "PRIMARY INT_CODE IE_CODE IB_CODE"},
    {"INTERFACE_BALANCE", "PRIMARY PI_CODE"},
    {"libelle_abrege", "PRIMARY"},
    {"LIGNE_DIVIDENDE", "PRIMARY"},
    {"LOCAUX", "PRIMARY"},
    {"note_controle_bal", "PRIMARY"},
    {"NOTES_CYCLE", "PRIMARY"},
    {"PARAM_EDITION_DA", "PRIMARY CYC_CODE_PED_NOM"},
    {"PARAM_FEUILLE_SAISIE", "PRIMARY PfsOrdreKey CptCodeKey"},
    {"param_import", "PRIMARY"},
    {"RECO_TIERS", "PRIMARY"},
    {"REGROUPEMENT", "PRIMARY"},
    {"ROF", "PRIMARY"},
    {"SECTION_ANA_REV", "PRIMARY N1_N2_N3"},
    {"SEMAPHORE", "PRIMARY"},
    {"unite", "PRIMARY"},
    {"unite_compte", "PRIMARY CPT_CODE UN_CODE UN_ID_UNIQUE"},
    {"USUFRUITIER", "PRIMARY"},
    {"WUSER_DROIT", "PRIMARY CLEUNIQUE"},
    {"EXTRA_COMPTABLE", "EC_ID_UNIQUE"},
    {"TVA", "TVA_ID_UNIQUE"},
    {"ECRITURE", "ECR_GED ECR_CODE_MDB"},
    {"LIGNE_ECRITURE", "LE_CODE_MDB"},
    {"KWE_BANQUE_RELEVE", "PRIMARY"},
};

// The tables a copy has before its first step, with the columns the steps read (a table the steps
// only add to gets a column of the test's own).
const char* const KCopieInitialeDossierWebTest[] = {
    "CREATE TABLE VERSION (VER_NUM INT)",
    "CREATE TABLE PARAMETRE (CODE_TEST INT)",
    "CREATE TABLE ECRITURE (ECR_CODE INT, ECR_CODE_MDB INT, ECR_BRIVOLA DATETIME, ECR_GED VARCHAR(32))",
    "CREATE TABLE HISTO_ECRITURE (CODE_TEST INT)",
    "CREATE TABLE LIGNE_ECRITURE (LE_CODE INT, LE_CODE_MDB INT, LE_VAL INT, LE_LIB VARCHAR(40), LE_LET VARCHAR(3), "
    "LE_REGL VARCHAR(1))",
    "CREATE TABLE HISTO_LIGNE_ECRITURE (HLE_CODE INT, HLE_LIB VARCHAR(40), HLE_LET VARCHAR(3))",
    "CREATE TABLE COMPTE (CPT_CODE VARCHAR(13), CPT_LIB VARCHAR(30), CPT_DER_LET VARCHAR(3), CPT_REGROUP_EC VARCHAR(13))",
    "CREATE TABLE BANQUE (BQE_CODE INT, BQE_LIB VARCHAR(50), BQE_DOM VARCHAR(50), BQE_ETAB VARCHAR(5), BQE_GUICHET "
    "VARCHAR(5), BQE_CPT VARCHAR(11), BQE_REGL VARCHAR(1), TIER_CODE INT, BQE_NUM_VOIE VARCHAR(10), BQE_NAT_VOIE "
    "VARCHAR(26), BQE_HAMEAU VARCHAR(32), BQE_CPLT VARCHAR(32), BQE_POSTAL VARCHAR(5), BQE_BUREAU VARCHAR(26), BQE_IBAN "
    "VARCHAR(34), BQE_SWIFT VARCHAR(11))",
    "CREATE TABLE KWE_BANQUE_LIGNE (CODE_TEST INT)",
    "CREATE TABLE ECHEANCE (ECH_REGL VARCHAR(1))",
    "CREATE TABLE TIERS (TIER_REGL VARCHAR(1))",
    "CREATE TABLE KWE_BANQUE_PARAM (CODE_TEST INT)",
    "CREATE TABLE ANALYTIQUE (CODE_TEST INT)",
    "CREATE TABLE ASSOCIE (CODE_TEST INT)",
    "CREATE TABLE AVANCEMENT (CODE_TEST INT)",
    "CREATE TABLE BALANCE (CODE_TEST INT)",
    "CREATE TABLE BORDEREAU (CODE_TEST INT)",
    "CREATE TABLE CERFA_TVA (CODE_TEST INT)",
    "CREATE TABLE DESTINATAIRE_NOTE (CODE_TEST INT)",
    "CREATE TABLE DIVIDENDE (CODE_TEST INT)",
    "CREATE TABLE DUS_TVA (CODE_TEST INT)",
    "CREATE TABLE ENC_TVA (CODE_TEST INT)",
    "CREATE TABLE EXTRA_COMPTABLE (CODE_TEST INT)",
    "CREATE TABLE HISTO_ANALYTIQUE (CODE_TEST INT)",
    "CREATE TABLE INFOS_FENETRE (CODE_TEST INT)",
    "CREATE TABLE JOURNAL (CODE_TEST INT)",
    "CREATE TABLE LETTRE (CODE_TEST INT)",
    "CREATE TABLE LIGNE_BORDEREAU (CODE_TEST INT)",
    "CREATE TABLE LIGNE_TVA_ENCAISSEMENT (CODE_TEST INT)",
    "CREATE TABLE LISTE_SOCIETE_MEMBRE (CODE_TEST INT)",
    "CREATE TABLE REGUL_TVA (CODE_TEST INT)",
    "CREATE TABLE RELEVE_BQ (CODE_TEST INT)",
    "CREATE TABLE SAISIE_HT (CODE_TEST INT)",
    "CREATE TABLE TVA (CODE_TEST INT)",
};

// The rows of the copy, and the local rows the copy receives. The bank label holds a single
// quote, a double quote and a trailing backslash.
const char* const KLignesCopieDossierWebTest[] = {
    "INSERT INTO PARAMETRE (CODE_TEST) VALUES (1)",
    "INSERT INTO ECRITURE (ECR_CODE, ECR_CODE_MDB) VALUES (101, 1), (102, 2), (103, 3)",
    "INSERT INTO LIGNE_ECRITURE (LE_CODE, LE_CODE_MDB, LE_VAL) VALUES (10, 10, 7), (11, 11, NULL), (12, 12, 9)",
    "INSERT INTO HISTO_LIGNE_ECRITURE (HLE_CODE) VALUES (20)",
    "INSERT INTO BANQUE (BQE_CODE, BQE_LIB) VALUES (9, 'ancienne')",
};
// In a MySQL string literal a backslash escapes the next character by default, so the one at the
// end would swallow the closing quote if it were sent unescaped. The value therefore exercises the
// quoting of the copied bank rows.
const QString KLibelleBanqueDossierWebTest = QStringLiteral("L'ami \"Jo\" \\");

// Describes the local accounting base the copy is filled from: the tables with their columns, then
// the rows. HISTO_LIGNE_ECRITURE must stay last in both lists, with a single row, because the test
// of the failed copy removes it with one pop_back on each.
kwebases::TDescriptionBase DescriptionLocaleDossierWebTest()
{
    using kwebases::TLigneBase;
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA");
    // Each entry gives the table name, what it is used for, its key column and its columns as
    // NAME:type. The sets are cut down to what these tests copy: ECRITURE needs only its code and
    // its web date.
    d.Tables = {
        {QStringLiteral("BANQUE"), QStringLiteral("the copy of the banks"), QStringLiteral("BQE_CODE"),
         QStringLiteral("BQE_CODE:L BQE_LIB:T50 BQE_DOM:T50 BQE_ETAB:T5 BQE_GUICHET:T5 BQE_CPT:T11 BQE_REGL:T1 TIER_CODE:L "
                        "BQE_NUM_VOIE:T10 BQE_NAT_VOIE:T26 BQE_HAMEAU:T32 BQE_CPLT:T32 BQE_POSTAL:T5 BQE_BUREAU:T26 "
                        "BQE_IBAN:T34 BQE_SWIFT:T11 BQE_RUM:T35 BQE_DATE_RUM:D BQE_DATE_FRST:D")},
        {QStringLiteral("ECRITURE"), QStringLiteral("the copy of the web-entry dates"), QStringLiteral("ECR_CODE"),
         QStringLiteral("ECR_CODE:L ECR_BRIVOLA:D")},
        {QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the copy of the invoice references"), QStringLiteral("LE_CODE"),
         QStringLiteral("LE_CODE:L LE_FACTURE:T20")},
        {QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("the copy of the invoice references"),
         QStringLiteral("HLE_CODE"), QStringLiteral("HLE_CODE:L HLE_FACTURE:T20")},
    };
    d.Lignes = {
        {QStringLiteral("BANQUE"),
         {{QStringLiteral("BQE_CODE"), 1}, {QStringLiteral("BQE_LIB"), KLibelleBanqueDossierWebTest},
          {QStringLiteral("BQE_DOM"), QStringLiteral("Crédit \\n Agricole")}, {QStringLiteral("BQE_REGL"), QStringLiteral("B")},
          {QStringLiteral("TIER_CODE"), 44}, {QStringLiteral("BQE_IBAN"), QStringLiteral("FR76")},
          {QStringLiteral("BQE_RUM"), QStringLiteral("RUM-1")}, {QStringLiteral("BQE_DATE_RUM"), QDate(2024, 3, 15)}}},
        {QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 1}, {QStringLiteral("ECR_BRIVOLA"), QDate(2024, 1, 5)}}},
        {QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 2}}},
        {QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 3}, {QStringLiteral("ECR_BRIVOLA"), QDate(2023, 12, 31)}}},
        {QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), 10}, {QStringLiteral("LE_FACTURE"), QStringLiteral("F-1")}}},
        {QStringLiteral("LIGNE_ECRITURE"), {{QStringLiteral("LE_CODE"), 11}, {QStringLiteral("LE_FACTURE"), QString()}}},
        {QStringLiteral("LIGNE_ECRITURE"),
         {{QStringLiteral("LE_CODE"), 12}, {QStringLiteral("LE_FACTURE"), QStringLiteral("O'Neil \"x\" \\")}}},
        {QStringLiteral("HISTO_LIGNE_ECRITURE"),
         {{QStringLiteral("HLE_CODE"), 20}, {QStringLiteral("HLE_FACTURE"), QStringLiteral("H\"2")}}},
    };
    return d;
}

// "NAME type default" -> its parts.
struct TColonneDossierWebTest {
    // Nom is in upper case, Type has its blanks restored, and Defaut keeps its SQL spelling,
    // quotes included: an empty text default is the two characters '' and an absent one is the
    // word NULL. That makes it usable both in a DEFAULT clause and in a comparison with the
    // information schema.
    QString Nom, Type, Defaut;
};
// Cuts at the first two blanks only. "WUSERDRT_ID int(10)_unsigned NULL" has blanks at 11 and 28,
// which gives the name, then 16 characters of type that become "int(10) unsigned", then NULL. Both
// blanks must be there, as no malformed text is detected.
TColonneDossierWebTest ColonneDossierWebTest(const QString& Texte)
{
    // Splitting a list on semicolons leaves a blank in front of every column but the first;
    // without the trim that blank would be found at position 0 and the name would come out empty.
    const QString t = Texte.trimmed();
    const int a = int(t.indexOf(QLatin1Char(' ')));
    const int b = int(t.indexOf(QLatin1Char(' '), a + 1));
    // The default is everything after the second blank, so it may hold blanks itself, as in
    // 'Niveau 1' or '0000-00-00 00:00:00'. The underscore is replaced in the type alone, since
    // names are full of them.
    return {t.left(a).toUpper(), t.mid(a + 1, b - a - 1).replace(QLatin1Char('_'), QLatin1Char(' ')), t.mid(b + 1)};
}

// The structure a copy has once every step up to Etape has run: table -> column -> "type|default".
QMap<QString, QMap<QString, QString>> StructureAttendueDossierWebTest(int Etape)
{
    // Starts empty and stays so for a step below 295, as no row of either table applies before the
    // baseline.
    QMap<QString, QMap<QString, QString>> r;
    if (Etape >= 295)
        for (const auto& t : KStructure295DossierWebTest)
            for (const QString& c : QString::fromUtf8(t.Colonnes).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const TColonneDossierWebTest col = ColonneDossierWebTest(c);
                // The upper-case key merges rows that describe one table: AUTRE_COMPTE_HT appears
                // once for its creation and once for ACH_ID, and UN_ID joins the two columns of
                // unite_compte. Were the case kept, the copy would be compared against two half
                // tables.
                r[QString::fromUtf8(t.Table).toUpper()][col.Nom] = col.Type + QLatin1Char('|') + col.Defaut;
            }
    // Runs after the baseline loop so that widenings overwrite the baseline value by plain
    // assignment. At step 302 the rows from 304 on are skipped, hence LE_LET is absent from the
    // result and keeps the VARCHAR(3) of the initial copy.
    for (const auto& e : KColonnesEtapesDossierWebTest)
        if (e.Etape <= Etape) {
            const TColonneDossierWebTest col = ColonneDossierWebTest(QString::fromUtf8(e.Colonne));
            r[QString::fromUtf8(e.Table).toUpper()][col.Nom] = col.Type + QLatin1Char('|') + col.Defaut;
        }
    return r;
}

// A web copy: a latin1 schema of its own on the test server, with a connection of the data layer
// bound to it, and the local base on the Jet stand-in under DB_D_COMPTA. Every statement the
// catch-up sends is recorded.
class TCopieDossierWebTest {
public:
    // Leaves a schema holding the initial tables, with no rows and no version. A failure is only
    // recorded in Ok, since a constructor cannot stop the test; callers must assert Ok before
    // going further.
    TCopieDossierWebTest(const kwetest::TServeurMariaDB& Serveur, const QString& Suffixe) : FServeur(Serveur)
    {
        EnregistrerMoteurMySQL();
        EnregistrerMoteurJet();
        // The process id keeps two test runs on the same server apart, and the suffix separates
        // the tests of one run. Process 1234 with the suffix "vide" gives dw46_1234_vide.
        FSchema = QStringLiteral("dw46_%1_%2").arg(QCoreApplication::applicationPid()).arg(Suffixe);
        FBrute = mysql_init(nullptr);
        // Has to be set before connecting to take effect on the session. The statements and the
        // rows read travel as UTF-8 while the schema is latin1, and the server converts between
        // the two, which lets accented labels be compared as they are.
        mysql_options(FBrute, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        // No schema is named in the connection because it does not exist yet; it is selected once
        // created.
        Ok = mysql_real_connect(FBrute, Serveur.Hote.toUtf8().constData(), Serveur.Utilisateur.toUtf8().constData(),
                                Serveur.MotDePasse.toUtf8().constData(), nullptr, unsigned(Serveur.Port), nullptr, 0) != nullptr;
        // The chain stops at the first failure, so nothing is sent on a connection that did not
        // open. The DROP clears a schema left under the same name, and selecting the new one is
        // what lets later statements use bare table names and DATABASE().
        Ok = Ok && Executer(QStringLiteral("DROP DATABASE IF EXISTS ") + FSchema)
             && Executer(QStringLiteral("CREATE DATABASE %1 CHARACTER SET latin1").arg(FSchema))
             && mysql_select_db(FBrute, FSchema.toUtf8().constData()) == 0;
        for (const char* s : KCopieInitialeDossierWebTest)
            Ok = Ok && Executer(QString::fromUtf8(s));
        // Installed before any catch-up runs. Each line is the channel, a colon and the statement,
        // for example "A:UPDATE VERSION SET VER_NUM = 304"; the tests rely on this form to tell
        // the channels A, B and L apart. Statements sent through Executer do not pass here, so
        // setup and checks leave no trace in it.
        DefinirJournalBaseMySQLDossier([this](const QString& Canal, const QString& Requete) {
            Journal << Canal + QLatin1Char(':') + Requete;
        });
    }
    // The data layer's connection is closed before its schema is dropped, and the opened local
    // base is released before the object that opened it. The raw connection goes last because the
    // DROP is sent through it.
    ~TCopieDossierWebTest()
    {
        FWeb.reset();
        FLocale.reset();
        FConstruite.reset();
        if (Ok)
            Executer(QStringLiteral("DROP DATABASE IF EXISTS ") + FSchema);
        mysql_close(FBrute);
    }

    // Reports a failed statement as a test failure with its text and the server's message, then
    // returns false without stopping. Callers that ignore the result, such as Niveau, therefore
    // still fail the test. A statement that returns rows must go through Lire: the client library
    // refuses a new query while a result is waiting to be fetched.
    bool Executer(const QString& Sql)
    {
        if (mysql_query(FBrute, Sql.toUtf8().constData()) == 0)
            return true;
        ADD_FAILURE() << Sql.toStdString() << ": " << mysql_error(FBrute);
        return false;
    }
    // Returns one string per row with the fields joined by a bar, so (10, 7) reads "10|7". A
    // database NULL becomes the word NULL and cannot be told from a text of that value, while an
    // empty text gives an empty field. A failed query returns an empty list, after Executer has
    // recorded the failure.
    QStringList Lire(const QString& Sql)
    {
        QStringList lignes;
        if (!Executer(Sql))
            return {};
        // Brings the whole result to the client, which frees the connection for the next
        // statement. It would give a null pointer for a statement without a result set, so only
        // queries that return rows belong here.
        MYSQL_RES* r = mysql_store_result(FBrute);
        const unsigned n = mysql_num_fields(r);
        while (MYSQL_ROW l = mysql_fetch_row(r)) {
            QStringList v;
            // A null field pointer is how the client library represents SQL NULL; it has to be
            // tested before the conversion, which would otherwise turn it into an empty string.
            for (unsigned i = 0; i < n; ++i)
                v << (l[i] ? QString::fromUtf8(l[i]) : QStringLiteral("NULL"));
            lignes << v.join(QLatin1Char('|'));
        }
        mysql_free_result(r);
        return lignes;
    }

    // Gives the copy the structure of every step up to Etape (written from the tables above) and
    // its version; Etape 0 leaves VERSION empty.
    void Niveau(int Etape, int Version)
    {
        // The server may give names in lower case whatever the CREATE statement wrote, so both
        // sides are compared in upper case. A missed match would send a CREATE for a table that is
        // already there.
        QSet<QString> tables;
        for (const QString& t : Lire(QStringLiteral("SHOW TABLES")))
            tables.insert(t.toUpper());
        const auto structure = StructureAttendueDossierWebTest(Etape);
        for (auto t = structure.begin(); t != structure.end(); ++t) {
            // Remains empty for a table that does not exist yet, in which case the whole table is
            // created below and this set is not consulted.
            QSet<QString> colonnes;
            if (tables.contains(t.key()))
                for (const QString& c : Lire(QStringLiteral("SHOW COLUMNS FROM ") + t.key()))
                    colonnes.insert(c.section(QLatin1Char('|'), 0, 0).toUpper());
            QStringList definitions;
            // The stored value is cut at its first bar: "int(11)|NULL" for KWE_CODE gives
            // "KWE_CODE int(11) DEFAULT NULL". Only type and default are written, so the tables
            // made here have no primary key and accept NULL everywhere. The three values are given
            // in one arg call, so a percent sign inside one of them would not be taken for a
            // placeholder.
            for (auto c = t->begin(); c != t->end(); ++c)
                definitions << QStringLiteral("%1 %2 DEFAULT %3").arg(c.key(), c->section(QLatin1Char('|'), 0, 0),
                                                                     c->section(QLatin1Char('|'), 1));
            if (!tables.contains(t.key())) {
                Executer(QStringLiteral("CREATE TABLE %1 (%2)").arg(t.key(), definitions.join(QStringLiteral(", "))));
                continue;
            }
            // The first word of a definition decides: for COMPTE, CPT_REGROUP_EC is already in the
            // initial copy and gets MODIFY, while CPT_POSTE_LIB is missing and gets ADD. The list
            // is then sent as a single ALTER per table, so the table is changed in one go.
            QStringList changements;
            for (const QString& d : definitions)
                changements << (colonnes.contains(d.section(QLatin1Char(' '), 0, 0)) ? QStringLiteral("MODIFY ")
                                                                                      : QStringLiteral("ADD "))
                                   + d;
            Executer(QStringLiteral("ALTER TABLE %1 %2").arg(t.key(), changements.join(QStringLiteral(", "))));
        }
        // Indexes are not part of the column tables, so the ones the steps add are repeated here
        // by step number. Left unnamed, an index takes the name of its first column, which is the
        // name listed in KIndexDossierWebTest.
        if (Etape >= 300)
            Executer(QStringLiteral("ALTER TABLE ECRITURE ADD INDEX (ECR_GED)"));
        // A copy at 302 lacks these two, which leaves them for the catch-up to create; a copy at
        // 318 or 319 already has them.
        if (Etape >= 311) {
            Executer(QStringLiteral("ALTER TABLE ECRITURE ADD INDEX (ECR_CODE_MDB)"));
            Executer(QStringLiteral("ALTER TABLE LIGNE_ECRITURE ADD INDEX (LE_CODE_MDB)"));
        }
        // Independent of the structure on purpose: Niveau(295, 294) gives a complete baseline
        // whose recorded version is one behind, so the baseline step runs again over it. It is a
        // Version of 0 that leaves the table without a row.
        if (Version > 0)
            Executer(QStringLiteral("INSERT INTO VERSION (VER_NUM) VALUES (%1)").arg(Version));
    }
    void Lignes()
    {
        for (const char* s : KLignesCopieDossierWebTest)
            Executer(QString::fromUtf8(s));
    }

    // Binds the local base and the copy, then runs the catch-up.
    void MettreANiveau(const kwebases::TDescriptionBase& Locale = DescriptionLocaleDossierWebTest())
    {
        // Built on the first call and kept for the next ones, so a description passed to a second
        // call on the same object has no effect. Running the catch-up twice on the same local rows
        // is what the repeat checks need.
        if (!FConstruite) {
            FConstruite = std::make_unique<kwebases::TBaseConstruite>(Locale, kwebases::TMoteurBase::Jet, FDossier.path());
            FLocale = FConstruite->Ouvrir(QStringLiteral("DB_D_COMPTA"));
        }
        // The connection is opened once as well; a second call runs the catch-up again on the same
        // open base.
        if (!FWeb) {
            // The structure file of the copy names its tables (the columns the catch-up reads by name).
            kwebases::TDescriptionBase structure;
            structure.Nom = QStringLiteral("D_BRIVOLA");
            QSet<QString> noms;
            // Joins the tables present now with those expected at 319, because the description is
            // written before the catch-up creates tables such as FONCTION or KWE_BANQUE_RELEVE.
            // The set removes the many names found on both sides, once in upper case.
            for (const QString& t : Lire(QStringLiteral("SHOW TABLES")) + StructureAttendueDossierWebTest(319).keys())
                noms.insert(t.toUpper());
            for (const QString& t : noms) {
                QString colonnes = QStringLiteral("CODE_TEST:L");
                if (t == QLatin1String("VERSION"))
                    colonnes = QStringLiteral("VER_NUM:L");
                else if (t == QLatin1String("ECRITURE"))
                    colonnes = QStringLiteral("ECR_CODE:L ECR_BRIVOLA:D");
                else if (t == QLatin1String("FONCTION"))
                    colonnes = QStringLiteral("FONC_CODE:T4");
                structure.Tables.push_back({t, QStringLiteral("the catch-up"), QString(), colonnes});
            }
            // The file must be on disk before the base that refers to it is opened.
            kwetest::WriteFile(QDir(FDossier.path()).filePath(structure.FichierStructure()), kwebases::StructureBase(structure));
            // The order matters: the structure folder and file are named first, the engine is
            // created so that Moteur() has something to configure, the connection parameters are
            // given to it, and Open comes last.
            FWeb = std::make_unique<TKWEDataBase>();
            FWeb->SetDatabaseName(QStringLiteral("DB_D_BRIVOLA_TEST"));
            FWeb->SetRepertoireStructure(FDossier.path());
            FWeb->SetNomFichierStruct(structure.FichierStructure());
            FWeb->CreerMoteur(tmkMySQL);
            TParametresMoteur p;
            p.Host = FServeur.Hote;
            p.Port = FServeur.Port;
            // Points the data layer at the schema made by the constructor, so that what Executer
            // prepared is what the catch-up finds. The two remain separate connections, so Lire
            // does not see changes the catch-up would have left uncommitted.
            p.NomBaseDeDonnees = FSchema;
            p.NomUtilisateur = FServeur.Utilisateur;
            p.MotDePasse = FServeur.MotDePasse;
            FWeb->Moteur()->Configurer(p);
            FWeb->Open();
        }
        // Limits the record to the run that follows. Without it the second run of a test would
        // still show the statements of the first and could not be shown to send nothing more. If
        // the catch-up throws, the statements sent until then stay readable.
        Journal.clear();
        MettreANiveauBaseMySQLDossier(FWeb.get());
    }

    // Keeps the sending order and removes the prefix: "A:UPDATE PARAMETRE" is returned for "A" as
    // "UPDATE PARAMETRE".
    QStringList JournalDe(const QString& Canal) const
    {
        QStringList r;
        for (const QString& l : Journal)
            if (l.startsWith(Canal + QLatin1Char(':')))
                r << l.mid(Canal.size() + 1);
        return r;
    }
    // Looks for a fragment anywhere in a recorded line, channel and data values included, without
    // regard to case. When it is used to prove that something was not sent, pick a fragment that
    // no unrelated statement can contain.
    bool Envoye(const QString& Morceau) const
    {
        for (const QString& l : Journal)
            if (l.contains(Morceau, Qt::CaseInsensitive))
                return true;
        return false;
    }

    // True only if the connection, the schema and the initial tables were all made; it also
    // decides whether the destructor drops the schema.
    bool Ok = false;
    // Lines of the last call to MettreANiveau, in the order they were sent.
    QStringList Journal;

private:
    // Kept by value because the address and the account are needed again when MettreANiveau opens
    // the second connection.
    kwetest::TServeurMariaDB FServeur;
    QString FSchema;
    // Owned here and closed by the destructor.
    MYSQL* FBrute = nullptr;
    // Holds the files of the local base and the structure file of the copy. Declared before the
    // bases that use it, so it is removed after them.
    QTemporaryDir FDossier;
    std::unique_ptr<kwebases::TBaseConstruite> FConstruite;
    // Both stay null until the first MettreANiveau, which leaves a test free to alter the schema
    // beforehand.
    std::unique_ptr<TKWEDataBase> FLocale, FWeb;
};

// Compared word for word with the journal, so the case and the spacing count. The tests show what
// its result decides: with no dated entry in the copy the local dates are sent, and with some
// already there nothing follows.
const QString KCompteDatesDossierWebTest = QStringLiteral("select count(ecr_code) as nb from ecriture where (ecr_brivola > 0)");

// The journal without the first line, the read of the copy's non-transactional tables that every
// opening makes (checked to be there).
QStringList SansLectureDesMoteurs(QStringList Journal)
{
    // The emptiness test comes first, as the line at index 0 is read next. On a mismatch the
    // journal is returned whole, so the comparison in the caller prints what was sent in place of
    // the expected read.
    if (Journal.isEmpty() || !Journal[0].startsWith(QLatin1String("L:SELECT T.TABLE_NAME FROM information_schema.TABLES T "))) {
        ADD_FAILURE() << "no check of the tables' engines first";
        return Journal;
    }
    Journal.removeFirst();
    return Journal;
}

// Niveau is not called, so the copy has its initial tables and an empty VERSION, and the run has
// to go through the baseline and the later steps in one go.
TEST(MAJBaseMySQLDossier, AnEmptyVersionTableGetsEveryStepOnceAndTheWholeStructure)
{
    KWE_EXIGER_MARIADB(serveur);
    TCopieDossierWebTest copie(serveur, QStringLiteral("vide"));
    ASSERT_TRUE(copie.Ok);
    // A column that only some copies have: fixed when present.
    ASSERT_TRUE(copie.Executer(QStringLiteral("ALTER TABLE LIGNE_ECRITURE ADD LE_DATE_TVA DATETIME")));
    copie.Lignes();
    copie.MettreANiveau();

    // A single line is expected: the number must have been inserted once and then updated, not
    // added again at every step.
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("319")});
    // The column was added without a value on the three rows. DISTINCT returning one line shows
    // that the fix reached all of them.
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT DISTINCT LE_DATE_TVA FROM LIGNE_ECRITURE")),
              QStringList{QStringLiteral("0000-00-00 00:00:00")});
    // Every column of every table, with its type and default.
    const auto attendue = StructureAttendueDossierWebTest(319);
    // Walks the expected columns, so a column present only in the copy, such as CODE_TEST or
    // LE_DATE_TVA, is not an error.
    for (auto t = attendue.begin(); t != attendue.end(); ++t) {
        QMap<QString, QString> lue;
        // Three fields per line: "KWE_DEB|double|0" is stored under KWE_DEB as "double|0", the
        // same form as the expected value. A NULL default reads as the word NULL, which is how the
        // tables above write it.
        for (const QString& l : copie.Lire(QStringLiteral("SELECT UPPER(COLUMN_NAME), COLUMN_TYPE, COLUMN_DEFAULT FROM "
                                                          "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                                          "AND UPPER(TABLE_NAME) = '%1'")
                                               .arg(t.key())))
            lue[l.section(QLatin1Char('|'), 0, 0)] = l.section(QLatin1Char('|'), 1);
        // The fallback text makes a missing column fail with "(absent)" and not with an empty
        // value that could pass for a real one.
        for (auto c = t->begin(); c != t->end(); ++c)
            EXPECT_EQ(lue.value(c.key(), QStringLiteral("(absent)")), c.value()) << t.key().toStdString() << "." << c.key().toStdString();
    }
    for (const auto& t : KIndexDossierWebTest) {
        // The statistics view has one row per column of an index, so DISTINCT is needed to count a
        // composite index once.
        QStringList lus = copie.Lire(QStringLiteral("SELECT DISTINCT UPPER(INDEX_NAME) FROM information_schema.STATISTICS "
                                                    "WHERE TABLE_SCHEMA = DATABASE() AND UPPER(TABLE_NAME) = UPPER('%1')")
                                         .arg(QString::fromUtf8(t.Table)));
        QStringList attendus = QString::fromUtf8(t.Colonnes).toUpper().split(QLatin1Char(' '));
        // Both lists are sorted because the server's order is not that of the table. Equality is
        // strict here, unlike for the columns: an extra index on a listed table fails the test.
        lus.sort();
        attendus.sort();
        EXPECT_EQ(lus, attendus) << t.Table;
    }
    // The rows: the fixes, the flag set outside client access, the local banks, dates and invoices.
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT LE_CODE, LE_VAL_ECR FROM LIGNE_ECRITURE ORDER BY LE_CODE")),
              (QStringList{QStringLiteral("10|7"), QStringLiteral("11|0"), QStringLiteral("12|9")}));
    // PAR_BRIVOLA has 0 as its default and PAR_CHOIX_SAISIE has none, so the two values 1 can only
    // come from updates made by the steps.
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT PAR_BRIVOLA, PAR_CHOIX_SAISIE, PAR_MODE_PUBLICATION_SELVO FROM PARAMETRE")),
              QStringList{QStringLiteral("1|1|0")});
    // The accented labels also check the text path: sent by the catch-up, stored in latin1 and
    // read back here as UTF-8.
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT FONC_CODE, FONC_LIB FROM FONCTION ORDER BY FONC_CODE")),
              (QStringList{QStringLiteral("OEB1|Edition des balances générales"), QStringLiteral("OEBA|Edition des balances âgées"),
                           QStringLiteral("OECH|Echéancier"), QStringLiteral("OEGL|Edition du grand livre"),
                           QStringLiteral("OPCC|Visualisation complète du plan comptable"), QStringLiteral("OTAB|Tableau de bord"),
                           QStringLiteral("OTIE|Tiers"), QStringLiteral("TGED|GED : liaison des documents")}));
    // One row means that bank 9 was removed before the local bank was copied. The two local dates
    // show both outcomes: the one given arrives with a midnight time, the one not given stays
    // NULL.
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT BQE_CODE, BQE_LIB, BQE_DOM, BQE_REGL, TIER_CODE, BQE_IBAN, BQE_RUM, "
                                        "BQE_DATE_RUM, BQE_DATE_FRST FROM BANQUE")),
              QStringList{QStringLiteral("1|") + KLibelleBanqueDossierWebTest
                          + QStringLiteral("|Crédit \\n Agricole|X|44|FR76|RUM-1|2024-03-15 00:00:00|NULL")});
    // Reads by ECR_CODE_MDB, the column that links an entry to its local row. Entry 2 has no local
    // date and must stay NULL, not become a zero date.
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT ECR_CODE_MDB, ECR_BRIVOLA FROM ECRITURE ORDER BY ECR_CODE_MDB")),
              (QStringList{QStringLiteral("1|2024-01-05 00:00:00"), QStringLiteral("2|NULL"), QStringLiteral("3|2023-12-31 00:00:00")}));
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT LE_CODE, LE_FACTURE FROM LIGNE_ECRITURE ORDER BY LE_CODE")),
              (QStringList{QStringLiteral("10|F-1"), QStringLiteral("11|"), QStringLiteral("12|O'Neil \"x\" \\")}));
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT HLE_CODE, HLE_FACTURE FROM HISTO_LIGNE_ECRITURE")),
              QStringList{QStringLiteral("20|H\"2")});

    // Every table made by the catch-up rolls back (InnoDB), but the one whose counter numbers the
    // rows of each group, which only MyISAM does.
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT UPPER(TABLE_NAME) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                        "AND ENGINE <> 'InnoDB'")),
              QStringList{QStringLiteral("COMPTE_RECIPROQUE")});

    // Once at the last version, only the engines' check and the count of the web-entry dates are sent.
    copie.MettreANiveau();
    // The copy now has two dated entries, so the count is not zero and no date is sent a second
    // time.
    EXPECT_EQ(SansLectureDesMoteurs(copie.Journal), QStringList{QStringLiteral("L:") + KCompteDatesDossierWebTest});
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("319")});
}

TEST(MAJBaseMySQLDossier, ACopyAt302RunsTheStepsFrom304AndNothingFor303)
{
    KWE_EXIGER_MARIADB(serveur);
    TCopieDossierWebTest copie(serveur, QStringLiteral("v302"));
    ASSERT_TRUE(copie.Ok);
    // Gives the structure and the version of the same step, so the steps still to run are those
    // above 302 and their columns are truly missing.
    copie.Niveau(302, 302);
    copie.Lignes();
    copie.MettreANiveau();

    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("319")});
    // Picks the statements that mention VERSION in upper case, whatever their channel, to check
    // the order of the numbers and where each was sent.
    QStringList versions;
    for (const QString& l : copie.Journal)
        if (l.contains(QLatin1String("VERSION")))
            versions << l;
    QStringList attendues;
    // Fifteen numbers, 304 to 318, each written on channel A once its step is done. The number
    // follows each step, so an interrupted run resumes from the last one completed.
    for (int n = 304; n <= 318; ++n)
        attendues << QStringLiteral("A:UPDATE VERSION SET VER_NUM = %1").arg(n);
    // The last number goes out on channel B, the one that also carries the dates copied from the
    // local base, and not with the structure changes of channel A.
    attendues << QStringLiteral("B:UPDATE VERSION SET VER_NUM = 319");
    EXPECT_EQ(versions, attendues);
    // Searches whole statements, so test data containing these three digits would make the check
    // fail for no good reason.
    EXPECT_FALSE(copie.Envoye(QStringLiteral("303")));
    // Fragments of statements that belong to the steps up to 302. The search ignores case, which
    // is why the bank deletion can be written in lower case.
    for (const char* avant : {"OECH", "OTAB", "delete from banque", "PAR_SAISIE", "ECR_VERIF", "DCPT_LIB", "KWE_LI_OPE", "CREATE TABLE IF NOT EXISTS KWE_BANQUE_INFO"})
        EXPECT_FALSE(copie.Envoye(QLatin1String(avant))) << avant;
    // Steps 308 and 316 of the same run: the column added as TINYINT(1) becomes VARCHAR(1) 'C'.
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT COLUMN_TYPE, COLUMN_DEFAULT FROM information_schema.COLUMNS WHERE "
                                        "TABLE_SCHEMA = DATABASE() AND COLUMN_NAME = 'PAR_LET_PARTIEL'")),
              QStringList{QStringLiteral("varchar(1)|'C'")});
    // Niveau created FONCTION without rows, so the only code present was added by a step above
    // 302; the seven others found on a copy built from an empty version come from earlier steps.
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT FONC_CODE FROM FONCTION")), QStringList{QStringLiteral("TGED")});
}

TEST(MAJBaseMySQLDossier, ACopyAt319SendsOnlyTheCopyOfTheWebEntryDates)
{
    KWE_EXIGER_MARIADB(serveur);
    TCopieDossierWebTest copie(serveur, QStringLiteral("v319"));
    ASSERT_TRUE(copie.Ok);
    copie.Niveau(319, 319);
    copie.Lignes();
    copie.MettreANiveau();

    // The whole journal is compared, so any additional statement fails the test. The count finds
    // no dated entry, then entries 1 and 3 are updated; entry 2 has no local date and sends
    // nothing. Month and day are sent without a leading zero: 5 January gives '1' and '5'.
    EXPECT_EQ(SansLectureDesMoteurs(copie.Journal),
              (QStringList{QStringLiteral("L:") + KCompteDatesDossierWebTest,
                           QStringLiteral("B:UPDATE ECRITURE SET ECR_BRIVOLA = DATE(CONCAT('2024','-', '1','-', '5')) WHERE (ECR_CODE_MDB = 1)"),
                           QStringLiteral("B:UPDATE ECRITURE SET ECR_BRIVOLA = DATE(CONCAT('2023','-', '12','-', '31')) WHERE (ECR_CODE_MDB = 3)")}));
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("319")});
    // The journal only proves the sending; this proves that both updates found their row.
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_BRIVOLA IS NOT NULL")), QStringList{QStringLiteral("2")});
}

TEST(MAJBaseMySQLDossier, AnInvoiceColumnAddedByHandIsKeptAndFilledAndAFailedCopyKeepsVersion318)
{
    KWE_EXIGER_MARIADB(serveur);
    TCopieDossierWebTest copie(serveur, QStringLiteral("v318"));
    ASSERT_TRUE(copie.Ok);
    copie.Niveau(318, 318);
    // Puts the copy halfway through step 319: the column exists on one table and is still missing
    // on the other.
    ASSERT_TRUE(copie.Executer(QStringLiteral("ALTER TABLE LIGNE_ECRITURE ADD LE_FACTURE VARCHAR(20) DEFAULT ''")));
    copie.Lignes();
    // A local base without HISTO_LIGNE_ECRITURE: the copy of its references fails.
    kwebases::TDescriptionBase sansHisto = DescriptionLocaleDossierWebTest();
    // Table and row go together, as a row left without its table would describe data for something
    // the base does not have.
    sansHisto.Tables.pop_back();
    sansHisto.Lignes.pop_back();
    EXPECT_ANY_THROW(copie.MettreANiveau(sansHisto));
    // The pair of checks shows that presence is tested per table: no ADD for the column that
    // exists, an ADD for the one that does not.
    EXPECT_FALSE(copie.Envoye(QStringLiteral("ALTER TABLE LIGNE_ECRITURE ADD LE_FACTURE")));
    EXPECT_TRUE(copie.Envoye(QStringLiteral("ALTER TABLE HISTO_LIGNE_ECRITURE ADD HLE_FACTURE")));
    // The version is written after the copies, so a failure leaves 318 and the next opening takes
    // up step 319 again.
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("318")});
    // The local base has two references that are not empty for this table, yet none remains in the
    // copy once the second table has failed: the references are kept together or not at all. The
    // added column does stay, as a structure change in MySQL commits by itself.
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT COUNT(*) FROM LIGNE_ECRITURE WHERE LE_FACTURE <> ''")), QStringList{QStringLiteral("0")});
}

// A copy that already holds the whole baseline structure, in or out of client access, with the
// grouping code at one length or the other.
struct TCasCompletDossierWebTest {
    // Used in the schema name and as the name of the test case, so it must be made of letters and
    // digits and be unique among the cases.
    const char* Nom;
    bool AccesClient;
    // Length given to CPT_REGROUP_EC before the run: 20 is the final one and calls for no change,
    // 13 is that of the initial copy and calls for the widening.
    int LongueurRegroupement;
    // Compared in order, so a case lists the statements in the sequence in which the step sends
    // them.
    QStringList Autres;   // what the baseline step sends beyond its CREATE TABLE statements
};
KWE_CAS_NOMME(TCasCompletDossierWebTest, Nom)

class MAJBaseMySQLDossierComplet : public ::testing::TestWithParam<TCasCompletDossierWebTest> {};

TEST_P(MAJBaseMySQLDossierComplet, OnlyTheCreateStatementsAndTheUnconditionalFixesAreSent)
{
    KWE_EXIGER_MARIADB(serveur);
    const TCasCompletDossierWebTest& cas = GetParam();
    TCopieDossierWebTest copie(serveur, QStringLiteral("complet_%1").arg(QLatin1String(cas.Nom)));
    ASSERT_TRUE(copie.Ok);
    // Version 294 forces the baseline step to run although its 295 structure is in place, which is
    // what separates the unconditional statements from those sent only when something is missing.
    copie.Niveau(295, 294);
    // Niveau has just set the column to 20, so this has to come after it to bring the column back
    // to the length of the case.
    copie.Executer(QStringLiteral("ALTER TABLE COMPTE MODIFY CPT_REGROUP_EC VARCHAR(%1)").arg(cas.LongueurRegroupement));
    copie.Lignes();
    // The mode belongs to the shared data module and not to the copy. Every case sets it, the
    // false ones included, so that none depends on the case run before it; it must be set before
    // the catch-up, which reads it.
    DataModuleBDDCommun()->DefinirModeAccesClient(cas.AccesClient, cas.AccesClient ? QStringLiteral("D1") : QString());
    copie.MettreANiveau();

    QStringList etape295;
    int creations = 0;
    // The first update of VERSION ends the baseline step, so what precedes it on channel A is that
    // step's work and the later steps are left out.
    for (const QString& r : copie.JournalDe(QStringLiteral("A"))) {
        if (r.startsWith(QLatin1String("UPDATE VERSION")))
            break;
        // A creation counts only if it names its engine and the latin1 character set at the end.
        // One that does not falls into the other list and fails the comparison there, which shows
        // its full text; WUSER_DROIT is the one table accepted with another ending.
        if (r.startsWith(QLatin1String("CREATE TABLE IF NOT EXISTS "))
            && (r.endsWith(QLatin1String("ENGINE=InnoDB DEFAULT CHARSET=latin1")) || r.endsWith(QLatin1String("ENGINE=MyISAM DEFAULT CHARSET=latin1"))))
            ++creations;
        else if (r.startsWith(QLatin1String("CREATE TABLE IF NOT EXISTS WUSER_DROIT ")))
            ++creations;
        else
            etape295 << r;
    }
    // One per table created by the baseline, the first 31 rows of KStructure295DossierWebTest,
    // WUSER_DROIT being the last. They are sent even though the tables exist, as IF NOT EXISTS
    // makes them harmless to repeat.
    EXPECT_EQ(creations, 31);
    EXPECT_EQ(etape295, cas.Autres);
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT VER_NUM FROM VERSION")), QStringList{QStringLiteral("319")});
    // Whatever length the case started from, the column ends at the final one.
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                        "AND COLUMN_NAME = 'CPT_REGROUP_EC'")),
              QStringList{QStringLiteral("varchar(20)")});
}

// The cases differ by one setting at a time from HorsAccesClient: the first turns client access on
// and gains the reset of PAR_BRIVOLA, the last shortens the column to 13 and gains the ALTER. The
// additional statement can thus be tied to its cause.
INSTANTIATE_TEST_SUITE_P(
    Cas, MAJBaseMySQLDossierComplet,
    ::testing::Values(
        TCasCompletDossierWebTest{"AccesClient", true, 20,
                                  {QStringLiteral("UPDATE PARAMETRE SET PAR_CHOIX_SAISIE = 1 WHERE (PAR_CHOIX_SAISIE IS NULL)"),
                                   QStringLiteral("UPDATE PARAMETRE SET PAR_BRIVOLA = 0")}},
        TCasCompletDossierWebTest{"HorsAccesClient", false, 20,
                                  {QStringLiteral("UPDATE PARAMETRE SET PAR_CHOIX_SAISIE = 1 WHERE (PAR_CHOIX_SAISIE IS NULL)")}},
        TCasCompletDossierWebTest{"RegroupementA13", false, 13,
                                  {QStringLiteral("UPDATE PARAMETRE SET PAR_CHOIX_SAISIE = 1 WHERE (PAR_CHOIX_SAISIE IS NULL)"),
                                   QStringLiteral("ALTER TABLE COMPTE MODIFY CPT_REGROUP_EC VARCHAR(20)")}}),
    [](const ::testing::TestParamInfo<TCasCompletDossierWebTest>& Info) { return std::string(Info.param.Nom); });

// An existing copy made of MyISAM tables (as the catch-up used to create them) is converted at its
// opening, table by table, and its rows kept; a table that numbers its rows per group stays
// MyISAM; an InnoDB table is left alone; the next opening has nothing to convert.
TEST(MAJBaseMySQLDossier, MyISAMTablesOfAnExistingCopyBecomeTransactional)
{
    KWE_EXIGER_MARIADB(serveur);
    TCopieDossierWebTest copie(serveur, QStringLiteral("innodb"));
    ASSERT_TRUE(copie.Ok);
    copie.Niveau(319, 319);
    copie.Lignes();
    // These tables are switched back after Niveau and Lignes, so they hold rows when the
    // conversion reaches them. VERSION is left as created and stands for the table that needs no
    // conversion.
    for (const char* t : {"ECRITURE", "LIGNE_ECRITURE", "COMPTE"})
        ASSERT_TRUE(copie.Executer(QStringLiteral("ALTER TABLE %1 ENGINE=MyISAM").arg(QLatin1String(t))));
    // The counter N comes second in the key and restarts for each G. InnoDB requires an
    // AUTO_INCREMENT column to come first in some index, so converting this table would be
    // refused.
    ASSERT_TRUE(copie.Executer(QStringLiteral("CREATE TABLE GROUPES (G INT NOT NULL, N INT NOT NULL AUTO_INCREMENT, PRIMARY KEY (G, N)) "
                                              "ENGINE=MyISAM")));
    // The counter leads its own index here, so the table can be converted. It checks that the
    // exception is about the place of the counter in the key and not about having one.
    ASSERT_TRUE(copie.Executer(QStringLiteral("CREATE TABLE COMPTEUR_SEUL (N INT NOT NULL AUTO_INCREMENT, V INT, KEY (N)) ENGINE=MyISAM")));
    // Taken before the conversion, to be compared with the same query afterwards.
    const QStringList lignes = copie.Lire(QStringLiteral("SELECT LE_CODE, LE_LIB FROM LIGNE_ECRITURE ORDER BY LE_CODE"));
    copie.MettreANiveau();

    auto moteurs = [&copie] {
        return copie.Lire(QStringLiteral("SELECT UPPER(TABLE_NAME), ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                         "AND UPPER(TABLE_NAME) IN ('ECRITURE', 'LIGNE_ECRITURE', 'COMPTE', 'GROUPES', 'COMPTEUR_SEUL', "
                                         "'VERSION') ORDER BY 1"));
    };
    EXPECT_EQ(moteurs(), (QStringList{QStringLiteral("COMPTE|InnoDB"), QStringLiteral("COMPTEUR_SEUL|InnoDB"), QStringLiteral("ECRITURE|InnoDB"),
                                      QStringLiteral("GROUPES|MyISAM"), QStringLiteral("LIGNE_ECRITURE|InnoDB"), QStringLiteral("VERSION|InnoDB")}));
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT LE_CODE, LE_LIB FROM LIGNE_ECRITURE ORDER BY LE_CODE")), lignes);
    // Collects the conversions only, leaving aside the other statements of the opening. Four are
    // expected: GROUPES and VERSION must not appear.
    QStringList conversions;
    for (const QString& l : copie.Journal)
        if (l.contains(QLatin1String("ENGINE=InnoDB")))
            conversions << l;
    // (names as the server keeps them: lower case)
    EXPECT_EQ(conversions, (QStringList{QStringLiteral("A:ALTER TABLE `compte` ENGINE=InnoDB"), QStringLiteral("A:ALTER TABLE `compteur_seul` ENGINE=InnoDB"),
                                        QStringLiteral("A:ALTER TABLE `ecriture` ENGINE=InnoDB"),
                                        QStringLiteral("A:ALTER TABLE `ligne_ecriture` ENGINE=InnoDB")}));

    // A converted copy rolls back: an entry written in a transaction that is abandoned leaves nothing.
    ASSERT_TRUE(copie.Executer(QStringLiteral("START TRANSACTION")));
    // On a MyISAM table this row would survive the ROLLBACK, so the zero count below proves the
    // behaviour and not just the engine's name.
    ASSERT_TRUE(copie.Executer(QStringLiteral("INSERT INTO ECRITURE (ECR_CODE, ECR_CODE_MDB) VALUES (99, 99)")));
    ASSERT_TRUE(copie.Executer(QStringLiteral("ROLLBACK")));
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT COUNT(*) FROM ECRITURE WHERE ECR_CODE = 99")), QStringList{QStringLiteral("0")});

    copie.MettreANiveau();
    // Nothing is left to convert for the second run. GROUPES is still MyISAM, so this also shows
    // that it is not attempted again at every opening.
    for (const QString& l : copie.Journal)
        EXPECT_FALSE(l.contains(QLatin1String("ENGINE=InnoDB"))) << l.toStdString();
}

// A copy without a table that the opening reads (its entries, for their web dates) fails its
// opening, and the dossier is not opened on it; its other MyISAM tables are converted all the same,
// before that read: a missing table does not keep the others from becoming transactional.
TEST(MAJBaseMySQLDossier, ACopyWithoutItsEntriesFailsItsOpeningOnceItsOtherTablesAreTransactional)
{
    KWE_EXIGER_MARIADB(serveur);
    TCopieDossierWebTest copie(serveur, QStringLiteral("sansecr"));
    ASSERT_TRUE(copie.Ok);
    copie.Niveau(319, 319);
    copie.Lignes();
    // Version 319 is recorded, so no step is due to create the table again; the failure comes from
    // the count of the dated entries, which reads it at each opening.
    ASSERT_TRUE(copie.Executer(QStringLiteral("DROP TABLE ECRITURE")));
    for (const char* t : {"LIGNE_ECRITURE", "COMPTE"})
        ASSERT_TRUE(copie.Executer(QStringLiteral("ALTER TABLE %1 ENGINE=MyISAM").arg(QLatin1String(t))));
    EXPECT_ANY_THROW(copie.MettreANiveau());
    // ECRITURE is part of the question so that a table created again by the opening would show up
    // as a third line. The two others were converted before the exception.
    EXPECT_EQ(copie.Lire(QStringLiteral("SELECT UPPER(TABLE_NAME), ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                        "AND UPPER(TABLE_NAME) IN ('ECRITURE', 'LIGNE_ECRITURE', 'COMPTE') ORDER BY 1")),
              (QStringList{QStringLiteral("COMPTE|InnoDB"), QStringLiteral("LIGNE_ECRITURE|InnoDB")}));
}

// Works on the declared routine alone and opens no base, so it runs without a MariaDB server.
TEST(MAJBaseMySQLDossier, TheSchemaUpdateDeclaresTheCatchUp)
{
    // Clears any routine declared earlier in the same process; otherwise the check below could
    // pass without the schema update having declared anything.
    DeclarerMettreANiveauBaseMySQLDossier({});
    DeclarerMiseAJourBaseSchema();
    const TMettreANiveauBaseMySQLDossier routine = MettreANiveauBaseMySQLDossierDeclaree();
    ASSERT_TRUE(routine);
    // target gives a null pointer unless the stored callable is exactly a plain function pointer
    // of this type. Declaring the routine through a lambda would therefore fail here, even one
    // that did nothing but call it.
    const auto* cible = routine.target<void (*)(TKWEDataBase*)>();
    ASSERT_NE(cible, nullptr);
    EXPECT_EQ(*cible, &MettreANiveauBaseMySQLDossier);
}

}   // namespace
