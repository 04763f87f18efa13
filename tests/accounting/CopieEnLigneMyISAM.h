// An online copy whose tables an older catch-up created MyISAM, opened as the dossier's opening
// opens it: the copy's catch-up makes its tables transactional again before anything is sent.
#pragma once
#include "tests/fixtures/BasesCommunes.h"

#include <QStringList>

class TKWEDataBase;

namespace kwecompta {

// The distinct engines of the tables of the copy that Base is bound to, in order.
QStringList MoteursCopieEnLigne(TKWEDataBase* Base);

// The tables of Copie made MyISAM and its VERSION set to the catch-up's last level (a copy an older
// catch-up brought up to date), then the catch-up of the copy's opening run on Base, bound to
// Copie. Fatal failures (to check with ASSERT_NO_FATAL_FAILURE) unless every table is MyISAM
// before the opening and InnoDB after it. The copy holds what the catch-up reads: its `ecriture`
// table (the web dates of its entries).
void OuvrirCopieMyISAM(kwebases::TBaseConstruite& Copie, TKWEDataBase* Base);

}   // namespace kwecompta
