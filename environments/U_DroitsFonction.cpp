/*
 * Decides whether a collaborator or a web client may use a function, and holds the password gate
 * in front of a dossier's bases. AccesFonctionAutorise looks the code up in FONCTION, then splits
 * on client-access mode; the profile path runs through AutorisationProfilCollaborateur and ends in
 * ProfilAutorise. InitBDDDossier reads the stored dossier password, compares it with the dossiers
 * already unlocked, prompts when needed and only then calls InitBDD. The two registered tests and
 * the unlocked list live in function-local statics for the whole run. Searches move the current
 * record of the shared tables, so a field must be read straight after its search.
 */
#include "environments/U_DroitsFonction.h"

#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Exercices.h"
#include "common/U_UtilsGestion_InitBDD.h"
#include "common/U_Programme.h"
#include "core/U_EGestion.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/U_FicheBDD.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/jet/DAO.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>

namespace {

// The one-byte key of the stored-password form.
constexpr uint8_t KCleMotDePasseDroits = 0xA7;
// Joins firm, dossier and password in an unlocked entry. SaisirMotDePasseDossier writes entries
// with it and InitBDDDossier builds its search prefix with it, so both must keep using the same
// character.
const QChar KSeparateurDeverrouille(0x00A4);

// Moves T to its first record whose fields equal the values; false when none.
bool ChercherLigneDroits(TDataSet* T, const QStringList& Champs, const QStringList& Valeurs)
{
    // A null or closed table reads as no match, which callers turn into a refusal or, for the
    // security rows, into the exception about the missing default.
    if (!T || !T->Active())
        return false;
    // On success the cursor stays on the matching row, and callers rely on that to read its other
    // fields. After a full scan without a match it stands at the end.
    for (T->First(); !T->Eof(); T->Next()) {
        bool egal = true;
        for (int i = 0; i < Champs.size() && egal; ++i) {
            // A missing field counts as unequal. The comparison is on exact text, case included,
            // and Valeurs must hold at least as many items as Champs.
            TField* f = T->FindField(Champs[i]);
            egal = f && f->AsString() == Valeurs[i];
        }
        if (egal)
            return true;
    }
    return false;
}

// The common base holds at least one collaborator: the module's count once its loader has run,
// else the COLLABORATEUR rows of the connected common base.
bool CommunAvecCollaborateursDroits()
{
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    if (m->NbCollaborateurs() > 0)
        return true;
    // A zero count may only mean that the loader has not run yet, so the base itself is asked
    // before answering that there is no collaborator.
    TKWEDataBase* commun = m->DatabaseC_COMMUN();
    if (!commun || !commun->Connected())
        return false;
    auto q = KWEBdd::CreerRequete(commun, QStringLiteral("SELECT COUNT(*) AS NB FROM COLLABORATEUR"));
    return !q->Eof() && q->FieldByName(QStringLiteral("NB"))->AsInteger() > 0;
}

// Finds the profile by three searches, from the narrowest scope to the widest, and the first hit
// wins. With rows (X, 01, empty) and (X, *, empty), a request for firm 01 and dossier 12 misses
// the first search, stops on the firm row and does not reach the "*" row.
bool AutorisationProfilCollaborateur(const QString& CodeCollaborateur, const QString& CodeFonction,
                                     const QString& CodeDossier, const QString& CodeCabinet)
{
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    TKWEMemTable* secu = m->kbmMemTableDOSSIER_COLLABORATEUR_SECURITE();
    const QStringList cles{QStringLiteral("COL_CODE"), QStringLiteral("CAB_CODE"), QStringLiteral("DOS_CODE")};
    // An empty dossier code skips this search, since it would be the same as the firm default that
    // follows.
    bool trouve = !CodeDossier.isEmpty() && ChercherLigneDroits(secu, cles, {CodeCollaborateur, CodeCabinet, CodeDossier});
    if (!trouve)
        trouve = ChercherLigneDroits(secu, cles, {CodeCollaborateur, CodeCabinet, QString()});
    if (!trouve)
        trouve = ChercherLigneDroits(secu, cles, {CodeCollaborateur, QStringLiteral("*"), QString()});
    if (!trouve)
        throw EGestion(QStringLiteral("Erreur: collaborateur \"%1\" ne comporte pas de sécurité par défaut !").arg(CodeCollaborateur));
    QString profil = secu->FieldByName(QStringLiteral("SECU_CODE"))->AsString();
    // For a given dossier, the profile found may be replaced by the DSE_SECU_EVO of the row
    // matching firm, dossier and profile. The replacement is made once: the new code is not looked
    // up again.
    if (!CodeDossier.isEmpty()) {
        TKWEMemTable* evo = m->KbmMemTableDOSSIER_SECU_EVOLUTION();
        if (ChercherLigneDroits(evo, {QStringLiteral("CAB_CODE"), QStringLiteral("DOS_CODE"), QStringLiteral("SECU_CODE")},
                                {CodeCabinet, CodeDossier, profil}))
            profil = evo->FieldByName(QStringLiteral("DSE_SECU_EVO"))->AsString();
    }
    return ProfilAutorise(profil, CodeFonction);
}

// The DOSSIER row's stored password; EGestion when the dossier is unknown.
QString MDPStockeDossier(const QString& CodeCabinet, const QString& CodeDossier, const QString& CodeJoint)
{
    // The last argument, false, leaves the query unopened so that its parameters can be set before
    // Open. CodeJoint serves only the error text; the search uses the two separate codes.
    auto q = KWEBdd::CreerRequete(DataModuleBDDCommun()->DatabaseC_COMMUN(),
                                  QStringLiteral("SELECT DOS_MDP FROM DOSSIER WHERE CAB_CODE = :CAB_CODE AND DOS_CODE = :DOS_CODE"),
                                  false);
    q->ParamByName(QStringLiteral("CAB_CODE")).SetAsString(CodeCabinet);
    q->ParamByName(QStringLiteral("DOS_CODE")).SetAsString(CodeDossier);
    q->Open();
    if (q->Eof())
        throw EGestion(QStringLiteral("Dossier \"%1\" non trouvé !").arg(CodeJoint));
    return q->FieldByName(QStringLiteral("DOS_MDP"))->AsString();
}

// A function-local static is built at first use, so a registration made during start-up finds it
// ready whatever the order in which units are initialised.
TRefusFonctionAccesClient& RefusFonctionAccesClientCourant()
{
    static TRefusFonctionAccesClient refus;
    return refus;
}

}   // namespace

// The two fixed profiles are answered without a table, so they hold even when SECURITE_FONCTION is
// closed. For other profiles the mere presence of the (profile, function) row is the grant.
bool ProfilAutorise(const QString& CodeProfil, const QString& CodeFonction)
{
    if (CodeProfil == QStringLiteral("ADMI"))
        return true;
    if (CodeProfil == QStringLiteral("RIEN"))
        return false;
    return ChercherLigneDroits(DataModuleBDDCommun()->kbmMemTableSECURITE_FONCTION(),
                               {QStringLiteral("SECU_CODE"), QStringLiteral("FONC_CODE")}, {CodeProfil, CodeFonction});
}

bool AccesFonctionAutorise(const QString& CodeCollaborateur, const QString& CodeFonction, const QString& CodeDossier,
                           const QString& CodeCabinet)
{
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    // This test comes before the split on the mode, so an empty or unlisted code is refused on
    // both paths, even for a profile that grants everything.
    if (CodeFonction.isEmpty() ||
        !ChercherLigneDroits(m->kbmMemTableFONCTION(), {QStringLiteral("FONC_CODE")}, {CodeFonction}))
        return false;
    if (!m->ModeAccesClient()) {
        if (!CommunAvecCollaborateursDroits())
            return true;
        // With collaborators in the base, an unnamed user is nobody: refused.
        if (CodeCollaborateur.isEmpty())
            return false;
        return AutorisationProfilCollaborateur(CodeCollaborateur, CodeFonction, CodeDossier, CodeCabinet);
    }
    // INST_FONCTION is opened on first need and left open for later calls. If it is still closed
    // afterwards, the search below finds nothing and the function is refused.
    TKWETable* inst = m->TableINST_FONCTION();
    if (inst && !inst->Active() && m->DatabaseC_COMMUN() && m->DatabaseC_COMMUN()->Connected())
        inst->Open();
    // The search leaves inst on the function's row, from which FONC_ACCESCLIENT is read further
    // down. Nothing in between may move that table.
    if (!ChercherLigneDroits(inst, {QStringLiteral("FONC_CODE")}, {CodeFonction}))
        return false;
    // Placed before the FONC_ACCESCLIENT test, so a review work does not depend on that flag.
    // "RCRQ" is excluded here and goes through the tests below like an ordinary function.
    if (m->AccesCollabDalvis && CodeFonction != QStringLiteral("RCRQ") && EstFonctionTravailRevision(CodeFonction)) {
        if (KWEParametre::Existe(QStringLiteral("/ACCES_COLLAB_DALVIS")))
            return true;
        return AutorisationProfilCollaborateur(CodeCollaborateur, CodeFonction, CodeDossier, CodeCabinet);
    }
    if (!inst->FieldByName(QStringLiteral("FONC_ACCESCLIENT"))->AsBoolean())
        return false;
    if ((CodeFonction == QStringLiteral("TRST") || CodeFonction == QStringLiteral("TSVG")) &&
        KWEParametre::Existe(QStringLiteral("/UUID=")))
        return false;
    // At this point the function is open to clients, and the collaborator's profile must grant it
    // as well. With "/ACCES_COLLAB_DALVIS" the profile is not asked.
    if (m->AccesCollabDalvis && !KWEParametre::Existe(QStringLiteral("/ACCES_COLLAB_DALVIS")))
        return AutorisationProfilCollaborateur(CodeCollaborateur, CodeFonction, CodeDossier, CodeCabinet);
    // The web user's own list narrows it.
    if (!m->AccesCollabDalvis && EstDossierOuvert()) {
        // The registered test can only take a right away, after every earlier test has passed.
        // Without a registered test the grant stands.
        const TRefusFonctionAccesClient& refus = RefusFonctionAccesClientCourant();
        if (refus && refus(CodeFonction))
            return false;
    }
    return true;
}

// Exchanges the registered test and hands back the former one, which lets a caller put it back
// later. The old value is moved out before the new one is stored.
TRefusFonctionAccesClient DefinirRefusFonctionAccesClient(TRefusFonctionAccesClient Test)
{
    TRefusFonctionAccesClient ancien = std::move(RefusFonctionAccesClientCourant());
    RefusFonctionAccesClientCourant() = std::move(Test);
    return ancien;
}

namespace {
TTestTravailRevision& TestTravailRevisionCourant()
{
    static TTestTravailRevision test;
    return test;
}
}   // namespace

// Same exchange as DefinirRefusFonctionAccesClient, for the test that EstFonctionTravailRevision
// calls.
TTestTravailRevision DefinirTestTravailRevision(TTestTravailRevision Test)
{
    TTestTravailRevision ancien = std::move(TestTravailRevisionCourant());
    TestTravailRevisionCourant() = std::move(Test);
    return ancien;
}

bool EstFonctionTravailRevision(const QString& CodeFonction)
{
    const TTestTravailRevision& test = TestTravailRevisionCourant();
    // The checks run from left to right: calling an empty std::function would throw, and the
    // registered test never receives an empty code.
    return test && !CodeFonction.isEmpty() && test(CodeFonction);
}

bool AccesFonction(const QString& CodeCollaborateur, const QString& CodeFonction, const QString& CodeDossier)
{
    return AccesFonctionAutorise(CodeCollaborateur, CodeFonction, CodeDossier, CodeCabinetEnCours());
}

// Reads the label with a query on the common base rather than from the in-memory FONCTION table,
// so the record that the rights searches stand on does not move.
QString LibelleFonction(const QString& CodeFonction)
{
    if (CodeFonction.isEmpty())
        return QString();
    auto q = KWEBdd::CreerRequete(QStringLiteral("DB_C_COMMUN"),
                                  QStringLiteral("SELECT FONC_LIB FROM FONCTION WHERE FONC_CODE = :FONC_CODE"), false);
    q->ParamByName(QStringLiteral("FONC_CODE")).SetAsString(CodeFonction);
    q->Open();
    return q->Eof() ? QString() : q->FieldByName(QStringLiteral("FONC_LIB"))->AsString();
}

// The password leaves here in its stored form, without the DecrypterMDP step that
// VerifierMDPDossier applies. In client-access mode it comes from the data module and no query is
// run.
QString MotDePasseConnexionService()
{
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    if (m->ModeAccesClient())
        return m->MDPAccesClient();
    auto q = KWEBdd::CreerRequete(m->DatabaseC_COMMUN(),
                                  QStringLiteral("SELECT COL_MDP FROM COLLABORATEUR WHERE COL_CODE = :COL_CODE"), false);
    q->ParamByName(QStringLiteral("COL_CODE")).SetAsString(CodeCollaborateurEnCours());
    q->Open();
    return q->Eof() ? QString() : q->FieldByName(QStringLiteral("COL_MDP"))->AsString();
}

void EcrireControleSecu(const QString& Base)
{
    // The old rows are deleted before the insert, so repeated calls leave one marker row instead
    // of adding one each time.
    KWEBdd::CreerRequete(Base, QStringLiteral("DELETE * FROM CONTROLESECU"), false)->ExecSQL();
    KWEBdd::CreerRequete(Base, QStringLiteral("INSERT INTO CONTROLESECU (SOMME) VALUES (\"%1\") ").arg(QStringLiteral("123456789")),
                         false)
        ->ExecSQL();
}

void MettreAJourControleSecu(const QString& Base) { EcrireControleSecu(Base); }

QString LireMDPDossier(const QString& CodeCabinet, const QString& CodeDossier)
{
    // ConcatenerCodeCabDos supplies the code shown in the "non trouvé" message; it plays no part
    // in the search.
    return MDPStockeDossier(CodeCabinet, CodeDossier, ConcatenerCodeCabDos(CodeCabinet, CodeDossier));
}

bool DossierAvecMDP(const QString& CodeCabinet, const QString& CodeDossier)
{
    // Tests the stored text as it is, since decoding is not needed to know whether a password
    // exists.
    return !LireMDPDossier(CodeCabinet, CodeDossier).isEmpty();
}

bool VerifierMDPDossier(const QString& CodeCabinet, const QString& CodeDossier, const QString& MotDePasse)
{
    // Only the typed text is trimmed, and case counts. The upper-casing is done by
    // SaisirMotDePasseDossier, so another caller must supply the right case itself.
    return MotDePasse.trimmed() == DecrypterMDP(LireMDPDossier(CodeCabinet, CodeDossier), KCleMotDePasseDroits);
}

// Returned by reference because it is the shared list itself: SaisirMotDePasseDossier appends to
// it and InitBDDDossier searches it, which spares a second prompt for the dossier's other bases.
QStringList& DossiersDeverrouilles()
{
    static QStringList liste;
    return liste;
}

bool SaisirMotDePasseDossier(const QString& CodeCabinet, const QString& CodeDossier)
{
    const QString titre = QStringLiteral("Dossier : \"%1\" %2").arg(CodeDossier, NomDossier(CodeCabinet, CodeDossier));
    for (int essai = 0; essai < 3; ++essai) {
        // A new dialog for each attempt starts with an empty field, so a wrong password is not
        // offered again.
        QInputDialog saisie(TFicheBDD::FenetrePrincipale());
        saisie.setObjectName(QStringLiteral("SaisieMotDePasseDossier"));
        saisie.setWindowTitle(titre);
        saisie.setLabelText(QStringLiteral("Veuillez saisir le mot de passe du dossier"));
        saisie.setTextEchoMode(QLineEdit::Password);
        // Wide enough for the whole dossier caption in the title bar (bold in most window
        // managers), beside the bar's icon and buttons.
        QFont gras = saisie.font();
        gras.setBold(true);
        // (The dialog takes its width from its layout: the label carries it.)
        if (auto* texte = saisie.findChild<QLabel*>())
            texte->setMinimumWidth(QFontMetrics(gras).horizontalAdvance(titre) + 160);
        // Cancelling leaves at once, whatever number of attempts remains, and records nothing in
        // the unlocked list.
        if (saisie.exec() != QDialog::Accepted)
            return false;
        const QString tape = saisie.textValue().toUpper();
        if (VerifierMDPDossier(CodeCabinet, CodeDossier, tape)) {
            DossiersDeverrouilles().append(CodeCabinet + KSeparateurDeverrouille + CodeDossier + KSeparateurDeverrouille + tape);
            return true;
        }
        AfficherMessageDlg(QStringLiteral("Mot de passe incorrect !  %1 essais maximum !").arg(3), mtWarning,
                           TMsgDlgButtons{mbOK});
    }
    return false;
}

void ChangerMotDePasseBase(const QString& Fichier, const QString& AncienMDP, const QString& NouveauMDP)
{
    // With an empty old and a filled new password, the file is opened without one and receives the
    // dossier-file password; the reverse case removes it. The texts passed in are not themselves
    // used.
    const QString ancien = AncienMDP.isEmpty() ? QString() : MotDePasseBaseDossier();
    const QString nouveau = NouveauMDP.isEmpty() ? QString() : MotDePasseBaseDossier();
    // The second argument asks for exclusive opening, which Jet requires before a database
    // password can be changed. The call is outside the try block, so a failure to open reaches the
    // caller with its own message.
    auto base = TDAODBEngine::OpenDatabase(Fichier, true, false, QStringLiteral("MS ACCESS;PWD=%1").arg(ancien));
    try {
        base->NewPassword(ancien, nouveau);
    } catch (const std::exception& e) {
        // Raised, not only logged: the caller must not believe the password changed.
        const QString message = QStringLiteral("Erreur changement du mot de passe : ") + QString::fromUtf8(e.what());
        KWELog::Signaler(message);
        throw EGestion(message);
    }
}

bool InitBDDDossier(const QString& CodeCabinet, const QString& CodeDossier, TKWEDataBase* Base, const QString& Fichier,
                    bool MettreAJour)
{
    // Both codes are required before anything is read, because the DOSSIER search and the prefix
    // of the unlocked list are built from them.
    if (CodeCabinet.isEmpty())
        throw EGestion(QStringLiteral("Erreur \"Sécurité Dossier\" : code cabinet non renseigné !"));
    if (CodeDossier.isEmpty())
        throw EGestion(QStringLiteral("Erreur \"Sécurité Dossier\" : code dossier non renseigné !"));
    TDataModuleBDDCommun* m = DataModuleBDDCommun();
    TKWEDataBase* commun = m->DatabaseC_COMMUN();
    QString stocke;
    // Without connected commons, only a "/MAJ_AUTONOME" run whose common base has no Moteur goes
    // on; stocke then stays empty and the password part is skipped. The other cases raise.
    if (commun && commun->Connected()) {
        stocke = DecrypterMDP(MDPStockeDossier(CodeCabinet, CodeDossier, CodeCabinet + CodeDossier), KCleMotDePasseDroits);
    } else if (!(KWEParametre::Existe(QStringLiteral("/MAJ_AUTONOME")) && commun && !commun->Moteur())) {
        throw EGestion(QStringLiteral("Erreur \"Sécurité Dossier\" : les communs ne sont pas ouverts !"));
    }
    QString mdpFichier;
    bool acces = true;
    if (!stocke.isEmpty()) {
        // The file name decides whether the file itself carries a password. "d_paie01.mdb" becomes
        // "D_PAIE01.MDB" and matches the prefix; a file outside the two patterns is opened with an
        // empty mdpFichier even when its dossier has a password.
        const QString nom = QFileInfo(Fichier).fileName().toUpper();
        if (nom == QStringLiteral("D_COMPTA.MDB") || nom.startsWith(QStringLiteral("D_PAIE")))
            mdpFichier = MotDePasseBaseDossier();
        // The closing separator keeps dossier 12 from matching dossier 123: "01¤12¤" is not the
        // start of "01¤123¤ABC".
        const QString prefixe = CodeCabinet + KSeparateurDeverrouille + CodeDossier + KSeparateurDeverrouille;
        bool deverrouille = false;
        for (const QString& ligne : DossiersDeverrouilles())
            if (ligne.startsWith(prefixe)) {
                // An entry that differs from the password now stored raises instead of prompting
                // again.
                if (ligne.mid(prefixe.size()) != stocke)
                    throw EGestion(QStringLiteral("Erreur \"Sécurité Dossier\" : mot de passe invalide !"));
                deverrouille = true;
                break;
            }
        if (!deverrouille) {
            // These programs and modes go on without a prompt. The executable name is lower-cased
            // first, so its case in the file system does not matter.
            const QString exe = KWEProgramme::NomExecutable().toLower();
            const bool sansSaisie = exe == QStringLiteral("pymexport.exe") || exe == QStringLiteral("pyminterrogl.exe") ||
                                    exe == QStringLiteral("pymserveurtrf.exe") || m->AccesClientDalvis() ||
                                    KWEParametre::Existe(QStringLiteral("/INTERRO_GL"));
            acces = sansSaisie || SaisirMotDePasseDossier(CodeCabinet, CodeDossier);
        }
    }
    // InitBDD runs only once access is settled. A refused prompt returns false with Base
    // untouched.
    if (acces)
        InitBDD(Base, Fichier, MettreAJour, mdpFichier, CodeCabinet, CodeDossier, true);
    return acces;
}
