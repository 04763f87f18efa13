// The two data migrations of the common payroll base built into the parameter update: the fund
// lines and bordereaux of two provident and pension schemes regrouped (bases below update
// version 40), and the URSSAF bordereaux moved to their new SIRET numbers (below version 87).
#pragma once
#include <QString>
#include <functional>
#include <vector>

// A built-in data migration of the common payroll base: the update version it belongs to (a base
// whose version, read before the update, is below it gets it), its name for the log, its routine.
struct TMigrationPaie {
    int Version = 0;
    QString Nom;
    std::function<void()> Migrer;
};
using TMigrationsPaie = std::vector<TMigrationPaie>;

// The built-in migrations below, by ascending version: the one list of their versions.
TMigrationsPaie MigrationsIntegreesPaie();

// On DB_C_PAIE: the fund lines of institutions A020 and C067 of the funds that hold a line of
// institution 0579, 0959 or 0993 moved to "#MORNAY_RT" (a rubric the target already has is only
// deleted), those funds' TB_OPS set to "I", the lines of 0971 then 0954 of the funds of C017, A150
// or A510 moved to "#DO_PREV"; then, when no bordereau carries approval number H023 or H025, the
// G023 bordereaux become H023 with a copy "MORNAY_RT" that keeps G023, a copy "DO_PREV" (H025)
// is made of the first G025, and every H023 and H025 bordereau gets type "I" and a label prefixed
// with "Prevoyance ". The target fund's own lines are never moved. An SQL failure raises.
void MigrerVersion40();

// The URSSAF bordereaux of DB_C_PAIE whose SIREN and NIC are a former SIRET of LISTE_URSSAF
// (DB_C_PAIEZX, one former SIRET a line of LU_ANC_SIRET) take the new SIRET with its label and
// address.
void MigrerVersion87();

// Appends to BORDEREAUX of DB_C_PAIE a copy of bordereau CodeSource under NouveauCode with its
// approval number, fund and label (trimmed), every other column copied. A source not found:
// nothing; a new code already there: logged, nothing written.
void CopierBordereau(const QString& NouveauCode, const QString& NumAgrement, const QString& Caisse, const QString& Libelle,
                     const QString& CodeSource);
