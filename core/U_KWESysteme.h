// Questions about the machine and the running program: executable, computer and user names,
// running processes, debugger and packaged-installation detection. No state.
#pragma once
#include "platform/rtl/StringList.h"
#include <QString>

class KWESysteme {
public:
    KWESysteme() = delete;
    // File name (no folder) of the running executable, lower-cased, double quotes removed.
    static QString ObtenirNomExecutable();
    // At most 15 characters, trimmed; "?" when empty or unreadable.
    static QString ObtenirNomOrdinateur();
    // Empty when unreadable.
    static QString ObtenirNomUtilisateur();
    // Empties the list, then adds the executable file name of every running process.
    static void ObtenirListeProcessus(TStringList& strings);
    // Some running process has exactly that executable file name, case ignored.
    static bool EstProcessusActif(const QString& nomProcessus);
    // False: a debugger is attached to this process. True: a development environment runs on the
    // desktop (on Linux: some process is traced by a debugger of this user).
    static bool EstIDEEnExecution(bool toutesInstances = false);
    // The value "MSIX" of HKEY_LOCAL_MACHINE "SOFTWARE\Tolvane" is exactly "OUI".
    static bool EstExecutionMSIX();
};
