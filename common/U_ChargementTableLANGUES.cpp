/*
 * Supplies the translated labels from a single query, created and opened on the first DataSet call
 * and handed back unrewound on later ones.
 */
#include "common/U_ChargementTableLANGUES.h"

#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"

TChargementTableLANGUES::TChargementTableLANGUES() = default;

TChargementTableLANGUES::~TChargementTableLANGUES() = default;

TDataSet* TChargementTableLANGUES::DataSet()
{
    if (!FQueryLANGUES) {
        FQueryLANGUES = KWEBdd::CreerRequete(
            QStringLiteral("DB_C_COMMUN"),
            QStringLiteral("SELECT LAN_CONTEXTE, LAN_LIB_FR, LAN_LIB_L1, LAN_LIB_L2 FROM LANGUES"), false);
        // The three text columns are registered before Open, so the setting is in place when rows
        // are first read; LAN_CONTEXTE keeps the default treatment.
        TStringList& garder = FQueryLANGUES->ListeChampsIgnorerTrimRight();
        garder.Add(QStringLiteral("LAN_LIB_FR"));
        garder.Add(QStringLiteral("LAN_LIB_L1"));
        garder.Add(QStringLiteral("LAN_LIB_L2"));
        FQueryLANGUES->Open();
    }
    return FQueryLANGUES.get();
}

void TChargementTableLANGUES::Enregistrer()
{
    KWELangue::DefinirChargement(std::make_unique<TChargementTableLANGUES>());
}
