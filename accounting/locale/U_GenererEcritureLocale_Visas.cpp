// Review visas of the memory builder's accounts: their reset once an entry changed them, and the
// check that none of the entry's accounts has been supervised.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/locale/U_GenererEcritureLocale.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Comptes.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_Parametres.h"
#include "core/U_EGestion.h"
#include "core/U_KWEDateHeure.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWETable.h"
#include "environments/U_DroitsFonction.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"

#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEDataBase.h"

#include <memory>
#include <mutex>

namespace {

TGenererEcritureLocale::TLiaisonBaseVisas& LiaisonBaseVisas()
{
    static TGenererEcritureLocale::TLiaisonBaseVisas l = [](TKWEDataBase& Base) {
        InitBDD(&Base, RepertoireDossierEnCours() + QStringLiteral("\\D_COMPTA.MDB"), false);
    };
    return l;
}

}  // namespace

TGenererEcritureLocale::TLiaisonBaseVisas TGenererEcritureLocale::DefinirLiaisonBaseVisas(TLiaisonBaseVisas Liaison)
{
    TLiaisonBaseVisas ancienne = std::move(LiaisonBaseVisas());
    LiaisonBaseVisas() = std::move(Liaison);
    return ancienne;
}

void TGenererEcritureLocale::MajVisasRevCompte()
{
    // The thread works on copies: the builder may go on, or be freed, meanwhile.
    std::vector<TLigneEcriture> lignes;
    lignes.reserve(ListeLigneEcr.size());
    for (const auto& l : ListeLigneEcr)
        lignes.push_back(*l);
    const int annee = FEcriture.ECR_ANNEE, mois = FEcriture.ECR_MOIS;
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    dm->AjouterTravailDossier([dm, lignes = std::move(lignes), annee, mois] {
        try {
            // Its own connection ("DB_D_THREADVISAS..."), lent the module's tables the reset works
            // on; the main thread's use of them waits meanwhile.
            std::unique_ptr<TKWEDataBase> base = CreerBaseDeFil(QStringLiteral("DB_D_THREADVISAS"), LiaisonBaseVisas());
            const std::vector<TKWETable*> tables{dm->TableBALANCEBrute(), dm->TableCYCLE_VAL_SURV()};
            std::vector<TKWEDataBase*> propres;
            KWEBdd::BloquerTables(tables);
            auto rendre = [&] {
                for (size_t i = 0; i < propres.size(); ++i) {
                    tables[i]->SetDataBase(propres[i]);
                    base->RetirerKWEDataSet(tables[i]);
                }
                KWEBdd::DebloquerTables(tables);
            };
            try {
                for (TKWETable* t : tables) {
                    propres.push_back(t->DataBase());
                    t->SetDataBase(base.get());
                }
                RazVisasRevComptes(annee, mois, lignes);
            } catch (...) {
                rendre();
                throw;
            }
            rendre();
        } catch (const Exception& e) {
            KWELog::Signaler(QStringLiteral("TGenererEcritureLocale.MajVisasRevCompte : ") + e.Message());
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("TGenererEcritureLocale.MajVisasRevCompte : ") + QString::fromUtf8(e.what()));
        }
    });
}

void TGenererEcritureLocale::RazVisasRevComptes(int Annee, int Mois, const std::vector<TLigneEcriture>& Lignes)
{
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    TKWETable& balance = *dm->TableBALANCEBrute();
    // The table's own lock for the whole walk, released in every case.
    balance.Lock();
    struct TDeverrouiller {
        TKWETable& T;
        ~TDeverrouiller() { T.Unlock(); }
    } deverrouiller{balance};
    if (!balance.Active())
        balance.Open();
    const TDateTime revision = DateRevision();
    const TDateTime finN = DateFinExerciceEnCours();
    const bool revisionApres = EstRevisionApresExercice();
    const TDateTime coupure = EstRevisionEnCours() && !revisionApres ? revision : finN;
    auto champ = [&](const char* Nom) { return balance.FieldByName(QString::fromLatin1(Nom)); };
    for (const TLigneEcriture& l : Lignes) {
        if (!balance.FindKey({Variant(l.CPT_CODE)}))
            throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(l.CPT_CODE));
        if (champ("BAL_REV")->AsString() == QStringLiteral("N") && champ("COL_CODE_SUP")->AsString().trimmed().isEmpty()
            && champ("BAL_REV_NP1")->AsString() == QStringLiteral("N")
            && champ("COL_CODE_SUP_NP1")->AsString().trimmed().isEmpty())
            continue;
        KWEBdd::EditerEnreg(balance);
        try {
            const QString cycle = champ("CYC_CODE")->AsString();
            const TDateTime d = EncodeDate(Annee, Mois, l.LE_JOUR);
            if (d <= coupure) {
                champ("BAL_REV")->SetAsString(QStringLiteral("N"));
                champ("COL_CODE_REV")->SetAsString(QString());
                champ("COL_CODE_SUP")->SetAsString(QString());
                dm->DevaliderDesurvaliderCycle(cycle, false);
            }
            if (revisionApres && d <= revision && !(d <= finN && !EstCompteBilan(l.CPT_CODE))) {
                champ("BAL_REV_NP1")->SetAsString(QStringLiteral("N"));
                champ("COL_CODE_REV_NP1")->SetAsString(QString());
                champ("COL_CODE_SUP_NP1")->SetAsString(QString());
                dm->DevaliderDesurvaliderCycle(cycle, true);
            }
            if (revisionApres && d <= finN && (EstCompteCharge(l.CPT_CODE) || EstCompteProduit(l.CPT_CODE))) {
                KWEBdd::ExecuterSQL(balance.DataBase() ? balance.DataBase()->DatabaseName() : QStringLiteral("DB_D_COMPTA"),
                                    QStringLiteral("UPDATE BALANCE SET BAL_REV_NP1 = \"N\", COL_CODE_REV_NP1 = \"\", "
                                                   "COL_CODE_SUP_NP1 = \"\" WHERE CPT_CODE LIKE \"12*\""));
                dm->DevaliderDesurvaliderCycle(dm->RecupererCycleCompte12(), true);
            }
            KWEBdd::ValiderEnreg(balance);
        } catch (...) {
            if (balance.State() != dsBrowse)
                balance.Cancel();
            throw;
        }
    }
}

bool TGenererEcritureLocale::ControlerCompteSupervise(int /*EcrCode*/, bool AfficherMessage)
{
    if (AccesFonction(CodeCollaborateurEnCours(), QStringLiteral("RSUP"), CodeDossierEnCours()) || SaisieSupervisee())
        return false;
    // Without a current entry there is nothing to protect.
    if (FEcriture.ECR_MOIS < 1 || FEcriture.ECR_MOIS > 12 || FEcriture.ECR_ANNEE == 0)
        return false;
    const TDateTime finMois = EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS,
                                         KWEDateHeure::NbJoursMois(FEcriture.ECR_MOIS, FEcriture.ECR_ANNEE));
    if (finMois > DateRevision())
        return false;
    const bool enN = finMois <= DateFinExerciceEnCours();
    TKWETable& balance = *DataModuleBDDCompta()->TableBALANCEBrute();
    const std::vector<TKWETable*> tables{&balance};
    bool supervise = false;
    KWEBdd::BloquerTables(tables);
    try {
        if (!balance.Active())
            balance.Open();
        for (const auto& l : ListeLigneEcr) {
            if (!balance.FindKey({Variant(l->CPT_CODE)}))
                continue;
            const bool supN = !balance.FieldByName(QStringLiteral("COL_CODE_SUP"))->AsString().isEmpty();
            const bool supNp1 = !balance.FieldByName(QStringLiteral("COL_CODE_SUP_NP1"))->AsString().isEmpty();
            if (enN ? (supN || supNp1) : supNp1) {
                supervise = true;
                break;
            }
        }
    } catch (...) {
        KWEBdd::DebloquerTables(tables);
        throw;
    }
    KWEBdd::DebloquerTables(tables);
    if (supervise && AfficherMessage)
        KweMessageDlg::Afficher(
            QStringLiteral("Vous ne pouvez pas modifier ou supprimer cette écriture car un compte a été supervisé !"),
            mtWarning, TMsgDlgButtons{mbOK});
    return supervise;
}
