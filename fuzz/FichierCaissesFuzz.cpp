// Fund update files (".cai"): each line read into the table, key and columns its record writes.
// A line of another kind is skipped; a record of a known kind always names its table and key; a
// number field that is not one raises EConvertError and nothing else escapes; the label of an "R"
// record takes the rest of the line, separators included.
#include "fuzz/FuzzSupport.h"
#include "payroll/routines/U_Caisses.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString texte = AnsiToString(kwefuzz::Octets(data, size));
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& ligne : texte.split(u'\n')) {
        TEnregistrementCaisse e;
        bool lu = false;
        try {
            lu = LireEnregistrementCaisse(ligne, e);
        } catch (const EConvertError&) {
            if (!ligne.startsWith(u'R') && !ligne.startsWith(u'T'))
                std::abort();
            continue;
        }
        const QChar type = ligne.isEmpty() ? QChar() : ligne.at(0);
        const bool connu = ligne.section(u';', 0, 0).size() == 1 && QStringLiteral("CLRT").contains(type);
        if (lu != connu)
            std::abort();
        if (!lu)
            continue;
        if (e.Table.isEmpty() || e.Cles.empty() || e.Type != type)
            std::abort();
        for (const TColonneCaisse& c : e.Colonnes)
            if (c.Nom.isEmpty())
                std::abort();
        if (type == u'R') {
            const QString libelle = ligne.section(u';', 15);
            QString lu;
            for (const TColonneCaisse& c : e.Colonnes)
                if (c.Nom == QStringLiteral("PODC_LIB"))
                    lu = c.Valeur.ToString();
            if (lu != (libelle.trimmed().isEmpty() ? QString() : libelle))
                std::abort();
        }
    }
    return 0;
}
