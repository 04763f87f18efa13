// The payroll-parameter update of the firm's common payroll base: the reference base's update
// lines above the firm's version are exported into "SeqRub.mjp", C_PAIE is backed up into
// "C_PAIE.SAV", the file is applied line by line with a per-domain effect on the firm's tables in
// one transaction of DB_C_PAIE together with the raise of VERSION_SOCIALE, the report of what
// changed is shown, then the built-in migrations above the version read before run in version
// order. Main thread.
#pragma once
#include "payroll/maj/U_MajPaie.h"
#include "payroll/maj/U_MajPaie_Migrations.h"

#include <QString>
#include <QStringList>
#include <memory>

class TAttente;

// The migrations the update runs (the payroll start-up registers the built-in ones), kept by
// ascending version. None registered: the update logs that it runs none.
void DefinirMigrationsMajPaie(TMigrationsPaie Migrations);
const TMigrationsPaie& MigrationsMajPaie();

class TMajPaie {
public:
    // Makes the shared error-list window when it does not exist yet and empties its list.
    TMajPaie();
    ~TMajPaie();
    TMajPaie(const TMajPaie&) = delete;
    TMajPaie& operator=(const TMajPaie&) = delete;

    // The whole update (the payroll data module passes true). VERSION_SOCIALE only ever holds a
    // version the base fully reached: the file's lines up to the target, but not past a migration
    // still to run; each migration runs in one transaction with the version it brings the base to.
    // A failing migration rolls back and raises, the base left at the version before it, so that
    // the next update runs it again. A migration above the target runs at every update.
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
