// Flat routines over tree nodes and the window registry: a node's image index and the icon it
// shows; CreerFiche through the process's registry.
#include "forms/U_UtilsDivers_Fenetres.h"
#include "tests/fixtures/TestSupport.h"

#include <QImage>
#include <QPixmap>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QIcon Carre(Qt::GlobalColor couleur)
{
    QPixmap p(16, 16);
    p.fill(couleur);
    return QIcon(p);
}

QImage ImageDe(const QIcon& icone)
{
    return icone.isNull() ? QImage() : icone.pixmap(16, 16).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(UtilsDiversNoeuds, AffecterImageNoeudShowsTheIconOfItsIndex)
{
    QTreeWidget arbre;
    DefinirImagesArbre(&arbre, {Carre(Qt::red), Carre(Qt::green), Carre(Qt::blue)});
    auto* racine = new QTreeWidgetItem(&arbre, {QStringLiteral("Dossier")});
    auto* feuille = new QTreeWidgetItem(racine, {QStringLiteral("Pièce")});
    EXPECT_EQ(ImageIndexNoeud(feuille), -1);   // a new node has no image

    struct Cas {
        const char* Nom;
        int Index;
        QImage Attendu;
    };
    const Cas cas[] = {
        {"last image", 2, ImageDe(Carre(Qt::blue))},
        {"first image", 0, ImageDe(Carre(Qt::red))},
        {"no image", -1, QImage()},
        {"beyond the list", 3, QImage()},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        AffecterImageNoeud(feuille, c.Index, true);
        EXPECT_EQ(ImageIndexNoeud(feuille), c.Index);
        EXPECT_EQ(SelectedIndexNoeud(feuille), c.Index);
        EXPECT_EQ(ImageDe(feuille->icon(0)), c.Attendu);
    }
    EXPECT_EQ(ImageIndexNoeud(racine), -1);   // only that node changed
    AffecterImageNoeud(nullptr, 1, true);      // no node: nothing happens
}

class TFicheEssai : public QWidget {
public:
    explicit TFicheEssai(QWidget* parent = nullptr) : QWidget(parent) { ++Creations; }
    static inline int Creations = 0;
};

TEST(UtilsDiversFiches, CreerFicheCreatesOnceThroughTheProcessRegistry)
{
    EXPECT_EQ(&ObtenirCreerFiches(), &KWECreerFiches());
    TFicheEssai* fiche = nullptr;
    TFicheEssai::Creations = 0;
    CreerFiche(fiche);
    ASSERT_NE(fiche, nullptr);
    TFicheEssai* premiere = fiche;
    CreerFiche(fiche);
    EXPECT_EQ(fiche, premiere);
    EXPECT_EQ(TFicheEssai::Creations, 1);
    const auto liste = ObtenirCreerFiches().ListeFiches();
    EXPECT_NE(std::find(liste.begin(), liste.end(), static_cast<const void*>(&fiche)), liste.end());
    ObtenirCreerFiches().DetruireFiches();
    EXPECT_EQ(fiche, nullptr);
}

// A window held in a member goes with its holder: freed, and its variable forgotten, so that a
// later DetruireFiches never reads the member of an object that is gone.
TEST(UtilsDiversFiches, LibererFicheOublieLaVariableDUnMembre)
{
    struct TDetenteur {
        TFicheEssai* Fiche = nullptr;
        ~TDetenteur() { KWECreerFiches().LibererFiche(Fiche); }
    };
    bool detruite = false;
    const void* adresse = nullptr;
    {
        TDetenteur d;
        KWECreerFiches().CreerFiche(d.Fiche);
        ASSERT_NE(d.Fiche, nullptr);
        QObject::connect(d.Fiche, &QObject::destroyed, [&detruite] { detruite = true; });
        adresse = &d.Fiche;
    }
    EXPECT_TRUE(detruite);
    const auto liste = KWECreerFiches().ListeFiches();
    EXPECT_EQ(std::find(liste.begin(), liste.end(), adresse), liste.end());
    KWECreerFiches().DetruireFiches();
}

}  // namespace
