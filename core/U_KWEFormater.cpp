// Number and date texts by field kind, and custom masks.
#include "core/U_KWEFormater.h"
#include "core/U_KWEType.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include <algorithm>
#include <cmath>

namespace {

QString MessageParametreIncorrect()
{
    return QStringLiteral("Paramètre incorrect dans le formatage de chaine !");
}

QString MessageFormatDateIncorrect()
{
    return QStringLiteral("Format de date incorrect !");
}

// The text a calculated report field holds after a division by zero.
const QLatin1String DivisionParZero("#DPZ");

bool EstChiffre(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int DecimalesDuType(TKWETypeChamp Fmt)
{
    switch (Fmt) {
    case atc4Decimales:
    case atc4DecimalesSansZeros:
        return 4;
    case atc3DecimalesSansZeros:
        return 3;
    case atc5Decimales:
        return 5;
    default:
        return KWEFormater::NbDecimalesMonetaires;
    }
}

bool EstEnUnitesEntieres(TKWETypeChamp Fmt)
{
    return Fmt == atcMonnetaireSansZeroEtCts || Fmt == atcMonnetaireSansCts
           || Fmt == atcMonnetaireSansZeroEtCtsCpt || Fmt == atcMonnetaireSansCtsCpt;
}

bool EstComptable(TKWETypeChamp Fmt)
{
    return Fmt >= atcMonnetaireCpt && Fmt <= atcMonnetaireSansCtsCpt;
}

// "0" + separator + n zeros ("0" alone when no decimals are asked for).
QString ZeroAvecDecimales(int n)
{
    if (n <= 0)
        return QStringLiteral("0");
    return QStringLiteral("0") + FormatSettings().DecimalSeparator + QString(n, QLatin1Char('0'));
}

// Pads the decimal part with "0" up to n digits; a text without separator gets one.
QString CompleterDecimales(const QString& Texte, int n)
{
    if (n <= 0)
        return Texte;
    const QChar sep = FormatSettings().DecimalSeparator;
    const qsizetype p = Texte.indexOf(sep);
    if (p < 0)
        return Texte + sep + QString(n, QLatin1Char('0'));
    const qsizetype nbDecimales = Texte.size() - p - 1;
    if (nbDecimales >= n)
        return Texte;
    return Texte + QString(n - nbDecimales, QLatin1Char('0'));
}

// A blank every three digits of the integer part, from the right, only between two digits.
// The blank is U+0020 whatever the format settings say, as the grids and reports expect. A text
// of more than 15 characters is left as it is; a minus sign does not count, so that an amount
// and its opposite are grouped alike.
QString GrouperMilliers(const QString& Texte)
{
    if (Texte.size() - (Texte.startsWith(QLatin1Char('-')) ? 1 : 0) > 15)
        return Texte;
    qsizetype fin = Texte.indexOf(FormatSettings().DecimalSeparator);
    if (fin < 0)
        fin = Texte.size();
    QString entier;
    int chiffres = 0;
    for (qsizetype i = fin - 1; i >= 0; --i) {
        const QChar c = Texte.at(i);
        entier.prepend(c);
        if (!EstChiffre(c)) {
            chiffres = 0;
            continue;
        }
        ++chiffres;
        if (chiffres % 3 == 0 && i > 0 && EstChiffre(Texte.at(i - 1)))
            entier.prepend(QLatin1Char(' '));
    }
    return entier + Texte.mid(fin);
}

// Fixed notation with as many decimals as needed: trailing zeros, then a trailing separator,
// removed. A text in exponent notation (beyond 15 digits) is left as it is.
QString TexteNumerique(double v)
{
    QString t = FloatToStrF(v, ffFixed, 15, 15);
    const QChar sep = FormatSettings().DecimalSeparator;
    if (!t.contains(sep) || t.contains(QLatin1Char('E'), Qt::CaseInsensitive))
        return t;
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(sep))
        t.chop(1);
    return t;
}

// Serial numbers of the calendar: 01/01/0001 to 31/12/9999.
bool EstDansLeCalendrier(double Serie)
{
    return Serie >= -693593.0 && Serie < 2958466.0;
}

// Writes a date through a custom date mask (see ChainePersonnalisee).
QString FormaterDatePerso(const QString& Valeur, QString Masque)
{
    TDateTime date = 0;
    double serie = 0;
    if (TryStrToFloat(Trim(Valeur), serie)) {
        if (serie == 0)
            return QString();
        // A serial number must name a day of the calendar (01/01/0001 to 31/12/9999); it is
        // read as that day, as its short date text would be.
        if (!EstDansLeCalendrier(serie))
            throw EConvertError(MessageFormatDateIncorrect());
        date = DateOf(serie);
    } else if (!TryStrToDate(Valeur, date)) {
        throw EConvertError(MessageFormatDateIncorrect());
    }

    // Day, month and year are cut from the dd/mm/yyyy text of the date. The text is rebuilt from
    // the date so that a value typed in a shorter form ("5/3/24") gives the same digits.
    const QString texte = FormatDateTime(QStringLiteral("dd/mm/yyyy"), date);
    const QString jour = texte.mid(0, 2);
    const QString mois = texte.mid(3, 2);
    QString annee = texte.mid(6, 4);

    Masque.replace(QLatin1String("mmmm"), QLatin1String("####"));
    Masque.replace(QLatin1String("mmm"), QLatin1String("###"));

    const int nbA = int(Masque.count(QLatin1Char('a')));
    if (nbA == 2)
        annee = annee.right(2);
    const int cycleAnnee = std::min(nbA, 4);

    int ia = 0, ij = 0, im = 0;
    for (QChar& c : Masque) {
        if (c == QLatin1Char('a'))
            c = annee.at(ia++ % cycleAnnee);
        else if (c == QLatin1Char('j'))
            c = jour.at(ij++ % 2);
        else if (c == QLatin1Char('m'))
            c = mois.at(im++ % 2);
    }

    Masque.replace(QLatin1String("####"), QLatin1String("mmmm"));
    Masque.replace(QLatin1String("###"), QLatin1String("mmm"));
    // The digits placed above are literal text for the date-time pattern; "mmmm", "mmm" and
    // "dddd" give the month and day names.
    return FormatDateTime(Masque, date);
}

// Places the value's characters on the "x" of the mask, left to right.
QString FormaterMasqueCaracteres(const QString& Valeur, QString Masque)
{
    Masque.replace(QLatin1Char('"'), QLatin1String("  "));
    Masque.replace(QLatin1Char('~'), QLatin1String("   "));
    Masque.replace(QLatin1Char('_'), QLatin1String("     "));
    QString resultat;
    resultat.reserve(Masque.size());
    qsizetype k = 0;
    for (const QChar c : Masque) {
        if (c == QLatin1Char('x'))
            resultat += k < Valeur.size() ? Valeur.at(k++) : QLatin1Char(' ');
        else
            resultat += c;
    }
    return resultat;
}

} // namespace

QString KWEFormater::Chaine(const QString& Chn, TKWETypeChamp Fmt)
{
    try {
        if (SansCentimes)
            Fmt = EstFormatMonnetaireSansCts(Fmt);
        if (Fmt == atcPersonnalise)
            return ChainePersonnalisee(Chn);
        if (Fmt == atcDate1 || Fmt == atcDate2)
            return Date(StrToFloat(Chn), Fmt);
        if (Chn == DivisionParZero)
            return QString();

        if (Fmt == atcNumerique) {
            const double v = StrToFloat(Chn);
            if (v == 0)
                return Zero(Fmt);
            return TexteNumerique(v);
        }

        const int d = DecimalesDuType(Fmt);
        const double v = Chn.isEmpty() ? 0.0 : ArrondiDecimal(StrToFloat(Chn), d);
        QString texte = FloatToStrF(v, ffFixed, 15, d);

        if (v == 0
            || ((Fmt == atcMonnetaireSansZeroEtCts || Fmt == atcMonnetaireSansZeroEtCtsCpt)
                && v > -0.5 && v < 0.5))
            return Zero(Fmt);
        if (Fmt == atcPourcentage && std::fabs(v) > 1000)
            return QStringLiteral("N/S");

        if (EstEnUnitesEntieres(Fmt))
            texte = IntToStr(Arrondi(v));
        else if (Fmt != atcAlphaNum)
            texte = CompleterDecimales(texte, d);
        texte = GrouperMilliers(texte);
        if (EstComptable(Fmt) && v < 0) {
            texte.remove(QLatin1Char('-'));
            texte = QLatin1Char('(') + texte + QLatin1Char(')');
        }
        return texte;
    } catch (const std::exception&) {
        throw EConvertError(MessageParametreIncorrect());
    }
}

QString KWEFormater::Nombre(double Nb, TKWETypeChamp Fmt)
{
    return Chaine(FloatToStrF(Nb, ffFixed, 15, 15), Fmt);
}

QString KWEFormater::Date(TDateTime Date, TKWETypeChamp Format)
{
    if (Date == 0)
        return QString();
    if ((Format == atcDate1 || Format == atcDate2) && !EstDansLeCalendrier(Date))
        throw EConvertError(QStringLiteral("Date hors limites (%1)").arg(QString::number(Date)));
    switch (Format) {
    case atcDate1:
        return FormatDateTime(QStringLiteral("dd/mm/yy"), Date);
    case atcDate2:
        return FormatDateTime(QStringLiteral("dd/mm/yyyy"), Date);
    default:
        return QStringLiteral("00/00/00");
    }
}

QString KWEFormater::Date(TDateTime Date)
{
    if (!(Date > 0) || !EstDansLeCalendrier(Date))
        return QString();
    try {
        return DateToStr(Date);
    } catch (const std::exception&) {
        return QString();
    }
}

QString KWEFormater::ChainePersonnalisee(const QString& Chn)
{
    QString masque = Chn;
    const QString valeur = KWEChaine::ExtraireEltSyntaxical(masque, QLatin1Char(';'));
    if (Trim(valeur).isEmpty())
        return QString();
    masque = LowerCase(masque);
    if (masque.startsWith(QLatin1Char('@')))
        return valeur;
    if (EstFormatDatePerso(masque))
        return FormaterDatePerso(valeur, masque);
    return FormaterMasqueCaracteres(valeur, masque);
}

QString KWEFormater::DatePourFichier(TDateTime DateJour)
{
    return FormatDateTime(QStringLiteral("yyyymmdd"), DateJour);
}

QString KWEFormater::Zero(TKWETypeChamp Fmt)
{
    if (SansCentimes)
        Fmt = EstFormatMonnetaireSansCts(Fmt);
    switch (Fmt) {
    case atcMonnetaire:
    case atcMonnetaireCpt:
        return ZeroAvecDecimales(NbDecimalesMonetaires);
    case atc4Decimales:
        return ZeroAvecDecimales(4);
    case atc5Decimales:
        return ZeroAvecDecimales(5);
    case atcPourcentage:
    case atcMonnetaireSansZeroEtCts:
    case atcMonnetaireSansZero:
    case atcMonnetaireSansZeroEtCtsCpt:
    case atcMonnetaireSansZeroCpt:
    case atc4DecimalesSansZeros:
    case atc3DecimalesSansZeros:
        return QString();
    default:
        return QStringLiteral("0");
    }
}

bool KWEFormater::EstFormatDatePerso(const QString& FmtPerso)
{
    const QString masque = LowerCase(FmtPerso);
    if (masque.startsWith(QLatin1Char('@')))
        return false;
    return masque.contains(QLatin1Char('a')) || masque.contains(QLatin1Char('m'))
           || masque.contains(QLatin1Char('j')) || masque.contains(QLatin1String("dddd"));
}

bool KWEFormater::EstFormatDate(TKWETypeChamp Fmt, const QString& FmtPerso)
{
    return Fmt == atcDate1 || Fmt == atcDate2
           || (Fmt == atcPersonnalise && EstFormatDatePerso(FmtPerso));
}

TKWETypeChamp KWEFormater::EstFormatMonnetaireSansCts(TKWETypeChamp Fmt)
{
    switch (Fmt) {
    case atcMonnetaire:
        return atcMonnetaireSansCts;
    case atcMonnetaireSansZero:
    case atc4DecimalesSansZeros:
    case atc3DecimalesSansZeros:
        return atcMonnetaireSansZeroEtCts;
    case atcMonnetaireCpt:
        return atcMonnetaireSansCtsCpt;
    case atcMonnetaireSansZeroCpt:
        return atcMonnetaireSansZeroEtCtsCpt;
    default:
        return Fmt;
    }
}
