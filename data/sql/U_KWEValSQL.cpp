/*
 * Turns values, and texts typed by a field type, into literals that can be placed in an SQL
 * statement. There are two routes: Valeur chooses by type among the services of a dialect, for
 * which KWEValSQLJet supplies the Jet forms, while ValeurChamp writes a field value without a
 * dialect object. Both rely on the same helpers for integers, decimal points, quoting and range
 * checks. A value that has no valid literal raises EConvertError instead of reaching the
 * statement. Number texts depend on the decimal separator of the format settings, which is
 * replaced by a point on output.
 */
#include "data/sql/U_KWEValSQL.h"

#include "core/U_KWEType.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <QRegularExpression>
#include <cmath>

namespace {

bool EstBlanc(const QString& v)
{
    return v.trimmed().isEmpty();
}

// A decimal integer with an optional sign and surrounding blanks; nothing else (no "$" or "0x"
// forms, no expression) may reach the statement.
bool LireEntier(const QString& texte, qint64& valeur)
{
    static const QRegularExpression entier(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = texte.trimmed();
    if (!entier.match(t).hasMatch())
        return false;
    bool ok = false;
    valeur = t.toLongLong(&ok, 10);
    // The pattern does not limit the length, so this flag catches overflow: 9223372036854775808
    // matches but is one above the largest qint64 and is refused.
    return ok;
}

QString EntierSQL(const QString& texte)
{
    qint64 v = 0;
    if (!LireEntier(texte, v))
        throw EConvertError(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(texte));
    // Written from the parsed number, not from the input, so " +007 " becomes 7.
    return QString::number(v);
}

// The number text of the format settings with "." in place of the decimal separator.
QString AvecPoint(QString texte, bool premiereSeulement)
{
    const QChar separateur = FormatSettings().DecimalSeparator;
    if (separateur == QLatin1Char('.'))
        return texte;
    // With a comma as separator, "1,5" becomes "1.5". This branch changes the first separator
    // found and leaves the rest of the text alone.
    if (premiereSeulement) {
        const int p = texte.indexOf(separateur);
        if (p >= 0)
            texte[p] = QLatin1Char('.');
        return texte;
    }
    return texte.replace(separateur, QLatin1Char('.'));
}

// A text between the given quotes, once it is known to hold no NUL character.
QString TexteEntre(const QString& valeur, QChar guillemet)
{
    KWEValSQL::VerifierSansCaractereNul(valeur);
    // AnsiQuotedStr doubles the quotes found inside, so l'an between single quotes becomes 'l''an'
    // and cannot end the literal early.
    return AnsiQuotedStr(valeur, guillemet);
}

// NaN and the infinities have no numeric literal; FloatToStr would turn them into a word that the
// statement would read as a name.
void VerifierFini(double valeur)
{
    if (!std::isfinite(valeur))
        throw EConvertError(QStringLiteral("'%1' n'est pas une valeur à virgule flottante correcte")
                                .arg(FloatToStr(valeur)));
}

bool EstTypeEntier(TFieldType t)
{
    return IsIntegerType(t);
}

bool EstTypeNumerique(TFieldType t)
{
    switch (t) {
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return true;
    default:
        return false;
    }
}

// The text is put in upper case first, so case does not matter. Empty gives FALSE, "0" gives
// FALSE, "-1" gives TRUE and "yes" passes as YES. A text of blanks is not empty here and matches
// none of the forms, so it throws.
QString BooleenChamp(const QString& valeur)
{
    const QString v = UpperCase(valeur);
    qint64 entier = 0;
    if (v == QLatin1String("FAUX") || v.isEmpty())
        return QStringLiteral("FALSE");
    if (v == QLatin1String("VRAI"))
        return QStringLiteral("TRUE");
    if (LireEntier(v, entier))
        return entier == 0 ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
    // The Boolean words Jet itself reads pass through; any other text would be a name or an
    // expression in the statement.
    static const char* const MotsJet[] = {"TRUE", "FALSE", "YES", "NO", "ON", "OFF"};
    for (const char* mot : MotsJet)
        if (v == QLatin1String(mot))
            return v;
    throw EConvertError(QStringLiteral("'%1' n'est pas une valeur booléenne correcte").arg(valeur));
}

// Picks the form from the parts present: 15/03/2024 alone gives DATESERIAL(2024,3,15), 08:30 alone
// gives TIMESERIAL(8,30,0), and both together give the quoted text '15-03-2024 08:30:00'. An empty
// text becomes day zero at midnight and gives 0.
QString DateChamp(const QString& valeur)
{
    const TDateTime dt = valeur.isEmpty() ? TDateTime(0) : StrToDateTime(valeur);
    KWEValSQL::VerifierDate(dt);
    int a = 0, m = 0, j = 0, h = 0, n = 0, s = 0, ms = 0;
    DecodeDateTime(dt, a, m, j, h, n, s, ms);
    // 30/12/1899 is day zero of TDateTime, the date that a time without a date decodes to, so it
    // is read as "no date".
    const bool avecDate = !(a == 1899 && m == 12 && j == 30);
    // Milliseconds are left out, so a time under one second counts as midnight.
    const bool avecHeure = h != 0 || n != 0 || s != 0;
    if (avecDate && avecHeure)
        return QuotedStr(FormatDateTime(QStringLiteral("dd-mm-yyyy hh:mm:ss"), dt));
    if (avecDate)
        return Format(QStringLiteral("DATESERIAL(%d,%d,%d)"), {a, m, j});
    if (avecHeure)
        return Format(QStringLiteral("TIMESERIAL(%d,%d,%d)"), {h, n, s});
    return QStringLiteral("0");
}

}  // namespace

// ---- Services over the dialect ----

QString KWEValSQL::Booleen(const QString& Valeur) const
{
    // Any text outside this list counts as true without an error: "abc" gives the true literal
    // here, whereas BooleenChamp throws on it.
    const bool faux = Valeur.isEmpty() || Valeur == QLatin1String("0")
                      || SameText(Valeur, QStringLiteral("FAUX"))
                      || SameText(Valeur, QStringLiteral("FALSE"));
    return Booleen(!faux);
}

QString KWEValSQL::Reel(const QString& Valeur) const
{
    return Reel(StrToFloat(Valeur));
}

QString KWEValSQL::LaDate(const QString& Valeur) const
{
    return LaDate(StrToDateTime(Valeur));
}

QString KWEValSQL::Heure(const QString& Valeur) const
{
    return Heure(StrToDateTime(Valeur));
}

// The integer and decimal groups are tried before the switch, and a type found in neither is
// written as text. A blank integer gives NULL, while the other types pass their text on without a
// blank test.
QString KWEValSQL::Valeur(const QString& Valeur, TFieldType TypeValeur) const
{
    if (EstTypeEntier(TypeValeur))
        return EstBlanc(Valeur) ? QStringLiteral("NULL") : EntierSQL(Valeur);
    if (EstTypeNumerique(TypeValeur))
        return Reel(Valeur);
    switch (TypeValeur) {
    case ftBoolean:
        return Booleen(Valeur);
    case ftDate:
        return LaDate(Valeur);
    case ftTime:
        return Heure(Valeur);
    case ftDateTime:
        return DateHeure(Valeur);
    default:
        return Texte(Valeur);
    }
}

// ---- Dialect-free services ----

QString KWEValSQL::BooleenFrancais(bool Valeur)
{
    return Valeur ? QStringLiteral("VRAI") : QStringLiteral("FAUX");
}

QString KWEValSQL::Monnaie(Currency Valeur)
{
    return AvecPoint(CurrToStr(Valeur), true);
}

QString KWEValSQL::Double(double Valeur)
{
    VerifierFini(Valeur);
    return AvecPoint(FloatToStr(Valeur), false);
}

// Accepts years 100 to 9999, both included. Outside them it throws, with one message for each end;
// the day in the message is padded by hand, so year 99 shows as 0099.
void KWEValSQL::VerifierDate(TDateTime Valeur)
{
    int a = 0, m = 0, j = 0;
    DecodeDate(Valeur, a, m, j);
    if (a >= 100 && a <= 9999)
        return;
    const QString date = QStringLiteral("%1/%2/%3")
                             .arg(j, 2, 10, QLatin1Char('0'))
                             .arg(m, 2, 10, QLatin1Char('0'))
                             .arg(a, 4, 10, QLatin1Char('0'));
    if (a < 100)
        throw EConvertError(QStringLiteral("La date du %1 ne peut pas être écrite dans une base de données : les dates "
                                           "commencent à l'an 100.")
                                .arg(date));
    throw EConvertError(QStringLiteral("La date du %1 ne peut pas être écrite dans une base de données : les dates "
                                       "finissent à l'an 9999.")
                            .arg(date));
}

void KWEValSQL::VerifierSansCaractereNul(const QString& Texte)
{
    if (Texte.contains(QChar(u'\0')))
        throw EConvertError(QStringLiteral("Un texte contenant un caractère nul ne peut pas être écrit dans une base de données !"));
}

// Text is quoted with single quotes here, unlike the Jet Texte, which prefers double ones. Blank
// integers and decimals give NULL, and unlisted types are treated as text.
QString KWEValSQL::ValeurChamp(TFieldType TypeChamp, const QString& Valeur)
{
    switch (TypeChamp) {
    case ftString:
    case ftWideString:
        return TexteEntre(Valeur, QLatin1Char('\''));
    case ftMemo:
    case ftWideMemo:
        // Formatting comes before quoting, so the NUL check and the doubling of quotes apply to
        // the text that is really written.
        return TexteEntre(KWEMemo::Formater(Valeur), QLatin1Char('\''));
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return EstBlanc(Valeur) ? QStringLiteral("NULL") : EntierSQL(Valeur);
    case ftBoolean:
        return BooleenChamp(Valeur);
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return EstBlanc(Valeur) ? QStringLiteral("NULL") : Double(StrToFloat(Valeur));
    case ftDate:
    case ftDateTime:
        return DateChamp(Valeur);
    default:
        return TexteEntre(Valeur, QLatin1Char('\''));
    }
}

// ---- The Jet dialect ----

const KWEValSQLJet& KWEValSQLJet::Dialecte()
{
    // Built on the first call and shared from then on; the language makes this initialisation
    // happen once even with several threads.
    static const KWEValSQLJet dialecte;
    return dialecte;
}

QString KWEValSQLJet::Booleen(bool Valeur) const
{
    return Valeur ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

bool KWEValSQLJet::ContientJokerEntreCrochets(QStringView Texte)
{
    return Texte.contains(u"[#]") || Texte.contains(u"[?]") || Texte.contains(u"[*]");
}

// Double quotes are the normal choice; a bracketed wildcard switches to single ones. So abc gives
// "abc" and a[*]b gives 'a[*]b'.
QString KWEValSQLJet::Texte(const QString& Valeur) const
{
    return TexteEntre(Valeur, ContientJokerEntreCrochets(Valeur) ? QLatin1Char('\'') : QLatin1Char('"'));
}

QString KWEValSQLJet::Reel(double Valeur) const
{
    VerifierFini(Valeur);
    return AvecPoint(FloatToStr(Valeur), true);
}

// Writes the day and drops the time; the range check comes first, so a year outside it throws.
QString KWEValSQLJet::LaDate(TDateTime Valeur) const
{
    VerifierDate(Valeur);
    int a = 0, m = 0, j = 0;
    DecodeDate(Valeur, a, m, j);
    return Format(QStringLiteral("DATESERIAL(%d, %d, %d)"), {a, m, j});
}

// Drops the date and the milliseconds, and so needs no range check on the year.
QString KWEValSQLJet::Heure(TDateTime Valeur) const
{
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(Valeur, h, n, s, ms);
    return Format(QStringLiteral("TIMESERIAL(%d, %d, %d)"), {h, n, s});
}

// Both parts are written even at midnight: 15/03/2024 gives DATESERIAL(2024, 3, 15) +
// TIMESERIAL(0, 0, 0). The range check is made inside LaDate.
QString KWEValSQLJet::DateHeure(TDateTime Valeur) const
{
    return Format(QStringLiteral("%s + %s"), {LaDate(Valeur), Heure(Valeur)});
}

QString KWEValSQLJet::DateHeure(const QString& Valeur) const
{
    return Format(QStringLiteral("%s + %s"), {LaDate(Valeur), Heure(Valeur)});
}
