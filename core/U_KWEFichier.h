// File services: existence test with wildcards, searching, reading and counting lines of ANSI
// text files, UTF-8 detection, deleting by mask or extension, and cleaning file names.
// Paths may use "/" or "\" (settings written on Windows); masks use "*" and "?", compared without
// regard to case as the Windows directory search does. Hidden (dot) files count as files; "." and
// ".." are never listed. No state: every operation may run on any thread.
#pragma once
#include "platform/rtl/StringList.h"
#include <QString>
#include <QStringList>

class KWEFichier {
public:
    KWEFichier() = delete;

    // Attribute masks of the directory search (the runtime's values). Only faDirectory and
    // faHidden select anything on Linux: a folder is listed when the mask holds faDirectory, a
    // dot file when it holds faHidden; read-only, system and archive apply to every file.
    static constexpr int faReadOnly = 0x01;
    static constexpr int faHidden = 0x02;
    static constexpr int faSysFile = 0x04;
    static constexpr int faDirectory = 0x10;
    static constexpr int faArchive = 0x20;
    static constexpr int faAnyFile = 0x3F;
    // Files only: read-only + hidden + system + archive (no folders).
    static constexpr int AttributsFichier = faReadOnly | faHidden | faSysFile | faArchive;

    // With "*" in the name: true when the directory search finds an entry (a folder counts).
    // Otherwise a plain file test (links followed; a folder gives false); "?" is no wildcard here.
    static bool Existe(const QString& Fichier);
    // The file read as Windows-1252 text, lines (ended by CR LF, LF or CR) joined with CR LF and
    // no final line break; empty when the file does not exist.
    static QString LireFichier(const QString& S);
    // Number of lines (a last line without line break counts); 0 for an empty or missing file.
    static int CompterNombreLignes(const QString& CheminFichier);
    // The path without the extension of its file name (the folder part stays).
    static QString ExtraireNomSansExtension(const QString& Fichier);
    // Byte-pair count over 128-byte blocks: true when some UTF-8 sign was seen and they are at
    // least as many as the non-UTF-8 ones. EFOpenError when the file cannot be read.
    static bool EstFichierUTF8(const QString& Fichier);

    // Appends Repertoire + "/" + name of each entry matching the mask Fichiers with Attributs
    // (AttributsFichier when not given), in name order; Liste is not emptied first.
    static void Chercher(const QString& Repertoire, const QString& Fichiers, int Attributs,
                         TStringList& Liste);
    static void Chercher(const QString& Repertoire, const QString& Fichiers, TStringList& Liste);
    // Then removes from the whole of Liste the paths whose extension (dot included) equals one of
    // ExtNonAutorisees, ignoring ASCII case.
    static void Chercher(const QString& Repertoire, const QString& Fichiers, TStringList& Liste,
                         const QStringList& ExtNonAutorisees);

    // Deletes every file of Repertoire matching the mask Fichier (failures ignored), then the
    // folder itself when SuppRepEnCoursSiVide and it is empty.
    static void SupprimerFichiers(const QString& Repertoire, const QString& Fichier,
                                  bool SuppRepEnCoursSiVide);
    // Deletes every entry of Repertoire matching "*." + Extension (a leading "." is dropped);
    // true when every match was deleted (a folder that matches makes it false). An empty
    // extension raises ERangeError.
    static bool SupprimerSelonExtension(const QString& Repertoire, const QString& Extension);
    static bool SupprimerSelonExtension(const QString& Repertoire, int Attributs,
                                        const QString& Extension);
    static bool SupprimerSelonExtension(const QString& Repertoire, const QStringList& Extensions);
    static bool SupprimerSelonExtension(const QString& Repertoire, int Attributs,
                                        const QStringList& Extensions);

    // Every \ / : * ? " < > | replaced by CaractereRemplacement.
    static QString RemplacerCaracteresInterdit(const QString& Fichier,
                                               const QString& CaractereRemplacement);
    // Every : < > | " / \ ? * removed, then every CR LF pair (a lone CR or LF stays).
    static QString SupprimerCaracteresInterdit(const QString& FileName);
};
