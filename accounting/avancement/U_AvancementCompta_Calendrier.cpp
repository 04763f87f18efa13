/*
 * Turns a fiscal year into lists of due dates, one function per tax, with no state kept between
 * calls. Each list is built by walking more months or years than needed, computing the due date of
 * those that declare, and letting EstAEnvoyer drop what falls outside S..L; some also demand a
 * date after E, to leave out the filing of the previous closing. AjouterMois settles year and
 * month before DateRaccourcie fits the day, because the length of February depends on the year
 * reached.
 */
#include "accounting/avancement/U_AvancementCompta_Calendrier.h"

#include "core/U_UtilsDivers.h"

#include <QStringList>

namespace {

// The comparison is exact and case-sensitive, so an empty or lower-case value matches none of the
// lists below and ends up as nothing to declare.
bool EstDans(const QString& Valeur, std::initializer_list<const char*> Liste)
{
    for (const char* v : Liste)
        if (Valeur == QLatin1String(v))
            return true;
    return false;
}

bool EstTrenteEtUnDecembre(const QDate& D) { return D.month() == 12 && D.day() == 31; }

}   // namespace

// The day is shortened but never lengthened: 29/02/2024 moved to 2025 gives 28/02/2025, while
// 28/02/2023 moved to 2024 stays on the 28th. Mois must already lie between 1 and 12, so any month
// offset goes through AjouterMois first.
QDate DateRaccourcie(int Annee, int Mois, int Jour)
{
    const int dernier = QDate(Annee, Mois, 1).daysInMonth();
    return QDate(Annee, Mois, std::min(Jour, dernier));
}

// Carries upward only, so Decalage must not bring the month below 1. November plus 3 makes 14,
// which becomes February of the next year.
void AjouterMois(int& Annee, int& Mois, int Decalage)
{
    Mois += Decalage;
    while (Mois > 12) {
        Mois -= 12;
        ++Annee;
    }
}

QDate TExerciceAvancement::Limite() const { return DateRaccourcie(Fin.year() + 1, Fin.month(), Fin.day()); }

// The year 01/07/2023-30/06/2024 has its limit on 30/06/2025 and gives 2023, 2024 and 2025; the
// calendar year 2023 gives 2023 and 2024. EcheancesIS reads the first element, so S must not fall
// in a year after L's.
QList<int> TExerciceAvancement::AnneesBoucle() const
{
    QList<int> l;
    for (int y = Debut.year(); y <= Limite().year(); ++y)
        l << y;
    return l;
}

bool TExerciceAvancement::EstAEnvoyer(const QDate& Echeance) const { return Debut <= Echeance && Echeance <= Limite(); }

QDate CalculerEcheanceLiasse(const QDate& Cloture)
{
    if (EstTrenteEtUnDecembre(Cloture))
        return QDate(Cloture.year() + 1, 5, 5);
    int annee = Cloture.year(), mois = Cloture.month();
    int jour = Cloture.day() + 15;
    AjouterMois(annee, mois, 3);
    // The surplus is measured against the month reached, not the closing month: 30/11/2023 gives
    // day 45 of February 2024, which has 29 days, hence 16/03/2024. One carry is enough, since at
    // most 46 - 28 = 18 days remain.
    const int longueur = QDate(annee, mois, 1).daysInMonth();
    if (jour > longueur) {
        jour -= longueur;
        AjouterMois(annee, mois, 1);
    }
    return QDate(annee, mois, jour);
}

// ---- VAT ----

QString CodeTVARegime(const QString& R)
{
    // Only the periodic code comes from here. EcheancesTVA adds the annual codes itself, and its
    // caller recognises them by their difference from this one.
    if (EstDans(R, {"EM", "RM", "EO", "ES", "RS", "AM", "ET", "RT", "AET"}))
        return QStringLiteral("TVA (3310-CA3)");
    if (R == QLatin1String("ST"))
        return QStringLiteral("TVA (3514 Acompte)");
    if (EstDans(R, {"AST", "ADT"}))
        return QStringLiteral("TVA (3525-bis Acompte)");
    return QString();
}

namespace {

bool EstMoisDeclarationTVA(const QString& R, int Annee, int Mois)
{
    if (EstDans(R, {"EM", "RM", "EO", "ES", "RS", "AM"}))
        return true;
    // These are calendar quarters, whatever month the fiscal year closes in.
    if (EstDans(R, {"ET", "RT", "AET", "AST", "ADT"}))
        return Mois % 3 == 0;
    // November stands in for December here, so with the one-month offset of EcheancesTVA the last
    // instalment falls due in December and not in January.
    if (R == QLatin1String("ST"))
        return Annee < 2015 ? (Mois == 3 || Mois == 6 || Mois == 9 || Mois == 11) : (Mois == 6 || Mois == 11);
    return false;
}

// The day of a "JOUR" text that is a number without blanks; 0 (no change) for any other text
// and for a number that is no day of a month (negative, decimal), which would make no date.
int JourDeLigne(const QString& Texte)
{
    if (!EstNumerique(Texte))
        return 0;
    bool ok = false;
    const int j = Texte.trimmed().toInt(&ok);
    return ok && j > 0 ? j : 0;
}

}   // namespace

QList<TEcheanceDeclaration> EcheancesTVA(const TExerciceAvancement& Ex, const QString& R, const QString& Plan,
                                         const std::function<QString(int, int)>& JourLigne)
{
    QList<TEcheanceDeclaration> l;
    const QString code = CodeTVARegime(R);
    if (code.isEmpty())
        return l;
    const bool acompteAnnuel = EstDans(R, {"AST", "ADT"});
    int jourLimite = (Plan == QLatin1String("AGR") || acompteAnnuel) ? 5 : 15;
    const bool jourVariable = EstDans(R, {"EM", "RM", "EO", "ES", "RS", "AM", "ET", "RT", "AET"});
    int annee = Ex.Debut.year(), mois = Ex.Debut.month();
    const int anneeFin = Ex.Fin.year() + 1, moisFin = Ex.Fin.month();
    // The walk ends on the closing month one year after E. For the calendar year 2023 that is
    // December 2024, whose due date of 15/01/2025 lies past L and is dropped, so November 2024 is
    // the last period kept.
    while (annee < anneeFin || (annee == anneeFin && mois <= moisFin)) {
        if (EstMoisDeclarationTVA(R, annee, mois)) {
            int anneeDue = annee, moisDue = mois;
            AjouterMois(anneeDue, moisDue, acompteAnnuel ? 2 : 1);
            if (jourVariable && JourLigne) {
                const int j = JourDeLigne(JourLigne(annee, mois));
                // A day read from a form stays in force for the following months until another
                // form gives one: 24 in February's form sets 24/03, and also 24/04 if March's text
                // is empty.
                if (j != 0)
                    jourLimite = j;
            }
            TEcheanceDeclaration e;
            e.Code = code;
            // A day beyond the month's length falls on the month's last day.
            e.Echeance = DateRaccourcie(anneeDue, moisDue, jourLimite);
            e.TypeDecl = QStringLiteral("T");
            e.Periode = QDate(annee, mois, 1);
            if (Ex.EstAEnvoyer(e.Echeance))
                l << e;
        }
        AjouterMois(annee, mois, 1);
    }
    if (R == QLatin1String("ST") || acompteAnnuel) {
        const QString codeAnnuel = R == QLatin1String("ST") ? QStringLiteral("TVA (3517-S)") : QStringLiteral("TVA (3517-B)");
        const int decalage = R == QLatin1String("ST") ? 3 : 4;
        for (int y : Ex.AnneesBoucle()) {
            QDate due;
            if (R == QLatin1String("ST") && EstTrenteEtUnDecembre(Ex.Fin)) {
                due = QDate(y + 1, 4, 30);
            } else {
                int a = y, m = Ex.Fin.month();
                // The closing day is kept and shortened if needed: for "AST" closing on
                // 31/12/2023, month 16 becomes April 2024 and the day 31 becomes 30, hence
                // 30/04/2024.
                AjouterMois(a, m, decalage);
                due = DateRaccourcie(a, m, Ex.Fin.day());
            }
            TEcheanceDeclaration e;
            e.Code = codeAnnuel;
            e.Echeance = due;
            e.TypeDecl = QStringLiteral("T");
            e.Periode = QDate(y, 1, 1);
            // For "ST" over 01/07/2023-30/06/2024 the loop proposes 30/09 of 2023, 2024 and 2025.
            // The first lies inside the fiscal year but belongs to the previous closing, the last
            // is past L, so only 30/09/2024 remains.
            if (Ex.EstAEnvoyer(due) && due > Ex.Fin)
                l << e;
        }
    }
    return l;
}

// ---- Tax returns ----

QString CodeLiasse(const QString& P, QChar I, const QString& F)
{
    const bool rn = F == QLatin1String("RN");
    if (P == QLatin1String("BIC"))
        return I == QLatin1Char('S') ? QStringLiteral("Liasse fiscale(2065)") : QStringLiteral("Liasse fiscale(2031)");
    if (P == QLatin1String("AGR")) {
        // An empty code is a normal answer: EcheancesLiasse turns it into an empty list.
        if (I != QLatin1Char('R'))
            return QString();
        return rn ? QStringLiteral("Liasse fiscale(2143)") : QStringLiteral("Liasse fiscale(2139)");
    }
    if (P == QLatin1String("SCM"))
        return (I == QLatin1Char('S') || !rn) ? QStringLiteral("Liasse fiscale(2036)") : QStringLiteral("Liasse fiscale(2036/2031)");
    if (EstDans(P, {"BNC", "BNA", "NOT"}))
        return QStringLiteral("Liasse fiscale(2035)");
    if (P == QLatin1String("SCI"))
        return rn ? QStringLiteral("Liasse fiscale(2072-C)") : QStringLiteral("Liasse fiscale(2072-S)");
    return QString();
}

namespace {

QList<TEcheanceDeclaration> EcheancesCloture(const TExerciceAvancement& Ex, const QString& Code, bool ApresFin)
{
    QList<TEcheanceDeclaration> l;
    for (int y : Ex.AnneesBoucle()) {
        TEcheanceDeclaration e;
        e.Code = Code;
        e.Periode = DateRaccourcie(y, Ex.Fin.month(), Ex.Fin.day());
        e.Echeance = CalculerEcheanceLiasse(e.Periode);
        e.TypeDecl = QStringLiteral("F");
        // With a closing on 30/06/2024 and S on 01/07/2023, the due date 15/10/2023 lies within
        // S..L. ApresFin drops it for the tax returns, while the OG tables keep it beside
        // 15/10/2024.
        if ((!ApresFin || e.Echeance > Ex.Fin) && Ex.EstAEnvoyer(e.Echeance))
            l << e;
    }
    return l;
}

}   // namespace

QList<TEcheanceDeclaration> EcheancesLiasse(const TExerciceAvancement& Ex, const QString& Code)
{
    return Code.isEmpty() ? QList<TEcheanceDeclaration>{} : EcheancesCloture(Ex, Code, true);
}

QList<TEcheanceDeclaration> EcheancesTableauxOG(const TExerciceAvancement& Ex)
{
    return EcheancesCloture(Ex, QStringLiteral("Tableaux OG"), false);
}

// ---- Corporation tax ----

int RangAcompteIS(const QDate& Fin, int Mois)
{
    // The rank of the March instalment by the quarter of E (20/11-19/02, 20/02-19/05, ...).
    const int jm = Fin.month() * 100 + Fin.day();
    int rangMars;
    // This range spans the year end, hence the "or"; the following tests rely on it having taken
    // everything below 220.
    if (jm >= 1120 || jm < 220)
        rangMars = 1;
    else if (jm < 520)
        rangMars = 4;
    else if (jm < 820)
        rangMars = 3;
    else
        rangMars = 2;
    // A closing on 30/06 gives March rank 3, so June is 4, September (3 - 1 + 2) % 4 + 1 = 1 and
    // December 2.
    const int pas = Mois / 3 - 1;   // 0 for March ... 3 for December
    return (rangMars - 1 + pas) % 4 + 1;
}

QList<TEcheanceDeclaration> EcheancesIS(const TExerciceAvancement& Ex)
{
    static const char* const Rangs[] = {"1er acompte", "2ème acompte", "3ème acompte", "4ème acompte"};
    QList<TEcheanceDeclaration> l;
    const QList<int> annees = Ex.AnneesBoucle();
    for (int y : annees) {
        bool traitee = false;
        for (int mois : {3, 6, 9, 12}) {
            const int rang = RangAcompteIS(Ex.Fin, mois);
            // Only March of the first year can meet this test. For a fiscal year 01/03-28/02,
            // 15/03 is after S yet is the fourth instalment of the year before, so the date limits
            // alone would let it through.
            if (y == annees.first() && !traitee && rang == 4)
                continue;
            traitee = true;
            TEcheanceDeclaration e;
            e.Code = QStringLiteral("2571 - ") + QString::fromUtf8(Rangs[rang - 1]);
            e.Echeance = QDate(y, mois, 15);
            e.TypeDecl = QString::number(rang);
            e.Periode = QDate(y, mois, 1);
            if (Ex.EstAEnvoyer(e.Echeance))
                l << e;
        }
        QDate due;
        if (EstTrenteEtUnDecembre(Ex.Fin)) {
            due = QDate(y + 1, 5, 15);
        } else {
            int a = y, m = Ex.Fin.month();
            AjouterMois(a, m, 4);
            due = QDate(a, m, 15);
        }
        if (due > Ex.Fin) {
            TEcheanceDeclaration e;
            e.Code = QStringLiteral("2572");
            e.Echeance = due;
            e.TypeDecl = QStringLiteral("S");
            // The balance is keyed by the year it falls due, with no period: a closing on
            // 31/12/2023 gives 15/05/2024 and vintage 2024.
            e.Millesime = due.year();
            if (Ex.EstAEnvoyer(due))
                l << e;
        }
    }
    return l;
}

// ---- Payroll tax ----

QList<TEcheanceDeclaration> EcheancesTS(const TExerciceAvancement& Ex, int Rythme)
{
    QList<TEcheanceDeclaration> l;
    if (Rythme == 0 || Rythme == 1) {
        const QString code = Rythme == 0 ? QStringLiteral("2501 - Mensuel") : QStringLiteral("2501 - Trimestriel");
        int annee = Ex.Debut.year(), mois = Ex.Debut.month();
        const int anneeFin = Ex.Fin.year() + 1, moisFin = Ex.Fin.month();
        while (annee < anneeFin || (annee == anneeFin && mois <= moisFin)) {
            // December has no periodic entry, the annual one due on 15 January taking its place;
            // this is also why mois + 1 below needs no carry into the next year.
            const bool compte = mois != 12 && (Rythme == 0 || mois == 3 || mois == 6 || mois == 9);
            if (compte) {
                TEcheanceDeclaration e;
                e.Code = code;
                // The key must stay one character long, so October becomes "A" and November "B".
                e.TypeDecl = mois <= 9 ? QString::number(mois) : QString(QChar(u'A' + (mois - 10)));
                e.Periode = QDate(annee, mois, 1);
                e.Echeance = QDate(annee, mois + 1, 15);
                if (Ex.EstAEnvoyer(e.Echeance))
                    l << e;
            }
            AjouterMois(annee, mois, 1);
        }
    }
    for (int y : Ex.AnneesBoucle()) {
        TEcheanceDeclaration e;
        e.Code = QStringLiteral("2502 - Annuel");
        e.TypeDecl = QStringLiteral("S");
        e.Periode = QDate(y, 1, 1);
        e.Echeance = QDate(y + 1, 1, 15);
        if (Ex.EstAEnvoyer(e.Echeance))
            l << e;
    }
    return l;
}

// ---- TGAP, TVVI ----

QList<TEcheanceDeclaration> EcheancesTGAP(const TExerciceAvancement& Ex)
{
    QList<TEcheanceDeclaration> l;
    for (int y : Ex.AnneesBoucle()) {
        // The search key of both entries is the due date itself, not the start of a period. The
        // values are positional and follow the field order of TEcheanceDeclaration.
        TEcheanceDeclaration a{QStringLiteral("TGAP(2020) - acompte"), QDate(y, 10, 31), QStringLiteral("A"), QDate(y, 10, 31), 0};
        TEcheanceDeclaration d{QStringLiteral("TGAPD(2020)"), QDate(y + 1, 5, 31), QStringLiteral("D"), QDate(y + 1, 5, 31), 0};
        if (Ex.EstAEnvoyer(a.Echeance))
            l << a;
        if (Ex.EstAEnvoyer(d.Echeance))
            l << d;
    }
    return l;
}

QList<TEcheanceDeclaration> EcheancesTVVI(const TExerciceAvancement& Ex)
{
    QList<TEcheanceDeclaration> l;
    for (int y : Ex.AnneesBoucle()) {
        // The period stays null because this filing is searched by its vintage, the year of the
        // due date.
        TEcheanceDeclaration e{QStringLiteral("TVVI(2746)"), QDate(y, 5, 15), QStringLiteral("D"), QDate(), y};
        if (Ex.EstAEnvoyer(e.Echeance))
            l << e;
    }
    return l;
}
