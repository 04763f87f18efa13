/*
 * Pulls values out of outside text by plain string scanning, with no database access: a version
 * number from script lines, and pairs from a TAB-separated memo.
 */
#include "schema/compta/U_LectureMAJCompta.h"

#include "core/U_EGestion.h"
#include "platform/rtl/SysUtils.h"

int VersionCibleScriptCompta(const QStringList& Lignes)
{
    for (const QString& ligne : Lignes) {
        QString l = ligne;
        l.remove(QLatin1Char(' '));
        l = l.toUpper();
        if (l.contains(QLatin1String("D_COMPTA=")))
            return StrToInt(l.mid(l.indexOf(QLatin1Char('=')) + 1));
    }
    throw EGestion(QStringLiteral("Fichier script de mise à jour corrompu !"));
}

std::vector<std::pair<QString, QString>> GroupesCalculNotes(const QString& Calcul)
{
    std::vector<std::pair<QString, QString>> r;
    qsizetype pos = 0;
    // Each call takes the text up to the next TAB and moves pos past it. Once the text is used up
    // it gives empty strings, so a cut-off last group still yields a pair.
    const auto element = [&]() {
        const qsizetype tab = Calcul.indexOf(QLatin1Char('\t'), pos);
        const QString e = Calcul.mid(pos, tab < 0 ? -1 : tab - pos);
        pos = tab < 0 ? Calcul.size() : tab + 1;
        return e;
    };
    while (pos < Calcul.size() && !QStringView(Calcul).mid(pos).trimmed().isEmpty()) {
        element();
        const QString texte = element();
        const QString formule = element();
        element();
        r.emplace_back(texte, formule);
    }
    return r;
}
