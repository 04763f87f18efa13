// The two steps of the new chart of accounts. Values read from the bases are written into the
// statements as Jet literals (texts quoted with their quotes doubled, amounts with ".").
#include "schema/dossierweb/U_MAJEtapesNPC.h"

#include "common/U_UtilsGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"

#include <QStringList>
#include <initializer_list>

namespace {

// Runs Travail inside a transaction block of the base; a failure drops the block's work.
template <class TTravail> void DansBlocNPC(TKWEDataBase& Base, TTravail Travail)
{
    // Opened outside the try, so that a failed opening does not lead to the cancelling of a block
    // that does not exist.
    Base.DebutBlocTransactionnel(true);
    try {
        Travail();
    } catch (...) {
        // Cancels first, then rethrows the same exception, so the caller gets the original error
        // with the block's work already dropped.
        Base.AnnulerBlocTransactionnel();
        throw;
    }
    Base.FinBlocTransactionnel();
}

QString FichierCommunNPC(const QString& Nom) { return ParametrageCommun().RepCommun + QLatin1Char('/') + Nom; }

// A column copied from the current row: T text, B Boolean, I integer, M amount.
struct TColonneCopieeNPC {
    // Serves twice: as the field read in the current row and as the column written in the new one.
    const char* Nom;
    char Genre;
};
// One parameter table that holds a row for the current chart and one for the new chart. The new
// row joins Copiees, Fixes and Drapeau in a single INSERT, so a column may appear in only one of
// the three. For VMP_PARAM, three accounts are copied, VP_PRODUIT and VP_CHARGE receive "7673" and
// "6673", and VP_UTIL_NPC is set. A column named in none of them is left to the table's default.
struct TTableNPC {
    const char* Table;
    // The Boolean column that tells the two rows apart: FALSE for the current chart, TRUE for the
    // new one.
    const char* Drapeau;
    std::initializer_list<TColonneCopieeNPC> Copiees;
    // The fixed values of the row of the new chart: column and literal.
    std::initializer_list<std::pair<const char*, const char*>> Fixes;
};

// Texts of the fixed values are quoted; numbers are written as they are.
const TTableNPC KTablesNPC[] = {
    {"VMP_PARAM", "VP_UTIL_NPC", {{"VP_PROVISION", 'T'}, {"VP_DOTATION", 'T'}, {"VP_REPRISE", 'T'}},
     {{"VP_PRODUIT", "\"7673\""}, {"VP_CHARGE", "\"6673\""}}},
    {"EMPRUNT_PARAM_COMPTE", "EPC_UTIL_NPC",
     {{"EPC_EMP_ETAB_CREDIT", 'T'}, {"EPC_EMP_ETAB_AUTRE", 'T'}, {"EPC_EMP_ECHUS", 'T'}, {"EPC_INT_CHARGE", 'T'},
      {"EPC_ASSUR_PRIME", 'T'}, {"EPC_FRAIS_DOSSIER", 'T'}, {"EPC_UTIL_CPT_EMP", 'B'}, {"EPC_CCA", 'T'}, {"EPC_COM", 'T'}},
     {{"EPC_INT_ETAB_CREDIT", "\"1648\""}, {"EPC_INT_ETAB_AUTRE", "\"1688\""}, {"EPC_ASSUR_ETAB_CREDIT", "\"16481\""},
      {"EPC_ASSUR_ETAB_AUTRE", "\"16881\""}, {"EPC_COM_ETAB_CREDIT", "\"16482\""}, {"EPC_COM_ETAB_AUTRE", "\"16882\""}}},
    {"PROVCP_CPT", "PROVCP_UTIL_NPC",
     {{"PROVCP_CP_1", 'T'}, {"PROVCP_CP_2", 'T'}, {"PROVCP_CS_1", 'T'}, {"PROVCP_CS_2", 'T'}, {"PROVCP_CF_1", 'T'}},
     {{"PROVCP_DATE_ECR", "0"}, {"PROVCP_GEST_CALC", "0"}, {"PROVCP_MT_CS", "0"}, {"PROVCP_MT_CF", "0"},
      {"PROVCP_CF_2", "\"44811\""}}},
    {"REM_A_PAYER_CPT", "REM_UTIL_NPC", {{"REM_PRIME_3", 'T'}, {"REM_CS_1", 'T'}, {"REM_CS_2", 'T'}, {"REM_CF_1", 'T'}},
     {{"REM_DATE_ECR", "0"}, {"REM_TAUX_CS", "0"}, {"REM_TAUX_CF", "0"}, {"REM_CF_2", "\"44812\""}}},
    {"RTTCOMP_CPT", "RTTCOMP_UTIL_NPC",
     {{"RTTCOMP_PROV_1", 'T'}, {"RTTCOMP_PROV_2", 'T'}, {"RTTCOMP_CS_1", 'T'}, {"RTTCOMP_CS_2", 'T'}, {"RTTCOMP_CF_1", 'T'}},
     {{"RTTCOMP_DATE_ECR", "0"}, {"RTTCOMP_GEST_CALC", "0"}, {"RTTCOMP_TAUX_CS", "0"}, {"RTTCOMP_TAUX_CF", "0"},
      {"RTTCOMP_CF_2", "\"44811\""}}},
    {"TVTS_PARAM", "TVTS_UTIL_NPC",
     {{"TVTS_PARAM_CHARGE", 'T'}, {"TVTS_RAC_CHARGE", 'T'}, {"TVTS_PARAM_CHARGE_MARCHANDISE", 'T'},
      {"TVTS_RAC_CHARGE_MARCHANDISE", 'T'}},
     {{"TVTS_PARAM_APAYER", "\"44812\""}, {"TVTS_RAC_APAYER", "\"44812\""}}},
    {"TF_PARAM", "TFP_UTIL_NPC", {{"TFP_CHG_AVA", 'T'}, {"TFP_RAC_CHG", 'T'}}, {{"TFP_CHG_PAY", "\"44812\""}}},
    {"TGAP_PARAM", "TGAP_UTIL_NPC", {{"TGAP_PARAM_CHARGE", 'T'}, {"TGAP_RAC_CHARGE", 'T'}},
     {{"TGAP_PARAM_APAYER", "\"44812\""}, {"TGAP_RAC_APAYER", "\"44812\""}}},
    {"TVVI_PARAM", "TVVI_UTIL_NPC", {{"TVVI_PARAM_CHARGE", 'T'}, {"TVVI_PARAM_CONST_AVANCE", 'T'}},
     {{"TVVI_PARAM_APAYER", "\"44812\""}}},
    {"CHARGE_PARAM_COMPTE", "CPC_UTIL_NPC",
     {{"CPC_CAP", 'T'}, {"CPC_CCA", 'T'}, {"CPC_PCA", 'T'}, {"CPC_TYPE_GEN_ECR", 'I'}, {"CPC_CAP_LIB", 'T'},
      {"CPC_CCA_LIB", 'T'}, {"CPC_PAR_LIB", 'T'}, {"CPC_PCA_LIB", 'T'}},
     {{"CPC_PAR", "\"4677\""}}},
    {"CET_PARAM", "CET_UTIL_NPC",
     {{"CET_PARAM_IMPOT_TP", 'T'}, {"CET_PARAM_PROD_DIV", 'T'}, {"CET_PARAM_CHARGE_CONST_AVANCE", 'T'},
      {"CET_PARAM_AUTRE_IMPOT_ASSIMIL", 'T'}, {"CET_PARAM_CPT_ACPT", 'T'}, {"CET_TAUX_PLAF", 'M'},
      {"CET_FRAIS_GESTION", 'M'}, {"CET_TAUX_PLAF_DEPUIS_2021", 'M'}, {"CET_TAUX_PLAF_DEPUIS_2023", 'M'},
      {"CET_TAUX_PLAF_DEPUIS_2024", 'M'}, {"CET_FRAIS_GESTION_DEPUIS_2023", 'M'}, {"CET_TAUX_PLAF_DEPUIS_2025", 'M'},
      {"CET_TAUX_PLAF_DEPUIS_2026", 'M'}, {"CET_TAUX_PLAF_DEPUIS_2027", 'M'}},
     {{"CET_PARAM_PROD_RECEV", "\"4482\""}, {"CET_PARAM_CHARGE_A_PAYER", "\"44812\""}, {"CET_PARAM_DEGREV_IMPOT", "\"7584\""}}},
    {"TIC_PARAM", "TIC_UTIL_NPC", {{"TIC_PARAM_CPT_CHARGE", 'T'}, {"TIC_PARAM_AUTRE_IMPOT", 'T'}},
     {{"TIC_PARAM_CPT_CHARGE_APAYER", "\"44812\""}}},
    {"FRAISFI_PARAM", "FRAISFI_UTIL_NPC",
     {{"FRAISFI_EXPL_RAC", 'T'}, {"FRAISFI_EXPL_TYP", 'I'}, {"FRAISFI_BANQ_TYP", 'I'}, {"FRAISFI_EMPR_RAC", 'T'},
      {"FRAISFI_EMPR_TYP", 'I'}, {"FRAISFI_FRAIS_RAC", 'T'}},
     {{"FRAISFI_BANQ_RAC", "\"512\""}}},
    {"SUB_PARAM_COMPTE", "SPC_UTIL_NPC", {{"SPC_SUB_INSCRITE", 'T'}}, {{"SPC_QUOTE_PART", "\"747\""}}},
};

// The literal of a copied column of the current row (of its default when there is none).
QString ValeurCopieeNPC(TKWEQuery& Courante, const TColonneCopieeNPC& Colonne)
{
    const KWEValSQLJet& jet = KWEValSQLJet::Dialecte();
    // With no current row, f stays null and each kind falls back to its own default: false, 0, a
    // zero amount or an empty text. The new row can then still be written.
    const bool vide = Courante.Eof();
    TField* f = vide ? nullptr : Courante.FieldByName(QLatin1String(Colonne.Nom));
    switch (Colonne.Genre) {
    case 'B': return jet.Booleen(f ? f->GetAsBoolean() : false);
    case 'I': return QString::number(f ? f->AsInteger() : 0);
    // Amounts are read as Currency instead of through a floating-point type, and Monnaie writes
    // them with "." as the decimal separator.
    case 'M': return KWEValSQL::Monnaie(f ? f->AsCurrency() : Currency());
    default: return jet.Texte(f ? f->AsString() : QString());
    }
}

}   // namespace

// Copies the reference roots of the charts other than "BIC" into RACINE_REFERENCE_NPC, keeping
// chart, root and label unchanged.
void TMajRacineReferenceNPC::Executer()
{
    ExecuterEtapeSurBase(QStringLiteral("COMMUN"), FichierCommunNPC(QStringLiteral("C_COMMUN.MDB")), TLiaisonEtapeMAJ::Commune,
                         [](TKWEDataBase& Base) {
                             // The rows are read from one table and written to another, so the
                             // loop never meets the rows it has just inserted.
                             auto q = KWEBdd::CreerRequete(&Base,
                                                           QStringLiteral("SELECT PR_CODE, RR_RAC, RR_LIB FROM RACINE_REFERENCE "
                                                                          "WHERE (PR_CODE <> \"BIC\") ORDER BY PR_CODE, RR_RAC"),
                                                           true);
                             const KWEValSQLJet& jet = KWEValSQLJet::Dialecte();
                             // The whole copy is one block: a failure on any row drops the rows
                             // inserted before it. When the query returns nothing, the block
                             // closes without an insertion.
                             DansBlocNPC(Base, [&] {
                                 for (q->First(); !q->Eof(); q->Next())
                                     KWEBdd::ExecuterSQL(&Base, QStringLiteral("INSERT INTO RACINE_REFERENCE_NPC (PR_CODE, RR_RAC, RR_LIB) "
                                                                               "VALUES (%1, %2, %3)")
                                                                    .arg(jet.Texte(q->FieldByName(QStringLiteral("PR_CODE"))->AsString()),
                                                                         jet.Texte(q->FieldByName(QStringLiteral("RR_RAC"))->AsString()),
                                                                         jet.Texte(q->FieldByName(QStringLiteral("RR_LIB"))->AsString())));
                             });
                         });
}

// Rebuilds, for each table of KTablesNPC, the row of the new chart from the row of the current
// one. The current row is only read.
void TMajORI_NPC::Executer()
{
    ExecuterEtapeSurBase(QStringLiteral("C_REVISION"), FichierCommunNPC(QStringLiteral("C_REVISION.MDB")),
                         TLiaisonEtapeMAJ::Commune, [](TKWEDataBase& Base) {
                             // A single block covers all the tables, so a failure on the last one
                             // also restores the rows deleted from the first ones. The revision
                             // base never keeps a mixture of rebuilt and old tables.
                             DansBlocNPC(Base, [&] {
                                 for (const TTableNPC& t : KTablesNPC) {
                                     const QString table = QLatin1String(t.Table), drapeau = QLatin1String(t.Drapeau);
                                     // Removing the former row of the new chart first makes the
                                     // step repeatable: a second run replaces that row instead of
                                     // adding another. Values entered in it since then are lost.
                                     KWEBdd::ExecuterSQL(&Base, QStringLiteral("DELETE * FROM %1 WHERE (%2 = TRUE)").arg(table, drapeau));
                                     auto courante = KWEBdd::CreerRequete(
                                         &Base, QStringLiteral("SELECT * FROM %1 WHERE (%2 = FALSE)").arg(table, drapeau), true);
                                     // Only the first row found is used, as nothing moves the
                                     // query further. If the table had several rows with the flag
                                     // at FALSE, the others would be ignored.
                                     courante->First();
                                     // The two lists are paired by position, so each column added
                                     // must be followed by its value before the next one.
                                     QStringList colonnes, valeurs;
                                     for (const TColonneCopieeNPC& c : t.Copiees) {
                                         colonnes << QLatin1String(c.Nom);
                                         valeurs << ValeurCopieeNPC(*courante, c);
                                     }
                                     // These values are already complete literals, with quotes
                                     // where the column is a text, so they must not go through the
                                     // dialect again: "44812" would end up quoted twice.
                                     for (const auto& [colonne, valeur] : t.Fixes) {
                                         colonnes << QLatin1String(colonne);
                                         valeurs << QLatin1String(valeur);
                                     }
                                     // The flag closes the list. Set to TRUE, it makes this row
                                     // the one that the next run deletes.
                                     colonnes << drapeau;
                                     valeurs << QStringLiteral("TRUE");
                                     // For EMPRUNT_PARAM_COMPTE this gives nine copied columns,
                                     // six fixed ones and the flag, so sixteen names facing
                                     // sixteen values. The three texts are filled in one call, so
                                     // a copied label containing "%1" is not taken for a marker.
                                     KWEBdd::ExecuterSQL(&Base, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                                    .arg(table, colonnes.join(QStringLiteral(", ")),
                                                                         valeurs.join(QStringLiteral(", "))));
                                 }
                             });
                         });
}
