// The dossier of the analytic split window's tests on a stored entry: the memory builder's
// dossier with one level of analytic sections and entry 5, whose line 10 is split on section C.
#pragma once
#include "BancGenererEcritureLocale.h"
#include "data/noyau/U_KWEBdd.h"

namespace kwecompta {

// Entry 5 of June 2022 in journal AC, its line 10 on 607000 (debit 100) split on section C.
inline TDescriptionBase DossierSaisieAnaLocale()
{
    TDescriptionBase d = DescriptionComptaDossierEcrituresLocales();
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                    QStringLiteral("PAR_ANA_LIB_N1:T20 PAR_ANA_LIB_N2:T20 PAR_ANA_LIB_N3:T20 PAR_ANA_NON_HIERARCHIQUE:B"));
    d.Tables.push_back({QStringLiteral("SECTION_ANA"), QStringLiteral("the analytic sections"), QStringLiteral("SEC_CODE"),
                        QStringLiteral("SEC_CODE:A SEC_N1:T20 SEC_N2:T20 SEC_N3:T20 SEC_LIB:T255"),
                        {QStringLiteral("N1_N2_N3=SEC_N1;SEC_N2;SEC_N3")}});
    for (const auto& [n1, lib] : std::vector<std::pair<const char*, const char*>>{{"A", "Atelier"}, {"C", "Chantier"}})
        d.Lignes.push_back(Ligne(QStringLiteral("SECTION_ANA"), {{QStringLiteral("SEC_N1"), QString::fromLatin1(n1)},
                                                                 {QStringLiteral("SEC_N2"), QString()},
                                                                 {QStringLiteral("SEC_N3"), QString()},
                                                                 {QStringLiteral("SEC_LIB"), QString::fromLatin1(lib)}}));
    d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 5}, {QStringLiteral("ECR_ANNEE"), 2022},
                                                          {QStringLiteral("ECR_MOIS"), 6}, {QStringLiteral("ECR_MON"), QStringLiteral("E")},
                                                          {QStringLiteral("JNL_CODE"), QStringLiteral("AC")}}));
    d.Lignes.push_back(Ligne(QStringLiteral("LIGNE_ECRITURE"),
                             {{QStringLiteral("LE_CODE"), 10}, {QStringLiteral("ECR_CODE"), 5}, {QStringLiteral("LE_JOUR"), 5},
                              {QStringLiteral("LE_ORDRE"), 0}, {QStringLiteral("CPT_CODE"), QStringLiteral("607000")},
                              {QStringLiteral("LE_PIECE"), QStringLiteral("P1")}, {QStringLiteral("LE_LIB"), QStringLiteral("Achat")},
                              {QStringLiteral("LE_DEB_ORG"), 100}, {QStringLiteral("LE_CRE_ORG"), 0},
                              {QStringLiteral("LE_DEB_PIV"), 100}, {QStringLiteral("LE_CRE_PIV"), 0},
                              {QStringLiteral("LE_TAUX"), 1}, {QStringLiteral("LE_REGL"), QStringLiteral("R")},
                              {QStringLiteral("LE_CONV"), false}}));
    d.Lignes.push_back(Ligne(QStringLiteral("ANALYTIQUE"),
                             {{QStringLiteral("LE_CODE"), 10}, {QStringLiteral("ANA_N1"), QStringLiteral("C")},
                              {QStringLiteral("ANA_N2"), QString()}, {QStringLiteral("ANA_N3"), QString()},
                              {QStringLiteral("ANA_DEB_ORG"), 100}, {QStringLiteral("ANA_CRE_ORG"), 0},
                              {QStringLiteral("ANA_DEB_PIV"), 100}, {QStringLiteral("ANA_CRE_PIV"), 0}}));
    return d;
}


// The dossier of Banc (made from DossierSaisieAnaLocale) opened for the split window: the
// memory builder's financial year, one analytic level on classes 6 and 7, analytic on 607000,
// and the tables the window reads.
inline void OuvrirDossierSaisieAnaLocale(TBancCompta& Banc)
{
    OuvrirDossierEcrituresLocales(Banc);
    for (const char* sql : {"UPDATE PARAMETRE SET PAR_NIV_ANA = 1, PAR_ANA_LIB_N1 = \"Activité\", "
                            "PAR_ANA_NON_HIERARCHIQUE = FALSE, PAR_ANA6 = TRUE, PAR_ANA7 = TRUE, PAR_ANA12345 = FALSE",
                            "UPDATE COMPTE SET CPT_ANA = \"O\" WHERE CPT_CODE = \"607000\""})
        TBancCompta::Executer(Banc.BaseDossier(), QString::fromUtf8(sql));
    for (TKWETable* t : {DataModuleBDDCompta()->TablePARAMETRE(), DataModuleBDDCompta()->TableSECTION_ANA()})
        if (!t->Active())
            t->Open();
    KWEBdd::RafraichirTables({DataModuleBDDCompta()->TableCOMPTE(), DataModuleBDDCompta()->TablePARAMETRE()});
}

}   // namespace kwecompta
