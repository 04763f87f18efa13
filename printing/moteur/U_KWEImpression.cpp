/*
 * Hands printer choices from the application's printer or a source report to a destination report.
 * Each transfer passes the device part through CopierPeripherique, while the number of copies
 * travels on its own. A report's QPrinter is made at its first use and then kept. Failures go
 * through Signaler, after which the transfers from a QPrinter raise again and the transfer between
 * reports does not.
 */
#include "printing/moteur/U_KWEImpression.h"

#include "core/U_KWELog.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/Format.h"

#include <QPrinterInfo>

namespace {

// The printer, how it is reached and its device settings; the copies are not part of them.
void CopierPeripherique(const QPrinter& Src, QPrinter& Dst)
{
    // A PDF source has no physical printer to name, so just the format is taken over. The target
    // is chosen before the settings below because they apply to the device selected at that
    // moment.
    if (Src.outputFormat() == QPrinter::PdfFormat) {
        Dst.setOutputFormat(QPrinter::PdfFormat);
    } else {
        Dst.setOutputFormat(QPrinter::NativeFormat);
        Dst.setPrinterName(Src.printerName());
    }
    Dst.setOutputFileName(Src.outputFileName());
    Dst.setPageLayout(Src.pageLayout());
    Dst.setPaperSource(Src.paperSource());
    Dst.setDuplex(Src.duplex());
    Dst.setColorMode(Src.colorMode());
    Dst.setCollateCopies(Src.collateCopies());
    Dst.setPageOrder(Src.pageOrder());
    Dst.setFullPage(Src.fullPage());
    Dst.setResolution(Src.resolution());
}

void Signaler(const QString& Routine, const std::exception& e)
{
    const QString message = Format(
        QStringLiteral("Erreur lors de la lecture des informations de l'imprimante ! (%s : \"%s\")"),
        {Routine, QString::fromUtf8(e.what())});
    KWELog::Signaler(message);
    AfficherMessageDlg(message, mtError, TMsgDlgButtons{mbOK});
}

}   // namespace

QPrinter& TImpressionRapport::PreparerQRPrinter()
{
    // Made once and then reused, so the reference stays valid as long as the report object does.
    if (!FQRPrinter)
        FQRPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FQRPrinter;
}

QStringList KWEImpression::Imprimantes()
{
    return QPrinterInfo::availablePrinterNames();
}

void KWEImpression::TransfererParamImpression(const QPrinter& PrinterSrc, TImpressionRapport& QuickRepDst)
{
    try {
        KWELog::Ecrire(QStringLiteral("QRReprendreParametres"), QStringLiteral("PrinterSrc, QuickRepDst"));
        const QStringList imprimantes = Imprimantes();
        if (imprimantes.isEmpty())
            return;
        // The index is a position in the list read just above. It is -1 when the source's name is
        // not in that list.
        QuickRepDst.PrinterSettings.PrinterIndex = int(imprimantes.indexOf(PrinterSrc.printerName()));
        TransfererParamImpression(PrinterSrc, QuickRepDst.PreparerQRPrinter());
        QuickRepDst.PrinterSettings.Copies = PrinterSrc.copyCount();
    } catch (const std::exception& e) {
        Signaler(QStringLiteral("QRReprendreParametres(Printer)"), e);
        throw;
    }
}

void KWEImpression::TransfererParamImpression(const QPrinter& PrinterSrc, QPrinter& PrinterDst)
{
    try {
        KWELog::Ecrire(QStringLiteral("TransfererParamImpression"));
        CopierPeripherique(PrinterSrc, PrinterDst);
        PrinterDst.setCopyCount(PrinterSrc.copyCount());
    } catch (const std::exception& e) {
        Signaler(QStringLiteral("TransfererParamImpression"), e);
        throw;
    }
}

void KWEImpression::TransfererParamImpression(const TImpressionRapport& QuickRepSrc, TImpressionRapport& QuickRepDst)
{
    try {
        KWELog::Ecrire(QStringLiteral("QRReprendreParametres"), QStringLiteral("QuickRepSrc, QuickRepDst"));
        if (Imprimantes().isEmpty())
            return;
        // Checked before the first field is written, so an unprepared source leaves the
        // destination untouched. The exception is caught below and reported like the others.
        if (!QuickRepSrc.QRPrinter())
            throw EPrinter(QStringLiteral("QRReprendreParametres : édition source non préparée !"));
        const TParametresImpression& src = QuickRepSrc.PrinterSettings;
        TParametresImpression& dst = QuickRepDst.PrinterSettings;
        dst.PrinterIndex = src.PrinterIndex;
        dst.PaperSize = src.PaperSize;
        // For a standard size the destination keeps its former width and length, which then carry
        // no meaning.
        if (src.PaperSize == QPageSize::Custom) {
            dst.PaperWidth = src.PaperWidth;
            dst.PaperLength = src.PaperLength;
        }
        dst.Orientation = src.Orientation;
        dst.Copies = src.Copies;
        dst.OutputBin = src.OutputBin;
        dst.FirstPage = src.FirstPage;
        dst.LastPage = src.LastPage;
        // The copies reach the destination in its settings only; its printer object keeps its own
        // count.
        CopierPeripherique(*QuickRepSrc.QRPrinter(), QuickRepDst.PreparerQRPrinter());
    } catch (const std::exception& e) {
        // Not raised again: the caller carries on with whatever was set before the failure.
        Signaler(QStringLiteral("QRReprendreParametres"), e);
    }
}
