// The ribbon's groups, separator, naming and button creation.
#include "forms/U_KWEMenuBouton.h"
#include "forms/U_KWEMenuRuban.h"
#include "forms/U_KWEMenuRuban_Dessin.h"
#include "platform/ui/Form.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

namespace {

constexpr int kHauteurTitre = 16;
constexpr int kMarge = 2;
constexpr int kEspacement = 2;

// Null if the widget has no box layout. The group constructor installs one and the group methods
// dereference the result unchecked, so a group's layout must stay a QBoxLayout.
QBoxLayout* Pile(const QWidget* w)
{
    return qobject_cast<QBoxLayout*>(w->layout());
}

}

TActionKWEBouton::TActionKWEBouton(QObject* AOwner) : TAction(AOwner) {}

// ---- Groups ----

TKWEMenuConteneur::TKWEMenuConteneur(QWidget* AOwner, TActionManager* ActionM, Qt::Orientation Orientation)
    : QWidget(AOwner), FActionManager(ActionM)
{
    auto* pile = new QBoxLayout(Orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    pile->setContentsMargins(kMarge, 0, kMarge, kMarge);
    pile->setSpacing(kEspacement);
    // Each child keeps its own size along the stack: the stack does not stretch them.
    pile->setAlignment(Orientation == Qt::Horizontal ? Qt::AlignLeft : Qt::AlignTop);
    setSizePolicy(Orientation == Qt::Horizontal ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Preferred);
    QFont f = PoliceMenu(8);
    setFont(f);
    setAcceptDrops(true);
}

void TKWEMenuConteneur::SetTitre(const QString& Valeur)
{
    FTitre = Valeur;
    QMargins m = Pile(this)->contentsMargins();
    // The title's 16 pixels replace the 2-pixel margin rather than adding to it; the layout then
    // keeps the children off the strip where paintEvent writes the title.
    m.setBottom(FTitre.isEmpty() ? kMarge : kHauteurTitre);
    Pile(this)->setContentsMargins(m);
    update();
}

int TKWEMenuConteneur::Spacing() const
{
    return Pile(this)->spacing();
}

void TKWEMenuConteneur::Inserer(QWidget* Controle)
{
    if (!Controle)
        return;
    Pile(this)->addWidget(Controle);
    // Qt does not show at once a child added to a visible parent. One whose visibility was already
    // set by an explicit show or hide is left as it is.
    if (isVisible() && !Controle->testAttribute(Qt::WA_WState_ExplicitShowHide))
        Controle->show();
}

void TKWEMenuConteneur::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const TCouleursMenu c = CouleursMenu(this);
    p.fillRect(rect(), c.Panneau);
    if (!FTitre.isEmpty()) {
        p.setFont(font());
        p.setPen(c.TexteOnglet);
        p.drawText(QRect(0, height() - kHauteurTitre, width(), kHauteurTitre),
                   Qt::AlignCenter | Qt::TextWordWrap, FTitre);
    }
    for (QObject* o : children()) {
        auto* s = qobject_cast<TKWEMenuSeparateur*>(o);
        if (!s || s->isHidden())
            continue;
        // Same line as the separator draws itself, in the group's coordinates: 2 from its left, 4
        // short of its top and bottom. A separator at x 40 gets it at 42 here and at its own 2 in
        // its paintEvent, so both sets of offsets must change together.
        const int x = s->x() + 2;
        TKWEMenuUtil::DessinerSeparateur(p, QPoint(x, s->y() + 4), QPoint(x, s->y() + s->height() - 4));
    }
}

void TKWEMenuConteneur::dragEnterEvent(QDragEnterEvent* e)
{
    if (FActionManager && FActionManager->ActionGlissee(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TKWEMenuConteneur::dragMoveEvent(QDragMoveEvent* e)
{
    if (FActionManager && FActionManager->ActionGlissee(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TKWEMenuConteneur::dropEvent(QDropEvent* e)
{
    // Asked again at the drop because the manager is held by a QPointer, which turns null if it is
    // destroyed during the drag.
    TAction* action = FActionManager ? FActionManager->ActionGlissee(e->mimeData()) : nullptr;
    if (!action) {
        e->ignore();
        return;
    }
    TKWEMenuUtil::CreerBouton(this, action, FActionManager);
    e->acceptProposedAction();
}

void TKWEMenuConteneur::mousePressEvent(QMouseEvent* e)
{
    e->accept();
}

TKWEMenuConteneurHorizontal::TKWEMenuConteneurHorizontal(QWidget* AOwner, TActionManager* ActionM)
    : TKWEMenuConteneur(AOwner, ActionM, Qt::Horizontal)
{
}

TKWEMenuConteneurVertical::TKWEMenuConteneurVertical(QWidget* AOwner, TActionManager* ActionM)
    : TKWEMenuConteneur(AOwner, ActionM, Qt::Vertical)
{
}

int TKWEMenuConteneurVertical::HauteurBouton() const
{
    // A third of the room inside the margins (the title's included), less the spacing.
    const QMargins m = Pile(this)->contentsMargins();
    const int interieur = height() - m.top() - m.bottom();
    // An 88-pixel group without a title has 86 inside: 86 / 3 = 28, less 2, gives 26; with a
    // title, 72 inside gives 22. Under 9 pixels inside the result is zero or negative, so callers
    // test for a positive height.
    return interieur > 0 ? interieur / 3 - Spacing() : 0;
}

void TKWEMenuConteneurVertical::resizeEvent(QResizeEvent* e)
{
    TKWEMenuConteneur::resizeEvent(e);
    const int h = HauteurBouton();
    if (h <= 0)
        return;
    // Only direct children that are buttons get the new height; separators and other controls are
    // left to the layout.
    for (QObject* o : children())
        if (auto* b = qobject_cast<TKWEMenuBouton*>(o))
            b->setFixedHeight(h);
}

// ---- Separator ----

TKWEMenuSeparateur::TKWEMenuSeparateur(QWidget* AOwner) : QWidget(AOwner)
{
    setFixedWidth(5);
}

void TKWEMenuSeparateur::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TKWEMenuUtil::DessinerSeparateur(p, QPoint(2, 4), QPoint(2, height() - 4));
}

void TKWEMenuSeparateur::mousePressEvent(QMouseEvent* e)
{
    e->accept();
}

// ---- Names and buttons ----

QString TKWEMenuUtil::ObtenirNom(const QObject* AOwner, const QString& Nom)
{
    if (!AOwner || !FindComponent(AOwner, Nom))
        return Nom;
    for (int i = 1;; ++i) {
        // A number freed by a removed component is used again, as each search restarts at 1.
        const QString candidat = Nom + QString::number(i);
        if (!FindComponent(AOwner, candidat))
            return candidat;
    }
}

QString TKWEMenuUtil::ObtenirNomConteneurH(int Index)
{
    return QStringLiteral("KWEMenuConteneurHorizontal") + QString::number(Index);
}

QString TKWEMenuUtil::ObtenirNomConteneurV(const QObject* AOwner)
{
    return ObtenirNom(AOwner, QStringLiteral("KWEMenuConteneurVertical"));
}

QString TKWEMenuUtil::ObtenirNomSeparateur(const QObject* AOwner)
{
    return ObtenirNom(AOwner, QStringLiteral("KWEMenuSeparateur"));
}

QString TKWEMenuUtil::ObtenirNomBouton(const QObject* AOwner, const QString& NomAction)
{
    QString nom = NomAction;
    nom.remove(QStringLiteral("ActionKWEBouton"), Qt::CaseInsensitive);
    // For instance "ActionKWEBouton12" gives "KWEMenuBouton12" and, if that is taken,
    // "KWEMenuBouton121": the counter is appended to the digits already there.
    return ObtenirNom(AOwner, QStringLiteral("KWEMenuBouton") + nom);
}

TKWEMenuBouton* TKWEMenuUtil::CreerBouton(QWidget* Conteneur, TAction* Act, TActionManager* ActionM)
{
    if (!Conteneur || !Act)
        return nullptr;
    auto* bouton = new TKWEMenuBouton(Conteneur);
    bouton->SetWordWrap(true);
    bouton->setObjectName(ObtenirNomBouton(Conteneur->window(), Act->objectName()));
    bouton->SetAction(Act);
    // The action's own pictures stay when ActionM is null or the container is neither kind of
    // group; otherwise the calls below replace them.
    bouton->SetImages(Act->Images());
    if (auto* vertical = qobject_cast<TKWEMenuConteneurVertical*>(Conteneur)) {
        if (ActionM)
            bouton->SetImages(ActionM->Images());
        // Set now because an insertion need not resize the group; later size changes go through
        // the group's resizeEvent.
        if (vertical->HauteurBouton() > 0)
            bouton->setFixedHeight(vertical->HauteurBouton());
        bouton->SetImageAlignment(iaLeft);
        bouton->SetImageMargins(QMargins(5, 0, 0, 0));
    } else if (qobject_cast<TKWEMenuConteneurHorizontal*>(Conteneur)) {
        if (ActionM)
            bouton->SetImages(ActionM->LargeImages());
        bouton->SetImageAlignment(iaTop);
        bouton->SetImageMargins(QMargins(0, 10, 0, 0));
    }
    // A group appends the button to its layout and shows it if needed; in another kind of parent
    // it is only shown, and no position is set here.
    if (auto* groupe = qobject_cast<TKWEMenuConteneur*>(Conteneur))
        groupe->Inserer(bouton);
    else if (Conteneur->isVisible())
        bouton->show();
    return bouton;
}

void TKWEMenuUtil::DessinerSeparateur(QPainter& Canvas, const QPoint& TopLeft, const QPoint& BottomRight)
{
    Canvas.save();
    // The application's palette is used, not that of the control being painted; save and restore
    // keep the caller's pen.
    Canvas.setPen(QPen(CouleursMenu(nullptr).Bordure, 1));
    Canvas.drawLine(TopLeft, BottomRight);
    Canvas.restore();
}
