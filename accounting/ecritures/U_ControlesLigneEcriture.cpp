/*
 * Pure rules over entry lines, with no table read and no state kept. One function judges a single
 * line against the journal's nature. The other two work as a pair: the lines are first summed,
 * then the sums are judged, so the caller can test a whole entry without walking its lines again.
 */
#include "accounting/ecritures/U_ControlesLigneEcriture.h"

namespace {
bool Commence(const QString& Cpt, const char* Racine) { return Cpt.startsWith(QLatin1String(Racine)); }
Currency Abs(Currency C) { return C < Currency() ? Currency() - C : C; }
}  // namespace

TErreurEcriture ControlerNatureJournalLigne(int JnlNature, const QString& CptCode, Currency LeDebOrg,
                                            Currency LeCreOrg)
{
    switch (JnlNature) {
    case 1:
        // Customer accounts are refused here whatever their amounts, while a supplier line is
        // refused only when its credit is zero.
        if (Commence(CptCode, "C") || Commence(CptCode, "41"))
            return eeJnlACptC;
        if (Commence(CptCode, "F") && LeCreOrg == Currency())
            return eeJnlAFournCre0;
        break;
    case 2:
        if (Commence(CptCode, "F") || Commence(CptCode, "40"))
            return eeJnlVCptF;
        if (Commence(CptCode, "C") && LeDebOrg == Currency())
            return eeJnlVCltDeb0;
        break;
    case 3:
        if ((Commence(CptCode, "C") || Commence(CptCode, "41")) && LeCreOrg == Currency())
            return eeJnlTCltCre0;
        if ((Commence(CptCode, "F") || Commence(CptCode, "40")) && LeDebOrg == Currency())
            return eeJnlTFournDeb0;
        break;
    default:
        break;
    }
    return eeOk;
}

TSommesEcriture SommesEcriture(const std::vector<const TLigneEcriture*>& Lignes)
{
    TSommesEcriture s;
    for (const TLigneEcriture* l : Lignes) {
        const Currency m = l->LE_DEB_ORG - l->LE_CRE_ORG;
        s.Balance = s.Balance + m;
        // Absolute values are added line by line, so opposite movements do not offset each other:
        // 445 lines of 20 debit and 5 credit give 25, not 15.
        if (Commence(l->CPT_CODE, "445"))
            s.TVA = s.TVA + Abs(m);
        // The empty test must come first, since at(0) needs at least one character.
        if (!l->CPT_CODE.isEmpty() && QStringLiteral("267").contains(l->CPT_CODE.at(0)))
            s.HT = s.HT + Abs(m);
    }
    return s;
}

TErreurEcriture ControlerSommesEcriture(const TSommesEcriture& Sommes, int JnlNature)
{
    if (Sommes.Balance != Currency())
        return eeDebDifCre;
    // A zero net amount skips the test, so an entry of VAT alone passes; net 100 with VAT 120 is
    // refused.
    if ((JnlNature == 1 || JnlNature == 2) && Sommes.HT != Currency() && Sommes.HT < Sommes.TVA)
        return eeTVASupHT;
    return eeOk;
}
