// Hands a help address or a linked document to the desktop (xdg-open, started with an argument
// list, never through a shell). Only an http(s) address or an existing document is opened: a
// folder, a missing file, a program, a script, a desktop entry or an executable file is refused,
// so that a link from a help or error file can never start a program.
#pragma once
#include <QString>

// True when Lien may be handed to the desktop.
bool EstLienOuvrable(const QString& Lien);
// Opens Lien with xdg-open when EstLienOuvrable; true when xdg-open could be started. A refused
// link is logged.
bool OuvrirLien(const QString& Lien);
