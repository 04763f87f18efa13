// The dossier of the direct entry builder's tests and benchmark: the memory builder's dossier (its
// analytic switches, key-row order and VAT splits included) with the balance-rebuild marker and
// an inactive account 622100.
#pragma once
#include "BancGenererEcritureLocale.h"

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

}  // namespace kwecompta
