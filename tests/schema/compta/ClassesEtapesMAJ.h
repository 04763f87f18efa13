// The class names of the schema update steps that the update scripts name on their EXE= lines
// (common, payroll, accounting dossier, review and web-copy bases), each of which the registry must
// resolve once the step families are declared.
#pragma once
#include <QStringList>

namespace kwemajcompta {

// Builds the list afresh on each call from literals compiled into the function, with no cache or
// shared state behind it. Being inline, it can be included by several test sources without a clash
// at link time. Names come back in the order written, which is only roughly alphabetical, so sort
// a copy before any search that relies on order.
inline QStringList ClassesEtapesMAJAttendues()
{
    // Gets one entry per literal below. Nothing here filters or checks the names, so one entered
    // twice would come back twice and a misspelt one would come back as it is.
    QStringList noms;
    // Keep the comma between names: C++ joins neighbouring string literals, so without it
    // "TMaj2902" and "TMajCdeOG56" would still compile, as the single name TMaj2902TMajCdeOG56,
    // and the list would be one short. The elements must share one type, since the loop deduces it
    // from the braces. Copy the spelling letter for letter, as both TMAJ and TMaj prefixes occur.
    // QLatin1String reads one byte as one character, so an accented letter in UTF-8 would turn
    // into two characters.
    for (const char* n : {
        "TAjouterFonctionTGED", "TAjouterTuileParDefautD_Compta", "TAjouterTuileParDefautD_Paie", "TCompacterDatabase", "TCorrigerEccode",
        "TMAJCocheCP", "TMAJForfaitSociale2010", "TMAJSupprTCPP_C_PAIE", "TMAJSupprTCPP_D_PAIE", "TMaj27772018", "TMaj7560", "TMaj7561",
        "TMajACT_DATE_DEB_CONTRAT", "TMajAF2016", "TMajAbattFillon2020", "TMajAnaCpt", "TMajBonification", "TMajCICE2018", "TMajCVAEInitMtGroupe",
        "TMajC_PAIE_CRDS2012", "TMajCabinetReciprocite", "TMajCaisseDossier", "TMajCalculEffectifMoyen", "TMajCalculMasseSalariale012024",
        "TMajCategorie", "TMajCerfaTVADosReg", "TMajCodeCab10Commun", "TMajCodeCab10Compta", "TMajCodeCab10Paie", "TMajCodeMasque",
        "TMajCodeTVA201403", "TMajCodeTVA2014", "TMajColOGCodeTVAExo", "TMajCollaborateur", "TMajControlePAR_MON_EX1", "TMajConvCollC_Paie",
        "TMajConvCollD_Paie", "TMajConvLibExtraStatutSocMembres", "TMajConvStatut", "TMajConversionInfosImmeubles", "TMajCorrectionKWEQueryBuilder",
        "TMajCptAssocie", "TMajCptChampLibre", "TMajCptLibLet", "TMajDADSCodeC_PAIE", "TMajDADSUDSN", "TMajD_PAIE_CRDS2012", "TMajDadsCode", "TMajEnchainementsPlaquette",
        "TMajDadsTaxeEtab", "TMajDateAncienneteEtablissement", "TMajDateGestionCaisses", "TMajDateRevORITVADecaiss", "TMajDatesContratsOC",
        "TMajDoublonDossierAnnuel", "TMajEditionExoCovidEff2020", "TMajEffectifURSSAF", "TMajExoCovidEff2020", "TMajExtraComptableWL2",
        "TMajFillon2011", "TMajFillonDec2019", "TMajFillonOct2019", "TMajFillonPerso", "TMajFillonRemInfSmic", "TMajFussionAA",
        "TMajGestLettragePartiel", "TMajGrilleC_PAIE", "TMajHSDefiscalisee", "TMajID_DSN", "TMajJourEcheanceTVA", "TMajLODEOM2016SansAf",
        "TMajLODEOM2016", "TMajLgnGrilleDesc1", "TMajLibelleDUCS", "TMajMDPCrypter", "TMajMasseSalariale", "TMajMdpParamCompta", "TMajMdpParamPaie",
        "TMajMenuComplementaireNivCommun", "TMajMirfMySQL", "TMajMirf", "TMajModel042016", "TMajModel2013", "TMajModel2014", "TMajModel2015",
        "TMajModel2016", "TMajModel2021", "TMajMornayDossier", "TMajMotifAbsHalvo", "TMajN4DSV01X06C_PAIE", "TMajN4DSV01X06D_PAIE",
        "TMajIndexEcrituresDues", "TMajIndexLignesEcriture", "TMajComptesWebDus", "TMajNettoyageDFS", "TMajNotesComptes", "TMajORI_NPC", "TMajParamOD", "TMajPenibilite", "TMajPerExoCovid2021", "TMajPlafond", "TMajRFSCI",
        "TMajRacineRefAGR", "TMajRacineReferenceNPC", "TMajRadioBoxTaxeAssujettissement", "TMajRecalculExoACCRE", "TMajRecup2036_2012",
        "TMajRecup2072_2011", "TMajRecupDOS_NIV_REL", "TMajRegroup", "TMajReguleCOVID", "TMajReguleOC", "TMajRegulePlafondOC", "TMajReinitCpt6DAS2",
        "TMajReintegrationExeFP", "TMajRubCaisseALS_MO", "TMajSecuCol10", "TMajSecuriteFonctionCIPC", "TMajSecuriteFonctionCTIM",
        "TMajSecuriteFonctionCVAL", "TMajSecuriteFonctionQGEN", "TMajSecuriteFonctionTDAS", "TMajSecuriteFonctionTDBQ",
        "TMajSecuriteFonctionsPlaquette", "TMajSeparationLBFillon2019", "TMajStatutCategConv", "TMajSupp2072C10",
        "TMajSuppChampsECR_HE_VERIF_PANIERE", "TMajSupprAlsMo", "TMajSupprFicKWE", "TMajTVA2022Ca3", "TMajTVA2023Ca3", "TMajTVS2020",
        "TMajTableArchivage", "TMajTableInfosModele", "TMajTransfertCRCodeDetailCRPointage", "TMajTrfComptable", "TMajTypeBase", "TMajURSSAFDossier",
        "TMajUnite", "TMajValeurPoint", "TMajcoche10emeMaintien", "TModifFctVadUV", "TNettoyageJFDossier", "TNettoyageJFPerso", "TNettoyerRepExe",
        "TRecupDateRappro", "TRecupLettrage5Caracteres", "TRecupererRapprochementTVA", "TTransfertLISTE_DOSSIERVersPARAMETRE",
        "TTransfertMDPDossierDansMDB", "TTransfertRubriqueC_PAIE", "TTransfertRubrique",
        // the steps on the dossier's files
        "TMaj2033B_DET2_1", "TMaj2035A", "TMaj2036DET", "TMaj2053DET", "TMaj2072DET", "TMaj2902", "TMajCdeOG56",
        "TMajChangeNomChamp2072C3_DET", "TMajCompacterBase", "TMajFormatIndice", "TMajFormatIndiceA15", "TMajGestionMotsReserves_DET",
        "TMajMenuComplementaire", "TMajOG_DET", "TMajRecup2069RCI_2016", "TMajSauvegarderAOK", "TMajSupFdpage",
         })
        noms << QLatin1String(n);
    // The caller owns the returned list and may sort or filter it without touching the next call's
    // result. The steps on the dossier's files come last, with nothing in the result to mark where
    // they start.
    return noms;
}

}   // namespace kwemajcompta
