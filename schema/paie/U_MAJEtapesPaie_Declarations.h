// The update steps of the annual social declaration (DADS-U, N4DS V01X06): generations linked to
// the common register, their selections and tax settings, fiscal/social rows of unselected
// activities removed, code lists converted, conventional status categories recoded.
#pragma once
#include <QString>

class TKWEDataBase;

// Converts the old two-character N4DS codes of a column to their three-character codes (44 pairs,
// in order); a code outside the table stays.
void ConvertirCodesN4DS(TKWEDataBase& Base, const QString& Table, const QString& Colonne);
// The marker of the unlinked common generations of a nature: -2 for "04", -1 for any other.
int MarqueurGenerationDADS(const QString& Nature);

void DeclarerEtapesDeclarationsPaie();
