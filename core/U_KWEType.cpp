// KWEChaine: counting, finding, cutting and replacing texts, key filtering, JSON tests.
#include "core/U_KWEType.h"
#include "platform/rtl/SysUtils.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

const QChar EspaceSimple = QLatin1Char(' ');
const QChar BlancInsecable = QChar(0x00A0);

// Quote characters that open a literal for RemplacerHorsChaines.
bool EstGuillemet(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Word separators of Tronquer: a blank, CR LF and the vertical tab.
QStringList SeparateursMots()
{
    return {QStringLiteral(" "), QStringLiteral("\r\n"), QString(QChar(0x000B))};
}

// The text of a scalar JSON value; empty for objects, arrays, null and undefined.
QString TexteValeurJSON(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (d == std::trunc(d) && std::abs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return QString();
    }
}

} // namespace

int KWEChaine::CompterOccurences(const QString& Chaine, const QString& SousChaine)
{
    if (SousChaine.isEmpty())
        return 0;
    int n = 0;
    qsizetype p = Chaine.indexOf(SousChaine, 0, Qt::CaseSensitive);
    while (p >= 0) {
        ++n;
        p = Chaine.indexOf(SousChaine, p + SousChaine.size(), Qt::CaseSensitive);
    }
    return n;
}

bool KWEChaine::PossedeOccurence(const QString& Chaine, const QString& SousChaine)
{
    return CompterOccurences(Chaine, SousChaine) > 0;
}

QString KWEChaine::ConvertirCaracteresEtendus(const QString& Chaine)
{
    QString r;
    r.reserve(Chaine.size());
    for (QChar c : Chaine) {
        const char16_t u = c.unicode();
        const char* s = nullptr;
        if (u >= 0x00C0 && u <= 0x00C5) s = "A";
        else if (u == 0x00C6) s = "AE";
        else if (u == 0x00C7) s = "C";
        else if (u >= 0x00C8 && u <= 0x00CB) s = "E";
        else if (u >= 0x00CC && u <= 0x00CF) s = "I";
        else if (u == 0x00D0) s = "D";
        else if (u == 0x00D1) s = "N";
        else if ((u >= 0x00D2 && u <= 0x00D6) || u == 0x00D8) s = "O";
        else if (u >= 0x00D9 && u <= 0x00DC) s = "U";
        else if (u == 0x00DD || u == 0x0178) s = "Y";
        else if (u >= 0x00E0 && u <= 0x00E5) s = "a";
        else if (u == 0x00E6) s = "ae";
        else if (u == 0x00E7) s = "c";
        else if (u >= 0x00E8 && u <= 0x00EB) s = "e";
        else if (u >= 0x00EC && u <= 0x00EF) s = "i";
        else if (u == 0x00F1) s = "n";
        else if ((u >= 0x00F2 && u <= 0x00F6) || u == 0x00F8) s = "o";
        else if (u >= 0x00F9 && u <= 0x00FC) s = "u";
        else if (u == 0x00FD || u == 0x00FF) s = "y";
        else if (u == 0x0152) s = "OE";
        else if (u == 0x0153) s = "oe";
        else if (u == 0x0160) s = "S";
        else if (u == 0x0161) s = "s";
        if (s)
            r += QLatin1String(s);
        else
            r += c;
    }
    return r;
}

QString KWEChaine::SupprimerEspaces(const QString& Chaine)
{
    QString r = Chaine;
    r.remove(EspaceSimple);
    return r;
}

QString KWEChaine::RetirerEspaces(const QString& S)
{
    return Remplacer(S, {QString(EspaceSimple), QString(BlancInsecable)}, QString(), rfReplaceAll);
}

QString KWEChaine::ExtraireEltSyntaxical(QString& Chaine, QChar Separateur, bool Inverse)
{
    return ExtraireEltSyntaxical(Chaine, QString(Separateur), Inverse);
}

QString KWEChaine::ExtraireEltSyntaxical(QString& Chaine, const QString& Separateur, bool Inverse)
{
    if (Chaine.isEmpty())
        return QString();
    const qsizetype p = Separateur.isEmpty()
                            ? -1
                            : (Inverse ? Chaine.lastIndexOf(Separateur, -1, Qt::CaseSensitive)
                                       : Chaine.indexOf(Separateur, 0, Qt::CaseSensitive));
    if (p < 0) {
        QString r = Chaine;
        Chaine.clear();
        return r;
    }
    QString avant = Chaine.left(p);
    QString apres = Chaine.mid(p + Separateur.size());
    if (Inverse) {
        Chaine = avant;
        return apres;
    }
    Chaine = apres;
    return avant;
}

int KWEChaine::PosIgnoreCase(const QString& SousChaine, const QString& Chaine)
{
    if (SousChaine.isEmpty())
        return 0;
    return Pos(UpperCase(SousChaine), UpperCase(Chaine));
}

QString KWEChaine::Remplacer(const QString& Chaine, const QStringList& Liste,
                             const QString& NouvelleValeur, TReplaceFlags Flags)
{
    QString r = Chaine;
    for (const QString& v : Liste)
        r = StringReplace(r, v, NouvelleValeur, Flags);
    return r;
}

QString KWEChaine::RemplacerHorsChaines(const QString& Chaine, const QString& AncienneValeur,
                                        const QString& NouvelleValeur)
{
    // An empty old value is never "contained": nothing to replace.
    if (AncienneValeur.isEmpty() || !AnsiUpperCase(Chaine).contains(AnsiUpperCase(AncienneValeur)))
        return Chaine;

    const TReplaceFlags flags = rfReplaceAll | rfIgnoreCase;
    const qsizetype n = Chaine.size();
    QString r;
    r.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        // Outside a literal: the run ends before the next quote, or at the last character,
        // which then belongs to the run even when it is a quote.
        qsizetype j = i;
        while (j < n - 1 && !EstGuillemet(Chaine.at(j)))
            ++j;
        if (j == n - 1) {
            r += StringReplace(Chaine.mid(i), AncienneValeur, NouvelleValeur, flags);
            break;
        }
        r += StringReplace(Chaine.mid(i, j - i), AncienneValeur, NouvelleValeur, flags);
        // The quote opens a literal that only the same quote closes; an unclosed literal runs
        // to the end of the text unchanged.
        const QChar guillemet = Chaine.at(j);
        const qsizetype fin = Chaine.indexOf(guillemet, j + 1);
        if (fin < 0) {
            r += Chaine.mid(j);
            break;
        }
        r += Chaine.mid(j, fin - j + 1);
        i = fin + 1;
    }
    return r;
}

QString KWEChaine::RemplacerHorsChaines(const QString& Chaine, const QStringList& Liste,
                                        const QString& NouvelleValeur)
{
    QString r = Chaine;
    for (const QString& v : Liste)
        r = RemplacerHorsChaines(r, v, NouvelleValeur);
    return r;
}

bool KWEChaine::EstAlphaNumerique(const QString& S, bool Espace)
{
    const QString u = UpperCase(S);
    return std::all_of(u.cbegin(), u.cend(), [Espace](QChar c) {
        const char16_t x = c.unicode();
        return (x >= u'0' && x <= u'9') || (x >= u'A' && x <= u'Z') || (Espace && x == u' ');
    });
}

void KWEChaine::CaracteresCodeAutorise(QChar& Key, bool AutoriserDiese, bool AutoriserMeta)
{
    char16_t k = Key.unicode();
    if (k >= u'a' && k <= u'z')
        k = char16_t(k - u'a' + u'A');
    bool accepte = k == 0x0008 || (k >= u'0' && k <= u'9') || (k >= u'A' && k <= u'Z') || k == u'_';
    if (!accepte && AutoriserDiese && k == u'#')
        accepte = true;
    if (!accepte && AutoriserMeta
        && (k == u'*' || k == u'-' || k == u'?' || k == u'[' || k == u']'))
        accepte = true;
    Key = accepte ? QChar(k) : QChar(0);
}

int KWEChaine::LastIndexOfAny(const QString& S, const QStringList& AChercher)
{
    qsizetype best = -1;
    for (const QString& v : AChercher) {
        if (v.isEmpty())
            continue;
        best = std::max(best, S.lastIndexOf(v, -1, Qt::CaseSensitive));
    }
    return int(best);
}

QString KWEChaine::Tronquer(const QString& S, int TailleMax, bool DernierMotEntier)
{
    if (S.size() <= TailleMax)
        return S;
    QString r = S.left(std::max(0, TailleMax - 3));
    if (DernierMotEntier) {
        const int p = LastIndexOfAny(S, SeparateursMots());
        if (p > 0 && p < r.size())
            r.truncate(p);
    }
    return r + QStringLiteral("...");
}

QString KWEChaine::ConvertirEnMajuscule(const QString& ChaineEntree)
{
    static const struct {
        const char16_t* De;
        char16_t Vers;
    } remplacements[] = {
        {u"àâä", u'A'}, {u"éèêë", u'E'}, {u"îï", u'I'}, {u"ôö", u'O'}, {u"ùûü", u'U'},
    };
    QString r = ChaineEntree;
    for (const auto& rp : remplacements)
        for (const char16_t* c = rp.De; *c; ++c)
            r.replace(QChar(*c), QChar(rp.Vers));
    return UpperCase(r);
}

bool KWEChaine::EstJSONVide(const QString& Chaine)
{
    return Chaine == QLatin1String("{}") || Chaine == QLatin1String("[]");
}

bool KWEChaine::EstDebutJSON(const QString& Chaine)
{
    if (Chaine.startsWith(QLatin1String("{\"")) || Chaine.startsWith(QLatin1String("[{\"")))
        return true;
    return EstJSONVide(Chaine);
}

QString KWEChaine::RecupererValeurJSON(const QString& CleChercher,
                                       const QJsonObject& JsonObjectAChercher)
{
    // A path is a member name, or names separated by "." each followed by optional "[n]" indexes.
    if (CleChercher.isEmpty())
        return QString();
    QJsonValue courant(JsonObjectAChercher);
    const QStringList parties = CleChercher.split(QLatin1Char('.'));
    for (const QString& partie : parties) {
        const qsizetype crochet = partie.indexOf(QLatin1Char('['));
        const QString nom = crochet < 0 ? partie : partie.left(crochet);
        if (!nom.isEmpty()) {
            if (!courant.isObject())
                return QString();
            const QJsonObject o = courant.toObject();
            if (!o.contains(nom))
                return QString();
            courant = o.value(nom);
        }
        qsizetype pos = crochet;
        while (pos >= 0 && pos < partie.size()) {
            const qsizetype ferme = partie.indexOf(QLatin1Char(']'), pos);
            if (partie.at(pos) != QLatin1Char('[') || ferme < 0)
                return QString();
            bool ok = false;
            const int idx = partie.mid(pos + 1, ferme - pos - 1).toInt(&ok);
            if (!ok || !courant.isArray())
                return QString();
            const QJsonArray a = courant.toArray();
            if (idx < 0 || idx >= a.size())
                return QString();
            courant = a.at(idx);
            pos = ferme + 1;
        }
    }
    return TexteValeurJSON(courant);
}
