// The flat XML helpers: the first line of the input is a tag name, the rest an XML text.
#include "core/U_XML.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString texte = kwefuzz::Texte(data, size);
    const qsizetype fin = texte.indexOf(QLatin1Char('\n'));
    const QString balise = fin < 0 ? texte : texte.left(fin);
    const QString xml = fin < 0 ? QString() : texte.mid(fin + 1);
    int position = 0;
    LireBalisePosition(balise, xml, position);
    LireBalise(balise, xml);
    BaliseExiste(balise, xml);
    DecoderXML(xml);
    // Decoded once: whatever was encoded comes back as it was.
    if (DecoderXML(EncoderXML(xml)) != xml)
        __builtin_trap();
    return 0;
}
