// Lettering of the memory builder's entry: new lettering is queued for the synchroniser, removals
// go to the lettering routines at once (a group's through the base).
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

void TGenererEcritureLocale::SupprimerTousLesLettrages()
{
    for (size_t i = 0; i < ListeLigneEcr.size(); ++i) {
        const TLigneEcriture& l = *ListeLigneEcr[i];
        if (l.LE_LET.isEmpty())
            continue;
        DelettrerLigne(l.CPT_CODE, l.LE_LET, l.LE_LET_PARTIEL, l.LE_CODE);
    }
}
