/*
 * Holds two independent process-wide slots, the updater object and the web base routine, both
 * empty until declared.
 */
#include "common/U_MiseAJourBaseContrat.h"

#include <utility>

namespace {
std::shared_ptr<IMiseAJourBase>& MiseAJourBaseEnregistree()
{
    static std::shared_ptr<IMiseAJourBase> MiseAJour;
    return MiseAJour;
}

TMettreANiveauBaseMySQLDossier& MettreANiveauEnregistre()
{
    static TMettreANiveauBaseMySQLDossier Routine;
    return Routine;
}
} // namespace

std::shared_ptr<IMiseAJourBase> DeclarerMiseAJourBase(std::shared_ptr<IMiseAJourBase> MiseAJour)
{
    // The exchange hands back the former updater, so a caller can declare it again afterwards.
    return std::exchange(MiseAJourBaseEnregistree(), std::move(MiseAJour));
}

std::shared_ptr<IMiseAJourBase> MiseAJourBaseDeclaree()
{
    // Returns a copy of the shared pointer: the updater stays alive for its user even if another
    // is declared meanwhile.
    return MiseAJourBaseEnregistree();
}

TMettreANiveauBaseMySQLDossier DeclarerMettreANiveauBaseMySQLDossier(TMettreANiveauBaseMySQLDossier Routine)
{
    return std::exchange(MettreANiveauEnregistre(), std::move(Routine));
}

TMettreANiveauBaseMySQLDossier MettreANiveauBaseMySQLDossierDeclaree()
{
    return MettreANiveauEnregistre();
}
