/*
 * Holds one list of the accounting update steps and walks it for two purposes: to register each
 * class with TExecuter, or to collect the class names. Both public functions go through
 * ParcourirEtapesCompta and differ only in the pointer they pass, so the registered names and the
 * reported names cannot drift apart. No Executer is called here, and the order of the list sets
 * only the order of registration and of the returned names, not the order in which steps run. The
 * step classes themselves come from the included headers.
 */
#include "schema/compta/U_MAJEtapesCompta.h"

#include "core/U_Executer.h"
#include "schema/compta/U_MAJDonneesSCI.h"
#include "schema/compta/U_MAJMigrationsCompta.h"
#include "schema/compta/U_MAJCorrectionsCompta.h"
#include "schema/compta/U_MAJDonneesCorrigeesCompta.h"
#include "schema/compta/U_MAJEnchainementsPlaq.h"
#include "schema/compta/U_MAJNotesComptes.h"
#include "schema/compta/U_MAJFichiersCompta.h"
#include "schema/compta/U_MAJFichiersCompta_Indices.h"
#include "schema/compta/U_MAJComptesWebDus.h"
#include "schema/compta/U_MAJIndexEcrituresDues.h"
#include "schema/compta/U_MAJIndexLignesEcriture.h"
#include "schema/compta/U_MAJModelesCompta.h"
#include "schema/compta/U_MAJRevisionCompta.h"

namespace {
// Noms chooses the mode: with a list, the name is appended and nothing is registered; with null, T
// is registered under that name. Both branches are compiled for each T, so the class must be
// declared by an included header even when only names are wanted.
template <class T> void DeclarerEtapeCompta(QStringList* Noms, const char* Nom)
{
    if (Noms)
        *Noms << QLatin1String(Nom);
    else
        TExecuter::RegisterClass<T>(QLatin1String(Nom));
}

// To add a step, include its header and add one line here; both public functions then pick it up.
// The text is typed apart from the template argument, so the compiler does not notice when the two
// differ. A renamed class still compiles with its old text, and scripts go on finding it under
// that text.
void ParcourirEtapesCompta(QStringList* Noms)
{
    DeclarerEtapeCompta<TTransfertLISTE_DOSSIERVersPARAMETRE>(Noms, "TTransfertLISTE_DOSSIERVersPARAMETRE");
    DeclarerEtapeCompta<TRecupDateRappro>(Noms, "TRecupDateRappro");
    DeclarerEtapeCompta<TMajRecup2072_2011>(Noms, "TMajRecup2072_2011");
    DeclarerEtapeCompta<TMajRFSCI>(Noms, "TMajRFSCI");
    DeclarerEtapeCompta<TMajRecup2036_2012>(Noms, "TMajRecup2036_2012");
    // From here to the chains of states come steps on the content of the bases, declared in
    // several headers.
    DeclarerEtapeCompta<TMajRecupDOS_NIV_REL>(Noms, "TMajRecupDOS_NIV_REL");
    DeclarerEtapeCompta<TMajCodeTVA2014>(Noms, "TMajCodeTVA2014");
    DeclarerEtapeCompta<TMajCodeTVA201403>(Noms, "TMajCodeTVA201403");
    DeclarerEtapeCompta<TMajColOGCodeTVAExo>(Noms, "TMajColOGCodeTVAExo");
    DeclarerEtapeCompta<TMajCptAssocie>(Noms, "TMajCptAssocie");
    DeclarerEtapeCompta<TMajRegroup>(Noms, "TMajRegroup");
    DeclarerEtapeCompta<TMajCerfaTVADosReg>(Noms, "TMajCerfaTVADosReg");
    DeclarerEtapeCompta<TMajUnite>(Noms, "TMajUnite");
    DeclarerEtapeCompta<TMajAnaCpt>(Noms, "TMajAnaCpt");
    DeclarerEtapeCompta<TMajModel042016>(Noms, "TMajModel042016");
    DeclarerEtapeCompta<TMaj27772018>(Noms, "TMaj27772018");
    DeclarerEtapeCompta<TMajSuppChampsECR_HE_VERIF_PANIERE>(Noms, "TMajSuppChampsECR_HE_VERIF_PANIERE");
    DeclarerEtapeCompta<TMajConversionInfosImmeubles>(Noms, "TMajConversionInfosImmeubles");
    DeclarerEtapeCompta<TMajTableArchivage>(Noms, "TMajTableArchivage");
    DeclarerEtapeCompta<TRecupLettrage5Caracteres>(Noms, "TRecupLettrage5Caracteres");
    DeclarerEtapeCompta<TMajTableInfosModele>(Noms, "TMajTableInfosModele");
    DeclarerEtapeCompta<TMajMdpParamCompta>(Noms, "TMajMdpParamCompta");
    DeclarerEtapeCompta<TMajMdpParamPaie>(Noms, "TMajMdpParamPaie");
    DeclarerEtapeCompta<TMajCptLibLet>(Noms, "TMajCptLibLet");
    DeclarerEtapeCompta<TMajModel2021>(Noms, "TMajModel2021");
    DeclarerEtapeCompta<TMajCptChampLibre>(Noms, "TMajCptChampLibre");
    DeclarerEtapeCompta<TMajDoublonDossierAnnuel>(Noms, "TMajDoublonDossierAnnuel");
    DeclarerEtapeCompta<TMajCabinetReciprocite>(Noms, "TMajCabinetReciprocite");
    DeclarerEtapeCompta<TMajTransfertCRCodeDetailCRPointage>(Noms, "TMajTransfertCRCodeDetailCRPointage");
    DeclarerEtapeCompta<TMajGestLettragePartiel>(Noms, "TMajGestLettragePartiel");
    DeclarerEtapeCompta<TMajControlePAR_MON_EX1>(Noms, "TMajControlePAR_MON_EX1");
    DeclarerEtapeCompta<TMajCorrectionKWEQueryBuilder>(Noms, "TMajCorrectionKWEQueryBuilder");
    DeclarerEtapeCompta<TMajNotesComptes>(Noms, "TMajNotesComptes");
    DeclarerEtapeCompta<TMajIndexEcrituresDues>(Noms, "TMajIndexEcrituresDues");
    DeclarerEtapeCompta<TMajIndexLignesEcriture>(Noms, "TMajIndexLignesEcriture");
    DeclarerEtapeCompta<TMajComptesWebDus>(Noms, "TMajComptesWebDus");
    // This step makes tables in the firm's statement base, not in a dossier, yet it is registered
    // in the same way as the others.
    DeclarerEtapeCompta<TMajEnchainementsPlaquette>(Noms, "TMajEnchainementsPlaquette");
    // Steps on the dossier's files: detail files, layouts, compaction, archive, menu files.
    DeclarerEtapeCompta<TMaj2036DET>(Noms, "TMaj2036DET");
    DeclarerEtapeCompta<TMaj2072DET>(Noms, "TMaj2072DET");
    DeclarerEtapeCompta<TMajCdeOG56>(Noms, "TMajCdeOG56");
    DeclarerEtapeCompta<TMajSupFdpage>(Noms, "TMajSupFdpage");
    DeclarerEtapeCompta<TMajFormatIndice>(Noms, "TMajFormatIndice");
    DeclarerEtapeCompta<TMajFormatIndiceA15>(Noms, "TMajFormatIndiceA15");
    DeclarerEtapeCompta<TMaj2902>(Noms, "TMaj2902");
    DeclarerEtapeCompta<TMajOG_DET>(Noms, "TMajOG_DET");
    DeclarerEtapeCompta<TMajRecup2069RCI_2016>(Noms, "TMajRecup2069RCI_2016");
    // The ".AOK" copy left by this compaction is the file TMajSauvegarderAOK, declared a few lines
    // below, puts in its archive. Their places in this list do not make one run before the other.
    DeclarerEtapeCompta<TMajCompacterBase>(Noms, "TMajCompacterBase");
    DeclarerEtapeCompta<TMaj2053DET>(Noms, "TMaj2053DET");
    DeclarerEtapeCompta<TMaj2035A>(Noms, "TMaj2035A");
    DeclarerEtapeCompta<TMajMenuComplementaire>(Noms, "TMajMenuComplementaire");
    DeclarerEtapeCompta<TMajSauvegarderAOK>(Noms, "TMajSauvegarderAOK");
    DeclarerEtapeCompta<TMajChangeNomChamp2072C3_DET>(Noms, "TMajChangeNomChamp2072C3_DET");
    DeclarerEtapeCompta<TMajGestionMotsReserves_DET>(Noms, "TMajGestionMotsReserves_DET");
    DeclarerEtapeCompta<TMaj2033B_DET2_1>(Noms, "TMaj2033B_DET2_1");
    // Report models, default tiles, the review base, tax-return and VAT corrections.
    DeclarerEtapeCompta<TMajModel2013>(Noms, "TMajModel2013");
    DeclarerEtapeCompta<TMajModel2014>(Noms, "TMajModel2014");
    DeclarerEtapeCompta<TMajModel2015>(Noms, "TMajModel2015");
    DeclarerEtapeCompta<TMajModel2016>(Noms, "TMajModel2016");
    DeclarerEtapeCompta<TAjouterTuileParDefautD_Compta>(Noms, "TAjouterTuileParDefautD_Compta");
    DeclarerEtapeCompta<TAjouterTuileParDefautD_Paie>(Noms, "TAjouterTuileParDefautD_Paie");
    DeclarerEtapeCompta<TMajCVAEInitMtGroupe>(Noms, "TMajCVAEInitMtGroupe");
    DeclarerEtapeCompta<TRecupererRapprochementTVA>(Noms, "TRecupererRapprochementTVA");
    DeclarerEtapeCompta<TMajDateRevORITVADecaiss>(Noms, "TMajDateRevORITVADecaiss");
    DeclarerEtapeCompta<TMajTVS2020>(Noms, "TMajTVS2020");
    DeclarerEtapeCompta<TMajReinitCpt6DAS2>(Noms, "TMajReinitCpt6DAS2");
    DeclarerEtapeCompta<TMajTVA2022Ca3>(Noms, "TMajTVA2022Ca3");
    DeclarerEtapeCompta<TMajSupp2072C10>(Noms, "TMajSupp2072C10");
    DeclarerEtapeCompta<TMajExtraComptableWL2>(Noms, "TMajExtraComptableWL2");
    DeclarerEtapeCompta<TMajTVA2023Ca3>(Noms, "TMajTVA2023Ca3");
    DeclarerEtapeCompta<TMajJourEcheanceTVA>(Noms, "TMajJourEcheanceTVA");
}
}   // namespace

// Null selects registration, so this has to run before a step can be created by its name.
void DeclarerEtapesMAJCompta()
{
    ParcourirEtapesCompta(nullptr);
}

// Registers nothing, so it can be called before or after DeclarerEtapesMAJCompta, and it builds a
// new list at each call.
QStringList NomsEtapesMAJCompta()
{
    QStringList noms;
    ParcourirEtapesCompta(&noms);
    return noms;
}
