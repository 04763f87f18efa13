// The update steps of a dossier's review base (VAT reconciliation carried over to its new layout
// and dated from the accounting base's fiscal year, group turnover of the business tax reset,
// company cars measured under the new test procedure) and the tax-return and VAT corrections of
// the dossier (fee return amounts, CA3 box renumberings, VAT due day, line WL2, an outdated detail
// file of form 2072-C).
#pragma once
#include "core/U_Executer.h"
#include "schema/U_MAJBase_Outils.h"

class TMajCVAEInitMtGroupe : public TExecuter {
public:
    void Executer() override;
};
class TRecupererRapprochementTVA : public TExecuter {
public:
    void Executer() override;
};
class TMajDateRevORITVADecaiss : public TExecuterDB {
public:
    void Executer() override;
};
class TMajTVS2020 : public TExecuterDB {
public:
    void Executer() override;
};

class TMajReinitCpt6DAS2 : public TExecuterDB {
public:
    void Executer() override;
};
class TMajTVA2022Ca3 : public TExecuterDB {
public:
    void Executer() override;
};
class TMajSupp2072C10 : public TExecuter {
public:
    void Executer() override;
};
class TMajExtraComptableWL2 : public TExecuter {
public:
    void Executer() override;
};
class TMajTVA2023Ca3 : public TExecuterDB {
public:
    void Executer() override;
};
class TMajJourEcheanceTVA : public TExecuter {
public:
    void Executer() override;
};
