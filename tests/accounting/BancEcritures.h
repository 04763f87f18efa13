// The dossier description of the entry tests: the accounting fixture's dossier with the entry
// header and line tables the entry routines read (lock, validation and supervision columns) and
// the history tables of the account queries, the VAT table, the VAT-on-receipts switches and the
// accounts' VAT kind, the due dates and analytic lines of the lines, the repartition keys and the
// review's analytic sections; and the online copy's tables the entry lists write.
#pragma once
#include "BancCompta.h"

namespace kwecompta {

inline TDescriptionBase DescriptionComptaDossierEcritures()
{
    TDescriptionBase d = DescriptionComptaDossierCycles();
    RemplacerTable(d, {QStringLiteral("ECRITURE"), QStringLiteral("the entry headers"), QStringLiteral("ECR_CODE"),
                       QStringLiteral("ECR_CODE:L ECR_ANNEE:L ECR_MOIS:L ECR_MON:T1 JNL_CODE:T4 ECR_REF:T20 ECR_EXT:B "
                                      "ECR_GED:T50 ECR_DATE_VAL:D ECR_COL_VAL:T10 ECR_COL_BLOQUE:T10 ECR_STATUT:L")});
    RemplacerTable(d, {QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the entry lines"), QStringLiteral("LE_CODE"),
                       QStringLiteral("LE_CODE:A ECR_CODE:L LE_ORDRE:L LE_JOUR:L CPT_CODE:T13 LE_LIB:T50 LE_DEB_ORG:F "
                                      "LE_CRE_ORG:F LE_TAUX:F")});
    d.Tables.push_back({QStringLiteral("ECHEANCE"), QStringLiteral("the due dates of the lines"), QStringLiteral("ECH_CODE"),
                        QStringLiteral("ECH_CODE:A LE_CODE:L ECH_DATE:D ECH_MONTANT:F ECH_VAL_ECR:L ECH_BQE_DOSSIER:L "
                                       "ECH_BQE_TIERS:L ECH_REGL:T1")});
    d.Tables.push_back({QStringLiteral("ANALYTIQUE"), QStringLiteral("the analytic lines of the lines"),
                        QStringLiteral("ANA_CODE"),
                        QStringLiteral("ANA_CODE:A LE_CODE:L ANA_N1:T20 ANA_N2:T20 ANA_N3:T20 ANA_DEB_ORG:F ANA_CRE_ORG:F "
                                       "ANA_DEB_PIV:F ANA_CRE_PIV:F ANA_QTE:F ANA_QTE2:F")});
    d.Tables.push_back({QStringLiteral("CLE_REPARTITION"), QStringLiteral("the repartition keys"), QStringLiteral("CR_CODE"),
                        QStringLiteral("CR_CODE:T10 CR_LIB:T50 CR_AUTO:B")});
    d.Tables.push_back({QStringLiteral("LIGNE_REPARTITION"), QStringLiteral("the rows of the repartition keys"),
                        QStringLiteral("LR_CODE"),
                        QStringLiteral("LR_CODE:A CR_CODE:T10 LR_N1:T20 LR_N2:T20 LR_N3:T20 LR_REPARTITION:F")});
    d.Tables.push_back({QStringLiteral("SECTION_ANA_REV"), QStringLiteral("the review's analytic sections"),
                        QStringLiteral("SECR_N1;SECR_N2;SECR_N3"), QStringLiteral("SECR_N1:T20 SECR_N2:T20 SECR_N3:T20")});
    AjouterColonnes(d, QStringLiteral("PARAMETRE"), QStringLiteral("PAR_NIV_ANA:L"));
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CR_CODE:T10"));
    RemplacerTable(d, {QStringLiteral("HISTO_ECRITURE"), QStringLiteral("the archived entry headers"),
                       QStringLiteral("HE_CODE"), QStringLiteral("HE_CODE:L HE_ANNEE:L HE_MOIS:L")});
    RemplacerTable(d, {QStringLiteral("HISTO_LIGNE_ECRITURE"), QStringLiteral("the archived entry lines"),
                       QStringLiteral("HLE_CODE"), QStringLiteral("HLE_CODE:L HE_CODE:L CPT_CODE:T13")});
    d.Tables.push_back({QStringLiteral("TVA"), QStringLiteral("the VAT codes by validity date"),
                        QStringLiteral("TVA_CODE;TVA_TAUX"),
                        QStringLiteral("TVA_CODE:T5 TVA_TAUX:F TVA_CPT_DEDUCTIBLE:T13 TVA_CPT_COLLECTEE:T13 TVA_CA3_DED:T3 "
                                       "TVA_CA12_DED:T3 TVA_CA3_COL:T3 TVA_CA12_COL:T3 TVA_DATE_VALIDITE:D")});
    AjouterColonnes(d, QStringLiteral("PARAMETRE"), QStringLiteral("PAR_SAISIE_ENC_CLIENT:B PAR_SAISIE_ENC_FOURN:B"));
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_TYPE_TVA:T1 CPT_ACT:T1"));
    return d;
}

// The online copy's tables that the due-date and analytic lists write (lower-case names as the
// web product's schema has them).
inline TDescriptionBase DescriptionCopieEnLigneEcritures()
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA_WEB");
    d.Tables = {{QStringLiteral("ligne_ecriture"), QStringLiteral("the online lines"), QStringLiteral("le_code"),
                 QStringLiteral("le_code:A le_code_mdb:L")},
                {QStringLiteral("echeance"), QStringLiteral("the online due dates"), QStringLiteral("ech_code"),
                 QStringLiteral("ech_code:A le_code:L ech_date:D ech_montant:F ech_val_ecr:L ech_bqe_dossier:L "
                                "ech_bqe_tiers:L ech_regl:T1 ech_code_mdb:L")},
                {QStringLiteral("analytique"), QStringLiteral("the online analytic lines"), QStringLiteral("ana_code"),
                 QStringLiteral("ana_code:A le_code:L ana_n1:T20 ana_n2:T20 ana_n3:T20 ana_deb_org:F ana_cre_org:F "
                                "ana_deb_piv:F ana_cre_piv:F ana_qte:F")}};
    return kwebases::AvecTablesLivrees(d, QStringLiteral("D_BRIVOLA"));
}

}  // namespace kwecompta
