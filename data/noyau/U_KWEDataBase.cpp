// The logical database: registry, engine, opening, blocks, bound datasets, table lists, cache of
// small tables and the two cascade entry points.
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_TourEcritureBase.h"
#include "data/noyau/U_KWEDataBase_Index.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEDataSet.h"
#include "data/integrite/U_Relations.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "platform/rtl/SysUtils.h"
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <mutex>

namespace {
// Guards the lists of datasets of every database: a worker thread opens and frees its queries on
// the base the main thread uses at the same time.
std::recursive_mutex& VerrouDataSets()
{
    // Recursive because AjouterKWEDataSetRelie holds it while it calls RetirerKWEDataSet, which
    // locks it again; a plain mutex would block the thread on itself.
    static std::recursive_mutex m;
    return m;
}
}   // namespace

namespace {

// Taken around each access below to the registry. It is built at first use, so a database
// constructed during static initialisation finds it ready.
std::recursive_mutex& VerrouRegistre()
{
    static std::recursive_mutex m;
    return m;
}
// The registry of databases ("ListeKWEDataBase"); it owns none of them.
std::vector<TKWEDataBase*>& ListeKWEDataBase()
{
    // Holds plain addresses: the constructor adds the base and the destructor takes it out through
    // RetirerDuRegistre.
    static std::vector<TKWEDataBase*> l;
    return l;
}
// Stays an empty function until DefinirCreateurConnexion sets it; DebutBlocSynchronisation tests
// it before calling and raises when it is empty.
TKWEDataBase::TCreateurConnexion& CreateurConnexion()
{
    static TKWEDataBase::TCreateurConnexion c;
    return c;
}

void ListeTrieeSansCasse(TStringList& l)
{
    // The table lists are searched with Find, which relies on the sorted order. With the two other
    // settings, a name that differs only by letter case is the same entry and adding it twice
    // keeps one.
    l.SetSorted(true);
    l.SetCaseSensitive(false);
    l.SetDuplicates(dupIgnore);
}
}   // namespace

namespace {

// Protects both TourEcriture and ToursTenus. It is not recursive, so no code may run under it that
// could ask for it again, such as taking or releasing a turn.
std::mutex& VerrouTourEcriture()
{
    static std::mutex verrou;
    return verrou;
}

TTourEcritureBase::TPrendre& TourEcriture()
{
    static TTourEcritureBase::TPrendre tour;
    return tour;
}

// The turn each base's block in progress holds.
std::map<const TKWEDataBase*, std::shared_ptr<void>>& ToursTenus()
{
    static std::map<const TKWEDataBase*, std::shared_ptr<void>> tours;
    return tours;
}

// One value per thread: what a thread is writing, as set by TTourEcritureBase::TObjet, is not seen
// by the others and needs no lock.
thread_local QString ObjetEcriture;

// The turn held by the base's block, taken out (dropped by the caller, outside the lock).
std::shared_ptr<void> RetirerTour(const TKWEDataBase* Base)
{
    std::lock_guard<std::mutex> verrou(VerrouTourEcriture());
    const auto it = ToursTenus().find(Base);
    if (it == ToursTenus().end())
        return nullptr;
    // The turn is moved out before the entry is erased, so the erase destroys an empty pointer.
    // Whatever releasing the turn runs then happens in the caller, after the guard has let go of
    // the mutex.
    std::shared_ptr<void> tour = std::move(it->second);
    ToursTenus().erase(it);
    return tour;
}

}   // namespace

TKWEDataBase::TKWEDataBase()
{
    for (TStringList* l : {&FListeTableIndexEnCache, &FTablesPasMettreEnCache, &FTablesChargeesEnComplet,
                           &FTablesSansFastOpen, &FListeInstanciationsInterdites})
        ListeTrieeSansCasse(*l);
    // Registration comes last: from here another thread can find the base through
    // ObtenirDataBaseParNom, so its lists must already be set up.
    std::lock_guard<std::recursive_mutex> l(VerrouRegistre());
    ListeKWEDataBase().push_back(this);
}

TKWEDataBase::~TKWEDataBase()
{
    // A block left open gives its turn back with the base.
    RetirerTour(this);
    // A destructor must not let an exception out, or the program ends; a failure while closing is
    // therefore logged and the rest of the release goes on.
    try {
        if (FConnected)
            Close();
    } catch (const std::exception& e) {
        KWELog::Signaler(QString::fromUtf8(e.what()));
    }
    FRelationsIntegrites.reset();
    if (FMoteur)
        FMoteur->RetirerBaseUtilisatrice(this);
    std::vector<const TKWEDataSet*> references;
    {
        std::lock_guard<std::recursive_mutex> l(VerrouDataSets());
        // The list is emptied by a swap and the datasets are told outside the lock. A dataset that
        // answers by calling DereferencerDataSet then changes the empty member, not the list being
        // walked.
        references.swap(FReferences);
    }
    for (const TKWEDataSet* ds : references)
        ds->DataBaseLiberee(this);
    // The base has already withdrawn from the engine's users, so freeing an owned engine here does
    // not call back into a base that is half destroyed. An engine that belongs to someone else is
    // just forgotten.
    FMoteur = nullptr;
    FMoteurPossede.reset();
    LibererCache();
    RetirerDuRegistre();
}

void TKWEDataBase::RetirerDuRegistre()
{
    std::lock_guard<std::recursive_mutex> l(VerrouRegistre());
    auto& liste = ListeKWEDataBase();
    auto it = std::find(liste.begin(), liste.end(), this);
    if (it == liste.end()) {
        // Raised from a destructor it would end the program: the fault is logged instead.
        KWELog::Signaler(QStringLiteral("Problème de suppression d'index dans: \"%1\" !").arg(QStringLiteral("ListeKWEDataBase")));
        return;
    }
    liste.erase(it);
}

// Gives the first registered base of that name, letter case ignored, or null. The lock covers the
// search, not the use of the result: the caller must make sure that the base outlives the pointer.
TKWEDataBase* TKWEDataBase::ObtenirDataBaseParNom(const QString& Nom)
{
    std::lock_guard<std::recursive_mutex> l(VerrouRegistre());
    for (TKWEDataBase* b : ListeKWEDataBase())
        if (SameName(b->DatabaseName(), Nom))
            return b;
    return nullptr;
}

void TKWEDataBase::SetDatabaseName(const QString& Nom)
{
    // The comparison is exact, unlike the registry's search: on an open base, giving the same name
    // again is accepted, but going from "Compta" to "COMPTA" counts as a change and raises.
    if (Nom == FDatabaseName)
        return;
    if (FConnected)
        throw TKWEDALException(
            QStringLiteral("Impossible de modifier le nom de la base de données si celle-ci est ouverte !"));
    FDatabaseName = Nom;
}

// ---- Engine ----

void TKWEDataBase::SetMoteur(TKWEDAL* Valeur)
{
    // Null detaches the base: it leaves the engine's users first, then the engine is freed if this
    // base owns it.
    if (!Valeur) {
        if (FMoteur)
            FMoteur->RetirerBaseUtilisatrice(this);
        FMoteur = nullptr;
        FMoteurPossede.reset();
        return;
    }
    if (Valeur == FMoteur)
        return;
    TKWEDataBase* reliee = Valeur->KWEDataBaseReliee();
    // An engine may serve several bases provided that they bear the same name. The first one
    // becomes its bound base; the next ones are added as users and leave that link as it is.
    if (reliee && reliee != this && reliee->DatabaseName() != FDatabaseName)
        throw TKWEDALException(QStringLiteral("Le moteur \"%1\" a déjà une base de données reliée !").arg(Valeur->Name()));
    if (FMoteur)
        FMoteur->RetirerBaseUtilisatrice(this);
    if (!reliee)
        Valeur->SetKWEDataBaseReliee(this);
    Valeur->AjouterBaseUtilisatrice(this);
    // Taking another engine frees the one this base owned. The base has left its users above, so
    // it gets no notice of that release.
    if (FMoteurPossede.get() != Valeur)
        FMoteurPossede.reset();
    FMoteur = Valeur;
}

void TKWEDataBase::MoteurLibere(TKWEDAL* Moteur)
{
    Moteur->RetirerBaseUtilisatrice(this);
    // An engine that is no longer the current one needs nothing more than the withdrawal above.
    // For the current one the pointer is cleared, so later calls find no engine rather than a
    // freed one.
    if (FMoteur == Moteur) {
        FMoteur = nullptr;
        if (FMoteurPossede.get() == Moteur)
            (void)FMoteurPossede.release();   // already being destroyed by its owner
    }
}

void TKWEDataBase::CreerMoteur(TTypeMoteurKWE TypeMoteurKWE, const QString& CheminBase, const QString& Mdp,
                               const QString& NomBase, const QString& BaseReference, const QString& User)
{
    // The default kind is resolved first, so that the factory and the choice below work on the
    // same actual kind.
    const TTypeMoteurKWE type = TypeMoteurKWE == tmkDefaut ? TypeMoteurParDefaut() : TypeMoteurKWE;
    // The former engine goes before the new one is made: if the creation raises, the base is left
    // without an engine, not with the old one.
    SetMoteur(nullptr);
    const QString mdp = Mdp.isEmpty() ? Password : Mdp;
    std::unique_ptr<TKWEDAL> moteur = CreerMoteurDeType(type);
    auto sansExtension = [](const QString& n) {
        // Backslashes become slashes because QFileInfo splits on them on Windows only. Only the
        // last extension is removed: "C:\Bases\Compta.2024.mdb" gives "Compta.2024".
        return QFileInfo(QString(n).replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName();
    };
    TParametresMoteur p;
    switch (type) {
    case tmkMySQL: {
        p.MotDePasse = mdp;
        // The address is cut at its first colon: "srv:3307" gives host "srv" and port 3307. "srv"
        // alone and "srv:abc" both give host "srv" and port 0, which stands for a port not given.
        const int deuxPoints = CheminBase.indexOf(QLatin1Char(':'));
        p.Host = deuxPoints < 0 ? CheminBase : CheminBase.left(deuxPoints);
        bool ok = false;
        const int port = deuxPoints < 0 ? 0 : CheminBase.mid(deuxPoints + 1).toInt(&ok);
        p.Port = ok ? port : 0;
        p.NomBaseDeDonnees = sansExtension(NomBase);
        p.NomUtilisateur = User;
        break;
    }
    case tmkSQLite:
        p.MotDePasse = mdp;
        p.Source = CheminBase;
        if (!NomBase.isEmpty())
            p.NomBaseDeDonnees = sansExtension(NomBase);
        break;
    case tmkWebService:
        p.Url = CheminBase;
        p.NomBaseDeDonnees = sansExtension(NomBase);
        p.BaseReference = BaseReference;
        break;
    default:
        p.MotDePasse = mdp;
        p.Source = CheminBase;
        p.ConnexionPrivee = FConnexionPrivee;
        break;
    }
    moteur->Configurer(p);
    TKWEDAL* brut = moteur.get();
    // Until the next line the local pointer still owns the engine, so an exception raised by
    // SetMoteur frees it. SetMoteur also drops any other owned engine, which is why ownership is
    // recorded after it.
    SetMoteur(brut);
    FMoteurPossede = std::move(moteur);
}

void TKWEDataBase::CreerMoteurReference(TTypeMoteurKWE TypeMoteurKWE, TKWEDataBase* Reference, bool UtiliserMemeConnexion)
{
    // Without a reference, or with one that is not connected, the last line of the method creates
    // an ordinary engine of the requested kind, with no settings taken from elsewhere.
    if (Reference && Reference->Connected()) {
        if (!Reference->Moteur())
            throw TKWEDALException(QStringLiteral("Aucun moteur d'assigné pour la base de données \"%1\" !")
                                       .arg(Reference->DatabaseName()));
        // A web-service reference names its base as the reference base of the new engine.
        if (const auto* ws = dynamic_cast<const TKWEMoteurWebService*>(Reference->Moteur())) {
            CreerMoteur(TypeMoteurKWE, QString(), QString(), QString(), ws->NomBaseDeDonnees());
            return;
        }
        CreerMoteur(TypeMoteurKWE);
        // A MySQL reference lends its server connection object to the new engine.
        if (UtiliserMemeConnexion && Reference->Moteur()->NomMoteur() == QLatin1String("MySQL"))
            FMoteur->PartagerConnexion(*Reference->Moteur());
        return;
    }
    CreerMoteur(TypeMoteurKWE);
}

// ---- Opening ----

void TKWEDataBase::SetConnected(bool Valeur)
{
    // While the component is loading, the value is merely stored; otherwise Open or Close does the
    // work, and only when the state really changes.
    if (!EnChargement) {
        if (Valeur && !FConnected)
            Open();
        else if (!Valeur && FConnected)
            Close();
    }
    FConnected = Valeur;
}

void TKWEDataBase::Open()
{
    VerifierFil("Open");
    // Being marked connected is not enough to return: when the structure table is missing or
    // inactive, the opening runs again and reloads it.
    if (FConnected && FTableStruct && FTableStruct->Active())
        return;
    if (!EnChargement && !FMoteur)
        throw TKWEDALException(QStringLiteral("Aucun moteur d'attribué pour %1 !").arg(FName));
    FConnected = true;
    ChargerStructure();
    if (EnChargement)
        return;
    try {
        FMoteur->OuvrirConnexion();
    } catch (const std::exception& e) {
        KWELog::Ecrire(QStringLiteral("TKWEDataBase.Open"), QString::fromUtf8(e.what()));
        // The flag was raised before the structure was loaded, so it must come down when the
        // connection fails; otherwise the base would pass for open and DebutBlocTransactionnel
        // would not try to open it.
        FConnected = false;
        throw;
    }
}

void TKWEDataBase::Close()
{
    VerifierFil("Close");
    if (FMoteur && FMoteur->KWEDataBaseReliee())
        FMoteur->FermerConnexion();
    SupprimerKWEDataSetRelie();
    LibererCache();
    FConnected = false;
    {
        // Both mutexes are taken in one operation, which cannot deadlock with a thread that takes
        // them in the other order. The structure and index tables go together under them, so a
        // reader holding either lock does not see one of them disappear midway.
        std::scoped_lock verrous(FSCIndex, FSCStructure);
        OublierIndexStructure();
        FTableStruct.reset();
        FTableIndex.reset();
    }
    FRelationsIntegrites.reset();
    FListeTables.Clear();
}

int TKWEDataBase::Executer(const QString& Requete)
{
    if (!FMoteur)
        throw TKWEDALException(QStringLiteral("Aucun moteur d'assigné pour la base de données \"%1\" !").arg(FDatabaseName));
    return FMoteur->Executer(Requete);
}

int TKWEDataBase::Executer(const QString& Requete, TStringList& Liste)
{
    if (!FMoteur)
        throw TKWEDALException(QStringLiteral("Aucun moteur d'assigné pour la base de données \"%1\" !").arg(FDatabaseName));
    return FMoteur->Executer(Requete, Liste);
}

void TKWEDataBase::GetTableNames(TStringList& Liste, bool LireFichierStruct)
{
    // The first way copies the list kept in memory, which Close empties, and needs no engine; the
    // second asks the engine for the tables that the database really has.
    if (LireFichierStruct) {
        Liste.Assign(FListeTables);
        return;
    }
    if (!FMoteur)
        throw TKWEDALException(QStringLiteral("Aucun moteur d'assigné pour la base de données \"%1\" !").arg(FDatabaseName));
    FMoteur->ObtenirListeTables(Liste);
}

TTourEcritureBase::TPrendre TTourEcritureBase::Definir(TPrendre Prendre)
{
    std::lock_guard<std::mutex> verrou(VerrouTourEcriture());
    // The previous function is handed back so that the caller can put it back later.
    return std::exchange(TourEcriture(), std::move(Prendre));
}

std::shared_ptr<void> TTourEcritureBase::Prendre(TKWEDataBase& Base)
{
    TKWEDAL* moteur = Base.Moteur();
    // Null means that there is nothing to wait for or give back: no engine, a block already
    // active, an engine other than the two file ones, or no function defined.
    if (!moteur || moteur->BlocTransactionnelActif())
        return nullptr;
    const QString nom = moteur->NomMoteur();
    if (nom != QLatin1String("Jet") && nom != QLatin1String("SQLite"))
        return nullptr;
    TPrendre prendre;
    {
        // The function is copied under the lock and called outside it, because the call may wait
        // for another writer. That writer gives its turn back through RetirerTour, which needs
        // this same mutex: waiting while holding it would block both.
        std::lock_guard<std::mutex> verrou(VerrouTourEcriture());
        prendre = TourEcriture();
    }
    return prendre ? prendre(Base, ObjetEcriture) : nullptr;
}

QString TTourEcritureBase::ObjetEnCours() { return ObjetEcriture; }

// The previous text is kept and restored by the destructor, so these objects nest: an inner one
// hides the outer text for its own lifetime. Both ends must run in the same thread, since the text
// belongs to the thread.
TTourEcritureBase::TObjet::TObjet(const QString& Objet) : FAvant(std::exchange(ObjetEcriture, Objet)) {}

TTourEcritureBase::TObjet::~TObjet() { ObjetEcriture = FAvant; }

void TKWEDataBase::DebutBlocTransactionnel(bool IgnorerRecupChampAuto)
{
    VerifierFil("DebutBlocTransactionnel");
    if (!FMoteur)
        throw TKWEDALException(QStringLiteral("Aucun moteur est relié à la base de données \"%1\" !").arg(FDatabaseName));
    if (!FConnected)
        Open();
    // The turn before the engine's block: a writer of this process holding the file is waited for
    // there, not in the engine. Kept by the block once it has begun (a block already active
    // refuses the second, whose turn taken again goes back at once).
    std::shared_ptr<void> tour = TTourEcritureBase::Prendre(*this);
    FMoteur->ChampAutoAIgnorer = IgnorerRecupChampAuto;
    FMoteur->DebutBlocTransactionnel();
    // When the engine refuses to begin, the exception leaves before this point and the local
    // pointer gives the turn back. Server engines have no turn, so nothing is recorded for them.
    if (tour) {
        std::lock_guard<std::mutex> verrou(VerrouTourEcriture());
        ToursTenus()[this] = std::move(tour);
    }
}

void TKWEDataBase::FinBlocTransactionnel()
{
    VerifierFil("FinBlocTransactionnel");
    if (!FMoteur)
        throw TKWEDALException(QStringLiteral("Aucun moteur est relié à la base de données \"%1\" !").arg(FDatabaseName));
    // Given back once the block has ended, committed or not.
    struct TRendre {
        // The destructor runs on a normal return and on an exception alike, so a commit that fails
        // does not leave other writers waiting for the turn.
        const TKWEDataBase* Base;
        ~TRendre() { RetirerTour(Base); }
    } rendre{this};
    FMoteur->FinBlocTransactionnel();
    FMoteur->ChampAutoAIgnorer = false;
}

void TKWEDataBase::AnnulerBlocTransactionnel()
{
    VerifierFil("AnnulerBlocTransactionnel");
    // Cancelling without an engine does nothing, whereas FinBlocTransactionnel raises: a
    // cancellation usually follows another error, which a second exception would hide.
    if (!FMoteur)
        return;
    struct TRendre {
        const TKWEDataBase* Base;
        ~TRendre() { RetirerTour(Base); }
    } rendre{this};
    FMoteur->AnnulerBlocTransactionnel();
    FMoteur->ChampAutoAIgnorer = false;
}

void TKWEDataBase::DefinirCreateurConnexion(TCreateurConnexion Createur)
{
    CreateurConnexion() = std::move(Createur);
}

void TKWEDataBase::DebutBlocSynchronisation(const QString& CheminBase, const QString& MdpBase,
                                            const QString& CheminStruct, const QString& FichierStruct)
{
    // When the path names no existing file, no mirror is made and no error is raised; the block
    // simply does not start.
    if (!QFileInfo(QString(CheminBase).replace(QLatin1Char('\\'), QLatin1Char('/'))).isFile())
        return;
    std::unique_ptr<TKWEDataBase> miroir;
    try {
        // The two exceptions in this block carry no text because the handler below replaces
        // whatever is raised by a single message.
        if (!CreateurConnexion())
            throw TKWEDALException(QString());
        // The name stops at the first dot of the file name, whereas CreerMoteur removes the last
        // extension only: "Compta.2024.mdb" gives "Compta_SYNCHRO".
        const QString nom = QFileInfo(QString(CheminBase).replace(QLatin1Char('\\'), QLatin1Char('/')))
                                .fileName()
                                .section(QLatin1Char('.'), 0, 0)
                            + QStringLiteral("_SYNCHRO");
        miroir = CreateurConnexion()(CheminBase, MdpBase, CheminStruct, FichierStruct, nom);
        if (!miroir)
            throw TKWEDALException(QString());
    } catch (...) {
        throw TKWEDALException(QStringLiteral("Impossible de créer la base de synchronisation !"));
    }
    if (!FMoteur)
        throw TKWEDALException(QStringLiteral("Aucun moteur est relié à la base de données \"%1\" !").arg(FDatabaseName));
    // The engine becomes the owner of the mirror, and must have it before its block begins.
    FMoteur->SetKWEDatabaseSynchro(std::move(miroir));
    FMoteur->DebutBlocSynchronisation();
}

void TKWEDataBase::FinBlocSynchronisation()
{
    if (!FMoteur)
        return;
    // The block is ended while the mirror still exists, and the mirror is freed afterwards.
    FMoteur->FinBlocSynchronisation();
    FMoteur->SetKWEDatabaseSynchro(nullptr);
}

// ---- Bound datasets ----

void TKWEDataBase::AjouterKWEDataSetRelie(TKWEDataSet* KWEDataSet)
{
    std::lock_guard<std::recursive_mutex> l(VerrouDataSets());
    // Removing the dataset first keeps it in the list once at most; binding it again moves it to
    // the end, where SupprimerKWEDataSetRelie starts.
    RetirerKWEDataSet(KWEDataSet);
    FListeKWEDataSetRelie.push_back(KWEDataSet);
}

void TKWEDataBase::ReferencerDataSet(const TKWEDataSet* KWEDataSet)
{
    std::lock_guard<std::recursive_mutex> l(VerrouDataSets());
    if (std::find(FReferences.begin(), FReferences.end(), KWEDataSet) == FReferences.end())
        FReferences.push_back(KWEDataSet);
}

void TKWEDataBase::DereferencerDataSet(const TKWEDataSet* KWEDataSet)
{
    std::lock_guard<std::recursive_mutex> l(VerrouDataSets());
    // Datasets are compared by address and not read, so one that is being destroyed can still be
    // taken out of both lists.
    std::erase(FReferences, KWEDataSet);
    std::erase_if(FListeKWEDataSetRelie, [KWEDataSet](const TKWEDataSet* d) { return d == KWEDataSet; });
}

void TKWEDataBase::RetirerKWEDataSet(TKWEDataSet* KWEDataSet)
{
    std::lock_guard<std::recursive_mutex> l(VerrouDataSets());
    std::erase(FListeKWEDataSetRelie, KWEDataSet);
}

void TKWEDataBase::SupprimerKWEDataSetRelie()
{
    // The list is looked at afresh on each turn because closing a dataset changes it. The lock
    // covers the choice of the dataset, not its closing, and the removal at the end of the turn
    // guarantees progress even for a dataset that was already inactive.
    for (;;) {
        TKWEDataSet* ds = nullptr;
        {
            std::lock_guard<std::recursive_mutex> l(VerrouDataSets());
            if (FListeKWEDataSetRelie.empty())
                break;
            ds = FListeKWEDataSetRelie.back();
        }
        if (ds->Active())
            ds->Close();   // closing removes it from the list
        RetirerKWEDataSet(ds);
    }
}

// ---- Table lists ----

void TKWEDataBase::InterdireInstanciationTable(const QString& Table)
{
    int i = 0;
    if (!FListeInstanciationsInterdites.Find(Table.toUpper(), i))
        FListeInstanciationsInterdites.Add(Table.toUpper());
}

void TKWEDataBase::RetirerInterdireInstanciationTable(const QString& Table)
{
    int i = 0;
    if (FListeInstanciationsInterdites.Find(Table.toUpper(), i))
        FListeInstanciationsInterdites.Delete(i);
}

bool TKWEDataBase::InstanciationInterdite(const QString& Table) const
{
    int i = 0;
    return FListeInstanciationsInterdites.Find(Table.toUpper(), i);
}

// ---- Cache ----

bool TKWEDataBase::AutoriserCache(const QString& Table) const
{
    int i = 0;
    // An entry "*" in the list keeps every table out of the cache; any other entry excludes the
    // table of that name.
    return !FTablesPasMettreEnCache.Find(Table, i) && !FTablesPasMettreEnCache.Find(QStringLiteral("*"), i);
}

void TKWEDataBase::LibererCache()
{
    // The list holds plain addresses of the tables owned by FCaches, so it is emptied before they
    // are freed.
    FListeTableIndexEnCache.Clear();
    FCaches.clear();
}

// Copies the columns of ListeIndex for all the rows of the dataset into a memory table. ListeIndex
// must include the fields of ChampsClePrimaire, since the primary index is built on the copied
// columns.
void TKWEDataBase::AjouterTableIndexEnCache(TKWEDataSet& DS, const QStringList& ListeIndex, const QString& ChampsClePrimaire)
{
    VerifierFil("AjouterTableIndexEnCache");
    const QString table = DS.NomTable(false);
    SupprimerTableIndexEnCache(table);
    auto cache = std::make_unique<TKWEMemTable>();
    cache->SetName(QStringLiteral("TableCache") + table);
    for (const QString& nom : ListeIndex) {
        TField* source = DS.FieldByName(nom);
        TField* f = cache->AddField(source->FieldName(), source->DataType(), source->Size());
        f->SetDisplayLabel(source->DisplayLabel());
    }
    cache->Open();
    // The source fields are looked up once, in the order of the cache's own fields, so that each
    // row's values line up with the columns AppendRecord fills.
    std::vector<TField*> sources;
    for (int i = 0; i < cache->FieldCount(); ++i)
        sources.push_back(DS.FieldByName(cache->Fields()[i]->FieldName()));
    // The copy walks the whole dataset, so the caller's position is kept and the linked controls
    // are suspended; both are restored on success and on failure.
    const TBookmark position = DS.GetBookmark();
    DS.DisableControls();
    try {
        cache->BeginBulkLoad();
        DS.First();
        while (!DS.Eof()) {
            std::vector<TFieldValue> valeurs;
            for (TField* s : sources)
                valeurs.push_back(s->GetData());
            cache->AppendRecord(valeurs);
            DS.Next();
        }
        cache->EndBulkLoad();
        cache->AddIndex(QStringLiteral("PrimaryKey"), ChampsClePrimaire, ixPrimary | ixUnique);
        cache->SetIndexName(QStringLiteral("PrimaryKey"));
    } catch (...) {
        if (DS.BookmarkValid(position))
            DS.GotoBookmark(position);
        DS.EnableControls();
        throw;
    }
    if (DS.BookmarkValid(position))
        DS.GotoBookmark(position);
    DS.EnableControls();
    // The table is published only once it is complete: a copy that fails leaves no partial cache
    // behind. The list keeps the table's own address, which stays valid when the vector grows,
    // because the vector moves pointers and not tables.
    FCaches.push_back(std::move(cache));
    FListeTableIndexEnCache.AddObject(table, FCaches.back().get());
}

bool TKWEDataBase::TableIndexEnCache(const QString& Table, int& Idx)
{
    VerifierFil("TableIndexEnCache");
    if (!FListeTableIndexEnCache.Find(Table, Idx))
        return false;
    // A cached table that has been closed is dropped and reported as absent. An index returned
    // with true holds only until the list next changes, because adding or deleting an entry shifts
    // the others.
    auto* t = static_cast<TKWEMemTable*>(FListeTableIndexEnCache.Objects(Idx));
    if (t && t->Active())
        return true;
    SupprimerTableIndexEnCache(Table);
    return false;
}

TKWEMemTable* TKWEDataBase::ObtenirTableIndexEnCache(int Idx) const
{
    return static_cast<TKWEMemTable*>(FListeTableIndexEnCache.Objects(Idx));
}

void TKWEDataBase::SupprimerTableIndexEnCache(const QString& Tables)
{
    VerifierFil("SupprimerTableIndexEnCache");
    // Takes several names separated by commas, blanks around them ignored: "CLIENTS, TIERS" drops
    // two tables, and a name that is not cached is passed over.
    for (const QString& brut : Tables.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        int i = 0;
        if (!FListeTableIndexEnCache.Find(brut.trimmed(), i))
            continue;
        // The address is read before the entry goes, as the index then means another entry; it is
        // what finds the owning pointer to free.
        const TObject* t = FListeTableIndexEnCache.Objects(i);
        FListeTableIndexEnCache.Delete(i);
        std::erase_if(FCaches, [t](const auto& c) { return c.get() == t; });
    }
}

// Positions the table on the record of the key and says whether it exists. The values must come in
// the order of the index fields, one to four of them; any other count raises.
bool TKWEDataBase::RechercherCle(TKWEMemTable& Table, const QStringList& Valeurs)
{
    if (Valeurs.size() < 1 || Valeurs.size() > 4)
        throw TKWEDALException(
            QStringLiteral("La recherche d'enregistrement dépasse la limite de champs pour la clé primaire (%1)!")
                .arg(Valeurs.size()));
    std::vector<Variant> cle;
    for (int i = 0; i < Valeurs.size(); ++i) {
        QString v = Valeurs[i];
        TField* f = i < Table.IndexFieldCount() ? Table.IndexFields(i) : nullptr;
        if (f && f->DataType() == ftBoolean) {
            if (v.toUpper() == QLatin1String("VRAI"))
                v = QStringLiteral("TRUE");
            else if (v.toUpper() == QLatin1String("FAUX"))
                v = QStringLiteral("FALSE");
            // Booleans reach here as French or English words and are compared as real Booleans:
            // "vrai" and "TRUE" give true, any other text gives false. Values of other types are
            // passed as text.
            cle.push_back(Variant(v.toUpper() == QLatin1String("TRUE")));
        } else
            cle.push_back(Variant(v));
    }
    return Table.FindKey(cle);
}

namespace {
// Whole lines are taken as values, so the lists given to the cache methods hold bare key values,
// not the "name=old value" lines that the engine's Modifier receives.
QStringList ValeursCle(const TStringList& l)
{
    QStringList v;
    for (int i = 0; i < l.Count(); ++i)
        v << l[i];
    return v;
}
}   // namespace

void TKWEDataBase::AjouterEnregTableEnCache(TKWEDataSet& DS)
{
    VerifierFil("AjouterEnregTableEnCache");
    int idx = 0;
    if (!TableIndexEnCache(DS.NomTable(false), idx))
        return;
    TKWEMemTable* c = ObtenirTableIndexEnCache(idx);
    c->Append();
    // Copies the dataset's current row by field name; a cached column that the dataset does not
    // have keeps what Append put there.
    for (int i = 0; i < c->FieldCount(); ++i)
        if (TField* s = DS.FindField(c->Fields()[i]->FieldName()))
            c->Fields()[i]->SetData(s->GetData());
    c->Post();
}

void TKWEDataBase::AjouterEnregTableEnCache(TKWEDataSet& DS, const Variant& ArrayValeurChamps)
{
    VerifierFil("AjouterEnregTableEnCache");
    int idx = 0;
    if (!TableIndexEnCache(DS.NomTable(false), idx))
        return;
    TKWEMemTable* c = ObtenirTableIndexEnCache(idx);
    c->Append();
    for (int i = 0; i < c->FieldCount(); ++i)
        if (TField* s = DS.FindField(c->Fields()[i]->FieldName()))
            if (ArrayValeurChamps.IsArray() && size_t(s->Index()) < ArrayValeurChamps.Items().size())
                c->Fields()[i]->SetAsVariant(ArrayValeurChamps.Items()[size_t(s->Index())]);
    c->Post();
}

namespace {
[[noreturn]] void Introuvable(const QString& Table)
{
    throw TKWEDALException(QStringLiteral("Enregistrement introuvable dans la table \"%1\" du cache !\r\n"
                                          "L'enregistrement peut avoir été modifié/supprimé !")
                               .arg(Table));
}
}   // namespace

void TKWEDataBase::ModifierEnregTableEnCache(TKWEDataSet& DS, const TStringList& ValeurClePrimaire)
{
    VerifierFil("ModifierEnregTableEnCache");
    int idx = 0;
    const QString table = DS.NomTable(false);
    if (!TableIndexEnCache(table, idx))
        return;
    TKWEMemTable* c = ObtenirTableIndexEnCache(idx);
    // The key given must be the one the cache still holds, that is, the key before the change; the
    // new values, key included, are copied from the dataset once the record is found.
    if (!RechercherCle(*c, ValeursCle(ValeurClePrimaire)))
        Introuvable(table);
    c->Edit();
    for (int i = 0; i < c->FieldCount(); ++i)
        if (TField* s = DS.FindField(c->Fields()[i]->FieldName()))
            c->Fields()[i]->SetData(s->GetData());
    c->Post();
}

void TKWEDataBase::SupprimerEnregTableEnCache(const QString& Table, const TStringList& ValeurClePrimaire)
{
    VerifierFil("SupprimerEnregTableEnCache");
    int idx = 0;
    if (!TableIndexEnCache(Table, idx))
        return;
    TKWEMemTable* c = ObtenirTableIndexEnCache(idx);
    if (!RechercherCle(*c, ValeursCle(ValeurClePrimaire)))
        Introuvable(Table);
    c->Delete();
}

// Checks without changing any row: a table that is not cached passes, a cached table without the
// record raises.
void TKWEDataBase::VerifierEnregCacheExiste(const QString& Table, const TStringList& ValeurClePrimaire)
{
    VerifierFil("VerifierEnregCacheExiste");
    int idx = 0;
    if (!TableIndexEnCache(Table, idx))
        return;
    if (!RechercherCle(*ObtenirTableIndexEnCache(idx), ValeursCle(ValeurClePrimaire)))
        Introuvable(Table);
}

// ---- Integrity ----

void TKWEDataBase::SetRelationsIntegrites(std::unique_ptr<TIntegritesBase> Regles)
{
    // The base takes ownership and the previous rules are freed. With null, both cascades fall
    // back to the engine's plain delete and update.
    FRelationsIntegrites = std::move(Regles);
}

bool TKWEDataBase::AutoriserGestionRelations() const
{
    // Never answers false: a closed base raises instead.
    if (!FConnected)
        throw TKWEDALException(QStringLiteral("La base de données n'est pas connectée !"));
    return true;
}

namespace {
// The nodes of a table: its name, then its name followed by "__2", "__3"... while registered.
std::vector<TTableIntegrite*> NoeudsDe(TIntegritesBase* Regles, const QString& Table)
{
    std::vector<TTableIntegrite*> noeuds;
    if (!Regles)
        return noeuds;
    const QString t = Table.toUpper();
    TTableIntegrite* n = Regles->Noeud(t);
    // The search stops at the first missing number: with "CLIENTS", "CLIENTS__2" and "CLIENTS__4"
    // registered, the last one is not found.
    for (int i = 2; n; ++i) {
        noeuds.push_back(n);
        n = Regles->Noeud(t + QStringLiteral("__") + QString::number(i));
    }
    return noeuds;
}

}   // namespace

void TKWEDataBase::SuppressionCascade(TKWEDataSet& Table)
{
    if (!FMoteur)
        throw TKWEDALException(QStringLiteral("Aucun moteur est relié à la base de données \"%1\" !").arg(FDatabaseName));
    const std::vector<TTableIntegrite*> noeuds = NoeudsDe(FRelationsIntegrites.get(), Table.NomTable(false));
    // A table without integrity rules has no dependants to follow, so its row goes by the engine's
    // single delete.
    if (noeuds.empty()) {
        FMoteur->Supprimer(Table);
        return;
    }
    // Every node of the table acts inside one block: the row and all its dependants go
    // together or not at all.
    ExecuterDansBlocTransactionnel(*this, [&] {
        for (TTableIntegrite* n : noeuds) {
            QStringList valeurs;
            for (const QString& c : n->IndexTable.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                TField* f = Table.FieldByName(c);
                // The values follow the order of IndexTable and a null becomes an empty text, so
                // the number of parts stays that of the key: for "CODE;LIGNE" with 401 and 2, the
                // key text is "401£¤2".
                valeurs << (f->IsNull() ? QString() : f->AsString());
            }
            n->Supprimer({valeurs.join(KSepCle)}, nullptr);
        }
    });
}

void TKWEDataBase::ModificationCascade(TKWEDataSet& Table, TStringList& ChampsModifies,
                                       TStringList& ChampsClePrimaireModifies, Variant& ValeurChamps)
{
    if (!FMoteur)
        throw TKWEDALException(QStringLiteral("Aucun moteur est relié à la base de données \"%1\" !").arg(FDatabaseName));
    const std::vector<TTableIntegrite*> noeuds = NoeudsDe(FRelationsIntegrites.get(), Table.NomTable(false));
    if (noeuds.empty()) {
        FMoteur->Modifier(Table, ChampsModifies.CommaText(), ChampsClePrimaireModifies, ValeurChamps);
        return;
    }
    // Gives a column's new value: the one in the array when it reaches that field, otherwise the
    // field's current value; a null gives an empty text.
    auto valeurDe = [&](const QString& c) {
        TField* f = Table.FieldByName(c);
        const Variant v = ValeurChamps.IsArray() && size_t(f->Index()) < ValeurChamps.Items().size()
                              ? ValeurChamps.Items()[size_t(f->Index())]
                              : f->AsVariant();
        return v.IsClear() ? QString() : VarToStr(v);
    };
    QStringList anciennes, nouvelles;
    bool cleModifiee = false;
    // The other columns are written before the key is rewritten: their UPDATE finds the row by
    // its old key, whose lines the loop below takes out of ChampsClePrimaireModifies.
    const TStringList anciennesCles(ChampsClePrimaireModifies);
    for (TTableIntegrite* n : noeuds) {
        for (const QString& c : n->IndexTable.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            int pos = -1;
            for (int i = 0; i < ChampsModifies.Count() && pos < 0; ++i)
                if (SameName(ChampsModifies[i], c))
                    pos = i;
            // A key column that did not change goes into both texts with the same value, which
            // keeps the composite keys aligned: with CODE going from A to B and LIGNE at 2, the
            // old key is "A£¤2" and the new one "B£¤2".
            if (pos < 0) {
                anciennes << valeurDe(c);
                nouvelles << valeurDe(c);
                continue;
            }
            cleModifiee = true;
            int ligne = -1;
            for (int i = 0; i < ChampsClePrimaireModifies.Count() && ligne < 0; ++i)
                if (SameName(ChampsClePrimaireModifies.Names(i), c))
                    ligne = i;
            // A changed key column must come with its "name=old value" line; without it the old
            // row could not be found, so nothing is written for this node.
            if (ligne < 0)
                throw TKWEDALException(QStringLiteral("Valeur de la clé primaire introuvable !"));
            anciennes << ChampsClePrimaireModifies.ValueFromIndex(ligne);
            nouvelles << valeurDe(c);
            // The column leaves the list of modified fields because the node's Modifier rewrites
            // the key; the engine's UPDATE must carry the other columns only.
            ChampsModifies.Delete(pos);
            ChampsClePrimaireModifies.Delete(ligne);
        }
        if (cleModifiee) {
            ExecuterDansBlocTransactionnel(*this, [&] {
                // When the key columns were the only ones modified, the list is now empty and no
                // UPDATE is sent before the cascade.
                if (ChampsModifies.Count() > 0)
                    FMoteur->Modifier(Table, ChampsModifies.CommaText(), anciennesCles, ValeurChamps);
                n->Modifier(anciennes.join(KSepCle), nouvelles.join(KSepCle), nullptr);
            });
        } else
            FMoteur->Modifier(Table, ChampsModifies.CommaText(), ChampsClePrimaireModifies, ValeurChamps);
    }
}
