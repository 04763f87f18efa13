// The dossier of the direct entry builder's tests and benchmark: the memory builder's dossier with
// the analytic switches of the settings and the order of the key rows, the balance-rebuild marker, the VAT-on-receipts splits and
// an inactive account 622100.
#pragma once
#include "BancGenererEcritureLocale.h"

namespace kwecompta {

inline TDescriptionBase DescriptionDossierGenEcr()
{
    TDescriptionBase d = DescriptionComptaDossierEcrituresLocales();
    // The analytic switches, the key rows' order and the VAT-on-receipts splits come with the
    // memory builder's dossier.
    AjouterColonnes(d, QStringLiteral("PARAMETRE"), QStringLiteral("PAR_RECALCULER_BALANCE:T1"));
    // An inactive account for the worker.
    d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("622100")},
                                                        {QStringLiteral("CPT_LIB"), QStringLiteral("Inactif")},
                                                        {QStringLiteral("CPT_COL"), false},
                                                        {QStringLiteral("CPT_ACT"), QStringLiteral("N")}}));
    return d;
}

}  // namespace kwecompta
