// The dossier description of the entry tests: the accounting fixture's dossier with the entry
// header and line tables the entry routines read (lock, validation and supervision columns) and
// the history tables of the account queries, the VAT table, the VAT-on-receipts switches and the
// accounts' VAT kind.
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
                       QStringLiteral("LE_CODE:L ECR_CODE:L LE_ORDRE:L LE_JOUR:L CPT_CODE:T13 LE_LIB:T50 LE_DEB_ORG:F "
                                      "LE_CRE_ORG:F LE_TAUX:F")});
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

}  // namespace kwecompta
