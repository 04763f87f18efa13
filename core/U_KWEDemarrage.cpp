// Start-up and application services (see U_KWEDemarrage.h).
#include "core/U_KWEDemarrage.h"

#include "core/U_KWEChemin.h"
#include "core/U_KWEException.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWERegistre.h"
#include "core/U_KWESysteme.h"
#include "core/U_KWEType.h"
#include "core/U_KWEVersionFichier_Bloc.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Identite.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

TModeApplicatif ModeApplicatif = maAucun;
uint32_t CouleurFondFiches = 0;

namespace {

QString& PoliceParDefaut()
{
    static QString nom;
    return nom;
}

void Avertir(const QString& message)
{
    if (CrochetsDemarrage().AfficherAvertissement)
        CrochetsDemarrage().AfficherAvertissement(message);
    else
        KWELog::Signaler(message);
}

// The running executable is asked through the block linked into it; another file is searched.
std::optional<TKWEBlocVersion> BlocDe(const QString& fichier)
{
    if (fichier.isEmpty())
        return KWEInfosVersionBloc::BlocExecutable();
    const QString local = KWEChemin::ConvertirEnCheminLocal(fichier);
    const QString exe = Win::CheminExecutable();
    if (!exe.isEmpty() && QFileInfo(local).canonicalFilePath() == QFileInfo(exe).canonicalFilePath())
        return KWEInfosVersionBloc::BlocExecutable();
    return KWEInfosVersionBloc::BlocFichier(local);
}

// Our values for the usual Windows variables that the Linux environment does not define.
QString ValeurParDefaut(const QString& nom)
{
    const QString n = nom.toUpper();
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    auto xdg = [&](const char* var, const QString& defaut) {
        const QByteArray v = qgetenv(var);
        return v.isEmpty() ? home + defaut : QString::fromLocal8Bit(v);
    };
    if (n == QLatin1String("APPDATA"))
        return xdg("XDG_CONFIG_HOME", QStringLiteral("/.config"));
    if (n == QLatin1String("LOCALAPPDATA"))
        return xdg("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    if (n == QLatin1String("PROGRAMFILES") || n == QLatin1String("PROGRAMFILES(X86)"))
        return QStringLiteral("/opt");
    if (n == QLatin1String("USERPROFILE"))
        return home;
    if (n == QLatin1String("TEMP") || n == QLatin1String("TMP")) {
        QString t = Win::RepertoireTemporaireUtilisateur();
        if (t.size() > 1 && t.endsWith(QLatin1Char('/')))
            t.chop(1);
        return t;
    }
    if (n == QLatin1String("USERNAME"))
        return Win::NomUtilisateur();
    if (n == QLatin1String("COMPUTERNAME"))
        return Win::NomOrdinateur();
    return QString();
}

// The value of a variable: exact name, then any case (Windows names ignore case), then ours.
bool ValeurVariable(const QProcessEnvironment& env, const QString& nom, QString& valeur)
{
    if (env.contains(nom)) {
        valeur = env.value(nom);
        return true;
    }
    const QStringList cles = env.keys();
    for (const QString& c : cles) {
        if (c.compare(nom, Qt::CaseInsensitive) == 0) {
            valeur = env.value(c);
            return true;
        }
    }
    valeur = ValeurParDefaut(nom);
    return !valeur.isEmpty();
}

}  // namespace

TCrochetsDemarrage& CrochetsDemarrage()
{
    static TCrochetsDemarrage crochets;
    return crochets;
}

QString NomPoliceParDefaut()
{
    return PoliceParDefaut();
}

void InitialiserUniteDemarrage()
{
    InitialiserTasProcessus();
    if (CrochetsDemarrage().InitialiserModuleRTF)
        CrochetsDemarrage().InitialiserModuleRTF();
    PoliceParDefaut() = QStringLiteral("Segoe UI");
    if (KWESysteme::EstIDEEnExecution(false))
        return;
    InitialiserApplication();
}

void InitialiserApplication()
{
    // The classic file routines whose open mode the start-up sets to read-only do not exist
    // here: every file is opened with an explicit mode.
    KWELog::CreerFichierLog(ObtenirRepertoireTemp(), QString(), false);
    // A damaged settings file is told before the first setting is read.
    Win::DefinirSurRucheEndommagee(&SignalerRegistreEndommage);
    KWELog::EcrireInfoAppli();
    TStringList directives;
    directives.SetSorted(true);
    directives.Add(QStringLiteral("DAL"));
    KWELog::Signaler(QStringLiteral("Compilé avec les directives suivantes : ") + directives.CommaText());

    bool trace = KWEParametre::Existe(QStringLiteral("/TRACER"));
    if (!trace)
        trace = KWERegistre::Lire(HKEY_CURRENT_USER, ObtenirCleRegistreGlobal(),
                                  QStringLiteral("Tracer"))
                == QLatin1String("1");
    KWELog::DefinirSiActive(trace);
    if (KWELog::EstActive())
        Avertir(QStringLiteral("Mode trace : l'application peut subir quelques ralentissements !"));

    if (!KWEParametre::Existe(QStringLiteral("/THEME-")) && CrochetsDemarrage().ChargerTheme)
        CrochetsDemarrage().ChargerTheme();
    if (CrochetsDemarrage().ChargerMacros)
        CrochetsDemarrage().ChargerMacros();
    ModeApplicatif = maAucun;
    // Errors go to the message box until a program registers its own handler.
    DefinirGestionnaireErreurs(nullptr);
    if (KWEParametre::Existe(QStringLiteral("/COULEUR")))
        // "/COULEUR" without a value reads as 0 (no forced colour), as the conversion gives for
        // an empty text; a value that is not an integer stops the start-up.
        CouleurFondFiches = static_cast<uint32_t>(KWEChaine::ConvertirEnEntier(
            KWEParametre::Lire(QStringLiteral("/COULEUR"), QLatin1Char('='), QLatin1Char(' ')), true));
    else
        CouleurFondFiches = 0;
}

void DefinirModeApplicatif(TModeApplicatif mode)
{
    if (ModeApplicatif != maAucun)
        throw Exception(QStringLiteral("Impossible de définir plusieurs modes applicatifs "
                                       "simultanément (Application win32/Serveur Web/Client Web) !"));
    ModeApplicatif = mode;
}

bool EstSessionDistante()
{
    return Win::EstSessionDistante();
}

void LireVersionFichier(int& majeur, int& mineur, int& release, int& build,
                        TDateTime& dateFichier, const QString& fichier)
{
    const QString chemin =
        fichier.isEmpty() ? Win::CheminExecutable() : KWEChemin::ConvertirEnCheminLocal(fichier);
    const QFileInfo info(chemin);
    if (info.exists())
        dateFichier = QDateTimeToDateTime(info.lastModified());
    ObtenirVersionFichier(fichier, majeur, mineur, release, build);
}

void ObtenirVersionFichier(const QString& fichier, int& majeur, int& mineur, int& release,
                           int& build)
{
    majeur = mineur = release = build = 0;
    if (const auto bloc = BlocDe(fichier)) {
        majeur = bloc->Fixe[0];
        mineur = bloc->Fixe[1];
        release = bloc->Fixe[2];
        build = bloc->Fixe[3];
    }
}

const QStringList& NomsInfosVersion()
{
    static const QStringList noms = {
        QStringLiteral("FileDescription"), QStringLiteral("CompanyName"),
        QStringLiteral("FileVersion"), QStringLiteral("InternalName"),
        QStringLiteral("LegalCopyRight"), QStringLiteral("OriginalFileName"),
        QStringLiteral("ProductName"), QStringLiteral("ProductVersion"),
        QStringLiteral("DB_C_COMMUN"), QStringLiteral("DB_C_COMPTA"),
        QStringLiteral("DB_C_Distribution"), QStringLiteral("DB_C_DSNKWE"),
        QStringLiteral("DB_C_GRZX"), QStringLiteral("DB_C_GRPERS"), QStringLiteral("DB_C_PAIE"),
        QStringLiteral("DB_C_PaieZX"), QStringLiteral("DB_C_PAIEZX_KWEPAIE"),
        QStringLiteral("DB_C_PLAQ"), QStringLiteral("DB_C_PLAQZX"), QStringLiteral("DB_C_PLAQPERS"),
        QStringLiteral("DB_C_REVISION"), QStringLiteral("DB_D_COMPTA"), QStringLiteral("DB_D_IMMO"),
        QStringLiteral("DB_D_PAIE"), QStringLiteral("DB_D_REVISION")};
    return noms;
}

void LireInfosVersion(const QString& fichier, TStringList& liste)
{
    const auto bloc = BlocDe(fichier);
    if (!bloc)
        return;
    for (const QString& nom : NomsInfosVersion()) {
        for (const auto& [n, v] : bloc->Chaines) {
            if (n == nom) {
                liste.Add(nom + QLatin1Char('=') + v);
                break;
            }
        }
    }
}

QString ObtenirRepertoireTemp()
{
    return Win::RepertoireTemporaireUtilisateur();
}

QString DevelopperVariablesEnvironnement(const QString& chaine)
{
    constexpr int TailleTampon = 1024;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString resultat;
    int i = 0;
    while (i < chaine.size()) {
        const int debut = chaine.indexOf(QLatin1Char('%'), i);
        if (debut < 0) {
            resultat += chaine.mid(i);
            break;
        }
        const int fin = chaine.indexOf(QLatin1Char('%'), debut + 1);
        if (fin < 0) {
            resultat += chaine.mid(i);
            break;
        }
        resultat += chaine.mid(i, debut - i);
        const QString nom = chaine.mid(debut + 1, fin - debut - 1);
        QString valeur;
        if (!nom.isEmpty() && ValeurVariable(env, nom, valeur)) {
            resultat += valeur;
            i = fin + 1;
        } else {
            // An unknown reference stays as written; its closing "%" may open the next one.
            resultat += chaine.mid(debut, fin - debut);
            i = fin;
        }
    }
    if (resultat.size() >= TailleTampon)
        return chaine;
    return resultat.trimmed();
}

QString RepertoireAppData()
{
    return DevelopperVariablesEnvironnement(QStringLiteral("%appdata%"));
}

QString RepertoireProgramFiles()
{
    return DevelopperVariablesEnvironnement(QStringLiteral("%ProgramFiles%"));
}

QString RepertoireExeProduction()
{
    QString rep = KWERegistre::Lire(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tolvane\\Production"),
                                    QStringLiteral("RepExe"));
    rep.remove(QLatin1Char('"'));
    if (rep.isEmpty() || !RepertoireExiste(rep, false))
        return QString();
    return rep;
}

QString ObtenirCleRegistreGlobal()
{
    return QStringLiteral("Software\\MERIL-TASKA\\Global");
}

bool RepertoireExiste(const QString& chemin, bool accepterRelatif)
{
    if (chemin.isEmpty())
        return false;
    const QString local = KWEChemin::ConvertirEnCheminLocal(chemin);
    if (!accepterRelatif && (KWEChemin::CheminEstRelatif(chemin) || QDir::isRelativePath(local)))
        return false;
    return QFileInfo(local).isDir();
}

QString ExtraireRepertoireParent(const QString& chemin)
{
    for (int i = chemin.size() - 2; i >= 1; --i) {
        if (chemin[i] == QLatin1Char('\\') || chemin[i] == QLatin1Char('/'))
            return chemin.left(i);
    }
    return QString();
}
