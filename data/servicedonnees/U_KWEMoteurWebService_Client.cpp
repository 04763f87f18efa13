/*
 * Holds the conversation with the remote data service: it opens the connection, encrypts what it
 * sends and posts requests through two HTTP clients, one that waits for replies and one that does
 * not. OuvrirConnexion must come first, because it creates both clients and starts the thread that
 * sends queued writes. Ordinary writes join the queue, while reads and direct statements wait for
 * it to empty and then go through Poster, which holds the retry rules and the one-reply cache.
 * File transfers and the timing call use the waiting client directly, under the same lock
 * FSCPoster. A failed queued write leaves an error text that the next ordinary Poster call raises.
 */
#include "data/servicedonnees/U_KWEMoteurWebService_Client.h"

#include "core/U_Cryptage.h"
#include "core/U_KWELog.h"
#include "core/U_WebPostService.h"
#include "core/U_WebPostService_ErreurServeur.h"
#include "platform/rtl/SysUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdlib>

namespace {

using P = KWEProtocoleWebService;

const QString KErreurServeur = QStringLiteral("Le serveur à renvoyé une erreur: \r\n\"%1\"");
const QString KConnexionImpossible = QStringLiteral("Impossible d'effectuer la connexion au serveur !");

// Without a QCoreApplication the answer is false on every thread, so such a program gets
// exceptions where the main thread would get boxes.
bool EstFilPrincipalMoteurWebServiceClient()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// A transfer that ended on its time-out (curl's texts for it).
bool EstDelaiDepasse(const QString& message)
{
    return message.contains(QLatin1String("timed out"), Qt::CaseInsensitive) ||
           message.contains(QLatin1String("too slow"), Qt::CaseInsensitive);
}

// A program that has set no hook gets the text in the log, so nothing waits for a user who is not
// there.
void Afficher(const std::function<void(const QString&)>& crochet, const QString& texte)
{
    if (crochet)
        crochet(texte);
    else
        KWELog::Signaler(texte);
}

}   // namespace

TKWEClientServiceDonnees::TKWEClientServiceDonnees() : FTempsTimeOut(Delais.Normal)
{
    // Only the fixed key exists from here on. The connection key stays null until
    // SetCleEncryptage, and VerifierCles refuses to encrypt before then.
    DefinirCleCryptage(P::CleIntegree(), false);
    // The retry dialog exists only for a client made on the main thread.
    FFormErreurServeur = CreerFormErreurServeur();
}

TKWEClientServiceDonnees::~TKWEClientServiceDonnees()
{
    // An exception leaving a destructor would end the program, so a failed closing is only logged.
    try {
        FermerConnexion();
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TKWEClientServiceDonnees : ") + QString::fromUtf8(e.what()));
    }
}

// ---- Settings and keys ----

void TKWEClientServiceDonnees::SetUrl(const QString& Valeur)
{
    // A new address takes effect at the next full opening, where the access point is computed from
    // these two parts.
    P::DecouperUrl(Valeur, FUrl, FParamsUrl);
}

void TKWEClientServiceDonnees::SetService(const QString& Valeur)
{
    FService = P::NormaliserService(Valeur);
}

void TKWEClientServiceDonnees::SetCleEncryptage(const QString& Cle)
{
    if (Cle.size() != 16)
        throw TKWEDALException(QStringLiteral("La clé de chiffrement ne correspond pas à une clé de 128 bits !"));
    DefinirCleCryptage(Cle, true);
}

void TKWEClientServiceDonnees::DefinirCleCryptage(const QString& Cle, bool Seconde)
{
    // The key is built in locals first: if CreerCle throws, the keys already held stay in place.
    std::unique_ptr<TContexteCrypto> contexte;
    std::unique_ptr<TCleAES> cle;
    CryptageAES::CreerCle(Cle, contexte, cle);
    (Seconde ? FCleConnexion : FCleFixe) = std::move(cle);
    FContexte = std::move(contexte);
}

void TKWEClientServiceDonnees::VerifierCles() const
{
    if (!FCleFixe || !FCleConnexion)
        throw TKWEDALException(QStringLiteral("La clé de chiffrement ne correspond pas à une clé de 128 bits !"));
}

QString TKWEClientServiceDonnees::Encrypter(const QString& Texte) const
{
    // Empty text stays empty and needs no key, so an optional value such as the reference database
    // can be left out of a body.
    if (Texte.isEmpty())
        return QString();
    VerifierCles();
    return CryptageAES::EncrypterDouble(*FCleFixe, *FCleConnexion, Texte);
}

// ---- Connection ----

bool TKWEClientServiceDonnees::Connecte() const
{
    // The flag has its own mutex, separate from the exchange lock, so asking for the state never
    // waits for a transfer in progress.
    std::lock_guard<std::mutex> garde(FSCConnecte);
    return FConnecte;
}

bool TKWEClientServiceDonnees::BaseMySQL() const
{
    // The server kind is known only from the opening reply. OuvrirConnexion stores it before it
    // raises the connected flag, so a true flag means the value has been read.
    if (!Connecte())
        throw TKWEDALException(QStringLiteral("La base de données n'est pas connectée !"));
    return FBaseMySQL;
}

TWebPostService& TKWEClientServiceDonnees::Client(bool Synchrone) const
{
    // Both pointers are null until the first OuvrirConnexion. The clients then outlive a closing,
    // so a client being present does not prove that the connection is open.
    TWebPostService* client = Synchrone ? FWebPostSynchrone.get() : FWebPostAsynchrone.get();
    if (!client)
        throw TKWEDALException(QStringLiteral("La base de données n'est pas connectée !"));
    return *client;
}

// Applies to both clients and is remembered in FTempsTimeOut, which sets up the clients at the
// next full opening and guides the retry steps in TraiterErreurServeur.
void TKWEClientServiceDonnees::FixerTimeOutMs(int Ms)
{
    if (FWebPostSynchrone)
        FWebPostSynchrone->SetTimeOut(Ms);
    if (FWebPostAsynchrone)
        FWebPostAsynchrone->SetTimeOut(Ms);
    FTempsTimeOut = Ms;
}

void TKWEClientServiceDonnees::ViderCache()
{
    std::lock_guard<std::recursive_mutex> garde(FSCPoster);
    // Forgetting the body is enough: the kept reply is returned only to a request whose body
    // equals the remembered one.
    FDernierMessage.clear();
}

void TKWEClientServiceDonnees::OuvrirConnexion()
{
    // Makes the call cheap when already open, so operations can begin with it without checking the
    // state themselves.
    if (Connecte())
        return;
    // Grants the next exchange in Poster one immediate repeat if it fails.
    FPremiereConnexion = true;
    // A reopening during an exchange keeps the settings, the encrypted name and the client
    // objects, because ReinitialiserConnexion and Poster still hold references to one of those
    // clients.
    if (!FReinitialisation) {
        if (Trim(FNomBaseDeDonnees).isEmpty())
            throw TKWEDALException(
                QStringLiteral("Nom de la base de données n'a pas été indiqué pour l'KWEMoteurWebService !"));
        if (Trim(FService).isEmpty())
            throw TKWEDALException(QStringLiteral("Le service du WebServie n'a pas été renseigné !"));
        if (Trim(FUrl).isEmpty() || Trim(FUrl) == QLatin1String("/"))
            throw TKWEDALException(QStringLiteral("L'url du service n'a pas été renseigné !"));
        VerifierCles();
        // Encrypted once per full opening and reused in the later bodies, so a changed database
        // name counts only after a new opening.
        FNomBaseDeDonneesEncrypte = Encrypter(FNomBaseDeDonnees);
        const TPointAccesServiceDonnees point = P::CalculerPointAcces(FUrl, FParamsUrl, FService);
        FActionWebPost = point.ActionWebPost;
        // Existing clients are kept and only set up again, so changed settings apply without
        // replacing the objects.
        for (auto* client : {&FWebPostSynchrone, &FWebPostAsynchrone}) {
            if (!*client)
                *client = std::make_unique<TWebPostService>();
            P::ParametrerWebPost(**client, point, FTempsTimeOut);
            (*client)->SetFichierCA(FFichierCA);
        }
        FWebPostSynchrone->SetWaitResponse(true);
        FWebPostAsynchrone->SetWaitResponse(false);
    }

    TWebPostService& client = *FWebPostSynchrone;
    QString reponse;
    // The opening has its own time-out, set on both clients. The paths out of the exchange put
    // back Delais.Normal, not the value in force before, so a custom time-out must be set after
    // opening.
    FixerTimeOutMs(Delais.Ouverture);
    try {
        client.SetMethode(TMethode::POST);
        client.SetAction(FActionWebPost + QStringLiteral("OuvrirConnexion"));
        client.SetBody(P::CorpsOuvrirConnexion(FNomBaseDeDonneesEncrypte, Encrypter(FBaseDeReference),
                                               FEnregistrerRequetesEnCache, FNomBaseRenomme));
        try {
            client.Execute();
        } catch (const std::exception&) {
            client.Execute();   // tried once more at once
        }
        reponse = client.PostResult();
    } catch (const std::exception& e) {
        FixerTimeOutMs(Delais.Normal);
        // EchecPremiereConnexion never returns: it throws or ends the process. The code below can
        // therefore count on a reply having been received.
        EchecPremiereConnexion(QString::fromUtf8(e.what()));
    }
    FixerTimeOutMs(Delais.Normal);
    if (Trim(reponse).isEmpty())
        EchecPremiereConnexion(QString());
    TReponseOuvertureConnexion ouverture;
    try {
        ouverture = P::LireReponseOuverture(reponse);
    } catch (const TKWEDALException&) {
        // The reply could not be read as an opening answer, so its first 500 characters serve as
        // the explanation.
        EchecPremiereConnexion(reponse.left(500));
    }
    FBaseMySQL = ouverture.BaseMySQL();
    // The message is shown at a full opening only; a reopening in the middle of an exchange does
    // not repeat it.
    if (!FReinitialisation && P::EstMessageMiseAJour(ouverture.Msg)) {
        // A box is the main thread's: a worker's connection logs the message.
        if (EstFilPrincipalMoteurWebServiceClient())
            Afficher(TInterfaceServiceDonnees::AfficherAvertissement, ouverture.Msg);
        else
            KWELog::Signaler(ouverture.Msg);
    }
    {
        std::lock_guard<std::mutex> garde(FSCConnecte);
        FConnecte = true;
    }
    // The worker is started once. A reopening leaves the running one alone, since assigning to a
    // joinable std::thread would end the program.
    if (!FReinitialisation && !FFil.joinable()) {
        // The flags are set under the queue lock before the thread exists, so its loop cannot
        // start on values left by an earlier closing.
        std::lock_guard<std::mutex> garde(FVerrouFile);
        FArreterFil = false;
        FFilSuspendu = true;
        FFil = std::thread([this] { BoucleFil(); });
    }
}

void TKWEClientServiceDonnees::EchecPremiereConnexion(const QString& Texte)
{
    // A worker's own connection (the balance worker's, a run's) fails alone, in words: another
    // thread than the main one never shows a box nor ends the application.
    if (!EstFilPrincipalMoteurWebServiceClient())
        throw TKWEDALException(KConnexionImpossible + QStringLiteral("\r\n") + Texte);
    Afficher(TInterfaceServiceDonnees::AfficherErreur,
             KConnexionImpossible + QStringLiteral("\r\n") + Texte + QStringLiteral("\r\n\r\n") +
                 QStringLiteral("L'application va se fermer !"));
    TerminerApplication();
}

// Never returns to its caller. The retry state is reset first, so that if the hook comes back the
// exception below leaves from a clean state and a later exchange does not ask to close again.
void TKWEClientServiceDonnees::TerminerApplication()
{
    FFermerAppli = false;
    FReponseDlg = 7;
    if (TInterfaceServiceDonnees::TerminerProcessus) {
        TInterfaceServiceDonnees::TerminerProcessus(1);
    } else {
        // This only asks the event loop to stop; std::exit is what actually ends the process here.
        if (QCoreApplication::instance())
            QCoreApplication::exit(1);
        std::exit(1);
    }
    // Reached when the hook returns, and keeps the caller from going on without a connection.
    throw TKWEDALException(QStringLiteral("L'application va se fermer !"));
}

void TKWEClientServiceDonnees::FermerConnexion()
{
    // The thread is checked as well as the flag: after a reopening that failed, the flag is down
    // but the worker still has to be stopped.
    if (!Connecte() && !FFil.joinable())
        return;
    // During a reopening only the flag falls. The queue and its thread stay, so pending writes are
    // kept, and a worker that is itself in the exchange is not asked to join itself.
    if (FReinitialisation) {
        std::lock_guard<std::mutex> garde(FSCConnecte);
        FConnecte = false;
        return;
    }
    // Stopped before the queue is emptied, so no request can be both sent and reported as unsent.
    // FVerrouFile is not held here, because the worker may need it to finish.
    ArreterFil();
    {
        std::lock_guard<std::mutex> garde(FSCConnecte);
        FConnecte = false;
    }
    // Swapped out under the lock and logged after it is released, so the lock is not held while
    // the log is written.
    std::deque<TRequeteFile> restes;
    {
        std::lock_guard<std::mutex> garde(FVerrouFile);
        restes.swap(FFile);
        FBlocActif = false;
        FFileArretee = false;
    }
    for (const TRequeteFile& r : restes)
        KWELog::Signaler(FNomBaseDeDonnees + QStringLiteral(" - Transaction non envoyée : ") + r.Ordre +
                         QStringLiteral(" ") + r.Requete);
    // An error nobody has been told of is logged, then cleared, so it is not raised by the first
    // exchange of a later connection.
    const QString erreur = ErreurAsynchrone();
    if (!erreur.isEmpty()) {
        KWELog::Signaler(FNomBaseDeDonnees + QStringLiteral(" - Erreur non rapportée : ") + erreur);
        SetErreurAsynchrone(QString());
    }
}

void TKWEClientServiceDonnees::FermerConnexionService()
{
    if (!FWebPostSynchrone)
        return;
    // The queued writes go first, while the service still has the connection they need.
    AttendreFileTraitee();
    try {
        // A reply kept from before the closing must not answer a read made after it.
        ViderCache();
        TWebPostService& client = *FWebPostSynchrone;
        std::lock_guard<std::recursive_mutex> garde(FSCPoster);
        client.SetMethode(TMethode::POST);
        client.SetAction(FActionWebPost + QStringLiteral("FermerConnexion"));
        client.SetBody(QString());
        client.Execute();
    } catch (const std::exception& e) {
        Afficher(TInterfaceServiceDonnees::AfficherErreur, KConnexionImpossible);
        KWELog::Signaler(QStringLiteral("KWEMoteurWebService.FermerConnexionService : ") + QString::fromUtf8(e.what()));
        TerminerApplication();
    }
}

// ---- Exchange with retries and cache ----

QString TKWEClientServiceDonnees::Poster(const QString& Action, bool Synchrone, const QString& Corps)
{
    // An ordinary exchange, not one made on behalf of the queue: it raises any error left by
    // earlier queued writes.
    return Poster(Action, Synchrone, Corps, false);
}

// Sends one body and returns the reply text. FReponseDlg steers the loop: 6 sends again, 7 stops.
// A reply the client flags as an error is still returned as text, so callers test PostErreur
// afterwards.
QString TKWEClientServiceDonnees::Poster(const QString& Action, bool Synchrone, const QString& Corps, bool FileAttente)
{
    // The mutex is recursive because Executer and EnvoyerRequete already hold it when they call
    // this method, to cover their time-out change as well.
    std::lock_guard<std::recursive_mutex> garde(FSCPoster);
    // Sending for the queue skips this report, otherwise one failed write would block the sending
    // of the next. The ordinary caller gets the error once, since it is cleared before the throw.
    const QString erreur = FileAttente ? QString() : ErreurAsynchrone();
    if (!erreur.isEmpty()) {
        SetErreurAsynchrone(QString());
        throw TKWEDALException(KErreurServeur.arg(erreur));
    }
    // Repeating the last Select returns the kept reply without contacting the server. Select A
    // twice makes one exchange; Select A, Insert B, Select A makes three, because the insert
    // replaces the remembered body.
    if (Corps == FDernierMessage && Action.toUpper() == QLatin1String("SELECT"))
        return FDernierResultat;

    FDernierMessage = Corps;
    TWebPostService& client = Client(Synchrone);
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.Poster"), QStringLiteral("Serveur: ") + client.Server());
    client.SetAction(FActionWebPost + Action);
    client.SetMethode(TMethode::POST);
    const int delaiSauve = client.TimeOut();
    // Evaluated once, before sending. It also decides below whether a time-out of an unqueued,
    // non-waiting statement is tolerated.
    const bool delaiEleve = FVolumeImportantActif || FBlocActif;
    if (delaiEleve)
        client.SetTimeOut(Delais.Long);
    // Restores this client's time-out on every way out, exceptions included, and so also undoes
    // the longer values tried between attempts.
    struct TRestaurer {
        TWebPostService& Client;
        int Delai;
        ~TRestaurer() { Client.SetTimeOut(Delai); }
    } restaurer{client, delaiSauve};

    // Limits the call to one reopening; the same error seen again closes the application instead
    // of looping.
    bool erreurCacheVue = false;
    bool reponseRecue = false;
    int tentative = 0;
    do {
        // Stopping is the default, so another attempt happens only when a branch below asks for
        // it.
        FReponseDlg = 7;
        client.SetBody(Corps);
        reponseRecue = false;
        FDernierStatut.clear();
        try {
            // The first attempt runs directly. Only repeats of a waiting request on the main
            // thread use the waiting window, and only if the program supplies one.
            if (tentative == 0 || !Synchrone || !TInterfaceServiceDonnees::ExecuterSousAttente || !EstFilPrincipalMoteurWebServiceClient()) {
                client.Execute();
            } else {
                // Under the waiting window; its failure is read from the client afterwards.
                std::exception_ptr echec;
                TInterfaceServiceDonnees::ExecuterSousAttente([&] {
                    try {
                        client.Execute();
                    } catch (...) {
                        // Captured here and rethrown after the hook has returned, so the exception
                        // does not cross the hook's own code and still reaches the handler below.
                        echec = std::current_exception();
                    }
                });
                if (echec)
                    std::rethrow_exception(echec);
            }
            reponseRecue = true;
            FDernierStatut = client.StatusCode();
        } catch (const std::exception& e) {
            // The body was remembered before sending. Without this, a repeat of the failed Select
            // would be given the reply of an older request.
            FDernierMessage.clear();
            // Without an answer, the client still holds the previous one: it is not this reply.
            const bool sansReponse = dynamic_cast<const EWebPostConnexion*>(&e) != nullptr;
            const QString reponse = sansReponse ? QString() : client.PostResult();
            const QString statut = sansReponse ? QString() : client.StatusCode();
            const QString message = QString::fromUtf8(e.what());
            FDernierStatut = statut;
            if (P::EstErreurCache(reponse)) {
                if (!erreurCacheVue) {
                    erreurCacheVue = true;
                    // Closes and reopens, then puts the pending request back on the same client,
                    // so the loop can send it again.
                    ReinitialiserConnexion(client);
                    FReponseDlg = 6;
                } else {
                    FermerApplicationSurErreur(reponse);
                }
            } else if (FPremiereConnexion) {
                // Used up at the first failure, so the free repeat happens once. A reopening
                // grants it again through OuvrirConnexion.
                FPremiereConnexion = false;
                FReponseDlg = 6;
            } else if (Synchrone && Action.toUpper() != QLatin1String("SELECT")) {
                // Past the cases above, a waiting request other than a Select is not repeated,
                // since the server may already have carried it out; the caller decides.
                throw TKWEDALException(message);
            } else if (!Synchrone && delaiEleve && !FileAttente) {
                // An unqueued statement on the long time-out is not waited for further; any
                // other failure of it reaches the caller.
                if (!sansReponse || !EstDelaiDepasse(message))
                    throw TKWEDALException(message);
                KWELog::Signaler(QStringLiteral("KWEMoteurWebService.Poster : ") + message);
            } else if (FileAttente && !EstFilPrincipalMoteurWebServiceClient()) {
                // A failure on the queue's thread goes back to the code that sends the queue, not
                // to the retry dialog.
                throw TKWEDALException(message);
            } else {
                TraiterErreurServeur(client, statut, message);
            }
        }
        ++tentative;
    } while (FReponseDlg == 6);

    // The branches above only note the decision to close; it is carried out here, once the loop
    // has ended.
    if (FFermerAppli)
        TerminerApplication();
    if (FFormErreurServeur && EstFilPrincipalMoteurWebServiceClient())
        FFormErreurServeur->Reinitialiser();
    FPremiereConnexion = false;
    // Only the tolerated time-out gets here: the other failures have thrown, been repeated or
    // closed the application. The empty text means that no answer was waited for.
    if (!reponseRecue)
        return QString();
    // The cache keeps its own copy, because direct exchanges such as file transfers overwrite the
    // client's last result.
    const QString resultat = client.PostResult();
    if (client.PostErreur())
        FDernierMessage.clear();
    else
        FDernierResultat = resultat;
    return resultat;
}

// Decides what follows a failed exchange: throw, send again (6) or close (7). It sends nothing
// itself; Poster's loop acts on the answer.
void TKWEClientServiceDonnees::TraiterErreurServeur(TWebPostService& WebPost, const QString& Statut,
                                                    const QString& Message)
{
    if (Statut == QLatin1String("400") || !EstFilPrincipalMoteurWebServiceClient())
        throw TKWEDALException(Message);
    FReponseDlg = 7;
    IFormErreurServeur* dlg = FFormErreurServeur.get();
    // Once the tries are used up, or inside a transaction block, the user is not asked and the
    // application closes.
    if ((dlg && dlg->NbEssai() > dlg->MaxEssais()) || FBlocActif) {
        FermerApplicationSurErreur(Message);
        return;
    }
    // On Delais.Normal the first failure moves both clients to Delais.Ouverture and repeats. A
    // second failure no longer finds the normal value and goes on to the dialog.
    if (WebPost.TimeOut() == Delais.Normal) {
        // A silent retry on a longer time-out.
        FixerTimeOutMs(Delais.Ouverture);
        FReponseDlg = 6;
        return;
    }
    if (!dlg)   // a program without windows: nobody to ask
        throw TKWEDALException(Message);
    // The wait grows with the tries. At the third, Ouverture becomes Moyen and any other value
    // becomes Long; the last permitted try uses Long, and this test comes first if that is also
    // the third.
    if (dlg->NbEssai() == dlg->MaxEssais())
        FixerTimeOutMs(Delais.Long);
    else if (dlg->NbEssai() == 3)
        FixerTimeOutMs(FTempsTimeOut == Delais.Ouverture ? Delais.Moyen : Delais.Long);
    if (dlg->ShowModal() == 3) {   // abort: the user confirmed closing the application
        FFermerAppli = true;
        FReponseDlg = 7;
    } else {
        FReponseDlg = 6;
    }
}

// Shows the message and sets flags, then returns normally. The process ends later, when Poster
// leaves its loop and calls TerminerApplication.
void TKWEClientServiceDonnees::FermerApplicationSurErreur(const QString& Message)
{
    Afficher(TInterfaceServiceDonnees::AfficherErreurFermeture, Message);
    FFermerAppli = true;
    FReponseDlg = 7;
}

void TKWEClientServiceDonnees::ReinitialiserConnexion(TWebPostService& WebPost)
{
    // Noted before reopening, which writes its own body, action and method into the waiting client
    // and changes the time-out of both. The values saved here are put back at the end.
    const bool synchrone = &WebPost == FWebPostSynchrone.get();
    const QString corps = WebPost.Body();
    const QString action = WebPost.Action();
    const TMethode methode = WebPost.Methode();
    const int delai = WebPost.TimeOut();
    FReinitialisation = true;
    try {
        FermerConnexion();
        OuvrirConnexion();
    } catch (...) {
        // Must fall on failure too: left raised, it would make later closings keep the thread and
        // later openings skip the checks on the settings.
        FReinitialisation = false;
        throw;
    }
    FReinitialisation = false;
    TWebPostService& client = Client(synchrone);
    client.SetBody(corps);
    client.SetAction(action);
    client.SetMethode(methode);
    client.SetTimeOut(delai);
}

// ---- Reads and statements ----

QString TKWEClientServiceDonnees::ExecuterSelect(const QString& Requete, const QString& Table, bool Ric)
{
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.ExecuterSelect"), Requete);
    // Lets the queued writes reach the server first, so the read sees what the program has just
    // written.
    AttendreFileTraitee();
    // A list of several tables is sent as empty: "A,B" gives an empty text, while "A" is encrypted
    // and sent.
    const QString tb = Table.contains(QLatin1Char(',')) ? QString() : Encrypter(Table);
    const QString json = Poster(QStringLiteral("Select"), true,
                                P::CorpsSelect(Ric, Encrypter(Requete), tb, FNomBaseDeDonneesEncrypte, FNomBaseRenomme));
    // The reply then holds the server's error text instead of JSON, so it becomes the message of
    // the exception.
    if (FWebPostSynchrone->PostErreur())
        throw TKWEDALException(json);
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.ExecuterSelect (retour serveur)"), json);
    return json;
}

TReponseSelect TKWEClientServiceDonnees::Select(const QString& Requete, const QString& Table, bool Ric)
{
    return P::LireReponseSelect(ExecuterSelect(Requete, Table, Ric));
}

int TKWEClientServiceDonnees::Executer(const QString& Requete)
{
    OuvrirConnexion();
    // After the queued writes, so that the statement and its count see them.
    AttendreFileTraitee();
    // Held from the time-out change to its restoring, so an exchange from another thread does not
    // run on the long time-out.
    std::lock_guard<std::recursive_mutex> garde(FSCPoster);
    TWebPostService& client = *FWebPostSynchrone;
    const int delai = client.TimeOut();
    client.SetTimeOut(Delais.Long);
    QString reponse;
    try {
        reponse = Poster(QStringLiteral("Executer"), true, P::CorpsExecuter(Encrypter(Requete), FNomBaseRenomme));
    } catch (...) {
        // Poster restores the value it found, which is already the long one, so the original has
        // to be put back here, on failure as well.
        client.SetTimeOut(delai);
        throw;
    }
    client.SetTimeOut(delai);
    if (client.PostErreur())
        throw TKWEDALException(Trim(reponse).isEmpty()
                                     ? QStringLiteral("Erreur lors de l'envoi d'une demande au serveur !")
                                     : reponse);
    return P::LireEntier(reponse);
}

int TKWEClientServiceDonnees::Executer(const QString& Requete, QStringList& Liste)
{
    // The statement goes to the server twice: this call gives the returned number, the Select
    // below gives the rows.
    const int resultat = Executer(Requete);
    const QString json =
        Poster(QStringLiteral("Select"), true, P::CorpsSelectListe(FNomBaseRenomme, Encrypter(Requete)));
    if (FWebPostSynchrone->PostErreur())
        throw TKWEDALException(json);
    // Rows are added to what the list already holds, one string per row with its columns joined:
    // columns 12 and A give "12£¤A".
    for (const QStringList& ligne : P::LireReponseSelect(json).V)
        Liste << ligne.join(QStringLiteral("£¤"));
    return resultat;
}

void TKWEClientServiceDonnees::EnvoyerRequete(const QString& Requete)
{
    OuvrirConnexion();
    // Inside a block the statement joins the queue, which keeps its place among the block's other
    // writes.
    if (FBlocActif) {
        AjouterTransaction(QStringLiteral("Requete"),
                           P::CorpsEcriture(Encrypter(Requete), FNomBaseDeDonneesEncrypte, QString(), FNomBaseRenomme),
                           false, false);
        return;
    }
    // After the queued writes, so that the statement sees them.
    AttendreFileTraitee();
    std::lock_guard<std::recursive_mutex> garde(FSCPoster);
    // This client does not wait for the server's reply, so the method has no result to hand back.
    TWebPostService& client = *FWebPostAsynchrone;
    const int delai = client.TimeOut();
    client.SetTimeOut(Delais.Long);
    try {
        Poster(QStringLiteral("Requete"), false,
               P::CorpsRequete(Encrypter(Requete), FNomBaseDeDonneesEncrypte, FNomBaseRenomme));
    } catch (...) {
        client.SetTimeOut(delai);
        throw;
    }
    client.SetTimeOut(delai);
}

void TKWEClientServiceDonnees::Ecrire(const QString& Ordre, const QString& Requete, const QString& Table,
                                      bool ForcerSynchrone)
{
    // The body is encrypted before queuing, so the queue holds requests ready to send. Unless
    // synchronous order is forced, a failure shows up later, through ErreurAsynchrone.
    AjouterTransaction(Ordre, P::CorpsEcriture(Encrypter(Requete), FNomBaseDeDonneesEncrypte, Encrypter(Table),
                                               FNomBaseRenomme),
                       ForcerSynchrone, false);
}

int TKWEClientServiceDonnees::InsererAvecCompteur(const QString& Requete, const QString& Table, const QString& Cai)
{
    // Writes of a block are held back and sent in batches, so waiting here for one insertion's
    // counter could not end.
    if (FBlocActif)
        throw TKWEDALException(QStringLiteral(
            "Impossible d'obtenir un champ auto-incrémenté quand le bloc transactionnel est actif !"));
    // The code identifies this insertion in the queue; the loop below uses it to find its result,
    // or to withdraw it.
    const int code = AjouterTransaction(
        QStringLiteral("Insert"),
        P::CorpsEcriture(Encrypter(Requete), FNomBaseDeDonneesEncrypte, Encrypter(Table), FNomBaseRenomme, Cai), false,
        true);
    QString message;
    int resultat = -1;
    {
        // The worker writes the result and signals the end of each request; it never waits for
        // this thread.
        std::unique_lock<std::mutex> verrou(FVerrouFile);
        // A result of -1 means not finished, -2 means failed with its text in message, and
        // anything else is the counter: 57 ends the wait and is returned.
        while ((resultat = LireResultat(code, message)) == -1) {
            if (FFileArretee) {
                // A write before this one keeps failing: this insertion is withdrawn and the
                // failure reported, rather than waited for.
                const auto position = std::find_if(FFile.begin(), FFile.end(),
                                                   [code](const TRequeteFile& r) { return r.Code == code; });
                // If the request is no longer in the queue it has already been taken for sending,
                // so the wait goes on for its real result.
                if (position != FFile.end()) {
                    // Removed before the failure is raised, so the row is not inserted later,
                    // after the caller has been told it failed.
                    FFile.erase(position);
                    const QString erreur = ErreurAsynchrone();
                    SetErreurAsynchrone(QString());
                    throw TKWEDALException(KErreurServeur.arg(
                        erreur.isEmpty() ? QStringLiteral("Des écritures en attente n'ont pas pu être envoyées.")
                                         : erreur));
                }
            }
            // Releases the lock while waiting, so the worker can store the result. The loop tests
            // again after waking, because the signal may concern another request.
            FInactif.wait(verrou);
        }
    }
    if (resultat == -2)
        throw TKWEDALException(KErreurServeur.arg(message));
    return resultat;
}

int TKWEClientServiceDonnees::InsererAvecCompteurDirect(const QString& Requete, const QString& Table,
                                                        const QString& Cai)
{
    if (FBlocActif)
        throw TKWEDALException(QStringLiteral(
            "Impossible d'obtenir un champ auto-incrémenté quand le bloc transactionnel est actif !"));
    // Counter inserts never overtake the queued writes.
    AttendreFileTraitee();
    // Posted by the calling thread on the waiting client, without passing through the queue, so
    // the counter comes straight from the reply.
    const QString reponse = Poster(
        QStringLiteral("Insert"), true,
        P::CorpsEcriture(Encrypter(Requete), FNomBaseDeDonneesEncrypte, Encrypter(Table), FNomBaseRenomme, Cai));
    return P::LireEntier(reponse);
}

bool TKWEClientServiceDonnees::BaseDeDonneesExiste(const QString& NomBase)
{
    if (!FWebPostSynchrone)
        throw TKWEDALException(QStringLiteral("La base de données n'est pas connectée !"));
    const QString reponse =
        Poster(QStringLiteral("Existe"), true, P::CorpsExiste(Encrypter(NomBase), FNomBaseRenomme));
    return P::LireEntier(reponse) != 0;
}

TTempsTransmission TKWEClientServiceDonnees::RecupererTempsTransmission(const QString& Requete)
{
    // Sent without Poster, so neither a repeat nor a cached reply can distort the measurement.
    TWebPostService& client = Client(true);
    std::lock_guard<std::recursive_mutex> garde(FSCPoster);
    TTempsTransmission temps;
    QElapsedTimer chrono;
    chrono.start();
    try {
        client.SetMethode(TMethode::POST);
        client.SetAction(FActionWebPost + QStringLiteral("RecupererTempsTransmission"));
        client.SetBody(P::CorpsTempsTransmission(Encrypter(Requete), FNomBaseDeDonneesEncrypte, FNomBaseRenomme));
        client.Execute();
        temps.TpsServeurVersService = P::LireEntier(client.PostResult());
    } catch (const std::exception& e) {
        const bool sansReponse = dynamic_cast<const EWebPostConnexion*>(&e) != nullptr;
        // An answer that quotes the action's name is taken as a service that does not offer it.
        // Without an answer the client still holds an older reply, so its text is not examined.
        if (!sansReponse && client.PostResult().contains(QLatin1String("RecupererTempsTransmission")))
            throw TKWEDALException(QStringLiteral(
                "Fonctionnalité non disponible !\r\nCette fonctionnalité nécessite la version 1.0.0.11 du service "
                "Windows du serveur de données.\r\nSi le problème persiste, contactez votre cabinet comptable."));
        throw TKWEDALException(
            QStringLiteral("Une erreur est survenue lors de la récupération du temps de traitement du serveur : %1")
                .arg(QString::fromUtf8(e.what())));
    }
    // Covers the whole exchange seen from here, including encryption and the server's own work.
    temps.TpsClientVersServeur = int(chrono.elapsed());
    return temps;
}

// ---- File synchronisation ----

QString TKWEClientServiceDonnees::ObtenirFichiersModifies(const QString& Rep, const QStringList& SLHash,
                                                          const QStringList& SLTaille,
                                                          const QString& ExtensionsARecuperer, QString& FichNonTrouves)
{
    OuvrirConnexion();
    std::vector<TFichierClient> fichiers;
    for (const QString& ligne : SLHash) {
        // Lines read "path=value". "D\a.txt=9F" with size line "D\a.txt=120" gives name a.txt,
        // hash 9F and size 120. A line without "=" is skipped, and a missing size stays empty.
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        if (egal < 0)
            continue;
        const QString chemin = ligne.left(egal);
        QString taille;
        // The "=" is part of the comparison, so "a.tx" does not pick up the size of "a.txt".
        for (const QString& t : SLTaille)
            if (t.startsWith(chemin + QLatin1Char('='))) {
                taille = t.mid(egal + 1);
                break;
            }
        QString nom = chemin;
        nom.replace(QLatin1Char('/'), QLatin1Char('\\'));
        // Without a separator lastIndexOf gives -1, so the cut starts at 0 and the whole name is
        // kept.
        nom = nom.mid(nom.lastIndexOf(QLatin1Char('\\')) + 1);
        fichiers.push_back({Encrypter(nom), ligne.mid(egal + 1), taille});
    }
    // Rebuilt so that empty items vanish and each extension ends with a semicolon: "pdf;;doc"
    // becomes "pdf;doc;".
    QString as;
    for (const QString& e : ExtensionsARecuperer.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        as += e + QLatin1Char(';');
    const QString corps = P::CorpsSynchroOuverture(FNomBaseDeDonneesEncrypte, Encrypter(P::RepertoireDossier(Rep)),
                                                   Encrypter(as), fichiers);
    QStringList far, fnt;
    try {
        TWebPostService& client = *FWebPostSynchrone;
        std::lock_guard<std::recursive_mutex> garde(FSCPoster);
        client.SetMethode(TMethode::POST);
        client.SetAction(FActionWebPost + QStringLiteral("SynchroOuvertureDossier"));
        client.SetBody(corps);
        client.Execute();
        P::LireReponseSynchroOuverture(client.PostResult(), far, fnt);
    } catch (const std::exception& e) {
        // The detail goes to the log, while the caller gets one general message whatever the
        // cause.
        KWELog::Signaler(QStringLiteral("KWEMoteurWebService.ObtenirFichiersModifies : ") + QString::fromUtf8(e.what()));
        throw TKWEDALException(
            QStringLiteral("Impossible d'établir la synchronisation des fichiers avec le serveur !"));
    }
    // Changed only after a successful exchange; on failure the caller's text is left as it was.
    FichNonTrouves.clear();
    for (const QString& f : fnt)
        FichNonTrouves += f + QLatin1Char(';');
    QString resultat;
    for (const QString& f : far)
        resultat += f + QLatin1Char(';');
    return resultat;
}

QString TKWEClientServiceDonnees::RecevoirFichier(const QString& Fichier)
{
    // The shortened name serves only the warning; the request carries the path as it was given.
    QString nom = Fichier;
    nom.replace(QLatin1Char('/'), QLatin1Char('\\'));
    nom = nom.mid(nom.lastIndexOf(QLatin1Char('\\')) + 1);
    try {
        TWebPostService& client = Client(true);
        std::lock_guard<std::recursive_mutex> garde(FSCPoster);
        client.SetMethode(TMethode::POST);
        client.SetAction(FActionWebPost + QStringLiteral("SynchroRecuperationFichier"));
        client.SetBody(P::CorpsSynchroRecuperation(FNomBaseDeDonneesEncrypte, Encrypter(Fichier)));
        client.Execute();
        return P::LireContenuFichier(client.PostResult());
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("KWEMoteurWebService.RecevoirFichier : ") + QString::fromUtf8(e.what()));
        Afficher(TInterfaceServiceDonnees::AfficherAvertissement,
                 QStringLiteral("Fichier \"%1\" n'a pas pu être synchronisé !").arg(nom));
        // A failed transfer does not raise: the user is warned and the caller receives an empty
        // text, so a loop over several files can go on.
        return QString();
    }
}

void TKWEClientServiceDonnees::EnvoyerFichiers(const QString& Rep, const QString& FichiersASupprimer,
                                               const QString& NomFichier, const QString& ContenuFichier)
{
    QStringList fs;
    // Each name is encrypted separately, and empty items between semicolons are dropped.
    for (const QString& f : FichiersASupprimer.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fs << Encrypter(f);
    TWebPostService& client = Client(true);
    std::lock_guard<std::recursive_mutex> garde(FSCPoster);
    client.SetMethode(TMethode::POST);
    client.SetAction(FActionWebPost + QStringLiteral("SynchroFermetureDossier"));
    // With no file name, the request carries only the deletions for the folder.
    client.SetBody(P::CorpsSynchroFermeture(FNomBaseDeDonneesEncrypte, Encrypter(P::RepertoireDossier(Rep)), fs,
                                            NomFichier.isEmpty() ? QString() : Encrypter(NomFichier), ContenuFichier));
    // Unlike RecevoirFichier, nothing is caught here: a failed sending reaches the caller, who
    // must not take the files as stored.
    client.Execute();
}
