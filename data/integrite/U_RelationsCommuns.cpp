// The relations of the firm's common bases, parents in their declaration order, each parent's
// dependants in theirs.
#include "data/integrite/U_RelationsCommuns.h"

// Builds the dependency trees that cascades and emptying walk for four bases. Each constructor
// hands its database to TIntegritesBase, then registers one node per AjouterRelation call and
// keeps the returned pointer in a field. A parent's list is made of those fields, which start as
// nullptr, so a dependant has to be registered before any parent that names it; moved higher, the
// parent's line would pass null pointers. A dependant shared by two parents is registered once and
// its pointer is listed twice.
TIntegritesC_COMMUN::TIntegritesC_COMMUN(TKWEDataBase& KWEDataBase) : TIntegritesBase(KWEDataBase)
{
    RelationRACINE_REFERENCE = AjouterRelation(QStringLiteral("RACINE_REFERENCE"), {});
    RelationRACINE_REFERENCE_NPC = AjouterRelation(QStringLiteral("RACINE_REFERENCE_NPC"), {});
    RelationLIGNE_MODELE_MULTI_TR = AjouterRelation(QStringLiteral("LIGNE_MODELE_MULTI_TR"), {});
    RelationPARITES_JOUR = AjouterRelation(QStringLiteral("PARITES_JOUR"), {});
    RelationSECURITE_FONCTION = AjouterRelation(QStringLiteral("SECURITE_FONCTION"), {});
    RelationDOSSIER = AjouterRelation(QStringLiteral("DOSSIER"), {});
    RelationLETTRE_MAIL = AjouterRelation(QStringLiteral("LETTRE_MAIL"), {});
    RelationDOSSIER_COLLABORATEUR_SECURITE = AjouterRelation(QStringLiteral("DOSSIER_COLLABORATEUR_SECURITE"), {});
    // The third argument sets these two nodes apart: one is tied to the column SECU_CODE, the
    // other to DSE_SECU_EVO, under names that differ by the __2 ending. SECURITE lists both below.
    RelationDOSSIER_SECU_EVOLUTION =
        AjouterRelation(QStringLiteral("DOSSIER_SECU_EVOLUTION"), {}, QStringLiteral("SECU_CODE"));
    RelationDOSSIER_SECU_EVOLUTION2 =
        AjouterRelation(QStringLiteral("DOSSIER_SECU_EVOLUTION__2"), {}, QStringLiteral("DSE_SECU_EVO"));

    RelationPLAN_REFERENCE = AjouterRelation(QStringLiteral("PLAN_REFERENCE"), {RelationRACINE_REFERENCE});
    // A separate node with its own dependant: RACINE_REFERENCE_NPC is listed here and not under
    // PLAN_REFERENCE, so the two names lead to different tables.
    RelationPLAN_REFERENCE2 = AjouterRelation(QStringLiteral("PLAN_REFERENCE__2"), {RelationRACINE_REFERENCE_NPC});
    RelationMODELE_MULTI_TR = AjouterRelation(QStringLiteral("MODELE_MULTI_TR"), {RelationLIGNE_MODELE_MULTI_TR});
    RelationPARITES = AjouterRelation(QStringLiteral("PARITES"), {RelationPARITES_JOUR});
    RelationFONCTION = AjouterRelation(QStringLiteral("FONCTION"), {RelationSECURITE_FONCTION});
    RelationCABINET = AjouterRelation(QStringLiteral("CABINET"), {RelationDOSSIER, RelationLETTRE_MAIL});
    // SECURITE_FONCTION already hangs under FONCTION, and DOSSIER_COLLABORATEUR_SECURITE hangs
    // under COLLABORATEUR as well, so both can be reached from either parent.
    RelationSECURITE = AjouterRelation(QStringLiteral("SECURITE"),
                                       {RelationDOSSIER_COLLABORATEUR_SECURITE, RelationSECURITE_FONCTION,
                                        RelationDOSSIER_SECU_EVOLUTION, RelationDOSSIER_SECU_EVOLUTION2});
    RelationCOLLABORATEUR = AjouterRelation(QStringLiteral("COLLABORATEUR"), {RelationDOSSIER_COLLABORATEUR_SECURITE});
}

// Two levels only: the first seven nodes have no dependants, and the six after them list nodes
// from that group.
TIntegritesC_COMPTA::TIntegritesC_COMPTA(TKWEDataBase& KWEDataBase) : TIntegritesBase(KWEDataBase)
{
    RelationRACINE_CYCLE = AjouterRelation(QStringLiteral("RACINE_CYCLE"), {});
    RelationINT_IMMO_DETAIL = AjouterRelation(QStringLiteral("INT_IMMO_DETAIL"), {});
    RelationLIGNE_TYPE = AjouterRelation(QStringLiteral("LIGNE_TYPE"), {});
    RelationLIGNE_PLAN_ECHEANCIER = AjouterRelation(QStringLiteral("LIGNE_PLAN_ECHEANCIER"), {});
    RelationBANQUE_TIERS = AjouterRelation(QStringLiteral("BANQUE_TIERS"), {});
    RelationRECO_TIERS = AjouterRelation(QStringLiteral("RECO_TIERS"), {});
    RelationINFOS_MODELE = AjouterRelation(QStringLiteral("INFOS_MODELE"), {});

    RelationCYCLE = AjouterRelation(QStringLiteral("CYCLE"), {RelationRACINE_CYCLE});
    RelationINT_IMMO = AjouterRelation(QStringLiteral("INT_IMMO"), {RelationINT_IMMO_DETAIL});
    RelationECRITURE_TYPE = AjouterRelation(QStringLiteral("ECRITURE_TYPE"), {RelationLIGNE_TYPE});
    RelationPLAN_ECHEANCIER = AjouterRelation(QStringLiteral("PLAN_ECHEANCIER"), {RelationLIGNE_PLAN_ECHEANCIER});
    RelationTIERS = AjouterRelation(QStringLiteral("TIERS"), {RelationBANQUE_TIERS, RelationRECO_TIERS});
    RelationMODELE = AjouterRelation(QStringLiteral("MODELE"), {RelationINFOS_MODELE});
}

// A single pair: QUESTION_LETTRE is registered first because its pointer goes into QUESTION's
// list.
TIntegritesC_GRPERS::TIntegritesC_GRPERS(TKWEDataBase& KWEDataBase) : TIntegritesBase(KWEDataBase)
{
    RelationQUESTION_LETTRE = AjouterRelation(QStringLiteral("QUESTION_LETTRE"), {});
    RelationQUESTION = AjouterRelation(QStringLiteral("QUESTION"), {RelationQUESTION_LETTRE});
}

TIntegritesC_PLAQPERS::TIntegritesC_PLAQPERS(TKWEDataBase& KWEDataBase) : TIntegritesBase(KWEDataBase)
{
    RelationETAT_ENCHAINEMENT = AjouterRelation(QStringLiteral("ETAT_ENCHAINEMENT"), {});
    RelationETAT_REGROUPEMENT = AjouterRelation(QStringLiteral("ETAT_REGROUPEMENT"), {});
    RelationETAT_REGROUPEMENT_NPC = AjouterRelation(QStringLiteral("ETAT_REGROUPEMENT_NPC"), {});

    RelationENCHAINEMENT = AjouterRelation(QStringLiteral("ENCHAINEMENT"), {RelationETAT_ENCHAINEMENT});
    RelationREGROUPEMENT = AjouterRelation(QStringLiteral("REGROUPEMENT"), {RelationETAT_REGROUPEMENT});
    RelationREGROUPEMENT2 = AjouterRelation(QStringLiteral("REGROUPEMENT__2"), {RelationETAT_REGROUPEMENT_NPC});
    // ETAT shares its three dependants with ENCHAINEMENT, REGROUPEMENT and REGROUPEMENT__2: a row
    // of ETAT_REGROUPEMENT, for instance, depends on both a REGROUPEMENT and an ETAT.
    RelationETAT = AjouterRelation(QStringLiteral("ETAT"), {RelationETAT_ENCHAINEMENT, RelationETAT_REGROUPEMENT,
                                                             RelationETAT_REGROUPEMENT_NPC});
}
