// What the update steps of the payroll bases need of the payroll subsystem, which the payroll
// program declares at start-up (DefinirServicesPaieMAJ): the year of the open payroll dossier,
// the pay period in progress of an establishment, the kind of a pay item and the window of the
// annualised 2011 Fillon reduction. Without a declaration, a step that needs them raises
// EDeclarationMAJManquante "Services de la paie non déclarés pour la mise à jour !": the update
// stops at that section, which runs again at the next open.
#pragma once
#include <QString>
#include <memory>

class IServicesPaieMAJ {
public:
    virtual ~IServicesPaieMAJ() = default;
    // The pay year of the open payroll dossier base.
    virtual int MillesimeDossierPaie() = 0;
    // The pay period in progress of an establishment of the open dossier: one after the last month
    // closed or validated, 0 when all twelve are.
    virtual int PeriodeEnCoursEtablissement(const QString& CodeEtablissement) = 0;
    // Whether a pay item belongs to the families given as "FAMILLE=VALEUR" (e.g.
    // "TYPCAISSE=MUTUELLE").
    virtual bool TypeRubrique(int CodeRubrique, const QString& Familles) = 0;
    // Shows the window of the annualised 2011 Fillon reduction on the base file; returns when the
    // window is closed.
    virtual void AfficherFillon2011(const QString& CheminBase) = 0;
    // Writes a pay variable of an employment of the open dossier from Periode on (the payroll's
    // TGestionVariable.MAJVariable, quick entry off, errors not ignored, no entry grid nor list).
    virtual void MAJVariable(int CodeActivite, int CodeRubrique, int Periode, int Element, const QString& CodeEtablissement,
                             const QString& Nature, const QString& Valeur, const QString& Origine) = 0;
};

// Declares the payroll services (null withdraws them).
void DefinirServicesPaieMAJ(std::shared_ptr<IServicesPaieMAJ> Services);
// The declared services, or null.
std::shared_ptr<IServicesPaieMAJ> ServicesPaieMAJDeclares();
// The declared services; EGestion when none are.
IServicesPaieMAJ& ServicesPaieMAJ();
