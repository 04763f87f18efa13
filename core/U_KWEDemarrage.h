// Start-up of every program of the family (log, trace mode, macro script, forced form colour)
// and the small application-wide services beside it: application mode, remote-session test,
// version information of an executable, and the usual folders.
//
// core must not depend on windows: the steps that need a higher layer (rich-text module, theme
// library, macro script, warning box) go through hooks that those layers set before calling
// InitialiserUniteDemarrage(); a hook left empty skips its step (the warning box is then logged).
#pragma once
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"

#include <QString>
#include <cstddef>
#include <cstdint>

enum TModeApplicatif : uint8_t { maAucun = 0, maApplicationWin32 = 1, maServeurWeb = 2, maClientWeb = 3 };

// The declared application mode (maAucun after start-up).
extern TModeApplicatif ModeApplicatif;
// Background colour forced on macro-aware forms by "/COULEUR=" (0: none).
extern uint32_t CouleurFondFiches;

struct TCrochetsDemarrage {
    void (*InitialiserModuleRTF)() = nullptr;             // rich-text module: obtain and initialise
    void (*ChargerTheme)() = nullptr;                     // visual-theme library (unless "/THEME-")
    void (*ChargerMacros)() = nullptr;                    // macro script from the "/MACRO" switch
    void (*AfficherAvertissement)(const QString& message) = nullptr;   // standard box, OK only
};
TCrochetsDemarrage& CrochetsDemarrage();

// Name of the font that every new font object takes ("Segoe UI" after start-up).
QString NomPoliceParDefaut();

// The C library's heap of the process, set once (a later call changes nothing); called first
// thing in main(), before any large allocation, and again by InitialiserUniteDemarrage:
// - memory freed at the top of the heap goes back to the system only beyond KTasGarde octets, so
//   that the memory of a closed table serves the next tables instead of being faulted in anew;
// - blocks below KTasBlocMappe octets (a large table's list of records, its sort keys, an
//   engine's page cache) come from the heap and are kept with it, instead of being mapped on
//   their own and given back at each free;
// - the heap is grown at once by KTasGarde octets marked for huge pages where the system gives
//   them on request (memory never touched costs nothing), so that a large table is faulted in
//   2 MiB at a time.
// What the process keeps for later tables is thus bounded: KTasGarde octets of free heap (a
// large hole below live blocks excepted, as always), plus the row chunks the in-memory tables
// keep (kwememtable::TReserveMorceaux::KPlafondProcessus). False when the C library refuses the
// settings (a sanitizer's allocator, say): the heap is then left as it is.
bool InitialiserTasProcessus();
constexpr size_t KTasGarde = size_t(256) << 20;
constexpr size_t KTasBlocMappe = size_t(32) << 20;

// What the unit initialisation does: the heap (InitialiserTasProcessus), rich-text module,
// default font name, then, unless a debugger runs the program, InitialiserApplication. Called
// first thing in main().
void InitialiserUniteDemarrage();
// The start-up sequence: log file, application information, directives line, trace mode and its
// warning, theme, macros, application mode, "/COULEUR". Raises the conversion error of a
// "/COULEUR" value that is not an integer.
void InitialiserApplication();

// Raises Exception when a mode other than maAucun is already recorded.
void DefinirModeApplicatif(TModeApplicatif mode);
bool EstSessionDistante();

// Version of a file (the running executable when fichier is empty); zeros without version block.
// dateFichier receives the last-write date and time; it is left as it was for a missing file.
void LireVersionFichier(int& majeur, int& mineur, int& release, int& build,
                        TDateTime& dateFichier, const QString& fichier);
void ObtenirVersionFichier(const QString& fichier, int& majeur, int& mineur, int& release,
                           int& build);
// Appends "name=value" for each of the 25 version names that the file's block holds.
void LireInfosVersion(const QString& fichier, TStringList& liste);
// The 25 names, in table order: 8 standard strings, then the 17 logical databases.
const QStringList& NomsInfosVersion();

// The user's temporary folder, with its final separator; empty when there is none.
QString ObtenirRepertoireTemp();
// Every %NAME% replaced by the variable's value (environment first, then our defaults for the
// usual Windows names), trimmed; the text unchanged when the result exceeds 1024 characters.
QString DevelopperVariablesEnvironnement(const QString& chaine);
QString RepertoireAppData();
QString RepertoireProgramFiles();
// HKEY_LOCAL_MACHINE "SOFTWARE\Tolvane\Production" value "RepExe" without double quotes; empty
// when missing, relative or not an existing folder.
QString RepertoireExeProduction();
QString ObtenirCleRegistreGlobal();
bool RepertoireExiste(const QString& chemin, bool accepterRelatif);
// Before the last separator ("\" or "/") that is neither the first nor the last character.
QString ExtraireRepertoireParent(const QString& chemin);
