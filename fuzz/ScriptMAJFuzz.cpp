// libFuzzer target of the version scripts of the schema update, over a recording engine: the
// script (then, after a NUL byte, a data file) is read as the engine reads it: version line,
// start section, then every line handed to the recorder, which checks each command (no line feed
// in it; a CR alone stays inside its line) and reads the data-file section of each MAJ= and CHG=
// (LectureMAJFuzz.h). The readers either succeed or raise their own errors.
#include "core/U_EGestion.h"
#include "fuzz/LectureMAJFuzz.h"
#include "schema/U_MAJBase_Lecture.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

namespace {

class TMoteurEnregistreurMAJFuzz : public IRecepteurScriptMAJ {
public:
    explicit TMoteurEnregistreurMAJFuzz(const QStringList& Donnees) : FDonnees(Donnees) {}
    void SurSection(int Version) override { Sections << Version; }
    void SurCommande(const QString& Commande, const QString& Argument) override
    {
        static const QStringList commandes = {QStringLiteral("MAJ="), QStringLiteral("SQL="), QStringLiteral("DAO="),
                                              QStringLiteral("FCT="), QStringLiteral("EXE="), QStringLiteral("CHG=")};
        if (!commandes.contains(Commande) || Argument.contains(QLatin1Char('\n')))
            std::abort();
        Commandes << Commande + Argument;
        if (Commande == QLatin1String("MAJ=") || Commande == QLatin1String("CHG=")) {
            const bool insertion = Commande == QLatin1String("MAJ=");
            try {
                VerifierInstructionsMAJFuzz(InstructionsSectionDonnees(FDonnees, Argument, insertion), Argument, insertion);
            } catch (const EGestion&) {
            }
        }
    }
    QList<int> Sections;
    QStringList Commandes;

private:
    QStringList FDonnees;
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray tout(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const qsizetype nul = tout.indexOf('\0');
    const QStringList script = DecouperLignesAnsi(nul < 0 ? tout : tout.left(nul));
    const QStringList donnees = nul < 0 ? QStringList() : DecouperLignesAnsi(tout.mid(nul + 1));
    try {
        const int version = DerniereVersionScript(script, QStringLiteral("D_COMPTA"));
        (void)version;
    } catch (const Exception&) {
    }
    // The first header of the script is the start section.
    int depart = 1;
    for (const QString& l : script)
        if (l.trimmed().startsWith(QLatin1Char('#'))) {
            bool ok = false;
            depart = l.trimmed().mid(1).toInt(&ok);
            if (!ok)
                depart = 1;
            break;
        }
    TMoteurEnregistreurMAJFuzz moteur(donnees);
    try {
        ParcourirScript(script, DebutSectionScript(script, depart, QStringLiteral("D_COMPTA")), moteur);
    } catch (const Exception&) {
    }
    if (moteur.Commandes.size() + moteur.Sections.size() > script.size())
        std::abort();
    return 0;
}
