// Debit, credit and budget amounts of a set of keys (accounts...) over a fixed number of periods,
// kept in memory: a sorted string list whose entries own their block of amounts. An instance works
// with the five standard periods or with a number of periods chosen at creation, never with both.
// Amounts are Currency and every sum is exact.
#pragma once
#include "platform/rtl/Currency.h"
#include "platform/rtl/StringList.h"

#include <array>
#include <vector>

struct TDebitCredit {
    Currency Debit;
    Currency Credit;
    Currency Budget;
};

// Periods 0 to 4 (the fiscal year N and the four previous ones).
using TPerDC = std::array<TDebitCredit, 5>;
using TPerDCDyn = std::vector<TDebitCredit>;

enum TChoixDebitCredit : int { cdcDebit, cdcCredit, cdcBudget };

class TTableMemBalArc : public TStringList {
public:
    // A standard instance (5 periods).
    TTableMemBalArc();
    // A dynamic instance of LongueurPeriodesDynamiques periods per key.
    explicit TTableMemBalArc(int LongueurPeriodesDynamiques);
    ~TTableMemBalArc() override;

    bool Dynamique() const { return FDyn; }
    int LongueurPeriodeSiDyn() const { return FLongueurPeriodeSiDyn; }

    // Adds the key with a zeroed block; its index (an existing key keeps its block).
    int Ajouter(const QString& S);
    void Supprimer(int Index);
    void ToutSupprimer();

    // Copy out / in of a standard block; EGestion on a dynamic instance.
    TPerDC LPerDC(int Idx) const;
    void EPerDC(int Idx, const TPerDC& Value);
    // The block of a dynamic instance / its replacement; EGestion on a standard instance.
    TPerDCDyn& LPerDCDyn(int Idx);
    void EPerDCDyn(int Idx, const TPerDCDyn& Value);

    // The amount of period P of entry Num (0 for an unknown DC); ERangeError for a period outside
    // the block, EStringListError for an entry outside the list.
    Currency Lire(int Num, int P, TChoixDebitCredit DC) const;
    // Debit - Credit of period P.
    Currency LireSolde(int Num, int P) const;
    void Ecrire(int Num, int P, Currency Valeur, TChoixDebitCredit DC);

private:
    TDebitCredit LirePeriode(int Num, int P) const;
    bool FDyn = false;
    int FLongueurPeriodeSiDyn = 0;
};
