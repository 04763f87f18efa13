// Stands for the Windows identity and folder calls (GetComputerName, GetUserName, GetTempPath,
// GetModuleFileName, IsDebuggerPresent, GetSystemMetrics(SM_REMOTESESSION)). On Linux: the host
// name, the account name of the effective user, the folder of /proc/self/exe, TracerPid of
// /proc/self/status, and SSH / xrdp environment variables for the remote session. The temporary
// folder is $TMPDIR when set, else a private folder per user under /tmp created with mode 0700.
#pragma once
#include <QString>

namespace Win {

// Host name as the system gives it, without the domain part; empty when unreadable.
QString NomOrdinateur();
// Account name of the effective user; empty when unreadable.
QString NomUtilisateur();
// Full path of the running executable; empty when unreadable.
QString CheminExecutable();
// $TMPDIR when set and an existing folder; otherwise /tmp/kwe-<uid>, created 0700 when missing
// and refused (empty result) when it exists but belongs to someone else or is open to others.
// The result ends with "/" (as the system gives its temporary folder with a final separator).
QString RepertoireTemporaireUtilisateur();
// True when a debugger (ptrace tracer) is attached to this process.
bool EstDebogueurAttache();
// True when the session is reached from another machine (SSH, xrdp).
bool EstSessionDistante();

}  // namespace Win
