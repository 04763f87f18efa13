// What the payroll data module hands to the payroll parts built beside it: the rubrique cache, the
// public-holiday manager, the funds refresh, the payroll-parameter update, the release of the DSN
// component and the franc/euro conversion of payslip amounts. Each part plugs its work in here
// (DefinirRaccordsPaie); tests plug recording doubles. A hook left empty is a part not present:
// the module then skips that work and logs it, except where said.
//
// The two shared objects the module drives live here too: the rubrique cache (created lazily by
// the payroll code, freed when the commons close) and the public-holiday manager (created when the
// commons open, freed when they close and at shutdown). Main thread only.
#pragma once
#include "core/U_EGestion.h"
#include "platform/rtl/Currency.h"

#include <QChar>
#include <QString>
#include <array>
#include <functional>
#include <memory>

// The rubrique cache of the open firm: what the data module asks of it.
class TCacheVariablesPaie {
public:
    virtual ~TCacheVariablesPaie() = default;
    // Whether the rubrique is the firm's own (held by the personal base C_PAIE).
    virtual bool RubriquePersonnelle(int RubCode) = 0;
    // The dossier closes: what the cache holds of it is dropped.
    virtual void FermerDossier() = 0;
    // The formulas kept for the dossier's variables are forgotten.
    virtual void ReinitialiserVariableFormule() = 0;
    // The collective agreements of the dossier are loaded into the cache.
    virtual void ParamConvEnCache(bool Forcer) = 0;
};

// The public-holiday manager (TGestJourFerie, payroll/routines/U_GestJourFerie.h): the part the data module
// drives.
class IGestJourFerie {
public:
    virtual ~IGestJourFerie() = default;
    // Loads the holidays of the open dossier (DB_D_PAIE), beside the standard and personal ones.
    virtual void ChargerListeDossier() = 0;
    // Forgets the dossier's holidays.
    virtual void DechargerListeDossier() = 0;
};

// A failure of the public-holiday manager.
class EGestJourFerie : public EGestion {
public:
    using EGestion::EGestion;
    QString ClassName() const override { return QStringLiteral("EGestJourFerie"); }
};

struct TRaccordsPaie {
    // ---- Rubrique cache ----
    // Makes the cache (empty: the cache cannot be made, and what needs it raises EGestion).
    std::function<std::unique_ptr<TCacheVariablesPaie>()> CreerCacheVariables;
    // ---- Public holidays ----
    // Makes the manager when the commons open (empty: no manager is made, and opening or closing a
    // dossier raises EGestJourFerie as without one).
    std::function<std::unique_ptr<IGestJourFerie>()> CreerGestJourFerie;
    // ---- Funds ----
    // Refreshes the common fund data from the reference base, under the update guard of C_PAIE.
    std::function<void()> MAJDonneesCaisses;
    // The fund-data version of the reference base.
    std::function<int()> VersionCaisseReference;
    // Copies the common remittance body BdxCode into the dossier's row of that code.
    std::function<void(const QString& BdxCode)> MAJBordereauDossier;
    // Attaches the maker's new fund rubriques to the dossier's establishments using those funds.
    std::function<void()> AjouterNouvellesRubriquesCaisses;
    // ---- Payroll-parameter update ----
    // Brings the common payroll base to the reference base's update version (with its report).
    std::function<void()> MettreAJourParametres;
    // ---- DSN component ----
    // Releases the DSN component when it was made (empty: none is ever made, nothing to release).
    std::function<void()> LibererObjetComDsn;
    // ---- Payslip amounts ----
    // Converts the amounts of a payslip line flagged for its rubrique to Monnaie ('E' or 'F').
    std::function<void(int RubCode, std::array<Currency, 10>& Montants, QChar Monnaie)> ConvertirMontantsRubrique;
};

// Replaces the hooks (all of them: a part keeps the others by reading RaccordsPaie() first).
void DefinirRaccordsPaie(TRaccordsPaie Raccords);
const TRaccordsPaie& RaccordsPaie();

// The rubrique cache, or null when none exists.
TCacheVariablesPaie* CacheVariablesPaie();
// The cache, made through its hook when it does not exist yet; EGestion "Le cache des rubriques
// de paie n'est pas disponible !" without a hook.
TCacheVariablesPaie& CreerCacheVariablesPaie();
// Frees the cache (the global is reset before the object goes).
void LibererCacheVariablesPaie();

// The public-holiday manager, or null when none exists.
IGestJourFerie* GestJourFerie();
// Frees the manager and makes a new one through its hook (none without a hook).
void RecreerGestJourFerie();
// Frees the manager (the global is reset before the object goes).
void LibererGestJourFerie();
