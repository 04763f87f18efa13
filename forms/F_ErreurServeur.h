// The connection-problem dialog ("Problème de connexion") that the web-service engine shows
// before retrying a failed exchange: a 30-second countdown on "Réessayer" that retries by itself,
// a tries counter in the caption, and "Annuler", which asks before closing the application.
// Registered with the core (U_WebPostService_ErreurServeur.h) by Enregistrer().
#pragma once
#include "core/U_WebPostService_ErreurServeur.h"
#include "forms/U_Test.h"

class QLabel;
class QTimer;
class TXPBitBtn;

class TFormErreurServeur : public TFicheMacro, public IFormErreurServeur {
    Q_OBJECT
public:
    explicit TFormErreurServeur(QWidget* AOwner = nullptr);
    ~TFormErreurServeur() override;

    // Makes this dialog the one CreerFormErreurServeur() returns.
    static void Enregistrer();

    // Modal: mrCancel when the user or the countdown asks for a retry, mrAbort when the user
    // confirmed closing the application.
    int ShowModal() override;
    // NbEssai back to 1.
    void Reinitialiser() override;
    int NbEssai() const override { return FNbEssai; }
    int MaxEssais() const override { return FMaxEssais; }
    void SetMaxEssais(int valeur) override { FMaxEssais = valeur; }

    // Seconds left before the retry.
    int TempsRestant() const { return FTempsRestant; }
    bool AutoriserFermeture() const { return FAutoriserFermeture; }

    QLabel* Label1() const { return FLabel1; }
    QLabel* Image1() const { return FImage1; }
    TXPBitBtn* XPBitBtnReessayer() const { return FXPBitBtnReessayer; }
    TXPBitBtn* XPBitBtnAnnuler() const { return FXPBitBtnAnnuler; }
    // The one-second countdown timer.
    QTimer* Timer() const { return FTimer; }

protected:
    void DoShow() override;
    bool DoCloseQuery() override;
    void DoKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void SurTimer();
    void Reessayer();
    void AfficherReessayer();

    QLabel* FLabel1 = nullptr;
    QLabel* FImage1 = nullptr;
    TXPBitBtn* FXPBitBtnReessayer = nullptr;
    TXPBitBtn* FXPBitBtnAnnuler = nullptr;
    QTimer* FTimer = nullptr;
    bool FAutoriserFermeture = false;
    int FNbEssai = 1;
    int FMaxEssais = 5;
    int FTempsRestant = 30;
};
