// Stands for the runtime's TField classes; values are TFieldValue cells, amounts exact Currency.
#include "platform/db/Field.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const TFieldValue KNullField;

int64_t AsInt(const TFieldValue& v) { return std::get<int64_t>(v); }
double AsDbl(const TFieldValue& v) { return std::get<double>(v); }

// Range of the integer kinds, as stored by the runtime.
bool IntRange(TFieldType t, int64_t& lo, int64_t& hi)
{
    switch (t) {
    case ftSmallint: lo = -32768; hi = 32767; return true;
    case ftWord: lo = 0; hi = 65535; return true;
    case ftInteger:
    case ftAutoInc: lo = std::numeric_limits<int32_t>::min(); hi = std::numeric_limits<int32_t>::max(); return true;
    default: return false;
    }
}
}

TField::TField(TFieldType type, int size) : FDataType(type), FSize(size)
{
    if (IsIntegerType(type) || IsFloatType(type) || IsCurrencyType(type))
        if (type != ftDate && type != ftTime && type != ftDateTime)
            FAlignment = taRightJustify;
}

TField::~TField() = default;

void TField::SetFieldKind(TFieldKind kind)
{
    if (FDataSet)
        FDataSet->CheckInactive();
    FFieldKind = kind;
}

void TField::SetFieldName(const QString& name)
{
    if (FDataSet) {
        FDataSet->CheckInactive();
        TField* other = FDataSet->FindField(name);
        if (other && other != this)
            throw EDatabaseError(QStringLiteral("Nom de champ en double : '%1'").arg(name));
        const QString oldName = FFieldName;
        FFieldName = name;
        if (FDataSet->Fields().IndexOf(this) >= 0)
            FDataSet->Fields().Renamed(this, oldName);
        return;
    }
    FFieldName = name;
}

int TField::Index() const
{
    return FDataSet ? FDataSet->Fields().IndexOf(this) : -1;
}

void TField::SetSize(int size)
{
    if (FDataSet)
        FDataSet->CheckInactive();
    FSize = size;
}

void TField::SetVisible(bool v)
{
    if (FVisible == v)
        return;
    FVisible = v;
    if (FDataSet)
        FDataSet->DataEvent(deLayoutChange);
}

void TField::SetDisplayLabel(const QString& s)
{
    FDisplayLabel = s;
    if (FDataSet)
        FDataSet->DataEvent(deLayoutChange);
}

int TField::DisplayWidth() const
{
    if (FDisplayWidth >= 0)
        return FDisplayWidth;
    switch (FDataType) {
    case ftString:
    case ftWideString: return FSize > 0 ? FSize : 20;
    case ftSmallint: return 6;
    case ftWord: return 5;
    case ftInteger:
    case ftAutoInc: return 11;
    case ftLargeint: return 15;
    case ftBoolean: return 5;
    case ftDate: return 10;
    case ftTime: return 8;
    case ftDateTime: return 18;
    default: return 10;
    }
}

void TField::SetDisplayWidth(int w)
{
    FDisplayWidth = w;
    if (FDataSet)
        FDataSet->DataEvent(deLayoutChange);
}

void TField::SetAlignment(TAlignment a)
{
    FAlignment = a;
    if (FDataSet)
        FDataSet->DataEvent(deLayoutChange);
}

void TField::SetDisplayFormat(const QString& f)
{
    FDisplayFormat = f;
    if (FDataSet)
        FDataSet->DataEvent(deLayoutChange);
}

void TBooleanField::SetDisplayValues(const QString& v)
{
    int semi = v.indexOf(QLatin1Char(';'));
    FTrueText = semi < 0 ? v : v.left(semi);
    FFalseText = semi < 0 ? QString() : v.mid(semi + 1);
}

// ---- Raw access ----

const TFieldValue& TField::GetData() const
{
    if (FValidating)
        return *FValidating;
    if (!FDataSet || !FDataSet->Active())
        return KNullField;
    return FDataSet->GetFieldValue(this);
}

void TField::SetData(const TFieldValue& value) { SetData(TFieldValue(value)); }

void TField::SetData(TFieldValue&& value)
{
    if (!FDataSet)
        throw EDatabaseError(QStringLiteral("Le champ '%1' n'est relié à aucun ensemble de données").arg(FFieldName));
    // A record appended by a fill that nothing watches takes the value as it is.
    if (FDataSet->FFillQuiet && FDataSet->FFillRow && FDataSet->FState == dsInsert && FFieldKind == fkData && !FReadOnly
        && FValueIndex >= 0 && !OnValidate && !OnChange && !FDataSet->FReadValues) {
        FDataSet->FEditBuffer[size_t(FValueIndex)] = std::move(value);
        FDataSet->FillWritten(FValueIndex);
        FDataSet->FModified = true;
        return;
    }
    if (OnValidate) {
        FValidating = &value;
        struct Reset {
            const TFieldValue*& P;
            ~Reset() { P = nullptr; }
        } reset{FValidating};
        OnValidate(*this);
    }
    FDataSet->SetFieldData(this, std::move(value));
}

void TField::Change()
{
    if (OnChange)
        OnChange(*this);
}

bool TField::IsNull() const { return IsNullValue(GetData()); }

void TField::Clear() { SetData(TFieldValue()); }

Variant TField::OldValue() const
{
    if (!FDataSet || FFieldKind != fkData)
        return GetAsVariant();
    const TFieldValue& v = FDataSet->GetOldFieldValue(this);
    if (IsNullValue(v))
        return Variant::Null();
    const TFieldValue* saved = FValidating;
    const_cast<TField*>(this)->FValidating = &v;
    Variant r = GetAsVariant();
    const_cast<TField*>(this)->FValidating = saved;
    return r;
}

void TField::AccessError(const QString& typeName) const
{
    throw EDatabaseError(QStringLiteral("Le champ '%1' ne peut pas être lu comme %2").arg(FFieldName, typeName));
}

void TField::CheckRange(int64_t v) const
{
    int64_t lo, hi;
    if (IntRange(FDataType, lo, hi) && (v < lo || v > hi))
        throw EDatabaseError(QStringLiteral("%1 n'est pas une valeur correcte pour le champ '%2'. Plage autorisée : %3 à %4")
                                 .arg(v).arg(FFieldName).arg(lo).arg(hi));
}

// ---- Reading ----

QString TField::GetAsString() const
{
    const TFieldValue& v = GetData();
    if (IsNullValue(v))
        return QString();
    switch (FDataType) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo: return std::get<QString>(v);
    case ftBlob:
    case ftGraphic: return AnsiToString(std::get<QByteArray>(v));
    case ftBoolean: return AsInt(v) ? FTrueText : FFalseText;
    case ftCurrency:
    case ftBCD: return CurrToStr(Currency::FromRaw(AsInt(v)));
    case ftFloat: return FloatToStr(AsDbl(v));
    case ftDate: return DateToStr(AsDbl(v));
    case ftTime: return TimeToStr(AsDbl(v));
    case ftDateTime: return DateTimeToStr(AsDbl(v));
    default: return IntToStr(AsInt(v));
    }
}

int64_t TField::GetAsLargeInt() const
{
    const TFieldValue& v = GetData();
    if (IsNullValue(v))
        return 0;
    switch (FDataType) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo: return StrToInt64(std::get<QString>(v));
    case ftBlob:
    case ftGraphic: AccessError(QStringLiteral("Integer"));
    case ftCurrency:
    case ftBCD: return Currency::FromRaw(AsInt(v)).Round();
    case ftFloat: return Round(AsDbl(v));
    case ftDate:
    case ftTime:
    case ftDateTime: AccessError(QStringLiteral("Integer"));
    default: return AsInt(v);
    }
}

int TField::GetAsInteger() const
{
    int64_t v = GetAsLargeInt();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw EDatabaseError(QStringLiteral("%1 n'est pas une valeur entière correcte pour le champ '%2'").arg(v).arg(FFieldName));
    return int(v);
}

double TField::GetAsFloat() const
{
    const TFieldValue& v = GetData();
    if (IsNullValue(v))
        return 0;
    switch (FDataType) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo: return StrToFloat(std::get<QString>(v));
    case ftBlob:
    case ftGraphic:
    case ftBoolean: AccessError(QStringLiteral("Float"));
    case ftCurrency:
    case ftBCD: return Currency::FromRaw(AsInt(v)).ToDouble();
    case ftFloat:
    case ftDate:
    case ftTime:
    case ftDateTime: return AsDbl(v);
    default: return double(AsInt(v));
    }
}

Currency TField::GetAsCurrency() const
{
    const TFieldValue& v = GetData();
    if (IsNullValue(v))
        return Currency();
    switch (FDataType) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo: return StrToCurr(std::get<QString>(v));
    case ftBlob:
    case ftGraphic:
    case ftBoolean: AccessError(QStringLiteral("Currency"));
    case ftCurrency:
    case ftBCD: return Currency::FromRaw(AsInt(v));
    case ftFloat:
    case ftDate:
    case ftTime:
    case ftDateTime: return Currency::FromDouble(AsDbl(v));
    default: return Currency::FromInt64(AsInt(v));
    }
}

bool TField::GetAsBoolean() const
{
    const TFieldValue& v = GetData();
    if (IsNullValue(v))
        return false;
    switch (FDataType) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo: {
        const QString& s = std::get<QString>(v);
        if (!FTrueText.isEmpty() && s.compare(FTrueText, Qt::CaseInsensitive) == 0)
            return true;
        if (!FFalseText.isEmpty() && s.compare(FFalseText, Qt::CaseInsensitive) == 0)
            return false;
        return StrToBool(s);
    }
    case ftBoolean:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc: return AsInt(v) != 0;
    default: AccessError(QStringLiteral("Boolean"));
    }
}

TDateTime TField::GetAsDateTime() const
{
    const TFieldValue& v = GetData();
    if (IsNullValue(v))
        return 0;
    switch (FDataType) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo: return StrToDateTime(std::get<QString>(v));
    case ftFloat:
    case ftDate:
    case ftTime:
    case ftDateTime: return AsDbl(v);
    default: AccessError(QStringLiteral("DateTime"));
    }
}

QByteArray TField::GetAsBytes() const
{
    const TFieldValue& v = GetData();
    if (IsNullValue(v))
        return QByteArray();
    if (FDataType == ftBlob || FDataType == ftGraphic)
        return std::get<QByteArray>(v);
    if (IsTextType(FDataType))
        return std::get<QString>(v).toUtf8();
    AccessError(QStringLiteral("Bytes"));
}

Variant TField::GetAsVariant() const
{
    return StoredValueAsVariant(GetData());
}

Variant TField::StoredValueAsVariant(const TFieldValue& v) const
{
    if (IsNullValue(v))
        return Variant::Null();
    switch (FDataType) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo: return Variant(std::get<QString>(v));
    case ftBlob:
    case ftGraphic: return Variant(AnsiToString(std::get<QByteArray>(v)));
    case ftBoolean: return Variant(AsInt(v) != 0);
    case ftCurrency:
    case ftBCD: return Variant(Currency::FromRaw(AsInt(v)));
    case ftFloat: return Variant(AsDbl(v));
    case ftDate:
    case ftTime:
    case ftDateTime: return Variant::FromDate(AsDbl(v));
    case ftLargeint: return Variant(int64_t(AsInt(v)));
    default: return Variant(int(AsInt(v)));
    }
}

// ---- Writing ----

TFieldValue TField::TextToValue(const QString& s) const
{
    switch (FDataType) {
    case ftString:
    case ftWideString:
        return FSize > 0 && s.size() > FSize ? TFieldValue(s.left(FSize)) : TFieldValue(s);
    case ftMemo:
    case ftWideMemo: return s;
    case ftBlob:
    case ftGraphic: return StringToAnsi(s);
    default: break;
    }
    if (s.trimmed().isEmpty())
        return TFieldValue();
    switch (FDataType) {
    case ftBoolean: {
        if (s.compare(FTrueText, Qt::CaseInsensitive) == 0)
            return int64_t(1);
        if (s.compare(FFalseText, Qt::CaseInsensitive) == 0)
            return int64_t(0);
        bool b = false;
        if (TryStrToBool(s, b))
            return int64_t(b ? 1 : 0);
        if (s.compare(QLatin1String("Vrai"), Qt::CaseInsensitive) == 0)
            return int64_t(1);
        if (s.compare(QLatin1String("Faux"), Qt::CaseInsensitive) == 0)
            return int64_t(0);
        throw EConvertError(QStringLiteral("'%1' n'est pas une valeur booléenne correcte").arg(s));
    }
    case ftCurrency:
    case ftBCD: return StrToCurr(s).Raw();
    case ftFloat: return StrToFloat(s);
    case ftDate: return DateOf(StrToDate(s));
    case ftTime: return StrToTime(s);
    case ftDateTime: return StrToDateTime(s);
    default: {
        int64_t v = StrToInt64(s.trimmed());
        CheckRange(v);
        return v;
    }
    }
}

void TField::SetAsString(const QString& v) { SetData(TextToValue(v)); }

void TField::SetAsLargeInt(int64_t v)
{
    if (IsTextType(FDataType) || FDataType == ftBlob || FDataType == ftGraphic) {
        SetAsString(IntToStr(v));
        return;
    }
    switch (FDataType) {
    case ftBoolean: SetData(int64_t(v != 0 ? 1 : 0)); return;
    case ftCurrency:
    case ftBCD: SetData(Currency::FromInt64(v).Raw()); return;
    case ftFloat:
    case ftDate:
    case ftTime:
    case ftDateTime: SetData(double(v)); return;
    default: CheckRange(v); SetData(v); return;
    }
}

void TField::SetAsInteger(int v) { SetAsLargeInt(v); }

void TField::SetAsFloat(double v)
{
    if (IsTextType(FDataType)) {
        SetAsString(FloatToStr(v));
        return;
    }
    switch (FDataType) {
    case ftBoolean:
    case ftBlob:
    case ftGraphic: AccessError(QStringLiteral("Float"));
    case ftCurrency:
    case ftBCD: SetData(Currency::FromDouble(v).Raw()); return;
    case ftFloat:
    case ftDate:
    case ftTime:
    case ftDateTime: SetData(v); return;
    default: SetAsLargeInt(Round(v)); return;
    }
}

void TField::SetAsCurrency(Currency v)
{
    if (IsTextType(FDataType)) {
        SetAsString(CurrToStr(v));
        return;
    }
    switch (FDataType) {
    case ftCurrency:
    case ftBCD: SetData(v.Raw()); return;
    case ftFloat: SetData(v.ToDouble()); return;
    case ftBoolean:
    case ftBlob:
    case ftGraphic:
    case ftDate:
    case ftTime:
    case ftDateTime: AccessError(QStringLiteral("Currency"));
    default: SetAsLargeInt(v.Round()); return;
    }
}

void TField::SetAsBoolean(bool v)
{
    if (IsTextType(FDataType)) {
        SetAsString(v ? FTrueText : FFalseText);
        return;
    }
    if (FDataType == ftBoolean || IsIntegerType(FDataType)) {
        SetData(int64_t(v ? 1 : 0));
        return;
    }
    AccessError(QStringLiteral("Boolean"));
}

void TField::SetAsDateTime(TDateTime v)
{
    switch (FDataType) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo: SetAsString(DateTimeToStr(v)); return;
    case ftDate: SetData(DateOf(v)); return;
    case ftTime: SetData(TimeOf(v)); return;
    case ftDateTime:
    case ftFloat: SetData(v); return;
    default: AccessError(QStringLiteral("DateTime"));
    }
}

void TField::SetAsBytes(const QByteArray& v)
{
    if (FDataType == ftBlob || FDataType == ftGraphic)
        SetData(v);
    else if (IsTextType(FDataType))
        SetAsString(QString::fromUtf8(v));
    else
        AccessError(QStringLiteral("Bytes"));
}

TFieldValue TField::ConvertVariant(const Variant& v) const
{
    if (v.IsClear())
        return TFieldValue();
    switch (FDataType) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo:
    case ftBlob:
    case ftGraphic: return TextToValue(v.ToString());
    case ftBoolean: return int64_t(v.ToBool() ? 1 : 0);
    case ftCurrency:
    case ftBCD: return v.ToCurrency().Raw();
    case ftFloat: return v.ToDouble();
    case ftDate:
    case ftTime:
    case ftDateTime: {
        TDateTime d = v.Type() == TVarType::String ? StrToDateTime(v.ToString()) : v.ToDate();
        return FDataType == ftDate ? DateOf(d) : FDataType == ftTime ? TimeOf(d) : d;
    }
    default: {
        int64_t i = v.ToInt64();
        CheckRange(i);
        return i;
    }
    }
}

void TField::SetAsVariant(const Variant& v) { SetData(ConvertVariant(v)); }

// ---- Texts ----

QString TField::GetText(bool displayText) const
{
    const TFieldValue& v = GetData();
    if (IsNullValue(v))
        return QString();
    const QString& fmt = (displayText || FEditFormat.isEmpty()) ? FDisplayFormat : FEditFormat;
    switch (FDataType) {
    case ftMemo:
    case ftWideMemo:
    case ftBlob:
    case ftGraphic:
        if (displayText)
            return QStringLiteral("(%1)").arg(FDataType == ftBlob || FDataType == ftGraphic ? QStringLiteral("BLOB")
                                                                                             : QStringLiteral("MEMO"));
        return GetAsString();
    case ftFloat:
        if (!fmt.isEmpty())
            return FormatFloat(fmt, AsDbl(v));
        if (FCurrency)
            return FloatToStrF(AsDbl(v), displayText ? ffCurrency : ffFixed, FPrecision,
                               FormatSettings().CurrencyDecimals);
        return FloatToStrF(AsDbl(v), ffGeneral, FPrecision, 0);
    case ftCurrency:
    case ftBCD: {
        Currency c = Currency::FromRaw(AsInt(v));
        if (!fmt.isEmpty())
            return FormatCurr(fmt, c);
        if (FCurrency)
            return CurrToStrF(c, displayText ? ffCurrency : ffFixed, FormatSettings().CurrencyDecimals);
        return CurrToStr(c);
    }
    case ftDate:
    case ftTime:
    case ftDateTime:
        if (displayText && !fmt.isEmpty())
            return FormatDateTime(fmt, AsDbl(v));
        return GetAsString();
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc:
        if (!fmt.isEmpty())
            return FormatFloat(fmt, double(AsInt(v)));
        return IntToStr(AsInt(v));
    default: return GetAsString();
    }
}

QString TField::Text() const
{
    QString s;
    if (OnGetText)
        OnGetText(const_cast<TField&>(*this), s, false);
    else
        s = GetText(false);
    return s;
}

QString TField::DisplayText() const
{
    QString s;
    if (OnGetText)
        OnGetText(const_cast<TField&>(*this), s, true);
    else
        s = GetText(true);
    return s;
}

void TField::SetText(const QString& text)
{
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

// ---- Factory and list ----

std::unique_ptr<TField> CreateFieldOfType(TFieldType type, int size)
{
    switch (type) {
    case ftString: return std::make_unique<TStringField>(size);
    case ftWideString: return std::make_unique<TWideStringField>(size);
    case ftSmallint: return std::make_unique<TSmallintField>();
    case ftInteger: return std::make_unique<TIntegerField>();
    case ftWord: return std::make_unique<TWordField>();
    case ftLargeint: return std::make_unique<TLargeintField>();
    case ftAutoInc: return std::make_unique<TAutoIncField>();
    case ftBoolean: return std::make_unique<TBooleanField>();
    case ftFloat: return std::make_unique<TFloatField>();
    case ftCurrency: return std::make_unique<TCurrencyField>();
    case ftBCD: return std::make_unique<TBCDField>();
    case ftDate: return std::make_unique<TDateField>();
    case ftTime: return std::make_unique<TTimeField>();
    case ftDateTime: return std::make_unique<TDateTimeField>();
    case ftMemo: return std::make_unique<TMemoField>();
    case ftWideMemo: return std::make_unique<TWideMemoField>();
    case ftBlob: return std::make_unique<TBlobField>();
    case ftGraphic: return std::make_unique<TGraphicField>();
    case ftUnknown: break;
    }
    throw EDatabaseError(QStringLiteral("Type de champ inconnu"));
}

TField* TFields::FindField(const QString& name) const
{
    // A few fields are compared in place; many are looked up by their folded name.
    if (FItems.size() <= KFewFields) {
        for (const auto& f : FItems)
            if (SameName(f->FieldName(), name))
                return f.get();
        return nullptr;
    }
    if (TField* f = FByExactName.value(name))
        return f;
    TField* f = FByName.value(name.toCaseFolded());
    return f && SameName(f->FieldName(), name) ? f : nullptr;
}

void TFields::Renamed(TField* field, const QString& oldName)
{
    const auto it = FByName.constFind(oldName.toCaseFolded());
    if (it != FByName.cend() && it.value() == field)
        FByName.erase(it);
    FByName.insert(field->FieldName().toCaseFolded(), field);
    const auto exact = FByExactName.constFind(oldName);
    if (exact != FByExactName.cend() && exact.value() == field)
        FByExactName.erase(exact);
    FByExactName.insert(field->FieldName(), field);
}

TField* TFields::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f) {
        QString prefix = FOwner && !FOwner->Name().isEmpty() ? FOwner->Name() + QStringLiteral(": ") : QString();
        throw EDatabaseError(prefix + QStringLiteral("Champ '%1' non trouvé").arg(name));
    }
    return f;
}

int TFields::IndexOf(const TField* f) const
{
    // Each field keeps its position; it is checked, so a field of another list answers -1.
    if (!f || f->FFieldIndex < 0 || size_t(f->FFieldIndex) >= FItems.size()
        || FItems[size_t(f->FFieldIndex)].get() != f)
        return -1;
    return f->FFieldIndex;
}

void TFields::Renumber(size_t from, size_t to)
{
    for (size_t i = from; i < to && i < FItems.size(); ++i)
        FItems[i]->FFieldIndex = int(i);
}

TField* TFields::Add(std::unique_ptr<TField> field)
{
    if (FOwner)
        FOwner->CheckInactive();
    if (field->FieldName().trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Nom de champ manquant"));
    if (FindField(field->FieldName()))
        throw EDatabaseError(QStringLiteral("Nom de champ en double : '%1'").arg(field->FieldName()));
    field->FDataSet = FOwner;
    FByName.insert(field->FieldName().toCaseFolded(), field.get());
    FByExactName.insert(field->FieldName(), field.get());
    field->FFieldIndex = int(FItems.size());
    FItems.push_back(std::move(field));
    return FItems.back().get();
}

void TFields::Remove(TField* field)
{
    if (FOwner)
        FOwner->CheckInactive();
    int i = IndexOf(field);
    if (i >= 0) {
        FByName.remove(field->FieldName().toCaseFolded());
        FByExactName.remove(field->FieldName());
        FItems.erase(FItems.begin() + i);
        Renumber(size_t(i), FItems.size());
    }
}

void TFields::Move(TField* field, int newIndex)
{
    int i = IndexOf(field);
    if (i < 0 || newIndex < 0 || newIndex >= Count())
        return;
    auto p = std::move(FItems[size_t(i)]);
    FItems.erase(FItems.begin() + i);
    FItems.insert(FItems.begin() + newIndex, std::move(p));
    Renumber(size_t(std::min(i, newIndex)), size_t(std::max(i, newIndex)) + 1);
    if (FOwner)
        FOwner->DataEvent(deLayoutChange);
}

void TFields::Clear()
{
    if (FOwner)
        FOwner->CheckInactive();
    FByName.clear();
    FByExactName.clear();
    FItems.clear();
}
