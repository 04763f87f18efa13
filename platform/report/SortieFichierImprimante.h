// A printer asked to print into a file (Qt's PDF output to a file name, the "print to file" of the
// print dialog) writes that file the way the system writes every file: beside its name, the name
// replaced only once the job ended whole (TFichierSur). Qt writes the file by its name itself and
// says nothing of a failed write, so the file it leaves must end as a whole PDF does ("%%EOF")
// before it takes the name's place; a link at the name is never written through.
#pragma once
#include <QString>
#include <memory>

class QPagedPaintDevice;
class QPrinter;
class TFichierSur;

class TSortieFichierImprimante {
public:
    // Redirects the printer's output to a new file beside its name; nothing when the device is not
    // a printer printing into a file. Raises EFCreateError when no file can be made there.
    explicit TSortieFichierImprimante(QPagedPaintDevice& Device);
    // Gives the printer its file name back; a job not validated leaves the file of that name as
    // it was.
    ~TSortieFichierImprimante();
    TSortieFichierImprimante(const TSortieFichierImprimante&) = delete;
    TSortieFichierImprimante& operator=(const TSortieFichierImprimante&) = delete;

    // After the job ended: the file takes its name's place. Raises EWriteError when the file is
    // not whole (a full disk) or cannot be put in place; the file of that name then as it was.
    void Valider();
    bool Redirigee() const { return bool(FFichier); }

private:
    void Rendre();
    QPrinter* FPrinter = nullptr;
    QString FNom;
    std::unique_ptr<TFichierSur> FFichier;
};
