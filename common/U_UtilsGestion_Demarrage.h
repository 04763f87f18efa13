// The start-up checks of the management layer and the formats every program of the family works
// with: a warning for a short date format the programs were not made for and for a screen
// narrower than 800 pixels, a log line when no printer is installed, and the program's own
// formats fixed whatever the user's settings (the runtime's format settings, never the C locale,
// so SQL literals keep their "." decimal point).
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Warns (OK box) unless the user's short date format, lower-cased, is "dd/mm/yyyy" or "m/d/yyyy".
void ControlerFormatDateCourte(const QString& FormatUtilisateur);
// The user's short date format as the desktop gives it.
QString FormatDateCourteUtilisateur();
// Short date "dd/mm/yyyy", separators "/" and ":", decimal ",", thousands a blank, no currency
// symbol, currency formats 1 and 5.
void FixerFormatsProgramme();
// Warns when the screen is less than 800 pixels wide (the height is not tested).
void ControlerLargeurEcran(int Largeur);
// The primary screen's width (0 without screen).
int LargeurEcranPrincipal();
// Logs "Aucune imprimante installée !" when the list is empty; an error while asking is shown
// (error box) and start-up goes on.
void ControlerImprimantes(const std::function<QStringList()>& ListeImprimantes);
