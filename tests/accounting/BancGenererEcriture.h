// The dossier of the direct entry builder's tests and benchmark: the memory builder's dossier (its
// analytic switches, key-row order and VAT splits included) with the balance-rebuild marker and
// an inactive account 622100; the same with lettering and what a deletion writes; the online copy.
#pragma once
#include "BancGenererEcritureLocale.h"

#include <algorithm>

namespace kwecompta {

inline TDescriptionBase DescriptionDossierGenEcr()
{
    TDescriptionBase d = DescriptionComptaDossierEcrituresLocales();
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                    QStringLiteral("PAR_RECALCULER_BALANCE:T1"));
    // An inactive account for the worker.
    d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("622100")},
                                                        {QStringLiteral("CPT_LIB"), QStringLiteral("Inactif")},
                                                        {QStringLiteral("CPT_COL"), false},
                                                        {QStringLiteral("CPT_ACT"), QStringLiteral("N")}}));
    return d;
}

// The direct builder's dossier with what a balance rebuild reads besides (archives, history, ...),
// taken from the balance tests' dossier.
inline TDescriptionBase DescriptionDossierGenEcrEtReconstruction()
{
    TDescriptionBase d = DescriptionDossierGenEcr();
    const TDescriptionBase b = DescriptionComptaDossierBalance();
    for (const auto& t : b.Tables) {
        if (std::any_of(d.Tables.begin(), d.Tables.end(), [&](const auto& e) { return e.Nom == t.Nom; }))
            continue;
        d.Tables.push_back(t);
        for (const auto& l : b.Lignes)
            if (l.Table == t.Nom)
                d.Lignes.push_back(l);
    }
    return d;
}

// The direct builder's dossier with lettering, the deletion archive, the forced due-date amounts
// of clients and suppliers.
inline TDescriptionBase DescriptionDossierGenEcrSuppression()
{
    TDescriptionBase d = DescriptionDossierGenEcr();
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_DER_LET:T5 CPT_NIV_REL:L"));
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                    QStringLiteral("PAR_LET_PARTIEL:T1 PAR_CONTR_DATE:T1 PAR_CONTR_JNL:T4 PAR_CPT_ECART_DEB:T13 "
                                   "PAR_CPT_ECART_CRE:T13"));
    d.Tables.push_back({QStringLiteral("ECRITURE_SUPPRIMEE"), QStringLiteral("the archive of deleted lines"),
                        QStringLiteral("ES_CODE"),
                        QStringLiteral("ES_CODE:A ES_DATE_SUPPR:D ES_COL_SUPPR:T10 ECR_CODE:L ECR_ANNEE:L ECR_MOIS:L "
                                       "ECR_EXT:B ECR_REF:T30 JNL_CODE:T4 ECR_GED:T50 ECR_BRIVOLA:D ECR_DATE_VAL:D "
                                       "ECR_COL_VAL:T10 ECR_DATE_SAI:D ECR_COL_SAI:T10 ECR_STATUT:L "
                                       "ECR_DATE_VALEUR_SELVO:D ECR_NUM_FEC:L LE_CODE:L LE_JOUR:L LE_ORDRE:L "
                                       "CPT_CODE:T13 LE_DEB_PIV:C LE_CRE_PIV:C LE_REGL:T1 LE_QTE:F UN_CODE:T5 "
                                       "LE_PIECE:T16 LE_FACTURE:T16 LE_LIB:T50 ECR_DATE_ORG:D ECR_COL_ORG:T10 LE_QTE2:F "
                                       "UN_CODE2:T5")});
    d.Tables.push_back({QStringLiteral("CLT_MT_FORCE_ECHEANCE"), QStringLiteral("the forced client due amounts"),
                        QStringLiteral("MFE_CODE"), QStringLiteral("MFE_CODE:A MFE_VAL_ECR:L")});
    d.Tables.push_back({QStringLiteral("FOURN_MT_FORCE_ECHEANCE"), QStringLiteral("the forced supplier due amounts"),
                        QStringLiteral("FMFE_CODE"), QStringLiteral("FMFE_CODE:A FMFE_VAL_ECR:L")});
    return d;
}

// The online copy of a published dossier as the direct builder writes it: entries, lines with
// their analytics and due dates, accounts, balance, journals, web changes and tasks.
inline TDescriptionBase DescriptionCopieGenEcr()
{
    TDescriptionBase d;
    d.Nom = QStringLiteral("D_COMPTA_WEB");
    d.Tables = {
        {QStringLiteral("ecriture"), QStringLiteral("the online entries"), QStringLiteral("ecr_code"),
         QStringLiteral("ecr_code:A ecr_annee:L ecr_mois:L ecr_mon:T1 ecr_ext:L ecr_ref:T20 jnl_code:T4 ecr_ged:T50 "
                        "ecr_code_mdb:L ecr_brivola:D")},
        {QStringLiteral("ligne_ecriture"), QStringLiteral("the online lines"), QStringLiteral("le_code"),
         QStringLiteral("le_code:A ecr_code:L le_jour:L le_piece:T16 le_lib:T50 le_let:T4 le_letp1:L le_anc:D "
                        "le_rapp:D le_deb_org:C le_cre_org:C le_deb_piv:C le_cre_piv:C le_val_ecr:L le_folio:L "
                        "le_bqe_dossier:L le_bqe_tiers:L le_regl:T1 le_ordre:L le_qte:C un_code:T5 le_cpt_trf:T13 "
                        "cpt_code:T13 tva_code:T5 le_ged:T50 le_let_partiel:L le_qte2:C un_code2:T5 le_date_let:D "
                        "le_facture:T16 le_code_mdb:L")},
        {QStringLiteral("analytique"), QStringLiteral("the online analytic lines"), QStringLiteral("ana_code"),
         QStringLiteral("ana_code:A le_code:L ana_n1:T20 ana_n2:T20 ana_n3:T20 ana_deb_org:C ana_cre_org:C "
                        "ana_deb_piv:C ana_cre_piv:C ana_qte:F ana_qte2:F")},
        {QStringLiteral("echeance"), QStringLiteral("the online due dates"), QStringLiteral("ech_code"),
         QStringLiteral("ech_code:A le_code:L ech_montant:C")},
        {QStringLiteral("compte"), QStringLiteral("the online accounts"), QStringLiteral("cpt_code"),
         QStringLiteral("cpt_code:T13 cpt_categ:T1 cpt_lib:T50 cpt_lettrable:T1 cpt_jnl_centr:T4 cpt_col:L cpt_act:T1 "
                        "tva_code:T5 cpt_compte_ref:T13 cpt_ecr_type:T1 cpt_ht_auto:L cpt_ana:T1 cr_code:T10 "
                        "cpt_intra_comm:L")},
        {QStringLiteral("balance"), QStringLiteral("the online balance"), QStringLiteral("cpt_code"),
         QStringLiteral("cpt_code:T13 cpt_categ:T1 cyc_code:T1 bal_deb_n:C bal_cre_n:C bal_deb_np1:C bal_cre_np1:C")},
        {QStringLiteral("journal"), QStringLiteral("the online journals"), QStringLiteral("jnl_code"),
         QStringLiteral("jnl_code:T4 jnl_lib:T50")},
        {QStringLiteral("synchro_enreg"), QStringLiteral("the web changes"), QStringLiteral("se_code"),
         QStringLiteral("se_code:A se_fonc_code:T10 se_commentaire:T50")},
        {QStringLiteral("tache"), QStringLiteral("the online tasks"), QStringLiteral("ta_code"),
         QStringLiteral("ta_code:L ta_date_creation:D ta_sujet:T100 ta_note:T255 ta_termine:L ta_avancement:L "
                        "ta_categorie:T50 ecr_code:L")}};
    d.Lignes.push_back(Ligne(QStringLiteral("journal"), {{QStringLiteral("jnl_code"), QStringLiteral("OD")},
                                                         {QStringLiteral("jnl_lib"), QStringLiteral("Divers")}}));
    for (const char* c : {"607000", "401100"})
        d.Lignes.push_back(Ligne(QStringLiteral("compte"), {{QStringLiteral("cpt_code"), QString::fromLatin1(c)},
                                                            {QStringLiteral("cpt_lib"), QString::fromLatin1(c)},
                                                            {QStringLiteral("cpt_act"), QStringLiteral("N")}}));
    return kwebases::AvecTablesLivrees(d, QStringLiteral("D_BRIVOLA"));
}

// The open dossier's year set for the direct builder's tests: its bounds in euros, the final
// edition on the day before the year, no rebuild pending, the accounting commons open and the data
// module's account, collective, journal and parameter tables read again.
inline void PreparerExerciceGenEcr(TBancCompta& Banc, TDateTime Debut, TDateTime Fin)
{
    DataModuleBDDCommun()->EnregDossier().DOS_DEB_EX0 = Debut;
    DataModuleBDDCommun()->EnregDossier().DOS_FIN_EX0 = Fin;
    DataModuleBDDCommun()->EnregDossier().DOS_MON_EX0 = QLatin1Char('E');
    int a = 0, m = 0, j = 0;
    DecodeDate(Debut - 1, a, m, j);
    TBancCompta::Executer(Banc.BaseDossier(),
                          QStringLiteral("UPDATE PARAMETRE SET PAR_ED_DEF = DATESERIAL(%1, %2, %3), "
                                         "PAR_RECALCULER_BALANCE = \"N\"").arg(a).arg(m).arg(j));
    DataModuleBDDCompta()->OuvrirCommun(false);
    for (TKWETable* t : {DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TableCOLLECTIF(),
                          DataModuleBDDCompta()->TableJOURNAL(), DataModuleBDDCompta()->TablePARAMETRE()}) {
        t->Close();
        t->Open();
    }
}

// The dossier opened for the direct builder's tests, on the year 01/03/2022 - 28/02/2023.
inline void OuvrirDossierGenEcr(TBancCompta& Banc)
{
    Banc.OuvrirDossierCompta();
    PreparerExerciceGenEcr(Banc, EncodeDate(2022, 3, 1), EncodeDate(2023, 2, 28));
}

}  // namespace kwecompta
