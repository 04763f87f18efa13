#include "accounting/ecritures/U_TourEcritureDossier.h"
#include "accounting/ecritures/U_TourEcritureDossier_Attente.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "core/U_EGestion.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_TourEcritureBase.h"
#include "platform/jet/AttenteEcrivainJet.h"
#include "forms/F_Attente.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// The turn itself: its holder (taken again by it at once), and the threads waiting, served in
// the order they came, so that a writer that takes it again and again never keeps another out.
class TTour {
public:
    enum class TIssue { Pris, Echeance, PorteurEnAttente };
    // Pris once the calling thread holds the turn, Echeance at Fin, PorteurEnAttente when the
    // holder waits for another thread. Pendant (when given) runs between short waits, the turn's
    // lock released.
    TIssue Prendre(std::chrono::steady_clock::time_point Fin, const std::function<void()>& Pendant)
    {
        const std::thread::id moi = std::this_thread::get_id();
        std::unique_lock<std::mutex> l(FVerrou);
        if (FProfondeur > 0 && FPorteur == moi) {
            ++FProfondeur;
            return TIssue::Pris;
        }
        FAttente.push_back(moi);
        for (;;) {
            if (FProfondeur == 0 && FAttente.front() == moi) {
                FAttente.pop_front();
                FPorteur = moi;
                FProfondeur = 1;
                return TIssue::Pris;
            }
            const bool porteurEnAttente = FProfondeur > 0 && FPorteurEnAttente > 0;
            if (porteurEnAttente || std::chrono::steady_clock::now() >= Fin) {
                FAttente.erase(std::find(FAttente.begin(), FAttente.end(), moi));
                FChangement.notify_all();
                return porteurEnAttente ? TIssue::PorteurEnAttente : TIssue::Echeance;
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
    bool TenuParCeThread()
    {
        std::lock_guard<std::mutex> l(FVerrou);
        return FProfondeur > 0 && FPorteur == std::this_thread::get_id();
    }
    // The holder starts (true) or stops waiting for another thread; false when the calling
    // thread does not hold the turn.
    bool PorteurEnAttente(bool Debut)
    {
        std::lock_guard<std::mutex> l(FVerrou);
        if (Debut && !(FProfondeur > 0 && FPorteur == std::this_thread::get_id()))
            return false;
        FPorteurEnAttente += Debut ? 1 : -1;
        FChangement.notify_all();
        return true;
    }

private:
    std::mutex FVerrou;
    std::condition_variable FChangement;
    std::thread::id FPorteur;
    int FProfondeur = 0;
    int FPorteurEnAttente = 0;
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

// Whether a waiting window is shown already (a writer that runs inside one).
bool FenetreAttenteOuverte()
{
    const QWidget* modale = QApplication::activeModalWidget();
    return modale && modale->objectName() == QStringLiteral("FormAttente");
}

std::atomic<std::chrono::milliseconds::rep> AttenteMaxMs{std::chrono::milliseconds(TTourEcritureDossier::KAttenteMax).count()};

std::chrono::steady_clock::time_point Echeance() { return std::chrono::steady_clock::now() + AttenteMaxTourEcriture(); }

void Verifier(TTour::TIssue Issue, const QString& Objet)
{
    if (Issue == TTour::TIssue::Pris)
        return;
    if (Issue == TTour::TIssue::PorteurEnAttente)
        throw EGestion(QStringLiteral("%1 impossible pour le moment : une écriture en cours sur ce poste attend la fin de "
                                      "cette opération. Rien n'a été enregistré, réessayez plus tard.")
                           .arg(Objet));
    throw EGestion(QStringLiteral("%1 impossible : une synchronisation de la base du dossier est toujours en cours après %2 ! "
                                  "Rien n'a été enregistré, réessayez plus tard.")
                       .arg(Objet, TAttenteEcrivainJet::DureeEnMots(int(AttenteMaxTourEcriture().count()))));
}

// The wait of the main thread: its events go on meanwhile (user input is left for later).
void AttendreEnTraitantLesEvenements(const QString& Objet)
{
    Verifier(Tour().Prendre(Echeance(), [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }), Objet);
}

// The blocks of the main thread on the module's dossier base take the turn.
std::shared_ptr<void> PrendreTourTransaction(TKWEDataBase& Base, const QString& Objet)
{
    if (!SurThreadPrincipal() || !DataModuleBDDComptaExiste() || &Base != DataModuleBDDCompta()->DatabaseD_COMPTA())
        return {};
    return std::make_shared<TTourEcritureDossier>(Objet.isEmpty() ? QStringLiteral("Enregistrement") : Objet);
}

// The file engine's wait for a writer of another connection (another workstation's run).
void AttendreEcrivainFichier(const QString& Chemin, const std::function<bool()>& Essayer)
{
    Q_UNUSED(Chemin);
    AttendreAvecFenetreAttente(
        QStringLiteral("Un autre poste enregistre dans la base du dossier : attente de la fin de son enregistrement..."),
        Essayer);
}

}   // namespace

std::chrono::milliseconds AttenteMaxTourEcriture() { return std::chrono::milliseconds(AttenteMaxMs.load()); }

std::chrono::milliseconds DefinirAttenteMaxTourEcriture(std::chrono::milliseconds Attente)
{
    // The same bound for another workstation's writer.
    TAttenteEcrivainJet::DefinirBorneMs(int(Attente.count()));
    return std::chrono::milliseconds(AttenteMaxMs.exchange(Attente.count()));
}

TTourEcritureDossier::TTourEcritureDossier(const QString& Objet, bool FenetreAttente)
{
    // Free, or held by this thread: taken at once.
    const TTour::TIssue issue = Tour().Prendre(std::chrono::steady_clock::now(), {});
    if (issue == TTour::TIssue::Pris)
        return;
    if (issue == TTour::TIssue::PorteurEnAttente)
        Verifier(issue, Objet);
    if (!SurThreadPrincipal()) {
        Verifier(Tour().Prendre(Echeance(), {}), Objet);
        return;
    }
    if (!FenetreAttente) {
        AttendreEnTraitantLesEvenements(Objet);
        return;
    }
    // Inside a waiting window of the caller's, its events go on.
    if (FenetreAttenteOuverte()) {
        AttendreEnTraitantLesEvenements(Objet);
        return;
    }
    bool pris = false;
    std::exception_ptr abandon;
    TAttente attente;
    attente.SetTexte(QStringLiteral("Une synchronisation enregistre dans la base du dossier : attente de sa fin..."));
    attente.SurTraitement = [&](QObject*) {
        // Given up: raised to the writer, who says it (rather than shown here and unwound).
        try {
            AttendreEnTraitantLesEvenements(Objet);
            pris = true;
        } catch (const EGestion&) {
            abandon = std::current_exception();
        }
    };
    attente.Executer();
    if (abandon)
        std::rethrow_exception(abandon);
    // A window closed before its processing ran leaves the wait to be made here.
    if (!pris)
        AttendreEnTraitantLesEvenements(Objet);
}

TTourEcritureDossier::~TTourEcritureDossier() { Tour().Rendre(); }

bool TTourEcritureDossier::Tenu() { return Tour().Tenu(); }

bool TourEcritureTenuParCeThread() { return Tour().TenuParCeThread(); }

TPorteurTourEnAttente::TPorteurTourEnAttente() : FActif(Tour().PorteurEnAttente(true)) {}

TPorteurTourEnAttente::~TPorteurTourEnAttente()
{
    if (FActif)
        Tour().PorteurEnAttente(false);
}

void AttendreAvecFenetreAttente(const QString& Texte, const std::function<bool()>& Essayer)
{
    const auto boucle = [&](bool Evenements) {
        while (!Essayer()) {
            if (Evenements)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    if (!SurThreadPrincipal()) {
        boucle(false);
        return;
    }
    if (FenetreAttenteOuverte()) {
        boucle(true);
        return;
    }
    bool fait = false;
    std::exception_ptr abandon;
    TAttente attente;
    attente.SetTexte(Texte);
    attente.SurTraitement = [&](QObject*) {
        try {
            boucle(true);
            fait = true;
        } catch (...) {
            abandon = std::current_exception();
        }
    };
    attente.Executer();
    if (abandon)
        std::rethrow_exception(abandon);
    if (!fait)
        boucle(true);
}

void InitialiserTourEcritureDossier()
{
    TTourEcritureBase::Definir(&PrendreTourTransaction);
    TAttenteEcrivainJet::Definir(&AttendreEcrivainFichier);
}

void TerminerTourEcritureDossier()
{
    TTourEcritureBase::Definir({});
    TAttenteEcrivainJet::Definir({});
}
