// The e-signature launcher: seals a generated PDF file with the firm's e-signature client program
// (KWEQuenset), a program outside this system. The client is found through the current user's
// settings (key SOFTWARE\KWESuite\KWEQuenset: "RepInstall", its installation folder, and
// "Session", its last run number); it reads the PDF's password from "MdpDoc.ini", written beside
// the PDF, and ends with the exit code 2 once the file is sealed.
//
// On this platform the client is the program "KWEQuensetClt" (its case ignored) of the
// installation folder. The password file is readable by the user only and removed once the client
// has ended, when it is still the one written for that seal. The client's protocol names no
// password file: one seal at a time uses a folder's "MdpDoc.ini", under a lock (an flock on
// "MdpDoc.ldb" beside it, shared by the folder's users) that a second seal into the same folder
// waits for behind the waiting window.
// The client runs in a process group of its own, waited for behind the waiting window (Escape
// gives it up) and at most the time-out of Software\MERIL-TASKA\Global\Quenset
// "DelaiAttenteMinutes" (the user's value, else the machine's; 30 minutes by default): a client
// given up or past its time is stopped with every process of its group, and the sealing fails.
#pragma once
#include "core/U_EGestion.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class EGestionKWEQuenset : public EGestion {
public:
    using EGestion::EGestion;
    QString ClassName() const override { return QStringLiteral("EGestionKWEQuenset"); }
};

// The installation-folder routine: true when the current user's "RepInstall" is not empty (the
// folder is then remembered until the program ends), false when the key or the value is missing.
bool RepInstallQuensetTrouve();
// The folder found (empty until RepInstallQuensetTrouve has found one).
QString RepInstallQuenset();
// Forgets the folder found (the program's end; tests).
void OublierRepInstallQuenset();
// The run-number routine: "Session" + 1, or 1 when the key or the value is missing or is not a
// number (a text value is read as a number, blanks around it ignored).
qint64 NumeroSessionQuenset();

// The client's program file in the installation folder.
QString ProgrammeQuenset(const QString& RepInstall);
// The client's arguments: "-CHEMIN_REP=" + the PDF's full path, "-SESSION=" + the run number,
// "-FORCE_CERTIF=1". Each goes to the client as one argument, whatever the path holds.
QStringList ArgumentsQuenset(const QString& Fichier, qint64 Session);
// Replaces the time-out of the setting (tests); 0 gives it back.
void FixerDelaiAttenteQuensetMs(int Ms);
// The key byte of the password line, agreed with the client: Software\MERIL-TASKA\Global\Quenset
// "CleMotDePasse" (0 to 255, decimal or "0x" hexadecimal; the user's value, else the machine's),
// KCleMotDePasseQuenset by default.
constexpr uint8_t KCleMotDePasseQuenset = 0x5B;
uint8_t CleMotDePasseQuenset();
// The bytes of "MdpDoc.ini" (Windows-1252, CR LF): "[MDPDOC]", then "DOC_" + the PDF's file name
// + "=" + the password scrambled under the key (CrypterMotDePasse, ordinary form).
QByteArray ContenuMdpDocQuenset(const QString& Fichier, const QString& MotDePasse, uint8_t Cle);

// Seals the PDF file Fichier: writes "MdpDoc.ini" beside it with the owner password when it is
// not empty or when the user password is empty, else with the user password; runs the client and
// waits for it. True when the client ends with the exit code 2; otherwise EGestionKWEQuenset
// "KWEQuenset : erreur lors de la procédure de certification du fichier "<file name>"", followed
// by the cause in the person's words (no client, a client that cannot start, its exit code, the
// signal that ended it, given up, past its time-out, a password file that cannot be written, a
// wait for another seal given up or past the same time-out) and the error log's path, where the
// cause is written too; the PDF left as written.
bool CertifierFichier(const QString& Fichier, const QString& MotDePasseProprietaire, const QString& MotDePasseUtilisateur);
