// Statement text of any shape through the tokenizer and every rewriting rule: no crash, no
// endless loop, the tokens give the text back, and a rule either rewrites or raises Exception.
#include "data/sql/U_KWEAdaptationSQL.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <cstdlib>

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
        &Jet2MySQL::GererCaractereEchappement,
        &Jet2MySQL::RetirerEtoileDelete,
        &Jet2MySQL::RemplacerDateSerial,
        &Jet2MySQL::RetirerCrochets,
    };
    for (TRegle regle : regles) {
        QString s = texte;
        try {
            regle(s);
        } catch (const Exception&) {
        }
    }
    return 0;
}
