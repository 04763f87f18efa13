// Lettering: the automatic counter-entry of a group's remainder.
#include "accounting/ecritures/U_Lettrage.h"

#include "core/U_EGestion.h"

namespace {

TCreateurGenerateurContrepartie& CreateurContrepartie()
{
    static TCreateurGenerateurContrepartie createur;
    return createur;
}

}   // namespace

void DefinirCreateurGenerateurContrepartie(TCreateurGenerateurContrepartie Createur)
{
    CreateurContrepartie() = std::move(Createur);
}

void TLettrage::Contrepartie(TDictionnaireLeCodeDate&, Currency)
{
    throw EGestion(QStringLiteral("Aucun générateur d'écriture n'est disponible pour la contrepartie du lettrage !"));
}
