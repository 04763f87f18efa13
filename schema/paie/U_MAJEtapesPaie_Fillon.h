// The 2019 update steps of the payroll year base: the merged general pension fund lines with the
// rate-difference variable 7951, and the split of the Fillon reduction and apprentice exemption
// lines of the 2019 pay slips into a social-security line and a pension line.
#pragma once
#include "platform/rtl/Currency.h"

#include <QString>

// The pension part of the apprentice exemption: -(Taux x Base / 100), rounded once, half to even,
// on 1/10000. EOverflow when out of range.
Currency MontantApprentiRetraitePaie(Currency Taux, Currency Base);
// An amount as a statement literal: "." and its decimals, exactly ("-33.93", "1200").
QString LitMontantPaie(Currency Montant);

void DeclarerEtapesFillonPaie();
