// Parameters of a statement and the parsing of their placeholders.
#include "platform/db/Params.h"
#include "platform/db/SqlTokenizer.h"

// Empties both holders of the value. Name, data type and direction stay, so a later As... setter
// finds the type already known and keeps it.
void TParam::Clear()
{
    FValue = Variant::Null();
    FBytes = QByteArray();
}

bool TParam::IsBinary() const
{
    return FDataType == ftBytes || FDataType == ftVarBytes || FDataType == ftTypedBinary || FDataType == ftBlob
           || FDataType == ftGraphic;
}

// Drops the bytes so that a former binary value does not linger beside the new one; the data type
// is left alone.
void TParam::SetValue(const Variant& v)
{
    FValue = v;
    FBytes = QByteArray();
}

namespace {
// The type is only filled in when unknown: SetAsInteger on an ftString parameter leaves it
// ftString, with an integer in the Variant.
template <class T>
void Poser(TParam& p, TFieldType type, const T& v)
{
    if (p.DataType() == ftUnknown)
        p.SetDataType(type);
    p.SetValue(Variant(v));
}
}   // namespace

void TParam::SetAsString(const QString& v) { Poser(*this, ftString, v); }
void TParam::SetAsInteger(int v) { Poser(*this, ftInteger, v); }
void TParam::SetAsLargeInt(int64_t v) { Poser(*this, ftLargeint, v); }
void TParam::SetAsFloat(double v) { Poser(*this, ftFloat, v); }
void TParam::SetAsCurrency(Currency v) { Poser(*this, ftCurrency, v); }
void TParam::SetAsBoolean(bool v) { Poser(*this, ftBoolean, v); }

void TParam::SetAsDateTime(TDateTime v)
{
    if (FDataType == ftUnknown)
        FDataType = ftDateTime;
    SetValue(Variant::FromDate(v));
}

// Differs from SetAsDateTime only in the type it fills in; a time of day in v is passed on uncut.
void TParam::SetAsDate(TDateTime v)
{
    if (FDataType == ftUnknown)
        FDataType = ftDate;
    SetValue(Variant::FromDate(v));
}

void TParam::SetAsBytes(const QByteArray& v)
{
    if (FDataType == ftUnknown)
        FDataType = ftBytes;
    FValue = Variant();
    // A null array becomes an empty, non-null one, so IsNull answers false after this call even
    // when v was null. Clear is the way to get a null.
    FBytes = v.isNull() ? QByteArray("") : v;
}

// Copies the direction too, and replaces the data type even when it was already known.
void TParam::AssignValue(const TParam& other)
{
    FDataType = other.FDataType;
    FParamType = other.FParamType;
    FValue = other.FValue;
    FBytes = other.FBytes;
}

TParam& TParams::CreateParam(TFieldType type, const QString& name, TParamType paramType)
{
    // Each parameter is a heap object of its own, so references handed out here or by FindParam
    // survive later growth of the list, until Clear or the end of the list.
    FItems.push_back(std::make_unique<TParam>(name, type));
    FItems.back()->SetParamType(paramType);
    return *FItems.back();
}

TParam* TParams::FindParam(const QString& name) const
{
    for (const auto& p : FItems)
        if (SameName(p->Name(), name))
            return p.get();
    return nullptr;
}

TParam& TParams::ParamByName(const QString& name) const
{
    TParam* p = FindParam(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Paramètre '%1' non trouvé").arg(name));
    return *p;
}

void TParams::AssignValues(const TParams& other)
{
    // A parameter the other list lacks keeps its value. When names repeat, each gets the first
    // match of the other list.
    for (const auto& p : FItems)
        if (const TParam* o = other.FindParam(p->Name()))
            p->AssignValue(*o);
}

// Compares position by position, so the same parameters in another order are not equal. Names must
// match in case here, and the direction is not compared.
bool TParams::IsEqual(const TParams& other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i) {
        const TParam &a = Items(i), &b = other.Items(i);
        if (a.Name() != b.Name() || a.DataType() != b.DataType() || a.Value() != b.Value() || a.AsBytes() != b.AsBytes())
            return false;
    }
    return true;
}

namespace {
bool CaractereDeNom(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Walks a statement: copies everything, and calls surParametre for each placeholder name.
template <class F>
QString Analyser(const QString& sql, F surParametre)
{
    QString sortie;
    sortie.reserve(sql.size());
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // Copies from the opening character through the next fin, or to the end of the text when
        // there is none. A doubled quote needs no special case: 'O''Neil' is copied as 'O' then
        // 'Neil', with the same result.
        auto copierJusqua = [&](QChar fin) {
            int j = i + 1;
            while (j < n && sql[j] != fin)
                ++j;
            j = std::min(j + 1, n);
            sortie += QStringView(sql).mid(i, j - i);
            i = j;
        };
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
            copierJusqua(c);
        else if (const qsizetype fin = c == QLatin1Char('#') ? DateLiteralEnd(sql, i) : -1; fin > 0) {
            // A date literal (#2024-01-05 10:30:00#): its time's ":30" is no parameter.
            sortie += QStringView(sql).mid(i, fin - i);
            i = int(fin);
        }
        else if (c == QLatin1Char('['))
            copierJusqua(QLatin1Char(']'));
        else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-'))
            copierJusqua(QLatin1Char('\n'));
        else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            sortie += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
            // Both colons are consumed, so "::NOM" comes out as ":NOM" and NOM is copied as
            // ordinary text, not reported.
            sortie += QLatin1Char(':');
            i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && CaractereDeNom(sql[i + 1])) {
            int j = i + 1;
            while (j < n && CaractereDeNom(sql[j]))
                ++j;
            sortie += surParametre(sql.mid(i + 1, j - i - 1));
            i = j;
        } else {
            sortie += c;
            ++i;
        }
    }
    return sortie;
}
}   // namespace

QString TParams::ParseSQL(const QString& sql, bool doCreate)
{
    // Parameters already listed keep their type and value. "A=:X OR B=:X" gives two "?" but one
    // parameter, so positions of "?" do not match Items; NomsParametres gives the name behind each
    // "?".
    return Analyser(sql, [&](const QString& nom) {
        if (doCreate && !FindParam(nom))
            CreateParam(ftUnknown, nom);
        return QStringLiteral("?");
    });
}

QStringList TParams::NomsParametres(const QString& sql)
{
    QStringList noms;
    // Run only for the calls to the lambda; the rewritten text is dropped.
    Analyser(sql, [&](const QString& nom) {
        noms << nom;
        return QStringLiteral("?");
    });
    return noms;
}

QString TParams::SubstituerParametres(const QString& sql, const std::function<QString(const QString&)>& texte)
{
    // What texte returns is not scanned again, so a ":X" inside it stays as it is.
    return Analyser(sql, texte);
}
