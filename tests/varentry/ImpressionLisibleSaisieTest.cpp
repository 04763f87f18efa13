// The printout read back from its PDF: an amount is never cut (printed smaller, else "###"),
// an activity's labels never start a page without its line, column titles break between words
// and keep a gap between them. And in the grid, an amount too wide for its cell keeps its sign
// in view and shows whole in its tool tip.
#include "tests/platform_report/OutilsPdf.h"
#include "tests/varentry/OutilsVarentry.h"

#include "forms/U_FicheBDD_Grille.h"
#include "platform/db/KWEMemTable.h"
#include "platform/report/Rapport.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"
#include "varentry/F_SaisieRapideLibPiedBulletinAutonome.h"
#include "varentry/F_SaisieRapideVariablesAutonome.h"
#include "varentry/F_SaisieVariationAppliqueAutonome.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

// Loads the lines (Windows-1252) as a work file, prints every amount column and writes the PDF;
// the PDF's path.
class ImpressionLisibleSaisie {
public:
    QString Imprimer(const QStringList& lignes, const QString& nomPdf)
    {
        vetest::ChargerScript(FDossier.path(), {});
        const QString fichier = QDir(FDossier.path()).filePath(QStringLiteral("v.csv"));
        vetest::EcrireAnsi(fichier, lignes);
        EXPECT_TRUE(FTravail.ChargerFichierTravail(fichier));
        FEdition.CodeEtab = fichier;
        FEdition.kbmMemTableDEP = &FTable;
        FEdition.Colonnes = &FTravail.Colonnes();
        for (const TColonneVariable& c : FTravail.Colonnes())
            if (c.EstMontant()) {
                FEdition.ListeCol << c.Titre;
                FEdition.ListeChp << c.NomChamp;
            }
        FEdition.ConstruireTableImpression();
        FEdition.QuickRep()->Prepare();
        const QString pdf = QDir(kwetest::OutputDir()).filePath(nomPdf);
        EXPECT_TRUE(FEdition.QuickRep()->Pages().EnregistrerPDF(pdf));
        return pdf;
    }

    QTemporaryDir FDossier;
    TKWEMemTable FTable;
    TFichierTravail FTravail{FTable};
    TFormEditionSaisieRapideVariableAutonome FEdition;
};

const QString EnteteLisible = QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);200_3(Prime);");

// The line of the employee "Martin" on the first page, blanks removed.
QString LigneDeMartin(const QString& pdf)
{
    QString ligne;
    for (const QString& l : outilspdf::TextePage(pdf, 1).split(u'\n'))
        if (l.contains(QStringLiteral("Martin")))
            ligne = l;
    return ligne.remove(QRegularExpression(QStringLiteral("\\s")));
}

struct CasMontantImprime {
    const char* nom;
    QString valeur;     // as in the file
    QString imprime;    // as the PDF's text gives it, blanks removed
};

void PrintTo(const CasMontantImprime& c, std::ostream* os) { *os << c.nom; }

class MontantImprimeTest : public ::testing::TestWithParam<CasMontantImprime> {};

TEST_P(MontantImprimeTest, JamaisCoupe)
{
    const CasMontantImprime& c = GetParam();
    ImpressionLisibleSaisie impression;
    const QString pdf = impression.Imprimer(
        {EnteteLisible, QStringLiteral("#000001;Martin;Paul;0;#01;%1;12,5;").arg(c.valeur)},
        QStringLiteral("montant_%1.pdf").arg(QString::fromLatin1(c.nom)));
    const QString ligne = LigneDeMartin(pdf);
    EXPECT_TRUE(ligne.contains(c.imprime + QStringLiteral("12,50"))) << ligne.toStdString();
    EXPECT_FALSE(ligne.contains(QChar(0x2026))) << ligne.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cas, MontantImprimeTest,
    ::testing::Values(
        CasMontantImprime{"Ordinaire", "1850", "1850,00"},
        CasMontantImprime{"DouzeChiffres", "999999999999", "999999999999,00"},
        CasMontantImprime{"DouzeChiffresNegatif", "-999999999999,99", "-999999999999,99"},
        CasMontantImprime{"NegatifDixChiffres", "-1234567890,12", "-1234567890,12"},
        // With two columns on the page, fifteen digits take the room they need.
        CasMontantImprime{"QuinzeChiffres", "900000000000000", "900000000000000,00"}),
    [](const auto& info) { return std::string(info.param.nom); });

// Eight columns of fifteen digits share the page's width and fit in no size: "###", never part
// of a number.
TEST(ImpressionLisibleSaisieTest, HuitColonnesDeQuinzeChiffresIllisibles)
{
    ImpressionLisibleSaisie impression;
    QString entete = QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;");
    QString ligne = QStringLiteral("#000001;Martin;Paul;0;#01;");
    for (int i = 1; i <= 8; ++i) {
        entete += QStringLiteral("10%1_1(Base %1);").arg(i);
        ligne += QStringLiteral("900000000000000;");
    }
    const QString pdf = impression.Imprimer({entete, ligne}, QStringLiteral("huit_quinze_chiffres.pdf"));
    const QString texte = LigneDeMartin(pdf);
    // Eight "###" side by side, blanks removed.
    EXPECT_TRUE(texte.endsWith(QStringLiteral("000001") + QString(24, u'#'))) << texte.toStdString();
    EXPECT_FALSE(texte.contains(QStringLiteral("900"))) << texte.toStdString();
}

// Twelve-digit amounts on a page with room: their columns widen and they print in the usual size,
// as high as the name beside them.
TEST(ImpressionLisibleSaisieTest, DouzeChiffresDansLaTailleUsuelle)
{
    ImpressionLisibleSaisie impression;
    const QString pdf = impression.Imprimer(
        {EnteteLisible, QStringLiteral("#000001;Martin;Paul;0;#01;-123456789012,34;987654321098,76;")},
        QStringLiteral("douze_chiffres_taille.pdf"));
    double hauteurNom = 0;
    std::vector<outilspdf::Mot> chiffres;
    for (const outilspdf::Mot& m : outilspdf::Mots(pdf)) {
        if (m.Texte == QStringLiteral("Martin"))
            hauteurNom = m.YMax - m.YMin;
        if (m.Texte.contains(QStringLiteral("012,34")) || m.Texte.contains(QStringLiteral("098,76")))
            chiffres.push_back(m);
    }
    ASSERT_GT(hauteurNom, 0);
    ASSERT_EQ(chiffres.size(), 2u);
    for (const outilspdf::Mot& m : chiffres)
        EXPECT_GE(m.YMax - m.YMin, hauteurNom * 0.95) << m.Texte.toStdString();
    // The whole numbers, side by side with a gap.
    const QString ligne = LigneDeMartin(pdf);
    EXPECT_TRUE(ligne.contains(QStringLiteral("-123456789012,34987654321098,76"))) << ligne.toStdString();
    EXPECT_GE(chiffres[1].XMin - chiffres[0].XMax, 2.0);
}

// A null entry date ("0") prints nothing, never "30/12/1899"; an hourly rate prints the four
// decimals the file holds.
TEST(ImpressionLisibleSaisieTest, DateNulleVideEtTauxAQuatreDecimales)
{
    ImpressionLisibleSaisie impression;
    const QString pdf = impression.Imprimer(
        {QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);2000_2(Taux horaire);"),
         QStringLiteral("#000001;Martin;Paul;0;#01;151,67;12,3456;"),
         QStringLiteral("#000002;Durand;Lea;15/03/2021;#01;10;9,5;")},
        QStringLiteral("date_nulle_taux.pdf"));
    const QString texte = outilspdf::TextePage(pdf, 1);
    EXPECT_FALSE(texte.contains(QStringLiteral("1899"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("15/03/2021"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("12,3456"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("9,5000"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("151,67"))) << texte.toStdString();
}

// Activities with one to three label lines, enough for several pages: on every page the first
// line under the titles is an employee's line, never a label line alone.
TEST(ImpressionLisibleSaisieTest, LibellesJamaisSeulsEnHautDePage)
{
    QStringList lignes{QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Base);0_0T(Pied);")};
    for (int i = 1; i <= 150; ++i) {
        QStringList libelle;
        for (int k = 0; k <= i % 3; ++k)
            libelle << QStringLiteral("Libelle %1-%2").arg(i).arg(k + 1);
        lignes << QStringLiteral("#%1;SALARIE%1;Paul;0;#01;%2;%3;")
                      .arg(i, 6, 10, QChar(u'0'))
                      .arg(i)
                      .arg(libelle.join(QStringLiteral("£¤")));
    }
    ImpressionLisibleSaisie impression;
    const QString pdf = impression.Imprimer(lignes, QStringLiteral("libelles_avec_salarie.pdf"));
    const int pages = outilspdf::NombrePages(pdf);
    ASSERT_GE(pages, 3);
    int libellesVus = 0;
    for (int n = 1; n <= pages; ++n) {
        const QStringList l = outilspdf::Lignes(outilspdf::TextePage(pdf, n));
        const qsizetype titres = l.indexOf(QRegularExpression(QStringLiteral("^Nom\\s+Prénom.*")));
        ASSERT_GE(titres, 0) << n;
        ASSERT_LT(titres + 1, l.size()) << n;
        EXPECT_TRUE(l.at(titres + 1).startsWith(QStringLiteral("SALARIE"))) << "page " << n << ": " << l.at(titres + 1).toStdString();
        for (const QString& x : l)
            libellesVus += x.contains(QStringLiteral("Libelle ")) ? 1 : 0;
    }
    EXPECT_EQ(libellesVus, 300);   // 1, 2 or 3 lines each, 50 activities of each
}

// Long titles: each word whole on its line (a word is cut only when wider than the column in
// the smallest size), and at least 2 points between two titles side by side.
TEST(ImpressionLisibleSaisieTest, TitresCoupesEntreLesMotsEtSepares)
{
    ImpressionLisibleSaisie impression;
    const QString pdf = impression.Imprimer(
        {QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;2500_3(Prime exceptionnelle);"
                        "2600_3T(Heures supplémentaires);2700_3(Indemnité compensatrice);2800_3(Base);"),
         QStringLiteral("#000001;Martin;Paul;0;#01;1;2;3;4;")},
        QStringLiteral("titres_longs.pdf"));
    const std::vector<outilspdf::Mot> mots = outilspdf::Mots(pdf);
    QStringList textes;
    double yTitres = -1;
    for (const outilspdf::Mot& m : mots) {
        textes << m.Texte;
        if (m.Texte == QStringLiteral("Base") && m.Page == 1)
            yTitres = m.YMin;
    }
    for (const char* mot : {"Prime", "exceptionnelle", "Heures", "supplémentaires", "Indemnité", "compensatrice"})
        EXPECT_TRUE(textes.contains(QString::fromUtf8(mot))) << mot << " in " << textes.join(u'|').toStdString();
    // The words of the titles' line, left to right: a visible gap between each.
    ASSERT_GE(yTitres, 0);
    std::vector<outilspdf::Mot> ligne;
    for (const outilspdf::Mot& m : mots)
        if (m.Page == 1 && std::abs(m.YMin - yTitres) < 2 && m.XMin > 300)
            ligne.push_back(m);
    std::sort(ligne.begin(), ligne.end(), [](const auto& a, const auto& b) { return a.XMin < b.XMin; });
    ASSERT_GE(ligne.size(), 3u);
    for (size_t i = 1; i < ligne.size(); ++i)
        EXPECT_GE(ligne[i].XMin - ligne[i - 1].XMax, 2.0)
            << ligne[i - 1].Texte.toStdString() << " / " << ligne[i].Texte.toStdString();
}

// What a grid cell shows of an amount: whole (smaller when needed), else its start with its sign
// and "…"; never its end without its sign.
TEST(MontantGrilleTest, SigneToujoursVisible)
{
    struct Cas { const char* nom; QString texte; int largeur; bool entier; };
    const Cas cas[] = {
        {"TientTelQuel", QStringLiteral("-12,50"), 76, true},
        {"TientEnPlusPetit", QStringLiteral("-12 345 678,90"), 76, true},
        {"TropLarge", QStringLiteral("-922 337 203 685 477,58"), 60, false},
    };
    for (const Cas& c : cas) {
        QFont police = QApplication::font();
        const double taille = police.pointSizeF();
        const QString dessine = TFormSaisieRapideVariablesAutonome::TexteAffichableMontant(c.texte, police, c.largeur);
        EXPECT_TRUE(dessine.startsWith(u'-')) << c.nom;
        EXPECT_LE(QFontMetrics(police).horizontalAdvance(dessine), c.largeur) << c.nom;
        EXPECT_EQ(dessine == c.texte, c.entier) << c.nom;
        if (!c.entier) {
            EXPECT_TRUE(dessine.endsWith(QChar(0x2026))) << c.nom;
        }
        EXPECT_LE(police.pointSizeF(), taille) << c.nom;
    }
}

// In the window, a negative amount too wide for its cell shows whole as the cell's tool tip.
TEST(MontantGrilleTest, BulleDuMontantTropLarge)
{
    QTemporaryDir dossier;
    qputenv("KWE_REGISTRE", QFile::encodeName(QDir(dossier.path()).filePath("registre")));
    vetest::ChargerScript(dossier.path(), {});
    vetest::EcrireAnsi(QDir(dossier.path()).filePath("variables.csv"),
                       {EnteteLisible, QStringLiteral("#000001;Martin;Paul;0;#01;-123456789012,34;12,5;")});
    TFormSaisieVariationAppliqueAutonome variation;
    TFormSaisieRapideLibPiedBulletinAutonome libelle;
    TFormEditionSaisieRapideVariableAutonome edition;
    TFormSaisieRapideVariablesAutonome fenetre;
    fenetre.RepertoireFichiers = dossier.path();
    fenetre.DefinirFiches(&variation, &libelle, &edition);
    fenetre.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    auto* grille = FindComponentAs<QTableView>(&fenetre, "DBGridVariables");
    for (int colonne = 1; colonne >= 0; --colonne) {
        const QRect cellule = grille->visualRect(grille->model()->index(0, colonne));
        QHelpEvent aide(QEvent::ToolTip, cellule.center(), grille->viewport()->mapToGlobal(cellule.center()));
        QApplication::sendEvent(grille->viewport(), &aide);
        if (colonne == 0)
            EXPECT_EQ(QToolTip::text(), QStringLiteral("-123 456 789 012,34"));   // grouped as its opposite
        else
            EXPECT_FALSE(QToolTip::isVisible());   // 12,50 shows whole
        QToolTip::hideText();
        QTest::qWait(10);
    }
    fenetre.hide();
    qunsetenv("KWE_REGISTRE");
}

}   // namespace
