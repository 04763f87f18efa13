/*
 * Escapes and unescapes text for XML and picks tag values out of it by plain string search, with
 * no document tree behind it. The two escaping functions mirror each other through the same six
 * entities. LireBalise is LireBalisePosition with the position dropped, and BaliseExiste searches
 * independently of both. A tag is recognised only in the exact spellings built here, so one with
 * attributes is not found.
 */
#include "core/U_XML.h"
#include <algorithm>

QString EncoderXML(const QString& Texte)
{
    QString s = Texte;
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));   // first: the entities below stay single
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    s.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    // The euro goes out as number 128, its place in Windows-1252, not as its Unicode number;
    // DecoderXML recognises this same form.
    s.replace(QChar(0x20AC), QStringLiteral("&#128;"));
    return s;
}

QString DecoderXML(const QString& Texte)
{
    // One pass from left to right: an entity's decoded character is never read again, so
    // "&amp;lt;" gives back the text "&lt;" that was encoded, not "<".
    static const struct {
        QLatin1String Entite;
        QChar Caractere;
    } entites[] = {{QLatin1String("&quot;"), QLatin1Char('"')}, {QLatin1String("&amp;"), QLatin1Char('&')},
                   {QLatin1String("&apos;"), QLatin1Char('\'')}, {QLatin1String("&lt;"), QLatin1Char('<')},
                   {QLatin1String("&gt;"), QLatin1Char('>')},     {QLatin1String("&#128;"), QChar(0x20AC)}};
    QString s;
    s.reserve(Texte.size());
    qsizetype i = 0;
    while (i < Texte.size()) {
        const qsizetype amp = Texte.indexOf(QLatin1Char('&'), i);
        if (amp < 0) {
            s += QStringView(Texte).mid(i);
            break;
        }
        s += QStringView(Texte).mid(i, amp - i);
        i = amp;
        bool decode = false;
        for (const auto& e : entites)
            if (QStringView(Texte).mid(i).startsWith(e.Entite)) {
                s += e.Caractere;
                i += e.Entite.size();
                decode = true;
                break;
            }
        // An ampersand that starts none of the six entities is copied as it stands, and moving one
        // character on keeps the loop from stalling.
        if (!decode)
            s += Texte.at(i++);
    }
    return s;
}

QString LireBalisePosition(const QString& Balise, const QString& XML, int& Position)
{
    Position = 0;
    QString texte = XML;
    texte.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    texte.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // With Balise "a" and "<a>xy</a>", debut is 0, valeur 3 and fin 5: the result is "xy" and
    // Position is 6, counted from 1.
    const QString ouvrante = QLatin1Char('<') + Balise + QLatin1Char('>');
    const qsizetype debut = texte.indexOf(ouvrante);
    if (debut >= 0) {
        const qsizetype valeur = debut + ouvrante.size();
        const qsizetype fin = texte.indexOf(QLatin1Char('<'), valeur);
        if (fin < 0)
            return QString();
        Position = int(fin) + 1;
        return texte.mid(valeur, fin - valeur);
    }
    const QString vide = QLatin1Char('<') + Balise + QStringLiteral(" />");
    const qsizetype v = texte.indexOf(vide);
    Position = v >= 0 ? int(v + vide.size()) + 1 : int(texte.size());
    return QString();
}

QString LireBalise(const QString& Balise, const QString& XML)
{
    int position = 0;
    return LireBalisePosition(Balise, XML, position);
}

int ChercherCaractere(const QString& Texte, int Debut, QChar Car)
{
    // Debut counts from 1 and anything lower means 1. Looking for 'b' in "abcb" from 3 starts at
    // index 2, finds index 3 and returns 4; not found, -1 + 1 gives 0.
    const qsizetype depart = std::max(Debut, 1) - 1;
    if (depart >= Texte.size())
        return 0;
    return int(Texte.indexOf(Car, depart)) + 1;
}

bool BaliseExiste(const QString& Balise, const QString& XML)
{
    return (XML.contains(QLatin1Char('<') + Balise + QLatin1Char('>'))
            && XML.contains(QStringLiteral("</") + Balise + QLatin1Char('>')))
        || XML.contains(QLatin1Char('<') + Balise + QStringLiteral(" />"));
}
