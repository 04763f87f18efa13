// The macro script reader: any bytes loaded as a script, then every line taken by the routines
// that dialogs call (the first word of each line asked for, as a value or as a path). The commands
// that a form plays (keys, clicks, programs started, SQL) are left out: a script may start
// programs by design.
#include "forms/U_Test.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exception.h"
#include <QCoreApplication>
#include <QRegularExpression>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kwefuzz::Preparer();
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets = kwefuzz::Octets(data, size);
    ChargerMacros(kwefuzz::EcrireFichier(QStringLiteral("script.mac"), octets));
    // The words to ask for, as the script's lines begin (and a few that no line may begin with).
    QStringList mots{QStringLiteral("CONFIRMATION"), QStringLiteral("IMPRIMANTE"), QStringLiteral("#")};
    for (const QString& ligne : QString::fromLatin1(octets).split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        mots << ligne.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    try {
        QString valeur;
        bool chemin = false;
        for (const QString& mot : mots) {
            if (!EstMacroEnCours())
                break;
            // Each word asked for as a value, then as a path (in the case the script wrote it).
            if ((chemin = !chemin))
                LireCheminMacro(mot, valeur);
            else
                LireValeurMacro(mot, valeur);
        }
        AjouterCompteRenduMacro(QString::fromLatin1(octets.left(64)));
        CompteRenduMacro();
    } catch (const Exception&) {
    }
    ChargerMacros(QStringLiteral("/inexistant/script.mac"));   // no script left in progress
    return 0;
}
