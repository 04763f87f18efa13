// Loading a stored entry into the direct builder, fully or header and lines first, and emptying
// the builder.
#include "accounting/analytique/U_UtilsAnalytique.h"
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "accounting/ecritures/U_ListesEcriture.h"
#include "common/U_UtilsGestionGeneral.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "platform/db/Field.h"

namespace genecr_chargement {

QChar PremierCaractere(const QString& S) { return S.isEmpty() ? QChar() : S.at(0); }

}  // namespace genecr_chargement

void TGenererEcriture::ReinitialiserCache(bool)
{
    while (!LE.empty())
        LE.pop_back();
    FEcriture = TEcriture{};
    FTypeJournalLu = false;
    FLigneEcartConv = TLigneEcartConv{};
}

void TGenererEcriture::ChargerEcriture(int EcrCode, bool) { Charger(EcrCode, false); }

void TGenererEcriture::ChargerEcriturePartiel(int EcrCode, bool) { Charger(EcrCode, true); }

void TGenererEcriture::Charger(int EcrCode, bool Partiel)
{
    auto verrou = VerrouDonnees();
    // 1.
    if (!Partiel || EcrCode != FEcriture.ECR_CODE)
        FInitBrivola = false;
    FChargementPartiel = Partiel;
    ReinitialiserCache(true);
    AvertNp1 = true;
    // 2.
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    TKWETable& t = *dm->TableECRITURE();
    if (!t.Active())
        t.Open();
    if (!t.Locate(QStringLiteral("ECR_CODE"), Variant(EcrCode), {}))
        throw EGestion(QString::asprintf("Ecriture %d non trouvée !", EcrCode));
    auto f = [&t](const char* n) { return t.FieldByName(QString::fromLatin1(n)); };
    TEcriture e;
    e.ECR_CODE = EcrCode;
    e.ECR_ANNEE = uint16_t(f("ECR_ANNEE")->AsInteger());
    e.ECR_MOIS = uint8_t(f("ECR_MOIS")->AsInteger());
    e.ECR_MON = genecr_chargement::PremierCaractere(f("ECR_MON")->AsString());
    e.ECR_EXT = f("ECR_EXT")->AsBoolean();
    e.ECR_REF = f("ECR_REF")->AsString();
    e.JNL_CODE = f("JNL_CODE")->AsString();
    e.ECR_GED = f("ECR_GED")->AsString();
    e.ECR_BRIVOLA = f("ECR_BRIVOLA")->AsDateTime();
    e.ECR_STATUT = ConvertirEnEcrStatut(f("ECR_STATUT")->AsInteger());
    // 4.
    FEcriture = e;
    // 3. The online state is read with the header (a partial load leaves it to the first use).
    if (!Partiel)
        DeterminerEtatBrivola();
    // 5. A stored gap row stays, with its balance: the next validation replaces it.
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                  QString::asprintf("SELECT * FROM LIGNE_ECRITURE WHERE (ECR_CODE = %d) ORDER BY LE_CODE",
                                                    EcrCode));
    TCachesChargement caches;
    for (; !q->Eof(); q->Next()) {
        auto c = [&q](const char* n) { return q->FieldByName(QString::fromLatin1(n)); };
        if (FGestionEcartConv && c("LE_CONV")->AsBoolean())
            continue;
        const int leCode = c("LE_CODE")->AsInteger();
        if (FSurChargerEcriture)
            FSurChargerEcriture(leCode);
        auto l = std::make_unique<TLigneEcriture>();
        l->LE_CODE = leCode;
        l->LE_JOUR = uint8_t(c("LE_JOUR")->AsInteger());
        l->LE_PIECE = c("LE_PIECE")->AsString();
        l->LE_FACTURE = c("LE_FACTURE")->AsString();
        l->LE_LIB = c("LE_LIB")->AsString();
        l->LE_LET = c("LE_LET")->AsString();
        l->LE_LETP1 = c("LE_LETP1")->AsBoolean();
        l->LE_LET_PARTIEL = c("LE_LET_PARTIEL")->AsBoolean();
        l->LE_ANC = c("LE_ANC")->AsDateTime();
        l->LE_RAPP = c("LE_RAPP")->AsDateTime();
        l->LE_DEB_ORG = c("LE_DEB_ORG")->AsCurrency();
        l->LE_CRE_ORG = c("LE_CRE_ORG")->AsCurrency();
        l->LE_VAL_ECR = c("LE_VAL_ECR")->AsInteger();
        l->LE_FOLIO = c("LE_FOLIO")->AsInteger();
        l->LE_BQE_DOSSIER = c("LE_BQE_DOSSIER")->AsInteger();
        l->LE_BQE_TIERS = c("LE_BQE_TIERS")->AsInteger();
        l->LE_REGL = genecr_chargement::PremierCaractere(c("LE_REGL")->AsString());
        l->LE_ORDRE = c("LE_ORDRE")->AsInteger();
        l->CPT_CODE = c("CPT_CODE")->AsString();
        l->TVA_CODE = c("TVA_CODE")->AsString();
        l->LE_QTE = c("LE_QTE")->AsCurrency();
        l->LE_CPT_TRF = c("LE_CPT_TRF")->AsString();
        l->LE_CHAMP_LIBRE1 = c("LE_CHAMP_LIBRE1")->AsString();
        l->LE_CHAMP_LIBRE2 = c("LE_CHAMP_LIBRE2")->AsString();
        l->LE_GED = c("LE_GED")->AsString();
        l->LE_TAUX = c("LE_TAUX")->AsFloat();
        l->LE_DATE_TVA = c("LE_DATE_TVA")->AsDateTime();
        l->LE_NOTE = c("LE_NOTE")->AsString();
        l->LE_CONV = c("LE_CONV")->AsBoolean();
        l->UN_CODE = c("UN_CODE")->AsString();
        if (l->UN_CODE.isEmpty())
            l->UN_CODE = QStringLiteral(" ");
        l->LE_QTE2 = c("LE_QTE2")->AsCurrency();
        l->UN_CODE2 = c("UN_CODE2")->AsString();
        if (l->UN_CODE2.isEmpty())
            l->UN_CODE2 = QStringLiteral(" ");
        l->LE_DATE_LET = c("LE_DATE_LET")->AsDateTime();
        if (!Partiel)
            ChargerListesLigne(*l, caches);
        LE.push_back(std::move(l));
    }
}

void TGenererEcriture::ChargerListesLigne(TLigneEcriture& Ligne, TCachesChargement& Caches)
{
    Ligne.ListeEcheances.reset();
    Ligne.ListeAnalytique.reset();
    if (!Caches.ParametresLus) {
        Caches.GestionEcheances = GestionEcheances();
        Caches.AvecAnalytique = DossierAvecAnalytique();
        Caches.ParametresLus = true;
    }
    if (Caches.GestionEcheances && EstCompteTiers(Ligne.CPT_CODE)) {
        if (!Caches.Echeances)
            Caches.Echeances = std::make_unique<TCacheEcheanceEcriture>(FEcriture.ECR_CODE);
        auto liste = std::make_shared<TListeEcheances>();
        liste->SetExportIN(ExportIN());
        liste->ChargerEcheances(Ligne.LE_CODE, Caches.Echeances.get());
        Ligne.ListeEcheances = std::move(liste);
    }
    if (Caches.AvecAnalytique) {
        if (!Caches.Analytique)
            Caches.Analytique = std::make_unique<TCacheAnalytiqueEcriture>(FEcriture.ECR_CODE);
        auto liste = std::make_shared<TListeAnalytique>();
        liste->SetExportIN(ExportIN());
        liste->ChargerAnalytique(Ligne.LE_CODE, Caches.Analytique.get());
        Ligne.ListeAnalytique = std::move(liste);
    }
}

void TGenererEcriture::CplmtChgmtEcr()
{
    FChargementPartiel = false;
    TCachesChargement caches;
    for (auto& l : LE)
        ChargerListesLigne(*l, caches);
}
