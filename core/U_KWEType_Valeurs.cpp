// Value helpers: booleans, tolerant decimal comparison, open-array constants and variants as
// text, OEM text, memos, the integer list, zoned decimals and short strings.
#include "core/U_KWEException.h"
#include "core/U_KWEType.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include <cmath>
#include <type_traits>

// ---- KWEBooleen ----

QString KWEBooleen::ConvertirEnChaine(bool Bool)
{
    return Bool ? QStringLiteral("True") : QStringLiteral("False");
}

bool KWEBooleen::ObtenirDepuisChaine(const QString& ChaineBool)
{
    // The whole text must match one of the six words once trimmed and upper-cased: " vrai " is
    // accepted, while an empty text raises. The message quotes the text as it was received.
    const QString s = Trim(UpperCase(ChaineBool));
    if (s == QLatin1String("TRUE") || s == QLatin1String("VRAI") || s == QLatin1String("1"))
        return true;
    if (s == QLatin1String("FALSE") || s == QLatin1String("FAUX") || s == QLatin1String("0"))
        return false;
    throw EKWEException(QStringLiteral("KWEBooleen.ObtenirDepuisChaine()"),
                        QStringLiteral("La valeur %1 ne peut être interprétée en valeur booléenne")
                            .arg(ChaineBool));
}

// ---- KWEDecimal ----

// The difference V1 - V2 is compared with the tolerance whatever the signs of the operands: the
// callers pass non-negative fractions, and the same rule gives the expected order for negative
// values too.
int KWEDecimal::Comparer(long double V1, long double V2, long double Ecart)
{
    // Any negative Ecart, not just the -1 of the default argument, selects EcartDefaut.
    const long double tolerance = Ecart < 0 ? EcartDefaut : Ecart;
    // Needed before the subtraction: two equal infinities would give a NaN difference, which fails
    // the tolerance test. It also settles equality when the tolerance is 0.
    if (V1 == V2)
        return 0;
    const long double d = V1 - V2;
    // The bound is included: 0.75 and 0.5 are equal with an Ecart of 0.25. This equality does not
    // chain: with the same Ecart 0 equals 0.25 and 0.25 equals 0.5, yet 0 is smaller than 0.5. Do
    // not use it as a sort order.
    if (std::fabs(d) <= tolerance)
        return 0;
    return d > 0 ? 1 : -1;
}

bool KWEDecimal::EstSuperieur(long double V1, long double V2, long double Ecart)
{
    // Strict comparisons are false inside the tolerance, so exactly one of EstSuperieur, EstEgal
    // and EstInferieur is true for a given pair and Ecart.
    return Comparer(V1, V2, Ecart) == 1;
}

bool KWEDecimal::EstSuperieurOuEgal(long double V1, long double V2, long double Ecart)
{
    // True also when V1 is slightly smaller: 0.999999999 against 1 differs by 1E-9, below the
    // default 1E-8.
    return Comparer(V1, V2, Ecart) >= 0;
}

bool KWEDecimal::EstInferieur(long double V1, long double V2, long double Ecart)
{
    return Comparer(V1, V2, Ecart) == -1;
}

bool KWEDecimal::EstInferieurOuEgal(long double V1, long double V2, long double Ecart)
{
    return Comparer(V1, V2, Ecart) <= 0;
}

bool KWEDecimal::EstEgal(long double V1, long double V2, long double Ecart)
{
    return Comparer(V1, V2, Ecart) == 0;
}

bool KWEDecimal::EstDifferent(long double V1, long double V2, long double Ecart)
{
    return Comparer(V1, V2, Ecart) != 0;
}

// ---- KWEVarRec, KWEVariant ----

QString KWEVarRec::ConvertirEnChaine(const TVarRec& Value)
{
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            // The branch is chosen at compile time on the exact type held, with no implicit
            // conversion between them. A type added to TVarRec without its own branch still
            // compiles and raises when such a value is met.
            if constexpr (std::is_same_v<T, int64_t>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, double>)
                return FloatToStr(v);
            else if constexpr (std::is_same_v<T, Currency>)
                return CurrToStr(v);
            else if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("VRAI") : QStringLiteral("FAUX");
            else
                throw EKWEException(
                    QStringLiteral("KWEVarRec.ConvertirEnChaine()"),
                    QStringLiteral("Type de paramêtre pour l'array de constantes non géré !"));
        },
        Value.Get());
}

QString KWEVarRec::ConvertirEnChaine(const Variant& Value)
{
    return KWEVariant::ConvertirEnChaine(Value);
}

QString KWEVariant::ConvertirEnChaine(const Variant& V)
{
    // Booleans take the default branch, so their text comes from VarToStr and not from the
    // "VRAI"/"FAUX" of the TVarRec overload.
    switch (V.Type()) {
    case TVarType::Double:
        return FloatToStr(V.ToDouble());
    case TVarType::Currency:
        return CurrToStr(V.ToCurrency());
    case TVarType::Date:
        return DateTimeToStr(V.ToDate());
    default:
        return VarToStr(V);
    }
}

// ---- KWEOEM ----

bool KWEOEM::ConvertirEnChar(const QString& Src, QString& Dst)
{
    // Must be computed before Dst is assigned, because Dst may be the same object as Src.
    const bool ok = IsAnsiRepresentable(Src);
    Dst = OemToString(StringToAnsi(Src));
    return ok;
}

// ---- KWEMemo ----

QString KWEMemo::Formater(const QString& Memo)
{
    // Only one null goes: a text ending in two nulls keeps the first, and a text made of a single
    // null becomes empty.
    if (!Memo.isEmpty() && Memo.back() == QChar(0))
        return Memo.left(Memo.size() - 1);
    return Memo;
}

// ---- KWEListeEntier ----

void KWEListeEntier::VerifierIndex(int Idx) const
{
    // LElements and EElements rely on this check, since the vector's operator[] makes none. Valid
    // indexes run from 0 to Count() - 1, so an empty list refuses every index.
    if (Idx < 0 || Idx >= Count())
        throw EListError(QStringLiteral("Indice de liste hors limites (%1)").arg(Idx));
}

void KWEListeEntier::Ajouter(int Value)
{
    FElements.push_back(Value);
}

void KWEListeEntier::Copier(KWEListeEntier& Dest) const
{
    if (&Dest == this)
        return;
    // The assignment replaces the former content of Dest; the two lists are independent
    // afterwards.
    Dest.FElements = FElements;
}

int KWEListeEntier::Trouver(int Value) const
{
    // Scans from the start, so the lowest index is returned when the value occurs several times.
    for (int i = 0; i < Count(); ++i)
        if (FElements[size_t(i)] == Value)
            return i;
    return -1;
}

void KWEListeEntier::ToutSupprimer()
{
    FElements.clear();
}

QString KWEListeEntier::EnChaine(QChar Separateur) const
{
    QString r;
    for (size_t i = 0; i < FElements.size(); ++i) {
        // Written before each element except the first, so none trails: 3, -1 and 7 with ";" give
        // "3;-1;7".
        if (i > 0)
            r += Separateur;
        r += QString::number(FElements[i]);
    }
    return r;
}

int KWEListeEntier::LElements(int Idx) const
{
    // Checked while Idx is still signed; cast to size_t, a negative index would become a huge one.
    VerifierIndex(Idx);
    return FElements[size_t(Idx)];
}

void KWEListeEntier::EElements(int Idx, int Value)
{
    VerifierIndex(Idx);
    FElements[size_t(Idx)] = Value;
}

// ---- KWECobol ----

QString KWECobol::Convertir(Currency C, int Lg)
{
    // The sign is set aside so that no "-" takes up a position; it returns in the last digit. With
    // Lg = 8, -12.34 becomes 1234, then "00001234", then "0000123t" (4 + 112 = 116, "t").
    const bool negatif = C < Currency();
    const Currency centiemes = (negatif ? -C : C) * int64_t(100);
    // An amount with at most two decimals gives the whole number of hundredths; further
    // decimals stay behind the decimal separator, as the interchange files have always had.
    QString s = CurrToStr(centiemes);
    // Lg is a minimum: a longer number is not cut, so the caller must choose a width that holds
    // the largest amount.
    if (s.size() < Lg)
        s = QString(Lg - s.size(), QLatin1Char(' ')) + s;
    s.replace(QLatin1Char(' '), QLatin1Char('0'));
    if (negatif && !s.isEmpty()) {
        const QChar dernier = s.back();
        if (dernier >= QLatin1Char('0') && dernier <= QLatin1Char('9'))
            s.back() = QChar(char16_t(dernier.unicode() - u'0' + 112));   // 0 -> "p" ... 9 -> "y"
    }
    return s;
}

// ---- TKWEWPChaine ----

void TKWEWPChaine::ConvertirEnShortString(const QString& Chaine, ShortString& Result)
{
    if (Chaine.size() > 255)
        throw EKWEWPTailleChaineException(QStringLiteral(
            "La chaine ne peut pas être convertie car elle dépasse les 255 caractères."));
    // 255 bytes is the most that byte 0 can count and that the 256-byte array can hold after it.
    const QByteArray octets = StringToAnsi(Chaine).left(255);
    // Clears what an earlier, longer text left behind, so equal texts give identical arrays.
    Result.fill(0);
    Result[0] = uint8_t(octets.size());
    for (qsizetype i = 0; i < octets.size(); ++i)
        Result[size_t(i) + 1] = uint8_t(octets[i]);
}

QString ShortStringToString(const ShortString& S)
{
    // The length comes from byte 0, not from a terminator: a zero byte inside the text is kept and
    // bytes after the length are ignored.
    return AnsiToString(QByteArray(reinterpret_cast<const char*>(S.data()) + 1, S[0]));
}
