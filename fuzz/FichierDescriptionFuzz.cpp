// Description files sent to a server schema: the bytes are read as lines of the ANSI code page,
// as the description table's creation reads them, then written as the MySQL literal of the
// INSERT. The literal must read back, by the server's escaping rules, as exactly the text, and no
// unescaped double quote may close it early.
#include "data/U_KWEGestionBdd.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/StringList.h"
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString fichier = kwefuzz::EcrireFichier(QStringLiteral("compta.ini"), kwefuzz::Octets(data, size));
    TStringList lignes;
    lignes.LoadFromFile(fichier);
    QString texte;
    for (int i = 0; i < lignes.Count(); ++i)
        texte += lignes[i] + QStringLiteral("\r\n");
    const QString litteral = KWEGestionBddSQL::TexteEntreGuillemets(texte);
    if (litteral.size() < 2 || litteral.front() != QLatin1Char('"') || litteral.back() != QLatin1Char('"'))
        std::abort();
    QString relu;
    for (qsizetype i = 1; i + 1 < litteral.size(); ++i) {
        QChar c = litteral[i];
        if (c == QLatin1Char('"'))
            std::abort();   // would end the literal
        if (c == QLatin1Char('\\')) {
            if (i + 2 >= litteral.size())
                std::abort();   // would escape the closing quote
            c = litteral[++i];
            if (c == QLatin1Char('0'))
                c = QChar(0);
            else if (c == QLatin1Char('Z'))
                c = QChar(0x1A);
        } else if (c.unicode() == 0 || c.unicode() == 0x1A)
            std::abort();
        relu += c;
    }
    if (relu != texte)
        std::abort();
    return 0;
}
