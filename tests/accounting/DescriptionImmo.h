// D_IMMO as the fixed-asset data module reads it: the nine tables it opens and the stored version,
// for the module's tests and the dossier openings that open it.
#pragma once
#include "tests/accounting/BancCompta.h"

namespace kwecompta {

// The columns of IMMOBILISATIONS the module declares (currencies stored as doubles).
inline QString ColonnesImmobilisations()
{
    // Each item is a column name, a colon and a type code, and one space separates an item from
    // the next. The compiler joins the quoted pieces into one string, so the space that ends each
    // piece is part of the format: without the one after IM_SEC:T20, the text would read
    // "IM_SEC:T20IM_CODETP:B" and two columns would merge. A column added at the end of a piece
    // must keep that space; only the very last one, IM_STATUT:L, goes without.
    QString c = QStringLiteral("IM_NUM:T6 IM_LIB:T30 IM_NPCI:T12 IM_NPCA:T12 IM_NPCD:T12 IM_NPCC:T12 IM_REG:T20 IM_SEC:T20 "
                               "IM_CODETP:B IM_FOUR:T30 IM_DATE:D IM_VAL:F IM_VAL_OR:F IM_TVA:F IM_ECO_DATE:D IM_ECO_MODE:T1 "
                               "IM_ECO_DUR:F IM_ECO_COEFF:F IM_ECO_TAUX:F IM_ECO_BASE:F IM_ECO_AMPRA:F IM_FIS_DATE:D "
                               "IM_FIS_MODE:T1 IM_FIS_DUR:F IM_FIS_BASE:F IM_FIS_AMPRA:F IM_FIS_COEFF:F IM_FIS_TAUX:F "
                               "IM_MTMINI:F IM_CODEAMOR:B IM_MONNAIE:T1 IM_COL_TP_1003:T1 IM_NEG:B IM_CPT_VIR:T12 IM_PREV:B "
                               "IM_30PCTS:B IM_VEH_PART:B IM_VEH_DATE:D IM_DAA_ID:L IM_STRUCT:T6 IM_VENALE:F IM_STRUCT_TYPE:B "
                               "IM_NOTES:M IM_USAGE:F IM_NPCDEP:T13 IM_UO_ECO:T8 IM_TOTAL_UO_ECO:F IM_ANNUEL_UO_ECO:F "
                               "IM_UO_FIS:T8 IM_TOTAL_UO_FIS:F IM_ANNUEL_UO_FIS:F IM_UO_AUTO_ECO:B IM_UO_AUTO_FIS:B "
                               "IM_AMPRA_DEPREC_ECO:F IM_AMPRA_DEPREC_FIS:F IM_PRAT_UO_ECO:F IM_PRAT_UO_FIS:F "
                               "IM_DECOMP_DATE:D IM_DECOMP_BASE_ORIG:F IM_DECOMP_AMPRA_ORIG:F IM_DECOMP_AMPRA_DEPREC_ORIG:F "
                               "IM_DECOMP_AMPRA:F IM_DECOMP_AMPRA_DEPREC:F IM_DECOMP_MODE:T1 IM_DECOMP_DUREE:F "
                               "IM_DECOMP_COEFF:F IM_DECOMP_TAUX:F IM_DECOMP_METHODE:T1 IM_DECOMP_FIS:B "
                               "IM_DECOMP_BASE_ORIG_FIS:F IM_DECOMP_AMPRA_ORIG_FIS:F IM_DECOMP_AMPRA_DEPREC_ORIG_FIS:F "
                               "IM_DECOMP_AMPRA_FIS:F IM_DECOMP_AMPRA_DEPREC_FIS:F IM_DECOMP_MODE_FIS:T1 "
                               "IM_DECOMP_DUREE_FIS:F IM_DECOMP_COEFF_FIS:F IM_DECOMP_TAUX_FIS:F IM_RESIDUELLE:F "
                               "IM_DED_VR_FIS:B TVTS_CODE:L IM_CO2:L IM_SOUMIS_TVS:B IM_CALC:B IM_DEGREV_INVEST:B IM_QTE:F "
                               "SEC_N1:T20 SEC_N2:T20 SEC_N3:T20 CR_CODE:T16 IM_ANNOTATIONS_INV:M DOC_INCLUS_DA:B "
                               "IM_SURAMORT_40PCT:B IM_AMPRA_SURAMORT_40PCT:F IM_VEH_EXCE:T1 IM_INTIT_ORIG_INT:L "
                               "IM_MTDOT_FIS:F IM_SURAMORT_TX:L IM_TVA_CODE:T16 IM_STATUT:L");
    return c;
}

// D_IMMO: the nine tables the module opens; TableAbsente names a table left out of the base.
inline kwebases::TDescriptionBase DescriptionImmo(const QString& TableAbsente = QString())
{
    // The description is plain data: tables first, then rows. Nothing is created here; a test
    // hands the result to the bench that builds the base, and may still add tables, columns or
    // rows to it before that.
    kwebases::TDescriptionBase d;
    d.Nom = QStringLiteral("D_IMMO");
    // Each entry gives the table name, a label for the reader, the key columns and the column
    // list. A semicolon joins the columns of a composite key: "IM_NUM;IMM_ANNEE" allows one manual
    // amount per asset and year, so the same asset can appear for 2022 and 2023 but not twice for
    // 2023. VERSION comes on top of the nine tables of the module, which makes ten entries.
    d.Tables = {
        {QStringLiteral("IMMOBILISATIONS"), QStringLiteral("the register and its bounds"), QStringLiteral("IM_NUM"),
         ColonnesImmobilisations()},
        {QStringLiteral("CESSION"), QStringLiteral("the disposals"), QStringLiteral("IM_NUM"),
         QStringLiteral("IM_NUM:T6 CE_DATE:D CE_PRIX:F")},
        {QStringLiteral("IMMO_MANUELLES"), QStringLiteral("the manual depreciations (NBManuelle)"),
         QStringLiteral("IM_NUM;IMM_ANNEE"), QStringLiteral("IM_NUM:T6 IMM_ANNEE:L IMM_MONTANT:F")},
        {QStringLiteral("IMMO_MANUELLES_FIS"), QStringLiteral("the manual tax depreciations (NBManuelleFis)"),
         QStringLiteral("IM_NUM;IMM_ANNEE"), QStringLiteral("IM_NUM:T6 IMM_ANNEE:L IMM_MONTANT:F")},
        {QStringLiteral("PLAFOND_VEH_PART"), QStringLiteral("the car ceilings"), QStringLiteral("PVP_DATE"),
         QStringLiteral("PVP_DATE:D PVP_MONTANT:F")},
        {QStringLiteral("ARCHIVAGE_IMMO"), QStringLiteral("the archive, detail of the register"),
         QStringLiteral("IM_NUM;AI_ANNEE"), QStringLiteral("IM_NUM:T6 AI_ANNEE:L AI_DOTATION:F")},
        {QStringLiteral("PARAMS"), QStringLiteral("the fixed-asset settings (one row)"), QStringLiteral("PA_ID"),
         QStringLiteral("PA_ID:A PA_COD_JOUR:T4 PA_DI:T13 PA_DC:T13 PA_CI:T13 PA_CC:T13 PA_AD:T13 PA_DD:T13 PA_DATE:D "
                        "PA_CLOTURE:B PA_MR:T13 PA_DR:T13")},
        {QStringLiteral("SECTION"), QStringLiteral("the sections"), QStringLiteral("CODE_SEC"),
         QStringLiteral("CODE_SEC:T20 LIB_SEC:T50")},
        {QStringLiteral("REGROUPEMENT_IMMO"), QStringLiteral("the groupings"), QStringLiteral("CODE_REG"),
         QStringLiteral("CODE_REG:T20 LIB_REG:T50")},
        {QStringLiteral("VERSION"), QStringLiteral("the stored version of the base"), QStringLiteral("VER_NUM"),
         QStringLiteral("VER_NUM:L")},
    };
    // The name must match exactly, capitals included. With the default argument no entry matches,
    // since each table above has a name, and all ten stay; with "CESSION" nine remain. A misspelt
    // name also removes nothing, so the test would then run on a full base without any warning.
    std::erase_if(d.Tables, [&](const kwebases::TTableBase& t) { return t.Nom == TableAbsente; });
    // The stored version equals the structure's: nothing to update.
    d.Lignes.push_back(Ligne(QStringLiteral("VERSION"), {{QStringLiteral("VER_NUM"), d.VersionStructure}}));
    // The VERSION row is the only data, so the register and the settings start empty and a test
    // adds the rows it needs.
    return d;
}

}   // namespace kwecompta
