// The deposit dialogue: TCarvelOxaBase wraps the client service's deposit service (selects the
// dossier, lists types and documents, reserves, releases, deletes, fetches and transfers
// documents); TCarvelOxa connects with the run's credentials and, in client web-access mode, where
// no client-service component may be used, sends the transfer and the download to the web
// portal instead (those two are static: callers in that mode have no dialogue object).
// Differences made for safety: the portal is reached over HTTPS only (plain HTTP to the loopback
// interface excepted), the downloaded file is written as bytes under a safe base name inside the
// user's temporary folder, and a failed write raises instead of answering the path.
#pragma once
#include "clientservice/NET_KWEOxaClientCOM.h"
#include "clientservice/portail/U_DonneesCarvel.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_UtilsGestionGeneral.h"
#include "platform/rtl/DateTime.h"

#include <memory>

namespace oxa {

class TCarvelOxaBase : public ::TDialogueOxaClient {
public:
    static QString NomClasse() { return QStringLiteral("TCarvelOxa"); }
    TCarvelOxaBase();
    ~TCarvelOxaBase() override;

    QString GetMessageErreur() const override;
    QString GetMessageErreurComplet() const override;
    KWECarvel* Proxy() const { return FDepot.get(); }

    carvel::TypeCarvel CarvelFactureAchat() const { return FCarvelFactureAchat; }
    carvel::TypeCarvel CarvelFactureVente() const { return FCarvelFactureVente; }

    bool Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse, const QString& NomBase);
    bool ConnecterService(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                          const QString& NomBase);
    // SetCodeDossier when CodeDossier is given, else SetCodeDossierFromSiret.
    bool DefinirCodeDossier(const QString& CodeDossier, const QString& Siret);
    bool DeposerDocument(const QString& NomFichier, const QString& TypeDepot);
    // Any failure answers false.
    bool DeposerDocumentDecoupe(const QString& Nom, const QString& TypeDepot, const QString& Directory);
    bool SupprimerDocument(int DocID);
    carvel::TArrayOfKweTypeCarvel Types(TypeFacture TFact);
    void RenseignerType();
    int TransfertDocumentEnGed(qint64 DocID, int ArbogedID, TDateTime DateDoc, const QString& Nom,
                               const QString& CheminDocument);
    int TransfertDocumentEnGed(qint64 DocID, int ArbogedID, TDateTime DateDoc, const QString& Nom);
    QString ExtraireDocument(qint64 DocID, const QString& CheminDocument);
    QString ExtraireDocument(qint64 DocID);
    void LibererDocument(qint64 DocID);
    bool ReserverDocument(qint64 DocID);
    QString RecupererOCRDocument(qint64 DocID);
    QString RecupererOCRDocument(qint64 DocID, const QString& CheminDocument);
    // Any failure answers the default record (type -1, FacturX true).
    carvel::TypeInfoDocCarvel RecupererInfosDocument(qint64 DocID);
    void RecupererTypesDocuments(carvel::TListeTypeDocument& Liste);
    void RecupererTypesDocumentsAchat(carvel::TListeTypeDocument& Liste);
    void RecupererTypesDocumentsVente(carvel::TListeTypeDocument& Liste);
    void RecupererDocuments(int IdId, bool DocumentReserve, carvel::TListeDocument& Liste);
    void ActiverLogs(const QString& CheminFichier);
    bool IndiquerDecoupageDocument(qint64 DocID);
    bool ModifierStatutZUZO(qint64 DocID, int Statut);
    bool AjouterCodeErreurZUZO(qint64 DocID, int CodeErreur);

protected:
    explicit TCarvelOxaBase(bool AvecProxy);

private:
    bool ModifierEtSauver(qint64 DocID, const std::function<void(KWEInfoDocCarvel&)>& Modifier);
    int TransfertBase(qint64 DocID, int ArbogedID, TDateTime DateDoc, const QString& Nom, const QString* CheminDocument);

    std::unique_ptr<KWECarvel> FDepot;
    carvel::TypeCarvel FCarvelFactureAchat{0, QStringLiteral("Tous"), QString()};
    carvel::TypeCarvel FCarvelFactureVente{0, QStringLiteral("Tous"), QString()};
};

class TCarvelOxa : public TCarvelOxaBase {
public:
    // Outside client web-access mode: the proxy; in that mode none, and the types stay empty.
    TCarvelOxa();

    using TCarvelOxaBase::Connecter;
    // With the run's collaborator, service credential, server and base.
    bool Connecter();
    int TransfertDocumentEnGed(qint64 DocID, int ArbogedID, TDateTime DateDoc, const QString& Nom,
                               const QString& CheminDocument);
    // Client web-access mode: posted to the portal; otherwise the base operation (needs Depot).
    static int TransfertDocumentEnGed(qint64 DocID, int ArbogedID, TDateTime DateDoc, const QString& Nom,
                                      TCarvelOxa* Depot = nullptr);
    QString ExtraireDocument(qint64 DocID, const QString& CheminDocument);
    // Client web-access mode: downloaded from the portal into the user's temporary folder.
    static QString ExtraireDocument(qint64 DocID, TCarvelOxa* Depot = nullptr);
    // Documents not reserved of the purchase and sale invoice types of the dossier; 0 when the
    // connection or the dossier choice fails.
    int NombreDocumentDisponibleACVE(const QString& AdrCodeEnCours);
};

}   // namespace oxa
