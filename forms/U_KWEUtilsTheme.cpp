/*
 * Chooses the colours of amounts, grids and backgrounds, and writes them into widget palettes. The
 * amount colours and the acrylic shade ask ThemeSombreActif at each call, while the background and
 * automatic text routines hand back the colour they were given. AdapterComposantsAuTheme and
 * InitialiserGrille read a widget's current palette, pass its colours through these routines and
 * set the result, so a theme change reaches a widget only when they are called again.
 */
#include "forms/U_KWEUtilsTheme.h"

#include <QAbstractItemView>
#include <QPalette>

#include "forms/D_Theme.h"
#include "forms/U_EditMonnaie.h"
#include "forms/U_GestionCouleurs.h"
#include "forms/U_KWEUtilsStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPalette>

namespace {

bool ThemeSombreActif()
{
    TDataModuleTheme* theme = DataModuleTheme();
    return theme->EstThemeActif() && theme->EstThemeSombre();
}

// Labels draw with WindowText and edits with Text, so setting both lets one helper serve either.
// Without a colour group, setColor changes the active, inactive and disabled colours alike.
void DefinirCouleurTexteUtilsTheme(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

void DefinirCouleurFond(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}


}

QColor KWEUtilsTheme::ObtenirCouleurMontantPositif()
{
    return ThemeSombreActif() ? KWEUtilsStyle::ObtenirCouleurBleuClair() : CouleurVCL(clBlue);
}

QColor KWEUtilsTheme::ObtenirCouleurMontantNegatif()
{
    return ThemeSombreActif() ? KWEUtilsStyle::ObtenirCouleurRougeClair() : CouleurVCL(clRed);
}

QColor KWEUtilsTheme::ObtenirCouleurTexteGrille(TKWETypeCellule TypeCellule, const QColor& CouleurDefaut)
{
    if (CouleurDefaut.isValid())
        return CouleurDefaut;
    return TypeCellule == atcSelection ? QColor(Qt::white) : QColor(Qt::black);
}

QColor KWEUtilsTheme::ObtenirCouleurFondCellule(TKWETypeCellule TypeCellule, const QColor& CouleurDefaut,
                                                TKWETypeTheme Theme)
{
    // Without an active style there is no grid element to read: the caller's colour stands.
    (void)TypeCellule;
    (void)Theme;
    return CouleurDefaut;
}

QColor KWEUtilsTheme::ObtenirCouleurTexteAuto(const QColor& CouleurDuFond, const QColor& CouleurDuTexte)
{
    (void)CouleurDuFond;
    return CouleurDuTexte;
}

QColor KWEUtilsTheme::ObtenirCouleurFond(const QColor& Couleur, TKWEFondComposant ComposantFond)
{
    (void)ComposantFond;
    return Couleur;
}

void KWEUtilsTheme::AdapterComposantsAuTheme(QObject* Composant)
{
    if (!Composant)
        return;
    if (auto* label = qobject_cast<QLabel*>(Composant)) {
        // TLabelMonnaie is itself a QLabel, so it must be picked out before the general label
        // rules; only its background is set here.
        if (auto* montant = qobject_cast<TLabelMonnaie*>(label)) {
            DefinirCouleurFond(montant, ObtenirCouleurFond(montant->palette().color(QPalette::Window), afcEdit));
            return;
        }
        const QColor c = label->palette().color(QPalette::WindowText);
        // A label in the default text colour or in black is left alone, even if the desktop's own
        // text colour happens to be a red or a blue.
        if (c.rgb() == CouleurVCL(clWindowText).rgb() || c.rgb() == QColor(Qt::black).rgb())
            return;
        // The tests also accept the light and dark variants, so a second call after a theme change
        // turns light red back into red; maroon becomes the amount red as well. A label of another
        // colour keeps it.
        if (KWEUtilsStyle::EstCouleurRouge(c))
            DefinirCouleurTexteUtilsTheme(label, ObtenirCouleurMontantNegatif());
        else if (KWEUtilsStyle::EstCouleurBleu(c))
            DefinirCouleurTexteUtilsTheme(label, ObtenirCouleurMontantPositif());
        return;
    }
    if (auto* edit = qobject_cast<TEditMonnaie*>(Composant)) {
        DefinirCouleurFond(edit, ObtenirCouleurFond(edit->palette().color(QPalette::Base), afcEdit));
        const Currency m = edit->Montant();
        // Zero counts as positive and gets the blue. The sign is the one the amount has at the
        // time of this call.
        DefinirCouleurTexteUtilsTheme(edit, m >= Currency(0) ? ObtenirCouleurMontantPositif()
                                                     : ObtenirCouleurMontantNegatif());
        return;
    }
}

QColor KWEUtilsTheme::ObtenirCouleurPourAcrylic(const QColor& Couleur)
{
    // Channels stop at 0: without a dark theme (200, 100, 40) becomes (140, 40, 0).
    return KWEUtilsStyle::AssombrirCouleur(Couleur, ThemeSombreActif() ? 35 : 60);
}

void KWEUtilsTheme::DessinerElementAcrylic(QPainter& Canvas, const QColor& Couleur, const QRect& Rectangle)
{
    Canvas.fillRect(QRect(0, 0, Rectangle.width(), Rectangle.height()), ObtenirCouleurPourAcrylic(Couleur));
}

void KWEUtilsTheme::InitialiserGrille(QObject* Grille)
{
    auto* vue = qobject_cast<QAbstractItemView*>(Grille);
    if (!vue)
        return;
    QPalette p = vue->palette();
    const QColor texte = ObtenirCouleurTexteGrille(atcNormal);
    // The base colour comes back unchanged and the alternate one is derived from it, so repeated
    // calls do not drift: a white base gives 245, 245, 245 each time.
    const QColor bande = ObtenirCouleurFondCellule(atcNormal, p.color(QPalette::Active, QPalette::Base));
    // The disabled group is left out, so a disabled grid keeps its own colours. AlternateBase
    // shows only in a view that has alternating row colours switched on, which is not done here.
    for (QPalette::ColorGroup groupe : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(groupe, QPalette::Text, texte);
        p.setColor(groupe, QPalette::Base, bande);
        p.setColor(groupe, QPalette::AlternateBase, KWEUtilsStyle::DeterminerCouleurAlternative(bande));
    }
    vue->setPalette(p);
}
