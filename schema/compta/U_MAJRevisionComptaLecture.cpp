/*
 * Decodes a detail file's bytes to text, steps over the first line end and counts the semicolons
 * up to the next one.
 */
#include "schema/compta/U_MAJRevisionComptaLecture.h"

#include "platform/rtl/CodePage.h"

#include <QString>
#include <QStringDecoder>

namespace {

QString TexteDetailRevision(const QByteArray& Contenu)
{
    if (Contenu.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(Contenu.mid(3));
    if (Contenu.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(Contenu.mid(2));
    if (Contenu.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(Contenu.mid(2));
    return AnsiToString(Contenu);
}

}   // namespace

std::optional<int> SeparateursSecondeLigneDetail(const QByteArray& Contenu)
{
    const QString texte = TexteDetailRevision(Contenu);
    // End of the first line: CR LF, LF or CR.
    qsizetype i = 0;
    while (i < texte.size() && texte[i] != QLatin1Char('\r') && texte[i] != QLatin1Char('\n'))
        ++i;
    if (i >= texte.size())
        return std::nullopt;
    // CR LF is stepped over as one end; otherwise its LF would close an empty second line and the
    // count would be 0.
    i += (texte[i] == QLatin1Char('\r') && i + 1 < texte.size() && texte[i + 1] == QLatin1Char('\n')) ? 2 : 1;
    // "A" followed by CR LF alone has no second line, while "A;B" then "1;2;3" gives 2.
    if (i >= texte.size())
        return std::nullopt;
    int n = 0;
    for (; i < texte.size() && texte[i] != QLatin1Char('\r') && texte[i] != QLatin1Char('\n'); ++i)
        if (texte[i] == QLatin1Char(';'))
            ++n;
    return n;
}
