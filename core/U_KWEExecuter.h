// Starting other programs. A command text is split into the program and its arguments (double
// quotes group words) and started directly, never through a shell. A process "handle" is its
// process id; a program that is waited for reports its real exit status.
#pragma once
#include "platform/rtl/Exception.h"
#include <QString>
#include <QStringList>
#include <cstdint>

KWE_DECLARE_EXCEPTION(EKWEExecuter, Exception)

enum TKWETypeMessageExecuter { kwemeAvertissement, kwemeInformation };

class KWEExecuter {
public:
    KWEExecuter() = delete;
    // Message boxes of these routines; set by the form layer at start-up. Without it the
    // message is written to the log.
    static inline void (*AfficherMessage)(TKWETypeMessageExecuter type, const QString& message) = nullptr;

    // The program file of a command text: between the opening double quote and the next one, or
    // up to the first blank.
    static QString ExtraireProgramme(const QString& programme);
    // Program and arguments of a command text.
    static QStringList DecouperCommande(const QString& commande);

    // Starts the command. With controlerExistance, a missing program file raises EKWEExecuter
    // "Programme "%s" non trouvé !". Result: the process id to wait for with Attendre, or 0 when
    // libererHandle (the process then runs on its own) or when it could not start.
    static int64_t ExecWin(const QString& programme, bool controlerExistance, uint16_t affichage,
                           bool libererHandle);
    // Waits for a process started by ExecWin; its exit code, 128 + signal when a signal ended it,
    // -1 when it cannot be waited for.
    static int Attendre(int64_t handle);
    // ExecWin, then waits for its end: the exit code, -1 when it could not start.
    static int ExecDOS(const QString& programme, bool controlerExistance, uint16_t affichage);
    // Opens programme with parametres (as administrator through pkexec when runAdmin) and waits.
    // True only when it started and ended with the exit code 0; with affMess the success or the
    // error is shown.
    static bool ExecShellAttendre(const QString& programme, const QString& parametres, bool runAdmin,
                                  bool affMess, int affOption);
    // Opens programme with parametres in its own folder, without waiting. With verifExistance a
    // missing program is reported and nothing is started.
    static void LancePrg(const QString& programme, const QString& parametres, bool verifExistance);
};
