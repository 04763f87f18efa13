// libFuzzer target of the comments of the web operations journal: a "CPLC" comment gives its kind
// letter (the first character) and an account that ends the comment; a "CCOR" comment gives 0 or
// the whole number it holds, never a negative one.
#include "accounting/web/U_ControleSynchroEnreg.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const QString texte = kwefuzz::Texte(Data + 1, Size - 1);
    if (Data[0] & 1) {
        const int n = NumeroEcritureCCOR(texte);
        if (n < 0)
            std::abort();
        bool ok = false;
        if (n > 0 && (texte.trimmed().toInt(&ok) != n || !ok))
            std::abort();
        return 0;
    }
    QChar genre;
    QString compte;
    const bool lu = LireCommentaireCPLC(texte, genre, compte);
    if (lu == texte.isEmpty())
        std::abort();
    if (lu && (genre != texte.at(0) || !texte.endsWith(compte) || compte.size() >= texte.size()))
        std::abort();
    if (lu && texte.contains(QChar(0x00A7)) && compte != texte.mid(texte.indexOf(QChar(0x00A7)) + 1))
        std::abort();
    return 0;
}
