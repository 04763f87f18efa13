// The spreadsheet operations of the report engine: the family's add-in (found, installed,
// refreshed, uninstalled), the print-area names of a workbook renamed to their French forms, and
// a workbook saved as PDF. The application is the one the caller hands in, or a new one from
// FabriqueExcel (LibreOffice in headless mode, platform/win/Excel.h). Add-ins and macros are never
// run by this system: the registration of the add-in's automation server is checked but not run.
#pragma once
#include "platform/win/Excel.h"

#include <QString>
#include <functional>
#include <memory>

class KWEExcel {
public:
    KWEExcel() = delete;

    // The class identifier of the add-in's automation server (the same in the add-in).
    static const QString& ClasseServeurMacro();

    // Position (from 1) of the add-in whose name is FichierXLA, ignoring case; -1 when absent.
    static int ExcelMacroComplInstalle(TExcelApplication& ExcelApplication, const QString& FichierXLA);
    // Installs the add-in, or reloads it (refreshed from FichierXLA when the dates differ); true
    // when it was not installed on entry. Automation failures reach the caller.
    static bool ExcelActiverMacroCompl(TExcelApplication& ExcelApplication, const QString& FichierXLA,
                                       const QString& FichierEXE);
    static void ExcelDesinstallerComplement(TExcelApplication& ExcelApplication, const QString& FichierXLA,
                                            const QString& FichierEXE);
    // "Print_Area" -> "Zone_d_impression", "Print_Titles" -> "Impression_des_titres".
    static void ExcelRenommerPrintAreaTitles(TExcelApplication& ExcelApplication);
    // The PDF of the workbook in the temporary folder; empty (and logged) when the export fails.
    // Raises only when no application can be created (EOleSysError).
    static QString EnregistrerFichierExcelEnPdf(const QString& FichierExcel);

    // True when the registry does not name FichierEXE as the automation server's program.
    static bool EnregistrementServeurNecessaire(const QString& FichierEXE);

    // Creates the spreadsheet applications of this unit, of the report engine and of its document
// components (tests give their own).
    using TFabriqueExcel = std::function<std::unique_ptr<TExcelApplication>()>;
    static TFabriqueExcel FabriqueExcel;
    // Creates the word-processing application of the report engine (tests give their own).
    using TFabriqueWord = std::function<std::unique_ptr<TWordApplication>()>;
    static TFabriqueWord FabriqueWord;

private:
    // Reports that the server program is not run on this system.
    static void SignalerServeurNonExecute(const QString& FichierEXE, const QString& Parametre);
};
