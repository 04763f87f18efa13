/*
 * Draws and measures a ribbon button by hand, while QToolButton keeps the action, the click and
 * the pressed state. The setters for its look store a value, then ask for a new layout, a repaint
 * or both; sizeHint reserves the room that paintEvent fills, so a change to margins or caption
 * width concerns both. On a split button, a click leads to SurClic, which runs the menu and notes
 * when it closed, and mousePressEvent uses that time to drop the press that closed it.
 */
#include "forms/U_KWEMenuBouton.h"

#include "forms/U_KWEMenuRuban.h"
#include "forms/U_KWEMenuRuban_Dessin.h"
#include "platform/ui/ActionManager.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <algorithm>

namespace {

// A press this soon after the drop-down menu closed is the click that closed it.
constexpr qint64 kDelaiClicFermeture = 100;
constexpr int kLargeurLigneTexte = 72;   // caption width above which a wrapping caption breaks

enum TEtatMenuBouton { embDesactive, embEnfonce, embSurvole, embNormal };

}

TKWEMenuBouton::TKWEMenuBouton(QWidget* AOwner) : QToolButton(AOwner)
{
    setFont(PoliceMenu(10));
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Only the Tab key gives the focus: a mouse click on the ribbon button leaves it in the field
    // being edited.
    setFocusPolicy(Qt::TabFocus);
    // Bound to the signal rather than to the mouse, so the menu also opens for a click from the
    // keyboard or from Click().
    connect(this, &QAbstractButton::clicked, this, &TKWEMenuBouton::SurClic);
}

TKWEMenuBouton::~TKWEMenuBouton() = default;

qint64 TKWEMenuBouton::Tick()
{
    // Started once, at the first call, and shared by all the buttons.
    static QElapsedTimer horloge = [] {
        QElapsedTimer h;
        h.start();
        return h;
    }();
    // 1 at the first call, so that 0 keeps meaning "never".
    return horloge.elapsed() + 1;
}

void TKWEMenuBouton::SetAction(QAction* Action)
{
    setDefaultAction(Action);
    updateGeometry();
}

void TKWEMenuBouton::SetWordWrap(bool Valeur)
{
    FWordWrap = Valeur;
    updateGeometry();
    update();
}

void TKWEMenuBouton::SetImages(TImageList* Valeur)
{
    FImages = Valeur;
    updateGeometry();
    update();
}

// An action of type TAction decides alone: if its index is negative there is no picture, even when
// the button has an index of its own.
int TKWEMenuBouton::ImageIndex() const
{
    if (const auto* a = qobject_cast<const TAction*>(defaultAction()))
        return a->ImageIndex();
    return FImageIndex;
}

void TKWEMenuBouton::SetImageIndex(int Valeur)
{
    FImageIndex = Valeur;
    update();
}

void TKWEMenuBouton::SetImageAlignment(TImageAlignment Valeur)
{
    FImageAlignment = Valeur;
    updateGeometry();
    update();
}

void TKWEMenuBouton::SetImageMargins(const QMargins& Valeur)
{
    FImageMargins = Valeur;
    updateGeometry();
    update();
}

void TKWEMenuBouton::SetStyle(TButtonStyle Valeur)
{
    FStyle = Valeur;
    updateGeometry();
    update();
}

QMenu* TKWEMenuBouton::DropDownMenu() const
{
    return FDropDownMenu;
}

// Held through a QPointer: a menu destroyed by its owner reads as null, and SurClic then does
// nothing.
void TKWEMenuBouton::SetDropDownMenu(QMenu* Menu)
{
    FDropDownMenu = Menu;
}

void TKWEMenuBouton::SetCommandLinkHint(const QString& Valeur)
{
    FCommandLinkHint = Valeur;
    updateGeometry();
    update();
}

bool TKWEMenuBouton::Acrylic() const
{
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (const auto* ruban = qobject_cast<const TKWEMenuRuban*>(p))
            return ruban->LAcrylic();
    return false;
}

// Passes through click(), which ignores a disabled button and emits the signal that SurClic is
// bound to.
void TKWEMenuBouton::Click()
{
    click();
}

void TKWEMenuBouton::SurClic()
{
    if (FStyle != bsSplitButton || !FDropDownMenu)
        return;
    // exec() runs its own event loop and returns only when the menu has closed, so the tick taken
    // next is the closing time, not the opening time.
    FDropDownMenu->exec(mapToGlobal(rect().bottomLeft()));
    FTickOuvertureMenu = Tick();
}

// With a menu closed at tick 5000, a left press at 5080 is dropped and one at 5101 goes through.
// The test against 0 keeps the first presses of the process from being dropped before any menu was
// shown. The dropped press is accepted so that it does not travel up to the ribbon.
void TKWEMenuBouton::mousePressEvent(QMouseEvent* e)
{
    // The press that closed the menu reaches the button as well: it must not press it again.
    if (e->button() == Qt::LeftButton && FTickOuvertureMenu != 0
        && Tick() - FTickOuvertureMenu <= kDelaiClicFermeture) {
        e->accept();
        return;
    }
    QToolButton::mousePressEvent(e);
}

int TKWEMenuBouton::LargeurTexte(const QFontMetrics& fm) const
{
    const QString t = text();
    const int uneLigne = fm.horizontalAdvance(t);
    if (!FWordWrap || uneLigne <= kLargeurLigneTexte)
        return uneLigne;
    // The narrowest split of the caption in two lines at a blank.
    int meilleure = uneLigne;
    // Tries each blank and keeps the split whose wider half is smallest. A caption of 120 pixels
    // that splits into 40 and 78 or into 62 and 55 gives 62. Without a blank it stays on one line.
    for (int i = t.indexOf(QLatin1Char(' ')); i >= 0; i = t.indexOf(QLatin1Char(' '), i + 1))
        meilleure = std::min(meilleure, std::max(fm.horizontalAdvance(t.left(i)),
                                                 fm.horizontalAdvance(t.mid(i + 1))));
    return meilleure;
}

QSize TKWEMenuBouton::sizeHint() const
{
    const QFontMetrics fm(font());
    // The figures mirror the drawing in paintEvent: the caption starts at 40, to the right of the
    // picture, and 15 from the top, with the note under it.
    if (FStyle == bsCommandLink) {
        QFont petite = font();
        petite.setPointSize(8);
        QFont grande = font();
        grande.setPointSize(12);
        const int largeur = std::max(QFontMetrics(grande).horizontalAdvance(text()),
                                     QFontMetrics(petite).horizontalAdvance(FCommandLinkHint));
        return {40 + largeur + 10, std::max(58, 15 + QFontMetrics(grande).height() + QFontMetrics(petite).height() + 10)};
    }
    const int lt = LargeurTexte(fm);
    // A second line is counted only when LargeurTexte found a narrower split, so a short caption
    // or one without a blank keeps the height of one line.
    const int lignes = (FWordWrap && lt < fm.horizontalAdvance(text())) ? 2 : 1;
    const int ht = text().isEmpty() ? 0 : lignes * fm.lineSpacing();
    QSize image;
    if (FImages && ImageIndex() >= 0)
        image = FImages->Taille().grownBy(FImageMargins);
    const int flecheSplit = FStyle == bsSplitButton ? 10 : 0;
    // A picture above or below adds its height, one at the side adds its width, and a centred one
    // shares its place with the caption. With a 32 by 32 picture without margins and a caption 62
    // wide on two lines of 16, iaTop gives 70 by 66 and iaLeft 108 by 38.
    switch (FImageAlignment) {
    case iaTop:
    case iaBottom:
        return {std::max(image.width(), lt) + 8, image.height() + ht + 2 + flecheSplit};
    case iaCenter:
        return {std::max(image.width(), lt) + 8, std::max(image.height(), ht) + 8 + flecheSplit};
    case iaLeft:
    case iaRight:
        break;
    }
    return {image.width() + lt + 14, std::max(image.height(), ht) + 6 + flecheSplit};
}

// Lets a layout shrink the button well below its preferred size.
QSize TKWEMenuBouton::minimumSizeHint() const
{
    return {16, 16};
}

void TKWEMenuBouton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();

    // 1. State.
    TEtatMenuBouton etat = embNormal;
    // The order matters: a disabled button shows as such even under the mouse, and a held one
    // shows pressed rather than hovered.
    if (!isEnabled())
        etat = embDesactive;
    else if (isDown())
        etat = embEnfonce;
    else if (underMouse())
        etat = embSurvole;

    // 2. Background: the element of the state, as the desktop style draws a flat tool button.
    QStyleOptionToolButton opt;
    // The style supplies only the panel; caption, picture and arrow are cleared from the option
    // because they are drawn by hand further down.
    initStyleOption(&opt);
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~(QStyleOptionToolButton::Menu | QStyleOptionToolButton::MenuButtonPopup
                      | QStyleOptionToolButton::HasMenu);
    if (etat == embEnfonce)
        opt.state |= QStyle::State_Sunken | QStyle::State_On;
    // At rest and unchecked, no panel is drawn and the ribbon's background shows through.
    if (etat == embSurvole || etat == embEnfonce || isChecked())
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p, this);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }

    const QIcon::Mode mode = etat == embDesactive ? QIcon::Disabled
                             : etat == embSurvole ? QIcon::Active
                             : etat == embEnfonce ? QIcon::Selected
                                                 : QIcon::Normal;
    const QColor couleurTexte = pal.color(etat == embDesactive ? QPalette::Disabled : QPalette::Active,
                                          QPalette::ButtonText);

    // 6. Command link: caption at (40, 15), the note below in a smaller font, the arrow at
    // (3, 10, 35, 42) without an image list.
    if (FStyle == bsCommandLink) {
        if (FImages && ImageIndex() >= 0) {
            p.drawPixmap(3, 10, FImages->Pixmap(ImageIndex(), mode, devicePixelRatioF()));
        } else {
            style()->standardIcon(QStyle::SP_CommandLink, nullptr, this).paint(&p, QRect(3, 10, 32, 32), Qt::AlignCenter, mode);
        }
        QFont grande = font();
        grande.setPointSize(12);
        p.setFont(grande);
        p.setPen(couleurTexte);
        const QFontMetrics fg(grande);
        p.drawText(QRect(40, 15, width() - 45, fg.height()), Qt::AlignLeft | Qt::AlignTop, text());
        QFont petite = font();
        petite.setPointSize(8);
        p.setFont(petite);
        p.drawText(QRect(40, 15 + fg.height(), width() - 45, height() - 15 - fg.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FCommandLinkHint);
        // A command link ends here: image alignment, margins and split arrow do not apply to it.
        return;
    }

    // 3. Picture, on its side of the button, inside its margins; the caption takes the rest.
    QRect zoneTexte = rect().adjusted(2, 2, -2, -2);
    if (FImages && ImageIndex() >= 0) {
        const QSize t = FImages->Taille();
        const QRect r = rect();
        const QMargins m = FImageMargins;
        QPoint pos;
        switch (FImageAlignment) {
        case iaLeft:
            // On a button 100 by 40, with a picture of 16 and margins of 2, the picture goes to
            // (2, 12) and the caption starts at 2 + 16 + 2 + 4 = 24.
            pos = {r.left() + m.left(), r.top() + (r.height() - t.height()) / 2};
            zoneTexte.setLeft(pos.x() + t.width() + m.right() + 4);
            break;
        case iaRight:
            // QRect::right() is the last pixel inside, hence the + 1: with the same figures the
            // picture starts at 100 - 2 - 16 = 82.
            pos = {r.right() + 1 - m.right() - t.width(), r.top() + (r.height() - t.height()) / 2};
            zoneTexte.setRight(pos.x() - m.left() - 5);
            break;
        case iaTop:
            pos = {r.left() + (r.width() - t.width()) / 2, r.top() + m.top()};
            zoneTexte.setTop(pos.y() + t.height() + m.bottom());
            zoneTexte.setBottom(r.bottom());
            break;
        case iaBottom:
            pos = {r.left() + (r.width() - t.width()) / 2, r.bottom() + 1 - m.bottom() - t.height()};
            zoneTexte.setBottom(pos.y() - m.top() - 3);
            break;
        case iaCenter:
            pos = {r.left() + (r.width() - t.width()) / 2, r.top() + (r.height() - t.height()) / 2};
            break;
        }
        p.drawPixmap(pos, FImages->Pixmap(ImageIndex(), mode, devicePixelRatioF()));
    }
    // Keeps the caption clear of the arrow drawn at the bottom.
    if (FStyle == bsSplitButton)
        zoneTexte.setBottom(std::min(zoneTexte.bottom(), height() - 12));

    // 4. Caption, centred, word-wrapped for a wrapping button.
    p.setPen(couleurTexte);
    p.setFont(font());
    const int drapeaux = Qt::AlignCenter | Qt::TextShowMnemonic | (FWordWrap ? Qt::TextWordWrap : 0);
    const QFontMetrics fm(font());
    const int lt = LargeurTexte(fm);
    // The rectangle is narrowed to the width LargeurTexte found, so that word wrap breaks at that
    // split instead of using all the room; the extra pixel keeps a line that just fits from
    // wrapping again.
    QRect mesure(0, 0, std::min(zoneTexte.width(), lt + 1), zoneTexte.height());
    mesure.moveCenter(zoneTexte.center());
    p.drawText(mesure, drapeaux, text());

    // 5. Split arrow: lines of 7, 5, 3 and 1 pixels, the last 8 pixels above the bottom edge.
    if (FStyle == bsSplitButton) {
        // On a height of 60 the lines are at y = 49, 50, 51 and 52, the first from cx - 3 to cx +
        // 3 and the last on cx alone. drawLine includes both ends, hence the - 1.
        const int cx = width() / 2;
        const int bas = height() - 8;
        for (int i = 0; i < 4; ++i) {
            const int longueur = 7 - 2 * i;
            const int y = bas - 3 + i;
            p.drawLine(cx - longueur / 2, y, cx - longueur / 2 + longueur - 1, y);
        }
    }
}
