// The printer wrapper of rich-text printing: everything forwarded to the application's printer,
// with the job shared when one is already open.
#include "printing/moteur/U_Impression.h"

#include <QPainter>
#include <QPrinter>

void TSpecialPrinterWrapper::SetTitle(const QString& Titre)
{
    Imprimante().SetTitle(Titre);
}

QString TSpecialPrinterWrapper::GetTitle() const
{
    return Imprimante().Title();
}

QPainter* TSpecialPrinterWrapper::GetCanvas() const
{
    return Imprimante().Canvas();
}

// Hands out the address of the application's own printer: the caller must not delete it, and
// changes made through it affect the whole program.
QPaintDevice* TSpecialPrinterWrapper::GetHandle() const
{
    return &Imprimante().Printer();
}

int TSpecialPrinterWrapper::GetCopies() const
{
    return Imprimante().Printer().copyCount();
}

void TSpecialPrinterWrapper::SetCopies(int Copies)
{
    // The number of copies is fixed once a job is open; a later request is dropped without an
    // error.
    if (Imprimante().Printing())
        return;
    Imprimante().Printer().setCopyCount(Copies);
}

QString TSpecialPrinterWrapper::GetPrinterName() const
{
    return Imprimante().Printer().printerName();
}

void TSpecialPrinterWrapper::SetPrinterName(const QString& Nom)
{
    Imprimante().Printer().setPrinterName(Nom);
}

// Takes a snapshot that SetPrinter can apply again later; Port carries the output file name.
TPeripheriqueImprimante TSpecialPrinterWrapper::GetPrinter() const
{
    const QPrinter& p = Imprimante().Printer();
    TPeripheriqueImprimante r;
    r.Peripherique = p.printerName();
    r.PilotePDF = p.outputFormat() == QPrinter::PdfFormat;
    r.Port = p.outputFileName();
    r.ModePeripherique = p.pageLayout();
    return r;
}

void TSpecialPrinterWrapper::SetPrinter(const TPeripheriqueImprimante& Peripherique)
{
    QPrinter& p = Imprimante().Printer();
    if (Peripherique.PilotePDF) {
        p.setOutputFormat(QPrinter::PdfFormat);
    } else {
        // The format goes first, because switching it can bring back the default printer and lose
        // a name set earlier.
        p.setOutputFormat(QPrinter::NativeFormat);
        p.setPrinterName(Peripherique.Peripherique);
    }
    p.setOutputFileName(Peripherique.Port);
    // An invalid layout, such as a default-constructed one, leaves the printer's current page
    // layout alone.
    if (Peripherique.ModePeripherique.isValid())
        p.setPageLayout(Peripherique.ModePeripherique);
}

bool TSpecialPrinterWrapper::Printing() const
{
    return Imprimante().Printing();
}

int TSpecialPrinterWrapper::PageWidth() const
{
    return Imprimante().Printer().width();
}

int TSpecialPrinterWrapper::PageHeight() const
{
    return Imprimante().Printer().height();
}

bool TSpecialPrinterWrapper::Aborted() const
{
    return Imprimante().Aborted();
}

void TSpecialPrinterWrapper::NewPage()
{
    Imprimante().NewPage();
}

void TSpecialPrinterWrapper::BeginDoc()
{
    // A job already open belongs to someone else: the printing joins it, and the flag keeps EndDoc
    // from closing it under its owner.
    if (Imprimante().Printing()) {
        ImpressionSeparee = false;
        return;
    }
    ImpressionSeparee = true;
    Imprimante().DebuterTravail();
}

void TSpecialPrinterWrapper::EndDoc()
{
    // Ends only a job that BeginDoc started here. Clearing the flag afterwards makes a second
    // EndDoc harmless to a job opened later by other code.
    if (ImpressionSeparee)
        Imprimante().EndDoc();
    ImpressionSeparee = false;
}
