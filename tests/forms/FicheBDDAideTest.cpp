// The contextual help of a data window: a right click on a control whose Tag is −3 shows the
// control's help text in the information note, unless the control has a menu of its own.
#include "core/U_KWEParametre.h"
#include "forms/F_HintFenetre.h"
#include "forms/U_AideEnLigne.h"
#include "forms/U_FicheBDD.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The text of the open note (empty when none), the notes closed.
QString FermerNote()
{
    QString texte;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* note = qobject_cast<TFormHintFenetre*>(w); note && note->isVisible()) {
            texte = note->MemoHint()->toPlainText();
            note->close();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return texte;
}

class FicheBDDAide : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        KWEParametre::Initialiser({});
        const QString fichier = FTemp.filePath(QStringLiteral("PymAide.ctx"));
        kwetest::WriteFile(fichier, QStringLiteral("#FORMESSAIAIDE.EDITNOM\r\nNom du salarié\r\n"
                                                   "#EDITMENU\r\nAide jamais montrée\r\n"
                                                   "#FORMESSAIAIDE.MEMONOTE\r\nNotes libres\r\nsur deux lignes\r\n"
                                                   "#GRILLESALARIES\r\nListe des salariés\r\n"
                                                   "#BOUTONSANSTAG\r\nAide du bouton\r\n")
                                        .toLatin1());   // an ANSI file
        DefinirAideContextuelle(std::make_unique<TAideContextuelle>(fichier));
    }
    void TearDown() override
    {
        FermerNote();
        DefinirAideContextuelle(nullptr);
    }
    QTemporaryDir FTemp;
};

template <class T> T* Ajouter(QWidget& parent, const char* nom, int tag)
{
    auto* w = new T(&parent);
    w->setObjectName(QString::fromLatin1(nom));
    SetComponentTag(w, tag);
    parent.layout()->addWidget(w);
    return w;
}

TEST_F(FicheBDDAide, RightClickShowsTheHelpOfTaggedControls)
{
    TFicheBDD fiche;
    fiche.setObjectName(QStringLiteral("FormEssaiAide"));
    fiche.SetGererMacros(false);
    new QVBoxLayout(&fiche);
    auto* nom = Ajouter<QLineEdit>(fiche, "EditNom", -3);
    auto* memo = Ajouter<QPlainTextEdit>(fiche, "MemoNote", -3);
    auto* grille = Ajouter<TDBGrid>(fiche, "GrilleSalaries", -3);
    auto* coche = Ajouter<QCheckBox>(fiche, "CheckBoxBulle", -3);
    coche->setToolTip(QStringLiteral("Bulle de la case"));
    auto* sansTag = Ajouter<QPushButton>(fiche, "BoutonSansTag", 0);
    auto* avecMenu = Ajouter<QLineEdit>(fiche, "EditMenu", -3);
    avecMenu->setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy menuPropre(avecMenu, &QWidget::customContextMenuRequested);
    fiche.resize(400, 500);
    fiche.show();
    fiche.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fiche));

    struct Cas {
        const char* nom;
        QWidget* cible;   // receives the right click
        QString note;     // the note's text, empty: no note
    };
    const std::vector<Cas> cas = {
        {"edit with an entry for its window", nom, QStringLiteral("Nom du salarié")},
        {"memo, clicked in its text area", memo->viewport(), QStringLiteral("Notes libres\nsur deux lignes")},
        {"grid, through the window", grille->viewport(), QStringLiteral("Liste des salariés")},
        {"check box without entry: its tooltip", coche, QStringLiteral("Bulle de la case")},
        {"button without the Tag", sansTag, QString()},
        {"edit with a menu of its own", avecMenu, QString()},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Through the window, as the window system delivers it: the press also makes the
        // context-menu event.
        QTest::mouseClick(fiche.windowHandle(), Qt::RightButton, Qt::NoModifier,
                          c.cible->mapTo(&fiche, c.cible->rect().center()));
        QCoreApplication::processEvents();
        EXPECT_EQ(FermerNote(), c.note);
        fiche.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fiche));
    }
    EXPECT_EQ(menuPropre.count(), 1) << "the control's own menu still opens";
}

}   // namespace
