// The macro's answer to a print dialog ("IMPRIMANTE" printer ";" copies). Kept apart from the
// playback because it needs the print support module.
#include "forms/U_Test.h"
#include "forms/U_Test_Interne.h"

#include "platform/rtl/SysUtils.h"

#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

bool ExecuterDialogueImpression(QPrintDialog& Dialogue)
{
    QString reponse;
    if (!MacroInterne::LireLigne(QStringLiteral("IMPRIMANTE"), reponse))
        return Dialogue.exec() == QDialog::Accepted;
    const QString nom = reponse.section(QLatin1Char(';'), 0, 0).trimmed();
    const int copies = StrToInt(reponse.section(QLatin1Char(';'), 1).trimmed());
    QPrinter* imprimante = Dialogue.printer();
    const QStringList noms = QPrinterInfo::availablePrinterNames();
    QString choisie;
    for (const QString& n : noms)
        if (n.compare(nom, Qt::CaseInsensitive) == 0)
            choisie = n;
    if (choisie.isEmpty() && !noms.isEmpty())
        choisie = noms.first();
    if (imprimante) {
        if (!choisie.isEmpty())
            imprimante->setPrinterName(choisie);
        imprimante->setCopyCount(copies);
    }
    return true;
}
