// Loading states: zipped layouts, style files, document states, missing files, page files.
#include "printing/miseenpage/U_FichiersEditeur.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "tests/printing/FauxBureautique.h"
#include "tests/fixtures/FabriqueCDE.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

using namespace fabriquecde;

namespace {
// Each test works in a folder of its own and sees it as its temporary folder.
class ChargementEtat : public ::testing::Test {
protected:
    // The folder is named after the running test, so tests don't meet each other's files, and it
    // is wiped first so that leftovers of an earlier run can't satisfy a check on existing files.
    // TMPDIR is redirected only once the tmp subfolder exists.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Dossier = kwetest::OutputDir() + QStringLiteral("/chargement/") + QString::fromLatin1(info->name());
        QDir(Dossier).removeRecursively();
        QDir().mkpath(Dossier + QStringLiteral("/tmp"));
        // An unset variable and an empty one both read back as an empty array, and TearDown treats
        // both as unset.
        FAncienTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(Temp()));
    }
    // Runs even when a test stops early on a failed ASSERT, so the lists are emptied and the
    // process-wide TMPDIR is put back in that case too.
    void TearDown() override
    {
        Bandes.DetruireComposants();
        Composants.DetruireComposants();
        if (FAncienTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FAncienTmp);
    }
    QString Temp() const { return Dossier + QStringLiteral("/tmp"); }
    // The path is relative to the test's folder, not to tmp inside it, so files written here don't
    // show up in ContenuTemp().
    QString Ecrire(const QString& Nom, const QByteArray& Octets)
    {
        const QString chemin = Dossier + QLatin1Char('/') + Nom;
        kwetest::WriteFile(chemin, Octets);
        return chemin;
    }
    // Folders and hidden files are listed too, at every depth, so an empty result means that not
    // even an empty extraction folder is left behind.
    QStringList ContenuTemp() const
    {
        QStringList l;
        for (QDirIterator it(Temp(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();)
            l << it.next();
        return l;
    }
    // Loads into the header and lists shared by the whole test. Where a load has filled the lists,
    // the test destroys both before the next one, so that its counts concern a single file.
    void Charger(const QString& Fichier, const QString& Style = QString())
    {
        ChargerFichierCDE(Fichier, Entete, Bandes, Composants, Style);
    }
    // Turns the outcome of a load into a value to compare: ceOk if nothing was thrown, otherwise
    // the code of the EMoteurImpression. Exceptions of other types pass through and fail the test.
    // Message is written only on a caught error, so after a success it still holds its former
    // text.
    TCodeErreur CodeDe(const std::function<void()>& f, QString* Message = nullptr)
    {
        try {
            f();
        } catch (const EMoteurImpression& e) {
            if (Message)
                *Message = e.Message();
            return e.CodeErreur();
        }
        return ceOk;
    }

    QString Dossier;
    TListeBandes Bandes;
    TListeComposants Composants;
    TEnregHeader Entete;

private:
    QByteArray FAncienTmp;
};

// A zip archive with the given entries (names as stored).
void EcrireZip(const QString& Chemin, const std::vector<std::pair<QByteArray, QByteArray>>& Entrees)
{
    int erreur = 0;
    // ZIP_TRUNCATE starts from an empty archive even if one of that name exists, so no old entry
    // survives.
    zip_t* z = zip_open(QFile::encodeName(Chemin).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erreur);
    ASSERT_NE(z, nullptr);
    for (const auto& [nom, octets] : Entrees) {
        // The last argument, 0, leaves the buffer to the caller. libzip reads it only in
        // zip_close, so the byte arrays must live until then; they do, because Entrees belongs to
        // the caller.
        zip_source_t* s = zip_source_buffer(z, octets.constData(), zip_uint64_t(octets.size()), 0);
        ASSERT_GE(zip_file_add(z, nom.constData(), s, ZIP_FL_ENC_UTF_8), 0);
    }
    // The archive is written to disk at this point, so most write errors appear here and not when
    // entries are added. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(zip_close(z), 0);
}

// Builds a label record field by field, by byte offset. The text starts at 16 and the next field
// at 272, which leaves 256 bytes for the 255 characters allowed and one more. The style anchor is
// the last of the 322 bytes, at 321. The label is 20 high and runs from 40 to 300 across.
QByteArray LabelAncre(int top, uint8_t ancre, int32_t taille, int32_t couleur, const QByteArray& texte)
{
    Enreg e(322);
    e.rect(0, 40, top, 300, top + 20).str(16, 255, texte).u8(272, 1).u8(273, 1).i32(274, 0xFFFFFF);
    e.police(278, 0, "Arial", taille, couleur).u8(320, 0).u8(321, ancre);
    return e.b;
}

// Same method for a shape of 40 high. The offsets follow each other without a gap: brush at 16,
// four-byte values at 17 and 21, shape kind at 25, another four-byte value at 26, and the anchor
// in the last byte, 30 of a 31-byte record.
QByteArray ShapeAncre(int top, uint8_t ancre, uint8_t forme, uint8_t pinceau, int32_t couleur)
{
    Enreg e(31);
    e.rect(0, 40, top, 200, top + 40).u8(16, pinceau).i32(17, 1).i32(21, couleur).u8(25, forme).i32(26, 0).u8(30, ancre);
    return e.b;
}

// The band runs from 0 to 1078, so the components made by the two builders above, with tops from 5
// to 1000 in these tests, fall inside it.
QByteArray Page()
{
    return EnregBande(0, 1078, 0xFFFFFF, tbFDP, "Page");
}

// At a resolution of 96 one drawing unit is one pixel of a page rendered at 96 dpi, so the
// rectangle should come back as about 200 x 100 pixels. The painter is destroyed before the
// writer, in reverse order of declaration, and the file is complete when the caller gets its path.
QString CreerPDF(const QString& Chemin)
{
    QPdfWriter pdf(Chemin);
    pdf.setResolution(96);
    QPainter p(&pdf);
    p.fillRect(QRect(50, 50, 200, 100), Qt::blue);
    return Chemin;
}

// One band and two components: the tests that load this state count on exactly these numbers.
const std::vector<Entree> kEtatSimple = {{teBande, Page()}, {teLabel, EnregLabel()}, {teShape, EnregShape()}};
}

TEST_F(ChargementEtat, ZippeCommeLeFichierSimpleSansRienLaisser)
{
    // The same bytes go into the plain file and into both archives, so any difference found below
    // comes from the way they were loaded.
    const QByteArray octets = Fichier(13, Header(), kEtatSimple);
    const QString simple = Ecrire(QStringLiteral("simple/ETAT.cde"), octets);
    const QString zippe = Dossier + QStringLiteral("/ETAT.cde");
    EcrireZip(zippe, {{"ETAT.cde", octets}});
    // An entry named otherwise is read under its own name.
    const QString autreNom = Dossier + QStringLiteral("/AUTRE.cde");
    EcrireZip(autreNom, {{"dossier/interne.cde", octets}});

    // The plain file is loaded once into lists of its own, which stay filled as the reference
    // while the fixture's lists are filled and emptied for each archive.
    TListeBandes b2;
    TListeComposants c2;
    TEnregHeader h2;
    ChargerFichierCDE(simple, h2, b2, c2);
    for (const QString& f : {zippe, autreNom}) {
        Charger(f);
        EXPECT_EQ(Entete, h2);
        ASSERT_EQ(Composants.NbComposants(), c2.NbComposants());
        // Positions start at 1. Comparing what Copier() returns checks the content of each pair of
        // components, where the count alone would accept two different labels.
        for (int i = 1; i <= c2.NbComposants(); ++i)
            EXPECT_EQ(Composants.LComposant(i)->Copier(), c2.LComposant(i)->Copier());
        EXPECT_EQ(Bandes.NbComposants(), 1);
        // The check comes after each load, so an extracted copy left by the first archive can't be
        // blamed on the second.
        EXPECT_EQ(ContenuTemp(), QStringList());
        Bandes.DetruireComposants();
        Composants.DetruireComposants();
    }
    // TearDown knows only the fixture's lists, so these two are destroyed by hand.
    b2.DetruireComposants();
    c2.DetruireComposants();
}

// The first two archives have an entry name that leads out of the extraction folder and must fail
// as a decompression error. The third has a harmless name but content that is no layout, so it
// gets as far as the format check and fails there with another code.
TEST_F(ChargementEtat, ZipQuiSortDeSonDossierRefuse)
{
    const QByteArray octets = Fichier(13, Header(), kEtatSimple);
    struct Cas { const char* nom; std::vector<std::pair<QByteArray, QByteArray>> entrees; };
    const Cas cas[] = {
        {"remonte", {{"../../evade.cde", octets}}},
        {"absolu", {{"/tmp/evade.cde", octets}}},
        {"pas_un_layout", {{"ETAT.cde", QByteArray("bonjour")}}},
    };
    for (const Cas& c : cas) {
        const QString zippe = Dossier + QStringLiteral("/%1.cde").arg(QString::fromLatin1(c.nom));
        EcrireZip(zippe, c.entrees);
        QString message;
        const TCodeErreur code = CodeDe([&] { Charger(zippe); }, &message);
        // The comparison binds tighter than the conditional, so the expected code is chosen by the
        // case's name: ceMauvaisFormat for "pas_un_layout", ceDecompressionImpossible for
        // "remonte" and "absolu".
        EXPECT_EQ(code, QByteArray(c.nom) == "pas_un_layout" ? ceMauvaisFormat : ceDecompressionImpossible) << c.nom;
        // The message must give the path of the archive the user chose, including for the case
        // where the bad content is that of the entry inside it.
        EXPECT_TRUE(message.contains(zippe)) << message.toStdString();
        // A refused archive has to leave the temporary folder as empty as a loaded one.
        EXPECT_EQ(ContenuTemp(), QStringList()) << c.nom;
    }
    // From an extraction folder directly under tmp, "../../evade.cde" leads to the test's own
    // folder, and the absolute name leads to /tmp. Neither place may have received the file.
    EXPECT_FALSE(QFileInfo::exists(Dossier + QStringLiteral("/evade.cde")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evade.cde")));
}

TEST_F(ChargementEtat, StyleRemplaceLeFondDePageEtDeplaceLeTitre)
{
    // Four components, one for each way a style can act: a page background to be replaced, a title
    // and a shape to be restyled, and a label without anchor that must stay as it is.
    const QString etat = Ecrire(QStringLiteral("ETAT.cde"),
                                Fichier(13, Header(),
                                        {{teBande, Page()},
                                         {teLabel, LabelAncre(10, esFDP, 8, 0, "Ancien fond")},
                                         {teLabel, LabelAncre(100, esTitre, 10, 0, "Titre")},
                                         {teShape, ShapeAncre(200, esForme1, cstRectangle, bsClear, 0xFFFFFF)},
                                         {teLabel, LabelAncre(300, esAucun, 8, 0, "Libre")}}));
    const QString style = Ecrire(QStringLiteral("STYLE.cde"),
                                 Fichier(13, Header(),
                                         {{teBande, Page()},
                                          {teLabel, LabelAncre(5, esFDP, 8, 0x808080, "Nouveau fond")},
                                          {teOle, Enreg(275).zone(0, EnregOle("logo.pdf")).u8(272, esFDP).b},
                                          {teShape, ShapeAncre(1000, esFDP, cstHBLigne, bsSolid, 0)},
                                          {teLabel, LabelAncre(50, esTitre, 12, 0x0000FF, "Titre du style")},
                                          {teShape, ShapeAncre(60, esForme1, cstRoundRect, bsSolid, 0xC0C0C0)}}));
    Charger(etat, style);
    // Used only in the failure message of the count below: type name, cut to its last 8
    // characters, and caption of each component.
    QStringList textes;
    for (int i = 1; i <= Composants.NbComposants(); ++i)
        textes << QString::fromLatin1(typeid(*Composants.LComposant(i)).name()).right(8) + QLatin1Char(':') +
                      Composants.LComposant(i)->Caption;
    // Five is two plus three: the label and the line of the style's background, then the layout's
    // title, shape and free label. The style's own title and shape only lend their looks and are
    // not added.
    ASSERT_EQ(Composants.NbComposants(), 5) << textes.join(QLatin1Char(' ')).toStdString();
    // The style's page background comes first, marked, without its document (no document given).
    EXPECT_EQ(Composants.LComposant(1)->Caption, QStringLiteral("Nouveau fond"));
    EXPECT_TRUE(Composants.LComposant(1)->ComposantStyle);
    // In the style file the document component stands between the label and this line. Finding the
    // line in second place shows that the document component was dropped.
    EXPECT_EQ(typeid(*Composants.LComposant(2)), typeid(TCShape));
    EXPECT_TRUE(Composants.LComposant(2)->ComposantStyle);
    // The layout's own background is gone; the title takes the style's font and moves up by 3.
    auto* titre = dynamic_cast<TCLabel*>(Composants.LComposant(3));
    ASSERT_NE(titre, nullptr);
    // Only the look comes from the style: the text stays the layout's and not "Titre du style",
    // and the component is not marked as belonging to the style.
    EXPECT_EQ(titre->Caption, QStringLiteral("Titre"));
    EXPECT_EQ(titre->Font.Size, 12);
    EXPECT_EQ(titre->Font.Color, 0x0000FF);
    // 12 points at 96 dpi are 12 * 96 / 72 = 16 pixels, given as a negative height. The former 10
    // points are 13.3 pixels, or 13 once rounded, and 16 - 13 is the 3 by which the top moves from
    // 100 to 97.
    EXPECT_EQ(titre->Font.Hauteur(96), -16);
    EXPECT_EQ(titre->Top, 100 - 3);
    EXPECT_FALSE(titre->ComposantStyle);
    auto* forme = dynamic_cast<TCShape*>(Composants.LComposant(4));
    ASSERT_NE(forme, nullptr);
    // The kind of shape, the brush and the colour all change: the layout had a white rectangle
    // with a clear brush.
    EXPECT_EQ(forme->Shape(), cstRoundRect);
    EXPECT_EQ(forme->StylePinceau, bsSolid);
    EXPECT_EQ(forme->Color, 0xC0C0C0);
    EXPECT_EQ(Composants.LComposant(5)->Caption, QStringLiteral("Libre"));
    // Only the layout's page band; the style file's band is not kept.
    EXPECT_EQ(Bandes.NbComposants(), 1);
    EXPECT_EQ(Entete._NomEtat, QStringLiteral("Bilan annuel"));
    // Every component lies on the page band.
    EXPECT_EQ(Bandes.Bande(1)->ComposantsEnfants().NbComposants(), 5);
}

// The style file holds plain text on purpose: reading it fails with ceMauvaisFormat, so the code
// returned tells whether it was read.
TEST_F(ChargementEtat, SansAncreLeStyleNEstPasLu)
{
    const QString etat = Ecrire(QStringLiteral("ETAT.cde"), Fichier(13, Header(), {{teBande, Page()}, {teShape, EnregShape(0)}}));
    Enreg sansAncre(31);
    // Copies the same shape record and then clears byte 30, the anchor. The two layouts differ in
    // nothing else, so the anchor alone decides the outcome.
    sansAncre.zone(0, EnregShape(0)).u8(30, 0);
    const QString etat2 = Ecrire(QStringLiteral("ETAT2.cde"), Fichier(13, Header(), {{teBande, Page()}, {teShape, sansAncre.b}}));
    const QString style = Ecrire(QStringLiteral("STYLE.cde"), QByteArray("ce n'est pas un layout"));
    // A layout with an anchored component reads the style file (which is not a layout)...
    EXPECT_EQ(CodeDe([&] { Charger(etat, style); }), ceMauvaisFormat);
    // Emptied so that the single component counted at the end can only come from the second load.
    Bandes.DetruireComposants();
    Composants.DetruireComposants();
    // ... one without does not even open it.
    EXPECT_EQ(CodeDe([&] { Charger(etat2, style); }), ceOk);
    EXPECT_EQ(Composants.NbComposants(), 1);
}

TEST_F(ChargementEtat, FichiersAbsentsEtEtatsSansLayout)
{
    QString message;
    const QString absent = Dossier + QStringLiteral("/ABSENT.cde");
    EXPECT_EQ(CodeDe([&] { Charger(absent); }, &message), ceOuvertureImpossible);
    EXPECT_TRUE(message.contains(absent));
    const QString etat = Ecrire(QStringLiteral("ETAT.cde"), Fichier(13, Header(), kEtatSimple));
    // The layout itself is good here and only the style is missing. The whole load fails, the
    // message names the style's path, and no component is kept.
    EXPECT_EQ(CodeDe([&] { Charger(etat, absent); }, &message), ceOuvertureImpossible);
    EXPECT_TRUE(message.contains(absent));
    EXPECT_EQ(Composants.NbComposants(), 0);

    // A name starting with "*" names a state and not a file, so the load succeeds although nothing
    // of that name exists on disk.
    EXPECT_EQ(CodeDe([&] { Charger(QStringLiteral("*TEtatBalance")); }), ceOk);
    // The content is no layout, yet the load returns ceOk and adds nothing: the extension alone
    // settles that there is no layout to read.
    const QString note = Ecrire(QStringLiteral("note.cmt"), QByteArray("texte"));
    EXPECT_EQ(CodeDe([&] { Charger(note); }), ceOk);
    EXPECT_EQ(Composants.NbComposants() + Bandes.NbComposants(), 0);
}

// A workbook state becomes one page showing the workbook's active sheet, copied as a picture by
// the spreadsheet program and closed without saving; a document that cannot be shown (no office
// program) leaves its name followed by "?". With a style file, the style's document component
// shows the state's workbook.
TEST_F(ChargementEtat, ClasseurEtDocumentSurUnePage)
{
    fauxbureautique::GardeFabriques garde;
    fauxbureautique::Journal journal;
    // The factory captures the journal by reference, so it may only be called while this test's
    // variables exist.
    KWEExcel::FabriqueExcel = [&] {
        auto e = std::make_unique<fauxbureautique::FauxExcel>(journal);
        // Paints the sheet that the test later looks for: pixel (10, 10) lies inside this blue
        // rectangle of 300 x 200.
        e->Pages = [](QPainter& p, QPdfWriter&) { p.fillRect(QRect(0, 0, 300, 200), Qt::blue); };
        return std::unique_ptr<TExcelApplication>(std::move(e));
    };
    // Two bytes are enough as a workbook, since FauxExcel paints its page itself and does not take
    // it from the file.
    const QString classeur = Ecrire(QStringLiteral("compte.xlsx"), QByteArray("PK"));
    Charger(classeur);
    EXPECT_EQ(Entete._TypeAcces, taEnreg);
    ASSERT_EQ(Bandes.NbComposants(), 1);
    ASSERT_EQ(Composants.NbComposants(), 1);
    auto* ole = dynamic_cast<TCOle*>(Composants.LComposant(1));
    ASSERT_NE(ole, nullptr);
    // When a document can't be shown, its name and "?" are put in the caption. An empty caption
    // together with a picture means the copy worked.
    EXPECT_TRUE(ole->Caption.isEmpty());
    ASSERT_FALSE(ole->Picture.isNull());
    EXPECT_EQ(ole->Picture.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(ole->Width, ole->Picture.width()) << "sized to the sheet";
    // The whole journal is compared as one text, so a missing call, an extra one or a change of
    // order fails, including a workbook closed twice or never.
    EXPECT_EQ(journal.Texte(), QStringList({QStringLiteral("Connect"), QStringLiteral("Open ") + classeur,
                                            QStringLiteral("Export 1"), QStringLiteral("Close 1 without saving")})
                                   .join(QLatin1Char('\n')));
    Bandes.DetruireComposants();
    Composants.DetruireComposants();

    // The style's document component, at its own size, shows the workbook.
    const QString style = Ecrire(QStringLiteral("STYLE.cde"),
                                 Fichier(13, Header(),
                                         {{teLabel, LabelAncre(5, esFDP, 8, 0, "Cabinet")},
                                          {teOle, Enreg(275).zone(0, EnregOle("")).u8(272, esFDP).b}}));
    Charger(classeur, style);
    // Two components, both from the style: the workbook takes the place inside the style's
    // document component and gets none of its own.
    ASSERT_EQ(Composants.NbComposants(), 2);
    ole = dynamic_cast<TCOle*>(Composants.LComposant(2));
    ASSERT_NE(ole, nullptr);
    EXPECT_TRUE(ole->ComposantStyle);
    // The style's component now carries the path of the loaded workbook as its file name.
    EXPECT_EQ(ole->NomFichier(), classeur);
    EXPECT_FALSE(ole->Picture.isNull());
    // With a style the rectangle is the one from the style's record. Without one, as above, the
    // width followed the picture.
    EXPECT_EQ(ole->BoundsRect(), (TRectangle{300, 400, 500, 600}));
    Bandes.DetruireComposants();
    Composants.DetruireComposants();

    // Without an office program.
    KWEExcel::FabriqueExcel = []() -> std::unique_ptr<TExcelApplication> {
        throw EOleSysError(QStringLiteral("Impossible de créer \"Excel.Application\""));
    };
    // PATH belongs to the whole process and TearDown puts back only TMPDIR, so the old value is
    // kept for the end of this test.
    const QByteArray path = qgetenv("PATH");
    // The test's tmp folder holds no program, so nothing can be found by name through PATH.
    qputenv("PATH", QFile::encodeName(Dossier + QStringLiteral("/tmp")));
    const QString texte = Ecrire(QStringLiteral("lettre.docx"), QByteArray("PK"));
    // Both kinds of document must end the same way. For the workbook, the EOleSysError thrown by
    // the factory must not come out of Charger but turn into the caption.
    for (const QString& f : {classeur, texte}) {
        Charger(f);
        ASSERT_EQ(Composants.NbComposants(), 1);
        EXPECT_EQ(Composants.LComposant(1)->Caption, f + QLatin1Char('?'));
        Bandes.DetruireComposants();
        Composants.DetruireComposants();
    }
    qputenv("PATH", path);
}

TEST_F(ChargementEtat, DocumentPDFSurUnePage)
{
    const QString pdf = CreerPDF(Dossier + QStringLiteral("/releve.pdf"));
    Charger(pdf);
    EXPECT_EQ(Entete._TypeAcces, taEnreg);
    EXPECT_EQ(Entete._Orientation, 0);
    ASSERT_EQ(Bandes.NbComposants(), 1);
    // A document has no layout of its own, so the load makes up one page band of 748 x 1078, the
    // portrait page size.
    EXPECT_EQ(Bandes.Bande(1)->BoundsRect(), (TRectangle{0, 0, 748, 1078}));
    ASSERT_EQ(Composants.NbComposants(), 1);
    auto* ole = dynamic_cast<TCOle*>(Composants.LComposant(1));
    ASSERT_NE(ole, nullptr);
    EXPECT_FALSE(ole->Picture.isNull());
    EXPECT_TRUE(ole->FeuilleExcelComplete);
    // The first page at 96 dpi: an A4 page is about 794 x 1123 pixels.
    EXPECT_NEAR(ole->Width, 794, 2);
    int bleus = 0;
    // The painted rectangle covers 200 x 100 = 20000 pixels. The threshold of 150 * 80 = 12000
    // leaves room for blended edges and small differences in scale, yet a blank page or a stray
    // mark can't reach it.
    for (int y = 0; y < ole->Picture.height(); ++y)
        for (int x = 0; x < ole->Picture.width(); ++x)
            bleus += ole->Picture.pixelColor(x, y) == QColor(Qt::blue) ? 1 : 0;
    EXPECT_GT(bleus, 150 * 80);
    Bandes.DetruireComposants();
    Composants.DetruireComposants();

    // With a style file: the style's page background, not its document component.
    const QString style = Ecrire(QStringLiteral("STYLE.cde"),
                                 Fichier(13, Header(),
                                         {{teLabel, LabelAncre(5, esFDP, 8, 0, "Cabinet")},
                                          {teOle, Enreg(275).zone(0, EnregOle("")).u8(272, esFDP).b}}));
    Charger(pdf, style);
    // One component, the style's label: the list holds neither the style's document component nor
    // one for the PDF, unlike the workbook case, where the document component is kept.
    ASSERT_EQ(Composants.NbComposants(), 1);
    EXPECT_EQ(Composants.LComposant(1)->Caption, QStringLiteral("Cabinet"));
}

TEST_F(ChargementEtat, PolicePourLesZonesDeCommentaire)
{
    // The title comes first and has another size, so a result of 11 shows that the label was
    // chosen by its anchor and not by its position.
    const QString style = Ecrire(QStringLiteral("STYLE.cde"),
                                 Fichier(13, Header(),
                                         {{teLabel, LabelAncre(5, esTitre, 20, 0, "Titre")},
                                          {teLabel, LabelAncre(9, esCommentaire, 11, 0x00FF00, "Commentaire")}}));
    const auto police = PoliceZoneCommentaire(style);
    ASSERT_TRUE(police.has_value());
    EXPECT_EQ(police->Size, 11);
    EXPECT_EQ(police->Color, 0x00FF00);
    // A valid layout without a comment label gives an empty result and not an error.
    const QString sans = Ecrire(QStringLiteral("SANS.cde"), Fichier(13, Header(), {}));
    EXPECT_FALSE(PoliceZoneCommentaire(sans).has_value());
}

// ChargerEtatCDE takes the path from the engine's NomFichier and fills the engine's own header,
// bands and components; the fixture's lists are not used here.
TEST_F(ChargementEtat, MoteurLieAuChargeur)
{
    TImpressionCDE moteur;
    moteur.NomFichier = Ecrire(QStringLiteral("ETAT.cde"), Fichier(13, Header(), kEtatSimple));
    ChargerEtatCDE(moteur);
    EXPECT_EQ(moteur.Header._Table, QStringLiteral("ECRITURE"));
    ASSERT_EQ(moteur.Composants.NbComposants(), 2);
    // The loader must set this pointer back to the engine: a component asked for its PDF rectangle
    // without it throws.
    EXPECT_EQ(moteur.Composants.LComposant(1)->ImpressionCDE, &moteur);
    EXPECT_EQ(moteur.Bandes.Bande(1)->ComposantsEnfants().NbComposants(), 2);
}

TEST_F(ChargementEtat, FichiersDePagesNumerotes)
{
    TEnregHeader h;
    h._NomEtat = QStringLiteral("Pages");
    const QString base = Dossier + QStringLiteral("/ETAT");
    TIVFImprimante& ivf = IVFImprimante();
    // The base path has no extension. The writer adds ".cde" and the page number, which gives
    // ETAT.cde1 to ETAT.cde3.
    ivf.DebutDocument(base, h);
    for (int page = 1; page <= 3; ++page) {
        // DebutDocument has already begun page 1, so a new page is asked for only from the second
        // one on. Three pages therefore need two calls.
        if (page > 1)
            ivf.NouvellePage();
        TCBande bande;
        bande.SetBounds(0, 0, 748, 1078);
        ivf.Imprimer(bande);
        // Page n gets n labels, so the count read back tells the pages apart: 1, 2 and 3.
        for (int i = 0; i < page; ++i) {
            TCLabel l;
            l.SetBounds(10, 10 + 30 * i, 100, 20);
            l.Caption = QStringLiteral("Page %1 ligne %2").arg(page).arg(i + 1);
            ivf.Imprimer(l);
        }
    }
    ivf.FinDocument();
    EXPECT_EQ(ivf.NbPages, 3);
    // Once the document is finished there is no page to write to, and printing has to throw.
    EXPECT_THROW(ivf.Imprimer(TCLabel()), EInOutError);
    for (int page = 1; page <= 3; ++page) {
        const QString f = base + QStringLiteral(".cde") + QString::number(page);
        ASSERT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        Charger(f);
        EXPECT_EQ(Entete._NomEtat, QStringLiteral("Pages"));
        EXPECT_EQ(Bandes.NbComposants(), 1);
        ASSERT_EQ(Composants.NbComposants(), page);
        // The last label of a page has a line number equal to the page number, for example "Page 2
        // ligne 2" at position 2. arg() replaces both %1 markers with the same value.
        EXPECT_EQ(Composants.LComposant(page)->Caption, QStringLiteral("Page %1 ligne %1").arg(page));
        Bandes.DetruireComposants();
        Composants.DetruireComposants();
    }
    // Finishing the document must not leave a further file after the last page.
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral(".cde4")));
}
