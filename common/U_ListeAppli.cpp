/*
 * Keeps the process's set of running applications in one function-local static, empty until the
 * setter replaces it whole; the tests below read that same set.
 */
#include "common/U_ListeAppli.h"

namespace {
TAppli& ApplisProcessus()
{
    static TAppli applis;
    return applis;
}
}   // namespace

TAppli ApplisEnCours() { return ApplisProcessus(); }

void DefinirApplisEnCours(TAppli Applis) { ApplisProcessus() = Applis; }

TAppli ApplisOuEnCours(TAppli Applis) { return Applis.EstVide() ? ApplisEnCours() : Applis; }

bool EstPaieEnCours() { return ApplisEnCours().Contient(aPaie); }

bool EstPaieSeuleEnCours() { return ApplisEnCours() == TAppli{aPaie}; }
