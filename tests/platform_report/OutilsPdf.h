// Reading back the PDF files the tests write: text per page through pdftotext, page count and size
// through pdfinfo, page images through pdftoppm.
#pragma once
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace outilspdf {

inline QString Executer(const QString& programme, const QStringList& arguments)
{
    QProcess p;
    p.start(programme, arguments);
    const bool fini = p.waitForFinished(60000);
    EXPECT_TRUE(fini) << programme.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << programme.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Text of the whole document, layout kept.
inline QString Texte(const QString& pdf)
{
    return Executer(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Text of page n (from 1), layout kept.
inline QString TextePage(const QString& pdf, int n)
{
    return Executer(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(n),
                                                  QStringLiteral("-l"), QString::number(n), pdf, QStringLiteral("-")});
}

// The value of a "Name: value" line of pdfinfo.
inline QString Info(const QString& pdf, const QString& nom)
{
    const QStringList lignes = Executer(QStringLiteral("pdfinfo"), {pdf}).split(QLatin1Char('\n'));
    for (const QString& l : lignes)
        if (l.startsWith(nom + QLatin1Char(':')))
            return l.mid(nom.size() + 1).trimmed();
    return QString();
}

inline int NombrePages(const QString& pdf)
{
    return Info(pdf, QStringLiteral("Pages")).toInt();
}

// Lines of a page's text, blank lines dropped, each trimmed.
inline QStringList Lignes(const QString& texte)
{
    QStringList r;
    for (const QString& l : texte.split(QLatin1Char('\n'))) {
        const QString t = l.trimmed();
        if (!t.isEmpty() && t != QStringLiteral("\f"))
            r << t;
    }
    return r;
}

// Renders page n to <base>.png (150 dpi) and returns the image path.
inline QString Rendre(const QString& pdf, int n, const QString& base)
{
    Executer(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                          QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"),
                                          QString::number(n), QStringLiteral("-singlefile"), pdf, base});
    return base + QStringLiteral(".png");
}

// A word of the PDF with its box, in points from the page's top-left corner (pdftotext -bbox).
struct Mot {
    int Page = 0;   // from 1
    QString Texte;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};

// Every word of the PDF, page after page, in reading order.
inline std::vector<Mot> Mots(const QString& pdf)
{
    static const QRegularExpression page(QStringLiteral("^\\s*<page "));
    static const QRegularExpression mot(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">(.*)</word>"));
    std::vector<Mot> r;
    int n = 0;
    for (const QString& l : Executer(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")})
                                .split(QLatin1Char('\n'))) {
        if (page.match(l).hasMatch()) {
            ++n;
            continue;
        }
        const auto m = mot.match(l);
        if (!m.hasMatch())
            continue;
        QString texte = m.captured(5);
        texte.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        r.push_back({n, texte, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4).toDouble()});
    }
    return r;
}

// Points per millimetre.
constexpr double PtParMm = 72.0 / 25.4;

}  // namespace outilspdf
