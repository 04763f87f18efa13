// The dossier of the analytic split window's tests: the direct builder's dossier with the
// window's analytic settings, accounts and sections.
#pragma once
#include "BancGenererEcriture.h"

namespace kwecompta {

// The direct builder's dossier (every column it writes, the online copy's switches) with the
// window's analytic settings: one level, analytic on every class, the accounts 601000 (no
// quantity), 602000 (quantity) and 603000 (quantity, key K1), the sections A, B and C, and an
// entry 5 of March 2024 on AC.
inline TDescriptionBase DescriptionDossierSaisieAna()
{
    TDescriptionBase d = DescriptionDossierGenEcr();
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                    QStringLiteral("PAR_ANA_LIB_N1:T20 PAR_ANA_LIB_N2:T20 PAR_ANA_LIB_N3:T20 PAR_ANA_NON_HIERARCHIQUE:B"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRE"))
            for (const auto& v : std::vector<std::pair<QString, QVariant>>{
                     {QStringLiteral("PAR_NIV_ANA"), 1}, {QStringLiteral("PAR_ANA_LIB_N1"), QStringLiteral("Activité")},
                     {QStringLiteral("PAR_ANA_LIB_N2"), QStringLiteral("Atelier")}, {QStringLiteral("PAR_ANA_LIB_N3"), QStringLiteral("Poste")},
                     {QStringLiteral("PAR_ANA_NON_HIERARCHIQUE"), false}, {QStringLiteral("PAR_ANA6"), true},
                     {QStringLiteral("PAR_ANA7"), true}, {QStringLiteral("PAR_ANA12345"), true}})
                l.Valeurs.push_back(v);
    for (const auto& [code, qte, cle] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"601000", "N", ""}, {"602000", "O", ""}, {"603000", "O", "K1"}})
        d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(code)},
                                                            {QStringLiteral("CPT_LIB"), QString::fromLatin1(code)},
                                                            {QStringLiteral("CPT_COL"), false},
                                                            {QStringLiteral("CPT_QTE"), QString::fromLatin1(qte)},
                                                            {QStringLiteral("CPT_ANA"), QStringLiteral("O")},
                                                            {QStringLiteral("CR_CODE"), QString::fromLatin1(cle)}}));
    d.Tables.push_back({QStringLiteral("SECTION_ANA"), QStringLiteral("the analytic sections"), QStringLiteral("SEC_CODE"),
                        QStringLiteral("SEC_CODE:A SEC_N1:T20 SEC_N2:T20 SEC_N3:T20 SEC_LIB:T255"),
                        {QStringLiteral("N1_N2_N3=SEC_N1;SEC_N2;SEC_N3")}});
    d.Lignes.push_back(Ligne(QStringLiteral("ECRITURE"), {{QStringLiteral("ECR_CODE"), 5}, {QStringLiteral("ECR_ANNEE"), 2024},
                                                          {QStringLiteral("ECR_MOIS"), 3}, {QStringLiteral("JNL_CODE"), QStringLiteral("AC")}}));
    for (const auto& [n1, lib] : std::vector<std::pair<const char*, const char*>>{{"A", "Atelier"}, {"B", "Bureau"}, {"C", "Chantier"}})
        d.Lignes.push_back(Ligne(QStringLiteral("SECTION_ANA"), {{QStringLiteral("SEC_N1"), QString::fromLatin1(n1)},
                                                                 {QStringLiteral("SEC_N2"), QString()},
                                                                 {QStringLiteral("SEC_N3"), QString()},
                                                                 {QStringLiteral("SEC_LIB"), QString::fromLatin1(lib)}}));
    return d;
}

}  // namespace kwecompta
