// Loading of the working settings, the base directory and the stored version of a base.
#include "common/U_UtilsGestion.h"

#include "common/U_DialogueOxaClientContrat.h"
#include "common/U_EnvironnementContrat.h"
#include "common/U_ListeAppli.h"
#include "common/U_Programme.h"
#include "core/U_Cryptage.h"
#include "core/U_EGestion.h"
#include "core/U_KWEChemin.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "core/U_KWESysteme.h"
#include "core/U_UtilsDivers.h"
#include "data/noyau/U_KWEBdd.h"
#include "data/noyau/U_KWEDataBase.h"
#include "data/noyau/U_KWEQuery.h"
#include "forms/U_AideEnLigne.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/StringList.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString KCleGlobaleParametrage = QStringLiteral("Software\\MERIL-TASKA\\Global");
const QString KMethodeParametrage = QStringLiteral("ChargerParametrageCommun");

// A folder and a name joined by "/" (a folder from the settings may end with "\" or "/").
QString JoindreCheminParametrage(const QString& Dossier, const QString& Nom)
{
    // Without a folder the name stays bare; a "/" in front would point to the root of the disk.
    if (Dossier.isEmpty())
        return Nom;
    if (Dossier.endsWith(QLatin1Char('/')) || Dossier.endsWith(QLatin1Char('\\')))
        return Dossier + Nom;
    return Dossier + QLatin1Char('/') + Nom;
}

// The folder as this system opens it: "\" read as "/".
QString CheminLocalParametrage(const QString& Chemin) { return QString(Chemin).replace(QLatin1Char('\\'), QLatin1Char('/')); }

// The file of that name in the folder, its case ignored; empty when there is none.
QString TrouverFichierParametrage(const QString& Dossier, const QString& Nom)
{
    // The exact name is tried first, which avoids listing the folder; the scan serves folders
    // whose files were named with another case.
    const QString exact = JoindreCheminParametrage(CheminLocalParametrage(Dossier), Nom);
    if (QFileInfo(exact).isFile())
        return exact;
    const QDir dossier(CheminLocalParametrage(Dossier));
    if (Dossier.isEmpty() || !dossier.exists())
        return QString();
    for (const QString& f : dossier.entryList(QDir::Files | QDir::Hidden))
        if (f.compare(Nom, Qt::CaseInsensitive) == 0)
            return dossier.filePath(f);
    return QString();
}

// The value of the first "name=value" line of that name (name without case), trimmed.
QString ValeurCleParametrage(const QStringList& Lignes, const QString& Cle)
{
    for (const QString& l : Lignes) {
        const qsizetype egal = l.indexOf(QLatin1Char('='));
        // A position above 0 rejects lines without "=" and lines with an empty name. The cut is at
        // the first "=", so "RepCommun=a=b" gives "a=b".
        if (egal > 0 && QStringView(l).left(egal).compare(Cle, Qt::CaseInsensitive) == 0)
            return l.mid(egal + 1).trimmed();
    }
    return QString();
}

QString RepertoireTemporaireSysteme() { return KWEChemin::GetCheminTemp(); }

void TracerParametrage(const QString& Libelle, const QString& Valeur) { KWELog::Ecrire(KMethodeParametrage, Libelle + Valeur); }

void TracerRepertoire(const QString& Libelle, const QString& Rep)
{
    TracerParametrage(Libelle, Rep);
    // Whether a folder is created depends on the data server address, so this must run once that
    // address is final. mkpath also succeeds on an existing folder; a failure is logged and
    // loading goes on.
    if (RepertoireACreer(Rep) && !QDir().mkpath(CheminLocalParametrage(Rep)))
        KWELog::Signaler(QStringLiteral("Création du répertoire impossible : ") + Rep);
}

QString ValeurConfig()
{
    return KWEParametre::Existe(QStringLiteral("/CONFIG:")) ? KWEParametre::Lire(QStringLiteral("/CONFIG"), QLatin1Char(':'))
                                                             : QString();
}

// The environment of "/CONFIG:", else the default one.
TKWEEnvironnement EnvironnementChoisi(QString& NumConfig)
{
    // The caller gets the number only when the switch gives it. With the default environment it
    // stays empty, and AppliquerEnvironnement then reads the registry key without a number.
    NumConfig = ValeurConfig();
    const QString numero = KWEParametre::Existe(QStringLiteral("/CONFIG:"))
                               ? NumConfig
                               : QString::number(OperationsEnvironnement().ObtenirNumeroEnvParDefaut(false));
    return OperationsEnvironnement().RecupererEnvironnement(numero);
}

// The maker's live client-service servers and bases, which a program run from its development
// environment must not use: Software\MERIL-TASKA\Global "ServeursProduction" (";"-separated), the
// machine's value.
QStringList NomsProductionEditeur()
{
    QString v;
    try {
        // A failed reading leaves the list empty, so the check in ChargerParametrageCommun finds
        // no forbidden name and the start goes on.
        v = KWERegistre::Lire(HKEY_LOCAL_MACHINE, KCleGlobaleParametrage, QStringLiteral("ServeursProduction"));
    } catch (const std::exception& e) {
        KWELog::Signaler(QStringLiteral("Lecture des serveurs de production impossible : ") + QString::fromUtf8(e.what()));
    }
    QStringList noms;
    // Blank entries are dropped so that an empty server or base setting cannot match one. The
    // names are lower-cased, and the caller lower-cases its own.
    for (const QString& n : v.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            noms << n.trimmed().toLower();
    return noms;
}

// The address with "&" when it already has a query part, else "?".
QChar SeparateurURL(const QString& Adresse) { return Adresse.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'); }

void ReconcilierParametresURL(QString& Adr)
{
    const QString cnx = ObtenirParametreURL(Adr, QStringLiteral("CNX"));
    const bool switchCnx = KWEParametre::Existe(QStringLiteral("/CNX="));
    if (!switchCnx && !cnx.isEmpty())
        KWEParametre::Ajouter(QStringLiteral("/CNX="), cnx);
    else if (switchCnx && cnx.isEmpty())
        Adr += SeparateurURL(Adr) + QStringLiteral("cnx=") + KWEParametre::Lire(QStringLiteral("/CNX"));

    const QString uuid = ObtenirParametreURL(Adr, QStringLiteral("UUID"));
    const bool switchUuid = KWEParametre::Existe(QStringLiteral("/UUID="));
    if (!switchUuid && !uuid.isEmpty())
        KWEParametre::Ajouter(QStringLiteral("/UUID="), uuid);
    else if (switchUuid && uuid.isEmpty())
        Adr += SeparateurURL(Adr) + QStringLiteral("UUID=") + KWEParametre::Lire(QStringLiteral("/UUID"));

    // The trace switch enters the address under another name, "LOG=1", whatever value the switch
    // holds; the other way round, the value of TRACER is passed on as it is.
    const QString tracer = ObtenirParametreURL(Adr, QStringLiteral("TRACER"));
    const bool switchTracer = KWEParametre::Existe(QStringLiteral("/TRACER"));
    if (!switchTracer && !tracer.isEmpty())
        KWEParametre::Ajouter(QStringLiteral("/TRACER"), tracer);
    else if (switchTracer && tracer.isEmpty())
        Adr += SeparateurURL(Adr) + QStringLiteral("LOG=1");
}

void AfficherErreurEtArreter(const QString& Message)
{
    KweMessageDlg::Afficher(Message, mtError, TMsgDlgButtons{mbOK});
    // Callers return false right after this call, so the loading stops even if control comes back
    // here.
    KWEProgramme::Arreter(1);
}

// Starts the web-update checker when the environment asks for it, without waiting for it.
void LancerVerificationMiseAJour()
{
    const TParametrageCommun& p = ParametrageCommun();
    // The flag is set by AppliquerEnvironnement; settings read from a file leave it as it was.
    if (!p.VerifierMiseAJour)
        return;
    const bool paie = KWEProgramme::EstExecutable(QStringLiteral("pympaie.exe"));
    // Accounting started with /SAISIEPANIERE does not look for updates; payroll does whatever its
    // switches.
    const bool compta = KWEProgramme::EstExecutable(QStringLiteral("pymcompta.exe"))
                        && !KWEParametre::Existe(QStringLiteral("/SAISIEPANIERE"));
    if (!paie && !compta)
        return;
    const QString programme = TrouverFichierParametrage(p.RepProgramme, QStringLiteral("pymmajweb.exe"));
    if (programme.isEmpty())
        return;
    // The checker receives the full path of the running executable; it runs detached and outlives
    // this program if need be.
    const QStringList arguments{QStringLiteral("/PROG=") + KWEProgramme::CheminExecutable()};
    if (!QProcess::startDetached(programme, arguments))
        KWELog::Signaler(QStringLiteral("Lancement impossible : ") + programme);
}

}   // namespace

TParametrageCommun& ParametrageCommun()
{
    static TParametrageCommun parametrage;
    return parametrage;
}

// Every field goes back to its default, including the list of compared bases and the flag of the
// warning already shown, so VerifierVersionStructure starts afresh.
void ViderParametrageCommun() { ParametrageCommun() = TParametrageCommun(); }

QString CleAutoConfiguration()
{
    const QString valeur = QStringLiteral("CleAutoConfiguration");
    QString cle;
    try {
        // The user's value has priority over the machine's. Both readings share one try block, so
        // an exception on the first also skips the second.
        cle = KWERegistre::Lire(HKEY_CURRENT_USER, KCleGlobaleParametrage, valeur);
        if (cle.isEmpty())
            cle = KWERegistre::Lire(HKEY_LOCAL_MACHINE, KCleGlobaleParametrage, valeur);
    } catch (const std::exception& e) {
        // The failure only, never a value.
        KWELog::Signaler(QStringLiteral("Lecture de la clé de configuration impossible : ") + QString::fromUtf8(e.what()));
    }
    return cle.isEmpty() ? QStringLiteral("QRT_MIWL_BVXNZE") : cle;
}

QString FichierAutoConfig() { return KWEProgramme::RepertoireExecutable() + QStringLiteral("/autoconfig.kwe"); }

QString CheminRelatifProgramme(const QString& Chemin)
{
    if (Chemin.isEmpty())
        return QString();
    const QString p = KWEProgramme::RepertoireExecutable() + QLatin1Char('/');
    // Leaves a relative remainder with "/" only and none in front, so that it can follow a folder:
    // "\Etats\Bmp" gives "Etats/Bmp".
    auto reste = [](QStringView r) {
        QString s = r.toString().replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (s.startsWith(QLatin1Char('/')))
            s.remove(0, 1);
        return s;
    };
    // This form ends with "/" while the parent folder below does not; JoindreCheminParametrage
    // accepts both.
    if (Chemin == QLatin1String(".") || Chemin == QLatin1String(".\\") || Chemin == QLatin1String("./"))
        return p;
    if (Chemin == QLatin1String("..") || Chemin == QLatin1String("..\\") || Chemin == QLatin1String("../"))
        return QFileInfo(KWEProgramme::RepertoireExecutable()).absolutePath();
    // With the executable in "/opt/suite/bin", "..\Commun" gives "/opt/suite/Commun". The two dots
    // are cut off and the separator goes with the leading slashes.
    if (Chemin.size() > 2 && (Chemin.startsWith(QLatin1String("../")) || Chemin.startsWith(QLatin1String("..\\"))))
        return QFileInfo(KWEProgramme::RepertoireExecutable()).absolutePath() + QLatin1Char('/') + reste(QStringView(Chemin).mid(2));
    if (Chemin.size() > 2 && (Chemin.startsWith(QLatin1String("./")) || Chemin.startsWith(QLatin1String(".\\"))))
        return p + reste(QStringView(Chemin).mid(1));
    // Absolute paths, plain names and server addresses come back unchanged, which lets
    // ChargerFichierConfiguration pass server settings through here as well.
    return Chemin;
}

bool RepertoireACreer(const QString& Rep)
{
    // With a data server address no folder is created; a blank address counts as none.
    return !Rep.isEmpty() && ParametrageCommun().AdrSrvDonnees.trimmed().isEmpty();
}

bool ExisteConfigurationRegistre()
{
    try {
        return !KWERegistre::Lire(HKEY_CURRENT_USER, KCleGlobaleParametrage + QStringLiteral("\\Repertoires"), QStringLiteral("Libelle"))
                    .isEmpty();
    } catch (const std::exception& e) {
        // A registry that cannot be read counts as holding no configuration.
        KWELog::Signaler(QString::fromUtf8(e.what()));
        return false;
    }
}

QStringList LireLignesConfiguration(const QStringList& Lignes, bool Decrypter)
{
    if (!Decrypter)
        return Lignes;
    QStringList resultat = Lignes;
    const QString cle = CleAutoConfiguration();
    for (qsizetype i = 0; i < resultat.size(); ++i) {
        try {
            const QString clair = CryptageAES::Decrypter(cle, resultat[i]);
            const qsizetype egal = clair.indexOf(QLatin1Char('='));
            // A decrypted line replaces the original only when it has an "=" with text after it,
            // as in "RepPaie=C:\Paie"; otherwise the line stays as read.
            if (egal >= 0 && egal + 1 < clair.size())
                resultat[i] = clair;
        } catch (const EInOutError& e) {
            // Caught ahead of the general handler, which would turn it into a logged line and let
            // the loading go on.
            throw EInOutError(e.Message());
        } catch (const std::exception&) {
            // The line stays as read; its number only, never its text.
            KWELog::Ecrire(KMethodeParametrage, QStringLiteral("Ligne %1 du fichier de configuration non déchiffrée").arg(i + 1));
        }
    }
    return resultat;
}

namespace {

// The text of a settings file, read within a bound: a regular file (a link to one is followed)
// of at most KTailleMaxConfiguration bytes, text only (no control byte but tab, CR and LF), not
// empty, its last line ended (a file cut short is not taken for whole). Anything else raises
// EFOpenError naming the file and what is wrong with it; nothing is read from a FIFO or a device.
constexpr qint64 KTailleMaxConfiguration = 1 << 20;

QString LireTexteConfiguration(const QString& Fichier)
{
    // Always throws, so the code after each call can count on the condition having been met.
    auto refuser = [&](const QString& Cause) {
        throw EFOpenError(QStringLiteral("Le fichier de configuration \"%1\" ne peut pas être lu : %2.").arg(Fichier, Cause));
    };
    // O_NONBLOCK keeps the opening of a FIFO without a writer from waiting for ever, O_NOCTTY
    // keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out
    // of programs started later.
    const int fd = ::open(QFile::encodeName(Fichier).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        refuser(QString::fromLocal8Bit(std::strerror(errno)));
    QByteArray octets;
    struct stat st {};
    // The type and size are taken from the open descriptor, so they belong to the file being read
    // even if the path is replaced meanwhile.
    const bool ordinaire = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ordinaire && st.st_size <= KTailleMaxConfiguration) {
        // One byte more than the limit: a file that grows after the size was taken fills it and is
        // refused, where a buffer of exactly the limit would cut it unnoticed.
        octets.resize(KTailleMaxConfiguration + 1);
        qsizetype lus = 0;
        for (;;) {
            // A read may return fewer bytes than asked for, so the loop goes on from the bytes
            // already held; one interrupted by a signal is simply repeated.
            const ssize_t n = ::read(fd, octets.data() + lus, size_t(octets.size() - lus));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            lus += n;
            if (lus == octets.size())
                break;
        }
        // Drops the unused end of the buffer, whose bytes would otherwise be checked and decoded
        // as text.
        octets.truncate(lus);
    }
    ::close(fd);
    // The refusals come after the close because they throw and would leave the descriptor open.
    if (!ordinaire)
        refuser(QStringLiteral("ce n'est pas un fichier ordinaire"));
    if (st.st_size > KTailleMaxConfiguration || octets.size() > KTailleMaxConfiguration)
        refuser(QStringLiteral("il dépasse %1 octets").arg(KTailleMaxConfiguration));
    if (octets.isEmpty())
        refuser(QStringLiteral("il est vide"));
    // The cast matters where char is signed: an accented letter's byte, 0x80 or above, would be
    // negative and pass for a control byte.
    for (const char c : octets)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == '\x7F')
            refuser(QStringLiteral("il contient des octets qui ne sont pas du texte"));
    if (!octets.endsWith('\n') && !octets.endsWith('\r'))
        refuser(QStringLiteral("il est tronqué (sa dernière ligne n'a pas de fin de ligne)"));
    // As an editor saved it: UTF-8 with or without its mark, else Windows-1252.
    return AnsiOrUtf8ToString(octets);
}

}   // namespace

void ChargerFichierConfiguration(const QString& Fichier)
{
    if (KWESysteme::EstIDEEnExecution())
        KweMessageDlg::Afficher(QStringLiteral("Utilisation du fichier \"%1\" !").arg(QFileInfo(Fichier).fileName()),
                                mtWarning, TMsgDlgButtons{mbOK});
    TStringList liste;
    liste.SetText(LireTexteConfiguration(CheminLocalParametrage(Fichier)));
    // The file name alone decides on decryption, its case ignored; a file with another name is
    // read as clear text.
    const bool decrypter =
        QFileInfo(CheminLocalParametrage(Fichier)).fileName().compare(QLatin1String("autoconfig.kwe"), Qt::CaseInsensitive) == 0;
    const QStringList lignes = LireLignesConfiguration(liste.ToQStringList(), decrypter);

    TParametrageCommun& p = ParametrageCommun();
    // A key missing from the file gives an empty setting, which overwrites the former value.
    auto valeur = [&](const char* cle) { return CheminRelatifProgramme(ValeurCleParametrage(lignes, QString::fromLatin1(cle))); };
    p.RepProgramme = valeur("RepProgramme");
    p.RepCommun = valeur("RepCommun");
    p.AdrSrvDonnees = valeur("AdrSrvDonnees");
    p.AdrSrvDossiers = valeur("AdrSrvDossiers");
    // Only the data address is reconciled. An empty dossier address later takes a copy of it,
    // parameters included, at the end of ChargerParametrageCommun.
    ReconcilierParametresURL(p.AdrSrvDonnees);
    p.RepEtat = valeur("RepEtat");
    p.RepImages = valeur("RepImages");
    p.RepCompta = valeur("RepCompta");
    p.RepPaie = valeur("RepPaie");
    p.RepTransfert = valeur("Reptransfert");
    p.RepRoveRuda = valeur("RepRoveRuda");
    p.OxaClientSQLServeur = valeur("OxaClientSQLServeur");
    p.OxaClientSqlBase = valeur("OxaClientSqlBase");
    p.RepTemporaire = valeur("RepTemporaire");

    const QString progGed = ValeurCleParametrage(lignes, QStringLiteral("ProgGED")).toUpper();
    const QString acces = ValeurCleParametrage(lignes, QStringLiteral("Acces")).toUpper();
    p.AccesEntreprise = acces == QLatin1String("ENTREPRISE");
    // No entry counts as GEDORIM; a name other than the two known here leaves the current
    // programme unchanged.
    if (progGed.isEmpty() || progGed == QLatin1String("GEDORIM"))
        DefinirProgrammeGed(2);
    else if (progGed == QLatin1String("AUCUN"))
        DefinirProgrammeGed(0);

    if (p.RepTemporaire.trimmed().isEmpty())
        p.RepTemporaire = RepertoireTemporaireSysteme();
    p.ImageFond = valeur("ImageFond");
}

void AppliquerEnvironnement(const TKWEEnvironnement& Env, const QString& NumConfig)
{
    TParametrageCommun& p = ParametrageCommun();
    const bool msix = KWESysteme::EstExecutionMSIX();
    p.LibelleEnvironnement = Env.Libelle;
    p.RepTemporaire = Env.WinTemporaire.trimmed().isEmpty() ? RepertoireTemporaireSysteme() : Env.WinTemporaire;

    // The program folder is sought in three places, each tried only when the one before gave
    // nothing: the production executable's folder, the environment, then the user's registry.
    p.RepProgramme = RepertoireExeProduction();
    if (p.RepProgramme.isEmpty())
        p.RepProgramme = Env.WinProgramme;
    if (p.RepProgramme.isEmpty()) {
        try {
            // The number is appended to the key name: "3" reads "Repertoires3", and an empty
            // number reads "Repertoires".
            p.RepProgramme = KWERegistre::Lire(HKEY_CURRENT_USER, KCleGlobaleParametrage + QStringLiteral("\\Repertoires") + NumConfig,
                                               QStringLiteral("WinProgramme"));
        } catch (const std::exception& e) {
            KWELog::Signaler(QString::fromUtf8(e.what()));
        }
    }

    // Keeps a setting that is already filled. Going over to another environment therefore needs
    // ViderParametrageCommun first, or these folders and servers stay those of the previous one.
    auto siVide = [](QString& Reglage, const QString& Valeur) {
        if (Reglage.isEmpty())
            Reglage = Valeur;
    };
    siVide(p.RepCommun, Env.WinCommun);
    siVide(p.RepEtat, msix ? JoindreCheminParametrage(RepertoireExeProduction(), QStringLiteral("Etats")) : Env.WinEtats);
    siVide(p.RepCompta, Env.WinCompta);
    siVide(p.RepPaie, Env.WinPaie);
    siVide(p.OxaClientSQLServeur, Env.GedorimServeur);
    siVide(p.OxaClientSqlBase, Env.GedorimBase);

    // Unlike the settings above, these are overwritten even when the environment leaves them
    // empty.
    p.RepImages = Env.WinImages;
    p.ImageFond = Env.ImageDeFond;
    p.RepTransfert = Env.WinTransfert;
    p.RepRoveRuda = Env.WinRoveRuda;
    p.VerifierMiseAJour = Env.VerifierMiseAJour;

    // The sets are compared for equality: payroll alone, or with the Excel link and nothing else.
    // Payroll combined with another application keeps its server addresses.
    if (ApplisEnCours() == TAppli{aPaie} || ApplisEnCours() == TAppli{aPaie, aLiaisonExcel}) {
        p.AdrSrvDonnees.clear();
        p.AdrSrvDossiers.clear();
    } else {
        p.AdrSrvDonnees = Env.SrvSQLCommuns;
        p.AdrSrvDossiers = Env.SrvSQLDossiers;
    }
}

bool ChargerParametrageCommun()
{
    TParametrageCommun& p = ParametrageCommun();
    QString fichier = KWEParametre::Lire(QStringLiteral("/FICHIERCONFIG"));
    // A file named on the command line has priority. The automatic one is added as a switch, so
    // later readers of the parameters see it too.
    if (fichier.isEmpty() && QFileInfo(FichierAutoConfig()).isFile()) {
        KWEParametre::Ajouter(QStringLiteral("/FICHIERCONFIG="), FichierAutoConfig());
        fichier = FichierAutoConfig();
    }

    if (!fichier.isEmpty()) {
        // Only a file that cannot be opened or is refused ends here; another exception raised
        // while loading passes to the caller.
        try {
            ChargerFichierConfiguration(fichier);
        } catch (const EFOpenError& e) {
            // The run never goes on with cut or empty folders (the box is logged too).
            AfficherErreurEtArreter(e.Message() + QStringLiteral("\r\nL'application va se terminer."));
            return false;
        }
    } else {
        QString numConfig;
        TKWEEnvironnement env;
        try {
            env = EnvironnementChoisi(numConfig);
        } catch (const EGestion& e) {
            // An environment that does not exist: the run never goes on with empty folders.
            AfficherErreurEtArreter(e.Message());
            return false;
        }
        // Applied before the tests below, which read the folders it sets.
        AppliquerEnvironnement(env, numConfig);

        if (KWESysteme::EstExecutionMSIX()) {
            if (env.JsonConfig.isEmpty()) {
                AfficherErreurEtArreter(QStringLiteral(
                    "Le lancement du programme est impossible car la configuration est incomplète !\r\n"
                    "Veuillez accéder à la gestion des environnements pour déployer l'environnement.\r\n"
                    "L'application va se terminer."));
                return false;
            }
            // Derived from the accounting folder, so RepCompta must already hold its value.
            if (p.RepImages.isEmpty())
                p.RepImages = JoindreCheminParametrage(ExtraireRepertoireParent(p.RepCompta), QStringLiteral("Etats/Bmp"));
        }

        if (!EstPaieEnCours()) {
            const QString fichierSQL = TrouverFichierParametrage(p.RepCommun, QStringLiteral("EnvironnementSQL.kwe"));
            if (!fichierSQL.isEmpty()) {
                TStringList lignesSQL;
                lignesSQL.LoadFromFile(fichierSQL);
                const QStringList lignes = lignesSQL.ToQStringList();
                if (env.Numero.isEmpty())
                    env = EnvironnementChoisi(numConfig);
                TKWEEnvironnement oxa;
                // The file's addresses are used only for an environment found there that lacks at
                // least one of the two; a complete one keeps its own.
                if (OperationsEnvironnement().EstExisteDansOxa(env.Numero, oxa)
                    && (oxa.SrvSQLCommuns.isEmpty() || oxa.SrvSQLDossiers.isEmpty())) {
                    if (oxa.Numero.isEmpty())
                        oxa.Numero = env.Numero;
                    // Both addresses are replaced even if one alone was missing, and a key absent
                    // from the file gives an empty address.
                    p.AdrSrvDonnees = ValeurCleParametrage(lignes, QStringLiteral("WinAdrSrvDonnees"));
                    p.AdrSrvDossiers = ValeurCleParametrage(lignes, QStringLiteral("WinAdrSrvDossiers"));
                    // Copied into the environment before it is handed over below, so that it
                    // carries the addresses the run uses.
                    env.SrvSQLCommuns = p.AdrSrvDonnees;
                    env.SrvSQLDossiers = p.AdrSrvDossiers;
                    OperationsEnvironnement().AffecterEnvironnementOXA(env, !oxa.JsonConfig.isEmpty());
                }
            }
        }

        // Comes after the block above, which may replace the address and would lose the parameter.
        // Settings read from a file got theirs in ReconcilierParametresURL.
        if (KWEParametre::Existe(QStringLiteral("/CNX=")))
            p.AdrSrvDonnees += SeparateurURL(p.AdrSrvDonnees) + QStringLiteral("cnx=") + KWEParametre::Lire(QStringLiteral("/CNX"));

        // Checked once the client-service server and base have their final values; one forbidden
        // name out of the two is enough to stop.
        if (KWESysteme::EstIDEEnExecution()) {
            const QStringList production = NomsProductionEditeur();
            if (production.contains(p.OxaClientSQLServeur.toLower()) || production.contains(p.OxaClientSqlBase.toLower())) {
                AfficherErreurEtArreter(QStringLiteral("Attention vous utilisez le serveur \"%1\" et/ou la base \"%2\" en "
                                                       "développement !\r\nL'application va se terminer.")
                                            .arg(p.OxaClientSQLServeur, p.OxaClientSqlBase));
                return false;
            }
        }

        TracerParametrage(QStringLiteral("OxaClientSQLServeur : "), p.OxaClientSQLServeur);
        TracerParametrage(QStringLiteral("OxaClientSQLBase : "), p.OxaClientSqlBase);
        // The folders are traced, and created if need be, only now that the data address is
        // settled, since RepertoireACreer depends on it. The address itself, which may carry a cnx
        // value, is not traced.
        TracerRepertoire(QStringLiteral("RepTemporaire : "), p.RepTemporaire);
        TracerRepertoire(QStringLiteral("RepProgramme : "), p.RepProgramme);
        TracerRepertoire(QStringLiteral("RepCommun : "), p.RepCommun);
        TracerRepertoire(QStringLiteral("RepEtat : "), p.RepEtat);
        TracerRepertoire(QStringLiteral("RepCheminImages : "), p.RepImages);
        TracerRepertoire(QStringLiteral("RepCompta : "), p.RepCompta);
        TracerRepertoire(QStringLiteral("RepPaie : "), p.RepPaie);
        TracerRepertoire(QStringLiteral("RepTransfert : "), p.RepTransfert);
    }

    // Serves both ways of loading: a single address covers the common data and the dossiers.
    if (p.AdrSrvDossiers.isEmpty())
        p.AdrSrvDossiers = p.AdrSrvDonnees;

    // A library sets no online help and starts no update checker, but the contextual help below is
    // set for it too.
    if (!KWEProgramme::EstLibrairie()) {
        const QString aide = TrouverFichierParametrage(p.RepProgramme, QStringLiteral("PymAide.cor"));
        // Help already in place is kept, so loading the settings again does not replace an object
        // in use.
        if (!aide.isEmpty() && !AideEnLigne())
            DefinirAideEnLigne(std::make_unique<TAideEnLigne>(aide));
        LancerVerificationMiseAJour();
    }
    const QString contexte = TrouverFichierParametrage(p.RepProgramme, QStringLiteral("PymAide.ctx"));
    if (!contexte.isEmpty() && !AideContextuelle())
        DefinirAideContextuelle(std::make_unique<TAideContextuelle>(contexte));
    return true;
}

QString RepertoireBase()
{
    if (KWEParametre::Existe(QStringLiteral("/REPBASE=")))
        return KWEParametre::Lire(QStringLiteral("/REPBASE"));
    const TParametrageCommun& p = ParametrageCommun();
    const QString programme = JoindreCheminParametrage(p.RepProgramme, QStringLiteral("Base"));
    // The empty test is needed because the joined path would then be a bare "Base", sought in the
    // current directory.
    if (!p.RepProgramme.isEmpty() && QFileInfo(CheminLocalParametrage(programme)).isDir())
        return programme;
    // Returned without checking that it exists, so a caller must be ready for a missing folder.
    return JoindreCheminParametrage(p.RepCommun, QStringLiteral("Base"));
}

namespace {
// The largest VER_NUM of the version table, read through the query CreerRequete makes; a version
// of 0 shows the wrong-version message.
template <class TCreer>
int LireVersionBDD(const QString& Alias, const QString& NomTableVersion, TCreer CreerRequete)
{
    // The temporary base gives 0 without a query and without the message.
    if (Alias.compare(QLatin1String("DB_TEMP"), Qt::CaseInsensitive) == 0)
        return 0;
    const QString table = NomTableVersion.isEmpty() ? QStringLiteral("VERSION") : NomTableVersion;
    // A table name cannot be a query parameter and goes into the text, so only letters, digits,
    // "_", "$" and "-" are accepted; a space or a quote raises EGestion.
    static const QRegularExpression nomValide(QStringLiteral("^[A-Za-z0-9_$-]+$"));
    if (!nomValide.match(table).hasMatch())
        throw EGestion(QStringLiteral("Nom de table de version invalide : %1").arg(table));
    int version = 0;
    {
        // The inner block ends the query's life before the message box can hold the program up.
        auto q = CreerRequete(QStringLiteral("SELECT MAX(VER_NUM) AS V FROM ") + table);
        q->First();
        if (!q->Eof()) {
            TField* v = q->FieldByName(QStringLiteral("V"));
            // MAX over an empty table still returns one row, with a null value, hence this test
            // besides the one on the end of the rows.
            version = v->IsNull() ? 0 : v->AsInteger();
        }
    }
    // The message does not stop the caller, which also receives 0 and must not take it for a real
    // version.
    if (version == 0)
        KweMessageDlg::Afficher(
            QStringLiteral("Numéro de version de base de données erroné. Impossible de mettre à jour (%1)").arg(Alias),
            mtError, TMsgDlgButtons{mbOK});
    return version;
}
}   // namespace

int VersionBDD(const QString& Alias, const QString& NomTableVersion)
{
    return LireVersionBDD(Alias, NomTableVersion,
                          [&](const QString& Requete) { return KWEBdd::CreerRequete(Alias, Requete); });
}

int VersionBDD(TKWEDataBase* Base, const QString& NomTableVersion)
{
    // The query runs on the given connection, which must not be null; its name serves for the
    // DB_TEMP test and the message.
    return LireVersionBDD(Base->DatabaseName(), NomTableVersion,
                          [&](const QString& Requete) { return KWEBdd::CreerRequete(Base, Requete); });
}

void VerifierVersionStructure(TKWEDataBase* Base)
{
    TParametrageCommun& p = ParametrageCommun();
    // One warning is enough for the run: once shown, no other base is compared until the settings
    // are emptied.
    if (!Base || p.AvertissementStructureAffiche || KWEProgramme::EstLibrairie())
        return;
    if (!KWEProgramme::EstExecutable(QStringLiteral("pymcompta.exe")) && !KWEProgramme::EstExecutable(QStringLiteral("pympaie.exe")))
        return;
    // Read at the first base and kept in the settings, so later bases do not read the version
    // information again.
    if (!p.InfosVersionLues) {
        TStringList infos;
        LireInfosVersion(QString(), infos);
        p.InfosVersion = infos.ToQStringList();
        p.InfosVersionLues = true;
    }
    const QString nom = Base->DatabaseName();
    const QString attendue = ValeurCleParametrage(p.InfosVersion, nom);
    // A base without an expected version is neither compared nor remembered.
    if (attendue.isEmpty())
        return;
    if (p.BasesComparees.contains(nom, Qt::CaseInsensitive))
        return;
    // Only an older structure file warns: with 120 expected, 118 warns while 120 and 121 pass. An
    // expected value that is not a number reads as 0.
    if (Base->NumVersionFichierStruct < attendue.toInt()) {
        KweMessageDlg::Afficher(
            QStringLiteral("Attention ! Les structures de bases de données stockées dans votre répertoire \"Base\" ne "
                           "correspondent pas à ceux attendu par l'exécutable.\r\nVeuillez repasser la mise à jour afin "
                           "que ce répertoire soit en concordance avec vos exécutables.\r\nSi le problème persiste, merci "
                           "de contacter le service technique."),
            mtWarning, TMsgDlgButtons{mbOK});
        p.AvertissementStructureAffiche = true;
    }
    // Remembered whether or not it warned, so opening the same base again costs no new comparison.
    p.BasesComparees << nom;
    p.BasesComparees.sort(Qt::CaseInsensitive);
}
