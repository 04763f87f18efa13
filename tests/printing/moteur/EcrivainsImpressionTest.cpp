// The files the printing code writes (page layout files, the text export, a report sheet plain or
// zipped, a print job into a file, a rich-text document) replace the file of their name only once whole:
// on a full disk the old file stays byte for byte and the failure is told; a link at the name is
// never written through.
#include "platform/report/Rapport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FichierSur.h"
#include "platform/ui/WPRichText.h"
#include "printing/apercu/U_Matricielle.h"
#include "printing/editeur/F_EditeurRTFEtendu.h"
#include "printing/miseenpage/U_CreationComposants_Fenetre.h"
#include "printing/miseenpage/U_FichiersEditeur.h"
#include "printing/moteur/U_Impression.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/printing/EnvironnementRestaure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A sheet that ignores selection changes: the override is empty, so components can be attached and
// saved without an editor reacting to them.
class FeuilleEcrivain : public TCFenetre {
public:
    void ChangerSelection(TCComposant*, bool) override {}
};

// Builds a small report from two text lines and hands back its prepared pages. Pages() is read
// after Prepare(), once the bands have been laid out. The text export and the print job both use
// it, so they write the same content.
TPagesEnregistrees PagesEcrivain()
{
    TRapport r;
    TBande* b = r.AjouterBande(TTypeBandeRapport::Chaines, QStringLiteral("Lignes"));
    auto* e = b->Ajouter<TEtiquetteRapport>(QStringLiteral("Ligne"));
    // The label takes its text from the band's current line, not from a text of its own, so the
    // two entries of Lignes below are what gets printed.
    e->Source = TEtiquetteRapport::TSource::LigneChaines;
    e->Largeur = 100;
    b->Lignes = {QStringLiteral("Salaire de base"), QStringLiteral("Prime d'ancienneté")};
    r.Prepare();
    return r.Pages();
}

// One writer under test. Cible must be the exact name that Ecrire produces in the folder, because
// the tests put the old file or the link at that name before calling it.
struct CasEcrivainImpression {
    const char* Nom;
    const char* Cible;   // the file written in the folder
    // Writes into the folder; false or an exception when the writer says it failed.
    std::function<bool(const QString& Dossier)> Ecrire;
};
KWE_CAS_NOMME(CasEcrivainImpression, Nom)

bool EnregistrerFeuilleTest(const QString& Dossier, bool Compresser)
{
    // The sheet is built in memory from one band and one field; the flag set just before saving
    // chooses between the plain and the zipped form.
    FeuilleEcrivain f;
    f.AffilierComposant(std::make_shared<TCBande>());
    auto champ = std::make_shared<TCRubrique>();
    champ->SetCode(QStringLiteral("NOM"));
    champ->SetBounds(60, 60, 80, 17);
    f.AffilierComposant(champ);
    f.CompresserCDE = Compresser;
    f.EnregistrerFeuille(QDir(Dossier).filePath(QStringLiteral("fond.cde")));
    // Reaching this line means success: a failed save is noticed only through an exception, which
    // Reussit turns into false.
    return true;
}

// The cases fail in two ways, by exception or by returning false, and Reussit brings both down to
// one answer. The plain and zipped sheets share the target name fond.cde.
std::vector<CasEcrivainImpression> CasEcrivainsImpression()
{
    return {
        {"pages_de_mise_en_page", "ETAT.cde1",
         [](const QString& d) {
             TEnregHeader h;
             h._NomEtat = QStringLiteral("Paie");
             TIVFImprimante& ivf = IVFImprimante();
             // The document is named without extension; the page files add theirs, so page 1 of
             // ETAT is the ETAT.cde1 given as the target.
             ivf.DebutDocument(QDir(d).filePath(QStringLiteral("ETAT")), h);
             TCBande bande;
             bande.SetBounds(0, 0, 748, 1078);
             ivf.Imprimer(bande);
             ivf.FinDocument();
             return true;
         }},
        {"export_texte", "export.txt",
         [](const QString& d) {
             TTexteExportFilter filtre(QDir(d).filePath(QStringLiteral("export.txt")));
             filtre.Exporter(PagesEcrivain());
             return true;
         }},
        {"feuille", "fond.cde", [](const QString& d) { return EnregistrerFeuilleTest(d, false); }},
        {"feuille_compressee", "fond.cde", [](const QString& d) { return EnregistrerFeuilleTest(d, true); }},
        {"imprimante_vers_un_fichier", "impression.pdf",
         [](const QString& d) {
             // This case goes through the shared printer and leaves its format and file name
             // changed, which is why TearDown releases the printers after each test.
             QPrinter& p = Imprimante().Printer();
             p.setOutputFormat(QPrinter::PdfFormat);
             p.setOutputFileName(QDir(d).filePath(QStringLiteral("impression.pdf")));
             Imprimante().BeginDoc(poPortrait, QStringLiteral("Bulletin"));
             Imprimante().Canvas()->drawText(100, 100, QStringLiteral("Bulletin de paie"));
             Imprimante().EndDoc();
             return true;
         }},
        {"travail_vers_un_fichier", "travail.pdf",
         [](const QString& d) {
             // A printer local to the case, so the shared one is not involved. The job reports
             // failure by its return values, and Terminer is not called when Ajouter has already
             // failed.
             QPrinter p(QPrinter::HighResolution);
             p.setOutputFormat(QPrinter::PdfFormat);
             p.setOutputFileName(QDir(d).filePath(QStringLiteral("travail.pdf")));
             TTravailImpression travail(p);
             return travail.Ajouter(PagesEcrivain()) && travail.Terminer();
         }},
        {"document_riche", "lettre.rtf",
         [](const QString& d) {
             TFormEditeurRTFEtendu editeur;
             editeur.WPRichText->setPlainText(QStringLiteral("Chère cliente, voici l'état des congés."));
             kwetest::RepondeurBoites repondeur;   // the message of a failed save
             // The result is kept before the mode of use is changed, so what the case returns is
             // the outcome of the save alone.
             const bool ecrit = editeur.EnregistrerSous(QDir(d).filePath(QStringLiteral("lettre.rtf")));
             editeur.SetModeUtilisation(tmuSansFichier);
             return ecrit;
         }},
    };
}

// Runs a writer and reduces its outcome to one boolean. Exceptions of other types than Exception
// are not caught here, so they fail the test instead of passing for a reported write error.
bool Reussit(const CasEcrivainImpression& c, const QString& Dossier)
{
    try {
        return c.Ecrire(Dossier);
    } catch (const Exception&) {
        return false;
    }
}

class EcrivainImpressionTest : public testing::TestWithParam<CasEcrivainImpression> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FPrive.isValid());
        // The registry and the temporary folder are moved to a private folder outside the disk
        // that gets filled, so what the writers put there neither takes room on that disk nor
        // meets its limit.
        qputenv("KWE_REGISTRE", FPrive.filePath(QStringLiteral("registre")).toLocal8Bit());
        qputenv("TMPDIR", FPrive.path().toLocal8Bit());
    }
    void TearDown() override { LibererImprimantes(); }
    etatstest::TEnvironnementRestaure FEnvironnement;
    QTemporaryDir FPrive;
};

TEST_P(EcrivainImpressionTest, UnDisquePleinLaisseLAncienFichierOctetPourOctet)
{
    // The order matters: the old file is written while there is still room, the disk is filled
    // after that, and the writer runs last.
    kwetest::TDisquePlein disque(256 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString cible = disque.Fichier(QString::fromUtf8(GetParam().Cible));
    const QByteArray ancien = "ancien contenu, à garder";
    kwetest::WriteFile(cible, ancien);
    disque.Remplir();
    EXPECT_FALSE(Reussit(GetParam(), disque.Chemin()));
    EXPECT_EQ(kwetest::ReadFile(cible), ancien);
    // Hidden files are listed too, so a temporary file left behind is found even when its name
    // starts with a dot.
    const QStringList reste = QDir(disque.Chemin()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(reste.filter(QStringLiteral(".tmp")), QStringList()) << reste.join(' ').toStdString();
    // The same writer must succeed once there is room again. Without this second half, a writer
    // that fails for another reason would pass the first half.
    disque.Vider();
    EXPECT_TRUE(Reussit(GetParam(), disque.Chemin()));
    EXPECT_NE(kwetest::ReadFile(cible), ancien);
}

TEST_P(EcrivainImpressionTest, UnLienAuNomNEstJamaisSuivi)
{
    // Two sibling folders: partage receives the output and holds the link, ailleurs holds the file
    // the link points to.
    QTemporaryDir d;
    const QString ailleurs = d.filePath(QStringLiteral("ailleurs"));
    const QString partage = d.filePath(QStringLiteral("partage"));
    ASSERT_TRUE(QDir().mkpath(ailleurs));
    ASSERT_TRUE(QDir().mkpath(partage));
    const QString victime = QDir(ailleurs).filePath(QStringLiteral("victime.txt"));
    kwetest::WriteFile(victime, "à garder");
    ASSERT_TRUE(QFile::link(victime, QDir(partage).filePath(QString::fromUtf8(GetParam().Cible))));
    // The outcome is ignored on purpose: a writer may replace the link or refuse to write. What
    // counts is that the file behind the link keeps its content.
    Reussit(GetParam(), partage);
    EXPECT_EQ(kwetest::ReadFile(victime), QByteArray("à garder"));
    // The whole folder is compared, hidden entries included, so a temporary file created beside
    // the link's target would also fail the test.
    EXPECT_EQ(QDir(ailleurs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("victime.txt")});
}

INSTANTIATE_TEST_SUITE_P(Ecrivains, EcrivainImpressionTest, testing::ValuesIn(CasEcrivainsImpression()), kwetest::NomDuCas());

}   // namespace
