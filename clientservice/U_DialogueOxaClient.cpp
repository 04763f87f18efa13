// The maker the management layer creates its dialogue objects through.
#include "clientservice/U_DialogueOxaClientCrossTalk.h"

#include "core/U_KWELog.h"

namespace oxa {

void InitialiserDialoguesOxaClient()
{
    DefinirFabriqueDialogueOxaClient([](TClasseDialogueOxaClient Classe, bool Silencieux) -> std::unique_ptr<::TDialogueOxaClient> {
        switch (Classe) {
        case TClasseDialogueOxaClient::IConnexion:
            return CreerDialogueOxaClient(ClasseDialogue<TIConnexion>(), Silencieux);
        case TClasseDialogueOxaClient::LiaisonTul:
            return CreerDialogueOxaClient(ClasseDialogue<TLiaisonTul>(), Silencieux);
        case TClasseDialogueOxaClient::KWEERP:
            // Made directly, as its callers do: it needs no check of the client web-access mode.
            try {
                return std::make_unique<TKWEERP>();
            } catch (const std::exception& e) {
                KWELog::Signaler(QStringLiteral("TKWEERP : %1").arg(QString::fromUtf8(e.what())));
                return nullptr;
            }
        }
        return nullptr;
    });
}

}   // namespace oxa
