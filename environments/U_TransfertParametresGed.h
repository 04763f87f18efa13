// The one-time move of the former workstation-wide document-store settings (program in use,
// background image, Gedorim server, base and "forcer code cabinet" flag, kept in two keys of
// their own) into every environment section of the settings store, under a waiting window. The
// value "Image de fond" in the current section ("Repertoires") marks the move as done.
#pragma once
#include <memory>

class QObject;
class TAttente;

class TTransfertConfigGED {
public:
    TTransfertConfigGED();
    ~TTransfertConfigGED();
    TTransfertConfigGED(const TTransfertConfigGED&) = delete;
    TTransfertConfigGED& operator=(const TTransfertConfigGED&) = delete;

    // Runs the move in the waiting window unless it has been done.
    void Executer();

    TAttente& AttenteTrf() { return *FAttenteTrf; }

private:
    void AttenteTrfSurTraitement(QObject* Sender);

    std::unique_ptr<TAttente> FAttenteTrf;
};
