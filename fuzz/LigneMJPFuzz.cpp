// Payroll-parameter update files ("SeqRub.mjp"): each line split into its seven fields, with the
// version forced or read from the line. The six texts never hold ";" and, joined again with the
// rest, give the line back; an unforced version that is not an integer (a bare "x" prefix is
// none) raises EConvertError and nothing else escapes; the acceptance rule answers for every line.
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
    const QString texte = AnsiToString(kwefuzz::Octets(data, size));
    TImportationSeqRubLignes regle;
    for (const QString& ligne : texte.split(QStringLiteral("\r\n"))) {
        for (const int forcee : {0, 5}) {
            TypeMajPaie m;
            try {
                LireLigneMJP(ligne, forcee, m);
            } catch (const EConvertError&) {
                if (forcee != 0)
                    std::abort();
                continue;
            }
            if (forcee != 0 && m.Version != forcee)
                std::abort();
            if (forcee == 0) {
                // The version read: never after a bare "x".
                QString septieme = ligne.section(u';', 6);
                while (septieme.startsWith(u' ') || septieme.startsWith(u'\t'))
                    septieme.remove(0, 1);
                if (septieme.startsWith(u'+') || septieme.startsWith(u'-'))
                    septieme.remove(0, 1);
                if (septieme.startsWith(u'x') || septieme.startsWith(u'X'))
                    std::abort();
            }
            for (const QString* t : {&m.Domaine, &m.Commande, &m.Cle, &m.Options, &m.Valeur, &m.Lib})
                if (t->contains(u';'))
                    std::abort();
            if (ligne.count(u';') >= 6) {
                const QString joint = QStringList{m.Domaine, m.Commande, m.Cle, m.Options, m.Valeur, m.Lib}.join(u';');
                if (!ligne.startsWith(joint + u';'))
                    std::abort();
            }
            const bool reprise = regle.EstLigneReprise(CodeDomaine(m.Domaine), m.Commande, m.Options, ligne, false);
            if (reprise && CodeDomaine(m.Domaine).isNull())
                std::abort();
        }
    }
    return 0;
}
