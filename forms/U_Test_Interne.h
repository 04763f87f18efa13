// Internal to the macro playback units: reading the current script line whole.
#pragma once
#include <QString>

namespace MacroInterne {
// When a macro runs and the first word of the current line is Mot: Reste = everything after it
// (trimmed), the line is consumed, true. Otherwise Reste is emptied, false.
bool LireLigne(const QString& Mot, QString& Reste);
}  // namespace MacroInterne
