// The two cache files of the maker's rubriques in the common folder, "CacheRUBRIQUE.KWE" (the
// RUBRIQUE rows of C_PAIEZX, index "PrimaryKey" on RUB_CODE) and "CacheLIGNE_RUBRIQUE.KWE" (its
// LIGNE_RUBRIQUE rows, index "RUB_ORDRE" on RUB_CODE;LR_ORDRE). The reference base holds the same
// rows, so the files are a cache that is rebuilt from it whenever it is not current:
//
//   offset  size  content (integers big-endian)
//   0       8     magic "KWERUBC\x1A"
//   8       4     format version (1)
//   12      4     kind: 1 rubriques, 2 rubrique lines
//   16      8     size in bytes of C_PAIEZX.MDB when the file was built
//   24      8     its modification time, milliseconds since 1970 (UTC)
//   32      8     rows of its RUBRIQUE table
//   40      8     rows of its LIGNE_RUBRIQUE table (-1 without the table)
//   48      ...   the in-memory table's binary stream (fields, indexes, rows: platform/db)
//
// A missing file, another format, version or kind, a stream that does not read, or a stamp that
// is not the reference base's any more: both files are rebuilt from C_PAIEZX and written through
// the saving routine (a write that fails is logged; the tables built stay in use). Without a
// RUBRIQUE table in C_PAIEZX there is nothing to rebuild from: a file of this format is then used
// as it is, and a missing or foreign rubrique file raises "Le fichier contenant les rubriques
// "<path>" est inexistant ou introuvable". A file of another format is never read as a table.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

class TKWEDataBase;
class TKWEMemTable;

enum class TGenreCacheRubriques : uint32_t { Rubriques = 1, Lignes = 2 };

// What a cache file says of the reference base it was built from.
struct TTamponCacheRubriques {
    int64_t Taille = 0;
    int64_t DateModification = 0;
    int64_t NbRubriques = 0;
    int64_t NbLignes = 0;
    bool operator==(const TTamponCacheRubriques&) const = default;
};

constexpr int KVersionCacheRubriques = 1;
constexpr int KTailleEnteteCacheRubriques = 48;

// The header of a file of that kind.
QByteArray EcrireEnteteCacheRubriques(TGenreCacheRubriques Genre, const TTamponCacheRubriques& Tampon);
// Reads the header at the start of Octets: false when it is not one of this format, version and
// kind (too short included); the stamp otherwise.
bool LireEnteteCacheRubriques(QByteArrayView Octets, TGenreCacheRubriques Genre, TTamponCacheRubriques& Tampon);

class KWECacheRubriques {
public:
    KWECacheRubriques() = delete;
    static QString NomFichierRubriques() { return QStringLiteral("CacheRUBRIQUE.KWE"); }
    static QString NomFichierLignes() { return QStringLiteral("CacheLIGNE_RUBRIQUE.KWE"); }

    // The stamp of the reference base Reference (connected), whose file is FichierReference;
    // Existe false when it has no RUBRIQUE table.
    static TTamponCacheRubriques Tampon(TKWEDataBase* Reference, const QString& FichierReference, bool& Existe);
    // Loads Rubriques and Lignes (closed first, fields and indexes cleared) from the two files
    // of Repertoire, rebuilding them from Reference when they are not current (see above).
    // Reconstruit tells whether they were.
    static void Charger(TKWEMemTable& Rubriques, TKWEMemTable& Lignes, const QString& Repertoire,
                        TKWEDataBase* Reference, const QString& FichierReference, bool* Reconstruit = nullptr);
    // Loads a table from the bytes of a file of that kind (header, then the stream); false when
    // the header is not ours or the stream does not read (the table is then closed and without
    // fields; Erreur, when given, receives the stream's error).
    static bool ChargerOctets(TKWEMemTable& Table, const QByteArray& Octets, TGenreCacheRubriques Genre,
                              TTamponCacheRubriques& Tampon, QString* Erreur = nullptr);
    // Closed, no field, no definition, no index: the next load takes the stream's structure.
    static void ViderStructure(TKWEMemTable& Table);
};
