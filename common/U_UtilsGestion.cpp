#include "common/U_UtilsGestion.h"

#include "common/U_ClientMessagerie.h"
#include "core/U_KWEMail.h"

bool EnvoyerMail(const QString& Destinataire, const QString& Sujet, const QString& Texte,
                 const QString& PieceJointe)
{
    if (TClientMessagerieVireo::ClientMessagerieParDefaut() && TClientMessagerieVireo::ClientMessagerieInstalle())
        return TClientMessagerieVireo::EnvoyerParClientMessagerie(Destinataire, Sujet, Texte, PieceJointe);
    return TKWEMail::EnvoyerMAPI(Destinataire, Sujet, Texte, PieceJointe);
}
