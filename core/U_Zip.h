// Zip archives (libzip: deflate at the fastest level, classic PKWARE encryption when a password
// is given, Zip64 when needed) and gzip files (zlib). Extraction only ever writes below its
// destination folder: entries with an absolute name, a drive or a ".." step refuse the archive,
// a folder of the destination that is a link leading elsewhere refuses its entries, and a link
// standing where a file is extracted is replaced, never written through. Every file written (an
// archive, a gzip file, an extracted entry) goes through TFichierSur: it replaces the file of its
// name only once whole, so a full disk leaves that file as it was, and a link at an archive's name
// or in place of its folder is refused. Archives beyond the
// extraction limits (entries, total size, compression ratio, entries sharing their bytes) are
// refused before anything is written.
#pragma once
#include "platform/rtl/StringList.h"
#include <QString>
#include <functional>
#include <optional>

// Limits of one extraction. Read from the settings store (key
// "Software\MERIL-TASKA\Global\Zip", the current user's value, else the machine's:
// "TailleMaxExtraction" in bytes, "TauxCompressionMax", "NombreEntreesMax"); a missing or
// unreadable value keeps its default.
struct TLimitesExtractionZip {
    // Bytes written by one extraction, every entry together (default 4 GiB).
    qint64 TailleTotaleMax = qint64(4) << 30;
    // Extracted size over compressed size of one entry, for entries above TailleSansTaux
    // (smaller ones may compress as well as they like).
    qint64 TauxCompressionMax = 200;
    qint64 TailleSansTaux = qint64(1) << 20;
    // Entries of one archive (default: the most a classic archive holds).
    qint64 NombreEntreesMax = 65535;
};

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
    // The limits in force: those given by the program, else the settings store's.
    static TLimitesExtractionZip LimitesExtraction();
    // Limits given by the program (tests); nullopt goes back to the settings store.
    static void DefinirLimitesExtraction(std::optional<TLimitesExtractionZip> Limites);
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
