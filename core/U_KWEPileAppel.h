// Call stacks of raised exceptions: up to 64 return addresses captured cheaply where an exception
// is built, rendered as "$" + hexadecimal lines, and named on demand by TKWEExceptionAnalyzer from
// the symbols and line tables of our own executable (elfutils libdw reads them from the ELF file
// and its DWARF debug information; no linker map file is involved).
#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

// The return addresses of one call stack, most recent first.
class TKWEPileAppel {
public:
    static constexpr int TailleMax = 64;

    TKWEPileAppel() = default;   // no address

    // Captures the stack of the caller of Capturer: Capturer's own frame is always left out,
    // and `Sauter` more frames after it (a constructor that captures passes 1 to leave itself out).
    [[gnu::noinline]] static TKWEPileAppel Capturer(int Sauter = 0);

    int Nombre() const { return FNombre; }
    uintptr_t Adresse(int Index) const;   // 0 outside 0..Nombre()-1
    bool EstVide() const { return FNombre == 0; }

    // One line per address: "$" + the address in upper-case hexadecimal, zero-padded to eight
    // digits (wider when the address needs it) + CR LF.
    QString Texte() const;

private:
    std::array<uintptr_t, TailleMax> FAdresses{};
    int FNombre = 0;
};

// Turns a rendered call stack back into symbol names and source lines of our own executable.
// Loads the executable's debug information on the first call (tens of milliseconds) and keeps it
// for the analyzer's lifetime. Not shared between threads.
class TKWEExceptionAnalyzer {
public:
    TKWEExceptionAnalyzer();
    ~TKWEExceptionAnalyzer();
    TKWEExceptionAnalyzer(const TKWEExceptionAnalyzer&) = delete;
    TKWEExceptionAnalyzer& operator=(const TKWEExceptionAnalyzer&) = delete;

    // Pile: addresses separated by blanks or line breaks, each an integer text ("$" + hexadecimal
    // accepted, as TKWEPileAppel::Texte writes them). For each address of our executable, one
    // line "name : $displacement (ligne L, debut fonction ligne L0)" + CR LF; the line part is
    // present when line numbers are known, the displacement is below $40000 and the function's
    // first line lies within $2000 bytes of its start. Addresses outside our executable give no
    // line. A part that is no integer text raises EConvertError.
    QString ObtenirPileAppel(const QString& Pile);

private:
    // The symbol line of one return address; empty when the address is not in our executable.
    QString LigneSymbole(uintptr_t Adresse);

    struct Session;
    std::unique_ptr<Session> FSession;
};
