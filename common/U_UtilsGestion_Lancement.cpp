/*
 * Turns start-up arguments and registry values into what the programs of the suite need at launch:
 * login parameters, library folders, and argument text for a child program. One entry point
 * decrypts a connection block and writes its fields back as ordinary parameters, so it has to run
 * before code that reads those parameters. The folder lookups share two helpers that ignore case,
 * since names written for Windows may differ in case on disk. The remaining functions are
 * independent of each other and keep no state here beyond a constant table; they read the
 * parameters and the registry afresh on each call.
 */
#include "common/U_UtilsGestion_Lancement.h"

#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_Programme.h"
#include "common/U_UtilsGestionGeneral.h"
#include "core/U_Cryptage.h"
#include "core/U_EGestion.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "forms/U_KweMessageDlg.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The program's key of the stored-password text form (the one ArgumentMotDePasse reads back).
constexpr uint8_t KCleMotDePasseLancement = 0xA7;

// A file of Dossier whose name equals Nom without regard to case (the folder path keeps its case).
bool FichierPresentSansCasse(const QString& Dossier, const QString& Nom)
{
    const QDir d(Dossier);
    if (!d.exists())
        return false;
    for (const QString& f : d.entryList(QDir::Files | QDir::Hidden))
        if (f.compare(Nom, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A sub-path "A/B/file" of Racine found without regard to case at every level.
bool CheminPresentSansCasse(const QString& Racine, const QStringList& Elements)
{
    // Walks down one level per element: with {"OxaClientCOM", "Dravel", file}, the first two are
    // looked up among folders and the third among files. An empty list returns true without
    // touching the disk.
    QString dossier = Racine;
    for (int i = 0; i < Elements.size(); ++i) {
        const bool dernier = i == Elements.size() - 1;
        const QDir d(dossier);
        QString trouve;
        for (const QString& e : d.entryList((dernier ? QDir::Files : QDir::Dirs) | QDir::Hidden | QDir::NoDotAndDotDot))
            if (e.compare(Elements.at(i), Qt::CaseInsensitive) == 0) {
                trouve = e;
                break;
            }
        if (trouve.isEmpty())
            return false;
        // Continues with the name as found on disk, not the one requested, so the next folder
        // opens on a case-sensitive file system too.
        dossier = d.filePath(trouve);
    }
    return true;
}

// The value after Switch= up to the next blank.
QString ValeurArgumentConnexion(const QString& Switch) { return KWEParametre::Lire(Switch); }

}   // namespace

// Works in two stages: the decrypted fields become parameters first, then a connection made with
// them supplies the dossier, cabinet and configuration. If the second stage cannot connect, it
// ends without a message and the parameters of the first stage stay in place.
void AppliquerArgumentConnexion()
{
    if (!KWEParametre::Existe(QStringLiteral("-CONNEXION")))
        return;
    auto erp = CreerDialogueOxaClientDe<TKWEERP>(TClasseDialogueOxaClient::KWEERP);
    if (!erp) {
        // Without the client service the block cannot be read: said once, nothing changes.
        KweMessageDlg::Afficher(QStringLiteral("La chaîne de connexion ne peut pas être déchiffrée : service client indisponible !"),
                                mtWarning, TMsgDlgButtons{mbOK});
        return;
    }
    const QString bloc = ValeurArgumentConnexion(QStringLiteral("-CONNEXION"));
    // The presence of -KWEID alone selects decryption with a key. The error messages of erp are
    // tested before any field of cnx is used.
    const TKWEChaineCnxAES128 cnx = KWEParametre::Existe(QStringLiteral("-KWEID"))
                                        ? erp->DecrypterChaineConnexion(bloc, ValeurArgumentConnexion(QStringLiteral("-KWEID")))
                                        : erp->DecrypterChaineConnexionSansCle(bloc);
    if (!erp->GetMessageErreur().isEmpty() || !erp->GetMessageErreurComplet().isEmpty()) {
        KweMessageDlg::Afficher(erp->GetMessageErreurComplet(), mtWarning, TMsgDlgButtons{mbOK});
        return;
    }
    // An empty field writes nothing, so a value already given for that parameter is left as it
    // was.
    if (!cnx.Login.isEmpty())
        KWEParametre::AjouterOuRemplacer(QStringLiteral("/UTIL="), cnx.Login);
    if (!cnx.MotDePasse.isEmpty())
        KWEParametre::AjouterOuRemplacer(QStringLiteral("/PASSCRYPTE="),
                                         CrypterMotDePasse(cnx.MotDePasse, KCleMotDePasseLancement, false));
    if (!cnx.Serveur.isEmpty())
        KWEParametre::AjouterOuRemplacer(QStringLiteral("/SERVER="), cnx.Serveur);
    if (!cnx.BDD.isEmpty())
        KWEParametre::AjouterOuRemplacer(QStringLiteral("/BASE="), cnx.BDD);

    auto connexion = CreerDialogueOxaClientDe<TIConnexion>(TClasseDialogueOxaClient::IConnexion);
    if (!connexion || !connexion->Connecter(cnx.Login, cnx.MotDePasse, cnx.Serveur, cnx.BDD))
        return;
    const TypeIDossier dossier = connexion->GetDossier(cnx.CodeDossier);
    const bool paie = KWEProgramme::EstExecutable(QStringLiteral("pympaie.exe"));
    KWEParametre::AjouterOuRemplacer(QStringLiteral("/DOSSIER="), paie ? dossier.CodePaie : dossier.CodeCompta);
    const TKWEEnvironnement env = connexion->RecupererEnvironnementParDossier(cnx.CodeDossier);
    // A payroll run with an empty CodeCabPaie falls through to CodeCabCompta; /CABINET= is left
    // alone only when the codes tried are empty.
    if (paie && !env.CodeCabPaie.isEmpty())
        KWEParametre::AjouterOuRemplacer(QStringLiteral("/CABINET="), env.CodeCabPaie);
    else if (!env.CodeCabCompta.isEmpty())
        KWEParametre::AjouterOuRemplacer(QStringLiteral("/CABINET="), env.CodeCabCompta);
    if (!env.Numero.isEmpty())
        KWEParametre::AjouterOuRemplacer(QStringLiteral("/CONFIG:"), env.Numero, QLatin1Char(':'));
}

// Returns a folder, never the library's own path. The executable's folder wins if the library is
// there; otherwise the production folder, then the registry value, is returned without checking
// that it holds the library. An unknown type throws EGestion.
QString RepertoireLibrairie(uint8_t TypeLibrairie)
{
    const QString dossier = KWEProgramme::RepertoireExecutable();
    switch (TypeLibrairie) {
    case 0:
    case 1:
    case 3: {
        // Indexed directly by TypeLibrairie: the empty entry at 2 keeps type 3 on "sk4d.dll", and
        // type 2 has its own case below.
        static const QString KLibrairies[] = {QStringLiteral("CrossTalkMiddle32.dll"), QStringLiteral("sqlite3.dll"),
                                              QString(), QStringLiteral("sk4d.dll")};
        if (FichierPresentSansCasse(dossier, KLibrairies[TypeLibrairie]))
            return dossier;
        break;
    }
    case 2: {
        // The component is its library or, on this platform, its endpoint file.
        const QString sousDossier = QStringLiteral("OxaClientCOM");
        // Each module name is tried directly in the subfolder, then one level deeper. A match
        // still returns the executable's folder, not the subfolder.
        for (const QString& module : {QStringLiteral("KWEOxaClientCOM.dll"), KFichierModuleOxaClientCOM})
            if (CheminPresentSansCasse(dossier, {sousDossier, module})
                || CheminPresentSansCasse(dossier, {sousDossier, QStringLiteral("Dravel"), module})
                || CheminPresentSansCasse(dossier, {sousDossier, QStringLiteral("Marvesse"), module}))
                return dossier;
        break;
    }
    default:
        throw EGestion(QStringLiteral("Le nom de la librairie n'a pas été identifié !"));
    }
    const QString production = RepertoireExeProduction();
    if (!production.isEmpty())
        return production;
    return KWERegistre::Lire(HKEY_CURRENT_USER, QStringLiteral("Software\\MERIL-TASKA\\Global\\Repertoires"),
                             QStringLiteral("WinProgramme"));
}

QString ArgumentMotDePasse(const QString& MotDePasse)
{
    // Only the exact text "1" turns encryption on; a missing or different value leaves it off.
    const bool crypte = KWERegistre::Lire(HKEY_CURRENT_USER, QStringLiteral("Software\\KWESuite"),
                                          QStringLiteral("MDPCrypt")) == QStringLiteral("1");
    return ArgumentMotDePasse(MotDePasse, crypte);
}

QString ArgumentRepBase()
{
    if (!KWEParametre::Existe(QStringLiteral("/REPBASE")))
        return QString();
    // The leading space lets the result be appended straight to a command line, and the quotes
    // keep a path with blanks as one argument.
    return QStringLiteral(" /REPBASE=\"") + KWEParametre::Lire(QStringLiteral("/REPBASE")) + QLatin1Char('"');
}

// Rep is overwritten even when the result is false, so callers must test the result before using
// it.
bool RepertoireZtClient(QString& Rep)
{
    Rep = KWERegistre::Lire(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tolvane\\ZTCLIENTSQL"),
                            QStringLiteral("REPINST"));
    if (Rep.isEmpty())
        return false;
    Rep.remove(QLatin1Char('"'));
    // Stopping at one character keeps a lone "/" from becoming empty; "C:\App\\" becomes "C:\App".
    while (Rep.size() > 1 && (Rep.endsWith(QLatin1Char('/')) || Rep.endsWith(QLatin1Char('\\'))))
        Rep.chop(1);
    // The value may be written with "\" separators.
    return FichierPresentSansCasse(KWEChemin::ConvertirEnCheminLocal(Rep), QStringLiteral("ZtClient.exe"));
}
