#include "payroll/donnees/U_RaccordsPaie.h"

namespace {

TRaccordsPaie& RaccordsPaieDeclares()
{
    static TRaccordsPaie raccords;
    return raccords;
}

// Plain holders, never destroyed with the statics (the data layer may be gone by then): the
// objects are freed by FermerCommun and by the data module's end.
std::unique_ptr<TCacheVariablesPaie>& CacheVariablesPaieGlobal()
{
    static auto* cache = new std::unique_ptr<TCacheVariablesPaie>();
    return *cache;
}

std::unique_ptr<IGestJourFerie>& GestJourFerieGlobal()
{
    static auto* gestion = new std::unique_ptr<IGestJourFerie>();
    return *gestion;
}

// Resets the global first, then frees the object: nothing reaches it while it goes.
template <class T>
void LibererGlobal(std::unique_ptr<T>& Global)
{
    std::unique_ptr<T> objet = std::move(Global);
    Global.reset();
    objet.reset();
}

}   // namespace

void DefinirRaccordsPaie(TRaccordsPaie Raccords) { RaccordsPaieDeclares() = std::move(Raccords); }

const TRaccordsPaie& RaccordsPaie() { return RaccordsPaieDeclares(); }

TCacheVariablesPaie* CacheVariablesPaie() { return CacheVariablesPaieGlobal().get(); }

TCacheVariablesPaie& CreerCacheVariablesPaie()
{
    auto& cache = CacheVariablesPaieGlobal();
    if (!cache) {
        if (!RaccordsPaie().CreerCacheVariables)
            throw EGestion(QStringLiteral("Le cache des rubriques de paie n'est pas disponible !"));
        cache = RaccordsPaie().CreerCacheVariables();
        if (!cache)
            throw EGestion(QStringLiteral("Le cache des rubriques de paie n'est pas disponible !"));
    }
    return *cache;
}

void LibererCacheVariablesPaie() { LibererGlobal(CacheVariablesPaieGlobal()); }

IGestJourFerie* GestJourFerie() { return GestJourFerieGlobal().get(); }

void RecreerGestJourFerie()
{
    LibererGestJourFerie();
    if (RaccordsPaie().CreerGestJourFerie)
        GestJourFerieGlobal() = RaccordsPaie().CreerGestJourFerie();
}

void LibererGestJourFerie() { LibererGlobal(GestJourFerieGlobal()); }
