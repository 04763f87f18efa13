// The filing portal's answers and files as the EDI filing reads them: the deposit identifier
// found in an answer, the declaration identifiers of a declaration file's first line, and the
// criteria text of a document filing.
#include "clientservice/U_DialogueOxaClientGed.h"
#include "clientservice/U_WSTelvix.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/CodePage.h"

#include <QRegularExpression>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray octets(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: {
        // The answer: either nothing or an identifier of the form, found in the answer.
        const QString reponse = QString::fromUtf8(octets);
        const QString id = TWSTelvix::IdentifiantDepot(reponse);
        static const QRegularExpression forme(QStringLiteral("^[A-Z0-9]{8}-[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{12}$"));
        if (!id.isEmpty() && (!forme.match(id).hasMatch() || !reponse.contains(id)))
            std::abort();
        break;
    }
    case 1: {
        // The file's first line (Windows-1252): sorted, without duplicates, each a word of the line.
        const qsizetype fin = octets.indexOf('\n');
        const QString ligne = AnsiToString(fin < 0 ? octets : octets.left(fin));
        const QStringList ids = TWSTelvix::IdentifiantsDeclaration(ligne);
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (!(ids[i].startsWith(QLatin1String("INFENT")) || ids[i].startsWith(QLatin1String("BALANC"))) || ids[i].size() < 7
                || !ligne.contains(ids[i]))
                std::abort();
            if (i > 0 && !(ids[i - 1] < ids[i]))
                std::abort();
        }
        break;
    }
    case 2: {
        // The criteria text: codes never empty, codes and values trimmed, no ";" inside.
        for (const auto& [code, valeur] : oxa::TRecupKWEGedBase::LireCriteres(QString::fromUtf8(octets))) {
            if (code.isEmpty() || code != code.trimmed() || valeur != valeur.trimmed() || code.contains(QLatin1Char(';'))
                || valeur.contains(QLatin1Char(';')) || code.contains(QLatin1Char('=')))
                std::abort();
        }
        break;
    }
    }
    return 0;
}
