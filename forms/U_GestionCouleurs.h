// The twelve named background colours of the suite, each with a light and a dark value, and the
// process-wide variables that hold the variant in use (dark only under the "Compta_Sombre"
// styles). TGestionCouleur switches them and translates colours between the two variants.
#pragma once
#include <QColor>
#include <QString>
#include <array>
#include <cstdint>

// The current variant of each named colour (light values until a dark accounting style is active).
extern QColor Grise_ZX;
extern QColor GRISE_CLAIR_ZX;
extern QColor JAUNE_ZX;
extern QColor ROUGE_ZX;
extern QColor VERT_ZX;
extern QColor BLEU_ZX;
extern QColor VIOLET_ZX;
extern QColor ORANGE_ZX;
extern QColor GRIS_LIGNE_ZX;
extern QColor JAUNE_FONCE_LIGNE_ZX;
extern QColor GRIS_SOUS_COL;
extern QColor GRIS_COL;

struct TCouleurNommee {
    const char* Nom;    // text form, as StringToColorZX reads it
    uint32_t Clair;     // colour numbers (red in the low byte)
    uint32_t Sombre;
};

class TGestionCouleur {
public:
    TGestionCouleur() = delete;

    // The constant table, in its fixed order.
    static const std::array<TCouleurNommee, 12>& Table();
    // True when the dark column is the current one: a style is active and its name is exactly
    // "Compta_Sombre" or "Compta_Sombre_Menu".
    static bool EstVarianteSombre();
    // Sets the twelve variables to the light or the dark column.
    static void AffecterCouleur();
    // A colour equal to a value of the other column becomes the current value of its row (first
    // row in table order wins); any other colour is returned unchanged.
    static QColor AdapterCouleurTheme(const QColor& CouleurOrigine);
    // True when the colour equals one of the twelve current values.
    static bool EstCouleurZX(const QColor& CouleurATester);
    // Current value of the colour named exactly CouleurATester; "Grise_ZX" for any other text.
    static QColor StringToColorZX(const QString& CouleurATester);
};
