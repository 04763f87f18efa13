// The update steps of the accounting dossier base that carry its firm and tax-form data: the
// management-centre member number, the bank statements behind reconciliation dates, and the
// property-company forms 2072 and 2036 moved to the codes of their newer layouts.
#pragma once
#include "core/U_Executer.h"

#include <QString>
#include <utility>
#include <vector>

class TKWEDataBase;

// Copies the member number of the firm's approved management centre into an empty PAR_NUMADH.
class TTransfertLISTE_DOSSIERVersPARAMETRE : public TExecuter {
public:
    void Executer() override;
};
// Creates the missing bank statements (RELEVE_BQ) behind the reconciliation dates of the entries.
class TRecupDateRappro : public TExecuter {
public:
    void Executer() override;
};
// Copies the partners and boxes of form 2072 to the codes "72CA21°", "72CA81°" and "72CA1°".
class TMajRecup2072_2011 : public TExecuter {
public:
    void Executer() override;
};
// Sets the tax regime of a property company's dossier from its form 2072 data.
class TMajRFSCI : public TExecuter {
public:
    void Executer() override;
};
// Copies the partners, expenses and results of form 2036 to the codes beginning with "36°01".
class TMajRecup2036_2012 : public TExecuter {
public:
    void Executer() override;
};

// The (old code, new code) pairs of the form 2072 boxes, in order.
const std::vector<std::pair<QString, QString>>& CasesRecup2072();
// Copies one partner of form 2072 (its code SourceCode) under the prefix Prefixe.
void RecupererAssocie2072(TKWEDataBase& Base, const QString& SourceCode, const QString& Prefixe);
void RecupererCases2072(TKWEDataBase& Base);
// Copies each of the eight source codes of a pattern ("?" is the partner digit) to its target;
// true when one at least was copied.
bool CopierSerie2036(TKWEDataBase& Base, const QString& Source, const QString& Cible, bool NumerosAssocies);
