#include "accounting/ecritures/U_TourEcritureDossier.h"
#include "accounting/ecritures/U_TourEcritureDossier_Attente.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_TourEcritureBase.h"
#include "forms/F_Attente.h"
#include "platform/db/DB.h"
#include "platform/jet/AttenteEcrivainJet.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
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
    enum class TIssue { Pris, Attente, Echeance, PorteurEnAttente };
    // Pris once the calling thread holds the turn, Echeance at Fin, PorteurEnAttente when the
    // holder waits for another thread.
    TIssue Prendre(std::chrono::steady_clock::time_point Fin, const QString& Objet)
    {
        std::unique_lock<std::mutex> l(FVerrou);
        if (Reprendre())
            return TIssue::Pris;
        const std::thread::id moi = std::this_thread::get_id();
        FAttente.push_back(moi);
        for (;;) {
            const TIssue issue = EssayerSousVerrou(Objet);
            if (issue != TIssue::Attente)
                return issue;
            if (std::chrono::steady_clock::now() >= Fin) {
                RetirerSousVerrou();
                return TIssue::Echeance;
            }
            FChangement.wait_until(l, Fin);
        }
    }
    // The calling thread takes its place in the line (Reprendre tried first: Pris, else Attente)...
    TIssue Inscrire()
    {
        std::lock_guard<std::mutex> l(FVerrou);
        if (Reprendre())
            return TIssue::Pris;
        FAttente.push_back(std::this_thread::get_id());
        return TIssue::Attente;
    }
    // ... tries it without waiting (Attente: still in the line; the other issues leave it) ...
    TIssue Essayer(const QString& Objet)
    {
        std::lock_guard<std::mutex> l(FVerrou);
        return EssayerSousVerrou(Objet);
    }
    // ... and leaves it when it gives up (nothing once it holds the turn).
    void Retirer()
    {
        std::lock_guard<std::mutex> l(FVerrou);
        RetirerSousVerrou();
    }
    void Rendre()
    {
        std::lock_guard<std::mutex> l(FVerrou);
        if (--FProfondeur == 0) {
            FPorteur = {};
            FObjetPorteur.clear();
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
    // What holds the turn now for another thread of this process (empty: nobody, or the caller).
    QString ObjetPorteurAutre()
    {
        std::lock_guard<std::mutex> l(FVerrou);
        return FProfondeur > 0 && FPorteur != std::this_thread::get_id() ? FObjetPorteur : QString();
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
    bool Reprendre()
    {
        if (FProfondeur > 0 && FPorteur == std::this_thread::get_id()) {
            ++FProfondeur;
            return true;
        }
        return false;
    }
    TIssue EssayerSousVerrou(const QString& Objet)
    {
        const std::thread::id moi = std::this_thread::get_id();
        if (FProfondeur == 0 && !FAttente.empty() && FAttente.front() == moi) {
            FAttente.pop_front();
            FPorteur = moi;
            FObjetPorteur = Objet;
            FProfondeur = 1;
            return TIssue::Pris;
        }
        if (FProfondeur > 0 && FPorteurEnAttente > 0) {
            RetirerSousVerrou();
            return TIssue::PorteurEnAttente;
        }
        return TIssue::Attente;
    }
    void RetirerSousVerrou()
    {
        const auto it = std::find(FAttente.begin(), FAttente.end(), std::this_thread::get_id());
        if (it == FAttente.end())
            return;
        FAttente.erase(it);
        FChangement.notify_all();
    }
    std::mutex FVerrou;
    std::condition_variable FChangement;
    std::thread::id FPorteur;
    QString FObjetPorteur;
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

std::atomic<std::chrono::milliseconds::rep> AttenteMaxMs{std::chrono::milliseconds(TTourEcritureDossier::KAttenteMax).count()};
std::atomic<int> AttentesAutrePoste{0};

std::chrono::steady_clock::time_point Echeance() { return std::chrono::steady_clock::now() + AttenteMaxTourEcriture(); }

QString Duree(std::chrono::milliseconds Attente) { return TAttenteEcrivainJet::DureeEnMots(int(Attente.count())); }

const QString KRienEcrit = QStringLiteral("Rien n'a été enregistré, réessayez plus tard.");

// What the turn's holder is, for the window and the messages: this workstation's run, or another
// of its writers.
QString TexteTour(const QString& Porteur)
{
    return Porteur == QLatin1String("Synchronisation")
               ? QStringLiteral("Attente de la synchronisation de ce poste, qui enregistre dans le dossier...")
               : QStringLiteral("Attente de la fin d'un autre enregistrement de ce poste dans le dossier...");
}

QString AbandonTour(const QString& Objet, const QString& Porteur)
{
    return QStringLiteral("%1 impossible : vous avez abandonné l'attente %2. %3")
        .arg(Objet,
             Porteur == QLatin1String("Synchronisation") ? QStringLiteral("de la synchronisation de ce poste")
                                                          : QStringLiteral("d'un autre enregistrement de ce poste"),
             KRienEcrit);
}

[[noreturn]] void Refuser(TTour::TIssue Issue, const QString& Objet)
{
    if (Issue == TTour::TIssue::PorteurEnAttente)
        throw EAttenteAbandonnee(QStringLiteral("%1 impossible pour le moment : une écriture en cours sur ce poste attend la fin de "
                                                "cette opération. %2")
                                     .arg(Objet, KRienEcrit));
    throw EAttenteAbandonnee(QStringLiteral("%1 impossible : la synchronisation de ce poste est toujours en cours après %2 ! %3")
                                 .arg(Objet, Duree(AttenteMaxTourEcriture()), KRienEcrit));
}

// The blocks of the main thread on the module's dossier base take the turn.
std::shared_ptr<void> PrendreTourTransaction(TKWEDataBase& Base, const QString& Objet)
{
    if (!SurThreadPrincipal() || !DataModuleBDDComptaExiste() || &Base != DataModuleBDDCompta()->DatabaseD_COMPTA())
        return {};
    return std::make_shared<TTourEcritureDossier>(Objet.isEmpty() ? QStringLiteral("Enregistrement") : Objet);
}

QString ObjetDuFil(const QString& Defaut)
{
    const QString objet = TTourEcritureBase::ObjetEnCours();
    return objet.isEmpty() ? Defaut : objet;
}

// Where the file engine's writer writes: the dossier (its D_COMPTA), or the base named.
QString Lieu(const QString& Chemin)
{
    const QString nom = QFileInfo(QString(Chemin).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    return nom.compare(QLatin1String("D_COMPTA.MDB"), Qt::CaseInsensitive) == 0 ? QStringLiteral("le dossier")
                                                                                 : QStringLiteral("la base \"%1\"").arg(nom);
}

// The text of the wait for this workstation's run, which may wait itself for another workstation.
QString TexteRun()
{
    return AttentesAutrePoste.load() > 0
               ? QStringLiteral("Attente de la synchronisation de ce poste, qui attend elle-même un autre poste...")
               : QStringLiteral("Attente de la fin de la synchronisation de ce poste...");
}

// The file engine's wait for a writer of another connection (another workstation's run, or a run
// of this workstation on its own connection, which then holds the turn).
void AttendreEcrivainFichier(const QString& Chemin, const std::function<bool()>& Essayer, int BorneMs,
                             TAttenteEcrivainJet::TGenre Genre)
{
    const bool lecture = Genre == TAttenteEcrivainJet::tgaLecture;
    const QString objet = ObjetDuFil(lecture ? QStringLiteral("Lecture") : QStringLiteral("Enregistrement"));
    const QString suite = lecture ? QStringLiteral("Réessayez plus tard.") : KRienEcrit;
    const QString lieu = Lieu(Chemin);
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(BorneMs);
    // The holder, looked at again between the tries: this workstation's run holds the turn while
    // it writes.
    const auto runDeCePoste = [] { return Tour().ObjetPorteurAutre() == QLatin1String("Synchronisation"); };
    TAttenteDerriereFenetre attente;
    attente.Texte = [&] {
        return runDeCePoste() ? TexteRun() : QStringLiteral("Attente d'un autre poste, qui enregistre dans %1...").arg(lieu);
    };
    attente.Abandon = [&] {
        return runDeCePoste()
                   ? QStringLiteral("%1 impossible : vous avez abandonné l'attente de la synchronisation de ce poste. %2")
                         .arg(objet, suite)
                   : QStringLiteral("%1 impossible : vous avez abandonné l'attente d'un autre poste, qui enregistrait dans %2. %3")
                         .arg(objet, lieu, suite);
    };
    const bool autrePoste = !SurThreadPrincipal() || !runDeCePoste();
    if (autrePoste)
        ++AttentesAutrePoste;
    struct TFin {
        bool Actif;
        ~TFin()
        {
            if (Actif)
                --AttentesAutrePoste;
        }
    } finAttente{autrePoste};
    AttendreDerriereFenetreAttente(attente, [&] {
        if (Essayer())
            return true;
        if (std::chrono::steady_clock::now() < fin)
            return false;
        const QString duree = TAttenteEcrivainJet::DureeEnMots(BorneMs);
        throw EAttenteAbandonnee(runDeCePoste()
                                     ? QStringLiteral("%1 impossible : la synchronisation de ce poste est toujours en cours après %2 ! %3")
                                           .arg(objet, duree, suite)
                                     : QStringLiteral("%1 impossible : un autre poste enregistre toujours dans %2 après %3 ! %4")
                                           .arg(objet, lieu, duree, suite));
    });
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
    Q_UNUSED(FenetreAttente);   // inside a waiting window of the caller's, that window shows the wait
    if (!SurThreadPrincipal()) {
        const TTour::TIssue issue = Tour().Prendre(Echeance(), Objet);
        if (issue != TTour::TIssue::Pris)
            Refuser(issue, Objet);
        return;
    }
    if (Tour().Inscrire() == TTour::TIssue::Pris)
        return;
    // In the line until the turn is taken; out of it when the wait ends otherwise.
    struct TRetrait {
        ~TRetrait() { Tour().Retirer(); }
    } retrait;
    const auto fin = Echeance();
    QString porteur = Tour().ObjetPorteurAutre();
    TAttenteDerriereFenetre attente;
    attente.Texte = [&] {
        const QString p = Tour().ObjetPorteurAutre();
        if (!p.isEmpty())
            porteur = p;
        return TexteTour(porteur);
    };
    attente.Abandon = [&] { return AbandonTour(Objet, porteur); };
    AttendreDerriereFenetreAttente(attente, [&] {
        const TTour::TIssue issue = Tour().Essayer(Objet);
        if (issue == TTour::TIssue::Pris)
            return true;
        if (issue != TTour::TIssue::Attente || std::chrono::steady_clock::now() >= fin)
            Refuser(issue == TTour::TIssue::Attente ? TTour::TIssue::Echeance : issue, Objet);
        return false;
    });
}

TTourEcritureDossier::~TTourEcritureDossier() { Tour().Rendre(); }

bool TTourEcritureDossier::Tenu() { return Tour().Tenu(); }

bool TourEcritureTenuParCeThread() { return Tour().TenuParCeThread(); }

bool AttenteAutrePosteEnCours() { return AttentesAutrePoste.load() > 0; }

TPorteurTourEnAttente::TPorteurTourEnAttente() : FActif(Tour().PorteurEnAttente(true)) {}

TPorteurTourEnAttente::~TPorteurTourEnAttente()
{
    if (FActif)
        Tour().PorteurEnAttente(false);
}

void AttendreFinRun(const std::function<bool()>& Fini)
{
    const QString objet = ObjetDuFil(QStringLiteral("Opération"));
    TAttenteDerriereFenetre attente;
    attente.Texte = &TexteRun;
    attente.Abandon = [&] {
        return QStringLiteral("%1 impossible : vous avez abandonné l'attente de la synchronisation de ce poste, qui continue. "
                              "Réessayez plus tard.")
            .arg(objet);
    };
    AttendreDerriereFenetreAttente(attente, Fini);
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
