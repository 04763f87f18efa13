// Flat routines of U_UtilsDivers that draw or show windows: grid cell drawing (KWEDessiner), the
// logged message box (AfficherMessageDlg, declared in U_KweMessageDlg.h), amounts in labels and
// the named colours of the theme.
#pragma once
#include "core/U_UtilsDivers.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/mdBUTTONS.h"
#include "platform/db/DB.h"

#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QString>

class QLabel;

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
