// Benchmark of the report engine: a layout with three break levels and eight columns over
// 50,000 detail rows printed to a PDF file, beside a plain QPainter loop on a QPdfWriter that
// draws the same texts at the same places on the same number of pages (the lower bound), in the
// same run. Also the resident memory sampled while the engine prints, against the page count.
// Prints the figures; never fails on a time.
#include "core/U_KWEDemarrage.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "tests/printing/EtatsListing.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

using namespace etatslisting;

namespace {

// Divisible by the 5000, 500 and 50 used in Valeur, so the breaks come out whole: 10 groups on the
// first level, 100 on the second, 1000 on the third.
constexpr int KLignes = 50000;

// The index in this vector is the column number given to Valeur, so the order here and the cases
// there have to change together. The first three are the break keys, outermost first.
const std::vector<QString> kColonnes = {
    QStringLiteral("=F1"), QStringLiteral("=F2"), QStringLiteral("=F3"), QStringLiteral("=DATE"),
    QStringLiteral("=PIECE"), QStringLiteral("=LIBELLE"), QStringLiteral("=DEBIT"), QStringLiteral("=CREDIT")};

// Computes a cell from its row number alone, so the engine's table and the plain loop get the same
// texts without sharing data. Each break divisor is a multiple of the next, which nests the
// groups: row 5000 starts SOC1, SRV10 and CPT100 together. Odd rows fill the debit and even rows
// the credit: row 7 gives "7,00" and no credit, row 8 no debit and "8,50".
QString Valeur(int l, int c)
{
    switch (c) {
    case 0: return QStringLiteral("SOC%1").arg(l / 5000);
    case 1: return QStringLiteral("SRV%1").arg(l / 500);
    case 2: return QStringLiteral("CPT%1").arg(l / 50);
    case 3: return QStringLiteral("%1/12/2026").arg(1 + l % 28, 2, 10, QLatin1Char('0'));
    case 4: return QStringLiteral("P%1").arg(l, 6, 10, QLatin1Char('0'));
    case 5: return QStringLiteral("Ecriture %1").arg(l);
    case 6: return l % 2 ? QStringLiteral("%1,00").arg(l) : QString();
    default: return l % 2 ? QString() : QStringLiteral("%1,50").arg(l);
    }
}

// Finds the line of the process status that starts with Cle and keeps the first word after it, so
// "VmRSS:   5120 kB" gives 5120. Cle has to include the colon. A missing file or key gives -1,
// which callers print as it is.
long RssKo(const char* Cle)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& ligne : f.readAll().split('\n'))
        if (ligne.startsWith(Cle))
            return ligne.mid(int(strlen(Cle))).trimmed().split(' ').first().toLong();
    return -1;
}

double Secondes(std::chrono::steady_clock::time_point Debut)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Debut).count();
}

// The lower bound: the same layout placed by hand, texts only (the bands are white).
int BouclePlate(const TEtatDecrit& Etat, const QString& Fichier, int Marge)
{
    QPdfWriter pdf(Fichier);
    pdf.setResolution(96);
    const double pt = 72.0 / 96;
    // The layout is in pixels at 96 per inch and the page size in points, hence the factor 0.75:
    // with a margin of 23, 794 x 1124 pixels become 595.5 x 843 points. The writer's own margins
    // are set to zero because the translation below already applies Marge.
    pdf.setPageSize(QPageSize(QSizeF((748 + 2 * Marge) * pt, (1078 + 2 * Marge) * pt), QPageSize::Point));
    pdf.setPageMargins(QMarginsF());
    QPainter p(&pdf);
    TPolice police;
    police.Name = QStringLiteral("DejaVu Sans");
    police.Size = 8;
    p.setFont(police.VersQFont(96));
    p.translate(Marge, Marge);
    const auto& b = Etat.Bandes;   // header, D1, D2, D3, detail, F3, F2, F1, footer
    const int hauteurPage = 1078, pied = b[8].Hauteur;
    int y = 0, pages = 1, ligne = 0;
    // Draws a band's texts left to right, one column width apart from x = 10. A text starting with
    // "=" is looked up in kColonnes and replaced by its value for the current ligne; another text
    // is drawn as it stands.
    auto dessiner = [&](const TBandeDecrite& bande, int top) {
        int x = 10;
        for (const QString& t : bande.Textes) {
            const QString texte = t.startsWith(QLatin1Char('=')) ? Valeur(ligne, [&] {
                for (size_t c = 0; c < kColonnes.size(); ++c)
                    if (kColonnes[c] == t)
                        return int(c);
                return 0;
            }()) : t;
            p.drawText(QRect(x, top + 1, Etat.LargeurColonne - 4, 14), Qt::AlignLeft | Qt::AlignTop, texte);
            x += Etat.LargeurColonne;
        }
    };
    // Places a band and turns the page when the band and the footer no longer fit under y. The old
    // page then gets its footer before newPage, since nothing can be drawn on it afterwards. The
    // very first call has y at 0 and only draws the header.
    auto placer = [&](const TBandeDecrite& bande) {
        const int besoin = y + bande.Hauteur + pied;
        if (y == 0 || besoin > hauteurPage) {
            if (y > 0)
                dessiner(b[8], hauteurPage - pied);
            if (besoin > hauteurPage) {
                pdf.newPage();
                ++pages;
            }
            dessiner(b[0], 0);
            y = b[0].Hauteur;
        }
        dessiner(bande, y);
        y += bande.Hauteur;
    };
    // Joins the values of the first niveau break columns, so an inner key also changes whenever an
    // outer one does. At row 5050, level 3 gives SOC1, SRV10 and CPT101, each followed by a tab.
    auto cle = [&](int niveau) {
        QString k;
        for (int c = 0; c < niveau; ++c)
            k += Valeur(ligne, c) + QLatin1Char('\t');
        return k;
    };
    while (ligne < KLignes) {
        const QString k1 = cle(1);
        placer(b[1]);
        // Every level tests the row count as well as its key: Valeur answers for rows past the end
        // too, and a row count that is no multiple of 50 would leave the key unchanged there.
        while (ligne < KLignes && cle(1) == k1) {
            const QString k2 = cle(2);
            placer(b[2]);
            while (ligne < KLignes && cle(2) == k2) {
                const QString k3 = cle(3);
                placer(b[3]);
                while (ligne < KLignes && cle(3) == k3) {
                    placer(b[4]);
                    ++ligne;
                }
                placer(b[5]);
            }
            placer(b[6]);
        }
        placer(b[7]);
    }
    // placer draws a footer only when it leaves a page, so the last page gets its own here.
    dessiner(b[8], hauteurPage - pied);
    p.end();
    return pages;
}
}

int main(int argc, char** argv)
{
    InitialiserTasProcessus();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dossier;
    TEtatDecrit etat = EtatTroisNiveaux(kColonnes);
    for (auto& b : etat.Bandes)
        b.Couleur = clBlanc;
    const QString fichier = dossier.filePath(QStringLiteral("ETAT.cde"));
    etat.Ecrire(fichier);

    TKWEMemTable table;
    RemplirTable(table, {QStringLiteral("DATE"), QStringLiteral("PIECE"), QStringLiteral("LIBELLE"), QStringLiteral("DEBIT"),
                         QStringLiteral("CREDIT")},
                 KLignes, Valeur);
    std::printf("%d detail rows, 3 break levels, 8 columns\n", KLignes);

    // Warm-up of fonts and the PDF writer on both sides.
    BouclePlate(etat, dossier.filePath(QStringLiteral("chauffe.pdf")), 23);

    TImpressionCDE moteur(true);
    moteur.SetFichierSource(fichier);
    moteur.SetDonnees(&table);
    moteur.DestImp = diPDF;
    moteur.FichierDestination = dossier.filePath(QStringLiteral("moteur.pdf"));
    // Loading the layout and preparing the data source come before the memory reading and the
    // clock, so neither figure includes them.
    moteur.Charger();
    moteur.InitialiserSourceDeDonnees();
    const long rssAvant = RssKo("VmRSS:");
    std::vector<std::pair<int, long>> echantillons;
    int dernierePage = 0;
    // Samples the memory at the page header of every hundredth page. dernierePage keeps a page
    // from being sampled twice if its header band is reported again. The reading takes place
    // inside the timed printing.
    moteur.SurImprimerBande = [&](TCBande& b) {
        if (b.TypeBande() == tbHautDePage && moteur.NumPageEnCoursImpression() % 100 == 0
            && moteur.NumPageEnCoursImpression() != dernierePage) {
            dernierePage = moteur.NumPageEnCoursImpression();
            echantillons.emplace_back(dernierePage, RssKo("VmRSS:"));
        }
    };
    const auto t0 = std::chrono::steady_clock::now();
    moteur.Imprimer();
    const double tMoteur = Secondes(t0);
    const int pagesMoteur = moteur.NbPagesReel();

    const auto t1 = std::chrono::steady_clock::now();
    // The engine's own margin is passed on so that both documents have the same geometry, which
    // the page count comparison at the end relies on.
    const int pagesBoucle = BouclePlate(etat, dossier.filePath(QStringLiteral("boucle.pdf")), moteur.ImprimantePDFActive().Marge);
    const double tBoucle = Secondes(t1);

    std::printf("engine      : %8.3f s  %5d pages  %8.1f us/row  PDF %lld KB\n", tMoteur, pagesMoteur,
                tMoteur * 1e6 / KLignes, QFile(moteur.FichierDestination).size() / 1024);
    std::printf("plain loop  : %8.3f s  %5d pages  %8.1f us/row  PDF %lld KB\n", tBoucle, pagesBoucle,
                tBoucle * 1e6 / KLignes, QFile(dossier.filePath(QStringLiteral("boucle.pdf"))).size() / 1024);
    std::printf("ratio       : %8.2f x the plain loop (aim: within 3x)\n", tMoteur / tBoucle);
    std::printf("resident memory before printing: %ld KB\n", rssAvant);
    for (const auto& [page, rss] : echantillons)
        std::printf("  page %5d: %ld KB (+%ld KB)\n", page, rss, rss - rssAvant);
    // A slope needs two samples, and their pages always differ, so the divisor is not zero. From
    // page 100 to page 300 with 400 KB more, it prints 2.00 KB per page.
    if (echantillons.size() >= 2) {
        const auto& a = echantillons.front();
        const auto& z = echantillons.back();
        std::printf("growth between page %d and page %d: %.2f KB per page\n", a.first, z.first,
                    double(z.second - a.second) / (z.first - a.first));
    }
    // The high-water mark covers the whole process, warm-up and plain loop included, not just the
    // engine.
    std::printf("peak resident memory: %ld KB\n", RssKo("VmHWM:"));
    // The exit code depends on the page counts alone: different counts mean the two sides did not
    // do the same work.
    return pagesMoteur == pagesBoucle ? 0 : 1;
}
