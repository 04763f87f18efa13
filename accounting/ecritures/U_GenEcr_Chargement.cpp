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
    while (!ListeLigneEcr.empty())
        ListeLigneEcr.pop_back();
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
        if (FGestionEcartConv && q->FieldByName(QStringLiteral("LE_CONV"))->AsBoolean())
            continue;
        const int leCode = q->FieldByName(QStringLiteral("LE_CODE"))->AsInteger();
        if (FSurChargerEcriture)
            FSurChargerEcriture(leCode);
        auto l = LireLigneEcriture(*q, false, true);
        if (!Partiel)
            ChargerListesLigne(*l, caches);
        ListeLigneEcr.push_back(std::move(l));
    }
}

