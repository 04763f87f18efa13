// VAT routines shared by the entry builders, the account window and the bank-line import: the
// kind of an account for VAT, the VAT rows and the VAT roots of the review settings.
#pragma once
#include "accounting/donnees/U_ReglesCompte.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <cstdint>
#include <vector>

// Kind of a VAT-on-receipts split row: VAT due on receipts, VAT deductible on payments.
enum TTypeTVAEncaissDecaiss : uint8_t { tedEncaissement, tedDecaissement };

// 1 for an income account ("7"), 2 for a charge account ("6") and, with AvecImmobilisations, for
// a fixed-asset account ("20" to "27"); 0 otherwise.
uint8_t TypeCompteChargeProduit(const QString& CptCode, bool AvecImmobilisations);
bool EstCompteAcompteClient(const QString& CptCode);
bool EstCompteAcompteFournisseur(const QString& CptCode);
// The service roots and the dossier's VAT-on-receipts settings are account rules
// (accounting/donnees/U_ReglesCompte.h, included here).

struct TInfosTVA {
    QString TvaCode, CptDeductible, CptCollectee, CA3Ded, CA12Ded, CA3Col, CA12Col;
    Currency Taux;
};
// The VAT row whose column NomChamp (a plain column name) equals Valeur and that applies at LaDate
// (TVA_DATE_VALIDITE 0 or on or after LaDate); among several, the last by validity date. Empty
// values and rate 0 when none applies. EGestion "Erreur Informations TVA : date non renseignée !"
// for an empty date.
TInfosTVA RechercherTVA(const QString& NomChamp, const QString& Valeur, TDateTime LaDate);
void RecupererComptesTVA(const QString& TvaCode, TDateTime LaDate, QString& CptDeductible, QString& CptCollectee,
                         Currency& Taux);

// A box of a VAT return: its code and its label, two blanks, the code, " - " and the box's
// wording ("  A1 - Ventes, prestations de services").
struct TChampCA3CA12 {
    QString Code;
    QString Libelle;
};
// The boxes of the monthly return (CA3, 25 rows) and of the simplified annual return (CA12, 39
// rows), in the returns' order.
const std::vector<TChampCA3CA12>& ChampsCA3();
const std::vector<TChampCA3CA12>& ChampsCA12();

class TDataSet;

// The account roots of the review's VAT settings (PARAM_TVA): amounts including VAT (TP_RAC_TTC),
// purchase side (TP_RAC_INV6, only the roots beginning with "6") and VAT-exempt purchases
// (TP_RAC_ACH_FRAN), separated by ";". Empty without the review module. Valeur, when not empty,
// is taken instead of the settings; the datasets, when given, instead of the bases.
QString ObtenirRacinesTTC(const QString& Valeur, TDataSet* DataSetDossier, TDataSet* DataSetCabinet);
QString ObtenirRacinesInv6(const QString& Valeur, TDataSet* DataSetDossier, TDataSet* DataSetCabinet);
QString ObtenirRacinesAchatsFranchise(const QString& Valeur, TDataSet* DataSetDossier, TDataSet* DataSetCabinet);
// The three lists at once; the firm's value fills each one the dossier leaves empty. Nothing
// without the review module or while the dossier's review base is not connected.
void ChargerRacinesTVA(QString& RacinesTTC, QString& RacinesInv6, QString& RacinesAchatsFranchise,
                       TDataSet* DataSetDossier, TDataSet* DataSetCabinet);
