/*
 * Keeps a tabbed ribbon pinned at the top of its parent, or floating: folded to a reduced height
 * until a press unfolds it over the window. ChangerEtatRuban switches between the two and, for the
 * floating form, leaves a padding widget in the ribbon's place; SurClicRuban unfolds, and Replier
 * folds again when the application-wide event filter sees a left press outside the ribbon
 * controls. The same filter and the resize, show and change events put rows, pin and scroll panel
 * back in place. FEtatRuban, FDeplie, FPremierPassage and FOverlayPadding carry the state between
 * calls.
 */
#include "forms/U_KWEMenuRuban.h"

#include "core/U_KWELog.h"
#include "core/U_KWERegistre.h"
#include "forms/U_KWEMenuBouton.h"
#include "forms/U_KWEMenuRuban_Dessin.h"
#include "forms/u_KWEFormAbstraite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Registre.h"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionTab>

namespace {

const QString kValeurMenuFlottant = QStringLiteral("MenuFlottant");
constexpr int kLargeurPanelNavig = 30;
constexpr int kLargeurImageDecal = 10;
constexpr int kHauteurImageDecal = 20;
constexpr int kTailleEpingle = 18;

// The translucent window mode belongs to a Windows component pack: no form of this platform is
// ever in it.
bool EstParentAcrylic(const QWidget*)
{
    return false;
}

// The layout of Racine (or one nested in it) that holds W directly; null when none.
QLayout* LayoutContenant(QLayout* Racine, const QWidget* W)
{
    if (!Racine)
        return nullptr;
    for (int i = 0; i < Racine->count(); ++i) {
        QLayoutItem* item = Racine->itemAt(i);
        if (item->widget() == W)
            return Racine;
        // An item that is not a layout gives null here, and the recursive call returns at its
        // first test.
        if (QLayout* trouve = LayoutContenant(item->layout(), W))
            return trouve;
    }
    return nullptr;
}

// Width a stacked group takes: its preferred width within its limits.
int LargeurGroupe(const QWidget* W)
{
    // A hint of 250 within limits of 100 and 200 gives 200; a widget without a valid hint counts
    // with its present width.
    const QSize hint = W->sizeHint();
    if (!hint.isValid())
        return W->width();
    return qBound(W->minimumWidth(), hint.width(), W->maximumWidth());
}

// Ribbons, their groups, separators and buttons, and anything inside a ribbon.
bool EstControleRuban(const QWidget* W)
{
    // These kinds count wherever they stand, even outside a ribbon. The loop below starts at the
    // widget itself, so the ribbon counts too.
    if (qobject_cast<const TKWEMenuConteneur*>(W) || qobject_cast<const TKWEMenuSeparateur*>(W)
        || qobject_cast<const TKWEMenuBouton*>(W))
        return true;
    for (const QWidget* p = W; p; p = p->parentWidget())
        if (qobject_cast<const TKWEMenuRuban*>(p))
            return true;
    return false;
}

}

// ---- Pictures ----

TKWEMenuImage::TKWEMenuImage(QWidget* AOwner, int Largeur, int Hauteur) : QWidget(AOwner)
{
    setFixedSize(Largeur, Hauteur);
    setCursor(Qt::PointingHandCursor);
}

void TKWEMenuImage::SetImageIndex(int Index)
{
    FImageIndex = Index;
    update();
}

void TKWEMenuImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DessinerIconeMenu(p, QRectF(rect()), FImageIndex, palette().color(QPalette::ButtonText));
}

// The press is accepted whatever the button: passed on, it would reach the ribbon, whose own
// handler unfolds it.
void TKWEMenuImage::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        FEnfonce = true;
    e->accept();
}

// A click needs a left press and a left release, both on the picture; dragging out before
// releasing cancels it. The flag is cleared before OnClick runs, so the handler starts from a
// settled state.
void TKWEMenuImage::mouseReleaseEvent(QMouseEvent* e)
{
    const bool clic = FEnfonce && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    FEnfonce = false;
    e->accept();
    if (clic && OnClick)
        OnClick();
}

// Qt sends this event in place of the second press: without it, every other quick click on a
// scroll arrow would be lost.
void TKWEMenuImage::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click is a press like the first.
    mousePressEvent(e);
}

// ---- Tab row ----

TKWEMenuOnglets::TKWEMenuOnglets(QWidget* Parent) : QTabBar(Parent)
{
    setDrawBase(false);
    setExpanding(false);
}

// A caption of 40 pixels that takes 44 in bold widens its tab by 4, selected or not, so the tabs
// do not shift when the selection changes.
QSize TKWEMenuOnglets::tabSizeHint(int index) const
{
    // Room for the caption in bold, as the selected tab shows it.
    QSize s = QTabBar::tabSizeHint(index);
    QFont gras = font();
    gras.setBold(true);
    const QString texte = tabText(index);
    s.rwidth() += QFontMetrics(gras).horizontalAdvance(texte) - fontMetrics().horizontalAdvance(texte);
    return s;
}

void TKWEMenuOnglets::DessinerOnglet(QPainter& p, int index)
{
    QStyleOptionTab opt;
    initStyleOption(&opt, index);
    style()->drawControl(QStyle::CE_TabBarTabShape, &opt, &p, this);
    QFont f = font();
    f.setBold(index == currentIndex());
    p.setFont(f);
    // The style measures the label with the option's metrics, so they must follow the bold font.
    opt.fontMetrics = QFontMetrics(f);
    style()->drawControl(QStyle::CE_TabBarTabLabel, &opt, &p, this);
}

void TKWEMenuOnglets::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), CouleursMenu(this).Panneau);
    // Every tab but the selected one, then the selected one over its neighbours.
    for (int i = 0; i < count(); ++i)
        if (i != currentIndex())
            DessinerOnglet(p, i);
    if (currentIndex() >= 0)
        DessinerOnglet(p, currentIndex());
}

void TKWEMenuOnglets::mousePressEvent(QMouseEvent* e)
{
    // The base class goes first, so that the page pressed is already current when the ribbon
    // unfolds.
    QTabBar::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        if (auto* ruban = qobject_cast<TKWEMenuRuban*>(parentWidget()))
            ruban->SurClicRuban();
}

// Accepted here and not passed to the base: if the ribbon's own double-click handler saw it as
// well, the state would switch twice and end where it began.
void TKWEMenuOnglets::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
    if (e->button() == Qt::LeftButton)
        if (auto* ruban = qobject_cast<TKWEMenuRuban*>(parentWidget()))
            ruban->ChangerEtatRuban(true);
}

// ---- Ribbon ----

TKWEMenuRuban::TKWEMenuRuban(QWidget* AOwner) : QTabWidget(AOwner)
{
    // QTabWidget wants its tab bar replaced before any page is added.
    setTabBar(new TKWEMenuOnglets(this));
    setDocumentMode(true);
    setFont(PoliceMenu(10));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    FEtatRuban = LireMenuFlottant() ? terFlottant : terFixe;

    VirtualImage = new TKWEMenuImage(this, kTailleEpingle, kTailleEpingle);
    VirtualImage->setObjectName(QStringLiteral("VirtualImage"));
    VirtualImage->SetImageIndex(kIconeFixe);
    VirtualImage->OnClick = [this] { ChangerEtatRuban(true); };

    PanelNavig = new QWidget(this);
    PanelNavig->setObjectName(QStringLiteral("PanelNavig"));
    PanelNavig->setAutoFillBackground(true);
    PanelNavig->setBackgroundRole(QPalette::Button);
    PanelNavig->hide();
    VirtualImageDecalGauche = new TKWEMenuImage(PanelNavig, kLargeurImageDecal, kHauteurImageDecal);
    VirtualImageDecalGauche->setObjectName(QStringLiteral("VirtualImageDecalGauche"));
    VirtualImageDecalGauche->SetImageIndex(kIconePrecedent);
    VirtualImageDecalGauche->OnClick = [this] { DefilerGauche(); };
    VirtualImageDecalDroite = new TKWEMenuImage(PanelNavig, kLargeurImageDecal, kHauteurImageDecal);
    VirtualImageDecalDroite->setObjectName(QStringLiteral("VirtualImageDecalDroite"));
    VirtualImageDecalDroite->SetImageIndex(kIconeSuivant);
    VirtualImageDecalDroite->OnClick = [this] { DefilerDroite(); };

    FLigneBas = new QWidget(this);
    FLigneBas->setAutoFillBackground(true);
    FLigneBas->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(this, &QTabWidget::currentChanged, this, &TKWEMenuRuban::UpdateActivePage);
    // The application's presses fold a floating ribbon.
    qApp->installEventFilter(this);
    // A floating state read from the registry is not applied yet: the ribbon starts at full
    // height, and the first ChangerEtatRuban(false) folds it and creates the padding.
    FPremierPassage = true;
    setFixedHeight(Echelle(kHauteurComplete));
    PlacerControles();
}

TKWEMenuRuban::~TKWEMenuRuban()
{
    qApp->removeEventFilter(this);
    // The padding is a child of the ribbon's parent, so it would outlive the ribbon if it were not
    // deleted here.
    delete FOverlayPadding;
}

void TKWEMenuRuban::SetActionManager(TActionManager* ActionM)
{
    FActionManager = ActionM;
}

void TKWEMenuRuban::SetAcrylic(bool Valeur)
{
    FAcrylic = Valeur;
    update();
}

// As EstParentAcrylic answers false, this is false whatever SetAcrylic stored, and so is Acrylic()
// of the buttons inside.
bool TKWEMenuRuban::LAcrylic() const
{
    return FAcrylic && EstParentAcrylic(this);
}

int TKWEMenuRuban::PixelsParPouce() const
{
    if (const auto* f = qobject_cast<const TKWEFormAbstraite*>(window()))
        return f->PixelsPerInch();
    return 96;
}

// Scales a size given for 96 pixels per inch, rounding to the nearest with halves going to the
// even number. At 144, 1 gives 1.5 and so 2, while 3 gives 4.5 and so 4. The product is taken in
// 64 bits so that it cannot overflow an int.
int TKWEMenuRuban::Echelle(int Valeur96, int PixelsParPouce)
{
    const qint64 n = qint64(Valeur96) * PixelsParPouce;
    qint64 q = n / 96;
    const qint64 r = n % 96;
    if (2 * r > 96 || (2 * r == 96 && (q & 1)))
        ++q;
    return int(q);
}

int TKWEMenuRuban::Echelle(int Valeur96) const
{
    return Echelle(Valeur96, PixelsParPouce());
}

QString TKWEMenuRuban::CleRegistre()
{
    return QStringLiteral("Software\\MERIL-TASKA\\Global\\Fenetres\\FormMenuCompta");
}

// A missing key or value, a text that is not a boolean, or an error gives false, so the ribbon
// starts pinned. Both an integer and a text value are understood; EcrireMenuFlottant passes "1" or
// "0" as text.
bool TKWEMenuRuban::LireMenuFlottant()
{
    try {
        TRegistry registre(HKEY_CURRENT_USER);
        if (!registre.OpenKeyReadOnly(CleRegistre()) || !registre.ValueExists(kValeurMenuFlottant))
            return false;
        if (registre.GetDataType(kValeurMenuFlottant) == rdInteger)
            return registre.ReadInteger(kValeurMenuFlottant) != 0;
        bool valeur = false;
        return TryStrToBool(registre.ReadString(kValeurMenuFlottant), valeur) && valeur;
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TKWEMenuRuban : lecture de MenuFlottant impossible : ")
                         + QString::fromUtf8(e.what()));
        return false;
    }
}

// Called from ChangerEtatRuban once the new state is in place: a failure is logged and the ribbon
// keeps that state. The key is the same for every ribbon, so they share one setting.
void TKWEMenuRuban::EcrireMenuFlottant()
{
    try {
        KWERegistre::Ecrire(HKEY_CURRENT_USER, CleRegistre(), kValeurMenuFlottant,
                            FEtatRuban == terFlottant ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TKWEMenuRuban : écriture de MenuFlottant impossible : ")
                         + QString::fromUtf8(e.what()));
    }
}

// With Basculer false while the first pass is pending, the state read from the registry is applied
// as it is; in every other case the state is reversed. FPremierPassage is read here but not
// cleared: that is left to the caller.
void TKWEMenuRuban::ChangerEtatRuban(bool Basculer)
{
    // 1. The state left behind; a stored floating state is applied at the first pass.
    const TEtatRuban nouvel = (FPremierPassage && !Basculer) ? FEtatRuban
                              : FEtatRuban == terFixe        ? terFlottant
                                                             : terFixe;
    QWidget* parent = parentWidget();
    // 2. The padding goes; the ribbon takes its place back.
    if (FOverlayPadding) {
        // replaceWidget puts the ribbon back in the very slot of the padding and returns the old
        // layout item, which the caller has to delete.
        if (parent)
            if (QLayout* l = LayoutContenant(parent->layout(), FOverlayPadding))
                delete l->replaceWidget(FOverlayPadding, this);
        delete FOverlayPadding;
    }
    if (nouvel == terFixe) {
        // 3. Pinned: at the top, full height.
        FEtatRuban = terFixe;
        FDeplie = false;
        setFixedHeight(Echelle(kHauteurComplete));
        // Without a layout that holds the ribbon, nothing else would place it, so it is stretched
        // over the top of its parent.
        if (parent && !LayoutContenant(parent->layout(), this))
            setGeometry(0, 0, parent->width(), height());
        VirtualImage->SetImageIndex(kIconeFixe);
    } else {
        // 4. Floating: the padding keeps the collapsed height in the layout, the ribbon lies
        // over the window, anchored left, top and right.
        FEtatRuban = terFlottant;
        FDeplie = false;
        const int reduite = Echelle(kHauteurReduite);
        // Taken before the swap: in a layout the ribbon stays where it was; without one it takes
        // the geometry of the padding instead.
        QRect place(geometry().topLeft(), QSize(width(), reduite));
        if (parent) {
            FOverlayPadding = new QWidget(parent);
            FOverlayPadding->setObjectName(QStringLiteral("OverlayPadding"));
            FOverlayPadding->setFixedHeight(reduite);
            if (QLayout* l = LayoutContenant(parent->layout(), this)) {
                delete l->replaceWidget(this, FOverlayPadding);
            } else {
                FOverlayPadding->setGeometry(0, 0, parent->width(), reduite);
                place = FOverlayPadding->geometry();
            }
            // The padding goes underneath and the ribbon on top. Since the layout now holds only
            // the padding, unfolding covers the controls below instead of pushing them down.
            FOverlayPadding->lower();
            FOverlayPadding->show();
        }
        setFixedHeight(reduite);
        setGeometry(place);
        raise();
        VirtualImage->SetImageIndex(kIconeReplie);
    }
    // 5. The state is kept.
    EcrireMenuFlottant();
}

// On a pinned ribbon this only takes the focus; on a floating one it unfolds as well.
void TKWEMenuRuban::SurClicRuban()
{
    if (FEtatRuban == terFlottant) {
        // The padding must exist before the height changes, or the layout would move the rest of
        // the window. The flag is cleared after the call because ChangerEtatRuban reads it.
        if (FPremierPassage) {
            ChangerEtatRuban(false);
            FPremierPassage = false;
        }
        // Unfolded over the window.
        FDeplie = true;
        setFixedHeight(Echelle(kHauteurComplete));
        raise();
        VirtualImage->SetImageIndex(kIconeDeplie);
    }
    setFocus(Qt::MouseFocusReason);
}

// Does nothing on a pinned ribbon or one already folded, so it can be called for each press
// outside.
void TKWEMenuRuban::Replier()
{
    if (FEtatRuban != terFlottant || height() <= Echelle(kHauteurReduite))
        return;
    FDeplie = false;
    setFixedHeight(Echelle(kHauteurReduite));
    VirtualImage->SetImageIndex(kIconeReplie);
}

// Expects a mouse event, which eventFilter ensures before calling. A press in another window of
// the application folds the ribbon too, unless that window is a popup.
void TKWEMenuRuban::SurMessageApplication(QObject* Cible, QEvent* Evenement)
{
    auto* w = qobject_cast<QWidget*>(Cible);
    if (!w)
        return;
    QWidget* fenetre = w->window();
    // Menus run their own loop: their presses are not the application's.
    if (fenetre->windowType() == Qt::Popup)
        return;
    const QPoint local = fenetre->mapFromGlobal(static_cast<QMouseEvent*>(Evenement)->globalPosition().toPoint());
    // childAt gives null over the window's bare background, which counts as outside the ribbon; a
    // point beyond the window, possible while the mouse is grabbed, is ignored.
    QWidget* sous = fenetre->childAt(local);
    if (!sous && fenetre->rect().contains(local))
        sous = fenetre;
    if (!sous || EstControleRuban(sous))
        return;
    Replier();
}

// Can be called again for the same page: a page that already has a child is left alone, and an
// index without a page is ignored.
void TKWEMenuRuban::CreerConteneurPage(int Index)
{
    QWidget* page = widget(Index);
    if (!page || !page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
        return;
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, CouleursMenu(this).Panneau);
    page->setPalette(pal);
    auto* conteneur = new TKWEMenuConteneurHorizontal(page, FActionManager);
    conteneur->setObjectName(TKWEMenuUtil::ObtenirNomConteneurH(Index));
    conteneur->setGeometry(page->rect());
    conteneur->show();
}

// Looks only at the first direct child: a page whose first child is another widget has no row for
// the code that scrolls and measures. Index -1, when no page is current, gives null.
TKWEMenuConteneurHorizontal* TKWEMenuRuban::ConteneurPage(int Index) const
{
    QWidget* page = widget(Index);
    if (!page)
        return nullptr;
    const auto controles = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return controles.isEmpty() ? nullptr : qobject_cast<TKWEMenuConteneurHorizontal*>(controles.first());
}

TKWEMenuConteneurHorizontal* TKWEMenuRuban::AjouterPage(const QString& Titre)
{
    auto* page = new QWidget;
    // The first page added becomes current at once, and UpdateActivePage has then already made its
    // row; the next call finds it and does nothing. Later pages get theirs from that call.
    const int index = addTab(page, Titre);
    CreerConteneurPage(index);
    return ConteneurPage(index);
}

// Adds up the widths of the groups not hidden and chooses between a row that fills the page and
// one that scrolls. Groups of 300 and 420 make 720: a ribbon 600 wide shows the scroll panel, one
// of 720 or more does not. isHidden() rather than isVisible() also counts groups whose page is not
// on screen yet.
void TKWEMenuRuban::AjusterNavigation()
{
    TKWEMenuConteneurHorizontal* rangee = ConteneurPage(currentIndex());
    FWidthBtn = 0;
    if (rangee)
        for (QWidget* groupe : rangee->findChildren<TKWEMenuConteneurHorizontal*>(Qt::FindDirectChildrenOnly))
            if (!groupe->isHidden())
                FWidthBtn += LargeurGroupe(groupe);
    if (width() < FWidthBtn) {
        PanelNavig->show();
        PanelNavig->raise();
        if (rangee && !rangee->AlignementPersonnalise) {
            rangee->AlignementPersonnalise = true;
            rangee->setGeometry(rangee->x(), rangee->y(), kLargeurConteneurDefilant, Echelle(kHauteurConteneurDefilant));
        }
    } else {
        PanelNavig->hide();
        if (rangee) {
            // Filling the page again puts the row back at its left edge, so any scrolling is
            // undone.
            rangee->AlignementPersonnalise = false;
            rangee->setGeometry(rangee->parentWidget()->rect());
        }
    }
}

void TKWEMenuRuban::DefilerGauche()
{
    TKWEMenuConteneurHorizontal* rangee = ConteneurPage(currentIndex());
    if (rangee && rangee->x() < 0)
        rangee->move(rangee->x() + Echelle(kPasDefilement), rangee->y());
}

void TKWEMenuRuban::DefilerDroite()
{
    TKWEMenuConteneurHorizontal* rangee = ConteneurPage(currentIndex());
    // The further the groups reach, the further the row may go. FWidthBtn must be that of the
    // current page, which UpdateActivePage sees to at each change.
    if (rangee && rangee->x() > Echelle(kLimiteDefilement) - FWidthBtn)
        rangee->move(rangee->x() - Echelle(kPasDefilement), rangee->y());
}

// The row has to exist before AjusterNavigation can measure it and set its geometry.
void TKWEMenuRuban::UpdateActivePage(int Index)
{
    CreerConteneurPage(Index);
    AjusterNavigation();
}

void TKWEMenuRuban::PlacerControles()
{
    VirtualImage->move(width() - VirtualImage->width(), 5);
    VirtualImage->raise();
    // The scroll panel stands at the right below the tab row, so that the pin stays in sight.
    const int haut = tabBar()->isVisible() ? tabBar()->geometry().bottom() + 1 : 0;
    // The two arrows, 10 wide at x = 4 and x = 16, leave 4 pixels on each side of the 30. The
    // height stops one pixel short to leave the bottom line in sight.
    PanelNavig->setGeometry(width() - kLargeurPanelNavig, haut, kLargeurPanelNavig, std::max(0, height() - haut - 1));
    const int milieu = (PanelNavig->height() - kHauteurImageDecal) / 2;
    VirtualImageDecalGauche->move(4, milieu);
    VirtualImageDecalDroite->move(4 + kLargeurImageDecal + 2, milieu);
    if (!PanelNavig->isHidden())
        PanelNavig->raise();
    // The colour is read again at each call, which is how the line follows a change of palette. It
    // is set on the line only, so the ribbon gets no new palette event from it.
    QPalette pal = FLigneBas->palette();
    pal.setColor(QPalette::Window, AjusterLuminance(CouleursMenu(this).Panneau, 0.9));
    FLigneBas->setPalette(pal);
    FLigneBas->setGeometry(0, height() - 1, width(), 1);
    FLigneBas->raise();
}

// A floating ribbon without padding has not had its first pass and keeps its full height; with
// one, FDeplie decides.
void TKWEMenuRuban::AppliquerHauteur()
{
    if (FOverlayPadding)
        FOverlayPadding->setFixedHeight(Echelle(kHauteurReduite));
    if (FEtatRuban == terFixe || !FOverlayPadding)
        setFixedHeight(Echelle(kHauteurComplete));
    else
        setFixedHeight(Echelle(FDeplie ? kHauteurComplete : kHauteurReduite));
}

// Position and width come from the padding but the height stays the ribbon's own, so an unfolded
// ribbon remains unfolded when the window is resized.
void TKWEMenuRuban::SuivreRemplissage()
{
    if (!FOverlayPadding)
        return;
    QWidget* parent = parentWidget();
    if (parent && !LayoutContenant(parent->layout(), FOverlayPadding))
        FOverlayPadding->setGeometry(0, 0, parent->width(), FOverlayPadding->height());
    setGeometry(FOverlayPadding->x(), FOverlayPadding->y(), FOverlayPadding->width(), height());
}

void TKWEMenuRuban::PlacerConteneur(QWidget* Page)
{
    // A filling row follows its page. A scrolling row keeps its place and height: the page
    // changes height only when the ribbon folds, which clips the row the same way.
    TKWEMenuConteneurHorizontal* rangee = ConteneurPage(indexOf(Page));
    if (!rangee)
        return;
    if (rangee->AlignementPersonnalise)
        rangee->resize(kLargeurConteneurDefilant, Echelle(kHauteurConteneurDefilant));
    else
        rangee->setGeometry(Page->rect());
}

// Installed on the application, it sees the events of every object, so each case first checks
// whose event it is. It returns false throughout: it watches and blocks nothing.
bool TKWEMenuRuban::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && watched->isWidgetType())
            SurMessageApplication(watched, event);
        break;
    case QEvent::Resize:
        // The pages sit in the stacked widget inside the QTabWidget, so the ribbon is their
        // grandparent; indexOf then confirms that this is a page.
        if (watched->parent() && watched->parent()->parent() == this && watched->isWidgetType()
            && indexOf(static_cast<QWidget*>(watched)) >= 0) {
            PlacerConteneur(static_cast<QWidget*>(watched));
        } else if (watched == parentWidget() && !LayoutContenant(parentWidget()->layout(), this)) {
            // A floating ribbon is in no layout itself, so this is reached even when its padding
            // is in one.
            if (FOverlayPadding)
                SuivreRemplissage();
            else if (FEtatRuban == terFixe)
                setGeometry(0, 0, parentWidget()->width(), height());
        } else if (watched == FOverlayPadding) {
            SuivreRemplissage();
        }
        break;
    case QEvent::Move:
        if (watched == FOverlayPadding)
            SuivreRemplissage();
        break;
    default:
        break;
    }
    return false;
}

// Only a pinned ribbon has its height set again here: a floating one may be folded or unfolded,
// and forcing the full height would undo the folding.
void TKWEMenuRuban::resizeEvent(QResizeEvent* e)
{
    QTabWidget::resizeEvent(e);
    AjusterNavigation();
    if (FEtatRuban == terFixe)
        setFixedHeight(Echelle(kHauteurComplete));
    PlacerControles();
}

void TKWEMenuRuban::showEvent(QShowEvent* e)
{
    QTabWidget::showEvent(e);
    // Until the tab bar is visible, PlacerControles counts its height as 0, so the placing is done
    // again at each show.
    AjusterNavigation();
    PlacerControles();
}

void TKWEMenuRuban::changeEvent(QEvent* e)
{
    QTabWidget::changeEvent(e);
    // The queued call runs after the current event is finished, and Qt drops it if the ribbon is
    // destroyed in between. The height comes first because the other two steps depend on it.
    if (e->type() == QEvent::FontChange) {
        // The form was scaled for another density: sizes follow once it knows its new density.
        QMetaObject::invokeMethod(this, [this] {
            AppliquerHauteur();
            AjusterNavigation();
            PlacerControles();
        }, Qt::QueuedConnection);
    } else if (e->type() == QEvent::PaletteChange) {
        PlacerControles();
    }
}

// Also receives the presses on a page that no control inside accepted, so pressing an empty part
// of the ribbon counts as pressing the ribbon.
void TKWEMenuRuban::mousePressEvent(QMouseEvent* e)
{
    QTabWidget::mousePressEvent(e);
    e->accept();
    if (e->button() == Qt::LeftButton)
        SurClicRuban();
}

void TKWEMenuRuban::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
    if (e->button() == Qt::LeftButton)
        ChangerEtatRuban(true);
}

void TKWEMenuRuban::paintEvent(QPaintEvent*)
{
    // The tab strip and everything outside the pages take the menu's panel colour.
    QPainter p(this);
    p.fillRect(rect(), CouleursMenu(this).Panneau);
}
