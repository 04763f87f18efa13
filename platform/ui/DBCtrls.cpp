/*
 * Binds edit, check, combo and memo controls to one field of a data set. Data set events arrive
 * through the link and end in Rafraichir, which has the control show the field; user input goes
 * through Modifier, which opens the edit state, and later Valider, which writes to the field.
 * FModified marks input not yet written and keeps refreshes from overwriting it, while FAffichage
 * marks changes made by the display itself. Each control supplies Afficher, Ecrire and
 * MontrerTexteSaisi.
 */
#include "platform/ui/DBCtrls.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"

#include <QKeyEvent>
#include <QMessageBox>

class TFieldDataLinkOwner::TLink : public TDataLink {
public:
    explicit TLink(TFieldDataLinkOwner& owner) : FOwner(owner) {}

protected:
    void ActiveChanged() override { FOwner.Rafraichir(); }
    void LayoutChanged() override { FOwner.Rafraichir(); }
    void DataSetChanged() override { FOwner.Rafraichir(); }
    void RecordChanged(TField* field) override
    {
        // A null field stands for a change to the whole record; changes to other fields are
        // ignored.
        if (!field || field == FOwner.Field())
            FOwner.Rafraichir();
    }
    void EditingChanged() override { FOwner.Rafraichir(); }
    void UpdateData() override
    {
        // A failed write has to stop the caller. Valider has already shown any message, so the
        // exception is the silent EAbort.
        if (!FOwner.Valider())
            throw EAbort(QString());
    }

private:
    TFieldDataLinkOwner& FOwner;
};

TFieldDataLinkOwner::TFieldDataLinkOwner(QWidget& control)
    : FControl(control), FLink(std::make_unique<TLink>(*this))
{
}

TFieldDataLinkOwner::~TFieldDataLinkOwner()
{
    // The control part is already gone: the link is detached without showing anything.
    FDetruit = true;
    FLink->SetDataSource(nullptr);
}

TDataSource* TFieldDataLinkOwner::DataSource() const { return FLink->DataSource(); }

void TFieldDataLinkOwner::SetDataSource(TDataSource* source)
{
    FLink->SetDataSource(source);
    // Unwritten input belonged to the former field. It is forgotten before the refresh, which
    // would otherwise keep it on screen.
    FModified = false;
    Rafraichir();
}

void TFieldDataLinkOwner::SetDataField(const QString& name)
{
    FDataField = name;
    FModified = false;
    Rafraichir();
}

TField* TFieldDataLinkOwner::Field() const
{
    TDataSet* ds = FLink->DataSet();
    // The field is looked up on each call and not kept, so no stale pointer survives a change of
    // the data set.
    return ds && FLink->Active() && !FDataField.isEmpty() ? ds->FindField(FDataField) : nullptr;
}

void TFieldDataLinkOwner::SetReadOnly(bool v)
{
    FReadOnly = v;
    Rafraichir();
}

bool TFieldDataLinkOwner::PeutModifier() const
{
    TField* f = Field();
    TDataSet* ds = FLink->DataSet();
    // Being allowed to modify takes a writable data field and an edit state that is either open
    // already or may be opened by AutoEdit.
    return f && ds && !FReadOnly && !f->ReadOnly() && f->FieldKind() == fkData && ds->CanModify()
        && (FLink->Editing() || DataSource()->AutoEdit());
}

void TFieldDataLinkOwner::Rafraichir()
{
    if (FDetruit)
        return;
    if (FModified && FLink->Editing())
        return;   // what the user typed stays until it is written or dropped
    FModified = false;
    FAffichage = true;
    TField* f = Field();
    try {
        Afficher(f);
    } catch (const Exception&) {
        // A field whose value cannot be shown is displayed as if there were no field, so the
        // failure does not reach the link's event.
        Afficher(nullptr);
    }
    FAffichage = false;
    // A control is disabled only when it names a field and the link is inactive; one without a
    // field name stays usable.
    FControl.setEnabled(FLink->Active() || FDataField.isEmpty());
}

bool TFieldDataLinkOwner::Modifier()
{
    // The control's signals also fire while Afficher fills it; such a change is no user input and
    // must not open the edit state.
    if (FAffichage)
        return true;
    if (!PeutModifier()) {
        // The control may already hold the refused input, so the field's value is shown again.
        Annuler();
        return false;
    }
    // Marked first, so that the edit state's refresh keeps what is being typed.
    FModified = true;
    try {
        FLink->Edit();
    } catch (const EAbort&) {
        Annuler();
        return false;
    } catch (const Exception& e) {
        Report(e.Message());
        Annuler();
        return false;
    }
    return true;
}

bool TFieldDataLinkOwner::Valider()
{
    if (!FModified || FDetruit)
        return true;
    TField* f = Field();
    if (!f)
        return true;
    try {
        // Cleared before the write, so that a refresh caused by the field change shows the value
        // as the field gives it back. On failure the mark is set again and the input stays for
        // correction.
        FModified = false;
        Ecrire(*f);
        return true;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        Report(e.Message());
    }
    FModified = true;
    FControl.setFocus();
    return false;
}

bool TFieldDataLinkOwner::SaisirTexte(const QString& texte)
{
    if (!Modifier())
        return false;
    MontrerTexteSaisi(texte);
    FModified = true;   // the control's own change signals may not have said so
    return Valider();
}

void TFieldDataLinkOwner::Annuler()
{
    FModified = false;
    Rafraichir();
}

void TFieldDataLinkOwner::Report(const QString& message)
{
    if (message.isEmpty())
        return;
    if (OnErreurSaisie)
        OnErreurSaisie(message);
    else
        QMessageBox::warning(&FControl, QString(), message);
}

// ---- Edit ----

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent), TFieldDataLinkOwner(static_cast<QWidget&>(*this))
{
    // QLineEdit emits textEdited for user edits and not for setText, so no display test is needed
    // here, unlike in the combo box and the memo.
    connect(this, &QLineEdit::textEdited, this, [this] { Modifier(); });
}

void TDBEdit::Afficher(TField* field)
{
    setText(field ? field->Text() : QString());
    if (field && IsTextType(field->DataType()) && !IsBlobType(field->DataType()) && field->Size() > 0)
        setMaxLength(field->Size());
    QLineEdit::setReadOnly(!field || ReadOnly() || field->ReadOnly());
}

void TDBEdit::Ecrire(TField& field) { field.SetText(text()); }

void TDBEdit::MontrerTexteSaisi(const QString& texte) { setText(texte); }

void TDBEdit::keyPressEvent(QKeyEvent* e)
{
    // Escape is taken only when there is input to drop; otherwise it goes on, for instance to
    // close a dialog.
    if (e->key() == Qt::Key_Escape && Modified()) {
        Annuler();
        selectAll();
        e->accept();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && Modified()) {
        Valider();
        selectAll();
    }
    QLineEdit::keyPressEvent(e);
}

void TDBEdit::focusOutEvent(QFocusEvent* e)
{
    // Opening a popup menu or switching windows does not end the input, so nothing is written
    // then.
    if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        Valider();
    QLineEdit::focusOutEvent(e);
}

// ---- Check box ----

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent), TFieldDataLinkOwner(static_cast<QWidget&>(*this)) {}

void TDBCheckBox::Afficher(TField* field)
{
    if (!field || field->IsNull()) {
        setChecked(false);
        return;
    }
    if (field->DataType() == ftBoolean) {
        setChecked(field->AsBoolean());
        return;
    }
    const QString texte = field->Text();
    // ValueChecked may list several texts separated by semicolons: with "O;1", both "o" and "1"
    // tick the box. Ecrire stores the first one, "O".
    for (const QString& v : ValueChecked.split(QLatin1Char(';')))
        if (texte.compare(v, Qt::CaseInsensitive) == 0) {
            setChecked(true);
            return;
        }
    setChecked(false);
}

void TDBCheckBox::Ecrire(TField& field)
{
    if (field.DataType() == ftBoolean)
        field.SetAsBoolean(isChecked());
    else
        field.SetText((isChecked() ? ValueChecked : ValueUnchecked).section(QLatin1Char(';'), 0, 0));
}

void TDBCheckBox::nextCheckState()
{
    // The edit state is opened before the tick changes, so a refused edit leaves the box as it
    // was. An accepted one is written at once.
    if (!Modifier())
        return;
    QCheckBox::nextCheckState();
    Valider();
}

// ---- Combo box ----

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent), TFieldDataLinkOwner(static_cast<QWidget&>(*this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this] {
        if (Modifier())
            Valider();
    });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        // Unlike textEdited, this signal also fires when the program sets the text, hence the
        // display test.
        if (!EnAffichage())
            Modifier();
    });
}

void TDBComboBox::Afficher(TField* field)
{
    const QString texte = field ? field->Text() : QString();
    const int i = findText(texte);
    // The index comes first because choosing an item replaces the edit text. A value missing from
    // the list gives -1, and setEditText still shows it.
    setCurrentIndex(i);
    setEditText(texte);
}

void TDBComboBox::Ecrire(TField& field) { field.SetText(currentText()); }

void TDBComboBox::MontrerTexteSaisi(const QString& texte)
{
    setCurrentIndex(findText(texte));
    setEditText(texte);
}

void TDBComboBox::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && Modified()) {
        Annuler();
        e->accept();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && Modified())
        Valider();
    QComboBox::keyPressEvent(e);
}

void TDBComboBox::focusOutEvent(QFocusEvent* e)
{
    if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        Valider();
    QComboBox::focusOutEvent(e);
}

// ---- Memo ----

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent), TFieldDataLinkOwner(static_cast<QWidget&>(*this))
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!EnAffichage())
            Modifier();
    });
}

void TDBMemo::Afficher(TField* field)
{
    // The field keeps CR LF line ends; the control works with LF.
    QString texte = field ? field->AsString() : QString();
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(texte);
}

void TDBMemo::Ecrire(TField& field)
{
    QString texte = toPlainText();
    // The reverse of the change made in Afficher: "a", LF, "b" is stored as "a", CR LF, "b".
    texte.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    field.SetAsString(texte);
}

void TDBMemo::MontrerTexteSaisi(const QString& texte) { setPlainText(texte); }

void TDBMemo::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && Modified()) {
        Annuler();
        e->accept();
        return;
    }
    // Keys without text, such as the arrows, and Ctrl combinations still pass, so a read-only memo
    // can be browsed and copied. Return is not treated as a write here, since it starts a new
    // line.
    if (!PeutModifier() && !e->text().isEmpty() && !(e->modifiers() & Qt::ControlModifier)) {
        e->accept();   // a read-only field takes no typing
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TDBMemo::focusOutEvent(QFocusEvent* e)
{
    if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        Valider();
    QPlainTextEdit::focusOutEvent(e);
}
