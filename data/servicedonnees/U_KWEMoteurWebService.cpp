// The web-service engine: statement dispatch, reads that fill datasets, writes through the queue
// of the client, single records, reference rows and the literals of the server's dialect.
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "data/mysql/U_KWEMoteurMySQL.h"

#include "core/U_KWELog.h"
#include "core/U_KWEType.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEDataSet.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <map>

namespace {

using P = KWEProtocoleWebService;

// Raised by InsererAvecCompteur and ExecuterSQLInsert, the two ways that must bring a generated
// key back, before either sends its statement. An insert that asks for no key is let through while
// a block is active.
const QString KCompteurDansBloc =
    QStringLiteral("Impossible d'obtenir un champ auto-incrémenté quand le bloc transactionnel est actif !");

// Without an application object the answer is false, so a read made before it exists or after it
// is gone shows no activity mark.
bool EstFilPrincipal()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// The activity mark of a read: "1" while it runs, emptied after it, on the main thread only.
class TMarqueActivite {
public:
    // Decided once and kept in FActive, so that the destructor empties the mark only where this
    // object set it. An empty AfficherStatut makes the test false at once, and the hook is never
    // called.
    TMarqueActivite() : FActive(TActiviteServiceDonnees::AfficherStatut && EstFilPrincipal())
    {
        if (FActive)
            TActiviteServiceDonnees::AfficherStatut(QStringLiteral("1"));
    }
    ~TMarqueActivite()
    {
        if (FActive)
            TActiviteServiceDonnees::AfficherStatut(QString());
    }
    TMarqueActivite(const TMarqueActivite&) = delete;
    TMarqueActivite& operator=(const TMarqueActivite&) = delete;

private:
    bool FActive;
};

// The dataset's own base comes before the engine's. The result is null when neither is set, which
// is why the callers test it and then add their fields directly or go without the base.
TKWEDataBase* BaseDu(TKWEDataSet& DataSet, TKWEDataBase* Defaut)
{
    return DataSet.DataBase() ? DataSet.DataBase() : Defaut;
}

}   // namespace

TKWEMoteurWebService::TKWEMoteurWebService() : FClient(std::make_unique<TKWEClientServiceDonnees>())
{
    NbEnregLecture = 50;
}

TKWEMoteurWebService::~TKWEMoteurWebService()
{
    // An exception leaving a destructor would end the program, so a failing close is logged here
    // instead of passed on.
    try {
        FermerConnexion();
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("TKWEMoteurWebService : ") + QString::fromUtf8(e.what()));
    }
}

void TKWEMoteurWebService::Configurer(const TParametresMoteur& Parametres)
{
    SetUrl(Parametres.Url);
    SetNomBaseDeDonnees(Parametres.NomBaseDeDonnees);
    SetBaseDeReference(Parametres.BaseReference);
}

void TKWEMoteurWebService::FixerTimeOutMs(int TimeOutMs)
{
    FClient->FixerTimeOutMs(TimeOutMs);
}

bool TKWEMoteurWebService::EstBaseMySQL() const
{
    // Until the client is connected the server's dialect is not known and MySQL is presumed. This
    // decides the backquotes and the date literals, so text built before the connection is opened
    // is in MySQL form even if the server turns out to be of the other kind.
    return !FClient->Connecte() || FClient->BaseMySQL();
}

bool TKWEMoteurWebService::NomsEntreBackquotes(bool /*PourTable*/) const
{
    return EstBaseMySQL();
}

// ---- Connection ----

void TKWEMoteurWebService::OuvrirConnexion()
{
    FClient->OuvrirConnexion();
}

void TKWEMoteurWebService::FermerConnexion()
{
    FClient->FermerConnexion();
    // A block does not outlive the link it was opened on: its mark is taken off here, otherwise
    // the next DebutBlocTransactionnel would refuse to start.
    if (BlocTransactionnelActif())
        TerminerBlocTransactionnel();
}

// ---- Rewriting ----

void TKWEMoteurWebService::AdapterRequeteAction(QString& Requete)
{
    if (FClient->BaseMySQL()) {
        // A Jet date plus a Jet time is a date-time on MySQL, not the sum of two numbers.
        TKWEMoteurMySQL::RemplacerDateHeureSerial(Requete);
        AdapterRequeteMySQL(Requete, true);
    } else
        AdapterRequeteActionJet(Requete);
}

void TKWEMoteurWebService::AdapterRequete(QString& Requete)
{
    // The common rewriting of the base class comes first and the dialect's rewriting works on its
    // result. ChargerEnregistrement uses this full form, where the statements without dataset use
    // Adapter, which does the dialect's part alone.
    Requete = Trim(Requete);
    TKWEDAL::AdapterRequete(Requete);
    AdapterRequeteAction(Requete);
}

QString TKWEMoteurWebService::Adapter(const QString& Operation, const QString& Requete)
{
    // RequeteDejaAdaptee means that the caller's text is already in the server's dialect; it is
    // returned untouched, because a second rewriting would work on text that is no longer in the
    // source dialect.
    if (RequeteDejaAdaptee)
        return Requete;
    // The rewriting works on a copy. It is logged under the name given by Operation, and only when
    // it changed more than the outer blanks, so the log shows the caller's text and, where it
    // differs, what was sent.
    QString adaptee = Requete;
    AdapterRequeteAction(adaptee);
    if (Trim(adaptee) != Trim(Requete))
        KWELog::Ecrire(QStringLiteral("TKWEMoteurWebService.%1 (adaptée au moteur)").arg(Operation), adaptee);
    return adaptee;
}

QString TKWEMoteurWebService::TypeOrdre(const QString& Requete) const
{
    // One leading double quote is passed over before the first word is read. SHOW is answered as
    // SELECT because it also returns rows to load. Any word outside the families below raises, so
    // the caller may take what is neither SELECT nor INSERT for an UPDATE or a DELETE.
    QString texte = TrimLeft(Requete);
    if (texte.startsWith(QLatin1Char('"')))
        texte.remove(0, 1);
    const QString ordre = KWEBdd::ExtraireOrdre(texte);
    if (ordre == QLatin1String("SELECT") || ordre == QLatin1String("SHOW"))
        return QStringLiteral("SELECT");
    if (ordre == QLatin1String("INSERT") || ordre == QLatin1String("UPDATE") || ordre == QLatin1String("DELETE"))
        return ordre;
    // This refusal covers only what goes through ExecuterSQL. Executer and EnvoyerRequete do not
    // ask for the kind of statement, which is how the DROP of DetruireTable gets to the client.
    if (ordre == QLatin1String("CREATE") || ordre == QLatin1String("ALTER") || ordre == QLatin1String("DROP"))
        throw TKWEDALException(
            QStringLiteral("Moteur \"%1\" ne permet pas la modification de structure des tables !").arg(Name()));
    throw TKWEDALException(QStringLiteral("%1: méthode non gérée !").arg(ordre));
}

// Literals of the server's dialect; numbers without leading zeros.
QString TKWEMoteurWebService::FormaterDateHeureSQL(int Annee, int Mois, int Jour, TDateTime DateHeure)
{
    // The time comes from DateHeure and the date from the three numbers, all zero meaning no date.
    // Milliseconds are read but not used: a time of 0:00:00.400 counts as no time at all.
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(DateHeure, h, n, s, ms);
    const bool dateNulle = Annee == 0 && Mois == 0 && Jour == 0;
    const bool heureNulle = h == 0 && n == 0 && s == 0;
    if (EstBaseMySQL()) {
        if (dateNulle && heureNulle)
            return QStringLiteral("DATE(0-0-0)");
        if (dateNulle)
            return QStringLiteral("'0-0-0 %1:%2:%3'").arg(h).arg(n).arg(s);
        // For 2024, 3, 5 and a time of 14:07:00 this gives TIMESTAMP('2024-3-5 14:7:0'). A date
        // alone takes the same form, with 0:0:0 as its time.
        return QStringLiteral("TIMESTAMP('%1-%2-%3 %4:%5:%6')").arg(Annee).arg(Mois).arg(Jour).arg(h).arg(n).arg(s);
    }
    if (dateNulle && heureNulle)
        return QStringLiteral("0");
    if (dateNulle)
        return QStringLiteral("TIMESERIAL(%1,%2,%3)").arg(h).arg(n).arg(s);
    if (heureNulle)
        return QStringLiteral("DATESERIAL(%1,%2,%3)").arg(Annee).arg(Mois).arg(Jour);
    // Reached only with both a date and a time. Here the date is also taken from DateHeure, not
    // from the three numbers, so the two must agree: 5 March 2024 at 14:07 gives '05-03-2024
    // 14:07:00', day first and with leading zeros.
    return QLatin1Char('\'') + FormatDateTime(QStringLiteral("dd-mm-yyyy hh:nn:ss"), DateHeure) + QLatin1Char('\'');
}

// ---- Statements without dataset ----

int TKWEMoteurWebService::Executer(const QString& Requete)
{
    // Opened before Adapter runs, since the rewriting depends on the kind of server the client
    // reports.
    FClient->OuvrirConnexion();
    KWELog::Ecrire(QStringLiteral("TKWEMoteurWebService.Executer"), Requete);
    return FClient->Executer(Adapter(QStringLiteral("Executer"), Requete));
}

int TKWEMoteurWebService::Executer(const QString& Requete, TStringList& Liste)
{
    FClient->OuvrirConnexion();
    KWELog::Ecrire(QStringLiteral("TKWEMoteurWebService.Executer"), Requete);
    // The rows are gathered apart and then added after what Liste already holds; it is not emptied
    // first. If the client raises, Liste is left as it was.
    QStringList lignes;
    const int resultat = FClient->Executer(Adapter(QStringLiteral("Executer"), Requete), lignes);
    for (const QString& l : lignes)
        Liste.Add(l);
    return resultat;
}

void TKWEMoteurWebService::EnvoyerRequete(const QString& Requete)
{
    FClient->OuvrirConnexion();
    KWELog::Ecrire(QStringLiteral("TKWEMoteurWebService.EnvoyerRequete"), Trim(Requete));
    FClient->EnvoyerRequete(Adapter(QStringLiteral("EnvoyerRequete"), Requete));
}

void TKWEMoteurWebService::EnvoyerRequeteSansAdaptation(const QString& Requete)
{
    FClient->OuvrirConnexion();
    KWELog::Ecrire(QStringLiteral("TKWEMoteurWebService.EnvoyerRequeteSansAdaptation"), Trim(Requete));
    // The dialect's rewriting still takes place unless RequeteDejaAdaptee is set. What differs
    // from EnvoyerRequete on MySQL is that the joining of Jet dates and times is left out and
    // AdapterRequeteMySQL gets false; the rewritten text is not logged either.
    QString texte = Requete;
    if (!RequeteDejaAdaptee) {
        if (FClient->BaseMySQL())
            AdapterRequeteMySQL(texte, false);
        else
            AdapterRequeteActionJet(texte);
    }
    FClient->EnvoyerRequete(texte);
}

void TKWEMoteurWebService::EnvoyerRequeteParametree(TKWEQueryInfos& /*QueryInfos*/)
{
    throw TKWEDALException(QStringLiteral("\"%1\" - n'est pas géré par le moteur \"%2\" !")
                               .arg(QStringLiteral("EnvoyerRequeteParametree"), QStringLiteral("TKWEMoteurWebService")));
}

// ---- Statement dispatch ----

void TKWEMoteurWebService::ExecuterSQL(TKWEDataSet& KWEDataSet, const QString& Requete, bool CreerChampsPersistants,
                                       bool ForcerAdapterRequete, bool ForcerSynchrone, bool ForcerEnvoi)
{
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.ExecuterSQL"), Requete);
    FClient->OuvrirConnexion();
    QString texte = Requete;
    // Only the text of a query that is not live is rewritten, or any text when the caller forces
    // it. The statements that OuvrirTable, Ajouter, Modifier and Supprimer build for a table
    // otherwise go out as they were built.
    if ((KWEDataSet.EstRequete() && !KWEDataSet.EstRequeteLive()) || ForcerAdapterRequete)
        texte = Adapter(QStringLiteral("ExecuterSQL"), Requete);
    // Set on the client for this one statement. The guard below puts it back to false on every way
    // out, including the exceptions of TypeOrdre, so that the next dataset does not inherit it.
    FClient->SetVolumeImportantActif(KWEDataSet.VolumeImportant);
    struct TFinVolume {
        TKWEClientServiceDonnees& Client;
        ~TFinVolume() { Client.SetVolumeImportantActif(false); }
    } finVolume{*FClient};
    // Done before the statement is run, so that a reply kept from an earlier reading cannot answer
    // this one.
    if (ForcerEnvoi)
        FClient->ViderCache();

    const QString ordre = TypeOrdre(texte);
    if (ordre == QLatin1String("SELECT")) {
        // The reply passes from here to the loading through the member FJSON, which the next read
        // overwrites: each reply must be loaded before another SELECT runs on this engine.
        ExecuterSelect(texte, KWEDataSet.NomTable(true), CreerChampsPersistants);
        AlimenterDataSetSansEvenements(KWEDataSet, CreerChampsPersistants);
        return;
    }
    const QString table = KWEDataSet.NomTable(true);
    if (ordre == QLatin1String("INSERT")) {
        // A key is read back only when the dataset has a counter field whose value is not imposed
        // by the caller. ChampAutoAIgnorer turns this off and the row goes out as a plain write.
        // ForcerSynchrone has no part in the counter way, which waits for its key anyway.
        const bool compteur = !KWEDataSet.ChampAutoInc().isEmpty() && !KWEDataSet.ChampAutoIncForce;
        if (!compteur || ChampAutoAIgnorer) {
            FClient->Ecrire(QStringLiteral("Insert"), texte, table, ForcerSynchrone);
            return;
        }
        InsererAvecCompteur(KWEDataSet, texte, table);
        return;
    }
    FClient->Ecrire(ordre == QLatin1String("UPDATE") ? QStringLiteral("Update") : QStringLiteral("Delete"), texte,
                    table, ForcerSynchrone);
}

void TKWEMoteurWebService::InsererAvecCompteur(TKWEDataSet& KWEDataSet, const QString& Requete, const QString& Table)
{
    // Tested before anything is sent, so a refusal leaves both the server and the row being edited
    // as they were.
    if (BlocTransactionnelActif())
        throw TKWEDALException(KCompteurDansBloc);
    int resultat = -1;
    try {
        resultat = FClient->InsererAvecCompteur(Requete, Table, KWEDataSet.ChampAutoInc());
    } catch (...) {
        // The row the dataset was inserting never reached the server.
        if (KWEDataSet.Active() && KWEDataSet.State() == dsInsert)
            KWEDataSet.Cancel();
        throw;
    }
    // The new key is written into the row only while that row is still being inserted or edited,
    // as a field cannot be set in another state. A dataset that does not show its counter field is
    // left alone.
    if (KWEDataSet.Active() && (KWEDataSet.State() == dsInsert || KWEDataSet.State() == dsEdit))
        if (TField* f = KWEDataSet.FindField(KWEDataSet.ChampAutoInc()))
            f->SetAsLargeInt(resultat);
}

int TKWEMoteurWebService::ExecuterSQLInsert(TKWEDataSet& KWEDataSet, const QString& Requete, bool RenvoyerAutoInc)
{
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.ExecuterSQLInsert"), Requete);
    // The caller wants no key, so -1 is returned and the ordinary dispatch does the work. That
    // dispatch may still fetch the key into the dataset when it has a counter field.
    if (!RenvoyerAutoInc) {
        ExecuterSQL(KWEDataSet, Requete, false, false, false, false);
        return -1;
    }
    if (BlocTransactionnelActif())
        throw TKWEDALException(KCompteurDansBloc);
    FClient->OuvrirConnexion();
    const QString texte = Adapter(QStringLiteral("ExecuterSQLInsert"), Requete);
    const QString table = KWEDataSet.NomTable(true);
    // The base's own knowledge of the table decides the counter column, and the dataset's
    // ChampAutoInc serves only when the base is missing or names none. The key is returned to the
    // caller and the dataset's fields are not touched.
    QString cai;
    if (TKWEDataBase* base = BaseDu(KWEDataSet, KWEDataBaseReliee()))
        cai = base->ObtenirChampAutoInc(table);
    if (cai.isEmpty())
        cai = KWEDataSet.ChampAutoInc();
    return FClient->InsererAvecCompteurDirect(texte, table, cai);
}

// ---- Reads ----

void TKWEMoteurWebService::ExecuterSelect(const QString& Requete, const QString& Table, bool Ric)
{
    // Lives until the end of the method, so the mark is also emptied when the client raises.
    TMarqueActivite marque;
    FJSON = FClient->ExecuterSelect(Requete, Table, Ric);
}

void TKWEMoteurWebService::CreerChampsReponse(TKWEDataSet& DataSet, const TReponseSelect& Reponse)
{
    TKWEDataBase* base = BaseDu(DataSet, KWEDataBaseReliee());
    for (const TDescriptionColonne& d : Reponse.P) {
        const QString voulu = d.Fn.isEmpty() ? d.Dl : d.Fn;
        if (Trim(voulu).isEmpty())
            throw TKWEDALException(QStringLiteral("La réponse du serveur décrit une colonne sans nom !"));
        // The name is tested against the fields the dataset has so far, those made in earlier
        // turns of this loop included. ChargerReponse repeats the same numbering to find the
        // fields again, so the two must go on choosing names alike.
        const QString nom = P::NomChampLibre(voulu, [&](const QString& n) { return DataSet.FindField(n) != nullptr; });
        const TFieldType type = TKWEDataBase::ObtenirTypeChamp(d.Dt);
        // A column that had to be renamed is never made required, whatever the reply says of it.
        const bool requis = d.Rq && nom == voulu;
        try {
            if (base)
                base->CreerChamp(DataSet, type, d.Dl.isEmpty() ? nom : d.Dl, nom, std::max(0, d.Sz), true, requis);
            else
                DataSet.AddField(nom, type, type == ftString ? std::max(0, d.Sz) : 0)->SetRequired(requis);
        } catch (const TKWEDALException&) {
            // Passed on as it is, ahead of the general handler, which would wrap its message in a
            // second one.
            throw;
        } catch (const std::exception& e) {
            throw TKWEDALException(QStringLiteral("La colonne \"%1\" de la réponse du serveur ne peut pas être lue : %2")
                                       .arg(nom, QString::fromUtf8(e.what())));
        }
    }
    DataSet.ChampsPersistantsExiste = false;
}

void TKWEMoteurWebService::ChargerReponse(TDataSet& DataSet, const TReponseSelect& Reponse)
{
    // Columns of one name map to the fields that their description made: NAME, NAME_1, ...
    const QStringList colonnes = Reponse.Colonnes();
    std::vector<TField*> champs;
    // The names already given in this pass are kept apart from the dataset, whose fields all exist
    // by now and would make every name look taken. A column without a field gives a null entry in
    // champs, and its values are skipped below.
    QStringList prises;
    for (const QString& c : colonnes) {
        const QString nom = P::NomChampLibre(c, [&](const QString& n) { return prises.contains(n, Qt::CaseInsensitive); });
        prises << nom;
        champs.push_back(DataSet.FindField(nom));
    }
    if (!DataSet.Active())
        DataSet.Open();
    for (const QStringList& ligne : Reponse.V) {
        DataSet.Append();
        for (size_t i = 0; i < champs.size(); ++i) {
            TField* f = champs[i];
            if (!f)
                continue;
            const QString& valeur = ligne[qsizetype(i)];
            try {
                // A null string is a database null and clears the field; an empty string is a
                // value and goes through the conversion.
                if (valeur.isNull())
                    f->Clear();
                else
                    AttribuerTexteChamp(*f, valeur);
            } catch (const std::exception& e) {
                // The half-filled row is dropped, but the rows posted before it stay in the
                // dataset. The message gives the column's name as the server sent it, not the
                // numbered one.
                DataSet.Cancel();
                throw TKWEDALException(QStringLiteral("Erreur de conversion pour le champ \"%1\"\r\n%2")
                                           .arg(colonnes[qsizetype(i)], QString::fromUtf8(e.what())));
            }
        }
        try {
            DataSet.Post();
        } catch (const std::exception& e) {
            DataSet.Cancel();
            throw TKWEDALException(QStringLiteral("Une ligne de la réponse du serveur ne peut pas être chargée : %1")
                                       .arg(QString::fromUtf8(e.what())));
        }
    }
}

void TKWEMoteurWebService::ChargerSansEvenements(TKWEDataSet& DataSet, const TReponseSelect& Reponse)
{
    // Both states are saved and put back as they were, after a failure too. Setting them to fixed
    // values instead would make a read-only dataset writable, or end the loading state of a caller
    // already in it.
    const bool lectureSeule = DataSet.ReadOnly();
    const bool alimentation = DataSet.EnAlimentation;
    DataSet.SetReadOnly(false);
    DataSet.EnAlimentation = true;
    try {
        ChargerReponse(DataSet, Reponse);
    } catch (...) {
        DataSet.EnAlimentation = alimentation;
        DataSet.SetReadOnly(lectureSeule);
        throw;
    }
    DataSet.EnAlimentation = alimentation;
    DataSet.SetReadOnly(lectureSeule);
}

void TKWEMoteurWebService::AlimenterDataSet(TDataSet& DataSet, bool CreerChampsPersistants)
{
    const TReponseSelect reponse = P::LireReponseSelect(FJSON);
    auto* ds = dynamic_cast<TKWEDataSet*>(&DataSet);
    // Fields are made only on a dataset that is still closed. One already open keeps its own, and
    // the reply's columns that match none of them are passed over.
    if (CreerChampsPersistants && ds && !ds->Active())
        CreerChampsReponse(*ds, reponse);
    ChargerReponse(DataSet, reponse);
}

// ---- Tables ----

void TKWEMoteurWebService::CreerTable(bool, TKWEDataSet*, TKWEDataSet*)
{
    throw TKWEDALException(QStringLiteral("Il n'est pas possible de créer une table avec le moteur web service !"));
}

void TKWEMoteurWebService::DetruireTable(TKWEDataSet& KWEDataSet)
{
    KWELog::Ecrire(QStringLiteral("KWEMoteurADO.DetruireTable"));
    const QString table = KWEDataSet.NomTable(false);
    // The name is joined to the statement without quotes, so it must be a plain identifier before
    // it goes any further. The base then forgets the table's indexes before the DROP is sent.
    KWEBdd::VerifierIdentifiant(table);
    if (TKWEDataBase* base = BaseDu(KWEDataSet, KWEDataBaseReliee()))
        base->SupprimerTableIndexEnCache(table);
    EnvoyerRequete(QStringLiteral("DROP TABLE IF EXISTS ") + table);
}

void TKWEMoteurWebService::OuvrirTable(TKWEDataSet& KWEDataSet)
{
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.OuvrirTable"));
    // Opening a table is a SELECT without a condition. CreerChampsPersistants is false, so the
    // loading makes no fields from the reply.
    ExecuterSQL(KWEDataSet, ConstruireRequeteSelect(KWEDataSet, QString(), false), false, false, false, false);
}

void TKWEMoteurWebService::ViderTable(const QString& Table)
{
    KWEBdd::VerifierIdentifiant(Table);
    EnvoyerRequete(QStringLiteral("DELETE FROM ") + Table);
}

void TKWEMoteurWebService::Ajouter(TKWEDataSet& KWEDataSet, Variant& ValeurChamps)
{
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.Ajouter"));
    // Going through ExecuterSQL rather than straight to the client lets a counter field receive
    // its new key in the row being inserted.
    ExecuterSQL(KWEDataSet, ConstruireRequeteInsert(KWEDataSet, ValeurChamps), false, false,
                KWEDataSet.ForcerOrdreSynchrone, false);
}

void TKWEMoteurWebService::Modifier(TKWEDataSet& KWEDataSet, const QString& ChampsModifies,
                                    const TStringList& ChampsClePrimaireModifies, Variant& ModifiesValeurChamps)
{
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.Modifier"));
    ExecuterSQL(KWEDataSet,
                ConstruireRequeteUpdate(KWEDataSet, ChampsModifies, ModifiesValeurChamps, ChampsClePrimaireModifies),
                false, false, KWEDataSet.ForcerOrdreSynchrone, false);
}

void TKWEMoteurWebService::Supprimer(TKWEDataSet& KWEDataSet)
{
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.Supprimer"));
    ExecuterSQL(KWEDataSet, ConstruireRequeteDelete(KWEDataSet), false, false, KWEDataSet.ForcerOrdreSynchrone, false);
}

bool TKWEMoteurWebService::BaseDeDonneesExiste(const QString& NomBase)
{
    return FClient->BaseDeDonneesExiste(NomBase);
}

void TKWEMoteurWebService::ObtenirListeTables(TStringList& Liste)
{
    KWELog::Ecrire(QStringLiteral("KWEMoteurWebService.ObtenirListeTables"));
    // The encrypted name is asked of the client while the argument is built, before Executer opens
    // the connection itself, so the link is opened here first.
    FClient->OuvrirConnexion();
    // The encrypted name is Base64: nothing in it can end the literal.
    Executer(QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = '%1'")
                 .arg(FClient->NomBaseDeDonneesEncrypte()),
             Liste);
}

// ---- Single records and reference rows ----

void TKWEMoteurWebService::RenseignerTableDetail(TKWEDataSet& KWEDataSet, const QString& ChampsCle, Variant& ValeursCle)
{
    const QString requete = ConstruireRequeteDetail(KWEDataSet, ChampsCle, ValeursCle);
    ExecuterSelect(requete, KWEDataSet.NomTable(true), false);
    // Rows are added to what the dataset holds; a reply without rows adds nothing and raises
    // nothing.
    ChargerSansEvenements(KWEDataSet, P::LireReponseSelect(FJSON));
}

bool TKWEMoteurWebService::ChargerEnregistrement(TKWEDataSet& KWEDataSet, const QString& ChampsIndex,
                                                 const std::vector<Variant>& KeyValues)
{
    const QStringList noms = ChampsIndex.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList conditions;
    // Names and values are paired by position and the longer list is cut: "A;B" with a single
    // value gives a condition on A alone.
    for (size_t i = 0; i < KeyValues.size() && i < size_t(noms.size()); ++i) {
        TField* f = KWEDataSet.FieldByName(noms[qsizetype(i)].trimmed());
        const Variant& v = KeyValues[i];
        QString texte;
        // Each value is first put into text, which ValeurChamp then turns into a literal for the
        // field. A date may come as text or as a number; both are brought to the same date text.
        if (v.IsClear())
            texte = QStringLiteral("null");
        else if (f->DataType() == ftDate || f->DataType() == ftDateTime)
            texte = DateTimeToStr(v.Type() == TVarType::String ? StrToDateTime(v.ToString()) : v.ToDouble());
        else
            texte = KWEVariant::ConvertirEnChaine(v);
        conditions << QStringLiteral("%1=%2").arg(f->FieldName(), ValeurChamp(*f, texte, true));
    }
    QString requete = QStringLiteral("%1 WHERE %2").arg(ConstruireRequeteSelect(KWEDataSet, QString(), false),
                                                        conditions.join(QStringLiteral(" AND ")));
    // ExecuterSelect sends what it is given, so the rewriting has to be done here.
    AdapterRequete(requete);
    ExecuterSelect(requete, KWEDataSet.NomTable(true), false);
    const TReponseSelect reponse = P::LireReponseSelect(FJSON);
    // The rows of the reply decide, never the number of its members.
    if (reponse.NbLignes() == 0)
        return false;
    // Raised before anything is loaded, so a key that is not unique leaves the dataset unchanged.
    if (reponse.NbLignes() > 1)
        throw TKWEDALException(QStringLiteral("La requête a renvoyé plus qu'un enregistrement !"));
    ChargerSansEvenements(KWEDataSet, reponse);
    return true;
}

std::unique_ptr<TDataSet> TKWEMoteurWebService::ObtenirDataSetReference(TKWEDataSet& KWEDataSet,
                                                                        const QString& /*ChampsClePrimaire*/)
{
    auto reference = std::make_unique<TKWEMemTable>();
    TKWEDataBase* base = BaseDu(KWEDataSet, KWEDataBaseReliee());
    for (int i = 0; i < KWEDataSet.FieldCount(); ++i) {
        TField* f = KWEDataSet.Fields()[i];
        // Calculated and lookup fields have no column on the server and are left out, so a field's
        // index here may differ from its index in the source dataset.
        if (f->FieldKind() != fkData)
            continue;
        if (base)
            base->CreerChamp(*reference, f->DataType(), f->DisplayLabel(), f->FieldName(), f->Size(), f->Visible(),
                             f->Required());
        else
            reference->AddField(f->FieldName(), f->DataType(), f->Size())->SetRequired(f->Required());
    }
    return reference;
}

void TKWEMoteurWebService::RecupererEnregistrements(TKWEDataSet& KWEDataSet, TDataSet* DataSetReference,
                                                    const QString& ChampsClePrimaire,
                                                    const TStringList& ValeurClesPrimaires)
{
    if (!DataSetReference)
        throw TKWEDALException(QStringLiteral("Requête de référence absente !"));
    // The loading below only appends, so the rows of the previous call must be removed first, or
    // they would be mixed with the new ones.
    DataSetReference->Close();
    if (auto* table = dynamic_cast<TKWEMemTable*>(DataSetReference))
        table->EmptyTable();
    const QString requete = ConstruireRequeteEnregistrements(KWEDataSet, ChampsClePrimaire, ValeurClesPrimaires);
    ExecuterSelect(requete, KWEDataSet.NomTable(true), false);
    DataSetReference->Open();
    ChargerReponse(*DataSetReference, P::LireReponseSelect(FJSON));
    // Appending leaves the cursor on the last row; the caller gets the table placed on the first.
    DataSetReference->First();
}

Variant TKWEMoteurWebService::ObtenirValeurChamp(TKWEDataSet& /*KWEDataSet*/, TDataSet* DataSetReference,
                                                 int /*NoKWEDataSetChamp*/, int NoDataSetChamp)
{
    // The index counts among the reference's fields, not the dataset's, whose own index is not
    // used.
    TField* f = DataSetReference->Fields()[NoDataSetChamp];
    return f->IsNull() ? Variant::Null() : f->AsVariant();
}

int TKWEMoteurWebService::NbEnregFindKey(TKWEDataSet& Table)
{
    // A tenth of the records, rounded half to even.
    const int nombre = Table.RecordCount();
    int n = nombre / 10;
    // With 125 records the remainder is 5 and 12 is even, so n stays 12; with 135, 13 is odd and n
    // becomes 14; with 126 it becomes 13.
    const int reste = nombre % 10;
    if (reste > 5 || (reste == 5 && n % 2 == 1))
        ++n;
    // The result is kept between 10 and 50: 40 records give 4, raised to 10, and 800 give 80,
    // brought down to 50.
    if (n > 50)
        return 50;
    return n > 10 ? n : 10;
}

// ---- Transaction blocks ----

void TKWEMoteurWebService::DebutBlocTransactionnel()
{
    if (BlocTransactionnelActif())
        throw TKWEDALException(QStringLiteral("Bloc transactionnel est déjà actif !"));
    // The client goes first: if it raises, the block is not marked as active and can be started
    // again.
    FClient->DebutBlocTransactionnel();
    MarquerDebutBlocTransactionnel();
}

void TKWEMoteurWebService::FinBlocTransactionnel()
{
    if (!BlocTransactionnelActif())
        throw TKWEDALException(QStringLiteral("Bloc transactionnel n'est pas activé !"));
    // The block's mark is taken off even when the client fails to send it, so a failed block does
    // not prevent the next one from starting.
    struct TFin {
        TKWEMoteurWebService& Moteur;
        ~TFin() { Moteur.TerminerBlocTransactionnel(); }
    } fin{*this};
    FClient->FinBlocTransactionnel();
}

void TKWEMoteurWebService::AnnulerBlocTransactionnel()
{
    // No active block is required here, unlike in FinBlocTransactionnel, so a caller may cancel
    // after a failed end that has already taken the mark off.
    FClient->AnnulerBlocTransactionnel();
    TKWEDAL::AnnulerBlocTransactionnel();
}

// ---- Transmission times and files ----

TTempsTransmission TKWEMoteurWebService::RecupererTempsTransmission(const QString& Requete)
{
    return FClient->RecupererTempsTransmission(Requete);
}

QByteArray TKWEMoteurWebService::RecevoirFichierOctets(const QString& Fichier)
{
    // The client carries a file's content as text. This conversion and the one in
    // EnvoyerFichierOctets are opposites and must stay so, or the bytes sent and received would no
    // longer correspond.
    return StringToAnsi(FClient->RecevoirFichier(Fichier));
}

void TKWEMoteurWebService::EnvoyerFichierOctets(const QString& Rep, const QString& FichiersASupprimer,
                                                const QString& NomFichier, const QByteArray& ContenuFichier)
{
    FClient->EnvoyerFichiers(Rep, FichiersASupprimer, NomFichier, AnsiToString(ContenuFichier));
}

QString TKWEMoteurWebService::ObtenirFichiersModifies(const QString& Rep, const QStringList& SLHash,
                                                      const QStringList& SLTaille, const QString& ExtensionsARecuperer,
                                                      QString& FichNonTrouves)
{
    return FClient->ObtenirFichiersModifies(Rep, SLHash, SLTaille, ExtensionsARecuperer, FichNonTrouves);
}

QString TKWEMoteurWebService::RepertoireDossier(const QString& Rep)
{
    return P::RepertoireDossier(Rep);
}

void EnregistrerMoteurWebService()
{
    // Registers a function, not an engine: each call of it makes a new engine with its own client.
    // It must run before an engine of this type is asked for.
    EnregistrerTypeMoteur(tmkWebService, [] { return std::make_unique<TKWEMoteurWebService>(); });
}
