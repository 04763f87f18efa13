/*
 * Checks that the web's MySQL base holds the same account totals as the local accounting base. The
 * publication mode and date become a query condition and a sentence for display. The comparison
 * sums debits and credits per account on both sides, joins them in one map keyed by account code,
 * and gives its verdict from the gaps of the single accounts. The check with a form runs only for
 * dossiers with one of two settings.
 */
#include "accounting/web/U_ControleRecupWeb.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/web/F_ControlRecupWeb.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/U_KWECreerFiches.h"
#include "platform/db/Field.h"
#include "platform/rtl/SysUtils.h"

// Only entries with ECR_CODE_MDB above 0 count, the same filter the web query of
// ControlerSoldesWeb uses when it is given a last entry.
int DerniereEcritureWeb()
{
    auto q = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(),
                                  QStringLiteral("SELECT MAX(ECR_CODE) as MAX_ECR FROM ECRITURE WHERE (ECR_CODE_MDB > 0)"));
    return q->Eof() ? 0 : q->FieldByName(QStringLiteral("MAX_ECR"))->AsInteger();
}

namespace {

TFormControlRecupWeb* FormControlRecupWeb = nullptr;

}   // namespace

bool ControlerRecupWeb(int DerEcrBrivola, bool ForcerAffichage)
{
    const TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    // With neither setting on there is nothing to check, so the answer is true and the form is not
    // created.
    if (!dm->ParBrivola() && !dm->Vandry())
        return true;
    KWECreerFiches().CreerFiche(FormControlRecupWeb);
    return FormControlRecupWeb->Verifier(DerEcrBrivola, ForcerAffichage);
}

// Modes 1, 2 and 4 compare the entry's own date, built from its year, month and day; mode 3
// compares the validation date. Other modes, 0 included, return an empty text and so take in all
// entries.
QString ConditionModePublication(int Mode, TDateTime Date)
{
    int a = 0, m = 0, j = 0;
    DecodeDate(Date, a, m, j);
    switch (Mode) {
    case 1:
    case 2:
    case 4:
        return QStringLiteral("WHERE (DATESERIAL(ECR_ANNEE, ECR_MOIS, LE_JOUR) <= DATESERIAL(%1, %2, %3))").arg(a).arg(m).arg(j);
    case 3:
        // An entry without a validation date holds 0, which would pass the upper limit, hence the
        // first test.
        return QStringLiteral("WHERE ((ECR_DATE_VAL <> 0) AND (ECR_DATE_VAL <= DATESERIAL(%1, %2, %3)))").arg(a).arg(m).arg(j);
    default:
        return QString();
    }
}

QString LibelleModePublication(int Mode, TDateTime Date)
{
    const QString date = DateToStr(Date);
    switch (Mode) {
    case 0: return QStringLiteral("Consultation des comptes actualisée en temps réel");
    case 1: return QStringLiteral("Consultation des comptes actualisée à la révision du %1").arg(date);
    case 2: return QStringLiteral("Consultation des comptes actualisée à la déclaration du %1").arg(date);
    case 3: return QStringLiteral("Consultation des comptes actualisée à la validation du %1").arg(date);
    case 4: return QStringLiteral("Consultation des comptes actualisée à la date du %1").arg(date);
    // An unknown mode gets this sentence, whereas 0 has its own, although both select without a
    // date condition.
    default: return QStringLiteral("Consultation des comptes actualisée au quotidien");
    }
}

namespace {

// Applied to sums and differences alike, so that the later tests against zero are not upset by
// fractions below the rounding.
Currency Arrondi(Currency C) { return ArrondiMonnetaire(C.ToDouble()); }

}   // namespace

TControleSoldesWeb ControlerSoldesWeb(int DerEcritureBrivola, int ModePublication, TDateTime DatePublication)
{
    const QString condition = ConditionModePublication(ModePublication, DatePublication);
    const QString requete = QStringLiteral(
        "SELECT LIGNE_ECRITURE.CPT_CODE, COMPTE.CPT_LIB, Sum(LIGNE_ECRITURE.LE_DEB_ORG) AS SOMME_DEBIT, Sum(LIGNE_ECRITURE.LE_CRE_ORG) AS "
        "SOMME_CREDIT FROM ECRITURE INNER JOIN (LIGNE_ECRITURE INNER JOIN COMPTE ON LIGNE_ECRITURE.CPT_CODE = COMPTE.CPT_CODE) ON "
        "ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE %1 GROUP BY LIGNE_ECRITURE.CPT_CODE, COMPTE.CPT_LIB;");
    auto locale = KWEBdd::CreerRequete(DataModuleBDDCompta()->DatabaseD_COMPTA(), requete.arg(condition));
    // With a last entry given, the web side is limited by entry code and not by date. The right
    // join keeps lines whose account is absent from COMPTE.
    const QString requeteWeb =
        DerEcritureBrivola <= 0
            ? requete.arg(condition)
            : QStringLiteral("SELECT LIGNE_ECRITURE.CPT_CODE, COMPTE.CPT_LIB, Sum(LIGNE_ECRITURE.LE_DEB_ORG) AS SOMME_DEBIT, "
                             "Sum(LIGNE_ECRITURE.LE_CRE_ORG) AS SOMME_CREDIT FROM ECRITURE INNER JOIN (COMPTE RIGHT JOIN LIGNE_ECRITURE ON "
                             "COMPTE.CPT_CODE = LIGNE_ECRITURE.CPT_CODE) ON ECRITURE.ECR_CODE = LIGNE_ECRITURE.ECR_CODE WHERE "
                             "(ECRITURE.ECR_CODE <= %1) AND (ECR_CODE_MDB > 0) GROUP BY LIGNE_ECRITURE.CPT_CODE, COMPTE.CPT_LIB;")
                  .arg(DerEcritureBrivola);
    auto web = KWEBdd::CreerRequete(DataModuleBDDCompta()->MySQLDataBaseDB_D_COMPTA(), requeteWeb);

    TControleSoldesWeb r;
    for (; !locale->Eof(); locale->Next()) {
        TCompteControle& c = r.Comptes[locale->FieldByName(QStringLiteral("CPT_CODE"))->AsString()];
        c.CptLib = locale->FieldByName(QStringLiteral("CPT_LIB"))->AsString();
        c.SommeDebit = Arrondi(locale->FieldByName(QStringLiteral("SOMME_DEBIT"))->AsCurrency());
        c.SommeCredit = Arrondi(locale->FieldByName(QStringLiteral("SOMME_CREDIT"))->AsCurrency());
        c.Solde = Arrondi(c.SommeDebit - c.SommeCredit);
        // The gaps start as the full local amounts, so an account the web lacks shows them whole;
        // the second loop overwrites them for accounts found on both sides.
        c.EcartDebit = c.SommeDebit;
        c.EcartCredit = c.SommeCredit;
        c.EcartSolde = c.Solde;
        r.TotalDebit += c.SommeDebit;
        r.TotalCredit += c.SommeCredit;
        r.TotalSolde += c.Solde;
    }
    // A web side without rows fails the check, even when the local side is empty too.
    bool ecart = web->Eof();
    for (; !web->Eof(); web->Next()) {
        const QString code = web->FieldByName(QStringLiteral("CPT_CODE"))->AsString();
        auto trouve = r.Comptes.find(code);
        // An account found only on the web joins the list and counts as a gap, whatever its
        // amounts.
        if (trouve == r.Comptes.end()) {
            trouve = r.Comptes.emplace(code, TCompteControle{}).first;
            trouve->second.CptLib = web->FieldByName(QStringLiteral("CPT_LIB"))->AsString();
            ecart = true;
        }
        TCompteControle& c = trouve->second;
        c.SommeDebitI = Arrondi(web->FieldByName(QStringLiteral("SOMME_DEBIT"))->AsCurrency());
        c.SommeCreditI = Arrondi(web->FieldByName(QStringLiteral("SOMME_CREDIT"))->AsCurrency());
        c.SoldeI = Arrondi(c.SommeDebitI - c.SommeCreditI);
        // Local minus web: debits of 120 and 100 with equal credits of 20 give gaps of 20 in
        // debit, 0 in credit and 20 in balance.
        c.EcartDebit = Arrondi(c.SommeDebit - c.SommeDebitI);
        c.EcartCredit = Arrondi(c.SommeCredit - c.SommeCreditI);
        c.EcartSolde = Arrondi(c.Solde - c.SoldeI);
        r.TotalDebitI += c.SommeDebitI;
        r.TotalCreditI += c.SommeCreditI;
        r.TotalSoldeI += c.SoldeI;
    }
    // An account with an amount on one side only differs as well: the verdict follows the list.
    for (const auto& [code, c] : r.Comptes)
        if (!c.EcartDebit.IsZero() || !c.EcartCredit.IsZero() || !c.EcartSolde.IsZero())
            ecart = true;
    // The total gaps are for display: 50 on one account and -50 on another cancel out here, yet
    // the check still fails.
    r.EcartDebit = r.TotalDebit - r.TotalDebitI;
    r.EcartCredit = r.TotalCredit - r.TotalCreditI;
    r.EcartSolde = r.TotalSolde - r.TotalSoldeI;
    r.ControlOK = !ecart;
    return r;
}
