#include "platform/win/LibreOffice.h"
#include "platform/rtl/FichierSur.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// LibreOffice settings of the private profile: no macro ever runs, whatever the document says.
const char* const kReglagesProfil =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"MacroSecurityLevel\" "
    "oor:op=\"fuse\"><value>3</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"DisableMacrosExecution\" "
    "oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "</oor:items>\n";

constexpr int kDelaiMs = 180000;

// One headless run in a private folder; Arguments come after the profile and the common options,
// the document last. Returns the folder's "sortie" subfolder path through Sortie.
class TExecutionLibreOffice {
public:
    explicit TExecutionLibreOffice(QString Programme) : FProgramme(std::move(Programme))
    {
        if (!FPrive.isValid())
            throw EOleSysError(QStringLiteral("Dossier temporaire de conversion impossible à créer."));
        QDir().mkpath(Profil() + QStringLiteral("/user"));
        QDir().mkpath(Sortie());
        int Erreur = 0;
        if (!TFichierSur::Enregistrer(Profil() + QStringLiteral("/user/registrymodifications.xcu"), kReglagesProfil, Erreur))
            throw EOleSysError(QStringLiteral("Profil de conversion impossible à écrire."));
    }

    QString Sortie() const { return FPrive.filePath(QStringLiteral("sortie")); }

    void Executer(const QStringList& Arguments, const QString& Document, const QString& Action)
    {
        QStringList Liste{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(Profil()).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("--nolockcheck")};
        Liste << Arguments;
        Liste << QFileInfo(Document).absoluteFilePath();   // an absolute path: never taken for an option
        QProcess P;
        P.setProgram(FProgramme);
        P.setArguments(Liste);
        P.setProcessChannelMode(QProcess::MergedChannels);
        P.setStandardInputFile(QProcess::nullDevice());
        P.start();
        if (!P.waitForStarted(30000))
            throw EOleSysError(QStringLiteral("\"%1\" ne démarre pas.").arg(FProgramme));
        if (!P.waitForFinished(kDelaiMs)) {
            P.kill();
            P.waitForFinished(5000);
            throw EOleSysError(QStringLiteral("%1 de \"%2\" n'a pas abouti dans le délai.").arg(Action, Document));
        }
        FSortieProgramme = QString::fromLocal8Bit(P.readAll()).trimmed().left(400);
        if (P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0)
            throw EOleSysError(QStringLiteral("%1 de \"%2\" a échoué (%3).").arg(Action, Document, FSortieProgramme));
    }

    QString SortieProgramme() const { return FSortieProgramme; }

private:
    QString Profil() const { return FPrive.filePath(QStringLiteral("profil")); }
    QString FProgramme;
    QTemporaryDir FPrive{QDir::tempPath() + QStringLiteral("/kwe-bureautique-XXXXXX")};
    QString FSortieProgramme;
};

}  // namespace

namespace Win {

QString ProgrammeTableur()
{
    for (const char* Nom : {"soffice", "libreoffice"}) {
        const QString Chemin = QStandardPaths::findExecutable(QString::fromLatin1(Nom));
        if (!Chemin.isEmpty())
            return Chemin;
    }
    return {};
}

void LibreOfficeConvertirEnPdf(const QString& Programme, const QString& Source, const QString& Cible)
{
    TExecutionLibreOffice Execution(Programme);
    const QString Action = QStringLiteral("La conversion en PDF");
    Execution.Executer({QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
                        Execution.Sortie()},
                       Source, Action);
    const QString Produit =
        Execution.Sortie() + QLatin1Char('/') + QFileInfo(Source).completeBaseName() + QStringLiteral(".pdf");
    if (!QFileInfo(Produit).isFile())
        throw EOleSysError(
            QStringLiteral("%1 de \"%2\" a échoué (%3).").arg(Action, Source, Execution.SortieProgramme()));
    // Copied beside the target and renamed over it (TFichierSur): a failure leaves the file of that
    // name as it was, and a link at the name is never written through.
    int Erreur = 0;
    if (!TFichierSur::Copier(Produit, Cible, Erreur))
        throw EOleSysError(QStringLiteral("Le fichier \"%1\" ne peut pas être écrit. %2").arg(Cible, TFichierSur::Cause(Erreur)));
}

void LibreOfficeImprimer(const QString& Programme, const QString& Source, const QString& Imprimante)
{
    TExecutionLibreOffice Execution(Programme);
    Execution.Executer(Imprimante.isEmpty() ? QStringList{QStringLiteral("-p")}
                                            : QStringList{QStringLiteral("--pt"), Imprimante},
                       Source, QStringLiteral("L'impression"));
}

}  // namespace Win
