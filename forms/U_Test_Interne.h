// Internal to the macro playback units: reading the current script line whole.
#pragma once
#include <QString>

namespace MacroInterne {
// When a macro runs and the first word of the current line is Mot: Reste = everything after it
// (trimmed), the line is consumed, true. Otherwise Reste is emptied, false. With CasseEcrite, Reste
// is taken from the line as the script wrote it (a path), else from the upper-cased line.
bool LireLigne(const QString& Mot, QString& Reste, bool CasseEcrite = false);
}  // namespace MacroInterne
