// KWEChaine: text-to-number conversions, fixed-width codes, code-page repairs, short strings.
#include "core/U_KWEException.h"
#include "core/U_KWEType.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace {

const QString NomClasse = QStringLiteral("KWEChaine");

// Trimmed, then without any blank or hard blank.
QString SansEspaces(const QString& s)
{
    // Blanks and hard blanks also go from inside the text, so "1 234" becomes "1234". A tab
    // between two digits stays, and the conversion that follows then fails.
    QString r = Trim(s);
    r.remove(QLatin1Char(' '));
    r.remove(QChar(0x00A0));
    return r;
}

// Runs a runtime conversion: an empty text gives 0; a conversion error gives 0, or reaches the
// caller unchanged when renvoyer is true.
template <typename T, typename F>
T Convertir(const QString& chaine, bool renvoyer, F conversion)
{
    // Tested before the conversion, so an empty text gives 0 even when renvoyer is true. A text of
    // blanks is not empty here; the IgnorerEspace variants strip it first and so reach this case.
    if (chaine.isEmpty())
        return T(0);
    try {
        return conversion(chaine);
    } catch (const Exception&) {
        // The bare throw passes on the same exception object with its own type. Without renvoyer,
        // the caller cannot tell a failed conversion from a real 0.
        if (renvoyer)
            throw;
        return T(0);
    }
}

} // namespace

int KWEChaine::ConvertirEnEntier(const QString& Chaine, bool RenvoyerException)
{
    return Convertir<int>(Chaine, RenvoyerException, [](const QString& s) { return StrToInt(s); });
}

int KWEChaine::ConvertirEnEntierIgnorerEspace(const QString& Chaine, bool RenvoyerException)
{
    return ConvertirEnEntier(SansEspaces(Chaine), RenvoyerException);
}

// Returns the 64-bit value itself: narrowing it to 32 bits would give wrong results for large
// identifiers and amounts in hundredths.
int64_t KWEChaine::ConvertirEnEntier64(const QString& Chaine, bool RenvoyerException)
{
    return Convertir<int64_t>(Chaine, RenvoyerException,
                              [](const QString& s) { return StrToInt64(s); });
}

int64_t KWEChaine::ConvertirEnEntier64IgnorerEspace(const QString& Chaine, bool RenvoyerException)
{
    return ConvertirEnEntier64(SansEspaces(Chaine), RenvoyerException);
}

double KWEChaine::ConvertirEnDouble(const QString& Chaine, bool RenvoyerException)
{
    return Convertir<double>(Chaine, RenvoyerException,
                             [](const QString& s) { return StrToFloat(s); });
}

double KWEChaine::ConvertirEnDoubleIgnorerEspace(const QString& Chaine, bool RenvoyerException)
{
    QString s = SansEspaces(Chaine);
    // Both signs become the locale's separator because StrToFloat accepts no other. With a comma
    // locale, "1 234.5" becomes "1234.5", then "1234,5", and gives 1234.5. A text holding both
    // signs ends up with two separators and is a conversion error.
    const QChar sep = FormatSettings().DecimalSeparator;
    s.replace(QLatin1Char('.'), sep);
    s.replace(QLatin1Char(','), sep);
    return ConvertirEnDouble(s, RenvoyerException);
}

QString KWEChaine::ConvertirCodeNumSurNDigits(int Code, int NbDigits)
{
    if (Code == -1)
        return QString();
    // "%.*d": at least NbDigits digits, zeros between the sign and the digits, never cut.
    const int64_t v = Code;
    // The sign is changed on the 64-bit copy, because the opposite of the smallest int does not
    // fit in an int.
    QString chiffres = QString::number(v < 0 ? -v : v);
    // NbDigits counts digits only, without the sign: with 3, 7 gives "007", -7 gives "-007" and
    // 12345 stays whole.
    if (chiffres.size() < NbDigits)
        chiffres = QString(NbDigits - chiffres.size(), QLatin1Char('0')) + chiffres;
    return v < 0 ? QLatin1Char('-') + chiffres : chiffres;
}

QString KWEChaine::ConvertirCodeNumSurNDigits(const QString& Code, int NbDigits)
{
    int valeur = 0;
    // The text is parsed and written again, so its own leading zeros do not count: "007" on 2
    // digits gives "07". The text "-1" gives "", as the number does.
    if (!TryStrToInt(Code, valeur))
        throw EKWEException(NomClasse + QStringLiteral(".ConvertirCodeNumSurNDigits()"),
                            QStringLiteral("Le code donné \"") + Code
                                + QStringLiteral("\" doit être de type numérique pour être traité"));
    return ConvertirCodeNumSurNDigits(valeur, NbDigits);
}

QString KWEChaine::ConvertirCodeNumSur2Digits(int Code)
{
    return ConvertirCodeNumSurNDigits(Code, 2);
}

QString KWEChaine::ConvertirCodeNumSur2Digits(const QString& Code)
{
    return ConvertirCodeNumSurNDigits(Code, 2);
}

QString KWEChaine::ConvertirUTF8EnString(const QString& Ligne)
{
    // A UTF-8 byte-order mark read as ANSI text is "ï»¿".
    static const QString Bom = QString::fromUtf16(u"\u00EF\u00BB\u00BF");
    // The mark has to go while it is still three ANSI characters; once decoded it would be a
    // single U+FEFF at the head of the line.
    const QString s = Ligne.startsWith(Bom) ? Ligne.mid(Bom.size()) : Ligne;
    // Going back to the ANSI bytes recovers the file's UTF-8 sequence: "Ã©" gives C3 A9, which
    // decodes to "é". Apply this once only: a correct "é" gives the lone byte E9, which is not
    // valid UTF-8.
    return QString::fromUtf8(StringToAnsi(s));
}

QString KWEChaine::ConvertirEnOEM(const QString& Src)
{
    if (Src.isEmpty())
        return QString();
    // For example "é" is byte 82 (hex) in CP850 and comes back as the ANSI character "‚".
    // KWEOEM::ConvertirEnChar does the reverse.
    return AnsiToString(StringToOem(Src));
}

void KWEChaine::ConvertirListeOEMEnChar(TStringList& ListeOEM)
{
    QString texte = ListeOEM.Text();
    // The same variable can serve as source and destination because ConvertirEnChar has finished
    // reading Src when it assigns Dst.
    KWEOEM::ConvertirEnChar(texte, texte);
    ListeOEM.SetText(texte);
}

void KWEChaine::ConvertirEnShortString(const QString& Chaine, ShortString& Result)
{
    // Callers of KWEChaine see only EKWEException; the message is kept. Result is untouched on
    // refusal, since the length is checked before anything is written.
    try {
        TKWEWPChaine::ConvertirEnShortString(Chaine, Result);
    } catch (const EKWEWPTailleChaineException& e) {
        throw EKWEException(NomClasse + QStringLiteral(".ConvertirEnShortString()"), e.Message());
    }
}

Currency KWEChaine::ConvertirChaineEnCurr(const QString& Chaine)
{
    QString s = Trim(Chaine);
    if (s.isEmpty())
        return Currency();
    const TFormatSettings& fs = FormatSettings();
    // This comes before the thousands separator is removed. In a locale that groups with dots, the
    // reverse order would turn "12.50" into 1250 instead of 12.5.
    if (fs.DecimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), fs.DecimalSeparator);
    s.remove(QLatin1Char(' '));
    s.remove(fs.ThousandSeparator);
    return StrToCurr(s);
}

bool KWEChaine::EstUnEntier(const QString& Chaine)
{
    // The test covers the 64-bit range, so 3000000000 is accepted here although ConvertirEnEntier
    // cannot return it. An empty text is refused, whereas the conversions give 0 for it.
    int64_t v = 0;
    return TryStrToInt64(SupprimerEspaces(Chaine), v);
}

bool KWEChaine::EstUnEntierFlottant(const QString& Chaine)
{
    // The dot is not replaced here, unlike in ConvertirEnDoubleIgnorerEspace: with a comma locale
    // "1.5" is refused.
    double v = 0;
    return TryStrToFloat(SupprimerEspaces(Chaine), v);
}
