// The maker the management layer creates its dialogue objects through.
#include "clientservice/U_DialogueOxaClientCrossTalk.h"

namespace oxa {

void InitialiserDialoguesOxaClient()
{
    DefinirFabriqueDialogueOxaClient([](TClasseDialogueOxaClient Classe, bool Silencieux) -> std::unique_ptr<::TDialogueOxaClient> {
        switch (Classe) {
        case TClasseDialogueOxaClient::IConnexion:
            return CreerDialogueOxaClient(ClasseDialogue<TIConnexion>(), Silencieux);
        default:
            return nullptr;
        }
    });
}

}   // namespace oxa
