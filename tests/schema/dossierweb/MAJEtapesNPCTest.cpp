// The steps of the new chart of accounts on Jet stand-in common bases (C_COMMUN, C_REVISION) in a
// temporary commons folder: the reference roots copied outside chart "BIC", and the row of the new
// chart of each review account-setting table rebuilt from the current row.
#include "platform/rtl/FormatSettings.h"
#include "schema/dossierweb/U_MAJEtapesNPC.h"
#include "tests/schema/dossierweb/BancEtapesCommunes.h"

#include <gtest/gtest.h>

namespace {

// The 14 account-setting tables as the review base holds them (copied columns, fixed columns, flag).
const char* const KTablesRevisionNPCTest[] = {
    "CREATE TABLE VMP_PARAM (VP_PROVISION TEXT(13), VP_DOTATION TEXT(13), VP_REPRISE TEXT(13), VP_PRODUIT TEXT(13), "
    "VP_CHARGE TEXT(13), VP_UTIL_NPC YESNO)",
    "CREATE TABLE EMPRUNT_PARAM_COMPTE (EPC_EMP_ETAB_CREDIT TEXT(13), EPC_EMP_ETAB_AUTRE TEXT(13), EPC_EMP_ECHUS TEXT(13), "
    "EPC_INT_CHARGE TEXT(13), EPC_ASSUR_PRIME TEXT(13), EPC_FRAIS_DOSSIER TEXT(13), EPC_UTIL_CPT_EMP YESNO, EPC_CCA TEXT(13), "
    "EPC_COM TEXT(13), EPC_INT_ETAB_CREDIT TEXT(13), EPC_INT_ETAB_AUTRE TEXT(13), EPC_ASSUR_ETAB_CREDIT TEXT(13), "
    "EPC_ASSUR_ETAB_AUTRE TEXT(13), EPC_COM_ETAB_CREDIT TEXT(13), EPC_COM_ETAB_AUTRE TEXT(13), EPC_UTIL_NPC YESNO)",
    "CREATE TABLE PROVCP_CPT (PROVCP_CP_1 TEXT(13), PROVCP_CP_2 TEXT(13), PROVCP_CS_1 TEXT(13), PROVCP_CS_2 TEXT(13), "
    "PROVCP_CF_1 TEXT(13), PROVCP_DATE_ECR DATETIME, PROVCP_GEST_CALC INTEGER, PROVCP_MT_CS CURRENCY, PROVCP_MT_CF CURRENCY, "
    "PROVCP_CF_2 TEXT(13), PROVCP_UTIL_NPC YESNO)",
    "CREATE TABLE REM_A_PAYER_CPT (REM_PRIME_3 TEXT(13), REM_CS_1 TEXT(13), REM_CS_2 TEXT(13), REM_CF_1 TEXT(13), "
    "REM_DATE_ECR DATETIME, REM_TAUX_CS DOUBLE, REM_TAUX_CF DOUBLE, REM_CF_2 TEXT(13), REM_UTIL_NPC YESNO)",
    "CREATE TABLE RTTCOMP_CPT (RTTCOMP_PROV_1 TEXT(13), RTTCOMP_PROV_2 TEXT(13), RTTCOMP_CS_1 TEXT(13), RTTCOMP_CS_2 TEXT(13), "
    "RTTCOMP_CF_1 TEXT(13), RTTCOMP_DATE_ECR DATETIME, RTTCOMP_GEST_CALC INTEGER, RTTCOMP_TAUX_CS DOUBLE, "
    "RTTCOMP_TAUX_CF DOUBLE, RTTCOMP_CF_2 TEXT(13), RTTCOMP_UTIL_NPC YESNO)",
    "CREATE TABLE TVTS_PARAM (TVTS_PARAM_CHARGE TEXT(13), TVTS_RAC_CHARGE TEXT(13), TVTS_PARAM_CHARGE_MARCHANDISE TEXT(13), "
    "TVTS_RAC_CHARGE_MARCHANDISE TEXT(13), TVTS_PARAM_APAYER TEXT(13), TVTS_RAC_APAYER TEXT(13), TVTS_UTIL_NPC YESNO)",
    "CREATE TABLE TF_PARAM (TFP_CHG_AVA TEXT(13), TFP_RAC_CHG TEXT(13), TFP_CHG_PAY TEXT(13), TFP_UTIL_NPC YESNO)",
    "CREATE TABLE TGAP_PARAM (TGAP_PARAM_CHARGE TEXT(13), TGAP_RAC_CHARGE TEXT(13), TGAP_PARAM_APAYER TEXT(13), "
    "TGAP_RAC_APAYER TEXT(13), TGAP_UTIL_NPC YESNO)",
    "CREATE TABLE TVVI_PARAM (TVVI_PARAM_CHARGE TEXT(13), TVVI_PARAM_CONST_AVANCE TEXT(13), TVVI_PARAM_APAYER TEXT(13), "
    "TVVI_UTIL_NPC YESNO)",
    "CREATE TABLE CHARGE_PARAM_COMPTE (CPC_CAP TEXT(13), CPC_CCA TEXT(13), CPC_PCA TEXT(13), CPC_TYPE_GEN_ECR INTEGER, "
    "CPC_CAP_LIB TEXT(50), CPC_CCA_LIB TEXT(50), CPC_PAR_LIB TEXT(50), CPC_PCA_LIB TEXT(50), CPC_PAR TEXT(13), "
    "CPC_UTIL_NPC YESNO)",
    "CREATE TABLE CET_PARAM (CET_PARAM_IMPOT_TP TEXT(13), CET_PARAM_PROD_DIV TEXT(13), CET_PARAM_CHARGE_CONST_AVANCE TEXT(13), "
    "CET_PARAM_AUTRE_IMPOT_ASSIMIL TEXT(13), CET_PARAM_CPT_ACPT TEXT(13), CET_TAUX_PLAF CURRENCY, CET_FRAIS_GESTION CURRENCY, "
    "CET_TAUX_PLAF_DEPUIS_2021 CURRENCY, CET_TAUX_PLAF_DEPUIS_2023 CURRENCY, CET_TAUX_PLAF_DEPUIS_2024 CURRENCY, "
    "CET_FRAIS_GESTION_DEPUIS_2023 CURRENCY, CET_TAUX_PLAF_DEPUIS_2025 CURRENCY, CET_TAUX_PLAF_DEPUIS_2026 CURRENCY, "
    "CET_TAUX_PLAF_DEPUIS_2027 CURRENCY, CET_PARAM_PROD_RECEV TEXT(13), CET_PARAM_CHARGE_A_PAYER TEXT(13), "
    "CET_PARAM_DEGREV_IMPOT TEXT(13), CET_UTIL_NPC YESNO)",
    "CREATE TABLE TIC_PARAM (TIC_PARAM_CPT_CHARGE TEXT(13), TIC_PARAM_AUTRE_IMPOT TEXT(13), "
    "TIC_PARAM_CPT_CHARGE_APAYER TEXT(13), TIC_UTIL_NPC YESNO)",
    "CREATE TABLE FRAISFI_PARAM (FRAISFI_EXPL_RAC TEXT(13), FRAISFI_EXPL_TYP INTEGER, FRAISFI_BANQ_TYP INTEGER, "
    "FRAISFI_EMPR_RAC TEXT(13), FRAISFI_EMPR_TYP INTEGER, FRAISFI_FRAIS_RAC TEXT(13), FRAISFI_BANQ_RAC TEXT(13), "
    "FRAISFI_UTIL_NPC YESNO)",
    "CREATE TABLE SUB_PARAM_COMPTE (SPC_SUB_INSCRITE TEXT(13), SPC_QUOTE_PART TEXT(13), SPC_UTIL_NPC YESNO)",
};

// Current rows (TGAP_PARAM has two, TF_PARAM, FRAISFI_PARAM and SUB_PARAM_COMPTE none) and rows of
// the new chart holding user changes.
const char* const KLignesRevisionNPCTest[] = {
    "INSERT INTO VMP_PARAM VALUES ('590', '6866', '7866', '767', '667', FALSE)",
    "INSERT INTO VMP_PARAM VALUES ('X', 'X', 'X', 'X', 'X', TRUE)",
    "INSERT INTO EMPRUNT_PARAM_COMPTE (EPC_EMP_ETAB_CREDIT, EPC_UTIL_CPT_EMP, EPC_COM, EPC_UTIL_NPC) VALUES ('164', TRUE, "
    "'627', FALSE)",
    "INSERT INTO PROVCP_CPT (PROVCP_CP_1, PROVCP_CF_1, PROVCP_MT_CS, PROVCP_UTIL_NPC) VALUES ('4282', '4486', 12.5, FALSE)",
    "INSERT INTO TGAP_PARAM (TGAP_PARAM_CHARGE, TGAP_RAC_CHARGE, TGAP_UTIL_NPC) VALUES ('6358', '635', FALSE)",
    "INSERT INTO TGAP_PARAM (TGAP_PARAM_CHARGE, TGAP_RAC_CHARGE, TGAP_UTIL_NPC) VALUES ('9999', '999', FALSE)",
    "INSERT INTO TGAP_PARAM (TGAP_PARAM_CHARGE, TGAP_UTIL_NPC) VALUES ('modifié', TRUE)",
    "INSERT INTO CHARGE_PARAM_COMPTE (CPC_CAP, CPC_TYPE_GEN_ECR, CPC_CAP_LIB, CPC_UTIL_NPC) VALUES ('408', 3, "
    "'Charges \"à payer\"', FALSE)",
    "INSERT INTO CET_PARAM (CET_PARAM_IMPOT_TP, CET_TAUX_PLAF, CET_FRAIS_GESTION, CET_UTIL_NPC) VALUES ('63511', 1.5, "
    "3, FALSE)",
};

// Gives the tests of the new chart their own suite name; the bases, the binding list and the
// readers are those of BancEtapesCommunes.
class MAJEtapesNPC : public kwemaj::BancEtapesCommunes {};

// One base serves the 14 tables, and the result is read table by table. In each expected row, some
// values come from the current row (flag FALSE) and others are set by the step whatever that row
// holds; the comments below tell which is which.
TEST_F(MAJEtapesNPC, TheRowOfTheNewChartIsRebuiltFromTheFirstCurrentRowOfEachTable)
{
    // The two arrays form one script: the tables must come before the rows inserted into them, and
    // the sizes follow the same order as the arrays.
    Creer(QStringLiteral("C_REVISION.MDB"), {KTablesRevisionNPCTest, KLignesRevisionNPCTest},
          {std::size(KTablesRevisionNPCTest), std::size(KLignesRevisionNPCTest)});
    // French settings use a comma as decimal separator. Keeping them in force during both runs
    // checks that a rate such as 1.5 is still carried over correctly when the step writes it back;
    // the CET_PARAM check below depends on it.
    ScopedFormatSettings francais(TFormatSettings::French());
    // The first run meets rows of the new chart holding user changes ('X', 'modifié'); the second
    // meets the rows written by the first. Both must leave a single row per table.
    Executer("TMajORI_NPC");
    Executer("TMajORI_NPC");
    // Two runs give two identical entries: the step binds the review base once per run, whatever
    // the number of tables it rebuilds.
    EXPECT_EQ(Liaisons, (QStringList{QStringLiteral("DB_MAJ_C_REVISION|") + Base(QStringLiteral("C_REVISION.MDB")),
                                     QStringLiteral("DB_MAJ_C_REVISION|") + Base(QStringLiteral("C_REVISION.MDB"))}));
    const QString r = QStringLiteral("C_REVISION.MDB");
    // Run twice: one row of the new chart per table, the user's changes replaced.
    for (const auto& [table, drapeau] : {std::pair{"VMP_PARAM", "VP_UTIL_NPC"}, std::pair{"TGAP_PARAM", "TGAP_UTIL_NPC"},
                                         std::pair{"TF_PARAM", "TFP_UTIL_NPC"}, std::pair{"CET_PARAM", "CET_UTIL_NPC"}})
        EXPECT_EQ(Lire(r, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = TRUE").arg(QLatin1String(table), QLatin1String(drapeau))),
                  QStringList{QStringLiteral("1")})
            << table;
    // Provision, dotation and reprise are copied (590, 6866, 7866), while 767 becomes 7673 and 667
    // becomes 6673. No 'X' is left, so the row is built from the current one and not from the
    // former row of the new chart.
    EXPECT_EQ(Lire(r, QStringLiteral("SELECT VP_PROVISION, VP_DOTATION, VP_REPRISE, VP_PRODUIT, VP_CHARGE FROM VMP_PARAM "
                                     "WHERE VP_UTIL_NPC = TRUE")),
              QStringList{QStringLiteral("590|6866|7866|7673|6673")});
    // The current row is only a source: its product account must still be 767 once the new row
    // holds 7673.
    EXPECT_EQ(Lire(r, QStringLiteral("SELECT VP_PRODUIT FROM VMP_PARAM WHERE VP_UTIL_NPC = FALSE")), QStringList{QStringLiteral("767")});
    // The seeded row fills only three columns besides the flag. 164, TRUE (read as -1) and 627 are
    // copied; 1648 and 16882 cannot come from that row, whose columns are null there, so they are
    // values set by the step.
    EXPECT_EQ(Lire(r, QStringLiteral("SELECT EPC_EMP_ETAB_CREDIT, EPC_UTIL_CPT_EMP, EPC_COM, EPC_INT_ETAB_CREDIT, "
                                     "EPC_COM_ETAB_AUTRE FROM EMPRUNT_PARAM_COMPTE WHERE EPC_UTIL_NPC = TRUE")),
              QStringList{QStringLiteral("164|-1|627|1648|16882")});
    // The current row holds an amount of 12.5 in PROVCP_MT_CS but the new row has 0: this column
    // is reset, not copied. 4282 and 4486 are copied, and 44811 is set by the step.
    EXPECT_EQ(Lire(r, QStringLiteral("SELECT PROVCP_CP_1, PROVCP_CF_1, PROVCP_MT_CS, PROVCP_CF_2 FROM PROVCP_CPT "
                                     "WHERE PROVCP_UTIL_NPC = TRUE")),
              QStringList{QStringLiteral("4282|4486|0|44811")});
    // TGAP_PARAM has two current rows, 6358 and 9999. The expected row takes its charge account
    // and root from the first, so exactly one row is built and not one per current row. The two
    // payable columns were null in the source and both get 44812.
    EXPECT_EQ(Lire(r, QStringLiteral("SELECT TGAP_PARAM_CHARGE, TGAP_RAC_CHARGE, TGAP_PARAM_APAYER, TGAP_RAC_APAYER "
                                     "FROM TGAP_PARAM WHERE TGAP_UTIL_NPC = TRUE")),
              QStringList{QStringLiteral("6358|635|44812|44812")});
    // The label contains double quotes, which would end a string early if it were put unescaped
    // between double quotes in the INSERT. It must come back unchanged, next to the copied number
    // 3 and the set account 4677.
    EXPECT_EQ(Lire(r, QStringLiteral("SELECT CPC_CAP, CPC_TYPE_GEN_ECR, CPC_CAP_LIB, CPC_PAR FROM CHARGE_PARAM_COMPTE "
                                     "WHERE CPC_UTIL_NPC = TRUE")),
              QStringList{QStringLiteral("408|3|Charges \"à payer\"|4677")});
    // Here the amounts are copied, unlike the one of PROVCP_CPT. The rate must read 1.5 despite
    // the French settings: written as 1,5 in a list of SQL values it would count as two values.
    EXPECT_EQ(Lire(r, QStringLiteral("SELECT CET_PARAM_IMPOT_TP, CET_TAUX_PLAF, CET_FRAIS_GESTION, CET_PARAM_DEGREV_IMPOT "
                                     "FROM CET_PARAM WHERE CET_UTIL_NPC = TRUE")),
              QStringList{QStringLiteral("63511|1.5|3|7584")});
    // No current row: empty texts, zeros and FALSE.
    EXPECT_EQ(Lire(r, QStringLiteral("SELECT TFP_CHG_AVA, TFP_RAC_CHG, TFP_CHG_PAY FROM TF_PARAM WHERE TFP_UTIL_NPC = TRUE")),
              QStringList{QStringLiteral("||44812")});
    // FRAISFI_PARAM has no current row: the copied text is empty, the two copied types are 0, and
    // the set root 512 is written all the same.
    EXPECT_EQ(Lire(r, QStringLiteral("SELECT FRAISFI_EXPL_RAC, FRAISFI_EXPL_TYP, FRAISFI_BANQ_TYP, FRAISFI_BANQ_RAC "
                                     "FROM FRAISFI_PARAM WHERE FRAISFI_UTIL_NPC = TRUE")),
              QStringList{QStringLiteral("|0|0|512")});
    // Same case for a table with a single set column: nothing to copy for the first, 747 for the
    // second.
    EXPECT_EQ(Lire(r, QStringLiteral("SELECT SPC_SUB_INSCRITE, SPC_QUOTE_PART FROM SUB_PARAM_COMPTE WHERE SPC_UTIL_NPC = TRUE")),
              QStringList{QStringLiteral("|747")});
    // EMPRUNT_PARAM_COMPTE starts without a row of the new chart, unlike VMP_PARAM and TGAP_PARAM.
    // One row after two runs shows that the second replaced the row of the first.
    EXPECT_EQ(Lire(r, QStringLiteral("SELECT COUNT(*) FROM EMPRUNT_PARAM_COMPTE WHERE EPC_UTIL_NPC = TRUE")),
              QStringList{QStringLiteral("1")});
}

// Copies from RACINE_REFERENCE to RACINE_REFERENCE_NPC, which starts empty, so what is read at the
// end was written by the step.
TEST_F(MAJEtapesNPC, TheReferenceRootsOutsideChartBICAreCopiedAsTheyAre)
{
    // Root 60 exists under both PCG and BIC, so the chart, not the root, has to decide what is
    // left out. The two AGR labels hold double quotes and an apostrophe (doubled here as SQL
    // requires), the characters that can break a copy made through SQL text.
    static const char* const KCommunNPCTest[] = {
        "CREATE TABLE RACINE_REFERENCE (PR_CODE TEXT(10), RR_RAC TEXT(13), RR_LIB TEXT(50))",
        "CREATE TABLE RACINE_REFERENCE_NPC (PR_CODE TEXT(10), RR_RAC TEXT(13), RR_LIB TEXT(50))",
        "INSERT INTO RACINE_REFERENCE VALUES ('PCG', '60', 'Achats')",
        "INSERT INTO RACINE_REFERENCE VALUES ('BIC', '60', 'Achats BIC')",
        "INSERT INTO RACINE_REFERENCE VALUES ('AGR', '2070', 'Parts \"sociales\"')",
        "INSERT INTO RACINE_REFERENCE VALUES ('AGR', '201', 'Frais d''établissement')",
    };
    Creer(QStringLiteral("C_COMMUN.MDB"), {KCommunNPCTest}, {std::size(KCommunNPCTest)});
    Executer("TMajRacineReferenceNPC");
    // This step binds the common base as DB_MAJ_COMMUN, whereas the step of the agricultural roots
    // binds the same file as DB_MAJ_C_COMMUN. The two names are not interchangeable in these
    // checks.
    EXPECT_EQ(Liaisons, QStringList{QStringLiteral("DB_MAJ_COMMUN|") + Base(QStringLiteral("C_COMMUN.MDB"))});
    // Four rows go in and three come out, the BIC one being left out. Roots are text, so 201 sorts
    // before 2070 by its third character and not by its numeric value.
    EXPECT_EQ(Lire(QStringLiteral("C_COMMUN.MDB"), QStringLiteral("SELECT PR_CODE, RR_RAC, RR_LIB FROM RACINE_REFERENCE_NPC "
                                                                  "ORDER BY PR_CODE, RR_RAC")),
              (QStringList{QStringLiteral("AGR|201|Frais d'établissement"), QStringLiteral("AGR|2070|Parts \"sociales\""),
                           QStringLiteral("PCG|60|Achats")}));
}

}   // namespace
