// The index of the dossier's table of entries owed to the online copy (SYNCHRONISATION_WEB, made
// on first use by dossiers older than its description): each entry sent is cleared by its code,
// which without the index reads the whole table, once per entry of a backlog.
#pragma once
#include "schema/U_MAJBase_Outils.h"

// Adds the index SW_ECR_CODE on SW_ECR_CODE, on the engine's own connection: through DAO on a
// Jet file, by statement on a server's schema. Nothing when the table is absent or the index is
// there already, so a second run (or a dossier made from the current description) is unchanged.
class TMajIndexEcrituresDues : public TExecuterDB {
public:
    void Executer() override;
};
