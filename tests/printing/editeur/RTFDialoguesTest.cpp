// The editor's small dialogs driven by keys and clicks: the value box, the bookmark-name box, the
// bookmark manager and the unit choosers.
#include "platform/ui/WPRichText.h"
#include "printing/editeur/F_RTFAjoutSignet.h"
#include "printing/editeur/F_RTFGestionSignet.h"
#include "printing/editeur/F_RTFOptionSauvegarde.h"
#include "printing/editeur/F_RTFSelectionUniteEnTete.h"
#include "printing/editeur/F_RTFSelectionValeur.h"
#include "tests/fixtures/RepondeurBoites.h"

#include "tests/fixtures/ScenarioX.h"
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

using kwetest::RepondeurBoites;

// Types text with key events, accented letters included (QTest's own typing takes ASCII only).
inline void TaperRTFDialogues(QWidget* w, const QString& texte)
{
    for (const QChar c : texte) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, char(c.unicode()));
            continue;
        }
        // Latin-1 letters have the key code of their capital.
        const int touche = c.unicode() <= 0xFF ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent appui(QEvent::KeyPress, touche, Qt::NoModifier, QString(c));
        QKeyEvent relache(QEvent::KeyRelease, touche, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &appui);
        QApplication::sendEvent(w, &relache);
    }
}

// Shows the dialog modally through Montrer and runs Actions inside its modal loop; a dialog
// still open afterwards is cancelled.
template <class F>
auto Executer(TForm& d, const std::function<void()>& Actions, F Montrer)
{
    kwetest::TScenarioX scenario(QStringLiteral("dialogue-rtf"), {kwetest::QuandVisible(QStringLiteral("the dialog"), d, [&] {
                                     Actions();
                                     if (d.isVisible())
                                         d.SetModalResult(mrCancel);
                                 })});
    const auto r = Montrer();
    EXPECT_TRUE(scenario.Reussi());
    return r;
}

void CliquerRTFDialogues(QAbstractButton* b)
{
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

} // namespace

TEST(RTFSelectionValeur, TakesOnlyDigitsAndRefusesOkWithoutANumber)
{
    TFormRTFSelectionValeur d;
    d.SetLibelle(QStringLiteral("Hauteur de ligne"));
    d.SetValeur(2268);
    QString affiche, apresLettre;
    bool resteOuvert = false;
    RepondeurBoites repondeur;
    const bool ok = Executer(d, [&] {
        affiche = d.EditValeur->selectedText();
        QTest::keyClicks(d.EditValeur, QStringLiteral("12a"));
        apresLettre = d.EditValeur->text();
        d.EditValeur->clear();
        QTest::keyClicks(d.EditValeur, QStringLiteral("%"));
        CliquerRTFDialogues(d.BitBtnOK);
        resteOuvert = d.isVisible();
        CliquerRTFDialogues(d.BitBtnAnnuler);
    }, [&] { return d.Executer(); });
    EXPECT_EQ(affiche, QStringLiteral("2268"));   // shown selected
    EXPECT_EQ(apresLettre, QStringLiteral("12"));
    EXPECT_TRUE(resteOuvert);
    EXPECT_EQ(repondeur.Messages, QStringList{QStringLiteral("La valeur saisie est incorrecte!")});
    EXPECT_FALSE(ok);
    EXPECT_EQ(d.StaticTextLibelle->text(), QStringLiteral("Hauteur de ligne"));

    const bool valide = Executer(d, [&] {
        d.EditValeur->selectAll();
        QTest::keyClicks(d.EditValeur, QStringLiteral("1500"));
        CliquerRTFDialogues(d.BitBtnOK);
    }, [&] { return d.Executer(); });
    EXPECT_TRUE(valide);
    EXPECT_EQ(d.Valeur(), 1500);
}

TEST(RTFAjoutSignet, NameInCapitalsWithUnderscores)
{
    TFormRTFAjoutSignet d;
    bool okVide = true;
    const bool ok = Executer(d, [&] {
        okVide = d.BitBtnOK->isEnabled();
        TaperRTFDialogues(d.EditValeur, QStringLiteral("note été 2"));
        CliquerRTFDialogues(d.BitBtnOK);
    }, [&] { return d.AfficherFeuille(); });
    EXPECT_FALSE(okVide);
    EXPECT_TRUE(ok);
    EXPECT_EQ(d.Signet(), QStringLiteral("NOTE_T_2"));   // accented letters are refused
    d.SetSignet(QStringLiteral("  fin de page "));
    EXPECT_EQ(d.EditValeur->text(), QStringLiteral("FIN DE PAGE"));
}

namespace {

// A document with the bookmarks A, B and C.
void TroisSignets(TWPRichText& rt)
{
    rt.setPlainText(QStringLiteral("texte "));
    rt.moveCursor(QTextCursor::End);
    for (const char* nom : {"A", "B", "C"})
        rt.InsererSignet(QLatin1String(nom), QStringLiteral(" %1 ").arg(QLatin1String(nom)));
}

QStringList Elements(QListWidget* l)
{
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        r << l->item(i)->text();
    return r;
}

} // namespace

TEST(RTFGestionSignet, DeletingSelectsTheSameRowOrTheLastAndEmptyListDisablesButtons)
{
    TWPRichText rt;
    TroisSignets(rt);
    TFormRTFGestionSignet d;
    RepondeurBoites repondeur(QStringLiteral("Oui"));
    QStringList apresSuppression;
    QString selection;
    bool supprimerActif = true, allerActif = true;
    Executer(d, [&] {
        EXPECT_EQ(Elements(d.ListBoxSignet), (QStringList{"A", "B", "C"}));
        EXPECT_EQ(d.ListBoxSignet->currentRow(), 0);
        d.ListBoxSignet->setCurrentRow(2);
        CliquerRTFDialogues(d.BitBtnSupprimer);   // C, the last: B becomes the selection
        apresSuppression = Elements(d.ListBoxSignet);
        selection = d.ListBoxSignet->currentItem()->text();
        d.ListBoxSignet->setCurrentRow(0);
        CliquerRTFDialogues(d.BitBtnSupprimer);
        CliquerRTFDialogues(d.BitBtnSupprimer);
        supprimerActif = d.BitBtnSupprimer->isEnabled();
        allerActif = d.BitBtnAller->isEnabled();
    }, [&] { return d.AfficherFeuille(&rt); });
    EXPECT_EQ(apresSuppression, (QStringList{"A", "B"}));
    EXPECT_EQ(selection, QStringLiteral("B"));
    EXPECT_FALSE(supprimerActif);
    EXPECT_FALSE(allerActif);
    EXPECT_TRUE(rt.ListeSignets().isEmpty());
    EXPECT_EQ(rt.toPlainText(), QStringLiteral("texte "));
    ASSERT_EQ(repondeur.Messages.size(), 3);
    EXPECT_EQ(repondeur.Messages.first(), QStringLiteral("Etes-vous sûr de vouloir supprimer le signet \"C\" ?"));
    EXPECT_TRUE(d.SignetVisible());   // the check box gets its state back
}

TEST(RTFGestionSignet, SpaceGoesToTheBookmarkAndCheckBoxHidesThem)
{
    TWPRichText rt;
    TroisSignets(rt);
    TFormRTFGestionSignet d;
    bool visibleApresDecoche = true;
    const bool aller = Executer(d, [&] {
        CliquerRTFDialogues(d.CheckBoxAffSignet);
        visibleApresDecoche = rt.SignetsVisibles();
        d.ListBoxSignet->setFocus();
        d.ListBoxSignet->setCurrentRow(1);
        QTest::keyClick(d.ListBoxSignet, Qt::Key_Space);
    }, [&] { return d.AfficherFeuille(&rt); });
    EXPECT_TRUE(aller);
    EXPECT_FALSE(visibleApresDecoche);
    EXPECT_FALSE(d.SignetVisible());
    EXPECT_EQ(rt.textCursor().position(), rt.PositionSignet(QStringLiteral("B")).first);
}

TEST(RTFSelectionUnite, ItemIndexFromTheValueWithoutItsTopBit)
{
    TFormRTFSelectionUniteGlobal globale;
    globale.SetUnite(130);   // 130 and 127 = 2
    EXPECT_EQ(globale.Unite(), 2);
    TFormRTFSelectionUniteEnTete entete;
    entete.SetUnite(3);
    EXPECT_EQ(entete.Unite(), 3);
    EXPECT_EQ(CheckOptions.size(), 17u);
    EXPECT_STREQ(CheckOptions[16].Caption, "soWordHyperLinkFormat");
    EXPECT_EQ(CheckOptions[16].Option, soWordHyperLinkFormat);
}
