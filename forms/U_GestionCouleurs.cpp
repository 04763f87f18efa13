/*
 * Switches the suite's named colours between a light and a dark set and converts single colours
 * from one set to the other. A constant table holds both values of every colour, and the
 * process-wide variables hold the one in use. AffecterCouleur copies a column into the variables,
 * so it has to run again after a style change: EstCouleurZX and StringToColorZX read the
 * variables, while AdapterCouleurTheme asks the theme at each call.
 */
#include "forms/U_GestionCouleurs.h"

#include "forms/D_Theme.h"
#include "forms/U_KWEUtilsStyle.h"

namespace {

// The row order is shared with Variables() and the Clair(n) initialisers below, so a row moved
// here must move in both. Red is in the low byte: 0x80FFFF is blue 80, green FF, red FF, a pale
// yellow.
constexpr std::array<TCouleurNommee, 12> KTable{{
    {"Grise_ZX", 0xD7D7D7, 0x3E3E3E},
    {"GRISE_CLAIR_ZX", 0xF2F2F2, 0x535353},
    {"JAUNE_ZX", 0x80FFFF, 0xFFDCB9},
    {"ROUGE_ZX", 0x8080FF, 0x8D80E4},
    {"VERT_ZX", 0xBFD3AD, 0xBFD3AD},
    {"BLEU_ZX", 0xFFD3AD, 0xFFD3AD},
    {"VIOLET_ZX", 0xFFCCE3, 0xFFCCE3},
    {"ORANGE_ZX", 0x80AAFF, 0x80AAFF},
    {"GRIS_LIGNE_ZX", 0xF6F6F6, 0x575757},
    {"JAUNE_FONCE_LIGNE_ZX", 0x84F2FB, 0x84F2FB},
    {"GRIS_SOUS_COL", 0xE8E8E8, 0x4B4B4B},
    {"GRIS_COL", 0xC8C8C8, 0x323232},
}};

QColor Clair(int i)
{
    return CouleurVCL(KTable[size_t(i)].Clair);
}

// The variables in table order.
std::array<QColor*, 12> Variables()
{
    return {&Grise_ZX, &GRISE_CLAIR_ZX, &JAUNE_ZX, &ROUGE_ZX, &VERT_ZX, &BLEU_ZX, &VIOLET_ZX,
            &ORANGE_ZX, &GRIS_LIGNE_ZX, &JAUNE_FONCE_LIGNE_ZX, &GRIS_SOUS_COL, &GRIS_COL};
}

// An invalid colour matches no row, so AdapterCouleurTheme hands it back unchanged.
bool Egale(const QColor& c, uint32_t valeur)
{
    return c.isValid() && CouleurEnVCL(c) == valeur;
}

}

// Before any style is applied the light values are current.
QColor Grise_ZX = Clair(0);
QColor GRISE_CLAIR_ZX = Clair(1);
QColor JAUNE_ZX = Clair(2);
QColor ROUGE_ZX = Clair(3);
QColor VERT_ZX = Clair(4);
QColor BLEU_ZX = Clair(5);
QColor VIOLET_ZX = Clair(6);
QColor ORANGE_ZX = Clair(7);
QColor GRIS_LIGNE_ZX = Clair(8);
QColor JAUNE_FONCE_LIGNE_ZX = Clair(9);
QColor GRIS_SOUS_COL = Clair(10);
QColor GRIS_COL = Clair(11);

const std::array<TCouleurNommee, 12>& TGestionCouleur::Table()
{
    return KTable;
}

bool TGestionCouleur::EstVarianteSombre()
{
    TDataModuleTheme* theme = DataModuleTheme();
    if (!theme->EstThemeActif())
        return false;
    const QString nom = theme->StyleEnCours();
    return nom == QLatin1String("Compta_Sombre") || nom == QLatin1String("Compta_Sombre_Menu");
}

void TGestionCouleur::AffecterCouleur()
{
    const bool sombre = EstVarianteSombre();
    const auto vars = Variables();
    for (size_t i = 0; i < KTable.size(); ++i)
        *vars[i] = CouleurVCL(sombre ? KTable[i].Sombre : KTable[i].Clair);
}

QColor TGestionCouleur::AdapterCouleurTheme(const QColor& CouleurOrigine)
{
    const bool sombre = EstVarianteSombre();
    for (const TCouleurNommee& ligne : KTable) {
        // Under a dark style 0xD7D7D7 is found in the light column of row 0 and comes back as
        // 0x3E3E3E.
        const uint32_t depuis = sombre ? ligne.Clair : ligne.Sombre;
        if (Egale(CouleurOrigine, depuis))
            return CouleurVCL(sombre ? ligne.Sombre : ligne.Clair);
    }
    return CouleurOrigine;
}

bool TGestionCouleur::EstCouleurZX(const QColor& CouleurATester)
{
    // rgb() leaves the alpha out, so a half-transparent colour still matches.
    for (const QColor* c : Variables())
        if (CouleurATester.isValid() && c->rgb() == CouleurATester.rgb())
            return true;
    return false;
}

QColor TGestionCouleur::StringToColorZX(const QString& CouleurATester)
{
    const auto vars = Variables();
    for (size_t i = 0; i < KTable.size(); ++i)
        if (CouleurATester == QLatin1String(KTable[i].Nom))
            return *vars[i];
    return Grise_ZX;
}
