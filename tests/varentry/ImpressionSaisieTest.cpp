// The printout of the entry with ten amount columns: first lines (columns 1 to 8) of every
// activity, then on a later page the second lines (columns 9 and 10); label bands only where an
// activity has labels. Checked on the PDF's text.
#include "tests/varentry/OutilsVarentry.h"

#include "platform/db/KWEMemTable.h"
#include "platform/report/Rapport.h"
#include "varentry/F_EditionSaisieRapideVariableAutonome.h"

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

}   // namespace
