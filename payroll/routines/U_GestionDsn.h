// The payroll's single way to the DSN component (the monthly nominative social declaration is made
// by a component of its own, COMDsn.dll, delivered with its installer KweInstallDSN.exe): the
// component installed in the version of the installer beside the program, one component object
// for the whole process, its release, and the key filter of the declaration's identity fields.
//
// The installer is the file KweInstallDSN.exe of the program folder (ParametrageCommun().RepProgramme,
// the executable's folder when empty); its version is the version block it carries
// (LireVersionFichier); the component of that version is looked for as
// KWESuite/DSN/<version>/COMDsn.dll under the Program Files folder (RepertoireProgramFiles). The
// installer is started directly (never through a shell) with its silent-mode arguments, waited for
// at most DelaiInstallationMs with the windows kept responsive, and its exit status is checked.
// Main thread only.
#pragma once
#include "platform/win/DsnCOM.h"

#include <QChar>
#include <QString>
#include <memory>

class TGestionDsn {
public:
    TGestionDsn() = delete;

    // True when nothing blocks: remote session (nothing done), component of the installer's
    // version present, or installer run and ended well. False, after an error box, when the
    // installer is missing or its version cannot be read, or when it fails or overruns its delay.
    static bool EnregistrerDllDsn();
    // The shared component object, made on first use (with the application's main window as its
    // owner); each call checks that it answers. Exception "Erreur lors de l'ouverture du module
    // DSN. Fichier "COMDsn.dll" non référencé. ..." when it cannot be made or does not answer.
    static std::shared_ptr<IDsnCOM> GetObjetComDsn();
    static void LibererObjetComDsn();
    static bool ObjetComEstCree();
    // A character of the identity list (blank, apostrophe, hyphen, letters, accented letters) or
    // backspace.
    static bool VerifierCaracterePourIdentite(QChar Caractere);

    // ---- Settings of the installation ----
    static QString CheminInstallateur();
    // The component file of a version ("1.2.3.4").
    static QString CheminComposant(const QString& Version);
    static inline int DelaiInstallationMs = 15 * 60 * 1000;
};
