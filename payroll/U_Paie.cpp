#include "payroll/U_Paie.h"

#include "common/U_UtilsGestion.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWEFichier.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

int DernierMillesimeDossier(const QString& CodeCabDos)
{
    const QString donnees = KWEChemin::ConvertirEnCheminLocal(ParametrageCommun().RepPaie);
    if (donnees.isEmpty())
        return 0;
    TStringList fichiers;
    KWEFichier::Chercher(QDir(donnees).filePath(CodeCabDos), QStringLiteral("D_PAIE*.MDB"), fichiers);
    int dernier = 0;
    for (int i = 0; i < fichiers.Count(); ++i) {
        // Characters 7 to 10 of the file name hold the year.
        const QString nom = QFileInfo(fichiers[i]).fileName();
        dernier = std::max(dernier, StrToInt(nom.mid(6, 4)));
    }
    return dernier;
}
