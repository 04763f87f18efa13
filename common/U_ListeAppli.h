// The applications of the suite that a program runs, and the process-wide set of the running
// ones, which decides the kind of temporary base, where the common bases live and which dossier
// bases open.
#pragma once
#include <cstdint>
#include <initializer_list>

enum TListeAppli : uint8_t { aCompta, aImmo, aPlaq, aPaie, aORI, aSecurite, aAnalyse, aLiaisonExcel };

// A set of applications, one bit each in TListeAppli's order.
class TAppli {
public:
    constexpr TAppli() = default;
    constexpr TAppli(std::initializer_list<TListeAppli> Applis)
    {
        for (TListeAppli a : Applis)
            FBits = uint8_t(FBits | Bit(a));
    }
    static constexpr TAppli DepuisOctet(uint8_t Octet)
    {
        TAppli t;
        t.FBits = Octet;
        return t;
    }
    constexpr uint8_t Octet() const { return FBits; }
    constexpr bool Contient(TListeAppli a) const { return (FBits & Bit(a)) != 0; }
    constexpr bool EstVide() const { return FBits == 0; }
    constexpr void Inclure(TListeAppli a) { FBits = uint8_t(FBits | Bit(a)); }
    constexpr void Exclure(TListeAppli a) { FBits = uint8_t(FBits & ~Bit(a)); }
    friend constexpr bool operator==(TAppli a, TAppli b) { return a.FBits == b.FBits; }

private:
    static constexpr uint8_t Bit(TListeAppli a) { return uint8_t(1u << unsigned(a)); }
    uint8_t FBits = 0;
};
static_assert(sizeof(TAppli) == 1);

// The applications running in the process: empty at start, set when the firm's common data
// opens, emptied when the common bases close. Main thread only.
TAppli ApplisEnCours();
void DefinirApplisEnCours(TAppli Applis);
// Applis, or ApplisEnCours when Applis is empty.
TAppli ApplisOuEnCours(TAppli Applis);
// aPaie among the running applications.
bool EstPaieEnCours();
// The running applications are exactly [aPaie].
bool EstPaieSeuleEnCours();
