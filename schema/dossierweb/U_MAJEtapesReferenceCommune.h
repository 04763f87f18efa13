// Steps of the data shared by every dossier of the firm: the account categories of the reference
// charts (from the update data file), the depreciation ceilings of company cars, the invoice
// keyword lists, the web copies of the categories and keywords, and the grants of new security
// functions to the existing profiles.
#pragma once
#include "schema/U_MAJBase_Outils.h"

#include <functional>

// The MySQL connection of the web copy of the common accounting base, as the accounting data module
// gives it (connected on first use); none until the module declares it, and the web copies of a
// client-service firm are then skipped with a line in the log naming the step. The previous one
// is returned.
using TBaseWebComptaCommune = std::function<TKWEDataBase*()>;
TBaseWebComptaCommune DeclarerBaseWebComptaCommune(TBaseWebComptaCommune Fournisseur);
TBaseWebComptaCommune BaseWebComptaCommuneDeclaree();

// Merges the "@CATEGORIE" section of the data file into CATEGORIE (DAO connection of the base
// under update), keeping the roots found in the reference chart, then rebuilds the web copy.
class TMajCategorie : public TExecuterDB {
public:
    void Executer() override;
};
// Adds the missing CO2 ceiling rows of 2017 to 2021 to PLAFOND_CO2 (DB_C_COMPTA).
class TMajPlafond : public TExecuterDB {
public:
    void Executer() override;
};
// Loads the invoice keyword files of the program folder into an empty MIRF (DB_C_COMPTA).
class TMajMirf : public TExecuterDB {
public:
    void Executer() override;
};
// Rebuilds the web copy of MIRF.
class TMajMirfMySQL : public TExecuterDB {
public:
    void Executer() override;
};
// Grants CDDI, CGAS and CGIM to every profile holding QGEN.
class TMajSecuriteFonctionQGEN : public TExecuterDB {
public:
    void Executer() override;
};
// Grants TDAS to every profile.
class TMajSecuriteFonctionTDAS : public TExecuterDB {
public:
    void Executer() override;
};
// Grants TDBQ to every profile holding TDOS.
class TMajSecuriteFonctionTDBQ : public TExecuterDB {
public:
    void Executer() override;
};
// Grants CVAL to every profile holding CTDC.
class TMajSecuriteFonctionCVAL : public TExecuterDB {
public:
    void Executer() override;
};
