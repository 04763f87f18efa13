// The maker the management layer creates its dialogue objects through.
#include "clientservice/U_DialogueOxaClientCrossTalk.h"

#include "core/U_KWELog.h"
#include "data/noyau/U_KWEGestionBdd.h"

namespace oxa {

// The data layer's maintenance connection (its MariaDB check) over a connection dialogue.
class TConnexionMaintenanceDialogueOxa : public IConnexionMaintenance {
public:
    explicit TConnexionMaintenanceDialogueOxa(std::unique_ptr<TIConnexion> Dialogue) : FDialogue(std::move(Dialogue)) {}
    bool ConnectMaintenance(const QString& Login, const QString& Mdp, const QString& Serveur) override
    {
        return FDialogue->ConnectMaintenance(Login, Mdp, Serveur);
    }
    bool IsMariaDb() override { return FDialogue->IsMariaDb(); }
    QString GetMessageErreurComplet() override { return FDialogue->GetMessageErreurComplet(); }

private:
    std::unique_ptr<TIConnexion> FDialogue;
};

void InitialiserDialoguesOxaClient()
{
    // Failures of the creation are shown, not only logged.
    DefinirFabriqueConnexionMaintenance([]() -> std::unique_ptr<IConnexionMaintenance> {
        auto dialogue = CreerDialogue<TIConnexion>(false);
        if (!dialogue)
            return nullptr;
        return std::make_unique<TConnexionMaintenanceDialogueOxa>(std::move(dialogue));
    });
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
