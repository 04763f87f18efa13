// The lines of a grid import file: "G" headers (code; label; output selector; references and
// labels of the two entries; optionally the six output flags and the two entry types) and "LG"
// lines (code; date; the two entries; output), fields separated by ";". The reader alone, without
// any base (ImporterGrilles in payroll/routines/U_Paie.h writes what it reads).
#pragma once
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <QString>
#include <array>

// One line of a grid import file, read.
enum class TGenreLigneGrille { Autre, Entete, Ligne };
struct TEnteteGrilleImport {
    QString Code, Libelle, RefValE1, RefValE2, LibValE1, LibValE2, TypValE1, TypValE2;
    // GRI_SORTIE_BASE_SAL ... GRI_SORTIE_MTT_PAT.
    std::array<bool, 6> Sorties{};
};
struct TLigneGrilleImport {
    QString Code;
    bool DateVide = true;
    TDateTime Date = 0;
    QString ValE1, ValE2;   // "." already the user's decimal separator
    Currency Sortie;
};
// Reads a line of a grid file: its kind (G header, LG line, anything else Autre) and, for the
// code given with ParamPaieSansHisto false, the code without its leading "#". A line without a
// code is Autre. A header whose output is neither a selector "0" to "5" nor six flags gives
// Entete with Erreur set. A line's date (dd/mm/yyyy) or output that does not read raises
// EConvertError naming the value as written.
TGenreLigneGrille AnalyserLigneGrille(const QString& Ligne, bool ParamPaieSansHisto, TEnteteGrilleImport& Entete,
                                      TLigneGrilleImport& LigneGrille, QString& Erreur);
