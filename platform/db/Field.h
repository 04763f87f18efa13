// Stands for the runtime's TField family: one object per column of a dataset, reading and writing
// the current record's value with the As... conversions, the text shown and typed, and the
// events OnChange, OnValidate, OnGetText, OnSetText. On Linux the values live in TFieldValue
// cells of our in-memory table; amounts are Currency (never a double), Booleans read as text give
// "Vrai"/"Faux", and the conversions use the process format settings (French).
#pragma once
#include "platform/db/DB.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Variant.h"
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TField;

using TFieldNotifyEvent = std::function<void(TField& sender)>;
// displayText: true for the text shown in a grid, false for the text offered to edit.
using TFieldGetTextEvent = std::function<void(TField& sender, QString& text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField& sender, const QString& text)>;

class TField : public TObject {
public:
    TField(TFieldType type, int size);
    ~TField() override;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet* DataSet() const { return FDataSet; }
    TFieldType DataType() const { return FDataType; }
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind kind);
    bool Calculated() const { return FFieldKind == fkCalculated; }
    bool Lookup() const { return FFieldKind == fkLookup; }
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& name);
    // Position in the dataset's Fields (0-based) and, for a data field of an open dataset, its
    // column number in the record (1-based, 0 otherwise).
    int Index() const;
    int FieldNo() const { return FFieldNo; }

    int Size() const { return FSize; }
    void SetSize(int size);
    bool Required() const { return FRequired; }
    void SetRequired(bool v) { FRequired = v; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString& s);
    int DisplayWidth() const;
    void SetDisplayWidth(int w);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment a);
    // A literal applied to a new record: a quoted text, a number written with ".", TRUE/FALSE.
    const QString& DefaultExpression() const { return FDefaultExpression; }
    void SetDefaultExpression(const QString& s)
    {
        FDefaultExpression = s;
        FDefaultRead = false;
    }
    int Tag() const { return FTag; }
    void SetTag(int t) { FTag = t; }

    // Lookup fields: the value of LookupResultField in the LookupDataSet record whose
    // LookupKeyFields equal this dataset's KeyFields (";"-separated lists).
    const QString& KeyFields() const { return FKeyFields; }
    void SetKeyFields(const QString& s) { FKeyFields = s; }
    TDataSet* LookupDataSet() const { return FLookupDataSet; }
    void SetLookupDataSet(TDataSet* ds) { FLookupDataSet = ds; }
    const QString& LookupKeyFields() const { return FLookupKeyFields; }
    void SetLookupKeyFields(const QString& s) { FLookupKeyFields = s; }
    const QString& LookupResultField() const { return FLookupResultField; }
    void SetLookupResultField(const QString& s) { FLookupResultField = s; }

    // Value access. Reading needs an open dataset with a current record (null otherwise);
    // writing needs the dataset in edit or insert state and the field not read-only.
    bool IsNull() const;
    void Clear();
    virtual QString GetAsString() const;
    virtual void SetAsString(const QString& v);
    virtual int GetAsInteger() const;
    virtual void SetAsInteger(int v);
    virtual int64_t GetAsLargeInt() const;
    virtual void SetAsLargeInt(int64_t v);
    virtual double GetAsFloat() const;
    virtual void SetAsFloat(double v);
    virtual Currency GetAsCurrency() const;
    virtual void SetAsCurrency(Currency v);
    virtual bool GetAsBoolean() const;
    virtual void SetAsBoolean(bool v);
    virtual TDateTime GetAsDateTime() const;
    virtual void SetAsDateTime(TDateTime v);
    virtual QByteArray GetAsBytes() const;
    virtual void SetAsBytes(const QByteArray& v);
    virtual Variant GetAsVariant() const;
    virtual void SetAsVariant(const Variant& v);
    // Runtime-style shorthands.
    QString AsString() const { return GetAsString(); }
    int AsInteger() const { return GetAsInteger(); }
    int64_t AsLargeInt() const { return GetAsLargeInt(); }
    double AsFloat() const { return GetAsFloat(); }
    Currency AsCurrency() const { return GetAsCurrency(); }
    bool AsBoolean() const { return GetAsBoolean(); }
    TDateTime AsDateTime() const { return GetAsDateTime(); }
    Variant AsVariant() const { return GetAsVariant(); }
    Variant Value() const { return GetAsVariant(); }
    void SetValue(const Variant& v) { SetAsVariant(v); }
    // Value of the record as it was when the edit began (the current value outside edit).
    Variant OldValue() const;

    // Text to edit, and text to show: OnGetText when assigned, else the field's own formatting.
    QString Text() const;
    QString DisplayText() const;
    // Typed text: OnSetText when assigned, else the conversion of SetAsString ("" clears a
    // non-text field).
    void SetText(const QString& text);

    // Raw cell access, for the dataset and its engines. SetData runs OnValidate, then writes
    // through the dataset (TDataSet::SetFieldData), which runs OnChange.
    const TFieldValue& GetData() const;
    void SetData(const TFieldValue& value);
    void SetData(TFieldValue&& value);   // the value moved into the record, not copied
    // Converts a value of any kind to this field's stored form (raises EConvertError).
    TFieldValue ConvertVariant(const Variant& v) const;
    // The variant AsVariant gives for a stored value of this field.
    Variant StoredValueAsVariant(const TFieldValue& v) const;

    // Formats shared by the numeric and date fields (empty: the runtime's default form).
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& f);
    const QString& EditFormat() const { return FEditFormat; }
    void SetEditFormat(const QString& f) { FEditFormat = f; }
    // The edit mask of the runtime's form ("!99/99/0000;1; "), kept for the data-aware edits;
    // empty: none.
    const QString& EditMask() const { return FEditMask; }
    void SetEditMask(const QString& m) { FEditMask = m; }

    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

    // Called by the dataset after a value was written (runs OnChange).
    virtual void Change();

protected:
    // Own formatting, when no OnGetText handler is assigned.
    virtual QString GetText(bool displayText) const;
    // Raises EDatabaseError "Le champ '%s' ne peut pas être lu comme %s".
    [[noreturn]] void AccessError(const QString& typeName) const;
    void CheckRange(int64_t v) const;
    TFieldValue TextToValue(const QString& s) const;

    QString FDisplayFormat;
    QString FEditFormat;
    QString FEditMask;
    // Boolean fields: true and false texts; float fields: amount display and precision.
    QString FTrueText = QStringLiteral("Vrai");
    QString FFalseText = QStringLiteral("Faux");
    bool FCurrency = false;
    int FPrecision = 15;

private:
    friend class TDataSet;
    friend class TFields;

    TDataSet* FDataSet = nullptr;
    TFieldType FDataType;
    TFieldKind FFieldKind = fkData;
    QString FFieldName;
    int FFieldNo = 0;
    int FValueIndex = -1;   // record column (data) or calculated-buffer slot (calc, lookup)
    int FFieldIndex = -1;   // position among the dataset's fields, kept by TFields
    int FSize = 0;
    bool FRequired = false;
    bool FReadOnly = false;
    bool FVisible = true;
    QString FDisplayLabel;
    int FDisplayWidth = -1;
    TAlignment FAlignment = taLeftJustify;
    QString FDefaultExpression;
    // The value of FDefaultExpression, read once by the first new record (null: none).
    Variant FDefaultValue;
    bool FDefaultRead = false;
    int FTag = 0;
    QString FKeyFields;
    TDataSet* FLookupDataSet = nullptr;
    QString FLookupKeyFields;
    QString FLookupResultField;
    const TFieldValue* FValidating = nullptr;   // value under validation, read by OnValidate
};

class TStringField : public TField {
public:
    explicit TStringField(int size = 20) : TField(ftString, size) {}
protected:
    TStringField(TFieldType type, int size) : TField(type, size) {}
};
class TWideStringField : public TStringField {
public:
    explicit TWideStringField(int size = 20) : TStringField(ftWideString, size) {}
};

class TNumericField : public TField {
public:
    using TField::DisplayFormat;
    using TField::SetDisplayFormat;
protected:
    TNumericField(TFieldType type) : TField(type, 0) { SetAlignment(taRightJustify); }
};
class TIntegerField : public TNumericField {
public:
    TIntegerField() : TNumericField(ftInteger) {}
protected:
    explicit TIntegerField(TFieldType type) : TNumericField(type) {}
};
class TSmallintField : public TIntegerField {
public:
    TSmallintField() : TIntegerField(ftSmallint) {}
};
class TWordField : public TIntegerField {
public:
    TWordField() : TIntegerField(ftWord) {}
};
class TAutoIncField : public TIntegerField {
public:
    TAutoIncField() : TIntegerField(ftAutoInc) {}
};
class TLargeintField : public TNumericField {
public:
    TLargeintField() : TNumericField(ftLargeint) {}
};
class TFloatField : public TNumericField {
public:
    TFloatField() : TNumericField(ftFloat) {}
    bool CurrencyDisplay() const { return FCurrency; }
    void SetCurrencyDisplay(bool v) { FCurrency = v; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int p) { FPrecision = p; }
};
// Amounts, kept exactly as a Currency; shown with the currency symbol, edited without it.
class TCurrencyField : public TNumericField {
public:
    TCurrencyField() : TNumericField(ftCurrency) { FCurrency = true; }
    bool CurrencyDisplay() const { return FCurrency; }
    void SetCurrencyDisplay(bool v) { FCurrency = v; }
protected:
    explicit TCurrencyField(TFieldType type) : TNumericField(type) {}
};
class TBCDField : public TCurrencyField {
public:
    TBCDField() : TCurrencyField(ftBCD) {}
};
class TBooleanField : public TField {
public:
    TBooleanField() : TField(ftBoolean, 0) {}
    // "Vrai;Faux" by default: the texts shown and accepted for true and false.
    QString DisplayValues() const { return FTrueText + QLatin1Char(';') + FFalseText; }
    void SetDisplayValues(const QString& v);
};
class TDateTimeField : public TField {
public:
    TDateTimeField() : TField(ftDateTime, 0) {}
    using TField::DisplayFormat;
    using TField::SetDisplayFormat;
protected:
    explicit TDateTimeField(TFieldType type) : TField(type, 0) {}
};
class TDateField : public TDateTimeField {
public:
    TDateField() : TDateTimeField(ftDate) {}
};
class TTimeField : public TDateTimeField {
public:
    TTimeField() : TDateTimeField(ftTime) {}
};
class TBlobField : public TField {
public:
    TBlobField() : TField(ftBlob, 0) {}
protected:
    explicit TBlobField(TFieldType type) : TField(type, 0) {}
};
class TGraphicField : public TBlobField {
public:
    TGraphicField() : TBlobField(ftGraphic) {}
};
class TMemoField : public TBlobField {
public:
    TMemoField() : TBlobField(ftMemo) {}
protected:
    explicit TMemoField(TFieldType type) : TBlobField(type) {}
};
class TWideMemoField : public TMemoField {
public:
    TWideMemoField() : TMemoField(ftWideMemo) {}
};

// A new field object of the class that the runtime uses for the type (ftUnknown raises).
std::unique_ptr<TField> CreateFieldOfType(TFieldType type, int size = 0);

// The fields of a dataset, in display order. Owns them. Names compare case-insensitively.
class TFields {
public:
    explicit TFields(TDataSet* owner) : FOwner(owner) {}
    int Count() const { return int(FItems.size()); }
    TField* Fields(int i) const { return FItems.at(size_t(i)).get(); }
    TField* operator[](int i) const { return Fields(i); }
    TField* FindField(const QString& name) const;
    // Raises EDatabaseError "Champ '%s' non trouvé" (prefixed with the dataset's name).
    TField* FieldByName(const QString& name) const;
    int IndexOf(const TField* f) const;
    // Adds a field (refused while the dataset is open, or when the name is taken).
    TField* Add(std::unique_ptr<TField> field);
    // Removes and destroys a field.
    void Remove(TField* field);
    // Moves a field to another display position.
    void Move(TField* field, int newIndex);
    void Clear();

private:
    friend class TField;
    // Keeps the name index in step with a field renamed in place.
    void Renamed(TField* field, const QString& oldName);
    // Writes their positions into the fields at [from, to).
    void Renumber(size_t from, size_t to);

    static constexpr size_t KFewFields = 16;
    TDataSet* FOwner;
    std::vector<std::unique_ptr<TField>> FItems;
    // The fields by name folded to one case, so that a dataset of thousands of columns finds
    // each name at once.
    QHash<QString, TField*> FByName;
    // The same by the name as written, which callers mostly give: found without folding it.
    QHash<QString, TField*> FByExactName;
};
