// Stands for Excel's automation server (the class library's TExcelApplication and the late-bound
// "Excel.Application" object). Linux has no office automation: the interface below carries the
// calls the framework makes, so that its callers can be written and tested against an
// application of their own. The only application provided here is a workbook reader that prints
// workbooks to PDF through LibreOffice in headless mode; it has no add-ins, names or macros, and
// it never runs a macro (a private LibreOffice profile with macro execution disabled).
#pragma once
#include "platform/rtl/Exception.h"
#include <QString>
#include <QStringList>
#include <memory>

// An automation call that failed (the platform's EOleSysError / EOleException).
KWE_DECLARE_EXCEPTION(EOleSysError, Exception)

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
    // Run of a macro with its arguments.
    virtual void ExecuterMacro(const QString& Macro, const QStringList& Arguments) = 0;

    // Names of the active workbook, positions from 1.
    virtual int NamesCount() const = 0;
    virtual QString NomName(int i) const = 0;
    virtual void RenommerName(int i, const QString& Nom) = 0;
};

namespace Win {
// The office program that stands for Excel: "soffice" (or "libreoffice") found in PATH; empty
// when none is installed.
QString ProgrammeTableur();
// A new "Excel.Application": the LibreOffice workbook reader. Raises EOleSysError when no
// LibreOffice is installed.
std::unique_ptr<TExcelApplication> CreerExcelApplication();
}  // namespace Win
