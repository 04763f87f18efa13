// The process-wide theme module: the application kind and light/dark choice, the two icon
// collections (light and dark drawings, our own SVG icons kept as resources) that themed controls
// draw from, the application logo, the connected user's circular picture, the caption-keyword
// table of the styled buttons and the two sort indicators of grid titles. This platform has no
// visual-style engine, so no style ever becomes active: EstThemeActif stays false, the working
// collection keeps the light drawings and every theme-aware colour routine gives its classic
// value.
#pragma once
#include "forms/U_InfosUtilisateur.h"
#include "platform/ui/SVGIconImageCollection.h"

#include <QColor>
#include <QRect>
#include <QImage>
#include <QObject>
#include <QString>
#include <array>
#include <memory>

class QPainter;

enum TAppStyle : int { tasTolvane, tasCompta, tasPaie };

// One row of the caption-keyword table: a keyword of a button caption and its icon name.
struct TImageBouton {
    const char* MotCle;   // UTF-8
    const char* Icone;
};

class TDataModuleTheme : public QObject {
    Q_OBJECT
public:
    explicit TDataModuleTheme(QObject* AOwner = nullptr);
    ~TDataModuleTheme() override;

    // The single instance, created without owner on the first call.
    static TDataModuleTheme* ObtenirInstance();
    static void LibererInstance();

    // "COMPTA" for tasCompta, "PAIE" for tasPaie, "TOLVANE" otherwise.
    QString ObtenirNomThemeApplication() const;
    static QString NomThemeApplication(TAppStyle AppStyle);

    // Reads the light/dark choice (Software\MERIL-TASKA, section "Theme", value "Sombre", default
    // "False"), then applies.
    void AppliquerTheme(TAppStyle AppStyle);
    // Applies a style when the platform's style services are enabled; they never are here, and
    // then nothing at all happens (the windows keep the desktop look).
    void AppliquerTheme(TAppStyle AppStyle, bool Sombre);

    // Name of the style made active by the last AppliquerTheme; empty when none.
    QString StyleEnCours() const { return FStyleEnCours; }
    bool EstThemeSombre() const { return FEstThemeSombre; }
    bool EstThemeActif() const { return !FStyleEnCours.isEmpty(); }
    TAppStyle AppStyleEnCours() const { return FAppStyleEnCours; }

    // The collection every caller draws from (the light drawings until a dark theme is applied),
    // the dark drawings, and the light ones kept aside.
    TSVGIconImageCollection& SVGIconImageCollection() { return FSVGIconImageCollection; }
    const TSVGIconImageCollection& SVGIconImageCollectionSombre() const { return FSVGIconImageCollectionSombre; }
    const TSVGIconImageCollection& SVGIconImageCollectionClair() const { return FSVGIconImageCollectionClair; }

    // Name of the application's logo icon: "LogoApp\COMPTAWEB" when the command line gives a
    // non-empty "/UUID=" value, else "LogoApp\" + ObtenirNomThemeApplication.
    QString NomLogoApp() const;
    // Draws the logo icon over ClientRect in its own colours (Proportionnel and CouleurFond do
    // not change the drawing).
    void DessinerLogoApp(QPainter& ACanvas, const QRect& ClientRect, bool Proportionnel,
                         const QColor& CouleurFond) const;
    // A new W x H picture of the logo in its own colours over CouleurFond, fully opaque.
    QImage ObtenirImageApplication(int W, int H, const QColor& CouleurFond) const;

    // A W x H picture over CouleurFond: the user's image (CheminImage) cut to a circle, or, when
    // there is none or it cannot be read (logged), the initials in CouleurTexte, bold, TailleText
    // pixels high, on a disc of CouleurRond.
    QImage ObtenirImageUtilisateur(const TKWEInfosUtilisateur& InfosUtil, int W, int H,
                                   const QColor& CouleurRond, const QColor& CouleurTexte,
                                   const QColor& CouleurFond, int TailleText) const;
    // First letter of Prenom and of Nom (the first two of Nom without Prenom), ASCII upper-cased.
    static QString Initiales(const TKWEInfosUtilisateur& InfosUtil);

private:
    static void DessinerInitiales(QImage& Image, const TKWEInfosUtilisateur& InfosUtil,
                                  const QColor& CouleurRond, const QColor& CouleurTexte,
                                  int TailleText);

    TSVGIconImageCollection FSVGIconImageCollection;
    TSVGIconImageCollection FSVGIconImageCollectionSombre;
    TSVGIconImageCollection FSVGIconImageCollectionClair;
    TAppStyle FAppStyleEnCours = tasTolvane;
    QString FStyleEnCours;
    bool FEstThemeSombre = false;
};

// TDataModuleTheme::ObtenirInstance().
TDataModuleTheme* DataModuleTheme();

// The caption-keyword table (53 rows, in its fixed order).
const std::array<TImageBouton, 53>& TableImagesBoutons();

// The two 16 x 16 sort indicators of grid titles: index 0 ascending (A to Z), 1 descending.
const std::array<QImage, 2>& ImagesTri();
