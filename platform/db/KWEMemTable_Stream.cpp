// Stands for the in-memory table's copy from a dataset and its stream formats; on Linux the binary
// and CSV forms are our own (see KWEMemTable.h), not the original component's.
#include "platform/db/KWEMemTable.h"
#include "platform/db/KWEMemTable_Store.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FichierSur.h"
#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QRegularExpression>

using namespace kwememtable;

namespace {

// QDataStream writes integers big-endian by default, so a binary stream begins with these four
// letters in reading order. ReadBinary refuses a stream that begins otherwise.
constexpr quint32 KMagic = 0x4B574D54;   // "KWMT"
// ReadBinary accepts this number alone, so raising it makes every stream saved before unreadable
// unless the reader learns to handle both.
constexpr quint16 KVersion = 1;

// The kinds of value that the conversions below tell apart. Several column types share a group,
// and within a group a value can pass from one column to another without going through a Variant.
enum class TGroup { Text, Bytes, Int, Bool, Curr, Float, Date };

// The order of the tests matters: currency and ftFloat are taken out before IsFloatType, so
// whatever else that test accepts counts as a date or time. A type that no test claims is treated
// as an integer.
TGroup GroupOf(TFieldType t)
{
    if (IsTextType(t))
        return TGroup::Text;
    if (t == ftBlob || t == ftGraphic)
        return TGroup::Bytes;
    if (t == ftBoolean)
        return TGroup::Bool;
    if (IsCurrencyType(t))
        return TGroup::Curr;
    if (t == ftFloat)
        return TGroup::Float;
    if (IsFloatType(t))
        return TGroup::Date;
    return TGroup::Int;
}

// Each group must read the alternative that its columns store: booleans, integers and currency all
// sit in an int64_t, dates in a double. std::get throws if type and value disagree.
Variant ToVariant(TFieldType t, const TFieldValue& v)
{
    if (IsNullValue(v))
        return Variant::Null();
    switch (GroupOf(t)) {
    case TGroup::Text: return Variant(std::get<QString>(v));
    case TGroup::Bytes: return Variant(AnsiToString(std::get<QByteArray>(v)));
    case TGroup::Bool: return Variant(std::get<int64_t>(v) != 0);
    // The raw integer counts 1/10000 of a unit, so it has to be rebuilt with FromRaw; passed as a
    // plain integer, 15000 would become fifteen thousand instead of 1.5.
    case TGroup::Curr: return Variant(Currency::FromRaw(std::get<int64_t>(v)));
    case TGroup::Float: return Variant(std::get<double>(v));
    case TGroup::Date: return Variant::FromDate(std::get<double>(v));
    case TGroup::Int: return Variant(int64_t(std::get<int64_t>(v)));
    }
    return Variant::Null();
}

// A value stored for a column of type `from`, converted for `to`.
TFieldValue ConvertCell(TFieldType from, const TFieldValue& v, const TField& to)
{
    // Null belongs to no group and needs no conversion; leaving here also keeps the std::get below
    // away from an empty value.
    if (IsNullValue(v))
        return v;
    if (GroupOf(from) == GroupOf(to.DataType())) {
        // Text is cut to the target's declared size rather than refused: "bonjour" going to a
        // column of size 5 is stored as "bonjo". A size of 0 means no limit.
        if ((to.DataType() == ftString || to.DataType() == ftWideString) && to.Size() > 0
            && std::get<QString>(v).size() > to.Size())
            return std::get<QString>(v).left(to.Size());
        return v;
    }
    // Between different groups the target field does the conversion itself, and may raise an
    // exception that ReadingStream turns into a stream error during a load.
    return to.ConvertVariant(ToVariant(from, v));
}

// Declared noreturn because callers rely on it to leave: the default case of the tag switch in
// ReadBinary, for one, has no break.
[[noreturn]] void StreamError(const QString& detail)
{
    throw EDatabaseError(QStringLiteral("Flux de table mémoire incorrect : %1").arg(detail));
}

// Runs the reading of a stream; a value that the table refuses (a conversion, a required
// field...) is a malformed stream too.
template <class F>
void ReadingStream(F&& body)
{
    try {
        // The body raises its own errors through StreamError, which throws EDatabaseError. That
        // handler comes first and rethrows as is, so a message already carrying the stream prefix
        // does not get it twice; other Exception types are wrapped with their text.
        body();
    } catch (const EDatabaseError&) {
        throw;
    } catch (const Exception& e) {
        StreamError(e.Message());
    }
}

// The tag of the value that a column of that type holds (0, null, fits every column).
quint8 TagOf(TFieldType t)
{
    // These numbers are the positions of the alternatives in TFieldValue, since SaveBinary writes
    // v.index() as the tag. Reordering that variant would change the format and break this table.
    switch (GroupOf(t)) {
    case TGroup::Text: return 3;
    case TGroup::Bytes: return 4;
    case TGroup::Float:
    case TGroup::Date: return 2;
    case TGroup::Int:
    case TGroup::Bool:
    case TGroup::Curr: return 1;
    }
    return 0;
}

// A column as the header of a stream describes it, filled by both readers before the table is
// touched. It keeps the stream's own type, which may differ from that of the table's field of the
// same name.
struct TStreamField {
    QString Name;
    TFieldType Type = ftUnknown;
    int Size = 0;
    bool Required = false;
};

// ---- CSV cells ----

QString CurrencyText(int64_t raw)
{
    const bool neg = raw < 0;
    // The sign is removed in unsigned arithmetic because the lowest int64_t has no positive
    // counterpart: negating it as signed would overflow, while here it gives 2^63.
    const uint64_t a = neg ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    QString s = QString::number(a / 10000);
    uint64_t frac = a % 10000;
    if (frac) {
        // Padding to four digits keeps the weight of the decimals: raw -50 has fraction 50, which
        // becomes "0050", then "005" once trimmed, and the result is "-0.005". The trimming loop
        // ends because the fraction is not zero.
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    // The sign is added last, from the saved flag, since an amount between -1 and 0 has a whole
    // part of 0 that could not carry it.
    return neg ? QLatin1Char('-') + s : s;
}

bool ParseCurrency(const QString& text, int64_t& raw)
{
    // Accepts what CurrencyText writes: an optional minus, at least one digit, then at most four
    // decimals after a point. A fifth decimal is refused, not rounded.
    static const QRegularExpression re(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d{1,4}))?$"));
    auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    const qint64 units = m.captured(2).toLongLong(&ok);
    // Bounding the whole part first keeps the multiplication below within uint64_t; the exact
    // limit is tested afterwards, on the full magnitude.
    if (!ok || units > INT64_MAX / 10000)
        return false;
    QString frac = m.captured(3);
    // Decimals are filled on the right to count in 1/10000: "1.05" gives "05", then "0500", hence
    // 1 * 10000 + 500 = 10500. With no decimals the text becomes "0000".
    frac = frac.leftJustified(4, QLatin1Char('0'));
    // The magnitude in 1/10000, up to 2^63 for a negative amount and 2^63 - 1 for another.
    const uint64_t magnitude = uint64_t(units) * 10000 + uint64_t(frac.toLongLong());
    const bool negative = !m.captured(1).isEmpty();
    // The negative side reaches one step further, so the lowest int64_t that CurrencyText can
    // write is read back as well.
    if (magnitude > uint64_t(INT64_MAX) + (negative ? 1 : 0))
        return false;
    raw = negative ? int64_t(uint64_t(0) - magnitude) : int64_t(magnitude);
    return true;
}

QString DateText(TFieldType t, double d)
{
    int y, mo, da, h, mi, s, ms;
    DecodeDateTime(d, y, mo, da, h, mi, s, ms);
    const QString date = QStringLiteral("%1-%2-%3").arg(y, 4, 10, QLatin1Char('0')).arg(mo, 2, 10, QLatin1Char('0')).arg(da, 2, 10, QLatin1Char('0'));
    const QString time = QStringLiteral("%1:%2:%3.%4")
                             .arg(h, 2, 10, QLatin1Char('0'))
                             .arg(mi, 2, 10, QLatin1Char('0'))
                             .arg(s, 2, 10, QLatin1Char('0'))
                             .arg(ms, 3, 10, QLatin1Char('0'));
    // A date column writes only its day and a time column only its hour; the others write both,
    // joined by T. ParseDate accepts the three forms.
    if (t == ftDate)
        return date;
    if (t == ftTime)
        return time;
    return date + QLatin1Char('T') + time;
}

bool ParseDate(const QString& text, double& d)
{
    // Date, T and time are each optional, so the pattern also matches an empty text, which is why
    // that case is refused separately below. Missing milliseconds are captured as an empty text
    // and count as 0.
    static const QRegularExpression re(QStringLiteral(
        "^(?:(\\d{4})-(\\d{2})-(\\d{2}))?T?(?:(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{3}))?)?$"));
    auto m = re.match(text);
    if (!m.hasMatch() || text.isEmpty())
        return false;
    TDateTime date = 0, time = 0;
    if (!m.captured(1).isEmpty()
        && !TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), date))
        return false;
    if (!m.captured(4).isEmpty()
        && !TryEncodeTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt(), time))
        return false;
    // In a TDateTime the fraction is the time of day even before day zero, so it moves away from
    // zero there. Day -1 at 06:00 is -1.25; adding 0.25 would give -0.75, which is day zero at
    // 18:00.
    d = date < 0 ? date - time : date + time;
    return true;
}

QString Quoted(const QString& s)
{
    QString q = s;
    // A quote inside the text is doubled, the form that ParseCsv turns back into one.
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString CellText(TFieldType t, const TFieldValue& v)
{
    // Null is written as a cell with nothing in it, whereas an empty text or blob is written as
    // two quotes. CellValue relies on that difference.
    if (IsNullValue(v))
        return QString();
    switch (GroupOf(t)) {
    case TGroup::Text: return Quoted(std::get<QString>(v));
    // Base64 keeps arbitrary bytes intact through the UTF-8 text of the file, and the quotes keep
    // an empty blob apart from null.
    case TGroup::Bytes: return Quoted(QString::fromLatin1(std::get<QByteArray>(v).toBase64()));
    case TGroup::Bool: return std::get<int64_t>(v) ? QStringLiteral("1") : QStringLiteral("0");
    case TGroup::Curr: return CurrencyText(std::get<int64_t>(v));
    // Seventeen significant digits are enough for a double to be read back to the same value;
    // fewer could change its last bits.
    case TGroup::Float: return QString::number(std::get<double>(v), 'g', 17);
    case TGroup::Date: return DateText(t, std::get<double>(v));
    case TGroup::Int: return QString::number(std::get<int64_t>(v));
    }
    return QString();
}

TFieldValue CellValue(const TStreamField& f, const QString& text, bool quoted)
{
    // Both conditions count: an unquoted empty cell is null for every type, while a quoted empty
    // one is an empty text or blob, and an error for a number, a boolean or a date.
    if (!quoted && text.isEmpty())
        return TFieldValue();
    bool ok = true;
    TFieldValue out;
    switch (GroupOf(f.Type)) {
    case TGroup::Text: out = text; break;
    case TGroup::Bytes: out = QByteArray::fromBase64(text.toLatin1()); break;
    case TGroup::Bool:
        // Only the two forms written by CellText are accepted, so "true" or "2" raises an error
        // instead of being read as a guess.
        ok = text == QLatin1String("1") || text == QLatin1String("0");
        out = int64_t(text == QLatin1String("1"));
        break;
    case TGroup::Curr: {
        int64_t raw = 0;
        ok = ParseCurrency(text, raw);
        out = raw;
        break;
    }
    case TGroup::Float: out = text.toDouble(&ok); break;
    case TGroup::Date: {
        double d = 0;
        ok = ParseDate(text, d);
        out = d;
        break;
    }
    case TGroup::Int: out = int64_t(text.toLongLong(&ok)); break;
    }
    // The parsers only report failure through ok; the error is raised here once, where the field
    // name is known. Text and blob cells leave ok at true.
    if (!ok)
        StreamError(QStringLiteral("valeur \"%1\" incorrecte pour le champ '%2'").arg(text, f.Name));
    return out;
}

struct TCsvCell {
    QString Text;
    // Set as soon as an opening quote is met, even if the text stays empty; it is what tells an
    // empty text from null.
    bool Quoted = false;
};

// Splits CSV text into records of cells; line breaks inside quotes belong to the cell.
std::vector<std::vector<TCsvCell>> ParseCsv(const QString& text)
{
    std::vector<std::vector<TCsvCell>> rows;
    std::vector<TCsvCell> row;
    TCsvCell cell;
    // any records that the current line has held something, be it only a comma or a pair of
    // quotes, which leave no text behind. Without it a line made of "," would not yield its two
    // empty cells.
    bool inQuotes = false, any = false;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one and must be consumed whole, hence the extra step
                // of i: "a""b" in quotes gives a"b. A single quote closes the quoted part.
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    cell.Text += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                cell.Text += c;
            }
            // Inside quotes nothing else is interpreted, so commas and line breaks reach the cell
            // as they are.
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            cell.Quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row.push_back(cell);
            cell = TCsvCell();
            any = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one line end; CR or LF alone is accepted too.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            // The last cell has no comma after it, so the line end stores it. A line with nothing
            // on it yields no record.
            if (any || !cell.Text.isEmpty()) {
                row.push_back(cell);
                rows.push_back(row);
            }
            row.clear();
            cell = TCsvCell();
            any = false;
        } else {
            cell.Text += c;
            any = true;
        }
    }
    if (inQuotes)
        StreamError(QStringLiteral("guillemet non fermé"));
    // The last record may lack a line end; it is stored here as the loop would have done.
    if (any || !cell.Text.isEmpty()) {
        row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

}   // namespace

// ---- Copy from another dataset ----

void TKWEMemTable::CopyStructure(TDataSet& source, TKWEMemTableCopyTableOptions options)
{
    // The structure is rebuilt from nothing on a closed table. It is left closed, and both callers
    // open it afterwards.
    Close();
    Fields().Clear();
    FieldDefs().Clear();
    for (int i = 0; i < source.Fields().Count(); ++i) {
        TField* sf = source.Fields()[i];
        // Only stored fields are copied; calculated or lookup fields of the source have no value
        // of their own to keep.
        if (sf->FieldKind() != fkData)
            continue;
        FieldDefs().Add(sf->FieldName(), sf->DataType(), sf->Size(), sf->Required());
        TField* f = AddField(sf->FieldName(), sf->DataType(), sf->Size());
        f->SetRequired(sf->Required());
        if (options & mtcpoProperties) {
            f->SetDisplayLabel(sf->DisplayLabel());
            f->SetDisplayWidth(sf->DisplayWidth());
            f->SetVisible(sf->Visible());
            f->SetReadOnly(sf->ReadOnly());
            f->SetAlignment(sf->Alignment());
            f->SetDisplayFormat(sf->DisplayFormat());
            f->SetEditFormat(sf->EditFormat());
            f->SetDefaultExpression(sf->DefaultExpression());
        }
    }
    auto* mem = dynamic_cast<TKWEMemTable*>(&source);
    // Index definitions exist only on a source that is itself a TKWEMemTable; for another dataset
    // the cast gives null and this part is skipped.
    if ((options & mtcpoFieldIndex) && mem) {
        FIndexDefs.Clear();
        for (int i = 0; i < mem->IndexDefs().Count(); ++i) {
            const TIndexDef& d = mem->IndexDefs().Items(i);
            TIndexDef& nd = FIndexDefs.Add(d.Name, d.Fields, d.Options);
            nd.DescFields = d.DescFields;
            nd.CaseInsFields = d.CaseInsFields;
        }
        FIndexName = mem->IndexName();
        // An index name and a free sort exclude each other here: the sort fields are taken over
        // only when the source has no current index.
        FSortFields = mem->FIndexName.isEmpty() ? mem->FSortFields : QString();
        FSortOptions = mem->FSortOptions;
    }
}

void TKWEMemTable::CreateTableAs(TDataSet& source, TKWEMemTableCopyTableOptions options)
{
    // Refused before CopyStructure, which would clear the fields of this table while they are also
    // the source to be read.
    if (&source == this)
        DatabaseError(QStringLiteral("Une table ne peut pas être copiée dans elle-même"));
    CopyStructure(source, options | mtcpoStructure);
    Open();
}

void TKWEMemTable::LoadFromDataSet(TDataSet& source, TKWEMemTableCopyTableOptions options)
{
    if (&source == this)
        DatabaseError(QStringLiteral("Une table ne peut pas être copiée dans elle-même"));
    // The source is checked before CopyStructure runs, so an inactive source does not cost this
    // table its structure.
    source.CheckActive();
    CheckLoadFromDataSet(source);
    if (options & mtcpoStructure)
        CopyStructure(source, options);
    if (!Active())
        Open();
    CheckBrowseMode();
    // Pairs (our field, the source's field of the same name).
    std::vector<std::pair<TField*, TField*>> pairs;
    // Fields are paired by name after the table is open and its structure settled. A field that
    // the source lacks gets no pair, and its value stays null in each record copied.
    for (int i = 0; i < Fields().Count(); ++i) {
        TField* f = Fields()[i];
        if (f->FieldKind() != fkData)
            continue;
        if (TField* sf = source.FindField(f->FieldName()))
            pairs.emplace_back(f, sf);
    }
    DisableControls();
    source.DisableControls();
    // Turns the controls back on when the method ends, by an exception too, in the reverse order
    // of the disabling.
    struct TEnable {
        TDataSet& A;
        TDataSet& B;
        ~TEnable()
        {
            B.EnableControls();
            A.EnableControls();
        }
    } enable{*this, source};
    const int count = source.RecordCount();
    InBulkLoad([&] {
        // Records are numbered from 1 to the count taken before the loop.
        for (int r = 1; r <= count; ++r) {
            std::vector<TFieldValue> values(static_cast<size_t>(DataFieldCount()));
            source.ReadRecordAt(r, [&] {
                // FieldNo starts at 1 and the vector at 0, hence the shift. The source's fields
                // are read inside the callback, while ReadRecordAt has record r in place.
                for (auto& [f, sf] : pairs)
                    values[size_t(f->FieldNo() - 1)] = ConvertCell(sf->DataType(), sf->GetData(), *f);
            });
            StorePending(values);
        }
    });
    // The view is rebuilt once, after all the rows, then the cursor is reset and the change
    // announced. The guard above is still alive, so controls are enabled only after these three
    // steps.
    RebuildView();
    SetCursor(0);
    DataEvent(deDataSetChange);
}

// ---- Streams ----

void TKWEMemTable::LoadFromStream(QIODevice& device, TKWEMemTableStreamFormat format)
{
    // The table need not be open here, unlike for saving: a closed one takes its structure from
    // the stream.
    if (format == sfBinary)
        LoadBinary(device);
    else
        LoadCsv(device);
}

void TKWEMemTable::SaveToStream(QIODevice& device, TKWEMemTableStreamFormat format)
{
    CheckActive();
    CheckBrowseMode();
    if (format == sfBinary)
        SaveBinary(device);
    else
        SaveCsv(device);
}

void TKWEMemTable::LoadFromFile(const QString& fileName, TKWEMemTableStreamFormat format)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Impossible d'ouvrir le fichier %1").arg(fileName));
    LoadFromStream(file, format);
}

void TKWEMemTable::SaveToFile(const QString& fileName, TKWEMemTableStreamFormat format)
{
    // The table is checked before anything is created; the file replaces the old one only once
    // whole (TFichierSur raises EFCreateError or EWriteError with the cause otherwise).
    CheckActive();
    CheckBrowseMode();
    TFichierSur file(fileName);
    // Made in memory first (the stream writes field by field), then written in one go.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(buffer, format);
    // An exception while the stream is being made skips both calls, so the old file stays. Valider
    // has to come last, once the bytes are written.
    file.Ecrire(bytes);
    file.Valider();
}

namespace {
// Our fields matching the stream's columns (null when we have none of that name).
std::vector<TField*> MatchColumns(TDataSet& table, const std::vector<TStreamField>& cols)
{
    std::vector<TField*> out;
    for (const TStreamField& c : cols) {
        TField* f = table.FindField(c.Name);
        // A field is kept only if it is stored and has a number above 0, since the readers use
        // FieldNo - 1 as an index. The null entries keep the result aligned with the stream's
        // columns, whose values must be read even when unused.
        out.push_back(f && f->FieldKind() == fkData && f->FieldNo() > 0 ? f : nullptr);
    }
    return out;
}
}

void TKWEMemTable::SaveBinary(QIODevice& device)
{
    QDataStream out(&device);
    // The Qt encoding is pinned, here and in ReadBinary, so that a newer Qt still reads and writes
    // the same bytes. The order of the writes below must match the order of the reads there.
    out.setVersion(QDataStream::Qt_6_4);
    out << KMagic << KVersion;
    out << qint32(FieldDefs().Count());
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        const TFieldDef& d = FieldDefs().Items(i);
        out << d.Name << qint32(d.DataType) << qint32(d.Size) << d.Required;
    }
    out << qint32(FIndexDefs.Count());
    for (int i = 0; i < FIndexDefs.Count(); ++i) {
        const TIndexDef& d = FIndexDefs.Items(i);
        out << d.Name << d.Fields << qint32(d.Options) << d.DescFields << d.CaseInsFields;
    }
    out << FIndexName << FSortFields << qint32(FSortOptions) << qint64(FAutoIncMax);
    const TStore& s = *FStore;
    // The reader takes exactly this many rows, so Live has to equal the number of ids in the
    // RowOrder tree walked below.
    out << qint64(s.Live);
    for (int64_t id : s.RowOrder->Tree) {
        const TMemRecord& r = *s.Rec(id);
        for (size_t c = 0; c < r.Values.size(); ++c) {
            const TFieldValue& v = r.Values[c];
            // The tag comes first because the reader needs it to know what follows; a null writes
            // its tag 0 and nothing more.
            out << quint8(v.index());
            switch (v.index()) {
            case 1: out << qint64(std::get<int64_t>(v)); break;
            case 2: out << std::get<double>(v); break;
            case 3: out << std::get<QString>(v); break;
            case 4: out << std::get<QByteArray>(v); break;
            default: break;
            }
        }
    }
    // One test at the end is enough, as QDataStream keeps its first error status through the later
    // writes.
    if (out.status() != QDataStream::Ok)
        throw EInOutError(QStringLiteral("Erreur d'écriture du flux de table mémoire"));
}

void TKWEMemTable::LoadBinary(QIODevice& device)
{
    ReadingStream([&] { ReadBinary(device); });
}

void TKWEMemTable::ReadBinary(QIODevice& device)
{
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (magic != KMagic || version != KVersion)
        StreamError(QStringLiteral("en-tête inconnu"));
    qint32 nFields = 0;
    in >> nFields;
    // The count is bounded before it sizes the vector, so a damaged stream cannot ask for a huge
    // allocation. The number of indexes is treated the same way.
    if (in.status() != QDataStream::Ok || nFields < 0 || nFields > 4096)
        StreamError(QStringLiteral("nombre de champs"));
    std::vector<TStreamField> cols(static_cast<size_t>(nFields));
    for (TStreamField& c : cols) {
        qint32 type = 0, size = 0;
        in >> c.Name >> type >> size >> c.Required;
        c.Type = TFieldType(type);
        c.Size = size;
        // The check relies on the order of TFieldType, with ftUnknown below the accepted types and
        // ftGraphic as the last one.
        if (type <= ftUnknown || type > ftGraphic)
            StreamError(QStringLiteral("type de champ"));
    }
    qint32 nIndexes = 0;
    in >> nIndexes;
    if (in.status() != QDataStream::Ok || nIndexes < 0 || nIndexes > 4096)
        StreamError(QStringLiteral("nombre d'index"));
    std::vector<TIndexDef> indexes(static_cast<size_t>(nIndexes));
    for (TIndexDef& d : indexes) {
        qint32 options = 0;
        in >> d.Name >> d.Fields >> options >> d.DescFields >> d.CaseInsFields;
        d.Options = options;
    }
    QString indexName, sortFields;
    qint32 sortOptions = 0;
    qint64 autoIncMax = 0, nRows = 0;
    in >> indexName >> sortFields >> sortOptions >> autoIncMax >> nRows;
    if (in.status() != QDataStream::Ok || nRows < 0)
        StreamError(QStringLiteral("structure"));
    // Each row holds one tag per column at least: the count cannot exceed what the stream holds.
    if (nRows > 0
        && (cols.empty() || (!device.isSequential() && nRows > device.bytesAvailable() / qint64(cols.size()))))
        StreamError(QStringLiteral("nombre de lignes"));
    // Only a closed table adopts the fields, indexes and sort of the stream. An open one keeps its
    // own, and the columns are then matched by name.
    if (!Active()) {
        Fields().Clear();
        FieldDefs().Clear();
        FIndexDefs.Clear();
        for (const TStreamField& c : cols)
            FieldDefs().Add(c.Name, c.Type, c.Size, c.Required);
        for (const TIndexDef& d : indexes) {
            TIndexDef& nd = FIndexDefs.Add(d.Name, d.Fields, d.Options);
            nd.DescFields = d.DescFields;
            nd.CaseInsFields = d.CaseInsFields;
        }
        FIndexName = indexName;
        FSortFields = sortFields;
        FSortOptions = sortOptions;
        Open();
    }
    CheckBrowseMode();
    // Must follow the block above, which clears the fields: pointers looked up earlier would no
    // longer be valid.
    const std::vector<TField*> targets = MatchColumns(*this, cols);
    DisableControls();
    struct TEnable {
        TDataSet& A;
        ~TEnable() { A.EnableControls(); }
    } enable{*this};
    InBulkLoad([&] {
        for (qint64 r = 0; r < nRows; ++r) {
            std::vector<TFieldValue> values(static_cast<size_t>(DataFieldCount()));
            for (size_t c = 0; c < cols.size(); ++c) {
                quint8 tag = 0;
                in >> tag;
                TFieldValue v;
                switch (tag) {
                case 0: break;
                case 1: { qint64 x; in >> x; v = int64_t(x); break; }
                case 2: { double x; in >> x; v = x; break; }
                case 3: { QString x; in >> x; v = x; break; }
                case 4: { QByteArray x; in >> x; v = x; break; }
                default: StreamError(QStringLiteral("valeur de la ligne %1").arg(r + 1));
                }
                // Tested after each value, and before it is used: a failed read leaves a zero or
                // empty value that could pass for real data.
                if (in.status() != QDataStream::Ok)
                    StreamError(QStringLiteral("ligne %1 tronquée").arg(r + 1));
                // A tag that does not suit the column would make std::get throw in ConvertCell, so
                // it is refused here with the row and field named.
                if (tag != 0 && tag != TagOf(cols[c].Type))
                    StreamError(QStringLiteral("valeur de la ligne %1 pour le champ '%2'").arg(r + 1).arg(cols[c].Name));
                if (TField* f = targets[c])
                    values[size_t(f->FieldNo() - 1)] = ConvertCell(cols[c].Type, v, *f);
            }
            StorePending(values);
        }
    });
    // The counter only goes up: rows already in an open table may have used higher numbers than
    // those of the stream.
    if (autoIncMax > FAutoIncMax)
        FAutoIncMax = autoIncMax;
    RebuildView();
    SetCursor(0);
    DataEvent(deDataSetChange);
}

void TKWEMemTable::SaveCsv(QIODevice& device)
{
    QString text;
    QStringList names, types;
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        const TFieldDef& d = FieldDefs().Items(i);
        names << Quoted(d.Name);
        QString t = FieldTypeName(d.DataType);
        // The size and the required mark follow the type name, as in (20)! for a required column
        // of size 20; typeRe in ReadCsv reads this form back.
        if (d.Size > 0)
            t += QStringLiteral("(%1)").arg(d.Size);
        if (d.Required)
            t += QLatin1Char('!');
        types << t;
    }
    text += names.join(QLatin1Char(',')) + QStringLiteral("\r\n") + types.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    const TStore& s = *FStore;
    // Rows come from the store's RowOrder tree, not through the cursor, so saving does not move
    // it. Values[i] belongs to the definition at the same position i.
    for (int64_t id : s.RowOrder->Tree) {
        const TMemRecord& r = *s.Rec(id);
        QStringList cells;
        for (int i = 0; i < FieldDefs().Count(); ++i)
            cells << CellText(FieldDefs().Items(i).DataType, r.Values[size_t(i)]);
        text += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    const QByteArray bytes = text.toUtf8();
    if (device.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Erreur d'écriture du flux de table mémoire"));
}

void TKWEMemTable::LoadCsv(QIODevice& device)
{
    ReadingStream([&] { ReadCsv(device); });
}

void TKWEMemTable::ReadCsv(QIODevice& device)
{
    const auto rows = ParseCsv(QString::fromUtf8(device.readAll()));
    // Names and types take one record each and must pair up cell by cell. A table saved without
    // rows has just these two, which is accepted.
    if (rows.size() < 2 || rows[0].size() != rows[1].size())
        StreamError(QStringLiteral("les deux lignes d'en-tête manquent"));
    static const QRegularExpression typeRe(QStringLiteral("^(\\w+)(?:\\((\\d+)\\))?(!)?$"));
    std::vector<TStreamField> cols;
    for (size_t c = 0; c < rows[0].size(); ++c) {
        TStreamField f;
        f.Name = rows[0][c].Text;
        auto m = typeRe.match(rows[1][c].Text.trimmed());
        f.Type = m.hasMatch() ? FieldTypeFromName(m.captured(1)) : ftUnknown;
        if (f.Type == ftUnknown)
            StreamError(QStringLiteral("type \"%1\" du champ '%2'").arg(rows[1][c].Text, f.Name));
        // Without a size in parentheses the capture is empty and toInt gives 0, the value for no
        // declared size.
        f.Size = m.captured(2).toInt();
        f.Required = !m.captured(3).isEmpty();
        cols.push_back(f);
    }
    // The CSV form carries no indexes, sort or counter, so only the fields are replaced here, and
    // only on a closed table.
    if (!Active()) {
        Fields().Clear();
        FieldDefs().Clear();
        for (const TStreamField& c : cols)
            FieldDefs().Add(c.Name, c.Type, c.Size, c.Required);
        Open();
    }
    CheckBrowseMode();
    const std::vector<TField*> targets = MatchColumns(*this, cols);
    DisableControls();
    struct TEnable {
        TDataSet& A;
        ~TEnable() { A.EnableControls(); }
    } enable{*this};
    InBulkLoad([&] {
        for (size_t r = 2; r < rows.size(); ++r) {
            // Each record must have one cell per column, since the loop below indexes it by column
            // number; a short one would be read past its end.
            if (rows[r].size() != cols.size())
                StreamError(QStringLiteral("la ligne %1 a %2 cellules au lieu de %3").arg(r + 1).arg(rows[r].size()).arg(cols.size()));
            std::vector<TFieldValue> values(static_cast<size_t>(DataFieldCount()));
            for (size_t c = 0; c < cols.size(); ++c)
                if (TField* f = targets[c])
                    values[size_t(f->FieldNo() - 1)] = ConvertCell(cols[c].Type, CellValue(cols[c], rows[r][c].Text, rows[r][c].Quoted), *f);
            StorePending(values);
        }
    });
    RebuildView();
    SetCursor(0);
    DataEvent(deDataSetChange);
}
