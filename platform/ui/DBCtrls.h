// Stands for the VCL's data-aware controls (TDBEdit, TDBCheckBox, TDBComboBox, TDBMemo): each
// shows one field of its data source's current record and writes what the user types back into
// it. Typing puts the dataset in edit state (when the data source allows it); the value is
// written when the control is left, on Enter (edit, combo box), when the dataset posts, and at
// once for a check box; Escape gives the field's value back. On Linux a refused value is
// reported through OnErreurSaisie (a warning box by default) and the control keeps the focus.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <functional>
#include <memory>

class TDataSet;
class TDataSource;
class TField;

// What every data-aware control shares: its data source, its field, the link that tells it when
// to read, and the write-back with its error report.
class TFieldDataLinkOwner {
public:
    TFieldDataLinkOwner(QWidget& control);
    virtual ~TFieldDataLinkOwner();
    TFieldDataLinkOwner(const TFieldDataLinkOwner&) = delete;
    TFieldDataLinkOwner& operator=(const TFieldDataLinkOwner&) = delete;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    const QString& DataField() const { return FDataField; }
    void SetDataField(const QString& name);
    // The field shown (null without an open dataset or such a field).
    TField* Field() const;
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    // The user changed the value and it is not written yet.
    bool Modified() const { return FModified; }

    std::function<void(const QString& message)> OnErreurSaisie;

    // Enters a text as typing it would, for a control driven by a program (the macro playback):
    // the dataset goes into edit state, the control shows the text and the field receives it at
    // once. False (the field's value shown again) when the field cannot be edited or refuses the
    // text.
    bool SaisirTexte(const QString& texte);

protected:
    // Shows a text entered by SaisirTexte; the default does nothing.
    virtual void MontrerTexteSaisi(const QString& texte) { (void)texte; }
    // Shows the field's value (null field: an empty control).
    virtual void Afficher(TField* field) = 0;
    // Writes the control's value into the field.
    virtual void Ecrire(TField& field) = 0;
    // The user changes the value: puts the dataset in edit state; false (and the field's value
    // back) when it cannot be edited.
    bool Modifier();
    // Writes a pending value; false (reported) when the dataset refused it.
    bool Valider();
    // Shows the field's value again, dropping what was typed.
    void Annuler();
    bool PeutModifier() const;
    // True while the control is being filled from the field (its change signals are not typing).
    bool EnAffichage() const { return FAffichage; }
    void Rafraichir();

private:
    class TLink;
    void Report(const QString& message);

    QWidget& FControl;
    std::unique_ptr<TLink> FLink;
    QString FDataField;
    bool FReadOnly = false;
    bool FModified = false;
    bool FAffichage = false;
    bool FDetruit = false;
};

class TDBEdit : public QLineEdit, public TFieldDataLinkOwner {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);

protected:
    void Afficher(TField* field) override;
    void Ecrire(TField& field) override;
    void MontrerTexteSaisi(const QString& texte) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

class TDBCheckBox : public QCheckBox, public TFieldDataLinkOwner {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget* parent = nullptr);
    // For a non-Boolean field, the texts stored when ticked / not ticked (several accepted
    // values separated by ";", the first one is written).
    QString ValueChecked = QStringLiteral("True");
    QString ValueUnchecked = QStringLiteral("False");

protected:
    void Afficher(TField* field) override;
    void Ecrire(TField& field) override;
    void nextCheckState() override;
};

class TDBComboBox : public QComboBox, public TFieldDataLinkOwner {
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget* parent = nullptr);

protected:
    void Afficher(TField* field) override;
    void Ecrire(TField& field) override;
    void MontrerTexteSaisi(const QString& texte) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

class TDBMemo : public QPlainTextEdit, public TFieldDataLinkOwner {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);

protected:
    void Afficher(TField* field) override;
    void Ecrire(TField& field) override;
    void MontrerTexteSaisi(const QString& texte) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};
