// Binding of a logical base to its engine: the engine chosen from the alias and the server
// addresses, per-user copies of the reference bases, engine settings, version read and update,
// opening; the first Jet binding; the binding of the web copy of the open dossier.
#include "common/U_UtilsGestion_InitBDD.h"

#include "common/D_BDDCommun.h"
#include "common/F_AccesEntreprise.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_ListeAppli.h"
#include "common/U_MiseAJourBaseContrat.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "core/U_EGestion.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWESysteme.h"
#include "data/jet/U_KWEMoteurJet.h"
#include "data/mysql/U_CompteRestreintMySQL.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEEtatDAL.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "data/servicedonnees/U_KWEMoteurWebService.h"
#include "data/sqlite/U_KWEMoteurSQLite.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/win/VerrouFichier.h"
#include "platform/rtl/FichierSur.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {

const QString KMethodeInitBDD = QStringLiteral("InitBDD()");

// The flag is a static inside a function, created on first use, so it does not depend on the
// initialisation order of other source files. The reference lets the accessors write it.
bool& ConnexionJetInitialiseeLiaison()
{
    static bool valeur = false;
    return valeur;
}

bool& AvertissementMajAfficheLiaison()
{
    static bool valeur = false;
    return valeur;
}

// An empty function means that no login is registered; InitBDD then falls back on
// ConnecterAccesEntreprise.
TConnexionAccesEntreprise& ConnexionAccesEntrepriseLiaison()
{
    static TConnexionAccesEntreprise connexion;
    return connexion;
}

QString CheminLocalLiaison(const QString& Chemin) { return QString(Chemin).replace(QLatin1Char('\\'), QLatin1Char('/')); }

QString JoindreLiaison(const QString& Dossier, const QString& Nom)
{
    // QDir::filePath returns Nom unchanged when it is an absolute path, so such a name ignores the
    // folder.
    return Dossier.isEmpty() ? Nom : QDir(CheminLocalLiaison(Dossier)).filePath(Nom);
}

// The path of an existing file whose name matches without case in its folder (the folder keeps
// its case); the path unchanged when there is none.
QString TrouverFichierLiaison(const QString& Chemin)
{
    const QString local = CheminLocalLiaison(Chemin);
    // A regular file is required, so a folder bearing the same name is not mistaken for the base.
    if (QFileInfo(local).isFile())
        return local;
    const QFileInfo info(local);
    // When several names differ by case alone, the first one listed is taken.
    for (const QString& n : info.dir().entryList(QDir::Files | QDir::Hidden))
        if (n.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return info.dir().filePath(n);
    return local;
}

bool ExisteFichierLiaison(const QString& Chemin) { return QFileInfo(TrouverFichierLiaison(Chemin)).isFile(); }

QString NomFichierLiaison(const QString& Chemin) { return QFileInfo(CheminLocalLiaison(Chemin)).fileName(); }

// The path with its extension replaced (Extension with its dot).
QString AvecExtensionLiaison(const QString& Chemin, const QString& Extension)
{
    const QFileInfo info(Chemin);
    // Only the last extension is dropped, which lets suffixes pile up: "X_0.db" with "_0.db" gives
    // "X_0_0.db".
    return info.dir().filePath(info.completeBaseName() + Extension);
}

QByteArray Md5Liaison(const QString& Chemin)
{
    QFile f(Chemin);
    // An unreadable file gives an empty result, so two results prove equal contents only when both
    // files could be opened.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result();
}

// Deletes a file unless another process holds it through the lock protocol of its base
// (the ".ldb" beside it); true when it is gone.
bool SupprimerCopieSiLibreLiaison(const QString& Chemin)
{
    // The lock file goes first: if it cannot be removed, someone holds the base and the base file
    // is left alone.
    if (!TVerrouFichier::SupprimerSiLibre(TVerrouFichier::FichierVerrou(Chemin)))
        return false;
    return !QFileInfo::exists(Chemin) || QFile::remove(Chemin);
}

// Whether another process holds the base file (a lock on its ".ldb" that excludes ours).
bool CopieTenueLiaison(const QString& Chemin)
{
    TVerrouFichier essai;
    return !essai.Prendre(TVerrouFichier::FichierVerrou(Chemin), true);
}

// host[:port]: the host, and the port when the rest reads as an integer.
void AppliquerServeurMySQLLiaison(TKWEMoteurMySQL& Moteur, const QString& Serveur)
{
    QString hote, port;
    DecouperAdresseServeur(Serveur, hote, port);
    Moteur.SetHost(hote);
    // An address without port leaves the engine's port as it was, including one set by an earlier
    // binding.
    if (!port.isEmpty())
        Moteur.SetPort(port.toInt());
}

// Reads the account already known without asking the client service for it. InitBDD also compares
// logins with it to tell a restricted account from the system one.
TKWEConnexionSysteme CompteSystemeLiaison() { return DataModuleBDDCommun()->CompteSysteme; }

// The account a MySQL schema is bound with: the system account once known; without one, the
// account the installation recorded for the schema in the user's own settings (a program started
// without the client service); a schema without either is refused in words, no login tried.
TKWEConnexionSysteme CompteMySQLLiaison(const QString& Alias, const QString& Schema)
{
    // The first letter of the alias decides the server, as it does in InitBDD for the engine and
    // the address. The three tests must stay in step, or an account of one server would be
    // presented to the other.
    if (Alias.startsWith(QLatin1Char('D')))
        return CompteServeurDossiers(Schema, false);
    return CompteServeurMySQL(Schema, ParametrageCommun().AdrSrvDonnees, QStringLiteral("serveur de données"), false);
}

// Step 8: the per-user copy of a reference base; returns the path to bind.
QString PreparerCopieReferenceLiaison(const QString& Fichier, bool MoteurSQLite)
{
    // A folder given on the command line is used directly, with no copy and no comparison; an
    // empty value falls through to the usual rules.
    if (KWEParametre::Existe(QStringLiteral("/REPCOMMUNZX="))) {
        const QString rep = KWEParametre::Lire(QStringLiteral("/REPCOMMUNZX"));
        if (!rep.isEmpty())
            return JoindreLiaison(rep, NomFichierLiaison(Fichier));
    }
    if (KWEParametre::Existe(QStringLiteral("/BASEZXLOCALE-")))
        return Fichier;
    // The user's profile folder: copies are made only for commons outside it.
    const QString profil = qEnvironmentVariable("HOME");
    // The common folder is tested, not Fichier, and the profile path may appear anywhere in it.
    // With HOME "/home/u" and commons in "/home/u/commun", the original file is bound.
    if (!profil.isEmpty() && CheminLocalLiaison(ParametrageCommun().RepCommun).contains(profil))
        return Fichier;

    QString rep;
    RepertoireAppDataAppli(true, rep);
    // An earlier copy is found whatever the case of its name, so it is compared and reused instead
    // of getting a twin.
    QString copie = TrouverFichierLiaison(JoindreLiaison(rep, NomFichierLiaison(Fichier)));
    // Clears a lock file nobody holds any more. The result is not needed: a copy still held is
    // dealt with below.
    TVerrouFichier::SupprimerSiLibre(TVerrouFichier::FichierVerrou(copie));
    // Only SQLite copies move to another name. If "C_GRZX.DB" is held, "C_GRZX_0.db" is tried
    // next, and the loop stops at the first name that is missing or not held.
    if (MoteurSQLite) {
        // A copy another process has open is left to it: the next free name is taken
        // (X.db, X_0.db, X_0_0.db...).
        while (QFileInfo::exists(copie) && CopieTenueLiaison(copie))
            copie = AvecExtensionLiaison(copie, QStringLiteral("_0.db"));
    }
    const bool existe = QFileInfo::exists(copie);
    // Contents are compared rather than dates, so an identical copy is kept and nothing is
    // written.
    if (!(existe && Md5Liaison(copie) == Md5Liaison(Fichier))) {
        if (existe) {
            // A deletion that fails is not an error here; the copy below is attempted all the
            // same.
            if (SupprimerCopieSiLibreLiaison(copie))
                KWELog::Ecrire(KMethodeInitBDD, QStringLiteral("Suppression du fichier %1").arg(copie));
        }
        KWELog::Ecrire(KMethodeInitBDD, QStringLiteral("Début de la copie du fichier %1 vers %2").arg(Fichier, copie));
        // Through the saving routine's copy: a link at either name is never followed, a failed
        // copy (a full disk) leaves no partial base in the user's folder.
        if (int erreur = 0; TFichierSur::Copier(Fichier, copie, erreur)) {
            // Adds the owner's write permission to whatever the copy received, so that a read-only
            // original does not leave the user with a base that cannot be written.
            QFile(copie).setPermissions(QFile(copie).permissions() | QFileDevice::WriteOwner);
            KWELog::Ecrire(KMethodeInitBDD, QStringLiteral("Copie réussi du fichier %1 vers %2").arg(Fichier, copie));
        } else
            KWELog::Signaler(QStringLiteral("Erreur lors de la copie du fichier %1 vers %2 : %3")
                                 .arg(Fichier, copie, TFichierSur::Cause(erreur)));
    }
    // The copy with the other extension is removed so that one form remains: binding
    // "C_PAIEZX.MDB" deletes "C_PAIEZX.DB" beside it, and a ".DB" base deletes the ".MDB".
    const QString nomMaj = NomFichierLiaison(Fichier).toUpper();
    const QString autre = TrouverFichierLiaison(AvecExtensionLiaison(
        copie, nomMaj.contains(QStringLiteral("ZX.MDB")) ? QStringLiteral(".DB") : QStringLiteral(".MDB")));
    if (QFileInfo::exists(autre))
        QFile::remove(autre);
    // The path is returned even after a failed copy; InitBDD then refuses it if no file is there.
    return copie;
}

// Arreter tells InitBDD to return at once, without update or opening, because the program is being
// stopped.
enum class TIssueVersionLiaison { Continuer, Arreter };

// Step 13: the stored version, the client-access checks; MettreAJour may be switched off.
TIssueVersionLiaison VerifierVersionLiaison(TKWEDataBase* Base, const QString& Fichier, bool& MettreAJour, int& version)
{
    version = 0;
    if (!Base->Connected())
        Base->Open();
    try {
        version = VersionBDD(Base, Base->NomTableVersion);
    } catch (const std::exception& e) {
        // Only MySQL, direct or behind the web service, gets a second attempt under a suffixed
        // table name. For the other engines the failure is final and is raised again.
        auto* ws = dynamic_cast<TKWEMoteurWebService*>(Base->Moteur());
        if (!dynamic_cast<TKWEMoteurMySQL*>(Base->Moteur()) && !(ws && ws->BaseMySQL()))
            throw Exception(QString::fromUtf8(e.what()));
        // The new name stays on Base, so later reads of the version use the suffixed table as
        // well.
        Base->NomTableVersion = KWEGestionBdd::ObtenirNomTableVersionAvecSuffixe(NomFichierLiaison(Fichier));
        version = VersionBDD(Base, Base->NomTableVersion);
    }
    // MettreAJour is passed by reference: a stored version of 0 cancels the update in InitBDD too.
    if (version == 0)
        MettreAJour = false;
    // Both checks are for client access and are skipped once the warning has been shown in this
    // process. A structure file version of -1 is left out, so it is never compared with the stored
    // version.
    if (DataModuleBDDCommun()->ModeAccesClient() && !AvertissementMajAfficheLiaison() && version != 0
        && Base->NumVersionFichierStruct != -1) {
        // The threshold is 240 for the common base: structure file 241 with stored version 239
        // stops the program, while 241 with 240 only reaches the warning below.
        if (Base->DatabaseName().compare(QStringLiteral("DB_C_COMMUN"), Qt::CaseInsensitive) == 0
            && Base->NumVersionFichierStruct >= 240 && version < 240) {
            KweMessageDlg::Afficher(
                QStringLiteral("Le logiciel a effectué un changement ponctuel de structure de base de données. Une mise à "
                               "jour de Dravel doit obligatoirement être installée !\r\nVeuillez contacter votre cabinet "
                               "comptable.\r\n\r\nL'application va se fermer !"),
                mtError, TMsgDlgButtons{mbOK});
            Base->Close();
            KWEProgramme::Arreter(1);
            return TIssueVersionLiaison::Arreter;
        }
        if (Base->NumVersionFichierStruct > version) {
            // Set before the box is shown, so that a binding made while it is open does not bring
            // up a second one.
            AvertissementMajAfficheLiaison() = true;
            KweMessageDlg::Afficher(
                QStringLiteral("Le logiciel a détecté qu'une mise à jour de Dravel est nécessaire afin d'éviter "
                               "d'éventuels messages d'erreurs !\r\nVeuillez contacter votre cabinet comptable."),
                mtWarning, TMsgDlgButtons{mbOK});
        }
    }
    // The version of a web-service base is read for the checks above, but the base is not updated
    // from here.
    if (dynamic_cast<TKWEMoteurWebService*>(Base->Moteur()))
        MettreAJour = false;
    // Closed again so that the update starts from a closed base; InitBDD reopens it afterwards.
    Base->Close();
    return TIssueVersionLiaison::Continuer;
}

// Step 14.1: the structure of a MySQL schema, through the client service.
void MettreAJourStructureMySQLLiaison(TKWEMoteurMySQL& Moteur, const QString& Serveur)
{
    // With this switch nobody is expected at the screen: the errors below go to the log and the
    // binding continues, instead of raising or opening a box.
    const bool autonome = KWEParametre::Existe(QStringLiteral("/MAJ_AUTONOME"));
    auto dialogue = CreerDialogueOxaClientDe<TIConnexion>(TClasseDialogueOxaClient::IConnexion);
    if (!dialogue) {
        const QString texte = QStringLiteral("Impossible de dialoguer avec OxaClient !");
        if (!autonome)
            throw EGestion(texte);
        KWELog::Signaler(texte);
        return;
    }
    // The system account; without one, the account the base is bound with.
    TKWEConnexionSysteme compte = CompteSystemeLiaison();
    if (compte.Login.trimmed().isEmpty())
        compte = TKWEConnexionSysteme{Moteur.NomUtilisateur(), Moteur.MotDePasse()};
    // A refused connection ends this step in both modes without raising, so InitBDD still goes on
    // to the script update and the opening.
    if (!dialogue->ConnectMaintenance(compte.Login, compte.Password, Serveur)) {
        if (autonome)
            KWELog::Signaler(dialogue->GetMessageErreur());
        else
            KweMessageDlg::Afficher(dialogue->GetMessageErreur(), mtWarning, TMsgDlgButtons{mbOK});
        KWELog::Ecrire(KMethodeInitBDD, QStringLiteral("Erreur connexion Oxa : ") + dialogue->GetMessageErreurComplet());
        return;
    }
    const QString schema = Moteur.NomBaseDeDonnees();
    const QString description = JoindreLiaison(RepertoireBase(), KWEGestionBdd::NomFichierDescription(schema));
    // The update runs only when the service finds it necessary; a schema already up to date skips
    // it and produces no message.
    if (dialogue->MajNecessaire(schema, description) && !dialogue->MettreAJourBaseSQL(schema, description, QString())) {
        const QString texte = QStringLiteral("Erreur lors de la mise à jour %1 !")
                                  .arg(schema.toUpper() == QStringLiteral("PROD_COMMUN") ? QStringLiteral("des communs")
                                                                                          : QStringLiteral("du dossier"))
                              + QStringLiteral("\r\n\r\n") + dialogue->GetMessageErreurComplet();
        if (!autonome)
            throw EGestion(texte);
        KWELog::Signaler(texte);
    }
}

// Step 14.2: the script update through the registered updater.
void MettreAJourScriptLiaison(TKWEDataBase* Base, const QString& Fichier, int Version, const QString& MotDePasse)
{
    // The shared pointer is held for the whole call, which keeps the updater alive until Executer
    // returns.
    const std::shared_ptr<IMiseAJourBase> maj = MiseAJourBaseDeclaree();
    QString nom = NomFichierLiaison(Fichier).toUpper();
    // "D_COMPTA.MDB" becomes "D_COMPTA", the name the updater is asked about. A ".DB" name keeps
    // its extension.
    const int mdb = nom.indexOf(QStringLiteral(".MDB"));
    if (mdb >= 0)
        nom.truncate(mdb);
    // No updater, or a missing file below, is logged and not raised: the base is then opened at
    // its present version and the structure check in InitBDD follows.
    if (!maj) {
        KWELog::Signaler(QStringLiteral("InitBDD : aucune mise à jour par script disponible (%1)").arg(nom));
        return;
    }
    const QString script = maj->FichierVersion(nom);
    const QString donnees = JoindreLiaison(RepertoireBase(), QStringLiteral("donnees.ver"));
    if (!(ExisteFichierLiaison(script) && ExisteFichierLiaison(donnees))) {
        KWELog::Signaler(QStringLiteral("InitBDD : (%1/%2) non trouvé !").arg(script, donnees));
        return;
    }
    TDemandeMiseAJourBase demande;
    demande.Base = nom;
    demande.Donnees = TrouverFichierLiaison(donnees);
    // This is the version read by VerifierVersionLiaison, which is why that step has to come
    // first.
    demande.CurrVer = Version;
    demande.RepBase = QFileInfo(CheminLocalLiaison(Fichier)).absolutePath();
    demande.Mdp = MotDePasse;
    // The server addresses are passed for a direct MySQL engine; a file base is located by
    // RepBase.
    if (dynamic_cast<TKWEMoteurMySQL*>(Base->Moteur())) {
        demande.ServeurSQLCommuns = ParametrageCommun().AdrSrvDonnees;
        demande.ServeurSQLDossiers = ParametrageCommun().AdrSrvDossiers;
    }
    maj->Executer(demande);
}

}   // namespace

QString CleServiceDonneesSelonUUID()
{
    if (!KWEParametre::Existe(QStringLiteral("/UUID=")))
        return QString();
    const QString uuid = KWEParametre::Lire(QStringLiteral("/UUID"));
    return uuid.size() >= 16 ? uuid.left(16) : QString();
}

TConnexionAccesEntreprise DefinirConnexionAccesEntreprise(TConnexionAccesEntreprise Connexion)
{
    // The previous function is handed back so that a caller can put it in place again. Nothing
    // guards the exchange against a binding running on another thread.
    return std::exchange(ConnexionAccesEntrepriseLiaison(), std::move(Connexion));
}

bool ConnexionJetInitialisee() { return ConnexionJetInitialiseeLiaison(); }
void DefinirConnexionJetInitialisee(bool Valeur) { ConnexionJetInitialiseeLiaison() = Valeur; }
bool AvertissementMajAffiche() { return AvertissementMajAfficheLiaison(); }
void DefinirAvertissementMajAffiche(bool Valeur) { AvertissementMajAfficheLiaison() = Valeur; }

void InitBDDAvecMiseAJour(TKWEDataBase* Base, const QString& Fichier)
{
    InitBDD(Base, Fichier, true, QString(), QString(), QString(), false);
}

void InitBDDJet(TKWEDataBase* Base, const QString& Fichier, bool MettreAJour, const QString& MotDePasse)
{
    QString format = TKWEEtatDAL::FormatConnexionJetParDefaut();
    // A packaged MSIX application cannot write to its installation folder, so the Jet workgroup
    // file is directed to the temporary folder.
    if (KWESysteme::EstExecutionMSIX())
        format += QStringLiteral(";Jet OLEDB:System database=\"") + KWEChemin::GetCheminTemp() + QStringLiteral("/system.mdw\"");
    FormatConnexionJet = format;
    KWELog::Ecrire(QStringLiteral("InitBDDJet()"), QStringLiteral("Connexion JET !"));
    // The flag stays false on this path, so the first real Jet binding comes through here again
    // and sets the pattern once more.
    if (!Base)
        return;
    // Must be set before the call below: InitBDD sends a Jet base back here while the flag is
    // false, and the two functions would call each other without end.
    ConnexionJetInitialiseeLiaison() = true;
    try {
        InitBDD(Base, Fichier, MettreAJour, MotDePasse, QString(), QString(), false);
    } catch (const std::exception& e) {
        throw EGestion(QString::fromUtf8(e.what()));
    }
}

// The order matters: an engine bound elsewhere is dropped, one is chosen, the file is settled, the
// settings are filled in while the base is closed, the version is read, updates run, and the base
// is reopened for the structure check. Later steps rely on the path, schema and account left by
// the earlier ones.
void InitBDD(TKWEDataBase* Base, const QString& FichierDemande, bool MettreAJour, const QString& MotDePasse,
             const QString& CodeCabinetDemande, const QString& CodeDossierDemande, bool DepuisInitBDDDossier)
{
    // Only the file name is compared without case: folders keep theirs.
    if (!Base)
        throw EGestion(QStringLiteral("Base de données n'est pas assignée !"));
    KWELog::Ecrire(KMethodeInitBDD, QStringLiteral("Début de l'initialisation de la connexion à la base de donnée %1")
                                        .arg(Base->DatabaseName()));
    QString Fichier = CheminLocalLiaison(FichierDemande);
    // The upper-case name and the alias serve to recognise the base; the file itself is reached
    // through Fichier, which keeps its case.
    const QString nomFichier = NomFichierLiaison(Fichier).toUpper();
    const QString alias = QFileInfo(nomFichier).completeBaseName();

    // A dossier base bound without the dossier security checks, seen by a developer.
    if (!DepuisInitBDDDossier && KWESysteme::EstIDEEnExecution(false)
        && (alias.contains(QStringLiteral("D_PAIE")) || alias.contains(QStringLiteral("D_COMPTA"))))
        KweMessageDlg::Afficher(QStringLiteral("InitBDD() n'est pas appelée depuis InitBDDDossier() !"), mtWarning,
                                TMsgDlgButtons{mbOK});

    // An engine bound to another file or schema is freed.
    if (!Base->Connected() && Base->Moteur()) {
        QString lie;
        if (auto* jet = dynamic_cast<TKWEMoteurJet*>(Base->Moteur()))
            lie = jet->Source();
        else if (auto* sqlite = dynamic_cast<TKWEMoteurSQLite*>(Base->Moteur()))
            lie = sqlite->Source();
        else if (auto* mysql = dynamic_cast<TKWEMoteurMySQL*>(Base->Moteur()))
            lie = mysql->NomBaseDeDonnees();
        // For MySQL it is the schema name that is compared with the requested file. A web-service
        // engine leaves lie empty and is therefore kept, as is an engine with no source yet.
        if (!lie.isEmpty() && lie.compare(Fichier, Qt::CaseInsensitive) != 0)
            Base->SetMoteur(nullptr);
    }

    // Engine choice.
    const TParametrageCommun& p = ParametrageCommun();
    // An engine that survived the test above is used as it is; the addresses are not consulted
    // again for it.
    if (!Base->Moteur()) {
        TTypeMoteurKWE type;
        // Reference bases have a fixed engine whatever the server addresses say, because they are
        // bound as files.
        if (alias == QStringLiteral("C_PLAQZX") || alias == QStringLiteral("C_GRZX"))
            type = tmkSQLite;
        else if (alias == QStringLiteral("C_PAIEZX"))
            type = tmkJet;
        else {
            const bool dossier = alias.startsWith(QLatin1Char('D'));
            type = TypeMoteurSelonChemin(dossier ? p.AdrSrvDossiers : p.AdrSrvDonnees);
            // A MySQL dossiers server does not prove that this dossier is on it: a "D_COMPTA"
            // without a schema there falls back to Jet, and so does any "D_PAIE" base. The alias
            // needs no extension, since ExisteBaseDossierSQL adds it.
            if (type == tmkMySQL && dossier && !ExisteBaseDossierSQL(alias, CodeDossierDemande))
                type = tmkJet;
        }
        Base->CreerMoteur(type);
    }

    // Only the four engines are supported.
    auto* jet = dynamic_cast<TKWEMoteurJet*>(Base->Moteur());
    auto* sqlite = dynamic_cast<TKWEMoteurSQLite*>(Base->Moteur());
    auto* mysql = dynamic_cast<TKWEMoteurMySQL*>(Base->Moteur());
    auto* ws = dynamic_cast<TKWEMoteurWebService*>(Base->Moteur());
    if (!jet && !sqlite && !mysql && !ws)
        throw EGestion(QStringLiteral("Moteur de base de données non supporté !"));

    // The first Jet binding sets the Jet connection pattern.
    if (jet && !ConnexionJetInitialiseeLiaison()) {
        // The nested call does the whole binding, so nothing is left to do on return. The firm and
        // dossier codes are not passed on; a Jet base is found by its file and needs them for no
        // setting.
        InitBDDJet(Base, FichierDemande, MettreAJour, MotDePasse);
        return;
    }

    // Bases without a structure file of their own share their kind's.
    if (!ExisteFichierLiaison(JoindreLiaison(RepertoireBase(), Base->NomFichierStruct())))
        Base->SetNomFichierStruct(alias.contains(QStringLiteral("D_PAIE")) ? QStringLiteral("DB_D_PAIE")
                                                                          : QStringLiteral("DB_") + alias);

    // Reference bases are used through a per-user copy.
    if (nomFichier.contains(QStringLiteral("ZX.MDB")) || nomFichier.contains(QStringLiteral("ZX.DB")))
        Fichier = PreparerCopieReferenceLiaison(TrouverFichierLiaison(Fichier), sqlite != nullptr);

    // Closed, it reads its structure from the base folder.
    Base->Close();
    Base->SetRepertoireStructure(RepertoireBase());

    // Engine settings.
    QString serveurMySQL;
    if (jet || sqlite) {
        // A bare name gets the extension of its engine before the search: "C_COMMUN" is looked up
        // as "C_COMMUN.MDB" under Jet. The search then gives the name as the folder spells it.
        if (QFileInfo(Fichier).suffix().isEmpty())
            Fichier += jet ? QStringLiteral(".MDB") : QStringLiteral(".DB");
        Fichier = TrouverFichierLiaison(Fichier);
        if (jet) {
            jet->SetSource(Fichier);
            jet->SetMotDePasse(MotDePasse);
        } else {
            sqlite->SetSource(Fichier);
            sqlite->MotDePasse = MotDePasse;
            // NomBaseSelonMoteur leaves the alias unchanged for SQLite, so empty codes will do:
            // "C_GRZX" gives "DB_C_GRZX".
            sqlite->NomBaseDeDonnees = QStringLiteral("DB_") + NomBaseSelonMoteur(sqlite, alias, QString(), QString());
        }
    } else {
        // The data server address is required for every server engine, even for a dossier base
        // that lives on the dossiers server.
        if (p.AdrSrvDonnees.trimmed().isEmpty())
            throw EGestion(QStringLiteral("Adresse du serveur de données n'a pas été renseignée !"));
        const QString codeCabinet = CodeCabinetDemande.isEmpty() ? CodeCabinetEnCours() : CodeCabinetDemande;
        const QString codeDossier = CodeDossierDemande.isEmpty() ? CodeDossierEnCours() : CodeDossierDemande;
        if (ws) {
            ws->SetUrl(p.AdrSrvDonnees);
            ws->SetNomBaseDeDonnees(NomBaseSelonMoteur(ws, alias, codeCabinet, codeDossier));
            // "/UUID=" on the command line takes the place of the login; without it, client access
            // has to log in before the base can be opened.
            if (DataModuleBDDCommun()->ModeAccesClient() && !KWEParametre::Existe(QStringLiteral("/UUID="))) {
                // The login is a window: another thread than the main one never opens it.
                const QCoreApplication* app = QCoreApplication::instance();
                if (app && QThread::currentThread() != app->thread())
                    throw EGestion(QStringLiteral("Connexion au service de données impossible : le programme a été lancé "
                                                  "sans l'identifiant du poste (/UUID=) et la connexion de l'accès client "
                                                  "ne peut pas être demandée ici."));
                const TConnexionAccesEntreprise& connexion = ConnexionAccesEntrepriseLiaison();
                // A refused login stops the program with code 0, and the return leaves the base
                // unopened.
                if (!(connexion ? connexion() : ConnecterAccesEntreprise())) {
                    KWEProgramme::Arreter(0);
                    return;
                }
                // The address is given again because the login may have changed it; p is a
                // reference to the settings, so the present value is read.
                ws->SetUrl(p.AdrSrvDonnees);
            }
            // When the key is empty the setter is not called, and the engine keeps the key it had,
            // if any.
            const QString cle = CleServiceDonneesSelonUUID();
            if (!cle.isEmpty())
                ws->SetCleEncryptage(cle);
        } else {
            // Kept outside this block because the structure update further down connects to the
            // same server.
            serveurMySQL = alias.startsWith(QLatin1Char('D')) ? p.AdrSrvDossiers : p.AdrSrvDonnees;
            AppliquerServeurMySQLLiaison(*mysql, serveurMySQL);
            // The schema has to be set before the account is sought, since the account is looked
            // up by the name read back from the engine.
            mysql->SetNomBaseDeDonnees(NomBaseSelonMoteur(mysql, alias, codeCabinet, codeDossier));
            const TKWEConnexionSysteme compte = CompteMySQLLiaison(alias, mysql->NomBaseDeDonnees());
            mysql->SetNomUtilisateur(compte.Login);
            mysql->SetMotDePasse(compte.Password);
            // A restricted account whose grant reads its schema's name as a pattern reaches
            // other schemas: not used.
            if (compte.Login != CompteSystemeLiaison().Login)
                VerifierDroitsCompteRestreintMySQL(mysql->Host(), mysql->Port(), {compte.Login, compte.Password});
        }
    }

    // A file base must exist.
    if ((jet || sqlite) && !QFileInfo(Fichier).isFile())
        throw EGestion(QStringLiteral("Fichier \"%1\" absent !").arg(Fichier));

    // The engine of the firm's and the dossier's main bases, logged.
    if (MettreAJour) {
        if (alias == QStringLiteral("C_COMMUN"))
            KWELog::Signaler(QStringLiteral("La base %1 est de type %2").arg(alias, Base->Moteur()->NomMoteur()));
        else if (alias == QStringLiteral("D_COMPTA"))
            KWELog::Signaler(QStringLiteral("La base %1 du dossier %2 est de type %3")
                                 .arg(alias, CodeDossierDemande, Base->Moteur()->NomMoteur()));
    }

    // Stored version.
    int version = 0;
    if (MettreAJour) {
        // May switch MettreAJour off, which is why the flag is tested again before the update.
        if (VerifierVersionLiaison(Base, Fichier, MettreAJour, version) == TIssueVersionLiaison::Arreter)
            return;
    }

    // Update, never for a web-service base.
    if (MettreAJour && !ws) {
        // MySQL gets its structure update first, then the script update that the other file
        // engines share.
        if (mysql)
            MettreAJourStructureMySQLLiaison(*mysql, serveurMySQL);
        MettreAJourScriptLiaison(Base, Fichier, version, MotDePasse);
    }

    // Opened, and its structure checked.
    Base->Open();
    // Runs on every binding that reaches the opening, whether or not an update was requested.
    VerifierVersionStructure(Base);
    KWELog::Ecrire(KMethodeInitBDD, QStringLiteral("Fin de l'initialisation de la connexion à la base de donnée %1")
                                        .arg(Base->DatabaseName()));
}

bool PreparerConnexionMySQLDossier(TKWEDataBase* Base, bool Ouvrir, bool MettreANiveau, bool AfficherErreurs)
{
    const TParametrageCommun& p = ParametrageCommun();
    // With local commons the online copy is sought on MySQL; otherwise the kind of the dossiers
    // server address decides.
    const TTypeMoteurKWE type =
        TypeMoteurSelonChemin(p.AdrSrvDonnees) == tmkJet ? tmkMySQL : TypeMoteurSelonChemin(p.AdrSrvDossiers);
    TDataModuleBDDCommun* module = DataModuleBDDCommun();
    // In client access the copy is presumed reachable and a failure shows at the opening;
    // elsewhere the client service is asked first.
    bool accessible = module->ModeAccesClient() ? true : module->ServeurOxaAccessible();
    if (!accessible) {
        // Said once the dossier asks for its copy: which setting is missing or which server does
        // not answer (the box goes to the log too).
        if (AfficherErreurs)
            KweMessageDlg::Afficher(
                p.OxaClientSQLServeur.trimmed().isEmpty()
                    ? QStringLiteral("La copie en ligne du dossier ne peut pas être ouverte : le serveur SQL du service client n'est "
                                     "pas renseigné (réglage \"OxaClientSQLServeur\" du fichier de configuration, ou serveur SQL de "
                                     "l'onglet OxaClient de la configuration des applications).")
                    : QStringLiteral("La copie en ligne du dossier ne peut pas être ouverte : le service client ne joint pas le "
                                     "serveur SQL \"%1\" (réglage \"OxaClientSQLServeur\").")
                          .arg(p.OxaClientSQLServeur.trimmed()),
                mtError, TMsgDlgButtons{mbOK});
        // Leaves before Base is touched, so its present binding is unchanged, and the closing
        // warning at the end is not shown.
        return false;
    }
    // Declared outside the try block so that the error message can name the host and port. It is
    // still null when the failure came before the engine was ready.
    TKWEMoteurMySQL* mysql = nullptr;
    try {
        // Raised inside the block on purpose of the return value: an unsupported kind ends in the
        // catch as a message and false, not as an exception to the caller.
        if (type != tmkMySQL && type != tmkWebService)
            throw EGestion(QStringLiteral("Moteur de base de données non supporté !"));
        Base->Close();
        // The schema carries the dossier code alone, in lower case: dossier "AB12" gives "d_ab12",
        // without the firm code.
        const QString nom = (QStringLiteral("d_") + CodeDossierEnCours()).toLower();
        Base->SetDatabaseName(nom);
        const bool bonMoteur = type == tmkMySQL ? dynamic_cast<TKWEMoteurMySQL*>(Base->Moteur()) != nullptr
                                                : dynamic_cast<TKWEMoteurWebService*>(Base->Moteur()) != nullptr;
        // An engine of the right kind is reused and its settings overwritten below; another kind,
        // or none, is replaced.
        if (!bonMoteur)
            Base->CreerMoteur(type);
        Base->Moteur()->GestionCaractereEchappement = false;
        mysql = dynamic_cast<TKWEMoteurMySQL*>(Base->Moteur());
        if (mysql) {
            mysql->SetNomBaseDeDonnees(nom);
            // The copies have their own server setting, separate from the data and dossiers
            // servers used by InitBDD.
            AppliquerServeurMySQLLiaison(*mysql, p.OxaClientSQLServeur.trimmed());
            // The system account; without one, the account the installation recorded for the
            // copy; without either, refused in words, no login tried.
            const TKWEConnexionSysteme compte =
                CompteServeurMySQL(nom, p.OxaClientSQLServeur, QStringLiteral("serveur des copies en ligne"), false);
            mysql->SetNomUtilisateur(compte.Login);
            mysql->SetMotDePasse(compte.Password);
            // A restricted account whose grant reads its schema's name as a pattern reaches
            // other schemas: not used.
            if (compte.Login != CompteSystemeLiaison().Login)
                VerifierDroitsCompteRestreintMySQL(mysql->Host(), mysql->Port(), {compte.Login, compte.Password});
            KWELog::Ecrire(QStringLiteral("PreparerConnexionMySQLDossier()"),
                           QStringLiteral("Préparation de la connexion à la base de données MySQL: serveur=\"%1\" "
                                          "port=\"%2\" base=\"%3\"")
                               .arg(mysql->Host())
                               .arg(mysql->Port())
                               .arg(nom));
        } else {
            auto* ws = dynamic_cast<TKWEMoteurWebService*>(Base->Moteur());
            ws->SetUrl(p.AdrSrvDonnees);
            ws->SetNomBaseDeDonnees(nom);
            const QString cle = CleServiceDonneesSelonUUID();
            if (!cle.isEmpty())
                ws->SetCleEncryptage(cle);
        }
        Base->SetRepertoireStructure(RepertoireBase());
        // The structure file is named outright because the database name changes with each
        // dossier.
        Base->SetNomFichierStruct(QStringLiteral("DB_D_BRIVOLA.STRUCT"));
        // Without Ouvrir nothing is connected, so a true result then means that the settings were
        // accepted, not that the copy answered.
        if (Ouvrir) {
            Base->Open();
            if (MettreANiveau) {
                // The routine runs on the open base, and an exception it raises counts as a failed
                // connection like any other.
                if (const TMettreANiveauBaseMySQLDossier routine = MettreANiveauBaseMySQLDossierDeclaree())
                    routine(Base);
            }
        }
        if (mysql)
            KWELog::Ecrire(QStringLiteral("PreparerConnexionMySQLDossier()"),
                           QStringLiteral("Fin de la préparation de la connexion à la base de données MySQL: "
                                          "serveur=\"%1\" port=\"%2\" base=\"%3\" OUVERTURE=%4")
                               .arg(mysql->Host())
                               .arg(mysql->Port())
                               .arg(nom, Base->Connected() ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
    } catch (const std::exception& e) {
        // Every standard exception from the block ends here, so the caller learns of the failure
        // from the returned value.
        accessible = false;
        // A program started on a configuration file took the copy's server from that file, never
        // from the applications' configuration window: the box names the setting, its file and
        // the server it tried.
        const QString fichier = KWEParametre::Lire(QStringLiteral("/FICHIERCONFIG"));
        // The detailed message needs both a MySQL engine, for its host and port, and a
        // configuration file to name; otherwise the general one is used.
        if (AfficherErreurs && mysql && !fichier.isEmpty())
            KweMessageDlg::Afficher(QStringLiteral("Erreur lors de la connexion à la base de données du dossier accessible sur le web !\r\n"
                                                   "Nous vous invitons à vérifier le serveur MySQL \"%1\", port %2, du réglage "
                                                   "\"OxaClientSQLServeur\" du fichier de configuration \"%3\".\r\n\r\n(%4)")
                                        .arg(mysql->Host())
                                        .arg(mysql->Port())
                                        .arg(fichier, QString::fromUtf8(e.what())),
                                    mtError, TMsgDlgButtons{mbOK});
        else if (AfficherErreurs)
            KweMessageDlg::Afficher(
                QStringLiteral("Erreur lors de la connexion à la base de données du dossier accessible sur le web !\r\n"
                               "Nous vous invitons à vérifier les noms du serveur et de la base MySQL dans le menu \r\n"
                               "Configuration des applications / Onglet OxaClient.\r\n\r\n(%1)")
                    .arg(QString::fromUtf8(e.what())),
                mtError, TMsgDlgButtons{mbOK});
    }
    // Follows the error box of the catch block, to say what the failure means for the user. The
    // dossier is not closed here: that is left to the caller, on a false result.
    if (AfficherErreurs && !accessible)
        KweMessageDlg::Afficher(QStringLiteral("ATTENTION !!!\r\n")
                                    + (module->ModeAccesClient() ? QStringLiteral("Dravel Entreprise")
                                                                 : QStringLiteral("Dravel"))
                                    + QStringLiteral(" ne peut plus se connecter au dossier sous Norvik,")
                                    + QStringLiteral("\r\n") + QStringLiteral("les données ne seront plus synchronisées.")
                                    + QStringLiteral("\r\n") + QStringLiteral("Le dossier va être fermé !"),
                                mtWarning, TMsgDlgButtons{mbOK});
    return accessible;
}
