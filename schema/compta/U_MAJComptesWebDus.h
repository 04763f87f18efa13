// The dossier's tables of what the online copy is owed of the accounts, added to a dossier made
// before their description: COMPTE_WEB_DU (a mark of each account save the copy may not hold yet,
// which on a server also tells whether a save whose COMMIT reply was lost is stored) and
// RENUMEROTATION_WEB (the renumberings the copy refused). The account window made them on first
// use, which an account limited to the rows of its schema cannot do on a server.
#pragma once
#include "schema/U_MAJBase_Outils.h"

// Each table made when missing, as described; COMPTE_WEB_DU given the indexes its marks are found
// and taken away by when it lacks them (made on first use before them), its marks kept. A second
// run changes nothing.
class TMajComptesWebDus : public TExecuterDB {
public:
    void Executer() override;
};
