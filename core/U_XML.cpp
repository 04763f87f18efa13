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
    s.replace(QChar(0x20AC), QStringLiteral("&#128;"));
    return s;
}

QString DecoderXML(const QString& Texte)
{
    QString s = Texte;
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&#128;"), QString(QChar(0x20AC)));
    return s;
}

QString LireBalisePosition(const QString& Balise, const QString& XML, int& Position)
{
    Position = 0;
    QString texte = XML;
    texte.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    texte.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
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
