// Loading a stored entry into the direct builder, fully or header and lines first (the records
// read by the base), and emptying the builder.
#include "accounting/routines/U_UtilsAnalytique.h"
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

void TGenererEcriture::ReinitialiserCache(bool)
{
    while (!ListeLigneEcr.empty())
        ListeLigneEcr.pop_back();
    FEcriture = TEcriture{};
    OublierDateBlocage();
    FTypeJournalLu = false;
    FLigneEcartConv = TLigneEcartConv{};
}

void TGenererEcriture::Charger(int EcrCode, bool Partiel, bool)
{
    // A stored entry changed in place: the builder does not hold what it was.
    FEcritureNonRejouable = true;
    auto verrou = VerrouDonnees();
    // The online state is read again but for the partial load of the same entry.
    if (!Partiel || EcrCode != FEcriture.ECR_CODE)
        FInitBrivola = false;
    FChargementPartiel = Partiel;
    ReinitialiserCache(true);
    AvertNp1 = true;
    // The header.
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    TKWETable& t = *dm->TableECRITURE();
    if (!t.Active())
        t.Open();
    if (!t.Locate(QStringLiteral("ECR_CODE"), Variant(EcrCode), {}))
        throw EGestion(QString::asprintf("Ecriture %d non trouvée !", EcrCode));
    FEcriture = LireEnteteEcriture(t, EcrCode, false);
    // The online state is read with the header (a partial load leaves it to the first use).
    if (!Partiel)
        DeterminerEtatBrivola();
    // The lines. A stored gap row stays, with its balance: the next validation replaces it.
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

