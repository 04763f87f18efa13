// TAttente runs a long processing on the main thread inside a small modal waiting window
// (TFormAttente: caption, message line, optional progress bar), so that the user cannot act on
// other windows meanwhile. A processing that fails shows its error and unwinds the caller of
// Executer silently (EAbort). Off the main thread the processing runs directly, without window.
#pragma once
#include "forms/U_Test.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QFrame;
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

private:
    void Traiter();

    TAttente* FAttente = nullptr;
    bool FTraitementEnCours = false;
    bool FErreur = false;
    bool FTraite = false;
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
    std::unique_ptr<TFormAttente> FFenetre;
};
