// SQL text of the query dataset: the statement is put on one line, its tables extracted, its
// placeholders parsed and replaced by the literals of text, number, Boolean and byte values.
// The statement sent keeps every quoted text of a statement without comments as written, and a
// query made by the toolbox keeps them too, but for the bracketed wildcards of the double-quoted
// texts of an INSERT or UPDATE, which it gives back.
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/SqlTokenizer.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The closed quoted texts of a statement, as written; false when it holds a comment (a "--"
// comment put on one line with what follows it takes the rest of the statement).
bool TextesRequeteFuzz(const QString& Requete, QStringList& Textes)
{
    const TSqlTokens t(Requete);
    for (qsizetype k = 0; k < t.Count(); ++k) {
        if (t[k].Kind == TSqlTokenKind::Comment)
            return false;
        if (t[k].Kind == TSqlTokenKind::String && t[k].Closed)
            Textes << t.TokenText(k).toString();
    }
    return true;
}

void VerifierTextesRequeteFuzz(const QString& Texte)
{
    QStringList ecrits;
    if (!TextesRequeteFuzz(Texte, ecrits))
        return;
    TKWEQuery q;
    try {
        q.SetSQL(Texte);
    } catch (const Exception&) {
        return;
    }
    QStringList envoyes;
    if (!TextesRequeteFuzz(q.ObtenirTexteRequete(), envoyes) || envoyes != ecrits)
        std::abort();
    std::unique_ptr<TKWEQuery> r;
    try {
        r = KWEBdd::CreerRequete(QStringLiteral("DB_REQUETE_FUZZ"), Texte, false, false);
    } catch (const Exception&) {
        return;
    }
    QStringList restaures;
    if (!TextesRequeteFuzz(r->ObtenirTexteRequete(), restaures) || restaures.size() != ecrits.size())
        std::abort();
    for (qsizetype i = 0; i < ecrits.size(); ++i) {
        QString sansCrochets = ecrits[i];
        if (sansCrochets.startsWith(QLatin1Char('"')))
            sansCrochets.replace(QStringLiteral("[#]"), QStringLiteral("#"))
                .replace(QStringLiteral("[?]"), QStringLiteral("?"))
                .replace(QStringLiteral("[*]"), QStringLiteral("*"));
        if (restaures[i] != ecrits[i] && restaures[i] != sansCrochets)
            std::abort();
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString texte = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    VerifierTextesRequeteFuzz(texte);
    TKWEQuery q;
    try {
        q.SetSQL(texte);
    } catch (const Exception&) {
        return 0;   // no table named: refused
    }
    const QStringList types{QStringLiteral("T"), QStringLiteral("N"), QStringLiteral("B"), QStringLiteral("O")};
    for (int i = 0; i < q.Params().Count(); ++i) {
        TParam& p = q.Params()[i];
        switch (i % 4) {
        case 0: p.SetAsString(texte.left(8)); break;
        case 1: p.SetAsFloat(12.5); break;
        case 2: p.SetAsBoolean(true); break;
        default: p.SetAsBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size % 16))); break;
        }
    }
    try {
        (void)q.RequeteAvecParametres();
        (void)q.NomTable(true);
    } catch (const Exception&) {
    }
    return 0;
}
