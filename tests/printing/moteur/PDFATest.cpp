// PDF/A files of the PDF printer: the document information (producer, creator, title) and the
// XMP metadata say the same thing, as PDF/A requires, whatever the compression switch, and the
// metadata stays readable (not compressed).
#include "forms/U_KweMultiEcrans.h"
#include "platform/report/Rapport.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "printing/moteur/U_Impression.h"
#include "tests/fixtures/LecturePDF.h"
#include "tests/fixtures/TestSupport.h"

#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>


namespace {

// Produces PDF/A files in two ways, directly with the PDF printer and through the preview window's
// export, then checks that their two descriptions agree. Lire gathers the information dictionary
// and the XMP packet of a finished file into this structure, and VerifierAccord compares them with
// the help of ProprieteXmp. Both tests run with compression on and off and must give the same
// result. The PDF protection used by the export is set through a free function, so TearDown has to
// clear it.
struct InfosEtXmp {
    std::string producteurInfo, createurInfo, titreInfo;
    QString xmp;
    bool xmpFiltre = false;
};

InfosEtXmp Lire(const QString& fichier)
{
    const kwetest::TLecturePDF pdf = kwetest::LirePDF(fichier);
    // Not an ASSERT, since GoogleTest's fatal assertions only compile in functions returning void.
    // An unreadable file is reported here and the caller goes on with what was read.
    EXPECT_TRUE(pdf.Ouvert) << pdf.Erreur;
    InfosEtXmp r;
    // An absent key gives an empty string.
    auto chaine = [&](const char* cle) { return pdf.Info.count(cle) ? pdf.Info.at(cle) : std::string(); };
    r.producteurInfo = chaine("/Producer");
    r.createurInfo = chaine("/Creator");
    r.titreInfo = chaine("/Title");
    if (pdf.AMetadonnees) {
        r.xmpFiltre = pdf.MetadonneesFiltrees;
        r.xmp = QString::fromUtf8(pdf.Metadonnees);
    }
    return r;
}

// The value of an XMP property, written as an element or as an attribute.
QString ProprieteXmp(const QString& xmp, const QString& nom)
{
    // Matches a plain element without attributes or children:
    // <pdf:Producer>KWE-GROUPE</pdf:Producer> gives KWE-GROUPE. The name is escaped so that it is
    // taken literally.
    const QRegularExpression element(QStringLiteral("<%1>([^<]*)</%1>").arg(QRegularExpression::escape(nom)));
    if (const auto m = element.match(xmp); m.hasMatch())
        return m.captured(1);
    // The same property may be written as an attribute, as in pdfaid:part="1", with either kind of
    // quote.
    const QRegularExpression attribut(QStringLiteral("%1\\s*=\\s*[\"']([^\"']*)[\"']").arg(QRegularExpression::escape(nom)));
    if (const auto m = attribut.match(xmp); m.hasMatch())
        return m.captured(1);
    // Differs from an empty value on purpose: if the creator were missing on both sides, ""
    // against "<absent>" would still fail.
    return QStringLiteral("<absent>");
}

class PDFA : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        // A null array means the variable was not set, which TearDown tells apart from an empty
        // value in order to unset it again.
        FTmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", FDossier.path().toLocal8Bit());
        qputenv("KWE_REGISTRE", FDossier.filePath(QStringLiteral("registre")).toLocal8Bit());
    }
    void TearDown() override
    {
        OublierProtectionPDF();
        LibererImprimantes();
        if (FTmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FTmpdir);
    }
    QByteArray FTmpdir;
    QTemporaryDir FDossier;
};

void VerifierAccord(const QString& fichier, const std::string& titre)
{
    const InfosEtXmp l = Lire(fichier);
    // Stops this function alone: without a packet every comparison below would fail for the same
    // reason.
    ASSERT_FALSE(l.xmp.isEmpty()) << "a PDF/A file carries XMP metadata";
    EXPECT_EQ(l.producteurInfo, "KWE-GROUPE");
    EXPECT_EQ(ProprieteXmp(l.xmp, QStringLiteral("pdf:Producer")).toStdString(), l.producteurInfo);
    EXPECT_EQ(ProprieteXmp(l.xmp, QStringLiteral("xmp:CreatorTool")).toStdString(), l.createurInfo);
    EXPECT_EQ(l.titreInfo, titre);
    // The title is searched in the whole packet, because XMP stores titles as a list of language
    // alternatives that ProprieteXmp would not match.
    EXPECT_TRUE(l.xmp.contains(QString::fromStdString(titre)));
    EXPECT_FALSE(l.xmpFiltre);
    EXPECT_EQ(ProprieteXmp(l.xmp, QStringLiteral("pdfaid:part")), QStringLiteral("1"));
}

}  // namespace

TEST_P(PDFA, ProducteurIdentiqueDansLesInformationsEtLesMetadonnees)
{
    TWPPDFPrinterOrientable pdf;
    pdf.Compresser = GetParam();
    // PDF/A forbids encryption, so it is turned off along with the request for PDF/A.
    pdf.Protection.Chiffrer = false;
    pdf.Protection.PDFA = true;
    pdf.FileName = FDossier.filePath(QStringLiteral("archive.pdf"));
    pdf.Titre = QStringLiteral("Balance archivée");
    pdf.BeginDoc();
    pdf.DebutPage();
    pdf.Canvas()->drawText(100, 100, QStringLiteral("Archive"));
    pdf.EndDoc();
    VerifierAccord(pdf.FileName, "Balance archivée");
}

TEST_P(PDFA, ExportDeLApercuEnPDFA)
{
    // A firm whose protection asks for PDF/A, through the preview window's export.
    TProtectionPDF p = ProtectionPDFParDefaut();
    p.Chiffrer = false;
    p.PDFA = true;
    // Set before the export, which receives no protection argument of its own.
    DefinirProtectionPDF(p);
    TRapport r;
    r.Titre = QStringLiteral("Grand livre");
    TBande* b = r.AjouterBande(TTypeBandeRapport::Detail);
    b->Ajouter<TEtiquetteRapport>()->Texte = QStringLiteral("ligne");
    r.Prepare();
    TFormPrevisuGen f;
    f.WPPDFPrinter().Compresser = GetParam();
    f.SetQuickRepActif(&r);
    const QString fichier = FDossier.filePath(QStringLiteral("apercu.pdf"));
    ASSERT_TRUE(f.ExportQuickRepFichierPDF(QString(), fichier, false, false, false));
    VerifierAccord(fichier, "Grand livre");
}

// Two tests times two values make four runs. The generated suffixes must be unique and free of
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Compression, PDFA, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "Compresse" : "NonCompresse");
                         });
