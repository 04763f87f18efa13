#include "environments/U_OuvertureDossier.h"

#include "common/D_BDDCommun.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Dossier.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDAL.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEGestionBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "environments/U_DroitsFonction.h"
#include "forms/F_Attente.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/FichierSur.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace {

QString CheminLocalOuvertureDossier(const QString& Chemin) { return QString(Chemin).replace(QLatin1Char('\\'), QLatin1Char('/')); }

// The existing file whose name matches without case in its folder; the path unchanged otherwise.
QString TrouverFichierOuvertureDossier(const QString& Chemin)
{
    const QFileInfo info(Chemin);
    if (info.isFile())
        return Chemin;
    for (const QString& n : info.dir().entryList(QDir::Files))
        if (n.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return info.dir().filePath(n);
    return Chemin;
}

// Copies the same-named file of the base directory to Cible (which must not exist, not even as a
// link) through the saving routine's copy: nothing is written through a link, a full disk leaves
// no partial base.
void CopierBaseReferenceOuvertureDossier(const QString& Source, const QString& Cible)
{
    const QString source =
        TrouverFichierOuvertureDossier(QDir(CheminLocalOuvertureDossier(RepertoireBase())).filePath(Source));
    int erreur = QFileInfo(Cible).exists() || QFileInfo(Cible).isSymLink() ? EEXIST : 0;
    if (erreur != 0 || !TFichierSur::Copier(source, Cible, erreur))
        throw EGestion(QStringLiteral("Impossible de copier la base de données \"%1\" vers \"%2\" !").arg(source, Cible)
                       + QStringLiteral("\r\n") + TFichierSur::Cause(erreur));
    QFile(Cible).setPermissions(QFile(Cible).permissions() | QFileDevice::WriteOwner);
}

// A new dossier file gets the dossier's password in its parameters, and the password of the
// dossier files, when the dossier has one and no dossier is open yet.
void ProtegerNouvelleBaseOuvertureDossier(const QString& CodeCabinet, const QString& CodeDossier, const QString& Fichier)
{
    if (EstDossierOuvert() || !DossierAvecMDP(CodeCabinet, CodeDossier))
        return;
    DataModuleBDDCommun()->TransfererMDPDossierDansBDD(Fichier, QString(), LireMDPDossier(CodeCabinet, CodeDossier));
    ChangerMotDePasseBase(Fichier, QString(), MotDePasseBaseDossier());
}

// The DOSSIER row of the open firm and this dossier has DOS_MIGRE set (false when absent).
bool DossierMigreOuvertureDossier(const QString& CodeDossier)
{
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"),
                                  QStringLiteral("SELECT DOS_MIGRE FROM DOSSIER WHERE CAB_CODE = :CAB_CODE AND DOS_CODE = :DOS_CODE"),
                                  false, true, false, false, true);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinetEnCours());
    q->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(CodeDossier);
    q->Open();
    return !q->Eof() && q->FieldByName(QStringLiteral("DOS_MIGRE"))->AsBoolean();
}

// Ends the synchronisation block of MySQL commons, even on failure.
class TFinSynchronisationOuvertureDossier {
public:
    explicit TFinSynchronisationOuvertureDossier(bool Actif) : FActif(Actif) {}
    ~TFinSynchronisationOuvertureDossier()
    {
        if (!FActif)
            return;
        try {
            DataModuleBDDCommun()->DatabaseC_COMMUN()->FinBlocSynchronisation();
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("FinBlocSynchronisation : ") + QString::fromUtf8(e.what()));
        }
    }
    TFinSynchronisationOuvertureDossier(const TFinSynchronisationOuvertureDossier&) = delete;
    TFinSynchronisationOuvertureDossier& operator=(const TFinSynchronisationOuvertureDossier&) = delete;

private:
    bool FActif;
};

}   // namespace

void OuvrirDossierApplis(const QString& CodeDossier, TAppli Applis, bool Script, bool OuvrirDossierBrivola,
                         bool LeverErreurSiPasOuvert, bool VerifierReparerCompacterSiBesoin, bool CreerDossierSQLSiBesoin)
{
    if (EstDossierOuvert() && CodeDossierEnCours() != CodeDossier)
        throw EGestion(QStringLiteral("Le dossier \"%1\" ne peut être ouvert car le dossier \"%2\" est déjà actif !")
                           .arg(CodeDossier, CodeDossierEnCours()));
    if (Applis.EstVide())
        throw EGestion(QStringLiteral("Impossible d'ouvrir le dossier aucune application active !"));

    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    TKWEDataBase* commun = m->DatabaseC_COMMUN();
    const TParametrageCommun& p = ParametrageCommun();
    bool synchronisation = false;
    if (EstCommunsMySQL()) {
        if (EstMoteurMySQL(commun)) {
            const QString rep = QDir(CheminLocalOuvertureDossier(p.RepCompta))
                                    .filePath(ConcatenerCodeCabDos(CodeCabinetEnCours(), CodeDossier));
            if (QFileInfo(rep).isDir()) {
                if (DossierMigreOuvertureDossier(CodeDossier) && !ExisteBaseDossierMySQL(CodeDossier)
                    && CreerDossierSQLSiBesoin)
                    CreerDossierSQL(CodeDossier);
            } else
                CreerDossierSQL(CodeDossier);
        }
        commun->DebutBlocSynchronisation(QDir(CheminLocalOuvertureDossier(p.RepCommun)).filePath(QStringLiteral("C_COMMUN.MDB")),
                                         QString(), commun->RepertoireStructure(), commun->NomFichierStruct());
        synchronisation = true;
    }
    const TModulesDonneesDossier& modules = ModulesDonneesDossier();
    {
        TFinSynchronisationOuvertureDossier fin(synchronisation);
        if (Applis.Contient(aCompta) || Applis.Contient(aImmo) || Applis.Contient(aPlaq) || Applis.Contient(aORI)) {
            const bool ouvert = modules.Compta
                                && modules.Compta->OuvrirDossier(CodeDossier, Script, OuvrirDossierBrivola, false,
                                                                 VerifierReparerCompacterSiBesoin);
            if (!modules.Compta)
                KWELog::Signaler(QStringLiteral("OuvrirDossierApplis : module de comptabilité absent"));
            if (ouvert) {
                if (Applis.Contient(aImmo) && modules.Immo)
                    modules.Immo->OuvrirBase(VerifierReparerCompacterSiBesoin);
                if (Applis.Contient(aORI) && modules.Revision)
                    modules.Revision->OuvrirBase(VerifierReparerCompacterSiBesoin);
            } else
                FermerDossierApplis(TAppli(), false);
            if (commun->Moteur() && TypeDuMoteur(*commun->Moteur()) == tmkJet)
                CreerBasesDossierLocales(CodeCabinetEnCours(), CodeDossier, Applis);
        }
    }

    TKWEDataBase* compta = TKWEDataBase::ObtenirDataBaseParNom(QStringLiteral("DB_D_COMPTA"));
    if (compta && EstMoteurMySQL(compta)) {
        // Asked with the account the dossier's base is bound with (the system account, or the one
        // the installation recorded for the schema).
        TKWEConnexionSysteme compte;
        if (const auto* mysql = dynamic_cast<const TKWEMoteurMySQL*>(compta->Moteur()))
            compte = {mysql->NomUtilisateur(), mysql->MotDePasse()};
        else
            compte = m->GetCompteSysteme();
        if (!KWEGestionBddSQL::ConnexionMariaDB(compte.Login, compte.Password, p.AdrSrvDossiers)) {
            KweMessageDlg::Afficher(
                QStringLiteral("Le système de gestion de base de données du serveur des dossiers doit être en MariaDB !"),
                mtError, TMsgDlgButtons{mbOK});
            KWEProgramme::Arreter(1);
            return;
        }
    }

    if (Applis.Contient(aPaie)) {
        // The dossier's steps read the payroll commons: they are opened first, once per firm.
        if (modules.Paie && !modules.Paie->EstCommunOuvert()) {
            try {
                TAttente attente;
                modules.Paie->OuvrirCommun(m->ModeSilencieux ? &attente : nullptr);
            } catch (...) {
                FermerDossierApplis(TAppli(), true);
                throw;
            }
        }
        const bool ouvert = modules.Paie
                            && modules.Paie->OuvrirDossier(CodeDossier, Script, false, VerifierReparerCompacterSiBesoin);
        if (!modules.Paie)
            KWELog::Signaler(QStringLiteral("OuvrirDossierApplis : module de paie absent"));
        if (!ouvert)
            FermerDossierApplis(TAppli(), true);
    }

    if (LeverErreurSiPasOuvert && !EstDossierOuvert())
        throw EGestion(QStringLiteral("Impossible d'ouvrir le dossier !"));
    if (m->ModeAccesClient() && !EstDossierOuvert())
        KWEProgramme::Arreter(0);
}

bool OuvrirBaseDossier(const QString& CodeCabinet, const QString& CodeDossier, const QString& RepertoireDonnees,
                       const QString& NomBase, TKWEDataBase* Base, bool Script, bool /*VerifierReparerCompacterSiBesoin*/)
{
    const QString dossier =
        QDir(CheminLocalOuvertureDossier(RepertoireDonnees)).filePath(ConcatenerCodeCabDos(CodeCabinet, CodeDossier));
    QString chemin = QDir(dossier).filePath(NomBase);
    QString source = NomBase;
    const bool paie = NomBase.compare(QStringLiteral("D_PAIE"), Qt::CaseInsensitive) == 0;
    if (paie) {
        const TModuleDonneesPaieDossier* module = ModulesDonneesDossier().Paie;
        const int millesime = module ? module->Millesime() : 0;
        if (millesime == 0)
            throw EGestion(QStringLiteral("Millesime de \"Paie\" non indiqué ! Ouverture du dossier impossible !"));
        chemin += QString::number(millesime) + QStringLiteral(".MDB");
        source = QStringLiteral("D_PAIE.MDB");
    }
    const TTypeMoteurKWE type =
        Base && Base->Moteur() ? TypeDuMoteur(*Base->Moteur()) : TypeMoteurSelonChemin(RepertoireDonnees);
    if (type == tmkJet || type == tmkMySQL) {
        if (!QFileInfo(dossier).isDir())
            QDir().mkdir(dossier);
        if (type == tmkJet && !QFileInfo(TrouverFichierOuvertureDossier(chemin)).isFile()) {
            CopierBaseReferenceOuvertureDossier(source, chemin);
            if (paie || NomBase.compare(QStringLiteral("D_COMPTA.MDB"), Qt::CaseInsensitive) == 0)
                ProtegerNouvelleBaseOuvertureDossier(CodeCabinet, CodeDossier, chemin);
        }
    }
    if (!EstDossierOuvert())
        DataModuleBDDCommun()->InitialiserDossier(CodeDossier, true);
    return InitBDDDossier(CodeCabinet, CodeDossier, Base, chemin, Script);
}

void CreerBasesDossierLocales(const QString& CodeCabinet, const QString& CodeDossier, TAppli Applis)
{
    const QString dossier = QDir(CheminLocalOuvertureDossier(ParametrageCommun().RepCompta))
                                .filePath(ConcatenerCodeCabDos(CodeCabinet, CodeDossier));
    QStringList noms{QStringLiteral("D_COMPTA.MDB")};
    if (Applis.Contient(aImmo))
        noms << QStringLiteral("D_IMMO.MDB");
    if (Applis.Contient(aORI))
        noms << QStringLiteral("D_REVISION.MDB");
    for (const QString& nom : noms) {
        const QString chemin = QDir(dossier).filePath(nom);
        if (QFileInfo(TrouverFichierOuvertureDossier(chemin)).isFile())
            continue;
        if (!QFileInfo(dossier).isDir())
            QDir().mkdir(dossier);
        CopierBaseReferenceOuvertureDossier(nom, chemin);
        if (nom == QStringLiteral("D_COMPTA.MDB"))
            ProtegerNouvelleBaseOuvertureDossier(CodeCabinet, CodeDossier, chemin);
    }
}
