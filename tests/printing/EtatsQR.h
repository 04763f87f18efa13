// Registers the listing classes "TIQRVide" (no page) and "TIQRReleve" (70 lines, several pages,
// title "Relevé des comptes").
#pragma once
void EnregistrerEtatsQR();
