// libFuzzer target of the check of the web operations journal's statements: a statement taken is
// taken again with blanks around it, and is refused on another base, followed by a second
// statement or by a comment; every refusal says why and nothing taken comes with a reason.
#include "accounting/web/U_ControleSynchroEnreg.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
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
    const QString requete = kwefuzz::Texte(Data + 1, Size - 1);
    const QString base = (Data[0] & 1) ? QStringLiteral("db_d_compta ") : QStringLiteral("DB_D_COMPTA");
    QString motif;
    const bool accepte = ControlerInstructionSynchro(base, requete, motif);
    if (accepte != motif.isEmpty())
        std::abort();
    if (!accepte)
        return 0;
    const QString premier = requete.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    if (!premier.startsWith(QLatin1String("UPDATE")) && !premier.startsWith(QLatin1String("INSERT"))
        && !premier.startsWith(QLatin1String("DELETE")))
        std::abort();
    QString m;
    if (!ControlerInstructionSynchro(base, QStringLiteral("  ") + requete + QStringLiteral("  "), m))
        std::abort();
    if (ControlerInstructionSynchro(QStringLiteral("DB_C_COMMUN"), requete, m))
        std::abort();
    // A statement taken has closed its literals: what follows is read as statement text.
    QString sansFin = requete.trimmed();
    while (sansFin.endsWith(QLatin1Char(';')))
        sansFin = sansFin.chopped(1).trimmed();
    if (ControlerInstructionSynchro(base, sansFin + QStringLiteral("; DELETE FROM COMPTE"), m))
        std::abort();
    if (ControlerInstructionSynchro(base, sansFin + QStringLiteral(" -- x"), m))
        std::abort();
    return 0;
}
