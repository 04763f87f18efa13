// The dialogue objects of the client service: one class per service, each owning the proxy of
// that service, turning its answers into the plain records of U_DialogueOxaClientType.h and
// keeping its last error texts at hand. The rest of the system never holds a proxy: it asks the
// management layer's maker (CreerDialogueOxaClient of U_DialogueOxaClientContrat.h), which this
// library registers at start-up (InitialiserDialoguesOxaClient).
//
// The classes live in namespace oxa; each implements the contract class of the same name when
// the management layer has one.
#pragma once
#include "clientservice/NET_KWEOxaClientCOM.h"
#include "common/U_DialogueOxaClientContrat.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace oxa {

// ---- process-wide state

// True once a dialogue object handed its trace file to the component (false at start).
bool FichierTracesAffecte();
// True once the link error of CreerDialogueOxaClient was raised in this run.
bool ErreurLiaisonSignalee();
// Both back to false (the tests' state restorer).
void ReinitialiserEtatDialogues();
// The trace file handed to the component: the user's temporary folder + "KWEOxaClientCOM.rpt".
QString CheminFichierTraces();

// ---- a dialogue class as a value (the class factory's key)

struct TClasseDialogue {
    QString Nom;
    std::function<std::unique_ptr<::TDialogueOxaClient>()> Creer;
};
template <class T>
TClasseDialogue ClasseDialogue()
{
    return {T::NomClasse(), [] { return std::unique_ptr<::TDialogueOxaClient>(new T()); }};
}

// The class factory: writes "Dialogue avec OxaClient "<class>"", makes the object; a failure
// carrying "(sandbox)" reaches the caller, any other gives none, logged (Silencieux) or shown.
std::unique_ptr<::TDialogueOxaClient> CreerInstanceDialogue(const TClasseDialogue& Classe, bool MessageOxaClient,
                                                            bool Silencieux);
// Refuses in client web-access mode, then the factory; a "(sandbox)" failure gives none, or the
// link error once per run when the client service is configured, or the registry error when the
// environment section is missing.
std::unique_ptr<::TDialogueOxaClient> CreerDialogueOxaClient(const TClasseDialogue& Classe, bool Silencieux = false);
template <class T>
std::unique_ptr<T> CreerDialogue(bool Silencieux = false)
{
    auto d = CreerDialogueOxaClient(ClasseDialogue<T>(), Silencieux);
    return std::unique_ptr<T>(static_cast<T*>(d.release()));
}

// The error window with the caller's text and the object's two error texts (nothing during
// macro playback).
void AfficherErreurAvance(const ::TDialogueOxaClient& Dialogue, const QString& LibErreurBase);

// Registers the maker of the management layer's dialogue classes.
void InitialiserDialoguesOxaClient();

// ---- base of every service class: its proxy, its error texts and its trace file

template <class TContrat, class TProxy>
class TDialogueService : public TContrat {
public:
    QString GetMessageErreur() const override { return FProxy ? FProxy->errmsg() : QString(); }
    QString GetMessageErreurComplet() const override { return FProxy ? FProxy->errmsgcomplet() : QString(); }
    // Hands the component its trace file.
    virtual bool AffecterFichierTraces(const QString& aFile, bool aReinitLog) { return FProxy->setLog(aFile, aReinitLog); }
    void AfficherErreurAvance(const QString& LibErreurBase) const { oxa::AfficherErreurAvance(*this, LibErreurBase); }
    TProxy* Proxy() const { return FProxy.get(); }

protected:
    TDialogueService() : FProxy(TProxy::Create()) {}
    // With tracing on: the trace file, afresh for the first object of the process; a refusal
    // raises EKWEException "<class>.Create()".
    void AffecterTraces(const QString& NomClasse);
    // Calls the closing operations in order, logging (never raising) a failure.
    void Fermer(std::initializer_list<void (TProxy::*)()> Operations) noexcept;

    std::unique_ptr<TProxy> FProxy;
};

void AffecterTracesDialogue(const QString& NomClasse, const std::function<bool(const QString&, bool)>& Affecter);
void SignalerEchecFermeture(const QString& NomClasse, const std::exception& e) noexcept;

template <class TContrat, class TProxy>
void TDialogueService<TContrat, TProxy>::AffecterTraces(const QString& NomClasse)
{
    AffecterTracesDialogue(NomClasse, [this](const QString& f, bool r) { return AffecterFichierTraces(f, r); });
}

template <class TContrat, class TProxy>
void TDialogueService<TContrat, TProxy>::Fermer(std::initializer_list<void (TProxy::*)()> Operations) noexcept
{
    if (!FProxy)
        return;
    for (auto op : Operations) {
        try {
            (FProxy.get()->*op)();
        } catch (const std::exception& e) {
            SignalerEchecFermeture(TProxy::NomTypeNETClasse(), e);
        }
    }
}

// ---- connection dialogue

class TIConnexionBase : public TDialogueService<::TIConnexion, KWEConnexion> {
public:
    static QString NomClasse() { return QStringLiteral("TIConnexion"); }
    TIConnexionBase();
    ~TIConnexionBase() override;

    bool BaseOxaClientNomade() override { return FBaseOxaClientNomade; }
    void DefinirBaseOxaClientNomade(bool Valeur) { FBaseOxaClientNomade = Valeur; }

    // Connection.
    using ::TIConnexion::Connecter;
    using ::TIConnexion::MySqlAccessible;
    bool Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                   const QString& NomBase) override;
    bool ConnecterService(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                          const QString& NomBase);
    bool ConnectMaintenance(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse) override;
    bool ConnectMaintenanceAvecIHM(const QString& Serveur, const QString& TitreFenetre);
    bool ConnectAvecIHM(const QString& Utilisateur, const QString& Serveur, const QString& Base,
                        const QString& TitreFenetre) override;
    bool CreerUtilisateur(const QString& Utilisateur, const QString& MotDePasse);
    QString GetServeur() const override;
    QString GetDatabase() const override;
    bool MySqlAccessible(const QString& AdresseServeurOxa);
    bool IsMariaDb();
    void ActiverLog(const QString& CheminFichier);

    // Collaborators and system account.
    std::unique_ptr<Collaborateur> GetCollab();
    bool GetCollab(QString& Code, QString& MotpasseCrypte) override;
    bool GetCollaborateur(TKWECollaborateurOxa& Collaborateur) override;
    QString RecupererPhotoCollaborateur() override;
    TKWEConnexionSysteme GetCompteKWESys(const QString& CleAuthentification) override;
    void RecupererTerminologieCollaborateur(QStringList& ListeARemplir);
    void RecupererCollaborateursParSocGIEtNiveau(int NiveauCollab, const QString& SocieteGI, QStringList& ListeARemplir);

    // Dossiers.
    TArrayOfIDossier CodesDossiersAutorises();
    TArrayOfIDossier DossiersAutorises();
    TArrayOfIDossier CodesDossierAutorisesProduction(int CodeProduit, const QString& CodeSociete);
    TArrayOfIDossier DossiersAutorisesProduction(int CodeProduit, const QString& CodeSociete);
    TArrayOfIDossier PortefeuilleProduction(int CodeProduit, const QString& CodeSociete);
    TArrayOfIDossier PortefeuilleProductionCollaborateur(const QString& CodeSocieteGI, const QString& CodeCollab,
                                                         int NiveauCollab);
    TArrayOfIDossier ListeDossiersJFE();
    bool CodeDossierAutorise(const QString& IAdrId);
    bool DossierExiste(const QString& AdrCode);
    TypeIDossier GetDossier(const QString& AdrCode) override;
    TypeIDossier RecupererDossierParSIRET(const QString& CodeSiret);
    std::unique_ptr<Dossier> RecupererDossierComplet(const QString& AdrCode);
    std::unique_ptr<Dossier> RecupererDossierProduction(const QString& CodeDossierProd, int CodeProduit);
    std::unique_ptr<Dossier> RecupererDossierCabinet(const QString& CodeSociete);
    // Drops the objects the record holds (the other copies must then be discarded).
    static void LibererTypeIDossier(TypeIDossier& RecordDossier);
    bool ZuzoActif(const QString& AdrCode);
    int NbDossiersZUZO();
    std::unique_ptr<StringArray> DossiersZUZO();
    void SupprimerAncienParamKWEAVAC();
    QString RecupererURLNorvik(const QString& Adrcode);
    void RecupererListeDossierCollaborateurOxaClientSQL(int TypeCollaborateur, const QString& CodeCollaborateur,
                                                        const QString& Cabinet, QStringList& ListeDossier,
                                                        bool CompteComptable, const QString& CabinetRatt,
                                                        QStringList* ListeCptCab);

    // Firms.
    TArrayOfKWESociete ListeCabinetsAutorises() override;
    std::unique_ptr<Societe> GetCabinetParCodeDossier(const QString& codeDossier);
    int RecupererListeSocietesProduction(int CodeProduit);
    TKWESociete RecupererSocieteProduction(int Position);
    void RecupererListeSocieteAutorisesCollab(const QString& CodeCollab, QStringList& ListeCodeEtNomARemplir,
                                              QStringList& ListeCodeARemplir);
    void RecupererCabinetsRattacherCollaborateur(const QString& CodeCollab, QStringList& ListeARemplir);
    bool VerifierPresenceCabinet(const QString& CodeSociete);

    // Environments, versions, parameters, SQL bases.
    TKWEEnvironnement RecupererEnvironnementParSociete(const QString& CodeSocieteOxa);
    TKWEEnvironnement RecupererEnvironnementParDossier(const QString& CodeDossierProd) override;
    QString RecupererVersionProduit(int CodeProduit);
    void AjouterVersionProduit(int CodeProduit, const QString& Version) override;
    QString RecupererParmetres(int CodeProduit, const QString& Entree);
    void ModifierParametres(int CodeProduit, const QString& Entree, const QString& Valeur);
    QString RecupererParamMemo(const QString& SectionParam, const QString& CleParam);
    void ModifierParamMemo(const QString& SectionParam, const QString& CleParam, const QString& MemoParam);
    bool MajNecessaire(const QString& NomBaseDeDonnees, const QString& FichierDescription) override;
    bool MettreAJourBaseSQL(const QString& NomBaseDeDonnees, const QString& FichierDescription,
                            const QString& FichierDumpSQL) override;
    bool CreerBaseDeDonneesSQL(const QString& NomBaseDeDonnees, const QString& FichierDescription,
                               const QString& FichierDumpSQL) override;

private:
    bool FBaseOxaClientNomade = false;
};

// Adds the connection with the credentials of the current run.
class TIConnexion : public TIConnexionBase {
public:
    using TIConnexionBase::Connecter;
    using TIConnexionBase::MySqlAccessible;
    bool Connecter() override;
    bool MySqlAccessible() override;
};

// ---- environments dialogue

class TKWEProductionBase : public TDialogueService<::TDialogueOxaClient, KWEProduction> {
public:
    static QString NomClasse() { return QStringLiteral("TKWEProduction"); }
    TKWEProductionBase();
    ~TKWEProductionBase() override;
    bool BaseOxaClientNomade() const { return FBaseOxaClientNomade; }
    void DefinirBaseOxaClientNomade(bool Valeur) { FBaseOxaClientNomade = Valeur; }

    bool Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse, const QString& NomBase);
    bool ConnecterService(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse,
                          const QString& NomBase);
    // The service's environment (its settings text not decoded); empty when the service has none.
    TKWEEnvironnement getEnvironnement(const QString& Numero);
    // Writes the environment, creating it when the service does not have that number.
    bool setEnvironnement(const QString& Numero, const QString& Lib, const QString& SrvSQLCommuns,
                          const QString& SrvSQLDossiers, const QString& SrvSQLCommunsPaie,
                          const QString& SrvSQLDossiersPaie, const QString& JSonConfig);
    bool SupprimerEnvironnement(const QString& Numero);
    TArrayOfKWEEnvironnement RecupererEnvironnements();

private:
    bool FBaseOxaClientNomade = false;
};

// Adds the run's credentials and the settings JSON.
class TKWEProduction : public TKWEProductionBase {
public:
    bool EstConnecte() const { return FEstConnecte; }
    bool Connecter();
    bool Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse, const QString& NomBase);
    // "-1": an empty record without calling the service; otherwise decoded.
    TKWEEnvironnement getEnvironnement(const QString& Numero);
    TArrayOfKWEEnvironnement RecupererEnvironnements();
    // With EnvADeployer the record's settings are written as its JSON text; without, the text is
    // empty (the environment is withdrawn but kept).
    bool setEnvironnement(const TKWEEnvironnement& Environnement, bool EnvADeployer);
    bool DesactiverDeploiementEnvironnement(const TKWEEnvironnement& Environnement);
    // Decodes the record's settings text; a text that does not decode is logged with the number
    // and empties the record.
    static void DecoderConfig(TKWEEnvironnement& Environnement);

private:
    bool FEstConnecte = false;
};

// ---- bookkeeping link

class TLiaisonTulBase : public TDialogueService<::TLiaisonTul, KWETul> {
public:
    static QString NomClasse() { return QStringLiteral("TLiaisonTul"); }
    TLiaisonTulBase() = default;
    ~TLiaisonTulBase() override;

    using ::TLiaisonTul::Connecter;
    bool Connecter(const QString& Utilisateur, const QString& MotDePasse, const QString& Adresse, const QString& NomBase);
    bool DefinirCodeDossier(const QString& CodeDossier);
    bool VerifierTulActif() override;
    bool VerifierDossierDansTul();
    int AjouterCompteTul(const QString& Code, const QString& Libelle);
    bool Appliquer();
    int CreerFichierJSON(const QString& Repertoire, const QString& DateDeb, const QString& DateFin, bool AvecPieceJointe);
    QString RecupererExportDate();
    int EnvoyerExportDate(const QString& DateExport);
    QString RecupererDateDernierExport();
};

class TLiaisonTul : public TLiaisonTulBase {
public:
    using TLiaisonTulBase::Connecter;
    bool Connecter() override;
};

// ---- connection strings (enciphered and deciphered by the client service only)

class TKWEERPBase : public TDialogueService<::TKWEERP, KWEERP> {
public:
    static QString NomClasse() { return QStringLiteral("TKWEERP"); }
    TKWEERPBase();
    TKWEChaineCnxAES128 DecrypterChaineConnexion(const QString& ChaineCryptee, const QString& CleCryptage) override;
    TKWEChaineCnxAES128 DecrypterChaineConnexionSansCle(const QString& ChaineCryptee) override;
    // MotDePasse in the program's stored scrambled form.
    QString CrypterChaineConnexion(const QString& Login, const QString& MotDePasse, const QString& Serveur,
                                   const QString& BDD, const QString& CodeDossier);
};

class TKWEERP : public TKWEERPBase {};

// The enciphered connection string of those five values (MotDePasse in its stored scrambled form),
// through a TKWEERP made for the call.
QString ChaineConnexionCryptee(const QString& Login, const QString& MotDePasse, const QString& Serveur,
                               const QString& BDD, const QString& CodeDossier);

// The product-code guard: 1 to 12 pass; anything else raises ERangeError "Code produit incorrect !".
TCodeProduitNET CodeProduitVerifie(int CodeProduit);

}   // namespace oxa

namespace oxa {
// The run values the parameterless connections use besides the collaborator's code: the service
// credential in its stored scrambled form, the client-service server and its base. The management
// layer sets them when the run's collaborator is known.
struct TIdentifiantsOxaClient {
    QString MotDePasseConnexionService;
    QString ServeurOxaClient;
    QString BaseOxaClient;
};
void DefinirIdentifiantsOxaClient(const TIdentifiantsOxaClient& Identifiants);
const TIdentifiantsOxaClient& IdentifiantsOxaClient();
// The service credential read back from its stored form.
QString MotDePasseServiceEnClair();
}   // namespace oxa
