/*
 * Makes the client-service dialogue objects and keeps the process-wide state they share: the run's
 * credentials, a trace-file flag and a link-error flag. CreerDialogueOxaClient picks the wording
 * of the error text, has CreerInstanceDialogue run the class's maker, and gives whatever exception
 * escapes to VerifierLiaisonDialogue, which raises a clearer error or lets a null pointer be
 * returned. Callers must therefore expect both null and exceptions. The trace and closing helpers
 * serve the TDialogueService template, whose objects report here when they start tracing or fail
 * to close.
 */
#include "clientservice/U_DialogueOxaClientCrossTalk.h"

#include "clientservice/F_MessageKWEOxaClientCom.h"
#include "common/D_BDDCommun.h"
#include "common/U_UtilsGestion_Accesseurs.h"
#include "common/U_UtilsGestion_Norvik.h"
#include "core/U_EGestion.h"
#include "core/U_KWEException.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_UtilsDivers.h"
#include "forms/U_KweMessageDlg.h"
#include "forms/U_Test.h"
#include "platform/win/Identite.h"
#include "platform/win/Registre.h"

#include <QDir>
#include <QFileInfo>

namespace oxa {

namespace {
bool GFichierTracesAffecteOxa = false;
bool GErreurLiaisonSignaleeOxa = false;
// Built on first use, so code running during static initialisation can call it. The setter, the
// getter and the reset all work on this one record.
TIdentifiantsOxaClient& IdentifiantsDialogueOxa()
{
    static TIdentifiantsOxaClient identifiants;
    return identifiants;
}
constexpr uint8_t KCleMotDePasseDialogueOxa = 0xA7;
const QString KCleGlobaleDialogueOxa = QStringLiteral("Software\\MERIL-TASKA\\Global");
const QString KCRLFDialogueOxa = QStringLiteral("\r\n");
}   // namespace

bool FichierTracesAffecte() { return GFichierTracesAffecteOxa; }
bool ErreurLiaisonSignalee() { return GErreurLiaisonSignaleeOxa; }
// Empties the credentials as well as the flags, so DefinirIdentifiantsOxaClient has to be called
// again before a connection that relies on them.
void ReinitialiserEtatDialogues()
{
    GFichierTracesAffecteOxa = false;
    GErreurLiaisonSignaleeOxa = false;
    IdentifiantsDialogueOxa() = {};
}

void DefinirIdentifiantsOxaClient(const TIdentifiantsOxaClient& Identifiants) { IdentifiantsDialogueOxa() = Identifiants; }
// The reference shows later changes to the record; copy it to keep earlier values.
const TIdentifiantsOxaClient& IdentifiantsOxaClient() { return IdentifiantsDialogueOxa(); }
QString MotDePasseServiceEnClair()
{
    return DecrypterMDP(IdentifiantsDialogueOxa().MotDePasseConnexionService, KCleMotDePasseDialogueOxa);
}

QString CheminFichierTraces()
{
    // The user's private temporary folder, as every other per-user file: never the shared /tmp.
    const QString temp = Win::RepertoireTemporaireUtilisateur();
    if (temp.isEmpty())
        return QString();
    // canonicalFilePath resolves symbolic links but returns an empty string for a path that does
    // not exist, hence the fallback to the unresolved folder.
    const QString canonique = QFileInfo(temp).canonicalFilePath();
    return QDir(canonique.isEmpty() ? temp : canonique).filePath(QStringLiteral("KWEOxaClientCOM.rpt"));
}

void AffecterTracesDialogue(const QString& NomClasse, const std::function<bool(const QString&, bool)>& Affecter)
{
    // Leaves the flag untouched, so the first object made after tracing is switched on still
    // starts a fresh file.
    if (!KWELog::EstActive())
        return;
    if (CheminFichierTraces().isEmpty()) {
        KWELog::Ecrire(NomClasse + QStringLiteral(".Create()"), QStringLiteral("Aucun dossier temporaire privé : pas de fichier de traces"));
        return;
    }
    // The second argument asks for a reset: true until one hand-over succeeds, false afterwards. A
    // refusal throws before the flag is set, so the next object asks for the reset again.
    if (!Affecter(CheminFichierTraces(), !GFichierTracesAffecteOxa))
        throw EKWEException(NomClasse + QStringLiteral(".Create()"),
                            QStringLiteral("Echec d'affectation du fichier de traces auprès de la librairie"), 0);
    GFichierTracesAffecteOxa = true;
}

void SignalerEchecFermeture(const QString& NomClasse, const std::exception& e) noexcept
{
    // Fermer calls this from a noexcept function, where an escaping exception would end the
    // program; even a failure to log is dropped.
    try {
        KWELog::Signaler(QStringLiteral("Fermeture de %1 : %2").arg(NomClasse, QString::fromUtf8(e.what())));
    } catch (...) {
    }
}

// ---- creation

std::unique_ptr<::TDialogueOxaClient> CreerInstanceDialogue(const TClasseDialogue& Classe, bool MessageOxaClient,
                                                            bool Silencieux)
{
    const QString modele =
        MessageOxaClient
            ? QStringLiteral("Configuration incorrecte : impossible de dialoguer avec OxaClient !") + KCRLFDialogueOxa +
                  QStringLiteral("Vérifiez que OxaClient est bien à jour puis redémarrez l'application.") +
                  KCRLFDialogueOxa + QStringLiteral("%1")
            : QStringLiteral("Configuration incorrecte : impossible de dialoguer avec la GED !") + KCRLFDialogueOxa +
                  QStringLiteral("Vérifiez que la GED est bien à jour puis redémarrez l'application.") +
                  KCRLFDialogueOxa + QStringLiteral("%1");
    KWELog::Ecrire(QStringLiteral("Dialogue avec OxaClient \"%1\"").arg(Classe.Nom));
    std::unique_ptr<::TDialogueOxaClient> resultat;
    QString detail;
    try {
        resultat = Classe.Creer();
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        // The bare rethrow keeps the exception's original type for CreerDialogueOxaClient; other
        // standard exceptions end here as a null result.
        if (message.contains(QLatin1String("(sandbox)")))
            throw;
        // The object was not made, so no service text exists; the failure's own message tells why.
        detail = message;
    }
    // Also reached when the maker returns null without throwing. The detail is then empty: silent
    // mode still logs the text, while the other mode shows no window.
    if (!resultat) {
        const QString texte = modele.arg(detail);
        if (Silencieux)
            KWELog::Signaler(texte);
        else if (!detail.isEmpty())
            KweMessageDlg::Afficher(texte, mtError, {mbOK});
    }
    return resultat;
}

namespace {
// MessageOxaClient: no firm loaded, or the open firm works with the client service.
bool MessageOxaClientDialogue()
{
    const QChar oxa = DataModuleBDDCommun()->EnregCabinet().CAB_OXA_CLIENT;
    return oxa.isNull() || EstCabinetOxaClient(QString());
}

// A "(sandbox)" failure: swallowed, unless the client service is configured for this run (the
// link error, once per run) or its environment section is missing (the registry error, every time).
void VerifierLiaisonDialogue(const std::exception& Erreur)
{
    // Only the first word of the /CONFIG value is appended: "Test poste2" gives the section
    // "RepertoiresTest".
    QString section = QStringLiteral("Repertoires");
    if (KWEParametre::Existe(QStringLiteral("/CONFIG:")))
        section += KWEParametre::Lire(QStringLiteral("/CONFIG"), QLatin1Char(':')).section(QLatin1Char(' '), 0, 0);
    const QString cle = KCleGlobaleDialogueOxa + QLatin1Char('\\') + section;
    TRegistry registre(HKEY_CURRENT_USER);
    if (!registre.OpenKeyReadOnly(cle))
        throw EGestion(QStringLiteral("Impossible de lire la clé de registre \"%1\" ! ").arg(cle));
    // Server and base must come from the same source: a server in the registry with only /BASE= on
    // the command line leaves both tests false.
    const bool parRegistre = !registre.ReadString(QStringLiteral("GedorimServeur")).isEmpty() &&
                             !registre.ReadString(QStringLiteral("GedorimBase")).isEmpty();
    const bool parLigne =
        KWEParametre::Existe(QStringLiteral("/SERVER=")) && KWEParametre::Existe(QStringLiteral("/BASE="));
    if (!GErreurLiaisonSignaleeOxa && (parRegistre || parLigne)) {
        // Set before the throw, so later failures return normally and the caller gets null.
        GErreurLiaisonSignaleeOxa = true;
        throw EGestion(QStringLiteral("Erreur lors de communication avec OxaClient, la liaison ne peut pas être établie !") +
                       KCRLFDialogueOxa + QString::fromUtf8(Erreur.what()));
    }
}
}   // namespace

std::unique_ptr<::TDialogueOxaClient> CreerDialogueOxaClient(const TClasseDialogue& Classe, bool Silencieux)
{
    if (DataModuleBDDCommun()->ModeAccesClient())
        throw EGestion(QStringLiteral("Erreur : l'appel à la DLL COM est impossible dans l'utilisation de Dalvis !"));
    // Worked out before the try, so an error here reaches the caller directly instead of being
    // treated as a link failure.
    const bool messageOxaClient = MessageOxaClientDialogue();
    try {
        return CreerInstanceDialogue(Classe, messageOxaClient, Silencieux);
    } catch (const std::exception& e) {
        VerifierLiaisonDialogue(e);
        return nullptr;
    }
}

void AfficherErreurAvance(const ::TDialogueOxaClient& Dialogue, const QString& LibErreurBase)
{
    if (EstMacroEnCours())
        return;
    TFormMessageKWEOxaClientCom::Instance()->AfficherFeuille(LibErreurBase, Dialogue.GetMessageErreur(),
                                                             Dialogue.GetMessageErreurComplet());
}

// ---- product codes

TCodeProduitNET CodeProduitVerifie(int CodeProduit)
{
    // The cast below checks nothing itself, so the range is tested first: 1 and 12 pass, 0 and 13
    // raise.
    if (CodeProduit < 1 || CodeProduit > 12)
        throw ERangeError(QStringLiteral("Code produit incorrect !"));
    return TCodeProduitNET(CodeProduit);
}

}   // namespace oxa
