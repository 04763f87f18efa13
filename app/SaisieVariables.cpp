// SaisieVariables: the quick-entry application for payroll variables. Starts like every program
// of the family (log "erreurs_saisievariables.rpt", trace mode, macro script, then the workstation
// checks of the management layer and the client service's registration when one is configured),
// creates its windows with the quick-entry window first, and runs until that window closes. (The
// employee dialog of the family is never offered by this program, so it is not created.)
#include "clientservice/NET_KWEOxaClientCOM.h"
#include "common/D_BDDCommun.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Demarrage.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "forms/U_KweMultiEcrans.h"
#include "printing/miseenpage/U_CreationComposants_Fichier.h"
#include "platform/ui/Application.h"
#include "printing/moteur/U_InitialisationProgramme.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"
#include "varentry/F_SaisieRapideVariablesAutonome.h"
#include "varentry/F_SaisieVariationAppliqueAutonome.h"

#include <memory>

int main(int argc, char** argv)
{
    // The heap first: a work file loads as hundreds of thousands of small blocks.
    InitialiserTasProcessus();
    // The application object shows an error that escapes a window's handler and goes on.
    TApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SaisieVariables"));

    // The framework's hooks (message boxes, macro script, theme, rich-text module, previews,
    // PDF protection), then the start-up sequence: log, trace mode, macro script.
    InitialiserServicesProgramme();
    // The report layouts take the base the opening of the firm's common data gives them.
    DefinirSurBaseParDefautEtats(&DefinirBaseParDefautEtats);
    InitialiserUniteDemarrage();
    // The start-up checks of the workstation (short date format, screen of at least 800 pixels, a
    // printer), the program's formats and the management layer's globals; then the client
    // service's registration with the bridge, only when one is configured beside the program:
    // without it the program starts and works as before.
    InitialiserUtilsGestion();
    if (!ChoisirModuleOxaClientCOM(KWEProgramme::RepertoireExecutable()).isEmpty()) {
        if (!InitialiserUniteKWEOxaClientCOM())
            return 1;
    } else
        KWELog::Ecrire(QStringLiteral("SaisieVariables"), QStringLiteral("Aucun service client déclaré"));

    // The quick-entry window first: its closing ends the program. The dialogs and the printout
    // live as long as it does.
    auto saisie = std::make_unique<TFormSaisieRapideVariablesAutonome>();
    auto variation = std::make_unique<TFormSaisieVariationAppliqueAutonome>();
    auto libelle = std::make_unique<TFormSaisieRapideLibPiedBulletinAutonome>();
    auto edition = std::make_unique<TFormEditionSaisieRapideVariableAutonome>();
    saisie->DefinirFiches(variation.get(), libelle.get(), edition.get());
    saisie->ShowModal();
    ViderProtectionPDF();
    return 0;
}
