// Reading the mount table (the format of /proc/self/mountinfo) to find the network share that
// holds a path: used by KWEChemin::ConvertirEnUNC.
#pragma once
#include <QString>

namespace KWEMontage {

// The network name "//server/share/rest" of an absolute, clean path, from the text of a
// mountinfo table: the mount whose mount point is the longest prefix of the path decides; CIFS
// and SMB sources ("//server/share") and NFS sources ("server:/export") give a name, any other
// file system gives an empty text.
QString NomReseau(const QString& CheminAbsolu, const QString& TableMontages);

}  // namespace KWEMontage
