// A listing line longer than a page (1,500 words) goes on over the next pages: every word is in
// the PDF once, in order, above the page footer, and a rendered page shows nothing in the blank
// part of the footer. Both kinds of listing are checked.
#include "printing/apercu/E_QRTexte.h"
#include "printing/apercu/E_QRTexteGestion.h"
#include "printing/moteur/U_Impression.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/platform_report/OutilsPdf.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

QString FichierQRTexteLigneLongue(const QString& nom)
{
    return QDir(kwetest::OutputDir()).filePath(nom);
}

QStringList MotsNumerotes(int n)
{
    QStringList r;
    for (int i = 1; i <= n; ++i)
        r << QStringLiteral("mot%1").arg(i, 4, 10, QLatin1Char('0'));
    return r;
}

// Top of the listings' page footer (8 mm above the 10 mm bottom margin of A4), in millimetres.
constexpr double kHautDuPiedMm = 297.0 - 10 - 8;

struct Cas {
    const char* nom;
    bool gestion;
};
KWE_CAS_NOMME(Cas, nom)

class QRTexteLigneLongue : public ::testing::TestWithParam<Cas> {};

}  // namespace

TEST_P(QRTexteLigneLongue, ChaqueMotImpriméUneFoisAuDessusDuPied)
{
    const Cas& c = GetParam();
    const QStringList mots = MotsNumerotes(1500);
    const QStringList donnees{QStringLiteral("Début du listing"), mots.join(QLatin1Char(' ')),
                              QStringLiteral("Fin du listing")};
    const QString pdf = FichierQRTexteLigneLongue(QStringLiteral("listing_ligne_longue_%1.pdf").arg(QString::fromLatin1(c.nom)));
    if (c.gestion) {
        TQRTexteGestion texte;
        texte.Titre = QStringLiteral("Journal de la macro");
        texte.Donnees = donnees;
        texte.ExportPDF(pdf);
    } else {
        TQRTexte texte;
        texte.Titre = QStringLiteral("Journal de la macro");
        texte.Donnees = donnees;
        texte.ExportPDF(pdf);
    }
    const int pages = outilspdf::NombrePages(pdf);
    ASSERT_GE(pages, 2);

    QStringList lus;
    int pageFin = 0;
    for (const outilspdf::Mot& m : outilspdf::Mots(pdf)) {
        if (m.Texte.startsWith(QStringLiteral("mot"))) {
            lus << m.Texte;
            // Above the footer's line (a body line ends there at the latest).
            EXPECT_LE(m.YMax, kHautDuPiedMm * outilspdf::PtParMm + 0.5) << m.Texte.toStdString() << " page " << m.Page;
        }
        if (m.Texte == QStringLiteral("Fin"))
            pageFin = m.Page;
    }
    EXPECT_EQ(lus, mots);
    EXPECT_EQ(pageFin, pages);
    // The page header and footer are on every page.
    for (int p = 1; p <= pages; ++p) {
        const QStringList lignes = outilspdf::Lignes(outilspdf::TextePage(pdf, p));
        ASSERT_FALSE(lignes.isEmpty());
        EXPECT_TRUE(lignes.last().endsWith(QStringLiteral("Page - %1").arg(p))) << lignes.last().toStdString();
    }

    if (c.gestion)
        return;   // its footer holds the firm's name across the middle
    // First page rendered: between the footer's line and the paper's edge, the middle of the
    // footer (from 70 to 150 mm, where the listing's footer has no text) stays blank.
    const QImage image(outilspdf::Rendre(pdf, 1, FichierQRTexteLigneLongue(QStringLiteral("listing_ligne_longue_p1"))));
    ASSERT_FALSE(image.isNull());
    const double k = image.height() / 297.0;
    int sombres = 0;
    for (int y = int((kHautDuPiedMm + 0.6) * k) + 1; y < image.height(); ++y)
        for (int x = int(70 * k); x < int(150 * k); ++x)
            sombres += qGray(image.pixel(x, y)) < 200;
    EXPECT_EQ(sombres, 0);
}

INSTANTIATE_TEST_SUITE_P(Listings, QRTexteLigneLongue,
                         ::testing::Values(Cas{"TQRTexte", false}, Cas{"TQRTexteGestion", true}),
                         [](const ::testing::TestParamInfo<Cas>& i) { return std::string(i.param.nom); });
