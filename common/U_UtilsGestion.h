// The management utilities: mail sending (a message with one attached file, through the family's
// mail client when it is the user's default one, else through the desktop's default mail
// program), and the working settings of the process with the base directory and the stored
// version of a base.
#pragma once
#include "common/U_DialogueOxaClientType.h"

#include <QString>
#include <QStringList>

class TKWEDataBase;

// Destinataire may hold several addresses separated by ";", or none (the user completes the
// message); PieceJointe is one path or empty. True when the message was handed over; otherwise
// Cause (when given) says why, in the user's words.
bool EnvoyerMail(const QString& Destinataire, const QString& Sujet, const QString& Texte,
                 const QString& PieceJointe, QString* Cause = nullptr);

// ---- Working settings of the management layer ----
// Loaded once per process by ChargerParametrageCommun from an auto-configuration file (given with
// "/FICHIERCONFIG=" or found beside the executable as autoconfig.kwe) or from the numbered
// environment chosen in the settings; folders may hold "\" or "/".

struct TParametrageCommun {
    QString RepProgramme, RepCommun, AdrSrvDonnees, AdrSrvDossiers, RepEtat, RepImages, RepCompta,
        RepPaie, RepTransfert, RepRoveRuda, OxaClientSQLServeur, OxaClientSqlBase, RepTemporaire,
        ImageFond, LibelleEnvironnement;
    bool AccesEntreprise = false;
    // The environment asks for the web-update check.
    bool VerifierMiseAJour = false;
    // The "name=value" lines of the executable's version block (read on first use when
    // InfosVersionLues is false), the bases already compared and the structure warning shown.
    QStringList InfosVersion;
    bool InfosVersionLues = false;
    QStringList BasesComparees;
    bool AvertissementStructureAffiche = false;
};

// The process-wide settings (all empty at start).
TParametrageCommun& ParametrageCommun();
void ViderParametrageCommun();

// The pass phrase of the encrypted lines of autoconfig.kwe: Software\MERIL-TASKA\Global
// "CleAutoConfiguration", the user's value, else the machine's, else the built-in one.
QString CleAutoConfiguration();

// Loads the settings of the run (auto-configuration file, else the environment of "/CONFIG:" or
// the default one). False when the program was told to end (an environment that does not exist,
// an incomplete MSIX environment, a live server used in development): the message was shown and
// the end asked with exit code 1.
bool ChargerParametrageCommun();
// <folder of the executable>/autoconfig.kwe.
QString FichierAutoConfig();
// Reads the auto-configuration file into the settings (lines of a file named autoconfig.kwe are
// decrypted one by one; a line that cannot be decrypted stays as read). A file that is not a
// regular one, larger than 1 MiB, empty, holding bytes that are not text or whose last line has no
// line end is refused: EFOpenError naming it and the cause (ChargerParametrageCommun then shows it,
// logs it and ends the run).
void ChargerFichierConfiguration(const QString& Fichier);
// Applies a working environment to the settings; NumConfig is the "/CONFIG:" value used.
void AppliquerEnvironnement(const TKWEEnvironnement& Environnement, const QString& NumConfig);
// The lines of an auto-configuration file, each decrypted when Decrypter (see above).
QStringList LireLignesConfiguration(const QStringList& Lignes, bool Decrypter);
// A path with a leading "." or ".." resolved against the executable's folder.
QString CheminRelatifProgramme(const QString& Chemin);
bool RepertoireACreer(const QString& Rep);
bool ExisteConfigurationRegistre();
// "/REPBASE=", else <RepProgramme>/Base when it exists, else <RepCommun>/Base.
QString RepertoireBase();
// The stored version of a base (0 for DB_TEMP, without any query); a version of 0 is shown.
int VersionBDD(const QString& Alias, const QString& NomTableVersion = QString());
// The same, read from that base object itself (another base of the same name may exist).
int VersionBDD(TKWEDataBase* Base, const QString& NomTableVersion = QString());
void VerifierVersionStructure(TKWEDataBase* Base);
