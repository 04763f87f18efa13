// The component model: lists with their field index, bands and membership, the destination
// rectangle, and the small routines the components share (image cache, bitmaps, merge texts,
// key search, names).
#include "platform/db/KWEMemTable.h"
#include "platform/rtl/Variant.h"
#include "printing/miseenpage/U_CreationComposants.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "printing/miseenpage/U_UtilsEditeur.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <gtest/gtest.h>

namespace {
// The text given to SetEnChaine is what the tests later read back as the field's Caption.
std::shared_ptr<TCDyna> Champ(const QString& code, const QString& valeur)
{
    auto c = std::make_shared<TCDyna>();
    c->SetCode(code);
    c->SetEnChaine(valeur);
    return c;
}

// The type is set before the bounds because SetTypeBande also sets the height, 64 for a detail
// band, and would overwrite the one asked for. For the same reason a test that changes the type
// afterwards loses that height.
std::shared_ptr<TCBande> Bande(int top, int hauteur)
{
    auto b = std::make_shared<TCBande>();
    b->SetTypeBande(tbDetail);
    b->SetBounds(0, top, 748, hauteur);
    return b;
}

// The size is fixed at 50 x 10, so only the position decides which band the label belongs to.
std::shared_ptr<TCLabel> Label(int x, int y, TEltStyle ancre = esAucun)
{
    auto l = std::make_shared<TCLabel>();
    l->SetBounds(x, y, 50, 10);
    l->AncreStyle = ancre;
    return l;
}
}

TEST(ListeComposants, IndexDesChampsParCode)
{
    TListeComposants liste;
    auto premier = Champ(QStringLiteral("MONTANT"), QStringLiteral("1"));
    auto second = Champ(QStringLiteral("MONTANT"), QStringLiteral("2"));
    // A component without a code takes position 1, so the two fields stand at 2 and 3 and a
    // position can't be confused with a rank among fields.
    liste.Ajoute(Label(0, 0));
    liste.Ajoute(premier);
    liste.Ajoute(second);
    EXPECT_EQ(liste.NbComposants(), 3);
    EXPECT_EQ(liste.RechercherComposant(second.get()), 3);   // positions from 1
    // An unknown component gives -1, which can't be mistaken for a position since those start at
    // 1.
    EXPECT_EQ(liste.RechercherComposant(nullptr), -1);
    // Two fields share the code, and the index keeps the one added first.
    EXPECT_EQ(liste.Champ(QStringLiteral("MONTANT")), premier.get());
    EXPECT_EQ(liste.Champ(QStringLiteral("montant")), premier.get());   // the index ignores case
    EXPECT_EQ(liste.Champ(QStringLiteral("ABSENT")), nullptr);

    // Removing either field deletes the entry of that code; a later lookup scans the list.
    EXPECT_EQ(liste.Supprime(3).get(), second.get());
    EXPECT_TRUE(liste.CodesIndexes().isEmpty());
    EXPECT_EQ(liste.Champ(QStringLiteral("MONTANT")), premier.get());
    // The lookup just before found no entry, went through the list and put the code back in the
    // index, so the next lookup can use it.
    EXPECT_EQ(liste.CodesIndexes(), QStringList{QStringLiteral("MONTANT")});
    EXPECT_EQ(liste.Champ(QStringLiteral("montant")), premier.get());

    // The list is now label, first field. Inserting at 1 gives second, label, first; exchanging 1
    // and 2 gives label, second, first. With three components, positions 0 and 4 are the nearest
    // ones outside the range, and both throw.
    liste.Insere(1, second);
    liste.Echange(1, 2);
    EXPECT_EQ(liste.LComposant(2), second.get());
    EXPECT_THROW(liste.LComposant(4), EListError);
    EXPECT_THROW(liste.LComposant(0), EListError);
    liste.ToutEffacer();
    EXPECT_EQ(liste.NbComposants(), 0);
    EXPECT_EQ(premier->Caption, QStringLiteral("1"));   // not freed by the list
}

TEST(ListeBandes, EmpilementEtAppartenance)
{
    TListeBandes bandes;
    EXPECT_EQ(bandes.DebutX(), 20);
    EXPECT_EQ(bandes.DebutY(), 20);
    auto haut = Bande(0, 100);
    // Changing the type replaces the height of 100 given above, and the bottom band below goes
    // from 10 to 128 in the same way.
    haut->SetTypeBande(tbHautDePage);   // 128 high
    // The top of 999 is deliberately out of place: it must be replaced when the band is stacked
    // under the first one.
    auto detail = Bande(999, 64);
    detail->Nom = QStringLiteral("Lignes");
    auto bas = Bande(0, 10);
    bas->SetTypeBande(tbBasDePage);
    bandes.Ajoute(haut, true);
    bandes.Ajoute(detail, true);
    bandes.Ajoute(bas, true);
    // Each band starts where the one before ends: 0 + 128 = 128, 128 + 64 = 192, 192 + 128 = 320.
    // The tops given at creation don't count once a band is added with true.
    EXPECT_EQ(detail->BoundsRect(), (TRectangle{0, 128, 748, 192}));
    EXPECT_EQ(bas->BoundsRect(), (TRectangle{0, 192, 748, 320}));
    // The second argument is the position where the search starts. The detail band is at 2, so
    // starting at 3 finds nothing, and a start beyond the end gives -1 without an exception.
    EXPECT_EQ(bandes.RechercherBande(tbDetail, 1), 2);
    EXPECT_EQ(bandes.RechercherBande(tbDetail, 3), -1);
    EXPECT_EQ(bandes.RechercherBande(tbDetail, 9), -1);
    EXPECT_EQ(bandes.TrouverBande(QStringLiteral("Lignes")), detail.get());
    // Band names are matched with their letter case, unlike the codes in the field index.
    EXPECT_EQ(bandes.TrouverBande(QStringLiteral("lignes")), nullptr);

    TListeComposants composants;
    auto surLimite = Label(10, 128);                 // bottom edge of band 1, top edge of band 2
    auto dehorsAncre = Label(10, 900, esTitre);      // on no band, anchored
    auto dehors = Label(10, 900);                    // on no band
    auto bordDroit = Label(748, 10);                 // right edge excluded
    for (const auto& c : {surLimite, dehorsAncre, dehors, bordDroit})
        composants.Ajoute(c);
    // The top and left edges of a band belong to it, the bottom and right ones don't. A label at y
    // = 128 therefore belongs to the band from 128 to 192 and not to the one ending at 128, and a
    // label at x = 748 belongs to none.
    bandes.TrouverComposantsEnfants(composants);
    EXPECT_EQ(surLimite->GetBandeMere(), detail.get());
    // An anchored component that lies on no band still gets a parent, the first band of the list.
    // Without an anchor it stays without one.
    EXPECT_EQ(dehorsAncre->GetBandeMere(), haut.get());
    EXPECT_EQ(dehors->GetBandeMere(), nullptr);
    EXPECT_EQ(bordDroit->GetBandeMere(), nullptr);
    // Only two of the four labels have a parent: the anchored one here and the one on the limit in
    // the detail band.
    EXPECT_EQ(haut->ComposantsEnfants().NbComposants(), 1);
    EXPECT_EQ(detail->ComposantsEnfants().NbComposants(), 1);
    EXPECT_EQ(bas->ComposantsEnfants().NbComposants(), 0);

    // Moving a band and recalculating restacks the others under it.
    bandes.Supprime(1, true);
    // The 64 is the height of the detail band, now first in the list; the bottom band must follow
    // directly under it.
    EXPECT_EQ(bas->Top, detail->Top + 64);
    bandes.DetruireComposants();
    EXPECT_EQ(surLimite->GetBandeMere(), nullptr);   // no band left behind a component
}

TEST(Bande, HauteurParTypeEtActivation)
{
    struct Cas { TTypeBande type; int hauteur; };
    const Cas cas[] = {{tbFDP, 1078}, {tbDetail, 64}, {tbDebutRupture, 96}, {tbFinRupture, 96},
                       {tbHautDePage, 128}, {tbBasDePage, 128}, {tbComplementaire, 33}, {tbEnfant, 33}};
    for (const Cas& c : cas) {
        TCBande b;
        // 33 is the height of none of the types, so a band that still has it afterwards was left
        // alone by SetTypeBande. That is expected of tbComplementaire and tbEnfant only.
        b.Height = 33;
        b.SetTypeBande(c.type);
        EXPECT_EQ(b.Height, c.hauteur) << int(c.type);
    }
    // No type is set here: a new TCBande is already the page band.
    TCBande page;
    page.SetActive(true);
    EXPECT_FALSE(page.Active());   // the page band never becomes active
    TCBande detail;
    detail.SetTypeBande(tbDetail);
    detail.SetActive(true);
    EXPECT_TRUE(detail.Active());
    // A new break band starts with the field name "RIEN", which also appears in its type text, and
    // with the height of tbDebutRupture.
    TCRupture rupture;
    EXPECT_EQ(rupture.Champ, QStringLiteral("RIEN"));
    EXPECT_EQ(rupture.TexteTypeBande(), QStringLiteral("Début de rupture RIEN"));
    EXPECT_EQ(rupture.Height, 96);
}

TEST(Composant, RectangleDeDestination)
{
    // Landscape: horizontal values scaled by Largeur / 1078, vertical ones by Hauteur / 748.
    TImprimante& imp = Imprimante();
    imp.Printer().setPageOrientation(QPageLayout::Landscape);
    // Printable area put in by hand, 3000 x 2000 from (50, 40), so that the results don't depend
    // on the printer of the machine.
    imp.InfosMargesImp = {QRect(50, 40, 3000, 2000), 3000, 2000};
    TCBouton c;
    c.SetBounds(0, 0, 1078, 748);
    // The far edges are scaled from position + size - 1. Across, 1077 * 3000 / 1078 = 2997.2 gives
    // 2997; down, 747 * 2000 / 748 = 1997.3 gives 1997. The offset of the printable area is then
    // added.
    EXPECT_EQ(c.Imprime(diImprimante), (TRectangle{50, 40, 50 + 2997, 40 + 1997}));
    imp.Printer().setPageOrientation(QPageLayout::Portrait);
    c.SetBounds(374, 539, 10, 10);
    // In portrait the two divisors change places. Across, 374 * 3000 / 748 = 1500 and 383 * 3000 /
    // 748 = 1536.1; down, 539 * 2000 / 1078 = 1000 and 548 * 2000 / 1078 = 1016.7, rounded to
    // 1017.
    EXPECT_EQ(c.Imprime(diImprimante), (TRectangle{50 + 1500, 40 + 1000, 50 + 1536, 40 + 1017}));
    // Imprimante() hands out a reference to shared data, so the values set by hand are cleared for
    // the code that runs later.
    imp.InfosMargesImp = {};

    // Window units for the preview; the PDF margin needs the engine.
    EXPECT_EQ(c.Imprime(diPrevu), (TRectangle{374, 539, 383, 548}));
    // ADD_FAILURE is reached only if nothing was thrown. EXPECT_THROW would not do, since the code
    // and the message are checked as well.
    try {
        c.Imprime(diPDF);
        ADD_FAILURE();
    } catch (const EMoteurImpression& e) {
        EXPECT_EQ(e.CodeErreur(), ceAutreErreur);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"ImpressionCDE\" non assigné !")));
    }
    TImpressionCDE moteur;
    c.ImpressionCDE = &moteur;
    // The margin is read from the engine and not written as a number, so the test holds whatever
    // its value. It shifts all four edges, leaving the size unchanged.
    const int m = moteur.ImprimantePDFActive().Marge;
    EXPECT_EQ(c.Imprime(diPDF), (TRectangle{374 + m, 539 + m, 383 + m, 548 + m}));
    try {
        // The engine is assigned by now, so this error comes from the destination itself, which
        // has no canvas.
        c.CanvasDestination(diFichiers);
        ADD_FAILURE();
    } catch (const EMoteurImpression& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Canvas non défini pour cette destination !")));
    }
}

TEST(Composant, TagDAncreEnConception)
{
    struct Cas { TEltStyle style; const char* tag; };
    const Cas cas[] = {{esAucun, ""}, {esFDP, "(fdp)"}, {esTitre, "(t)"}, {esTitre3, "(t3)"},
                       {esTexte5, "(tx5)"}, {esNombre1, "(n1)"}, {esForme2, "(f2)"}, {esCommentaire, "(comm)"}};
    for (const Cas& c : cas)
        EXPECT_EQ(TagEltStyle(c.style), QString::fromLatin1(c.tag));

    // In design mode the tag is drawn in green at the top-right corner.
    TCShape s;
    s.SetBounds(0, 0, 80, 40);
    s.AncreStyle = esForme2;
    s.SetContour(0);
    QImage image(80, 40, QImage::Format_RGB32);
    // Counts pixels that are clearly green: white fails on its red, black on its green, and grey
    // on one or the other. The wide limits also accept the blended edges of the letters.
    auto vert = [&] {
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x)
                n += image.pixelColor(x, y).green() > 60 && image.pixelColor(x, y).red() < 60 ? 1 : 0;
        return n;
    };
    image.fill(Qt::white);
    {
        QPainter p(&image);
        s.Paint(p);
    }
    // The anchor is set but design mode is not, so no tag may appear in the normal drawing.
    EXPECT_EQ(vert(), 0);
    s.SetModeConception(true);
    {
        QPainter p(&image);
        s.Paint(p);
    }
    // Only the presence of green is checked, because the exact number of pixels depends on the
    // font used.
    EXPECT_GT(vert(), 0);
}

TEST(FormatEtat, DepuisLeNom)
{
    struct Cas { const char* nom; TFormatEtat format; };
    // Letter case is ignored, digits may follow ".cde" as in numbered page files, and a leading
    // "*" decides before any extension. In "dossier.cde/etat" the extension belongs to the folder,
    // so the format stays unknown.
    const Cas cas[] = {{"ETAT.CDE", feCDE}, {"etat.cde3", feCDE}, {"C:\\X\\b.Xlsx", feExcel}, {"a.xls", feExcel},
                       {"a.XLSM", feExcel}, {"a.doc", feWord}, {"a.DOCX", feWord}, {"a.pdf", fePDF},
                       {"n.cmt", feCmt}, {"*TEtatBalance|2", feQuickRep}, {"rien.txt", feInconnu},
                       {"dossier.cde/etat", feInconnu}};
    for (const Cas& c : cas)
        EXPECT_EQ(FormatEtatFichier(QString::fromLatin1(c.nom)), c.format) << c.nom;
}

TEST(UtilsEditeur, TextesDeFusionEtChemins)
{
    EXPECT_EQ(ExtraireChampCle(QStringLiteral("CPT_NUM"), false), QStringLiteral("CPT_NUM"));
    // The flag chooses the part: false for the field name, true for the key. Without a semicolon
    // the whole text is the field and the key is empty.
    EXPECT_EQ(ExtraireChampCle(QStringLiteral("CPT_NUM"), true), QString());
    EXPECT_EQ(ExtraireChampCle(QStringLiteral("CPT_NUM;411;X"), false), QStringLiteral("CPT_NUM"));
    // Only the first semicolon separates, and later ones stay in the key.
    EXPECT_EQ(ExtraireChampCle(QStringLiteral("CPT_NUM;411;X"), true), QStringLiteral("411;X"));
    // After 130 letters the semicolon lies beyond the first 128 characters, so it is not seen and
    // no key is returned.
    EXPECT_EQ(ExtraireChampCle(QString(130, QLatin1Char('A')) + QStringLiteral(";K"), true), QString());   // 128 count
    // An empty key adds no semicolon, so what ExtraireChampCle splits can be put together again
    // unchanged.
    EXPECT_EQ(ComposerChampCle(QStringLiteral("CPT_NUM"), QString()), QStringLiteral("CPT_NUM"));
    EXPECT_EQ(ComposerChampCle(QStringLiteral("CPT_NUM"), QStringLiteral("411")), QStringLiteral("CPT_NUM;411"));

    const QString trente = QStringLiteral("C:\\Etats\\Compta\\Bilan\\abcd.cde");
    // 30 characters is the longest path left whole. The length is asserted because the test of the
    // limit depends on it: one more letter below, and the folders are replaced by "...".
    ASSERT_EQ(trente.size(), 30);
    EXPECT_EQ(RaccourcirChemin(trente), trente);
    EXPECT_EQ(RaccourcirChemin(QStringLiteral("C:\\Etats\\Compta\\Bilan\\abcde.cde")), QStringLiteral("C:\\...\\abcde.cde"));

    // 2.54 cm are one inch, so the result is the screen resolution itself.
    EXPECT_EQ(CmVersPixels(2.54f), PixelsParPouceEcran());
    EXPECT_FLOAT_EQ(DistancePoints(QPoint(0, 0), QPoint(3, 4)), 5.0f);
    EXPECT_TRUE(PointsEgaux(QPoint(2, 3), QPoint(2, 3)));
    EXPECT_FALSE(PointsEgaux(QPoint(2, 3), QPoint(3, 2)));

    // There and back through the record must lose nothing; two styles are combined to check that
    // neither replaces the other.
    TPolice f{QStringLiteral("Verdana"), 11, fsGras | fsBarre, 0x123456};
    TPolice g;
    EnregVersFont(FontVersEnreg(f), g);
    EXPECT_EQ(g, f);
}

namespace {
// A dataset of a kind without key search.
class DataSetSansCle : public TDataSet {
protected:
    // The bodies only make the class complete. TrouverCle has to refuse it for its kind, so none
    // of them needs to do real work.
    bool BookmarkValid(TBookmark) const override { return false; }
    void InternalOpen() override {}
    void InternalClose() override {}
    TBookmark InternalPost(bool, std::vector<TFieldValue>&) override { return {}; }
    void InternalDelete() override {}
    int ViewCount() const override { return 0; }
    TBookmark ViewRecordAt(int) const override { return {}; }
    int ViewPositionOf(TBookmark) const override { return -1; }
    const TFieldValue* RecordValues(TBookmark) const override { return nullptr; }
};
}

TEST(UtilsEditeur, TrouverCleSelonLeDataSet)
{
    TKWEMemTable t;
    t.FieldDefs().Add("CODE", ftString, 10, true);
    t.FieldDefs().Add("NOM", ftString, 20);
    t.IndexDefs().Add("PrimaryKey", "CODE", ixPrimary | ixUnique);
    // TrouverCle is given a value but no field name; CODE is the field of the index selected here.
    t.SetIndexName("PrimaryKey");
    t.Open();
    // Added out of order, so that a search can't succeed by relying on the order of insertion.
    for (const char* code : {"B", "A", "C"}) {
        t.Append();
        t.FieldByName("CODE")->SetAsString(QString::fromLatin1(code));
        t.FieldByName("NOM")->SetAsString(QStringLiteral("nom ") + QString::fromLatin1(code));
        t.Post();
    }
    EXPECT_TRUE(TrouverCle(t, QStringLiteral("C")));
    // A successful search also moves the dataset to the record found, which is why its other field
    // can be read directly.
    EXPECT_EQ(t.FieldByName("NOM")->AsString(), QStringLiteral("nom C"));
    EXPECT_FALSE(TrouverCle(t, QStringLiteral("Z")));

    // Not even opened: the refusal is expected from the kind of dataset and not from its state.
    DataSetSansCle autre;
    try {
        TrouverCle(autre, QStringLiteral("C"));
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Objet d'accès aux données non reconnu"));
    }
}

TEST(ListeImages, UneImageParNomExact)
{
    const QString dossier = kwetest::OutputDir() + QStringLiteral("/images");
    QDir().mkpath(dossier);
    const QString chemin = dossier + QStringLiteral("/Logo.png");
    QImage petite(4, 4, QImage::Format_RGB32);
    petite.fill(Qt::red);
    petite.save(chemin);
    // The list is shared by the whole process, so it is emptied first to make the counts below
    // exact.
    ListeImages().ToutSupprimer();
    TImage* a = ListeImages().LImages(chemin);
    // The same pointer means that the second request was served from the list and made no new
    // image.
    EXPECT_EQ(ListeImages().LImages(chemin), a);
    // The image was made in a 32-bit format without transparency, and it counts as 24 bits once
    // loaded from the file.
    EXPECT_EQ(a->BitsParPixel, 24);
    // Another letter case is another entry (the file system here tells them apart, so the
    // other spelling names no file and fails to load).
    EXPECT_THROW(ListeImages().LImages(dossier + QStringLiteral("/LOGO.png")), EInvalidGraphic);
    // The name that failed to load must leave no entry behind.
    EXPECT_EQ(ListeImages().Count(), 1);
    ListeImages().ToutSupprimer();
    EXPECT_EQ(ListeImages().Count(), 0);
    EXPECT_TRUE(ListeImages().Index.isEmpty());
}

TEST(DessinerBitmap, PlagesDeCouleurBlancTransparent)
{
    QImage page(40, 20, QImage::Format_RGB32);
    // The top byte of a pixel is not part of the colour, so it is masked on both sides. The page
    // is captured by reference, and each call counts its current state.
    auto compter = [&](QRgb couleur) {
        int n = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                n += (page.pixel(x, y) & 0xFFFFFFu) == (couleur & 0xFFFFFFu) ? 1 : 0;
        return n;
    };

    // An all-white 24-bit bitmap draws nothing on a grey page.
    QImage blanc(10, 5, QImage::Format_RGB888);
    blanc.fill(Qt::white);
    page.fill(QColor(128, 128, 128));
    {
        QPainter p(&page);
        DessinerBitmapParPlages(p, TImage(blanc, 24), QRect(0, 0, 40, 20));
    }
    // All 800 pixels keep the grey, so white is skipped and not painted over the page.
    EXPECT_EQ(compter(qRgb(128, 128, 128)), 40 * 20);

    // A 10x5 bitmap with a red run of 3 pixels on row 1, scaled by 2 and 4.
    QImage motif = blanc;
    // The run covers x = 2, 3 and 4 on the second row, with white on both sides.
    for (int x = 2; x < 5; ++x)
        motif.setPixelColor(x, 1, Qt::red);
    page.fill(QColor(128, 128, 128));
    {
        QPainter p(&page);
        DessinerBitmapParPlages(p, TImage(motif, 24), QRect(0, 0, 20, 20));
    }
    // 20 / 10 = 2 across and 20 / 5 = 4 down, so the run of 3 x 1 becomes 6 x 4 = 24 pixels.
    EXPECT_EQ(compter(qRgb(255, 0, 0)), 6 * 4);
    // The scaled run goes from x = 4 to 9 and from y = 4 to 7. Its first and last corners are red,
    // and x = 10, the first pixel after it, still shows the page, so neighbouring runs don't
    // overlap.
    EXPECT_EQ(page.pixel(4, 4) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(page.pixel(9, 7) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(page.pixel(10, 7) & 0xFFFFFFu, 0x808080u);

    // 8-bit palette bitmaps are read through their palette.
    QImage indexe = motif.convertToFormat(QImage::Format_Indexed8);
    page.fill(QColor(128, 128, 128));
    {
        QPainter p(&page);
        DessinerBitmapParPlages(p, TImage(indexe, 8), QRect(0, 0, 20, 20));
    }
    EXPECT_EQ(compter(qRgb(255, 0, 0)), 6 * 4);

    // Other depths are refused.
    QPainter p(&page);
    // The pixels are the same 24-bit ones each time and only the stated depth changes, so the
    // refusal rests on that number.
    for (int bits : {1, 4, 16, 32}) {
        try {
            DessinerBitmapParPlages(p, TImage(motif, bits), QRect(0, 0, 20, 20));
            ADD_FAILURE() << bits;
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Seuls les bitmaps 8bits et 24bits sont gérés !"));
        }
    }
}

TEST(DessinerBitmap, CopieTransparenteParMasque)
{
    QImage motif(4, 4, QImage::Format_RGB888);
    motif.fill(Qt::white);
    motif.setPixelColor(0, 0, Qt::blue);
    QImage page(4, 4, QImage::Format_RGB32);
    page.fill(Qt::green);
    {
        QPainter p(&page);
        // The last argument makes white transparent. The target has the size of the bitmap, so
        // each pixel can be checked at its own place.
        DessinerBitmapDIB(p, motif, QRect(0, 0, 4, 4), true);
    }
    EXPECT_EQ(page.pixel(0, 0) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(page.pixel(3, 3) & 0xFFFFFFu, 0x00FF00u);   // white let the page through
    {
        QPainter p(&page);
        // Without transparency the white pixels are painted as well and cover the green page.
        DessinerBitmapDIB(p, motif, QRect(0, 0, 4, 4), false);
    }
    EXPECT_EQ(page.pixel(3, 3) & 0xFFFFFFu, 0xFFFFFFu);
}
