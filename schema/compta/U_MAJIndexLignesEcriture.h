// The index of the dossier's entry lines by entry (LIGNE_ECRITURE.ECR_CODE) added to a dossier
// made without it: an entry's lines are read, deleted and, on a server, locked through it (the
// owed entries' send locks the lines it reads), instead of every line of the dossier.
#pragma once
#include "schema/U_MAJBase_Outils.h"

// Nothing when the table is absent or an index already begins with ECR_CODE, so a second run (or
// a dossier made from the current description) is unchanged. The index is the description's,
// ECR_CODE then LE_ORDRE (ECR_CODE alone where the table has no LE_ORDRE); through DAO on a Jet
// file, by statement on a server's schema.
class TMajIndexLignesEcriture : public TExecuterDB {
public:
    void Executer() override;
};
