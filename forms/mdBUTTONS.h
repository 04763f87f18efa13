// The styled bit button that finds its own picture from its caption (TXPBitBtn) and the
// process-wide registry of caption keywords and their pictures (TReferentielImage). No visual
// style is ever active on this platform: the button is drawn by the desktop style, with the
// picture chosen here (registry picture when ImageAuto finds one, else its own glyph).
#pragma once
#include <QImage>
#include <QPushButton>
#include <QString>
#include <map>

// Caption keyword -> picture, looked up without regard to case. Owns its pictures.
class TReferentielImage {
public:
    TReferentielImage() = default;
    TReferentielImage(const TReferentielImage&) = delete;
    TReferentielImage& operator=(const TReferentielImage&) = delete;

    // Frees every picture and empties the registry.
    void Vider();
    // Adds Libelle with the picture read from the resource or file NomRessource (a picture that
    // cannot be read is not added); a keyword already present is kept as it is.
    void Ajouter(const QString& Libelle, const QString& NomRessource);
    void Ajouter(const QString& Libelle, const QImage& Image);
    // Libelle lower-cased with every "&" and "." removed, looked up exactly (ignoring case); a
    // null image when the keyword is absent.
    QImage TrouverImage(const QString& Libelle) const;
    int Count() const { return int(FImages.size()); }

    // The key a caption is looked up under.
    static QString Cle(const QString& Libelle);

private:
    std::map<QString, QImage> FImages;
};

// The process-wide registry, created on first use.
TReferentielImage& ReferentielImage();

// Button states of a glyph strip.
enum TEtatBouton { ebNormal, ebSurvol, ebEnfonce, ebDesactive };

class TXPBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TXPBitBtn(QWidget* AOwner = nullptr);

    QString Caption() const { return FCaption; }
    // Keeps the full caption; the text shown drops a final "..." when the picture leaves too
    // little room (TexteAffiche).
    void SetCaption(const QString& Caption);

    bool ImageAuto() const { return FImageAuto; }
    void SetImageAuto(bool Valeur);
    // The button's own picture, a strip of NumGlyphs glyphs side by side (normal, hot, pressed,
    // disabled).
    QImage Glyph() const { return FGlyph; }
    void SetGlyph(const QImage& Glyph, int NumGlyphs = 1);
    int NumGlyphs() const { return FNumGlyphs; }
    QImage CustomGlyph() const { return FCustomGlyph; }
    void SetCustomGlyph(const QImage& Image);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Spacing);

    // The picture in use: the registry's picture for the caption when ImageAuto finds one, else
    // the glyph strip. (CustomGlyph is kept for the styled drawing, which this platform never
    // uses.)
    QImage ImageChoisie() const;
    // The caption shown.
    QString TexteAffiche() const;

    // The slice of a strip for a state: glyph 2 hot, 3 pressed, 4 disabled, 1 otherwise (1 when
    // the strip is shorter); a disabled single glyph is drawn grey ((r + g + b) / 3).
    static QImage DessinerGlyphe(const QImage& Image, int NbGlyphes, TEtatBouton Etat);

protected:
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    int NbGlyphesImage() const;
    bool TexteTientAvecImage(const QString& Texte, int LargeurImage) const;
    void MettreAJour();

    QString FCaption;
    QImage FGlyph;
    int FNumGlyphs = 1;
    QImage FCustomGlyph;
    bool FImageAuto = true;
    bool fHasFocus = false;
    bool fMouseOver = false;
    int FSpacing = 4;
};
