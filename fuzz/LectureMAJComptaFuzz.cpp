// libFuzzer target of the readers of the accounting dossier update steps: the target version of
// the dossier accounting base in an update script, and the groups of an account's calculation memo.
// The script reader gives an integer or refuses with its own errors; each memo group holds no TAB
// and there is never more than one group per four elements (plus a last short one).
#include "core/U_EGestion.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "schema/compta/U_LectureMAJCompta.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const QString texte = AnsiToString(QByteArray(reinterpret_cast<const char*>(Data + 1), qsizetype(Size - 1)));
    if (Data[0] % 2 == 0) {
        try {
            VersionCibleScriptCompta(texte.split(QLatin1Char('\n')));
        } catch (const EGestion&) {
        } catch (const EConvertError&) {
        }
    } else {
        const auto groupes = GroupesCalculNotes(texte);
        if (qsizetype(groupes.size()) > texte.count(QLatin1Char('\t')) / 4 + 1)
            std::abort();
        for (const auto& [t, f] : groupes)
            if (t.contains(QLatin1Char('\t')) || f.contains(QLatin1Char('\t')))
                std::abort();
    }
    return 0;
}
