// LibreOffice run in headless mode on one document: the office program that stands for the
// spreadsheet and word-processing applications. Every run has a private folder (0700) holding a
// profile in which no macro ever runs, whatever the document says; the program gets a list of
// arguments (never a command line) and the document by its absolute path. Failures raise
// EOleSysError.
#pragma once
#include "platform/win/Excel.h"

namespace Win {
// The document Source written as the PDF Cible, which it replaces only once whole (TFichierSur:
// a failure leaves the file of that name as it was, a link at the name is refused).
void LibreOfficeConvertirEnPdf(const QString& Programme, const QString& Source, const QString& Cible);
// The document Source printed on the printer Imprimante (empty: the default printer).
void LibreOfficeImprimer(const QString& Programme, const QString& Source, const QString& Imprimante);
}  // namespace Win
