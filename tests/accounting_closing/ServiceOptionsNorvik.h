// The firm's client service for a bench whose dossier is bound by hand: the stand-in service, in the
// test's process, knows the open dossier (its address code) with the given portal options, and
// the accounting data module reads them from it as a dossier's opening does. Everything it set up
// (the bridge, the dialogue makers, the run's credentials, the service's server setting) is given
// back by the destructor.
#pragma once
#include "accounting/donnees/D_BDDCompta.h"
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/D_BDDCommun.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_Cryptage.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "platform/pont/PontNET.h"
#include "tests/fixtures/SuppleantOxaClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace kwecompta {

class TServiceOptionsNorvik {
public:
    explicit TServiceOptionsNorvik(const QStringList& Options)
        : FService(kwetest::TTransportOxaClient::EnProcessus), FServeur(ParametrageCommun().OxaClientSQLServeur),
          FCollaborateur(DataModuleBDDCommun()->Collaborateur), FOxaClient(DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT)
    {
        const QString motDePasse = QStringLiteral("Clair-Options-4417");
        if (DataModuleBDDCommun()->Collaborateur.isEmpty())
            DataModuleBDDCommun()->Collaborateur = QStringLiteral("JDUPONT");
        FService.Controle().Semer(QJsonObject{
            {QStringLiteral("societes"), QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("CAB1")}}}},
            {QStringLiteral("collaborateurs"),
             QJsonArray{QJsonObject{{QStringLiteral("code"), DataModuleBDDCommun()->Collaborateur},
                                    {QStringLiteral("motDePasse"), motDePasse},
                                    {QStringLiteral("societe"), QStringLiteral("CAB1")}}}},
            {QStringLiteral("dossiers"),
             QJsonArray{QJsonObject{{QStringLiteral("code"), AdrCodeEnCours()},
                                    {QStringLiteral("adrid"), 1},
                                    {QStringLiteral("societe"), QStringLiteral("CAB1")},
                                    {QStringLiteral("valeurs"),
                                     QJsonObject{{QStringLiteral("optionNorvik"), Options.join(QLatin1Char(';'))}}}}}}});
        DefinirPontNET(FService.Pont());
        oxa::InitialiserDialoguesOxaClient();
        oxa::DefinirIdentifiantsOxaClient({CrypterMotDePasse(motDePasse, 0xA7, false), QStringLiteral("srv"), QStringLiteral("OXA")});
        // The open firm works with the client service, through this server.
        DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = QLatin1Char('O');
        ParametrageCommun().OxaClientSQLServeur = QStringLiteral("srv-oxa");
        DataModuleBDDCompta()->ChargerOptionsNorvik();
    }
    ~TServiceOptionsNorvik()
    {
        ParametrageCommun().OxaClientSQLServeur = FServeur;
        DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT = FOxaClient;
        DataModuleBDDCommun()->Collaborateur = FCollaborateur;
        oxa::DefinirIdentifiantsOxaClient({});
        DefinirFabriqueDialogueOxaClient(nullptr);
        DefinirFabriqueConnexionMaintenance(nullptr);
        DefinirPontNET(nullptr);
    }
    TServiceOptionsNorvik(const TServiceOptionsNorvik&) = delete;
    TServiceOptionsNorvik& operator=(const TServiceOptionsNorvik&) = delete;

private:
    kwetest::BancOxaClient FService;
    QString FServeur, FCollaborateur;
    QChar FOxaClient;
};

}   // namespace kwecompta
