// Legacy fixed-width payroll-parameter update files (CP850): the pre-scan and the conversion into
// update lines. A rubric number or order that is not an integer raises EConvertError and nothing
// else escapes; each converted line reads back as an update line with the version and label of
// the conversion and a value ending with "!"; no more lines come out than went in.
#include "fuzz/FuzzSupport.h"
#include "payroll/maj/U_MajPaie.h"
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
    const QStringList lignes = AnsiToString(kwefuzz::Octets(data, size)).split(QStringLiteral("\r\n"));
    TImportationSeqRubLignes i;
    i.SetVersionMAJ(9);
    i.SetLibelleMaj(QStringLiteral("Essai"));
    try {
        i.PreexaminerMRL(lignes);
    } catch (const EConvertError&) {
    }
    (void)i.RapportPreexamen(QStringLiteral("MAJ.MRL"));
    QStringList sortie;
    try {
        sortie = i.ConvertirLignesMRL(lignes);
    } catch (const EConvertError&) {
        return 0;
    }
    if (sortie.size() > lignes.size())
        std::abort();
    for (const QString& l : sortie) {
        if (!l.endsWith(QStringLiteral(";Essai;9")))
            std::abort();
        TypeMajPaie m;
        try {
            LireLigneMJP(l, 0, m);
        } catch (const EConvertError&) {
            // A field holding ";" (the format forbids it) shifts the version: not a reader fault.
            if (l.count(u';') == 6)
                std::abort();
            continue;
        }
        if (l.count(u';') == 6 && (m.Version != 9 || !m.Valeur.endsWith(u'!') || m.Domaine.isEmpty()))
            std::abort();
    }
    return 0;
}
