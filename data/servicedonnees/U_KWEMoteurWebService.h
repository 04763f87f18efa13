// The engine of databases kept behind the firm's remote data service (connection paths that begin
// with "HTTP"): every statement runs on the server through TKWEClientServiceDonnees. Reads are
// exchanges whose JSON reply fills the dataset; writes are queued and sent by the client's worker
// (a new counter is waited for; a dataset can force synchronous order); inside a transaction block
// the writes go as batches of at most 300. Statements are rewritten for the server's engine: the
// full Jet-to-MySQL rewriting on a MySQL server, the Jet rules (LIKE, concatenation, NULL) on any
// other. The engine's name is "WS".
#pragma once
#include "data/noyau/U_KWEDAL.h"
#include "data/servicedonnees/U_KWEMoteurWebService_Client.h"

#include <functional>
#include <memory>

class TKWEMemTable;
struct TReponseSelect;

// The status-bar panel in which the engine marks a read in progress ("1", then ""): set by a
// program that has one, cleared at start-up. Only called on the main thread.
struct TActiviteServiceDonnees {
    static inline std::function<void(const QString& Texte)> AfficherStatut;
};

class TKWEMoteurWebService : public TKWEDAL {
public:
    TKWEMoteurWebService();
    ~TKWEMoteurWebService() override;

    // ---- Settings (see TKWEClientServiceDonnees) ----
    QString Url() const { return FClient->Url(); }
    void SetUrl(const QString& Valeur) { FClient->SetUrl(Valeur); }
    QString Service() const { return FClient->Service(); }
    void SetService(const QString& Valeur) { FClient->SetService(Valeur); }
    QString NomBaseDeDonnees() const { return FClient->NomBaseDeDonnees(); }
    void SetNomBaseDeDonnees(const QString& Valeur) { FClient->SetNomBaseDeDonnees(Valeur); }
    QString BaseDeReference() const { return FClient->BaseDeReference(); }
    void SetBaseDeReference(const QString& Valeur) { FClient->SetBaseDeReference(Valeur); }
    bool EnregistrerRequetesEnCache() const { return FClient->EnregistrerRequetesEnCache(); }
    void SetEnregistrerRequetesEnCache(bool Valeur) { FClient->SetEnregistrerRequetesEnCache(Valeur); }
    bool NomBaseRenomme() const { return FClient->NomBaseRenomme(); }
    void SetNomBaseRenomme(bool Valeur) { FClient->SetNomBaseRenomme(Valeur); }
    // The connection key, exactly 16 characters; never logged.
    void SetCleEncryptage(const QString& Cle) { FClient->SetCleEncryptage(Cle); }
    void SetFichierCA(const QString& Valeur) { FClient->SetFichierCA(Valeur); }
    bool Connecte() const { return FClient->Connecte(); }
    // "La base de données n'est pas connectée !" when not connected.
    bool BaseMySQL() const { return FClient->BaseMySQL(); }
    // Writing true drops every queued request.
    void SetTransactionsBloquees(bool Valeur) { FClient->SetTransactionsBloquees(Valeur); }
    QString ErreurAsynchrone() const { return FClient->ErreurAsynchrone(); }
    void SetErreurAsynchrone(const QString& Valeur) { FClient->SetErreurAsynchrone(Valeur); }
    TKWEClientServiceDonnees& Client() { return *FClient; }
    void Configurer(const TParametresMoteur& Parametres) override;

    // ---- The engine interface ----
    void FixerTimeOutMs(int TimeOutMs) override;
    int Executer(const QString& Requete) override;
    int Executer(const QString& Requete, TStringList& Liste) override;
    void AdapterRequeteAction(QString& Requete) override;
    void AlimenterDataSet(TDataSet& DataSet, bool CreerChampsPersistants) override;
    void AdapterRequete(QString& Requete) override;
    QString FormaterDateHeureSQL(int Annee, int Mois, int Jour, TDateTime DateHeure) override;
    void DebutBlocTransactionnel() override;
    void FinBlocTransactionnel() override;
    void AnnulerBlocTransactionnel() override;
    QString NomMoteur() const override { return QStringLiteral("WS"); }
    void Rafraichir() override {}
    void OuvrirConnexion() override;
    void FermerConnexion() override;
    void CreerTable(bool AjouterIndex, TKWEDataSet* KWEDataSetSource, TKWEDataSet* KWEDataSetDest) override;
    void DetruireTable(TKWEDataSet& KWEDataSet) override;
    void OuvrirTable(TKWEDataSet& KWEDataSet) override;
    void ViderTable(const QString& Table) override;
    void Ajouter(TKWEDataSet& KWEDataSet, Variant& ValeurChamps) override;
    void Modifier(TKWEDataSet& KWEDataSet, const QString& ChampsModifies, const TStringList& ChampsClePrimaireModifies,
                  Variant& ModifiesValeurChamps) override;
    void Supprimer(TKWEDataSet& KWEDataSet) override;
    void EnvoyerRequete(const QString& Requete) override;
    void EnvoyerRequeteParametree(TKWEQueryInfos& QueryInfos) override;
    void ExecuterSQL(TKWEDataSet& KWEDataSet, const QString& Requete, bool CreerChampsPersistants,
                     bool ForcerAdapterRequete, bool ForcerSynchrone, bool ForcerEnvoi) override;
    int ExecuterSQLInsert(TKWEDataSet& KWEDataSet, const QString& Requete, bool RenvoyerAutoInc) override;
    std::unique_ptr<TDataSet> ObtenirDataSetReference(TKWEDataSet& KWEDataSet, const QString& ChampsClePrimaire) override;
    bool BaseDeDonneesExiste(const QString& NomBase) override;
    void ObtenirListeTables(TStringList& Liste) override;
    void RenseignerTableDetail(TKWEDataSet& KWEDataSet, const QString& ChampsCle, Variant& ValeursCle) override;
    void RecupererEnregistrements(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference, const QString& ChampsClePrimaire,
                                  const TStringList& ValeurClesPrimaires) override;
    bool ChargerEnregistrement(TKWEDataSet& KWEDataSet, const QString& ChampsIndex,
                               const std::vector<Variant>& KeyValues) override;
    Variant ObtenirValeurChamp(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference, int NoKWEDataSetChamp,
                               int NoDataSetChamp) override;
    int NbEnregFindKey(TKWEDataSet& Table) override;
    // Back-quotes on a MySQL server (and before the connection says otherwise), else brackets.
    bool NomsEntreBackquotes(bool PourTable) const override;

    // ---- Own operations ----
    // As EnvoyerRequete, without the Jet rewriting: only the MySQL escaping on a MySQL server.
    void EnvoyerRequeteSansAdaptation(const QString& Requete);
    void FermerConnexionService() { FClient->FermerConnexionService(); }
    TTempsTransmission RecupererTempsTransmission(const QString& Requete);
    QString ObtenirFichiersModifies(const QString& Rep, const QStringList& SLHash, const QStringList& SLTaille,
                                    const QString& ExtensionsARecuperer, QString& FichNonTrouves);
    QString RecevoirFichier(const QString& Fichier) { return FClient->RecevoirFichier(Fichier); }
    void EnvoyerFichiers(const QString& Rep, const QString& FichiersASupprimer, const QString& NomFichier,
                         const QString& ContenuFichier)
    {
        FClient->EnvoyerFichiers(Rep, FichiersASupprimer, NomFichier, ContenuFichier);
    }
    // A dossier file as bytes: the service carries a file as text whose characters are its bytes
    // read in Windows-1252, where every byte value has a character of its own and comes back the
    // same, so any file, binary included, goes and comes back byte for byte.
    QByteArray RecevoirFichierOctets(const QString& Fichier);
    void EnvoyerFichierOctets(const QString& Rep, const QString& FichiersASupprimer, const QString& NomFichier,
                              const QByteArray& ContenuFichier);
    static QString RepertoireDossier(const QString& Rep);

    // The kind of a statement: "SELECT" (reads, SHOW included), "INSERT", "UPDATE" or "DELETE";
    // raises for structure changes and for any other statement.
    QString TypeOrdre(const QString& Requete) const;

protected:
    QString FJSON;   // reply of the last read, which AlimenterDataSet loads

private:
    // The server keeps the database on MySQL (true until the connection says otherwise).
    bool EstBaseMySQL() const;
    // Rewrites for the server unless the statement is already in its dialect; logs the change.
    QString Adapter(const QString& Operation, const QString& Requete);
    // A read; the reply is kept for AlimenterDataSet.
    void ExecuterSelect(const QString& Requete, const QString& Table, bool Ric);
    void CreerChampsReponse(TKWEDataSet& DataSet, const TReponseSelect& Reponse);
    // Appends the rows of the reply to the dataset (columns mapped to fields by name).
    void ChargerReponse(TDataSet& DataSet, const TReponseSelect& Reponse);
    void ChargerSansEvenements(TKWEDataSet& DataSet, const TReponseSelect& Reponse);
    void InsererAvecCompteur(TKWEDataSet& KWEDataSet, const QString& Requete, const QString& Table);

    std::unique_ptr<TKWEClientServiceDonnees> FClient;
};

// Registers the web-service engine's factory for its engine kind (done once at start-up).
void EnregistrerMoteurWebService();
