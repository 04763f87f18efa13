// Where the entries of a zip archive lie in its file, read from its central directory (libzip
// does not tell): extraction refuses archives whose entries share their bytes, the trick that
// makes a small archive extract to gigabytes.
#pragma once
#include <QtGlobal>
#include <vector>

class QIODevice;

// The bytes of one entry: its local header, name, extra field and compressed data.
struct TPlageEntreeZip {
    quint64 Debut = 0;
    quint64 Fin = 0;   // exclusive
};

// Reads the range of every entry of the archive (a seekable device). False when the central
// directory or a local header cannot be read, or a range leaves the file.
bool LirePlagesEntreesZip(QIODevice& Archive, std::vector<TPlageEntreeZip>& Plages);

// True when two ranges share a byte.
bool PlagesSeChevauchent(std::vector<TPlageEntreeZip> Plages);
