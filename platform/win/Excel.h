// Stands for the automation servers of Excel and Word (the class library's TExcelApplication and
// TWordApplication, the late-bound "Excel.Application" object). Linux has no office automation:
// the interfaces below carry the calls the framework makes, so that its callers can be written
// and tested against applications of their own. The only applications provided here run
// LibreOffice in headless mode: workbooks and documents are written as PDF or printed; there are
// no add-ins or names, and no macro ever runs (a private LibreOffice profile with macro execution
// disabled).
#pragma once
#include "platform/rtl/Exception.h"
#include <QString>
#include <QStringList>
#include <memory>

// An automation call that failed (the platform's EOleSysError / EOleException).
KWE_DECLARE_EXCEPTION(EOleSysError, Exception)
// A macro the application does not run (the LibreOffice stand-in never runs one).
KWE_DECLARE_EXCEPTION(EMacroNonExecutee, EOleSysError)

class TExcelAddIn {
public:
    virtual ~TExcelAddIn() = default;
    virtual QString Name() const = 0;       // file name, without folder
    virtual QString FullName() const = 0;   // with its folder
    virtual bool Installed() const = 0;
    virtual void SetInstalled(bool Valeur) = 0;
};

class TExcelApplication {
public:
    virtual ~TExcelApplication() = default;
    virtual void Connect() {}
    virtual void Disconnect() {}
    virtual void SetDisplayAlerts(bool Valeur) = 0;
    virtual void SetCaption(const QString&) {}
    virtual void Quit() = 0;

    // AddIns, positions from 1.
    virtual int AddInsCount() const = 0;
    virtual TExcelAddIn& AddIn(int i) = 0;
    virtual TExcelAddIn& AjouterAddIn(const QString& Fichier, bool CopierFichier) = 0;

    // Workbooks, positions from 1; Open and Add return the new position.
    virtual int WorkbooksCount() const = 0;
    virtual int AjouterClasseur() = 0;
    virtual int OuvrirClasseur(const QString& Fichier) = 0;
    virtual void FermerClasseur(int i, bool Enregistrer) = 0;
    // ExportAsFixedFormat of workbook i, type 0 (PDF).
    virtual void ExporterPDF(int i, const QString& Cible) = 0;
    // PrintOut of workbook i: Copies copies on the printer named ImprimanteActive.
    virtual void ImprimerClasseur(int i, int Copies, const QString& ImprimanteActive) = 0;
    // Run of a macro with its arguments (an empty optional argument: a null QString).
    // EMacroNonExecutee when the application does not run macros.
    virtual void ExecuterMacro(const QString& Macro, const QStringList& Arguments) = 0;

    // Names of the active workbook, positions from 1.
    virtual int NamesCount() const = 0;
    virtual QString NomName(int i) const = 0;
    virtual void RenommerName(int i, const QString& Nom) = 0;
};

// Stands for Word's automation server (TWordApplication): open a document, choose the printer,
// print, close.
class TWordApplication {
public:
    virtual ~TWordApplication() = default;
    virtual int DocumentsCount() const = 0;
    // Documents.Open with the file name only; returns the new position (from 1).
    virtual int OuvrirDocument(const QString& Fichier) = 0;
    virtual void SetActivePrinter(const QString& Imprimante) = 0;
    // PrintOut of document i with every option left to the application.
    virtual void ImprimerDocument(int i) = 0;
    virtual void FermerDocument(int i) = 0;
    virtual void Quit() = 0;
};

namespace Win {
// The office program that stands for Excel and Word: "soffice" (or "libreoffice") found in PATH;
// empty when none is installed.
QString ProgrammeTableur();
// A new "Excel.Application": the LibreOffice workbook reader. Raises EOleSysError when no
// LibreOffice is installed.
std::unique_ptr<TExcelApplication> CreerExcelApplication();
// A new "Word.Application" over LibreOffice; the same failure.
std::unique_ptr<TWordApplication> CreerWordApplication();
}  // namespace Win
