// The analytic settings of a dossier base: D_COMPTA with three hierarchical levels ("Activité",
// "Atelier", "Poste"), analytic on the classes 1 to 5, 8, C, F and 6, the accounts C0001, C0002,
// 9000, 601000 and 701000 with their CPT_ANA, and an empty SECTION_ANA indexed by the chain of
// codes and by each level's code.
#pragma once
#include "BancCompta.h"

namespace kwecompta {

inline TDescriptionBase DescriptionDossierAnalytique()
{
    TDescriptionBase d = DescriptionComptaDossierCycles();
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                    QStringLiteral("PAR_NIV_ANA:L PAR_ANA_LIB_N1:T20 PAR_ANA_LIB_N2:T20 PAR_ANA_LIB_N3:T20 "
                                   "PAR_ANA_NON_HIERARCHIQUE:B PAR_ANA6:B PAR_ANA7:B PAR_ANA12345:B"));
    for (TLigneBase& l : d.Lignes)
        if (l.Table == QStringLiteral("PARAMETRE"))
            for (const auto& v : std::vector<std::pair<QString, QVariant>>{
                     {QStringLiteral("PAR_NIV_ANA"), 3}, {QStringLiteral("PAR_ANA_LIB_N1"), QStringLiteral("Activité")},
                     {QStringLiteral("PAR_ANA_LIB_N2"), QStringLiteral("Atelier")}, {QStringLiteral("PAR_ANA_LIB_N3"), QStringLiteral("Poste")},
                     {QStringLiteral("PAR_ANA_NON_HIERARCHIQUE"), false}, {QStringLiteral("PAR_ANA6"), true},
                     {QStringLiteral("PAR_ANA7"), false}, {QStringLiteral("PAR_ANA12345"), true}})
                l.Valeurs.push_back(v);
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_ANA:T1"));
    for (const auto& [code, ana] : std::vector<std::pair<const char*, const char*>>{
             {"C0001", "O"}, {"C0002", "N"}, {"9000", "O"}, {"601000", "O"}, {"701000", "O"}})
        d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QString::fromLatin1(code)},
                                                            {QStringLiteral("CPT_LIB"), QString::fromLatin1(code)},
                                                            {QStringLiteral("CPT_COL"), false},
                                                            {QStringLiteral("CPT_ANA"), QString::fromLatin1(ana)}}));
    d.Tables.push_back({QStringLiteral("SECTION_ANA"), QStringLiteral("the analytic sections"), QStringLiteral("SEC_CODE"),
                        QStringLiteral("SEC_CODE:A SEC_N1:T20 SEC_N2:T20 SEC_N3:T20 SEC_LIB:T255"),
                        {QStringLiteral("N1_N2_N3=SEC_N1;SEC_N2;SEC_N3"), QStringLiteral("SEC_N1=SEC_N1"),
                         QStringLiteral("SEC_N2=SEC_N2"), QStringLiteral("SEC_N3=SEC_N3")}});
    return d;
}

}  // namespace kwecompta
