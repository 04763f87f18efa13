#include "environments/U_RaccordsGed.h"

#include "clientservice/ged/U_Gedorim.h"
#include "common/F_FicheBDDEdition.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "environments/F_ListeSocieteOxa.h"
#include "environments/U_ConfigRep.h"
#include "environments/U_DroitsFonction.h"
#include "environments/U_OuvertureDossier.h"

namespace {

// The company chosen last, else the one the user picks in the chooser.
bool ChoisirSocieteOxaRaccordGed(QString& Code)
{
    if (CodeSocieteOxa().isEmpty()) {
        TFormListeSocieteOXA liste;
        if (!liste.AfficherFeuille())
            return false;
    }
    Code = CodeSocieteOxa();
    return !Code.isEmpty();
}

// The driver has chosen the pay year in the payroll data module before it asks the opening.
void OuvrirDossierRaccordGed(const QString& CodeDossier, TAppli Applis, int)
{
    OuvrirDossierApplis(CodeDossier, Applis, false, false, true, false, false);
}

} // namespace

void RaccorderGedEnvironnement()
{
    ged::DefinirRepertoireProgrammeGed([] { return ged::RepertoireExecutablesGed(false); });
    ged::DefinirChoixSocieteOxaGed(ChoisirSocieteOxaRaccordGed);
    ged::DefinirOuvertureDossierGed(OuvrirDossierRaccordGed);
    TFicheBDDEdition::DefinirAccesFonction(
        [](const QString& Fonction) { return AccesFonction(CodeCollaborateurEnCours(), Fonction, CodeDossierEnCours()); });
}
