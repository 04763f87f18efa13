// TFormEditionControlRecupWeb: the printout of the web and local balance control: one line per
// account of the comparison table (the differing ones, as the window hands it filtered), the
// column totals and the debit, credit and balance block of both sides and their differences.
#pragma once
#include "common/F_FicheBDDEdition.h"
#include "platform/rtl/Currency.h"

class TKWEMemTable;

class TFormEditionControlRecupWeb : public TFicheBDDEdition {
    Q_OBJECT
public:
    explicit TFormEditionControlRecupWeb(QWidget* parent = nullptr);
    ~TFormEditionControlRecupWeb() override;

    // The comparison table the report prints (not owned).
    void SetKbmMemTableCtrl(TKWEMemTable* Table);
    TKWEMemTable* KbmMemTableCtrl() const { return FKbmMemTableCtrl; }
    // The dossier's debit, credit and balance totals of both sides and their differences, as the
    // control window shows them: the block of the printout shows these, not the sums of the
    // printed (differing) accounts only.
    void SetTotauxDossier(const Currency (&Totaux)[3][3]);
    // Lays the report out without showing it.
    void Preparer();
    // Lays the report out and opens its preview.
    QWidget* Previsualiser();

private:
    void ConstruireRapport();
    void QRGroupEnTeteBeforePrint();
    void QRBandCompteBeforePrint();
    void QRBandTotalBeforePrint();

    TKWEMemTable* FKbmMemTableCtrl = nullptr;
    Currency TotalSolde, TotalSoldei, TotalEcart;
    Currency DebitCE, CreditCE, SoldeCE, DebitIC, CreditIC, SoldeIC;
    Currency EcartDebit, EcartCredit, EcartSolde;
    Currency FTotauxDossier[3][3] = {};
    bool FAvecTotauxDossier = false;
};
