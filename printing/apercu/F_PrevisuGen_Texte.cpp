// The text outputs of the generic preview window: the shown report as text on the clipboard or
// in a text file, through the text export filter.
#include "printing/apercu/F_PrevisuGen.h"

#include "core/U_KWEDemarrage.h"
#include "core/U_KWELog.h"
#include "forms/U_KWEDialogueFichier.h"
#include "forms/U_KweMessageDlg.h"
#include "platform/report/Rapport.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"
#include "printing/apercu/U_Matricielle.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <memory>

QString TFormPrevisuGen::ExporterTexte(const QString& Fichier)
{
    if (!FQuickRepActif)
        return QString();
    PreparerSiNecessaire(FQuickRepActif);
    TTexteExportFilter filtre(Fichier);
    filtre.Exporter(FQuickRepActif->Pages());
    QFile lu(Fichier);
    if (!lu.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Impossible de lire le fichier \"%1\" : %2").arg(Fichier, lu.errorString()));
    return AnsiToString(lu.readAll()).replace(QLatin1Char(';'), QLatin1Char('\t'));
}

QString TFormPrevisuGen::ExporterTextePrive()
{
    // Through the user's private temporary folder; without one, through a new private folder of
    // the system's temporary folder (removed afterwards), never a fixed name in a shared folder.
    QString dossier = ObtenirRepertoireTemp();
    std::unique_ptr<QTemporaryDir> prive;
    if (dossier.isEmpty()) {
        const QString systeme = QDir::tempPath();
        if (!systeme.isEmpty())
            prive = std::make_unique<QTemporaryDir>(systeme + QStringLiteral("/kwe-export-XXXXXX"));
        if (!prive || !prive->isValid())
            throw EInOutError(QStringLiteral("Impossible de créer un dossier temporaire pour la copie de l'état"));
        dossier = prive->path() + QLatin1Char('/');
    }
    return ExporterTexte(dossier + QStringLiteral("export.csv"));
}

void TFormPrevisuGen::CopierTexte()
{
    const QString texte = ExporterTextePrive();
    if (FQuickRepActif)
        QApplication::clipboard()->setText(texte);
}

void TFormPrevisuGen::ExporterFichierTexte()
{
    if (!FQuickRepActif)
        return;
    // Qt's own dialog: it asks before replacing a file and refuses a folder that does not exist.
    QFileDialog dialogue(this);
    dialogue.setObjectName(QStringLiteral("SaveDialogTexte"));
    dialogue.setOption(QFileDialog::DontUseNativeDialog);
    FranciserDialogueFichier(dialogue);
    dialogue.setAcceptMode(QFileDialog::AcceptSave);
    dialogue.setFileMode(QFileDialog::AnyFile);
    dialogue.setDefaultSuffix(QStringLiteral("txt"));
    dialogue.setNameFilter(QStringLiteral("Fichier Texte (*.txt)"));
    if (dialogue.exec() != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
        return;
    const QString fichier = dialogue.selectedFiles().constFirst();
    // The text is made through a private file; the file chosen is written once, beside its name
    // and renamed once whole, never through a link at its name.
    const QString texte = ExporterTextePrive();
    int erreur = 0;
    if (!TFichierSur::Enregistrer(fichier, StringToAnsi(texte), erreur))
        throw EInOutError(QStringLiteral("Erreur d'écriture dans le fichier \"%1\" : %2").arg(fichier, TFichierSur::Cause(erreur)));
    AfficherMessageDlg(QStringLiteral("Export terminé !"), mtInformation, TMsgDlgButtons{mbOK});
}
