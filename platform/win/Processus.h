// Stands for the Windows process snapshot (CreateToolhelp32Snapshot, Process32First/Next). On
// Linux the snapshot is the list of numeric folders of /proc, in increasing process id order.
#pragma once
#include <QString>
#include <vector>

namespace Win {

struct TInfoProcessus {
    qint64 Pid = 0;
    // Executable file name without folder: the target of /proc/<pid>/exe when readable, else the
    // first word of the command line, else the kernel's short name.
    QString NomExecutable;
};

// The running processes; empty when /proc cannot be listed.
std::vector<TInfoProcessus> ListeProcessus();

}  // namespace Win
