// The steps that widen the firm code CAB_CODE to ten characters in the common bases (C_COMMUN,
// C_COMPTA, C_PAIE) inside the backup-compact-restore wrapper, widen the extra-accounting code
// EC_CODE of the accounting dossier base to 32 characters, and move each dossier's password from
// the common base into the dossier's own bases, then protect those files.
#pragma once
#include "schema/U_MAJBase_Outils.h"

class TMajCodeCab10Commun : public TExecuterDB {
public:
    void Executer() override;
    void ActionMajBDD();
};
class TMajCodeCab10Compta : public TExecuterDB {
public:
    void Executer() override;
    void ActionMajBDD();
};
class TMajCodeCab10Paie : public TExecuterDB {
public:
    void Executer() override;
    void ActionMajBDD();
};
// No backup: stops when EC_CODE is already 32 characters or more.
class TCorrigerEccode : public TExecuterDB {
public:
    void Executer() override;
};
// Param is not used: the dossiers come from the common data folder's C_COMMUN.MDB.
class TTransfertMDPDossierDansMDB : public TExecuter {
public:
    void Executer() override;
};
