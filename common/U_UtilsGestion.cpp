/*
 * Chooses one route per message and stays with it: once the family's client is found to be both
 * default and installed, its failure is final, with a fixed text in Cause, and MAPI is not tried.
 */
#include "common/U_UtilsGestion.h"

#include "common/U_ClientMessagerie.h"
#include "core/U_KWEMail.h"

bool EnvoyerMail(const QString& Destinataire, const QString& Sujet, const QString& Texte,
                 const QString& PieceJointe, QString* Cause)
{
    if (TClientMessagerieVireo::ClientMessagerieParDefaut() && TClientMessagerieVireo::ClientMessagerieInstalle()) {
        if (TClientMessagerieVireo::EnvoyerParClientMessagerie(Destinataire, Sujet, Texte, PieceJointe))
            return true;
        if (Cause)
            *Cause = QStringLiteral("le client de messagerie du cabinet n'a pas pu préparer le message");
        return false;
    }
    return TKWEMail::EnvoyerMAPI(Destinataire, Sujet, Texte, PieceJointe, Cause);
}
