// The responses of an exchange shown to the user: their error lines in the error-list window, and
// after a search the errors with the filing confirmations.
#include "clientservice/ged/U_Gedorim.h"

#include "clientservice/ged/F_IntErreurs.h"
#include "core/U_XML.h"
#include "forms/U_KweMessageDlg.h"

#include <QListWidget>

namespace ged {

// The window kept for the run, its list emptied then filled; shown when it holds any text.
bool MontrerListeErreursGed(const QStringList& Lignes)
{
    TFormIntErreurs* fenetre = FormIntErreursGed();
    if (!fenetre)
        return Lignes.isEmpty();
    fenetre->ListBoxErreurs()->clear();
    fenetre->ListBoxErreurs()->addItems(Lignes);
    if (Lignes.join(QString()).isEmpty())
        return true;
    fenetre->AfficherFeuille();
    return false;
}

bool TGedorim::AfficherErreursReponse(const QString& NomFichier)
{
    return MontrerListeErreursGed(ErreursReponse(NomFichier));
}

void TGedorim::AfficherBilanReponses()
{
    QStringList erreurs, confirmations;
    for (const QString& f : ListerFichiersReponse()) {
        const QString t = LireFichierReponse(f);
        const QString retour = LireBalise(QStringLiteral("RETOUR"), t);
        if (retour == QLatin1String("ERREUR") && !EstErreurIgnoree(LireBalise(QStringLiteral("NUM_ERR"), t)))
            erreurs << QStringLiteral("ERREUR: ") + LireBalise(QStringLiteral("MESSAGE"), t);
        else if (retour == QLatin1String("OK") && LireBalise(QStringLiteral("ACTION"), t) == QLatin1String("ARCHIVAGE")) {
            QString chemin = FormaterArbogedCH(LireBalise(QStringLiteral("ARBOGED_CH"), t));
            chemin.replace(QLatin1Char('\t'), QStringLiteral("->")).replace(QLatin1Char('\\'), QStringLiteral("->"));
            confirmations << QStringLiteral("Le document \"%1\" a été archivé dans \"%2\".")
                                 .arg(DecoderXML(LireBalise(QStringLiteral("DOC_NOM"), t)), DecoderXML(chemin));
        }
    }
    if (!erreurs.isEmpty()) {
        if (!confirmations.isEmpty())
            erreurs << QString();
        MontrerListeErreursGed(erreurs + confirmations);
    } else if (!confirmations.isEmpty())
        KweMessageDlg::Afficher(confirmations.join(QStringLiteral("\r\n")), mtInformation, TMsgDlgButtons{mbOK});
}

} // namespace ged
