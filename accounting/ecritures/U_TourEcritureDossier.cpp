#include "accounting/ecritures/U_TourEcritureDossier.h"

#include "core/U_EGestion.h"
#include "forms/F_Attente.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// The turn itself: its holder (taken again by it at once), and the threads waiting, served in
// the order they came, so that a writer that takes it again and again never keeps another out.
class TTour {
public:
    // True once the calling thread holds the turn, false at Fin. Pendant (when given) runs
    // between short waits, the turn's lock released.
    bool Prendre(std::chrono::steady_clock::time_point Fin, const std::function<void()>& Pendant)
    {
        const std::thread::id moi = std::this_thread::get_id();
        std::unique_lock<std::mutex> l(FVerrou);
        if (FProfondeur > 0 && FPorteur == moi) {
            ++FProfondeur;
            return true;
        }
        FAttente.push_back(moi);
        for (;;) {
            if (FProfondeur == 0 && FAttente.front() == moi) {
                FAttente.pop_front();
                FPorteur = moi;
                FProfondeur = 1;
                return true;
            }
            if (std::chrono::steady_clock::now() >= Fin) {
                FAttente.erase(std::find(FAttente.begin(), FAttente.end(), moi));
                FChangement.notify_all();
                return false;
            }
            if (!Pendant) {
                FChangement.wait_until(l, Fin);
                continue;
            }
            FChangement.wait_for(l, std::chrono::milliseconds(25));
            l.unlock();
            Pendant();
            l.lock();
        }
    }
    void Rendre()
    {
        std::lock_guard<std::mutex> l(FVerrou);
        if (--FProfondeur == 0) {
            FPorteur = {};
            FChangement.notify_all();
        }
    }
    bool Tenu()
    {
        std::lock_guard<std::mutex> l(FVerrou);
        return FProfondeur > 0;
    }

private:
    std::mutex FVerrou;
    std::condition_variable FChangement;
    std::thread::id FPorteur;
    int FProfondeur = 0;
    std::deque<std::thread::id> FAttente;
};

TTour& Tour()
{
    static TTour t;
    return t;
}

bool SurThreadPrincipal()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

std::chrono::steady_clock::time_point Echeance() { return std::chrono::steady_clock::now() + TTourEcritureDossier::KAttenteMax; }

[[noreturn]] void Abandonner(const QString& Objet)
{
    throw EGestion(QStringLiteral("%1 impossible : une synchronisation de la base du dossier est toujours en cours après %2 "
                                  "minutes !")
                       .arg(Objet)
                       .arg(TTourEcritureDossier::KAttenteMax.count()));
}

// The wait of the main thread: its events go on meanwhile (user input is left for later).
void AttendreEnTraitantLesEvenements(const QString& Objet)
{
    if (!Tour().Prendre(Echeance(), [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }))
        Abandonner(Objet);
}

}   // namespace

TTourEcritureDossier::TTourEcritureDossier(const QString& Objet, bool FenetreAttente)
{
    // Free, or held by this thread: taken at once.
    if (Tour().Prendre(std::chrono::steady_clock::now(), {}))
        return;
    if (!SurThreadPrincipal()) {
        if (!Tour().Prendre(Echeance(), {}))
            Abandonner(Objet);
        return;
    }
    if (!FenetreAttente) {
        AttendreEnTraitantLesEvenements(Objet);
        return;
    }
    bool pris = false;
    TAttente attente;
    attente.SurTraitement = [&](QObject*) {
        AttendreEnTraitantLesEvenements(Objet);
        pris = true;
    };
    attente.Executer();
    // A window closed before its processing ran leaves the wait to be made here.
    if (!pris)
        AttendreEnTraitantLesEvenements(Objet);
}

TTourEcritureDossier::~TTourEcritureDossier() { Tour().Rendre(); }

bool TTourEcritureDossier::Tenu() { return Tour().Tenu(); }
