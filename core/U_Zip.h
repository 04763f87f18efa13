// Zip archives (libzip: deflate at the fastest level, classic PKWARE encryption when a password
// is given, Zip64 when needed) and gzip files (zlib). Extraction only ever writes below its
// destination folder: entries with an absolute name, a drive or a ".." step refuse the archive.
#pragma once
#include "platform/rtl/StringList.h"
#include <QString>
#include <functional>

class KWEZip {
public:
    KWEZip() = delete;

    // Overall progress of an archive being written, in percent.
    using TSurProgressionGlobal = std::function<void(double Pourcentage)>;
    // Progress of one file being written, in percent.
    using TSurProgressionFichier = std::function<void(const QString& Fichier, double Pourcentage)>;
    // A file that could not be archived, with the reason.
    using TSurProgressionErreur = std::function<void(const QString& Fichier, const QString& Message)>;
    // Shows a warning to the user (the application plugs its logged message box in here);
    // by default the warning goes to the log.
    using TSurAvertissement = std::function<void(const QString& Message)>;
    static void DefinirSurAvertissement(TSurAvertissement afficheur);

    static QString GetZipExtension();
    static QString AjouterExtensionZip(const QString& NomFichier);

    // Creates (or replaces) the archive with the files of each mask; raises Exception
    // "Création de l'archive zip impossible !" or "Compression du fichier impossible !".
    static bool ArchiverFichiers(const QString& FichierZip, const TStringList& ListeFichiersArch,
                                 const QString& MotDePasse, const QString& Commentaire,
                                 const QString& CheminRelatif, bool ArchiverRepertoire,
                                 const TStringList* FichiersAExclure = nullptr,
                                 const TSurProgressionGlobal& SurProgressionGlobal = {},
                                 const TSurProgressionFichier& SurProgressionFichier = {},
                                 const TSurProgressionErreur& SurProgressionErreur = {});
    static bool ArchiverFichier(const QString& FichierZip, const QString& FichierAArchiver,
                                const QString& MotDePasse, const QString& Commentaire,
                                const QString& CheminRelatif, bool ArchiverRepertoire);
    // Warns and returns false on every problem; never raises.
    static bool ExtraireArchive(const QString& FichierZip, const QString& CheminDecompression,
                                const QString& MotDePasse, bool AvecArborescence);
    // Not available: warns "Code non pris en charge !" and returns false.
    static bool ExtraireArchiveEnMemoire(const QString& FichierZip, QByteArray& Stream, const QString& MotDePasse);
    // True when the file starts with "PK"; raises EInOutError when it cannot be read.
    static bool EstFichierZip(const QString& Fichier);
    static QString RetournerNomFichierDansZip(const QString& FichierZip);
    static bool TesterMotDePasseZip(const QString& FichierZip, const QString& MotDePasse);
    static void CompresserFichier(const QString& NomFichierSource, const QString& SourceEnregistrement,
                                  const QString& Extension);
    static void CompresserFichierGZIP(const QString& NomFichierSource, const QString& NomFichierDest);
    static bool VerifierPresenceGZ(const QString& Fichier);
};
