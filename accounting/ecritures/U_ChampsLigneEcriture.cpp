/*
 * Copies a line record into the current row of a dataset, field by field, without posting it: the
 * caller puts the row in insert or edit state beforehand and posts it afterwards. The pivot
 * amounts pass through two references, which are replaced by converted values when the entry is in
 * a foreign currency and stored as received otherwise.
 */
#include "accounting/ecritures/U_ChampsLigneEcriture.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

void EcrireChampsLigneEcriture(TDataSet& Table, const TEcriture& Ecriture, const TLigneEcriture& Ligne, TDateTime Date,
                               bool AvecInfosEic, Currency& DebPiv, Currency& CrePiv)
{
    auto f = [&Table](const char* n) { return Table.FieldByName(QString::fromLatin1(n)); };
    f("LE_JOUR")->SetAsInteger(Ligne.LE_JOUR);
    f("LE_PIECE")->SetAsString(Ligne.LE_PIECE);
    f("LE_FACTURE")->SetAsString(Ligne.LE_FACTURE);
    f("LE_LIB")->SetAsString(Ligne.LE_LIB);
    f("LE_LET")->SetAsString(Ligne.LE_LET);
    f("LE_LETP1")->SetAsBoolean(Ligne.LE_LETP1);
    f("LE_LET_PARTIEL")->SetAsBoolean(Ligne.LE_LET_PARTIEL);
    f("LE_RAPP")->SetAsDateTime(Ligne.LE_RAPP);
    f("LE_ANC")->SetAsDateTime(Ligne.LE_ANC);
    if (AvecInfosEic)
        f("LE_INFOS_EIC")->SetAsString(Ligne.LE_INFOS_EIC);
    f("CPT_CODE")->SetAsString(Ligne.CPT_CODE);
    f("LE_VAL_ECR")->SetAsInteger(Ligne.LE_VAL_ECR);
    f("LE_BQE_DOSSIER")->SetAsInteger(Ligne.LE_BQE_DOSSIER);
    f("LE_BQE_TIERS")->SetAsInteger(Ligne.LE_BQE_TIERS);
    // A null character is stored as an empty text; converted directly, it would give a
    // one-character string holding a zero.
    f("LE_REGL")->SetAsString(Ligne.LE_REGL.isNull() ? QString() : QString(Ligne.LE_REGL));
    f("LE_FOLIO")->SetAsInteger(Ligne.LE_FOLIO);
    f("LE_ORDRE")->SetAsInteger(Ligne.LE_ORDRE);
    f("TVA_CODE")->SetAsString(Ligne.TVA_CODE);
    f("LE_QTE")->SetAsCurrency(Ligne.LE_QTE);
    f("LE_QTE2")->SetAsCurrency(Ligne.LE_QTE2);
    f("LE_CHAMP_LIBRE1")->SetAsString(Ligne.LE_CHAMP_LIBRE1);
    f("LE_CHAMP_LIBRE2")->SetAsString(Ligne.LE_CHAMP_LIBRE2);
    f("UN_CODE")->SetAsString(Ligne.UN_CODE);
    f("UN_CODE2")->SetAsString(Ligne.UN_CODE2);
    f("LE_CPT_TRF")->SetAsString(Ligne.LE_CPT_TRF);
    f("LE_DEB_ORG")->SetAsCurrency(Ligne.LE_DEB_ORG);
    f("LE_CRE_ORG")->SetAsCurrency(Ligne.LE_CRE_ORG);
    const QChar monnaie = MonnaieExerciceEnCours();
    // In the year's own currency the rate is stored as 1, whatever Ligne.LE_TAUX holds, and DebPiv
    // and CrePiv must already be right on entry.
    if (Ecriture.ECR_MON == monnaie) {
        f("LE_TAUX")->SetAsFloat(1);
    } else {
        // Both amounts are recomputed from the original ones, so the values passed in are lost and
        // the caller gets the converted ones back.
        DebPiv = ConvertirDevise(monnaie, Ecriture.ECR_MON, Date, Ligne.LE_DEB_ORG, Ligne.LE_TAUX);
        CrePiv = ConvertirDevise(monnaie, Ecriture.ECR_MON, Date, Ligne.LE_CRE_ORG, Ligne.LE_TAUX);
        f("LE_TAUX")->SetAsFloat(Ligne.LE_TAUX);
    }
    // An unchanged note is not assigned again.
    if (f("LE_NOTE")->AsString() != Ligne.LE_NOTE)
        f("LE_NOTE")->SetAsString(Ligne.LE_NOTE);
    f("LE_DATE_TVA")->SetAsDateTime(Ligne.LE_DATE_TVA);
    f("LE_DEB_PIV")->SetAsCurrency(DebPiv);
    f("LE_CRE_PIV")->SetAsCurrency(CrePiv);
    f("LE_CONV")->SetAsBoolean(false);
    f("LE_GED")->SetAsString(Ligne.LE_GED);
    f("LE_DATE_LET")->SetAsDateTime(Ligne.LE_DATE_LET);
    f("ECR_CODE")->SetAsInteger(Ecriture.ECR_CODE);
}
