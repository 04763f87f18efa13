// Reading back the PDF files the tests write: text per page through pdftotext, page count and size
// through pdfinfo, page images through pdftoppm.
#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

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

}  // namespace outilspdf
