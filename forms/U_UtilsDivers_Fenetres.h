// Flat routines of U_UtilsDivers that draw or show windows: grid cell drawing (KWEDessiner), the
// logged message box (AfficherMessageDlg, declared in U_KweMessageDlg.h), amounts in labels and
// the named colours of the theme.
#pragma once
#include "core/U_UtilsDivers.h"
#include "forms/U_KWECreerFiches.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/mdBUTTONS.h"
#include "platform/db/DB.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QString>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class QPainter;

// KWEDessiner.Texte: the text drawn in the cell (CouleurTexte invalid: the grid's colour).
void DessinerTexte(QPainter& Canvas, const QRect& Rect, const QString& Texte, bool Gras,
                   TAlignment Alignement, const QColor& CouleurTexte = QColor(),
                   bool ForcerCouleur = false);
// KWEDessiner.Monnaie: the amount (locale text) drawn right-aligned in the cell.
void DessinerMonnaie(QPainter& Canvas, const QRect& Rect, const QString& Texte, bool AffZeros,
                     TKWETypeChamp Fmt, int Decalage);

// Writes the amount into the label (KWEFormater.Nombre, atcMonnetaire when AvecZero, else
// atcMonnetaireSansZero) and colours its text with the positive or negative amount colour.
void AfficherMontant(QLabel* Texte, bool AvecZero, Currency Montant);

// The window registry of the process (KWECreerFiches) and its CreerFiche: creates a window of
// type T into Fiche unless it already holds one.
TKWECreerFiches& ObtenirCreerFiches();
template <class T> void CreerFiche(T*& Fiche)
{
    ObtenirCreerFiches().CreerFiche(Fiche);
}

// The image list of a tree (the VCL's TreeView.Images): the icons its nodes show by index.
void DefinirImagesArbre(QTreeWidget* Arbre, const QList<QIcon>& Images);
QList<QIcon> ImagesArbre(const QTreeWidget* Arbre);
// Sets the image index and the selected-image index of a node (read back with ImageIndexNoeud
// and SelectedIndexNoeud) and shows the icon of that index from its tree's image list (none for
// an index outside it, such as -1); with Rafraichir the tree is repainted at once.
void AffecterImageNoeud(QTreeWidgetItem* Noeud, int Index, bool Rafraichir);
int ImageIndexNoeud(const QTreeWidgetItem* Noeud);
int SelectedIndexNoeud(const QTreeWidgetItem* Noeud);

// Current values of the named colours "JAUNE_ZX", "ROUGE_ZX" and "VERT_ZX".
QColor CouleurJauneZX();
QColor CouleurRougeZX();
QColor CouleurVertZX();

// A button that drops its popup menu: a click pops the menu up at the button's left edge, just
// below it; a right click opens nothing. The menu is not owned by the button.
class TCBoutonListe : public TXPBitBtn {
    Q_OBJECT
public:
    explicit TCBoutonListe(QWidget* AOwner = nullptr);
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* Menu) { FPopupMenu = Menu; }

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void Click();
    QPointer<QMenu> FPopupMenu;
};
