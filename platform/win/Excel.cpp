#include "platform/win/Excel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <vector>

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

constexpr int kDelaiConversionMs = 180000;

class TClasseurLibreOffice : public TExcelApplication {
public:
    explicit TClasseurLibreOffice(QString Programme) : FProgramme(std::move(Programme)) {}

    void SetDisplayAlerts(bool) override {}
    void Quit() override { FClasseurs.clear(); }

    int AddInsCount() const override { return 0; }
    TExcelAddIn& AddIn(int i) override
    {
        throw EOleSysError(QStringLiteral("Complément %1 introuvable : LibreOffice n'a pas de compléments Excel.").arg(i));
    }
    TExcelAddIn& AjouterAddIn(const QString& Fichier, bool) override
    {
        throw EOleSysError(QStringLiteral("Le complément \"%1\" ne peut pas être installé : les compléments Excel "
                                          "ne sont pas pris en charge sur ce poste.").arg(Fichier));
    }

    int WorkbooksCount() const override { return int(FClasseurs.size()); }
    int AjouterClasseur() override
    {
        FClasseurs.emplace_back();
        return int(FClasseurs.size());
    }
    int OuvrirClasseur(const QString& Fichier) override
    {
        const QFileInfo Info(Fichier);
        if (!Info.isFile())
            throw EOleSysError(QStringLiteral("Le classeur \"%1\" est introuvable.").arg(Fichier));
        FClasseurs.push_back(Info.absoluteFilePath());
        return int(FClasseurs.size());
    }
    void FermerClasseur(int i, bool) override
    {
        Verifier(i);
        FClasseurs.erase(FClasseurs.begin() + (i - 1));
    }
    void ExporterPDF(int i, const QString& Cible) override;
    void ExecuterMacro(const QString& Macro, const QStringList&) override
    {
        throw EOleSysError(QStringLiteral("La macro \"%1\" n'est pas exécutée : les macros ne sont jamais "
                                          "exécutées sur ce poste.").arg(Macro));
    }

    int NamesCount() const override { return 0; }
    QString NomName(int i) const override
    {
        throw EOleSysError(QStringLiteral("Nom %1 introuvable.").arg(i));
    }
    void RenommerName(int i, const QString&) override
    {
        throw EOleSysError(QStringLiteral("Nom %1 introuvable.").arg(i));
    }

private:
    void Verifier(int i) const
    {
        if (i < 1 || i > int(FClasseurs.size()))
            throw EOleSysError(QStringLiteral("Classeur %1 introuvable.").arg(i));
    }
    QString FProgramme;
    std::vector<QString> FClasseurs;   // empty name: a new workbook
};

void TClasseurLibreOffice::ExporterPDF(int i, const QString& Cible)
{
    Verifier(i);
    const QString Source = FClasseurs[size_t(i - 1)];
    if (Source.isEmpty())
        throw EOleSysError(QStringLiteral("Un classeur vide ne peut pas être exporté en PDF."));
    // A private folder (0700) for the profile and the output: nothing is shared with a running
    // LibreOffice or another conversion.
    QTemporaryDir Prive(QDir::tempPath() + QStringLiteral("/kwe-tableur-XXXXXX"));
    if (!Prive.isValid())
        throw EOleSysError(QStringLiteral("Dossier temporaire de conversion impossible à créer."));
    const QString Profil = Prive.filePath(QStringLiteral("profil"));
    const QString Sortie = Prive.filePath(QStringLiteral("sortie"));
    QDir().mkpath(Profil + QStringLiteral("/user"));
    QDir().mkpath(Sortie);
    QFile Reglages(Profil + QStringLiteral("/user/registrymodifications.xcu"));
    if (!Reglages.open(QIODevice::WriteOnly) || Reglages.write(kReglagesProfil) < 0)
        throw EOleSysError(QStringLiteral("Profil de conversion impossible à écrire."));
    Reglages.close();

    QProcess P;
    P.setProgram(FProgramme);
    P.setArguments({QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(Profil).toString(),
                    QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                    QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), Sortie,
                    Source});   // an absolute path: never taken for an option
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.setStandardInputFile(QProcess::nullDevice());
    P.start();
    if (!P.waitForStarted(30000))
        throw EOleSysError(QStringLiteral("\"%1\" ne démarre pas.").arg(FProgramme));
    if (!P.waitForFinished(kDelaiConversionMs)) {
        P.kill();
        P.waitForFinished(5000);
        throw EOleSysError(QStringLiteral("La conversion de \"%1\" en PDF n'a pas abouti dans le délai.").arg(Source));
    }
    const QString Produit = Sortie + QLatin1Char('/') + QFileInfo(Source).completeBaseName() + QStringLiteral(".pdf");
    if (P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0 || !QFileInfo(Produit).isFile())
        throw EOleSysError(QStringLiteral("La conversion de \"%1\" en PDF a échoué (%2).")
                               .arg(Source, QString::fromLocal8Bit(P.readAll()).trimmed().left(400)));
    QFile::remove(Cible);
    if (!QFile::rename(Produit, Cible) && !QFile::copy(Produit, Cible))
        throw EOleSysError(QStringLiteral("Le fichier \"%1\" ne peut pas être écrit.").arg(Cible));
}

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

std::unique_ptr<TExcelApplication> CreerExcelApplication()
{
    const QString Programme = ProgrammeTableur();
    if (Programme.isEmpty())
        throw EOleSysError(QStringLiteral(
            "Impossible de créer \"Excel.Application\" : aucun tableur n'est installé sur ce poste "
            "(LibreOffice, programme \"soffice\", introuvable)."));
    return std::make_unique<TClasseurLibreOffice>(Programme);
}

}  // namespace Win
