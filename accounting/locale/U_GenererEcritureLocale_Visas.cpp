// Review visas of the memory builder's accounts: their reset once an entry changed them, and the
// check that none of the entry's accounts has been supervised.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_TourEcritureDossier.h"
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
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_TransactionBase.h"

#include <memory>
#include <mutex>

namespace {

// The binding the tests give; none: the open dossier's D_COMPTA.
TGenererEcritureLocale::TLiaisonBaseVisas& LiaisonBaseVisas()
{
    static TGenererEcritureLocale::TLiaisonBaseVisas l;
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
    // The thread works on copies: the builder may go on, or be freed, meanwhile. What it needs of
    // the module is read here; it writes through a connection of its own, and the module's tables
    // are read again on the main thread once it has ended.
    std::vector<TLigneEcriture> lignes;
    lignes.reserve(ListeLigneEcr.size());
    for (const auto& l : ListeLigneEcr)
        lignes.push_back(*l);
    const int annee = FEcriture.ECR_ANNEE, mois = FEcriture.ECR_MOIS;
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    const TContexteMouvementBalance contexte = dm->ContexteMouvementBalance();
    const QString fichier = RepertoireDossierEnCours() + QStringLiteral("\\D_COMPTA.MDB");
    dm->AjouterTravailDossier(
        [lignes = std::move(lignes), contexte, annee, mois, fichier, liaison = LiaisonBaseVisas()] {
            try {
                // Its own connection ("DB_D_THREADVISAS..."), apart from the main thread's
                // transactions on the file.
                std::unique_ptr<TKWEDataBase> base = CreerBaseDeFil(QStringLiteral("DB_D_THREADVISAS"), [&](TKWEDataBase& Base) {
                    Base.SetConnexionPrivee(true);
                    if (liaison)
                        liaison(Base);
                    else
                        InitBDD(&Base, fichier, false);
                });
                // After a synchronisation run of this process that holds the file: its lines and
                // balance rows are read once committed.
                const TTourEcritureDossier tour(QStringLiteral("Mise à jour des visas de révision"), false);
                RazVisasRevComptes(*base, contexte, annee, mois, lignes);
            } catch (const Exception& e) {
                KWELog::Signaler(QStringLiteral("TGenererEcritureLocale.MajVisasRevCompte : ") + e.Message());
            } catch (const std::exception& e) {
                KWELog::Signaler(QStringLiteral("TGenererEcritureLocale.MajVisasRevCompte : ") + QString::fromUtf8(e.what()));
            }
        },
        [](TDataModuleBDDCompta& Dm) { RelireTablesVisas(Dm); });
}

void TGenererEcritureLocale::RazVisasRevComptes(int Annee, int Mois, const std::vector<TLigneEcriture>& Lignes)
{
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    try {
        RazVisasRevComptes(*dm->DatabaseD_COMPTA(), dm->ContexteMouvementBalance(), Annee, Mois, Lignes);
    } catch (...) {
        RelireTablesVisas(*dm);
        throw;
    }
    RelireTablesVisas(*dm);
}

void TGenererEcritureLocale::RazVisasRevComptes(TKWEDataBase& Base, const TContexteMouvementBalance& Contexte, int Annee,
                                                int Mois, const std::vector<TLigneEcriture>& Lignes)
{
    const TDateTime revision = Contexte.DateRevision;
    const TDateTime finN = Contexte.FinN;
    const bool revisionApres = revision > finN;
    const bool revisionEnCours = revision >= Contexte.DebutN && revision != finN;
    const TDateTime coupure = revisionEnCours && !revisionApres ? revision : finN;
    TRequetesBalance cycles;
    auto lecture = KWEBdd::CreerRequete(&Base,
                                        QStringLiteral("SELECT BAL_REV, COL_CODE_SUP, BAL_REV_NP1, COL_CODE_SUP_NP1, CYC_CODE FROM "
                                                       "BALANCE WHERE CPT_CODE = :CPT"),
                                        false);
    for (const TLigneEcriture& l : Lignes) {
        lecture->Close();
        lecture->ParamByName(QStringLiteral("CPT")).SetAsString(l.CPT_CODE);
        lecture->Open();
        if (lecture->Eof())
            throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(l.CPT_CODE));
        auto champ = [&](int i) { return lecture->Fields()[i]->AsString(); };
        if (champ(0) == QStringLiteral("N") && champ(1).trimmed().isEmpty() && champ(2) == QStringLiteral("N")
            && champ(3).trimmed().isEmpty())
            continue;
        const QString cycle = champ(4);
        const TDateTime d = EncodeDate(Annee, Mois, l.LE_JOUR);
        const bool razN = d <= coupure;
        const bool razNP1 = revisionApres && d <= revision && !(d <= finN && !EstCompteBilan(l.CPT_CODE));
        const bool razComptes12 = revisionApres && d <= finN && (EstCompteCharge(l.CPT_CODE) || EstCompteProduit(l.CPT_CODE));
        if (!razN && !razNP1 && !razComptes12)
            continue;
        // The line's changes together: the row, its cycle's validations, the accounts 12.
        TTransactionBase transaction(Base);
        for (const bool np1 : {false, true}) {
            if (!(np1 ? razNP1 : razN))
                continue;
            TDataModuleBDDCompta::RazVisasComptes(Base, {l.CPT_CODE}, np1);
            TDataModuleBDDCompta::DevaliderDesurvaliderCycle(Base, cycle, np1, cycles);
        }
        if (razComptes12) {
            TDataModuleBDDCompta::RazVisasComptes12(Base);
            TDataModuleBDDCompta::DevaliderDesurvaliderCycle(Base, Contexte.CycleCompte12, true, cycles);
        }
        transaction.Valider();
    }
}

void TGenererEcritureLocale::RelireTablesVisas(TDataModuleBDDCompta& Dm)
{
    // The tables the main thread is editing now are left alone: their post reads the row again.
    std::vector<TKWETable*> tables;
    for (TKWETable* t : {Dm.TableBALANCEBrute(), Dm.TableCYCLE_VAL_SURV()})
        if (t && t->Active() && t->State() == dsBrowse)
            tables.push_back(t);
    if (!tables.empty())
        KWEBdd::RafraichirTables(tables);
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
