// EDI filing through the client service's filing portal. TKWEWSTelvixBase / TKWEWSTelvix wrap the
// KWEWSTelvix proxy (credentials, reception folder, deposit, acknowledgement reports, declaration
// identifiers); TKWEWSTelvix is a process-wide instance. TWSTelvix is the filing service a filing
// program calls: credentials from the dossier or the firm, deposits whose identifiers and
// declarations are kept and written into GEN_EDI_TDFC, archiving of the filed file, and the
// reports of a period.
#pragma once
#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "platform/rtl/DateTime.h"

#include <map>
#include <optional>

// The generation kinds of EDI files of the filing programs.
enum class TTypeGenerationEDI {
    tgeEDITDFC, tgeEDITVA, tgeDUCS, tgeDADSU, tgeDUE, tgeDEB, tgeDRP, tgeReleveBanque, tgeFactures, tgeCompteCampagne,
    tgeArchive, tgeDNA, tgeEDIPAYE, tgeMUTUELLE, tgeCommandeArchive, tgeEDIREQUETE, tgeEDIDSI, tgeFluxDep, tgeFluxBis,
    tgeFactureVente, tgeFactureAchat, tgeDN_AC_AE, tgeDSN, tgeEDIPART
};

namespace oxa {

class TKWEWSTelvixBase : public TDialogueService<::TDialogueOxaClient, KWEWSTelvix> {
public:
    static QString NomClasse() { return QStringLiteral("TKWEWSTelvix"); }
    TKWEWSTelvixBase();

    void ParametrerIdentifiants(const QString& UtilisateurMarqueBlanche, const QString& MotDePasseMarqueBlanche,
                                const QString& UtilisateurCabinet, const QString& MotDePasseCabinet);
    void ParametrerIdentifiants(const QString& aUtilisateurCabinet, const QString& aMotDePasseCabinet);
    bool ParametrerCheminReception(const QString& CheminReception);
    QString DeposerDocument(const QString& NomEnvoi, int TeleProcedure, const QString& CheminFichier, bool EnvoiReel);
    // The acknowledgement files' names (without folder).
    QStringList RecupererCR(const QString& DeclarationID, bool RecupACS, bool EnvoiReel);
    QStringList RecupererDeclarationsID(const QString& DepotId, bool EnvoiReel);
    TWSTelvixIdentDest RecupererIdentifiantDestinataire(const QString& DeclarationId);
};

class TKWEWSTelvix : public TKWEWSTelvixBase {
public:
    using TKWEWSTelvixBase::DeposerDocument;
    static TKWEWSTelvix* GetInstance();
    static void LiberationInstance();
    QString DeposerDocument(const QString& NomEnvoi, TTeleProcedureWSTelvix TeleProcedure, const QString& CheminFichier,
                            bool EnvoiReel)
    {
        return TKWEWSTelvixBase::DeposerDocument(NomEnvoi, static_cast<int>(TeleProcedure), CheminFichier, EnvoiReel);
    }
    QStringList RecupererDeclarationsId(const QString& DepotId, bool EnvoiReel) { return RecupererDeclarationsID(DepotId, EnvoiReel); }
    QString RecupererMessageErreur() const { return GetMessageErreur(); }
    QString RecupererMessageErreurComplet() const { return GetMessageErreurComplet(); }
};

}   // namespace oxa

class TWSTelvix {
public:
    TWSTelvix() = delete;

    // Credentials and reception folder; true when the folder is accepted (deposits may follow).
    static bool Initialisation();
    // Deposits the file; on success archives it (CheminFichier becomes the archived path) and keeps
    // its declarations under the deposit identifier. Never raises: failures are logged.
    static bool DeposerDocument(const QString& NomEnvoi, TTeleProcedureWSTelvix TeleProcedure, QString& CheminFichier,
                                bool EnvoiReel, bool VoirConfirmation, bool AfficherMessage);
    // Writes the kept deposit identifiers into GEN_EDI_TDFC, then forgets them (also on failure).
    static void RenseignerGUIDDepot();
    // Fetches the reports of the declarations of the period still without rejection report.
    static void RecupererReponse(TDateTime DateDebut, TDateTime DateFin);
    static QStringList RecupererCR(const QString& DeclarationId, bool RecupACS, bool EnvoiReel);
    static QStringList RecupererDeclarationsId(const QString& DepositId, bool EnvoiReel);
    static TWSTelvixIdentDest RecupererIdentifiantDestinataire(const QString& DeclarationId);
    static TTeleProcedureWSTelvix WSJDCTypeToTelvixType(TTypeGenerationEDI TypeEDI);
    static void LancerException(const std::exception& E);
    static void Liberation();

    // The last message of a deposit meant for the user.
    static QString MessageDepot();
    // The deposits kept since Initialisation (none before it and after RenseignerGUIDDepot).
    static const std::optional<std::map<QString, QStringList>>& DepotsEnCours();
    // Process-wide state back to its start (the tests' restorer).
    static void Reinitialiser();

    // The deposit identifier of a portal answer: the first match of eight, four, four, four and
    // twelve upper-case letters or digits joined by hyphens; "" when none.
    static QString IdentifiantDepot(const QString& Reponse);
    // The declaration identifiers of a declaration file's first line: the words starting with
    // INFENT, then those starting with BALANC, sorted, without duplicates.
    static QStringList IdentifiantsDeclaration(const QString& PremiereLigne);
    // The history folder of a kind under the file's folder ("" when the kind has none).
    static QString DossierHistorique(TTeleProcedureWSTelvix TeleProcedure);
    // Moves the file into its history folder under "#yyyymmddhhnn-<name>"; false (file left in
    // place) when the copy fails or the name would leave the folder.
    static bool ArchiverFichier(QString& CheminFichier, TTeleProcedureWSTelvix TeleProcedure, const QDateTime& Maintenant);
};
