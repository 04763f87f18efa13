// The update steps of the accounting dossier base that fill or correct its data after changes of
// the model or of the law: dunning levels, VAT return boxes of the 2014 rates, the exemption
// column, the partners' account, account groupings, the VAT regime of the VAT forms, units of
// quantity and the analytic flag of accounts.
#pragma once
#include "core/U_Executer.h"

class TKWEDataBase;

// The dunning level of the firm's dossiers copied to the client accounts of its own bookkeeping.
class TMajRecupDOS_NIV_REL : public TExecuter {
public:
    void Executer() override;
};
// The CA3 and CA12 boxes of the VAT codes moved for the rates of 2014.
class TMajCodeTVA2014 : public TExecuter {
public:
    void Executer() override;
};
// The CA3 and CA12 boxes set on the VAT codes of the new rates that have a collected-VAT account.
class TMajCodeTVA201403 : public TExecuter {
public:
    void Executer() override;
};
// The exemption column of the tax-form table renumbered.
class TMajColOGCodeTVAExo : public TExecuter {
public:
    void Executer() override;
};
// Empty partner accounts set to 457 padded with zeros to the account length.
class TMajCptAssocie : public TExecuter {
public:
    void Executer() override;
};
// The account groupings the accounts name and REGROUPEMENT lacks, created.
class TMajRegroup : public TExecuter {
public:
    void Executer() override;
};
// The empty VAT regime of the VAT forms set to the dossier's.
class TMajCerfaTVADosReg : public TExecuter {
public:
    void Executer() override;
};
// One unit created for each unit code used in the entry lines.
class TMajUnite : public TExecuter {
public:
    void Executer() override;
};
// The empty analytic flag of accounts set from the flags of their class.
class TMajAnaCpt : public TExecuter {
public:
    void Executer() override;
};

// Adds to REGROUPEMENT ("Regroupement " + code) each grouping code the accounts name that it lacks.
void CreerRegroupementsManquantsMAJ(TKWEDataBase& Base);
// The partners' account: "457" padded with "0" to Longueur characters (no cut below 3).
QString CompteAssocieMAJ(int Longueur);
