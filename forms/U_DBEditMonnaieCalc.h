// The data-aware amount edit with a calculator line: F12 opens TEditMonnaieCalc over the edit,
// the user types a formula, Enter evaluates it and the result is written to the edit's field
// (a negative result refused while NegInterdit); leaving the line without Enter writes nothing.
#pragma once
#include "forms/U_EditMonnaie.h"
#include "forms/U_EditMonnaie_DB.h"

#include <functional>
#include <memory>

// The calculator line: an amount edit that reports the result of a formula evaluated by Enter in
// calculator mode to SurValider, and hides itself when it loses the focus.
class TEditMonnaieCalc : public TEditMonnaie {
    Q_OBJECT
public:
    using TSurValider = std::function<void(Currency Montant)>;

    explicit TEditMonnaieCalc(QWidget* parent = nullptr);
    ~TEditMonnaieCalc() override;

    const TSurValider& SurValider() const { return FSurValider; }
    void SetSurValider(TSurValider Valeur) { FSurValider = std::move(Valeur); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    TSurValider FSurValider;
};

class TDBEditMonnaieCalc : public TDBEditMonnaie {
    Q_OBJECT
public:
    explicit TDBEditMonnaieCalc(QWidget* parent = nullptr);
    ~TDBEditMonnaieCalc() override;

    bool NegInterdit() const { return FNegInterdit; }
    void SetNegInterdit(bool Valeur) { FNegInterdit = Valeur; }
    // The calculator line (a child of this edit, hidden except while in use).
    TEditMonnaieCalc* EditMonnaieIncrust() const { return FEditMonnaieIncrust.get(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ResultatCalcul(Currency Montant);

    std::unique_ptr<TEditMonnaieCalc> FEditMonnaieIncrust;
    bool FNegInterdit = true;
};
