// TReferentielImage and TXPBitBtn.
#include "forms/mdBUTTONS.h"
#include "platform/rtl/SysUtils.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>

// ---------------------------------------------------------------- TReferentielImage

QString TReferentielImage::Cle(const QString& Libelle)
{
    QString s = Libelle.toLower();
    s.remove(QLatin1Char('&'));
    s.remove(QLatin1Char('.'));
    return s;
}

void TReferentielImage::Vider() { FImages.clear(); }

void TReferentielImage::Ajouter(const QString& Libelle, const QString& NomRessource)
{
    const QImage image(NomRessource);
    if (!image.isNull())
        Ajouter(Libelle, image);
}

void TReferentielImage::Ajouter(const QString& Libelle, const QImage& Image)
{
    // Sorted list with duplicates ignored: the first picture of a keyword stays.
    FImages.emplace(Libelle.toLower(), Image);
}

QImage TReferentielImage::TrouverImage(const QString& Libelle) const
{
    const auto it = FImages.find(Cle(Libelle));
    return it == FImages.end() ? QImage() : it->second;
}

TReferentielImage& ReferentielImage()
{
    static TReferentielImage referentiel;
    return referentiel;
}

// ---------------------------------------------------------------- TXPBitBtn

TXPBitBtn::TXPBitBtn(QWidget* AOwner) : QPushButton(AOwner) {}

void TXPBitBtn::SetCaption(const QString& Caption)
{
    FCaption = Caption;
    MettreAJour();
}

void TXPBitBtn::SetImageAuto(bool Valeur)
{
    FImageAuto = Valeur;
    MettreAJour();
}

void TXPBitBtn::SetGlyph(const QImage& Glyph, int NumGlyphs)
{
    FGlyph = Glyph;
    FNumGlyphs = qMax(1, NumGlyphs);
    MettreAJour();
}

void TXPBitBtn::SetCustomGlyph(const QImage& Image) { FCustomGlyph = Image; }

void TXPBitBtn::SetSpacing(int Spacing)
{
    FSpacing = Spacing;
    MettreAJour();
}

int TXPBitBtn::NbGlyphesImage() const
{
    const bool duReferentiel = FImageAuto && !ReferentielImage().TrouverImage(FCaption).isNull();
    return duReferentiel ? 1 : FNumGlyphs;
}

QImage TXPBitBtn::ImageChoisie() const
{
    if (FImageAuto) {
        const QImage image = ReferentielImage().TrouverImage(FCaption);
        if (!image.isNull())
            return image;
    }
    return FGlyph;
}

bool TXPBitBtn::TexteTientAvecImage(const QString& Texte, int LargeurImage) const
{
    // Glyph-left layout: the glyph 4 pixels from the left edge, then the spacing, then the text.
    const int largeurTexte = fontMetrics().horizontalAdvance(QString(Texte).remove(QLatin1Char('&')));
    return LargeurImage + FSpacing + 4 + largeurTexte < width() - FSpacing;
}

QString TXPBitBtn::TexteAffiche() const
{
    const QImage image = ImageChoisie();
    if (image.isNull() || !FCaption.endsWith(QLatin1String("...")))
        return FCaption;
    const int largeurGlyphe = image.width() / NbGlyphesImage();
    if (TexteTientAvecImage(FCaption, largeurGlyphe))
        return FCaption;
    return FCaption.left(FCaption.size() - 3);
}

QImage TXPBitBtn::DessinerGlyphe(const QImage& Image, int NbGlyphes, TEtatBouton Etat)
{
    if (Image.isNull())
        return QImage();
    NbGlyphes = qMax(1, NbGlyphes);
    const int largeur = Image.width() / NbGlyphes;
    if (Etat == ebDesactive && NbGlyphes == 1) {
        QImage gris = Image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < gris.height(); ++y) {
            auto* ligne = reinterpret_cast<QRgb*>(gris.scanLine(y));
            for (int x = 0; x < gris.width(); ++x) {
                const QRgb c = ligne[x];
                const int g = (qRed(c) + qGreen(c) + qBlue(c)) / 3;
                ligne[x] = qRgba(g, g, g, qAlpha(c));
            }
        }
        return gris;
    }
    int numero = 1;
    switch (Etat) {
    case ebSurvol: numero = 2; break;
    case ebEnfonce: numero = 3; break;
    case ebDesactive: numero = 4; break;
    case ebNormal: numero = 1; break;
    }
    if (numero > NbGlyphes)
        numero = 1;
    return Image.copy((numero - 1) * largeur, 0, largeur, Image.height());
}

void TXPBitBtn::MettreAJour()
{
    const QImage image = ImageChoisie();
    const int nb = NbGlyphesImage();
    QIcon icone;
    if (!image.isNull()) {
        icone.addPixmap(QPixmap::fromImage(DessinerGlyphe(image, nb, ebNormal)), QIcon::Normal);
        icone.addPixmap(QPixmap::fromImage(DessinerGlyphe(image, nb, ebSurvol)), QIcon::Active);
        icone.addPixmap(QPixmap::fromImage(DessinerGlyphe(image, nb, ebDesactive)), QIcon::Disabled);
        const int largeur = image.width() / nb;
        setIconSize(QSize(largeur, image.height()));
        // A caption that does not fit beside the picture tightens the spacing to 2.
        if (!TexteTientAvecImage(FCaption, largeur) && FSpacing != 2)
            FSpacing = 2;
    }
    setIcon(icone);
    setText(TexteAffiche());
}

void TXPBitBtn::changeEvent(QEvent* e)
{
    QPushButton::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        MettreAJour();
}

void TXPBitBtn::resizeEvent(QResizeEvent* e)
{
    QPushButton::resizeEvent(e);
    MettreAJour();
}

void TXPBitBtn::enterEvent(QEnterEvent* e)
{
    fMouseOver = true;
    QPushButton::enterEvent(e);
    update();
}

void TXPBitBtn::leaveEvent(QEvent* e)
{
    fMouseOver = false;
    QPushButton::leaveEvent(e);
    update();
}

void TXPBitBtn::focusInEvent(QFocusEvent* e)
{
    fHasFocus = true;
    QPushButton::focusInEvent(e);
}

void TXPBitBtn::focusOutEvent(QFocusEvent* e)
{
    fHasFocus = false;
    QPushButton::focusOutEvent(e);
}
