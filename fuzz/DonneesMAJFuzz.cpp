// libFuzzer target of the data file of the schema update ("donnees.ver"): the section named by
// the first "@" line (or T) is read for a MAJ= or a CHG= command; its statements are checked
// (LectureMAJFuzz.h) or the reader refuses the section with its own error.
#include "core/U_EGestion.h"
#include "fuzz/LectureMAJFuzz.h"
#include "schema/U_MAJBase_Lecture.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const bool insertion = (Data[0] & 1) != 0;
    const QStringList lignes = DecouperLignesAnsi(QByteArray(reinterpret_cast<const char*>(Data + 1), qsizetype(Size - 1)));
    QString table = QStringLiteral("T");
    for (const QString& l : lignes)
        if (l.trimmed().startsWith(QLatin1Char('@'))) {
            table = l.trimmed().mid(1).toUpper();
            break;
        }
    try {
        VerifierInstructionsMAJFuzz(InstructionsSectionDonnees(lignes, table, insertion), table, insertion);
    } catch (const EGestion&) {
    }
    return 0;
}
