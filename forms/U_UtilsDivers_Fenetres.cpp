// Flat routines of U_UtilsDivers that draw or show windows.
#include "forms/U_UtilsDivers_Fenetres.h"
#include "forms/U_GestionCouleurs.h"
#include "forms/U_KWEDessiner.h"
#include "forms/U_KWEUtilsTheme.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QTreeWidget>

// Draws grid cells, shows amounts in labels, manages the images of tree nodes and drops a menu
// from a button. A tree carries its icon list as a dynamic property, and its nodes carry their
// indexes as item data. AffecterImageNoeud resolves the index to an icon at the time of the call,
// so the list must be set and the node placed in its tree beforehand; replacing the list later
// leaves the icons already shown unchanged.
void DessinerTexte(QPainter& Canvas, const QRect& Rect, const QString& Texte, bool Gras,
                   TAlignment Alignement, const QColor& CouleurTexte, bool ForcerCouleur)
{
    KWEDessiner::Texte(Canvas, Rect, Texte, Gras, Alignement, CouleurTexte, ForcerCouleur);
}

void DessinerMonnaie(QPainter& Canvas, const QRect& Rect, const QString& Texte, bool AffZeros,
                     TKWETypeChamp Fmt, int Decalage)
{
    KWEDessiner::Monnaie(Canvas, Rect, Texte, AffZeros, Fmt, Decalage);
}

void AfficherMontant(QLabel* Texte, bool AvecZero, Currency Montant)
{
    if (!Texte)
        return;
    Texte->setText(
        KWEFormater::Nombre(Montant.ToDouble(), AvecZero ? atcMonnetaire : atcMonnetaireSansZero));
    // The label's own palette is copied and put back, so its other colours survive. Zero takes the
    // positive colour; -0.01 takes the negative one.
    QPalette p = Texte->palette();
    p.setColor(QPalette::WindowText, Montant >= Currency(0)
                                         ? KWEUtilsTheme::ObtenirCouleurMontantPositif()
                                         : KWEUtilsTheme::ObtenirCouleurMontantNegatif());
    Texte->setPalette(p);
}

TKWECreerFiches& ObtenirCreerFiches()
{
    return KWECreerFiches();
}

namespace {
const char* const KProprieteImages = "kweImagesArbre";
// Roles of a node that keep its two indexes (-1 until set, as a new tree node has).
constexpr int KRoleImageIndex = Qt::UserRole + 0x4B01;
// Both roles sit in column 0 beside whatever data callers store there, so other code must not
// reuse these numbers on the same nodes.
constexpr int KRoleSelectedIndex = Qt::UserRole + 0x4B02;

int IndexNoeud(const QTreeWidgetItem* noeud, int role)
{
    if (!noeud)
        return -1;
    const QVariant v = noeud->data(0, role);
    // Without the validity test, an index never set would read as 0, the first image, instead of
    // -1.
    return v.isValid() ? v.toInt() : -1;
}
}  // namespace

void DefinirImagesArbre(QTreeWidget* Arbre, const QList<QIcon>& Images)
{
    if (Arbre)
        Arbre->setProperty(KProprieteImages, QVariant::fromValue(Images));
}

QList<QIcon> ImagesArbre(const QTreeWidget* Arbre)
{
    return Arbre ? Arbre->property(KProprieteImages).value<QList<QIcon>>() : QList<QIcon>();
}

void AffecterImageNoeud(QTreeWidgetItem* Noeud, int Index, bool Rafraichir)
{
    if (!Noeud)
        return;
    Noeud->setData(0, KRoleImageIndex, Index);
    Noeud->setData(0, KRoleSelectedIndex, Index);
    // Null for a node not yet in a tree: its indexes are stored, but its icon stays empty.
    QTreeWidget* arbre = Noeud->treeWidget();
    const QList<QIcon> images = ImagesArbre(arbre);
    // With three images, index 2 shows the last one, while 3 or -1 clears the icon.
    Noeud->setIcon(0, Index >= 0 && Index < images.size() ? images.at(Index) : QIcon());
    if (Rafraichir && arbre)
        arbre->viewport()->repaint();
}

int ImageIndexNoeud(const QTreeWidgetItem* Noeud)
{
    return IndexNoeud(Noeud, KRoleImageIndex);
}

int SelectedIndexNoeud(const QTreeWidgetItem* Noeud)
{
    return IndexNoeud(Noeud, KRoleSelectedIndex);
}

QColor CouleurJauneZX() { return JAUNE_ZX; }
QColor CouleurRougeZX() { return ROUGE_ZX; }
QColor CouleurVertZX() { return VERT_ZX; }

TCBoutonListe::TCBoutonListe(QWidget* AOwner) : TXPBitBtn(AOwner)
{
    connect(this, &QPushButton::clicked, this, &TCBoutonListe::Click);
}

void TCBoutonListe::Click()
{
    // The QPointer becomes null when the menu is destroyed elsewhere, so a later click does
    // nothing. popup returns without waiting for a choice.
    if (FPopupMenu)
        FPopupMenu->popup(mapToGlobal(QPoint(0, height())));
}

// Accepting the event also keeps it from reaching the parent widget, whose own context menu could
// open otherwise.
void TCBoutonListe::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }
