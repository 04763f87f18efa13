// The formula evaluator. The first byte chooses the options (division by zero ignored, trace,
// names answered by the owner); the rest is the formula, as UTF-8.
#include "core/U_Evaluateur.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    TEvaluateur e;
    e.SetIgnorerDivParZero(options & 1);
    e.SetDebug(options & 2);
    if (options & 4)
        e.SurErreurConversion = [](const QString& nom) { return double(nom.size()); };
    if (options & 8)
        e.Variables().Add(QStringLiteral("X=2,5"));
    e.SetFormule(kwefuzz::Texte(data + 1, size - 1));
    try {
        e.Calculer(QStringLiteral("RESULTAT"));
    } catch (const Exception&) {
    }
    return 0;
}
