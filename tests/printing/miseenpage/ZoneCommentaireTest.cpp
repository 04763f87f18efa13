// The rich-text comment zone: its file (created when missing), field codes replaced by values,
// printing page after page with the continuation line, and whole-page printing.
#include "platform/db/Field.h"
#include "platform/db/KWEMemTable.h"
#include "printing/miseenpage/U_CreationComposants.h"
#include "printing/moteur/U_ImpressionCDE.h"
#include "tests/fixtures/DisquePlein.h"
#include "tests/fixtures/FabriqueCDE.h"
#include "tests/fixtures/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {
void EcrireRTF(const QString& Chemin, const QByteArray& Corps)
{
    QFile f(Chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\pard\\f0\\fs20 " + Corps + "}");
}

// N paragraphs "Ligne 1" ... "Ligne N".
QByteArray Lignes(int N)
{
    QByteArray corps;
    for (int i = 1; i <= N; ++i)
        corps += "Ligne " + QByteArray::number(i) + "\\par\r\n";
    return corps;
}

int PixelsSombres(const QImage& Image, const QRect& Zone)
{
    int n = 0;
    for (int y = Zone.top(); y <= Zone.bottom(); ++y)
        for (int x = Zone.left(); x <= Zone.right(); ++x)
            n += qGray(Image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

class ZoneCommentaire : public ::testing::Test {
protected:
    QTemporaryDir FDossier;
    TCCommentaire FZone;
    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        FZone.Chemin = QDir::toNativeSeparators(FDossier.path()).replace(QLatin1Char('/'), QLatin1Char('\\'));
        FZone.Fichier = QStringLiteral("note.rtf");
    }
    QString Fichier() const { return FDossier.filePath(QStringLiteral("note.rtf")); }
};
}

TEST_F(ZoneCommentaire, FichierAbsentCreeVide)
{
    FZone.ChargerFichierRTF();
    EXPECT_TRUE(FZone.Document().toPlainText().isEmpty());
    QFile f(Fichier());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray contenu = f.readAll();
    EXPECT_TRUE(contenu.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\deflangfe1036{\\fonttbl"));
    EXPECT_TRUE(contenu.endsWith("\\lang1036\\f0\\fs20\\par}"));
    // Read again, it holds nothing to print.
    FZone.ChargerFichierRTF();
    EXPECT_TRUE(FZone.Document().toPlainText().trimmed().isEmpty());
}

// On a full disk no empty or partial document is left in the comment folder.
TEST(ZoneCommentaireDisquePlein, FichierAbsentNonCreeADemi)
{
    kwetest::TDisquePlein disque(64 * 1024);
    KWE_SANS_DISQUE_PLEIN(disque);
    disque.Remplir();
    TCCommentaire zone;
    zone.Chemin = disque.Chemin();
    zone.Fichier = QStringLiteral("note.rtf");
    zone.ChargerFichierRTF();
    EXPECT_TRUE(zone.Document().toPlainText().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(disque.Fichier(QStringLiteral("note.rtf"))));
    disque.Vider();
    zone.ChargerFichierRTF();
    EXPECT_TRUE(QFileInfo(disque.Fichier(QStringLiteral("note.rtf"))).size() > 0);
}

namespace {
// A missing comment file that must not be created: what the layout names, what the folder holds
// before loading, and the path that must still be absent afterwards.
struct CasFichierCommentaireRefuse {
    const char* Nom;
    const char* Fichier;   // as the layout gives it, relative to the comment folder "etat"
    const char* Lien;      // a link "etat/<Fichier>" to this path of the test folder, or nullptr
    const char* Absent;    // path of the test folder that loading must not create
};
KWE_CAS_NOMME(CasFichierCommentaireRefuse, Nom)

class ZoneCommentaireRefus : public ::testing::TestWithParam<CasFichierCommentaireRefuse> {};
}

// The missing file is created only as a plain name inside the comment folder, never through a
// link (a dangling one included) and never outside that folder; the zone then prints nothing.
TEST_P(ZoneCommentaireRefus, FichierAbsentJamaisCreeAilleurs)
{
    const CasFichierCommentaireRefuse& cas = GetParam();
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    ASSERT_TRUE(QDir(racine.path()).mkdir(QStringLiteral("etat")));
    const QString dossier = racine.filePath(QStringLiteral("etat"));
    if (cas.Lien)
        ASSERT_TRUE(QFile::link(racine.filePath(QString::fromUtf8(cas.Lien)),
                                dossier + QLatin1Char('/') + QString::fromUtf8(cas.Fichier)));
    TCCommentaire zone;
    zone.Chemin = QString(dossier).replace(QLatin1Char('/'), QLatin1Char('\\'));
    zone.Fichier = QString::fromUtf8(cas.Fichier);
    zone.ChargerFichierRTF();
    EXPECT_TRUE(zone.Document().toPlainText().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(racine.filePath(QString::fromUtf8(cas.Absent)))) << cas.Absent;
}

INSTANTIATE_TEST_SUITE_P(
    Cas, ZoneCommentaireRefus,
    ::testing::Values(CasFichierCommentaireRefuse{"LienPendant", "note.rtf", "cible.rtf", "cible.rtf"},
                      CasFichierCommentaireRefuse{"DossierParent", "..\\dehors.rtf", nullptr, "dehors.rtf"}),
    [](const ::testing::TestParamInfo<CasFichierCommentaireRefuse>& i) { return std::string(i.param.Nom); });

TEST_F(ZoneCommentaire, CodesRemplacesParLeursValeurs)
{
    EcrireRTF(Fichier(), "Client : [nom]\\par Montant :[MONTANT#RMD]\\par Brut [MONTANT#RN]\\par "
                         "Inconnus [X#QN] [X#R] [Y#RMX] [Z#DMDD]\\par Moteur [TAUX#DP]\\par\\par   \\par");
    TKWEMemTable t;
    t.FieldDefs().Add("MONTANT", ftString, 20);
    t.Open();
    t.Append();
    t.FieldByName("MONTANT")->SetAsString(QStringLiteral("1234,5"));
    t.Post();
    FZone.Donnees = &t;
    QStringList demandes;
    FZone.SurCodeCommentaire = [&](TCChampDynamique* c) {
        demandes << c->Code();
        EXPECT_NE(dynamic_cast<TCDyna*>(c), nullptr);
        c->SetEnChaine(c->Code() == QLatin1String("NOM") ? QStringLiteral("Dupont [SA]") : QStringLiteral("0,25"));
    };
    FZone.ChargerFichierRTF();
    EXPECT_EQ(demandes, (QStringList{QStringLiteral("NOM"), QStringLiteral("TAUX")}));
    const QStringList lignes = FZone.Document().toPlainText().split(QChar(u'\n'));
    ASSERT_EQ(lignes.size(), 5) << FZone.Document().toPlainText().toStdString();   // trailing blank lines gone
    EXPECT_EQ(lignes[0], QStringLiteral("Client : Dupont SA"));
    EXPECT_EQ(lignes[1], QStringLiteral("Montant :    1 234,50"));   // right-aligned in 12
    EXPECT_EQ(lignes[2], QStringLiteral("Brut 1234,5"));
    EXPECT_EQ(lignes[3], QStringLiteral("Inconnus #VALEUR #VALEUR #VALEUR #VALEUR"));
    EXPECT_EQ(lignes[4], QStringLiteral("Moteur 0,25"));

    // Without data set a merge field shows its code; a failing merge "#VALEUR".
    FZone.Donnees = nullptr;
    EXPECT_EQ(FZone.ValeurCodeCommentaire(QStringLiteral("montant#RM")), QStringLiteral("[MONTANT]"));
    FZone.Donnees = &t;
    EXPECT_EQ(FZone.ValeurCodeCommentaire(QStringLiteral("ABSENTE#RM")), QStringLiteral("#VALEUR"));
}

TEST_F(ZoneCommentaire, PoliceDuMoteurAppliquee)
{
    using namespace fabriquecde;
    // A page-background state with a comment zone, and a style file whose comment label is in
    // 14-point red: the zone's text takes that font.
    Enreg style(322);
    style.rect(0, 40, 10, 300, 30).str(16, 255, "Commentaire").u8(273, 1).i32(274, 0xFFFFFF);
    style.police(278, 0, "DejaVu Serif", 14, 0x0000FF).u8(321, esCommentaire);
    const QString fichierStyle = FDossier.filePath(QStringLiteral("STYLE.cde"));
    kwetest::WriteFile(fichierStyle, fabriquecde::Fichier(13, Header(), {{teLabel, style.b}}));
    const QString etat = FDossier.filePath(QStringLiteral("etat.cde"));
    kwetest::WriteFile(etat, fabriquecde::Fichier(13, Header(),
                                     {{teBande, EnregBande(0, 1078, 0xFFFFFF, tbFDP, "Page")},
                                      {teCommentaire, Enreg(586).zone(0, EnregCommentaire()).rect(0, 20, 20, 700, 900).b}}));
    EcrireRTF(Fichier(), "Texte\\par");
    TImpressionCDE moteur;
    moteur.SetFichierSource(etat);
    moteur.FichierStyle = fichierStyle;
    moteur.Charger();
    ASSERT_TRUE(moteur.FontZoneCommentaire().has_value());
    FZone.ImpressionCDE = &moteur;
    FZone.ChargerFichierRTF();
    const QTextCharFormat f = FZone.Document().begin().begin().fragment().charFormat();
    EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{QStringLiteral("DejaVu Serif")});
    EXPECT_EQ(f.fontPointSize(), 14);
    EXPECT_EQ(f.foreground().color(), QColor(Qt::red));
    // Without style file the document keeps its own font.
    moteur.FichierStyle.clear();
    FZone.ChargerFichierRTF();
    EXPECT_NE(FZone.Document().begin().begin().fragment().charFormat().fontPointSize(), 14);
    FZone.ImpressionCDE = nullptr;
}

TEST_F(ZoneCommentaire, SuiteDePageEnPage)
{
    EcrireRTF(Fichier(), Lignes(45));
    FZone.ChargerFichierRTF();
    FZone.SetBounds(0, 0, 400, 300);
    QImage page(420, 320, QImage::Format_RGB32);
    std::vector<int> suites;
    std::vector<int> encre;
    for (int n = 1; n <= 3; ++n) {
        page.fill(Qt::white);
        QPainter p(&page);
        FZone.Dessiner(p, {0, 0, 399, 299}, diPrevu);
        p.end();
        suites.push_back(FZone.LgnDebut);
        encre.push_back(PixelsSombres(page, QRect(14, 14, 370, 270)));
        if (n == 1)
            page.save(kwetest::OutputDir() + QStringLiteral("/zone_commentaire_page1.png"));
    }
    // Each page carries on at the next line; the third page ends the text.
    ASSERT_GT(suites[0], 5);
    EXPECT_EQ(suites[1], 2 * suites[0]);
    EXPECT_EQ(suites[2], 0);
    EXPECT_LT(suites[1], 45);
    for (int n : encre)
        EXPECT_GT(n, 50);
    // The last page holds the rest only: less ink than a full page.
    EXPECT_LT(encre[2], encre[0]);
}

TEST_F(ZoneCommentaire, PagesEntieres)
{
    EcrireRTF(Fichier(), Lignes(18));
    FZone.ChargerFichierRTF();
    auto bande = std::make_shared<TCBande>();
    bande->SetBounds(20, 20, 300, 200);
    FZone.SetBandeMere(bande.get());
    FZone.SetPageComplete(true);
    EXPECT_EQ(FZone.BoundsRect(), (TRectangle{20, 20, 320, 220}));
    EXPECT_EQ(FZone.Contour(), 0);
    QImage page(340, 240, QImage::Format_RGB32);
    std::vector<int> suites;
    for (int n = 1; n <= 2; ++n) {
        page.fill(Qt::white);
        QPainter p(&page);
        FZone.NumeroDePageLocal = n;
        FZone.Dessiner(p, {20, 20, 319, 219}, diPrevu);
        p.end();
        suites.push_back(FZone.LgnDebut);
        EXPECT_GT(PixelsSombres(page, QRect(20, 20, 300, 200)), 50) << "page " << n;
    }
    EXPECT_EQ(FZone.Document().pageCount(), 2);
    EXPECT_EQ(suites, (std::vector<int>{1, 0}));
    FZone.SetBandeMere(nullptr);
}
