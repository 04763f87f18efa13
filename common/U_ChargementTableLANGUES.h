// The source of translated labels of the common base: the table LANGUES of DB_C_COMMUN, read once
// per process through one query kept open, whose French and translated texts keep their trailing
// blanks.
#pragma once
#include "forms/U_KWELangue.h"

#include <memory>

class TKWEQuery;

class TChargementTableLANGUES : public TChargementLangages {
public:
    TChargementTableLANGUES();
    ~TChargementTableLANGUES() override;
    // The first call creates the query on DB_C_COMMUN and opens it; later calls give the same
    // query back. A failed opening raises to the caller, and the query kept stays unopened.
    TDataSet* DataSet() override;
    TKWEQuery* QueryLANGUES() const { return FQueryLANGUES.get(); }

    // Hands a new loader to KWELangue (the start-up of the management layer does it).
    static void Enregistrer();

private:
    std::unique_ptr<TKWEQuery> FQueryLANGUES;
};
