/*
 * Keeps one process-wide implementation per hook so that accounting code can call parts built
 * above it. The Definir functions fill a slot, the getters return its content, empty when none,
 * and OuvrirFenetreSaisieAna and AjouterCompteEnLigne call it directly or raise.
 */
#include "accounting/donnees/U_RaccordsCompta.h"

#include "core/U_EGestion.h"

namespace {

// The type is the key: there is one static per T, so two hooks declared with the same function
// signature would share a slot.
template <class T>
T& RaccordEnregistre()
{
    static T valeur;
    return valeur;
}

template <class T>
T RemplacerRaccord(T Nouveau)
{
    // The old value is moved out before the new one goes in, and returned so that the caller can
    // put it back later.
    T ancien = std::move(RaccordEnregistre<T>());
    RaccordEnregistre<T>() = std::move(Nouveau);
    return ancien;
}

}   // namespace

std::shared_ptr<IConstructeurBalancePeriodes> DefinirConstructeurBalancePeriodes(
    std::shared_ptr<IConstructeurBalancePeriodes> Constructeur)
{
    return RemplacerRaccord(std::move(Constructeur));
}
std::shared_ptr<IConstructeurBalancePeriodes> ConstructeurBalancePeriodes()
{
    return RaccordEnregistre<std::shared_ptr<IConstructeurBalancePeriodes>>();
}

std::shared_ptr<IAlimentationTableauAvancement> DefinirAlimentationTableauAvancement(
    std::shared_ptr<IAlimentationTableauAvancement> Alimentation)
{
    return RemplacerRaccord(std::move(Alimentation));
}
std::shared_ptr<IAlimentationTableauAvancement> AlimentationTableauAvancement()
{
    return RaccordEnregistre<std::shared_ptr<IAlimentationTableauAvancement>>();
}

std::shared_ptr<IIntegrationDonneesWeb> DefinirIntegrationDonneesWeb(std::shared_ptr<IIntegrationDonneesWeb> Integration)
{
    return RemplacerRaccord(std::move(Integration));
}
std::shared_ptr<IIntegrationDonneesWeb> IntegrationDonneesWeb()
{
    return RaccordEnregistre<std::shared_ptr<IIntegrationDonneesWeb>>();
}

TFicheCompteCreee DefinirFicheCompteCreee(TFicheCompteCreee Fiche) { return RemplacerRaccord(std::move(Fiche)); }
// Returns a reference to the slot, so a later registration changes what it shows. The shared_ptr
// getters return a copy that keeps the implementation alive.
const TFicheCompteCreee& FicheCompteCreee() { return RaccordEnregistre<TFicheCompteCreee>(); }

TFenetreSaisieAna DefinirFenetreSaisieAna(TFenetreSaisieAna Fenetre) { return RemplacerRaccord(std::move(Fenetre)); }

void OuvrirFenetreSaisieAna(const TDemandeSaisieAna& Demande)
{
    // A copy: the window may register another one while it is shown.
    const TFenetreSaisieAna fenetre = RaccordEnregistre<TFenetreSaisieAna>();
    if (!fenetre)
        throw EGestion(QStringLiteral("La fenêtre de saisie analytique n'est pas disponible !"));
    fenetre(Demande);
}

TAjoutCompteEnLigne DefinirAjoutCompteEnLigne(TAjoutCompteEnLigne Ajout) { return RemplacerRaccord(std::move(Ajout)); }

void AjouterCompteEnLigne(TKWETable& TableCompte, const QString& CptCode)
{
    // Copied so that replacing the hook during the call does not destroy the function being run.
    const TAjoutCompteEnLigne ajout = RaccordEnregistre<TAjoutCompteEnLigne>();
    if (!ajout)
        throw EGestion(QStringLiteral("L'ajout d'un compte dans la copie en ligne n'est pas disponible !"));
    ajout(TableCompte, CptCode);
}

// The former set is not returned; to restore it later, copy RaccordsDossierCompta() beforehand.
void DefinirRaccordsDossierCompta(TRaccordsDossierCompta Raccords)
{
    RaccordEnregistre<TRaccordsDossierCompta>() = std::move(Raccords);
}
const TRaccordsDossierCompta& RaccordsDossierCompta() { return RaccordEnregistre<TRaccordsDossierCompta>(); }
