// Flat routines of U_UtilsDivers that draw or show windows.
#include "forms/U_UtilsDivers_Fenetres.h"
#include "forms/U_GestionCouleurs.h"
#include "forms/U_KWEDessiner.h"
#include "forms/U_KWEUtilsTheme.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>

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
    QPalette p = Texte->palette();
    p.setColor(QPalette::WindowText, Montant >= Currency(0)
                                         ? KWEUtilsTheme::ObtenirCouleurMontantPositif()
                                         : KWEUtilsTheme::ObtenirCouleurMontantNegatif());
    Texte->setPalette(p);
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
    if (FPopupMenu)
        FPopupMenu->popup(mapToGlobal(QPoint(0, height())));
}

void TCBoutonListe::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }
