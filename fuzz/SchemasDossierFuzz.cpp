// The names of a dossier's server schemas: the dossier code check, the LIKE pattern of a payroll
// prefix, the schema names the server answers (kept only when they are exactly the prefix and a
// year) and the drop statement of a name (one back-quoted identifier, nothing after it).
// Input: the dossier code, a line feed, then the server's names one per line.
#include "common/U_KWEDossier.h"
#include "fuzz/FuzzSupport.h"

#include <QRegularExpression>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString texte = kwefuzz::Texte(data, size);
    const QString code = texte.section(QLatin1Char('\n'), 0, 0);
    const QStringList noms = texte.section(QLatin1Char('\n'), 1).split(QLatin1Char('\n'));
    const bool valide = KWEDossier::EstCodeDossierValidePourSchema(code);
    static const QRegularExpression permis(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (valide != permis.match(code).hasMatch())
        std::abort();
    const QString prefixe = QStringLiteral("sepaie_") + code + QLatin1Char('_');
    // The pattern: every wildcard of the prefix escaped, one "%" at the end.
    const QString motif = KWEDossier::MotifLikePrefixe(prefixe);
    QString relu;
    for (qsizetype i = 0; i + 1 < motif.size(); ++i) {
        if (motif[i] == QLatin1Char('%') || motif[i] == QLatin1Char('_'))
            std::abort();
        if (motif[i] == QLatin1Char('\\'))
            ++i;
        relu += motif[i];
    }
    if (relu != prefixe || !motif.endsWith(QLatin1Char('%')))
        std::abort();
    for (const QString& s : KWEDossier::FiltrerSchemasPaie(noms, prefixe)) {
        if (!noms.contains(s) || s.size() != prefixe.size() + 4 || !s.startsWith(prefixe, Qt::CaseInsensitive))
            std::abort();
        for (qsizetype i = prefixe.size(); i < s.size(); ++i)
            if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9'))
                std::abort();
    }
    for (const QString& s : noms) {
        const QString r = KWEDossier::RequeteSuppressionSchema(s);
        const QString entete = QStringLiteral("DROP DATABASE IF EXISTS `"), fin = QStringLiteral("`;");
        if (!r.startsWith(entete) || !r.endsWith(fin))
            std::abort();
        const QString cite = r.mid(entete.size(), r.size() - entete.size() - fin.size());
        // Inside the quotes every back-quote is doubled: the identifier is the name itself.
        if (QString(cite).replace(QStringLiteral("``"), QString()).contains(QLatin1Char('`'))
            || QString(cite).replace(QStringLiteral("``"), QStringLiteral("`")) != s)
            std::abort();
    }
    return 0;
}
