// The document component: a PDF file is shown from its first page, a picture file as itself, a
// workbook as the picture of its active sheet and any other document as its first printed page,
// both through the office program. A document that cannot be shown (no office program, a file
// that does not open) leaves its name followed by "?" and a line in the log.
#include "printing/miseenpage/U_CreationComposants.h"

#include "core/U_KWELog.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "printing/moteur/U_KWEExcel.h"
#include "printing/miseenpage/U_UtilsEditeur.h"

#include <QFileInfo>
#include <QPainter>

namespace {
QString CheminLocalCreationComposantsDocument(const QString& Chemin)
{
    if (QFileInfo::exists(Chemin))
        return Chemin;
    QString c = Chemin;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return c;
}

bool EstClasseur(const QString& Chemin)
{
    const QString ext = QFileInfo(Chemin).suffix().toUpper();
    return ext == QLatin1String("XLS") || ext == QLatin1String("XLSX") || ext == QLatin1String("XLSM");
}
}

TCOle::TCOle()
{
    SetBounds(0, 0, 50, 50);
    Font.Size = 10;
    Caption = QStringLiteral("(OLE)");
}

TCOle::~TCOle() = default;

// The workbook is opened in the component's spreadsheet application, recalculated by the engine
// when one is bound, copied as a picture and closed without saving, also when the copy fails.
QImage TCOle::ImageClasseur(const QString& Fichier)
{
    if (!FExcel)
        FExcel = KWEExcel::FabriqueExcel();
    FExcel->Connect();
    FExcel->OuvrirClasseur(Fichier);
    QImage image;
    try {
        if (ImpressionCDE)
            ImpressionCDE->ForcerCalculExcel(*FExcel);
        image = CopierFeuilleExcelEnImage(*FExcel, !FeuilleExcelComplete);
    } catch (...) {
        FExcel->FermerClasseur(1, false);
        throw;
    }
    FExcel->FermerClasseur(1, false);
    return image;
}

void TCOle::ChargerOle(const QString& Fichier)
{
    if (Fichier == FNomFichier)
        return;
    FNomFichier = Fichier;
    Caption.clear();
    Picture = QImage();
    if (Fichier.isEmpty())
        return;
    try {
        const QString chemin = CheminLocalCreationComposantsDocument(Fichier);
        Picture = EstClasseur(chemin) ? ImageClasseur(chemin) : BitmapLienOle(chemin);
        if (AutoSizeOle)
            SetBounds(Left, Top, Picture.width(), Picture.height());
    } catch (const std::exception& e) {
        KWELog::Signaler(QString::fromUtf8(e.what()));
        Picture = QImage();
        Caption = FNomFichier + QLatin1Char('?');
    }
}

void TCOle::Rafraichir()
{
    const QString nom = FNomFichier;
    FNomFichier.clear();
    ChargerOle(nom);
}

void TCOle::Dessiner(QPainter& Canvas, const TRectangle& R, TDestinationImpression Destination)
{
    const QRect cible = VersQRect(R);
    if (!Picture.isNull() && Caption.isEmpty()) {
        Canvas.save();
        Canvas.setRenderHint(QPainter::SmoothPixmapTransform);
        Canvas.drawImage(cible, Picture);
        Canvas.restore();
    } else if (Destination != diNeant) {
        DessinerLegendeEncadree(Canvas, R, Destination);
    }
}

TRectangle TCOle::Imprime(TDestinationImpression DestImp)
{
    const TRectangle r = TCComposant::Imprime(DestImp);
    if (QPainter* c = CanvasDestination(DestImp))
        Dessiner(*c, r, DestImp);
    return r;
}

void TCOle::Paint(QPainter& Canvas)
{
    Dessiner(Canvas, {0, 0, Width, Height}, diFenModif);
    DessinerAncre(Canvas);
}
