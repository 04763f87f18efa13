// SaisieVariables: the quick-entry application for payroll variables. Starts like every program
// of the family (log "erreurs_saisievariables.rpt", trace mode, macro script), creates its five
// windows with the quick-entry window first, and runs until that window closes.
#include "core/U_KWEDemarrage.h"
#include "forms/D_Theme.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_Test.h"
#include "printing/U_EnregistrementPrevisuFiche.h"
#include "printing/d_rtf.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"
#include "varentry/F_SaisieRapideVariablesAutonome.h"
#include "varentry/F_SaisieVariationAppliqueAutonome.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SaisieVariables"));

    CrochetsDemarrage().ChargerMacros = [] { ChargerMacros(); };
    // The theme library is loaded, but no visual style is applied: the windows keep the
    // system's look.
    CrochetsDemarrage().ChargerTheme = [] { TDataModuleTheme::ObtenirInstance(); };
    CrochetsDemarrage().AfficherAvertissement = [](const QString& message) {
        AfficherMessageDlg(message, mtWarning, {mbOK});
    };
    TDataModuleRTF::EnregistrerDemarrage();
    // The printout shows its report in the data windows' preview.
    EnregistrerPrevisuFicheBDD();
    InitialiserUniteDemarrage();

    // The quick-entry window first: its closing ends the program. The dialogs and the printout
    // live as long as it does.
    auto saisie = std::make_unique<TFormSaisieRapideVariablesAutonome>();
    auto variation = std::make_unique<TFormSaisieVariationAppliqueAutonome>();
    auto libelle = std::make_unique<TFormSaisieRapideLibPiedBulletinAutonome>();
    auto edition = std::make_unique<TFormEditionSaisieRapideVariableAutonome>();
    saisie->DefinirFiches(variation.get(), libelle.get(), edition.get());
    saisie->ShowModal();
    return 0;
}
