// Opening help addresses and linked documents with the desktop's handler.
#include "forms/U_AideEnLigne_Ouvrir.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace {
// Extensions of programs, scripts and launchers that a desktop would run rather than show.
const QStringList ExtensionsProgrammes = {
    QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
    QStringLiteral("msi"), QStringLiteral("scr"), QStringLiteral("pif"), QStringLiteral("vbs"),
    QStringLiteral("js"),  QStringLiteral("jar"), QStringLiteral("sh"),  QStringLiteral("bash"),
    QStringLiteral("py"),  QStringLiteral("pl"),  QStringLiteral("run"), QStringLiteral("bin"),
    QStringLiteral("desktop"), QStringLiteral("appimage"), QStringLiteral("lnk"),
    QStringLiteral("ps1"), QStringLiteral("reg")};
}   // namespace

// Two kinds of link can pass, by different tests: a web address on its form, which must include a
// host, and other text as a file looked up on disk. The link is trimmed first, and a blank one is
// refused.
bool EstLienOuvrable(const QString& Lien)
{
    const QString lien = Lien.trimmed();
    if (lien.isEmpty())
        return false;
    const QUrl url(lien, QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    if (schema == QLatin1String("http") || schema == QLatin1String("https"))
        return url.isValid() && !url.host().isEmpty();
    // Paths written on Windows may use "\"; a "file:" address names a local file too.
    QString chemin = lien;
    if (schema == QLatin1String("file"))
        chemin = url.toLocalFile();
    else if (lien.contains(QLatin1String("://")))
        return false;
    chemin.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo fichier(chemin);
    if (!fichier.exists() || !fichier.isFile())
        return false;
    if (fichier.isExecutable())
        return false;
    // suffix() is the part after the last dot, compared in lower case: "Notice.pdf.EXE" gives
    // "exe" and is refused even when the file has no execute permission.
    return !ExtensionsProgrammes.contains(fichier.suffix().toLower());
}

bool OuvrirLien(const QString& Lien)
{
    if (!EstLienOuvrable(Lien)) {
        KWELog::Signaler(QStringLiteral("Lien non ouvert (ni adresse http(s), ni document existant) : ")
                         + KWEParametre::MasquerSecrets(Lien));
        return false;
    }
    QString argument = Lien.trimmed();
    const QString schema = QUrl(argument).scheme().toLower();
    // A bare path is made absolute against the current folder, so a name such as "-a.pdf" reaches
    // xdg-open as "/folder/-a.pdf" and not as an option. Web and "file:" addresses are passed on
    // as given.
    if (schema != QLatin1String("http") && schema != QLatin1String("https")
        && schema != QLatin1String("file"))
        argument = QFileInfo(QString(argument).replace(QLatin1Char('\\'), QLatin1Char('/')))
                       .absoluteFilePath();
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {argument})) {
        KWELog::Signaler(QStringLiteral("Impossible de lancer xdg-open pour : ")
                         + KWEParametre::MasquerSecrets(argument));
        return false;
    }
    return true;
}
