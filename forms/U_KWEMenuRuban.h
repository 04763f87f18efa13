// The ribbon: a tab widget whose pages hold rows of button groups built from the actions of an
// action manager. Pinned, it takes its full height at the top of its parent; floating, it keeps
// only its tab row in the layout (a padding widget holds that place) and unfolds over the window
// when clicked, folding back at the next click elsewhere in the application. The state is kept
// in the registry ("MenuFlottant"). Groups wider than the ribbon scroll with two arrows.
//
// This platform has no visual-style engine (see D_Theme.h): the painters of the tabs, groups and
// buttons take the desktop palette where the "_MENU" style would give its colours, and the
// translucent (Fluent-UI) window mode never exists, so only the opaque drawing is built.
#pragma once
#include "platform/ui/ActionManager.h"

#include <QPointer>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <functional>

class QPainter;
class TKWEMenuBouton;
class TKWEMenuConteneurHorizontal;

enum TEtatRuban { terFixe, terFlottant };

// An action of the suite's menus. The fields are read by the applications that build their
// menus; the action has no behaviour of its own.
class TActionKWEBouton : public TAction {
    Q_OBJECT
public:
    explicit TActionKWEBouton(QObject* AOwner = nullptr);
    QString CodeFonction;
    bool VisibleDossierFerme = true;
    bool VisibleZAD = true;
};

// One picture of the theme's icon collection, by index, that answers a click (the ribbon's pin
// and scroll arrows).
class TKWEMenuImage : public QWidget {
    Q_OBJECT
public:
    explicit TKWEMenuImage(QWidget* AOwner, int Largeur, int Hauteur);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Index);
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    int FImageIndex = -1;
    bool FEnfonce = false;
};

// A group of the ribbon: its children side by side (horizontal) or stacked (vertical), each at
// its own size, over the menu's panel colour, with an optional title in the bottom 16 pixels.
// It takes actions dragged from its action manager and makes buttons of them.
class TKWEMenuConteneur : public QWidget {
    Q_OBJECT
public:
    TKWEMenuConteneur(QWidget* AOwner, TActionManager* ActionM, Qt::Orientation Orientation);

    TActionManager* ActionManager() const { return FActionManager; }
    void SetActionManager(TActionManager* ActionM) { FActionManager = ActionM; }
    QString Titre() const { return FTitre; }
    // A non-empty title reserves 16 pixels at the bottom for itself.
    void SetTitre(const QString& Valeur);
    // Space between two children.
    int Spacing() const;
    // Appends a control at the end of the group.
    void Inserer(QWidget* Controle);

protected:
    void paintEvent(QPaintEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    // A press on a group is not a press on the ribbon.
    void mousePressEvent(QMouseEvent* e) override;

private:
    QPointer<TActionManager> FActionManager;
    QString FTitre;
};

class TKWEMenuConteneurHorizontal : public TKWEMenuConteneur {
    Q_OBJECT
public:
    explicit TKWEMenuConteneurHorizontal(QWidget* AOwner, TActionManager* ActionM = nullptr);
    // As the group row of a page: false while it fills its page, true while it scrolls (placed
    // by the ribbon, anchored left, top and bottom).
    bool AlignementPersonnalise = false;
};

// Buttons of a vertical group are a third of its height each (less the spacing).
class TKWEMenuConteneurVertical : public TKWEMenuConteneur {
    Q_OBJECT
public:
    explicit TKWEMenuConteneurVertical(QWidget* AOwner, TActionManager* ActionM = nullptr);
    int HauteurBouton() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
};

// A 5-pixel gap between groups with a vertical line.
class TKWEMenuSeparateur : public QWidget {
    Q_OBJECT
public:
    explicit TKWEMenuSeparateur(QWidget* AOwner);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
};

class TKWEMenuUtil {
public:
    TKWEMenuUtil() = delete;

    // Nom when AOwner is null or has no component of that name (case ignored); else Nom followed
    // by the smallest integer from 1 that gives an unused name.
    static QString ObtenirNom(const QObject* AOwner, const QString& Nom);
    // "KWEMenuConteneurHorizontal" + Index (not made unique).
    static QString ObtenirNomConteneurH(int Index);
    static QString ObtenirNomConteneurV(const QObject* AOwner);
    static QString ObtenirNomSeparateur(const QObject* AOwner);
    // "KWEMenuBouton" + NomAction without any "ActionKWEBouton" (case ignored), made unique.
    static QString ObtenirNomBouton(const QObject* AOwner, const QString& NomAction);
    // A word-wrapped button for Act appended to Conteneur, named after the action in the
    // container's window. In a vertical group: ActionM's small pictures on the left (margin 5),
    // a third of the group's height; in a horizontal group: ActionM's large pictures on top
    // (margin 10).
    static TKWEMenuBouton* CreerBouton(QWidget* Conteneur, TAction* Act, TActionManager* ActionM);
    // A straight line in the menu's border colour.
    static void DessinerSeparateur(QPainter& Canvas, const QPoint& TopLeft, const QPoint& BottomRight);
};

// The tab row of the ribbon: tabs over the menu's panel colour, the selected one drawn last with
// a bold caption; a press on it is a press on the ribbon.
class TKWEMenuOnglets : public QTabBar {
    Q_OBJECT
public:
    explicit TKWEMenuOnglets(QWidget* Parent);

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void DessinerOnglet(QPainter& p, int index);
};

class TKWEMenuRuban : public QTabWidget {
    Q_OBJECT
public:
    // Sizes at 96 pixels per inch, scaled to the ribbon's density.
    static constexpr int kHauteurComplete = 120;
    static constexpr int kHauteurReduite = 30;
    static constexpr int kHauteurConteneurDefilant = 88;
    static constexpr int kPasDefilement = 95;
    static constexpr int kLimiteDefilement = 180;
    // Width of a page's group row while it scrolls (not scaled).
    static constexpr int kLargeurConteneurDefilant = 2500;
    // Icons of the theme's collection.
    static constexpr int kIconeFixe = 137;          // "Compta\Haut"
    static constexpr int kIconeReplie = 138;        // "Compta\Bas"
    static constexpr int kIconeDeplie = 350;        // "Compta\Position_manuelle"
    static constexpr int kIconePrecedent = 9;       // "Commun\Precedent"
    static constexpr int kIconeSuivant = 10;        // "Commun\Suivant"

    // Reads "MenuFlottant": floating when it is true (the floating layout itself waits for the
    // first click), pinned otherwise.
    explicit TKWEMenuRuban(QWidget* AOwner);
    ~TKWEMenuRuban() override;

    TActionManager* ActionManager() const { return FActionManager; }
    void SetActionManager(TActionManager* ActionM);
    bool Acrylic() const { return FAcrylic; }
    void SetAcrylic(bool Valeur);
    // Acrylic, and the ribbon's form is in the translucent mode (never on this platform).
    bool LAcrylic() const;
    TEtatRuban EtatRuban() const { return FEtatRuban; }
    bool PremierPassage() const { return FPremierPassage; }
    // Total width of the visible groups of the active page (AjusterNavigation).
    int WidthBtn() const { return FWidthBtn; }
    // While floating, the widget that keeps the collapsed height in the parent's layout.
    QWidget* OverlayPadding() const { return FOverlayPadding; }

    // The density the ribbon is laid out at: its form's (a zoomed base form), else 96.
    int PixelsParPouce() const;
    // Valeur96 × density / 96, rounded to the nearest integer, halves to even.
    int Echelle(int Valeur96) const;
    static int Echelle(int Valeur96, int PixelsParPouce);

    // Pinned ↔ floating (Basculer), or, at the first pass without Basculer, the stored state
    // applied; the new state is written to the registry.
    void ChangerEtatRuban(bool Basculer);
    // A filling horizontal group row in page Index when the page has no control yet.
    void CreerConteneurPage(int Index);
    // The group row of page Index (its first control, when it is a horizontal container).
    TKWEMenuConteneurHorizontal* ConteneurPage(int Index) const;
    // Adds a page and its group row.
    TKWEMenuConteneurHorizontal* AjouterPage(const QString& Titre);
    // Shows the scroll arrows when the groups are wider than the ribbon, else lets the row
    // fill the page.
    void AjusterNavigation();
    // The scroll arrows: the row moves right (while its left is below 0) or left (while its
    // left is beyond the limit less the groups' width) by one step.
    void DefilerGauche();
    void DefilerDroite();
    // Active page change: the new page's row, then AjusterNavigation.
    void UpdateActivePage(int Index);
    // A left press on the ribbon: unfolds a floating ribbon; the ribbon takes the focus.
    void SurClicRuban();

    TKWEMenuImage* VirtualImage = nullptr;
    TKWEMenuImage* VirtualImageDecalGauche = nullptr;
    TKWEMenuImage* VirtualImageDecalDroite = nullptr;
    QWidget* PanelNavig = nullptr;

    // The registry place of the state.
    static QString CleRegistre();   // Software\MERIL-TASKA\Global\Fenetres\FormMenuCompta
    static bool LireMenuFlottant();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The application's left presses: a press outside every ribbon folds a floating one.
    void SurMessageApplication(QObject* Cible, QEvent* Evenement);
    void Replier();
    void PlacerControles();
    void AppliquerHauteur();
    void SuivreRemplissage();
    void EcrireMenuFlottant();
    void PlacerConteneur(QWidget* Page);

    QPointer<TActionManager> FActionManager;
    bool FAcrylic = false;
    bool FPremierPassage = true;
    int FWidthBtn = 0;
    QPointer<QWidget> FOverlayPadding;
    TEtatRuban FEtatRuban = terFixe;
    bool FDeplie = false;   // floating and unfolded over the window
    QWidget* FLigneBas = nullptr;
};
