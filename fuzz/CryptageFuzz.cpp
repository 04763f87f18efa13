// The password scrambling and the AES decoders: the first byte is the scrambling key, the first
// line of the rest the AES password, the remainder the text to decode.
#include "core/U_Cryptage.h"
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
    const QString texte = kwefuzz::Texte(data + 1, size - 1);
    const qsizetype fin = texte.indexOf(QLatin1Char('\n'));
    const QString cle = fin < 0 ? QStringLiteral("cle") : texte.left(fin);
    const QString chaine = fin < 0 ? texte : texte.mid(fin + 1);
    try {
        DecrypterMotDePasse(chaine, data[0]);
    } catch (const Exception&) {
    }
    try {
        CryptageAES::Base64_Decode(chaine);
    } catch (const Exception&) {
    }
    try {
        CryptageAES::Decrypter(cle, chaine);
    } catch (const Exception&) {
    }
    try {
        CryptageAES::DecrypterAES(cle, chaine);
    } catch (const Exception&) {
    }
    return 0;
}
