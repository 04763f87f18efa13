// Drawing routines shared by the report components and the report sheet: the image cache
// ListeImages (one picture per file name, loaded on first use), bitmaps drawn as runs of colour
// with white left transparent, centimetres to screen pixels, distances and shortened paths.
#pragma once
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QPainter;
class QTemporaryDir;
class TExcelApplication;

// The picture of one image file, shared by every component that shows that file, with the
// number of bits per pixel of its bitmap (what a bitmap file declares; 24 for a JPEG or an opaque
// PNG, 32 for a PNG with transparency).
class TImage {
public:
    TImage(QImage Bitmap, int BitsParPixel) : Bitmap(std::move(Bitmap)), BitsParPixel(BitsParPixel) {}
    QImage Bitmap;
    int BitsParPixel;
};

// Cache of pictures by file name. Index[i] is the file name of item i; names compare exactly.
class TListeImages {
public:
    // The picture of the file, loaded on first use by its extension (".jpg"/".jpeg" JPEG, ".png"
    // PNG, anything else a bitmap file). A file that cannot be loaded raises EInvalidGraphic;
    // nothing is added to the cache then.
    TImage* LImages(const QString& Value);
    void ToutSupprimer();
    int Count() const { return int(FImages.size()); }
    QStringList Index;

private:
    std::vector<std::unique_ptr<TImage>> FImages;
};

// The process-wide cache, emptied by LibererListeImages (and at exit).
TListeImages& ListeImages();
void LibererListeImages();

// The folder of the report images set when an environment opens; empty at start.
QString& RepertoireImages();

// Raised for a picture that cannot be drawn or loaded.
#include "platform/rtl/Exception.h"
KWE_DECLARE_EXCEPTION(EInvalidGraphic, Exception)

// Draws the bitmap into Rect as filled rectangles, one per run of equal colour on a row; white
// runs are skipped (white is transparent). Only 8-bit indexed and 24-bit bitmaps: any other
// depth raises EInvalidGraphic "Seuls les bitmaps 8bits et 24bits sont gérés !".
void DessinerBitmapParPlages(QPainter& Canvas, const TImage& Bitmap, const QRect& Rect);
// Stretches the whole bitmap into Rect. Transparent: white lets the page show through (a mask
// stands for the AND raster operation, so this holds on every device, PDF included).
void DessinerBitmapDIB(QPainter& Canvas, const QImage& Bitmap, const QRect& Rect, bool Transparent);

// Screen pixels per inch (the primary screen's logical resolution, 96 without a screen).
int PixelsParPouceEcran();
int CmVersPixels(float Centimetres);
float DistancePoints(const QPoint& P1, const QPoint& P2);
bool PointsEgaux(const QPoint& P1, const QPoint& P2);
// A path of at most 30 characters as is; otherwise its first two characters + "\..." + the part
// from its last "\" to the end.
QString RaccourcirChemin(const QString& Chemin);

// A private folder of the user's temporary folder (Prefixe + random letters), removed with
// everything in it when the object goes; nullptr when it cannot be made.
std::unique_ptr<QTemporaryDir> DossierTemporairePrive(const QString& Prefixe);

// The picture of a linked document: the first page of a PDF, a picture file as itself, any other
// document (word processing, spreadsheet...) through the office program as its first printed
// page. Failures pass to the caller (EOleSysError without an office program).
QImage BitmapLienOle(const QString& Fichier);
// The active sheet (the last workbook opened) of the application as printed: its used range, or
// all its cells when PlageUtilisee is false, as far as the application tells them apart (the
// LibreOffice stand-in prints the sheet's print range either way).
QImage CopierFeuilleExcelEnImage(TExcelApplication& ExcelApplication, bool PlageUtilisee);
