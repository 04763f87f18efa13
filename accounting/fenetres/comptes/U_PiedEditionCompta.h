// The page footer of the accounting listings: the firm's name on the left, the printing date,
// time and page number on the right, in 7 points.
#pragma once

class TRapport;

void AjouterPiedEditionCompta(TRapport& Rapport);
