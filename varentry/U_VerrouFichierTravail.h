// Marks a work file as held by this program, with the framework's lock protocol: an exclusive
// flock on the file itself (what the framework's "held by another process" test looks at) and,
// beside it, the user file "<name>.UTL" held the same way and holding who has the file open. A
// second program asking for the same file is refused and learns who holds it. Released when the
// program lets the file go or ends (the system drops the locks of a process that dies).
#pragma once
#include <QString>

class TVerrouFichierTravail {
public:
    TVerrouFichierTravail() = default;
    ~TVerrouFichierTravail();
    TVerrouFichierTravail(const TVerrouFichierTravail&) = delete;
    TVerrouFichierTravail& operator=(const TVerrouFichierTravail&) = delete;

    // Takes the file without waiting. False when another program holds it: Detenteur() then
    // names its user (empty when unknown). A file that cannot be opened at all is not refused
    // here: its load says why.
    bool Prendre(const QString& Fichier);
    // The file was replaced by a new one under the same name (written beside it and renamed):
    // the lock goes to the new file. The user file stays held all along.
    void Reprendre();
    void Liberer();
    bool Pris() const { return FFichier >= 0 || FUtilisateur >= 0; }
    const QString& Detenteur() const { return FDetenteur; }

    // The user file of a work file: its name with the extension ".UTL", in its folder.
    static QString FichierUtilisateur(const QString& Fichier);
    // Who this program runs as, as written in the user file.
    static QString IdentiteLocale();

private:
    int FFichier = -1;        // the work file, flocked
    int FUtilisateur = -1;    // the user file, flocked
    QString FChemin;
    QString FDetenteur;
};
