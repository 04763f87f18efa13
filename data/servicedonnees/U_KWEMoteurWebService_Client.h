// The client side of the remote data service, as the web-service engine uses it: its two HTTP
// clients (synchronous exchanges, queued writes), the two keys of the encrypted values, the
// one-entry Select cache, the retries with their time-out ladder and the server-error dialog, the
// worker thread that sends queued writes (a queue with a condition variable), transaction blocks
// sent as batches of at most 300, and the file synchronisation of a dossier's folder.
//
// Statements arrive already rewritten for the server. Failures raise TKWEDALException. Where
// the application would end (failed first connection, retries refused or exhausted) the process
// ends through TInterfaceServiceDonnees::TerminerProcessus, which tests replace; when that hook
// returns, the exchange raises instead.
//
// Writes are never lost silently: a queued write whose exchange fails without a refusal of the
// server (no answer, dropped reply, server error status) stays at the head of the queue, the
// queue stops and the error reaches the caller at its next exchange; the queue starts again at
// the next write or read. A write the server refused (status 400) is dropped and its error
// reported the same way. A block whose post fails without an answer keeps its requests, which
// are sent again as a block. Closing with unsent writes logs each of them.
#pragma once
#include "data/servicedonnees/U_KWEMoteurWebService_Protocole.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class TWebPostService;
class IFormErreurServeur;
class TContexteCrypto;
class TCleAES;

// What the client asks of the windows layer and of the process; registered at start-up by the
// forms library, replaced by tests. An empty hook is skipped (its text is logged).
struct TInterfaceServiceDonnees {
    // Error box, OK button.
    static inline std::function<void(const QString& Texte)> AfficherErreur;
    // Warning box, OK button.
    static inline std::function<void(const QString& Texte)> AfficherAvertissement;
    // Error box whose only button reads "Fermer l'application".
    static inline std::function<void(const QString& Texte)> AfficherErreurFermeture;
    // Runs the exchange under the waiting window "Envoi au serveur" / "Veuillez patienter...".
    static inline std::function<void(const std::function<void()>& Traitement)> ExecuterSousAttente;
    // Ends the application with the exit code; default: quit the event loop, then exit.
    static inline std::function<void(int Code)> TerminerProcessus;
};

// The time-outs of the exchanges, in milliseconds: the normal one, the opening's (and the first
// silent retry's), the third try's and the long one (Executer, unqueued statements, large
// volumes, blocks, last tries). Tests shorten them.
struct TDelaisServiceDonnees {
    int Normal = 10000;
    int Ouverture = 30000;
    int Moyen = 60000;
    int Long = 90000;
};

struct TTempsTransmission {
    int TpsClientVersServeur = 0;
    int TpsServeurVersService = 0;
};

class TKWEClientServiceDonnees {
public:
    static inline TDelaisServiceDonnees Delais;

    TKWEClientServiceDonnees();
    ~TKWEClientServiceDonnees();
    TKWEClientServiceDonnees(const TKWEClientServiceDonnees&) = delete;
    TKWEClientServiceDonnees& operator=(const TKWEClientServiceDonnees&) = delete;

    // ---- Endpoint settings ----
    QString Url() const { return FUrl; }
    void SetUrl(const QString& Valeur);
    QString ParamsUrl() const { return FParamsUrl; }
    QString Service() const { return FService; }
    void SetService(const QString& Valeur);
    QString NomBaseDeDonnees() const { return FNomBaseDeDonnees; }
    void SetNomBaseDeDonnees(const QString& Valeur) { FNomBaseDeDonnees = Valeur; }
    QString BaseDeReference() const { return FBaseDeReference; }
    void SetBaseDeReference(const QString& Valeur) { FBaseDeReference = Valeur; }
    bool EnregistrerRequetesEnCache() const { return FEnregistrerRequetesEnCache; }
    void SetEnregistrerRequetesEnCache(bool Valeur) { FEnregistrerRequetesEnCache = Valeur; }
    bool NomBaseRenomme() const { return FNomBaseRenomme; }
    void SetNomBaseRenomme(bool Valeur) { FNomBaseRenomme = Valeur; }
    // PEM file of the authorities trusted for HTTPS; empty: the system's store.
    QString FichierCA() const { return FFichierCA; }
    void SetFichierCA(const QString& Valeur) { FFichierCA = Valeur; }
    // The connection key: exactly 16 characters ("La clé de chiffrement ne correspond pas à une
    // clé de 128 bits !" otherwise). Never logged.
    void SetCleEncryptage(const QString& Cle);
    // enc(Texte): under the built-in key, then the connection key, in Base64; "" for "".
    QString Encrypter(const QString& Texte) const;

    // ---- Connection ----
    void OuvrirConnexion();
    // Stops the worker (logging the requests left in the queue) and forgets the connection.
    void FermerConnexion();
    // Ends the connection on the service's side ("FermerConnexion").
    void FermerConnexionService();
    bool Connecte() const;
    // "La base de données n'est pas connectée !" when not connected.
    bool BaseMySQL() const;
    QString NomBaseDeDonneesEncrypte() const { return FNomBaseDeDonneesEncrypte; }
    void FixerTimeOutMs(int Ms);
    int TempsTimeOut() const { return FTempsTimeOut; }
    // Raises the time-out of the exchanges to the long one while set.
    void SetVolumeImportantActif(bool Valeur) { FVolumeImportantActif = Valeur; }
    // The next Select is sent even when it repeats the previous exchange.
    void ViderCache();

    // ---- Exchanges ----
    // One exchange with retries and cache; the reply.
    QString Poster(const QString& Action, bool Synchrone, const QString& Corps);
    // Status of the last attempt of the last exchange ("" when no answer came).
    QString DernierStatut() const { return FDernierStatut; }
    // A read: waits for the queued writes, then "Select". Tb empty when the table holds ",".
    QString ExecuterSelect(const QString& Requete, const QString& Table, bool Ric);
    TReponseSelect Select(const QString& Requete, const QString& Table, bool Ric);
    int Executer(const QString& Requete);
    // Then the rows of the statement, each as its values joined by "£¤".
    int Executer(const QString& Requete, QStringList& Liste);
    // An action statement without dataset: queued inside a block, else posted at once.
    void EnvoyerRequete(const QString& Requete);
    // Insert, Update or Delete of a dataset: queued (or sent at once when forced synchronous).
    void Ecrire(const QString& Ordre, const QString& Requete, const QString& Table, bool ForcerSynchrone);
    // A queued insertion that returns its counter (Cai = the counter column); waits for it.
    // Inside a block: "Impossible d'obtenir un champ auto-incrémenté quand le bloc transactionnel
    // est actif !".
    int InsererAvecCompteur(const QString& Requete, const QString& Table, const QString& Cai);
    // The same, posted at once without the queue, after the queued writes.
    int InsererAvecCompteurDirect(const QString& Requete, const QString& Table, const QString& Cai);
    bool BaseDeDonneesExiste(const QString& NomBase);
    TTempsTransmission RecupererTempsTransmission(const QString& Requete);

    // ---- Transaction blocks ----
    void DebutBlocTransactionnel();
    void FinBlocTransactionnel();
    bool BlocTransactionnelActif() const;
    // Ends a block whose work failed: the requests it collected and not yet sent are dropped
    // (each one logged).
    void AnnulerBlocTransactionnel();

    // ---- Queue ----
    // Writing true drops every waiting request.
    void SetTransactionsBloquees(bool Valeur);
    QString ErreurAsynchrone() const;
    void SetErreurAsynchrone(const QString& Valeur);
    int NbRequetesEnAttente() const;
    // Waits until the worker is idle (restarting a queue stopped on an error already reported).
    void AttendreFileTraitee();

    // ---- File synchronisation of a dossier's folder ----
    // SLHash: "path=hash" lines; SLTaille: "path=size" lines. The files to fetch, each followed
    // by ";"; FichNonTrouves: those the server does not have.
    QString ObtenirFichiersModifies(const QString& Rep, const QStringList& SLHash, const QStringList& SLTaille,
                                    const QString& ExtensionsARecuperer, QString& FichNonTrouves);
    // The content, or "" after the warning "Fichier \"%s\" n'a pas pu être synchronisé !".
    QString RecevoirFichier(const QString& Fichier);
    void EnvoyerFichiers(const QString& Rep, const QString& FichiersASupprimer, const QString& NomFichier,
                         const QString& ContenuFichier);

private:
    struct TRequeteFile {
        int Code = 0;
        QString Ordre;
        QString Requete;
        bool AutoInc = false;
        bool Bloc = false;   // kept from a block whose post failed: sent again as a block
    };
    struct TResultat {
        int Resultat = 0;
        QString Message;
    };

    // FileAttente: a queued write sent by the worker, which neither reports the pending error
    // nor may end without an answer as if it had succeeded.
    QString Poster(const QString& Action, bool Synchrone, const QString& Corps, bool FileAttente);
    void DefinirCleCryptage(const QString& Cle, bool Seconde);
    void VerifierCles() const;
    TWebPostService& Client(bool Synchrone) const;
    // The first connection's failure: the error box, then the end of the process.
    [[noreturn]] void EchecPremiereConnexion(const QString& Texte);
    void TraiterErreurServeur(TWebPostService& WebPost, const QString& Statut, const QString& Message);
    void FermerApplicationSurErreur(const QString& Message);
    [[noreturn]] void TerminerApplication();
    void ReinitialiserConnexion(TWebPostService& WebPost);
    void ArreterFil();

    int AjouterTransaction(const QString& Ordre, const QString& Corps, bool ForcerSynchrone, bool AutoInc);
    // Sends one request; false and the error text in Corps when it failed. Refus: the server
    // answered 400.
    bool ExecuterTransaction(const QString& Ordre, QString& Corps, bool Synchrone, int Code, bool* Refus = nullptr);
    // Under FVerrouFile (passed in): sends the first block of rows.
    // SeulementConserves: only the rows kept from a block whose post failed.
    void EnvoyerBloc(std::unique_lock<std::mutex>& Verrou, bool SeulementConserves = false);
    int LireResultat(int Code, QString& Message);
    void EcrireResultat(int Code, int Resultat, const QString& Message);
    void BoucleFil();
    bool FilPeutTravailler() const;
    void ReveillerFil();

    // Settings.
    QString FUrl, FParamsUrl, FService = QStringLiteral("ServiceKweProd.svc/"), FNomBaseDeDonnees;
    QString FBaseDeReference, FFichierCA;
    bool FEnregistrerRequetesEnCache = false;
    bool FNomBaseRenomme = false;
    std::unique_ptr<TContexteCrypto> FContexte;
    std::unique_ptr<TCleAES> FCleFixe, FCleConnexion;

    // Connection.
    std::unique_ptr<TWebPostService> FWebPostSynchrone, FWebPostAsynchrone;
    std::unique_ptr<IFormErreurServeur> FFormErreurServeur;
    QString FActionWebPost;
    QString FNomBaseDeDonneesEncrypte;
    mutable std::mutex FSCConnecte;
    bool FConnecte = false;
    bool FBaseMySQL = true;
    bool FPremiereConnexion = false;
    bool FReinitialisation = false;
    // Set by the caller's thread, read by the queue's thread.
    std::atomic<bool> FVolumeImportantActif{false};
    bool FFermerAppli = false;
    int FReponseDlg = 7;
    int FTempsTimeOut;

    // Exchanges.
    std::recursive_mutex FSCPoster;
    QString FDernierMessage, FDernierResultat, FDernierStatut;
    mutable std::mutex FSCErreurAsynchrone;
    QString FErreurAsynchrone;

    // Queue, results and worker.
    mutable std::mutex FVerrouFile;
    std::condition_variable FReveil;     // the worker has work or must stop
    std::condition_variable FInactif;    // the worker went idle
    std::deque<TRequeteFile> FFile;
    int FProchainCode = 1;
    std::atomic<bool> FBlocActif{false};   // read inside exchanges without the queue lock
    bool FFileArretee = false;   // stopped on a kept failure
    bool FFilSuspendu = true;
    bool FArreterFil = false;
    std::thread FFil;
    mutable std::mutex FSCResultat;
    std::map<int, TResultat> FResultats;
};
