// The printout of the entry with ten amount columns: first lines (columns 1 to 8) of every
// activity, then on a later page the second lines (columns 9 and 10); label bands only where an
// activity has labels. Checked on the PDF's text.
#include "tests/varentry/OutilsVarentry.h"

#include "platform/db/KWEMemTable.h"
#include "platform/report/Rapport.h"
#include "platform/report/Rapport_MiseEnPage.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"

#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

QStringList PagesPdf(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QChar(u'\f'), Qt::SkipEmptyParts);
}

TEST(ImpressionSaisieTest, DixColonnesSurDeuxSeriesDePages)
{
    vetest::ChargerScript(kwetest::OutputDir(), {});
    TKWEMemTable table;
    TFichierTravail travail(table);
    ASSERT_TRUE(travail.ChargerFichierTravail(vetest::Fixture("impression_entree.csv")));
    TFormEditionSaisieRapideVariableAutonome edition;
    edition.CodeEtab = vetest::Fixture("impression_entree.csv");
    edition.kbmMemTableDEP = &table;
    edition.Colonnes = &travail.Colonnes();
    for (const TColonneVariable& c : travail.Colonnes())
        if (c.EstMontant()) {
            edition.ListeCol << c.Titre;
            edition.ListeChp << c.NomChamp;
        }
    edition.ConstruireTableImpression();
    EXPECT_EQ(edition.kbmMemTableES().RecordCount(), 4);   // two lines per activity
    edition.QuickRep()->Prepare();
    const QString pdf = QDir(kwetest::OutputDir()).filePath(QStringLiteral("etat_preparatoire.pdf"));
    ASSERT_TRUE(edition.QuickRep()->Pages().EnregistrerPDF(pdf));

    const QStringList pages = PagesPdf(pdf);
    ASSERT_GE(pages.size(), 2);
    const QString premiere = pages.first();
    EXPECT_TRUE(premiere.contains(QStringLiteral("Etat préparatoire")));
    for (int i = 1; i <= 8; ++i)
        EXPECT_TRUE(premiere.contains(QStringLiteral("Titre %1").arg(i))) << i;
    EXPECT_FALSE(premiere.contains(QStringLiteral("Titre 9")));
    EXPECT_FALSE(premiere.contains(QStringLiteral("Titre 10")));
    const QString derniere = pages.last();
    EXPECT_TRUE(derniere.contains(QStringLiteral("Titre 9")));
    EXPECT_TRUE(derniere.contains(QStringLiteral("Titre 10")));
    EXPECT_FALSE(derniere.contains(QStringLiteral("Titre 8")));
    // Only the first activity has a label; it prints once, under its first line.
    EXPECT_EQ(pages.join(QString()).count(QStringLiteral("0_0T = Premier pied")), 1);
    EXPECT_TRUE(premiere.contains(QStringLiteral("0_0T = Premier pied")));
}

// Every text stays inside its column: a long title wraps over as many lines as it needs, a value
// or a name wider than its column is cut with a visible "…".
TEST(ImpressionSaisieTest, ChaqueTexteDansSaColonne)
{
    vetest::ChargerScript(kwetest::OutputDir(), {});
    QTemporaryDir dossier;
    const QString fichier = QDir(dossier.path()).filePath(QStringLiteral("v.csv"));
    vetest::EcrireAnsi(fichier, {QStringLiteral("Code salarié;Nom;Prénom;Date ent.;Plan de paie;100_1(Prime exceptionnelle);"
                                                "200_1(Base);"),
                                 QStringLiteral("#1;NOMTRESTRESLONGQUIDEPASSELACOL;Jean;0;#01;$L$ABCDEFGHIJKLMNOPQRST;12;")});
    TKWEMemTable table;
    TFichierTravail travail(table);
    ASSERT_TRUE(travail.ChargerFichierTravail(fichier));
    TFormEditionSaisieRapideVariableAutonome edition;
    edition.CodeEtab = fichier;
    edition.kbmMemTableDEP = &table;
    edition.Colonnes = &travail.Colonnes();
    edition.ListeCol = {QStringLiteral("Prime exceptionnelle"), QStringLiteral("Base")};
    edition.ListeChp = {QStringLiteral("100_1"), QStringLiteral("200_1")};
    edition.ConstruireTableImpression();
    TRapport& rapport = *edition.QuickRep();
    rapport.Prepare();
    ASSERT_EQ(rapport.Pages().Textes.size(), 1u);
    const std::vector<TTexteEnregistre>& textes = rapport.Pages().Textes.front();
    const double ptParMm = 72.0 / 25.4;
    // Left and right edges (points) of an element of the report, and a text's width (points).
    auto bornes = [&](const char* nom) {
        const TElementRapport* e = rapport.TrouverElement(QString::fromLatin1(nom));
        const double gauche = (rapport.MargeGauche + e->Gauche) * ptParMm;
        return std::pair{gauche, gauche + e->Largeur * ptParMm};
    };
    auto largeur = [&](const char* nom, const QString& t) {
        const TElementRapport* e = rapport.TrouverElement(QString::fromLatin1(nom));
        return QFontMetricsF(MesureRapport::PoliceInterne(e->Police)).horizontalAdvance(t) / MesureRapport::DpParMm * ptParMm;
    };
    auto dedans = [&](const char* nom, const TTexteEnregistre& t) {
        const auto [g, d] = bornes(nom);
        return t.X >= g - 0.01 && t.X + largeur(nom, t.Texte) <= d + 0.01;
    };

    // The title of column 1, whole over its lines, each inside the column.
    QString titre;
    const auto [g1, d1] = bornes("QRLabelCol1");
    for (const TTexteEnregistre& t : textes)
        if (t.X >= g1 - 0.01 && t.X < d1 && !t.Texte.startsWith(QStringLiteral("ABCDEF"))) {
            EXPECT_TRUE(dedans("QRLabelCol1", t)) << t.Texte.toStdString();
            titre += t.Texte;
        }
    EXPECT_EQ(titre.remove(u' '), QStringLiteral("Primeexceptionnelle"));

    int coupes = 0;
    for (const TTexteEnregistre& t : textes) {
        if (t.Texte.startsWith(QStringLiteral("ABCDEF"))) {
            EXPECT_TRUE(t.Texte.endsWith(QChar(0x2026))) << t.Texte.toStdString();
            EXPECT_TRUE(dedans("QRLabelVCol1", t));
            ++coupes;
        } else if (t.Texte.startsWith(QStringLiteral("NOMTRES"))) {
            EXPECT_TRUE(t.Texte.endsWith(QChar(0x2026))) << t.Texte.toStdString();
            EXPECT_TRUE(dedans("QRDBTextNom", t));
            ++coupes;
        }
    }
    EXPECT_EQ(coupes, 2);
}

}   // namespace
