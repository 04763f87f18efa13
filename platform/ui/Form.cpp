/*
 * A QDialog is given the VCL's closing and key rules, with helpers that attach VCL attributes to
 * plain Qt objects as dynamic properties. A modal result and a window close both ask CloseQuery,
 * then DoClose, and end in QDialog::done with FClosing set so that nested calls skip the
 * questions. With key preview on, an application-wide event filter offers keys to the form's
 * handlers before the focused control; otherwise keyPressEvent offers what the controls left.
 * ScaleBy resizes the whole widget tree, and FindComponent searches it by name.
 */
#include "platform/ui/Form.h"
#include "platform/ui/Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QVariant>

namespace {
const char* const kTagProperty = "kweTag";
const char* const kModalResultProperty = "kweModalResult";
const char* const kCancelProperty = "kweCancel";

// Uses the nearest enclosing window, so a control inside a dialog parented to a form does not
// belong to that form; null when the object is no widget or its window is no TForm.
TForm* FormOf(QObject* o)
{
    auto* w = qobject_cast<QWidget*>(o);
    return w ? qobject_cast<TForm*>(w->window()) : nullptr;
}
}

TForm::TForm(QWidget* parent) : QDialog(parent)
{
    // A form is a top-level window whatever its owner.
    setWindowFlag(Qt::Window, true);
}

TForm::~TForm()
{
    if (FKeyPreview && qApp)
        qApp->removeEventFilter(this);
}

int TForm::ShowModal()
{
    FModalResult = mrNone;
    FInModal = true;
    // A handler may delete the form while exec runs; the pointer then turns null and no member may
    // be touched.
    QPointer<TForm> self(this);
    exec();
    if (!self)
        return mrCancel;
    FInModal = false;
    return FModalResult == mrNone ? int(mrCancel) : FModalResult;
}

void TForm::Show()
{
    show();
    raise();
    activateWindow();
}

void TForm::SetModalResult(int value)
{
    FModalResult = value;
    // Outside ShowModal the value is only stored, and during a close already under way it must not
    // start a second one.
    if (value == mrNone || !FInModal || FClosing)
        return;
    bool fermer = false;
    try {
        fermer = CloseQuery();
    } catch (...) {
        // The form stays, as after a refusal.
        FModalResult = mrNone;
        throw;
    }
    if (!fermer) {
        FModalResult = mrNone;
        return;
    }
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) {
        FModalResult = mrNone;
        return;
    }
    // While this is set, done and closeEvent go straight to QDialog, so the close query and
    // OnClose do not run a second time.
    FClosing = true;
    QDialog::done(value);
    FClosing = false;
}

void TForm::SetKeyPreview(bool value)
{
    if (value == FKeyPreview)
        return;
    FKeyPreview = value;
    // Keys are delivered to the focused control, not the form, so the filter sits on the
    // application and eventFilter narrows it to this form's widgets.
    if (value)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TForm::CloseQuery()
{
    return DoCloseQuery();
}

bool TForm::DoCloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(canClose);
    return canClose;
}

void TForm::DoShow()
{
    if (OnShow)
        OnShow();
}

void TForm::DoHide()
{
    if (OnHide)
        OnHide();
}

void TForm::DoActivate()
{
    if (OnActivate)
        OnActivate();
}

void TForm::DoDeactivate()
{
    if (OnDeactivate)
        OnDeactivate();
}

void TForm::DoKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (OnKeyDown)
        OnKeyDown(key, shift);
}

void TForm::DoKeyPress(QChar& key)
{
    if (OnKeyPress)
        OnKeyPress(key);
}

// The callers preset caHide, so a form without a handler closes; they distinguish only caNone,
// which refuses.
void TForm::DoClose(TCloseAction& action)
{
    if (OnClose)
        OnClose(action);
}

void TForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    DoShow();
}

void TForm::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    DoHide();
}

void TForm::closeEvent(QCloseEvent* e)
{
    if (FClosing) {
        QDialog::closeEvent(e);
        return;
    }
    bool fermer = false;
    try {
        fermer = CloseQuery();
    } catch (const std::exception& x) {
        // A close query that fails keeps the form, with what it holds, and says why (the VCL's
        // Close ends there too, the exception going to the application's handler).
        e->ignore();
        // Qt does not support exceptions passing through its event dispatch, so the error is
        // reported here, whereas SetModalResult rethrows to its caller.
        TApplication::TraiterException(x);
        return;
    }
    if (!fermer) {
        e->ignore();
        return;
    }
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) {
        e->ignore();
        return;
    }
    // Closing the window frame of a modal form without a result counts as a cancel; a result
    // already set is kept.
    if (FInModal && FModalResult == mrNone)
        FModalResult = mrCancel;
    FClosing = true;
    QDialog::done(FModalResult);
    FClosing = false;
    e->accept();
}

void TForm::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            DoActivate();
        else
            DoDeactivate();
    }
}

void TForm::keyPressEvent(QKeyEvent* e)
{
    // Without key preview the form still sees keys its controls left unhandled; Escape does not
    // close a form by itself (the VCL has no such rule), only a Cancel button does.
    if (!FKeyPreview && PreviewKey(e))
        return;
    if (e->key() == Qt::Key_Escape) {
        if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier)
            for (QAbstractButton* b : findChildren<QAbstractButton*>())
                if (ButtonCancel(b) && FormOf(b) == this && b->isVisible() && b->isEnabled()) {
                    // Returns at once, since the click may close the form. The FormOf test above
                    // leaves out buttons of dialogs parented to this form.
                    b->click();
                    return;
                }
        // The key must not reach QDialog::keyPressEvent, which would reject the dialog on Escape.
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Returns true when a handler swallowed the key, by setting the key to 0 or the character to null;
// a key swallowed in OnKeyDown never reaches OnKeyPress.
bool TForm::PreviewKey(QKeyEvent* e)
{
    int key = e->key();
    DoKeyDown(key, e->modifiers());
    if (key == 0)
        return true;
    const QString text = e->text();
    // Printable characters, Enter, Escape and Backspace reach OnKeyPress; Tab, arrows and
    // Ctrl+letter codes go to OnKeyDown alone.
    if (text.size() == 1 && (text[0].isPrint() || text[0] == QLatin1Char('\r') ||
                             text[0] == QChar(27) || text[0] == QChar(8))) {
        QChar c = text[0];
        DoKeyPress(c);
        if (c.isNull())
            return true;
    }
    return false;
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    if (!FKeyPreview || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyRelease) {
        // Events are told apart by address, and a later press may reuse it; forgetting it here
        // keeps that press from passing for a repeat.
        FLastPreviewed = nullptr;
    } else if (event->type() == QEvent::KeyPress && FormOf(watched) == this && isVisible()) {
        // An unhandled key travels up the parents and reaches the filter once per receiver; only
        // the first receiver counts.
        auto* w = static_cast<QWidget*>(watched);
        // For an edit inside a panel, one press arrives for the edit, then the panel, then the
        // form; the last two are ancestors of the previous target and are not previewed again.
        const bool repeat = FLastPreviewed == event && FLastTarget && w->isAncestorOf(FLastTarget);
        FLastPreviewed = event;
        FLastTarget = w;
        if (!repeat && PreviewKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm::done(int r)
{
    if (FClosing) {
        QDialog::done(r);
        return;
    }
    // Qt's accept and reject codes become mrOk and mrCancel, and other codes pass unchanged. A
    // modal form closes inside this call if nothing refuses; a non-modal one has only stored the
    // value and is ended below.
    SetModalResult(r == QDialog::Accepted ? int(mrOk) : (r == QDialog::Rejected ? int(mrCancel) : r));
    if (!FInModal)
        QDialog::done(r);
}

void TForm::reject()
{
    // Escape and the window manager's close go through the close query.
    close();
}

void TForm::ScaleBy(int m, int d)
{
    if (m == d || d == 0)
        return;
    // With m = 120 and d = 96 the factor is 1.25: an absolutely placed control at 10,20 sized
    // 100x40 moves to 13,25 and becomes 125x50.
    const double f = double(m) / double(d);
    auto scaleFont = [f](QWidget* w) {
        // Scaling an inherited font as well would apply the factor twice, 1.25 turning into about
        // 1.56.
        if (!w->testAttribute(Qt::WA_SetFont) && w->parentWidget())
            return;   // inherits its parent's font, scaled with it
        QFont font = w->font();
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * f);
        else if (font.pixelSize() > 0)
            font.setPixelSize(qMax(1, qRound(font.pixelSize() * f)));
        w->setFont(font);
    };
    scaleFont(this);
    const auto children = findChildren<QWidget*>();
    for (QWidget* w : children) {
        scaleFont(w);
        // Controls placed by a layout follow it; absolutely placed ones are scaled here.
        QWidget* p = w->parentWidget();
        const bool inLayout = p && p->layout() && p->layout()->indexOf(w) >= 0;
        if (!inLayout && !w->isWindow()) {
            const QRect g = w->geometry();
            w->setGeometry(qRound(g.x() * f), qRound(g.y() * f), qRound(g.width() * f),
                           qRound(g.height() * f));
        }
        if (w->minimumWidth() > 0 || w->minimumHeight() > 0)
            w->setMinimumSize(qRound(w->minimumWidth() * f), qRound(w->minimumHeight() * f));
    }
    // The minimum goes first: when shrinking, the old one would stop the resize below.
    if (minimumWidth() > 0 || minimumHeight() > 0)
        setMinimumSize(qRound(minimumWidth() * f), qRound(minimumHeight() * f));
    resize(qRound(width() * f), qRound(height() * f));
}

void SetButtonModalResult(QAbstractButton* button, int modalResult)
{
    // The property doubles as the mark that the click is already connected; later calls only
    // change the value, which the handler reads at click time. The form is also looked up then, so
    // the button may be moved to another form.
    const bool first = !button->property(kModalResultProperty).isValid();
    button->setProperty(kModalResultProperty, modalResult);
    if (!first)
        return;
    QObject::connect(button, &QAbstractButton::clicked, button, [button] {
        const int r = ButtonModalResult(button);
        if (r == mrNone)
            return;
        if (TForm* f = FormOf(button))
            f->SetModalResult(r);
    });
}

int ButtonModalResult(const QAbstractButton* button)
{
    return button->property(kModalResultProperty).toInt();
}

void SetButtonCancel(QAbstractButton* button, bool cancel)
{
    button->setProperty(kCancelProperty, cancel);
}

bool ButtonCancel(const QAbstractButton* button)
{
    return button->property(kCancelProperty).toBool();
}

int ComponentTag(const QObject* o)
{
    // An object never tagged has no such property and reads as 0, like a null one.
    return o ? o->property(kTagProperty).toInt() : 0;
}

void SetComponentTag(QObject* o, int tag)
{
    o->setProperty(kTagProperty, tag);
}

namespace {

// A child that is a window of its own (a dialog parented to the form) owns its controls: they are
// its components, not the form's. Popup menus belong to the form that shows them.
bool EstAutreFenetre(const QObject* o)
{
    const auto* w = qobject_cast<const QWidget*>(o);
    return w && w->isWindow() && w->windowType() != Qt::Popup;
}

// Searches depth first: a child and all it holds come before its next sibling, and the first match
// wins when names repeat.
QObject* ChercherComposant(const QObject* parent, const QString& name)
{
    for (QObject* o : parent->children()) {
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
        // Tested after the name, so a nested dialog can itself be found while its controls stay
        // hidden.
        if (EstAutreFenetre(o))
            continue;
        if (QObject* trouve = ChercherComposant(o, name))
            return trouve;
    }
    return nullptr;
}

}  // namespace

QObject* FindComponent(const QObject* root, const QString& name)
{
    // An empty name would match the first unnamed child. The root itself is not compared, only
    // what lies below it.
    if (!root || name.isEmpty())
        return nullptr;
    return ChercherComposant(root, name);
}
