// The page and document counters of the preview window hold the bare counts, so that a macro
// or a test reading them by name gets a number: "1" and "1" without a list of documents.
#include "platform/report/Rapport.h"
#include "printing/apercu/F_PrevisuGen.h"
#include "printing/moteur/U_Impression.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/printing/EnvironnementRestaure.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a prepared report with a predictable page count. The band is printed once per string in
// Lignes, and at a height of 150 two of them do not share a page, so pages = 3 with the title "B"
// gives three pages, "B page 1" to "B page 3". The caller owns the report.
std::unique_ptr<TRapport> RapportDePages(const QString& titre, int pages)
{
    auto r = std::make_unique<TRapport>();
    r->Titre = titre;
    TBande* lignes = r->AjouterBande(TTypeBandeRapport::Chaines, QStringLiteral("Lignes"));
    lignes->Hauteur = 150;
    auto* l = lignes->Ajouter<TEtiquetteRapport>(QStringLiteral("Ligne"));
    l->Source = TEtiquetteRapport::TSource::LigneChaines;
    l->Largeur = 180;
    l->Hauteur = 8;
    for (int i = 1; i <= pages; ++i)
        lignes->Lignes << QStringLiteral("%1 page %2").arg(titre).arg(i);
    r->Prepare();
    return r;
}

// Tries an edit field first, then a label, so callers need not know which kind of widget holds a
// counter. A name that matches neither gives "<absent>", which fails the comparison with a
// readable value instead of dereferencing null.
QString Texte(TFormPrevisuGen& f, const char* nom)
{
    if (auto* e = f.findChild<QLineEdit*>(QString::fromLatin1(nom)))
        return e->text();
    auto* l = f.findChild<QLabel*>(QString::fromLatin1(nom));
    return l ? l->text() : QStringLiteral("<absent>");
}

}  // namespace

TEST(RevuePrevisuFenetre, CompteursDePagesEtDeDocumentsSansDecoration)
{
    etatstest::TEnvironnementRestaure environnement;
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    qputenv("TMPDIR", dossier.path().toLocal8Bit());
    // Declared outside the block because the window gets only a raw pointer: the report must
    // outlive it.
    auto seul = RapportDePages(QStringLiteral("Seul"), 2);
    {
        TFormPrevisuGen f;
        f.SetQuickRepActif(seul.get());
        f.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        EXPECT_EQ(Texte(f, "EditDoc"), QStringLiteral("1"));
        EXPECT_EQ(Texte(f, "StaticTextNbDoc"), QStringLiteral("1"));
        EXPECT_EQ(Texte(f, "StaticTextNbPages"), QStringLiteral("2"));
    }
    auto a = RapportDePages(QStringLiteral("A"), 1);
    auto b = RapportDePages(QStringLiteral("B"), 3);
    // Declared after a and b, so it is destroyed before the reports it points to.
    TFormPrevisuGen f;
    f.ListeQuickReports = {a.get(), b.get()};
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(Texte(f, "StaticTextNbDoc"), QStringLiteral("2"));
    // Pages of the document on display, not of the whole list: A has 1, while A and B together
    // have 4.
    EXPECT_EQ(Texte(f, "StaticTextNbPages"), QStringLiteral("1"));
    QLineEdit* doc = f.findChild<QLineEdit*>(QStringLiteral("EditDoc"));
    doc->setFocus();
    QTest::keyClick(doc, Qt::Key_F8, Qt::ShiftModifier);   // "Dernier": document B, last page
    EXPECT_EQ(Texte(f, "EditDoc"), QStringLiteral("2"));
    EXPECT_EQ(Texte(f, "StaticTextNbPages"), QStringLiteral("3"));
    EXPECT_EQ(Texte(f, "EditPage"), QStringLiteral("3"));
    LibererImprimantes();
}
