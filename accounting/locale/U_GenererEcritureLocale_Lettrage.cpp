// Lettering of the memory builder's entry: new lettering is queued for the synchroniser (removals
// are the shared base's).
#include "accounting/locale/U_GenererEcritureLocale.h"

QString TGenererEcritureLocale::AjouterLettrage(const QString& Compte, const std::map<int, TDateTime>& ListeLeCode,
                                                const QString& CodeLettrage, bool LettragePartiel)
{
    TLigneLettrage l;
    l.ECR_CODE = FEcriture.ECR_CODE;
    l.CPT_CODE = Compte;
    l.ListeLeCode = ListeLeCode;   // a copy: the caller keeps its own
    l.LET_CODE = CodeLettrage;
    l.LET_PARTIEL = LettragePartiel;
    ListeLettrageASynchro.push_back(std::move(l));
    return QString();
}
