// libFuzzer target of the detail files of the tax forms: the bytes decoded by their mark (a file
// that decodes is written again and reads back as the same lines and encoding), the columns of a
// header, records brought to a template's columns (once brought, a second pass changes nothing;
// a refusal leaves the lines as they were), the rate columns of the management-centre files
// (added once), rows removed by their first value and the template named by a file name.
#include "core/U_EGestion.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exception.h"
#include "schema/compta/U_FichiersDetail.h"

#include <QByteArray>
#include <cstdint>
#include <algorithm>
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
    const QByteArray octets(reinterpret_cast<const char*>(Data + 1), qsizetype(Size - 1));
    TFichierDetail f;
    try {
        f = DecoderFichierDetail(octets);
    } catch (const EInOutError&) {
        return 0;
    }
    const TFichierDetail relu = DecoderFichierDetail(EncoderFichierDetail(f));
    if (relu.Encodage != f.Encodage || relu.Lignes != f.Lignes)
        std::abort();
    switch (Data[0] % 5) {
    case 0:
        for (const QString& l : f.Lignes)
            (void)ColonnesEnteteDetail(l), (void)NombreValeursDetail(l);
        break;
    case 1: {
        // Line 1 is the template's header, the rest the file.
        if (f.Lignes.isEmpty())
            break;
        const QString modele = f.Lignes.takeFirst();
        QStringList lignes = f.Lignes;
        try {
            if (AlignerColonnesDetail(lignes, modele, QStringLiteral("f.det")) && AlignerColonnesDetail(lignes, modele, QStringLiteral("f.det")))
                std::abort();
        } catch (const EGestion&) {
            if (lignes != f.Lignes)
                std::abort();
        }
        break;
    }
    case 2: {
        QStringList lignes = f.Lignes;
        if (AjouterTauxDetailOG(lignes)) {
            if (lignes.size() != f.Lignes.size() || AjouterTauxDetailOG(lignes))
                std::abort();
        } else if (lignes != f.Lignes)
            std::abort();
        break;
    }
    case 3: {
        if (f.Lignes.isEmpty())
            break;
        const QString valeur = f.Lignes.takeFirst();
        QStringList lignes = f.Lignes;
        if (SupprimerLignesDetail(lignes, valeur) && SupprimerLignesDetail(lignes, valeur))
            std::abort();
        break;
    }
    default:
        for (const QString& l : f.Lignes) {
            QString annee, modele;
            if (ModeleFichierDetail(l, annee, modele)
                && (annee.size() != 4 || !std::all_of(annee.begin(), annee.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; })
                    || !modele.endsWith(QStringLiteral("-1.det"))))
                std::abort();
        }
        break;
    }
    return 0;
}
