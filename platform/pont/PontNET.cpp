/*
 * Builds tagged values for the bridge and holds the one bridge shared by the process. Each factory
 * sets the tag and the one field that goes with it; the other fields keep their defaults, so the
 * defaulted equality compares values reliably. Proxies fetch the bridge through PontNET() after
 * DefinirPontNET() has installed one.
 */
#include "platform/pont/PontNET.h"

#include <utility>

// These names are also the "t" tags of the JSON messages, which are decoded by comparing against
// them, so renaming one changes the wire format.
QString NomTypeValeurNET(TTypeValeurNET Type)
{
    switch (Type) {
    case TTypeValeurNET::Null: return QStringLiteral("Null");
    case TTypeValeurNET::String: return QStringLiteral("String");
    case TTypeValeurNET::Boolean: return QStringLiteral("Boolean");
    case TTypeValeurNET::Integer: return QStringLiteral("Integer");
    case TTypeValeurNET::Int64: return QStringLiteral("Int64");
    case TTypeValeurNET::Double: return QStringLiteral("Double");
    case TTypeValeurNET::Decimal: return QStringLiteral("Decimal");
    case TTypeValeurNET::CodeProduit: return QStringLiteral("CodeProduit");
    case TTypeValeurNET::Objet: return QStringLiteral("Objet");
    case TTypeValeurNET::StringArray: return QStringLiteral("StringArray");
    case TTypeValeurNET::Int64Array: return QStringLiteral("Int64Array");
    }
    return QStringLiteral("?");
}

TValeurNET TValeurNET::Chaine(const QString& Valeur)
{
    TValeurNET v;
    v.Type = TTypeValeurNET::String;
    v.Texte = Valeur;
    return v;
}

TValeurNET TValeurNET::Booleen_(bool Valeur)
{
    TValeurNET v;
    v.Type = TTypeValeurNET::Boolean;
    v.Booleen = Valeur;
    return v;
}

TValeurNET TValeurNET::Entier32(qint32 Valeur)
{
    TValeurNET v;
    v.Type = TTypeValeurNET::Integer;
    v.Entier = Valeur;
    return v;
}

TValeurNET TValeurNET::Entier64(qint64 Valeur)
{
    TValeurNET v;
    v.Type = TTypeValeurNET::Int64;
    v.Entier = Valeur;
    return v;
}

TValeurNET TValeurNET::Double(double Valeur)
{
    TValeurNET v;
    v.Type = TTypeValeurNET::Double;
    v.Reel = Valeur;
    return v;
}

TValeurNET TValeurNET::Decimal(const QString& Valeur)
{
    TValeurNET v;
    v.Type = TTypeValeurNET::Decimal;
    v.Texte = Valeur;
    return v;
}

TValeurNET TValeurNET::CodeProduit(qint32 Ordinal)
{
    TValeurNET v;
    v.Type = TTypeValeurNET::CodeProduit;
    v.Entier = Ordinal;
    return v;
}

TValeurNET TValeurNET::Reference(THandleNET Handle, TTypeValeurNET Type)
{
    TValeurNET v;
    // A zero handle loses the requested tag: Reference(0, StringArray) gives Null, equal to
    // Nulle(), while Reference(7, StringArray) keeps its tag.
    v.Type = Handle == 0 ? TTypeValeurNET::Null : Type;
    v.Objet = Handle;
    return v;
}

namespace {
std::shared_ptr<IPontNET>& PontNETEnregistre()
{
    // Being a function-local static, the slot is built on first use, even when that happens during
    // another file's static initialisation.
    static std::shared_ptr<IPontNET> Pont;
    return Pont;
}
} // namespace

std::shared_ptr<IPontNET> DefinirPontNET(std::shared_ptr<IPontNET> Pont)
{
    // Returning the former bridge lets a caller put it back later.
    return std::exchange(PontNETEnregistre(), std::move(Pont));
}

std::shared_ptr<IPontNET> PontNET()
{
    return PontNETEnregistre();
}
