// Machine and running-program questions (see U_KWESysteme.h).
#include "core/U_KWESysteme.h"

#include "core/U_KWERegistre.h"
#include "platform/win/Identite.h"
#include "platform/win/Processus.h"

#include <QFile>
#include <QFileInfo>

QString KWESysteme::ObtenirNomExecutable()
{
    QString nom = QFileInfo(Win::CheminExecutable()).fileName().toLower();
    nom.remove(QLatin1Char('"'));
    return nom;
}

QString KWESysteme::ObtenirNomOrdinateur()
{
    const QString nom = Win::NomOrdinateur().left(15).trimmed();
    return nom.isEmpty() ? QStringLiteral("?") : nom;
}

QString KWESysteme::ObtenirNomUtilisateur()
{
    return Win::NomUtilisateur().left(512);
}

void KWESysteme::ObtenirListeProcessus(TStringList& strings)
{
    strings.Clear();
    for (const Win::TInfoProcessus& p : Win::ListeProcessus())
        strings.Add(p.NomExecutable);
}

bool KWESysteme::EstProcessusActif(const QString& nomProcessus)
{
    for (const Win::TInfoProcessus& p : Win::ListeProcessus())
        if (p.NomExecutable.compare(nomProcessus, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool KWESysteme::EstIDEEnExecution(bool toutesInstances)
{
    if (!toutesInstances)
        return Win::EstDebogueurAttache();
    // The development environment of this platform: a debugger or the IDE running on the desktop.
    for (const Win::TInfoProcessus& p : Win::ListeProcessus()) {
        const QString n = p.NomExecutable.toLower();
        if (n == QLatin1String("gdb") || n == QLatin1String("lldb") || n == QLatin1String("qtcreator"))
            return true;
    }
    return false;
}

bool KWESysteme::EstExecutionMSIX()
{
    return KWERegistre::Lire(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tolvane"),
                             QStringLiteral("MSIX"))
           == QLatin1String("OUI");
}
