// TAttente runs a long processing on the main thread inside a small modal waiting window
// (TFormAttente: caption, message, optional progress bar), so that the user cannot act on other
// windows meanwhile. A processing that fails shows its error and unwinds the caller of Executer
// silently (EAbort). Off the main thread the processing runs directly, without window.
// AttendreDerriereFenetreAttente is the main thread's wait for something another writer holds,
// behind that window, which the person may give up.
#pragma once
#include "forms/U_Test.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QCloseEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QProgressBar;
class TAttente;

// The processing of a TAttente; Sender is the component.
using TSurTraitementAttente = std::function<void(QObject* Sender)>;

class TFormAttente : public TFicheMacro {
    Q_OBJECT
public:
    // AOwner must be a TAttente (Exception "TFormAttente.FormCreate() : Le propriétaire de la
    // classe doit être un composant TAttente" otherwise).
    explicit TFormAttente(QObject* AOwner);
    ~TFormAttente() override;

    bool TraitementEnCours() const { return FTraitementEnCours; }
    bool Erreur() const { return FErreur; }
    // While a wait that the person may give up runs in the window, or before it has started:
    // Escape, or closing the window (its close box, Alt+F4), asks for it to be given up
    // (AbandonDemande), and the window stays until the wait has ended. Otherwise neither does
    // anything: a processing not yet started starts all the same, in the window.
    void AutoriserAbandon(bool Autoriser);
    bool AbandonAutorise() const { return FAbandonAutorise; }
    bool AbandonDemande() const { return FAbandonDemande; }
    void OublierAbandon() { FAbandonDemande = false; }

    void AppliquerTitre(const QString& Titre);
    void AppliquerTexte(const QString& Texte);
    void AppliquerValeurMax(int ValeurMax);
    void AppliquerPosition(int Position);

    QFrame* Panel = nullptr;
    QLabel* LabelAttente = nullptr;
    QProgressBar* AdvProgressBar = nullptr;

protected:
    void DoActivate() override;
    void DoShow() override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Traiter();

    TAttente* FAttente = nullptr;
    bool FTraitementEnCours = false;
    bool FErreur = false;
    bool FTraite = false;
    bool FAbandonAutorise = false;
    bool FAbandonDemande = false;
    int FAttentesAffichage = 0;   // waits for the window to reach the screen (see Traiter)
};

class TAttente : public QObject {
    Q_OBJECT
public:
    explicit TAttente(QObject* AOwner = nullptr);
    ~TAttente() override;

    QString Titre() const { return FTitre; }
    void SetTitre(const QString& Value);
    QString Texte() const { return FTexte; }
    void SetTexte(const QString& Value);
    // The progress bar is visible only when ValeurMax > 0.
    int ValeurMax() const { return FValeurMax; }
    void SetValeurMax(int Value);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    // Whether the window lets the person give its processing up (TFormAttente::AutoriserAbandon),
    // from its first moment: the processing is a wait that looks for it (AttendreDerriereFenetreAttente).
    bool AbandonAutorise() const { return FAbandonAutorise; }
    void SetAbandonAutorise(bool Value);

    TSurTraitementAttente SurTraitement;

    // Runs SurTraitement in the modal waiting window (directly off the main thread). A second
    // call while the window is shown raises "TAttente.Executer() : <name> s'appelle lui-même";
    // a failed processing ends in EAbort once its message has been shown.
    void Executer();

    // The window while a run is in progress, nullptr otherwise.
    TFormAttente* Fenetre() const { return FFenetre.get(); }

private:
    void Rafraichir();

    QString FTitre = QStringLiteral("Patientez");
    QString FTexte = QStringLiteral("Traitement en cours...");
    int FValeurMax = 0;
    int FPosition = 0;
    bool FAbandonAutorise = false;
    std::unique_ptr<TFormAttente> FFenetre;
};

// ---- The main thread's wait behind the waiting window ----

// What a wait shows and says: Texte, the window's message (asked again between the tries: the
// holder may change); Abandon, the message of EAttenteAbandonnee once the person gives it up.
struct TAttenteDerriereFenetre {
    std::function<QString()> Texte;
    std::function<QString()> Abandon;
};

// Calls Essayer, between short pauses, until it returns true; raises what Essayer raises (its
// bound). On the main thread, a wait longer than a moment (a tenth of a second) shows the
// waiting window with Attente.Texte() and "Échap pour abandonner." (inside a waiting window
// already shown, a processing that waits, that window shows them for the time of the wait), and
// the application's events go on meanwhile; Escape or closing the window gives the wait up:
// EAttenteAbandonnee(Attente.Abandon()), nothing having been taken. Off the main thread, or while
// a TAttenteSansAbandon lives on it, nobody gives it up.
void AttendreDerriereFenetreAttente(const TAttenteDerriereFenetre& Attente, const std::function<bool()>& Essayer);

// While it lives, the waits of the calling thread cannot be given up (the window then shows no
// hint): a wait that must end before what follows (a destructor's).
class TAttenteSansAbandon {
public:
    TAttenteSansAbandon();
    ~TAttenteSansAbandon();
    TAttenteSansAbandon(const TAttenteSansAbandon&) = delete;
    TAttenteSansAbandon& operator=(const TAttenteSansAbandon&) = delete;
    // Whether the calling thread's waits may be given up now.
    static bool AbandonPossible();
};
