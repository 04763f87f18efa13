// The corrections of the accounting dossier base after schema changes: obsolete report selections,
// the social levy of dividends, the basket-verification marks, building codes, rows whose counter
// holds 0, lettering codes and account labels parked in temporary columns, and the dossier
// password copied into the base's parameters.
#pragma once
#include "core/U_Executer.h"
#include "schema/U_MAJBase_Outils.h"
#include "schema/compta/U_LectureMAJCompta.h"

class TMajModel042016 : public TExecuter {
public:
    void Executer() override;
};
class TMaj27772018 : public TExecuter {
public:
    void Executer() override;
};
// Works on the engine's own DAO connection.
class TMajSuppChampsECR_HE_VERIF_PANIERE : public TExecuterDB {
public:
    void Executer() override;
};
class TMajConversionInfosImmeubles : public TExecuterDB {
public:
    void Executer() override;
};
// Re-inserts each archive row whose counter is 0, so that it gets a counter of its own.
class TMajTableArchivage : public TExecuterDB {
public:
    void Executer() override;
};
class TRecupLettrage5Caracteres : public TExecuterDB {
public:
    void Executer() override;
};
// Re-inserts each report-selection row whose counter is 0.
class TMajTableInfosModele : public TExecuterDB {
public:
    void Executer() override;
};
// The dossier's stored password (from the dossier records) copied into an empty PAR_MDP.
class TMajMdpParamCompta : public TExecuterDB {
public:
    void Executer() override;
};
class TMajMdpParamPaie : public TExecuterDB {
public:
    void Executer() override;
};
class TMajCptLibLet : public TExecuterDB {
public:
    void Executer() override;
};
