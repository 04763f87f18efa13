// The report preview of the data windows. The preview window belongs to the printing layer,
// which registers at start-up the routine that builds and shows it for a data window
// (EnregistrerPrevisuFicheBDD); tests may register their own.
#pragma once
#include <functional>

class TFicheBDD;
class TFicheMacro;

// Builds the preview of Fiche's report, shows it modeless and returns it.
using TOuvrirPrevisuFiche = std::function<TFicheMacro*(TFicheBDD& Fiche)>;

// The registered routine (empty when none).
const TOuvrirPrevisuFiche& OuvrirPrevisuFiche();
// Registers (or, with an empty routine, removes) the routine.
void EnregistrerOuvrirPrevisuFiche(TOuvrirPrevisuFiche Ouvrir);
