/*
 * Keeps one statement per exact SQL text, so running it again only changes the parameter values.
 * Executer falls back to a plain query when the repeated form cannot be built, and remembers that
 * choice. The base is held by reference and must outlive the object.
 */
#include "accounting/donnees/U_InstructionsPreparees.h"

#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"

#include <exception>

TInstructionsPreparees::TInstructionsPreparees(TKWEDataBase& Base) : FBase(Base) {}

// Defined here, where both statement types are complete, as the map's unique_ptr members require.
TInstructionsPreparees::~TInstructionsPreparees() = default;

TKWERequeteRepetee& TInstructionsPreparees::Repetee(const QString& Texte)
{
    auto trouve = FInstructions.find(Texte);
    // The entry may hold only the plain query left by Executer; the repeated form is then tried
    // again, and a failure leaves the map unchanged.
    if (trouve != FInstructions.end() && trouve->second.Repetee)
        return *trouve->second.Repetee;
    auto r = std::make_unique<TKWERequeteRepetee>(FBase, Texte);
    TKWERequeteRepetee& repetee = *r;
    FInstructions[Texte].Repetee = std::move(r);
    return repetee;
}

void TInstructionsPreparees::Executer(const QString& Texte, const std::function<void(TParams&)>& Affecter)
{
    auto trouve = FInstructions.find(Texte);
    if (trouve == FInstructions.end()) {
        TPreparee p;
        try {
            p.Repetee = std::make_unique<TKWERequeteRepetee>(FBase, Texte);
        } catch (const std::exception&) {
            p.Requete = KWEBdd::CreerRequete(&FBase, Texte, false);
        }
        trouve = FInstructions.emplace(Texte, std::move(p)).first;
    }
    TPreparee& p = trouve->second;
    if (p.Repetee) {
        Affecter(p.Repetee->Params());
        p.Repetee->Executer();
    } else {
        Affecter(p.Requete->Params());
        p.Requete->ExecSQL();
    }
}
