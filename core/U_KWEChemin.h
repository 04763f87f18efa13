// Path services: network form of a path on a network mount, host name in place of an IPv4
// address, the user's temporary and desktop folders, an accessibility probe and the relative-path
// test. Paths read from settings may hold "\" (written on Windows): ConvertirEnCheminLocal turns
// them into Linux paths, and every operation here accepts both separators. No state.
#pragma once
#include "platform/rtl/Exception.h"
#include <QString>

// The runtime's operating-system error: a message and the system error code.
class EOSError : public Exception {
public:
    EOSError(const QString& message, int errorCode) : Exception(message), FErrorCode(errorCode) {}
    QString ClassName() const override { return QStringLiteral("EOSError"); }
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};

class KWEChemin {
public:
    KWEChemin() = delete;

    // Network name of a path on a network mount (CIFS/SMB or NFS, read from the mount table):
    // "//server/share" + the rest of the path. A local path, or one that cannot be resolved,
    // raises EOSError ("Echec de conversion de \"%s\" en UNC"); with IgnorerErreur the path comes
    // back unchanged instead.
    static QString ConvertirEnUNC(const QString& FichierOuRepertoire, bool IgnorerErreur);
    // The first dotted IPv4 address of Chemin resolved to a host name (reverse lookup), and every
    // occurrence of that address replaced by it; Chemin unchanged when it holds no address.
    // Raises Exception when no name is found or nothing changed.
    static QString ConvertirCheminIPVersHote(const QString& Chemin);
    // The user's temporary folder without trailing separator; empty when unavailable.
    static QString GetCheminTemp();
    // The user's desktop folder; empty when unavailable.
    static QString CheminBureau();
    // False when the folder part does not exist. An existing file is opened for reading (and
    // writing with Ecriture) with an exclusive lock; otherwise the probe "_KWE_TEST_.tmp" is
    // created new in the folder and deleted at once. True when that succeeds.
    static bool CheminEstAccessible(const QString& Chemin, bool Ecriture);
    // True for a path beginning with "." or with a single "\" followed by another character
    // (root-relative Windows form); false for "/..." (absolute here), a drive path, a network
    // path or a bare name.
    static bool CheminEstRelatif(const QString& Chemin);

    // The path with every "\" turned into "/" (a drive-less Windows form such as "\KWE\Data"
    // becomes "/KWE/Data"); case and everything else kept.
    static QString ConvertirEnCheminLocal(const QString& Chemin);
};
