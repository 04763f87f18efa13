// libFuzzer target of the reference-data files of the schema update steps: the additional-menu
// files, the invoice keyword files ("MIRF_<type>") and the "@CATEGORIE" section of the data file.
// Each reader gives entries of the shape it promises, or (the category section only) refuses the
// file with its own error.
#include "core/U_EGestion.h"
#include "schema/dossierweb/U_LectureFichiersReference.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const QByteArray contenu(reinterpret_cast<const char*>(Data + 1), qsizetype(Size - 1));
    switch (Data[0] % 3) {
    case 0: {
        int ordre = 0;
        for (const TEntreeMenuComplementaire& e : AnalyserFichierComplement(contenu)) {
            if (e.Ordre != ++ordre || e.Libelle.contains(QLatin1Char('"')) || e.Commande.contains(QLatin1Char('"'))
                || e.Libelle.contains(QLatin1Char('=')) || e.Libelle != e.Libelle.trimmed()
                || e.Commande != e.Commande.trimmed())
                std::abort();
        }
        break;
    }
    case 1: {
        const QStringList l = AnalyserFichierMirf(contenu);
        for (qsizetype i = 1; i < l.size(); ++i)
            if (l.at(i - 1).compare(l.at(i), Qt::CaseInsensitive) > 0)
                std::abort();
        break;
    }
    default:
        try {
            const TSectionCategorie s = AnalyserSectionCategorie(contenu);
            if (s.Lignes.size() > 0 && s.Colonnes.isEmpty())
                std::abort();
            for (const TLigneCategorie& l : s.Lignes)
                if (l.Libelle.contains(QLatin1Char(';')) || l.Plan.contains(QLatin1Char(';')))
                    std::abort();
        } catch (const EGestion&) {
        }
    }
    return 0;
}
