// The direct builder's entry written again whole when the server ended its transaction (a
// deadlock, a lock wait timed out, the link lost): rolled back, then its header, the accounts it
// created, its lines with their due dates and analytic rows written again in a new transaction,
// the header and the lines under the codes they had (a server's counter never gives a code twice,
// so the codes the caller was given stay right), and the interrupted step run again.
#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_GenEcr.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWETable.h"

#include <QRandomGenerator>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace genecr_reprise {

// How long the builder waits before writing the entry again: a little longer at each try, with a
// random part, so that the workstations that met do not meet again at once.
std::chrono::milliseconds Delai(int Essai)
{
    return std::chrono::milliseconds(20 * Essai + int(QRandomGenerator::global()->bounded(30)));
}

// What a cached line holds besides its row, read before its lists are filled again.
struct TLigneRejouee {
    TLigneEcriture* Ligne = nullptr;
    std::vector<TEcheance> Echeances;
    std::vector<TAnalytique> Analytique;
};

// The server's number of a key written twice.
constexpr unsigned KCleEnDouble = 1062;

}  // namespace genecr_reprise

bool TGenererEcriture::EcritureRejouable() const
{
    if (ExportIN() || FTransactionAppelant || FEcritureNonRejouable || FEcriture.ECR_CODE <= 0)
        return false;
    // Only a server ends a transaction by itself, and only its counters keep the codes of a
    // rolled-back entry unused.
    const TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    return base && base->Moteur() && base->Moteur()->NomMoteur() == QLatin1String("MySQL");
}

void TGenererEcriture::Reprendre(const std::function<void()>& Etape)
{
    // The entry's own transaction only: one the caller holds is the caller's to run again.
    const bool propre = FTransactionEcriture != nullptr;
    for (int essai = 1;; ++essai) {
        try {
            if (essai > 1)
                RejouerEcriture();
            Etape();
            return;
        } catch (const ETransactionInterrompue& e) {
            if (!propre)
                throw;
            if (essai >= KEssaisEcriture || !EcritureRejouable()) {
                // Nothing of the entry is stored: the builder forgets it, so that the caller's
                // cancel has nothing left to undo.
                AnnulerTransactionEcriture();
                ListeLigneEcr.clear();
                FEcriture = TEcriture{};
                throw;
            }
            KWELog::Signaler(QStringLiteral("TGenererEcriture : écriture %1 écrite de nouveau en entier (%2)")
                                 .arg(FEcriture.ECR_CODE)
                                 .arg(e.Message()));
            AnnulerTransactionEcriture();
            std::this_thread::sleep_for(genecr_reprise::Delai(essai));
        }
    }
}

TErreurEcriture TGenererEcriture::OuvrirEcritureReprise(const std::function<TErreurEcriture()>& Ecrire)
{
    for (int essai = 1;; ++essai) {
        try {
            return Ecrire();
        } catch (const ETransactionInterrompue& e) {
            // Only the builder's own transaction on a server, which ends one by itself.
            const TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
            const bool serveur = base && base->Moteur() && base->Moteur()->NomMoteur() == QLatin1String("MySQL");
            if (!FTransactionEcriture || FTransactionAppelant || !serveur || essai >= KEssaisEcriture)
                throw;
            KWELog::Signaler(QStringLiteral("TGenererEcriture : ouverture de l'écriture faite de nouveau (%1)").arg(e.Message()));
            AnnulerTransactionEcriture();
            FEcriture = TEcriture{};
            std::this_thread::sleep_for(genecr_reprise::Delai(essai));
        }
    }
}

void TGenererEcriture::RejouerEcriture()
{
    const TEcriture entete = FEcriture;
    std::vector<genecr_reprise::TLigneRejouee> lignes;
    for (const auto& l : ListeLigneEcr) {
        genecr_reprise::TLigneRejouee r;
        r.Ligne = l.get();
        if (l->ListeEcheances)
            for (int i = 0; i < l->ListeEcheances->Count(); ++i)
                r.Echeances.push_back(l->ListeEcheances->Echeances(i));
        if (l->ListeAnalytique)
            for (int i = 0; i < l->ListeAnalytique->Count(); ++i)
                r.Analytique.push_back(l->ListeAnalytique->Analytique(i));
        lignes.push_back(std::move(r));
    }
    // Written again, nothing is said twice and no window opens: the entry's online state is read
    // again from its new header.
    FReprise = true;
    FInitBrivola = false;
    FEcrBrivolaExiste = false;
    FEcrBrivolaSupprime = false;
    struct TFin {
        TGenererEcriture& G;
        QStringList* Messages;
        bool Fenetre;
        ~TFin()
        {
            G.FReprise = false;
            G.FListMsgGen = Messages;
            G.FAfficherSaisieAna = Fenetre;
            G.FCodeEcritureImpose = 0;
            G.FCodeLigneImpose = 0;
        }
    } fin{*this, std::exchange(FListMsgGen, nullptr), std::exchange(FAfficherSaisieAna, false)};
    try {
        OuvrirTransactionEcriture();
        {
            auto verrou = VerrouDonnees();
            TKWETable& comptes = *DataModuleBDDCompta()->TableCOMPTE();
            if (!comptes.Active())
                comptes.Open();
            for (const auto& [code, libelle] : FComptesCreesEcriture)
                if (!comptes.Locate(QStringLiteral("CPT_CODE"), Variant(code), {}))
                    CreerCompteAutomatique(code, libelle);
        }
        FCodeEcritureImpose = entete.ECR_CODE;
        EnregistrerEnTete(entete.ECR_ANNEE, entete.ECR_MOIS, entete.ECR_MON, entete.JNL_CODE, entete.ECR_EXT, entete.ECR_REF,
                          entete.ECR_GED, false, FStatutCreation, true, entete.ECR_TYPE_FACT);
        if (FEcriture.ECR_CODE != entete.ECR_CODE)
            throw EGestion(QStringLiteral("L'écriture %1 n'a pas pu être écrite de nouveau sous son numéro !").arg(entete.ECR_CODE));
        for (genecr_reprise::TLigneRejouee& r : lignes) {
            TLigneEcriture& l = *r.Ligne;
            TLigneEcriture nouvelle = l;
            nouvelle.LE_CODE = KCodeVide;
            FCodeLigneImpose = l.LE_CODE;
            int code = KCodeVide;
            StockerLigne(nouvelle, code);
            if (code != l.LE_CODE)
                throw EGestion(QString::asprintf("La ligne écriture %d n'a pas pu être écrite de nouveau sous son numéro !", l.LE_CODE));
            if (l.ListeEcheances) {
                l.ListeEcheances->Clear();
                l.ListeEcheances->SetLeCode(code);
                for (const TEcheance& e : r.Echeances)
                    l.ListeEcheances->Ajouter(e.ECH_DATE, e.ECH_MONTANT, e.ECH_VAL_ECR, e.ECH_BQE_DOSSIER, e.ECH_BQE_TIERS, e.ECH_REGL,
                                              false, -1);
            }
            if (l.ListeAnalytique) {
                l.ListeAnalytique->Clear();
                l.ListeAnalytique->SetLeCode(code);
                for (const TAnalytique& a : r.Analytique)
                    l.ListeAnalytique->Ajouter(a.ANA_N1, a.ANA_N2, a.ANA_N3, a.ANA_DEB, a.ANA_CRE, a.ANA_DEB_PIV, a.ANA_CRE_PIV, false,
                                               a.ANA_QTE, a.ANA_QTE2);
            }
            // The automatic split, which the line's list does not hold, made again.
            CalculerAnalytiqueLigne(l);
        }
    } catch (const ETransactionInterrompue&) {
        throw;
    } catch (const EMySQL& e) {
        // Nothing half written stays; the builder holds no entry any more.
        AnnulerTransactionEcriture();
        ListeLigneEcr.clear();
        FEcriture = TEcriture{};
        // A server that restarted may give the codes of a transaction it lost to another writer:
        // the entry cannot be written again under its own, and nothing of it is stored.
        if (e.Code() == genecr_reprise::KCleEnDouble)
            throw EGestion(QStringLiteral("L'écriture %1 n'a pas pu être écrite de nouveau sous ses numéros après l'interruption "
                                          "de sa transaction par le serveur de données : un autre poste les a pris entre-temps. "
                                          "Rien n'en a été enregistré : saisissez-la de nouveau. (%2)")
                               .arg(entete.ECR_CODE)
                               .arg(e.Message()));
        throw;
    } catch (...) {
        // Nothing half written stays; the builder holds no entry any more.
        AnnulerTransactionEcriture();
        ListeLigneEcr.clear();
        FEcriture = TEcriture{};
        throw;
    }
}
