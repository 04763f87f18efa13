// The chains of states of the firm's own statement base (ENCHAINEMENT, ETAT_ENCHAINEMENT), which
// the base's deletion rules name: deleting a state or a chain deletes its rows there. A base made
// before the chains were delivered lacks both tables, and no state of it can be deleted.
#pragma once
#include "schema/U_MAJBase_Outils.h"

// Makes each of the two tables the base lacks, as the base's description gives it (the key
// columns, the primary key), on the engine's own connection: through the open file on a Jet
// base, by statement on the commons' schema of a server. A table already there is left as it is,
// so a second run (or a base made from the current description) is unchanged.
class TMajEnchainementsPlaquette : public TExecuterDB {
public:
    void Executer() override;
};
