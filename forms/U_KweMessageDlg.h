// The logged message box that every subsystem uses instead of the plain one: each message is
// written to the log; during macro playback the script answers it; off the main thread (or with
// no widgets application) it only logs and answers OK. Buttons carry the French captions and the
// result is a modal result (OK 1, Cancel 2, Abort 3, Retry 4, Ignore 5, Yes 6, No 7).
#pragma once
#include "platform/rtl/Format.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <initializer_list>

class QWidget;

// Kind of message (icon and title).
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
// The buttons a box may show.
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll,
                  mbYesToAll, mbClose };

// A set of buttons: TMsgDlgButtons{mbYes, mbNo}.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> boutons)
    {
        for (TMsgDlgBtn b : boutons)
            FBits |= Bit(b);
    }
    constexpr bool Contient(TMsgDlgBtn b) const { return (FBits & Bit(b)) != 0; }
    constexpr bool EstVide() const { return FBits == 0; }
    constexpr bool operator==(const TMsgDlgButtons& autre) const { return FBits == autre.FBits; }

private:
    static constexpr uint32_t Bit(TMsgDlgBtn b) { return uint32_t(1) << unsigned(b); }
    uint32_t FBits = 0;
};

inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
inline constexpr TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

class KweMessageDlg {
public:
    KweMessageDlg() = delete;

    // Shows the message and returns the modal result. During a macro playback an OK-only box
    // goes to the macro report and answers OK; another box takes the answer of a script line
    // "CONFIRMATION" (OK, ANNULER, OUI, NON, IGNORER, RECOMMENCER) or else Defaut; an answer is
    // shown without waiting for 800 ms. With no answer, the modal box is shown, centred on the
    // screen. HelpCtx and FormAppel do not change the behaviour.
    static int Afficher(const QString& AMessage, TMsgDlgType ADialogType, TMsgDlgButtons AButtons,
                        int HelpCtx = 0, int Defaut = 0, QWidget* FormAppel = nullptr);
    // How long a macro's answer stays shown, in milliseconds (800). Tests that play macros only
    // to read their report shorten it; gives the previous value.
    static int DefinirDureeReponseMacro(int Ms);
    // AMessage formatted with Args (Format), then Afficher.
    static int AfficherFMT(const QString& AMessage, std::initializer_list<TVarRec> Args,
                           TMsgDlgType ADialogType, TMsgDlgButtons AButtons, int HelpCtx = 0,
                           int Defaut = 0, QWidget* FormAppel = nullptr);
};

// KweMessageDlg::Afficher as a plain routine.
uint16_t AfficherMessageDlg(const QString& AMessage, TMsgDlgType ADialogType,
                            TMsgDlgButtons AButtons, int HelpCtx = 0, int Defaut = 0,
                            QWidget* FormAppel = nullptr);

// An error that no caller is left to show (one that escaped a window's event handler, the failed
// processing of a waiting window): handed to the program's registered error handler when there is
// one, else shown in the error box (and so logged).
void AfficherErreurNonTraitee(const std::exception& E);
