/*
 * Records who works on the common base and on a dossier as rows of table UTILISATEUR, and answers
 * who else is there. TConnexionUtilisateur builds the name that keys the rows; the two other
 * classes purge old rows, then add or delete their own. MAJConnexion keeps a dossier row young
 * enough for the checks that compare its age with KDelaiConnexionUtilisateur.
 * VerifierUtilisateursConnectes leaves the names it finds in a process-wide text, which
 * UtilisateursConnectes returns, so the check has to run first.
 */
#include "common/U_Utilisateur.h"

#include "common/D_BDDCommun.h"
#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "core/U_KWELog.h"
#include "core/U_KWESysteme.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

namespace {

const QString KBaseCommunUtilisateur = QStringLiteral("DB_C_COMMUN");
const QString KBaseDossierUtilisateur = QStringLiteral("DB_D_COMPTA");
const QString KPrefixeAccesClientUtilisateur = QStringLiteral("#AC");

// The one text shared by VerifierUtilisateursConnectes, which clears and fills it, and
// UtilisateursConnectes, which hands it out. As a local static it is built on first use and keeps
// its content between calls.
QString& UtilisateursConnectesTexte()
{
    static QString texte;
    return texte;
}

// Chooses the SQL dialect of the statements below. When no base is found under the name the answer
// is false, and the callers then use the Jet syntax.
bool EstBaseMySQLUtilisateur(const QString& NomBase)
{
    TKWEDataBase* base = TKWEDataBase::ObtenirDataBaseParNom(NomBase);
    return base && EstMoteurMySQL(base);
}

bool AccesClientUtilisateur()
{
    return DataModuleBDDCommun()->ModeAccesClient();
}

// Runs an action statement with its values bound by name.
void ExecuterUtilisateur(const QString& NomBase, const QString& Requete, const QList<std::pair<QString, QString>>& Valeurs,
                         bool Synchrone = false)
{
    // Each name in Valeurs has to match a ":NAME" marker of the statement. Binding keeps a quote
    // in a user or computer name from ending the SQL literal.
    auto q = KWEBdd::CreerRequete(NomBase, Requete, false, true, false, Synchrone);
    for (const auto& [nom, valeur] : Valeurs)
        q->ParamByName(nom).SetAsString(valeur);
    q->ExecSQL();
}

std::unique_ptr<TKWEQuery> OuvrirUtilisateur(const QString& NomBase, const QString& Requete,
                                             const QList<std::pair<QString, QString>>& Valeurs)
{
    // The query comes back open, on its first row or at Eof when nothing matches, and belongs to
    // the caller.
    auto q = KWEBdd::CreerRequete(NomBase, Requete, false, true, false, false, true);
    for (const auto& [nom, valeur] : Valeurs)
        q->ParamByName(nom).SetAsString(valeur);
    q->Open();
    return q;
}

// The age test of a row, in seconds or hours, on the server's clock.
QString AgeUtilisateur(const QString& NomBase, bool EnHeures)
{
    // The result is an SQL fragment, not a number: callers paste it into a WHERE clause, where it
    // is worked out for each row. MySQL takes the unit as a keyword, Jet as a quoted letter.
    if (EstBaseMySQLUtilisateur(NomBase))
        return EnHeures ? QStringLiteral("TIMESTAMPDIFF(HOUR, UTI_DATE_HEURE, NOW())")
                        : QStringLiteral("TIMESTAMPDIFF(SECOND, UTI_DATE_HEURE, NOW())");
    return EnHeures ? QStringLiteral("DateDiff(\"h\", UTI_DATE_HEURE, NOW())")
                    : QStringLiteral("DateDiff(\"s\", UTI_DATE_HEURE, NOW())");
}

// The comparison is strict: with a limit of 12, a row whose age comes out as 12 stays and one at
// 13 goes.
void PurgerUtilisateurs(const QString& NomBase)
{
    KWEBdd::ExecuterSQL(NomBase, QStringLiteral("DELETE * FROM UTILISATEUR WHERE (%1 > %2)")
                                     .arg(AgeUtilisateur(NomBase, true))
                                     .arg(KPurgeConnexionUtilisateurHeures));
}

// Only the platform's Exception carries a class name; other standard exceptions are logged under
// the plain word "Exception". The text of what() is read as UTF-8.
void JournaliserErreurUtilisateur(const std::exception& e)
{
    const auto* ex = dynamic_cast<const Exception*>(&e);
    KWELog::Ecrire(QStringLiteral("TConnexionDossier"),
                   (ex ? ex->ClassName() : QStringLiteral("Exception")) + QStringLiteral(" | ") + QString::fromUtf8(e.what()));
}

}   // namespace

QString TConnexionUtilisateur::NomConnexionDe(bool AccesClient, const QString& NomOrdinateur, const QString& NomUtilisateur)
{
    // The computer name is cut first so that it cannot crowd out the user: 15 characters plus "@"
    // leave 14 of the 30 for the user name. After "#AC@" there is room for 26. Two users whose
    // names differ only beyond the cut share one connection name.
    const QString prefixe = AccesClient ? KPrefixeAccesClientUtilisateur : NomOrdinateur.left(15);
    return (prefixe + QLatin1Char('@') + NomUtilisateur).left(30).trimmed();
}

QString TConnexionUtilisateur::NomConnexion()
{
    return NomConnexionDe(AccesClientUtilisateur(), KWESysteme::ObtenirNomOrdinateur(), KWESysteme::ObtenirNomUtilisateur());
}

TKWEInfosUtilisateur TConnexionUtilisateur::InitialesDe(const QString& Libelle)
{
    TKWEInfosUtilisateur infos;
    // Set first as the one-word answer and replaced below when text follows the first blank.
    // "Jean" keeps "Je", and so does "Jean " because nothing comes after its blank; an empty label
    // gives empty initials.
    infos.Nom = Libelle.left(2);
    const int blanc = Libelle.indexOf(QLatin1Char(' '));
    const QString reste = blanc < 0 ? QString() : Libelle.mid(blanc + 1);
    if (!reste.isEmpty()) {
        infos.Prenom = Libelle.left(1);
        infos.Nom = reste.left(1);
    }
    return infos;
}

QString TConnexionUtilisateur::LibelleConfigUtilisateur(const QString& Libelle)
{
    // The dots come on top of the limit: 40 characters pass unchanged, while 41 become 43.
    return Libelle.size() > 40 ? Libelle.left(40) + QStringLiteral("...") : Libelle;
}

namespace {

// The collaborator's identity and photo through the client service, when the open firm works
// with it, its MySQL server is reachable and the connection succeeds; false otherwise.
bool InfosUtilisateurParServiceOxa(TKWEInfosUtilisateur& Infos)
{
    if (!EstCabinetOxaClient(QString()))
        return false;
    auto connexion = CreerDialogueOxaClientDe<TIConnexion>(TClasseDialogueOxaClient::IConnexion);
    // The order matters: the pointer is tested before it is used, and the server is probed before
    // a connection is tried.
    if (!connexion || !connexion->MySqlAccessible() || !connexion->Connecter())
        return false;
    TKWECollaborateurOxa collaborateur;
    if (!connexion->GetCollaborateur(collaborateur))
        return false;
    // Infos is written only from here on, so a false result leaves it as the caller passed it.
    Infos.Prenom = collaborateur.Prenom;
    Infos.Nom = collaborateur.Nom;
    Infos.Email = collaborateur.Email;
    Infos.Titre = collaborateur.Titre;
    Infos.Telephone = collaborateur.Telephone;
    const QString photo = connexion->RecupererPhotoCollaborateur();
    // The path is kept only when the file exists, so CheminImage never receives a path that was
    // already missing at this point.
    if (!photo.isEmpty() && QFileInfo(photo).isFile())
        Infos.CheminImage = photo;
    return true;
}

}   // namespace

TKWEInfosUtilisateur TConnexionUtilisateur::RecupererInfosUtilisateur()
{
    // Both values are read before the two routes part, since the code and the environment label
    // are filled in whichever route supplies the identity.
    const QString code = CodeCollaborateurEnCours();
    const QString libelleConfig = LibelleConfigUtilisateur(ParametrageCommun().LibelleEnvironnement);
    {
        TKWEInfosUtilisateur infos;
        if (InfosUtilisateurParServiceOxa(infos)) {
            infos.CodeCollaborateur = code;
            infos.LibelleConfigEnCours = libelleConfig;
            return infos;
        }
    }
    QString texte;
    // Without a code the query is skipped and texte stays empty, which gives empty initials.
    if (!code.isEmpty()) {
        auto q = OuvrirUtilisateur(KBaseCommunUtilisateur,
                                   QStringLiteral("SELECT COL_LIB FROM COLLABORATEUR WHERE COL_CODE = :COL_CODE"),
                                   {{QStringLiteral("COL_CODE"), code}});
        texte = q->Eof() ? DataModuleBDDCommun()->CodeDosProdDeOxaClient : q->FieldByName(QStringLiteral("COL_LIB"))->AsString();
    }
    TKWEInfosUtilisateur infos = InitialesDe(texte);
    infos.CodeCollaborateur = code;
    infos.LibelleConfigEnCours = libelleConfig;
    return infos;
}

// The codes are not one to one: aCompta and aPlaq both give "C", so their rows cannot be told
// apart in the table.
QString CodeAppliUtilisateur(TListeAppli Appli)
{
    switch (Appli) {
    case aCompta: return QStringLiteral("C");
    case aImmo: return QStringLiteral("I");
    case aPlaq: return QStringLiteral("C");
    case aPaie: return QStringLiteral("P");
    case aORI: return QStringLiteral("O");
    default: return QString();
    }
}

// ---- Common base ----

namespace {

// The accounting base of a closed dossier, bound as DB_COMPTA_DOSSIER without any prompt: with the
// password of the dossier files when the dossier has a password (DOS_MDP, codes bound).
std::unique_ptr<TKWEDataBase> OuvrirBaseDossierFermeUtilisateur(const QString& CodeCabinet, const QString& CodeDossier)
{
    auto q = OuvrirUtilisateur(KBaseCommunUtilisateur,
                               QStringLiteral("SELECT DOS_MDP FROM DOSSIER WHERE CAB_CODE = :CAB_CODE AND DOS_CODE = :DOS_CODE"),
                               {{QStringLiteral("CAB_CODE"), CodeCabinet}, {QStringLiteral("DOS_CODE"), CodeDossier}});
    // A dossier without a row in the table is treated like one without a password.
    const bool avecMDP = !q->Eof() && !q->FieldByName(QStringLiteral("DOS_MDP"))->AsString().isEmpty();
    // The query on the common base is released before the dossier base is set up.
    q.reset();
    auto base = std::make_unique<TKWEDataBase>();
    // Later queries reach this base by its name, so the caller passes DatabaseName on and keeps
    // the object alive while they run.
    base->SetDatabaseName(QStringLiteral("DB_COMPTA_DOSSIER"));
    base->SetRepertoireStructure(RepertoireBase());
    base->SetNomFichierStruct(QStringLiteral("DB_D_COMPTA.STRUCT"));
    // Backslashes become "/" because the configured folder may hold either. The file is then
    // D_COMPTA.MDB in the subfolder named by the joined firm and dossier codes.
    const QString fichier = QDir(QString(ParametrageCommun().RepCompta).replace(QLatin1Char('\\'), QLatin1Char('/')))
                                .filePath(ConcatenerCodeCabDos(CodeCabinet, CodeDossier) + QStringLiteral("/D_COMPTA.MDB"));
    InitBDD(base.get(), fichier, false, avecMDP ? MotDePasseBaseDossier() : QString(), CodeCabinet, CodeDossier, !avecMDP);
    return base;
}

// The application the running program registers for; false when it registers nothing.
bool AppliARegistrerCommun(TListeAppli& Appli)
{
    // Appli is left unset on a false result, so callers may read it only after true.
    if (!KWEProgramme::EstExecutable(QStringLiteral("pymcompta.exe")) && !KWEProgramme::EstExecutable(QStringLiteral("pympaie.exe")))
        return false;
    const TAppli applis = ApplisEnCours();
    // Accounting is tested before payroll, so it wins when both are running. aORI is folded into
    // aCompta and therefore registers under "C", not "O".
    if (applis.Contient(aCompta) || applis.Contient(aORI))
        Appli = aCompta;
    else if (applis.Contient(aPaie))
        Appli = aPaie;
    else
        return false;
    return true;
}

}   // namespace

void TConnexionCommun::ConnecterUtilisateur()
{
    TListeAppli appli;
    if (AppliARegistrerCommun(appli))
        ConnexionUtilisateur(appli);
}

// Makes the same choice of application as ConnecterUtilisateur, from the applications running at
// this moment.
void TConnexionCommun::DeConnecterUtilisateur()
{
    TListeAppli appli;
    if (AppliARegistrerCommun(appli))
        DeconnexionUtilisateur(appli);
}

void TConnexionCommun::ConnexionUtilisateur(TListeAppli Appli)
{
    // The purge stands before the early returns, so old rows are cleared even by a program that
    // registers nothing itself.
    PurgerUtilisateurs(KBaseCommunUtilisateur);
    if (AccesClientUtilisateur())
        return;
    // The payroll program may have been given aCompta by AppliARegistrerCommun, when accounting is
    // among the running applications; it adds no accounting row.
    if (KWEProgramme::EstExecutable(QStringLiteral("pympaie.exe")) && Appli == aCompta)
        return;
    const QList<std::pair<QString, QString>> valeurs{{QStringLiteral("UTI_CODE"), TConnexionUtilisateur::NomConnexion()},
                                                     {QStringLiteral("UTI_APPLI"), CodeAppliUtilisateur(Appli)}};
    auto q = OuvrirUtilisateur(KBaseCommunUtilisateur,
                               QStringLiteral("SELECT COUNT(*) AS NB FROM UTILISATEUR WHERE (UTI_CODE = :UTI_CODE) AND "
                                              "(UTI_APPLI = :UTI_APPLI)"),
                               valeurs);
    // The insert runs only when no row exists, so connecting twice does not add a second one. A
    // row already there keeps its earlier time.
    if (q->FieldByName(QStringLiteral("NB"))->AsInteger() == 0)
        ExecuterUtilisateur(KBaseCommunUtilisateur,
                            QStringLiteral("INSERT INTO UTILISATEUR (UTI_CODE, UTI_APPLI, UTI_DATE_HEURE) VALUES (:UTI_CODE, "
                                           ":UTI_APPLI, NOW())"),
                            valeurs);
}

void TConnexionCommun::DeconnexionUtilisateur(TListeAppli Appli)
{
    if (AccesClientUtilisateur())
        return;
    QString condition;
    QList<std::pair<QString, QString>> valeurs{{QStringLiteral("UTI_CODE"), TConnexionUtilisateur::NomConnexion()}};
    // Each case supplies both a condition and the values for its markers, and the two must stay in
    // step. aCompta removes "C" and "O" rows in one statement; an application outside these cases
    // returns before anything is deleted.
    switch (Appli) {
    case aCompta:
        condition = QStringLiteral("(UTI_APPLI = :APPLI1) OR (UTI_APPLI = :APPLI2)");
        valeurs << std::pair{QStringLiteral("APPLI1"), QStringLiteral("C")} << std::pair{QStringLiteral("APPLI2"), QStringLiteral("O")};
        break;
    case aPaie:
    case aORI:
        condition = QStringLiteral("(UTI_APPLI = :APPLI1)");
        valeurs << std::pair{QStringLiteral("APPLI1"), CodeAppliUtilisateur(Appli)};
        break;
    default: return;
    }
    // The parentheses around %1 are needed: AND binds tighter than OR, so without them the second
    // half of the aCompta condition would delete the "O" rows of all users.
    ExecuterUtilisateur(KBaseCommunUtilisateur,
                        QStringLiteral("DELETE * FROM UTILISATEUR WHERE (UTI_CODE = :UTI_CODE) AND (%1)").arg(condition), valeurs);
}

// ---- Dossier base ----

void TConnexionDossier::ConnecterUtilisateur()
{
    // Client-access mode does not stop this one, unlike the common base: such users leave a row
    // starting with "#AC@", which RecupererUtilisateursEntrepriseConnecte looks for. Errors are
    // not caught here and reach the caller.
    PurgerUtilisateurs(KBaseDossierUtilisateur);
    const QList<std::pair<QString, QString>> valeurs{{QStringLiteral("UTI_CODE"), TConnexionUtilisateur::NomConnexion()}};
    auto q = OuvrirUtilisateur(KBaseDossierUtilisateur,
                               QStringLiteral("SELECT COUNT(*) AS NB FROM UTILISATEUR WHERE (UTI_CODE = :UTI_CODE)"), valeurs);
    if (q->FieldByName(QStringLiteral("NB"))->AsInteger() == 0)
        ExecuterUtilisateur(KBaseDossierUtilisateur,
                            QStringLiteral("INSERT INTO UTILISATEUR (UTI_CODE, UTI_DATE_HEURE) VALUES (:UTI_CODE, NOW())"), valeurs);
}

void TConnexionDossier::DeConnecterUtilisateur()
{
    DeConnecterUtilisateur(TConnexionUtilisateur::NomConnexion());
}

// Takes the name as a parameter, so the row of another connection can be removed too. A failure is
// logged and not passed on, and the row then stays until it is deleted later or purged.
void TConnexionDossier::DeConnecterUtilisateur(const QString& NomUtilisateur)
{
    try {
        ExecuterUtilisateur(KBaseDossierUtilisateur, QStringLiteral("DELETE * FROM UTILISATEUR WHERE (UTI_CODE = :UTI_CODE)"),
                            {{QStringLiteral("UTI_CODE"), NomUtilisateur}});
    } catch (const std::exception& e) {
        JournaliserErreurUtilisateur(e);
    }
}

void TConnexionDossier::MAJConnexion()
{
    try {
        const QString nom = TConnexionUtilisateur::NomConnexion();
        // On MySQL one statement inserts or refreshes, which relies on a unique key covering
        // UTI_CODE. The other engine has no such form, so the row is counted first and the result
        // picks INSERT or UPDATE.
        if (EstBaseMySQLUtilisateur(KBaseDossierUtilisateur)) {
            ExecuterUtilisateur(KBaseDossierUtilisateur,
                                QStringLiteral("INSERT INTO UTILISATEUR (UTI_CODE, UTI_DATE_HEURE) VALUES (:UTI_CODE, NOW()) "
                                               "ON DUPLICATE KEY UPDATE UTI_DATE_HEURE = NOW()"),
                                {{QStringLiteral("UTI_CODE"), nom}}, true);
            return;
        }
        auto q = OuvrirUtilisateur(KBaseDossierUtilisateur,
                                   QStringLiteral("SELECT COUNT(*) AS NB FROM UTILISATEUR WHERE (UTI_CODE = :UTI_CODE)"),
                                   {{QStringLiteral("UTI_CODE"), nom}});
        if (q->FieldByName(QStringLiteral("NB"))->AsInteger() == 0)
            ExecuterUtilisateur(KBaseDossierUtilisateur,
                                QStringLiteral("INSERT INTO UTILISATEUR (UTI_CODE, UTI_DATE_HEURE) VALUES (:UTI_CODE, NOW())"),
                                {{QStringLiteral("UTI_CODE"), nom}}, true);
        else
            ExecuterUtilisateur(KBaseDossierUtilisateur,
                                QStringLiteral("UPDATE UTILISATEUR SET UTI_DATE_HEURE = NOW() WHERE UTI_CODE = :UTI_CODE"),
                                {{QStringLiteral("UTI_CODE"), nom}}, true);
    } catch (const std::exception& e) {
        JournaliserErreurUtilisateur(e);
    }
}

bool TConnexionDossier::VerifierUtilisateursConnectes(bool AfficherErreur, bool DossierOuvert, const QString& CodeCabinet,
                                                      const QString& CodeDossier, bool EstControleUtilisateurEnCours,
                                                      bool ControlerModeAccesClient)
{
    // Cleared before any return, so the names of an earlier check cannot be taken for the result
    // of this one.
    UtilisateursConnectesTexte().clear();
    if (DataModuleBDDCommun()->ModeAccesClient() && !ControlerModeAccesClient)
        return false;
    // A closed dossier is asked through a temporary base on its accounting file.
    std::unique_ptr<TKWEDataBase> temporaire;
    QString nomBase = KBaseDossierUtilisateur;
    if (!DossierOuvert) {
        if (!ApplisEnCours().Contient(aCompta))
            return false;
        if (!ExisteBaseDossier(QStringLiteral("D_COMPTA.MDB"), CodeCabinet, CodeDossier)) {
            if (AfficherErreur)
                KweMessageDlg::Afficher(QStringLiteral("Le fichier D_COMPTA du dossier %1 est introuvable !").arg(CodeDossier),
                                        mtWarning, TMsgDlgButtons{mbOK});
            return false;
        }
        // This stands outside the try block below: a base that fails to open raises to the caller
        // instead of counting as a connected user.
        temporaire = OuvrirBaseDossierFermeUtilisateur(CodeCabinet, CodeDossier);
        nomBase = temporaire->DatabaseName();
    }
    bool resultat = false;
    try {
        const QString age = AgeUtilisateur(nomBase, false);
        // Declared inside the try block, after temporaire, so the query is destroyed before the
        // base it reads.
        std::unique_ptr<TKWEQuery> q;
        // Without the name filter the caller's own row counts as well, so a fresh row of this
        // workstation is enough for true. With the filter only the others count. In both forms an
        // age of 135 seconds still passes and 136 does not.
        if (EstControleUtilisateurEnCours)
            q = OuvrirUtilisateur(nomBase,
                                  QStringLiteral("SELECT UTI_CODE FROM UTILISATEUR WHERE (%1 <= %2)").arg(age).arg(KDelaiConnexionUtilisateur),
                                  {});
        else
            q = OuvrirUtilisateur(nomBase,
                                  QStringLiteral("SELECT UTI_CODE FROM UTILISATEUR WHERE (UTI_CODE <> :UTI_CODE) AND (%1 <= %2)")
                                      .arg(age)
                                      .arg(KDelaiConnexionUtilisateur),
                                  {{QStringLiteral("UTI_CODE"), TConnexionUtilisateur::NomConnexion()}});
        while (!q->Eof()) {
            resultat = true;
            const QString nom = q->FieldByName(QStringLiteral("UTI_CODE"))->AsString();
            // A client-company row sets the result but not the text. An empty text with a true
            // result therefore selects the general message below; when both kinds are connected,
            // only the collaborators are named.
            if (!nom.contains(KPrefixeAccesClientUtilisateur))
                UtilisateursConnectesTexte() += QStringLiteral("\r\n") + nom;
            q->Next();
        }
    } catch (const std::exception&) {
        // Nobody can be told to be away when the table cannot be read.
        resultat = true;
    }
    if (AfficherErreur && resultat) {
        const QString message =
            UtilisateursConnectesTexte().isEmpty()
                ? QStringLiteral("Un ou plusieurs utilisateurs Norvik sont actuellement connectés sur ce dossier")
                : QStringLiteral("Un ou plusieurs collaborateurs sont actuellement connectés sur ce dossier :")
                      + UtilisateursConnectesTexte();
        // The same message is logged and shown, and the names already start with a line break, so
        // they follow the colon as a list.
        KWELog::Signaler(message);
        KweMessageDlg::Afficher(message, mtWarning, TMsgDlgButtons{mbOK});
    }
    return resultat;
}

QStringList TConnexionDossier::RecupererListeUtilisateursConnectes()
{
    QStringList liste;
    try {
        // No age is tested here, so a row left behind by a program that ended abruptly is listed
        // until it is purged or deleted.
        auto q = OuvrirUtilisateur(KBaseDossierUtilisateur, QStringLiteral("SELECT UTI_CODE FROM UTILISATEUR WHERE (UTI_CODE <> :UTI_CODE)"),
                                   {{QStringLiteral("UTI_CODE"), TConnexionUtilisateur::NomConnexion()}});
        while (!q->Eof()) {
            const QString nom = q->FieldByName(QStringLiteral("UTI_CODE"))->AsString();
            // A row "PC-01@dupont" gives "PC-01@dupont=1", and "#AC@dupont" gives "#AC@dupont=2".
            liste << nom + (nom.contains(KPrefixeAccesClientUtilisateur) ? QStringLiteral("=2") : QStringLiteral("=1"));
            q->Next();
        }
    } catch (const std::exception& e) {
        JournaliserErreurUtilisateur(e);
        // Rows read before the failure are dropped, so the caller gets a whole list or an empty
        // one.
        liste.clear();
    }
    return liste;
}

bool TConnexionDossier::RecupererUtilisateursEntrepriseConnecte()
{
    try {
        const bool mysql = EstBaseMySQLUtilisateur(KBaseDossierUtilisateur);
        // The client-company prefix directly followed by "@" ("#" is a digit in Jet patterns).
        const QString motif = mysql ? QStringLiteral("'#AC@%'") : QStringLiteral("\"[#]AC@*\"");
        // The first arg call fills %1 and %2 in a single pass. The "%" of the MySQL pattern is
        // followed by a quote, not a digit, so the second call does not take it for a marker and
        // fills %3.
        auto q = OuvrirUtilisateur(KBaseDossierUtilisateur,
                                   QStringLiteral("SELECT UTI_CODE FROM UTILISATEUR WHERE (UTI_CODE LIKE %1) AND (%2 <= %3)")
                                       .arg(motif, AgeUtilisateur(KBaseDossierUtilisateur, false))
                                       .arg(KDelaiConnexionUtilisateur),
                                   {});
        // One matching row is enough, so nothing is read from it.
        return !q->Eof();
    } catch (const std::exception& e) {
        JournaliserErreurUtilisateur(e);
        // An unreadable table answers false here, the opposite of VerifierUtilisateursConnectes,
        // which then assumes that somebody is connected.
        return false;
    }
}

// The reference follows the shared text, so the next check changes what it shows; copy it to keep
// the names.
const QString& TConnexionDossier::UtilisateursConnectes()
{
    return UtilisateursConnectesTexte();
}
