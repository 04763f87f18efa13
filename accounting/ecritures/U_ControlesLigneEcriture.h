// The control rules of entry lines and entries shared by both entry builders, over the records
// only (the journal nature is the caller's to read).
#pragma once
#include "accounting/ecritures/U_EnregistrementsEcriture.h"
#include "common/U_UtilsGestionGeneral.h"

#include <vector>

// The journal-nature test of one line: purchases (1), sales (2), treasury (3); eeOk otherwise.
TErreurEcriture ControlerNatureJournalLigne(int JnlNature, const QString& CptCode, Currency LeDebOrg,
                                            Currency LeCreOrg);

// The sums the entry control reads: balance of debit minus credit, VAT (445...) and net amount
// (accounts of classes 2, 6, 7), both in absolute values.
struct TSommesEcriture {
    Currency Balance, TVA, HT;
};
TSommesEcriture SommesEcriture(const std::vector<const TLigneEcriture*>& Lignes);

// The entry test once the lines exist: eeDebDifCre on an unbalanced entry, eeTVASupHT for a
// purchases or sales journal whose VAT exceeds a non-zero net amount.
TErreurEcriture ControlerSommesEcriture(const TSommesEcriture& Sommes, int JnlNature);
