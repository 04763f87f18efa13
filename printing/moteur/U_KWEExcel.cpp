/*
 * Drives Excel through TExcelApplication to install, refresh and remove an add-in, rename print
 * names and export a workbook to PDF. The add-in methods look up the file name in Excel's list,
 * then work by its index while a temporary workbook is held open if none was. The add-in's server
 * program is never run: its command line is only logged. The PDF export starts an Excel of its own
 * through the replaceable factory and quits it, while the other methods use the instance the
 * caller passes.
 */
#include "printing/moteur/U_KWEExcel.h"

#include "core/U_KWEChemin.h"
#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "core/U_KWESysteme.h"
#include "platform/rtl/FichierSur.h"
#include "platform/win/Registre.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Accepts both separators: "C:\Macros\outil.xla" gives "outil.xla". With no separator, lastIndexOf
// returns -1 and mid(0) keeps the whole name.
QString NomSansDossierExcel(const QString& Fichier)
{
    QString n = Fichier;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return n.mid(n.lastIndexOf(QLatin1Char('/')) + 1);
}

QString CheminLocalExcel(const QString& Fichier)
{
    QString n = Fichier;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return n;
}

// Adds a workbook when none is open (an add-in is installed only with a workbook open) and
// closes it, without saving, on every path.
class TClasseurTemporaire {
public:
    // Connects before counting, and records a workbook only when it added one, so the user's open
    // workbooks are never closed here.
    explicit TClasseurTemporaire(TExcelApplication& Excel) : FExcel(Excel)
    {
        FExcel.Connect();
        if (FExcel.WorkbooksCount() == 0)
            FAjoute = FExcel.AjouterClasseur();
    }
    ~TClasseurTemporaire()
    {
        if (FAjoute > 0) {
            // A destructor must not let an exception out, above all while another one is
            // unwinding, so a failed close is only logged.
            try {
                FExcel.FermerClasseur(FAjoute, false);
            } catch (const Exception& e) {
                KWELog::Signaler(e.Message());
            }
        }
    }

private:
    TExcelApplication& FExcel;
    int FAjoute = 0;
};

// Excel reads the add-in's file when it becomes installed; going through false first makes it load
// the file again, even if it was already installed.
void Recharger(TExcelAddIn& AddIn)
{
    AddIn.SetInstalled(false);
    AddIn.SetInstalled(true);
}

}  // namespace

KWEExcel::TFabriqueExcel KWEExcel::FabriqueExcel = [] { return Win::CreerExcelApplication(); };
KWEExcel::TFabriqueWord KWEExcel::FabriqueWord = [] { return Win::CreerWordApplication(); };

const QString& KWEExcel::ClasseServeurMacro()
{
    static const QString Classe = QStringLiteral("{6B1F4E2A-3C57-4D8E-9A61-2F0C8B7D5E93}");
    return Classe;
}

// Returns the add-in's index, counted from 1, or -1 when it is not listed. The comparison ignores
// case and expects a bare file name, so callers strip the folder first.
int KWEExcel::ExcelMacroComplInstalle(TExcelApplication& ExcelApplication, const QString& FichierXLA)
{
    const QString Cherche = FichierXLA.toUpper();
    for (int i = 1; i <= ExcelApplication.AddInsCount(); ++i)
        if (ExcelApplication.AddIn(i).Name().toUpper() == Cherche)
            return i;
    return -1;
}

// Answers true when no key exists or when the registered path is another one.
bool KWEExcel::EnregistrementServeurNecessaire(const QString& FichierEXE)
{
    // HKEY_CLASSES_ROOT is the user's "Software\Classes" over the machine's.
    const QString Cle = QStringLiteral("\\Software\\Classes\\CLSID\\") + ClasseServeurMacro()
                        + QStringLiteral("\\LocalServer32");
    // The user's key is tried first, and the first key that opens decides alone: a differing user
    // value gives true even if the machine's key matches.
    for (HKEY Racine : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        TRegistry Reg(Racine);
        if (!Reg.OpenKeyReadOnly(Cle))
            continue;
        const QString Valeur = Reg.ReadString(QString()).toLower();
        // The path may be registered as given or in absolute form. From /opt/app, "srv.exe" also
        // matches a registered "/opt/app/srv.exe".
        const QString Absolu = QFileInfo(CheminLocalExcel(FichierEXE)).absoluteFilePath().toLower();
        return Valeur != FichierEXE.toLower() && Valeur != Absolu;
    }
    return true;
}

void KWEExcel::SignalerServeurNonExecute(const QString& FichierEXE, const QString& Parametre)
{
    // The parameter brings its own leading space. Both values go into one arg call, so a "%2"
    // inside a file name is not taken for a placeholder.
    KWELog::Signaler(QStringLiteral("KWEExcel : \"%1%2\" non exécuté (les compléments Excel ne sont jamais "
                                    "exécutés sur ce poste)").arg(FichierEXE, Parametre));
}

bool KWEExcel::ExcelActiverMacroCompl(TExcelApplication& ExcelApplication, const QString& FichierXLA,
                                      const QString& FichierEXE)
{
    const int h = ExcelMacroComplInstalle(ExcelApplication, NomSansDossierExcel(FichierXLA));
    // Tells whether the add-in was absent from the list on entry; it does not report that an
    // installation took place.
    const bool Resultat = h == -1;
    // Stays open to the end of the method, covering each SetInstalled below, and is closed even
    // when the copy throws.
    TClasseurTemporaire Classeur(ExcelApplication);
    // In an MSIX package, adding or updating needs the /INSTALLER_MACRO parameter; without it, an
    // add-in already listed is only reloaded.
    if (!KWESysteme::EstExecutionMSIX() || KWEParametre::Existe(QStringLiteral("/INSTALLER_MACRO"))) {
        if (!FichierEXE.isEmpty() && EnregistrementServeurNecessaire(FichierEXE))
            SignalerServeurNonExecute(FichierEXE, QStringLiteral(" /regserver"));
        if (h == -1) {
            ExcelApplication.AjouterAddIn(FichierXLA, false).SetInstalled(true);
        } else {
            TExcelAddIn& AddIn = ExcelApplication.AddIn(h);
            const QString Source = CheminLocalExcel(FichierXLA);
            const QString Installe = CheminLocalExcel(AddIn.FullName());
            // Any difference in time triggers the copy, even when the installed file is the newer
            // one.
            if (QFileInfo(Source).lastModified() != QFileInfo(Installe).lastModified()) {
                // Copied beside, then renamed over the installed copy (TFichierSur: never through
                // a link, on either side), with the source's modification time.
                int Erreur = 0;
                if (!TFichierSur::Copier(Source, Installe, Erreur))
                    throw EInOutError(QStringLiteral("Copie de \"%1\" impossible : %2").arg(FichierXLA, TFichierSur::Cause(Erreur)));
                // Without the source's time on the copy, the comparison above would differ at each
                // start and copy again. The access time is left alone; 1500 ms becomes 1 s and
                // 500000000 ns.
                const qint64 Date = QFileInfo(Source).lastModified().toMSecsSinceEpoch();
                const timespec Dates[2] = {{0, UTIME_OMIT}, {time_t(Date / 1000), long(Date % 1000) * 1000000}};
                ::utimensat(AT_FDCWD, QFile::encodeName(Installe).constData(), Dates, AT_SYMLINK_NOFOLLOW);
            }
            Recharger(AddIn);
        }
    } else if (h != -1) {
        Recharger(ExcelApplication.AddIn(h));
    }
    return Resultat;
}

// Only switches the add-in off: its list entry and its file remain, so a later activation finds it
// and installs it again through Recharger.
void KWEExcel::ExcelDesinstallerComplement(TExcelApplication& ExcelApplication, const QString& FichierXLA,
                                           const QString& FichierEXE)
{
    SignalerServeurNonExecute(FichierEXE, QStringLiteral(" /unregserver"));
    const int h = ExcelMacroComplInstalle(ExcelApplication, NomSansDossierExcel(FichierXLA));
    if (h >= 1) {
        TClasseurTemporaire Classeur(ExcelApplication);
        ExcelApplication.AddIn(h).SetInstalled(false);
    }
}

void KWEExcel::ExcelRenommerPrintAreaTitles(TExcelApplication& ExcelApplication)
{
    // Running from the last index down to 1 means that a name vanishing during a rename shifts
    // only entries already visited. Matching a part of the name also catches sheet-level ones such
    // as "Feuil1!Print_Area".
    for (int i = ExcelApplication.NamesCount(); i >= 1; --i)
        if (ExcelApplication.NomName(i).contains(QLatin1String("Print_Area")))
            ExcelApplication.RenommerName(i, QStringLiteral("Zone_d_impression"));
    for (int i = ExcelApplication.NamesCount(); i >= 1; --i)
        if (ExcelApplication.NomName(i).contains(QLatin1String("Print_Titles")))
            ExcelApplication.RenommerName(i, QStringLiteral("Impression_des_titres"));
}

// Returns the path of the PDF in the temporary folder, or an empty string when a step failed; the
// cause is then in the log.
QString KWEExcel::EnregistrerFichierExcelEnPdf(const QString& FichierExcel)
{
    QString Resultat;
    std::unique_ptr<TExcelApplication> Excel = FabriqueExcel();   // the only failure that leaves
    try {
        // Nobody is there to answer a dialog, and one would block the export or the Quit below.
        Excel->SetDisplayAlerts(false);
        const int Classeur = Excel->OuvrirClasseur(CheminLocalExcel(FichierExcel));
        const QFileInfo Info(NomSansDossierExcel(FichierExcel));
        // Only the last extension is replaced: "bilan.v2.xlsx" gives "bilan.v2.pdf". Workbooks
        // with the same base name share one target, so a later export replaces the earlier one.
        const QString Cible = KWEChemin::GetCheminTemp() + QLatin1Char('/') + Info.completeBaseName()
                              + QStringLiteral(".pdf");
        // An old PDF is removed first so that it cannot pass for the new one; if that fails, the
        // outer handler logs it and the result stays empty.
        if (QFileInfo::exists(Cible) && !QFile::remove(Cible))
            throw EInOutError(QStringLiteral("Impossible de supprimer le fichier \"%1\"").arg(Cible));
        try {
            Excel->ExporterPDF(Classeur, Cible);
            Resultat = Cible;
        } catch (const Exception& e) {
            KWELog::Signaler(QStringLiteral("Erreur EnregistrerFichierExcelEnPdf: ") + FichierExcel
                             + QLatin1Char('|') + e.Message());
        }
    } catch (const Exception& e) {
        KWELog::Signaler(e.Message());
    }
    // Has its own handler so that Excel is told to quit after a failed opening or export too, and
    // a failing Quit does not lose a finished PDF.
    try {
        Excel->Quit();
    } catch (const Exception& e) {
        KWELog::Signaler(e.Message());
    }
    return Resultat;
}
