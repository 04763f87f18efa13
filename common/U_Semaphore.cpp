#include "common/U_Semaphore.h"

#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_KWELog.h"
#include "platform/win/Identite.h"
#include "platform/db/Field.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWELectureLigne.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/noyau/U_TransactionBase.h"
#include "platform/db/Params.h"
#include "platform/rtl/Exception.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <map>
#include <optional>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace {

const QString KBaseSemaphore = QStringLiteral("DB_D_COMPTA");

// The connected base of the semaphores of Base (empty: the dossier's) when its engine works on a
// file, else null.
TKWEDataBase* BaseSemaphoreSurFichier(const QString& Base)
{
    TKWEDataBase* base = TKWEDataBase::ObtenirDataBaseParNom(Base.isEmpty() ? KBaseSemaphore : Base);
    if (!base || !base->Connected() || !base->Moteur())
        return nullptr;
    const QString moteur = base->Moteur()->NomMoteur();
    return moteur == QLatin1String("Jet") || moteur == QLatin1String("SQLite") ? base : nullptr;
}

// The connection of the semaphores' base Base when it is on a MySQL server, else null.
TMySQLConnexion* ConnexionServeur(const QString& Base)
{
    TKWEDataBase* base = TKWEDataBase::ObtenirDataBaseParNom(Base.isEmpty() ? KBaseSemaphore : Base);
    auto* mysql = base && base->Connected() ? dynamic_cast<TKWEMoteurMySQL*>(base->Moteur()) : nullptr;
    return mysql ? mysql->MySQLDataBase().get() : nullptr;
}

// The same when a transaction of the data layer is open on it (the take's own or its caller's).
TMySQLConnexion* ConnexionServeurEnTransaction(const QString& Base)
{
    TMySQLConnexion* connexion = ConnexionServeur(Base);
    return connexion && connexion->TransactionOuverte() ? connexion : nullptr;
}

// The base of the semaphores of Base when its engine works on a file: the statements are then
// prepared once by the engine and run with their values bound. Null for a server, a closed base
// or while a trace runs: the statements go as queries.
TKWEDataBase* BaseFichierSemaphore(const QString& Base)
{
    return KWELog::EstActive() ? nullptr : BaseSemaphoreSurFichier(Base);
}

// The text with each ":NAME" in the marker of its rank (":KWE_V1"...), and the names in that
// order, worked out once per text.
const std::pair<QString, QStringList>& TexteMarqueSemaphore(const QString& Requete)
{
    thread_local std::map<QString, std::pair<QString, QStringList>> marques;
    auto it = marques.find(Requete);
    if (it == marques.end()) {
        QStringList noms;
        const QString texte = TParams::SubstituerParametres(Requete, [&noms](const QString& Nom) {
            noms << Nom;
            return QStringLiteral(":KWE_V%1").arg(noms.size());
        });
        it = marques.emplace(Requete, std::pair{texte, noms}).first;
    }
    return it->second;
}

// Runs an action statement on the dossier base with its parameters bound by name.
void ExecuterSemaphore(const QString& Requete, const QList<std::pair<QString, QString>>& Valeurs, bool Synchrone,
                       const QString& Base = QString())
{
    if (TKWEDataBase* base = BaseFichierSemaphore(Base)) {
        const auto& marque = TexteMarqueSemaphore(Requete);
        const QString& texte = marque.first;
        const QStringList& noms = marque.second;
        std::vector<TValeurInseree> valeurs(size_t(noms.size()));
        bool complet = true;
        for (qsizetype i = 0; i < noms.size(); ++i) {
            const auto v = std::find_if(Valeurs.begin(), Valeurs.end(), [&](const auto& p) { return p.first == noms[i]; });
            complet = complet && v != Valeurs.end();
            if (v != Valeurs.end()) {
                valeurs[size_t(i)].Genre = TValeurInseree::vlTexte;
                valeurs[size_t(i)].Texte = v->second;
            }
        }
        // Not run (an insert refused by the holder's row among others): the query below raises
        // the engine's own error.
        base->SupprimerTableIndexEnCache(QStringLiteral("SEMAPHORE"));
        if (complet && base->Moteur()->ExecuterLie(texte, valeurs))
            return;
    }
    auto q = KWEBdd::CreerRequete(Base.isEmpty() ? KBaseSemaphore : Base, Requete, false, true, false, Synchrone);
    for (const auto& [nom, valeur] : Valeurs)
        q->ParamByName(nom).SetAsString(valeur);
    q->ExecSQL();
}

}   // namespace

namespace {

constexpr int KTailleSeCode = 30;

// The row of the semaphore is there (read on a server before an insert): no insert is tried.
struct ESemaphoreDejaTenu {};

// Eight hexadecimal digits of a hash of this workstation's name.
QString PosteCourant()
{
    static const QString poste =
        QString::fromLatin1(QCryptographicHash::hash(Win::NomOrdinateur().toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    return poste;
}

QString MaintenantSecondes() { return QString::number(QDateTime::currentSecsSinceEpoch()); }

bool ProcessusVivant(qint64 Pid)
{
    if (Pid <= 0)
        return false;
    return ::kill(pid_t(Pid), 0) == 0 || errno == EPERM;
}

// The rows of the table, name to value.
QList<std::pair<QString, QString>> LireSemaphores(const QString& Base)
{
    auto q = KWEBdd::CreerRequete(Base.isEmpty() ? KBaseSemaphore : Base, QStringLiteral("SELECT SE_CODE, SE_VAL FROM SEMAPHORE"),
                                  false, true, false, false, true);
    q->Open();
    QList<std::pair<QString, QString>> lignes;
    for (; !q->Eof(); q->Next())
        lignes.append({q->FieldByName(QStringLiteral("SE_CODE"))->AsString(), q->FieldByName(QStringLiteral("SE_VAL"))->AsString()});
    return lignes;
}

// The value of the row named exactly Nom, none when there is none; read by its key, on a file
// base through a statement the engine keeps.
std::optional<QString> RangeeSemaphore(const QString& Nom, const QString& Base)
{
    std::optional<QString> valeur;
    TKWEDataBase* base = BaseFichierSemaphore(Base);
    if (!base) {
        for (const auto& [code, v] : LireSemaphores(Base))
            if (code == Nom)
                valeur = v;
        return valeur;
    }
    TParams parametres;
    parametres.CreateParam(ftString, QStringLiteral("SE_CODE"), ptInput).SetAsString(Nom);
    KWELectureLigne::PremiereLigne(base, QStringLiteral("SELECT SE_CODE, SE_VAL FROM SEMAPHORE WHERE SE_CODE = :SE_CODE"),
                                   parametres, [&](TDataSet& Ligne) {
                                       // The name compared as it is: the base's order ignores case.
                                       if (!Ligne.Eof() && Ligne.FieldByName(QStringLiteral("SE_CODE"))->AsString() == Nom)
                                           valeur = Ligne.FieldByName(QStringLiteral("SE_VAL"))->AsString();
                                   });
    return valeur;
}

// Whether the holder row Code (Nom@poste:pid) with its time Valeur is dead.
bool PorteurDisparu(const QString& Prefixe, const QString& Code, const QString& Valeur, QString& Description)
{
    const QString reste = Code.mid(Prefixe.size());
    const int deuxPoints = reste.indexOf(QLatin1Char(':'));
    if (deuxPoints < 0)
        return false;
    const QString poste = reste.left(deuxPoints);
    bool ok = false;
    const qint64 pid = reste.mid(deuxPoints + 1).toLongLong(&ok);
    if (!ok)
        return false;
    Description = QStringLiteral("poste %1, processus %2").arg(poste).arg(pid);
    if (poste == PosteCourant())
        return pid != QCoreApplication::applicationPid() && !ProcessusVivant(pid);
    const qint64 renouvele = Valeur.trimmed().toLongLong(&ok);
    return !ok || QDateTime::currentSecsSinceEpoch() - renouvele > TSemaphore::DelaiPorteurPerimeSecondes;
}

}   // namespace

namespace {

// The semaphores this thread holds, by base, name and value, with the number of times it took
// them: a holder that takes its own semaphore again (a line stored under the balance semaphore,
// whose movement takes it too) counts it, and only its last release deletes the row.
std::map<QString, int>& SemaphoresTenus()
{
    thread_local std::map<QString, int> tenus;
    return tenus;
}

QString CleTenu(const QString& Nom, const QString& Valeur, const QString& Base)
{
    return (Base.isEmpty() ? KBaseSemaphore : Base) + QLatin1Char('\n') + Nom + QLatin1Char('\n') + Valeur;
}

}   // namespace

QString TSemaphore::NomVerrouServeur(const QString& Schema, const QString& Nom)
{
    const QString nom = QStringLiteral("KWE:%1:%2").arg(Nom, Schema.toLower());
    if (nom.size() <= 64)
        return nom;
    return QStringLiteral("KWE:")
           + QString::fromLatin1(QCryptographicHash::hash(nom.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString TSemaphore::NomPorteur(const QString& Nom)
{
    const QString nom = Nom + QLatin1Char('@') + PosteCourant() + QLatin1Char(':') + QString::number(QCoreApplication::applicationPid());
    return nom.size() <= KTailleSeCode ? nom : QString();
}

bool TSemaphore::PorteurDisparu(const QString& Code, const QString& Valeur)
{
    const int a = Code.indexOf(QLatin1Char('@'));
    QString description;
    return a > 0 && ::PorteurDisparu(Code.left(a + 1), Code, Valeur, description);
}

bool TSemaphore::ActiverSemaphore(const QString& Nom, const QString& Valeur, int Delai, int Occurences,
                                  const QString& Base)
{
    return PrendreSemaphore(Nom, Valeur, Delai, Occurences, Base).Pris;
}

TPriseSemaphore TSemaphore::PrendreSemaphore(const QString& Nom, const QString& Valeur, int Delai, int Occurences,
                                             const QString& Base)
{
    TPriseSemaphore resultat;
    const QString cle = CleTenu(Nom, Valeur, Base);
    if (Occurences > 0 && SemaphoresTenus().count(cle)) {
        // Still this holder's row (a release by another path or a cleaning may have taken it)?
        bool encoreTenu = false;
        try {
            encoreTenu = RangeeSemaphore(Nom, Base) == std::optional<QString>(Valeur);
        } catch (const ETransactionInterrompue&) {
            throw;
        } catch (const std::exception&) {
        }
        if (encoreTenu) {
            ++SemaphoresTenus()[cle];
            resultat.Pris = true;
            return resultat;
        }
        SemaphoresTenus().erase(cle);
    }
    const QString prefixe = Nom + QLatin1Char('@');
    const QString porteur = NomPorteur(Nom);
    // Inside the caller's transaction on a dossier file, this process holds the file's write lock
    // (the insert below takes it): a live holder cannot release its row until that transaction
    // ends, so it is not waited for. The caller rolls back at once and the holder goes on.
    const TKWEDataBase* surFichier = BaseSemaphoreSurFichier(Base);
    const bool sansAttente = surFichier && surFichier->Moteur()->BlocTransactionnelActif();
    for (int essai = 0; essai < Occurences; ++essai) {
        QString erreurInsertion;
        try {
            // On a server, a holder's committed row (a rebuild's) is waited for outside the queue
            // of the lock below, so that the others' turns, the holder's own included, go on.
            if (TMySQLConnexion* serveur = ConnexionServeur(Base);
                serveur && !serveur->VerrouTransactionTenu(TSemaphore::NomVerrouServeur(serveur->Schema, Nom))
                && RangeeSemaphore(Nom, Base))
                throw ESemaphoreDejaTenu();
            // The semaphore row and its holder row in one transaction (joined when the caller
            // has one open on the base): committed together or not at all.
            std::optional<TTransactionBase> transaction;
            if (TKWEDataBase* base = TKWEDataBase::ObtenirDataBaseParNom(Base.isEmpty() ? KBaseSemaphore : Base);
                base && base->Connected() && (!porteur.isEmpty() || base->Moteur()->NomMoteur() == QLatin1String("MySQL")))
                transaction.emplace(*base);
            // On a server the takers of the semaphore queue first on its lock, which the
            // transaction keeps until it ends: one at a time, a taker reads the row (what the last
            // holder committed) and inserts it only when it is not there, so that two inserts of
            // the row never wait on each other (the server would end one of them as a deadlock)
            // and a holder's committed row is never locked by a taker that would then wait for it.
            if (TMySQLConnexion* serveur = ConnexionServeurEnTransaction(Base)) {
                serveur->PrendreVerrouTransaction(TSemaphore::NomVerrouServeur(serveur->Schema, Nom), AttenteVerrouServeurSecondes);
                if (RangeeSemaphore(Nom, Base))
                    throw ESemaphoreDejaTenu();
            }
            ExecuterSemaphore(QStringLiteral("INSERT INTO SEMAPHORE(SE_CODE, SE_VAL) VALUES(:SE_CODE, :SE_VAL)"),
                              {{QStringLiteral("SE_CODE"), Nom}, {QStringLiteral("SE_VAL"), Valeur}}, true, Base);
            // Held: this process's holder row (renewed when a row of that name is left).
            if (!porteur.isEmpty()) {
                if (SurEtape)
                    SurEtape(QStringLiteral("SemaphoreInscrit"));
                try {
                    try {
                        ExecuterSemaphore(QStringLiteral("INSERT INTO SEMAPHORE(SE_CODE, SE_VAL) VALUES(:SE_CODE, :SE_VAL)"),
                                          {{QStringLiteral("SE_CODE"), porteur}, {QStringLiteral("SE_VAL"), MaintenantSecondes()}},
                                          true, Base);
                    } catch (const ETransactionInterrompue&) {
                        throw;
                    } catch (const std::exception&) {
                        RenouvelerSemaphore(Nom, Base);
                    }
                } catch (const ETransactionInterrompue&) {
                    throw;
                } catch (const std::exception& e) {
                    KWELog::Signaler(QStringLiteral("le porteur du semaphore \"%1\" n'est pas inscrit : %2")
                                         .arg(Nom, QString::fromUtf8(e.what())));
                }
            }
            if (transaction)
                transaction->Valider();
            SemaphoresTenus()[cle] = 1;
            resultat.Pris = true;
            resultat.Erreur.clear();
            return resultat;
        } catch (const ETransactionInterrompue&) {
            // The transaction the take joined is over (a deadlock's victim, a lock wait timed
            // out, the link lost): nobody holds anything, and the caller's work ends with it.
            throw;
        } catch (const ESemaphoreDejaTenu&) {
        } catch (const std::exception& e) {
            erreurInsertion = QString::fromUtf8(e.what());
        }
        // Held by someone, or refused for another cause: the rows say which.
        bool tenu = false;
        try {
            const auto lignes = LireSemaphores(Base);
            QString valeurTenue;
            bool vivant = false;
            QStringList disparus, descriptions;
            for (const auto& [code, valeur] : lignes) {
                if (code == Nom) {
                    tenu = true;
                    valeurTenue = valeur;
                } else if (code.startsWith(prefixe)) {
                    QString description;
                    if (::PorteurDisparu(prefixe, code, valeur, description)) {
                        disparus << code;
                        descriptions << description;
                    } else {
                        vivant = true;
                    }
                }
            }
            if (tenu && !vivant && !disparus.isEmpty()) {
                // The holder is gone: its rows go, and the insert is tried again at once.
                ExecuterSemaphore(QStringLiteral("DELETE * FROM SEMAPHORE WHERE SE_CODE = :SE_CODE AND SE_VAL = :SE_VAL"),
                                  {{QStringLiteral("SE_CODE"), Nom}, {QStringLiteral("SE_VAL"), valeurTenue}}, true, Base);
                for (const QString& code : disparus)
                    ExecuterSemaphore(QStringLiteral("DELETE * FROM SEMAPHORE WHERE SE_CODE = :SE_CODE"),
                                      {{QStringLiteral("SE_CODE"), code}}, true, Base);
                KWELog::Signaler(QStringLiteral("le semaphore \"%1\" tenu par \"%2\" (%3) qui a disparu est libéré !")
                                     .arg(Nom, valeurTenue, descriptions.join(QStringLiteral(", "))));
                continue;
            }
            resultat.Erreur = tenu ? QString() : erreurInsertion;
        } catch (const ETransactionInterrompue&) {
            throw;
        } catch (const std::exception& e) {
            resultat.Erreur = erreurInsertion + QStringLiteral(" (") + QString::fromUtf8(e.what()) + QLatin1Char(')');
        }
        if (tenu && sansAttente) {
            KWELog::Signaler(QStringLiteral("le semaphore \"%1\" existe déjà !").arg(Nom));
            break;
        }
        if (Delai < 0)
            throw ERangeError(QStringLiteral("Erreur de vérification d'étendue"));
        QThread::msleep(static_cast<unsigned long>(Delai));
        if (tenu)
            KWELog::Signaler(QStringLiteral("le semaphore \"%1\" existe déjà !").arg(Nom));
        else
            KWELog::Signaler(QStringLiteral("le semaphore \"%1\" ne peut pas être pris : %2").arg(Nom, resultat.Erreur));
    }
    return resultat;
}

void TSemaphore::AttendreTourServeur(const QString& Nom, const QString& Base)
{
    if (TMySQLConnexion* serveur = ConnexionServeurEnTransaction(Base))
        serveur->PrendreVerrouTransaction(TSemaphore::NomVerrouServeur(serveur->Schema, Nom), AttenteVerrouServeurSecondes);
}

void TSemaphore::RenouvelerSemaphore(const QString& Nom, const QString& Base)
{
    const QString porteur = NomPorteur(Nom);
    if (porteur.isEmpty())
        return;
    ExecuterSemaphore(QStringLiteral("UPDATE SEMAPHORE SET SE_VAL = :SE_VAL WHERE SE_CODE = :SE_CODE"),
                      {{QStringLiteral("SE_VAL"), MaintenantSecondes()}, {QStringLiteral("SE_CODE"), porteur}}, true, Base);
}

void TSemaphore::DesactiverSemaphore(const QString& Nom, const QString& Valeur, const QString& Base)
{
    const auto tenu = SemaphoresTenus().find(CleTenu(Nom, Valeur, Base));
    if (tenu != SemaphoresTenus().end() && --tenu->second > 0)
        return;
    if (tenu != SemaphoresTenus().end())
        SemaphoresTenus().erase(tenu);
    ExecuterSemaphore(QStringLiteral("DELETE * FROM SEMAPHORE WHERE SE_CODE = :SE_CODE AND SE_VAL = :SE_VAL"),
                      {{QStringLiteral("SE_CODE"), Nom}, {QStringLiteral("SE_VAL"), Valeur}}, false, Base);
    const QString porteur = NomPorteur(Nom);
    if (!porteur.isEmpty())
        ExecuterSemaphore(QStringLiteral("DELETE * FROM SEMAPHORE WHERE SE_CODE = :SE_CODE"),
                          {{QStringLiteral("SE_CODE"), porteur}}, false, Base);
}

void TSemaphore::ModifierSemaphore(const QString& Nom, const QString& Valeur)
{
    ExecuterSemaphore(QStringLiteral("UPDATE SEMAPHORE SET SE_VAL = :SE_VAL WHERE SE_CODE = :SE_CODE"),
                      {{QStringLiteral("SE_VAL"), Valeur}, {QStringLiteral("SE_CODE"), Nom}}, false);
}

void TSemaphore::SupprimerSemaphoreCollaborateur()
{
    const QString collaborateur = CodeCollaborateurEnCours();
    if (collaborateur.isEmpty())
        return;
    ExecuterSemaphore(QStringLiteral("DELETE * FROM SEMAPHORE WHERE SE_VAL = :SE_VAL"),
                      {{QStringLiteral("SE_VAL"), collaborateur}}, false);
    // The holder rows of the semaphores no longer held go with them.
    const auto lignes = LireSemaphores(QString());
    QSet<QString> tenus;
    for (const auto& [code, valeur] : lignes)
        if (!code.contains(QLatin1Char('@')))
            tenus.insert(code);
    for (const auto& [code, valeur] : lignes) {
        const int a = code.indexOf(QLatin1Char('@'));
        if (a > 0 && !tenus.contains(code.left(a)) && !code.startsWith(PrefixeMouvementsDus))
            ExecuterSemaphore(QStringLiteral("DELETE * FROM SEMAPHORE WHERE SE_CODE = :SE_CODE"),
                              {{QStringLiteral("SE_CODE"), code}}, false);
    }
}

QString TSemaphore::ValeurSemaphore(const QString& Nom)
{
    auto q = KWEBdd::CreerRequete(KBaseSemaphore, QStringLiteral("SELECT SE_VAL FROM SEMAPHORE WHERE SE_CODE = :SE_CODE"),
                                  false, true, false, false, true);
    q->ParamByName(QStringLiteral("SE_CODE")).SetAsString(Nom);
    q->Open();
    return q->Eof() ? QString() : q->FieldByName(QStringLiteral("SE_VAL"))->AsString();
}

TSemaphore* Semaphore()
{
    static TSemaphore instance;
    return &instance;
}
