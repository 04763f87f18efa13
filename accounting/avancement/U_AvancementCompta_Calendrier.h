// The French declaration calendar behind the progress board's tax schedules: due dates of VAT,
// tax returns and OG tables, corporation tax, payroll tax, TGAP and TVVI over the fiscal year and
// the year after it, each with the key its filing is searched by. Pure date arithmetic.
#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

// The fiscal year S..E of the open dossier and the limit L (E one year later, the day shortened
// to the month); a declaration is sent only when S <= due date <= L.
struct TExerciceAvancement {
    QDate Debut;
    QDate Fin;
    QDate Limite() const;
    // The years from S's year to L's year, both included.
    QList<int> AnneesBoucle() const;
    bool EstAEnvoyer(const QDate& Echeance) const;
};

// One declaration falling due: its code, due date, and the key of its filing search (the type
// letter or instalment number, and the period or vintage the filing carries).
struct TEcheanceDeclaration {
    QString Code;
    QDate Echeance;
    QString TypeDecl;
    QDate Periode;
    int Millesime = 0;
};

// The date (Annee, Mois, Jour) with the day shortened to the month's last day.
QDate DateRaccourcie(int Annee, int Mois, int Jour);
// The month Mois + Decalage of Annee, beyond 12 in the next year.
void AjouterMois(int& Annee, int& Mois, int Decalage);

// 05/05 of the next year after a 31 December; otherwise the day plus 15 and the month plus 3,
// the surplus days carried into the next month (30/06 gives 15/10, 31/03 gives 16/07).
QDate CalculerEcheanceLiasse(const QDate& Cloture);

// The code of the VAT instalments or monthly/quarterly returns of a regime, empty for a regime
// that declares nothing.
QString CodeTVARegime(const QString& RegimeTVA);
// The VAT returns and instalments, then the annual return of "ST", "AST", "ADT", in sending
// order, already limited to S..L (and, for the annual return, after E). JourLigne(y, m) gives the
// "JOUR" text of the month's form, empty when none.
QList<TEcheanceDeclaration> EcheancesTVA(const TExerciceAvancement& Ex, const QString& RegimeTVA, const QString& PlanReference,
                                         const std::function<QString(int, int)>& JourLigne);

// The tax return code of a plan, tax-system letter and fiscal regime; empty when none applies.
QString CodeLiasse(const QString& Plan, QChar RegimeImposition, const QString& RegimeFiscal);
// The tax returns sent (due after E), per loop year.
QList<TEcheanceDeclaration> EcheancesLiasse(const TExerciceAvancement& Ex, const QString& Code);
// The OG tables, per loop year (no condition on E).
QList<TEcheanceDeclaration> EcheancesTableauxOG(const TExerciceAvancement& Ex);

// The rank (1 to 4) of the instalment due in Mois (3, 6, 9, 12) for a fiscal year ending on Fin.
int RangAcompteIS(const QDate& Fin, int Mois);
// The corporation tax instalments "2571 - ..." and the balance return "2572".
QList<TEcheanceDeclaration> EcheancesIS(const TExerciceAvancement& Ex);

// The payroll tax: Rythme 0 monthly, 1 quarterly (then "2501 - ..." values), any rhythm the
// annual "2502 - Annuel".
QList<TEcheanceDeclaration> EcheancesTS(const TExerciceAvancement& Ex, int Rythme);

// TGAP instalment and declaration, TVVI.
QList<TEcheanceDeclaration> EcheancesTGAP(const TExerciceAvancement& Ex);
QList<TEcheanceDeclaration> EcheancesTVVI(const TExerciceAvancement& Ex);
