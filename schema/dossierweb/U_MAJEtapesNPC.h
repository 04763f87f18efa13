// The reference data of the new chart of accounts in the common bases: the reference account roots
// copied to their table of the new chart (C_COMMUN), and, in the review worksheets' account
// settings (C_REVISION), one row of each table for the new chart built from the current row.
#pragma once
#include "schema/U_MAJBase_Outils.h"

// Appends to RACINE_REFERENCE_NPC a copy of every reference root outside chart "BIC".
class TMajRacineReferenceNPC : public TExecuterDB {
public:
    void Executer() override;
};

// Replaces, in each of the 14 account-setting tables, the row of the new chart by a copy of the
// current row with the accounts the new chart changes.
class TMajORI_NPC : public TExecuterDB {
public:
    void Executer() override;
};
