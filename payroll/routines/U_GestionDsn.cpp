/*
 * Installs the DSN component when the folder of its version is absent, and hands out the one
 * object made from it. EnregistrerDllDsn turns the installer's own version into a component path
 * and goes through LancerInstallateur when that path does not exist or the command line forces it.
 * GetObjetComDsn fills the process-wide slot held by ObjetComDsn, which LibererObjetComDsn empties
 * and ObjetComEstCree tests. GetObjetComDsn never starts the installation itself, so a caller that
 * needs the component present runs EnregistrerDllDsn first.
 */
#include "payroll/routines/U_GestionDsn.h"

#include "common/U_UtilsGestion.h"
#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "forms/U_FicheBDD.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/rtl/Format.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QWidget>

namespace {

// Returned by reference so that creation, release and test act on the same slot; being local to
// the function, it is built at the first call, not at program start.
std::shared_ptr<IDsnCOM>& ObjetComDsn()
{
    static std::shared_ptr<IDsnCOM> objet;
    return objet;
}

const QString KMessageNonReference = QStringLiteral(
    "Erreur lors de l'ouverture du module DSN. Fichier \"COMDsn.dll\" non référencé.\r\nVeuillez relancer l'application et "
    "autoriser le programme à apporter des modifications à cet ordinateur");

QString SansSeparateurFinal(QString Chemin)
{
    // "C:\Suite\" becomes "C:/Suite", ready to take a suffix that begins with a slash; the size
    // test keeps a lone "/" from becoming empty.
    Chemin.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (Chemin.size() > 1 && Chemin.endsWith(QLatin1Char('/')))
        Chemin.chop(1);
    return Chemin;
}

void ErreurInstallation(const QString& Message)
{
    KWELog::Signaler(QStringLiteral("TGestionDsn.EnregistrerDllDsn : ") + Message);
    KweMessageDlg::Afficher(Message, mtError, TMsgDlgButtons{mbOK});
}

// Runs the installer with its silent-mode arguments and waits for its end, the windows kept
// responsive; false, after the error box, when it cannot start, fails or overruns its delay.
bool LancerInstallateur(const QString& Installateur)
{
    QProcess p;
    p.setProgram(Installateur);
    p.setArguments({QStringLiteral("/s"), QStringLiteral("/V\"/qb!\"")});
    p.setWorkingDirectory(QFileInfo(Installateur).absolutePath());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop boucle;
    QTimer delai;
    delai.setSingleShot(true);
    bool depasse = false;
    // The flag tells an overrun from a normal end, since both simply leave the loop.
    QObject::connect(&delai, &QTimer::timeout, &boucle, [&] {
        depasse = true;
        boucle.quit();
    });
    QObject::connect(&p, &QProcess::finished, &boucle, &QEventLoop::quit);
    // Only a failed start leaves the loop here: a crash also emits finished, which already ends
    // the wait.
    QObject::connect(&p, &QProcess::errorOccurred, &boucle, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            boucle.quit();
    });
    p.start();
    // A start that fails at once has already emitted its error, and a quit sent before exec is
    // lost; entering the loop then would wait out the whole delay.
    if (p.state() != QProcess::NotRunning || p.error() != QProcess::FailedToStart) {
        delai.start(TGestionDsn::DelaiInstallationMs);
        if (p.state() != QProcess::NotRunning)
            boucle.exec();
    }
    if (p.error() == QProcess::FailedToStart) {
        ErreurInstallation(Format(QStringLiteral("Impossible de lancer l'installation du module DSN \"%s\" : %s"),
                                  {Installateur, p.errorString()}));
        return false;
    }
    // Tested before the exit status, because a killed installer would otherwise be reported as a
    // plain failure. The default delay of 900000 ms shows as 900 seconds.
    if (depasse) {
        p.kill();
        p.waitForFinished(5000);
        ErreurInstallation(Format(QStringLiteral("L'installation du module DSN \"%s\" n'est pas terminée après %d secondes : elle a été "
                                                 "arrêtée."),
                                  {Installateur, TGestionDsn::DelaiInstallationMs / 1000}));
        return false;
    }
    // The exit code means nothing after a crash, so the box shows -1 in that case.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ErreurInstallation(Format(QStringLiteral("L'installation du module DSN \"%s\" a échoué (code %d)."),
                                  {Installateur, p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1}));
        return false;
    }
    return true;
}

quintptr FenetrePrincipaleDsn()
{
    QWidget* w = TFicheBDD::FenetrePrincipale();
    // activeWindow needs a QApplication, hence the cast before it; without any window the owner
    // handle is 0.
    if (!w && qobject_cast<QApplication*>(QCoreApplication::instance()))
        w = QApplication::activeWindow();
    return w ? quintptr(w->winId()) : 0;
}

}   // namespace

QString TGestionDsn::CheminInstallateur()
{
    QString rep = ParametrageCommun().RepProgramme;
    if (rep.trimmed().isEmpty())
        rep = QCoreApplication::applicationDirPath();
    return SansSeparateurFinal(rep) + QStringLiteral("/KweInstallDSN.exe");
}

QString TGestionDsn::CheminComposant(const QString& Version)
{
    return SansSeparateurFinal(RepertoireProgramFiles()) + QStringLiteral("/KWESuite/DSN/") + Version + QStringLiteral("/COMDsn.dll");
}

bool TGestionDsn::EnregistrerDllDsn()
{
    if (EstSessionDistante())
        return true;
    const QString installateur = CheminInstallateur();
    if (!QFileInfo(installateur).isFile()) {
        KweMessageDlg::Afficher(Format(QStringLiteral("Impossible de trouver le fichier \"%s\"."), {installateur}), mtError,
                                TMsgDlgButtons{mbOK});
        return false;
    }
    // Placed before the version is read, so a forced installation also runs with an installer
    // whose version is unreadable.
    if (KWEParametre::Existe(QStringLiteral("/FORCERINSTALDSN")))
        return LancerInstallateur(installateur);
    int majeur = 0, mineur = 0, release = 0, build = 0;
    TDateTime date = 0;
    LireVersionFichier(majeur, mineur, release, build, date, installateur);
    if (majeur == 0 && mineur == 0 && release == 0 && build == 0) {
        // An installer whose version does not read names no component folder.
        KWELog::Signaler(Format(QStringLiteral("TGestionDsn.EnregistrerDllDsn : version de \"%s\" illisible."), {installateur}));
        KweMessageDlg::Afficher(Format(QStringLiteral("Impossible de lire la version du fichier \"%s\"."), {installateur}), mtError,
                                TMsgDlgButtons{mbOK});
        return false;
    }
    const QString version = Format(QStringLiteral("%d.%d.%d.%d"), {majeur, mineur, release, build});
    if (!QFileInfo::exists(CheminComposant(version)))
        return LancerInstallateur(installateur);
    return true;
}

std::shared_ptr<IDsnCOM> TGestionDsn::GetObjetComDsn()
{
    try {
        if (!ObjetComDsn()) {
            ObjetComDsn() = CoDsnCOM::Create();
            ObjetComDsn()->DefinirFenetreProprietaire(FenetrePrincipaleDsn());
        }
        QString texte;
        // The text is not used; the call is there to make a dead component throw now and not in
        // the caller's later work.
        ObjetComDsn()->ObtenirVersion(texte);
    } catch (const Exception& e) {
        KWELog::Signaler(QStringLiteral("TGestionDsn.GetObjetComDsn : ") + e.Message());
        throw Exception(KMessageNonReference);
    }
    return ObjetComDsn();
}

// Only the slot lets go: a caller still holding the pointer keeps its object alive, while the next
// GetObjetComDsn makes a new one.
void TGestionDsn::LibererObjetComDsn() { ObjetComDsn().reset(); }

bool TGestionDsn::ObjetComEstCree() { return ObjetComDsn() != nullptr; }

bool TGestionDsn::VerifierCaracterePourIdentite(QChar Caractere)
{
    static const QString KCaracteres = QStringLiteral(
        " '-ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
        "ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝàáâãäåçèéêëìíîïñòóôõöùúûüýÿ");
    // Code 8 is let through so that a filter on key presses does not block erasing; digits and
    // full stops are refused.
    return Caractere.unicode() == 8 || KCaracteres.contains(Caractere, Qt::CaseSensitive);
}
