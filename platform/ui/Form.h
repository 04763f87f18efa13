// Stands for the VCL form: a QDialog with the form's modal results, ShowModal, the close query,
// activation and key-preview events, and the component helpers (names, Tag) the framework uses.
// On Linux a component's name is the widget's objectName, found case-insensitively; a Tag is a
// dynamic property. Modal loops are QDialog::exec.
#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>

class QAbstractButton;
class QKeyEvent;

enum TModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrClose = 8, mrHelp = 9, mrTryAgain = 10, mrContinue = 11, mrAll = 12, mrNoToAll = 13,
    mrYesToAll = 14
};

enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm : public QDialog {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // Shows the form modally and returns its modal result once it closes.
    virtual int ShowModal();
    // Non-modal show (the VCL's Show).
    void Show();
    bool IsModal() const { return FInModal; }
    int ModalResult() const { return FModalResult; }
    // Setting a result other than mrNone on a modal form asks the close query and, when the form
    // may close, ends ShowModal with that result.
    void SetModalResult(int value);
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& c) { setWindowTitle(c); }

    // Key preview: the form sees every key of its controls first; a handler that sets the key to 0
    // consumes it.
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool value);

    // Asks OnCloseQuery (and the virtual hook); true when the form may close.
    bool CloseQuery();

    // Events, as the VCL names them.
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void(TCloseAction& action)> OnClose;
    std::function<void()> OnShow;
    std::function<void()> OnHide;
    std::function<void()> OnActivate;
    std::function<void()> OnDeactivate;
    std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void(QChar& key)> OnKeyPress;

    // Scales the form and its controls by m/d (fonts and geometry), as the VCL's ScaleBy.
    void ScaleBy(int m, int d);

protected:
    // Hooks for descendants; the default implementations call the events above.
    virtual bool DoCloseQuery();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoActivate();
    virtual void DoDeactivate();
    virtual void DoKeyDown(int& key, Qt::KeyboardModifiers shift);
    virtual void DoKeyPress(QChar& key);
    virtual void DoClose(TCloseAction& action);

    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override;
    void reject() override;

private:
    bool PreviewKey(QKeyEvent* e);

    const QEvent* FLastPreviewed = nullptr;
    QPointer<QWidget> FLastTarget;
    int FModalResult = mrNone;
    bool FInModal = false;
    bool FKeyPreview = false;
    bool FClosing = false;
};

// Gives a button the VCL's ModalResult: clicking it sets that result on its form.
void SetButtonModalResult(QAbstractButton* button, int modalResult);
int ButtonModalResult(const QAbstractButton* button);
// Gives a button the VCL's Cancel: Escape in its form clicks it while it is visible and enabled.
void SetButtonCancel(QAbstractButton* button, bool cancel = true);
bool ButtonCancel(const QAbstractButton* button);

// The component Tag (an integer property of every component; 0 when never set).
int ComponentTag(const QObject* o);
void SetComponentTag(QObject* o, int tag);

// Finds a child component by name, ignoring case (the VCL's FindComponent), searching the
// descendants of root in creation order but not inside another window parented to it (a child
// dialog's controls are that dialog's components; popup menus are searched); nullptr when none.
QObject* FindComponent(const QObject* root, const QString& name);
template <class T> T* FindComponentAs(const QObject* root, const QString& name)
{
    return qobject_cast<T*>(FindComponent(root, name));
}
