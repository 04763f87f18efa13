// The writers of the closing annexes: the records of CENTRAL_ANNEXE_ORI (review base) of one
// annex type and of year N or N+1, appended to the annex's detail file.
#include "accounting/etats/U_GenPlaq_Details.h"

#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/Field.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "schema/compta/U_FichiersDetail.h"

// A namespace of its own: the folder is compiled as a unity build.
namespace genplaqannexes {

const QString KBaseRevision = QStringLiteral("DB_D_REVISION");

// Turns a failed lookup of the review base into false, so the caller has one case to handle: base
// absent, closed or raising all end in the same EGestion message.
bool RevisionConnectee()
{
    try {
        TKWEDataBase* b = KWEBdd::ObtenirDataBase(KBaseRevision);
        return b && b->Connected();
    } catch (const Exception&) {
        return false;
    }
}

// Filtre is pasted after the type test, so it must be empty or begin with AND. The order on
// CODE_ORI gives the detail file a repeatable line order.
std::unique_ptr<TKWEQuery> Enregistrements(const QString& Champs, TAnnexeORI Type, const QString& Filtre)
{
    return KWEBdd::CreerRequete(KBaseRevision, QStringLiteral("SELECT %1 FROM CENTRAL_ANNEXE_ORI WHERE (CAO_ANNEXE = %2) %3 ORDER BY CODE_ORI")
                                                   .arg(Champs)
                                                   .arg(int(Type))
                                                   .arg(Filtre));
}

}   // namespace genplaqannexes

using namespace genplaqannexes;

void TRecupAnnexeORI::Executer()
{
    if (!RevisionConnectee())
        throw EGestion(QStringLiteral("Récupération impossible. ORI non installés !"));
    // The parameter has the form "year;date". "2024;30/06/2024" gives FMillesime 2024 and a period
    // end of 30 June; a missing or unreadable part leaves 0 or -1, which the test below rejects.
    const QString param = Param();
    const int pv = param.indexOf(QLatin1Char(';'));
    if (!TryStrToInt(pv < 0 ? param : param.left(pv), FMillesime))
        FMillesime = 0;
    TDateTime d = 0;
    if (pv >= 0 && TryStrToDate(param.mid(pv + 1), d)) {
        DateFinPeriode = d;
        int a, m, j, aN, mN, jN;
        DecodeDate(d, a, m, j);
        DecodeDate(DateFinExerciceEnCours(), aN, mN, jN);
        // Period 0 stands for the closing month of the current year. With a year ending on
        // 31/12/2024, a date in December 2024 gives 0 and one in June 2024 gives 6.
        FPeriode = (a == aN && m == mN) ? 0 : m;
    } else {
        FPeriode = -1;
    }
    if (FMillesime == 0 || FPeriode == -1)
        throw EGestion(QStringLiteral("Paramètre de millésime ou de période incorrecte !"));
    // The N+1 records are taken when the review falls after the year and the requested period ends
    // on the review date; otherwise the records of year N are read.
    const QString filtre = EstRevisionApresExercice() && DateFinPeriode == DateRevision() ? QStringLiteral("AND (CAO_NP1 = TRUE)")
                                                                                          : QStringLiteral("AND (CAO_NP1 = FALSE)");
    // The file is prepared before the records are counted, so an annex without records still goes
    // through this step and then returns with no line added.
    const QString chemin = PreparerFichierDetail(FFicSeul, FMillesime, true);
    auto compte = KWEBdd::CreerRequete(
        KBaseRevision, QStringLiteral("SELECT COUNT(CAO_CODE) AS NB_ENREG FROM CENTRAL_ANNEXE_ORI WHERE (CAO_ANNEXE = %1) %2")
                           .arg(int(FTypeAnnexe))
                           .arg(filtre));
    if (compte->Eof() || compte->Fields()[0]->AsInteger() == 0)
        return;
    TFichierDetail f = LireFichierDetail(chemin);
    AjouterLignes(f.Lignes, filtre);
    EcrireFichierDetail(chemin, f);
}

void TRecupAnnexeCAP_PAR::AjouterLignes(QStringList& Lignes, const QString& Filtre)
{
    // Another annex type adds nothing here, and the caller then writes the file back with the
    // lines it had read.
    if (FTypeAnnexe != taoChargeAPayer && FTypeAnnexe != taoProduitARecevoir)
        return;
    auto q = Enregistrements(QStringLiteral("CAO_LIB, CAO_MT"), FTypeAnnexe, Filtre);
    for (; !q->Eof(); q->Next())
        Lignes << LibelleDetail(q->FieldByName(QStringLiteral("CAO_LIB"))->AsString()) + QLatin1Char(';')
                      + CurrToStr(q->FieldByName(QStringLiteral("CAO_MT"))->AsCurrency());
}

// Gives the amount column, 1 to 3, or 0 for an account that belongs to none. The comparisons are
// on text prefixes, so the length of the account does not matter: for prepaid charges 486000 gives
// 1, 486600 gives 2 and 486800 gives 3.
int ColonneAnnexeConstateeAvance(TAnnexeORI Type, const QString& Compte)
{
    const QString c3 = Compte.left(3), c4 = Compte.left(4);
    if (Type == taoChargeConstateAvance) {
        if (c3 >= QLatin1String("486") && c4 <= QLatin1String("4865"))
            return 1;
        if (c4 == QLatin1String("4866"))
            return 2;
        if (c4 >= QLatin1String("4867") && c4 <= QLatin1String("4869"))
            return 3;
        return 0;
    }
    // Accounts starting with 194 share column 1 with 487 to 4875; the other two columns follow the
    // same split on the fourth digit as the charges.
    if ((c3 >= QLatin1String("487") && c4 <= QLatin1String("4875")) || c3 == QLatin1String("194"))
        return 1;
    if (c4 == QLatin1String("4876"))
        return 2;
    if (c4 >= QLatin1String("4877") && c4 <= QLatin1String("4879"))
        return 3;
    return 0;
}

void AjouterLignesConstateesAvance(TAnnexeORI Type, QStringList& Lignes, const QString& Filtre)
{
    auto q = Enregistrements(QStringLiteral("CAO_LIB, CAO_MT, CAO_DATE_DEB, CAO_DATE_FIN, CPT_CODE"), Type, Filtre);
    for (; !q->Eof(); q->Next()) {
        const int colonne = ColonneAnnexeConstateeAvance(Type, q->FieldByName(QStringLiteral("CPT_CODE"))->AsString());
        // An account without a column drops the whole record, not just its amount.
        if (colonne == 0)
            continue;
        QString debut, fin;
        // The two dates stand or fall together: if reading either one fails, both are left empty
        // and the line is still written. A date of zero also gives empty text.
        try {
            const TDateTime d = q->FieldByName(QStringLiteral("CAO_DATE_DEB"))->AsDateTime();
            const TDateTime f = q->FieldByName(QStringLiteral("CAO_DATE_FIN"))->AsDateTime();
            debut = d > 0 ? DateToStr(d) : QString();
            fin = f > 0 ? DateToStr(f) : QString();
        } catch (const Exception&) {
            debut.clear();
            fin.clear();
        }
        QString ligne = LibelleDetail(q->FieldByName(QStringLiteral("CAO_LIB"))->AsString()) + QLatin1Char(';') + debut
                        + QLatin1Char(';') + fin;
        const QString montant = CurrToStr(q->FieldByName(QStringLiteral("CAO_MT"))->AsCurrency());
        // The amount goes into one of three columns and the other two receive 0, so the field
        // count stays fixed. An amount of 150 in column 2 ends the line with ";0;150;0".
        for (int c = 1; c <= 3; ++c)
            ligne += QLatin1Char(';') + (c == colonne ? montant : QStringLiteral("0"));
        Lignes << ligne;
    }
}
