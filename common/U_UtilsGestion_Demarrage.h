// The start-up of the management layer and the formats every program of the family works with:
// a warning for a short date format the programs were not made for and for a screen narrower
// than 800 pixels, a log line when no printer is installed, the program's own formats fixed
// whatever the user's settings (the runtime's format settings, never the C locale, so SQL
// literals keep their "." decimal point), the native-library folders, the client-service
// endpoint declared, and the layer's global objects.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// The user's short date format suits the programs: "dd/mm/yyyy" or "m/d/yyyy" (letter case
// ignored), or any day-first pattern (day, then month, then year: "dd/MM/yyyy", "dd.MM.yy",
// "d MMM yyyy" as the desktop gives them).
bool EstFormatDateCourteAccepte(const QString& FormatUtilisateur);
// Warns (OK box) unless the format suits the programs.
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

// What the start-up keeps for the other subsystems.
struct TEtatDemarrageGestion {
    QString RepertoireCrossTalk;    // folder of the .NET bridge library
    QString RepertoireSQLite;       // folder of the SQLite library
    // Key that, with Ctrl, shows the configuration window's advanced settings: F12 (123) in a
    // remote session, F2 (113) otherwise.
    int ToucheParametresAvances = 113;
};
TEtatDemarrageGestion& EtatDemarrageGestion();

// The layer's start-up, once, after the core's and before the first window:
//  1. the executable's version information read, the compared bases emptied;
//  2. nothing more when a development environment runs the program;
//  3. the desktop application mode recorded (when none is yet);
//  4. the user's short date format checked, 5. the program's formats fixed;
//  6. the folder and setting strings and the warning flags emptied;
//  7. the bridge library's folder kept, and the client-service endpoint declared from the
//     component's folder unless one is declared already; 8. the SQLite library's folder kept;
//  9. the primary screen's width checked, 10. the printers checked;
// 11. no application running yet, the language-table loader registered, the advanced-settings
//     key chosen, the semaphore instance created.
void InitialiserUtilsGestion();
// The layer's end: the version information and the compared bases emptied.
void FinaliserUtilsGestion();
