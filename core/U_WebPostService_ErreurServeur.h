// The connection-problem dialog that a user of TWebPostService (the web-service engine) shows
// before retrying a failed exchange, as the core sees it: the window itself lives in the forms
// library, which registers a maker for it at start-up. Without a maker (a program without
// windows), or off the main thread, there is no dialog and the caller goes without it.
#pragma once
#include <functional>
#include <memory>

class IFormErreurServeur {
public:
    virtual ~IFormErreurServeur() = default;
    // Shows the dialog modally: 2 (cancel) when the user or the countdown asks for a retry,
    // 3 (abort) when the user confirmed closing the application.
    virtual int ShowModal() = 0;
    // Starts a new series of tries: NbEssai back to 1.
    virtual void Reinitialiser() = 0;
    // Number of the try about to be made, counted from 1; grows at each retry.
    virtual int NbEssai() const = 0;
    virtual int MaxEssais() const = 0;
    virtual void SetMaxEssais(int valeur) = 0;
};

using TFabriqueFormErreurServeur = std::function<std::unique_ptr<IFormErreurServeur>()>;

// Registers (or, with an empty maker, removes) the maker of the dialog.
void EnregistrerFormErreurServeur(TFabriqueFormErreurServeur fabrique);
// A new dialog, or nullptr when no maker is registered or when called off the main thread.
std::unique_ptr<IFormErreurServeur> CreerFormErreurServeur();
