// The rule sets of the firm's common bases: the common base C_COMMUN, the common accounting base
// C_COMPTA, the firm's own review guide C_GRPERS and its own statement base C_PLAQPERS. Each is
// built on an open database (TIntegritesBase::Creer) and names its nodes leaves first; the key
// columns of every table come from the database's structure file when the rule set is built.
#pragma once
#include "data/integrite/U_Relations.h"

class TIntegritesC_COMMUN : public TIntegritesBase {
public:
    explicit TIntegritesC_COMMUN(TKWEDataBase& KWEDataBase);

    TTableIntegrite* RelationRACINE_REFERENCE = nullptr;
    TTableIntegrite* RelationRACINE_REFERENCE_NPC = nullptr;
    TTableIntegrite* RelationPLAN_REFERENCE = nullptr;
    TTableIntegrite* RelationPLAN_REFERENCE2 = nullptr;
    TTableIntegrite* RelationLIGNE_MODELE_MULTI_TR = nullptr;
    TTableIntegrite* RelationMODELE_MULTI_TR = nullptr;
    TTableIntegrite* RelationPARITES_JOUR = nullptr;
    TTableIntegrite* RelationPARITES = nullptr;
    TTableIntegrite* RelationSECURITE_FONCTION = nullptr;
    TTableIntegrite* RelationFONCTION = nullptr;
    TTableIntegrite* RelationDOSSIER = nullptr;
    TTableIntegrite* RelationLETTRE_MAIL = nullptr;
    TTableIntegrite* RelationCABINET = nullptr;
    TTableIntegrite* RelationDOSSIER_COLLABORATEUR_SECURITE = nullptr;
    TTableIntegrite* RelationDOSSIER_SECU_EVOLUTION = nullptr;
    TTableIntegrite* RelationDOSSIER_SECU_EVOLUTION2 = nullptr;
    TTableIntegrite* RelationSECURITE = nullptr;
    TTableIntegrite* RelationCOLLABORATEUR = nullptr;
};

class TIntegritesC_COMPTA : public TIntegritesBase {
public:
    explicit TIntegritesC_COMPTA(TKWEDataBase& KWEDataBase);

    TTableIntegrite* RelationRACINE_CYCLE = nullptr;
    TTableIntegrite* RelationCYCLE = nullptr;
    TTableIntegrite* RelationINT_IMMO_DETAIL = nullptr;
    TTableIntegrite* RelationINT_IMMO = nullptr;
    TTableIntegrite* RelationLIGNE_TYPE = nullptr;
    TTableIntegrite* RelationECRITURE_TYPE = nullptr;
    TTableIntegrite* RelationLIGNE_PLAN_ECHEANCIER = nullptr;
    TTableIntegrite* RelationPLAN_ECHEANCIER = nullptr;
    TTableIntegrite* RelationBANQUE_TIERS = nullptr;
    TTableIntegrite* RelationRECO_TIERS = nullptr;
    TTableIntegrite* RelationTIERS = nullptr;
    TTableIntegrite* RelationINFOS_MODELE = nullptr;
    TTableIntegrite* RelationMODELE = nullptr;
};

class TIntegritesC_GRPERS : public TIntegritesBase {
public:
    explicit TIntegritesC_GRPERS(TKWEDataBase& KWEDataBase);

    TTableIntegrite* RelationQUESTION_LETTRE = nullptr;
    TTableIntegrite* RelationQUESTION = nullptr;
};

class TIntegritesC_PLAQPERS : public TIntegritesBase {
public:
    explicit TIntegritesC_PLAQPERS(TKWEDataBase& KWEDataBase);

    TTableIntegrite* RelationETAT_ENCHAINEMENT = nullptr;
    TTableIntegrite* RelationENCHAINEMENT = nullptr;
    TTableIntegrite* RelationETAT_REGROUPEMENT = nullptr;
    TTableIntegrite* RelationETAT_REGROUPEMENT_NPC = nullptr;
    TTableIntegrite* RelationREGROUPEMENT = nullptr;
    TTableIntegrite* RelationREGROUPEMENT2 = nullptr;
    TTableIntegrite* RelationETAT = nullptr;
};
