// Statement text of any shape through the tokenizer and every rewriting rule: no crash, no
// endless loop, the tokens give the text back, and a rule either rewrites or raises Exception.
// The complete MySQL rewriting keeps every literal a literal: it adds no SELECT, FROM, UNION,
// INTO, ";" or comment outside the literals (checked on statements without "&" or "+", whose
// rewriting may write an operand twice).
#include "data/sql/U_KWEAdaptationSQL.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <cstdlib>

namespace {

// How many words and signs of statement text (never of a literal) a text holds.
int TexteDInstruction(const QString& Texte)
{
    const TSqlTokens t(Texte);
    int n = 0;
    for (qsizetype i = 0; i < t.Count(); ++i)
        n += t.IsWord(i, u"SELECT") || t.IsWord(i, u"FROM") || t.IsWord(i, u"UNION") || t.IsWord(i, u"INTO") || t.IsSymbol(i, u";")
             || t[i].Kind == TSqlTokenKind::Comment;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString texte = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TSqlTokens t(texte);
    if (t.Slice(0, t.Count()) != texte)
        std::abort();
    for (qsizetype i = 0; i < t.Count(); ++i)
        if (t[i].Kind == TSqlTokenKind::String)
            (void)TSqlTokens::StringValue(t.TokenText(i));

    using TRegle = void (*)(QString&);
    const TRegle regles[] = {
        &KWEAdaptationSQL::RemplacerTopEnLimit,
        &KWEAdaptationSQL::RemplacerConcat,
        &KWEAdaptationSQL::RemplacerConditionNull,
        [](QString& s) { KWEAdaptationSQL::RemplacerConditionLike(s, false); },
        [](QString& s) { KWEAdaptationSQL::RemplacerConditionLike(s, true); },
        &Jet2MySQL::Transformer,
        &Jet2MySQL::RemplacerOperateursTexte,
        &Jet2MySQL::GererCaractereEchappement,
        &Jet2MySQL::RetirerEtoileDelete,
        [](QString& s) { Jet2MySQL::RemplacerDateSerial(s); },
        [](QString& s) { Jet2MySQL::RemplacerDateSerial(s, true); },
        // A statement from outside the firm: names read as texts (T...), numbers (N...), dates
        // (D...) or unknown; the LIKE operands bounded.
        [](QString& s) {
            Jet2MySQL::TransformerJournal(s, [](const QString& c) {
                return c.startsWith(u'T') ? TNatureColonne::Texte
                       : c.startsWith(u'N') ? TNatureColonne::Nombre
                       : c.startsWith(u'D') ? TNatureColonne::Date
                                            : TNatureColonne::Inconnue;
            });
        },
        [](QString& s) { Jet2MySQL::BornerOperandesLike(s, 16); },
        &Jet2MySQL::RetirerCrochets,
        &Jet2MySQL::DoublerBarresObliques,
    };
    for (TRegle regle : regles) {
        QString s = texte;
        try {
            regle(s);
        } catch (const Exception&) {
        }
    }
    if (!texte.contains(u'&') && !texte.contains(u'+')) {
        QString mysql = texte;
        try {
            Jet2MySQL::Transformer(mysql);
            if (TexteDInstruction(mysql) > TexteDInstruction(texte))
                std::abort();
        } catch (const Exception&) {
        }
    }
    // Backslashes doubled in the literals only: the same tokens, and each literal read as the server
    // reads it (a backslash escapes the next character) gives the Jet value back.
    QString barres = texte;
    Jet2MySQL::DoublerBarresObliques(barres);
    const TSqlTokens b(barres);
    if (b.Count() != t.Count())
        std::abort();
    for (qsizetype i = 0; i < t.Count(); ++i) {
        if (b[i].Kind != t[i].Kind || b[i].Closed != t[i].Closed)
            std::abort();
        if (t[i].Kind != TSqlTokenKind::String || !t[i].Closed) {
            if (b.TokenText(i) != t.TokenText(i))
                std::abort();
            continue;
        }
        const QString v = TSqlTokens::StringValue(b.TokenText(i));
        QString lu;
        for (qsizetype k = 0; k < v.size(); ++k) {
            if (v[k] == QLatin1Char('\\') && ++k == v.size())
                std::abort();   // a backslash left alone before the closing quote
            lu += v[k];
        }
        if (lu != TSqlTokens::StringValue(t.TokenText(i)))
            std::abort();
    }
    return 0;
}
