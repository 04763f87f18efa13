// The stand-in client service's maintenance side: the base description file's version and the
// account and base names it lets into SQL text. The first byte chooses, the rest is the input.
#include "fuzz/FuzzSupport.h"
#include "platform/oxaclient/MaintenanceOxaClient.h"

#include <QRegularExpression>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray octets(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        const auto v = VersionDescriptionOxaClient(octets);
        if (v && *v < 0)
            std::abort();
    } else {
        // An accepted name holds no quote, back-quote, backslash, space or control character.
        static const QRegularExpression interdit(QStringLiteral("['`\"\\\\\\s\\x00-\\x1f;]"));
        const QString nom = kwefuzz::Texte(data + 1, size - 1);
        if ((NomUtilisateurMaintenanceValide(nom) || NomBaseMaintenanceValide(nom)) && (nom.isEmpty() || interdit.match(nom).hasMatch()))
            std::abort();
    }
    return 0;
}
