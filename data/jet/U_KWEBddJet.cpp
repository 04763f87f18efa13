#include "data/jet/U_KWEBddJet.h"

#include "core/U_KWELog.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/noyau/U_KWEQuery.h"
#include "platform/jet/DAO.h"
#include "platform/jet/JetBase.h"
#include "platform/rtl/FichierSur.h"
#include "platform/win/VerrouFichier.h"
#include "platform/win/Identite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdlib.h>
#include <sys/stat.h>

namespace {

QString AutreExtension(const QString& Fichier, const QString& Extension)
{
    const QFileInfo info(Fichier);
    return info.dir().filePath(info.completeBaseName() + Extension);
}

QString Nom(const QString& Fichier)
{
    return QFileInfo(Fichier).fileName();
}

void ErreurCopie(const QString& Source, const QString& Cible)
{
    throw EDatabaseError(QStringLiteral("Erreur : copie du fichier \"%1\" en fichier \"%2\" impossible !")
                             .arg(Nom(Source), Nom(Cible)));
}

// The permission bits of a base, read without following a link: every copy of it gets the same
// or fewer (0600 when unreadable).
mode_t ModeFichier(const QString& Fichier)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(Fichier).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0600;
    return st.st_mode & 07777;
}

// Copies a file over another through the saving routine: written beside the target and renamed
// over it only once complete and synced (a full disk leaves the target as it was), never through
// a link on either side, private from its first byte and never readable by more people than
// Mode says. The cause of a failure goes to the log, the copy message is raised.
void Copier(const QString& Source, const QString& Cible, mode_t Mode)
{
    int erreur = 0;
    if (!TFichierSur::Copier(Source, Cible, erreur, int(Mode))) {
        KWELog::Signaler(QStringLiteral("Copie de \"%1\" en \"%2\" : %3").arg(Source, Cible, TFichierSur::Cause(erreur)));
        ErreurCopie(Source, Cible);
    }
}

QString Connect(const QString& MotDePasse)
{
    return MotDePasse.isEmpty() ? QString() : QStringLiteral(";pwd=") + MotDePasse;
}

}   // namespace

void KWEBddJet::CreerFichierBase(const QString& NomFichierBase, const QString& MotDePasse)
{
    TJetBase::Creer(NomFichierBase, MotDePasse);
}

void KWEBddJet::CompacterBase(const QString& NomFichierBase, const QString& MotDePasse)
{
    const QString aer = AutreExtension(NomFichierBase, QStringLiteral(".AER"));
    const QString aok = AutreExtension(NomFichierBase, QStringLiteral(".AOK"));
    // The base is held exclusively while it is copied and while the compacted copy replaces
    // it, so nobody writes to it then; the lock file goes when it is released. The ".AOK" copy
    // shares the base's lock file name, so the lock is let go while the copy is compacted.
    TVerrouFichier verrou;
    auto prendre = [&] {
        if (!verrou.Prendre(TVerrouFichier::FichierVerrou(NomFichierBase), true))
            throw EDatabaseError(
                QStringLiteral("Erreur : compactage impossible : la base %1 est verrouillée !").arg(NomFichierBase));
    };
    prendre();

    // The work folder is new and private (mkdtemp: 0700, a name nobody can take in advance),
    // in the user's own temporary folder; it goes with everything in it at the end.
    const mode_t mode = ModeFichier(NomFichierBase);
    const QDateTime maintenant = QDateTime::currentDateTime();
    const QString temporaire = Win::RepertoireTemporaireUtilisateur();
    const QString prefixe = QStringLiteral("CompactageKWE") + maintenant.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_')
                            + maintenant.toString(QStringLiteral("HHmmsszzz"));
    QByteArray modele = QFile::encodeName(temporaire + prefixe + QStringLiteral("_XXXXXX"));
    if (temporaire.isEmpty() || !::mkdtemp(modele.data()))
        throw EDatabaseError(
            QStringLiteral("Erreur : compactage impossible ! (Impossible de créer le répertoire temporaire \"%1\")")
                .arg(temporaire + prefixe));
    const QString dossier = QFile::decodeName(modele);
    const QString destination = QDir(dossier).filePath(Nom(aok));
    auto supprimerDossier = [&] {
        if (!QDir(dossier).removeRecursively())
            KWELog::Signaler(QStringLiteral("Compactage : suppression du répertoire temporaire \"%1\" impossible").arg(dossier));
    };
    try {
        if (QFile::exists(destination) && !QFile::remove(destination))
            throw EDatabaseError(
                QStringLiteral("Erreur : compactage impossible ! (suppression fichier \"%1\" impossible)").arg(destination));
        Copier(NomFichierBase, aok, mode);
        verrou.Liberer();
        // The compacted copy takes the mode of the copy it comes from (the base's) from its
        // first byte.
        auto compacter = [&] { TDAODBEngine::CompactDatabase(aok, destination, Connect(MotDePasse)); };
        try {
            compacter();
            KWELog::Signaler(QStringLiteral("Compactage de la base \"%1\" réussi").arg(aok));
        } catch (const std::exception&) {
            KWELog::Signaler(QStringLiteral("Compactage de la base \"%1\" en échec").arg(aok));
            try {
                QFile::remove(destination);
                TDAODBEngine::RepairDatabase(aok, Connect(MotDePasse));
                compacter();
                KWELog::Signaler(QStringLiteral("Réparation puis compactage de la base \"%1\" réussi").arg(aok));
            } catch (...) {
                KWELog::Signaler(QStringLiteral("Echec de réparation puis compactage de la base \"%1\"").arg(aok));
                if (QFile::exists(aer))
                    QFile::remove(aok);
                else if (!QFile::rename(aok, aer))
                    throw EDatabaseError(QStringLiteral("Erreur : renommage du fichier \"%1\" en fichier \"%2\" impossible !")
                                             .arg(Nom(aok), Nom(aer)));
                throw;
            }
        }
        Copier(destination, aok, mode);
        prendre();
        Copier(destination, NomFichierBase, mode);
    } catch (...) {
        supprimerDossier();
        throw;
    }
    supprimerDossier();
}

void KWEBddJet::ReduireTableVersion(TKWEDataBase& Base, const QString& MotDePasse)
{
    if (!MotDePasse.isEmpty()) {
        Base.Close();
        if (auto* jet = dynamic_cast<TKWEMoteurJet*>(Base.Moteur()))
            jet->SetMotDePasse(MotDePasse);
    }
    Base.Open();
    const QString table = Base.NomTableVersion;
    TStringList tables;
    Base.Moteur()->ObtenirListeTables(tables);
    if (tables.IndexOf(table) >= 0) {
        TKWEQuery q;
        q.SetDataBase(&Base);
        q.SetSQL(QStringLiteral("SELECT COUNT(*) AS NB, MAX(VER_NUM) AS MAX_NUM FROM [%1]").arg(table));
        q.Open();
        const int nb = q.FieldByName(QStringLiteral("NB"))->AsInteger();
        const int maxNum = q.FieldByName(QStringLiteral("MAX_NUM"))->AsInteger();
        q.Close();
        if (nb > 1) {
            Base.DebutBlocTransactionnel(false);
            try {
                Base.Moteur()->EnvoyerRequete(QStringLiteral("DELETE * FROM [%1]").arg(table));
                Base.Moteur()->EnvoyerRequete(QStringLiteral("INSERT INTO [%1] (VER_NUM) VALUES (%2)").arg(table).arg(maxNum));
            } catch (...) {
                Base.AnnulerBlocTransactionnel();
                throw;
            }
            Base.FinBlocTransactionnel();
        }
    }
    Base.Close();
}

void KWEBddJet::CompacterBase(TKWEDataBase& Base, const QString& MotDePasse)
{
    auto* jet = dynamic_cast<TKWEMoteurJet*>(Base.Moteur());
    if (!jet)
        throw EDatabaseError(QStringLiteral("La base \"%1\" n'est pas une base Jet !").arg(Base.DatabaseName()));
    const bool connecte = Base.Connected();
    if (connecte)
        Base.Close();
    try {
        CompacterBase(jet->Source(), MotDePasse);
        ReduireTableVersion(Base, MotDePasse);
    } catch (...) {
        if (connecte && !Base.Connected())
            Base.Open();
        throw;
    }
    if (connecte && !Base.Connected())
        Base.Open();
}

bool KWEBddJet::CompacterBaseAvecAttente(TKWEDataBase& Base, const QString& MotDePasse)
{
    const auto* jet = dynamic_cast<const TKWEMoteurJet*>(Base.Moteur());
    const QString texte = QStringLiteral("Compactage de la base \"%1\"...").arg(jet ? Nom(jet->Source()) : QString());
    bool reussi = false;
    auto traitement = [&] {
        try {
            CompacterBase(Base, MotDePasse);
            reussi = true;
        } catch (const std::exception& e) {
            KWELog::Signaler(QString::fromUtf8(e.what()));
        }
    };
    try {
        if (ExecuterSousAttente)
            ExecuterSousAttente(texte, traitement);
        else
            traitement();
    } catch (const std::exception& e) {
        // The waiting window itself failed (the compaction reports its own errors above).
        KWELog::Signaler(QString::fromUtf8(e.what()));
        return false;
    }
    return reussi;
}

std::unique_ptr<TKWEDataBase> KWEBddJet::CreerConnexion(const QString& SrcConnexion, const QString& MdpConnexion,
                                                        const QString& RepBase, const QString& NomFicStruct,
                                                        bool Connecter)
{
    auto base = std::make_unique<TKWEDataBase>();
    base->SetRepertoireStructure(RepBase);
    base->CreerMoteur(tmkJet, SrcConnexion, MdpConnexion);
    base->SetNomFichierStruct(NomFicStruct.isEmpty()
                                  ? QStringLiteral("DB_%1.STRUCT").arg(QFileInfo(SrcConnexion).completeBaseName())
                                  : NomFicStruct);
    if (Connecter)
        base->Open();
    return base;
}
