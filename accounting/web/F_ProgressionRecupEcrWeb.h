// TFormProgressionRecupEcrWeb: the modal window under which the web integration runs, with one
// labelled bar for the entries, one for the lettering and one for the bank reconciliation. It runs
// the handler it is given once per showing and closes itself when the handler returns; until then
// the window manager cannot close it.
#pragma once
#include "platform/ui/Form.h"

#include <QString>
#include <functional>

class QGroupBox;
class QLabel;
class QProgressBar;

// The integration handler; Sender is the window.
using TSurTraitementRecupEcrWeb = std::function<void(QObject* Sender)>;

class TFormProgressionRecupEcrWeb : public TForm {
    Q_OBJECT
public:
    explicit TFormProgressionRecupEcrWeb(QWidget* parent = nullptr);
    ~TFormProgressionRecupEcrWeb() override;

    // Shows the window modally; the handler starts when it is activated.
    void Executer();

    // Each setter stores the value, applies it to its bar or label, repaints the window and lets
    // pending messages run, so the window stays alive during the long steps.
    void SetPositionBarreEcritures(int Value);
    void SetMaxBarreEcritures(int Value);
    void SetPositionBarreLet(int Value);
    void SetMaxBarreLet(int Value);
    void SetPositionBarreRapp(int Value);
    void SetMaxBarreRapp(int Value);
    void SetIntituleLettrage(const QString& Value);
    void SetIntituleRapp(const QString& Value);

    int PositionBarreEcritures() const { return FPositionBarreEcritures; }
    int MaxBarreEcritures() const { return FMaxBarreEcritures; }
    int PositionBarreLet() const { return FPositionBarreLet; }
    int MaxBarreLet() const { return FMaxBarreLet; }
    int PositionBarreRapp() const { return FPositionBarreRapp; }
    int MaxBarreRapp() const { return FMaxBarreRapp; }
    const QString& IntituleLettrage() const { return FIntituleLettrage; }
    const QString& IntituleRapp() const { return FIntituleRapp; }

    // Set by the caller before each Executer.
    TSurTraitementRecupEcrWeb FSurTraitement;

    QGroupBox* GroupBox = nullptr;
    QLabel* LabelEcritures = nullptr;
    QProgressBar* AdvProgressBarEcritures = nullptr;
    QLabel* LabelSynchroLettrage = nullptr;
    QProgressBar* AdvProgressBarLettrage = nullptr;
    QLabel* LabelSynchroRapp = nullptr;
    QProgressBar* AdvProgressBarRapp = nullptr;

protected:
    bool DoCloseQuery() override;
    void DoShow() override;
    void DoActivate() override;

private:
    void FormActivate();
    void Rafraichir();

    int FPositionBarreEcritures = 0;
    int FMaxBarreEcritures = 0;
    int FPositionBarreLet = 0;
    int FMaxBarreLet = 0;
    int FPositionBarreRapp = 0;
    int FMaxBarreRapp = 0;
    QString FIntituleLettrage;
    QString FIntituleRapp;
    // False from the showing until the handler has been started: later activations (a dialog
    // of the handler closing, the handler's own message processing) leave it alone.
    bool FTraitementLance = true;
    // True while the handler runs: the window cannot be closed meanwhile.
    bool FTraitementEnCours = false;
};
