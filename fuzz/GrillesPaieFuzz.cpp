// The lines of a grid import file: a line is a header, a grid line or something else; a header
// names exactly the element of its selector or its six flags, or says why it cannot; the code
// keeps its "#" only for the payroll-parameter program; a line's date or output that does not
// read raises EConvertError naming the value as written, and nothing else escapes.
#include "fuzz/FuzzSupport.h"
#include "payroll/routines/U_LectureGrilles.h"
#include "platform/rtl/Exception.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kwefuzz::Preparer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The file's lines as ImporterGrilles reads them (Windows-1252, CR LF or LF).
    QString texte = QString::fromLatin1(kwefuzz::Octets(data, size));
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& ligne : texte.split(QLatin1Char('\n')).mid(0, 50)) {
        for (bool sansHisto : {false, true}) {
            TEnteteGrilleImport g;
            TLigneGrilleImport lg;
            QString erreur;
            const QStringList champs = ligne.split(QLatin1Char(';'));
            const QString code = champs.value(1).trimmed();
            try {
                switch (AnalyserLigneGrille(ligne, sansHisto, g, lg, erreur)) {
                case TGenreLigneGrille::Autre:
                    break;
                case TGenreLigneGrille::Entete:
                    if (g.Code.isEmpty() || (!sansHisto && code.startsWith(QLatin1Char('#')) && g.Code != code.mid(1)))
                        std::abort();
                    if (erreur.isEmpty() && champs.size() < 14 && std::count(g.Sorties.begin(), g.Sorties.end(), true) != 1)
                        std::abort();
                    if (!erreur.isEmpty() && std::count(g.Sorties.begin(), g.Sorties.end(), true) != 0)
                        std::abort();
                    break;
                case TGenreLigneGrille::Ligne:
                    if (lg.Code.isEmpty() || lg.ValE1.contains(QLatin1Char('.')) || lg.ValE2.contains(QLatin1Char('.')))
                        std::abort();
                    break;
                }
            } catch (const EConvertError& e) {
                // The value named is the line's date or output field as written.
                const QString date = champs.value(2).trimmed(), sortie = champs.value(5).trimmed();
                if (!e.Message().startsWith(QStringLiteral("valeur \"") + date + QLatin1Char('"')) &&
                    !e.Message().startsWith(QStringLiteral("valeur \"") + sortie + QLatin1Char('"')))
                    std::abort();
            }
        }
    }
    return 0;
}
