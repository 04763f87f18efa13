// The configuration window's SQL server rows: the "Tester" buttons (the collaborator logs in to
// the client service, whose maintenance window picks and connects the server; a MariaDB server
// gets the firm's system account and the field takes host:port; the commons test also creates
// the common schema "prod_commun"), the change handlers of the four server fields and the leaving
// of the client-service server and base fields.
#include "environments/F_Configuration.h"

#include "clientservice/U_DialogueOxaClientCrossTalk.h"
#include "common/D_BDDCommun.h"
#include "common/U_ListeAppli.h"
#include "core/U_KWEParametre.h"
#include "core/U_UtilsDivers.h"
#include "data/mysql/U_KWEMoteurMySQL.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "environments/U_PreparationEnvironnement.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/mdBUTTONS.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>

namespace {

// The one-byte key of the scrambled passwords the parameter string carries.
constexpr uint8_t KCleMotDePasseTestServeurSQL = 0xA7;

// Server texts compare without letter case and surrounding blanks.
bool MemeServeurSQL(const QString& A, const QString& B)
{
    return A.trimmed().toUpper() == B.trimmed().toUpper();
}

// "host[:port]" cut at its first colon; the port is empty when no colon follows the host.
struct TServeurSQLDecoupe {
    QString Hote;
    QString Port;
    // Kept apart from Port because a text such as "srv:" has a colon but an empty port, and
    // AutreChampMemeServeurSQL treats that differently from plain "srv".
    bool AvecPort = false;
};

TServeurSQLDecoupe DecouperServeurSQL(const QString& Texte)
{
    TServeurSQLDecoupe d;
    const QString t = Texte.trimmed();
    // With "srv:3307" the host is "srv" and the port "3307"; without a colon the index is negative
    // and the whole text is the host.
    const int deuxPoints = t.indexOf(QLatin1Char(':'));
    d.Hote = deuxPoints < 0 ? t : t.left(deuxPoints);
    d.AvecPort = deuxPoints >= 0;
    d.Port = deuxPoints < 0 ? QString() : t.mid(deuxPoints + 1);
    return d;
}

// Whether the other field names the server just accepted: the same host and either the same port,
// or no port in the other field while the accepted one is on 3306.
bool AutreChampMemeServeurSQL(const QString& Autre, const QString& Accepte)
{
    const TServeurSQLDecoupe a = DecouperServeurSQL(Autre);
    const TServeurSQLDecoupe b = DecouperServeurSQL(Accepte);
    // An empty field names no server, so it is not filled in on the strength of another test.
    if (Autre.trimmed().isEmpty() || a.Hote.toUpper() != b.Hote.toUpper())
        return false;
    // Against an accepted "srv:3306", both "srv" and "srv:3306" match; against "srv:3307", plain
    // "srv" does not.
    return a.Port == b.Port || (!a.AvecPort && b.Port == QLatin1String("3306"));
}

void AvertirTestServeurSQL(const QString& Message)
{
    KweMessageDlg::Afficher(Message, mtWarning, TMsgDlgButtons{mbOK});
}

}   // namespace

// To be called once per window: a second call would connect the handlers again, and a click would
// then start two tests.
void TFormConfiguration::ConnecterTestsServeursSQL()
{
    connect(BitBtnTesterCommuns, &QAbstractButton::clicked, this, [this] { TesterServeurSQLCompta(false); });
    connect(BitBtnTesterDossiers, &QAbstractButton::clicked, this, [this] { TesterServeurSQLCompta(true); });
    connect(BitBtnTesterCommunsPaie, &QAbstractButton::clicked, this, [this] { TesterServeurSQLPaie(false); });
    connect(BitBtnTesterDossiersPaie, &QAbstractButton::clicked, this, [this] { TesterServeurSQLPaie(true); });
    // textChanged is also emitted when the program sets the text, so loading the fields and
    // accepting a server both run SrvSQLChange. It is written to bear that.
    connect(EditSrvSQLCommuns, &QLineEdit::textChanged, this, [this] { SrvSQLChange(false, false); });
    connect(EditSrvSQLDossiers, &QLineEdit::textChanged, this, [this] { SrvSQLChange(false, true); });
    connect(EditSrvCommunsPaie, &QLineEdit::textChanged, this, [this] { SrvSQLChange(true, false); });
    connect(EditSrvDossiersPaie, &QLineEdit::textChanged, this, [this] { SrvSQLChange(true, true); });
    // editingFinished comes with Enter or the loss of focus, so the SQL fields are not locked and
    // unlocked while a name is being typed.
    for (QLineEdit* e : {EditServeurOxa, EditBaseOxa})
        connect(e, &QLineEdit::editingFinished, this, [this] { ServeurOxaQuitte(); });
}

// Keeps the test button in line with the text of its field: a server differing from the accepted
// one must be tested, the accepted one need not be. The two flags pick the field, its counterpart
// and their buttons.
void TFormConfiguration::SrvSQLChange(bool Paie, bool Dossiers)
{
    QLineEdit* champ = Paie ? (Dossiers ? EditSrvDossiersPaie : EditSrvCommunsPaie) : (Dossiers ? EditSrvSQLDossiers : EditSrvSQLCommuns);
    QLineEdit* autre = Paie ? (Dossiers ? EditSrvCommunsPaie : EditSrvDossiersPaie) : (Dossiers ? EditSrvSQLCommuns : EditSrvSQLDossiers);
    TXPBitBtn* tester = Paie ? (Dossiers ? BitBtnTesterDossiersPaie : BitBtnTesterCommunsPaie)
                             : (Dossiers ? BitBtnTesterDossiers : BitBtnTesterCommuns);
    TXPBitBtn* testerAutre = Paie ? (Dossiers ? BitBtnTesterCommunsPaie : BitBtnTesterDossiersPaie)
                                  : (Dossiers ? BitBtnTesterCommuns : BitBtnTesterDossiers);
    // Taken by reference, so the assignment below changes the member that VerifierSaisie compares
    // with the field.
    QString& enCours = Dossiers ? SrvSQLDossiersEnCours : SrvSQLCommunsEnCours;
    // The other server was accepted and this field now names it: accepted too.
    if (!testerAutre->isEnabled() && !champ->text().isEmpty() && MemeServeurSQL(champ->text(), autre->text()))
        enCours = champ->text();
    // Letter case and outer blanks do not call for a new test. For a blank field the button keeps
    // its state.
    if (tester->isVisibleTo(this) && !champ->text().trimmed().isEmpty())
        tester->setEnabled(!MemeServeurSQL(champ->text(), enCours));
    // While the window is still being filled by the program, changes of text are not the user's
    // and must not mark the entry as modified.
    if (EstAffichageCharge)
        SignalerModification(true);
}

// The accounting servers depend on the client service: without its server and base their fields
// are locked and the padlocks shown. It does not read the stored settings, just what the two
// fields hold now.
void TFormConfiguration::ServeurOxaQuitte()
{
    if (!GroupBoxComptabilite->isVisibleTo(this))
        return;
    const bool renseignes = !EditServeurOxa->text().trimmed().isEmpty() && !EditBaseOxa->text().trimmed().isEmpty();
    ImageCadenasCommuns->setVisible(!renseignes);
    ImageCadenasDossiers->setVisible(!renseignes);
    // In edit mode the field has the standard background of an entry field.
    const bool edition =
        EditSrvSQLCommuns->palette().color(QPalette::Base) == EditSrvSQLCommuns->style()->standardPalette().color(QPalette::Base);
    // Locking applies in all cases, but unlocking is for edit mode alone; otherwise leaving a
    // field would open the SQL fields of a window in read mode.
    for (QLineEdit* e : {EditSrvSQLCommuns, EditSrvSQLDossiers})
        if (!renseignes || edition)
            e->setEnabled(renseignes);
    PanelParamDefaut->setVisible(AppliEnvEnCours == taePYMMenu && !renseignes);
}

void TFormConfiguration::TesterServeurSQLCompta(bool Dossiers)
{
    TesterServeurSQL(false, Dossiers);
}

void TFormConfiguration::TesterServeurSQLPaie(bool Dossiers)
{
    TesterServeurSQL(true, Dossiers);
}

// Runs the whole test of one server. It checks what the test needs, logs the collaborator in to
// the client service, lets the maintenance window choose a server, then records that server as
// accepted. For the accounting commons it also sees to the common schema. A failure before the
// acceptance shows a message and leaves the server field as it was; giving up in the maintenance
// window does the same without a message.
void TFormConfiguration::TesterServeurSQL(bool Paie, bool Dossiers)
{
    // A test of a server says at once that it does not answer: it does not wait for it.
    const TMySQLConnexion::TSansAttenteServeur sansAttente;
    QLineEdit* champCommuns = Paie ? EditSrvCommunsPaie : EditSrvSQLCommuns;
    QLineEdit* champDossiers = Paie ? EditSrvDossiersPaie : EditSrvSQLDossiers;
    TXPBitBtn* testerCommuns = Paie ? BitBtnTesterCommunsPaie : BitBtnTesterCommuns;
    TXPBitBtn* testerDossiers = Paie ? BitBtnTesterDossiersPaie : BitBtnTesterDossiers;
    QLineEdit* champ = Dossiers ? champDossiers : champCommuns;

    // The commons of the accounting bases need the reference files of "prod_commun".
    QString repBase;
    if (!Paie) {
        if (ChampsObligatoiresManquants())
            return;
        if (!Dossiers) {
            // Runs before the search for the Base folder, because the copy of the commons can be
            // what brings it. With true, it stops before the dialog for programs and layouts.
            PreparerRepertoires(true);
            const QString baseProgrammes = TrouverCheminSansCasse(EditRepProgrammes->text(), QStringLiteral("Base"));
            // The programs folder is preferred; the commons folder is the fallback when it has no
            // Base folder.
            repBase = QFileInfo(baseProgrammes).isDir() ? baseProgrammes
                                                        : TrouverCheminSansCasse(EditRepCommuns->text(), QStringLiteral("Base"));
            // Checked ahead of the login, so the user does not go through two dialogs for a schema
            // that could not be created.
            if (!QFileInfo::exists(TrouverCheminSansCasse(repBase, QStringLiteral("prod_commun.ini")))) {
                AvertirTestServeurSQL(QStringLiteral("Initialisation du serveur SQL des communs impossible ! \n"
                                                     "Veuillez vérifier le chemin du répertoire des programmes ainsi que le "
                                                     "chemin du répertoire des communs."));
                return;
            }
        }
    }

    std::unique_ptr<oxa::TIConnexion> connexion = oxa::CreerDialogue<oxa::TIConnexion>();
    if (!connexion) {
        AvertirTestServeurSQL(QStringLiteral("Impossible de dialoguer avec OxaClient !"));
        return;
    }

    // The collaborator's login to the client service.
    const QString serveurOxa = EditServeurOxa->text();
    const QString baseOxa = EditBaseOxa->text();
    bool connecte = false;
    QString message;
    const QString utilisateur = KWEParametre::Lire(QStringLiteral("USER"));
    const QString motDePasse = KWEParametre::Lire(QStringLiteral("PASSCRYPTE"));
    const QString serveur = KWEParametre::Lire(QStringLiteral("SERVER"));
    const QString base = KWEParametre::Lire(QStringLiteral("BASE"));
    // Three ways to log in, in this order: a full set of parameters with its own server and base,
    // a user and password from the parameters with the server and base of the fields, and finally
    // the login window.
    if (!utilisateur.isEmpty() && !motDePasse.isEmpty() && !serveur.isEmpty() && !base.isEmpty()) {
        connecte = connexion->Connecter(utilisateur, DecrypterMDP(motDePasse, KCleMotDePasseTestServeurSQL), serveur, base);
    } else if (!KWEParametre::Lire(QStringLiteral("/UTIL")).isEmpty() && !KWEParametre::Lire(QStringLiteral("/PASSCRYPTE")).isEmpty()) {
        connecte = connexion->Connecter(KWEParametre::Lire(QStringLiteral("/UTIL")),
                                        DecrypterMDP(KWEParametre::Lire(QStringLiteral("/PASSCRYPTE")), KCleMotDePasseTestServeurSQL),
                                        serveurOxa, baseOxa);
    } else {
        KweMessageDlg::Afficher(QStringLiteral("Afin d'initialiser la connexion veuillez saisir vos identifiants administrateur de "
                                               "OxaClient."),
                                mtInformation, TMsgDlgButtons{mbOK});
        connecte = connexion->ConnectAvecIHM(QString(), serveurOxa, baseOxa, QStringLiteral("Choix collaborateur"));
        if (connecte) {
            const QString serveurChoisi = connexion->GetServeur();
            // The login window lets the user choose another server, so the choice is compared with
            // the fields. "srv" chosen for "srv:3306" entered counts as the same, 3306 being the
            // default port.
            const bool memeServeur = MemeServeurSQL(serveurChoisi, serveurOxa) ||
                                     MemeServeurSQL(serveurOxa, serveurChoisi + QStringLiteral(":3306"));
            if (!memeServeur || !MemeServeurSQL(connexion->GetDatabase(), baseOxa)) {
                // The login itself worked but on the wrong server or base, so it is treated as a
                // failure with its own message.
                connecte = false;
                message = QStringLiteral("Erreur de connexion ! Les informations serveur/base sélectionnées sont différentes de "
                                         "celles saisies de l'onglet \"OxaClient/G.E.D\"");
            }
        }
    }
    if (!connecte) {
        // The message set above has priority; otherwise the service's own is used, and a general
        // one if that is empty too.
        if (message.isEmpty())
            message = connexion->GetMessageErreur();
        AvertirTestServeurSQL(message.isEmpty() ? QStringLiteral("Connexion échouée avec OxaClient !") : message);
        return;
    }
    {
        QString code, motpasseCrypte;
        // The collaborator's login is handed on to the shared data module before GetCompteSysteme
        // asks that module for the system account.
        connexion->GetCollab(code, motpasseCrypte);
        DataModuleBDDCommun()->ConnecterCollaborateurViaOXA(code, DecrypterMDP(motpasseCrypte, KCleMotDePasseTestServeurSQL),
                                                            connexion->GetServeur(), connexion->GetDatabase());
    }

    // The client service's maintenance window picks and connects the SQL server (MariaDB only).
    std::unique_ptr<oxa::TIConnexion> maintenance = oxa::CreerDialogue<oxa::TIConnexion>();
    if (!maintenance) {
        AvertirTestServeurSQL(QStringLiteral("Impossible de dialoguer avec OxaClient !"));
        return;
    }
    const QString titre = Paie ? (Dossiers ? QStringLiteral("Choix du serveur des dossiers paie")
                                           : QStringLiteral("Choix du serveur des communs paie"))
                               : (Dossiers ? QStringLiteral("Choix du serveur des dossiers") : QStringLiteral("Choix du serveur des communs"));
    bool maintenanceConnectee = false;
    // Two ways out: a connection to a MariaDB server, or a failed connection with no server name,
    // taken as giving up. With another database system, or a failure on a named server, the window
    // opens again.
    for (;;) {
        if (maintenance->ConnectMaintenanceAvecIHM(champ->text(), titre)) {
            if (maintenance->IsMariaDb()) {
                maintenanceConnectee = true;
                break;
            }
            AvertirTestServeurSQL(QStringLiteral("Le système de gestion de base de données du serveur doit être en MariaDB !"));
        } else if (maintenance->GetServeur().isEmpty()) {
            break;   // the user gave up
        }
    }
    if (!maintenanceConnectee)
        return;

    const TKWEConnexionSysteme compte = DataModuleBDDCommun()->GetCompteSysteme();
    // The account is created on the chosen server first, since the connection to the common schema
    // further down logs in with it.
    maintenance->CreerUtilisateur(compte.Login, compte.Password);
    const TServeurSQLDecoupe choisi = DecouperServeurSQL(maintenance->GetServeur());
    // The accepted text has an explicit port in all cases: "srv" becomes "srv:3306".
    // AutreChampMemeServeurSQL relies on this.
    const QString port = choisi.Port.isEmpty() ? QStringLiteral("3306") : choisi.Port;
    const QString accepte = choisi.Hote + QLatin1Char(':') + port;
    // Setting the text fires SrvSQLChange, which still sees the former accepted server and can
    // enable the button. The accepted text and the disabled button must therefore be set after it,
    // in this order.
    champ->setText(accepte);
    (Dossiers ? SrvSQLDossiersEnCours : SrvSQLCommunsEnCours) = accepte;
    (Dossiers ? testerDossiers : testerCommuns)->setEnabled(false);

    if (Dossiers) {
        // If the commons field names the same server, it takes the full host:port text and counts
        // as tested, which spares the user a second test.
        if (AutreChampMemeServeurSQL(champCommuns->text(), accepte)) {
            champCommuns->setText(accepte);
            SrvSQLCommunsEnCours = accepte;
            testerCommuns->setEnabled(false);
        }
        return;
    }
    if (!Paie) {
        // The common schema, created by the client service when the server does not have it.
        std::unique_ptr<TKWEDataBase> communs = KWEBdd::CreerConnexionMariaDB(
            QStringLiteral("prod_commun"), choisi.Hote.trimmed(), port.trimmed(), compte.Login, compte.Password, repBase, QString(), false);
        // A result of 0 is taken as a missing schema. The && then lets the creation run in that
        // case alone, and the warning appears if the creation fails.
        if (communs->Executer(QStringLiteral("SELECT SCHEMA_NAME FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME = \"prod_commun\"")) == 0 &&
            !maintenance->CreerBaseDeDonneesSQL(QStringLiteral("prod_commun"),
                                                TrouverCheminSansCasse(repBase, QStringLiteral("prod_commun.ini")),
                                                TrouverCheminSansCasse(repBase, QStringLiteral("prod_commun.sql"))))
            AvertirTestServeurSQL(QStringLiteral("Erreur lors de la création des communs : ") + maintenance->GetMessageErreurComplet());
    }
    // Reached after a commons test, for accounting and payroll alike. A failed creation of the
    // schema has been announced but does not undo the acceptance of the server.
    if (AutreChampMemeServeurSQL(champDossiers->text(), accepte)) {
        champDossiers->setText(accepte);
        SrvSQLDossiersEnCours = accepte;
        testerDossiers->setEnabled(false);
    }
}
