// The routines that store the analytic lines of an entry line: one line, a line split along a
// repartition key, the removal of a line's analytic lines in the dossier base and in its online
// copy, and the automatic key of an account. Main thread only.
#pragma once
#include "accounting/routines/U_UtilsAnalytique.h"
#include "platform/rtl/Currency.h"

#include <QString>

// Stores one analytic line of line LeCode on the side given (the amount in the entry's currency,
// converted to the dossier's) and, for a published dossier, on the online copy; the review's rows
// of the sections are dropped. The new ANA_CODE when RenvoyerAutoInc, else -1.
int InsererLigneAnalytique(bool Credit, const QString& AnaN1, const QString& AnaN2, const QString& AnaN3,
                           Currency Montant, int LeCode, Currency AnaQte, bool RenvoyerAutoInc);

// Replaces the analytic lines of stored line LeCode by its split along key CrCode: two-decimal
// shares, the last row taking what is left; a key without rows gives one line without sections.
void RepartirLigneSelonCle(int LeCode, const QString& CrCode);

// The account's repartition key when it is automatic (CR_AUTO), else empty; positions the data
// module's account table on the account.
QString CleRepartitionAutomatique(const QString& CptCode);

void SupprimerAnalytiqueLigne(int LeCode);
void SupprimerAnalytiqueLigneEnLigne(int LeCode);
