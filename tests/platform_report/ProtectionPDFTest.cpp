// PDF protection applied to the PDF Qt writes: encryption (never weaker than AES-128), owner
// password, permissions, PDF/A; the text stays readable without a password.
#include "platform/report/PagesEnregistrees.h"
#include "platform/report/ProtectionPDF.h"
#include "platform/report/Rapport.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/platform_report/OutilsPdf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include "tests/fixtures/LecturePDF.h"

namespace {

// Builds a fresh report on each call and returns its pages by value, so they outlive the local
// report. The accented letters make the later text checks cover character encoding too.
TPagesEnregistrees Pages()
{
    TRapport r;
    TBande* b = r.AjouterBande(TTypeBandeRapport::Chaines, QStringLiteral("Lignes"));
    auto* e = b->Ajouter<TEtiquetteRapport>(QStringLiteral("Ligne"));
    e->Source = TEtiquetteRapport::TSource::LigneChaines;
    e->Largeur = 100;
    b->Lignes = {QStringLiteral("Document protégé"), QStringLiteral("deuxième ligne")};
    r.Prepare();
    return r.Pages();
}

}  // namespace

TEST(ProtectionPDF, ChiffrementEtMotDePasseProprietaire)
{
    struct Cas {
        const char* nom;
        int niveauDemande;
        int revisionAttendue;            // 4: AES-128, 6: AES-256
        kwetest::TChiffrementPDF methode;
        bool impression, copie;
    };
    // The 40-bit request must come out as revision 4, the same as a 128-bit one. The two
    // permissions vary separately: both granted, then printing alone, then copying alone, so a
    // mix-up between them would show.
    const std::vector<Cas> cas = {
        {"40 bits demandes: AES-128", 40, 4, kwetest::TChiffrementPDF::AES, true, true},
        {"128 bits: AES-128", 128, 4, kwetest::TChiffrementPDF::AES, true, false},
        {"256 bits: AES-256", 256, 6, kwetest::TChiffrementPDF::AES256, false, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        TProtectionPDF p;
        p.Chiffrer = true;
        p.MotDePasseProprietaire = QStringLiteral("ZXLM");
        p.NiveauSecurite = c.niveauDemande;
        p.AutoriserImpression = c.impression;
        p.AutoriserCopie = c.copie;
        const QString fichier = QDir(kwetest::OutputDir()).filePath(QStringLiteral("protege.pdf"));
        // All cases write to the same name, so from the second one on the file replaces an already
        // encrypted one.
        ASSERT_TRUE(Pages().EnregistrerPDF(fichier, p));

        // Opening without a password must work, but without owner rights; the permissions read
        // here are those an ordinary reader gets.
        const kwetest::TLecturePDF sans = kwetest::LirePDF(fichier);
        ASSERT_TRUE(sans.Ouvert) << sans.Erreur;
        ASSERT_TRUE(sans.Chiffre);
        EXPECT_EQ(sans.R, c.revisionAttendue);
        // A PDF names the encryption method of its streams and of its strings separately, so both
        // are compared.
        EXPECT_EQ(sans.Flux, c.methode);
        EXPECT_EQ(sans.Chaines, c.methode);
        EXPECT_FALSE(sans.MotDePasseProprietaire);
        EXPECT_EQ(sans.ImpressionHauteResolution, c.impression);
        EXPECT_EQ(sans.ExtractionComplete, c.copie);

        const kwetest::TLecturePDF avec = kwetest::LirePDF(fichier, "ZXLM");
        ASSERT_TRUE(avec.Ouvert) << avec.Erreur;
        EXPECT_TRUE(avec.MotDePasseProprietaire);

        // Text is read back only where copying is granted: a text extractor may decline otherwise,
        // and Executer expects exit code 0.
        if (c.copie) {
            EXPECT_TRUE(outilspdf::TextePage(fichier, 1).contains(QStringLiteral("Document protégé")));
        }
    }
}

TEST(ProtectionPDF, SansChiffrementEtPDFA)
{
    const QString fichier = QDir(kwetest::OutputDir()).filePath(QStringLiteral("pdfa.pdf"));
    struct Cas {
        bool pdfa;
    };
    // An owner password is set in both cases while Chiffrer is left alone, which shows that a
    // password by itself does not cause encryption.
    for (const Cas& c : {Cas{false}, Cas{true}}) {
        TProtectionPDF p;
        p.PDFA = c.pdfa;
        p.MotDePasseProprietaire = QStringLiteral("ZXLM");
        ASSERT_TRUE(Pages().EnregistrerPDF(fichier, p));
        const kwetest::TLecturePDF pdf = kwetest::LirePDF(fichier);
        ASSERT_TRUE(pdf.Ouvert) << pdf.Erreur;
        EXPECT_FALSE(pdf.Chiffre);
        // The PDF/A identification is searched in the raw bytes of the file, and the comparison
        // works both ways: it must be present when asked for and absent when not.
        EXPECT_EQ(kwetest::ReadFile(fichier).contains("pdfaid:part"), c.pdfa);
        EXPECT_TRUE(outilspdf::TextePage(fichier, 1).contains(QStringLiteral("deuxième ligne")));
    }
}

TEST(ProtectionPDF, PDFAChiffreRefuse)
{
    TProtectionPDF p;
    p.PDFA = true;
    p.Chiffrer = true;
    const QString fichier = QDir(kwetest::OutputDir()).filePath(QStringLiteral("pdfa_chiffre.pdf"));
    // A file left by an earlier run would make the final existence check fail for the wrong
    // reason.
    QFile::remove(fichier);
    // PDF/A forbids encryption, so the combination is refused with an exception rather than by
    // dropping one of the two requests, and no file may be left under the name.
    EXPECT_THROW(Pages().EnregistrerPDF(fichier, p), EProtectionPDF);
    EXPECT_FALSE(QFile::exists(fichier));
}

TEST(ProtectionPDF, FichierIllisibleSignale)
{
    const QString fichier = QDir(kwetest::OutputDir()).filePath(QStringLiteral("pas_un_pdf.pdf"));
    kwetest::WriteFile(fichier, "ceci n'est pas un PDF");
    TProtectionPDF p;
    p.Chiffrer = true;
    try {
        // Protection is applied in place here, so the input file itself is at stake: the error
        // must name it, and its bytes must be the same afterwards.
        ProtectionPDF::Appliquer(fichier, p);
        FAIL() << "exception attendue";
    } catch (const EProtectionPDF& e) {
        EXPECT_TRUE(e.Message().contains(fichier));
    }
    EXPECT_EQ(kwetest::ReadFile(fichier), QByteArray("ceci n'est pas un PDF"));
}

namespace {

// The writers of PDF files: each replaces the file of its name only once whole.
struct CasEcrivainPDF {
    const char* Nom;
    std::function<void(const QString& Fichier)> Ecrire;   // raises, or returns, on a failure
};
KWE_CAS_NOMME(CasEcrivainPDF, Nom)

TProtectionPDF ChiffrementPDFTest()
{
    TProtectionPDF p;
    p.Chiffrer = true;
    p.MotDePasseProprietaire = QStringLiteral("proprio");
    return p;
}

class EcrivainPDFTest : public testing::TestWithParam<CasEcrivainPDF> {};

// Whether writing failed: an exception, or false from the writer.
bool EchoueEcrivainPDF(const CasEcrivainPDF& c, const QString& Fichier)
{
    try {
        c.Ecrire(Fichier);
        return false;
    } catch (const Exception&) {
        return true;
    }
}

TEST_P(EcrivainPDFTest, UnDisquePleinLaisseLeFichierOctetPourOctet)
{
    kwetest::TDisquePlein disque(1024 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    const QString fichier = disque.Fichier(QStringLiteral("etat.pdf"));
    // This first file serves twice: it is the earlier content that must survive a failed write,
    // and the valid input that the in-place writer needs.
    ASSERT_TRUE(Pages().EnregistrerPDF(fichier));
    const QByteArray ancien = kwetest::ReadFile(fichier);
    // With no space left, writing can fail at the start; with 4096 bytes left, part of the output
    // may already be written when space runs out. Both must leave the old file intact.
    for (const qint64 laisser : {qint64(0), qint64(4096)}) {
        disque.Remplir(laisser);
        EXPECT_TRUE(EchoueEcrivainPDF(GetParam(), fichier)) << laisser;
        EXPECT_EQ(kwetest::ReadFile(fichier), ancien) << laisser;
        // Hidden files are listed as well, so a temporary file left behind under a dotted name is
        // also found.
        EXPECT_EQ(QDir(disque.Chemin()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")), QStringList());
        // Space is given back before the next round and before the final write, which must
        // succeed.
        disque.Vider();
    }
    // The same writer works once there is room, which ties the failures above to the full disk and
    // not to the writer's input.
    EXPECT_FALSE(EchoueEcrivainPDF(GetParam(), fichier));
    EXPECT_TRUE(kwetest::ReadFile(fichier).startsWith("%PDF-"));
}

TEST_P(EcrivainPDFTest, UnLienAuNomNEstJamaisSuivi)
{
    QTemporaryDir dossier;
    const QString victime = dossier.filePath(QStringLiteral("victime.pdf"));
    // The link's target is a real PDF, so the in-place writer cannot fail merely because its input
    // is unreadable.
    ASSERT_TRUE(Pages().EnregistrerPDF(victime));
    const QByteArray avant = kwetest::ReadFile(victime);
    const QString lien = dossier.filePath(QStringLiteral("etat.pdf"));
    ASSERT_TRUE(QFile::link(victime, lien));
    // Two things are required: the writer reports a failure on the link's name, and the file the
    // link points to keeps its bytes. A failure reported after the target was changed would still
    // be caught by the second check.
    EXPECT_TRUE(EchoueEcrivainPDF(GetParam(), lien));
    EXPECT_EQ(kwetest::ReadFile(victime), avant);
}

// The third writer transforms a file that already exists, whereas the first two create theirs from
// pages; this is why both tests put a valid PDF in place before calling any writer.
INSTANTIATE_TEST_SUITE_P(
    Ecrivains, EcrivainPDFTest,
    testing::Values(CasEcrivainPDF{"pages_en_pdf", [](const QString& f) { Pages().EnregistrerPDF(f); }},
                    CasEcrivainPDF{"pages_en_pdf_chiffre", [](const QString& f) { Pages().EnregistrerPDF(f, ChiffrementPDFTest()); }},
                    CasEcrivainPDF{"protection_sur_place", [](const QString& f) { ProtectionPDF::Appliquer(f, ChiffrementPDFTest()); }}),
    kwetest::NomDuCas());

}  // namespace
