// Text listings: the page-break marker, header and footer on every page, trimmed lines, the
// management listing's firm and dossier, the preview hook and the forms layer's registration.
#include "forms/U_ServicesImpression.h"
#include "platform/report/Rapport.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "printing/apercu/E_QRTexte.h"
#include "printing/apercu/E_QRTexteGestion.h"
#include "printing/moteur/U_EnregistrementImpression.h"
#include "printing/moteur/U_Impression.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A failed start, a time-out after 60 seconds or a non-zero exit is recorded with EXPECT, so the
// test is marked failed but goes on with whatever output was read. Callers must therefore cope
// with an empty string.
QString ExecuterQRTexte(const QString& programme, const QStringList& arguments)
{
    QProcess p;
    p.start(programme, arguments);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// MultilineOption lets ^ match at the start of each line of pdfinfo's output, not just the first.
// Without a match the capture is empty and toInt gives 0, so the callers' page checks fail
// cleanly.
int NombrePages(const QString& pdf)
{
    const QRegularExpression re(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    return re.match(ExecuterQRTexte(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
}

// Non-blank lines of a page, trimmed.
QStringList LignesPage(const QString& pdf, int n)
{
    QStringList r;
    // The same number for -f and -l limits the extraction to page n, and the final "-" sends the
    // text to standard output. -layout keeps words at the same height on one line, which the
    // footer check relies on.
    const QString texte = ExecuterQRTexte(QStringLiteral("pdftotext"),
                                   {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(n),
                                    QStringLiteral("-l"), QString::number(n), pdf, QStringLiteral("-")});
    for (const QString& l : texte.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty() && l.trimmed() != QStringLiteral("\f"))
            r << l.trimmed();
    return r;
}

// Pads the number with zeros to three digits: Ligne(7) gives "Ligne 007 du listing".
QString Ligne(int i)
{
    return QStringLiteral("Ligne %1 du listing").arg(i, 3, 10, QLatin1Char('0'));
}

QString FichierQRTexte(const QString& nom)
{
    return QDir(kwetest::OutputDir()).filePath(nom);
}

// Restores the hooks the tests change.
struct Crochets : ::testing::Test {
    // The hooks are static and outlive a test, and one of them captures a test's local vector by
    // reference. Clearing them here also covers a test that stops early on an ASSERT.
    void TearDown() override
    {
        TQRTexte::EnregistrerApercu({});
        TFormQRTexteGestion::EnregistrerInfosDossier({});
        ServicesImpression::EnregistrerImprimerTexte({});
    }
};

}  // namespace

TEST(QRTexte, MarqueurSautDePageEnteteEtPiedSurChaquePage)
{
    TQRTexte texte;
    texte.Titre = QStringLiteral("Liste des anomalies");
    // Entry 100 is the marker, so 249 of the 250 entries are to be printed.
    for (int i = 1; i <= 250; ++i)
        texte.Donnees << (i == 100 ? QStringLiteral("#SDP") : Ligne(i));
    const QString pdf = FichierQRTexte(QStringLiteral("qrtexte_sdp.pdf"));
    texte.ExportPDF(pdf);

    const int pages = NombrePages(pdf);
    ASSERT_GE(pages, 3);
    const QRegularExpression pied(QStringLiteral("^(\\d\\d/\\d\\d/\\d\\d\\d\\d)\\s+- (\\d\\d:\\d\\d:\\d\\d)\\s+Page - (\\d+)$"));
    // The expected number carries over from page to page, so a line lost, repeated or out of order
    // anywhere shows as a mismatch.
    int attendu = 1;
    int pageDe101 = 0, pageDe99 = 0;
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const QStringList lignes = LignesPage(pdf, p);
        // Must stop the test when it fails: first() and last() need a non-empty list, and the body
        // is what remains between them.
        ASSERT_GE(lignes.size(), 2);
        EXPECT_EQ(lignes.first(), texte.Titre);
        const auto m = pied.match(lignes.last());
        ASSERT_TRUE(m.hasMatch()) << lignes.last().toStdString();
        EXPECT_EQ(m.captured(3).toInt(), p);
        EXPECT_EQ(m.captured(1), DateToStr(Now()));
        for (const QString& l : lignes.mid(1, lignes.size() - 2)) {
            EXPECT_NE(l, QStringLiteral("#SDP"));
            if (attendu == 100)
                ++attendu;
            EXPECT_EQ(l, Ligne(attendu));
            if (attendu == 101) {
                pageDe101 = p;
                // Index 1 is the first body line, just under the title.
                EXPECT_EQ(l, lignes[1]) << "la ligne 101 commence la page";
            }
            if (attendu == 99) {
                pageDe99 = p;
                // Index size - 2 is the last body line, just above the footer.
                EXPECT_EQ(l, lignes[lignes.size() - 2]) << "la ligne 99 finit sa page";
            }
            ++attendu;
        }
    }
    EXPECT_EQ(attendu, 251);
    // The marker starts exactly one new page, with no blank page between.
    EXPECT_EQ(pageDe101, pageDe99 + 1);
    EXPECT_FALSE(ExecuterQRTexte(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("#SDP")));
}

TEST(QRTexte, LignesRogneesEtRetourALaLigne)
{
    TFormQRTexte form;
    form.DefinirTitre(QStringLiteral("Aide"));
    const QString longue = QString(QStringLiteral("mot ")).repeated(80).trimmed();
    // The marker has blanks around it here and must still break the page, which gives the two
    // pages expected below.
    form.DefinirLignes({QStringLiteral("   décalée   "), QStringLiteral("  #SDP "), longue, QStringLiteral("fin")});
    TRapport& r = *form.QuickRep();
    r.Prepare();
    ASSERT_EQ(r.Pages().NombrePages(), 2);
    const auto& page1 = r.Pages().Textes[0];
    const auto& page2 = r.Pages().Textes[1];
    auto trouver = [](const std::vector<TTexteEnregistre>& textes, const QString& t) {
        // Compares the whole text, so finding "décalée" proves that its outer blanks were removed.
        return std::find_if(textes.begin(), textes.end(), [&](const TTexteEnregistre& x) { return x.Texte == t; });
    };
    const auto decalee = trouver(page1, QStringLiteral("décalée"));
    const auto fin = trouver(page2, QStringLiteral("fin"));
    ASSERT_NE(decalee, page1.end());
    ASSERT_NE(fin, page2.end());
    // The same left edge as an unindented line: the leading blanks leave no offset either.
    EXPECT_DOUBLE_EQ(decalee->X, fin->X);
    // The long line wraps: several texts starting with "mot", every word kept.
    QStringList morceaux;
    for (const auto& t : page2)
        if (t.Texte.startsWith(QStringLiteral("mot")))
            morceaux << t.Texte;
    EXPECT_GT(morceaux.size(), 1);
    // Joining the pieces with single blanks gives back all 80 words, in order.
    EXPECT_EQ(morceaux.join(QLatin1Char(' ')), longue);
}

TEST_F(Crochets, GestionAfficheDossierEtCabinet)
{
    TFormQRTexteGestion::EnregistrerInfosDossier([] {
        return TInfosDossierEnCours{QStringLiteral("Cabinet Martin"), QStringLiteral("CAB01DOS7"),
                                    QStringLiteral("Boulangerie Durand")};
    });
    TQRTexteGestion texte;
    texte.Titre = QStringLiteral("Erreurs d'intégration");
    texte.FctCode = QStringLiteral("ERR");
    texte.Donnees = {QStringLiteral("première"), QStringLiteral("#SDP"), QStringLiteral("seconde")};
    const QString pdf = FichierQRTexte(QStringLiteral("qrtextegestion.pdf"));
    texte.ExportPDF(pdf);
    ASSERT_EQ(NombrePages(pdf), 2);
    for (int p = 1; p <= 2; ++p) {
        const QStringList lignes = LignesPage(pdf, p);
        // Dossier line, title, one body line and footer.
        ASSERT_GE(lignes.size(), 4);
        EXPECT_EQ(lignes[0], QStringLiteral("CAB01DOS7 - Boulangerie Durand"));
        EXPECT_EQ(lignes[1], texte.Titre);
        EXPECT_EQ(lignes[2], p == 1 ? QStringLiteral("première") : QStringLiteral("seconde"));
        EXPECT_TRUE(lignes.last().contains(QStringLiteral("Cabinet Martin"))) << lignes.last().toStdString();
        EXPECT_TRUE(lignes.last().endsWith(QStringLiteral("Page - %1").arg(p)));
    }
}

TEST_F(Crochets, ApercuParLeCrochetEtEnregistrementDansLesFormulaires)
{
    // Declared before the hook that fills it by reference.
    std::vector<std::shared_ptr<TRapport>> montres;
    TQRTexte::EnregistrerApercu([&](std::shared_ptr<TRapport> r) { montres.push_back(std::move(r)); });

    TQRTexte texte;
    texte.Titre = QStringLiteral("Aperçu");
    texte.Donnees = {QStringLiteral("a"), QStringLiteral("#SDP"), QStringLiteral("b")};
    texte.Imprimer();
    ASSERT_EQ(montres.size(), 1u);
    // The preview keeps the report alive after the listing is gone; its pages are ready.
    EXPECT_EQ(montres[0]->Titre, QStringLiteral("Aperçu"));
    EXPECT_EQ(montres[0]->Pages().NombrePages(), 2);

    // Connects the forms layer's ImprimerTexte to the text listing, so the call below reaches the
    // same preview hook and adds a second report.
    EnregistrerServicesImpression();
    ServicesImpression::ImprimerTexte(QStringLiteral("Rapport de macro"), QString(), QString(),
                                      {QStringLiteral("étape 1"), QStringLiteral("étape 2")}, true);
    ASSERT_EQ(montres.size(), 2u);
    EXPECT_EQ(montres[1]->Titre, QStringLiteral("Rapport de macro"));
    const auto& textes = montres[1]->Pages().Textes.at(0);
    EXPECT_TRUE(std::any_of(textes.begin(), textes.end(),
                            [](const TTexteEnregistre& t) { return t.Texte == QStringLiteral("étape 2"); }));

    // The same listing was shown above; with the hook removed, printing must throw rather than
    // silently do nothing.
    TQRTexte::EnregistrerApercu({});
    EXPECT_THROW(texte.Imprimer(), EMoteurImpression);
}
