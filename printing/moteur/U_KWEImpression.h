// Printer choices handed on before a report prints: from the application's printer to a report's
// own printer, from one printer to another (the printer, how it is reached and its device
// settings: page layout, paper source, duplex, colour, resolution), and from one report to
// another. A report's "printer" is a QPrinter of its own, prepared on demand.
#pragma once
#include "platform/rtl/Exception.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QStringList>
#include <memory>

KWE_DECLARE_EXCEPTION(EPrinter, Exception)

// A report's printer settings.
struct TParametresImpression {
    int PrinterIndex = -1;                              // in KWEImpression::Imprimantes(); -1: none chosen
    QPageSize::PageSizeId PaperSize = QPageSize::A4;
    double PaperWidth = 0, PaperLength = 0;             // mm; meaningful with QPageSize::Custom
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    int Copies = 1;
    QPrinter::PaperSource OutputBin = QPrinter::Auto;
    int FirstPage = 0, LastPage = 0;                    // 0 and 0: every page
};

// What a report prints with: its settings and its printer object.
class TImpressionRapport {
public:
    TParametresImpression PrinterSettings;
    // The report's printer object, nullptr until prepared.
    QPrinter* QRPrinter() const { return FQRPrinter.get(); }
    QPrinter& PreparerQRPrinter();

private:
    std::unique_ptr<QPrinter> FQRPrinter;
};

class KWEImpression {
public:
    KWEImpression() = delete;

    // The printers installed on the machine; the transfers to and between reports do nothing
    // when there is none.
    static QStringList Imprimantes();

    // The global printer's choice into a report: its printer index, its device settings into the
    // report's printer object (prepared when missing), its copies. A failure is logged, shown
    // and raised again.
    static void TransfererParamImpression(const QPrinter& PrinterSrc, TImpressionRapport& QuickRepDst);
    // The destination gets the source's printer name, output format and output file, its device
    // settings, then its copies. A failure is logged, shown and raised again.
    static void TransfererParamImpression(const QPrinter& PrinterSrc, QPrinter& PrinterDst);
    // Printer index, paper size (with width and length for a custom size), orientation, copies,
    // output bin, first and last page, then the source printer object's printer and device
    // settings into the destination's (prepared when missing). A source without printer object
    // is a failure; failures are logged and shown, the destination stays partly set.
    static void TransfererParamImpression(const TImpressionRapport& QuickRepSrc, TImpressionRapport& QuickRepDst);
};
