// The administration account's grants as the server answers SHOW GRANTS: each line read (a line
// read gives rights with a schema and a table), what they lack for the schemas of an installation
// and the refusal's text; a grant's pattern matched against a schema name (a pattern without a
// wildcard or escape takes exactly its own name, case ignored).
#include "installation/U_DroitsAdministration.h"

#include <QRegularExpression>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString texte = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<TDroitAccorde> droits;
    const QStringList lignes = texte.split(QRegularExpression(QStringLiteral("\r\n|\n")));
    for (const QString& ligne : lignes) {
        TDroitAccorde d;
        if (!LireDroitAccorde(ligne, d))
            continue;
        if (d.Droits.isEmpty() || d.Schema.isEmpty() || d.Table.isEmpty() || (d.Schema == QLatin1String("*") && d.Table != QLatin1String("*")))
            abort();
        droits.push_back(d);
        // A name without wildcard nor escape is its own pattern, in upper case too (ASCII letters).
        if (!d.Schema.contains(QLatin1Char('_')) && !d.Schema.contains(QLatin1Char('%')) && !d.Schema.contains(QLatin1Char('\\'))) {
            if (!SchemaCorrespondAuDroit(d.Schema, d.Schema))
                abort();
            QString majuscules = d.Schema;
            for (QChar& c : majuscules)
                if (c >= u'a' && c <= u'z')
                    c = QChar(c.unicode() - 'a' + 'A');
            if (!SchemaCorrespondAuDroit(majuscules, d.Schema))
                abort();
        }
    }
    const QStringList schemas{QStringLiteral("compta_d1"), QStringLiteral("d_d1"), lignes.value(0).left(64)};
    const std::vector<TDroitManquant> manquants = DroitsManquantsInstallation(droits, schemas);
    for (const TDroitManquant& m : manquants)
        for (const QString& s : m.Schemas)
            if (!schemas.contains(s))
                abort();
    (void)TexteDroitsManquants(QStringLiteral("a"), QStringLiteral("'a'@'%'"), QStringLiteral("h:1"), manquants);
    // Every line as a pattern against the other lines as names.
    for (qsizetype i = 0; i + 1 < lignes.size() && i < 8; ++i)
        (void)SchemaCorrespondAuDroit(lignes[i + 1], lignes[i]);
    return 0;
}
