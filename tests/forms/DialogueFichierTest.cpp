// Qt's file dialog made French: a folder's type reads "Dossier", a file's "Fichier pdf", its date
// is French, and each column of the detail view is as wide as its caption.
#include "forms/U_KWEDialogueFichier.h"
#include "tests/fixtures/TestSupport.h"

#include <QAbstractProxyModel>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

// Opens a real QFileDialog on a temporary folder holding one subfolder and one file, then reads
// the detail view as a user would see it. FranciserDialogueFichier is applied before the dialog is
// shown. The texts are fetched through the proxy model that feeds the view, since the file system
// model behind it may hold different ones.
TEST(DialogueFichierFrancais, TypesDatesEtColonnesEnFrancais)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    ASSERT_TRUE(QDir(dossier.path()).mkdir(QStringLiteral("Sous-dossier")));
    kwetest::WriteFile(QDir(dossier.path()).filePath(QStringLiteral("piece.pdf")), "%PDF-1.4");
    QFileDialog dialogue(nullptr, QString(), dossier.path(), QStringLiteral("Fichier pdf (*.pdf)"));
    FranciserDialogueFichier(dialogue);
    dialogue.setViewMode(QFileDialog::Detail);
    dialogue.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogue));
    // This lookup works only on Qt's own widget dialog; a native one has no such child.
    auto* vue = dialogue.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(vue, nullptr);
    auto* proxy = qobject_cast<QAbstractProxyModel*>(vue->model());
    ASSERT_NE(proxy, nullptr);
    auto* fichiers = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    ASSERT_NE(fichiers, nullptr);
    const QString sous = QDir(dossier.path()).filePath(QStringLiteral("Sous-dossier"));
    const QString piece = QDir(dossier.path()).filePath(QStringLiteral("piece.pdf"));
    // QFileSystemModel reads folders in the background, so the test polls until both entries are
    // there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fichiers->index(piece).isValid() && fichiers->index(sous).isValid(); }, kwetest::KDelaiGenereuxMs));
    // Takes a path to its row in the proxy, then moves along that row. Column 2 is the type and
    // column 3 the modification date.
    const auto texte = [&](const QString& Chemin, int Colonne) {
        return proxy->mapFromSource(fichiers->index(Chemin)).siblingAtColumn(Colonne).data().toString();
    };
    EXPECT_EQ(texte(sous, 2), QStringLiteral("Dossier"));
    EXPECT_EQ(texte(piece, 2), QStringLiteral("Fichier pdf"));
    // The expected date comes from the file's own timestamp, so the test does not depend on when
    // it runs.
    EXPECT_EQ(texte(piece, 3),
              QLocale(QLocale::French, QLocale::France).toString(QFileInfo(piece).lastModified(), QLocale::ShortFormat));
    QHeaderView* entete = vue->header();
    for (int i = 0; i < entete->count(); ++i) {
        const QString titre = entete->model()->headerData(i, Qt::Horizontal).toString();
        EXPECT_GE(entete->sectionSize(i), entete->fontMetrics().horizontalAdvance(titre)) << titre.toStdString();
    }
    // The dialog is wide enough for every column (the screen allowing it).
    if (dialogue.screen()->availableGeometry().width() - 40 > dialogue.width())
        EXPECT_LE(entete->length(), vue->viewport()->width());
}
