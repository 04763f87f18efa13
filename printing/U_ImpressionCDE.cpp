#include "printing/U_ImpressionCDE.h"

TImpressionCDE::~TImpressionCDE()
{
    Bandes.DetruireComposants();
    Composants.DetruireComposants();
}

TWPPDFPrinterOrientable& TImpressionCDE::ImprimantePDFActive() const
{
    return ImprimantePDFPropre ? *ImprimantePDFPropre : ImprimantePDF();
}
