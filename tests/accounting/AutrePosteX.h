// Another workstation for the tests of the waits for a dossier file: a second process holds the
// file's write transaction (as its synchronisation run does) until the test lets it go; and what a
// test under a real X server watches while this workstation waits for it: the waiting window (when
// it showed, its caption and message, whether the message is read whole in the window), the main
// thread's events (its timer's ticks, the longest gap between two of them), the window answered
// through the X server (Escape, Alt+F4) or left to end by itself.
#pragma once
#include "forms/F_Attente.h"
#include "tests/fixtures/ScenarioX.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QString>
#include <QTimer>

namespace kwecomptax {

// The other workstation: holds the file from Pret() until Liberer() (or TenueMaxMs at most, a
// guard far beyond what a loaded machine takes to reach the test's let-go); Exclusif: its readers
// wait as well.
class TAutrePoste {
public:
    TAutrePoste(const QString& Fichier, const QString& Dossier, int TenueMaxMs = 600000, bool Exclusif = false);
    ~TAutrePoste();
    TAutrePoste(const TAutrePoste&) = delete;
    TAutrePoste& operator=(const TAutrePoste&) = delete;
    // Whether it holds the file (DelaiMs at most to get there).
    bool Pret(int DelaiMs = 60000);
    // Lets the file go, at once.
    void Liberer();
    // Lets it go and waits for its end; true when it held and committed without a fault.
    bool Terminer();

private:
    QProcess FProcessus;
    QString FPret, FFin;
    bool FTermine = false;
};

// Watches the main thread while it lives: a timer of 10 ms notes the waiting window the first time
// it is seen on the screen, with the gap between the ticks that ended there (the main thread busy
// from the wait's start to its window), then, once its wait runs, its caption and message and
// whether the message fits the label, and the longest gap between the ticks until the window has
// gone again (the spans the test blocks the thread itself, screenshots and xdotool, left out:
// the measure is the program's own, whatever the machine's load does to the test's tools).
class TGuetAttente {
public:
    TGuetAttente();
    void Suspendre() { FSuspendu = true; }
    void Reprendre();
    bool Vue = false;
    bool Finie = false;
    qint64 DelaiFenetreMs = -1;   // the gap of the main thread's events that ended with the window seen
    qint64 EcartMaxMs = 0;        // the longest gap while the window was shown
    QString Titre, Texte;
    bool TexteEntier = false;     // the message on the window's lines, none cut

private:
    void Battre();
    QTimer FMinuterie;
    QElapsedTimer FHorloge;
    qint64 FDernier = -1;
    qint64 FOutilsDernier = 0;
    bool FSuspendu = false;
};

// Whether the label's text is read whole within it (the lines it wraps to fit its height and
// width).
bool TexteEntierDans(const QLabel& Label);

// A step of the shared scenario runner: once the waiting window is active and holds the X
// server's keyboard focus, a screenshot (Capture, a name in the test output folder; its exit code
// in *CodeCapture), then the keys that give the wait up pressed through the X server
// (ToucheAbandon: "Escape", "alt+F4"), or, without them, the other workstation let go after
// ApresMs.
kwetest::TEtapeX QuandFenetreAttente(TGuetAttente& Guet, TAutrePoste& Poste, const QString& ToucheAbandon, const QString& Capture,
                                     int* CodeCapture, int ApresMs = 1500);

// Installs the program's display of what escapes an event handler (the logged message box) while
// it lives.
class TAffichageErreursProgramme {
public:
    TAffichageErreursProgramme();
    ~TAffichageErreursProgramme();
    TAffichageErreursProgramme(const TAffichageErreursProgramme&) = delete;
    TAffichageErreursProgramme& operator=(const TAffichageErreursProgramme&) = delete;

private:
    std::function<void(const std::exception&)> FAncien;
};

}   // namespace kwecomptax
