// Description files sent to a server schema: the bytes are read as lines of the ANSI code page,
// as the description table's creation reads them, and put in the INSERT that stores them, which
// the MySQL engine then rewrites for the server. The statement must keep its shape and its
// literal must read back, by the server's escaping rules, as exactly the text: nothing of the
// file may end the literal early or become part of the statement.
#include "data/noyau/U_KWEGestionBdd.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/StringList.h"
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

namespace {
// The text of a MySQL literal starting at Debut (its opening quote); Fin receives the position
// after its closing quote, -1 when it never closes.
QString LireLitteral(const QString& s, qsizetype Debut, qsizetype& Fin)
{
    const QChar q = s[Debut];
    QString r;
    for (qsizetype i = Debut + 1; i < s.size(); ++i) {
        QChar c = s[i];
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            c = s[++i];
            switch (c.unicode()) {
            case '0': c = QChar(0); break;
            case 'n': c = QLatin1Char('\n'); break;
            case 'r': c = QLatin1Char('\r'); break;
            case 't': c = QLatin1Char('\t'); break;
            case 'Z': c = QChar(0x1A); break;
            case 'b': c = QChar(8); break;
            default: break;
            }
        } else if (c == q) {
            if (i + 1 < s.size() && s[i + 1] == q) {
                ++i;
            } else {
                Fin = i + 1;
                return r;
            }
        }
        r += c;
    }
    Fin = -1;
    return r;
}
}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString fichier = kwefuzz::EcrireFichier(QStringLiteral("compta.ini"), kwefuzz::Octets(data, size));
    TStringList lignes;
    lignes.LoadFromFile(fichier);
    QString texte;
    for (int i = 0; i < lignes.Count(); ++i)
        texte += lignes[i] + QStringLiteral("\r\n");
    static TKWEMoteurMySQL moteur;
    QString sql = KWEGestionBddSQL::SQLInsertionDescription(texte);
    moteur.AdapterRequeteAction(sql);
    const QString debut = QStringLiteral("INSERT INTO description (DESC_BLOB) VALUES (CONVERT(");
    if (!sql.startsWith(debut))
        std::abort();
    qsizetype fin = -1;
    const QString relu = LireLitteral(sql, debut.size(), fin);
    if (fin < 0 || sql.mid(fin) != QLatin1String(" USING latin1))") || relu != texte)
        std::abort();
    return 0;
}
