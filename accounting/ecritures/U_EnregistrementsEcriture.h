// The records the entry builders and their callers exchange: the entry header, the entry line, the
// due date, the analytic line, the VAT split row, the lettering request, the statements prepared
// for the online copy and the conversion-gap line. Codes of stored rows come from the base's
// auto-increment; -3 marks a record that exists only for the IN interchange file (nothing is
// stored), -1 an empty record (never stored, or stored in quick mode without reading its code
// back), any other negative code a temporary code of the memory builder.
#pragma once
#include "accounting/ecritures/U_UtilsTVA.h"
#include "accounting/ecritures/U_RequeteSelvo.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "schema/compta/U_ComptaServicesMAJ.h"

#include <QChar>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>

constexpr int KCodeExportIN = -3;
constexpr int KCodeVide = -1;

// The origin stored in ECR_STATUT; any value outside 0 to 7 gives tesDefaut.
constexpr TEcrStatut ConvertirEnEcrStatut(int Valeur)
{
    return Valeur >= 0 && Valeur <= 7 ? static_cast<TEcrStatut>(Valeur) : TEcrStatut::tesDefaut;
}

struct TEcriture {
    int ECR_CODE = 0;
    uint16_t ECR_ANNEE = 0;
    uint8_t ECR_MOIS = 0;
    QChar ECR_MON;               // 'E' euro, 'F' franc
    bool ECR_EXT = false;        // a reversal
    QString ECR_REF;
    QString JNL_CODE;
    QString ECR_GED;             // "GED;" or "PANIERE;" followed by a number
    TDateTime ECR_DATE_IMPORT = 0;
    TDateTime ECR_BRIVOLA = 0;
    int ECR_CODE_MYSQL = 0;      // the entry's row in the online copy
    TEcrStatut ECR_STATUT = TEcrStatut::tesDefaut;
    int ECR_EIC = 0;
    int ECR_TYPE_FACT = 0;       // a reversal gets -1
};

class IListeEcheances;
class IListeAnalytique;

struct TLigneEcriture {
    int LE_CODE = 0;
    uint8_t LE_JOUR = 0;         // month and year are the header's
    QString LE_PIECE;
    QString LE_FACTURE;
    QString LE_LIB;
    QString LE_LET;              // empty when not lettered
    bool LE_LETP1 = false;
    bool LE_LET_PARTIEL = false;
    TDateTime LE_ANC = 0;
    TDateTime LE_RAPP = 0;       // 0 when not reconciled
    Currency LE_DEB_ORG;
    Currency LE_CRE_ORG;
    int LE_VAL_ECR = 0;
    int LE_FOLIO = 0;
    int LE_BQE_DOSSIER = 0;
    int LE_BQE_TIERS = 0;
    QChar LE_REGL;
    int LE_ORDRE = 0;
    Currency LE_QTE;
    QString LE_CPT_TRF;
    QString CPT_CODE;
    QString TVA_CODE;
    // Shared by the copies of the line; null while the line has none.
    std::shared_ptr<IListeEcheances> ListeEcheances;
    std::shared_ptr<IListeAnalytique> ListeAnalytique;
    QString LE_GED;
    TDateTime LE_DATE_TVA = 0;
    QString UN_CODE;
    double LE_TAUX = 0;
    bool LE_CONV = false;        // the conversion-gap line
    QString LE_NOTE;
    QString LE_CHAMP_LIBRE1;
    QString LE_CHAMP_LIBRE2;
    TDateTime LE_DATE_LET = 0;
    Currency LE_QTE2;
    QString UN_CODE2;
    QString LE_INFOS_EIC;
    int Origine_Ana_LE_CODE = 0; // the line an analytic split was copied from; 0 when none
};

struct TEcheance {
    int LE_CODE = 0;
    int ECH_CODE = 0;
    TDateTime ECH_DATE = 0;
    Currency ECH_MONTANT;
    int ECH_VAL_ECR = 0;         // the entry that settles it
    int ECH_BQE_DOSSIER = 0;
    int ECH_BQE_TIERS = 0;
    QChar ECH_REGL;
};

struct TAnalytique {
    int LE_CODE = 0;
    int ANA_CODE = 0;
    QString ANA_N1, ANA_N2, ANA_N3;
    Currency ANA_DEB, ANA_CRE;          // entry currency (ANA_DEB_ORG, ANA_CRE_ORG)
    Currency ANA_DEB_PIV, ANA_CRE_PIV;  // dossier currency
    Currency ANA_QTE, ANA_QTE2;
};

struct TRepartitionTVA {
    int LE_CODE = 0;
    QString OPERATION;
    QString TVA_CODE;
    Currency MT;
    TDateTime DATE_TAUX = 0;
    TTypeTVAEncaissDecaiss TypeRepartition = tedEncaissement;
};

struct TLigneLettrage {
    int ECR_CODE = 0;
    QString CPT_CODE;
    std::map<int, TDateTime> ListeLeCode;   // line code -> lettering date
    bool LET_PARTIEL = false;
    QString LET_CODE;
};

// A statement prepared for the online copy (its values and placeholders typed beside its text),
// queued under the code of the entry it belongs to; run in queue order.
struct TEcritureSelvo {
    int ECR_CODE = 0;
    TRequeteSelvo Requete;
};
struct TLigneEcritureSelvo {
    int ECR_CODE = 0;
    TRequeteSelvo Requete;
};

struct TLigneEcartConv {
    int LE_CODE = 0;
    int LE_ORDRE = 0;
    uint8_t LE_JOUR = 0;
    QString CPT_CODE;
    QString LE_LIB;
    Currency LE_DEB_PIV, LE_CRE_PIV;
};

struct TSvgEcartConv {
    QString CPT_CODE;
    Currency LE_DEB_PIV, LE_CRE_PIV;
    uint16_t ECR_ANNEE = 0;
    uint8_t ECR_MOIS = 0;
    uint8_t LE_JOUR = 0;
};
