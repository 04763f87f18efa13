#include "accounting/locale/U_ListesEcritureLocale.h"

#include "core/U_EGestion.h"

void TListeEcheancesLocale::Ajouter(TDateTime EchDate, Currency EchMontant, int EchValEcr, int EchBqeDossier,
                                    int EchBqeTiers, QChar EchRegl, bool /*ModeRapide*/, int EchCode)
{
    if (FExportIN && !FElements.empty())
        throw EGestion(QStringLiteral("Dans un export IN il est impossible d'avoir plusieurs échéances !"));
    AjouterEnregCache({FLeCode, EchCode, EchDate, EchMontant, EchValEcr, EchBqeDossier, EchBqeTiers, EchRegl});
}

void TListeAnalytiqueLocale::Ajouter(const QString& AnaN1, const QString& AnaN2, const QString& AnaN3,
                                     Currency AnaDebOrg, Currency AnaCreOrg, Currency AnaDebPiv, Currency AnaCrePiv,
                                     bool /*ModeRapide*/, Currency AnaQte, Currency AnaQte2)
{
    if ((AnaDebOrg != Currency()) == (AnaCreOrg != Currency()))
        throw EGestion(QStringLiteral("Analytique : impossible de renseigner le débit et le crédit !"));
    AjouterEnregCache({FLeCode, 0, AnaN1, AnaN2, AnaN3, AnaDebOrg, AnaCreOrg, AnaDebPiv, AnaCrePiv, AnaQte, AnaQte2});
}
