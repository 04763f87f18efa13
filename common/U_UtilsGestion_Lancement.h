// Launch information turned into command-line switches, and the folders of the native libraries
// and companion programs: the encrypted connection block "-CONNEXION" becomes the ordinary
// switches (/UTIL=, /PASSCRYPTE=, /SERVER=, /BASE=, /DOSSIER=, /CABINET=, /CONFIG:), and the
// password and base-folder arguments of companion programs are built here. The block, its key
// and its decrypted values are never written anywhere but into the parameter string.
#pragma once
#include <QString>
#include <cstdint>

// Applies "-CONNEXION=<block>" (key "-KWEID=<key>", else the service's own one) to the
// parameter string; nothing without the switch. A failed decryption shows its message once and
// changes nothing; without a client-service connection only the login switches are set.
void AppliquerArgumentConnexion();

// Folder of a native library: 0 the .NET bridge library, 1 the SQLite library, 2 the client-service
// component (its library or its endpoint file under OxaClientCOM/, Dravel/ or Marvesse/), 3 the
// graphics library. The executable's folder when the library lies there, else
// the suite's installation folder, else Software\MERIL-TASKA\Global\Repertoires "WinProgramme"
// of the user. Another kind raises EGestion "Le nom de la librairie n'a pas été identifié !".
QString RepertoireLibrairie(uint8_t TypeLibrairie);

// The password argument for a companion program, in the form Software\KWESuite "MDPCrypt" of the
// user asks for ("1": the stored text form, else the clear password lower-cased).
QString ArgumentMotDePasse(const QString& MotDePasse);

// " /REPBASE=\"<value>\"" when the command line holds "/REPBASE", else empty.
QString ArgumentRepBase();

// The install folder of the document-management client (machine's SOFTWARE\Tolvane\ZTCLIENTSQL
// "REPINST", quotes and trailing separator removed); true when "ZtClient.exe" lies there, the
// file name compared without case.
bool RepertoireZtClient(QString& Rep);
