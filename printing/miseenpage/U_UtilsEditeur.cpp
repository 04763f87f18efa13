/*
 * Loads, caches and draws pictures, converts screen units, and turns documents into pictures.
 * ListeImages gives one shared cache whose TImage objects record the bit depth that
 * DessinerBitmapParPlages checks before painting. BitmapLienOle and CopierFeuilleExcelEnImage
 * share PremierePagePDF: a source that is neither a PDF nor a readable picture is first exported
 * to a PDF in a temporary folder. That folder is deleted when its owner goes out of scope, so the
 * page is rendered before then.
 */
#include "printing/miseenpage/U_UtilsEditeur.h"

#include "core/U_KWEChemin.h"
#include "core/U_KWEFormater.h"
#include "platform/win/Excel.h"
#include "platform/win/LibreOffice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <poppler-qt6.h>

namespace {
std::unique_ptr<TListeImages> GListeImages;

// White with the top byte at zero. It matches only colours masked with 0xFFFFFF; an unmasked
// opaque white, 0xFFFFFFFF, would compare as different.
constexpr QRgb kBlanc = 0xFFFFFFu;

// Bits per pixel that a bitmap file declares in its information header; 0 when unreadable.
int BitsParPixelBMP(const QString& Fichier)
{
    QFile f(Fichier);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The depth is a two-byte little-endian value at offset 28, so 30 bytes are just enough to
    // read it.
    const QByteArray entete = f.read(30);
    if (entete.size() < 30 || !entete.startsWith("BM"))
        return 0;
    return qFromLittleEndian<quint16>(entete.constData() + 28);
}

// The colour of a pixel as red, green and blue only.
QRgb CouleurPixel(const QImage& Image, const QList<QRgb>& Palette, int x, int y)
{
    if (!Palette.isEmpty()) {
        // An index beyond the colour table counts as black instead of reading past its end.
        const int i = Image.pixelIndex(x, y);
        return (i < Palette.size() ? Palette[i] : 0u) & 0xFFFFFFu;
    }
    return Image.pixel(x, y) & 0xFFFFFFu;
}
}

// Looks the name up by exact text, so two spellings of one path are loaded twice, and a file
// changed on disk is not read again while cached. The list keeps ownership: the returned pointer
// survives later additions, because the images are held by unique_ptr, but not ToutSupprimer or
// LibererListeImages.
TImage* TListeImages::LImages(const QString& Value)
{
    for (int i = 0; i < Index.size(); ++i)
        if (Index[i] == Value)
            return FImages[size_t(i)].get();

    const QString ext = QFileInfo(Value).suffix().toLower();
    // The extension picks the format given to the reader; anything other than jpg, jpeg or png is
    // treated as a bitmap.
    QImageReader lecteur(Value, ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") ? "jpeg"
                                : ext == QLatin1String("png")                              ? "png"
                                                                                           : "bmp");
    QImage image = lecteur.read();
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("Image \"%1\" illisible : %2").arg(Value, lecteur.errorString()));
    // The depth recorded is not simply that of the decoded QImage: a bitmap reports what its
    // header declares, a PNG with an alpha channel counts as 32, and other JPEG or PNG files count
    // as 24 and are converted to match.
    int bits = 24;
    if (ext != QLatin1String("jpg") && ext != QLatin1String("jpeg") && ext != QLatin1String("png"))
        bits = BitsParPixelBMP(Value);
    else if (image.hasAlphaChannel())
        bits = 32;
    if (bits == 24)
        image = image.convertToFormat(QImage::Format_RGB888);
    // FImages and Index are parallel: position i in one describes position i in the other, so both
    // must grow and be cleared together.
    FImages.push_back(std::make_unique<TImage>(std::move(image), bits));
    Index.append(Value);
    return FImages.back().get();
}

void TListeImages::ToutSupprimer()
{
    FImages.clear();
    Index.clear();
}

TListeImages& ListeImages()
{
    if (!GListeImages)
        GListeImages = std::make_unique<TListeImages>();
    return *GListeImages;
}

void LibererListeImages()
{
    // Pointers obtained from LImages die here; the next call to ListeImages starts with an empty
    // cache.
    GListeImages.reset();
}

QString& RepertoireImages()
{
    static QString repertoire;
    return repertoire;
}

// Paints the picture as filled rectangles, one for each horizontal run of equal colour, instead of
// drawing it as an image. White runs are skipped, so the page shows through them.
void DessinerBitmapParPlages(QPainter& Canvas, const TImage& Bitmap, const QRect& Rect)
{
    if (Bitmap.BitsParPixel != 8 && Bitmap.BitsParPixel != 24)
        throw EInvalidGraphic(QStringLiteral("Seuls les bitmaps 8bits et 24bits sont gérés !"));
    const QImage& image = Bitmap.Bitmap;
    if (image.width() <= 0 || image.height() <= 0)
        return;
    const QList<QRgb> palette = image.format() == QImage::Format_Indexed8 ? image.colorTable() : QList<QRgb>();
    // Rect is given as a Windows rectangle: Right and Bottom are the first pixels outside.
    const int gauche = Rect.left(), haut = Rect.top();
    // Qt's right() is the last column inside, hence the + 1: a rectangle at left 10 and 200 wide
    // has right() 209, and a picture 100 pixels wide gets a scale of 2.
    const double sx = double(Rect.right() + 1 - gauche) / image.width();
    const double sy = double(Rect.bottom() + 1 - haut) / image.height();
    Canvas.save();
    Canvas.setPen(Qt::NoPen);
    for (int y = 0; y < image.height(); ++y) {
        int x = 0;
        while (x < image.width()) {
            const QRgb couleur = CouleurPixel(image, palette, x, y);
            int n = 1;
            while (x + n < image.width() && CouleurPixel(image, palette, x + n, y) == couleur)
                ++n;
            if (couleur != kBlanc) {
                const int l = int(KWEFormater::Arrondi(gauche + x * sx));
                const int t = int(KWEFormater::Arrondi(haut + y * sy));
                const int b = int(KWEFormater::Arrondi(t + sy));
                const int r = int(KWEFormater::Arrondi(l + n * sx));
                // This QRect constructor includes both corners, hence the - 1. With gauche 10,
                // scale 2, x 3 and n 4, l is 16 and r is 24, so columns 16 to 23 are filled.
                // QColor ignores the zero alpha left by the masking and paints opaque.
                Canvas.fillRect(QRect(QPoint(l, t), QPoint(r - 1, b - 1)), QColor(couleur));
            }
            x += n;
        }
    }
    Canvas.restore();
}

void DessinerBitmapDIB(QPainter& Canvas, const QImage& Bitmap, const QRect& Rect, bool Transparent)
{
    if (Bitmap.isNull())
        return;
    Canvas.save();
    // Smoothing is left off for one-bit pictures, which keeps their two colours free of blended
    // shades.
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform, Bitmap.depth() > 1);
    if (Transparent) {
        // White over the page leaves the page as it is: the picture is drawn through a mask that
        // hides its white pixels.
        QImage image = Bitmap.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
            // Zero is a fully transparent pixel. Only exact white is hidden; a near white such as
            // 0xFEFEFE is still drawn.
            for (int x = 0; x < image.width(); ++x)
                if ((ligne[x] & 0xFFFFFFu) == kBlanc)
                    ligne[x] = 0;
        }
        Canvas.drawImage(Rect, image);
    } else {
        Canvas.drawImage(Rect, Bitmap);
    }
    Canvas.restore();
}

int PixelsParPouceEcran()
{
    if (qGuiApp) {
        if (const QScreen* ecran = QGuiApplication::primaryScreen())
            return int(std::lround(ecran->logicalDotsPerInchY()));
    }
    // Without a GUI application or a screen, 96 is assumed, so the unit conversions still work.
    return 96;
}

int CmVersPixels(float Centimetres)
{
    // One inch is 2.54 cm: at 96 pixels per inch, 5 cm gives 188.98, rounded to 189.
    return int(std::lround(PixelsParPouceEcran() * double(Centimetres) / 2.54));
}

float DistancePoints(const QPoint& P1, const QPoint& P2)
{
    // The differences are held as doubles so that their squares cannot overflow an int.
    const double dx = P1.x() - P2.x(), dy = P1.y() - P2.y();
    return float(std::sqrt(dx * dx + dy * dy));
}

bool PointsEgaux(const QPoint& P1, const QPoint& P2)
{
    return P1 == P2;
}

QString RaccourcirChemin(const QString& Chemin)
{
    if (Chemin.size() <= 30)
        return Chemin;
    const int dernier = Chemin.lastIndexOf(QLatin1Char('\\'));
    // Keeps the drive and the last element: C:\Rapports\Archives\Clients\etat.cde becomes
    // C:\...\etat.cde.
    return Chemin.left(2) + QStringLiteral("\\...") + (dernier >= 0 ? Chemin.mid(dernier) : Chemin.mid(2));
}

// ---- Pictures of documents -----------------------------------------------------------------
std::unique_ptr<QTemporaryDir> DossierTemporairePrive(const QString& Prefixe)
{
    QString base = KWEChemin::GetCheminTemp();
    if (base.isEmpty())
        base = QDir::tempPath();
    // QTemporaryDir replaces the XXXXXX with random characters, so simultaneous calls get separate
    // folders. The caller owns the result, and destroying it removes the folder and its contents.
    auto dossier = std::make_unique<QTemporaryDir>(base + QLatin1Char('/') + Prefixe + QStringLiteral("XXXXXX"));
    if (!dossier->isValid())
        return nullptr;
    return dossier;
}

namespace {
// A private folder for one conversion.
std::unique_ptr<QTemporaryDir> DossierConversion()
{
    std::unique_ptr<QTemporaryDir> dossier = DossierTemporairePrive(QStringLiteral("ole-"));
    if (!dossier)
        throw EInOutError(QStringLiteral("Dossier temporaire impossible à créer dans \"%1\"").arg(KWEChemin::GetCheminTemp()));
    return dossier;
}
QImage PremierePagePDF(const QString& Fichier)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(Fichier);
    // A document that still needs a password loads but stays locked, so it is refused along with
    // one that fails to load.
    if (!document || document->isLocked())
        throw EInvalidGraphic(QStringLiteral("Le document \"%1\" ne peut pas être ouvert.").arg(Fichier));
    const std::unique_ptr<Poppler::Page> page = document->numPages() > 0 ? document->page(0) : nullptr;
    if (!page)
        throw EInvalidGraphic(QStringLiteral("Le document \"%1\" n'a aucune page.").arg(Fichier));
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    // Rendering at the screen's resolution gives the page its natural size in screen pixels: at 96
    // per inch, a width of 72 points becomes 96 pixels.
    const int ppp = PixelsParPouceEcran();
    QImage image = page->renderToImage(ppp, ppp);
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("La page 1 de \"%1\" ne peut pas être lue.").arg(Fichier));
    return image;
}

}  // namespace

// Tries the cheapest route first: a PDF is rendered directly, then a picture is decoded, and only
// what remains goes through LibreOffice. A file that looks like a picture but fails to decode also
// falls through to the conversion.
QImage BitmapLienOle(const QString& Fichier)
{
    const QString ext = QFileInfo(Fichier).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        return PremierePagePDF(Fichier);
    QImageReader lecteur(Fichier);
    if (lecteur.canRead()) {
        QImage image = lecteur.read();
        if (!image.isNull())
            return image;
    }
    if (!QFileInfo(Fichier).isFile())
        throw EInvalidGraphic(QStringLiteral("Le fichier \"%1\" est introuvable.").arg(Fichier));
    const QString programme = Win::ProgrammeTableur();
    if (programme.isEmpty())
        throw EOleSysError(QStringLiteral("\"%1\" ne peut pas être affiché : aucune suite bureautique n'est "
                                          "installée sur ce poste (LibreOffice, programme \"soffice\", introuvable).")
                               .arg(Fichier));
    // Must stay alive until PremierePagePDF has returned, since the PDF lies inside it; it is
    // removed on an exception too.
    const std::unique_ptr<QTemporaryDir> dossier = DossierConversion();
    const QString pdf = dossier->filePath(QStringLiteral("document.pdf"));
    Win::LibreOfficeConvertirEnPdf(programme, Fichier, pdf);
    return PremierePagePDF(pdf);
}

QImage CopierFeuilleExcelEnImage(TExcelApplication& ExcelApplication, bool PlageUtilisee)
{
    (void)PlageUtilisee;
    // The count itself serves as the workbook number: with three workbooks open, number 3 is
    // exported, and the first page of that PDF becomes the picture.
    const int actif = ExcelApplication.WorkbooksCount();
    if (actif < 1)
        throw EOleSysError(QStringLiteral("Aucun classeur ouvert."));
    const std::unique_ptr<QTemporaryDir> dossier = DossierConversion();
    const QString pdf = dossier->filePath(QStringLiteral("feuille.pdf"));
    ExcelApplication.ExporterPDF(actif, pdf);
    return PremierePagePDF(pdf);
}
