// The dossier of the memory entry builder's tests: ECRITURE and LIGNE_ECRITURE with every column
// the builder and its synchroniser write (temporary codes and thread marks included), the
// journal natures (AC purchases 1, VT sales 2, BQ treasury 3, OD other) and accounts of every
// kind the line and entry controls read.
#pragma once
#include "BancEcritures.h"
#include "common/U_UtilsGestionGeneral.h"

#include <ostream>

// Control codes print as their number.
inline void PrintTo(TErreurEcriture e, std::ostream* os) { *os << int(e); }

namespace kwecompta {

inline TDescriptionBase DescriptionComptaDossierEcrituresLocales()
{
    TDescriptionBase d = DescriptionComptaDossierEcritures();
    RemplacerTable(d, {QStringLiteral("ECRITURE"), QStringLiteral("the entry headers"), QStringLiteral("ECR_CODE"),
                       QStringLiteral("ECR_CODE:A ECR_ANNEE:L ECR_MOIS:L ECR_MON:T1 JNL_CODE:T4 ECR_REF:T20 ECR_EXT:B "
                                      "ECR_GED:T50 ECR_DATE_VAL:D ECR_COL_VAL:T10 ECR_COL_BLOQUE:T10 ECR_STATUT:L "
                                      "ECR_COL_SAI:T10 ECR_DATE_SAI:D ECR_EIC:L ECR_TYPE_FACT:L ECR_COL_ORG:T10 "
                                      "ECR_DATE_ORG:D ECR_BRIVOLA:D ECR_URL:T255 ECR_NOTE:M ECR_NUM_FEC:L "
                                      "ECR_CODE_TEMP:L ECR_THREADID:L ECR_TRANS:D ECR_DATE_VALEUR_SELVO:D")});
    RemplacerTable(d, {QStringLiteral("LIGNE_ECRITURE"), QStringLiteral("the entry lines"), QStringLiteral("LE_CODE"),
                       QStringLiteral("LE_CODE:A ECR_CODE:L LE_JOUR:L LE_PIECE:T16 LE_FACTURE:T16 LE_LIB:T50 LE_LET:T4 "
                                      "LE_LETP1:B LE_LET_PARTIEL:B LE_RAPP:D LE_ANC:D LE_INFOS_EIC:T50 CPT_CODE:T13 "
                                      "LE_VAL_ECR:L LE_BQE_DOSSIER:L LE_BQE_TIERS:L LE_REGL:T1 LE_FOLIO:L LE_ORDRE:L "
                                      "TVA_CODE:T5 LE_QTE:F LE_QTE2:F LE_CHAMP_LIBRE1:T50 LE_CHAMP_LIBRE2:T50 "
                                      "UN_CODE:T5 UN_CODE2:T5 LE_CPT_TRF:T13 LE_DEB_ORG:C LE_CRE_ORG:C LE_TAUX:F "
                                      "LE_NOTE:M LE_DATE_TVA:D LE_DEB_PIV:C LE_CRE_PIV:C LE_CONV:B LE_GED:T50 "
                                      "LE_DATE_LET:D LE_URL:T255 LE_CODE_TEMP:L LE_THREADID:L")});
    AjouterColonnes(d, QStringLiteral("ECHEANCE"), QStringLiteral("ECH_CODE_TEMP:L ECH_THREADID:L"));
    // The VAT splits of collected and deductible VAT.
    d.Tables.push_back({QStringLiteral("LIGNE_TVA_ENCAISSEMENT"), QStringLiteral("the collected VAT splits"),
                        QStringLiteral("LTE_CODE"),
                        QStringLiteral("LTE_CODE:A LTE_OP:T10 TVA_CODE:T5 LTE_MT:C LE_CODE:L LTE_DATE_TAUX:D")});
    d.Tables.push_back({QStringLiteral("LIGNE_TVA_DECAISSEMENT"), QStringLiteral("the deductible VAT splits"),
                        QStringLiteral("LTD_CODE"),
                        QStringLiteral("LTD_CODE:A LTD_OP:T10 TVA_CODE:T5 LTD_MT:C LE_CODE:L LTD_DATE_TAUX:D")});
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                    QStringLiteral("PAR_INIT_ECR_SIMU:B PAR_ANA6:B PAR_ANA7:B PAR_ANA12345:B"));
    // Which accounts carry analytic (every line's account is asked).
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_ANA:T1"));
    // The order of the rows of a repartition key (the default key's row is written with it).
    AjouterColonnes(d, QStringLiteral("LIGNE_REPARTITION"), QStringLiteral("LR_ORDRE:L"));
    // What an account created from a line is given.
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_CATEG:T1 CPT_LETTRABLE:T1"));
    // What the account statement for the online copy reads.
    AjouterColonnes(d, QStringLiteral("COMPTE"),
                    QStringLiteral("CPT_JNL_CENTR:T4 TVA_CODE:T5 CPT_COMPTE_REF:T13 CPT_ECR_TYPE:T1 CPT_HT_AUTO:B "
                                   "CPT_INTRA_COMM:B"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("JOURNAL")) {
            const QString code = l.Valeurs[0].second.toString();
            l.Valeurs.push_back({QStringLiteral("JNL_NATURE"), code == QStringLiteral("AC") ? 1 : 2});
        }
    d.Lignes.push_back(Ligne(QStringLiteral("JOURNAL"), {{QStringLiteral("JNL_CODE"), QStringLiteral("BQ")},
                                                         {QStringLiteral("JNL_LIB"), QStringLiteral("Banque")},
                                                         {QStringLiteral("JNL_NATURE"), 3}}));
    d.Lignes.push_back(Ligne(QStringLiteral("JOURNAL"), {{QStringLiteral("JNL_CODE"), QStringLiteral("OD")},
                                                         {QStringLiteral("JNL_LIB"), QStringLiteral("Divers")},
                                                         {QStringLiteral("JNL_NATURE"), 4}}));
    for (const char* c : {"607000", "622000", "445660", "445710", "411ABC", "706000", "C0001", "F0001", "401100"})
        d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(c)},
                                                            {QStringLiteral("CPT_LIB"), QString::fromLatin1(c)},
                                                            {QStringLiteral("CPT_COL"), false}}));
    return d;
}

// The firm's settings with the conversion-gap accounts: 476 (debit side) and 477 (credit side),
// completed with zeros to the dossier's account length.
inline TDescriptionBase DescriptionComptaCabinetEcrituresLocales()
{
    TDescriptionBase d = DescriptionComptaCabinetCycles();
    AjouterColonnes(d, QStringLiteral("PARAMETRAGE"), QStringLiteral("PAR_CPT_EURO_CRE:T13 PAR_CPT_EURO_DEB:T13"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRAGE")) {
            l.Valeurs.push_back({QStringLiteral("PAR_CPT_EURO_CRE"), QStringLiteral("477")});
            l.Valeurs.push_back({QStringLiteral("PAR_CPT_EURO_DEB"), QStringLiteral("476")});
        }
    return d;
}

// The online copy of a published dossier as the synchroniser writes it (entries, lines, due dates,
// accounts, balance, analytic lines), in the copy's own spelling.
inline TDescriptionBase DescriptionCopieEnLigneSynchro()
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA_WEB");
    d.Tables = {
        {QStringLiteral("ecriture"), QStringLiteral("the online entries"), QStringLiteral("ecr_code"),
         QStringLiteral("ecr_code:A ecr_annee:L ecr_mois:L ecr_mon:T1 ecr_ext:L ecr_ref:T20 jnl_code:T4 ecr_ged:T50 "
                        "ecr_code_mdb:L ecr_code_temp:L ecr_brivola:D ecr_threadid:L"),
         // The indexes the schema update adds to the copy for the local keys.
         {QStringLiteral("ecr_code_mdb=ecr_code_mdb")}},
        {QStringLiteral("ligne_ecriture"), QStringLiteral("the online lines"), QStringLiteral("le_code"),
         QStringLiteral("le_code:A ecr_code:L le_jour:L le_piece:T16 le_lib:T50 le_let:T4 le_letp1:L le_anc:D "
                        "le_rapp:D le_deb_org:C le_cre_org:C le_deb_piv:C le_cre_piv:C le_val_ecr:L le_folio:L "
                        "le_bqe_dossier:L le_bqe_tiers:L le_regl:T1 le_ordre:L le_qte:C un_code:T5 le_cpt_trf:T13 "
                        "cpt_code:T13 tva_code:T5 le_ged:T50 le_let_partiel:L le_qte2:C un_code2:T5 le_facture:T16 "
                        "le_code_mdb:L le_date_let:D"),
         {QStringLiteral("le_code_mdb=le_code_mdb")}},
        {QStringLiteral("echeance"), QStringLiteral("the online due dates"), QStringLiteral("ech_code"),
         QStringLiteral("ech_code:A le_code:L ech_date:D ech_montant:C ech_val_ecr:L ech_bqe_dossier:L "
                        "ech_bqe_tiers:L ech_regl:T1 ech_code_mdb:L")},
        {QStringLiteral("compte"), QStringLiteral("the online accounts"), QStringLiteral("cpt_code"),
         QStringLiteral("cpt_code:T13 cpt_categ:T1 cpt_lib:T50 cpt_lettrable:T1 cpt_jnl_centr:T4 cpt_col:L cpt_act:T1 "
                        "tva_code:T5 cpt_compte_ref:T13 cpt_ecr_type:T1 cpt_ht_auto:L cpt_ana:T1 cr_code:T10 "
                        "cpt_intra_comm:L cpt_der_let:T4")},
        {QStringLiteral("balance"), QStringLiteral("the online balance"), QStringLiteral("cpt_code"),
         QStringLiteral("cpt_code:T13 cpt_categ:T1 cyc_code:T10 bal_deb_n:C bal_cre_n:C bal_deb_np1:C bal_cre_np1:C")},
        {QStringLiteral("synchro_enreg"), QStringLiteral("the web changes"), QStringLiteral("se_code"),
         QStringLiteral("se_code:A se_fonc_code:T10 se_commentaire:T50")},
        {QStringLiteral("analytique"), QStringLiteral("the online analytic lines"), QStringLiteral("ana_code"),
         QStringLiteral("ana_code:A le_code:L ana_n1:T20 ana_n2:T20 ana_n3:T20 ana_deb_org:F ana_cre_org:F "
                        "ana_deb_piv:F ana_cre_piv:F ana_qte:F ana_qte2:F")}};
    return kwebases::AvecTablesLivrees(d, QStringLiteral("D_BRIVOLA"));
}

// The dossier of Banc opened for the memory builder: its financial year from March 2022 to
// February 2023 in euros, the definitive closing of February 2022, the commons open and the
// accounts, collectives and journals read.
inline void OuvrirDossierEcrituresLocales(TBancCompta& Banc)
{
    Banc.OuvrirDossierCompta();
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = EncodeDate(2022, 3, 1);
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = EncodeDate(2023, 2, 28);
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
    TBancCompta::Executer(Banc.BaseDossier(), QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(2022, 2, 28)"));
    DataModuleBDDCompta()->OuvrirCommun(false);
    for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                          DataModuleBDDCompta()->TableJOURNAL()})
        if (!t->Active())
            t->Open();
}

}  // namespace kwecompta
