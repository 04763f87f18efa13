#include "accounting/ecritures/U_ThreadBalanceCpt.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWETable.h"

#include "common/U_Semaphore.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "data/integrite/U_Relations.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWERequeteRepetee.h"
#include "data/noyau/U_TransactionBase.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"

#include "core/U_EGestion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace thread_balance {

// The online step failed once the dossier's transaction was committed.
struct EEchecCopieEnLigne : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A lot whose COMMIT reply was lost, the server out of reach since: whether it is stored is not
// known. Its movements are given up and the dossier marked for a rebuild.
struct EIssueLotInconnue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The balance semaphore is held by another workstation (a rebuild, or a holder of a dossier
// file): no movement of the lot can be applied now; the lot is tried again later.
struct ESemaphoreIndisponible : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a lot does with this process's row of owed movements.
enum class TMarqueLot {
    Aucune,     // the lot's movements are owed under no row
    Verifier,   // owed under the row: applied only while it is there
    Lever,      // the same, and this lot applies the last movement owed: the row deleted with it
};

// The row of owed movements of a new worker: "MVTDUS<n>@poste:pid" (TSemaphore::NomPorteur's
// form), n telling the workers of this process apart.
QString NouvelleLigneDue()
{
    static std::atomic<unsigned> compteur{0};
    const unsigned n = compteur.fetch_add(1) % 10000000u + 1;
    return TSemaphore::NomPorteur(TSemaphore::PrefixeMouvementsDus + QString::number(n));
}

// A logical base of the worker's own, bound from the builder's values.
std::unique_ptr<TKWEDataBase> BaseServeur(const TThreadBalanceCpt::TCopieEnLigne& C, const QString& Prefixe)
{
    return TThreadBalanceCpt::Lier(C, Prefixe);
}

// Travail in one transaction of Base: on a server a transaction of its connection, whose
// statements run at once (a semaphore taken in it holds until its end); on a file the engine's
// block.
void EnTransaction(TKWEDataBase& Base, const std::function<void()>& Travail)
{
    if (!dynamic_cast<TKWEMoteurMySQL*>(Base.Moteur())) {
        ExecuterDansBlocTransactionnel(Base, Travail);
        return;
    }
    TTransactionBase transaction(Base);
    Travail();
    transaction.Valider();
}

// Runs Requete on Base with the row's name (and its time) bound.
void ExecuterLigneDue(TKWEDataBase& Base, const QString& Ligne, const QString& Requete, qint64 Temps = -1)
{
    auto q = KWEBdd::CreerRequete(&Base, Requete, false);
    q->ParamByName(QStringLiteral("SE_CODE")).SetAsString(Ligne);
    if (Temps >= 0)
        q->ParamByName(QStringLiteral("SE_VAL")).SetAsString(QString::number(Temps));
    q->ExecSQL();
}

// Whether the row is there, as Base's transaction sees it (the file engines: a transaction that
// has written holds the base's write lock, so no other commit comes between).
bool LigneDuePresente(TKWEDataBase& Base, const QString& Ligne)
{
    auto q = KWEBdd::CreerRequete(&Base, QStringLiteral("SELECT SE_CODE FROM SEMAPHORE WHERE SE_CODE = :SE_CODE"), false);
    q->ParamByName(QStringLiteral("SE_CODE")).SetAsString(Ligne);
    q->Open();
    return !q->Eof();
}

// The time the row holds (0 when it has none).
qint64 TempsLigneDue(TKWEDataBase& Base, const QString& Ligne)
{
    auto q = KWEBdd::CreerRequete(&Base, QStringLiteral("SELECT SE_VAL FROM SEMAPHORE WHERE SE_CODE = :SE_CODE"), false);
    q->ParamByName(QStringLiteral("SE_CODE")).SetAsString(Ligne);
    q->Open();
    return q->Eof() ? 0 : q->Fields()[0]->AsString().trimmed().toLongLong();
}

// The balance semaphore a lot took in its transaction, released there.
struct TGardeSemaphoreLot {
    QString Collaborateur, Base;
    ~TGardeSemaphoreLot()
    {
        try {
            Semaphore()->DesactiverSemaphore(QStringLiteral("MAJBALANCE"), Collaborateur, Base);
        } catch (...) {
        }
    }
};

// The context of a lot (its first movement's, with every movement's accounts' cycles) and its
// movements as the balance routine takes them.
TContexteMouvementBalance ContexteLot(const std::vector<TThreadBalanceCpt::TMouvement>& Lot, std::vector<TMouvementBalance>& Mouvements)
{
    TContexteMouvementBalance contexte = Lot.front().Contexte;
    for (const TThreadBalanceCpt::TMouvement& m : Lot) {
        contexte.Cycles.insert(m.Contexte.Cycles.begin(), m.Contexte.Cycles.end());
        Mouvements.push_back(m);
    }
    return contexte;
}

// The worker's own connection to the dossier base, made and closed on the worker's thread, and
// the statements it prepared.
class TConnexionTravailleur {
public:
    // LigneDue: the worker's row of owed movements.
    explicit TConnexionTravailleur(QString LigneDue) : FLigneDue(std::move(LigneDue)) {}

    // The movements of a lot (see MemeLot) under one take of the balance semaphore and in one
    // transaction of the dossier, then the copy's totals in one transaction of the copy.
    // VerrouDonnees: the worker's lock on the module, held for a copy written on the module's own
    // connection. False when the row the movements were owed under was gone (a rebuild took it):
    // the movements are then not applied.
    // ApresDossier: told, once the dossier's transaction is committed, whether the movements were
    // applied. SurDossierValide: called then, before a copy through the worker's own connection
    // (the builder's next entry need not wait for it).
    bool Appliquer(const std::vector<TThreadBalanceCpt::TMouvement>& Lot, std::recursive_mutex& /*VerrouDonnees*/,
                   TMarqueLot Marque = TMarqueLot::Aucune, const std::function<void(bool)>& ApresDossier = {},
                   const std::function<void()>& SurDossierValide = {})
    {
        const TThreadBalanceCpt::TMouvement& M = Lot.front();
        Lier(M);
        const QString nom = FBase->DatabaseName();
        const QString& collaborateur = M.Contexte.Collaborateur;
        std::vector<TMouvementBalance> mouvements;
        const TContexteMouvementBalance contexte = ContexteLot(Lot, mouvements);
        // The accounts the copy must show are only noted in the dossier's transaction.
        std::set<QString> comptesEnLigne;
        bool applique = true;
        // The lot's statements, the semaphore held.
        qint64 jeton = 0;
        auto travail = [&] {
            comptesEnLigne.clear();
            applique = true;
            if (Marque != TMarqueLot::Aucune && !LigneDuePresente(*FBase, FLigneDue)) {
                applique = false;
            } else {
                TDataModuleBDDCompta::AjouterMouvementsBalance(*FBase, contexte, mouvements, FRequetes, &comptesEnLigne);
                if (Marque == TMarqueLot::Lever) {
                    ExecuterLigneDue(*FBase, FLigneDue, QStringLiteral("DELETE * FROM SEMAPHORE WHERE SE_CODE = :SE_CODE"));
                } else if (Marque == TMarqueLot::Verifier) {
                    // The row stays: the lot leaves its own mark on it, a time neither this worker
                    // nor an entry wrote on it before, by which a lost COMMIT reply is settled.
                    jeton = std::max({QDateTime::currentSecsSinceEpoch(), FDernierJeton + 1, TempsLigneDue(*FBase, FLigneDue) + 1});
                    ExecuterLigneDue(*FBase, FLigneDue, QStringLiteral("UPDATE SEMAPHORE SET SE_VAL = :SE_VAL WHERE SE_CODE = :SE_CODE"),
                                     jeton);
                }
            }
            TThreadBalanceCpt::Etape(QStringLiteral("Lot"));
        };
        // The semaphore taken inside the lot's transaction and released in it: its row never
        // reaches the base, a take by another workstation waits for the commit, and a holder's
        // committed row is seen. On a server the take waits its turn among the others'; held by
        // a committed row (a rebuild), or by a live holder of a dossier file, the transaction goes
        // and the lot is tried again later, whole.
        try {
            EnTransaction(*FBase, [&] {
                const TPriseSemaphore prise = Semaphore()->PrendreSemaphore(QStringLiteral("MAJBALANCE"), collaborateur, 0, 1, nom);
                // Refused for another cause than a holder (a base that cannot be written): no later
                // try would do better.
                if (!prise.Pris && !prise.Erreur.isEmpty())
                    throw std::runtime_error(("le sémaphore de la balance ne peut pas être pris : " + prise.Erreur).toStdString());
                if (!prise.Pris)
                    throw ESemaphoreIndisponible("le sémaphore de la balance est tenu par un autre poste");
                TGardeSemaphoreLot garde{collaborateur, nom};
                travail();
            });
        } catch (const EValidationIncertaine&) {
            // A lot that found its row gone wrote nothing: whatever the outcome, nothing to apply.
            if (applique) {
                // A lot under no row leaves nothing to look for.
                if (Marque == TMarqueLot::Aucune)
                    throw EIssueLotInconnue("la liaison avec le serveur a été perdue pendant la validation du lot");
                // Gone with the lot (the last movement owed), or bearing the lot's mark. No entry
                // marks the row meanwhile: none begins while the lot is under way.
                const std::optional<bool> enregistre =
                    Marque == TMarqueLot::Lever
                        ? TTransactionBase::EstEnregistree(
                              *FBase, QStringLiteral("SELECT COUNT(*) = 0 FROM SEMAPHORE WHERE SE_CODE = %1"), {FLigneDue})
                        : TTransactionBase::EstEnregistree(
                              *FBase, QStringLiteral("SELECT COUNT(*) FROM SEMAPHORE WHERE SE_CODE = %1 AND SE_VAL = %2"),
                              {FLigneDue, QString::number(jeton)});
                if (!enregistre)
                    throw EIssueLotInconnue("la liaison avec le serveur a été perdue pendant la validation du lot, et le "
                                            "serveur est resté injoignable");
                // Not committed: kept and tried again whole.
                if (!*enregistre)
                    throw ETransactionInterrompue(ETransactionInterrompue::TCause::LiaisonPerdue);
                KWELog::Signaler(QStringLiteral("TThreadBalanceCpt : lot de %1 mouvements enregistré, la réponse du serveur à "
                                                "sa validation ayant été perdue")
                                     .arg(Lot.size()));
            }
        }
        if (jeton)
            FDernierJeton = jeton;
        if (ApresDossier)
            ApresDossier(applique);
        if (comptesEnLigne.empty())
            return applique;
        if (M.EnLigne && SurDossierValide)
            SurDossierValide();
        try {
            CopierEnLigne(M.EnLigne, contexte, comptesEnLigne);
        } catch (const std::exception& e) {
            throw EEchecCopieEnLigne(e.what());
        }
        return applique;
    }
    // The accounts' totals of a lot an entry's transaction applied, copied to the online copy once
    // that entry is committed.
    void Copier(const TThreadBalanceCpt::TMouvement& M, const TContexteMouvementBalance& Contexte, const std::set<QString>& Comptes)
    {
        Lier(M);
        CopierEnLigne(M.EnLigne, Contexte, Comptes);
    }
    // PAR_RECALCULER_BALANCE "O" through the worker's connection: false when it has none or the
    // mark could not be written (logged).
    bool MarquerBalanceARecalculer()
    {
        if (!FBase)
            return false;
        try {
            KWEBdd::ExecuterSQL(FBase.get(), QStringLiteral("UPDATE PARAMETRE SET PAR_RECALCULER_BALANCE = \"O\""));
            return true;
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("La balance n'a pas pu être marquée à recalculer : %1").arg(QString::fromUtf8(e.what())));
            return false;
        }
    }

private:
    // The worker's own connection to the movement's dossier base, bound on first need.
    void Lier(const TThreadBalanceCpt::TMouvement& M)
    {
        if (FBase && FFichier == M.FichierDossier)
            return;
        FRequetes.clear();
        FBase.reset();
        if (M.DossierServeur) {
            // A connection of its own to the dossier's schema.
            FBase = BaseServeur(*M.DossierServeur, QStringLiteral("DB_D_THREADBALANCE"));
        } else if (M.LiaisonDossier) {
            // A connection of its own to the dossier's file (or service), from the values
            // the builder read.
            FBase = BaseServeur(*M.LiaisonDossier, QStringLiteral("DB_D_THREADBALANCE"));
        } else {
            auto base = std::make_unique<TKWEDataBase>();
            const QString nom = QStringLiteral("DB_D_THREADBALANCE%1").arg(QRandomGenerator::global()->bounded(1u, 1000000000u));
            base->SetName(nom);
            base->SetDatabaseName(nom);
            // Its transactions are its own, whatever the caller's thread has open on the file.
            base->SetConnexionPrivee(true);
            InitBDD(base.get(), M.FichierDossier, false);
            FBase = std::move(base);
        }
        FFichier = M.FichierDossier;
    }
    // The accounts' totals as the dossier now holds them, in one transaction of the copy, once
    // the dossier's is committed, through the worker's own connection to the copy (the module's
    // is the main thread's, whatever the copy's engine).
    void CopierEnLigne(const std::optional<TThreadBalanceCpt::TCopieEnLigne>& EnLigne, const TContexteMouvementBalance& Contexte,
                       const std::set<QString>& Comptes)
    {
        if (!EnLigne)
            throw std::runtime_error("la copie en ligne du dossier n'a pas pu être liée pour le travailleur de la balance");
        TKWEDataBase& copie = BaseEnLigne(*EnLigne);
        TTransactionBase t(copie);
        TDataModuleBDDCompta::CopierBalancesEnLigne(*FBase, copie, Comptes, Contexte.Cycles);
        t.Valider();
    }
    TKWEDataBase& BaseEnLigne(const TThreadBalanceCpt::TCopieEnLigne& C)
    {
        const QString cle = C.Cle();
        if (!FEnLigne || FCleEnLigne != cle) {
            FEnLigne.reset();
            FEnLigne = BaseServeur(C, QStringLiteral("DB_D_THREADBALANCE_SELVO"));
            FCleEnLigne = cle;
        }
        return *FEnLigne;
    }

    const QString FLigneDue;
    qint64 FDernierJeton = 0;
    std::unique_ptr<TKWEDataBase> FBase;
    QString FFichier;
    TRequetesBalance FRequetes;
    // The worker's own connection to the online copy, and the settings it was made with.
    std::unique_ptr<TKWEDataBase> FEnLigne;
    QString FCleEnLigne;
};

}  // namespace thread_balance

TThreadBalanceCpt::TThreadBalanceCpt(TAppliquer Appliquer)
    : FAppliquer(std::move(Appliquer)), FLigneDue(thread_balance::NouvelleLigneDue())
{
    FThread = std::thread([this] { Execute(); });
}

TThreadBalanceCpt::~TThreadBalanceCpt()
{
    {
        std::lock_guard<std::mutex> l(FMutex);
        FTermine = true;
    }
    FReveil.notify_all();
    FPorte.notify_all();
    if (FThread.joinable())
        FThread.join();
}

namespace thread_balance {

// The row's time is renewed by an entry once it is this old (well within the time after which
// another workstation takes its process for dead, TSemaphore::DelaiPorteurPerimeSecondes).
constexpr qint64 KRenouvellementSecondes = TSemaphore::DelaiPorteurPerimeSecondes / 4;

// The copy of a lot an entry applied could not be written.
void SignalerEchecCopie(const TThreadBalanceCpt::TMouvement& M, const QString& Raison)
{
    KWELog::Signaler(QStringLiteral("TThreadBalanceCpt : soldes du compte %1 non copiés en ligne%2")
                         .arg(M.CptCode, Raison.isEmpty() ? QString() : QStringLiteral(" : ") + Raison));
}

// Movements dropped because a rebuild counted their lines.
void SignalerAbandon(size_t Nombre)
{
    KWELog::Signaler(QStringLiteral("TThreadBalanceCpt : %1 mouvements non appliqués, la balance a été reconstruite entre-temps")
                         .arg(Nombre));
}

// How long a lot that cannot be applied yet waits before its next try: at once after a
// transaction the server ended (a little more each time), a while when the semaphore is held.
std::chrono::milliseconds DelaiReprise(int Reprise, bool SemaphoreTenu)
{
    const int base = SemaphoreTenu ? 100 : 10;
    const int plafond = SemaphoreTenu ? 500 : 200;
    return std::chrono::milliseconds(std::min(plafond, base * Reprise) + int(QRandomGenerator::global()->bounded(base)));
}
// Movements that go in one lot (below).
bool MemeLot(const TThreadBalanceCpt::TMouvement& A, const TThreadBalanceCpt::TMouvement& B);
// At most this many queued movements in one lot.
constexpr size_t KMouvementsParLot = 256;
// How long the first movement of a lot waits for the next entries' movements.
constexpr std::chrono::milliseconds KDelaiLot{20};

}  // namespace thread_balance

void TThreadBalanceCpt::DebutEcriture()
{
    const std::thread::id moi = std::this_thread::get_id();
    std::unique_lock<std::mutex> l(FMutex);
    // A second entry of this thread (another builder lent the worker) cannot wait: no lot runs
    // while the first is open.
    if (std::find(FEcritures.begin(), FEcritures.end(), moi) == FEcritures.end())
        FPorte.wait(l, [this] {
            return FTermine || (!FLotDossier && !FLotDemande && FFile.size() < thread_balance::KMouvementsParLot);
        });
    FEcritures.push_back(moi);
}

void TThreadBalanceCpt::FinEcriture(std::vector<TMouvement> Mouvements)
{
    size_t abandonnes = 0;
    {
        std::lock_guard<std::mutex> l(FMutex);
        const std::thread::id moi = std::this_thread::get_id();
        const auto e = std::find(FEcritures.begin(), FEcritures.end(), moi);
        if (e != FEcritures.end())
            FEcritures.erase(e);
        // The row the committed entry wrote (a rolled back one wrote none) covers its movements.
        if (const auto ligne = FLignesEcritures.find(moi); ligne != FLignesEcritures.end()) {
            TLigneEcriture ecriture = std::move(ligne->second);
            FLignesEcritures.erase(ligne);
            if (!Mouvements.empty()) {
                // The row the worker counted on was gone: a rebuild counted the movements owed.
                if (ecriture.Perdue)
                    abandonnes = RetirerMouvementsDus(ecriture.Fichier);
                FLignesDues.insert(ecriture.Fichier);
                for (TMouvement& m : Mouvements)
                    m.Du = m.FichierDossier == ecriture.Fichier;
                // The lot the entry applied is committed with it: only its copy is left.
                if (!ecriture.Repris.empty() && ecriture.Repris.front().EnLigne && !ecriture.ComptesEnLigne.empty()) {
                    std::vector<TMouvementBalance> mouvements;
                    TContexteMouvementBalance contexte = thread_balance::ContexteLot(ecriture.Repris, mouvements);
                    FCopies.push_back({std::move(ecriture.Repris.front()), std::move(contexte), std::move(ecriture.ComptesEnLigne)});
                }
            } else {
                // Rolled back: the lot it applied is owed again, first in the queue.
                FFile.insert(FFile.begin(), std::make_move_iterator(ecriture.Repris.begin()),
                             std::make_move_iterator(ecriture.Repris.end()));
            }
        }
        for (TMouvement& m : Mouvements)
            FFile.push_back(std::move(m));
    }
    if (abandonnes)
        thread_balance::SignalerAbandon(abandonnes);
    FReveil.notify_one();
}

size_t TThreadBalanceCpt::RetirerMouvementsDus(const QString& Fichier)
{
    return std::erase_if(FFile, [&](const TMouvement& m) { return m.Du && m.FichierDossier == Fichier; });
}

void TThreadBalanceCpt::MarquerEcriture(TKWEDataBase& Base, const QString& FichierDossier)
{
    if (FAppliquer)
        return;
    if (FLigneDue.isEmpty())
        throw EGestion(QStringLiteral("Le nom de la ligne des mouvements dus est trop long !"));
    bool attendue = false;
    qint64 renouvelee = 0;
    {
        std::lock_guard<std::mutex> l(FMutex);
        attendue = FLignesDues.count(FichierDossier) > 0;
        if (const auto r = FRenouvellements.find(FichierDossier); r != FRenouvellements.end())
            renouvelee = r->second;
    }
    // The entry's transaction has written its lines: it holds the base, the row is read as it is.
    const bool presente = thread_balance::LigneDuePresente(Base, FLigneDue);
    const qint64 maintenant = QDateTime::currentSecsSinceEpoch();
    if (!presente) {
        thread_balance::ExecuterLigneDue(Base, FLigneDue,
                                         QStringLiteral("INSERT INTO SEMAPHORE(SE_CODE, SE_VAL) VALUES(:SE_CODE, :SE_VAL)"), maintenant);
    } else {
        if (!attendue) {
            // A row of this name this worker did not write: an ended process's that had this
            // process id owed movements the balance lacks. The dossier is marked for a rebuild.
            KWELog::Signaler(QStringLiteral("TThreadBalanceCpt : la ligne \"%1\" d'un processus disparu est reprise ; "
                                            "la balance sera reconstruite à la prochaine ouverture du dossier")
                                 .arg(FLigneDue));
            TDataModuleBDDCompta::MarquerBalanceARecalculer(Base);
        }
        if (maintenant - renouvelee >= thread_balance::KRenouvellementSecondes)
            thread_balance::ExecuterLigneDue(Base, FLigneDue, QStringLiteral("UPDATE SEMAPHORE SET SE_VAL = :SE_VAL WHERE SE_CODE = :SE_CODE"),
                                             maintenant);
    }
    // Taken into account once the entry is committed (FinEcriture).
    std::lock_guard<std::mutex> l(FMutex);
    if (!presente || maintenant - renouvelee >= thread_balance::KRenouvellementSecondes)
        FRenouvellements[FichierDossier] = maintenant;
    TLigneEcriture& ecriture = FLignesEcritures[std::this_thread::get_id()];
    ecriture = TLigneEcriture{};
    ecriture.Fichier = FichierDossier;
    ecriture.Perdue = attendue && !presente;
}

void TThreadBalanceCpt::ReprendreLot(TKWEDataBase& Base, const QString& FichierDossier)
{
    if (FAppliquer)
        return;
    // Only on a file: the entry's transaction holds the file's write lock, the worker's lot could
    // not run beside it anyway. On a server the worker's lot keeps the entry off the balance rows.
    if (!dynamic_cast<TKWEMoteurJet*>(Base.Moteur()) && !dynamic_cast<TKWEMoteurSQLite*>(Base.Moteur()))
        return;
    const std::thread::id moi = std::this_thread::get_id();
    auto surFichier = [&](const TMouvement& m) {
        return m.Du && m.FichierDossier == FichierDossier && !m.DossierServeur
               && (!m.LiaisonDossier || m.LiaisonDossier->Moteur == tmkJet || m.LiaisonDossier->Moteur == tmkSQLite);
    };
    std::vector<TMouvement> lot;
    {
        std::lock_guard<std::mutex> l(FMutex);
        // The entry found the row the worker counted on (MarquerEcriture): no rebuild took the
        // movements owed under it. No lot of the worker runs while the entry is open.
        const auto ecriture = FLignesEcritures.find(moi);
        if (FSansReprise || FFile.empty() || ecriture == FLignesEcritures.end() || ecriture->second.Perdue
            || ecriture->second.Fichier != FichierDossier || !ecriture->second.Repris.empty() || !surFichier(FFile.front()))
            return;
        do {
            lot.push_back(std::move(FFile.front()));
            FFile.pop_front();
        } while (!FFile.empty() && lot.size() < thread_balance::KMouvementsParLot && surFichier(FFile.front())
                 && thread_balance::MemeLot(lot.front(), FFile.front()));
    }
    // Taken back when they are not applied here.
    auto rendre = [&](bool SansReprise) {
        std::lock_guard<std::mutex> l(FMutex);
        FFile.insert(FFile.begin(), std::make_move_iterator(lot.begin()), std::make_move_iterator(lot.end()));
        FSansReprise = FSansReprise || SansReprise;
    };
    std::vector<TMouvementBalance> mouvements;
    const TContexteMouvementBalance contexte = thread_balance::ContexteLot(lot, mouvements);
    const QString nom = Base.DatabaseName();
    std::set<QString> comptesEnLigne;
    try {
        // The balance semaphore, taken and released in the entry's transaction as the worker's
        // lot takes it; held by a rebuild or a holder of the file, the worker applies the lot later.
        const TPriseSemaphore prise = Semaphore()->PrendreSemaphore(QStringLiteral("MAJBALANCE"), contexte.Collaborateur, 0, 1, nom);
        if (!prise.Pris) {
            rendre(false);
            return;
        }
        const thread_balance::TGardeSemaphoreLot garde{contexte.Collaborateur, nom};
        TRequetesBalance requetes;
        TDataModuleBDDCompta::AjouterMouvementsBalance(Base, contexte, mouvements, requetes, &comptesEnLigne);
    } catch (...) {
        // Part of the lot may be in the entry's transaction: the entry goes back whole, the lot
        // is the worker's again.
        rendre(true);
        throw;
    }
    std::lock_guard<std::mutex> l(FMutex);
    TLigneEcriture& ecriture = FLignesEcritures[moi];
    ecriture.Repris = std::move(lot);
    ecriture.ComptesEnLigne = std::move(comptesEnLigne);
    ++FReprises;
}

void TThreadBalanceCpt::Resume(TMouvement Mouvement)
{
    {
        std::lock_guard<std::mutex> l(FMutex);
        FFile.push_back(std::move(Mouvement));
    }
    FReveil.notify_one();
}

bool TThreadBalanceCpt::ThreadSuspendu() const
{
    std::lock_guard<std::mutex> l(FMutex);
    return FFile.empty() && FCopies.empty() && !FEnCours;
}

void TThreadBalanceCpt::AttendreFin()
{
    std::unique_lock<std::mutex> l(FMutex);
    if (std::find(FEcritures.begin(), FEcritures.end(), std::this_thread::get_id()) != FEcritures.end() && !FFile.empty())
        throw EGestion(QStringLiteral("Le travailleur de la balance ne peut pas être attendu pendant une écriture ouverte !"));
    // The lot waiting for more movements goes at once.
    ++FAttentes;
    FReveil.notify_all();
    FVide.wait(l, [this] { return FFile.empty() && FCopies.empty() && !FEnCours; });
    --FAttentes;
}

namespace thread_balance {

// Movements that go in one lot: the same dossier, context and copy (the accounts' cycles apart).
bool MemeLot(const TThreadBalanceCpt::TMouvement& A, const TThreadBalanceCpt::TMouvement& B)
{
    const TContexteMouvementBalance &a = A.Contexte, &b = B.Contexte;
    auto copie = [](const std::optional<TThreadBalanceCpt::TCopieEnLigne>& C) { return C ? C->Cle() : QString(); };
    return A.FichierDossier == B.FichierDossier && A.Du == B.Du && a.Collaborateur == b.Collaborateur && a.DebutN == b.DebutN
           && a.FinN == b.FinN && a.DateRevision == b.DateRevision && a.CycleCompte12 == b.CycleCompte12
           && a.Publie == b.Publie && copie(A.EnLigne) == copie(B.EnLigne);
}

}  // namespace thread_balance

void TThreadBalanceCpt::Execute()
{
    // A server out of reach is not waited for here: the lot is kept and tried again later.
    const TMySQLConnexion::TSansAttenteServeur sansAttente;
    thread_balance::TConnexionTravailleur connexion(FLigneDue);
    // Since when the first lot of the queue has been waiting to be applied, and its tries.
    std::optional<std::chrono::steady_clock::time_point> debutReport;
    int reprises = 0;
    // The dossiers whose owed movements were given up without the mark for a rebuild written
    // (the server out of reach): their row of owed movements is never taken away by this worker
    // again, so that once the process has ended the next opening rebuilds the balance.
    std::set<QString> rangeesGardees;
    for (;;) {
        // The movements queued by now go in one lot when they can (the default application only),
        // once no entry is open (the worker that ends does not wait for an entry left open).
        std::vector<TMouvement> lot;
        thread_balance::TMarqueLot marque = thread_balance::TMarqueLot::Aucune;
        {
            std::unique_lock<std::mutex> l(FMutex);
            FReveil.wait(l, [this] { return FTermine || !FFile.empty() || !FCopies.empty(); });
            // The copies of the lots the entries applied go first: they wait for no entry.
            if (!FCopies.empty()) {
                // The next entries' copies are given a moment to join this one: one copy of the
                // accounts of several entries, as a lot of the worker's own would make.
                if (!FAppliquer)
                    FReveil.wait_for(l, thread_balance::KDelaiLot, [this] { return FTermine || FAttentes > 0; });
                TCopie copie = std::move(FCopies.front());
                FCopies.pop_front();
                while (!FCopies.empty() && thread_balance::MemeLot(copie.Premier, FCopies.front().Premier)) {
                    TCopie& suivante = FCopies.front();
                    copie.Comptes.insert(suivante.Comptes.begin(), suivante.Comptes.end());
                    copie.Contexte.Cycles.insert(suivante.Contexte.Cycles.begin(), suivante.Contexte.Cycles.end());
                    FCopies.pop_front();
                }
                FEnCours = true;
                l.unlock();
                // A copy that fails is logged and the dossier marked, as after a lot's.
                std::optional<QString> echec;
                try {
                    connexion.Copier(copie.Premier, copie.Contexte, copie.Comptes);
                } catch (const std::exception& e) {
                    echec = QString::fromUtf8(e.what());
                } catch (...) {
                    echec = QString();
                }
                if (echec) {
                    thread_balance::SignalerEchecCopie(copie.Premier, *echec);
                    if (!connexion.MarquerBalanceARecalculer())
                        MarquerBalanceARecalculer();
                }
                l.lock();
                FEnCours = false;
                if (FFile.empty() && FCopies.empty())
                    FVide.notify_all();
                continue;
            }
            // The movements already handed over are applied before the worker ends.
            if (FFile.empty())
                return;
            // The builder's next entries are given a moment to join the lot (not when the lot is
            // full, waited for, or the worker ends); then no entry begins until the lot is done.
            // While the entries take the lots on a dossier file (ReprendreLot), the worker's own
            // waits for them to pause.
            const quint64 reprisesAvant = FReprises;
            if (!FAppliquer)
                for (;;) {
                    const quint64 reprises = FReprises;
                    FReveil.wait_for(l, thread_balance::KDelaiLot, [this] {
                        return FTermine || FAttentes > 0 || FFile.size() >= thread_balance::KMouvementsParLot || !FCopies.empty();
                    });
                    if (FTermine || FAttentes > 0 || FFile.size() >= thread_balance::KMouvementsParLot || !FCopies.empty()
                        || FReprises == reprises || FFile.empty())
                        break;
                }
            if (!FCopies.empty() && !FTermine)
                continue;
            FLotDemande = true;
            FReveil.wait(l, [this] { return FTermine || FEcritures.empty(); });
            FLotDemande = false;
            // The entries took every movement meanwhile, or the entry waited for took a lot: the
            // next one takes what it left.
            if (FFile.empty()
                || (!FAppliquer && FReprises != reprisesAvant && !FTermine && FAttentes == 0
                    && FFile.size() < thread_balance::KMouvementsParLot)) {
                l.unlock();
                FPorte.notify_all();
                continue;
            }
            do {
                lot.push_back(std::move(FFile.front()));
                FFile.pop_front();
            } while (!FAppliquer && !FFile.empty() && lot.size() < thread_balance::KMouvementsParLot
                     && thread_balance::MemeLot(lot.front(), FFile.front()));
            const QString& fichier = lot.front().FichierDossier;
            if (!FAppliquer && lot.front().Du)
                marque = rangeesGardees.count(fichier)
                                 || std::any_of(FFile.begin(), FFile.end(),
                                                [&](const TMouvement& m) { return m.Du && m.FichierDossier == fichier; })
                             ? thread_balance::TMarqueLot::Verifier
                             : thread_balance::TMarqueLot::Lever;
            FEnCours = true;
            FLotDossier = true;
        }
        // The lot's dossier transaction is over: the builder's next entry may begin.
        auto ouvrirPorte = [&] {
            {
                std::lock_guard<std::mutex> l(FMutex);
                FLotDossier = false;
            }
            FPorte.notify_all();
        };
        // Once the lot's dossier transaction is committed, before any entry begins: the row is
        // gone with the last movement owed; a row a rebuild took means every movement owed under
        // it was counted from its line: they are dropped.
        auto apresDossier = [&](bool Applique) {
            if (marque == thread_balance::TMarqueLot::Aucune)
                return;
            size_t abandonnes = 0;
            {
                std::lock_guard<std::mutex> l(FMutex);
                const QString& fichier = lot.front().FichierDossier;
                if (!Applique)
                    abandonnes = lot.size() + RetirerMouvementsDus(fichier);
                if (!Applique || marque == thread_balance::TMarqueLot::Lever)
                    FLignesDues.erase(fichier);
            }
            if (abandonnes)
                thread_balance::SignalerAbandon(abandonnes);
        };
        auto journaliser = [&](const TMouvement& m, const QString& Raison) {
            KWELog::Signaler(Raison.isEmpty() ? QStringLiteral("TThreadBalanceCpt : mouvement du compte %1 non appliqué").arg(m.CptCode)
                                              : QStringLiteral("TThreadBalanceCpt : mouvement du compte %1 non appliqué : %2")
                                                    .arg(m.CptCode, Raison));
        };
        // Whether the mark is written (else asked of the main thread, perhaps in vain).
        auto marquer = [&] {
            if (connexion.MarquerBalanceARecalculer())
                return true;
            MarquerBalanceARecalculer();
            return false;
        };
        // Movements owed under the row given up: unless the dossier is marked, the row stays.
        auto abandonner = [&] {
            if (!marquer() && marque != thread_balance::TMarqueLot::Aucune)
                rangeesGardees.insert(lot.front().FichierDossier);
        };
        auto echec = [&](const TMouvement& m, const QString& Raison) {
            journaliser(m, Raison);
            marquer();
        };
        // One movement; a failure is logged and the dossier marked, the next ones still apply.
        auto appliquer = [&](const TMouvement& m) {
            try {
                if (FAppliquer) {
                    std::lock_guard<std::recursive_mutex> d(FVerrouDonnees);
                    FAppliquer(m);
                } else {
                    connexion.Appliquer({m}, FVerrouDonnees);
                }
            } catch (const std::exception& e) {
                echec(m, QString::fromUtf8(e.what()));
            } catch (...) {
                echec(m, QString());
            }
        };
        bool applique = false, reporte = false, semaphoreTenu = false;
        std::optional<QString> refus;
        if (!FAppliquer) {
            // The lot in one transaction. One that cannot be applied now (its transaction ended by
            // the server: a deadlock, a lock wait timed out, the link lost; or the semaphore held
            // by a rebuild or a holder of the file) left nothing in the dossier: it is kept, first
            // in the queue, and tried again whole a moment later, the builder's entries going on
            // meanwhile; only past AttenteLotMaximale are its movements given up (logged, the
            // dossier marked for a rebuild). A lot that fails otherwise goes again movement by
            // movement.
            std::optional<QString> transitoire;
            try {
                connexion.Appliquer(lot, FVerrouDonnees, marque, apresDossier, ouvrirPorte);
                applique = true;
            } catch (const thread_balance::EEchecCopieEnLigne& e) {
                // The dossier holds the lot: only the copy missed it.
                echec(lot.front(), QString::fromUtf8(e.what()));
                applique = true;
            } catch (const ETransactionInterrompue& e) {
                transitoire = e.Message();
            } catch (const thread_balance::ESemaphoreIndisponible& e) {
                transitoire = QString::fromUtf8(e.what());
                semaphoreTenu = true;
            } catch (const thread_balance::EIssueLotInconnue& e) {
                // Perhaps applied, perhaps not: given up, the row kept and the dossier marked.
                for (const TMouvement& m : lot)
                    journaliser(m, QString::fromUtf8(e.what()));
                abandonner();
                applique = true;
            } catch (const EMySQL& e) {
                // A server that cannot be reached now (stopped, restarting, the link cut between
                // two lots): the lot left nothing and is kept, not given up.
                if (TMySQLConnexion::ServeurInjoignable(e.Code()))
                    transitoire = e.Message();
                else
                    refus = e.Message();
            } catch (const std::exception& e) {
                refus = QString::fromUtf8(e.what());
            } catch (...) {
                refus = QString();
            }
            if (transitoire) {
                const auto maintenant = std::chrono::steady_clock::now();
                if (!debutReport)
                    debutReport = maintenant;
                if (maintenant - *debutReport < AttenteLotMaximale) {
                    if (++reprises == 1)
                        KWELog::Signaler(QStringLiteral("TThreadBalanceCpt : lot de %1 mouvements gardé pour être repris en entier (%2)")
                                             .arg(lot.size())
                                             .arg(*transitoire));
                    reporte = true;
                } else {
                    for (const TMouvement& m : lot)
                        journaliser(m, *transitoire);
                    abandonner();
                    applique = true;
                }
            }
        }
        if (reporte) {
            std::lock_guard<std::mutex> l(FMutex);
            for (auto m = lot.rbegin(); m != lot.rend(); ++m)
                FFile.push_front(std::move(*m));
        } else {
            if (!applique) {
                // Applied one by one they are no longer checked against the row: a rebuild that
                // took it would count them twice, so the dossier is marked for one.
                if (marque != thread_balance::TMarqueLot::Aucune)
                    marquer();
                if (refus && lot.size() == 1)
                    echec(lot.front(), *refus);
                else
                    for (const TMouvement& m : lot)
                        appliquer(m);
            }
            debutReport.reset();
            reprises = 0;
        }
        {
            std::lock_guard<std::mutex> l(FMutex);
            FEnCours = false;
            FLotDossier = false;
            // A lot an entry failed to apply has been dealt with: the entries take the next ones.
            if (!reporte)
                FSansReprise = false;
            if (FFile.empty() && FCopies.empty())
                FVide.notify_all();
        }
        FPorte.notify_all();
        if (reporte)
            std::this_thread::sleep_for(thread_balance::DelaiReprise(reprises, semaphoreTenu));
    }
}

std::optional<TThreadBalanceCpt::TCopieEnLigne> TThreadBalanceCpt::CopieEnLigne(TKWEDataBase& Copie)
{
    const auto* mysql = dynamic_cast<const TKWEMoteurMySQL*>(Copie.Moteur());
    if (!mysql)
        return std::nullopt;
    TCopieEnLigne c;
    c.Parametres.Host = mysql->Host();
    c.Parametres.Port = mysql->Port();
    c.Parametres.NomBaseDeDonnees = mysql->NomBaseDeDonnees();
    c.Parametres.NomUtilisateur = mysql->NomUtilisateur();
    c.Parametres.MotDePasse = mysql->MotDePasse();
    c.RepertoireStructure = Copie.RepertoireStructure();
    c.FichierStructure = Copie.NomFichierStruct();
    c.GestionCaractereEchappement = mysql->GestionCaractereEchappement;
    return c;
}

std::optional<TThreadBalanceCpt::TCopieEnLigne> TThreadBalanceCpt::Liaison(TKWEDataBase& Base)
{
    if (std::optional<TCopieEnLigne> mysql = CopieEnLigne(Base))
        return mysql;
    TCopieEnLigne c;
    c.RepertoireStructure = Base.RepertoireStructure();
    c.FichierStructure = Base.NomFichierStruct();
    if (auto* ws = dynamic_cast<TKWEMoteurWebService*>(Base.Moteur())) {
        c.Moteur = tmkWebService;
        c.Parametres.Url = ws->Url();
        c.Parametres.NomBaseDeDonnees = ws->NomBaseDeDonnees();
        c.Parametres.BaseReference = ws->BaseDeReference();
        c.Service = ws->Service();
        c.FichierCA = ws->Client().FichierCA();
        c.NomBaseRenomme = ws->NomBaseRenomme();
        c.CleEncryptage = CleServiceDonneesSelonUUID();
        c.GestionCaractereEchappement = ws->GestionCaractereEchappement;
    } else if (const auto* jet = dynamic_cast<const TKWEMoteurJet*>(Base.Moteur()); jet && !jet->Source().isEmpty()) {
        c.Moteur = tmkJet;
        c.Parametres.Source = jet->Source();
        c.Parametres.MotDePasse = jet->MotDePasse();
    } else if (const auto* sqlite = dynamic_cast<const TKWEMoteurSQLite*>(Base.Moteur()); sqlite && !sqlite->Source().isEmpty()) {
        c.Moteur = tmkSQLite;
        c.Parametres.Source = sqlite->Source();
        c.Parametres.MotDePasse = sqlite->MotDePasse;
        c.Parametres.NomBaseDeDonnees = sqlite->NomBaseDeDonnees;
    } else {
        return std::nullopt;
    }
    return c;
}

std::unique_ptr<TKWEDataBase> TThreadBalanceCpt::Lier(const TCopieEnLigne& C, const QString& Prefixe)
{
    auto base = std::make_unique<TKWEDataBase>();
    const QString nom = Prefixe + QString::number(QRandomGenerator::global()->bounded(1u, 1000000000u));
    base->SetName(nom);
    base->SetDatabaseName(nom);
    base->SetRepertoireStructure(C.RepertoireStructure);
    base->SetNomFichierStruct(C.FichierStructure);
    // A file base: its transactions are its own, whatever another connection has open on it.
    const bool fichier = C.Moteur == tmkJet || C.Moteur == tmkSQLite;
    base->SetConnexionPrivee(fichier);
    base->CreerMoteur(C.Moteur);
    TParametresMoteur p = C.Parametres;
    p.ConnexionPrivee = fichier;
    base->Moteur()->Configurer(p);
    base->Moteur()->GestionCaractereEchappement = C.GestionCaractereEchappement;
    if (auto* ws = dynamic_cast<TKWEMoteurWebService*>(base->Moteur())) {
        ws->SetService(C.Service);
        ws->SetFichierCA(C.FichierCA);
        ws->SetNomBaseRenomme(C.NomBaseRenomme);
        if (!C.CleEncryptage.isEmpty())
            ws->SetCleEncryptage(C.CleEncryptage);
    }
    base->Open();
    return base;
}

QString TThreadBalanceCpt::TCopieEnLigne::Cle() const
{
    const TParametresMoteur& p = Parametres;
    return QStringLiteral("%1|%2|%3:%4|%5|%6@%7").arg(int(Moteur)).arg(p.Source, p.Host).arg(p.Port).arg(p.Url, p.NomBaseDeDonnees, p.NomUtilisateur);
}

QString TThreadBalanceCpt::NomDossier(TKWEDataBase& Base)
{
    if (const auto* mysql = dynamic_cast<const TKWEMoteurMySQL*>(Base.Moteur()))
        return QStringLiteral("%1@%2:%3").arg(mysql->NomBaseDeDonnees(), mysql->Host()).arg(mysql->Port());
    return QString();
}

void TThreadBalanceCpt::MarquerBalanceARecalculer()
{
    // The module's connection is the main thread's: the marker is written there.
    QObject* app = QCoreApplication::instance();
    if (!app) {
        KWELog::Signaler(QStringLiteral("TThreadBalanceCpt : la balance n'a pas pu être marquée à recalculer"));
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [] {
            if (DataModuleBDDComptaExiste())
                DataModuleBDDCompta()->MarquerBalanceARecalculer();
        },
        Qt::QueuedConnection);
}
