// The steps that grant newly created functions to the security profiles holding a related
// function (common base), and convert the legal-status codes of companies from the former
// hierarchical codes to four-digit codes (common base dossiers, accounting-base member companies).
#pragma once
#include "schema/U_MAJBase_Outils.h"

// The legal-status conversion table, applied in this order (no new code is a former code).
constexpr int KNbConversionsStatut = 45;
extern const char* const KAnciensCodesStatut[KNbConversionsStatut];
extern const char* const KNouveauxCodesStatut[KNbConversionsStatut];

// Grants "CTIM" to every profile holding "CTIE" (statements collected, then run in one block).
class TMajSecuriteFonctionCTIM : public TExecuterDB {
public:
    void Executer() override;
};
// Converts DOSSIER.STA_CODE of the common base.
class TMajConvStatut : public TExecuterDB {
public:
    void Executer() override;
};
// Renames two extra-accounting labels and converts LISTE_SOCIETE_MEMBRE.STA_CODE of the dossier base.
class TMajConvLibExtraStatutSocMembres : public TExecuterDB {
public:
    void Executer() override;
};
// Grants "QGTR", "QGEP", "QGAV", "QGRE" to every profile holding "QGEN".
class TMajSecuriteFonctionsPlaquette : public TExecuter {
public:
    void Executer() override;
};
// Grants "CIPC" to every profile holding "CIIP".
class TMajSecuriteFonctionCIPC : public TExecuter {
public:
    void Executer() override;
};
