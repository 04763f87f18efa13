// Opening of the firm's common data: the common tables one by one (in a waiting window or not),
// the firm record, the rights in memory, the user's row, the client-service checks, the usage
// watcher and the firm's PDF protection; and the client service's own MySQL base.
#include "common/D_BDDCommun.h"

#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_Programme.h"
#include "common/U_Utilisateur.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "common/U_UtilsGestion_Titre.h"
#include "core/U_EGestion.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "core/U_UtilsDivers.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEQuery.h"
#include "data/sql/U_KWEValSQL.h"
#include "forms/F_Attente.h"
#include "forms/U_KweMultiEcrans.h"
#include "platform/rtl/DateTime.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <exception>

namespace {

QString MessageOuvertureCommun(const std::exception& e) { return QString::fromUtf8(e.what()); }

QMetaObject::Connection& ConnexionSurveillanceFicheActive()
{
    static QMetaObject::Connection connexion;
    return connexion;
}

// The executables of the client bookkeeping link.
bool EstProgrammeLiaisonTul()
{
    return KWEProgramme::EstExecutable(QStringLiteral("pymcompta.exe"))
           || KWEProgramme::EstExecutable(QStringLiteral("kwemajpctul.exe"));
}

TSurBaseParDefautEtats& SurBaseParDefautEtatsOuverture()
{
    static TSurBaseParDefautEtats action;
    return action;
}

}   // namespace

void DefinirSurBaseParDefautEtats(TSurBaseParDefautEtats Action) { SurBaseParDefautEtatsOuverture() = std::move(Action); }
bool SurBaseParDefautEtatsDefini() { return bool(SurBaseParDefautEtatsOuverture()); }

// ---- The opening ----

void TDataModuleBDDCommun::OuvrirCommunGeneral(const QString& CabCode, const QString& ColCode, TAppli Appli,
                                               TAttente* AttenteOuverture)
{
    Collaborateur = ColCode;
    FEnregCabinet.CAB_CODE = CabCode;
    if (AttenteOuverture || ModeSilencieux)
        ExecuterOuvertureCommun(AttenteOuverture);
    else {
        TAttente attente;
        attente.setObjectName(QStringLiteral("AttenteOuvrirCommun"));
        attente.SetTitre(QStringLiteral("Patientez..."));
        attente.SetTexte(QStringLiteral("Ouverture des communs..."));
        attente.SurTraitement = [this](QObject* Sender) { AttenteOuvrirCommunSurTraitement(Sender); };
        attente.Executer();
    }

    DefinirApplisEnCours(Appli);
    MAJTitreApplication();

    FTableMENU_COMPLEMENTAIRE->SetFilterText(QStringLiteral("MCOMP_COMPTA = ")
                                             + KWEValSQLJet::Dialecte().Booleen(Appli.Contient(aCompta)));
    FTableMENU_COMPLEMENTAIRE->SetFilterOptions(0);
    FTableMENU_COMPLEMENTAIRE->SetFiltered(true);

    TConnexionCommun::ConnecterUtilisateur();

    TKWETable& cabinet = *FTableCABINET;
    if (!cabinet.Active())
        cabinet.Open();
    if (!cabinet.FindKey({Variant(CabCode)}))
        throw EGestion(QStringLiteral("Code cabinet \"%1\" introuvable !").arg(CabCode));
    AppliquerProtectionPDFCabinet(cabinet.FieldByName(QStringLiteral("CAB_PROTEGER_PDF"))->AsString(),
                                  cabinet.FieldByName(QStringLiteral("CAB_MDP_PDF"))->AsString());
}

void TDataModuleBDDCommun::AttenteOuvrirCommunSurTraitement(QObject* Sender)
{
    ExecuterOuvertureCommun(qobject_cast<TAttente*>(Sender));
}

void TDataModuleBDDCommun::AppliquerProtectionPDFCabinet(const QString& Proteger, const QString& MotDePasse)
{
    // An empty letter is no protection, the PDF/A mode left as it is.
    const QChar lettre = Proteger.isEmpty() ? QChar() : Proteger.at(0);
    if (lettre == QLatin1Char('P')) {
        // Without a password of the firm, the owner password of the settings.
        if (MotDePasse.isEmpty())
            OublierMotDePassePDF();
        else
            DefinirMotDePassePDF(MotDePasse);
        OptionsCryptagePDF |= wpEncryptFile;
        ModePDFA = wpdfaOff;
        SecuritePDF = wpp128bit;
        return;
    }
    DefinirMotDePassePDF(QString());
    OptionsCryptagePDF &= ~TOptionsCryptagePDF(wpEncryptFile);
    if (lettre == QLatin1Char('A'))
        ModePDFA = wpdfaOn;
    else if (lettre == QLatin1Char('N'))
        ModePDFA = wpdfaOff;
    SecuritePDF = wpp40bit;
}

void TDataModuleBDDCommun::ExecuterOuvertureCommun(TAttente* Attente)
{
    if (Attente) {
        Attente->SetPosition(0);
        Attente->SetValeurMax(11);
    }
    FCommunValide = true;
    Tracer(QStringLiteral("AttenteOuvrirCommunSurTraitement"), QStringLiteral("InitialiserCommun"));
    if (!FDatabaseC_COMMUN->Connected())
        InitialiserCommun();
    if (const TSurBaseParDefautEtats& baseEtats = SurBaseParDefautEtatsOuverture())
        baseEtats(QStringLiteral("DB_C_COMMUN"));
    Tracer(QStringLiteral("AttenteOuvrirCommunSurTraitement"), QStringLiteral("ConnexionUtilisateur"));
    OuvrirTableCommun(*FTableCABINET, Attente);
    if (!FModeAccesClient)
        TesterServeurOxaAccessible();
    InitialiserCabinet(FEnregCabinet.CAB_CODE);
    for (TKWETable* t : {FTableDOSSIER.get(), FTablePLAN_CLASSEMENT.get(), FTablePARITES_JOUR.get(),
                         FTableIDENTITE.get(), FTableCOLLABORATEUR.get()})
        OuvrirTableCommun(*t, Attente);
    FNbCollaborateurs = KWEBdd::CompterNbEnregTable(FDatabaseC_COMMUN.get(), QStringLiteral("COLLABORATEUR"));
    for (TKWETable* t : {FTableDOSSIER_COLLABORATEUR_SECURITE.get(), FTableDOSSIER_SECU_EVOLUTION.get(),
                         FTableSECURITE_FONCTION.get(), FTableFONCTION.get(), FTablePLAN_REFERENCE.get(),
                         FTableMENU_COMPLEMENTAIRE.get()})
        OuvrirTableCommun(*t, Attente);
    DeclarerVersionProduit();
    if (FModeAccesClient)
        OuvrirTableCommun(*FTableINST_FONCTION, Attente);

    {
        auto q = KWEBdd::CreerRequete(FDatabaseC_COMMUN.get(),
                                      QStringLiteral("SELECT PAR_GENECR_LOCAL, PAR_UTILISATION FROM PARAMETRES_APPLICATION"));
        if (!q->Eof()) {
            GenerationEcritureLocale = q->FieldByName(QStringLiteral("PAR_GENECR_LOCAL"))->AsBoolean();
            const TField* utilisation = q->FieldByName(QStringLiteral("PAR_UTILISATION"));
            const TDateTime depuis = utilisation->IsNull() ? TDateTime(0) : utilisation->AsDateTime();
            // A date in the future counts.
            if (depuis != 0 && Now() - depuis < 1)
                InstallerSurveillanceFicheActive();
        }
    }

    ChargerSecuritesEnMemoire();

    if (EstProgrammeLiaisonTul()) {
        if (EstCabinetOxaClient(QString())) {
            if (auto tul = CreerDialogueOxaClientDe<TLiaisonTul>(TClasseDialogueOxaClient::LiaisonTul)) {
                Tracer(QStringLiteral("Connexion à la base \"%1\" avec le collaborateur \"%2\"")
                           .arg(ParametrageCommun().OxaClientSqlBase, Collaborateur));
                if (tul->Connecter())
                    VerifierTulActif = tul->VerifierTulActif();
            }
        } else if (FModeAccesClient)
            VerifierTulActif = true;
    }

    if (Attente) {
        Attente->SetPosition(0);
        Attente->SetValeurMax(0);
    }
}

void TDataModuleBDDCommun::OuvrirTableCommun(TKWETable& Table, TAttente* Attente)
{
    if (Attente)
        Attente->SetPosition(Attente->Position() + 1);
    const QString composant = Table.Name().isEmpty() ? QStringLiteral("Table") + Table.TableName() : Table.Name();
    Tracer(QStringLiteral("Ouvrir"), composant + QLatin1Char('/') + Table.TableName());
    try {
        Table.FastOpen();
    } catch (const std::exception& e) {
        Tracer(QStringLiteral("TDataModuleBDDCommun.AttenteOuvrirCommunSurTraitement"), MessageOuvertureCommun(e));
        FCommunValide = false;
        if (!ModeMasque)
            throw EGestion(QStringLiteral("Un problème est survenu lors de l'ouverture de la table %1 %2 %3")
                               .arg(Table.TableName(), QStringLiteral("\r\n"), MessageOuvertureCommun(e)));
    }
}

// ---- Client-service checks (they never fail the opening) ----

void TDataModuleBDDCommun::TesterServeurOxaAccessible()
{
    bool accessible = false;
    try {
        if (!ParametrageCommun().OxaClientSQLServeur.isEmpty()) {
            auto connexion = CreerDialogueOxaClientDe<TIConnexion>(TClasseDialogueOxaClient::IConnexion);
            if (!connexion)
                KWELog::Signaler(QStringLiteral("Echec d'instanciation de l'objet ConnexionOxa (DLL OxaCOM)"));
            else {
                accessible = connexion->MySqlAccessible();
                if (!accessible) {
                    KWELog::Signaler(QStringLiteral("ConnexionOxa.MySqlAccessible(): MessageErreur = ")
                                     + connexion->GetMessageErreur());
                    KWELog::Signaler(QStringLiteral("ConnexionOxa.MySqlAccessible(): MessageErreurComplet = ")
                                     + connexion->GetMessageErreurComplet());
                }
            }
        }
    } catch (const std::exception& e) {
        accessible = false;
        KWELog::Signaler(QStringLiteral("ConnexionOxa.MySqlAccessible(): ") + MessageOuvertureCommun(e));
    }
    FServeurOxaAccessible = accessible;
}

void TDataModuleBDDCommun::DeclarerVersionProduit()
{
    int produit = 0;
    if (KWEProgramme::EstExecutable(QStringLiteral("pymcompta.exe")))
        produit = 1;
    else if (KWEProgramme::EstExecutable(QStringLiteral("pympaie.exe")))
        produit = 2;
    if (produit == 0 || !EstCabinetOxaClient(QString()))
        return;
    try {
        auto connexion = CreerDialogueOxaClientDe<TIConnexion>(TClasseDialogueOxaClient::IConnexion);
        if (!connexion || !connexion->Connecter())
            return;
        int majeur = 0, mineur = 0, release = 0, build = 0;
        ObtenirVersionFichier(QString(), majeur, mineur, release, build);
        connexion->AjouterVersionProduit(produit,
                                         QStringLiteral("%1.%2.%3.%4").arg(majeur).arg(mineur).arg(release).arg(build));
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("DeclarerVersionProduit : ") + MessageOuvertureCommun(e));
    }
}

// ---- The usage watcher ----

void EnregistrerFicheActive(QWidget* Fiche)
{
    const TAppli applis = ApplisEnCours();
    QString lettre;
    if (applis.Contient(aCompta))
        lettre = QStringLiteral("C");
    else if (applis.Contient(aPaie))
        lettre = QStringLiteral("P");
    else
        return;
    if (!Fiche || Fiche->windowTitle().isEmpty())
        return;
    // The caption and the component name are bound, never pasted in the statement.
    const bool attente = qobject_cast<TFormAttente*>(Fiche) != nullptr;
    const QString clause = attente ? QStringLiteral("UTI_TRAIT_EN_COURS = TRUE")
                                   : QStringLiteral("UTI_FICHE = :UTI_FICHE, UTI_NOM_FICHE = :UTI_NOM_FICHE, "
                                                    "UTI_TRAIT_EN_COURS = FALSE");
    auto q = KWEBdd::CreerRequete(
        QStringLiteral("DB_C_COMMUN"),
        QStringLiteral("UPDATE UTILISATEUR SET %1 WHERE UTI_CODE = :UTI_CODE AND UTI_APPLI = :UTI_APPLI").arg(clause), false,
        true, false, false);
    if (!attente) {
        q->ParamByName(QStringLiteral("UTI_FICHE")).SetAsString(Fiche->windowTitle());
        q->ParamByName(QStringLiteral("UTI_NOM_FICHE")).SetAsString(Fiche->objectName());
    }
    q->ParamByName(QStringLiteral("UTI_CODE")).SetAsString(TConnexionUtilisateur::NomConnexion());
    q->ParamByName(QStringLiteral("UTI_APPLI")).SetAsString(lettre);
    q->ExecSQL();
}

void InstallerSurveillanceFicheActive()
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || SurveillanceFicheActiveInstallee())
        return;
    ConnexionSurveillanceFicheActive() = QObject::connect(application, &QApplication::focusChanged, application, [] {
        try {
            EnregistrerFicheActive(QApplication::activeWindow());
        } catch (const std::exception& e) {
            KWELog::Signaler(QStringLiteral("EnregistrerFicheActive : ") + MessageOuvertureCommun(e));
        }
    });
}

void RetirerSurveillanceFicheActive()
{
    if (ConnexionSurveillanceFicheActive())
        QObject::disconnect(ConnexionSurveillanceFicheActive());
    ConnexionSurveillanceFicheActive() = QMetaObject::Connection();
}

bool SurveillanceFicheActiveInstallee() { return bool(ConnexionSurveillanceFicheActive()); }

// ---- The client service's MySQL base ----

TKWEDataBase* TDataModuleBDDCommun::_MySQLDataBaseDB_OXA_CLIENT()
{
    if (FMySQLDataBaseDB_OXA_CLIENT->Connected())
        return FMySQLDataBaseDB_OXA_CLIENT.get();
    const TParametrageCommun& p = ParametrageCommun();
    if (p.OxaClientSQLServeur.isEmpty())
        throw EGestion(QStringLiteral("Le nom du serveur MySQL n'est pas configuré  !\r\nPour le paramétrer aller dans "
                                      "Outils / Configuration des applications - Onglet \"OxaClient SQL\""));
    TKWEConnexionSysteme compte;
    try {
        TKWEDataBase& base = *FMySQLDataBaseDB_OXA_CLIENT;
        base.CreerMoteur(tmkMySQL);
        base.Close();
        base.SetDatabaseName(p.OxaClientSqlBase);
        TParametresMoteur parametres;
        parametres.NomBaseDeDonnees = p.OxaClientSqlBase;
        QString port;
        DecouperAdresseServeur(p.OxaClientSQLServeur, parametres.Host, port);
        if (!port.isEmpty())
            parametres.Port = port.toInt();
        compte = GetCompteSysteme();
        parametres.NomUtilisateur = compte.Login;
        parametres.MotDePasse = compte.Password;
        base.Moteur()->Configurer(parametres);
        base.SetRepertoireStructure(RepertoireBase());
        base.SetNomFichierStruct(QStringLiteral("DB_OXA_CLIENT.STRUCT"));
        base.Open();
    } catch (const std::exception& e) {
        LeverErreurConnexionOxaClient(MessageOuvertureCommun(e), compte);
    }
    return FMySQLDataBaseDB_OXA_CLIENT.get();
}

void TDataModuleBDDCommun::LeverErreurConnexionOxaClient(QString Message, const TKWEConnexionSysteme& Compte)
{
    // The server's text may name the system account: it is masked.
    for (const QString& secret : {Compte.Password, Compte.Login})
        if (!secret.isEmpty())
            Message.replace(secret, QStringLiteral("****"));
    throw EGestion(
        QStringLiteral("Erreur lors de la connexion à la base de données de OxaClient !\r\n\r\nNous vous invitons à "
                       "vérifier les noms du serveur et de la base MySQL dans le menu Configuration des applications "
                       "/ Onglet OxaClient ainsi que les mots de passe des administrateurs de OxaClient et de Tolvane "
                       "qui doivent être identiques.\r\n\r\n(%1)")
            .arg(Message));
}

void TDataModuleBDDCommun::FermerCommunMySQL() { FMySQLDataBaseDB_OXA_CLIENT->Close(); }

bool TDataModuleBDDCommun::AdminExiste() const
{
    return KWEBdd::ExisteValeur(QStringLiteral("DB_C_COMMUN"), QStringLiteral("COLLABORATEUR"), QStringLiteral("COL_CODE"),
                                QStringLiteral("ADMIN"));
}
