// The dossier of the direct entry builder's tests and benchmark: the memory builder's dossier with
// the analytic switches of the settings and the order of the key rows, the balance-rebuild marker, the VAT-on-receipts splits and
// an inactive account 622100.
#pragma once
#include "BancGenererEcritureLocale.h"

namespace kwecompta {

inline TDescriptionBase DescriptionDossierGenEcr()
{
    TDescriptionBase d = DescriptionComptaDossierEcrituresLocales();
    AjouterColonnes(d, QStringLiteral("PARAMETRE"),
                    QStringLiteral("PAR_RECALCULER_BALANCE:T1 PAR_ANA6:B PAR_ANA7:B PAR_ANA12345:B"));
    AjouterColonnes(d, QStringLiteral("COMPTE"), QStringLiteral("CPT_ANA:T1"));
    AjouterColonnes(d, QStringLiteral("LIGNE_REPARTITION"), QStringLiteral("LR_ORDRE:L"));
    d.Tables.push_back({QStringLiteral("LIGNE_TVA_ENCAISSEMENT"), QStringLiteral("the VAT-on-receipts splits"),
                        QStringLiteral("LTE_CODE"),
                        QStringLiteral("LTE_CODE:A LTE_OP:T20 TVA_CODE:T5 LTE_MT:C LE_CODE:L LTE_DATE_TAUX:D")});
    // An inactive account for the worker.
    d.Lignes.push_back(Ligne(QStringLiteral("COMPTE"), {{QStringLiteral("CPT_CODE"), QStringLiteral("622100")},
                                                        {QStringLiteral("CPT_LIB"), QStringLiteral("Inactif")},
                                                        {QStringLiteral("CPT_COL"), false},
                                                        {QStringLiteral("CPT_ACT"), QStringLiteral("N")}}));
    return d;
}

}  // namespace kwecompta
