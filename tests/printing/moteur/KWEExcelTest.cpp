// The spreadsheet operations against an application of the test's own (the automation calls are
// recorded), and the PDF export through LibreOffice: refused cleanly when it is not installed,
// and, on a machine where "soffice" is found, a real workbook printed to PDF and read back.
#include "printing/moteur/U_KWEExcel.h"

#include "core/U_KWELog.h"
#include "core/U_KWEParametre.h"
#include "platform/win/Registre.h"
#include "tests/fixtures/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace {

// An add-in double that holds its answers in plain fields. Ajouter fills it, and SetInstalled
// writes through Journal, so a FauxAddIn built by hand needs that pointer set before its state is
// changed.
struct FauxAddIn : TExcelAddIn {
    QString FNom, FComplet;
    bool FInstalle = false;
    // Borrowed from the owning FauxExcel, so that add-in and application calls land in one list in
    // their real order. The FauxExcel must stay at the same address once it holds add-ins.
    QStringList* Journal = nullptr;
    QString Name() const override { return FNom; }
    QString FullName() const override { return FComplet; }
    bool Installed() const override { return FInstalle; }
    void SetInstalled(bool v) override
    {
        FInstalle = v;
        *Journal << QStringLiteral("Installed(%1)=%2").arg(FNom).arg(v);
    }
};

// Stands for the spreadsheet application, with lists in memory. Tests compare the whole Journal,
// so recording one more call here changes what they must expect; opening a workbook, for instance,
// leaves no entry.
struct FauxExcel : TExcelApplication {
    // Held by pointer because AddIn and AjouterAddIn hand out references, which must survive the
    // growth of the vector.
    std::vector<std::unique_ptr<FauxAddIn>> AddIns;
    QStringList Classeurs, Noms, Journal;
    bool ExportEchoue = false;

    void SetDisplayAlerts(bool v) override { Journal << QStringLiteral("DisplayAlerts=%1").arg(v); }
    void Quit() override {}
    int AddInsCount() const override { return int(AddIns.size()); }
    // Positions start at 1, as in Excel's own collections: AddIn(1) reads element 0. A position of
    // 0 wraps to a huge size_t and at() throws.
    TExcelAddIn& AddIn(int i) override { return *AddIns.at(size_t(i - 1)); }
    // Registers the add-in as not yet installed, so the caller has to switch it on. The name is
    // what follows the last separator: "C:\Macros\kwe.xla" gives "kwe.xla", and a bare "kwe.xla"
    // stays whole because lastIndexOf returns -1 and the cut starts at 0.
    TExcelAddIn& AjouterAddIn(const QString& Fichier, bool Copier) override
    {
        Journal << QStringLiteral("AddIns.Add(%1,%2)").arg(Fichier).arg(Copier);
        QString nom = Fichier;
        nom.replace(QLatin1Char('\\'), QLatin1Char('/'));
        Ajouter(nom.mid(nom.lastIndexOf(QLatin1Char('/')) + 1), Fichier, false);
        return *AddIns.back();
    }
    // Adds without a journal entry, which lets a test set up existing add-ins and still compare
    // the journal from its first real call.
    void Ajouter(const QString& Nom, const QString& Complet, bool Installe)
    {
        auto a = std::make_unique<FauxAddIn>();
        a->FNom = Nom;
        a->FComplet = Complet;
        a->FInstalle = Installe;
        a->Journal = &Journal;
        AddIns.push_back(std::move(a));
    }
    int WorkbooksCount() const override { return int(Classeurs.size()); }
    int AjouterClasseur() override
    {
        Journal << QStringLiteral("Workbooks.Add");
        // A new workbook has no file, hence the empty entry. The size after the append is also its
        // position counted from 1.
        Classeurs << QString();
        return int(Classeurs.size());
    }
    int OuvrirClasseur(const QString& F) override
    {
        Classeurs << F;
        return int(Classeurs.size());
    }
    void FermerClasseur(int i, bool Enreg) override
    {
        Journal << QStringLiteral("Close(%1,%2)").arg(i).arg(Enreg);
        // Workbooks after the closed one move down by one position, so a number obtained earlier
        // may no longer fit.
        Classeurs.removeAt(i - 1);
    }
    void ExporterPDF(int, const QString& Cible) override
    {
        if (ExportEchoue)
            throw EOleSysError(QStringLiteral("Export refusé"));
        // WriteOnly empties an existing file first, so an older PDF of the same name is fully
        // replaced by these four bytes.
        QFile f(Cible);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF");
    }
    void ImprimerClasseur(int, int, const QString&) override {}
    void ExecuterMacro(const QString&, const QStringList&) override {}
    int NamesCount() const override { return int(Noms.size()); }
    QString NomName(int i) const override { return Noms.at(i - 1); }
    void RenommerName(int i, const QString& Nom) override { Noms[i - 1] = Nom; }
};

class KWEExcelTest : public ::testing::Test {
protected:
    // Points the temporary folder, the registry variables and the log at this test's own folder.
    // The values that TearDown puts back are read before they are replaced.
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        FTmpdir = qgetenv("TMPDIR");
        FPath = qgetenv("PATH");
        qputenv("TMPDIR", FDossier.path().toLocal8Bit());
        qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("registre")).toLocal8Bit());
        qputenv("KWE_REGISTRE_MACHINE", FDossier.filePath(QStringLiteral("machine")).toLocal8Bit());
        // Must come before CreerFichierLog, which changes the current log and would make this
        // return the test's own file.
        FLogPrecedent = KWELog::ObtenirNomFichierErreurEnCours();
        ASSERT_TRUE(KWELog::CreerFichierLog(FDossier.path(), QStringLiteral("erreurs_excel.rpt")));
        KWEParametre::Initialiser({});
        FFabrique = KWEExcel::FabriqueExcel;
    }
    void TearDown() override
    {
        // The log goes back to the file it had: the next tests may read it.
        if (!FLogPrecedent.isEmpty()) {
            const QFileInfo Log(FLogPrecedent);
            KWELog::CreerFichierLog(Log.absolutePath(), Log.fileName(), true);
        } else {
            KWELog::CreerFichierLog(QString());   // no log before: none after, never one in a removed folder
        }
        // A test's factory may capture its local variables by reference, as the failed export test
        // does; left in place, it would outlive them.
        KWEExcel::FabriqueExcel = FFabrique;
        qputenv("PATH", FPath);
        // qgetenv gives a null array for a variable that was not set, and an empty one for a
        // variable set to nothing. Only the first case calls for removing it.
        if (FTmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FTmpdir);
        qunsetenv("KWE_REGISTRE_MACHINE");
    }
    // Decodes the log as windows-1252, where "é" is a single byte, so that searches for accented
    // text such as "non exécuté" can match.
    QString Log() const
    {
        QStringDecoder ansi("windows-1252");
        return ansi(kwetest::ReadFile(KWELog::ObtenirNomFichierErreurEnCours()));
    }
    // Writes the package marker under the machine key; SetUp must have run first, since it sets
    // KWE_REGISTRE_MACHINE. A failed ASSERT leaves this helper only, and the calling test goes on.
    void EcrireMSIX(bool Oui)
    {
        TRegistry r(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(r.OpenKey(QStringLiteral("\\SOFTWARE\\Tolvane"), true));
        r.WriteString(QStringLiteral("MSIX"), Oui ? QStringLiteral("OUI") : QStringLiteral("NON"));
    }
    QTemporaryDir FDossier;
    QString FLogPrecedent;
    QByteArray FTmpdir, FPath;
    KWEExcel::TFabriqueExcel FFabrique;
};

TEST_F(KWEExcelTest, ComplementTrouveSansTenirCompteDeLaCasse)
{
    FauxExcel x;
    x.Ajouter(QStringLiteral("Analysis.xla"), QStringLiteral("/x/Analysis.xla"), true);
    x.Ajouter(QStringLiteral("KweMacros.XLA"), QStringLiteral("/x/KweMacros.XLA"), true);
    // The result is a position counted from 1, so the second add-in gives 2; -1 means that no name
    // matches.
    EXPECT_EQ(KWEExcel::ExcelMacroComplInstalle(x, QStringLiteral("kwemacros.xla")), 2);
    EXPECT_EQ(KWEExcel::ExcelMacroComplInstalle(x, QStringLiteral("autre.xla")), -1);
}

TEST_F(KWEExcelTest, ActivationInstalleLeComplementAbsentDansUnClasseurAjoute)
{
    FauxExcel x;
    EXPECT_TRUE(KWEExcel::ExcelActiverMacroCompl(x, QStringLiteral("C:\\Macros\\kwe.xla"), QString()));
    // The order matters: with no workbook open, one is added before the add-in, and closed without
    // saving (the 0 in "Close(1,0)") once the add-in is switched on.
    EXPECT_EQ(x.Journal, (QStringList{QStringLiteral("Workbooks.Add"), QStringLiteral("AddIns.Add(C:\\Macros\\kwe.xla,0)"),
                                      QStringLiteral("Installed(kwe.xla)=1"), QStringLiteral("Close(1,0)")}));
    EXPECT_EQ(x.WorkbooksCount(), 0);
}

TEST_F(KWEExcelTest, ActivationRafraichitUnComplementInstalleDontLaDateDiffere)
{
    const QString source = FDossier.filePath(QStringLiteral("kwe.xla"));
    const QString installe = FDossier.filePath(QStringLiteral("installe.xla"));
    kwetest::WriteFile(source, "nouveau");
    kwetest::WriteFile(installe, "ancien");
    {
        QFile f(installe);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Both files have just been written and could carry nearly the same time. Setting one back
        // three days makes the dates differ for certain.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    }
    FauxExcel x;
    // With a workbook already open, none has to be added, so the journal below holds no
    // "Workbooks.Add" and no "Close".
    x.Classeurs << QStringLiteral("ouvert.xlsx");
    x.Ajouter(QStringLiteral("KWE.XLA"), installe, true);
    EXPECT_FALSE(KWEExcel::ExcelActiverMacroCompl(x, source, QString()));
    EXPECT_EQ(kwetest::ReadFile(installe), QByteArray("nouveau"));
    // The add-in is switched off and on again around the refresh, and the file at its installed
    // path ends with the new content. "KWE.XLA" is matched to "kwe.xla" despite the case.
    EXPECT_EQ(x.Journal, (QStringList{QStringLiteral("Installed(KWE.XLA)=0"), QStringLiteral("Installed(KWE.XLA)=1")}));
}

TEST_F(KWEExcelTest, SousMSIXSansCommutateurUnComplementAbsentNEstPasInstalle)
{
    EcrireMSIX(true);
    FauxExcel x;
    // The result does not say whether an add-in was installed: it is true here with none added,
    // and false in the refresh test, where the file was replaced.
    EXPECT_TRUE(KWEExcel::ExcelActiverMacroCompl(x, QStringLiteral("kwe.xla"), QStringLiteral("/opt/kwe/serveur.exe")));
    EXPECT_EQ(x.AddInsCount(), 0);
    EXPECT_EQ(x.Journal, (QStringList{QStringLiteral("Workbooks.Add"), QStringLiteral("Close(1,0)")}));
    // Under the package, even the server registration is not looked at.
    EXPECT_FALSE(Log().contains(QLatin1String("regserver")));

    // The switch takes precedence over the package marker, which is still "OUI" in the registry:
    // the same call now adds the add-in.
    KWEParametre::Initialiser({QStringLiteral("/INSTALLER_MACRO")});
    EXPECT_TRUE(KWEExcel::ExcelActiverMacroCompl(x, QStringLiteral("kwe.xla"), QString()));
    EXPECT_EQ(x.AddInsCount(), 1);
}

TEST_F(KWEExcelTest, ServeurDejaEnregistreSousLeMemeCheminQuelleQueSoitLaCasse)
{
    const QString exe = QStringLiteral("/opt/KWE/Serveur.exe");
    // With no registry entry yet, registration counts as needed.
    EXPECT_TRUE(KWEExcel::EnregistrementServeurNecessaire(exe));
    TRegistry r(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\Classes\\CLSID\\") + KWEExcel::ClasseServeurMacro()
                              + QStringLiteral("\\LocalServer32"), true));
    r.WriteString(QString(), QStringLiteral("/OPT/kwe/serveur.EXE"));
    EXPECT_FALSE(KWEExcel::EnregistrementServeurNecessaire(exe));
    EXPECT_TRUE(KWEExcel::EnregistrementServeurNecessaire(QStringLiteral("/opt/autre/serveur.exe")));

    // A registration that is needed is reported, never run.
    FauxExcel x;
    KWEExcel::ExcelActiverMacroCompl(x, QStringLiteral("kwe.xla"), QStringLiteral("/opt/autre/serveur.exe"));
    EXPECT_TRUE(Log().contains(QStringLiteral("\"/opt/autre/serveur.exe /regserver\" non exécuté")));
}

TEST_F(KWEExcelTest, DesinstallationDuComplementInstalle)
{
    FauxExcel x;
    x.Ajouter(QStringLiteral("kwe.xla"), QStringLiteral("/x/kwe.xla"), true);
    // The add-in is found by file name alone: "/y/KWE.xla" matches the one at "/x/kwe.xla", in
    // another folder and another case. Only its installed state is switched off.
    KWEExcel::ExcelDesinstallerComplement(x, QStringLiteral("/y/KWE.xla"), QStringLiteral("/opt/s.exe"));
    EXPECT_EQ(x.Journal, (QStringList{QStringLiteral("Workbooks.Add"), QStringLiteral("Installed(kwe.xla)=0"),
                                      QStringLiteral("Close(1,0)")}));
}

TEST_F(KWEExcelTest, NomsDeZonesRenommesEnFrancais)
{
    FauxExcel x;
    // The sheet prefix goes with the rename: "Feuil1!Print_Area" ends as "Zone_d_impression".
    // "Total" is neither of the two known names and must come through unchanged.
    x.Noms = {QStringLiteral("Feuil1!Print_Area"), QStringLiteral("Total"), QStringLiteral("Feuil2!Print_Titles")};
    KWEExcel::ExcelRenommerPrintAreaTitles(x);
    EXPECT_EQ(x.Noms, (QStringList{QStringLiteral("Zone_d_impression"), QStringLiteral("Total"),
                                   QStringLiteral("Impression_des_titres")}));
}

TEST_F(KWEExcelTest, ExportEchoueResultatVideUneLigneDeLogEtApplicationQuittee)
{
    // The application is released by the call: look at it through a flag kept alive.
    bool quitte = false;
    KWEExcel::FabriqueExcel = [&] {
        // Adds only the flag to FauxExcel. The flag lives in the test, so it can still be read
        // after the application object is destroyed.
        struct Suivi : FauxExcel {
            bool* Q = nullptr;
            void Quit() override { *Q = true; }
        };
        auto x = std::make_unique<Suivi>();
        x->ExportEchoue = true;
        x->Q = &quitte;
        return std::unique_ptr<TExcelApplication>(std::move(x));
    };
    EXPECT_EQ(KWEExcel::EnregistrerFichierExcelEnPdf(QStringLiteral("/dossier/Bilan.xlsx")), QString());
    EXPECT_TRUE(quitte);
    // The count must be exactly 1: the failure is logged with the source path and the exception's
    // text, and not a second time on the way out.
    EXPECT_EQ(Log().count(QStringLiteral("Erreur EnregistrerFichierExcelEnPdf: /dossier/Bilan.xlsx|Export refusé")), 1) << Log().toStdString();
}

TEST_F(KWEExcelTest, ExportReussiDonneLePdfDuDossierTemporaire)
{
    KWEExcel::FabriqueExcel = [] { return std::unique_ptr<TExcelApplication>(std::make_unique<FauxExcel>()); };
    // An older PDF already sits at the target path, so the check on the content proves that it was
    // replaced.
    kwetest::WriteFile(FDossier.filePath(QStringLiteral("Bilan.pdf")), "ancien");
    // The workbook need not exist, since the double only notes its name. The backslashes must be
    // taken as separators for the PDF to be called "Bilan.pdf".
    const QString pdf = KWEExcel::EnregistrerFichierExcelEnPdf(QStringLiteral("C:\\Dossier\\Bilan.xlsx"));
    EXPECT_EQ(pdf, FDossier.filePath(QStringLiteral("Bilan.pdf")));
    EXPECT_EQ(kwetest::ReadFile(pdf), QByteArray("%PDF"));
}

TEST_F(KWEExcelTest, SansLibreOfficeLaCreationEchoueAvecUnMessageClair)
{
    // This folder is never created, so no program can be found through PATH. The fixture's saved
    // factory is still in place, and its failure reaches the caller as an exception, whereas a
    // failed export gives an empty result.
    qputenv("PATH", FDossier.filePath(QStringLiteral("vide")).toLocal8Bit());
    EXPECT_TRUE(Win::ProgrammeTableur().isEmpty());
    try {
        KWEExcel::EnregistrerFichierExcelEnPdf(FDossier.filePath(QStringLiteral("Bilan.xlsx")));
        FAIL() << "no failure";
    } catch (const EOleSysError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("Excel.Application")));
        EXPECT_TRUE(e.Message().contains(QLatin1String("soffice")));
    }
}

// The conversion through a stand-in "soffice" found in PATH: the program gets a list of arguments
// (a name with blanks and a quote stays one argument), a private profile that disables macros,
// and its PDF is moved to the temporary folder.
TEST_F(KWEExcelTest, ConversionParLeProgrammeTrouveDansLeChemin)
{
    const QString bin = FDossier.filePath(QStringLiteral("bin"));
    const QString trace = FDossier.filePath(QStringLiteral("trace.txt"));
    // The script writes each argument on its own line, then appends the profile's settings file.
    // It relies on positions: the profile comes first, six options follow, the output folder is $8
    // and the workbook is last. Changing the order of the arguments in the conversion means
    // changing this script too. In printf, "%%PDF" comes out as "%PDF", and "${nom%.*}" drops the
    // last extension.
    kwetest::WriteFile(bin + QStringLiteral("/soffice"),
                       QStringLiteral("#!/bin/sh\n"
                                      "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                                      "profil=$(printf '%s' \"$1\" | sed 's|^-env:UserInstallation=file://||')\n"
                                      "cat \"$profil/user/registrymodifications.xcu\" >> '%1'\n"
                                      "for a in \"$@\"; do dernier=\"$a\"; done\n"
                                      "sortie=$8\n"
                                      "nom=$(basename \"$dernier\"); printf '%%PDF' > \"$sortie/${nom%.*}.pdf\"\n")
                           .arg(trace)
                           .toUtf8());
    QFile::setPermissions(bin + QStringLiteral("/soffice"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The earlier PATH is kept behind the test's folder because the script itself needs cat, sed
    // and basename.
    qputenv("PATH", bin.toLocal8Bit() + ":" + FPath);
    const QString xlsx = FDossier.filePath(QStringLiteral("Bilan de l'an 2026.xlsx"));
    kwetest::WriteFile(xlsx, "PK");
    const QString pdf = KWEExcel::EnregistrerFichierExcelEnPdf(xlsx);
    EXPECT_EQ(pdf, FDossier.filePath(QStringLiteral("Bilan de l'an 2026.pdf")));
    EXPECT_EQ(kwetest::ReadFile(pdf), QByteArray("%PDF"));
    const QString t = QString::fromUtf8(kwetest::ReadFile(trace));
    EXPECT_TRUE(t.contains(QStringLiteral("\n--headless\n--norestore\n--nolockcheck\n--convert-to\npdf\n--outdir\n")));
    // The line breaks on both sides prove that the whole path arrived as one argument; split at
    // its blanks, it would spread over several lines.
    EXPECT_TRUE(t.contains(QLatin1Char('\n') + xlsx + QLatin1Char('\n'))) << t.toStdString();
    // This text is not an argument: it comes from the profile file that the script copied into the
    // trace.
    EXPECT_TRUE(t.contains(QLatin1String("DisableMacrosExecution")));

    // A program that fails: empty result and the reason in the log.
    kwetest::WriteFile(bin + QStringLiteral("/soffice"), "#!/bin/sh\necho 'source file could not be loaded'\nexit 1\n");
    // The PDF of the first conversion is still in the temporary folder, so the empty result also
    // shows that an old file is not returned as a new one.
    EXPECT_EQ(KWEExcel::EnregistrerFichierExcelEnPdf(xlsx), QString());
    EXPECT_TRUE(Log().contains(QLatin1String("source file could not be loaded")));
}

// Registered only where LibreOffice is installed (the test command does not install it): a
// workbook written with libxlsxwriter is printed to PDF and its text read back with pdftotext.
class ClasseurLibreOffice : public KWEExcelTest {
public:
    void TestBody() override
    {
        const QString xlsx = FDossier.filePath(QStringLiteral("Résultat 2026.xlsx"));
        {
            lxw_workbook* wb = workbook_new(xlsx.toLocal8Bit().constData());
            lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
            // Widens the first column so that the text fits: the next cell is filled, and text
            // that overflows towards it would be cut in the print.
            worksheet_set_column(ws, 0, 0, 30, nullptr);
            worksheet_write_string(ws, 0, 0, "Chiffre d'affaires", nullptr);
            worksheet_write_number(ws, 0, 1, 125000, nullptr);
            // libxlsxwriter writes the file only at this call, which also frees the workbook; wb
            // and ws must not be used afterwards.
            ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
        }
        const QString pdf = KWEExcel::EnregistrerFichierExcelEnPdf(xlsx);
        ASSERT_EQ(pdf, FDossier.filePath(QStringLiteral("Résultat 2026.pdf")));
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString texte = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(texte.contains(QLatin1String("Chiffre d'affaires"))) << texte.toStdString();
        // The cell has no number format, so the digits are expected without a thousands separator.
        EXPECT_TRUE(texte.contains(QLatin1String("125000"))) << texte.toStdString();
    }
};

// Runs while static objects are initialised, because GoogleTest needs its tests registered before
// RUN_ALL_TESTS. The program is thus looked up in the real PATH, before a test changes it. The
// factory returns KWEExcelTest* so that GoogleTest sees the same fixture class as in the rest of
// the suite.
[[maybe_unused]] const bool ClasseurLibreOfficeEnregistre = [] {
    if (!Win::ProgrammeTableur().isEmpty())
        ::testing::RegisterTest("KWEExcelTest", "ClasseurConvertiEnPdfParLibreOffice", nullptr, nullptr, __FILE__,
                                __LINE__, []() -> KWEExcelTest* { return new ClasseurLibreOffice; });
    return true;
}();

}  // namespace
