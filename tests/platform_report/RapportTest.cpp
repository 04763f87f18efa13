// The band report: pagination, bands, events, groups, child bands, orientation, formatting.
// Each report is written to PDF and read back with pdftotext / pdfinfo.
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "platform/report/Rapport.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/platform_report/OutilsPdf.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// The number is padded to three digits, so Nom(7) is "Ligne 007". PageDesLignes reads exactly
// three characters after the prefix, which holds up to row 999.
QString Nom(int i)
{
    return QStringLiteral("Ligne %1").arg(i, 3, 10, QLatin1Char('0'));
}

// A table NUM (integer), NOM (string), CAT (string), MEMO (memo) with n rows.
std::unique_ptr<TKWEMemTable> TableRapport(int n, const std::function<QString(int)>& categorie = {},
                                    const std::function<QString(int)>& memo = {})
{
    // Rows are numbered from 1. When categorie or memo is not given, its field is never assigned
    // in any row. The table is not moved back to its first row after filling, so a report has to
    // start from the first row by itself.
    auto t = std::make_unique<TKWEMemTable>();
    t->FieldDefs().Add("NUM", ftInteger);
    t->FieldDefs().Add("NOM", ftString, 30);
    t->FieldDefs().Add("CAT", ftString, 10);
    t->FieldDefs().Add("MEMO", ftMemo);
    t->Open();
    for (int i = 1; i <= n; ++i) {
        t->Append();
        t->FieldByName("NUM")->SetAsInteger(i);
        t->FieldByName("NOM")->SetAsString(Nom(i));
        if (categorie)
            t->FieldByName("CAT")->SetAsString(categorie(i));
        if (memo)
            t->FieldByName("MEMO")->SetAsString(memo(i));
        t->Post();
    }
    return t;
}

// Header "Relevé des éléments" + "Page n / m", detail NOM (5 mm), footer "Pied de page".
struct RapportSimple {
    TRapport r;
    TBande* entete;
    TBande* detail;
    TBande* pied;
    TEtiquetteRapport* nom;

    // The band and label pointers refer to objects created through r, so they are valid only as
    // long as this report. The tests declare the table before this struct, which makes the table
    // outlive the report that reads it.
    explicit RapportSimple(TDataSet* ds)
    {
        r.DataSet = ds;
        entete = r.AjouterBande(TTypeBandeRapport::HautDePage, QStringLiteral("Entete"));
        entete->Hauteur = 10;
        auto* titre = entete->Ajouter<TEtiquetteRapport>(QStringLiteral("Titre"));
        titre->Texte = QStringLiteral("Relevé des éléments");
        titre->Largeur = 100;
        // Title, page number and page count sit side by side in the header, at 0 to 100, 140 to
        // 160 and 165 to 185 mm, so pdftotext gives them back as one line. Texte is the prefix
        // printed before the number.
        auto* page = entete->Ajouter<TDonneeSystemeRapport>(QStringLiteral("Page"));
        page->Donnee = TDonneeSystemeRapport::TDonnee::NumeroPage;
        page->Texte = QStringLiteral("Page ");
        page->Gauche = 140;
        page->Largeur = 20;
        auto* total = entete->Ajouter<TDonneeSystemeRapport>(QStringLiteral("Total"));
        total->Donnee = TDonneeSystemeRapport::TDonnee::NombrePages;
        total->Texte = QStringLiteral("/ ");
        total->Gauche = 165;
        total->Largeur = 20;
        detail = r.AjouterBande(TTypeBandeRapport::Detail, QStringLiteral("Detail"));
        detail->Hauteur = 5;
        nom = detail->Ajouter<TEtiquetteRapport>(QStringLiteral("Nom"));
        nom->Source = TEtiquetteRapport::TSource::Champ;
        nom->Champ = QStringLiteral("NOM");
        nom->Largeur = 60;
        nom->Hauteur = 4;
        pied = r.AjouterBande(TTypeBandeRapport::BasDePage, QStringLiteral("Pied"));
        pied->Hauteur = 10;
        auto* texte = pied->Ajouter<TEtiquetteRapport>(QStringLiteral("TextePied"));
        texte->Texte = QStringLiteral("Pied de page");
        texte->Largeur = 60;
    }
};

QString FichierRapport(const QString& nom)
{
    return QDir(kwetest::OutputDir()).filePath(nom);
}

// Page (from 1) of each "Ligne nnn" of the PDF.
std::map<int, int> PageDesLignes(const QString& pdf)
{
    // For "Ligne 012", the six characters of the prefix are skipped and "012" gives key 12. Text
    // after the digits does not matter. A hidden row has no entry, and a row printed on two pages
    // would keep the later one.
    std::map<int, int> r;
    const int n = outilspdf::NombrePages(pdf);
    for (int p = 1; p <= n; ++p)
        for (const QString& l : outilspdf::Lignes(outilspdf::TextePage(pdf, p)))
            if (l.startsWith(QStringLiteral("Ligne ")))
                r[l.mid(6, 3).toInt()] = p;
    return r;
}

}  // namespace

TEST(Rapport, DetailParEnregistrementPagineAvecEnteteEtPiedSurChaquePage)
{
    const int n = 120;
    auto t = TableRapport(n);
    RapportSimple rs(t.get());
    rs.r.Prepare();
    const QString pdf = FichierRapport(QStringLiteral("rapport_pagine.pdf"));
    ASSERT_TRUE(rs.r.Pages().EnregistrerPDF(pdf));

    // Body: 297 - 2 x 10 (margins) - 10 (header) - 10 (footer) = 257 mm, 51 rows of 5 mm.
    const int parPage = int((297.0 - 20 - 10 - 10) / 5);
    // Division rounded up: (120 + 50) / 51 gives 3 pages, holding 51, 51 and 18 rows.
    const int pages = (n + parPage - 1) / parPage;
    ASSERT_EQ(outilspdf::NombrePages(pdf), pages);
    ASSERT_EQ(rs.r.Pages().NombrePages(), pages);
    // The expected row number runs on across pages instead of restarting, so a row lost, repeated
    // or moved at a page break fails the comparison.
    int attendu = 1;
    for (int p = 1; p <= pages; ++p) {
        const QStringList lignes = outilspdf::Lignes(outilspdf::TextePage(pdf, p));
        ASSERT_FALSE(lignes.isEmpty());
        EXPECT_TRUE(lignes.first().startsWith(QStringLiteral("Relevé des éléments"))) << p;
        EXPECT_TRUE(lignes.first().contains(QStringLiteral("Page %1").arg(p))) << lignes.first().toStdString();
        // The total is already expected on page 1, although it is known only once the last page is
        // laid out. The optional blank allows for the spacing pdftotext puts between prefix and
        // number.
        EXPECT_TRUE(lignes.first().contains(QRegularExpression(QStringLiteral("/ ?%1$").arg(pages))))
            << lignes.first().toStdString();
        EXPECT_EQ(lignes.last(), QStringLiteral("Pied de page")) << p;
        // The first and last lines are the header and footer checked above; what lies between must
        // be detail rows only.
        for (const QString& l : lignes.mid(1, lignes.size() - 2)) {
            EXPECT_EQ(l, Nom(attendu++)) << "page " << p;
        }
        // The last page is left out because it holds only the remaining rows.
        if (p < pages) {
            EXPECT_EQ(lignes.size() - 2, parPage) << p;
        }
    }
    EXPECT_EQ(attendu, n + 1);
    // Preparing the report reads the table through to its end.
    EXPECT_TRUE(t->Eof());
}

TEST(Rapport, EvenementsAvantEtApresImpressionDesBandes)
{
    struct Cas {
        const char* nom;
        std::set<int> masquees;        // hidden in AvantImpression
        std::set<int> sautAvant;       // NouvellePage in AvantImpression: the row starts a page
        std::set<int> sautApres;       // NouvellePage in ApresImpression: the next row does
        std::set<int> forcer;          // ForcerNouvellePage set for these rows
    };
    // Ten rows of 5 mm fit easily on one page, so every page change in these cases comes from an
    // event or from the band's setting, never from lack of room.
    const std::vector<Cas> cas = {
        {"rien", {}, {}, {}, {}},
        {"saut avant la ligne 4", {}, {4}, {}, {}},
        {"saut apres la ligne 7", {}, {}, {7}, {}},
        {"ligne 5 masquee, saut avant 1 sans page vide", {5}, {1}, {}, {}},
        {"saut apres la derniere: pas de page vide", {}, {}, {10}, {}},
        {"bande forcee sur la ligne 3 et 8", {}, {}, {}, {3, 8}},
        {"ligne masquee qui demande un saut: la suivante change de page", {6}, {6}, {}, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        auto t = TableRapport(10);
        RapportSimple rs(t.get());
        TBande* detail = rs.detail;
        TKWEMemTable* table = t.get();
        detail->AvantImpression = [&](TBande& b, bool& imprimer) {
            const int i = table->FieldByName("NUM")->AsInteger();
            // The property belongs to the band, not to the row, so it is assigned for each row;
            // setting it only to true would carry the forced page over to the rows that follow.
            b.ForcerNouvellePage = c.forcer.count(i) > 0;
            if (c.sautAvant.count(i))
                b.Rapport().NouvellePage();
            if (c.masquees.count(i))
                imprimer = false;
            // Row 2 swaps its field for a fixed text inside the event, which shows that the label
            // is read after the event has run. The other branch restores the field, or row 3 would
            // print row 2's text again.
            if (i == 2) {
                rs.nom->Source = TEtiquetteRapport::TSource::Texte;
                rs.nom->Texte = QStringLiteral("Ligne 002 changée");
            } else {
                rs.nom->Source = TEtiquetteRapport::TSource::Champ;
            }
        };
        // The after-print event is expected for hidden rows too, with imprimee false, hence ten
        // entries in every case.
        std::vector<std::pair<int, bool>> apres;
        detail->ApresImpression = [&](TBande& b, bool imprimee) {
            const int i = table->FieldByName("NUM")->AsInteger();
            apres.emplace_back(i, imprimee);
            if (c.sautApres.count(i))
                b.Rapport().NouvellePage();
        };
        rs.r.Prepare();
        const QString pdf = FichierRapport(QStringLiteral("rapport_evenements.pdf"));
        ASSERT_TRUE(rs.r.Pages().EnregistrerPDF(pdf));

        // Expected page of each row, worked out from the rules.
        std::map<int, int> attendu;
        int page = 1;
        // saut is a break that has been asked for but not yet made. corpsVide is true only until
        // the first row is printed, which is why a break before row 1 adds no empty page.
        bool saut = false, corpsVide = true;
        for (int i = 1; i <= 10; ++i) {
            saut = saut || c.sautAvant.count(i) > 0;
            // Leaving before saut is cleared keeps the request alive: when row 6 is hidden and
            // asks for a break, rows 1 to 5 stay on page 1 and row 7 opens page 2.
            if (c.masquees.count(i))
                continue;
            // A forced band and a pending break together turn a single page. With rows 3 and 8
            // forced, rows 1 and 2 are on page 1, rows 3 to 7 on page 2 and rows 8 to 10 on page
            // 3.
            if ((saut || c.forcer.count(i)) && !corpsVide)
                ++page;
            saut = false;
            corpsVide = false;
            attendu[i] = page;
            // This takes effect only if another row is printed afterwards; asked for after row 10,
            // it leaves the page count at 1.
            if (c.sautApres.count(i))
                saut = true;
        }
        EXPECT_EQ(PageDesLignes(pdf), attendu);
        EXPECT_EQ(outilspdf::NombrePages(pdf), page);
        ASSERT_EQ(apres.size(), 10u);
        for (const auto& [i, imprimee] : apres)
            EXPECT_EQ(imprimee, c.masquees.count(i) == 0) << i;
        // Row 2 is not hidden in any case, so the lookup with at() finds its page; a new case
        // hiding it would make at() throw.
        EXPECT_TRUE(outilspdf::TextePage(pdf, attendu.at(2)).contains(QStringLiteral("Ligne 002 changée")));
    }
}

TEST(Rapport, GroupesEtBandeEnfant)
{
    // Rows 1-3 in A, 4-5 in B; rows 2 and 4 have a memo of two lines.
    auto t = TableRapport(
        5, [](int i) { return i <= 3 ? QStringLiteral("A") : QStringLiteral("B"); },
        [](int i) { return i % 2 == 0 ? QStringLiteral("note %1 a\r\nnote %1 b").arg(i) : QString(); });
    RapportSimple rs(t.get());
    TBande* groupe = rs.r.AjouterBande(TTypeBandeRapport::EnTeteGroupe, QStringLiteral("Groupe"));
    groupe->ChampGroupe = QStringLiteral("CAT");
    groupe->Hauteur = 6;
    auto* g = groupe->Ajouter<TEtiquetteRapport>(QStringLiteral("LabelGroupe"));
    g->Texte = QStringLiteral("Catégorie");
    TBande* fin = rs.r.AjouterBande(TTypeBandeRapport::PiedGroupe, QStringLiteral("FinGroupe"));
    // The group header holds the link to its footer, and likewise the detail band holds the link
    // to its child band further down.
    groupe->PiedGroupe = fin;
    auto* f = fin->Ajouter<TEtiquetteRapport>(QStringLiteral("LabelFin"));
    f->Source = TEtiquetteRapport::TSource::Champ;
    f->Champ = QStringLiteral("CAT");
    TBande* enfant = rs.r.AjouterBande(TTypeBandeRapport::Enfant, QStringLiteral("Enfant"));
    rs.detail->Enfant = enfant;
    // Band and memo start at 1 mm, less than one line of text, yet both lines of each note are
    // expected in the output, so the height has to follow the memo's content.
    enfant->Hauteur = 1;
    auto* memo = enfant->Ajouter<TMemoRapport>(QStringLiteral("Memo"));
    memo->Champ = QStringLiteral("MEMO");
    memo->Gauche = 10;
    memo->Largeur = 100;
    memo->Hauteur = 1;
    TKWEMemTable* table = t.get();
    // Rows 1, 3 and 5 have no memo and print no child band. The flag is assigned in both
    // directions, so the result does not depend on its value on entry.
    enfant->AvantImpression = [table](TBande&, bool& imprimer) {
        imprimer = !table->FieldByName("MEMO")->AsString().isEmpty();
    };
    // The group footer prints once the next group's first row is current: it shows the group
    // that ends from the value kept by the detail's after-print event.
    QString derniere;
    // For the first group, this stores "A" after row 3; the footer then prints "Fin A" although
    // row 4, in category B, is current.
    rs.detail->ApresImpression = [&](TBande&, bool) { derniere = table->FieldByName("CAT")->AsString(); };
    fin->AvantImpression = [&](TBande&, bool&) {
        f->Source = TEtiquetteRapport::TSource::Texte;
        f->Texte = QStringLiteral("Fin ") + derniere;
    };
    rs.r.Prepare();
    const QString pdf = FichierRapport(QStringLiteral("rapport_groupes.pdf"));
    ASSERT_TRUE(rs.r.Pages().EnregistrerPDF(pdf));
    QStringList lignes = outilspdf::Lignes(outilspdf::TextePage(pdf, 1));
    ASSERT_GE(lignes.size(), 2);
    // The page header and footer are removed, so that only the order of group header, details,
    // children and group footer is compared.
    lignes = lignes.mid(1, lignes.size() - 2);
    // Each note follows its own row directly, and the last group gets its footer although no row
    // comes after it to change the category.
    EXPECT_EQ(lignes, (QStringList{"Catégorie", Nom(1), Nom(2), "note 2 a", "note 2 b", Nom(3), "Fin A",
                                   "Catégorie", Nom(4), "note 4 a", "note 4 b", Nom(5), "Fin B"}));
}

TEST(Rapport, OrientationEtMarges)
{
    // A4 is 210 x 297 mm: 595.3 x 841.9 points.
    struct Cas {
        bool paysage;
        double largeur, hauteur;
    };
    const double l = 210 * 72 / 25.4, h = 297 * 72 / 25.4;
    // Landscape must swap the two paper dimensions; the same report is built again for each
    // orientation.
    for (const Cas& c : {Cas{false, l, h}, Cas{true, h, l}}) {
        auto t = TableRapport(3);
        RapportSimple rs(t.get());
        rs.r.Paysage = c.paysage;
        rs.r.MargeGauche = 25;
        rs.r.Prepare();
        const QString pdf = FichierRapport(QStringLiteral("rapport_orientation.pdf"));
        ASSERT_TRUE(rs.r.Pages().EnregistrerPDF(pdf));
        // pdfinfo gives the size as "width x height pts", so after splitting on blanks the width
        // is item 0 and the height item 2.
        const QStringList taille = outilspdf::Info(pdf, QStringLiteral("Page size")).split(QLatin1Char(' '));
        ASSERT_GE(taille.size(), 3);
        EXPECT_NEAR(taille[0].toDouble(), c.largeur, 1);
        EXPECT_NEAR(taille[2].toDouble(), c.hauteur, 1);
        // The usable width is the paper width less the 25 mm left margin set here and a 10 mm
        // right margin: 175 mm in portrait, 262 mm in landscape.
        EXPECT_DOUBLE_EQ(rs.r.LargeurUtile(), (c.paysage ? 297.0 : 210.0) - 25 - 10);
        // The first row's text starts at the left margin (points from the paper's edge).
        const auto& textes = rs.r.Pages().Textes.at(0);
        // The position is taken from the recorded text because the layout text of pdftotext gives
        // only approximate columns.
        const auto it = std::find_if(textes.begin(), textes.end(),
                                     [](const TTexteEnregistre& x) { return x.Texte == Nom(1); });
        ASSERT_NE(it, textes.end());
        EXPECT_NEAR(it->X, 25 * 72 / 25.4, 0.01);
    }
}

TEST(Rapport, TexteLongRevientALaLigneEtAgranditLaBande)
{
    TRapport r;
    TBande* b = r.AjouterBande(TTypeBandeRapport::Chaines, QStringLiteral("Lignes"));
    b->Hauteur = 4;
    auto* e = b->Ajouter<TEtiquetteRapport>(QStringLiteral("Ligne"));
    e->Source = TEtiquetteRapport::TSource::LigneChaines;
    e->Largeur = 50;
    e->Hauteur = 4;
    // Wrapping and growing are both switched on: the 50 mm label cannot hold the long text on one
    // line, and the 4 mm band has to make room for the extra lines.
    e->RetourALaLigne = true;
    e->AutoEtirer = true;
    const QString longue = QStringLiteral("un deux trois quatre cinq six sept huit neuf dix onze douze treize "
                                          "quatorze quinze seize dix-sept dix-huit dix-neuf vingt");
    b->Lignes = {QStringLiteral("avant"), longue, QStringLiteral("après")};
    r.Prepare();
    const QString pdf = FichierRapport(QStringLiteral("rapport_retour.pdf"));
    ASSERT_TRUE(r.Pages().EnregistrerPDF(pdf));
    const QStringList lignes = outilspdf::Lignes(outilspdf::TextePage(pdf, 1));
    // Four lines at least: the short ones before and after, plus two or more from the wrapped
    // text, so an unwrapped text fails here.
    ASSERT_GE(lignes.size(), 4);
    EXPECT_EQ(lignes.first(), QStringLiteral("avant"));
    EXPECT_EQ(lignes.last(), QStringLiteral("après"));
    // Every word once, in order, over several lines between the two others.
    EXPECT_EQ(lignes.mid(1, lignes.size() - 2).join(QLatin1Char(' ')), longue);
    const auto& textes = r.Pages().Textes.at(0);
    // Each recorded text must lie strictly lower than the one before, including the last row after
    // the wrapped one, which would overlap if the band had not grown.
    for (size_t i = 1; i < textes.size(); ++i)
        EXPECT_GT(textes[i].Y, textes[i - 1].Y);
}

TEST(Rapport, FormatDesChampsParLeFormateur)
{
    auto t = TableRapport(2);
    RapportSimple rs(t.get());
    auto* num = rs.detail->Ajouter<TEtiquetteRapport>(QStringLiteral("Num"));
    num->Source = TEtiquetteRapport::TSource::Champ;
    num->Champ = QStringLiteral("NUM");
    num->TypeFormat = 5;
    num->Gauche = 80;
    num->Alignement = TAlignementTexte::Droite;
    std::vector<int> types;
    // The formatter multiplies by ten and adds brackets, so its output cannot be mistaken for the
    // raw field value: row 1 prints "[10]", not "1".
    rs.r.Formateur = [&](const TField& champ, int type) {
        types.push_back(type);
        return QStringLiteral("[%1]").arg(champ.AsInteger() * 10);
    };
    rs.r.Prepare();
    const QString pdf = FichierRapport(QStringLiteral("rapport_format.pdf"));
    ASSERT_TRUE(rs.r.Pages().EnregistrerPDF(pdf));
    const QString texte = outilspdf::TextePage(pdf, 1);
    EXPECT_TRUE(texte.contains(QRegularExpression(QStringLiteral("Ligne 001\\s+\\[10\\]"))));
    EXPECT_TRUE(texte.contains(QRegularExpression(QStringLiteral("Ligne 002\\s+\\[20\\]"))));
    // One call for each of the two rows, both with the number label's format type: the name label,
    // which sets no TypeFormat, does not go through the formatter, and writing the PDF does not
    // call it again.
    EXPECT_EQ(types, (std::vector<int>{5, 5}));
}

TEST(Rapport, VideImprimeUnePageOuRien)
{
    // With no rows at all, the setting alone decides between one page and none; preparing the
    // report must cope with both.
    for (bool imprimerSiVide : {true, false}) {
        auto t = TableRapport(0);
        RapportSimple rs(t.get());
        rs.r.ImprimerSiVide = imprimerSiVide;
        rs.r.Prepare();
        EXPECT_EQ(rs.r.Pages().NombrePages(), imprimerSiVide ? 1 : 0);
    }
}

TEST(Rapport, PageRendueLisible)
{
    auto t = TableRapport(30);
    RapportSimple rs(t.get());
    auto* cadre = rs.entete->Ajouter<TFormeRapport>(QStringLiteral("Cadre"));
    cadre->Gauche = 0;
    cadre->Haut = 0;
    // The frame takes the full usable width and 9 mm of the 10 mm header, so it surrounds the
    // header's labels.
    cadre->Largeur = rs.r.LargeurUtile();
    cadre->Hauteur = 9;
    rs.r.Prepare();
    const QString pdf = FichierRapport(QStringLiteral("rapport_rendu.pdf"));
    ASSERT_TRUE(rs.r.Pages().EnregistrerPDF(pdf));
    // The base name is passed without an extension because Rendre returns it with ".png" added.
    // The image comes from the written PDF, as another program draws it, not from the recorded
    // pages.
    const QString png = outilspdf::Rendre(pdf, 1, FichierRapport(QStringLiteral("rapport_rendu")));
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    // A4 at 60 dpi, with dark pixels (text and frame) on a white page.
    EXPECT_NEAR(image.width(), 210 / 25.4 * 60, 2);
    int sombres = 0;
    // Each comparison adds 1 or 0, so the sum is the number of pixels darker than mid-grey; a
    // blank page would give none.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sombres += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(sombres, 500);
}
