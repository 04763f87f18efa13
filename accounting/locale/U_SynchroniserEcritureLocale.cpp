// The synchroniser: creation (copies and pending items taken from the builder), the run in the
// caller's thread or a thread of its own, progress, the read-back of real codes, the end of the
// run and the give-back after a failure. The entry and line steps are in
// U_SynchroniserEcritureLocale_Ecritures.cpp, the lettering and online steps in
// U_SynchroniserEcritureLocale_Selvo.cpp.
#include "accounting/locale/U_SynchroniserEcritureLocale.h"

#include "accounting/donnees/D_BDDCompta.h"
#include "accounting/ecritures/U_EcrituresDuesEnLigne.h"
#include "accounting/ecritures/U_ThreadBalanceCpt.h"
#include "accounting/ecritures/U_TourEcritureDossier.h"
#include "accounting/ecritures/U_TourEcritureDossier_Attente.h"
#include "data/noyau/U_TourEcritureBase.h"
#include "data/noyau/U_TransactionBase.h"
#include "common/U_KWEDossier.h"
#include "common/U_ListeAppli.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "core/U_KWEParametre.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_KWETable.h"
#include "forms/F_Attente.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/db/DB.h"
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Exception.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRandomGenerator>
#include <optional>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>

namespace {

// Ten characters drawn from letters and digits: the run's connections are told apart by them,
// and a name of letters and digits is safe wherever the name travels.
QString SuffixeAleatoire()
{
    static const QString Caracteres =
        QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    QString s;
    for (int i = 0; i < 10; ++i)
        s += Caracteres.at(int(QRandomGenerator::system()->bounded(quint32(Caracteres.size()))));
    return s;
}

// Held by a run's thread while it hands its end handler to the main thread, and taken by the
// handler before it reads what the thread gave it.
std::mutex& VerrouRemiseFin()
{
    static std::mutex m;
    return m;
}

QString TexteException(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const Exception& x) {
        return x.Message();
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("Erreur inconnue");
    }
}

}  // namespace

// ---- Creation and destruction ----

TSynchroniserEcritureLocale::TSynchroniserEcritureLocale(const TRemiseSynchroEcritureLocale& Remise)
    : FRemise(Remise), FEcrCode(Remise.EcrCode), FAsynchrone(Remise.Asynchrone),
      FSynchroniserSelvo(Remise.SynchroniserSelvo), FAfficherAttente(!Remise.Asynchrone),
      FLienFin(std::make_shared<TLienFin>())
{
    FLienFin->Synchro = this;
    if (DataModuleBDDComptaExiste())
        if (TKWEDataBase* dossier = DataModuleBDDCompta()->DatabaseD_COMPTA())
            FDossierServeur = TThreadBalanceCpt::CopieEnLigne(*dossier);
    FLiaison = LireLiaisonRun(FDossierServeur.has_value());
    if (!FAsynchrone) {
        FAttenteSynchro = std::make_unique<TAttente>();
        FAttenteSynchro->SurTraitement = [this](QObject*) { ExecuterSynchronisation(); };
    }
    CopierTableLocale(Remise.KbmMemTableEcriture, FKbmMemTableEcriture, FEcrCode);
    CopierTableLocale(Remise.KbmMemTableLigneEcriture, FKbmMemTableLigneEcriture, FEcrCode);
    CopierTableLocale(Remise.KbmMemTableHistoEcriture, FKbmMemTableHistoEcriture, FEcrCode);
    CopierTableLocale(Remise.KbmMemTableHistoLigneEcriture, FKbmMemTableHistoLigneEcriture, FEcrCode);
    CopierTableLocale(Remise.KbmMemTableSectionDerev, FKbmMemTableSectionDerev, 0);
    if (Remise.DictionnaireCompteSelvo) {
        FDictionnaireCompteSelvo = *Remise.DictionnaireCompteSelvo;
        Remise.DictionnaireCompteSelvo->clear();
    }
    // An item belongs to the run when its key is in the copy (searched on the copy's index).
    auto dans = [](TKWEMemTable* Copie, int Code) {
        return Copie && Copie->Active() && Copie->FindKey({Variant(Code)});
    };
    TKWEMemTable* lignes = FKbmMemTableLigneEcriture.get();
    TKWEMemTable* histoLignes = FKbmMemTableHistoLigneEcriture.get();
    TKWEMemTable* entetes = FKbmMemTableEcriture.get();
    TransfererListeEcriture(Remise.ListeEcheances, FListeEcheances,
                            [&](const TEcheance& e) { return dans(lignes, e.LE_CODE); });
    TransfererListeEcriture(Remise.ListeAnalytique, FListeAnalytique,
                            [&](const TAnalytique& a) { return dans(lignes, a.LE_CODE); });
    TransfererListeEcriture(Remise.ListeHistoAnalytique, FListeHistoAnalytique,
                            [&](const TAnalytique& a) { return dans(histoLignes, a.LE_CODE); });
    TransfererListeEcriture(Remise.ListeRepartTVA, FListeRepartTVA,
                            [&](const TRepartitionTVA& r) { return dans(lignes, r.LE_CODE); });
    TransfererListeEcriture(Remise.ListeChargePeriodique, FListeChargePeriodique,
                            [&](int c) { return dans(lignes, c); });
    TransfererListeEcriture(Remise.ListeVMP, FListeVMP, [&](int c) { return dans(lignes, c); });
    TransfererListeEcriture(Remise.ListeLettrage, FListeLettrage,
                            [&](const TLigneLettrage& l) { return dans(entetes, l.ECR_CODE); });
    TransfererListeEcriture(Remise.ListeEcritureSelvo, FListeEcritureSelvo,
                            [&](const TEcritureSelvo& s) { return dans(entetes, s.ECR_CODE); });
    TransfererListeEcriture(Remise.ListeLigneEcritureSelvo, FListeLigneEcritureSelvo,
                            [&](const TLigneEcritureSelvo& s) { return dans(entetes, s.ECR_CODE); });
    // Balance movements are not chosen by entry: all of them go.
    if (Remise.ListeBalance) {
        FListeBalance = std::move(*Remise.ListeBalance);
        Remise.ListeBalance->clear();
    }
}

TSynchroniserEcritureLocale::~TSynchroniserEcritureLocale()
{
    {
        std::lock_guard<std::mutex> l(FLienFin->Verrou);
        FLienFin->Synchro = nullptr;
    }
    if (FThreadSynchro.joinable()) {
        const TPorteurTourEnAttente porteur;
        // A destructor's wait: it ends before the synchroniser goes.
        const TAttenteSansAbandon sansAbandon;
        JoindreThread();   // at once when the thread has already ended
    }
    try {
        TerminerSurThreadPrincipal();
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale.Destroy : ") + QString::fromUtf8(e.what()));
    }
}

template <class T, class Appartient>
void TSynchroniserEcritureLocale::TransfererListeEcriture(std::vector<T>* Source, std::vector<T>& Destination,
                                                           Appartient Test)
{
    if (!Source)
        return;
    if (FEcrCode == 0) {
        for (T& t : *Source)
            Destination.push_back(std::move(t));
        Source->clear();
        return;
    }
    std::vector<T> restent;
    for (T& t : *Source) {
        if (Test(t))
            Destination.push_back(std::move(t));
        else
            restent.push_back(std::move(t));
    }
    *Source = std::move(restent);
}

void TSynchroniserEcritureLocale::FiltrerTableLocale(TKWEMemTable& Table, int Code, bool Actif)
{
    if (Code == 0)
        return;
    if (Actif) {
        Table.SetFilter(QStringLiteral("ECR_CODE = %1").arg(Code));
        Table.SetFiltered(true);
    } else {
        Table.SetFiltered(false);
    }
}

void TSynchroniserEcritureLocale::CopierTableLocale(TKWEMemTable* Source, std::unique_ptr<TKWEMemTable>& Copie,
                                                    int Code)
{
    if (!Source || !Source->Active())
        return;
    FiltrerTableLocale(*Source, Code, true);
    try {
        Copie = std::make_unique<TKWEMemTable>();
        Copie->LoadFromDataSet(*Source, TKWEMemTableCopyTableOptions(mtcpoStructure | mtcpoProperties | mtcpoFieldIndex));
        if (Code != 0) {
            while (Source->RecordCount() > 0) {
                Source->First();
                Source->Delete();
            }
        } else {
            Source->EmptyTable();
        }
    } catch (...) {
        FiltrerTableLocale(*Source, Code, false);
        throw;
    }
    FiltrerTableLocale(*Source, Code, false);
}

std::unique_ptr<ISynchroniserEcritureLocale> TSynchroniserEcritureLocale::Creer(const TRemiseSynchroEcritureLocale& Remise)
{
    return std::make_unique<TSynchroniserEcritureLocale>(Remise);
}

// ---- What the builder calls ----

void TSynchroniserEcritureLocale::Executer()
{
    FixerEtat(ttesEnCours);
    PreparerBalances();
    // The firm's function list is read here, on the main thread, for the review step.
    try {
        FAvecORI = ApplisInstallees().Contient(aORI);
    } catch (const std::exception& e) {
        FAvecORI = false;
        KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale.Executer : ") + QString::fromUtf8(e.what()));
    }
    if (FAsynchrone) {
        LierBasesAvantLeThread();
        std::weak_ptr<TLienFin> lien = FLienFin;
        FThreadFini = false;
        FThreadSynchro = std::thread([this, lien] {
            QString erreur;
            bool abandon = false;
            const TTourEcritureBase::TObjet objet(QStringLiteral("Synchronisation"));
            try {
                ExecuterSynchronisation();
            } catch (const EAttenteAbandonnee& e) {
                erreur = e.Message();
                abandon = true;
            } catch (...) {
                erreur = TexteException(std::current_exception());
                if (erreur.isEmpty())
                    erreur = QStringLiteral(" ");
            }
            // Kept on the run: whoever ends it shows it, should the end handler find no
            // synchroniser (read on the main thread once the thread is joined, or after the
            // hand-over below).
            FErreurRun = erreur;
            FAbandonRun = abandon;
            // What the main thread bound and the run did not use goes with the run's thread.
            FBaseSynchroPreparee.reset();
            FBaseSelvoPreparee.reset();
            FBaseRevisionPreparee.reset();
            // The end handler runs on the main thread; the synchroniser may be gone by then.
            QObject* app = QCoreApplication::instance();
            auto fin = [lien, erreur, abandon] {
                // What this thread wrote into the handler is read once its hand-over is over.
                { const std::lock_guard<std::mutex> remise(VerrouRemiseFin()); }
                std::shared_ptr<TLienFin> l = lien.lock();
                TSynchroniserEcritureLocale* s = nullptr;
                if (l) {
                    std::lock_guard<std::mutex> v(l->Verrou);
                    s = l->Synchro;
                }
                if (s)
                    s->SurFinThreadSynchro(erreur, abandon);
                else if (!erreur.isEmpty())
                    // Shown already by whoever ended the run and freed its synchroniser.
                    KWELog::Signaler(QStringLiteral("Erreur thread : ") + erreur);
            };
            if (app) {
                // Handed over under a lock of the program's own too (the event queue's is Qt's,
                // which the sanitizers do not see).
                const std::lock_guard<std::mutex> remise(VerrouRemiseFin());
                QMetaObject::invokeMethod(app, fin, Qt::QueuedConnection);
            }
            FThreadFini = true;
        });
        return;
    }
    try {
        FAttenteSynchro->Executer();
    } catch (...) {
        TerminerSurThreadPrincipal();
        throw;
    }
    TerminerSurThreadPrincipal();
}

void TSynchroniserEcritureLocale::SurFinThreadSynchro(const QString& Erreur, bool AttenteAbandonnee)
{
    // What the thread handed over is what it kept on the run.
    Q_UNUSED(Erreur);
    Q_UNUSED(AttenteAbandonnee);
    MontrerErreurRun();
    if (FThreadSynchro.joinable())
        FThreadSynchro.join();
    TerminerSurThreadPrincipal();
}

void TSynchroniserEcritureLocale::MontrerErreurRun()
{
    if (FErreurRun.isEmpty() || FErreurRunMontree)
        return;
    FErreurRunMontree = true;
    const QString technique = QStringLiteral("Erreur thread (%1) : %2").arg(FThreadIdEnCours.load()).arg(FErreurRun.trimmed());
    // A wait given up is said in its own words; the thread's number is for the log.
    if (FAbandonRun)
        KWELog::Signaler(technique);
    QString message = FAbandonRun ? FErreurRun.trimmed() : technique;
    // A failed run gives its entries back: to a builder being freed, they are lost.
    const bool perdues = FGenerateurLibere && FEchec.load();
    if (perdues)
        message += QStringLiteral("\r\n\r\nLa saisie qui gardait ces écritures est fermée : elles n'ont pas été enregistrées dans le "
                                  "dossier et sont perdues. Saisissez-les à nouveau.");
    KweMessageDlg::Afficher(message, FAbandonRun && !perdues ? mtWarning : mtError,
                            TMsgDlgButtons{mbOK});
}

void TSynchroniserEcritureLocale::JoindreThread()
{
    if (!FThreadSynchro.joinable())
        return;
    if (!FThreadFini.load())
        AttendreFinRun([this] { return FThreadFini.load(); });
    // Its end handler, run meanwhile by the waiting window's events, may have joined it.
    if (FThreadSynchro.joinable())
        FThreadSynchro.join();
}

void TSynchroniserEcritureLocale::AttendreFin()
{
    if (FThreadSynchro.joinable()) {
        // With the writers' turn held here (an entry still open), a run that has not taken it
        // yet gives up at once instead of waiting for it until its bound, this thread with it.
        const TPorteurTourEnAttente porteur;
        JoindreThread();
    }
    TerminerSurThreadPrincipal();
}

void TSynchroniserEcritureLocale::TerminerSurThreadPrincipal()
{
    // Not started, already finished, or a thread not yet joined (its end handler comes later).
    if (FTermine || FThreadSynchro.joinable() || ObtenirAvancementSynchro().Etat != ttesEnCours)
        return;
    FTermine = true;
    if (FEchec.load()) {
        RendreAuGenerateur();
    } else {
        // The run is committed: a refresh that fails is logged, and gives nothing back.
        try {
            RafraichirTablesModule();
        } catch (...) {
            KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : tables du module non relues après le run %1 : %2")
                                 .arg(FThreadIdEnCours.load())
                                 .arg(TexteException(std::current_exception())));
        }
    }
    if (!FEchec.load() && !FListeBalance.empty()) {
        // What the balance step changed, on the module's side.
        TDataModuleBDDCompta* dm = DataModuleBDDCompta();
        dm->RafraichirTableauAccueil = true;
        if (FResultatChange.load()) {
            dm->ResultatAJour = false;
            CacheResultatExercice().ResultatAJour = false;
        }
    }
    FixerEtat(ttesTermine);
    // A run in its thread ended here rather than by its end handler (a new synchroniser for the
    // same entry, the builder freed): its failure is shown now.
    MontrerErreurRun();
}

TAvancementSynchro TSynchroniserEcritureLocale::ObtenirAvancementSynchro()
{
    std::lock_guard<std::mutex> l(FSectionCritiqueAvancement);
    TAvancementSynchro a;
    a.Etat = FEtatEnCours;
    a.Libelle = FTraitementEnCours;
    a.Avancement = FAvancementEnCours;
    a.Max = FMaxEnCours;
    return a;
}

int TSynchroniserEcritureLocale::ObtenirEcrCodeDistant(int Code)
{
    if (Code == 0)
        return 0;
    const auto it = FDictionnaireEcrCode.find(Code);
    return it == FDictionnaireEcrCode.end() || it->second == 0 ? Code : it->second;
}

int TSynchroniserEcritureLocale::ObtenirLeCodeDistant(int LeCode)
{
    const auto it = FDictionnaireLeCode.find(LeCode);
    return it == FDictionnaireLeCode.end() || it->second == 0 ? LeCode : it->second;
}

// ---- Progress ----

void TSynchroniserEcritureLocale::DebuterTraitement(int Max, const QString& Libelle)
{
    std::lock_guard<std::mutex> l(FSectionCritiqueAvancement);
    FTraitementEnCours = Libelle;
    FAvancementEnCours = 0;
    FMaxEnCours = Max;
    if (FAfficherAttente && FAttenteSynchro) {
        FAttenteSynchro->SetPosition(0);
        FAttenteSynchro->SetValeurMax(Max);
        FAttenteSynchro->SetTitre(Libelle);
    }
}

void TSynchroniserEcritureLocale::IncrementerAvancement()
{
    std::lock_guard<std::mutex> l(FSectionCritiqueAvancement);
    ++FAvancementEnCours;
    if (FAfficherAttente && FAttenteSynchro)
        FAttenteSynchro->SetPosition(FAttenteSynchro->Position() + 1);
}

void TSynchroniserEcritureLocale::FixerEtat(TTypeEtatSynchro Etat)
{
    std::lock_guard<std::mutex> l(FSectionCritiqueAvancement);
    FEtatEnCours = Etat;
}

// ---- The run ----

std::unique_ptr<TKWEDataBase> TSynchroniserEcritureLocale::CreerBaseSynchro()
{
    auto base = std::make_unique<TKWEDataBase>();
    const QString nom = QStringLiteral("DB_D_THREADSYNCHRO") + SuffixeAleatoire();
    base->SetName(nom);
    base->SetDatabaseName(nom);
    // The run's transaction stays open for the whole run: on a file base it needs a connection of
    // its own, or the main thread's writes would join it (and be rolled back with it).
    base->SetConnexionPrivee(true);
    LierBaseSynchro(*base);
    return base;
}

void TSynchroniserEcritureLocale::LierBaseSynchro(TKWEDataBase& Base)
{
    // A dossier on a server: a connection of the run's own to the schema the module is bound to,
    // with the same account (read on the main thread when the synchroniser was made).
    if (FDossierServeur) {
        Base.SetRepertoireStructure(FDossierServeur->RepertoireStructure);
        Base.SetNomFichierStruct(FDossierServeur->FichierStructure);
        Base.CreerMoteur(tmkMySQL);
        Base.Moteur()->Configurer(FDossierServeur->Parametres);
        Base.Moteur()->GestionCaractereEchappement = FDossierServeur->GestionCaractereEchappement;
        Base.Open();
        return;
    }
    VerifierLiaison();
    InitBDD(&Base, FLiaison.RepertoireDossier + QStringLiteral("\\D_COMPTA.MDB"), false);
}

TSynchroniserEcritureLocale::TLiaisonRun TSynchroniserEcritureLocale::LireLiaisonRun(bool DossierServeur)
{
    TLiaisonRun l;
    try {
        if (DataModuleBDDCommunExiste())
            l.RepertoireDossier = RepertoireDossierEnCours();
    } catch (const std::exception& e) {
        // No dossier open: a run that binds by the folder fails on the missing base, in words.
        KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : dossier en cours non lu : ") + QString::fromUtf8(e.what()));
    }
    // The dossier's bases are bound with the engine of the dossiers server's address.
    l.ServiceDonnees = !DossierServeur && TypeMoteurSelonChemin(ParametrageCommun().AdrSrvDossiers) == tmkWebService;
    l.ModeAccesClient = DataModuleBDDCommunExiste() && DataModuleBDDCommun()->ModeAccesClient();
    l.AvecIdentifiant = KWEParametre::Existe(QStringLiteral("/UUID="));
    return l;
}

void TSynchroniserEcritureLocale::VerifierLiaison() const
{
    if (FLiaison.ServiceDonnees && FLiaison.ModeAccesClient && !FLiaison.AvecIdentifiant)
        throw EGestion(QStringLiteral("Synchronisation impossible : le dossier est servi par le service de données en accès "
                                      "client et le programme a été lancé sans l'identifiant du poste (/UUID=). Rien n'a été "
                                      "enregistré dans le dossier, les écritures restent à synchroniser."));
}

std::unique_ptr<TKWEDataBase> TSynchroniserEcritureLocale::CreerBaseSynchroRevision()
{
    auto base = std::make_unique<TKWEDataBase>();
    const QString nom = QStringLiteral("DB_D_THREADSYNCHRO_REV") + SuffixeAleatoire();
    base->SetName(nom);
    base->SetDatabaseName(nom);
    base->SetConnexionPrivee(true);
    LierBaseSynchroRevision(*base);
    return base;
}

void TSynchroniserEcritureLocale::LierBaseSynchroRevision(TKWEDataBase& Base)
{
    VerifierLiaison();
    InitBDD(&Base, FLiaison.RepertoireDossier + QStringLiteral("\\D_REVISION.MDB"), false);
}

std::unique_ptr<TKWEDataBase> TSynchroniserEcritureLocale::CreerBaseSynchroSelvo()
{
    auto base = std::make_unique<TKWEDataBase>();
    const QString nom = QStringLiteral("DB_D_THREADSYNCHRO_SELVO") + SuffixeAleatoire();
    base->SetName(nom);
    base->SetDatabaseName(nom);
    LierBaseSynchroSelvo(*base);
    if (!base->Connected())
        base->Open();
    return base;
}

void TSynchroniserEcritureLocale::LierBaseSynchroSelvo(TKWEDataBase& Base)
{
    if (!PreparerConnexionMySQLDossier(&Base, false, false, false))
        throw EGestion(QStringLiteral("Synchronisation : la copie en ligne du dossier n'est pas joignable !"));
}

void TSynchroniserEcritureLocale::ExecuterSynchronisation()
{
    // A run whose dossier transaction the server ended (a deadlock with another workstation, a
    // lock wait timed out, the link lost) left nothing in the dossier: it goes again whole, from a
    // new connection, a few times, then is reported in words.
    for (int essai = 1;; ++essai) {
        try {
            ExecuterRun();
            return;
        } catch (const ETransactionInterrompue& e) {
            if (!FEchec.load() || essai >= KEssaisRunInterrompu)
                throw;
            KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : run repris en entier (essai %1) : %2")
                                 .arg(essai + 1)
                                 .arg(e.Message()));
            // No code of the run was given: the next try writes every row anew.
            FDictionnaireEcrCode.clear();
            FDictionnaireLeCode.clear();
            FDictionnaireEchCode.clear();
            FDictionnaireEcrCodeSelvo.clear();
            QThread::msleep(ulong(QRandomGenerator::global()->bounded(20, 120) * essai));
        }
    }
}

void TSynchroniserEcritureLocale::LierBasesAvantLeThread()
{
    FErreurLiaison = nullptr;
    try {
        // Refused in words before any binding could ask the user.
        VerifierLiaison();
        // A dossier on a server is bound from the settings read when the synchroniser was made.
        if (!FDossierServeur)
            FBaseSynchroPreparee = CreerBaseSynchro();
        if (FSynchroniserSelvo)
            FBaseSelvoPreparee = CreerBaseSynchroSelvo();
        // The review step's base, when the run has lines of the review to point at their codes.
        if (FAvecORI && (!FListeChargePeriodique.empty() || !FListeVMP.empty()))
            FBaseRevisionPreparee = CreerBaseSynchroRevision();
    } catch (...) {
        FBaseSynchroPreparee.reset();
        FBaseSelvoPreparee.reset();
        FBaseRevisionPreparee.reset();
        FErreurLiaison = std::current_exception();
    }
}

void TSynchroniserEcritureLocale::ExecuterRun()
{
    // A random token rather than the thread's id: threads of two workstations writing the same
    // dossier can carry the same id, and would read back each other's rows.
    FThreadIdEnCours = QRandomGenerator::system()->bounded(1u, quint32(INT_MAX));
    FEchec = false;
    FIssueInconnue = false;
    // Once the dossier has committed the run, nothing of it is ever given back to the builder: a
    // failure after that point is reported and logged, and the entries stay written once.
    bool dossierValide = false;
    try {
        if (FErreurLiaison)
            std::rethrow_exception(std::exchange(FErreurLiaison, nullptr));
        // Bound on the main thread (a run in its thread), or here.
        FDataBaseSynchro = FBaseSynchroPreparee ? std::move(FBaseSynchroPreparee) : CreerBaseSynchro();
        FDataBaseSynchro->Adopter();
        FNomBaseSynchro = FDataBaseSynchro->DatabaseName();
        if (FSynchroniserSelvo) {
            FDataBaseSelvo = FBaseSelvoPreparee ? std::move(FBaseSelvoPreparee) : CreerBaseSynchroSelvo();
            FDataBaseSelvo->Adopter();
        }
        FListeEcrCodeTemp.clear();
        FListeLeCodeTemp.clear();
        FListeEchCodeTemp.clear();
        FComptesBalanceEnLigne.clear();
        // The run's writes are one transaction: a failure leaves no row of the run behind and
        // its entries go back to the builder. The runs and the direct builder's entries of this
        // process take turns on the dossier base: the file engines let one transaction write at a
        // time, and two server transactions that mark and clear their rows by token would lock
        // each other's rows (another process's run waits on the base's own locks).
        const QString moteur = FDataBaseSynchro->Moteur() ? FDataBaseSynchro->Moteur()->NomMoteur() : QString();
        FTransactionRun = moteur == QLatin1String("Jet") || moteur == QLatin1String("SQLite") ? ttrBloc
                          : moteur == QLatin1String("MySQL")                                   ? ttrServeur
                                                                                               : ttrEtapes;
        std::optional<TTourEcritureDossier> tour;
        if (FTransactionRun != ttrEtapes)
            tour.emplace(QStringLiteral("Synchronisation"), false);
        // What an earlier run owes the copy goes first, entry by entry; what cannot go stays owed.
        if (FDataBaseSelvo) {
            PreparerEcrituresDuesEnLigne(*FDataBaseSynchro);
            try {
                EnvoyerEcrituresDuesEnLigne(*FDataBaseSynchro, *FDataBaseSelvo);
            } catch (const std::exception& e) {
                KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : écritures dues à la copie en ligne : ")
                                 + QString::fromUtf8(e.what()));
            }
        }
        // The online copy's writes of the run are one transaction of the run's online connection,
        // committed only once the dossier's is: a run that fails leaves nothing online either.
        std::optional<TTransactionBase> enLigne;
        if (FDataBaseSelvo)
            enLigne.emplace(*FDataBaseSelvo);
        // On a server the run's transaction is the data layer's (see U_TransactionBase.h): one the
        // server ends refuses every later statement of the run.
        std::optional<TTransactionBase> serveur;
        if (FTransactionRun == ttrBloc)
            FDataBaseSynchro->DebutBlocTransactionnel(true);
        else if (FTransactionRun == ttrServeur)
            serveur.emplace(*FDataBaseSynchro);
        try {
            ExecuterEtapes();
            if (enLigne)
                NoterEcrituresDues();
            NettoyerMarqueursSynchro();
            if (FTransactionRun == ttrBloc)
                FDataBaseSynchro->FinBlocTransactionnel();
            else if (serveur)
                ValiderSurServeur(*serveur);
            dossierValide = true;
        } catch (...) {
            TerminerRevision(false);
            try {
                if (FTransactionRun == ttrBloc)
                    FDataBaseSynchro->AnnulerBlocTransactionnel();
                else if (serveur)
                    serveur->Annuler();
            } catch (const std::exception& e) {
                KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : annulation : ") + QString::fromUtf8(e.what()));
            }
            throw;
        }
        serveur.reset();
        // The review rows point at the codes the dossier now holds.
        try {
            TerminerRevision(true);
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : la base de révision n'a pas reçu le run %1 : %2")
                                 .arg(FThreadIdEnCours.load())
                                 .arg(QString::fromUtf8(e.what())));
        }
        // The dossier holds the run: its entries are not given back, whatever the copy answers.
        // What the copy does not commit stays owed by the dossier, for the next run.
        if (enLigne) {
            try {
                CopierBalancesEnLigne();
                AvantValidationEnLigne();
                enLigne->Valider();
                enLigne.reset();
                SolderEcrituresDuesEnLigne(*FDataBaseSynchro, FEcrituresDues);
                SolderBalancesDuesEnLigne(*FDataBaseSynchro, FComptesBalanceEnLigne);
            } catch (const std::exception& e) {
                enLigne.reset();
                KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : la copie en ligne n'a pas reçu le run %1, "
                                                "ses écritures lui sont dues : %2")
                                     .arg(FThreadIdEnCours.load())
                                     .arg(QString::fromUtf8(e.what())));
            }
        }
        FEcrituresDues.clear();
        FComptesBalanceEnLigne.clear();
        FDictionnaireCompteSelvo.clear();
    } catch (...) {
        // A run of unknown outcome keeps its entries out of the builder: given back, they would be
        // written a second time if the dossier holds them.
        FEchec = !dossierValide && !FIssueInconnue.load();
        if (FIssueInconnue.load()) {
            FDictionnaireEcrCode.clear();
            FDictionnaireLeCode.clear();
            FDictionnaireEchCode.clear();
        }
        if (dossierValide)
            KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : échec après la validation du run %1 par le "
                                            "dossier, ses écritures restent écrites : %2")
                                 .arg(FThreadIdEnCours.load())
                                 .arg(TexteException(std::current_exception())));
        FListeEcrCodeTemp.clear();
        FListeLeCodeTemp.clear();
        FListeEchCodeTemp.clear();
        FAnalytiqueSelvo.clear();
        FLettrageEnLigne.clear();
        FEcrituresDues.clear();
        FComptesBalanceEnLigne.clear();
        TerminerRevision(false);
        // The copy's connection, its transaction rolled back, serves a run tried again (bound on
        // the main thread, it is not bound anew here).
        if (FAsynchrone && FDataBaseSelvo)
            FBaseSelvoPreparee = std::move(FDataBaseSelvo);
        FDataBaseSelvo.reset();
        FDataBaseSynchro.reset();
        throw;
    }
    FListeEcrCodeTemp.clear();
    FListeLeCodeTemp.clear();
    FListeEchCodeTemp.clear();
    FAnalytiqueSelvo.clear();
    FDataBaseSelvo.reset();
    FDataBaseSynchro.reset();
}

void TSynchroniserEcritureLocale::ValiderSurServeur(TTransactionBase& Transaction)
{
    try {
        Transaction.Valider();
    } catch (const EValidationIncertaine& e) {
        // The COMMIT's reply was lost: an entry of the run, looked up by its real code, says
        // whether the dossier holds the run before anything is given back or told.
        const std::optional<bool> enregistre = RunEnregistre();
        if (enregistre.value_or(false)) {
            KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : run %1 enregistré par le dossier, la réponse du "
                                            "serveur à sa validation ayant été perdue")
                                 .arg(FThreadIdEnCours.load()));
            return;
        }
        // Not stored: the run goes again whole, as after a deadlock.
        if (enregistre)
            throw ETransactionInterrompue(ETransactionInterrompue::TCause::LiaisonPerdue);
        FIssueInconnue = true;
        KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : run %1 d'issue inconnue, le serveur restant injoignable")
                             .arg(FThreadIdEnCours.load()));
        throw EGestion(QStringLiteral("La liaison avec le serveur de données \"%1\" a été perdue pendant l'enregistrement des "
                                      "écritures dans le dossier, et le serveur n'a pas pu être joint ensuite pour savoir si "
                                      "elles ont été enregistrées. Elles ne seront pas envoyées de nouveau : vérifiez que le "
                                      "serveur est en marche, puis cherchez-les dans le journal avant de les saisir de "
                                      "nouveau.")
                           .arg(e.Serveur()));
    }
}

std::optional<bool> TSynchroniserEcritureLocale::RunEnregistre()
{
    // An entry the run inserted (a temporary code given its real one); an updated entry proves
    // nothing, it was there before.
    const struct {
        TKWEMemTable* Copie;
        const char* Table;
        const char* Code;
    } tables[] = {{FKbmMemTableEcriture.get(), "ECRITURE", "ECR_CODE"},
                  {FKbmMemTableHistoEcriture.get(), "HISTO_ECRITURE", "HE_CODE"}};
    for (const auto& t : tables) {
        if (!t.Copie || !t.Copie->Active())
            continue;
        TField* code = t.Copie->FieldByName(QString::fromLatin1(t.Code));
        for (t.Copie->First(); !t.Copie->Eof(); t.Copie->Next()) {
            const int temp = code->AsInteger();
            const auto it = FDictionnaireEcrCode.find(temp);
            if (temp > 0 || it == FDictionnaireEcrCode.end() || it->second <= 0)
                continue;
            return TTransactionBase::EstEnregistree(
                *FDataBaseSynchro, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3")
                                       .arg(QString::fromLatin1(t.Table), QString::fromLatin1(t.Code))
                                       .arg(it->second));
        }
    }
    return std::nullopt;
}

void TSynchroniserEcritureLocale::ExecuterEtapes()
{
    SynchroniserEcritures();
    SynchroniserHistoEcritures();
    SynchroniserLignesEcritures();
    SynchroniserHistoLignesEcritures();
    SynchroniserEcheances();
    SynchroniserBalances();
    SynchroniserAnalytique();
    SynchroniserHistoAnalytique();
    SynchroniserSectionsAnaRevisees();
    SynchroniserRepartitionsTVA();
    if (FAvecORI)
        MettreAJourORI();
    SynchroniserLettrage();
    if (FSynchroniserSelvo && FDataBaseSelvo && FKbmMemTableEcriture && FKbmMemTableEcriture->RecordCount() > 0)
        ExecuterEtapesSelvo();
    EnvoyerLettrageEnLigne();
    DebuterTraitement(0, QStringLiteral("Finalisation du traitement..."));
}

void TSynchroniserEcritureLocale::NoterEcrituresDues()
{
    FEcrituresDues.clear();
    TKWEMemTable* t = FKbmMemTableEcriture.get();
    if (!t || !t->Active())
        return;
    TField* code = t->FieldByName(QStringLiteral("ECR_CODE"));
    for (t->First(); !t->Eof(); t->Next()) {
        const auto it = FDictionnaireEcrCode.find(code->AsInteger());
        if (it != FDictionnaireEcrCode.end() && it->second > 0)
            FEcrituresDues.insert(it->second);
    }
    // The entries of every line of the groups the run lettered: the lines it named, and the stored
    // lines of a group it extended, whose partial flag, late flag and date it may have rewritten.
    std::unique_ptr<TKWEQuery> ligne, groupe;
    std::set<std::pair<QString, QString>> groupes;
    for (const TLigneLettrage& l : FListeLettrage) {
        for (const auto& [code, date] : l.ListeLeCode) {
            const auto it = code < 0 ? FDictionnaireLeCode.find(code) : FDictionnaireLeCode.end();
            const int reel = code < 0 ? (it == FDictionnaireLeCode.end() ? 0 : it->second) : code;
            if (reel <= 0)
                continue;
            if (!ligne)
                ligne = KWEBdd::CreerRequete(FDataBaseSynchro.get(),
                                             QStringLiteral("SELECT ECR_CODE, CPT_CODE, LE_LET FROM LIGNE_ECRITURE WHERE LE_CODE = :LE_CODE"),
                                             false);
            ligne->Close();
            ligne->ParamByName(QStringLiteral("LE_CODE")).SetAsInteger(reel);
            ligne->Open();
            if (ligne->Eof())
                continue;
            FEcrituresDues.insert(ligne->Fields()[0]->AsInteger());
            if (!ligne->Fields()[2]->AsString().isEmpty())
                groupes.emplace(ligne->Fields()[1]->AsString(), ligne->Fields()[2]->AsString());
        }
    }
    for (const auto& [compte, lettre] : groupes) {
        if (!groupe)
            groupe = KWEBdd::CreerRequete(FDataBaseSynchro.get(),
                                          QStringLiteral("SELECT DISTINCT ECR_CODE FROM LIGNE_ECRITURE WHERE CPT_CODE = :CPT_CODE AND "
                                                         "LE_LET = :LE_LET"),
                                          false);
        groupe->Close();
        groupe->ParamByName(QStringLiteral("CPT_CODE")).SetAsString(compte);
        groupe->ParamByName(QStringLiteral("LE_LET")).SetAsString(lettre);
        groupe->Open();
        for (; !groupe->Eof(); groupe->Next())
            FEcrituresDues.insert(groupe->Fields()[0]->AsInteger());
    }
    NoterEcrituresDuesEnLigne(*FDataBaseSynchro, FEcrituresDues);
    NoterBalancesDuesEnLigne(*FDataBaseSynchro, FComptesBalanceEnLigne);
}

void TSynchroniserEcritureLocale::NettoyerMarqueursSynchro()
{
    struct TMarque {
        const char* Table;
        const char* CodeTemp;
        const char* ThreadId;
        bool Ecrit;
    };
    auto ecrit = [](const std::unique_ptr<TKWEMemTable>& t) { return t && t->Active() && t->RecordCount() > 0; };
    const TMarque marques[] = {
        {"ECRITURE", "ECR_CODE_TEMP", "ECR_THREADID", ecrit(FKbmMemTableEcriture)},
        {"HISTO_ECRITURE", "HE_CODE_TEMP", "HE_THREADID", ecrit(FKbmMemTableHistoEcriture)},
        {"LIGNE_ECRITURE", "LE_CODE_TEMP", "LE_THREADID", ecrit(FKbmMemTableLigneEcriture)},
        {"HISTO_LIGNE_ECRITURE", "HLE_CODE_TEMP", "HLE_THREADID", ecrit(FKbmMemTableHistoLigneEcriture)},
        {"ECHEANCE", "ECH_CODE_TEMP", "ECH_THREADID", !FListeEchCodeTemp.empty()},
    };
    for (const TMarque& m : marques) {
        if (!m.Ecrit)
            continue;
        ExecuterSurBaseSynchro(QStringLiteral("UPDATE %1 SET %2 = 0, %3 = 0 WHERE %3 = %4")
                                       .arg(QLatin1String(m.Table), QLatin1String(m.CodeTemp), QLatin1String(m.ThreadId))
                                       .arg(FThreadIdEnCours.load()));
    }
}

void TSynchroniserEcritureLocale::RafraichirTablesModule()
{
    // On the main thread once the run has committed: the module's tables that show what the run
    // wrote are read again through the module's own connection (the run lends them nothing). A
    // table the main thread is editing now is left alone: its post reads its row again.
    TDataModuleBDDCompta* dm = DataModuleBDDCompta();
    std::vector<TKWETable*> tables;
    auto ajouter = [&](TKWETable* t) {
        if (!t || !t->Active())
            return;
        if (t->State() == dsBrowse)
            tables.push_back(t);
        else
            KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : la table %1, en cours de modification, n'est "
                                            "pas relue après le run %2")
                                 .arg(t->TableName())
                                 .arg(FThreadIdEnCours.load()));
    };
    TKWETable* lignes = nullptr;
    if (FKbmMemTableEcriture && FKbmMemTableEcriture->RecordCount() > 0) {
        TKWETable* ecr = dm->TableECRITURE();
        TKWETable* lgn = dm->TableLIGNE_ECRITURE();
        if (ecr && lgn && ecr->Active() && lgn->Active()) {   // else nothing shows them yet
            ajouter(ecr);
            ajouter(lgn);
            if (!tables.empty() && tables.back() == lgn)
                lignes = lgn;
        }
    }
    // The lettering step moved the accounts' last codes: the next lettering on the main thread
    // must not hand out a code again.
    if (!FListeLettrage.empty())
        ajouter(dm->TableCOMPTE());
    if (std::any_of(FListeBalance.begin(), FListeBalance.end(),
                    [](const TInfoBalance& b) { return b.TypeActionBalance == ttmbDerev; }))
        ajouter(dm->TableCOMPTE_DEREVISE());
    if (tables.empty())
        return;
    // The lines are read whole, not as the detail of the entry shown.
    const QString maitres = lignes ? lignes->MasterFields() : QString();
    try {
        if (lignes)
            lignes->SetMasterFields(QString());
        KWEBdd::RafraichirTables(tables);
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : tables du module non relues après le run %1 : %2")
                             .arg(FThreadIdEnCours.load())
                             .arg(QString::fromUtf8(e.what())));
    }
    try {
        if (lignes)
            lignes->SetMasterFields(maitres.isEmpty() ? QStringLiteral("ECR_CODE") : maitres);
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TSynchroniserEcritureLocale : lignes du module : ") + QString::fromUtf8(e.what()));
    }
}

// ---- Give-back after a failed run ----

void TSynchroniserEcritureLocale::RendreAuGenerateur()
{
    // Rows and items go back ahead of what the builder collected since, in their order.
    auto rendreTable = [](TKWEMemTable* Copie, TKWEMemTable* Generateur) {
        if (Copie && Generateur && Generateur->Active() && Copie->RecordCount() > 0) {
            Generateur->LoadFromDataSet(*Copie, TKWEMemTableCopyTableOptions(0));
            Copie->EmptyTable();
        }
    };
    rendreTable(FKbmMemTableEcriture.get(), FRemise.KbmMemTableEcriture);
    rendreTable(FKbmMemTableLigneEcriture.get(), FRemise.KbmMemTableLigneEcriture);
    rendreTable(FKbmMemTableHistoEcriture.get(), FRemise.KbmMemTableHistoEcriture);
    rendreTable(FKbmMemTableHistoLigneEcriture.get(), FRemise.KbmMemTableHistoLigneEcriture);
    rendreTable(FKbmMemTableSectionDerev.get(), FRemise.KbmMemTableSectionDerev);
    auto rendre = [](auto& Liste, auto* Generateur) {
        if (!Generateur || Liste.empty())
            return;
        Generateur->insert(Generateur->begin(), std::make_move_iterator(Liste.begin()),
                           std::make_move_iterator(Liste.end()));
        Liste.clear();
    };
    rendre(FListeEcheances, FRemise.ListeEcheances);
    rendre(FListeAnalytique, FRemise.ListeAnalytique);
    rendre(FListeHistoAnalytique, FRemise.ListeHistoAnalytique);
    rendre(FListeRepartTVA, FRemise.ListeRepartTVA);
    rendre(FListeBalance, FRemise.ListeBalance);
    rendre(FListeChargePeriodique, FRemise.ListeChargePeriodique);
    rendre(FListeVMP, FRemise.ListeVMP);
    rendre(FListeLettrage, FRemise.ListeLettrage);
    rendre(FListeEcritureSelvo, FRemise.ListeEcritureSelvo);
    rendre(FListeLigneEcritureSelvo, FRemise.ListeLigneEcritureSelvo);
    if (FRemise.DictionnaireCompteSelvo)
        FRemise.DictionnaireCompteSelvo->insert(FDictionnaireCompteSelvo.begin(), FDictionnaireCompteSelvo.end());
    // No code was given: the run's dictionaries hold nothing real.
    FDictionnaireEcrCode.clear();
    FDictionnaireLeCode.clear();
    FDictionnaireEchCode.clear();
}

// ---- Transaction blocks of the steps ----

void TSynchroniserEcritureLocale::ExecuterSurBaseSynchro(const QString& Sql)
{
    // Through the engine's own session (on a server, where the run's transaction is).
    KWEBdd::ExecuterSQL(FDataBaseSynchro.get(), Sql);
}

void TSynchroniserEcritureLocale::DebuterBlocEtape()
{
    // An engine without a transaction of the run (the data web service) sends each step's
    // writes as one block, before the step reads its codes back.
    if (FTransactionRun == ttrEtapes)
        FDataBaseSynchro->DebutBlocTransactionnel(true);
}

void TSynchroniserEcritureLocale::FinirBlocEtape(bool Echec)
{
    if (FTransactionRun != ttrEtapes)
        return;
    if (Echec)
        FDataBaseSynchro->AnnulerBlocTransactionnel();
    else
        FDataBaseSynchro->FinBlocTransactionnel();
}

// ---- Read-back of real codes ----

int TSynchroniserEcritureLocale::CompterEnregistrementsVisibles(TKWEQuery& Requete)
{
    Requete.Close();
    Requete.Open();
    return Requete.RecordCount();
}

bool TSynchroniserEcritureLocale::AttendreEnregistrements(TKWEQuery& Requete, int NbAttendus, const QString& Table)
{
    for (int essai = 1;; ++essai) {
        if (CompterEnregistrementsVisibles(Requete) >= NbAttendus)
            return true;
        if (essai >= NbEssaisRelecture)
            throw EGestion(QStringLiteral("Synchronisation : les enregistrements écrits dans la table %1 ne sont pas "
                                          "relus (%2 attendus) !")
                               .arg(Table)
                               .arg(NbAttendus));
        QThread::msleep(ulong(DelaiRelectureMs));
    }
}

void TSynchroniserEcritureLocale::RecupererCodesDistants(const std::set<int>& Liste, const QString& Requete,
                                                         const QString& ChampCode, const QString& ChampCodeTemp,
                                                         const QString& Table, std::map<int, int>& Dictionnaire)
{
    std::unique_ptr<TKWEQuery> q = KWEBdd::CreerRequete(FDataBaseSynchro.get(), Requete, false);
    AttendreEnregistrements(*q, int(Liste.size()), Table);
    TField* code = q->FieldByName(ChampCode);
    TField* temp = q->FieldByName(ChampCodeTemp);
    for (q->First(); !q->Eof(); q->Next()) {
        if (temp->IsNull())
            continue;
        const auto it = Dictionnaire.find(temp->AsInteger());
        if (it != Dictionnaire.end() && temp->AsInteger() <= 0 && Liste.count(temp->AsInteger()))
            it->second = code->AsInteger();
    }
}

// ---- Registration ----

void InitialiserSynchroniserEcritureLocale()
{
    DefinirFabriqueSynchroniserEcritureLocale(&TSynchroniserEcritureLocale::Creer);
}

void TerminerSynchroniserEcritureLocale()
{
    DefinirFabriqueSynchroniserEcritureLocale({});
}
