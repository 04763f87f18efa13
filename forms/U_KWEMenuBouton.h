// The ribbon button: a tool button bound to an action, drawn like a menu button (picture from an
// image list placed on one side, word-wrapped caption, split arrow, command link), whose split
// form pops its drop-down menu below itself after the click. The click that closes that menu
// (a press within 100 ms of its closing) does not press the button again.
#pragma once
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QToolButton>

class QMenu;
class TImageList;

// Kinds of button, as the platform names them.
enum TButtonStyle { bsPushButton, bsCommandLink, bsSplitButton };
// Side of the button where its picture goes.
enum TImageAlignment { iaLeft, iaRight, iaTop, iaBottom, iaCenter };

class TKWEMenuBouton : public QToolButton {
    Q_OBJECT
public:
    explicit TKWEMenuBouton(QWidget* AOwner = nullptr);
    ~TKWEMenuBouton() override;

    // Binds the button to an action (caption, enabled and visible state, trigger on click).
    void SetAction(QAction* Action);
    QAction* Action() const { return defaultAction(); }

    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Valeur);
    // The list the picture comes from (not owned) and the index in it: the action's ImageIndex
    // when the action has one, else the button's own.
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* Valeur);
    int ImageIndex() const;
    void SetImageIndex(int Valeur);
    TImageAlignment ImageAlignment() const { return FImageAlignment; }
    void SetImageAlignment(TImageAlignment Valeur);
    QMargins ImageMargins() const { return FImageMargins; }
    void SetImageMargins(const QMargins& Valeur);
    TButtonStyle Style() const { return FStyle; }
    void SetStyle(TButtonStyle Valeur);
    // The drop-down menu of a split button (not owned).
    QMenu* DropDownMenu() const;
    void SetDropDownMenu(QMenu* Menu);
    // The note under the caption of a command link.
    QString CommandLinkHint() const { return FCommandLinkHint; }
    void SetCommandLinkHint(const QString& Valeur);

    // Milliseconds of the process clock when the drop-down menu last closed; 0 before.
    qint64 TickOuvertureMenu() const { return FTickOuvertureMenu; }
    // The process clock the tick is read from (milliseconds, monotonic).
    static qint64 Tick();

    // LAcrylic of the nearest ribbon among the button's parents; false without one.
    bool Acrylic() const;

    // The click: the standard click, then, for a split button with a menu, the menu at the
    // button's bottom-left corner (the tick is taken once it closes).
    void Click();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void SurClic();
    // Width of the caption as drawn: one line, or the narrowest two-line split when it is long
    // and word wrap is on.
    int LargeurTexte(const QFontMetrics& fm) const;

    bool FWordWrap = false;
    QPointer<TImageList> FImages;
    int FImageIndex = -1;
    TImageAlignment FImageAlignment = iaLeft;
    QMargins FImageMargins;
    TButtonStyle FStyle = bsPushButton;
    QPointer<QMenu> FDropDownMenu;
    QString FCommandLinkHint;
    qint64 FTickOuvertureMenu = 0;
};
