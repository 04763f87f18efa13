#include "platform/report/PagesEnregistrees.h"

#include "platform/report/ProtectionPDF.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

QSizeF TPagesEnregistrees::TaillePoints() const
{
    return Mise.fullRectPoints().size();
}

bool TPagesEnregistrees::Jouer(QPagedPaintDevice& device, int premiere, int derniere) const
{
    const int n = NombrePages();
    if (derniere <= 0 || derniere > n)
        derniere = n;
    if (premiere < 1)
        premiere = 1;
    device.setPageLayout(Mise);
    QPainter p;
    if (!p.begin(&device))
        return false;
    const QSizeF pts = TaillePoints();
    const QRect cible = p.viewport();
    const QPicture reference;
    const QSizeF dpiImage(reference.logicalDpiX(), reference.logicalDpiY());
    for (int i = premiere; i <= derniere; ++i) {
        if (i > premiere)
            device.newPage();
        p.save();
        // The device's painter origin is the printable area; our pages are drawn on the full paper.
        // A picture played on a device scales itself by the device's resolution over the
        // pictures' own (screen) resolution: that factor is taken back out here.
        p.scale(cible.width() / pts.width() * dpiImage.width() / device.logicalDpiX(),
                cible.height() / pts.height() * dpiImage.height() / device.logicalDpiY());
        p.drawPicture(0, 0, Pages[size_t(i - 1)]);
        p.restore();
    }
    return p.end();
}

bool TPagesEnregistrees::EnregistrerPDF(const QString& fichier, int premiere, int derniere) const
{
    return EnregistrerPDF(fichier, TProtectionPDF(), premiere, derniere);
}

bool TPagesEnregistrees::EnregistrerPDF(const QString& fichier, const TProtectionPDF& protection,
                                        int premiere, int derniere) const
{
    ProtectionPDF::Verifier(protection);
    if (!EcrirePDF(fichier, protection.PDFA, premiere, derniere))
        return false;
    ProtectionPDF::Appliquer(fichier, protection);
    return true;
}

bool TPagesEnregistrees::EcrirePDF(const QString& fichier, bool pdfa, int premiere, int derniere) const
{
    QPdfWriter w(fichier);
    if (pdfa)
        w.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    w.setResolution(300);
    w.setTitle(Titre);
    w.setCreator(QStringLiteral("MERIL-TASKA"));
    QPageLayout mise = Mise;
    mise.setMargins(QMarginsF());
    w.setPageLayout(mise);
    return Jouer(w, premiere, derniere);
}
