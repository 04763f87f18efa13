// The direct entry builder: construction, its rules (the shared ones are in the base), the
// entry's transaction, the header write with its period replay, the balance movements, the pivot
// balance and the review visas.
#include "accounting/ecritures/U_GenEcr.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_ControlesEcriture.h"
#include "accounting/ecritures/U_EcrituresDuesEnLigne.h"
#include "accounting/ecritures/U_ControlesLigneEcriture.h"
#include "common/D_BDDCommun.h"
#include "common/U_Semaphore.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "core/U_EGestion.h"
#include "core/U_KWEDateHeure.h"
#include "core/U_KWELog.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_KWETable.h"
#include "data/noyau/U_TourEcritureBase.h"
#include "data/noyau/U_TransactionBase.h"
#include "environments/U_DroitsFonction.h"
#include "platform/db/Field.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The balance semaphore held by an entry's transaction while it marks its owed movements.
class TGardeSemaphoreEcriture {
public:
    TGardeSemaphoreEcriture() : FCollaborateur(CodeCollaborateurEnCours())
    {
        TDataModuleBDDCompta::ExigerSemaphoreBalance(QStringLiteral("Validation de l'écriture"), FCollaborateur);
    }
    ~TGardeSemaphoreEcriture()
    {
        try {
            Semaphore()->DesactiverSemaphore(QStringLiteral("MAJBALANCE"), FCollaborateur);
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("TGenererEcriture : sémaphore de la balance : ") + QString::fromUtf8(e.what()));
        }
    }
    TGardeSemaphoreEcriture(const TGardeSemaphoreEcriture&) = delete;
    TGardeSemaphoreEcriture& operator=(const TGardeSemaphoreEcriture&) = delete;

private:
    QString FCollaborateur;
};

}   // namespace

namespace genecr_entete {

TKWETable& Ouverte(TKWETable* T)
{
    if (!T->Active())
        T->Open();
    return *T;
}

// The dossier base the builder writes (the worker opens a connection of its own to it): the Jet
// engine's file, the schema on a server, else the dossier's D_COMPTA.MDB.
QString FichierDossierEcrit()
{
    TKWEDataBase& base = *DataModuleBDDCompta()->DatabaseD_COMPTA();
    if (const auto* jet = dynamic_cast<const TKWEMoteurJet*>(base.Moteur()); jet && !jet->Source().isEmpty())
        return jet->Source();
    const QString serveur = TThreadBalanceCpt::NomDossier(base);
    if (!serveur.isEmpty())
        return serveur;
    return RepertoireDossierEnCours() + QStringLiteral("\\D_COMPTA.MDB");
}

}  // namespace genecr_entete

TGenererEcriture::TGenererEcriture() : TGenererEcritureBase(false) {}

TGenererEcriture::~TGenererEcriture()
{
    // An entry left open was not validated (a validated one is committed by Valider or Annuler):
    // it is rolled back, whatever the caller did, so that no header or line of it stays without
    // the rest (its worker's gate given back, no movement handed over). A worker the caller lent
    // is not waited for: it may be gone already once no entry is open on it.
    if (FThreadBalanceCpt != FThreadBalanceCptPossede.get())
        FThreadBalanceCpt = nullptr;
    try {
        if (FTransactionEcriture)
            KWELog::Signaler(QStringLiteral("TGenererEcriture : écriture %1 non validée, annulée").arg(FEcriture.ECR_CODE));
        AnnulerTransactionEcriture();
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TGenererEcriture : écriture non annulée : ") + QString::fromUtf8(e.what()));
    } catch (...) {
        KWELog::Signaler(QStringLiteral("TGenererEcriture : écriture non annulée"));
    }
    AnnulerEcritureEnLigne();
    SolderEcrituresEnLigne();
    FThreadBalanceCptPossede.reset();
    ListeLigneEcr.clear();
}

void TGenererEcriture::OuvrirTransactionEcriture()
{
    if (FTransactionEcriture || ExportIN())
        return;
    FTransactionAppelant = false;
    TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    // Every engine: on a file the engine's transaction, on a server START TRANSACTION ... COMMIT
    // on the module's connection (the worker writes through a connection of its own). A base
    // that offers none (the data web service) writes each row alone.
    const QString moteur = base && base->Moteur() ? base->Moteur()->NomMoteur() : QString();
    if (moteur != QLatin1String("Jet") && moteur != QLatin1String("SQLite") && moteur != QLatin1String("MySQL"))
        return;
    // With the worker, no lot of it runs while the entry is open: its movements are handed over
    // once the entry is committed.
    TThreadBalanceCpt* travailleur = nullptr;
    if (FBalanceThreadSecondaire && FMAJBalance) {
        travailleur = ThreadBalanceCptCree();
        travailleur->DebutEcriture();
    }
    // A synchronisation run of this process holds the file's write transaction: the entry waits
    // for its end here, not in the engine, which would fail it after a while.
    std::unique_ptr<TTourEcritureDossier> tour;
    std::unique_ptr<TTransactionBase> t;
    try {
        const TTourEcritureBase::TObjet objet(QStringLiteral("Ecriture"));
        tour = std::make_unique<TTourEcritureDossier>(QStringLiteral("Ecriture"));
        t = std::make_unique<TTransactionBase>(*base);
    } catch (...) {
        if (travailleur)
            travailleur->FinEcriture({});
        throw;
    }
    if (t->Proprietaire()) {
        FTourEcriture = std::move(tour);
        FTransactionEcriture = std::move(t);
        FTravailleurEcriture = travailleur;
        OuvrirEcritureEnLigne();
        // No other workstation writes an entry before the commit: the simulation entries are
        // looked for once.
        DataModuleBDDCompta()->RetenirSimulation(true);
        return;
    }
    // A transaction the caller holds: the movements go with their lines in it, as the caller
    // commits or rolls it back.
    FTransactionAppelant = true;
    if (travailleur)
        travailleur->FinEcriture({});
}

void TGenererEcriture::ValiderTransactionEcriture()
{
    if (!FTransactionEcriture)
        return;
    DataModuleBDDCompta()->RetenirSimulation(false);
    // Given back once the dossier's transaction has ended, whatever its outcome.
    const std::unique_ptr<TTourEcritureDossier> tour = std::move(FTourEcriture);
    const std::unique_ptr<TTransactionBase> t = std::move(FTransactionEcriture);
    TThreadBalanceCpt* travailleur = std::exchange(FTravailleurEcriture, nullptr);
    std::vector<TThreadBalanceCpt::TMouvement> mouvements = std::exchange(FMouvementsEcriture, {});
    try {
        AppliquerMouvementsDifferes();
        if (travailleur && !mouvements.empty()) {
            // On a server a rebuild of another workstation counts the lines committed while it
            // holds the balance semaphore: the entry's row of owed movements is written under the
            // semaphore too, whose row lock this transaction keeps until its commit, so that the
            // entry is either counted by a rebuild with its row taken away, or after it.
            std::optional<TGardeSemaphoreEcriture> semaphore;
            if (mouvements.front().DossierServeur)
                semaphore.emplace();
            MarquerMouvementsDus(*travailleur, mouvements.front().FichierDossier);
            // On a file, the movements the entries before owe go with this one's commit.
            travailleur->ReprendreLot(*DataModuleBDDCompta()->DatabaseD_COMPTA(), mouvements.front().FichierDossier);
        }
        // The online copy's transaction is committed after the dossier's.
        TerminerEcritureEnLigne();
        TThreadBalanceCpt::Etape(QStringLiteral("Ecriture"));
        t->Valider();
    } catch (const EValidationIncertaine& e) {
        // The COMMIT's reply was lost: its header, looked up by its code, says whether the entry
        // is stored before anyone is told.
        const std::optional<bool> enregistree = TTransactionBase::EstEnregistree(
            *DataModuleBDDCompta()->DatabaseD_COMPTA(),
            QString::asprintf("SELECT COUNT(*) FROM ECRITURE WHERE ECR_CODE = %d", FEcriture.ECR_CODE));
        if (enregistree.value_or(false)) {
            KWELog::Signaler(QStringLiteral("TGenererEcriture : écriture %1 enregistrée, la réponse du serveur à sa validation "
                                            "ayant été perdue")
                                 .arg(FEcriture.ECR_CODE));
        } else {
            FMouvementsDifferes.clear();
            AnnulerEcritureEnLigne();
            if (travailleur)
                travailleur->FinEcriture({});
            OublierEcritureAnnulee();
            // Not stored: written again whole, as after a deadlock.
            if (enregistree)
                throw ETransactionInterrompue(ETransactionInterrompue::TCause::LiaisonPerdue);
            // Unknown: the builder no longer holds the entry, so that no cancel takes back rows
            // that may be stored.
            KWELog::Signaler(QStringLiteral("TGenererEcriture : écriture %1 d'issue inconnue, le serveur restant injoignable")
                                 .arg(FEcriture.ECR_CODE));
            ListeLigneEcr.clear();
            FEcriture = TEcriture{};
            throw EGestion(QStringLiteral("La liaison avec le serveur de données \"%1\" a été perdue pendant la validation "
                                          "de l'écriture, et le serveur n'a pas pu être joint ensuite pour savoir si elle "
                                          "a été enregistrée. Vérifiez que le serveur est en marche, puis cherchez "
                                          "l'écriture dans le journal avant de la saisir de nouveau.")
                               .arg(e.Serveur()));
        }
    } catch (...) {
        // Rolled back: nothing to hand over, and the module's tables forget the entry's rows.
        FMouvementsDifferes.clear();
        t->Annuler();
        AnnulerEcritureEnLigne();
        if (travailleur)
            travailleur->FinEcriture({});
        OublierEcritureAnnulee();
        throw;
    }
    TThreadBalanceCpt::Etape(QStringLiteral("EcritureValidee"));
    ValiderEcritureEnLigne();
    if (travailleur)
        travailleur->FinEcriture(std::move(mouvements));
}

void TGenererEcriture::AnnulerTransactionEcriture()
{
    if (!FTransactionEcriture)
        return;
    DataModuleBDDCompta()->RetenirSimulation(false);
    const std::unique_ptr<TTourEcritureDossier> tour = std::move(FTourEcriture);
    const std::unique_ptr<TTransactionBase> t = std::move(FTransactionEcriture);
    TThreadBalanceCpt* travailleur = std::exchange(FTravailleurEcriture, nullptr);
    FMouvementsEcriture.clear();
    FMouvementsDifferes.clear();
    t->Annuler();
    AnnulerEcritureEnLigne();
    if (travailleur)
        travailleur->FinEcriture({});
    OublierEcritureAnnulee();
}

void TGenererEcriture::AbandonnerEcritureOuverte()
{
    if (!FTransactionEcriture)
        return;
    KWELog::Signaler(QStringLiteral("TGenererEcriture : écriture %1 non validée, annulée").arg(FEcriture.ECR_CODE));
    AnnulerTransactionEcriture();
}

void TGenererEcriture::OublierEcritureAnnulee()
{
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    std::vector<TKWETable*> ouvertes;
    for (TKWETable* t : {dm->TableECRITURE(), dm->TableLIGNE_ECRITURE(), dm->TableCOMPTE(), dm->TableBALANCEBrute(),
                         dm->TableBALANCE(), dm->TableCOMPTE_DEREVISE(), dm->TablePARAMETRE(), dm->TableCYCLE_VAL_SURV()})
        if (t && t->Active())
            ouvertes.push_back(t);
    try {
        auto verrou = VerrouDonnees();
        KWEBdd::RafraichirTables(ouvertes);
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TGenererEcriture : tables non relues après l'annulation de l'écriture : ")
                         + QString::fromUtf8(e.what()));
    }
}

void TGenererEcriture::MarquerMouvementsDus(TThreadBalanceCpt& Travailleur, const QString& FichierDossier)
{
    try {
        Travailleur.MarquerEcriture(*DataModuleBDDCompta()->DatabaseD_COMPTA(), FichierDossier);
    } catch (const std::exception& e) {
        // The entry is kept: only a death of the process before the worker's commit would then
        // go unmarked.
        KWELog::Signaler(QStringLiteral("TGenererEcriture : les mouvements dus à la balance n'ont pas pu être inscrits : ")
                         + QString::fromUtf8(e.what()));
    }
}

TThreadBalanceCpt* TGenererEcriture::ThreadBalanceCptCree()
{
    if (!FThreadBalanceCpt) {
        FThreadBalanceCptPossede = std::make_unique<TThreadBalanceCpt>();
        FThreadBalanceCpt = FThreadBalanceCptPossede.get();
    }
    return FThreadBalanceCpt;
}

void TGenererEcriture::OublierSimulationSiReference(const QString& EcrRef)
{
    // A simulation entry's reference, as the search for them reads it (LIKE "SIMU_*"), its
    // fifth character whatever it is.
    if (EcrRef.startsWith(QLatin1String("SIMU"), Qt::CaseInsensitive))
        DataModuleBDDCompta()->OublierSimulation();
}

void TGenererEcriture::NonDisponible(const char* Operation)
{
    throw EGestion(QStringLiteral("%1 : opération non disponible dans le générateur d'écritures")
                       .arg(QString::fromLatin1(Operation)), true);
}

std::unique_lock<std::recursive_mutex> TGenererEcriture::VerrouDonnees()
{
    if (!FThreadBalanceCpt)
        return {};
    return std::unique_lock<std::recursive_mutex>(FThreadBalanceCpt->VerrouDonnees());
}

// ---- Properties ----

void TGenererEcriture::SetThreadBalanceCpt(TThreadBalanceCpt* Value)
{
    if (Value == FThreadBalanceCpt)
        return;
    // An entry left open on the former worker was not validated: it is rolled back, nothing of it
    // handed over.
    if (FTravailleurEcriture)
        AbandonnerEcritureOuverte();
    FThreadBalanceCpt = Value;
    if (FThreadBalanceCptPossede && FThreadBalanceCptPossede.get() != Value)
        FThreadBalanceCptPossede.reset();
}

// ---- The rules of this builder ----

bool TGenererEcriture::RefuserEcritureAChevalNNp1() { return TypeJournalEcriture() == QStringLiteral("B"); }

bool TGenererEcriture::IgnorerAvertissementNp1Ligne(bool) const { return true; }

bool TGenererEcriture::JournalOrigineAuChargement() const { return false; }

bool TGenererEcriture::AnalytiqueEnModeIN() const { return false; }

std::shared_ptr<IListeEcheances> TGenererEcriture::NouvelleListeEcheances() const
{
    return std::make_shared<TListeEcheances>();
}

std::shared_ptr<IListeAnalytique> TGenererEcriture::NouvelleListeAnalytique() const
{
    return std::make_shared<TListeAnalytique>();
}

// ---- Header ----

TErreurEcriture TGenererEcriture::InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon, const QString& JnlCode,
                                               bool EcrExt, const QString& EcrRef, const QString& EcrGed,
                                               TEcrStatut EcrStatut, int EcrTypFacture, int)
{
    // An entry left open (never validated, or refused by its controls) is not the new one's: it
    // is rolled back, never stored without its controls.
    AbandonnerEcritureOuverte();
    ListeLigneEcr.clear();
    FEcriture = TEcriture{};
    FComptesCreesEcriture.clear();
    FEcritureNonRejouable = false;
    FStatutCreation = EcrStatut;
    OublierDateBlocage();
    FTypeJournalLu = false;
    FEcrBrivolaExiste = false;
    FEcrBrivolaSupprime = false;
    FInitBrivola = false;
    FChargementPartiel = false;
    AvertNp1 = false;
    ListeCompteLigneAna.clear();
    TErreurEcriture r = ControlerDate(1, EcrMois, uint16_t(EcrAnnee), JnlCode);
    if (r == eeInfDateDebEx || r == eeInfDateEdDef)
        r = ControlerDate(uint16_t(KWEDateHeure::NbJoursMois(EcrMois, EcrAnnee)), EcrMois, uint16_t(EcrAnnee),
                          QString());
    if (r != eeOk)
        TraiterErreurEcriture(r);
    if (r != eeOk)
        return r;
    return OuvrirEcritureReprise([&] {
        OuvrirTransactionEcriture();
        return EnregistrerEnTete(EcrAnnee, EcrMois, EcrMon, JnlCode, EcrExt, EcrRef, EcrGed, false, EcrStatut, !ExportIN(),
                                 EcrTypFacture);
    });
}

TErreurEcriture TGenererEcriture::_InitEcriture(int EcrAnnee, uint8_t EcrMois, QChar EcrMon, const QString& JnlCode,
                                                int EcrTypFacture)
{
    return InitEcriture(EcrAnnee, EcrMois, EcrMon, JnlCode, false, QString(), QString(), TEcrStatut::tesDefaut,
                        EcrTypFacture, 0);
}

TErreurEcriture TGenererEcriture::ModifierEcriture(int EcrAnnee, uint8_t EcrMois, const QString& JnlCode, bool EcrExt,
                                                   const QString& EcrRef, const QString& EcrGed, int EcrTypeFacture)
{
    return EnregistrerEnTete(EcrAnnee, EcrMois, FEcriture.ECR_MON, JnlCode, EcrExt, EcrRef, EcrGed, true,
                             TEcrStatut::tesDefaut, false, EcrTypeFacture);
}

void TGenererEcriture::PositionnerEcriture()
{
    TKWETable& t = genecr_entete::Ouverte(DataModuleBDDCompta()->TableECRITURE());
    // Already on the entry: a search would only move to the same row, and the lines table, its
    // detail, would filter and index all its rows again (at each stored line).
    if (t.State() == dsBrowse && !t.IsEmpty()
        && t.FieldByName(QStringLiteral("ECR_CODE"))->AsInteger() == FEcriture.ECR_CODE)
        return;
    if (!t.Locate(QStringLiteral("ECR_CODE"), Variant(FEcriture.ECR_CODE), {}))
        throw EGestion(QString::asprintf("Ecriture %d non trouvée !", FEcriture.ECR_CODE));
}

TErreurEcriture TGenererEcriture::EnregistrerEnTete(int EcrAnnee, uint8_t EcrMois, QChar EcrMon,
                                                    const QString& JnlCode, bool EcrExt, const QString& EcrRef,
                                                    const QString& EcrGed, bool ControlerBlocage,
                                                    TEcrStatut EcrStatut, bool Creation, int EcrTypFacture)
{
    auto verrou = VerrouDonnees();
    // Lock of the journal, then the header's date.
    if (!ExportIN() && ControlerBlocage) {
        TErreurEcriture r = eeOk;
        const TDateTime dernier = EncodeDate(EcrAnnee, EcrMois, KWEDateHeure::NbJoursMois(EcrMois, EcrAnnee));
        if (DateBlocageJournal(JnlCode) >= dernier) {
            r = eeJournalBloque;
        } else {
            r = ControlerDate(1, EcrMois, uint16_t(EcrAnnee), JnlCode);
            if (r == eeInfDateDebEx || r == eeInfDateEdDef)
                r = ControlerDate(uint16_t(KWEDateHeure::NbJoursMois(EcrMois, EcrAnnee)), EcrMois,
                                  uint16_t(EcrAnnee), QString());
        }
        if (r != eeOk)
            TraiterErreurEcriture(r);
        if (r != eeOk)
            return r;
    }
    bool changee = false;
    const bool publie = !ExportIN() && DossierPublieWeb(false);
    if (!ExportIN()) {
        TKWETable& t = genecr_entete::Ouverte(DataModuleBDDCompta()->TableECRITURE());
        auto f = [&t](const char* n) { return t.FieldByName(QString::fromLatin1(n)); };
        auto remplir = [&](bool Origine) {
            EcrireChampsEntete(t, EcrAnnee, EcrMois, EcrMon, JnlCode, EcrExt, EcrRef, EcrGed, EcrTypFacture, Origine,
                               EcrStatut);
        };
        try {
            if (Creation) {
                // A new row (written again after the server ended the entry: under its code).
                KWEBdd::AjouterEnreg(t, -1);
                if (FCodeEcritureImpose > 0) {
                    f("ECR_CODE")->SetAsInteger(std::exchange(FCodeEcritureImpose, 0));
                    t.ChampAutoIncForce = true;
                }
                remplir(true);
                if (DataModuleBDDCommun()->ModeAccesClient())
                    f("ECR_BRIVOLA")->SetAsDateTime(Date());
                if (FSurAvantValiderECRITURE)
                    FSurAvantValiderECRITURE(this);
                t.Post();
                FEcriture.ECR_CODE = f("ECR_CODE")->AsInteger();
                OublierSimulationSiReference(f("ECR_REF")->AsString());
            } else {
                // The entry's row changed (its lines' movements replayed when the period moves).
                PositionnerEcriture();
                changee = PeriodeDeplacee(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, EcrAnnee, EcrMois);
                if (changee) {
                    MajBalanceLignes(-1);
                    PositionnerEcriture();
                }
                KWEBdd::EditerEnreg(t);
                JnlOrg = f("JNL_CODE")->AsString();
                remplir(false);
                if (FSurAvantValiderECRITURE)
                    FSurAvantValiderECRITURE(this);
                t.Post();
                OublierSimulationSiReference(f("ECR_REF")->AsString());
            }
        } catch (...) {
            if (t.State() != dsBrowse && t.State() != dsInactive)
                t.Cancel();
            throw;
        }
    }
    // The header's record.
    FEcriture = EnteteSaisie(ExportIN() ? KCodeExportIN : FEcriture.ECR_CODE, publie ? FEcriture.ECR_CODE_MYSQL : 0,
                             EcrAnnee, EcrMois, EcrMon, JnlCode, EcrExt, EcrRef, EcrGed, EcrStatut, 0, EcrTypFacture);
    // The online copy: the header's change, or the header inserted (a creation, or an entry
    // not deleted on the web).
    // The dossier holds the header: what the copy refuses is owed to it.
    if (publie) {
        EcrireEnLigne([&] {
            if (!Creation && FInitBrivola && FEcrBrivolaExiste) {
                ModifierEcritureEnLigne();
            } else if (Creation || !EcrBrivolaSupprime()) {
                if (!Creation && EcrBrivolaExiste())
                    ModifierEcritureEnLigne();
                else {
                    FEcriture.ECR_CODE_MYSQL = InsererEcritureEnLigne();
                    FInitBrivola = true;
                    FEcrBrivolaExiste = true;
                    FEcrBrivolaSupprime = false;
                }
            }
        });
    }
    // The lines' movements at the new period.
    if (changee)
        MajBalanceLignes(1);
    return eeOk;
}

// ---- Balance ----

void TGenererEcriture::MouvementImmediat(const TMouvementBalance& Mouvement)
{
    if (FMAJBalance)
        MajBalanceCompte(Mouvement);
    else
        DataModuleBDDCompta()->GererDerevision(Mouvement);
}

void TGenererEcriture::MouvementerLigneRejouee(const TMouvementBalance& Mouvement) { AppliquerMouvement(Mouvement); }

TDataSet& TGenererEcriture::TableLignesStockees()
{
    return genecr_entete::Ouverte(DataModuleBDDCompta()->TableLIGNE_ECRITURE());
}

bool TGenererEcriture::RazVisasMouvementsLignes() const { return FRazVisasRevCompte; }

bool TGenererEcriture::MouvementsDifferes() const
{
    if (!FTransactionEcriture || FTransactionAppelant || !FMAJBalance || FBalanceThreadSecondaire)
        return false;
    const TKWEDataBase* base = DataModuleBDDCompta()->DatabaseD_COMPTA();
    return base && base->Moteur() && base->Moteur()->NomMoteur() == QLatin1String("MySQL");
}

void TGenererEcriture::AppliquerMouvementsDifferes()
{
    if (FMouvementsDifferes.empty())
        return;
    const std::vector<TMouvementBalance> mouvements = std::exchange(FMouvementsDifferes, {});
    auto verrou = VerrouDonnees();
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    // Held to the commit on a server (its lock stays with the transaction).
    TGardeSemaphoreEcriture semaphore;
    for (TMouvementBalance m : mouvements) {
        m.SemaphoreBalanceTenu = true;
        try {
            dm->MAJBalance(m);
        } catch (const EBalanceEnLigneRefusee& e) {
            // The dossier holds the movement: the copy is owed the entry and the account's balance.
            NoterEcritureDueEnLigne(FEcriture.ECR_CODE, QString::fromUtf8(e.what()));
            try {
                NoterBalancesDuesEnLigne(*dm->DatabaseD_COMPTA(), {m.CptCode});
            } catch (const std::exception& n) {
                KWELog::Signaler(QStringLiteral("Copie en ligne : la balance due du compte %1 n'a pas pu être notée : %2")
                                     .arg(m.CptCode, QString::fromUtf8(n.what())));
            }
        }
    }
}

void TGenererEcriture::MajBalanceCompte(const TMouvementBalance& Mouvement)
{
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    const QString& compte = Mouvement.CptCode;
    // On a server, in the entry's own transaction: applied with the others before its commit.
    if (MouvementsDifferes()) {
        TMouvementBalance m = Mouvement;
        m.ActiverCompte = true;
        FMouvementsDifferes.push_back(std::move(m));
        return;
    }
    // At once without the worker, and in a transaction that holds no worker's gate (the caller's,
    // or an entry begun before the worker was asked for): the movement goes with its line.
    if (!FBalanceThreadSecondaire || FTransactionAppelant || (FTransactionEcriture && !FTravailleurEcriture)) {
        TMouvementBalance m = Mouvement;
        m.ActiverCompte = true;
        dm->MAJBalance(m);
        return;
    }
    ThreadBalanceCptCree();
    // The account becomes active on this thread, while the worker leaves the tables alone.
    {
        std::lock_guard<std::recursive_mutex> d(FThreadBalanceCpt->VerrouDonnees());
        dm->MarquerCompteUtilise(compte);
    }
    // What the worker needs of the module, read here: it applies the movement through a
    // connection of its own and touches none of the module's tables.
    TThreadBalanceCpt::TMouvement m{Mouvement, {}, {}, {}};
    m.ActiverCompte = false;
    {
        std::lock_guard<std::recursive_mutex> d(FThreadBalanceCpt->VerrouDonnees());
        m.Contexte = dm->ContexteMouvementBalance();
        m.Contexte.Cycles[compte] = dm->TrouverCycle(compte);
        m.FichierDossier = genecr_entete::FichierDossierEcrit();
        m.DossierServeur = TThreadBalanceCpt::CopieEnLigne(*dm->DatabaseD_COMPTA());
        if (!m.DossierServeur)
            m.LiaisonDossier = TThreadBalanceCpt::Liaison(*dm->DatabaseD_COMPTA());
        if (m.Contexte.Publie && !Mouvement.IgnorerSynchroMySQL)
            m.EnLigne = TThreadBalanceCpt::Liaison(*dm->MySQLDataBaseDB_D_COMPTA());
        if ((Mouvement.Debit != Currency() || Mouvement.Credit != Currency())
            && (compte.startsWith(QLatin1Char('6')) || compte.startsWith(QLatin1Char('7'))
                || compte.startsWith(QLatin1Char('8')))) {
            CacheResultatExercice().ResultatAJour = false;
            dm->ResultatAJour = false;
        }
        dm->RafraichirTableauAccueil = true;
    }
    // In the entry's transaction: handed over once it is committed.
    if (FTransactionEcriture)
        FMouvementsEcriture.push_back(std::move(m));
    else
        FThreadBalanceCpt->Resume(std::move(m));
}

// ---- Queries ----

Currency TGenererEcriture::ObtenirSoldePivot()
{
    TKWETable& t = genecr_entete::Ouverte(DataModuleBDDCompta()->TableLIGNE_ECRITURE());
    if (t.RecordCount() == 0)
        return Currency();
    return t.FieldByName(QStringLiteral("LE_DEB_PIV"))->AsCurrency() - t.FieldByName(QStringLiteral("LE_CRE_PIV"))->AsCurrency();
}

bool TGenererEcriture::ControlerCompteSupervise(int EcrCode, bool AfficherMessage)
{
    return ::ControlerCompteSupervise(EcrCode, AfficherMessage);
}

// ---- Review visas ----

void TGenererEcriture::MajVisasRevCompte()
{
    FEcritureNonRejouable = true;
    auto verrou = VerrouDonnees();
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    TKWETable& b = genecr_entete::Ouverte(dm->TableBALANCEBrute());
    auto f = [&b](const char* n) { return b.FieldByName(QString::fromLatin1(n)); };
    const TDateTime debutN = DateDebutExerciceEnCours(), finN = DateFinExerciceEnCours(), revision = DateRevision();
    // The limit of the visas of N: the review date while a review of N is in progress.
    const bool revisionEnCours = !(revision < debutN || revision == finN) && revision <= finN;
    const TDateTime limite = revisionEnCours ? revision : finN;
    const int nbJours = KWEDateHeure::NbJoursMois(FEcriture.ECR_MOIS, FEcriture.ECR_ANNEE);
    for (const auto& l : ListeLigneEcr) {
        // An account with no visa to clear is left alone.
        if (!b.Locate(QStringLiteral("CPT_CODE"), Variant(l->CPT_CODE), {}))
            throw EGestion(QStringLiteral("Compte \"%1\" non trouvé !").arg(l->CPT_CODE));
        if (f("BAL_REV")->AsString() == QStringLiteral("N") && f("COL_CODE_SUP")->AsString().trimmed().isEmpty()
            && f("BAL_REV_NP1")->AsString() == QStringLiteral("N")
            && f("COL_CODE_SUP_NP1")->AsString().trimmed().isEmpty())
            continue;
        const QString cycle = f("CYC_CODE")->AsString();
        const QChar classe = l->CPT_CODE.isEmpty() ? QChar() : l->CPT_CODE.at(0);
        const bool bilan = classe >= QLatin1Char('1') && classe <= QLatin1Char('5');
        const TDateTime date =
            EncodeDate(FEcriture.ECR_ANNEE, FEcriture.ECR_MOIS, std::clamp(int(l->LE_JOUR), 1, nbJours));
        KWEBdd::EditerEnreg(b);
        try {
            // The visas of N, for a date up to the limit.
            if (date <= limite) {
                f("BAL_REV")->SetAsString(QStringLiteral("N"));
                f("COL_CODE_REV")->SetAsString(QString());
                f("COL_CODE_SUP")->SetAsString(QString());
                dm->DevaliderDesurvaliderCycle(cycle, false);
            }
            // The visas of N+1, for a date up to the review date (a date of N only on the balance
            // sheet's classes).
            if (revision > finN && date <= revision && !(date <= finN && !bilan)) {
                f("BAL_REV_NP1")->SetAsString(QStringLiteral("N"));
                f("COL_CODE_REV_NP1")->SetAsString(QString());
                f("COL_CODE_SUP_NP1")->SetAsString(QString());
                dm->DevaliderDesurvaliderCycle(cycle, true);
            }
            b.Post();
        } catch (...) {
            if (b.State() != dsBrowse && b.State() != dsInactive)
                b.Cancel();
            throw;
        }
        // An expense or revenue of N moves the result of N+1's opening (accounts 12).
        if (revision > finN && date <= finN && (classe == QLatin1Char('6') || classe == QLatin1Char('7'))) {
            KWEBdd::ExecuterSQL(QStringLiteral("DB_D_COMPTA"),
                                QStringLiteral("UPDATE BALANCE SET BAL_REV_NP1 = \"N\", COL_CODE_REV_NP1 = \"\", "
                                               "COL_CODE_SUP_NP1 = \"\" WHERE CPT_CODE LIKE \"12*\""));
            auto q = KWEBdd::CreerRequete(QStringLiteral("DB_D_COMPTA"),
                                          QStringLiteral("SELECT DISTINCT CYC_CODE FROM BALANCE WHERE CPT_CODE LIKE \"12*\""));
            for (; !q->Eof(); q->Next())
                dm->DevaliderDesurvaliderCycle(q->Fields()[0]->AsString(), true);
            b.Refresh();
        }
    }
}
