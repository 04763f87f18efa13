// The one way this system rewrites or creates a file (stands for the runtime's file streams opened
// with fmCreate and for SaveToFile). The firm's data folders are shared by several users, so:
// - the content goes to a new file created in the target's folder (never an existing one), with
//   every write, the flush, fsync and close checked, and is renamed over the target only then:
//   a failed write (a full disk) leaves the target untouched, byte for byte;
// - the target must be a regular file or a missing name: a link, or anything else, at the name
//   is refused and never written through; the folder itself is opened without following a link;
// - the new file is private (0600) from its first byte and takes its final mode at the rename:
//   the mode of the file it replaces, or the one asked for.
// Copies read their source without following a link either.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

class TFichierSur {
public:
    // Mode of a new file when no file is replaced: 0666 less the process's umask.
    static constexpr int ModeParDefaut = -1;

    // Prepares the rewriting of Chemin: creates the temporary file beside it. Raises
    // EFCreateError when the folder or the name cannot take it (a link, a missing folder, no
    // right to create a file there).
    explicit TFichierSur(const QString& Chemin, int Mode = ModeParDefaut);
    ~TFichierSur();   // a file not validated is removed, the target untouched
    TFichierSur(const TFichierSur&) = delete;
    TFichierSur& operator=(const TFichierSur&) = delete;

    // Writes more bytes (unbuffered, checked). Raises EWriteError on a failure, which also makes
    // Valider fail.
    void Ecrire(QByteArrayView Octets);
    // A device writing to the temporary file, for writers that stream (a PDF, a zip). What it
    // reports is checked again at Valider.
    QIODevice* Peripherique();
    // The temporary file's path, for a library that writes a named file itself; Valider checks
    // the file it left there (still a regular file, synced).
    QString CheminTemporaire() const { return FTemporaire; }
    QString Chemin() const { return FChemin; }

    // Makes the new content the target's: flush, fsync, close, mode, rename, then the folder's
    // sync. Raises EWriteError (with the cause, "Le disque est plein." for one) and removes the
    // temporary file on any failure; the target is then what it was.
    void Valider();

    // The whole content in one call; false with the error number when anything failed (the
    // target untouched). Erreur is an errno value, ELOOP for a link at the name.
    static bool Enregistrer(const QString& Chemin, QByteArrayView Octets, int& Erreur,
                            int Mode = ModeParDefaut);
    // The same, raising EFCreateError / EWriteError with the cause.
    static void EnregistrerOuLever(const QString& Chemin, QByteArrayView Octets, int Mode = ModeParDefaut);

    // Appends to a regular file (created with Mode when missing; never through a link at the
    // name or the folder), under an exclusive flock of the file so that writers of several
    // processes never interleave; a lock held longer than DelaiVerrouMs raises. The bytes are
    // written, then synced; on a failure the file is cut back to its length before the call and
    // EWriteError raised with the cause (EFCreateError when it cannot be opened).
    static void Ajouter(const QString& Chemin, QByteArrayView Octets, int Mode = ModeParDefaut,
                        int DelaiVerrouMs = 30000);

    // Copies a regular file (never through a link, on either side) to Destination, with the
    // source's mode or a more private one (Mode). False with the error number on a failure.
    static bool Copier(const QString& Source, const QString& Destination, int& Erreur,
                       int Mode = ModeParDefaut);
    // Reads a whole regular file without following a link; false with the error number.
    static bool Lire(const QString& Chemin, QByteArray& Octets, int& Erreur);

    // Why a write failed, in the user's words ("Le disque est plein.", ...).
    static QString Cause(int Erreur);

    // Removes what rewrites of Chemin stopped midway (a kill, a power cut) left beside it: the
    // hidden temporary files ".<name>.<random>.tmp"; gives how many went. Only for a caller that
    // knows no rewrite of that file is under way (it holds the file's lock, or owns the file).
    static int SupprimerTemporairesRestes(const QString& Chemin);
    // Called with the target's path once its new content is synced, just before it replaces the
    // target: where a test stops a process in the middle of a write. Empty by default.
    static std::function<void(const QString& Chemin)> SurAvantRemplacement;

    // The error number of the last failure of this object (0 when none).
    int Erreur() const { return FErreur; }

private:
    struct SansLever {};
    // Prepares without raising: FErreur tells what failed.
    TFichierSur(const QString& Chemin, int Mode, SansLever);
    void Preparer(int Mode);
    [[noreturn]] void LeverCreation() const;
    void Echec(int Erreur, const QString& Etape);
    void Abandonner() noexcept;

    QString FChemin;
    QString FTemporaire;
    QByteArray FNomCible;        // file names within the folder
    QByteArray FNomTemporaire;
    int FDossier = -1;           // the folder, opened once
    int FFd = -1;
    int FMode = 0;
    int FErreur = 0;
    bool FValide = false;
    std::unique_ptr<QIODevice> FPeripherique;
};
