// Stands for the Windows registry and the runtime's TRegistry class. On Linux each hive is a
// JSON file: HKEY_CURRENT_USER in $KWE_REGISTRE (default $XDG_CONFIG_HOME/meril-taska/, itself
// defaulting to ~/.config), HKEY_LOCAL_MACHINE in /etc/meril-taska/ or $KWE_REGISTRE_MACHINE.
// Key paths use backslashes; key and value names are compared without case and keep the case
// they were created with. Values are typed: string, 32-bit integer, binary.
// Differences: every call reads the file again, so a value written by another process is seen at
// once; every write is a locked read-modify-write (flock on "<hive>.lock") that replaces the file
// atomically (temporary file renamed over it), so LazyWrite has no effect. Other hives are not
// available.
#pragma once
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include <QByteArray>
#include <QString>
#include <cstdint>

KWE_DECLARE_EXCEPTION(ERegistryException, Exception)

enum class HKEY { CurrentUser, LocalMachine };
inline constexpr HKEY HKEY_CURRENT_USER = HKEY::CurrentUser;
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::LocalMachine;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

namespace Win {
// The file that keeps a hive ("registre-utilisateur.json" / "registre-machine.json").
QString FichierRuche(HKEY racine);

// A hive file that is there but is no hive (empty, cut, not JSON, another format) is damaged: it
// reads as a hive without any key, and the first change of that hive first moves the file aside,
// beside it ("<file>.endommage-<yyyyMMdd-HHmmss>"), and then writes a new one. Each damaged file
// is told once (the same file unchanged is not told again) to the routine given here, with the
// file, what is wrong with it, and the name it was kept under (empty while it is only read); the
// higher layers log it and tell the user. Without a routine it goes to the error output.
using TSurRucheEndommagee = void (*)(const QString& Fichier, const QString& Cause, const QString& CopieGardee);
void DefinirSurRucheEndommagee(TSurRucheEndommagee Routine);
}  // namespace Win

class TRegistry {
public:
    TRegistry();
    explicit TRegistry(HKEY racine);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return FRootKey; }
    void SetRootKey(HKEY racine);
    bool LazyWrite() const { return FLazyWrite; }
    void SetLazyWrite(bool v) { FLazyWrite = v; }
    // Path of the open key below the root, without leading backslash; empty when none is open.
    QString CurrentPath() const { return FCheminCourant; }
    bool EstCleOuverte() const { return FOuverte; }

    // A path beginning with "\" is taken from the root, otherwise from the open key.
    // False when the key is missing and canCreate is false, or the hive cannot be written.
    bool OpenKey(const QString& cle, bool canCreate);
    // False when the key is missing, or its hive cannot be read (reported, see
    // DefinirSignalementRegistre); never creates anything.
    bool OpenKeyReadOnly(const QString& cle);
    void CloseKey();
    bool CreateKey(const QString& cle);
    bool KeyExists(const QString& cle) const;
    // Deletes the key and everything below it; false when it does not exist.
    bool DeleteKey(const QString& cle);

    // On the open key (ERegistryException when none is open for the writers).
    bool ValueExists(const QString& nom) const;
    TRegDataType GetDataType(const QString& nom) const;
    bool DeleteValue(const QString& nom);
    void GetValueNames(TStringList& liste) const;
    void GetKeyNames(TStringList& liste) const;
    bool HasSubKeys() const;

    // Readers: a missing string value reads as ""; a missing integer raises; a value of another
    // type raises "Type de données incorrect pour '%s'".
    QString ReadString(const QString& nom) const;
    int32_t ReadInteger(const QString& nom) const;
    bool ReadBool(const QString& nom) const;   // an integer value, non-zero = true
    QByteArray ReadBinaryData(const QString& nom) const;
    void WriteString(const QString& nom, const QString& valeur);
    void WriteExpandString(const QString& nom, const QString& valeur);
    void WriteInteger(const QString& nom, int32_t valeur);
    void WriteBool(const QString& nom, bool valeur);   // integer 1 or 0
    void WriteBinaryData(const QString& nom, const QByteArray& valeur);

private:
    QString Resoudre(const QString& cle) const;
    void VerifierOuverte() const;
    void VerifierEcriture(const QString& nom) const;

    HKEY FRootKey = HKEY_CURRENT_USER;
    QString FCheminCourant;
    bool FOuverte = false;
    bool FLectureSeule = false;
    bool FLazyWrite = true;
};
