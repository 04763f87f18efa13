#pragma once
// Start-up and end of the closing-statements library: what it registers in the lower layers'
// seams. A program calls InitialiserClotureCompta once after InitialiserComptabilite, before its
// first window, and TerminerClotureCompta before TerminerComptabilite.

void InitialiserClotureCompta();
void TerminerClotureCompta();
