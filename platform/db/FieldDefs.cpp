// Stands for the runtime's TFieldDefs / TIndexDefs; same on Linux, plus the ":D" / ":C" field suffixes.
#include "platform/db/FieldDefs.h"

namespace {
// "NAME:D" -> "NAME"
QString BareName(const QString& f)
{
    // Cuts at the first colon and trims what is left, so "LE_JOUR :D" gives "LE_JOUR"; without a
    // colon the whole text is only trimmed.
    int colon = f.indexOf(QLatin1Char(':'));
    return (colon < 0 ? f : f.left(colon)).trimmed();
}

// Brings field lists to one comparable form: "Ecr_Code:D;le_jour" becomes "ECR_CODE;LE_JOUR". The
// order of the fields is kept, so it counts when two lists are compared.
QString BareList(const QString& fields)
{
    QStringList out;
    for (const QString& f : SplitFieldNames(fields))
        out << BareName(f).toUpper();
    return out.join(QLatin1Char(';'));
}
}

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required)
{
    // The checks all come before the list is touched, so a rejected definition leaves it as it
    // was.
    if (name.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Nom de champ manquant"));
    if (IndexOf(name) >= 0)
        throw EDatabaseError(QStringLiteral("Nom de champ en double : '%1'").arg(name));
    if (type == ftUnknown)
        throw EDatabaseError(QStringLiteral("Type de champ inconnu pour '%1'").arg(name));
    FItems.push_back(TFieldDef{name, type, size, required});
    // Fills the hash even while IndexOf still scans, so that it is ready when the 17th definition
    // makes IndexOf switch to it. The reference returned points into the vector: a later Add or
    // Delete can invalidate it.
    FByName.insert(name.toCaseFolded(), int(FItems.size() - 1));
    return FItems.back();
}

int TFieldDefs::IndexOf(const QString& name) const
{
    // A few definitions are compared in place; many are looked up by their folded name.
    if (FItems.size() <= 16) {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (SameName(FItems[i].Name, name))
                return int(i);
        return -1;
    }
    // Changes only mark the hash stale; one rebuild here serves however many came before. It
    // happens inside a const search, hence the mutable members.
    if (FIndexStale) {
        FByName.clear();
        for (size_t i = 0; i < FItems.size(); ++i)
            FByName.insert(FItems[i].Name.toCaseFolded(), int(i));
        FIndexStale = false;
    }
    const int i = FByName.value(name.toCaseFolded(), -1);
    return i >= 0 && SameName(FItems[size_t(i)].Name, name) ? i : -1;
}

const TFieldDef* TFieldDefs::Find(const QString& name) const
{
    int i = IndexOf(name);
    return i < 0 ? nullptr : &FItems[size_t(i)];
}

void TFieldDefs::Delete(int i)
{
    // `i` must be a valid position. Later definitions move down by one, so the positions held in
    // the hash no longer fit.
    FItems.erase(FItems.begin() + i);
    FIndexStale = true;
}

bool TIndexDef::FieldDescending(const QString& name, const QString& suffix) const
{
    if (suffix.contains(QLatin1Char('D'), Qt::CaseInsensitive))
        return true;
    const QStringList desc = SplitFieldNames(DescFields);
    // Each field keeps its own direction: ixDescending turns the whole index only when no field
    // is named.
    if (desc.isEmpty())
        return (Options & ixDescending) != 0;
    // Once DescFields names a field, Options is no longer consulted: with "B" there, A sorts
    // ascending even under ixDescending.
    return desc.contains(name.trimmed(), Qt::CaseInsensitive);
}

TIndexDef& TIndexDefs::Add(const QString& name, const QString& fields, TIndexOptions options)
{
    if (IndexOf(name) >= 0)
        throw EDatabaseError(QStringLiteral("Nom d'index en double : '%1'").arg(name));
    if (SplitFieldNames(fields).isEmpty())
        throw EDatabaseError(QStringLiteral("L'index '%1' n'a pas de champ").arg(name));
    // DescFields and CaseInsFields start empty; the caller can fill them through the returned
    // reference.
    FItems.push_back(TIndexDef{name, fields, options, QString(), QString()});
    ++FGeneration;
    return FItems.back();
}

int TIndexDefs::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (SameName(FItems[i].Name, name))
            return int(i);
    return -1;
}

const TIndexDef* TIndexDefs::Find(const QString& name) const
{
    int i = IndexOf(name);
    return i < 0 ? nullptr : &FItems[size_t(i)];
}

const TIndexDef& TIndexDefs::FindIndex(const QString& name) const
{
    const TIndexDef* d = Find(name);
    if (!d)
        throw EDatabaseError(QStringLiteral("Index '%1' non trouvé").arg(name));
    return *d;
}

const TIndexDef* TIndexDefs::GetIndexForFields(const QString& fields) const
{
    const QString wanted = BareList(fields);
    for (const TIndexDef& d : FItems)
        if (BareList(d.Fields) == wanted)
            return &d;
    return nullptr;
}

void TIndexDefs::Delete(int i)
{
    FItems.erase(FItems.begin() + i);
    ++FGeneration;
}

void TIndexDefs::Clear()
{
    FItems.clear();
    ++FGeneration;
}
