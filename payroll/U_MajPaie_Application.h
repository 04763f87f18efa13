// The payroll-parameter update of the firm's common payroll base: the reference base's update
// lines above the firm's version are exported into "SeqRub.mjp", C_PAIE is backed up into
// "C_PAIE.SAV", the file is applied line by line with a per-domain effect on the firm's tables in
// one transaction of DB_C_PAIE together with the raise of VERSION_SOCIALE, then the built-in
// migrations run and the report of what changed is shown. Main thread.
#pragma once
#include "payroll/U_MajPaie.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TAttente;

// The built-in migrations of the common payroll base, run by the version read before the update
// (below 40, below 87). Empty: that migration is not present, and skipping it is logged.
struct TMigrationsMajPaie {
    std::function<void()> MigrerVersion40;
    std::function<void()> MigrerVersion87;
};
void DefinirMigrationsMajPaie(TMigrationsMajPaie Migrations);
const TMigrationsMajPaie& MigrationsMajPaie();

class TMajPaie {
public:
    // Makes the shared error-list window when it does not exist yet and empties its list.
    TMajPaie();
    ~TMajPaie();
    TMajPaie(const TMajPaie&) = delete;
    TMajPaie& operator=(const TMajPaie&) = delete;

    // The whole update (the payroll data module passes true).
    void MettreAJour(bool AfficherCompteRendu);
    // Applies FichierMJP to the firm's base in the waiting window, then shows the report when
    // AfficherRapport. Nothing when the file does not exist. Not in a transaction of its own:
    // MettreAJour runs it inside its own.
    void AppliquerFichierMJP();
    // The report of the last pass in the shared error-list window, shown modally only when it has
    // lines.
    void MontrerRapportMaj();

    QString FichierMJP() const { return FFichierMJP; }
    void SetFichierMJP(const QString& Valeur) { FFichierMJP = Valeur; }
    TImportationSeqRub& SeqRub() { return *FSeqRub; }
    TAttente* Attente() const { return FAttente.get(); }

    // Backs the firm's C_PAIE up into "C_PAIE.SAV" beside it (a consistent copy of the base,
    // written beside and renamed); a failure is logged. On a server: no file, a log line.
    static void SauvegarderCommun();

    bool AfficherRapport = true;
    QStringList RapportRubrique, RapportPlanPaie, RapportLibelle, RapportLibelleDucs, RapportParamODDucs, RapportVariable,
        RapportFicDonnees, RapportSuppRubrique, RapportLigneCaisse;

private:
    class TApplication;
    // The pass without the report (the waiting window's handler).
    void AppliquerLignes();

    QString FFichierMJP;
    std::unique_ptr<TImportationSeqRub> FSeqRub;
    std::unique_ptr<TAttente> FAttente;
};
