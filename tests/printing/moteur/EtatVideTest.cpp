// A report with no data that is not printed when empty (ImprimerSiVide false): every output says
// there is nothing to print ("Erreur: rien à imprimer !", code ceRienAImprimer) and writes no
// file, instead of a file-write error naming a file that was never made.
#include "platform/report/Rapport.h"
#include "printing/apercu/E_QRTexte.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "printing/moteur/U_Impression.h"
#include "tests/fixtures/RepondeurBoites.h"
#include "tests/fixtures/TestSupport.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

namespace {

// A listing-like report: header, strings band without lines, footer; not printed when empty.
std::unique_ptr<TRapport> RapportVide()
{
    auto r = std::make_unique<TRapport>();
    r->Titre = QStringLiteral("Anomalies");
    // This setting is what turns an empty report into an error; the tests below expect
    // ceRienAImprimer because of it.
    r->ImprimerSiVide = false;
    r->AjouterBande(TTypeBandeRapport::HautDePage)->Ajouter<TEtiquetteRapport>()->Texte = QStringLiteral("Anomalies");
    auto* ligne = r->AjouterBande(TTypeBandeRapport::Chaines)->Ajouter<TEtiquetteRapport>();
    // The label prints the band's lines and the band is given none, so the report has a header and
    // a footer but no data.
    ligne->Source = TEtiquetteRapport::TSource::LigneChaines;
    r->AjouterBande(TTypeBandeRapport::BasDePage);
    return r;
}

// One way of producing output. sortie receives the report and the path it would write, and is
// expected to throw before that file exists.
struct CasEtatVide {
    const char* nom;
    std::function<void(TRapport& r, const QString& fichier)> sortie;
};
KWE_CAS_NOMME(CasEtatVide, nom)

class EtatVide : public ::testing::TestWithParam<CasEtatVide> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        // The previous value is kept before it is replaced. qgetenv gives a null array for an
        // unset variable and an empty one for a variable set to nothing, and TearDown relies on
        // that difference.
        FTmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", FDossier.path().toLocal8Bit());
        qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("registre")).toLocal8Bit());
    }
    void TearDown() override
    {
        LibererImprimantes();
        // A variable that was not set is removed again, not set to an empty text, which other code
        // could read as a folder name.
        if (FTmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FTmpdir);
    }
    QByteArray FTmpdir;
    QTemporaryDir FDossier;
};

}  // namespace

TEST_P(EtatVide, RienAImprimer)
{
    // The report is built inside the test, so each output starts from a fresh one that no other
    // case has prepared.
    auto r = RapportVide();
    const QString fichier = FDossier.filePath(QStringLiteral("vide.pdf"));
    // The responder is in place before the output runs, since an output may go through windows or
    // message boxes.
    kwetest::RepondeurBoites repondeur;
    try {
        GetParam().sortie(*r, fichier);
        // Reached only when the output returns normally. The failure is recorded without leaving
        // the test, so the file check below still runs.
        ADD_FAILURE() << "aucune erreur";
    } catch (const EMoteurImpression& e) {
        EXPECT_EQ(e.CodeErreur(), ceRienAImprimer);
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur: rien à imprimer !"));
    }
    // Checked whether or not the error came, so an output that reports the error but leaves a file
    // behind also fails.
    EXPECT_FALSE(QFileInfo::exists(fichier));
}

INSTANTIATE_TEST_SUITE_P(
    Sorties, EtatVide,
    ::testing::Values(
        CasEtatVide{"ExporterQuickRepPDF",
            [](TRapport& r, const QString& f) { ExporterQuickRepPDF(r, f); }},
        CasEtatVide{"ListingEnPDF", [](TRapport& r, const QString& f) { TQRTexte::EcrirePDF(r, f); }},
        CasEtatVide{"ListingSurLImprimante",
            [](TRapport& r, const QString& f) {
                // The shared printer is directed to a PDF file, so a print job that did start
                // would leave a file for the test to find.
                Imprimante().Printer().setOutputFormat(QPrinter::PdfFormat);
                Imprimante().Printer().setOutputFileName(f);
                TQRTexte::ImprimerDirectement(r);
            }},
        CasEtatVide{"ApercuSurLImprimante",
            [](TRapport& r, const QString& f) {
                Imprimante().Printer().setOutputFormat(QPrinter::PdfFormat);
                Imprimante().Printer().setOutputFileName(f);
                TFormPrevisuGen fenetre;
                // The window receives the address of a report owned by the test, which outlives
                // the window local to this lambda.
                fenetre.SetQuickRepActif(&r);
                fenetre.ImprimerEtats(0, 0);
            }},
        CasEtatVide{"ListeDEtatsVidesEnPDF",
            [](TRapport& r, const QString& f) {
                // The second report is declared before the window, so it is destroyed after it;
                // the window's list holds plain pointers to both reports.
                auto autre = RapportVide();
                TFormPrevisuGen fenetre;
                // Two empty reports in the list: a list with several entries must still count as
                // nothing to print when none of them has data.
                fenetre.ListeQuickReports = {&r, autre.get()};
                fenetre.Show();
                fenetre.ExportQuickRepFichierPDF(QString(), f, false, false, false);
            }}),
    [](const ::testing::TestParamInfo<CasEtatVide>& i) { return std::string(i.param.nom); });
