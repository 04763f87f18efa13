// Bands taller than what is left of the page, or than a whole page body: the text goes on over
// the next pages, line by line, and nothing is drawn under the page footer. Read back from the
// PDF with pdftotext (words and their boxes) and from a page rendered with pdftoppm.
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/report/Rapport.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/platform_report/OutilsPdf.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

QString Fichier(const QString& nom)
{
    return QDir(kwetest::OutputDir()).filePath(nom);
}

QString Note(int i)
{
    return QStringLiteral("Note %1 du mémo").arg(i, 3, 10, QLatin1Char('0'));
}

// NOM (string), MEMO (memo): two records, the first with a memo of `lignes` lines.
std::unique_ptr<TKWEMemTable> TableBandeHaute(int lignes)
{
    auto t = std::make_unique<TKWEMemTable>();
    t->FieldDefs().Add("NOM", ftString, 30);
    t->FieldDefs().Add("MEMO", ftMemo);
    t->Open();
    QStringList memo;
    for (int i = 1; i <= lignes; ++i)
        memo << Note(i);
    for (const QString& nom : {QStringLiteral("Premier salarié"), QStringLiteral("Second salarié")}) {
        t->Append();
        t->FieldByName("NOM")->SetAsString(nom);
        if (nom.startsWith(QStringLiteral("Premier")))
            t->FieldByName("MEMO")->SetAsString(memo.join(QStringLiteral("\r\n")));
        else
            t->FieldByName("MEMO")->SetAsString(QStringLiteral("Court"));
        t->Post();
    }
    return t;
}

// Header "Notes des salariés", a detail band with the name and the memo below it, a 12 mm footer
// with its text at the left only (the rest of the footer stays blank).
struct RapportMemo {
    TRapport r;
    TBande* detail;
    static constexpr double HauteurPied = 12;

    explicit RapportMemo(TDataSet* ds)
    {
        r.DataSet = ds;
        TBande* entete = r.AjouterBande(TTypeBandeRapport::HautDePage, QStringLiteral("Entete"));
        entete->Hauteur = 10;
        auto* titre = entete->Ajouter<TEtiquetteRapport>(QStringLiteral("Titre"));
        titre->Texte = QStringLiteral("Notes des salariés");
        titre->Largeur = 100;
        detail = r.AjouterBande(TTypeBandeRapport::Detail, QStringLiteral("Detail"));
        detail->Hauteur = 10;
        detail->CadreGauche = detail->CadreDroit = true;
        auto* nom = detail->Ajouter<TEtiquetteRapport>(QStringLiteral("Nom"));
        nom->Source = TEtiquetteRapport::TSource::Champ;
        nom->Champ = QStringLiteral("NOM");
        nom->Largeur = 80;
        auto* memo = detail->Ajouter<TMemoRapport>(QStringLiteral("Memo"));
        memo->Champ = QStringLiteral("MEMO");
        memo->Gauche = 5;
        memo->Haut = 5;
        memo->Largeur = 150;
        memo->Hauteur = 5;
        TBande* pied = r.AjouterBande(TTypeBandeRapport::BasDePage, QStringLiteral("Pied"));
        pied->Hauteur = HauteurPied;
        auto* texte = pied->Ajouter<TEtiquetteRapport>(QStringLiteral("TextePied"));
        texte->Texte = QStringLiteral("Pied");
        texte->Haut = 4;
        texte->Largeur = 30;
    }
    // Top of the page footer, in points from the paper's top.
    double HautDuPied() const { return (r.HauteurPage() - r.MargeBas - HauteurPied) * outilspdf::PtParMm; }
};

// Pixels darker than light grey inside a rectangle given in millimetres of the page.
int PixelsSombres(const QImage& image, double pageMm, const QRectF& zoneMm)
{
    const double k = image.height() / pageMm;
    int n = 0;
    for (int y = int(zoneMm.top() * k) + 1; y < std::min(image.height(), int(zoneMm.bottom() * k)); ++y)
        for (int x = int(zoneMm.left() * k); x < std::min(image.width(), int(zoneMm.right() * k)); ++x)
            n += qGray(image.pixel(x, y)) < 200;
    return n;
}

}  // namespace

TEST(BandeHaute, MemoDeTroisCentsLignesContinueSurLesPagesSuivantes)
{
    auto t = TableBandeHaute(300);
    RapportMemo rm(t.get());
    rm.r.Prepare();
    const QString pdf = Fichier(QStringLiteral("bande_haute_memo.pdf"));
    ASSERT_TRUE(rm.r.Pages().EnregistrerPDF(pdf));
    const int pages = outilspdf::NombrePages(pdf);
    ASSERT_GE(pages, 3);

    // Body lines of every page in order: the first name, the 300 notes, the second name, "Court".
    QStringList corps;
    std::map<QString, int> pageDe;
    for (int p = 1; p <= pages; ++p) {
        const QStringList lignes = outilspdf::Lignes(outilspdf::TextePage(pdf, p));
        ASSERT_GE(lignes.size(), 2) << p;
        EXPECT_EQ(lignes.first(), QStringLiteral("Notes des salariés")) << p;
        EXPECT_EQ(lignes.last(), QStringLiteral("Pied")) << p;
        for (const QString& l : lignes.mid(1, lignes.size() - 2)) {
            corps << l;
            pageDe[l] = p;
        }
    }
    QStringList attendu{QStringLiteral("Premier salarié")};
    for (int i = 1; i <= 300; ++i)
        attendu << Note(i);
    attendu << QStringLiteral("Second salarié") << QStringLiteral("Court");
    EXPECT_EQ(corps, attendu);
    // The next record follows the end of the memo on the same page.
    EXPECT_EQ(pageDe[QStringLiteral("Second salarié")], pageDe[Note(300)]);
    EXPECT_EQ(pageDe[Note(300)], pages);

    // No word of the body reaches the footer.
    for (const outilspdf::Mot& m : outilspdf::Mots(pdf)) {
        if (m.Texte != QStringLiteral("Pied")) {
            EXPECT_LE(m.YMax, rm.HautDuPied() + 0.5) << m.Texte.toStdString() << " page " << m.Page;
        }
    }

    // A full middle page, rendered: the footer's blank part shows nothing, the body is written.
    const QImage image(outilspdf::Rendre(pdf, 2, Fichier(QStringLiteral("bande_haute_memo_p2"))));
    ASSERT_FALSE(image.isNull());
    const double hauteur = rm.r.HauteurPage();
    const double piedMm = hauteur - rm.r.MargeBas - RapportMemo::HauteurPied;
    EXPECT_EQ(PixelsSombres(image, hauteur, QRectF(50, piedMm + 0.5, 100, hauteur - piedMm - 0.5)), 0);
    EXPECT_GT(PixelsSombres(image, hauteur, QRectF(15, 30, 100, piedMm - 40)), 500);
}

TEST(BandeHaute, BandeQuiTientSurUnePageNeuvePasseEntiereALaSuivante)
{
    // Two records with a memo of 40 lines each (about 170 mm of a 255 mm body): the second band
    // does not fit below the first, but fits on a new page, so it is moved there whole.
    auto t = std::make_unique<TKWEMemTable>();
    t->FieldDefs().Add("NOM", ftString, 30);
    t->FieldDefs().Add("MEMO", ftMemo);
    t->Open();
    QStringList quarante;
    for (int i = 1; i <= 40; ++i)
        quarante << Note(i);
    for (int n = 1; n <= 2; ++n) {
        t->Append();
        t->FieldByName("NOM")->SetAsString(QStringLiteral("Salarié %1").arg(n));
        t->FieldByName("MEMO")->SetAsString(quarante.join(QLatin1Char('\n')));
        t->Post();
    }
    RapportMemo rm(t.get());
    rm.r.Prepare();
    ASSERT_EQ(rm.r.Pages().NombrePages(), 2);
    const auto premiere = rm.r.Pages().Textes.at(0);
    const auto seconde = rm.r.Pages().Textes.at(1);
    auto compte = [](const std::vector<TTexteEnregistre>& textes, const QString& debut) {
        return std::count_if(textes.begin(), textes.end(),
                             [&](const TTexteEnregistre& x) { return x.Texte.startsWith(debut); });
    };
    EXPECT_EQ(compte(premiere, QStringLiteral("Note ")), 40);
    EXPECT_EQ(compte(seconde, QStringLiteral("Note ")), 40);
    EXPECT_EQ(compte(seconde, QStringLiteral("Salarié 2")), 1);
}

TEST(BandeHaute, LigneTropHautePourUnePageImprimeeUneFoisEtLaSuiteContinue)
{
    // One word in a font whose single line is taller than the page body: cut at the page's end
    // (the line is printed once, at the top of its page), and the report goes on after it.
    TRapport r;
    TBande* b = r.AjouterBande(TTypeBandeRapport::Chaines, QStringLiteral("Lignes"));
    auto* e = b->Ajouter<TEtiquetteRapport>(QStringLiteral("Ligne"));
    e->Source = TEtiquetteRapport::TSource::LigneChaines;
    e->Largeur = 190;
    e->AutoEtirer = true;
    b->Lignes = {QStringLiteral("avant"), QStringLiteral("Géant"), QStringLiteral("après")};
    b->AvantImpression = [e](TBande& bande, bool&) { e->Police.setPointSize(bande.LigneCourante() == QStringLiteral("Géant") ? 900 : 10); };
    r.Prepare();
    ASSERT_GE(r.Pages().NombrePages(), 2);
    QStringList textes;
    for (const auto& page : r.Pages().Textes)
        for (const TTexteEnregistre& t : page)
            textes << t.Texte;
    EXPECT_EQ(textes, (QStringList{QStringLiteral("avant"), QStringLiteral("Géant"), QStringLiteral("après")}));
}

TEST(BandeHaute, PageSansPlaceSousSonEnTeteSignalee)
{
    // A page header taller than the page leaves no room for the body: the report says so
    // instead of dropping the band.
    TRapport r;
    TBande* entete = r.AjouterBande(TTypeBandeRapport::HautDePage, QStringLiteral("Entete"));
    entete->Hauteur = 290;
    TBande* detail = r.AjouterBande(TTypeBandeRapport::Detail, QStringLiteral("Detail"));
    detail->Ajouter<TEtiquetteRapport>()->Texte = QStringLiteral("corps");
    try {
        r.Prepare();
        ADD_FAILURE() << "aucune erreur";
    } catch (const Exception& ex) {
        EXPECT_TRUE(ex.Message().contains(QStringLiteral("\"Detail\""))) << ex.Message().toStdString();
    }
    EXPECT_FALSE(r.EnPreparation());
}

TEST(BandeHaute, ProgressionDeLaPreparationEtPreparationImbriqueeRefusee)
{
    TRapport r;
    TBande* b = r.AjouterBande(TTypeBandeRapport::Chaines, QStringLiteral("Lignes"));
    b->Hauteur = 100;   // two lines a page
    b->Ajouter<TEtiquetteRapport>()->Source = TEtiquetteRapport::TSource::LigneChaines;
    for (int i = 1; i <= 8; ++i)
        b->Lignes << QString::number(i);
    std::vector<int> vus;
    int refus = 0;
    r.SurProgression = [&](int p) {
        vus.push_back(p);
        EXPECT_TRUE(r.EnPreparation());
        try {
            r.Prepare();
        } catch (const Exception&) {
            ++refus;
        }
    };
    r.Prepare();
    EXPECT_FALSE(r.EnPreparation());
    EXPECT_EQ(r.Pages().NombrePages(), 4);
    ASSERT_FALSE(vus.empty());
    EXPECT_TRUE(std::is_sorted(vus.begin(), vus.end()));
    EXPECT_EQ(vus.back(), 100);
    // Each line (12.5 % of the data) and each of the 4 pages reported.
    EXPECT_EQ(vus.size(), 8u + 4u);
    EXPECT_EQ(refus, int(vus.size()));
}
