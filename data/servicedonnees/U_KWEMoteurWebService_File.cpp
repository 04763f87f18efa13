// The queue of writes of TKWEClientServiceDonnees: the worker thread that sends them, their
// results, and the transaction blocks.
#include "data/servicedonnees/U_KWEMoteurWebService_Client.h"

#include "core/U_KWELog.h"
#include "core/U_WebPostService.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace {

using P = KWEProtocoleWebService;

const QString KErreurServeurMoteurWebServiceFile = QStringLiteral("Le serveur à renvoyé une erreur: \r\n\"%1\"");

}   // namespace

// The error text has its own mutex, FSCErreurAsynchrone, so it can be read while the worker holds
// the queue lock. AttendreFileTraitee and DebutBlocTransactionnel call this with FVerrouFile
// already taken. Keep that order: taking FVerrouFile while holding this mutex could deadlock.
QString TKWEClientServiceDonnees::ErreurAsynchrone() const
{
    std::lock_guard<std::mutex> garde(FSCErreurAsynchrone);
    return FErreurAsynchrone;
}

void TKWEClientServiceDonnees::SetErreurAsynchrone(const QString& Valeur)
{
    std::lock_guard<std::mutex> garde(FSCErreurAsynchrone);
    FErreurAsynchrone = Valeur;
}

// A request leaves FFile only once its exchange has ended, so the one being sent is still counted
// here.
int TKWEClientServiceDonnees::NbRequetesEnAttente() const
{
    std::lock_guard<std::mutex> garde(FVerrouFile);
    return int(FFile.size());
}

bool TKWEClientServiceDonnees::BlocTransactionnelActif() const
{
    return FBlocActif;
}

// Only true has an effect: it logs and drops everything queued. A request the worker is sending at
// that moment, with the lock released, carries on; BoucleFil then finds no entry with its code and
// erases nothing.
void TKWEClientServiceDonnees::SetTransactionsBloquees(bool Valeur)
{
    if (!Valeur)
        return;
    std::lock_guard<std::mutex> garde(FVerrouFile);
    for (const TRequeteFile& r : FFile)
        KWELog::Signaler(FNomBaseDeDonnees + QStringLiteral(" - Transaction abandonnée : ") + r.Ordre);
    FFile.clear();
    FFileArretee = false;
}

// Call it with FVerrouFile held. While a block is open the worker stays idle, because the block's
// entries are posted from the calling thread by EnvoyerBloc.
bool TKWEClientServiceDonnees::FilPeutTravailler() const
{
    return !FFile.empty() && !FBlocActif && !FFileArretee;
}

void TKWEClientServiceDonnees::ReveillerFil()
{
    // FFilSuspendu is cleared here, by the caller under FVerrouFile, and not left to the worker. A
    // thread that waits on FInactif right afterwards would otherwise see the old true and return
    // before the worker had even started. The flag also lets the worker tell a real wake-up from a
    // spurious one.
    if (FFilSuspendu) {
        FFilSuspendu = false;
        FReveil.notify_one();
    }
}

void TKWEClientServiceDonnees::AttendreFileTraitee()
{
    std::unique_lock<std::mutex> verrou(FVerrouFile);
    if (!FFil.joinable())
        return;
    // A queue stopped on an error that has been reported is tried again.
    if (FFileArretee && !FFile.empty() && ErreurAsynchrone().isEmpty()) {
        FFileArretee = false;
        ReveillerFil();
    }
    // Returning means the worker has nothing it may send, not that the queue is empty: after a
    // failure, or during a block, entries can remain.
    FInactif.wait(verrou, [this] { return FFilSuspendu; });
}

void TKWEClientServiceDonnees::ArreterFil()
{
    if (!FFil.joinable())
        return;
    {
        std::unique_lock<std::mutex> verrou(FVerrouFile);
        // The writes still waiting are tried once more before the worker ends.
        FFileArretee = false;
        ReveillerFil();
        FInactif.wait(verrou, [this] { return FFilSuspendu; });
        // Set only once the worker is suspended, with the lock still held, so no request is in
        // progress when the stop is asked for.
        FArreterFil = true;
        FReveil.notify_one();
    }
    // The join comes after the lock is released, since the worker must take FVerrouFile again to
    // leave its wait.
    FFil.join();
}

int TKWEClientServiceDonnees::AjouterTransaction(const QString& Ordre, const QString& Corps, bool ForcerSynchrone,
                                                 bool AutoInc)
{
    // A forced synchronous write first lets the queue drain, to keep the order of writes, then
    // runs on the caller's thread with code -1, so a failure is thrown to the caller. It returns
    // 0, as there is no result to collect later. An AutoInc write goes through the queue even when
    // forced, and its code is the key for LireResultat.
    if (ForcerSynchrone && !AutoInc) {
        AttendreFileTraitee();
        QString corps = Corps;
        ExecuterTransaction(Ordre, corps, true, -1);
        return 0;
    }
    std::unique_lock<std::mutex> verrou(FVerrouFile);
    if (!FFil.joinable())
        throw TKWEDALException(QStringLiteral("La base de données n'est pas connectée !"));
    TRequeteFile requete;
    requete.Code = FProchainCode++;
    requete.Ordre = Ordre;
    requete.Requete = Corps;
    requete.AutoInc = AutoInc;
    FFile.push_back(requete);
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.AjouterTransaction - ") + QString::number(requete.Code));
    if (FBlocActif) {
        // The 300th entry of a block makes the queue reach MaxEntreesBloc and is posted with the
        // 299 before it, on this thread. If that fails, the exception reaches the caller instead
        // of the code.
        if (FFile.size() >= size_t(P::MaxEntreesBloc))
            EnvoyerBloc(verrou);
    } else {
        FFileArretee = false;
        ReveillerFil();
    }
    return requete.Code;
}

// Corps carries the request in and the server's reply, or the error text, out. With a code of -1 a
// failure is thrown; with a real code it is returned as true. An unknown Ordre throws in both
// cases. Refus is written only on a failure, so the caller must initialise it.
bool TKWEClientServiceDonnees::ExecuterTransaction(const QString& Ordre, QString& Corps, bool Synchrone, int Code,
                                                   bool* Refus)
{
    const QString numero = Code == -1 ? QString() : QStringLiteral(" - ") + QString::number(Code);
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.ExecuterTransaction (demande%1)").arg(numero), Corps);
    const QString ordre = Ordre.toUpper();
    if (ordre != QLatin1String("INSERT") && ordre != QLatin1String("UPDATE") && ordre != QLatin1String("DELETE"))
        throw TKWEDALException(
            QStringLiteral("Ordre de transaction inconnu ou non autorisé pour ce type de moteur !"));
    bool echec = false;
    try {
        Corps = Poster(Ordre, Synchrone, Corps, Code != -1);
    } catch (const std::exception& e) {
        echec = true;
        // The server's text when it answered, else the failure itself.
        const TWebPostService& client = Client(Synchrone);
        const bool reponse = !FDernierStatut.isEmpty();
        Corps = reponse && !Trim(client.PostResult()).isEmpty() ? client.PostResult() : QString::fromUtf8(e.what());
        // Status 400 is the server refusing the request itself, which sending it again would not
        // change. Other failures leave Refus false, and the worker keeps the request.
        if (Refus)
            *Refus = FDernierStatut == QLatin1String("400");
        if (Code == -1)
            throw TKWEDALException(Corps);
    }
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.ExecuterTransaction (retour serveur%1)").arg(numero), Corps);
    return echec;
}

void TKWEClientServiceDonnees::BoucleFil()
{
    std::unique_lock<std::mutex> verrou(FVerrouFile);
    for (;;) {
        if (!FilPeutTravailler()) {
            FFilSuspendu = true;
            FInactif.notify_all();
            if (FArreterFil)
                break;
            // The wait releases FVerrouFile, which lets other threads queue writes. Being woken
            // does not imply there is work: the loop tests the queue again, and if it is empty
            // suspends itself and notifies the waiters.
            FReveil.wait(verrou, [this] { return !FFilSuspendu || FArreterFil; });
            if (FArreterFil && !FilPeutTravailler())
                break;
            continue;
        }
        FFilSuspendu = false;
        // A copy, not a reference: while the lock is released below, other threads may add to the
        // queue or clear it.
        const TRequeteFile tete = FFile.front();
        if (tete.Bloc) {
            try {
                EnvoyerBloc(verrou, true);
            } catch (const std::exception& e) {
                SetErreurAsynchrone(QString::fromUtf8(e.what()));
                // Entries of the block are still at the head, so the queue stops to keep the
                // order. If the head is now an ordinary write, or the queue is empty, the loop
                // simply goes on.
                if (!FFile.empty() && FFile.front().Bloc)
                    FFileArretee = true;
            }
            continue;
        }
        QString corps = tete.Requete;
        bool refus = false;
        bool echec = true;
        if (!tete.AutoInc)
            verrou.unlock();   // writes can be queued while this one is sent
        try {
            echec = ExecuterTransaction(tete.Ordre, corps, tete.AutoInc, tete.Code, &refus);
        } catch (const std::exception& e) {
            corps = QString::fromUtf8(e.what());
            refus = true;   // a request that cannot be sent at all is not tried again
        }
        if (!tete.AutoInc)
            verrou.lock();
        // Searched again by code because the queue may have changed while unlocked; the entry may
        // be gone, hence the tests against end().
        const auto position = std::find_if(FFile.begin(), FFile.end(),
                                           [&](const TRequeteFile& r) { return r.Code == tete.Code; });
        if (tete.AutoInc) {
            // -2 marks a failure and travels with its message; a reply such as "57" is stored as
            // 57. The entry is removed either way, so an AutoInc write is not tried again.
            int resultat = -2;
            if (!echec) {
                try {
                    resultat = P::LireEntier(corps);
                } catch (const std::exception& e) {
                    corps = QString::fromUtf8(e.what());
                }
            }
            EcrireResultat(tete.Code, resultat, resultat == -2 ? corps : QString());
            if (position != FFile.end())
                FFile.erase(position);
        } else if (!echec || refus) {
            if (echec)
                SetErreurAsynchrone(corps);
            if (position != FFile.end())
                FFile.erase(position);
        } else {
            // Kept at the head of the queue; the queue waits until the error has been reported.
            SetErreurAsynchrone(corps);
            FFileArretee = true;
        }
        FInactif.notify_all();
    }
    // The stop can arrive after ReveillerFil cleared the flag, so it is set again here; otherwise
    // a thread waiting on FInactif would never be released.
    FFilSuspendu = true;
    FInactif.notify_all();
}

// Returns -1, leaving Message untouched, while no result is stored for the code. A result can be
// read once: reading it erases it.
int TKWEClientServiceDonnees::LireResultat(int Code, QString& Message)
{
    std::lock_guard<std::mutex> garde(FSCResultat);
    const auto it = FResultats.find(Code);
    if (it == FResultats.end())
        return -1;
    const int resultat = it->second.Resultat;
    Message = it->second.Message;
    FResultats.erase(it);
    return resultat;
}

void TKWEClientServiceDonnees::EcrireResultat(int Code, int Resultat, const QString& Message)
{
    std::lock_guard<std::mutex> garde(FSCResultat);
    FResultats[Code] = TResultat{Resultat, Message};
}

// ---- Transaction blocks ----

void TKWEClientServiceDonnees::DebutBlocTransactionnel()
{
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.DebutBlocTransactionnel"));
    if (FBlocActif)
        throw TKWEDALException(QStringLiteral("Bloc transactionnel est déjà actif !"));
    {
        // Every write queued before the block goes first, a stopped queue tried again.
        std::unique_lock<std::mutex> verrou(FVerrouFile);
        if (FFil.joinable()) {
            FFileArretee = false;
            ReveillerFil();
            FInactif.wait(verrou, [this] { return FFilSuspendu; });
        }
        // Anything left after the wait could not be sent. The stored error is cleared because the
        // exception now reports it, and the entries stay queued.
        if (!FFile.empty()) {
            const QString erreur = ErreurAsynchrone();
            SetErreurAsynchrone(QString());
            throw TKWEDALException(KErreurServeurMoteurWebServiceFile.arg(
                erreur.isEmpty() ? QStringLiteral("Des écritures en attente n'ont pas pu être envoyées.") : erreur));
        }
        // Set under the same lock that showed the queue empty, so no earlier write can slip into
        // the block.
        FBlocActif = true;
    }
}

void TKWEClientServiceDonnees::FinBlocTransactionnel()
{
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.FinBlocTransactionnel"));
    std::unique_lock<std::mutex> verrou(FVerrouFile);
    if (!FBlocActif)
        throw TKWEDALException(QStringLiteral("Bloc transactionnel n'est pas activé !"));
    try {
        // Each call removes entries or throws, so the loop ends: 650 entries go as 300, 300 and
        // 50. If the second post is refused with 400, its 300 are dropped, and the last 50 are
        // marked and kept.
        while (!FFile.empty())
            EnvoyerBloc(verrou);
    } catch (...) {
        FBlocActif = false;
        // The rest of the block waits for the error to be seen, then goes again as blocks.
        for (TRequeteFile& r : FFile)
            r.Bloc = true;
        FFileArretee = !FFile.empty();
        throw;
    }
    FBlocActif = false;
}

// Drops only what is still queued; full batches that AjouterTransaction has already posted are not
// recalled.
void TKWEClientServiceDonnees::AnnulerBlocTransactionnel()
{
    std::lock_guard<std::mutex> garde(FVerrouFile);
    if (!FBlocActif)
        return;
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.AnnulerBlocTransactionnel"));
    for (const TRequeteFile& r : FFile)
        KWELog::Signaler(FNomBaseDeDonnees + QStringLiteral(" - Transaction abandonnée : ") + r.Ordre);
    FFile.clear();
    FFileArretee = false;
    FBlocActif = false;
}

void TKWEClientServiceDonnees::EnvoyerBloc(std::unique_lock<std::mutex>& Verrou, bool SeulementConserves)
{
    (void)Verrou;   // held by the caller for the whole exchange
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.EnvoyerBloc"));
    std::vector<std::pair<QString, QString>> entrees;
    for (const TRequeteFile& r : FFile) {
        // With SeulementConserves the batch ends at the first entry not marked Bloc, so ordinary
        // writes queued after a failed block are not merged into it. The batch is always the head
        // of FFile, which is why the first nombre entries can be erased or marked below.
        if (int(entrees.size()) >= P::MaxEntreesBloc || (SeulementConserves && !r.Bloc))
            break;
        entrees.emplace_back(r.Ordre, r.Requete);
    }
    const size_t nombre = entrees.size();
    QString reponse;
    try {
        reponse = Poster(QStringLiteral("BlocTransactionnel"), true, P::CorpsBloc(entrees), SeulementConserves);
    } catch (const std::exception&) {
        if (FDernierStatut == QLatin1String("400")) {
            // Refused as a whole by the server: nothing of it was written.
            FFile.erase(FFile.begin(), FFile.begin() + qsizetype(nombre));
        } else {
            // No answer or a server failure: the requests stay, to be sent again as a block.
            for (size_t i = 0; i < nombre; ++i)
                FFile[i].Bloc = true;
        }
        throw;
    }
    // Erased before the reply is examined: the server has answered, so the batch must not be sent
    // twice, even when a non-blank reply is then raised as an error.
    FFile.erase(FFile.begin(), FFile.begin() + qsizetype(nombre));
    if (!Trim(reponse).isEmpty())
        throw TKWEDALException(KErreurServeurMoteurWebServiceFile.arg(reponse));
}
