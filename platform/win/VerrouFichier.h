// The system's lock-file protocol between processes: stands for Windows' rule that a file another
// process holds open cannot be deleted, and for the lock file (".ldb") beside every base, Jet or
// SQLite. On Linux it is a protocol of flock locks on the lock file: every process that has the
// base (or the temporary-base slot, the update's ".MAJ"/".UTL" files) open holds a shared lock on
// it, an exclusive opening or a compaction holds an exclusive one, and a lock file is deleted only
// by whoever holds it exclusively, so it is never deleted under another process.
#pragma once
#include <QString>

class TVerrouFichier {
public:
    TVerrouFichier() = default;
    ~TVerrouFichier();
    TVerrouFichier(const TVerrouFichier&) = delete;
    TVerrouFichier& operator=(const TVerrouFichier&) = delete;

    // Takes the lock on the file (created when missing) without waiting; false when another
    // process holds a lock that excludes it.
    bool Prendre(const QString& Fichier, bool Exclusif);
    // Releases the lock; the last holder deletes the file.
    void Liberer();
    bool Pris() const { return FDescripteur >= 0; }

    // The lock file of a base: its name with the extension ".ldb".
    static QString FichierVerrou(const QString& Base);
    // Deletes the file unless another process holds it: true when the file is gone (or was
    // never there), false when it is held.
    static bool SupprimerSiLibre(const QString& Fichier);

private:
    int FDescripteur = -1;
    QString FFichier;
};
