#include "platform/report/PagesEnregistrees.h"

#include "platform/report/ProtectionPDF.h"
#include "platform/report/SortieFichierImprimante.h"
#include "platform/rtl/FichierSur.h"

#include <QBuffer>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

QSizeF TPagesEnregistrees::TaillePoints() const
{
    return Mise.fullRectPoints().size();
}

bool TPagesEnregistrees::Jouer(QPagedPaintDevice& device, int premiere, int derniere) const
{
    TTravailImpression travail(device);
    if (!travail.Ajouter(*this, premiere, derniere))
        return false;
    if (travail.NombrePages() == 0) {
        // No page in the range: an empty job still makes one blank page.
        device.setPageLayout(Mise);
        QPainter p;
        return p.begin(&device) && p.end();
    }
    return travail.Terminer();
}

TTravailImpression::TTravailImpression(QPagedPaintDevice& device) : FDevice(device) {}

TTravailImpression::~TTravailImpression()
{
    if (FPeintre && FPeintre->isActive())
        FPeintre->end();
}   // a file printed into and not put in place is dropped with FSortie

bool TTravailImpression::Ajouter(const TPagesEnregistrees& pages, int premiere, int derniere)
{
    const int n = pages.NombrePages();
    if (derniere <= 0 || derniere > n)
        derniere = n;
    if (premiere < 1)
        premiere = 1;
    const QSizeF pts = pages.TaillePoints();
    const QPicture reference;
    const QSizeF dpiImage(reference.logicalDpiX(), reference.logicalDpiY());
    for (int i = premiere; i <= derniere; ++i) {
        // The layout applies from the page it is set before (a landscape document after a
        // portrait one turns its own pages only).
        if (!(FDevice.pageLayout().isEquivalentTo(pages.Mise)
              && FDevice.pageLayout().orientation() == pages.Mise.orientation()))
            FDevice.setPageLayout(pages.Mise);
        if (!FPeintre) {
            if (!FSortie)
                FSortie = std::make_unique<TSortieFichierImprimante>(FDevice);
            FPeintre = std::make_unique<QPainter>();
            if (!FPeintre->begin(&FDevice)) {
                FPeintre.reset();
                return false;
            }
        } else if (!FDevice.newPage()) {
            return false;
        }
        ++FNombrePages;
        QPainter& p = *FPeintre;
        p.save();
        // The device's painter origin is the printable area; our pages are drawn on the full paper.
        // A picture played on a device scales itself by the device's resolution over the
        // pictures' own (screen) resolution: that factor is taken back out here.
        const QSizeF cible(FDevice.width(), FDevice.height());
        p.scale(cible.width() / pts.width() * dpiImage.width() / FDevice.logicalDpiX(),
                cible.height() / pts.height() * dpiImage.height() / FDevice.logicalDpiY());
        p.drawPicture(0, 0, pages.Pages[size_t(i - 1)]);
        p.restore();
    }
    return true;
}

bool TTravailImpression::Terminer()
{
    if (!FPeintre)
        return true;
    const bool ok = FPeintre->end();
    FPeintre.reset();
    if (ok && FSortie)
        FSortie->Valider();
    FSortie.reset();
    return ok;
}

bool TPagesEnregistrees::EnregistrerPDF(const QString& fichier, int premiere, int derniere) const
{
    return EnregistrerPDF(fichier, TProtectionPDF(), premiere, derniere);
}

bool TPagesEnregistrees::EnregistrerPDF(const QString& fichier, const TProtectionPDF& protection,
                                        int premiere, int derniere) const
{
    ProtectionPDF::Verifier(protection);
    // The name is checked first: nothing is played for a file that cannot be made there.
    TFichierSur sortie(fichier);
    QByteArray pdf;
    {
        QBuffer tampon(&pdf);
        tampon.open(QIODevice::WriteOnly);
        if (!EcrirePDF(tampon, protection.PDFA, premiere, derniere))
            return false;
    }
    sortie.Ecrire(ProtectionPDF::Proteger(pdf, protection, fichier));
    sortie.Valider();
    return true;
}

bool TPagesEnregistrees::EcrirePDF(QIODevice& sortie, bool pdfa, int premiere, int derniere) const
{
    QPdfWriter w(&sortie);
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
