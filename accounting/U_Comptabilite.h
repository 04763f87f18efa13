// The accounting module's start-up: InitialiserComptabilite registers the accounting data module
// in the seams of the lower layers (the web copy of the common accounting base for the schema
// update, the dossier bases for the bulk operations of the data layer, the review works for the
// document masks and the rights, the review test of the fiscal-year helpers, the new chart of
// accounts for the account tests, the table of the sections' review marks, the accounting member
// of the dossier data modules, the web user's function list of the client-access rights, and the
// fixed-asset and review-guide modules as the dossier's Immo and Revision bases, the other dossier
// modules kept), the period-balance builder of the balance rebuild, and the parts of accounting in
// the accounting hooks (accounting/donnees/U_RaccordsCompta.h): the account form as the account
// window of the account-number edits and of the entry builders, the analytic split window, the
// accounts' online copy, and the lettering, account and entry work of the dossier's opening. Tests
// keep their own doubles and call it only where they want the real module.
//
// The top of accounting/: nothing in accounting/ includes this header.
#pragma once
// The hooks it fills, for the callers that register their own.
#include "accounting/donnees/U_RaccordsCompta.h"

// Registers the accounting data module in the lower layers' seams (see above).
void InitialiserComptabilite();
// Removes what InitialiserComptabilite registered.
void TerminerComptabilite();
// The part of InitialiserComptabilite that fills TRaccordsDossierCompta (the lettering, account and
// entry work of the dossier's opening and of its copy's connection), for a caller that registers
// no window.
void InitialiserRaccordsDossierCompta();
