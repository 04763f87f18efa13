// The text export filter: lines rebuilt from the texts' positions with the 6-unit tolerance,
// cells quoted and ended by ";", Windows-1252 text with CR LF line ends.
#include "platform/report/Rapport.h"
#include "platform/rtl/Exception.h"
#include "printing/apercu/U_Matricielle.h"
#include "tests/fixtures/TestSupport.h"

#include <QColor>
#include <QDir>
#include <gtest/gtest.h>

namespace {

struct Texte {
    double x, y;
    const char* texte;
};

QString FichierExport(const QString& nom)
{
    return QDir(kwetest::OutputDir()).filePath(nom);
}

}  // namespace

TEST(TexteExportFilter, LignesReconstruitesDesPositions)
{
    struct Cas {
        const char* nom;
        std::vector<std::vector<Texte>> pages;
        QByteArray attendu;
    };
    const std::vector<Cas> cas = {
        {"4 d'ecart: meme ligne, de gauche a droite", {{{50, 100, "b"}, {10, 104, "a"}}}, "\"a\";\"b\";\r\n"},
        {"6 d'ecart: deux lignes", {{{10, 100, "a"}, {50, 106, "b"}}}, "\"a\";\r\n\"b\";\r\n"},
        {"ordre d'arrivee sans importance", {{{50, 106, "b"}, {10, 100, "a"}}}, "\"a\";\r\n\"b\";\r\n"},
        {"5.9 d'ecart au-dessus: meme ligne", {{{40, 100, "b"}, {20, 94.1, "a"}}}, "\"a\";\"b\";\r\n"},
        {"trois colonnes et une ligne suivante",
         {{{100, 20, "c"}, {10, 20, "a"}, {55, 21, "b"}, {10, 40, "d"}}},
         "\"a\";\"b\";\"c\";\r\n\"d\";\r\n"},
        {"point-virgule, espace insecable et y trema deviennent des blancs",
         {{{10, 10, "1;2"}, {40, 10, "x\xC2\xA0y"}, {80, 10, "\xC3\xBFz"}}},
         "\"1 2\";\"x y\";\" z\";\r\n"},
        {"texte accentue en Windows-1252", {{{10, 10, "Prénom"}}}, "\"Pr\xE9nom\";\r\n"},
        {"page vide: un saut de ligne", {{}}, "\r\n"},
        {"deux pages", {{{10, 10, "p1"}}, {{10, 10, "p2"}}}, "\"p1\";\r\n\"p2\";\r\n"},
        {"aucune page", {}, ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString fichier = FichierExport(QStringLiteral("export.txt"));
        TTexteExportFilter filtre(fichier);
        const QFont police;
        filtre.Start(595, 842, police);
        for (const auto& page : c.pages) {
            filtre.NewPage();
            for (const Texte& t : page)
                filtre.TextOut(t.x, t.y, police, Qt::white, Qt::AlignLeft, QString::fromUtf8(t.texte));
            filtre.EndPage();
        }
        filtre.Finish();
        EXPECT_EQ(kwetest::ReadFile(fichier), c.attendu);
        EXPECT_EQ(filtre.NombrePages(), int(c.pages.size()));
    }
}

TEST(TexteExportFilter, ExporteLesPagesDUnRapport)
{
    // Two labels side by side on each strings-band line; a page break after the second line.
    TRapport r;
    TBande* b = r.AjouterBande(TTypeBandeRapport::Chaines, QStringLiteral("Lignes"));
    b->Hauteur = 5;
    auto* gauche = b->Ajouter<TEtiquetteRapport>(QStringLiteral("Gauche"));
    gauche->Source = TEtiquetteRapport::TSource::LigneChaines;
    gauche->Largeur = 60;
    auto* droite = b->Ajouter<TEtiquetteRapport>(QStringLiteral("Droite"));
    droite->Gauche = 100;
    droite->Largeur = 60;
    droite->Police.setPointSize(14);   // taller text, same top: still the same line
    b->AvantImpression = [droite](TBande& bande, bool&) {
        droite->Texte = QStringLiteral("n°%1").arg(bande.IndexLigne() + 1);
    };
    b->ApresImpression = [](TBande& bande, bool) {
        if (bande.IndexLigne() == 1)
            bande.Rapport().NouvellePage();
    };
    b->Lignes = {QStringLiteral("un"), QStringLiteral("deux; et demi"), QStringLiteral("trois")};
    r.Prepare();
    ASSERT_EQ(r.Pages().NombrePages(), 2);
    const QString fichier = FichierExport(QStringLiteral("export_rapport.txt"));
    TTexteExportFilter filtre(fichier);
    filtre.Exporter(r.Pages());
    EXPECT_EQ(kwetest::ReadFile(fichier),
              QByteArray("\"un\";\"n\xB0\x31\";\r\n\"deux  et demi\";\"n\xB0\x32\";\r\n\"trois\";\"n\xB0\x33\";\r\n"));
}

TEST(TexteExportFilter, FichierImpossibleACreer)
{
    TTexteExportFilter filtre(QStringLiteral("/dossier-inexistant/export.txt"));
    EXPECT_THROW(filtre.Start(595, 842, QFont()), EInOutError);
}
