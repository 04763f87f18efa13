// Binding of the common data module's two bases: the working environment, the firm-wide common
// base, the per-user temporary base, and their closing.
#include "common/D_BDDCommun.h"

#include "common/U_EnvironnementContrat.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "common/U_Utilisateur.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "common/U_UtilsGestion_Lancement.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWESysteme.h"
#include "data/integrite/U_RelationsCommuns.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "forms/U_KWEChatbot.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/win/VerrouFichier.h"
#include "platform/rtl/FichierSur.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString CheminLocalBDDCommun(const QString& Chemin) { return QString(Chemin).replace(QLatin1Char('\\'), QLatin1Char('/')); }

QString JoindreBDDCommun(const QString& Dossier, const QString& Nom)
{
    return Dossier.isEmpty() ? Nom : QDir(CheminLocalBDDCommun(Dossier)).filePath(Nom);
}

// The existing file whose name matches without case in its folder; the path unchanged otherwise.
QString TrouverFichierBDDCommun(const QString& Chemin)
{
    const QString local = CheminLocalBDDCommun(Chemin);
    if (QFileInfo(local).isFile())
        return local;
    const QFileInfo info(local);
    for (const QString& n : info.dir().entryList(QDir::Files))
        if (n.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return info.dir().filePath(n);
    return local;
}

// Deletes a temporary-base slot unless a running program holds it (a lock on its ".ldb"). A link
// at the slot's name is no base of a running program: the link itself goes, never its target.
void SupprimerSlotTempSiLibre(const QString& Fichier)
{
    if (QFileInfo(Fichier).isSymLink()) {
        QFile::remove(Fichier);
        return;
    }
    if (QFileInfo::exists(Fichier) && TVerrouFichier::SupprimerSiLibre(TVerrouFichier::FichierVerrou(Fichier)))
        QFile::remove(Fichier);
}

}   // namespace

QString TDataModuleBDDCommun::PartieUtilisateurTemp(const QString& NomUtilisateur)
{
    QString partie = NomUtilisateur;
    partie.remove(QLatin1Char(' '));
    return partie.isEmpty() ? QStringLiteral("LOCAL") : partie;
}

bool TDataModuleBDDCommun::Parametrer()
{
    bool arret = false;
    auto terminer = [this, &arret] {
        if (!ChargerParametrageCommun())
            arret = true;
        if (!FModeAccesClient
            && (ParametrageCommun().AccesEntreprise || KWEParametre::Existe(QStringLiteral("/URLNORVIK"))))
            FModeAccesClient = true;
        return !arret;
    };
    const bool fichierConfig =
        KWEParametre::ObtenirChaineComplete().contains(QStringLiteral("/FICHIERCONFIG="))
        || QFileInfo(TrouverFichierBDDCommun(FichierAutoConfig())).isFile();
    if (!fichierConfig) {
        const bool parDefaut =
            ExisteConfigurationRegistre() || OperationsEnvironnement().ObtenirNumeroEnvParDefaut(false) != -1;
        if (!parDefaut) {
            if (KWEParametre::Existe(QStringLiteral("/CONFIG:")) && KWEParametre::Existe(QStringLiteral("/SERVER="))
                && KWEParametre::Existe(QStringLiteral("/BASE="))) {
                const int numero = StrToInt(KWEParametre::Lire(QStringLiteral("/CONFIG"), QLatin1Char(':')));
                bool existe = false;
                try {
                    existe = !OperationsEnvironnement().RecupererEnvironnement(QString::number(numero)).Numero.isEmpty();
                } catch (const EGestion&) {
                    // Not configured on this workstation: the configuration window comes first.
                }
                if (existe)
                    return terminer();
            } else if (KWEProgramme::EstExecutable(QStringLiteral("kweliaisonexcel.exe"))) {
                KWEParametre::ToutSupprimerEtAjouter(QStringLiteral("/CONFIG:0"));
                // The client service shows its own login window.
                ConnecterCollaborateurViaOXA(QString(), QString(), QString(), QString());
                return terminer();
            }
            OperationsEnvironnement().ExecuterConfiguration();
        } else if (KWEParametre::Existe(QStringLiteral("/CONFIG:"))) {
            try {
                const QString valeur = KWEParametre::Lire(QStringLiteral("/CONFIG"), QLatin1Char(':'));
                bool ok = false;
                const int numero = valeur.toInt(&ok);
                if (!ok)
                    throw EGestion(QStringLiteral("Le numéro de configuration indiqué est incorrect (\"%1\") !").arg(valeur));
                OperationsEnvironnement().ActiverEnvironnement(numero);
            } catch (const std::exception& e) {
                KweMessageDlg::Afficher(QString::fromUtf8(e.what()), mtError, TMsgDlgButtons{mbOK});
                // A fatal start-up error: the caller sees the failure in the exit code.
                KWEProgramme::Arreter(1);
                arret = true;
            }
        }
    }
    terminer();
    ChatbotRepertoire = ParametrageCommun().RepProgramme;
    return !arret;
}

bool TDataModuleBDDCommun::VerifierServeurCommunsMariaDB()
{
    auto* mysql = dynamic_cast<TKWEMoteurMySQL*>(FDatabaseC_COMMUN->Moteur());
    if (!mysql)
        return true;
    // With the system account; without one, with the account the commons were bound with (the
    // restricted one of the user's settings).
    const bool systeme = !CompteSysteme.Login.trimmed().isEmpty();
    if (KWEGestionBddSQL::ConnexionMariaDB(systeme ? CompteSysteme.Login : mysql->NomUtilisateur(),
                                           systeme ? CompteSysteme.Password : mysql->MotDePasse(), ParametrageCommun().AdrSrvDonnees))
        return true;
    KweMessageDlg::Afficher(
        QStringLiteral("Le système de gestion de base de données du serveur des communs doit être en MariaDB !"), mtError,
        TMsgDlgButtons{mbOK});
    KWEProgramme::Arreter(KWEProgramme::EstLibrairie() ? 0 : 1);
    return false;
}

void TDataModuleBDDCommun::InitialiserCommun()
{
    AppliquerArgumentConnexion();
    if (!Parametrer())
        return;
    TParametrageCommun& p = ParametrageCommun();

    FDatabaseC_COMMUN->CreerMoteur(TypeMoteurSelonChemin(p.AdrSrvDonnees));
    FDatabaseC_COMMUN->NomTableVersion =
        dynamic_cast<TKWEMoteurMySQL*>(FDatabaseC_COMMUN->Moteur())
            ? KWEGestionBdd::ObtenirNomTableVersionAvecSuffixe(FDatabaseC_COMMUN->DatabaseName())
            : QStringLiteral("VERSION");

    const TAppli applis = ApplisEnCours();
    const bool jetTemp = (applis.Contient(aPaie) && !applis.Contient(aLiaisonExcel))
                         || QFileInfo(CheminLocalBDDCommun(BaseTemp)).suffix().compare(QStringLiteral("MDB"), Qt::CaseInsensitive) == 0;
    FDatabaseTEMP->CreerMoteur(jetTemp ? tmkJet : tmkSQLite);

    // Users listed in the commons' remote-access file work on the replica of the commons.
    const QString utilisateur = KWEParametre::Lire(QStringLiteral("/UTIL"));
    const QString acces = TrouverFichierBDDCommun(JoindreBDDCommun(p.RepCommun, QStringLiteral("KWEAccesDistants.kwe")));
    if (KWEProgramme::EstExecutable(QStringLiteral("pymcompta.exe")) && QFileInfo(acces).isFile() && !utilisateur.isEmpty()) {
        TStringList liste;
        liste.LoadFromFile(acces);
        if (liste.ToQStringList().contains(utilisateur)) {
            if (!KWEParametre::Existe(QStringLiteral("/REPBASE")))
                KWEParametre::Ajouter(QStringLiteral("/REPBASE="), JoindreBDDCommun(p.RepCommun, QStringLiteral("Base")));
            p.RepCommun = JoindreBDDCommun(p.RepCommun, QStringLiteral("Replicas/RCommun"));
        }
    }

    ConnexionDBTemp();

    const QString commun = JoindreBDDCommun(p.RepCommun, QStringLiteral("C_COMMUN.MDB"));
    InitBDDAvecMiseAJour(FDatabaseC_COMMUN.get(), commun);

    // The local synchronisation copy of MySQL commons is kept at the same level.
    if (EstCommunsMySQL() && QFileInfo(TrouverFichierBDDCommun(commun)).isFile()) {
        auto synchro = std::make_unique<TKWEDataBase>();
        synchro->SetDatabaseName(QStringLiteral("DB_C_COMMUN_ACCESS"));
        synchro->CreerMoteur(tmkJet);
        try {
            InitBDDAvecMiseAJour(synchro.get(), commun);
        } catch (const std::exception& e) {
            if (KWELog::EstActive())
                KWELog::Ecrire(QStringLiteral("InitialiserCommun()"),
                               QStringLiteral("Erreur de mise à jour de la base de synchro : ") + QString::fromUtf8(e.what()));
        }
        synchro->Close();
    }

    if (FDatabaseC_COMMUN->AutoriserGestionRelations())
        FDatabaseC_COMMUN->SetRelationsIntegrites(std::make_unique<TIntegritesC_COMMUN>(*FDatabaseC_COMMUN));

    if (!VerifierServeurCommunsMariaDB())
        return;

    const QString dossier = KWEParametre::Lire(QStringLiteral("/DOSSIER"));
    if (!dossier.isEmpty())
        KWEParametre::Remplacer(QStringLiteral("/DOSSIER="), dossier.toUpper());
}

void TDataModuleBDDCommun::ConnexionDBTemp()
{
    const bool paie = ApplisEnCours().Contient(aPaie);
    const QString modele = paie ? QStringLiteral("TEMP.MDB") : QStringLiteral("TEMP.DB");
    const QString motif = paie ? QStringLiteral("TEMP(%1_%2).MDB") : QStringLiteral("TEMP(%1_%2).DB");
    auto lier = [this](const QString& Fichier) {
        KWELog::Signaler(QStringLiteral("Connexion au temporaires : \"%1\"").arg(Fichier));
        InitBDD(FDatabaseTEMP.get(), Fichier, false, QString(), QString(), QString(), false);
    };
    if (!BaseTemp.isEmpty()) {
        lier(BaseTemp);
        return;
    }
    const TParametrageCommun& p = ParametrageCommun();
    const QString utilisateur = PartieUtilisateurTemp(KWESysteme::ObtenirNomUtilisateur());
    const bool conserver = KWEParametre::Existe(QStringLiteral("/NONRAZTEMP"));
    QString fichier;
    if (conserver)
        fichier = JoindreBDDCommun(p.RepTemporaire, motif.arg(utilisateur).arg(0));
    else {
        // A slot another running program holds cannot be deleted: the next one is tried.
        for (int i = 0; i <= 9; ++i) {
            fichier = JoindreBDDCommun(p.RepTemporaire, motif.arg(utilisateur).arg(i));
            SupprimerSlotTempSiLibre(fichier);
            if (!QFileInfo::exists(fichier))
                break;
        }
    }
    if (QFileInfo::exists(fichier)) {
        // Without "/NONRAZTEMP" every slot is held by another running program: nothing is bound.
        if (conserver)
            lier(fichier);
        else
            KWELog::Signaler(QStringLiteral("Aucun emplacement libre pour la base temporaire : \"%1\"").arg(fichier));
        return;
    }
    QString erreur;
    const QString repBase = RepertoireBase();
    const QString source = TrouverFichierBDDCommun(JoindreBDDCommun(repBase, modele));
    if (!QFileInfo(CheminLocalBDDCommun(repBase)).isDir())
        erreur = QStringLiteral("Répertoire \"Base\" introuvable !\r\n\"%1\"").arg(repBase);
    else if (!QFileInfo(source).isFile())
        erreur = QStringLiteral("Fichier source de base de données temporaire introuvable !\r\n\"%1\"").arg(source);
    else if (int cause = 0; !TFichierSur::Copier(source, fichier, cause, 0600))
        erreur = QStringLiteral("Impossible de copier la base de données dans le répertoire temporaire !\r\nCopie de "
                                "\"%1\" vers \"%2\"")
                     .arg(source, fichier);
    if (!erreur.isEmpty()) {
        KweMessageDlg::Afficher(QStringLiteral("Erreur lors de la connexion de l'application à la base de données "
                                               "temporaire.\r\n\r\n")
                                    + erreur + QStringLiteral("\r\n") + QStringLiteral("\r\n")
                                    + QStringLiteral("L'application va se fermer."),
                                mtError, TMsgDlgButtons{mbOK});
        KWEProgramme::Arreter(1);
        return;
    }
    QFile(fichier).setPermissions(QFile(fichier).permissions() | QFileDevice::WriteOwner);
    lier(fichier);
}

void TDataModuleBDDCommun::FermerCommun()
{
    // The firm's payroll commons, opened with the first payroll dossier, close with the firm's;
    // a failure there never keeps the common bases open.
    if (TModuleDonneesPaieDossier* paie = ModulesDonneesDossier().Paie; paie && paie->EstCommunOuvert()) {
        try {
            paie->FermerCommun();
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("Fermeture des communs de la paie impossible : ") + QString::fromUtf8(e.what()));
        }
    }
    FMySQLDataBaseDB_OXA_CLIENT->Close();
    // This program's UTILISATEUR row goes with it; a failure there never keeps the bases open.
    if (FDatabaseC_COMMUN->Connected()) {
        try {
            TConnexionCommun::DeConnecterUtilisateur();
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("Déconnexion de l'utilisateur impossible : ") + QString::fromUtf8(e.what()));
        }
    }
    if (auto* ws = dynamic_cast<TKWEMoteurWebService*>(FDatabaseC_COMMUN->Moteur()))
        ws->FermerConnexionService();
    const QString temp = ObtenirFicBaseTemp();
    FDatabaseC_COMMUN->Close();
    FDatabaseTEMP->Close();
    if (!KWEProgramme::EstLibrairie() && !KWEParametre::Existe(QStringLiteral("/NONRAZTEMP")) && !temp.isEmpty())
        SupprimerSlotTempSiLibre(temp);
    DefinirApplisEnCours(TAppli());
    FEnregCabinet.CAB_CODE.clear();
}
